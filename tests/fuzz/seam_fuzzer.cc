// The whole program, from start-up to its end, through the real POSIX
// platform layer, with every answer of the system scripted by the input:
// standard input a pipe, a file, a terminal, a socket of each kind, or
// closed; its reads giving bytes in any pieces, each failure, the end, or a
// count above the size asked; standard output taking all of a write, part,
// none or more, or failing.
//
// What the run may do is judged by a small model of its own, not by the
// program's code:
//  - a board is printed only for the first line that came whole, unbroken by
//    a failed read or a cut message, and whose first token is an odd number
//    from 1 to 99;
//  - the run ends with 0 only when every byte of its output was taken, and
//    with 1 after a report;
//  - it says the input ended before a size only when no line could be one;
//  - it ends, and the sanitizers see no access outside a buffer.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/run.h"
#include "fake/program_state.h"
#include "printed_board.h"

namespace {

// What a broken rule shows besides its name: the model's view of the run.
std::string Account();

// Says which rule a run broke, and what the run did, on the real standard
// error, and stops.
void Check(bool holds, std::string_view rule) {
  if (holds) return;
  const std::string text = "broken rule: " + std::string(rule) + "\n" + Account();
  syscall(SYS_write, 2, text.data(), text.size());
  __builtin_trap();
}

// Bytes as a C string literal would show them.
std::string Shown(std::string_view bytes) {
  std::string shown = "\"";
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    if (byte == '\n') {
      shown += "\\n";
    } else if (byte == '\r') {
      shown += "\\r";
    } else if (byte == '"' || byte == '\\') {
      shown += '\\';
      shown += byte;
    } else if (code < 0x20 || code >= 0x7F) {
      constexpr std::string_view Digits = "0123456789ABCDEF";
      shown += "\\x";
      shown += Digits[code >> 4];
      shown += Digits[code & 0xF];
    } else {
      shown += byte;
    }
  }
  return shown + "\"";
}

enum class InputKind { Pipe, File, Terminal, StreamSocket, DatagramSocket, PacketSocket, Closed };
enum class OutputKind { Pipe, File, Terminal, Closed, Unknown };

constexpr std::size_t InputKinds = 7;
constexpr std::size_t OutputKinds = 5;

bool DeliversMessages(InputKind kind) {
  return kind == InputKind::DatagramSocket || kind == InputKind::PacketSocket;
}

bool IsSocket(InputKind kind) { return kind == InputKind::StreamSocket || DeliversMessages(kind); }

struct ReadAnswer {
  enum Kind { Bytes, Failure, End, TooMany } kind;
  std::string bytes;     // a piece of input; on a message socket, one message
  int error = 0;         // Failure
  std::size_t over = 0;  // TooMany: how far the count lies above the size asked
};

struct WriteAnswer {
  enum Kind { All, Part, None, TooMany, Failure } kind;
  std::size_t count = 0;  // Part: the bytes taken; TooMany: how far above
  int error = 0;          // Failure
};

// What standard input gave, as the model sees it: bytes, a read that failed
// or cut a message (whose bytes are lost), or the end.
struct Event {
  enum Kind { Data, Failure, End } kind;
  std::string bytes;
};

// The failures a read or a write can give: each errno the program knows, a
// few it does not, and an interruption.
constexpr std::array Errors{EINTR, EIO,    EAGAIN, ENOENT, EMFILE, ENFILE, EACCES,    EPERM,
                            EBADF, EISDIR, EINVAL, ENOSPC, EFBIG,  EPIPE,  ECONNRESET};

// How far above the size asked a read's count may lie.
constexpr std::array<std::size_t, 6> Overs{1, 2, 127, 128, 4096, 669450};

// Pieces of input that make a dialogue more likely than random bytes do.
constexpr std::array<std::string_view, 20> Pieces{
    "7\n", "5\n",  "3",    "\r\n",  "\n",
    " ",   "\r",   "\x1a", "abc",   "$63",
    "0x9", "-0x9", "99",   "1",     "4\n",
    "+5",  "\t",   "9 ",   "1\r\n", "00000000000000000000000000000099"};

