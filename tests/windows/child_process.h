#ifndef MATICE_TESTS_WINDOWS_CHILD_PROCESS_H
#define MATICE_TESTS_WINDOWS_CHILD_PROCESS_H

// What the Windows test programs share: starting matice.exe with standard
// handles of their choosing, and reading what a pipe holds.

#include <windows.h>

#include <cstdio>
#include <string>

namespace child {

// Says what went wrong on standard error; the test program's failure.
inline int Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  return 1;
}

// Starts the program with its standard input, output and error on the
// handles given (each inheritable, or NULL for none). Under Wine the path
// may be the Linux one: drive Z: is the Linux root. False, with the reason
// in `why`, when the process could not be started.
inline bool Start(const char* path, HANDLE input, HANDLE output, HANDLE error,
                  PROCESS_INFORMATION& process, std::string& why) {
  std::string program = path;
  if (program.starts_with("/")) program = "Z:" + program;
  for (char& character : program) {
    if (character == '/') character = '\\';
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = error;
  std::string commandLine = "\"" + program + "\"";
  if (CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                     nullptr, &startup, &process)) {
    return true;
  }
  why = "CreateProcess failed: " + std::to_string(GetLastError());
  return false;
}

// A pipe's name of this process's own: the test programs of both Windows
// builds share one Wine server, and ctest may run them at once.
inline std::string PipeName(const char* purpose) {
  return R"(\\.\pipe\matice-)" + std::string(purpose) + "-" + std::to_string(GetCurrentProcessId());
}

// Everything the pipe holds now, read without waiting for more.
inline std::string ReadWhatIsThere(HANDLE pipe) {
  std::string bytes;
  char buffer[512];
  DWORD available = 0;
  while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
    DWORD count = 0;
    if (!ReadFile(pipe, buffer, sizeof buffer, &count, nullptr) || count == 0) break;
    bytes.append(buffer, count);
  }
  return bytes;
}

// Waits for the process to end; its exit code.
inline DWORD ExitCodeOf(const PROCESS_INFORMATION& process) {
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 0;
  GetExitCodeProcess(process.hProcess, &exitCode);
  return exitCode;
}

}  // namespace child

#endif
