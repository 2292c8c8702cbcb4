// Starts matice.exe with its standard input on a UDP socket on 127.0.0.1,
// and sends its answers as datagrams, some longer than the 128 bytes it
// reads at a time. A read of such a datagram fails with ERROR_MORE_DATA
// after 128 bytes, and the rest is gone: unlike a message pipe's, the next
// read gives the next datagram. So a cut datagram is no answer, as on Linux:
// it counts as a failed read with 234, and the next datagram answers the
// next prompt (the cut one gave a board of 73 from "7" and the "3" after
// it); three cut in a row end the run with 234. Exits 0 when every case
// ends as it should; otherwise says what each got.
//   datagram_input.exe PATH-OF-MATICE.EXE

// (It brings windows.h, after itself: windows.h first would bring the older
// winsock.h.)
#include <winsock2.h>

#include <cstdio>
#include <string>
#include <vector>

#include "printed_board.h"
#include "windows/child_process.h"

namespace {

// How long a run may take before it is taken for one that never ends: Wine
// on a busy machine can take minutes to start a program.
constexpr DWORD RunLimit = 10 * 60 * 1000;

struct Case {
  const char* name;
  std::vector<std::string> datagrams;
  int prompts;
  int size;                  // of the board expected; 0 for none
  std::string message = {};  // of the report expected, when there is one
};

std::string Prompts(int count) {
  std::string prompts;
  for (int prompt = 0; prompt < count; ++prompt) prompts += Prompt;
  return prompts;
}

// A socket that receives on 127.0.0.1, inheritable and read as a file
// (made without WSA_FLAG_OVERLAPPED), and one that sends to it; the
// address to send to.
struct Sockets {
  SOCKET receiver = INVALID_SOCKET;
  SOCKET sender = INVALID_SOCKET;
  sockaddr_in address{};
};

bool MakeSockets(Sockets& sockets, std::string& why) {
  sockets.receiver = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, 0);
  sockets.sender = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (sockets.receiver == INVALID_SOCKET || sockets.sender == INVALID_SOCKET) {
    why = "socket failed: " + std::to_string(WSAGetLastError());
    return false;
  }
  sockets.address.sin_family = AF_INET;
  sockets.address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sockets.address.sin_port = 0;  // a port of the system's choosing: no two runs share one
  int length = sizeof sockets.address;
  if (bind(sockets.receiver, reinterpret_cast<sockaddr*>(&sockets.address), length) != 0 ||
      getsockname(sockets.receiver, reinterpret_cast<sockaddr*>(&sockets.address), &length) != 0) {
    why = "bind failed: " + std::to_string(WSAGetLastError());
    return false;
  }
  const auto handle = reinterpret_cast<HANDLE>(sockets.receiver);
  if (!SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    why = "the socket could not be made inheritable";
    return false;
  }
  return true;
}

// Runs the program on the datagrams; empty when it ended as the case says,
// otherwise what it did.
std::string Run(const char* program, const Case& c) {
  Sockets sockets;
  std::string why;
  if (!MakeSockets(sockets, why)) return why;
  // Sent before the program starts: the socket keeps each datagram whole
  // until a read takes it.
  for (const std::string& datagram : c.datagrams) {
    if (sendto(sockets.sender, datagram.data(), static_cast<int>(datagram.size()), 0,
               reinterpret_cast<const sockaddr*>(&sockets.address),
               sizeof sockets.address) != static_cast<int>(datagram.size())) {
      return "sendto failed: " + std::to_string(WSAGetLastError());
    }
  }
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE outputRead = nullptr, outputWrite = nullptr;
  if (!CreatePipe(&outputRead, &outputWrite, &inherit, 65536)) return "CreatePipe failed";
  SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);
  PROCESS_INFORMATION process{};
  if (!child::Start(program, reinterpret_cast<HANDLE>(sockets.receiver), outputWrite, outputWrite,
                    process, why)) {
    return why;
  }
  CloseHandle(outputWrite);
  // A guard against a run that never ends (three cut datagrams kept one
  // waiting for a fourth), not a measure of speed.
  if (WaitForSingleObject(process.hProcess, RunLimit) == WAIT_TIMEOUT) {
    TerminateProcess(process.hProcess, 255);
    return "the program had not ended after 10 minutes: ended";
  }
  const DWORD exitCode = child::ExitCodeOf(process);
  const std::string output = child::ReadWhatIsThere(outputRead);
  CloseHandle(outputRead);
  closesocket(sockets.receiver);
  closesocket(sockets.sender);
  const std::string expected = Prompts(c.prompts) + (c.size > 0 ? PrintOf(c.size) : "");
  const bool asExpected = c.message.empty() ? exitCode == 0 && output == expected
                                            : exitCode == 1 && output.starts_with(expected) &&
                                                  output.find("\r\n" + c.message + ".\r\n\r\n",
                                                              expected.size()) != std::string::npos;
  if (asExpected) return {};
  return "exit code " + std::to_string(exitCode) + ", output: " + output;
}

}  // namespace

int main(int argc, char** argv) {
  using child::Fail;
  if (argc != 2) return Fail("usage: datagram_input.exe PATH-OF-MATICE.EXE");
  WSADATA winsock;
  if (WSAStartup(MAKEWORD(2, 2), &winsock) != 0) return Fail("WSAStartup failed");
  const std::string cut(200, ' ');
  const std::vector<Case> cases = {
      {"127 blanks and 7 in a datagram of 129 bytes, then 3",
       {std::string(127, ' ') + "7\n", "3\n", "\n"},
       2,
       3},
      {"three datagrams of 200 bytes", {cut, cut, cut}, 3, 0, "I/O error 234"},
  };
  int failures = 0;
  for (const Case& c : cases) {
    const std::string failure = Run(argv[1], c);
    if (failure.empty()) {
      std::printf("%s: as expected\n", c.name);
    } else {
      std::printf("%s: %s\n", c.name, failure.c_str());
      ++failures;
    }
  }
  WSACleanup();
  return failures == 0 ? 0 : 1;
}
