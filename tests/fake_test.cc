// The fake must put every piece of the program's state back when it is
// reset, or one test would leak into the next.

#include <gtest/gtest.h>

#include <vector>

#include "board/read_size.h"
#include "console/io_error.h"
#include "fake/platform-fake.h"

namespace {

using fake::Fake;

struct Outcome {
  std::int32_t size;
  std::int32_t pendingAfterDialogue;
  std::int32_t exitCode;
  std::vector<fake::Call> calls;
  std::vector<const void*> positionsAsked;
};

// A dialogue that returns with input left unread and a code pending, then
// the whole program on what is left, ending in a failure report: every
// stream, the board and the failure route are used, and the dialogue alone
// leaves them as no run's end would.
Outcome RunOnce() {
  fake::Reset();
  Fake.output.kind = platform::HandleKind::Character;
  Fake.reads = {{"abc 3 x\n4\n"}, {"", 5}, {"5 junk\n"}, {"", 5}};
  Outcome outcome{};
  ReadSize(outcome.size, u"? ");
  outcome.pendingAfterDialogue = PendingIoError;
  PendingIoError = 6;
  outcome.exitCode = fake::RunWholeProgram();
  outcome.calls = Fake.calls;
  outcome.positionsAsked = Fake.positionsAsked;
  return outcome;
}

TEST(FakeTest, ResetMakesARunAsTheFirst) {
  const Outcome first = RunOnce();
  const Outcome second = RunOnce();
  ASSERT_EQ(first.size, 4);
  ASSERT_EQ(first.exitCode, 1);
  EXPECT_EQ(second.size, first.size);
  EXPECT_EQ(second.pendingAfterDialogue, first.pendingAfterDialogue);
  EXPECT_EQ(second.exitCode, first.exitCode);
  EXPECT_EQ(second.calls, first.calls);
  EXPECT_EQ(second.positionsAsked, first.positionsAsked);
}

}  // namespace
