// Starts matice.exe as a parent that passes no standard input would: with
// STARTF_USESTDHANDLES and a NULL input handle, standard output and standard
// error on one pipe. The program must end with the report of I/O error 104
// and exit code 1. Exits 0 when it does; otherwise says what it got.
//   null_standard_input.exe PATH-OF-MATICE.EXE

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr const char* ExpectedEnd = "I/O error 104.\r\n\r\n";
constexpr const char* ExpectedStart =
    "Zadej rozmer matice: Zadej rozmer matice: Zadej rozmer matice: "
    "Exception EInOutError in module matice.exe at ";

int Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Fail("usage: null_standard_input.exe PATH-OF-MATICE.EXE");

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return Fail("CreatePipe failed");
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

  // Under Wine the path may be the Linux one: drive Z: is the Linux root.
  std::string program = argv[1];
  if (program.starts_with("/")) program = "Z:" + program;
  for (char& character : program) {
    if (character == '/') character = '\\';
  }

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  std::string commandLine = "\"" + program + "\"";
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return Fail("CreateProcess failed: " + std::to_string(GetLastError()));
  }
  CloseHandle(writeEnd);

  // What the program wrote is read once it has ended, not when the pipe
  // closes: a crash handler that the system starts for the failure may hold
  // the pipe open long after. The output is far smaller than the pipe holds.
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 0;
  GetExitCodeProcess(process.hProcess, &exitCode);
  std::string output;
  char buffer[512];
  DWORD available = 0;
  while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
    DWORD count = 0;
    if (!ReadFile(readEnd, buffer, sizeof buffer, &count, nullptr) || count == 0) break;
    output.append(buffer, count);
  }

  const std::string end = ExpectedEnd;
  if (exitCode != 1 || !output.starts_with(ExpectedStart) || !output.ends_with(end) ||
      output.size() != std::string(ExpectedStart).size() + 11 + end.size()) {
    return Fail("exit code " + std::to_string(exitCode) + ", output: " + output);
  }
  std::printf("I/O error 104 and exit code 1, as expected\n");
  return 0;
}
