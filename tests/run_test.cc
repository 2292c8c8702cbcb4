/*
 * Runs the whole program against a fake platform and checks its exit code, the calls it made,
 * their order and their bytes. A test queues input with fake::Feed and sets how the handles
 * behave, runs fake::RunWholeProgram, then inspects the record kept in the shared Fake.
 * fake::Reset clears that state, so a test that runs the program more than once resets before the
 * next run. Unless a test makes the output a character device, output is held and goes out in
 * pieces of at most 128 bytes, which is why many writes are expected only after the last read.
 */
#include "app/run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/std_in.h"
#include "fake/platform-fake.h"
#include "printed_board.h"
#include "same_bytes.h"

namespace {

using fake::Call;
using fake::Fake;
using Sizes = std::vector<std::uint32_t>;

// The report ends with two CR LF pairs: one closes the message, the other is the blank line that
// the program writes in a call of its own.
std::string Report(const std::string& message) {
  return "Exception EInOutError in module matice at 00001A2B.\r\n" + message + "\r\n\r\n";
}

// 128 is the size the program asks for; the last field is what the read delivered, which may be
// shorter.
Call ReadOf(const std::string& bytes) { return {Call::Read, fake::InputHandle, 128, bytes}; }
Call WriteOf(const std::string& bytes) {
  return {Call::Write, fake::OutputHandle, static_cast<std::uint32_t>(bytes.size()), bytes};
}

class RunTest : public testing::Test {
 protected:
  void SetUp() override { fake::Reset(); }
};

TEST_F(RunTest, PipeGetsEverythingAfterTheFinalLine) {
  fake::Feed("3\n");
  fake::Feed("\n");
  EXPECT_EQ(fake::RunWholeProgram(), 0);
  // The prompt and the board together fit in one piece, so nothing goes out until the final read
  // is done: both reads come before the single write.
  EXPECT_EQ(Fake.calls,
            (std::vector<Call>{ReadOf("3\n"), ReadOf("\n"), WriteOf(Prompt + PrintOf3)}));
  EXPECT_TRUE(Fake.prepared);
}

TEST_F(RunTest, EvenSizeAsksAgain) {
  // Both answers arrive in one read. The 4 is refused with a second prompt and no error report.
  // After the 3 the input is at its end, which the final read accepts.
  fake::Feed("4\n3\n");
  EXPECT_EQ(fake::RunWholeProgram(), 0);
  EXPECT_SAME_BYTES(Fake.WrittenTo(fake::OutputHandle), Prompt + Prompt + PrintOf3);
  EXPECT_TRUE(Fake.WrittenTo(fake::ErrorHandle).empty());
}

TEST_F(RunTest, Size7IntoAPipeWrites128DuringThePrintAndTheRestAtTheEnd) {
  fake::Feed("7\n");
  fake::Feed("\n");
  EXPECT_EQ(fake::RunWholeProgram(), 0);
  const std::string output = Prompt + PrintOf(7);
  // The call order below holds only for an output of two pieces, so a change in the length of the
  // prompt or the board stops the test here with a clear reason.
  ASSERT_EQ(PiecesOf(output.size()).size(), 2u)
      << "a board of 7 fills one piece and part of another";
  ASSERT_EQ(Fake.calls.size(), 4u);
  EXPECT_EQ(Fake.calls[0], ReadOf("7\n"));
  EXPECT_EQ(Fake.calls[1], WriteOf(output.substr(0, Piece)));
  EXPECT_EQ(Fake.calls[2], ReadOf("\n"));
  EXPECT_EQ(Fake.calls[3], WriteOf(output.substr(Piece)));
}

TEST_F(RunTest, TerminalGetsOneWritePerStatement) {
  Fake.output.kind = platform::HandleKind::Character;
  fake::Feed("3\n\n");
  EXPECT_EQ(fake::RunWholeProgram(), 0);
  // On a character device the prompt cannot stay held, so it is a write of its own before those of
  // the print.
  Sizes expected{static_cast<std::uint32_t>(Prompt.size())};  // the prompt, then the print
  const Sizes print = fake::WritesOfAPrint(3);
  expected.insert(expected.end(), print.begin(), print.end());
  EXPECT_EQ(Fake.WriteSizes(fake::OutputHandle), expected);
  EXPECT_SAME_BYTES(Fake.WrittenTo(fake::OutputHandle), Prompt + PrintOf3);
}

TEST_F(RunTest, WidestBoardOnATerminal) {
  Fake.output.kind = platform::HandleKind::Character;
  fake::Feed("99\n");
  EXPECT_EQ(fake::RunWholeProgram(), 0);
  // One write for the prompt, one for the title, then 99 rows of 99 cells and a row end: 2 + 9900
  // = 9902.
  EXPECT_EQ(Fake.WriteSizes(fake::OutputHandle).size(), 1u + 1u + 99u * 100u);
  EXPECT_SAME_BYTES(Fake.WrittenTo(fake::OutputHandle), Prompt + PrintOf(99));
}

TEST_F(RunTest, FinalReadTakesOneLineOnly) {
  const std::string read = "3 9\nsome text\n";
  fake::Feed(read + "never read\n");
  EXPECT_EQ(fake::RunWholeProgram(), 0);
  // The number takes "3", the rest of its line is dropped, and the final read takes the second
  // line: 4 + 10 = 14 bytes. The position can be compared with the text's size because all the
  // input fits in one read.
  EXPECT_EQ(StdIn.position, read.size());  // just past "some text\n"
}

TEST_F(RunTest, FailedFinalReadIsReportedAfterTheHeldOutput) {
  fake::Feed("3\n");
  // An answer without bytes but with code 5, queued behind the fed line, so that the dialogue
  // succeeds and the final read is the one to fail.
  Fake.reads.push_back({"", 5});
  EXPECT_EQ(fake::RunWholeProgram(), 1);
  // Two reads, the held output, then the two parts of the report.
  ASSERT_EQ(Fake.calls.size(), 5u);
  EXPECT_EQ(Fake.calls[2], WriteOf(Prompt + PrintOf3));
  EXPECT_EQ(Fake.calls[3].handle, fake::ErrorHandle);
  const std::string report = Report("File access denied.");
  EXPECT_EQ(Fake.WrittenTo(fake::ErrorHandle), report);
  // The text in one call, then the closing CR LF in another.
  EXPECT_EQ(Fake.WriteSizes(fake::ErrorHandle),
            (Sizes{static_cast<std::uint32_t>(report.size() - 2), 2}));
}

TEST_F(RunTest, FailedFinalReadIsReportedWhereItFailed) {
  // The final read and the final write-out are checked statements of their
  // own: each report points at its own check.
  fake::Feed("3\n");
  Fake.reads.push_back({"", 5});
  EXPECT_EQ(fake::RunWholeProgram(), 1);
  ASSERT_EQ(Fake.positionsAsked.size(), 1u);
  const void* readCheck = Fake.positionsAsked[0];

  // Clears the recorded positions too, so the second run again leaves exactly one; readCheck keeps
  // the first run's.
  fake::Reset();
  // Both lines come in one read, so the final read succeeds this time and the write-out after it
  // is the first thing to fail.
  fake::Feed("3\n\n");
  Fake.output.failWritesFrom = 0;
  Fake.output.writeError = 112;
  EXPECT_EQ(fake::RunWholeProgram(), 1);
  ASSERT_EQ(Fake.positionsAsked.size(), 1u);
  EXPECT_NE(Fake.positionsAsked[0], readCheck);
}

TEST_F(RunTest, ReportThatStandardErrorCannotTakeStillEndsWith1) {
  // No input is fed, so the run fails at the first number it asks for, and the report then meets a
  // standard error whose first write already fails.
  Fake.error.failWritesFrom = 0;
  Fake.error.writeError = 232;
  EXPECT_EQ(fake::RunWholeProgram(), 1);
  // Both parts of the report were tried, and nothing else was.
  EXPECT_EQ(Fake.WriteSizes(fake::ErrorHandle).size(), 2u);
  EXPECT_SAME_BYTES(Fake.WrittenTo(fake::OutputHandle), Prompt);
}

TEST_F(RunTest, LostLastOutputIsReported) {
  Fake.output.failWritesFrom = 0;
  Fake.output.writeError = 232;
  fake::Feed("1\n");
  EXPECT_EQ(fake::RunWholeProgram(), 1);
  // The prompt and the board of 1, in the one write-out at the end.
  EXPECT_EQ(Fake.WriteSizes(fake::OutputHandle), PiecesOf((Prompt + PrintOf(1)).size()));
  EXPECT_EQ(Fake.WrittenTo(fake::ErrorHandle), Report("I/O error 232."));
}

TEST_F(RunTest, NoStandardOutputIsReportedAtThePrompt) {
  Fake.output.present = false;
  fake::Feed("3\n");
  EXPECT_EQ(fake::RunWholeProgram(), 1);
  EXPECT_EQ(Fake.WrittenTo(fake::ErrorHandle), Report("I/O error 105."));
  EXPECT_TRUE(Fake.WrittenTo(fake::OutputHandle).empty());
  EXPECT_EQ(Fake.WriteSizes(fake::ErrorHandle).size(), 2u);
}

TEST_F(RunTest, FailedWriteOutDuringTheReportReplacesIt) {
  // The final read fails; writing out the held bytes before the report
  // fails as well: only that second failure is reported.
  fake::Feed("7\n");
  Fake.reads.push_back({"", 5});
  // Writes are counted from 0: the first piece goes out during the print, and the second, held
  // until the report, fails.
  Fake.output.failWritesFrom = 1;
  Fake.output.writeError = 112;
  EXPECT_EQ(fake::RunWholeProgram(), 1);
  EXPECT_EQ(Fake.WrittenTo(fake::ErrorHandle), Report("I/O error 112."));
  EXPECT_EQ(Fake.WriteSizes(fake::OutputHandle), PiecesOf((Prompt + PrintOf(7)).size()));
  // A position is asked for at each of the two failures, though only the second one's report is
  // written.
  ASSERT_EQ(Fake.positionsAsked.size(), 2u);
  EXPECT_NE(Fake.positionsAsked[0], Fake.positionsAsked[1]);
}

TEST_F(RunTest, NoStandardErrorStillEndsWith1) {
  Fake.output.present = false;
  Fake.error.present = false;
  // With neither handle there is nowhere to write the prompt or the report; the exit code alone
  // tells of the failure.
  EXPECT_EQ(fake::RunWholeProgram(), 1);
  EXPECT_TRUE(Fake.calls.empty());
}

TEST_F(RunTest, LastChanceFilterCanTakeTheFailure) {
  Fake.output.present = false;
  Fake.lastChanceFilterReports = false;
  // The failure leaves as an exception instead of an exit code of 1, and standard error, though
  // present, gets no report.
  EXPECT_THROW(fake::RunWholeProgram(), fake::HandedToSystem);
  EXPECT_TRUE(Fake.calls.empty());
}

TEST_F(RunTest, EveryCheckedStatementHasItsOwnPosition) {
  // The first failing write: the prompt, the title, a cell, a row end.
  std::vector<const void*> positions;
  // With a board of 3, write 0 is the prompt, 1 the title, 2 to 4 the first row's cells and 5 its
  // row end.
  for (const std::size_t failingWrite : {0u, 1u, 2u, 5u}) {
    fake::Reset();
    // Needed for the numbering: on a pipe these statements would share one write-out, and a
    // failure could not be tied to one of them.
    Fake.output.kind = platform::HandleKind::Character;
    Fake.output.failWritesFrom = failingWrite;
    Fake.output.writeError = 112;
    fake::Feed("3\n");
    EXPECT_EQ(fake::RunWholeProgram(), 1);
    ASSERT_EQ(Fake.positionsAsked.size(), 1u);
    positions.push_back(Fake.positionsAsked[0]);
  }
  for (std::size_t i = 0; i < positions.size(); ++i) {
    for (std::size_t j = i + 1; j < positions.size(); ++j) EXPECT_NE(positions[i], positions[j]);
  }
}

TEST_F(RunTest, EndOfInputInTheDialogueEndsWithReadBeyondEndOfFile) {
  // The refused 4 brings a second prompt, and the end of input comes where a number is still due.
  // Here that is an error, unlike at the final read.
  fake::Feed("4\n");
  EXPECT_EQ(fake::RunWholeProgram(), 1);
  EXPECT_SAME_BYTES(Fake.WrittenTo(fake::OutputHandle), Prompt + Prompt);
  EXPECT_EQ(Fake.WrittenTo(fake::ErrorHandle), Report("Read beyond end of file."));
}

}  // namespace
