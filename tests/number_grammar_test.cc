#include "console/number_grammar.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct GrammarCase {
  std::u16string text;
  std::optional<std::int32_t> value;  // none: no number
};

// Names the case by its text in test listings.
void PrintTo(const GrammarCase& c, std::ostream* os) { *os << testing::PrintToString(c.text); }

class NumberGrammar : public testing::TestWithParam<GrammarCase> {};

TEST_P(NumberGrammar, ReadsTheWholeText) {
  const GrammarCase& c = GetParam();
  std::int32_t value = 12345;
  const bool valid = ParseInteger(c.text, value);
  ASSERT_EQ(valid, c.value.has_value());
  if (valid) {
    EXPECT_EQ(value, *c.value);
  }
}

// `count` zeros between `before` and `after`. Made out of line: GCC 12 at -O2
// took the concatenation, inlined into the table, for a copy out of bounds
// (-Warray-bounds).
[[gnu::noinline]] std::u16string Zeros(std::size_t count, std::u16string_view before = {},
                                       std::u16string_view after = {}) {
  std::u16string text(before);
  text.append(count, u'0');
  text.append(after);
  return text;
}

std::vector<GrammarCase> Cases() {
  return {// Decimal, signs and zeros.
          GrammarCase{u"7", 7}, GrammarCase{u"+5", 5}, GrammarCase{u"-3", -3}, GrammarCase{u"0", 0},
          GrammarCase{u"-0", 0}, GrammarCase{u"+0", 0}, GrammarCase{u"007", 7},
          GrammarCase{u"100", 100}, GrammarCase{Zeros(30, u"", u"99"), 99},
          // Hexadecimal prefixes.
          GrammarCase{u"0x9", 9}, GrammarCase{u"0X9", 9}, GrammarCase{u"x9", 9},
          GrammarCase{u"X9", 9}, GrammarCase{u"$9", 9}, GrammarCase{u"$B", 11},
          GrammarCase{u"$b", 11}, GrammarCase{u"x63", 99}, GrammarCase{u"-0x9", -9},
          GrammarCase{u"+$a", 10}, GrammarCase{u"$fF", 255},
          // Decimal limits: the test before each digit, then the sign's range.
          GrammarCase{u"2147483647", 2147483647}, GrammarCase{u"2147483648", std::nullopt},
          GrammarCase{u"-2147483648", -2147483647 - 1}, GrammarCase{u"-2147483649", std::nullopt},
          GrammarCase{u"2147483649", std::nullopt}, GrammarCase{u"4294967297", std::nullopt},
          GrammarCase{u"21474836470", std::nullopt}, GrammarCase{u"99999999999", std::nullopt},
          // Hexadecimal limits: eight significant digits, two's complement.
          GrammarCase{u"$FFFFFFFF", -1}, GrammarCase{u"-$FFFFFFFF", 1},
          GrammarCase{u"$80000000", -2147483647 - 1}, GrammarCase{u"-$80000000", -2147483647 - 1},
          GrammarCase{u"-$FFFFFF9D", 99}, GrammarCase{u"$100000000", std::nullopt},
          GrammarCase{u"$000000063", 99}, GrammarCase{Zeros(28, u"0x", u"7F"), 127},
          // No numbers.
          GrammarCase{u"", std::nullopt}, GrammarCase{u"-", std::nullopt},
          GrammarCase{u"+", std::nullopt}, GrammarCase{u"12abc", std::nullopt},
          GrammarCase{u"1.5", std::nullopt}, GrammarCase{u"0x", std::nullopt},
          GrammarCase{u"$", std::nullopt}, GrammarCase{u"x", std::nullopt},
          GrammarCase{u"00x5", std::nullopt}, GrammarCase{u"0$5", std::nullopt},
          GrammarCase{u"--5", std::nullopt}, GrammarCase{u"+-5", std::nullopt},
          GrammarCase{u"$G", std::nullopt}, GrammarCase{u"9a", std::nullopt},
          GrammarCase{u"abc", std::nullopt}, GrammarCase{u"5\u00e9", std::nullopt},
          GrammarCase{u"\uff15", std::nullopt}, GrammarCase{u"1\u007f", std::nullopt},
          GrammarCase{u"$-5", std::nullopt}, GrammarCase{u"0x+5", std::nullopt}};
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberGrammar, testing::ValuesIn(Cases()));

}  // namespace

namespace {

// The text is a view: what lies beyond its end is not part of it. A "0"
// cut from "0x" is the number 0, not a hexadecimal prefix.
TEST(NumberGrammarView, EndsWhereTheViewEnds) {
  std::int32_t value = -1;
  EXPECT_TRUE(ParseInteger(std::u16string_view(u"0x", 1), value));
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(ParseInteger(std::u16string_view(u"-0x9", 2), value));
  EXPECT_EQ(value, 0);
}

}  // namespace