struct System {
  InputKind input = InputKind::Pipe;
  OutputKind output = OutputKind::Pipe;
  std::deque<ReadAnswer> reads;
  std::deque<WriteAnswer> writes;
  std::vector<Event> events;  // what standard input gave
  std::string taken;          // the bytes standard output took
  // Where they stood when a write first failed: after that, the bytes that
  // were held go out before the report, with a gap before them.
  std::size_t takenBeforeFailure = std::string::npos;
  std::string report;  // the bytes written to standard error
  std::size_t calls = 0;
  bool running = false;
};

System Sys;

// Far more reads and writes than any run needs: a board of 99 on a
// terminal takes about ten thousand writes.
constexpr std::size_t MaxCalls = 200000;

struct Exited {
  int code;
};

void Count() { Check(++Sys.calls <= MaxCalls, "the run ends"); }

long Fail(int error) {
  errno = error;
  return -1;
}

// The answer to a read of standard input into `buffer`; sets MSG_TRUNC in
// `flags` when a message was cut.
long AnswerRead(char* buffer, std::size_t size, int& flags) {
  Count();
  if (Sys.reads.empty()) {
    Sys.events.push_back({Event::End, {}});
    return 0;
  }
  ReadAnswer answer = Sys.reads.front();
  Sys.reads.pop_front();
  switch (answer.kind) {
    case ReadAnswer::End: Sys.events.push_back({Event::End, {}}); return 0;
    case ReadAnswer::Failure:
      if (answer.error != EINTR) Sys.events.push_back({Event::Failure, {}});
      return Fail(answer.error);
    case ReadAnswer::TooMany:
      std::memset(buffer, ' ', size);
      Sys.events.push_back({Event::Failure, {}});
      return static_cast<long>(size + answer.over);
    case ReadAnswer::Bytes: break;
  }
  const std::size_t count = std::min(size, answer.bytes.size());
  std::memcpy(buffer, answer.bytes.data(), count);
  if (DeliversMessages(Sys.input)) {
    // A message that does not fit is cut, and its rest is gone.
    if (count < answer.bytes.size()) {
      flags |= MSG_TRUNC;
      Sys.events.push_back({Event::Failure, {}});
    } else {
      Sys.events.push_back({Event::Data, answer.bytes});
    }
    return static_cast<long>(count);
  }
  Sys.events.push_back({Event::Data, answer.bytes.substr(0, count)});
  if (count < answer.bytes.size()) {
    answer.bytes.erase(0, count);
    Sys.reads.push_front(answer);
  }
  return static_cast<long>(count);
}

long AnswerWrite(const char* bytes, std::size_t size) {
  Count();
  if (Sys.writes.empty()) {
    Sys.taken.append(bytes, size);
    return static_cast<long>(size);
  }
  const WriteAnswer answer = Sys.writes.front();
  Sys.writes.pop_front();
  const bool fails = answer.kind == WriteAnswer::None || answer.kind == WriteAnswer::TooMany ||
                     (answer.kind == WriteAnswer::Failure && answer.error != EINTR);
  if (fails) Sys.takenBeforeFailure = std::min(Sys.takenBeforeFailure, Sys.taken.size());
  switch (answer.kind) {
    case WriteAnswer::All: break;
    case WriteAnswer::Part: {
      const std::size_t count = std::min(answer.count, size);
      Sys.taken.append(bytes, count);
      return static_cast<long>(count);
    }
    case WriteAnswer::None: return 0;
    // The system claims more than it was given: what it took is unknown,
    // so none of it counts as taken.
    case WriteAnswer::TooMany: return static_cast<long>(size + answer.count);
    case WriteAnswer::Failure: return Fail(answer.error);
  }
  Sys.taken.append(bytes, size);
  return static_cast<long>(size);
}

bool Scripted(int descriptor) { return Sys.running && descriptor >= 0 && descriptor <= 2; }

bool Open(int descriptor) {
  if (descriptor == 0) return Sys.input != InputKind::Closed;
  if (descriptor == 1) return Sys.output != OutputKind::Closed;
  return true;
}

mode_t ModeOfInput() {
  switch (Sys.input) {
    case InputKind::File: return S_IFREG;
    case InputKind::Terminal: return S_IFCHR;
    case InputKind::StreamSocket:
    case InputKind::DatagramSocket:
    case InputKind::PacketSocket: return S_IFSOCK;
    case InputKind::Pipe:
    case InputKind::Closed: break;
  }
  return S_IFIFO;
}

