/*
 * Appends text and numbers to the caller's buffer through PutUnit, which drops units once it is
 * full.
 */
#include "failure/text_out.h"

#include <array>

namespace {

void PutUnit(TextOut& out, char16_t unit) {
  if (out.length < out.buffer.size()) out.buffer[out.length++] = unit;
}

// Puts the digits of `number` in `base`, most significant first.
void PutDigits(TextOut& out, std::uint64_t number, unsigned base, int minimum) {
  constexpr std::u16string_view Digits = u"0123456789ABCDEF";
  // Room for 64 binary digits; `minimum` must not exceed it either.
  std::array<char16_t, 64> reversed;
  int count = 0;
  // Runs once even for 0. With base 16 and minimum 4, 26 is stored as A, 1, 0, 0 and put as 001A.
  do {
    reversed[static_cast<std::size_t>(count++)] = Digits[number % base];
    number /= base;
  } while (number != 0);
  while (count < minimum) reversed[static_cast<std::size_t>(count++)] = u'0';
  while (count > 0) PutUnit(out, reversed[static_cast<std::size_t>(--count)]);
}

}  // namespace

std::u16string_view Written(const TextOut& out) { return {out.buffer.data(), out.length}; }

void Put(TextOut& out, std::u16string_view text) {
  for (const char16_t unit : text) PutUnit(out, unit);
}

void PutDecimal(TextOut& out, std::int64_t number) {
  if (number < 0) PutUnit(out, u'-');
  // Unsigned negation also handles the lowest int64_t, whose magnitude the signed type cannot
  // hold.
  const std::uint64_t magnitude =
      number < 0 ? 0 - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number);
  PutDigits(out, magnitude, 10, 1);
}

void PutHex(TextOut& out, std::uint64_t number, int digits) { PutDigits(out, number, 16, digits); }
