// Starts matice.exe with its standard input on a Windows pipe whose writer
// has closed once it wrote "3" and a line end. A read of such a pipe fails
// with ERROR_BROKEN_PIPE: that is the end of the input, as Windows gives it
// for every piped input, not a failed read. The program must print the board
// of 3 and end with exit code 0. Exits 0 when it does; otherwise says what
// it got.
//   closed_pipe_input.exe PATH-OF-MATICE.EXE

#include <windows.h>

#include <cstdio>
#include <string>

#include "printed_board.h"
#include "windows/child_process.h"

namespace {

const std::string Expected = Prompt + PrintOf3;

}  // namespace

int main(int argc, char** argv) {
  using child::Fail;
  if (argc != 2) return Fail("usage: closed_pipe_input.exe PATH-OF-MATICE.EXE");

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE inputRead = nullptr, inputWrite = nullptr, outputRead = nullptr, outputWrite = nullptr;
  if (!CreatePipe(&inputRead, &inputWrite, &inherit, 0) ||
      !CreatePipe(&outputRead, &outputWrite, &inherit, 0)) {
    return Fail("CreatePipe failed");
  }
  SetHandleInformation(inputWrite, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);
  DWORD written = 0;
  WriteFile(inputWrite, "3\r\n", 3, &written, nullptr);
  CloseHandle(inputWrite);

  PROCESS_INFORMATION process{};
  std::string why;
  if (!child::Start(argv[1], inputRead, outputWrite, outputWrite, process, why)) return Fail(why);
  CloseHandle(inputRead);
  CloseHandle(outputWrite);

  // The output is far smaller than the pipe holds: it is read once the
  // program has ended.
  const DWORD exitCode = child::ExitCodeOf(process);
  const std::string output = child::ReadWhatIsThere(outputRead);
  if (exitCode != 0 || output != Expected) {
    return Fail("exit code " + std::to_string(exitCode) + ", output: " + output);
  }
  std::printf("the board of 3 and exit code 0, as expected\n");
  return 0;
}
