#include "blackbox/expected_output.h"

#include <gtest/gtest.h>

#include <regex>

#include "blackbox/program_runner.h"

namespace blackbox {

std::string Prompts(int count) {
  std::string prompts;
  for (int i = 0; i < count; ++i) prompts += Prompt;
  return prompts;
}

std::string Print(int size) {
  std::string print = "Tisk matice\r\n";
  for (int row = 1; row <= size; ++row) {
    for (int column = 1; column <= size; ++column) print += (row + column) % 2 == 0 ? "  *" : "   ";
    print += "\r\n";
  }
  return print;
}

std::string ReportPattern(const std::string& message) {
  return "Exception EInOutError in module " + ProgramFileName() + " at [0-9A-F]{8}\\.\r\n" +
         message + "\r\n\r\n";
}

void ExpectReport(const std::string& err, const std::string& message) {
  EXPECT_TRUE(std::regex_match(err, std::regex(ReportPattern(message)))) << err;
}

}  // namespace blackbox
