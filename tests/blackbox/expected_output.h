#ifndef MATICE_TESTS_BLACKBOX_EXPECTED_OUTPUT_H
#define MATICE_TESTS_BLACKBOX_EXPECTED_OUTPUT_H

// What the program writes, as the black-box tests expect it.

#include <string>

#include "printed_board.h"

namespace blackbox {

// The prompt, `count` times.
std::string Prompts(int count);

// The print of a board of the size: the title line, then the rows.
std::string Print(int size);

// The report of a failed check, two lines and an empty one, as a pattern
// around the message's pattern.
std::string ReportPattern(const std::string& message);

// Expects `err` to be the report of a failed check with that message.
void ExpectReport(const std::string& err, const std::string& message);

}  // namespace blackbox

#endif
