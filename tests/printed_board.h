#ifndef MATICE_TESTS_PRINTED_BOARD_H
#define MATICE_TESTS_PRINTED_BOARD_H

// What the program prints: its two texts, and the board as it prints it,
// the title, then rows whose cells are two blanks and an asterisk or a
// blank, each line ended by CR LF. The board of 3 is written out by hand
// once, for every test that shows it; boards of any size are tiled from two
// row patterns, not made by the program's own expression (the black-box
// tests pin them to literal boards).

#include <cstddef>
#include <string>

// The texts the program prints: the prompt of each attempt of the size
// dialogue, and the title line over the board. Every test that expects them,
// or a length or an offset that they make, takes them from here.
inline const std::string Prompt = "Zadej rozmer matice: ";
inline const std::string Title = "Tisk matice";

// The line end the program writes after the title and after each row.
inline const std::string LineEnd = "\r\n";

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

#endif