mode_t ModeOfOutput() {
  switch (Sys.output) {
    case OutputKind::File: return S_IFREG;
    case OutputKind::Terminal: return S_IFCHR;
    default: break;
  }
  return S_IFIFO;
}

// The script: the first byte picks the kinds of standard input and output,
// and each further byte is one answer, with the bytes it needs after it.
void Decode(const std::uint8_t* data, std::size_t size) {
  Sys = System{};
  Sys.input = static_cast<InputKind>(data[0] % InputKinds);
  Sys.output = static_cast<OutputKind>(data[0] / InputKinds % OutputKinds);
  std::size_t at = 1;
  const auto take = [&](std::size_t count) {
    count = std::min(count, size - at);
    std::string bytes(reinterpret_cast<const char*>(data) + at, count);
    at += count;
    return bytes;
  };
  while (at < size) {
    const std::uint8_t op = data[at++];
    const unsigned low = op & 0x1Fu;
    switch (op >> 5) {
      case 0: Sys.reads.push_back({ReadAnswer::Bytes, take(low + 1)}); break;
      case 1: {
        const std::size_t length = at < size ? data[at++] * 2u + 1 : 1;
        Sys.reads.push_back({ReadAnswer::Bytes, take(length)});
        break;
      }
      case 2: Sys.reads.push_back({ReadAnswer::Failure, {}, Errors[low % Errors.size()]}); break;
      case 3: Sys.reads.push_back({ReadAnswer::End, {}}); break;
      case 4: Sys.reads.push_back({ReadAnswer::TooMany, {}, 0, Overs[low % Overs.size()]}); break;
      case 5:
        if (low == 0) {
          Sys.writes.push_back({WriteAnswer::All});
        } else if (low < 16) {
          Sys.writes.push_back({WriteAnswer::Part, low});
        } else if (low == 16) {
          Sys.writes.push_back({WriteAnswer::None});
        } else {
          Sys.writes.push_back({WriteAnswer::TooMany, low - 16});
        }
        break;
      case 6: Sys.writes.push_back({WriteAnswer::Failure, 0, Errors[low % Errors.size()]}); break;
      default: Sys.reads.push_back({ReadAnswer::Bytes, std::string(Pieces[low % Pieces.size()])});
    }
  }
  // Empty pieces say nothing; a message of no bytes would be the end.
  std::erase_if(Sys.reads, [](const ReadAnswer& answer) {
    return answer.kind == ReadAnswer::Bytes && answer.bytes.empty();
  });
}

// The model. A line is what came between two LFs; it is broken when a read
// failed, or a message was cut, after some of it had come. The input ends at
// its end or at a byte 0x1A.
struct Line {
  std::string bytes;
  bool broken = false;
  bool whole = true;  // false for the last line when the program read no further
};

std::vector<Line> LinesOf(const std::vector<Event>& events) {
  std::vector<Line> lines;
  Line line;
  for (const Event& event : events) {
    if (event.kind == Event::End) {
      lines.push_back(line);
      return lines;
    }
    if (event.kind == Event::Failure) {
      line.broken = line.broken || !line.bytes.empty();
      continue;
    }
    for (const char byte : event.bytes) {
      if (byte == '\x1a') {
        lines.push_back(line);
        return lines;
      }
      if (byte == '\n') {
        lines.push_back(line);
        line = Line{};
      } else {
        line.bytes += byte;
      }
    }
  }
  line.whole = false;
  lines.push_back(line);
  return lines;
}

// The number a token stands for: decimal, or hexadecimal after $, x, X, 0x
// or 0X, with one sign at most, in 32 bits; none for anything else.
std::optional<std::int32_t> NumberOf(std::string_view token) {
  if (token.size() > 32) return std::nullopt;
  bool negative = false;
  if (!token.empty() && (token[0] == '-' || token[0] == '+')) {
    negative = token[0] == '-';
    token.remove_prefix(1);
  }
  int base = 10;
  for (const std::string_view prefix : {"$", "x", "X", "0x", "0X"}) {
    if (token.starts_with(prefix)) {
      base = 16;
      token.remove_prefix(prefix.size());
      break;
    }
  }
  if (token.empty()) return std::nullopt;
  const bool digitsOnly = std::all_of(token.begin(), token.end(), [base](char c) {
    return (c >= '0' && c <= '9') ||
           (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
  });
  if (!digitsOnly) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value, base);
  if (error != std::errc() || end != token.data() + token.size()) return std::nullopt;
  if (base == 16) {
    if (value > 0xFFFFFFFFu) return std::nullopt;
    const auto bits = static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>(negative ? 0u - bits : bits);
  }
  if (value > (negative ? 2147483648u : 2147483647u)) return std::nullopt;
  return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(value)
                                            : static_cast<std::int64_t>(value));
}

