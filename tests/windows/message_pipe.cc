// Starts matice.exe with its standard input on a named pipe read in message
// mode, and sends its answers as messages longer than the 128 bytes it reads
// at a time. A read then fails with ERROR_MORE_DATA but has delivered 128
// bytes, and the rest of the message comes with the next read: the bytes are
// input like any other, not a failed read. Each case must end with the
// board and exit code 0. Exits 0 when every case does; otherwise says what
// each got.
//   message_pipe.exe PATH-OF-MATICE.EXE

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "printed_board.h"
#include "windows/child_process.h"

namespace {

const std::string PipeName = child::PipeName("message-test");

struct Case {
  const char* name;
  std::vector<std::string> messages;
  int size;         // of the board expected
  int prompts = 1;  // before it
};

// Runs the program on the messages; empty when it printed the board and
// ended with 0, otherwise what it did.
std::string Run(const char* program, const Case& c) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE server = CreateNamedPipeA(PipeName.c_str(), PIPE_ACCESS_OUTBOUND,
                                         PIPE_TYPE_MESSAGE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  if (server == INVALID_HANDLE_VALUE) return "CreateNamedPipe failed";
  const HANDLE input = CreateFileA(PipeName.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES, 0,
                                   &inherit, OPEN_EXISTING, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE) return "opening the pipe failed";
  DWORD mode = PIPE_READMODE_MESSAGE;
  if (!SetNamedPipeHandleState(input, &mode, nullptr, nullptr)) {
    return "message mode could not be set: " + std::to_string(GetLastError());
  }
  for (const std::string& message : c.messages) {
    DWORD written = 0;
    if (!WriteFile(server, message.data(), static_cast<DWORD>(message.size()), &written, nullptr) ||
        written != message.size()) {
      return "writing a message failed";
    }
  }
  // Once the messages are read, the next read finds the writer gone: the end.
  CloseHandle(server);

  HANDLE outputRead = nullptr, outputWrite = nullptr;
  if (!CreatePipe(&outputRead, &outputWrite, &inherit, 65536)) return "CreatePipe failed";
  SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);
  PROCESS_INFORMATION process{};
  std::string why;
  if (!child::Start(program, input, outputWrite, outputWrite, process, why)) return why;
  CloseHandle(input);
  CloseHandle(outputWrite);
  const DWORD exitCode = child::ExitCodeOf(process);
  const std::string output = child::ReadWhatIsThere(outputRead);
  CloseHandle(outputRead);
  std::string expected;
  for (int prompt = 0; prompt < c.prompts; ++prompt) expected += Prompt;
  if (exitCode == 0 && output == expected + PrintOf(c.size)) return {};
  return "exit code " + std::to_string(exitCode) + ", output: " + output;
}

}  // namespace

int main(int argc, char** argv) {
  using child::Fail;
  if (argc != 2) return Fail("usage: message_pipe.exe PATH-OF-MATICE.EXE");
  const std::vector<Case> cases = {
      // The 1 of 15 ends the first read, the 5 begins the second.
      {"127 blanks and 15 in one message", {std::string(127, ' ') + "15\r\n", "\r\n"}, 15},
      // The line's blanks run on into the second read.
      {"9 and 130 blanks in one message", {"9" + std::string(130, ' ') + "\r\n", "\r\n"}, 9},
      // The final Enter with 200 bytes before it.
      {"the final line as one message of 200 bytes", {"1\r\n", std::string(198, ' ') + "\r\n"}, 1},
      // Nothing of a message is lost here, so "1" and the 128 bytes after it
      // make one token too long to be a number; the next message answers.
      {"1, then a message of 129 bytes, then 5",
       {"1", std::string(128, 'x') + "\n", "5\n", "7\n", "\n"},
       5,
       2},
  };
  int failures = 0;
  for (const Case& c : cases) {
    const std::string failure = Run(argv[1], c);
    if (failure.empty()) {
      std::printf("%s: the board of %d and exit code 0, as expected\n", c.name, c.size);
    } else {
      std::printf("%s: %s\n", c.name, failure.c_str());
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
