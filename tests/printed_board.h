#ifndef MATICE_TESTS_PRINTED_BOARD_H
#define MATICE_TESTS_PRINTED_BOARD_H

// The board as the program prints it: the title, then rows whose cells are
// two blanks and an asterisk or a blank, each line ended by CR LF. The board
// of 3 is written out by hand once, for every test that shows it; boards of
// any size are tiled from two row patterns, not made by the program's own
// expression (the black-box tests pin them to literal boards).

#include <cstddef>
#include <string>

inline const std::string PrintOf3 =
    "Tisk matice\r\n"
    "  *     *\r\n"
    "     *   \r\n"
    "  *     *\r\n";

// The print of a board of `size`: the first row starts with an asterisk and
// the rows alternate, odd rows tiling "  *   ", even rows "     *".
inline std::string PrintOf(int size) {
  const auto cells = static_cast<std::size_t>(size > 0 ? size : 0);
  std::string print = "Tisk matice\r\n";
  for (int row = 1; row <= size; ++row) {
    const std::string pair = row % 2 == 1 ? "  *   " : "     *";
    std::string line;
    while (line.size() < 3 * cells) line += pair;
    print += line.substr(0, 3 * cells) + "\r\n";
  }
  return print;
}

#endif