// The size the run may print a board of: the first token of the first
// unbroken line that has one, when that is an odd number from 1 to 99.
std::optional<std::int32_t> AnswerOf(const std::vector<Line>& lines) {
  for (const Line& line : lines) {
    if (line.broken) continue;
    const std::string_view bytes = line.bytes;
    const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    const auto* start = std::find_if_not(bytes.begin(), bytes.end(), isBlank);
    if (start == bytes.end()) continue;  // a blank line brings no answer
    const auto* stop = std::find_if(start, bytes.end(), isBlank);
    // A token the program has not seen the end of is no answer yet.
    if (!line.whole && stop == bytes.end()) return std::nullopt;
    const auto value = NumberOf(std::string_view(start, static_cast<std::size_t>(stop - start)));
    if (value && *value >= 1 && *value <= 99 && *value % 2 == 1) return value;
  }
  return std::nullopt;
}

// The second line of a report on standard error.
std::string_view MessageOf(std::string_view report) {
  const std::size_t start = report.find("\r\n");
  if (start == std::string_view::npos) return {};
  report.remove_prefix(start + 2);
  return report.substr(0, report.find("\r\n"));
}

int ExitCode = -1;

std::string Account() {
  std::string text = "exit code " + std::to_string(ExitCode) + "\ninput, as the model sees it:\n";
  for (const Line& line : LinesOf(Sys.events)) {
    text += "  " + Shown(line.bytes) + (line.broken ? " broken" : "") +
            (line.whole ? "" : " (read no further)") + "\n";
  }
  const std::optional<std::int32_t> answer = AnswerOf(LinesOf(Sys.events));
  text += "answer: " + (answer ? std::to_string(*answer) : std::string("none")) + "\n";
  text += "taken: " + Shown(Sys.taken.substr(0, 600)) + "\n";
  if (Sys.takenBeforeFailure != std::string::npos) {
    text += "a write failed after " + std::to_string(Sys.takenBeforeFailure) + " bytes\n";
  }
  return text + "report: " + Shown(Sys.report) + "\n";
}

void CheckRun(int code) {
  const std::optional<std::int32_t> answer = AnswerOf(LinesOf(Sys.events));
  const std::string board = answer ? PrintOf(*answer) : std::string();
  constexpr std::string_view Prompt = "Zadej rozmer matice: ";
  const std::string_view taken = Sys.taken;
  const std::string_view before = taken.substr(0, Sys.takenBeforeFailure);
  const std::string_view after = taken.substr(before.size());

  // Until a write fails, what was taken is the prompts, then a board only of
  // the answer's size.
  std::string_view rest = before;
  std::size_t prompts = 0;
  for (; rest.starts_with(Prompt); ++prompts) rest.remove_prefix(Prompt.size());
  Check(Prompt.starts_with(rest) || (answer && std::string_view(board).starts_with(rest)),
        "the output is prompts, then only the board of the first answer");
  // After a failed write, what was held goes out in one piece, somewhere
  // after what went before (fewer bytes than a few prompts).
  if (!after.empty()) {
    std::string whole;
    for (std::size_t count = 0; count < prompts + 8; ++count) whole += Prompt;
    whole += board;
    Check(whole.find(after, before.size()) != std::string::npos,
          "after a failed write, the bytes held are part of the same output");
  }

  Check(code == 0 || code == 1, "the exit code is 0 or 1");
  if (code == 0) {
    Check(answer.has_value() && after.empty() && rest == board,
          "exit 0 only when the whole board was taken");
    Check(Sys.report.empty(), "exit 0 with no report");
    return;
  }
  Check(Sys.report.starts_with("Exception ") && Sys.report.ends_with("\r\n\r\n"),
        "exit 1 with a report");
  if (MessageOf(Sys.report) == "Read beyond end of file.") {
    Check(!answer.has_value(), "the input ended only when no line could be the answer");
  }
}

}  // namespace

