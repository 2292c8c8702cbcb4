// Starts matice.exe as a parent that passes no standard input would: with
// STARTF_USESTDHANDLES and a NULL input handle, standard output and standard
// error on one pipe. The program must end with the report of I/O error 104
// and exit code 1. Exits 0 when it does; otherwise says what it got.
//   null_standard_input.exe PATH-OF-MATICE.EXE

#include <windows.h>

#include <cstdio>
#include <string>

#include "printed_board.h"
#include "windows/child_process.h"

namespace {

// Three prompts, then the report: its offset, eight digits, and a period
// stand between the two.
const std::string ExpectedStart =
    Prompt + Prompt + Prompt + "Exception EInOutError in module matice.exe at ";
const std::string ExpectedOffsetAndPeriod = "00000000.\r\n";
const std::string ExpectedEnd = "I/O error 104.\r\n\r\n";

}  // namespace

int main(int argc, char** argv) {
  using child::Fail;
  if (argc != 2) return Fail("usage: null_standard_input.exe PATH-OF-MATICE.EXE");

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return Fail("CreatePipe failed");
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

  PROCESS_INFORMATION process{};
  std::string why;
  if (!child::Start(argv[1], nullptr, writeEnd, writeEnd, process, why)) return Fail(why);
  CloseHandle(writeEnd);

  // What the program wrote is read once it has ended, not when the pipe
  // closes: a crash handler that the system starts for the failure may hold
  // the pipe open long after. The output is far smaller than the pipe holds.
  const DWORD exitCode = child::ExitCodeOf(process);
  const std::string output = child::ReadWhatIsThere(readEnd);

  if (exitCode != 1 || !output.starts_with(ExpectedStart) || !output.ends_with(ExpectedEnd) ||
      output.size() != ExpectedStart.size() + ExpectedOffsetAndPeriod.size() + ExpectedEnd.size()) {
    return Fail("exit code " + std::to_string(exitCode) + ", output: " + output);
  }
  std::printf("I/O error 104 and exit code 1, as expected\n");
  return 0;
}
