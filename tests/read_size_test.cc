#include "board/read_size.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "console/io_error.h"
#include "console/std_in.h"
#include "fake/platform-fake.h"
#include "printed_board.h"

namespace {

using fake::Fake;

// The prompt, as the run gives it to the dialogue.
const std::u16string PromptText = Utf16(Prompt);

struct Outcome {
  std::int32_t size = 0;   // when the dialogue returned
  std::u16string failure;  // the message of the report that ended the run instead
  std::size_t prompts = 0;
};

// Holds the dialogue on a terminal, where every prompt is a write of its own.
Outcome Dialogue() {
  Fake.output.kind = platform::HandleKind::Character;
  Outcome outcome;
  if (fake::ExitCodeOf([&] { ReadSize(outcome.size, PromptText); })) {
    const std::string message = fake::ReportedMessage();
    outcome.failure.assign(message.begin(), message.end());
  }
  const std::string written = Fake.WrittenTo(fake::OutputHandle);
  for (std::size_t at = written.find(Prompt); at != std::string::npos;
       at = written.find(Prompt, at + 1)) {
    ++outcome.prompts;
  }
  EXPECT_EQ(written.size(), outcome.prompts * Prompt.size());
  return outcome;
}

// The bytes each read from standard input delivered, in order.
std::vector<std::string> ReadsMade() {
  std::vector<std::string> reads;
  for (const fake::Call& call : Fake.calls) {
    if (call.kind == fake::Call::Read) reads.push_back(call.bytes);
  }
  return reads;
}

struct DialogueCase {
  std::string input;
  std::int32_t size;
  std::size_t prompts;
  std::u16string failure = {};
};

// Names the case by its text in test listings.
void PrintTo(const DialogueCase& c, std::ostream* os) { *os << testing::PrintToString(c.input); }

class ReadSizeTest : public testing::TestWithParam<DialogueCase> {
 protected:
  void SetUp() override { fake::Reset(); }
};

TEST_P(ReadSizeTest, AsksUntilANumberFrom1To99) {
  const DialogueCase& c = GetParam();
  fake::Feed(c.input);
  const Outcome outcome = Dialogue();
  EXPECT_EQ(outcome.failure, c.failure);
  if (c.failure.empty()) {
    EXPECT_EQ(outcome.size, c.size);
    EXPECT_EQ(PendingIoError, 0);
  }
  EXPECT_EQ(outcome.prompts, c.prompts);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadSizeTest,
    testing::Values(DialogueCase{"7\r\n", 7, 1}, DialogueCase{"7\n", 7, 1}, DialogueCase{"7", 7, 1},
                    DialogueCase{"\n \t \n\r\n7\n", 7, 1},
                    DialogueCase{"  7  and more words\n", 7, 1}, DialogueCase{"5 7\n", 5, 1},
                    // Which tokens are numbers is the number grammar's table;
                    // here, that the dialogue asks again after one that is not.
                    DialogueCase{"abc 7\n8\n", 8, 2}, DialogueCase{"-3\n5\n", 5, 2},
                    DialogueCase{"0\n-0\n100\n99\n", 99, 4}, DialogueCase{"1\n", 1, 1},
                    DialogueCase{"4\n", 4, 1}, DialogueCase{"5\r6\r\n7\n", 5, 1},
                    DialogueCase{"5\x1A", 5, 1},
                    DialogueCase{std::string(31, '0') + "79\n5\n", 5, 2},
                    // Once the input has ended, no further prompt.
                    DialogueCase{"", 0, 1, u"Read beyond end of file"},
                    DialogueCase{"abc", 0, 1, u"Read beyond end of file"},
                    DialogueCase{"0\n", 0, 2, u"Read beyond end of file"},
                    DialogueCase{"\x1A"
                                 "7\n",
                                 0, 1, u"Read beyond end of file"}));

class ReadSizeFailureTest : public testing::Test {
 protected:
  void SetUp() override { fake::Reset(); }
};

TEST_F(ReadSizeFailureTest, EvenSizeAtTheEndOfInputEndsWithoutAPrompt) {
  fake::Feed("2");
  Outcome outcome = Dialogue();
  EXPECT_EQ(outcome.size, 2);
  EXPECT_EQ(outcome.prompts, 1u);
  outcome = Dialogue();  // the run asks again for an even size
  EXPECT_EQ(outcome.failure, u"Read beyond end of file");
  EXPECT_EQ(outcome.prompts, 1u);  // the first dialogue's only
}

TEST_F(ReadSizeFailureTest, ClosedInputEndsAfterThreeAttempts) {
  Fake.input.present = false;
  const Outcome outcome = Dialogue();
  EXPECT_EQ(outcome.failure, u"I/O error 104");
  EXPECT_EQ(outcome.prompts, 3u);
}

TEST_F(ReadSizeFailureTest, ReadsThatAlwaysFailEndWithTheirCode) {
  Fake.readErrorAfterScript = 5;
  const Outcome outcome = Dialogue();
  EXPECT_EQ(outcome.failure, u"File access denied");
  EXPECT_EQ(outcome.prompts, 3u);
}

struct FailingCase {
  std::string name;
  std::deque<fake::ReadAnswer> reads;  // given three times over
  std::u16string failure;
};

void PrintTo(const FailingCase& c, std::ostream* os) { *os << c.name; }

class FailingAttemptsTest : public testing::TestWithParam<FailingCase> {
 protected:
  void SetUp() override { fake::Reset(); }
};

// Three attempts in a row whose reads failed end the run with what the input
// gave, whatever else the attempt found.
TEST_P(FailingAttemptsTest, EndWithTheFailureOfTheRead) {
  const FailingCase& c = GetParam();
  for (int attempt = 0; attempt < 3; ++attempt) {
    Fake.reads.insert(Fake.reads.end(), c.reads.begin(), c.reads.end());
  }
  const Outcome outcome = Dialogue();
  EXPECT_EQ(outcome.failure, c.failure);
  EXPECT_EQ(outcome.prompts, 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailingAttemptsTest,
    testing::Values(
        // The token the failure cut short is no number, but the failure is
        // the read's.
        FailingCase{"AfterATokenThatIsNoNumber", {{"abc"}, {"", 31}, {"\n"}}, u"I/O error 31"},
        // A number was read, and the read of the rest of its line failed.
        FailingCase{"WhileTheRestOfALineIsSkipped", {{"7 x"}, {"", 5}}, u"File access denied"}),
    [](const testing::TestParamInfo<FailingCase>& info) { return info.param.name; });

TEST_F(ReadSizeFailureTest, FailedReadsMustComeInARow) {
  // A token that is no number breaks the row.
  Fake.reads = {{"", 5}, {"", 5}, {"abc\n"}, {"", 6}, {"", 6}, {"7\n"}};
  const Outcome outcome = Dialogue();
  EXPECT_EQ(outcome.failure, u"");
  EXPECT_EQ(outcome.size, 7);
  EXPECT_EQ(outcome.prompts, 6u);
}

TEST_F(ReadSizeFailureTest, WrongAnswersAreNoFailedReads) {
  // Two tokens that are no number, then one failed read: the row of failed
  // reads has only begun.
  Fake.reads = {{"abc\n"}, {"abc\n"}, {"", platform::MessageCutCode}, {"5\n"}};
  const Outcome outcome = Dialogue();
  EXPECT_EQ(outcome.failure, u"");
  EXPECT_EQ(outcome.size, 5);
  EXPECT_EQ(outcome.prompts, 4u);
}

TEST_F(ReadSizeFailureTest, WhatAFailedReadLeftInTheBufferIsNoInput) {
  // The cut message left its first part in the buffer, the end marker just
  // past the bytes the last read gave: the input has not ended.
  Fake.reads = {{"abc\n"}, {"    \x1A    ", platform::MessageCutCode}, {"5\n"}};
  const Outcome outcome = Dialogue();
  EXPECT_EQ(outcome.failure, u"");
  EXPECT_EQ(outcome.size, 5);
  EXPECT_EQ(outcome.prompts, 3u);
}

struct NoLineCase {
  std::string name;
  int refusals;                        // of the input's handle
  std::deque<fake::ReadAnswer> reads;  // the first of them may fail
  std::vector<std::string> readsMade;  // what each read delivered
};

void PrintTo(const NoLineCase& c, std::ostream* os) { *os << c.name; }

class NothingOfTheLineTest : public testing::TestWithParam<NoLineCase> {
 protected:
  void SetUp() override { fake::Reset(); }
};

// A failure before anything of the line was taken brought no line, so
// nothing is skipped: the line that then arrives answers the next prompt,
// and the line after it is the final wait's.
TEST_P(NothingOfTheLineTest, DiscardsNoLine) {
  const NoLineCase& c = GetParam();
  Fake.input.refusals = c.refusals;
  Fake.reads = c.reads;
  Fake.reads.push_back({"7\n"});
  Fake.reads.push_back({"\n"});
  const Outcome outcome = Dialogue();
  EXPECT_EQ(outcome.failure, u"");
  EXPECT_EQ(outcome.size, 7);
  EXPECT_EQ(outcome.prompts, 2u);
  EXPECT_EQ(ReadsMade(), c.readsMade);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NothingOfTheLineTest,
    testing::Values(NoLineCase{"AfterAFailedRead", 0, {{"", 5}}, {"", "7\n"}},
                    NoLineCase{"AfterTheInputCouldNotBeOpened", 1, {}, {"7\n"}}),
    [](const testing::TestParamInfo<NoLineCase>& info) { return info.param.name; });

struct BrokenLineCase {
  std::string name;
  std::deque<fake::ReadAnswer> reads;
  std::int32_t size;
  std::size_t prompts;
  std::u16string failure = {};
};

void PrintTo(const BrokenLineCase& c, std::ostream* os) { *os << c.name; }

class BrokenLineTest : public testing::TestWithParam<BrokenLineCase> {
 protected:
  void SetUp() override { fake::Reset(); }
};

// A read that fails after some of the line was taken breaks the line: its
// rest is skipped as for any other answer, never read as the next one.
TEST_P(BrokenLineTest, RestOfTheLineIsNoAnswer) {
  const BrokenLineCase& c = GetParam();
  Fake.reads = c.reads;
  const Outcome outcome = Dialogue();
  EXPECT_EQ(outcome.failure, c.failure);
  if (c.failure.empty()) {
    EXPECT_EQ(outcome.size, c.size);
  }
  EXPECT_EQ(outcome.prompts, c.prompts);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenLineTest,
    testing::Values(
        // The token "abc" cut by the failure: " 7" is its line's rest.
        BrokenLineCase{"InsideAToken", {{"abc"}, {"", 5}, {" 7\n3\n"}}, 3, 2},
        // A whole number taken, then the failure: the rest "7" is not it.
        BrokenLineCase{"AfterANumber", {{"5"}, {"", 5}, {" 7\n3\n"}}, 3, 2},
        // Blanks are part of the line too.
        BrokenLineCase{"AfterBlanks", {{"  "}, {"", 5}, {"99\n3\n"}}, 3, 2},
        // The digit before the failure and the one after it make no 99.
        BrokenLineCase{
            "BetweenTwoDigits", {{"9"}, {"", 5}, {"9\n"}}, 0, 2, u"Read beyond end of file"},
        // A CR taken before the failure: the LF after it ends the line.
        BrokenLineCase{"AfterACarriageReturn", {{"4\r"}, {"", 5}, {"\n5\n"}}, 5, 2},
        // The skip of a broken line fails too: its rest is skipped later.
        BrokenLineCase{"TwiceInOneLine", {{"abc"}, {"", 5}, {"d"}, {"", 5}, {"7\n3\n"}}, 3, 2},
        // Whole lines taken before the failure leave no line broken.
        BrokenLineCase{"AfterWholeLines", {{"\n\n"}, {"", 5}, {"7\n"}}, 7, 2},
        // The skip at the next prompt fails before the line's end: the
        // attempt ends there, the next skip reaches the end, and the line
        // after it is the answer, 5, not the 3 after that.
        BrokenLineCase{
            "SkipFailsBeforeTheLineEnd", {{"7\r"}, {"", 5}, {"", 5}, {"\n5\n3\n"}}, 5, 3},
        // A message the system cut ends the line it was part of: the next
        // message begins the next line, and is no rest to skip.
        BrokenLineCase{
            "CutMessage", {{"1"}, {"", platform::MessageCutCode}, {"5\n"}, {"7\n"}}, 5, 2},
        BrokenLineCase{"CutMessageWhileTheRestIsSkipped",
                       {{"7 abc"}, {"", platform::MessageCutCode}, {"5\n"}, {"7\n"}},
                       5,
                       2}));

TEST_F(ReadSizeFailureTest, FailedPromptEndsTheDialogueAtOnce) {
  Fake.output.present = false;
  const Outcome outcome = Dialogue();
  EXPECT_EQ(outcome.failure, u"I/O error 105");
  EXPECT_TRUE(ReadsMade().empty());
}

}  // namespace
