// Starts matice.exe with its standard output on a named pipe in PIPE_NOWAIT
// mode, with a small buffer, and reads that pipe slowly, so that writes find
// it full: such a write takes fewer bytes than it was given, or none. The
// program must either deliver the whole board of 99 (exit code 0), or
// report a failed write (exit code 1): never end with 0 and bytes missing.
// Exits 0 when it does; otherwise says what it got.
//   nowait_pipe.exe PATH-OF-MATICE.EXE

#include <windows.h>

#include <cstdio>
#include <string>

#include "windows/child_process.h"

namespace {

constexpr const char* PipeName = R"(\\.\pipe\matice-nowait-test)";
constexpr DWORD PipeBuffer = 512;

// The prompt and a board of 99: the title, then 99 rows of 99 cells of three
// bytes and CR LF.
constexpr std::size_t WholeOutput = 21 + 13 + 99 * (99 * 3 + 2);

}  // namespace

int main(int argc, char** argv) {
  using child::Fail;
  if (argc != 2) return Fail("usage: nowait_pipe.exe PATH-OF-MATICE.EXE");

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE server = CreateNamedPipeA(PipeName, PIPE_ACCESS_INBOUND,
                                         PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1,
                                         PipeBuffer, PipeBuffer, 0, nullptr);
  if (server == INVALID_HANDLE_VALUE) return Fail("CreateNamedPipe failed");
  const HANDLE output =
      CreateFileA(PipeName, GENERIC_WRITE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0,
                  &inherit, OPEN_EXISTING, 0, nullptr);
  if (output == INVALID_HANDLE_VALUE) return Fail("opening the pipe failed");
  DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
  if (!SetNamedPipeHandleState(output, &mode, nullptr, nullptr)) {
    return Fail("PIPE_NOWAIT could not be set: " + std::to_string(GetLastError()));
  }

  HANDLE inputRead = nullptr, inputWrite = nullptr, errorRead = nullptr, errorWrite = nullptr;
  if (!CreatePipe(&inputRead, &inputWrite, &inherit, 0) ||
      !CreatePipe(&errorRead, &errorWrite, &inherit, 0)) {
    return Fail("CreatePipe failed");
  }
  SetHandleInformation(inputWrite, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errorRead, HANDLE_FLAG_INHERIT, 0);
  DWORD written = 0;
  WriteFile(inputWrite, "99\r\n\r\n", 6, &written, nullptr);
  CloseHandle(inputWrite);

  PROCESS_INFORMATION process{};
  std::string why;
  if (!child::Start(argv[1], inputRead, output, errorWrite, process, why)) return Fail(why);
  CloseHandle(output);
  CloseHandle(inputRead);
  CloseHandle(errorWrite);

  // A slow reader: a little at a time, with pauses, until the program has
  // ended and the pipe is empty.
  std::string out;
  for (;;) {
    const bool ended = WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
    DWORD available = 0;
    if (PeekNamedPipe(server, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
      char buffer[64];
      DWORD count = 0;
      if (ReadFile(server, buffer, sizeof buffer, &count, nullptr)) out.append(buffer, count);
    } else if (ended) {
      break;
    }
    Sleep(2);
  }
  DWORD exitCode = 0;
  GetExitCodeProcess(process.hProcess, &exitCode);
  const std::string err = child::ReadWhatIsThere(errorRead);

  const std::string start = "Zadej rozmer matice: Tisk matice\r\n";
  const std::string summary = "exit code " + std::to_string(exitCode) + ", " +
                              std::to_string(out.size()) + " of " + std::to_string(WholeOutput) +
                              " bytes, standard error: " + err;
  if (exitCode == 0 && out.size() == WholeOutput && out.starts_with(start) && err.empty()) {
    std::printf("the whole board: %s\n", summary.c_str());
    return 0;
  }
  if (exitCode == 1 && out.size() < WholeOutput && err.find("I/O error ") != std::string::npos) {
    std::printf("a failed write, reported: %s\n", summary.c_str());
    return 0;
  }
  return Fail(summary);
}
