#include "blackbox/expected_output.h"

#include <gtest/gtest.h>

#include <regex>

#include "blackbox/program_runner.h"
#include "printed_board.h"

namespace blackbox {

std::string Prompts(int count) {
  std::string prompts;
  for (int i = 0; i < count; ++i) prompts += Prompt;
  return prompts;
}

namespace {

// A row of the board: the first `cells` fields of a pair of fields tiled
// along it.
std::string Row(const std::string& pair, int cells) {
  std::string row;
  while (row.size() < 3 * static_cast<std::size_t>(cells)) row += pair;
  return row.substr(0, 3 * static_cast<std::size_t>(cells)) + "\r\n";
}

}  // namespace

std::string Print(int size) {
  // The first row starts with an asterisk and the rows alternate: odd rows
  // tile "  *   ", even rows "     *".
  std::string print = "Tisk matice\r\n";
  for (int row = 1; row <= size; ++row) print += Row(row % 2 == 1 ? "  *   " : "     *", size);
  return print;
}

TEST(ExpectedOutput, PrintsOfSmallBoardsAsTheyLook) {
  EXPECT_EQ(Print(1), "Tisk matice\r\n  *\r\n");
  EXPECT_EQ(Print(3), PrintOf3);
  EXPECT_EQ(Print(5),
            "Tisk matice\r\n"
            "  *     *     *\r\n"
            "     *     *   \r\n"
            "  *     *     *\r\n"
            "     *     *   \r\n"
            "  *     *     *\r\n");
}

std::string ReportPattern(const std::string& message) {
  return "Exception EInOutError in module " + ProgramFileName() + " at [0-9A-F]{8}\\.\r\n" +
         message + "\r\n\r\n";
}

void ExpectReport(const std::string& err, const std::string& message) {
  EXPECT_TRUE(std::regex_match(err, std::regex(ReportPattern(message)))) << err;
}

}  // namespace blackbox
