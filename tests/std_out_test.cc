#include "console/std_out.h"

#include <gtest/gtest.h>

#include <string>

#include "console/io_error.h"
#include "fake/platform-fake.h"
#include "printed_board.h"

namespace {

using fake::Fake;
using Sizes = std::vector<std::uint32_t>;

class StdOutTest : public testing::Test {
 protected:
  void SetUp() override { fake::Reset(); }

  static void WriteBytes(const std::string& bytes) {
    WriteText(StdOut, std::u16string(bytes.begin(), bytes.end()));
  }

  static std::string Held() { return std::string(StdOut.HoldBuffer.data(), StdOut.held); }
};

TEST_F(StdOutTest, PipeGetsPiecesOfExactly128) {
  Fake.output.kind = platform::HandleKind::Pipe;
  WriteBytes(std::string(100, 'a'));
  FlushAfterWrite(StdOut);
  EXPECT_TRUE(Fake.calls.empty());
  WriteBytes(std::string(300, 'b'));
  FlushAfterWrite(StdOut);
  EXPECT_EQ(Fake.WriteSizes(fake::OutputHandle), (Sizes{128, 128, 128}));
  EXPECT_EQ(StdOut.held, 16u);
  FlushHeld(StdOut);
  EXPECT_EQ(Fake.WriteSizes(fake::OutputHandle), (Sizes{128, 128, 128, 16}));
  EXPECT_EQ(Fake.WrittenTo(fake::OutputHandle), std::string(100, 'a') + std::string(300, 'b'));
  EXPECT_EQ(PendingIoError, 0);
}

TEST_F(StdOutTest, FullBufferGoesOutAtOnce) {
  Fake.output.kind = platform::HandleKind::Disk;
  WriteBytes(std::string(128, 'a'));
  EXPECT_EQ(Fake.WriteSizes(fake::OutputHandle), (Sizes{128}));
  EXPECT_EQ(StdOut.held, 0u);
  FlushHeld(StdOut);  // nothing held: no call
  EXPECT_EQ(Fake.calls.size(), 1u);
}

TEST_F(StdOutTest, CharacterDeviceWritesEachStatementInOneCall) {
  Fake.output.kind = platform::HandleKind::Character;
  WriteText(StdOut, Utf16(Title));
  WriteLineEnd(StdOut);
  WriteCharInField(StdOut, u'*', 3);
  FlushAfterWrite(StdOut);
  WriteCharInField(StdOut, u' ', 3);
  FlushAfterWrite(StdOut);
  WriteLineEnd(StdOut);
  const auto lineEnd = static_cast<std::uint32_t>(LineEnd.size());
  EXPECT_EQ(Fake.WriteSizes(fake::OutputHandle),
            (Sizes{static_cast<std::uint32_t>(Title.size()) + lineEnd, 3, 3, lineEnd}));
  EXPECT_EQ(Fake.WrittenTo(fake::OutputHandle), Title + LineEnd + "  *   " + LineEnd);
}

TEST_F(StdOutTest, FieldWidthGivesBlanksBeforeTheCharacter) {
  for (const auto& [width, blanks] : std::vector<std::pair<std::int32_t, std::size_t>>{
           {3, 2}, {1, 0}, {0, 0}, {-5, 0}, {70, 69}}) {
    fake::Reset();
    WriteCharInField(StdOut, u'*', width);
    EXPECT_EQ(Held(), std::string(blanks, ' ') + "*") << width;
  }
}

TEST_F(StdOutTest, FieldsKeepTheirBytesWhereverTheBufferFills) {
  // Cells of several widths and characters, starting at every position up
  // to the buffer's end: the bytes come out whole and in order, in pieces
  // of exactly 128.
  for (const std::int32_t width : {1, 3, 5, 6}) {
    for (std::size_t start = 100; start < 128; ++start) {
      fake::Reset();
      Fake.output.kind = platform::HandleKind::Pipe;
      WriteBytes(std::string(start, 'a'));
      std::string expected(start, 'a');
      // The fake's code page lacks the accented letter: it becomes '?'.
      for (const auto& [character, byte] : {std::pair{u'*', '*'}, std::pair{u' ', ' '},
                                            std::pair{u'\u00E9', '?'}, std::pair{u'x', 'x'}}) {
        WriteCharInField(StdOut, character, width);
        FlushAfterWrite(StdOut);
        expected += std::string(static_cast<std::size_t>(width - 1), ' ') + byte;
      }
      FlushHeld(StdOut);
      EXPECT_EQ(Fake.WrittenTo(fake::OutputHandle), expected) << width << " " << start;
      Sizes sizes = Fake.WriteSizes(fake::OutputHandle);
      sizes.pop_back();  // what the flush wrote out
      EXPECT_EQ(sizes, Sizes(sizes.size(), 128u)) << width << " " << start;
    }
  }
}

struct FillCase {
  std::size_t heldBefore;  // bytes held before a cell of three
  Sizes writes;            // the write-outs within the cell's own statement
  std::uint32_t heldAfter;
};

// A cell that the buffer's room takes with room to spare, exactly, or in
// part: a buffer it fills goes out within the cell's statement, so that a
// failed write-out is that statement's check's to report, not the next's.
// Exact fills come from a board of 11 up.
TEST_F(StdOutTest, BufferACellFillsGoesOutWithinTheCell) {
  for (const bool fails : {false, true}) {
    for (const FillCase& c :
         {FillCase{124, {}, 127}, FillCase{125, {128}, 0}, FillCase{126, {128}, 1}}) {
      fake::Reset();
      Fake.output.kind = platform::HandleKind::Pipe;
      WriteBytes(std::string(c.heldBefore, 'a'));
      if (fails) {
        Fake.output.failWritesFrom = 0;
        Fake.output.writeError = 112;
      }
      WriteCharInField(StdOut, u'*', 3);
      EXPECT_EQ(Fake.WriteSizes(fake::OutputHandle), c.writes) << c.heldBefore;
      EXPECT_EQ(StdOut.held, c.heldAfter) << c.heldBefore;
      EXPECT_EQ(PendingIoError, fails && !c.writes.empty() ? 112 : 0) << c.heldBefore;
    }
  }
}

TEST_F(StdOutTest, MissingHandleGives105AndIsTriedAgain) {
  Fake.output.present = false;
  WriteText(StdOut, Utf16(Prompt));
  FlushAfterWrite(StdOut);
  EXPECT_EQ(TakeIoError(), OutputNotOpened);
  EXPECT_FALSE(StdOut.open);
  EXPECT_EQ(Fake.handleRequests, 1);
  Fake.output.present = true;
  WriteText(StdOut, u"x");
  EXPECT_TRUE(StdOut.open);
  EXPECT_EQ(Fake.handleRequests, 2);
  EXPECT_EQ(Held(), "x");
}

TEST_F(StdOutTest, HandleOfUnknownKindIsClosedAndGives105) {
  Fake.output.kind = platform::HandleKind::Unknown;
  WriteText(StdOut, Utf16(Prompt));
  EXPECT_EQ(TakeIoError(), OutputNotOpened);
  EXPECT_EQ(Fake.calls, (std::vector<fake::Call>{{fake::Call::Close, fake::OutputHandle, 0, {}}}));
}

TEST_F(StdOutTest, FailedWriteOutDropsTheRestOfTheAppend) {
  Fake.output.failWritesFrom = 0;
  Fake.output.writeError = 232;
  WriteBytes(std::string(300, 'a'));
  EXPECT_EQ(PendingIoError, 232);
  EXPECT_EQ(Fake.WriteSizes(fake::OutputHandle), (Sizes{128}));
  EXPECT_EQ(StdOut.held, 0u);
}

TEST_F(StdOutTest, CharacterFollowsBlanksWhoseWriteOutFailed) {
  WriteBytes(std::string(127, 'a'));
  Fake.output.failWritesFrom = 0;
  Fake.output.writeError = 112;
  WriteCharInField(StdOut, u'*', 3);
  EXPECT_EQ(PendingIoError, 112);
  EXPECT_EQ(Fake.WriteSizes(fake::OutputHandle), (Sizes{128}));
  EXPECT_EQ(Held(), "*");
}

TEST_F(StdOutTest, PendingCodeStopsBlanksAfterAFullPiece) {
  WriteBytes(std::string(100, 'a'));
  Fake.output.failWritesFrom = 0;
  Fake.output.writeError = 112;
  // 199 blanks: the first piece of 64 fills the buffer and its write-out
  // fails, so no further piece is appended; the character still is.
  WriteCharInField(StdOut, u'*', 200);
  EXPECT_EQ(Fake.WriteSizes(fake::OutputHandle), (Sizes{128}));
  EXPECT_EQ(Held(), "*");
}

TEST_F(StdOutTest, CloseWritesOutWhatIsHeld) {
  WriteBytes("abc");
  CloseOutput(StdOut);
  EXPECT_EQ(Fake.WriteSizes(fake::OutputHandle), (Sizes{3}));
  EXPECT_FALSE(StdOut.open);
  EXPECT_EQ(PendingIoError, 0);
}

TEST_F(StdOutTest, ClosingAStreamThatIsNotOpenGives103) {
  CloseOutput(StdErr);
  EXPECT_EQ(PendingIoError, StreamNotOpen);
  EXPECT_TRUE(Fake.calls.empty());
}

TEST_F(StdOutTest, FailedCloseLeavesTheSystemsCode) {
  WriteBytes("abc");
  Fake.output.failWritesFrom = 0;
  Fake.output.writeError = 232;
  CloseOutput(StdOut);
  EXPECT_EQ(PendingIoError, 232);
}

}  // namespace
