#ifndef MATICE_TESTS_SAME_BYTES_H
#define MATICE_TESTS_SAME_BYTES_H

// Compares outputs as bytes, and says of a difference no more than a reader
// can use: both sizes, where the first difference is, and the bytes around
// it on either side. An output can be megabytes: a program that echoed its
// input once put 42 MB into one failing test's log.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "shown_bytes.h"

namespace same_bytes {

// The bytes from `from`, at most `count` of them, with "..." where some were
// left out.
inline std::string Around(std::string_view bytes, std::size_t from, std::size_t count) {
  from = std::min(from, bytes.size());
  const std::string_view part = bytes.substr(from, count);
  return (from > 0 ? "..." : "") + ShownBytes(part) +
         (from + part.size() < bytes.size() ? "..." : "");
}

}  // namespace same_bytes

inline testing::AssertionResult SameBytes(const char* actualExpression,
                                          const char* expectedExpression, std::string_view actual,
                                          std::string_view expected) {
  if (actual == expected) return testing::AssertionSuccess();
  const auto [differs, unused] =
      std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  static_cast<void>(unused);
  const auto at = static_cast<std::size_t>(differs - actual.begin());
  constexpr std::size_t Context = 40;
  const std::size_t from = at > Context ? at - Context : 0;
  return testing::AssertionFailure()
         << actualExpression << " is not " << expectedExpression << ": " << actual.size()
         << " bytes, and " << expected.size() << "; the first difference at byte " << at << "\n  "
         << actualExpression << ": " << same_bytes::Around(actual, from, 2 * Context) << "\n  "
         << expectedExpression << ": " << same_bytes::Around(expected, from, 2 * Context);
}

// EXPECT_EQ for outputs: a difference is shown by its place, not whole.
#define EXPECT_SAME_BYTES(actual, expected) EXPECT_PRED_FORMAT2(SameBytes, actual, expected)

#endif
