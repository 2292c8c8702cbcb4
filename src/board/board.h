#ifndef MATICE_BOARD_BOARD_H
#define MATICE_BOARD_BOARD_H

#include <array>
#include <cstdint>

// Cells in a row of a board, and rows in a board.
inline constexpr std::int32_t BoardStride = 100;

// The largest size a board can have: its rows and columns are numbered from
// 1, and the grid keeps one row and one column to spare.
inline constexpr std::int32_t LargestBoardSize = BoardStride - 1;

// A square grid of UTF-16 cells. Rows and columns are numbered from 1; only
// the corner that the size covers is used.
using BoardGrid = std::array<std::array<char16_t, BoardStride>, BoardStride>;

extern BoardGrid Board;

// The size the user chose: an odd number from 1 to 99 once the dialogue ends.
extern std::int32_t BoardSize;

// Fills rows and columns 1 to size with a chequered pattern: an asterisk
// where the row and column numbers are both odd or both even, a blank
// elsewhere.
void FillBoard(BoardGrid& board, std::int32_t size);

// Prints the title line, then every row, each cell in a field of three.
void PrintBoard(const BoardGrid& board, std::int32_t rows, std::int32_t columns);

#endif
