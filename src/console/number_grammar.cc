/*
 * Turns a token into a 32-bit integer. ParseInteger strips the sign and any hexadecimal prefix,
 * AccumulateDigits builds an unsigned magnitude, and the sign is applied last. On failure the
 * caller's value stays untouched.
 */
#include "console/number_grammar.h"

namespace {

int DigitValue(char16_t character, int base) {
  if (character >= u'0' && character <= u'9') return character - u'0';
  if (base != 16) return -1;
  if (character >= u'A' && character <= u'F') return character - u'A' + 10;
  if (character >= u'a' && character <= u'f') return character - u'a' + 10;
  return -1;
}

// Adds the digits, refusing any value that would no longer fit 32 bits
// before the digit is added.
bool AccumulateDigits(std::u16string_view digits, int base, std::uint32_t& value) {
  // The largest value that can take one more digit: 214748364 * 10 + 9 is 2147483649, which still
  // fits unsigned; ParseInteger then applies the signed range.
  const std::uint32_t limit = base == 16 ? 0x0FFFFFFFu : 214748364u;
  value = 0;
  for (const char16_t character : digits) {
    const int digit = DigitValue(character, base);
    if (digit < 0 || value > limit) return false;
    value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
  }
  return true;
}

bool IsHexPrefix(char16_t character) {
  return character == u'$' || character == u'x' || character == u'X';
}

}  // namespace

bool ParseInteger(std::u16string_view text, std::int32_t& value) {
  bool negative = false;
  if (!text.empty() && (text[0] == u'-' || text[0] == u'+')) {
    negative = text[0] == u'-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;

  std::uint32_t magnitude = 0;
  if (IsHexPrefix(text[0]) ||
      (text[0] == u'0' && text.size() > 1 && (text[1] == u'x' || text[1] == u'X'))) {
    // A prefix starting with 0 is two units long, the others one: "0x1F" and "$1F" both leave
    // "1F", giving 31.
    text.remove_prefix(text[0] == u'0' ? 2 : 1);
    if (text.empty() || !AccumulateDigits(text, 16, magnitude)) return false;
    // Hexadecimal gives the 32 bits themselves; a sign negates them in two's
    // complement, with no range test.
    value = static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
    return true;
  }

  if (!AccumulateDigits(text, 10, magnitude)) return false;
  // The negative side reaches one further: -2147483648 passes, 2147483648 is refused.
  if (magnitude > (negative ? 2147483648u : 2147483647u)) return false;
  value = static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
  return true;
}
