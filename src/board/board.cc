/*
 * Builds the chequered grid and prints it through StdOut. PrintBoard checks for a pending error
 * after each write statement, so a failure surfaces at the cell or line end that met it.
 */
#include "board/board.h"

#include <string_view>

#include "console/std_out.h"
#include "failure/checks.h"

BoardGrid Board{};
std::int32_t BoardSize = 0;

namespace {

constexpr std::u16string_view Title = u"Tisk matice";
constexpr std::int32_t CellWidth = 3;

// Where row or column number n (from 1) stands in the grid.
std::size_t Index(std::int32_t n) { return static_cast<std::size_t>(n - 1); }

}  // namespace

void FillBoard(BoardGrid& board, std::int32_t size) {
  for (std::int32_t row = 1; row <= size; ++row) {
    for (std::int32_t column = 1; column <= size; ++column) {
      // Row 1, column 1 sums to 2, so the top left corner gets an asterisk.
      board[Index(row)][Index(column)] = (row + column) % 2 == 0 ? u'*' : u' ';
    }
  }
}

void PrintBoard(const BoardGrid& board, std::int32_t rows, std::int32_t columns) {
  WriteText(StdOut, Title);
  WriteLineEnd(StdOut);
  CheckIoError();
  for (std::int32_t row = 1; row <= rows; ++row) {
    for (std::int32_t column = 1; column <= columns; ++column) {
      WriteCharInField(StdOut, board[Index(row)][Index(column)], CellWidth);
      // WriteCharInField does not end its statement as WriteLineEnd does, so this must come before
      // the check.
      FlushAfterWrite(StdOut);
      CheckIoError();
    }
    WriteLineEnd(StdOut);
    CheckIoError();
  }
}
