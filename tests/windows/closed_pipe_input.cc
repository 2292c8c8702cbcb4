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

namespace {

const std::string Expected = "Zadej rozmer matice: " + PrintOf3;

int Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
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

  // Under Wine the path may be the Linux one: drive Z: is the Linux root.
  std::string program = argv[1];
  if (program.starts_with("/")) program = "Z:" + program;
  for (char& character : program) {
    if (character == '/') character = '\\';
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inputRead;
  startup.hStdOutput = outputWrite;
  startup.hStdError = outputWrite;
  std::string commandLine = "\"" + program + "\"";
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return Fail("CreateProcess failed: " + std::to_string(GetLastError()));
  }
  CloseHandle(inputRead);
  CloseHandle(outputWrite);

  // The output is far smaller than the pipe holds: it is read once the
  // program has ended.
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 0;
  GetExitCodeProcess(process.hProcess, &exitCode);
  std::string output;
  char buffer[512];
  DWORD available = 0;
  while (PeekNamedPipe(outputRead, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
    DWORD count = 0;
    if (!ReadFile(outputRead, buffer, sizeof buffer, &count, nullptr) || count == 0) break;
    output.append(buffer, count);
  }
  if (exitCode != 0 || output != Expected) {
    return Fail("exit code " + std::to_string(exitCode) + ", output: " + output);
  }
  std::printf("the board of 3 and exit code 0, as expected\n");
  return 0;
}
