#ifndef MATICE_FAILURE_TEXT_OUT_H
#define MATICE_FAILURE_TEXT_OUT_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// UTF-16 text being put together in a buffer the caller owns, so that the
// failure texts need no memory of their own. Text beyond the buffer is cut.
struct TextOut {
  std::span<char16_t> buffer;
  std::size_t length = 0;
};

std::u16string_view Written(const TextOut& out);

void Put(TextOut& out, std::u16string_view text);

// The number in decimal, with a minus sign when it is negative.
void PutDecimal(TextOut& out, std::int64_t number);

// The number in uppercase hexadecimal, with leading zeros up to `digits`.
void PutHex(TextOut& out, std::uint64_t number, int digits);

#endif
