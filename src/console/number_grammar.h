#ifndef MATICE_CONSOLE_NUMBER_GRAMMAR_H
#define MATICE_CONSOLE_NUMBER_GRAMMAR_H

#include <cstdint>
#include <string_view>

// Reads a whole number: decimal, or hexadecimal after "$", "x", "X", "0x" or
// "0X", with at most one sign before it. True with the value when the whole
// text is such a number that fits 32 bits.
bool ParseInteger(std::u16string_view text, std::int32_t& value);

#endif
