#ifndef MATICE_TESTS_PRINTED_BOARD_H
#define MATICE_TESTS_PRINTED_BOARD_H

// What the program prints: its two texts, and the board as it prints it,
// the title, then rows whose cells are two blanks and an asterisk or a
// blank, each line ended by CR LF. The board of 3 is written out by hand
// once, for every test that shows it; boards of any size are tiled from two
// row patterns, not made by the program's own expression (the black-box
// tests pin them to literal boards).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The texts the program prints: the prompt of each attempt of the size
// dialogue, and the title line over the board. Every test that expects them,
// or a length or an offset that they make, takes them from here.
inline const std::string Prompt = "Zadej rozmer matice: ";
inline const std::string Title = "Tisk matice";

// The line end the program writes after the title and after each row.
inline const std::string LineEnd = "\r\n";

// The bytes of one cell: two blanks and the cell's character.
inline constexpr std::size_t CellBytes = 3;

// The bytes a file or a pipe gets at a time, until the end.
inline constexpr std::size_t Piece = 128;

// A text the program writes, as the UTF-16 it holds it in.
inline std::u16string Utf16(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

inline const std::string PrintOf3 = Title + LineEnd +
                                    "  *     *\r\n"
                                    "     *   \r\n"
                                    "  *     *\r\n";

// The print of a board of `size`: the first row starts with an asterisk and
// the rows alternate, odd rows tiling "  *   ", even rows "     *".
inline std::string PrintOf(int size) {
  const auto cells = static_cast<std::size_t>(size > 0 ? size : 0);
  std::string print = Title + LineEnd;
  for (int row = 1; row <= size; ++row) {
    const std::string pair = row % 2 == 1 ? "  *   " : "     *";
    std::string line;
    while (line.size() < 3 * cells) line += pair;
    print += line.substr(0, 3 * cells) + LineEnd;
  }
  return print;
}

// The sizes of the writes that hand `bytes` bytes of output to a file or a
// pipe: pieces of 128 bytes, then the rest at the end.
inline std::vector<std::uint32_t> PiecesOf(std::size_t bytes) {
  std::vector<std::uint32_t> sizes(bytes / Piece, static_cast<std::uint32_t>(Piece));
  if (bytes % Piece != 0) sizes.push_back(static_cast<std::uint32_t>(bytes % Piece));
  return sizes;
}

#endif
