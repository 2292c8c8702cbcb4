/*
 * Checks how the board is filled and printed, byte for byte, against a fake platform that records
 * what is written. The tests fill the shared Board, print it through Printed, and compare the
 * result with text built by hand or with a size formula. The fake is reset before each test, and
 * again inside loops that print more than once.
 */
#include "board/board.h"

#include <gtest/gtest.h>

#include <string>

#include "console/std_out.h"
#include "fake/platform-fake.h"
#include "printed_board.h"
#include "same_bytes.h"

namespace {

using fake::Fake;

class BoardTest : public testing::Test {
 protected:
  void SetUp() override { fake::Reset(); }

  // What PrintBoard sends to standard output.
  static std::string Printed(std::int32_t rows, std::int32_t columns) {
    PrintBoard(Board, rows, columns);
    // Output may still be held when PrintBoard returns, so it is flushed before the fake is asked
    // what was written.
    FlushHeld(StdOut);
    return Fake.WrittenTo(fake::OutputHandle);
  }
};

TEST_F(BoardTest, FillsAChequeredCorner) {
  FillBoard(Board, 5);
  const std::u16string rows[] = {u"* * *", u" * * ", u"* * *", u" * * ", u"* * *"};
  for (std::size_t row = 0; row < 5; ++row) {
    EXPECT_EQ(std::u16string(Board[row].data(), 5), rows[row]) << row;
    // The cell just past the filled corner must stay null, as must the row below it.
    EXPECT_EQ(Board[row][5], u'\0');
  }
  EXPECT_EQ(Board[5][0], u'\0');
}

TEST_F(BoardTest, FillsNothingForSizeZeroOrLess) {
  FillBoard(Board, 0);
  FillBoard(Board, -3);
  EXPECT_EQ(Board, BoardGrid{});
}

struct PrintCase {
  std::int32_t rows;
  std::int32_t columns;
  std::string printed;
};

TEST_F(BoardTest, PrintsTheTitleThenEveryRow) {
  // Rows and columns count separately: 2 rows of -1 columns still give two bare line ends after
  // the title.
  const PrintCase cases[] = {
      {1, 1, Title + LineEnd + "  *" + LineEnd},
      {3, 3, PrintOf3},
      // Counts of zero or less print no cell.
      {0, 3, Title + LineEnd},
      {2, -1, Title + LineEnd + LineEnd + LineEnd},
  };
  for (const PrintCase& c : cases) {
    fake::Reset();
    FillBoard(Board, 3);
    EXPECT_SAME_BYTES(Printed(c.rows, c.columns), c.printed) << c.rows << " x " << c.columns;
  }
}

TEST_F(BoardTest, PrintsTheWidestBoardWithTrailingBlanks) {
  FillBoard(Board, 99);
  const std::string printed = Printed(99, 99);
  std::string oddRow, evenRow;
  for (int column = 1; column <= 99; ++column) {
    // Each cell is three characters wide, so even rows, blank in column 99, end in three spaces.
    oddRow += column % 2 == 1 ? "  *" : "   ";
    evenRow += column % 2 == 0 ? "  *" : "   ";
  }
  std::string expected = Title + LineEnd;
  for (int row = 1; row <= 99; ++row) expected += (row % 2 == 1 ? oddRow : evenRow) + LineEnd;
  EXPECT_SAME_BYTES(printed, expected);
}

TEST_F(BoardTest, PrintSizeFollowsTheFormula) {
  for (const std::int32_t size : {1, 3, 7, 41, 99}) {
    fake::Reset();
    FillBoard(Board, size);
    // The title line, then rows of a cell a column and a line end.
    const auto cells = static_cast<std::size_t>(size);
    EXPECT_EQ(Printed(size, size).size(),
              Title.size() + LineEnd.size() + cells * (CellBytes * cells + LineEnd.size()))
        << size;
  }
}

TEST_F(BoardTest, OnACharacterDeviceEveryStatementIsOneWrite) {
  Fake.output.kind = platform::HandleKind::Character;
  FillBoard(Board, 3);
  // Called directly, without the flush in Printed, so only writes PrintBoard itself caused are
  // counted.
  PrintBoard(Board, 3, 3);
  EXPECT_EQ(Fake.WriteSizes(fake::OutputHandle), fake::WritesOfAPrint(3));
}

}  // namespace
