// Starts matice.exe with a named pipe in PIPE_NOWAIT mode, which Windows
// offers no way to wait on, as its standard output or its standard input.
//  - Output, with a small buffer, read slowly, so that writes find it full:
//    such a write takes fewer bytes than it was given, or none. The program
//    must deliver the whole board of 99 (exit code 0), or end with a failed
//    write (29, the README says), reported: never end with 0 and bytes
//    missing.
//  - Input, empty for as long as the program reads: each read fails at once
//    with ERROR_NO_DATA (232), and the third prompt's ends the run.
// Exits 0 when both do; otherwise says what each got.
//   nowait_pipe.exe PATH-OF-MATICE.EXE

#include <windows.h>

#include <cstdio>
#include <string>

#include "printed_board.h"
#include "windows/child_process.h"

namespace {

const std::string PipeName = child::PipeName("nowait-test");
constexpr DWORD PipeBuffer = 512;

// A pipe in PIPE_NOWAIT mode: the server's end, and the program's end for
// `access` (GENERIC_WRITE for its output, GENERIC_READ for its input).
struct NoWaitPipe {
  HANDLE server = INVALID_HANDLE_VALUE;
  HANDLE program = INVALID_HANDLE_VALUE;
};

bool MakeNoWaitPipe(DWORD access, NoWaitPipe& pipe, std::string& why) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const DWORD direction = access == GENERIC_WRITE ? PIPE_ACCESS_INBOUND : PIPE_ACCESS_OUTBOUND;
  pipe.server =
      CreateNamedPipeA(PipeName.c_str(), direction, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT,
                       1, PipeBuffer, PipeBuffer, 0, nullptr);
  if (pipe.server == INVALID_HANDLE_VALUE) {
    why = "CreateNamedPipe failed";
    return false;
  }
  pipe.program =
      CreateFileA(PipeName.c_str(), access | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0,
                  &inherit, OPEN_EXISTING, 0, nullptr);
  if (pipe.program == INVALID_HANDLE_VALUE) {
    why = "opening the pipe failed";
    return false;
  }
  DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
  if (!SetNamedPipeHandleState(pipe.program, &mode, nullptr, nullptr)) {
    why = "PIPE_NOWAIT could not be set: " + std::to_string(GetLastError());
    return false;
  }
  return true;
}

// A pipe for one of the program's other streams: the program's end, and the
// test's.
bool MakePipe(bool programReads, HANDLE& program, HANDLE& test) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &inherit, 0)) return false;
  program = programReads ? read : write;
  test = programReads ? write : read;
  SetHandleInformation(test, HANDLE_FLAG_INHERIT, 0);
  return true;
}

std::string Summary(DWORD exitCode, const std::string& out, const std::string& err) {
  return "exit code " + std::to_string(exitCode) + ", " + std::to_string(out.size()) +
         " bytes of output, standard error: " + err;
}

// The board of 99 into a full pipe, read slowly; empty when it went as it
// should, otherwise what it did.
std::string FullOutput(const char* program) {
  NoWaitPipe output;
  std::string why;
  if (!MakeNoWaitPipe(GENERIC_WRITE, output, why)) return why;
  HANDLE inputRead = nullptr, inputWrite = nullptr, errorWrite = nullptr, errorRead = nullptr;
  if (!MakePipe(true, inputRead, inputWrite) || !MakePipe(false, errorWrite, errorRead)) {
    return "CreatePipe failed";
  }
  const std::string input = "99" + LineEnd + LineEnd;
  DWORD written = 0;
  WriteFile(inputWrite, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
  CloseHandle(inputWrite);

  PROCESS_INFORMATION process{};
  if (!child::Start(program, inputRead, output.program, errorWrite, process, why)) return why;
  CloseHandle(output.program);
  CloseHandle(inputRead);
  CloseHandle(errorWrite);

  // A slow reader: a little at a time, with pauses, until the program has
  // ended and the pipe is empty.
  std::string out;
  for (;;) {
    const bool ended = WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
    DWORD available = 0;
    if (PeekNamedPipe(output.server, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
      char buffer[64];
      DWORD count = 0;
      if (ReadFile(output.server, buffer, sizeof buffer, &count, nullptr))
        out.append(buffer, count);
    } else if (ended) {
      break;
    }
    Sleep(2);
  }
  const DWORD exitCode = child::ExitCodeOf(process);
  CloseHandle(output.server);
  const std::string err = child::ReadWhatIsThere(errorRead);
  const std::string whole = Prompt + PrintOf(99);
  const std::string summary = Summary(exitCode, out, err) + " (the whole output is " +
                              std::to_string(whole.size()) + " bytes)";
  if (exitCode == 0 && out == whole && err.empty()) {
    std::printf("output: the whole board: %s\n", summary.c_str());
    return {};
  }
  if (exitCode == 1 && whole.starts_with(out) &&
      err.find("\r\nI/O error 29.\r\n") != std::string::npos) {
    std::printf("output: a failed write, reported: %s\n", summary.c_str());
    return {};
  }
  return "output: " + summary;
}

// Input that stays empty: empty when it went as it should, otherwise what it
// did.
std::string EmptyInput(const char* program) {
  NoWaitPipe input;
  std::string why;
  if (!MakeNoWaitPipe(GENERIC_READ, input, why)) return why;
  HANDLE outputWrite = nullptr, outputRead = nullptr;
  if (!MakePipe(false, outputWrite, outputRead)) return "CreatePipe failed";
  PROCESS_INFORMATION process{};
  if (!child::Start(program, input.program, outputWrite, outputWrite, process, why)) return why;
  CloseHandle(input.program);
  CloseHandle(outputWrite);
  const DWORD exitCode = child::ExitCodeOf(process);
  CloseHandle(input.server);
  const std::string out = child::ReadWhatIsThere(outputRead);
  const std::string expected = Prompt + Prompt + Prompt;
  if (exitCode == 1 && out.starts_with(expected) &&
      out.find("\r\nI/O error 232.\r\n", expected.size()) != std::string::npos) {
    std::printf("input: three failed reads, reported: %s\n", Summary(exitCode, out, "").c_str());
    return {};
  }
  return "input: " + Summary(exitCode, out, "(with the output)");
}

}  // namespace

int main(int argc, char** argv) {
  using child::Fail;
  if (argc != 2) return Fail("usage: nowait_pipe.exe PATH-OF-MATICE.EXE");
  int failures = 0;
  for (const std::string& failure : {FullOutput(argv[1]), EmptyInput(argv[1])}) {
    if (failure.empty()) continue;
    std::printf("FAILED: %s\n", failure.c_str());
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}
