#ifndef MATICE_BOARD_READ_SIZE_H
#define MATICE_BOARD_READ_SIZE_H

#include <cstdint>
#include <string_view>

// Asks for the size until a line starts with a number from 1 to 99, and
// stores it in `size`. Rejected input is answered only with the prompt.
// Ends the run when the input has ended or keeps failing.
void ReadSize(std::int32_t& size, std::u16string_view prompt);

#endif
