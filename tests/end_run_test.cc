#include "failure/end_run.h"

#include <gtest/gtest.h>

#include <string>

#include "console/std_out.h"
#include "failure/checks.h"
#include "failure/exceptions.h"
#include "fake/platform-fake.h"

namespace {

using fake::Call;
using fake::Fake;

class RunErrorTest : public testing::Test {
 protected:
  void SetUp() override { fake::Reset(); }
};

// A 64-bit build shows the offset within the executable, which the fake
// puts at 1A2B.
std::string ShownAddress(const void* address) {
  if constexpr (sizeof(void*) == 8) return "00001A2B";
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08X",
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(address)));
  return digits;
}

// Before the exception route is set up, and after the end of the run has
// removed it.
TEST_F(RunErrorTest, MemoryThatRunsOutOutsideTheRouteGives203) {
  for (const bool routeWasSetUp : {false, true}) {
    fake::Reset();
    if (routeWasSetUp) {
      SetUpExceptionRoute();
      RemoveExceptionRoute();
    }
    const int position = 0;
    WriteText(StdOut, u"held");
    EXPECT_EQ(fake::ExitCodeOf([&] { RaiseOutOfMemory(&position); }), 203);
    const std::string line = "Runtime error 203 at " + ShownAddress(&position);
    ASSERT_EQ(line.size(), 29u);
    EXPECT_EQ(Fake.calls, (std::vector<Call>{{Call::Write, fake::OutputHandle, 4, "held"},
                                             {Call::Write, fake::OutputHandle, 29, line},
                                             {Call::Write, fake::OutputHandle, 2, "\r\n"}}));
    EXPECT_TRUE(Fake.WrittenTo(fake::ErrorHandle).empty());
  }
}

TEST_F(RunErrorTest, NumberIsRightAlignedInFourPlaces) {
  for (const auto& [number, shown] : std::vector<std::pair<std::int32_t, std::string>>{
           {5, "   5"}, {203, " 203"}, {1234, "1234"}}) {
    fake::Reset();
    const int position = 0;
    // A copy for the lambda: a structured binding cannot be captured in C++20.
    const std::int32_t code = number;
    EXPECT_EQ(fake::ExitCodeOf([&] { RaiseRunError(code, &position); }), number);
    EXPECT_EQ(Fake.WrittenTo(fake::OutputHandle),
              "Runtime error" + shown + " at " + ShownAddress(&position) + "\r\n");
  }
}

TEST_F(RunErrorTest, FailedWriteOutBeforeTheReportIsIgnored) {
  WriteText(StdOut, u"held");
  Fake.output.failWritesFrom = 0;
  Fake.output.writeError = 232;
  const int position = 0;
  EXPECT_EQ(fake::ExitCodeOf([&] { RaiseRunError(203, &position); }), 203);
  EXPECT_EQ(Fake.WriteSizes(fake::OutputHandle), (std::vector<std::uint32_t>{4, 29, 2}));
}

}  // namespace
