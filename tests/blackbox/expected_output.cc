/*
 * Builds the expected output and error text from the shared board printer and the program's file
 * name, and checks the printer itself against literal boards.
 */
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

std::string Print(int size) { return PrintOf(size); }

// Literal boards keep the helper from vouching for itself: cells are three characters wide, so row
// 2 of 5 has stars ending at characters 6 and 12.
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

// The whole of `err` must match, so any extra text before or after the report fails.
void ExpectReport(const std::string& err, const std::string& message) {
  EXPECT_TRUE(std::regex_match(err, std::regex(ReportPattern(message)))) << err;
}

}  // namespace blackbox
