#include "failure/checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/io_error.h"
#include "console/std_out.h"
#include "failure/exceptions.h"
#include "fake/platform-fake.h"

namespace {

using fake::Fake;

class ReportTest : public testing::Test {
 protected:
  void SetUp() override { fake::Reset(); }

  // Reports the failure; what standard error got.
  static std::string Reported(const Exception& exception) {
    EXPECT_EQ(fake::ExitCodeOf([&] { ReportException(exception); }), 1);
    return Fake.WrittenTo(fake::ErrorHandle);
  }
};

struct MessageCase {
  std::u16string message;
  std::string line;
};

// Names the case by its text in test listings.
void PrintTo(const MessageCase& c, std::ostream* os) { *os << testing::PrintToString(c.message); }

class ReportMessageTest : public ReportTest, public testing::WithParamInterface<MessageCase> {};

TEST_P(ReportMessageTest, EndsTheMessageWithOnePeriod) {
  EXPECT_EQ(Reported(Exception(GetParam().message)),
            "Exception Exception in module matice at 00001A2B.\r\n" + GetParam().line + "\r\n\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportMessageTest,
                         testing::Values(MessageCase{u"Disk full", "Disk full."},
                                         MessageCase{u"Ends.", "Ends."},
                                         MessageCase{u"Dots..", "Dots.."}, MessageCase{u".", "."},
                                         MessageCase{u"", ""}));

TEST_F(ReportTest, OffsetHasEightUppercaseDigits) {
  for (const auto& [offset, shown] : std::vector<std::pair<std::uintptr_t, std::string>>{
           {0, "00000000"}, {0x1A2B, "00001A2B"}, {0xABCDEF12, "ABCDEF12"}}) {
    fake::Reset();
    Fake.moduleOffset = offset;
    EXPECT_EQ(Reported(EInOutError(5, nullptr)), "Exception EInOutError in module matice at " +
                                                     shown + ".\r\nFile access denied.\r\n\r\n");
  }
}

TEST_F(ReportTest, NamesTheFileWithoutItsDirectory) {
  for (const auto& [path, name] : std::vector<std::pair<std::u16string, std::string>>{
           {u"/usr/local/bin/matice", "matice"},
           {u"matice", "matice"},
           {u"/a/b.c/my prog", "my prog"},
           // Control characters, C0 and C1, which would split the line or
           // reach a terminal.
           {u"/tmp/a\x1b[2Jb\nc", "a?[2Jb?c"},
           {u"/tmp/\x01\x1f \x7f~", "?? ?~"},
           {u"/tmp/a\u009b2Jb\u0085c", "a?2Jb?c"},
           {u"/tmp/\u009f\u0080", "??"},
           // A surrogate alone is no character (on POSIX, a byte that is
           // no part of UTF-8 comes so); a pair is one.
           {u"/tmp/a\xdc9b\xd83d.b", "a??.b"},
           {u"/tmp/a\xd83d\xde00"
            u"b",
            "a?b"},
           // Characters whose best fit in the code page is a control byte,
           // as under OEM 437; a letter's best fit stays.
           {u"/tmp/m\u25d9x\u266ay\u2190z\u263aw\u2302v", "m?x?y?z?w?v"},
           {u"/tmp/matice-\u010d", "matice-c"}}) {
    fake::Reset();
    Fake.modulePath = path;
    EXPECT_EQ(Reported(EInOutError(2, nullptr)), "Exception EInOutError in module " + name +
                                                     " at 00001A2B.\r\nFile not found.\r\n\r\n");
  }
}

// Codes 5, 100 and 106 show their messages in the tests of the run and the
// dialogue; the rest of the codes with messages of their own show them only
// here. Every other code, negative ones too, reads "I/O error" and the number.
TEST_F(ReportTest, MessagesOfInOutErrors) {
  const std::vector<std::pair<std::int32_t, std::u16string>> table = {
      {2, u"File not found"}, {3, u"I/O error 3"},     {4, u"Too many open files"},
      {101, u"Disk full"},    {105, u"I/O error 105"}, {232, u"I/O error 232"},
      {0, u"I/O error 0"},    {-7, u"I/O error -7"},   {-2147483647 - 1, u"I/O error -2147483648"}};
  for (const auto& [code, message] : table) {
    const EInOutError failure(code, nullptr);
    EXPECT_EQ(failure.Message(), message) << code;
    EXPECT_EQ(failure.ErrorCode(), code);
    EXPECT_EQ(failure.ClassName(), u"EInOutError");
  }
}

TEST_F(ReportTest, HeldOutputGoesFirst) {
  WriteText(StdOut, u"held");
  Reported(EInOutError(5, nullptr));
  ASSERT_EQ(Fake.calls.size(), 3u);
  EXPECT_EQ(Fake.calls[0].handle, fake::OutputHandle);
  EXPECT_EQ(Fake.calls[0].bytes, "held");
}

TEST_F(ReportTest, OutOfMemoryIsOneInstanceReportedWithoutNewMemory) {
  const std::string report =
      "Exception EOutOfMemory in module matice at 00001A2B.\r\nOut of memory.\r\n\r\n";
  SetUpExceptionRoute();
  const EOutOfMemory* instance = OutOfMemory();
  int first = 0;
  EXPECT_EQ(fake::ExitCodeOf([&] { RaiseOutOfMemory(&first); }), 1);
  EXPECT_EQ(Fake.WrittenTo(fake::ErrorHandle), report);

  fake::Reset();
  SetUpExceptionRoute();
  EXPECT_EQ(OutOfMemory(), instance);
  int second = 0;
  EXPECT_EQ(fake::ExitCodeOf([&] { RaiseOutOfMemory(&second); }), 1);
  EXPECT_EQ(instance->Position(), &second);
  EXPECT_EQ(Fake.positionsAsked, std::vector<const void*>{&second});
  EXPECT_EQ(Fake.WrittenTo(fake::ErrorHandle), report);
}

TEST_F(ReportTest, CodeLeftPendingIsReportedInsteadOfOutOfMemory) {
  SetUpExceptionRoute();
  // Held output, whose write-out before the report succeeds and leaves the
  // pending code as it was.
  WriteText(StdOut, u"held");
  PendingIoError = 106;  // left by the dialogue's unchecked input
  EXPECT_EQ(fake::ExitCodeOf([] { RaiseOutOfMemory(nullptr); }), 1);
  EXPECT_EQ(Fake.WrittenTo(fake::OutputHandle), "held");
  EXPECT_EQ(
      Fake.WrittenTo(fake::ErrorHandle),
      "Exception EInOutError in module matice at 00001A2B.\r\nInvalid numeric input.\r\n\r\n");
  EXPECT_EQ(Fake.positionsAsked.size(), 2u);
}

// A routine's local object, whose clean-up leaves a mark: how many times the
// last-chance filter had been asked by then.
struct CleanUpMark {
  std::vector<int>& marks;
  ~CleanUpMark() { marks.push_back(Fake.filterAsks); }
};

TEST_F(ReportTest, LastChanceFilterIsAskedBeforeTheFailingRoutineIsLeft) {
  std::vector<int> marks;
  const auto failingRoutine = [&marks] {
    const CleanUpMark mark{marks};
    PendingIoError = 5;
    CheckIoError();
  };
  EXPECT_EQ(fake::ExitCodeOf(failingRoutine), 1);
  EXPECT_EQ(marks, std::vector<int>{1});
  EXPECT_EQ(fake::ReportedMessage(), "File access denied");
}

}  // namespace