// The C library's calls, as the program's platform layer sees them. Calls
// on other descriptors, and every call outside a run, go to the system.
extern "C" ssize_t read(int descriptor, void* buffer, size_t size) {
  if (!Scripted(descriptor)) return syscall(SYS_read, descriptor, buffer, size);
  if (descriptor != 0) return Fail(EBADF);
  int flags = 0;
  return AnswerRead(static_cast<char*>(buffer), size, flags);
}

extern "C" ssize_t recvmsg(int descriptor, struct msghdr* message, int flags) {
  if (!Scripted(descriptor)) return syscall(SYS_recvmsg, descriptor, message, flags);
  if (descriptor != 0 || !IsSocket(Sys.input)) return Fail(ENOTSOCK);
  Check(message->msg_iovlen == 1, "a message is read into one buffer");
  message->msg_flags = 0;
  const std::size_t size = message->msg_iov[0].iov_len;
  const std::size_t full = Sys.reads.empty() ? 0 : Sys.reads.front().bytes.size();
  const long count =
      AnswerRead(static_cast<char*>(message->msg_iov[0].iov_base), size, message->msg_flags);
  // Asked for, a cut message's count is its whole length.
  if ((flags & MSG_TRUNC) != 0 && (message->msg_flags & MSG_TRUNC) != 0) {
    return static_cast<long>(full);
  }
  return count;
}

extern "C" ssize_t write(int descriptor, const void* bytes, size_t size) {
  if (!Scripted(descriptor)) return syscall(SYS_write, descriptor, bytes, size);
  if (!Open(descriptor)) return Fail(EBADF);
  if (descriptor == 1) return AnswerWrite(static_cast<const char*>(bytes), size);
  Sys.report.append(static_cast<const char*>(bytes), size);
  return static_cast<long>(size);
}

extern "C" int fstat(int descriptor, struct stat* status) {
  if (!Scripted(descriptor)) return static_cast<int>(syscall(SYS_fstat, descriptor, status));
  if (!Open(descriptor)) return static_cast<int>(Fail(EBADF));
  if (descriptor == 1 && Sys.output == OutputKind::Unknown) return static_cast<int>(Fail(EIO));
  *status = {};
  status->st_mode = descriptor == 0 ? ModeOfInput() : ModeOfOutput();
  return 0;
}

extern "C" int fstat64(int descriptor, struct stat64* status) {
  return fstat(descriptor, reinterpret_cast<struct stat*>(status));
}

extern "C" int fcntl(int descriptor, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  const long argument = va_arg(arguments, long);
  va_end(arguments);
  if (!Scripted(descriptor)) {
    return static_cast<int>(syscall(SYS_fcntl, descriptor, command, argument));
  }
  return Open(descriptor) ? 0 : static_cast<int>(Fail(EBADF));
}

extern "C" int fcntl64(int descriptor, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  const long argument = va_arg(arguments, long);
  va_end(arguments);
  return fcntl(descriptor, command, argument);
}

extern "C" int getsockopt(int descriptor, int level, int name, void* value, socklen_t* length) {
  if (!Scripted(descriptor)) {
    return static_cast<int>(syscall(SYS_getsockopt, descriptor, level, name, value, length));
  }
  if (!Open(descriptor)) return static_cast<int>(Fail(EBADF));
  if (descriptor != 0 || !IsSocket(Sys.input)) return static_cast<int>(Fail(ENOTSOCK));
  Check(level == SOL_SOCKET && name == SO_TYPE && *length >= sizeof(int),
        "only a socket's type is asked for");
  const int type = Sys.input == InputKind::StreamSocket     ? SOCK_STREAM
                   : Sys.input == InputKind::DatagramSocket ? SOCK_DGRAM
                                                            : SOCK_SEQPACKET;
  std::memcpy(value, &type, sizeof type);
  *length = sizeof type;
  return 0;
}

extern "C" int close(int descriptor) {
  if (!Scripted(descriptor)) return static_cast<int>(syscall(SYS_close, descriptor));
  return 0;
}

extern "C" void _exit(int code) {
  if (Sys.running) throw Exited{code};
  syscall(SYS_exit_group, code);
  __builtin_unreachable();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Decode(data, size);
  fake::ResetProgramState();
  int code = -1;
  Sys.running = true;
  try {
    RunProgram();
  } catch (const Exited& exited) {
    code = exited.code;
  }
  Sys.running = false;
  ExitCode = code;
  CheckRun(code);
  return 0;
}
