#ifndef MATICE_TESTS_PRINTED_BOARD_H
#define MATICE_TESTS_PRINTED_BOARD_H

// The board of 3 as the program prints it, written out by hand once, for
// every test that shows it: the title, then rows whose cells are two blanks
// and an asterisk or a blank, each line ended by CR LF.

#include <string>

inline const std::string PrintOf3 =
    "Tisk matice\r\n"
    "  *     *\r\n"
    "     *   \r\n"
    "  *     *\r\n";

#endif
