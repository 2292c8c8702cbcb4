// The whole program, from start-up to its end, through the real POSIX
// platform layer, with every answer of the system scripted by the input:
// standard input a pipe, a file, a terminal, a socket of each kind, or
// closed, blocking or not, and of a kind the system may not tell; its reads
// giving bytes in any pieces, each failure, the end, or a count above the
// size asked; standard output taking all of a write, part, none or more,
// failing, or not ready yet; each wait for a descriptor ready, interrupted
// or failing.
//
// What the run may do is judged by a small model of its own, not by the
// program's code:
//  - a board is printed only for the first line that came whole, unbroken by
//    a failed read, and whose first token is an odd number from 1 to 99; a
//    message the system cut ends the line it was part of;
//  - the run ends with 0 only when every byte of its output was taken, and
//    with 1 after a report;
//  - a report says the input ended before a size only when no line could be
//    one, and otherwise names the last failure the system gave, by the
//    model's own table of codes and messages;
//  - a terminal gets each statement's output in writes of its own, before
//    the next statement and before the read that answers a prompt; a pipe
//    or a file gets pieces of 128 bytes until the end;
//  - it ends, and the sanitizers see no access outside a buffer.

#include <fcntl.h>
#include <poll.h>
#include <sys/auxv.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/run.h"
#include "expected_codes.h"
#include "fake/program_state.h"
#include "platform/posix_calls.h"
#include "printed_board.h"
#include "shown_bytes.h"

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

enum class InputKind { Pipe, File, Terminal, StreamSocket, DatagramSocket, PacketSocket, Closed };
enum class OutputKind { Pipe, File, Terminal, Closed, Unknown };

constexpr std::size_t InputKinds = 7;
constexpr std::size_t OutputKinds = 5;

bool DeliversMessages(InputKind kind) {
  return kind == InputKind::DatagramSocket || kind == InputKind::PacketSocket;
}

bool IsSocket(InputKind kind) { return kind == InputKind::StreamSocket || DeliversMessages(kind); }

// The expected table of the codes (tests/expected_codes.h), and the
// message a report gives for a code.
using expected::CodeOfErrno;
using expected::MessageOf;

// The codes of the failures that are no errno.
constexpr std::int32_t InputNotOpened = expected::InputNotOpened;
constexpr std::int32_t OutputNotOpened = expected::OutputNotOpened;
constexpr std::int32_t WriteFault = expected::WriteFault;
constexpr std::int32_t ReadFault = expected::ReadFault;
constexpr std::int32_t MessageCut = expected::MessageCut;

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
// (whose bytes are lost), a message cut, or the end.
struct Event {
  enum Kind { Data, Failure, Cut, End } kind;
  std::string bytes;
};

// A write the program made of standard output: where in the output its
// bytes began, how many it gave, and whether it went on with a write-out
// that an earlier call left unfinished.
struct WriteCall {
  std::size_t at;
  std::size_t size;
  bool goesOn;
};

// The failures a read or a write can give: an interruption, "not ready", a
// few errnos the program has no code of its own for, and each that has one.
constexpr std::array<int, 4 + expected::ErrnoCodes.size()> Errors = [] {
  std::array<int, 4 + expected::ErrnoCodes.size()> errors{EINTR, EIO, EAGAIN, ECONNRESET};
  for (std::size_t row = 0; row < expected::ErrnoCodes.size(); ++row) {
    errors[4 + row] = expected::ErrnoCodes[row].error;
  }
  return errors;
}();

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
  bool inputWaits = false;    // F_GETFL says standard input does not block (O_NONBLOCK)
  bool outputWaits = false;   // nor standard output
  bool inputUnknown = false;  // fstat cannot say what standard input is
  std::deque<ReadAnswer> reads;
  std::deque<WriteAnswer> writes;
  std::deque<int> polls;      // errors of the waits, in order; ready when none is left
  std::vector<Event> events;  // what standard input gave
  std::string taken;          // the bytes standard output took
  // Where they stood when a write first failed: after that, the bytes that
  // were held go out before the report, with a gap before them.
  std::size_t takenBeforeFailure = std::string::npos;
  std::vector<WriteCall> writeCalls;      // until a write failed
  std::size_t unfinished = 0;             // bytes of a write-out not yet taken
  std::vector<std::size_t> takenAtReads;  // what was taken at each read, until a write failed
  std::int32_t lastFailure = 0;           // the code of the last failure the system gave
  std::string report;                     // the bytes written to standard error
  std::size_t calls = 0;
};

System Sys;

// Far more calls than any run needs: a board of 99 on a terminal takes
// about ten thousand writes.
constexpr std::size_t MaxCalls = 200000;

struct Exited {
  int code;
};

void Count() { Check(++Sys.calls <= MaxCalls, "the run ends"); }

long Fail(int error) {
  errno = error;
  return -1;
}

void Failed(std::int32_t code) { Sys.lastFailure = code; }

void WriteFailed(std::int32_t code) {
  Failed(code);
  Sys.takenBeforeFailure = std::min(Sys.takenBeforeFailure, Sys.taken.size());
}

bool WriteHasFailed() { return Sys.takenBeforeFailure != std::string::npos; }

// A read or a write that fails with `error`: an interruption is made again,
// and "not ready" is waited out, whatever the descriptor's flag says by
// then (a sibling may switch it at any moment); every other failure is the
// read's or the write's.
bool IsFailure(int error) { return error != EINTR && error != EAGAIN; }

// The answer to a read of standard input into `buffer`; sets MSG_TRUNC in
// `flags` when a message was cut.
long AnswerRead(char* buffer, std::size_t size, int& flags) {
  Count();
  if (!WriteHasFailed()) Sys.takenAtReads.push_back(Sys.taken.size());
  if (Sys.reads.empty()) {
    Sys.events.push_back({Event::End, {}});
    return 0;
  }
  ReadAnswer answer = Sys.reads.front();
  Sys.reads.pop_front();
  switch (answer.kind) {
    case ReadAnswer::End: Sys.events.push_back({Event::End, {}}); return 0;
    case ReadAnswer::Failure:
      if (IsFailure(answer.error)) {
        Sys.events.push_back({Event::Failure, {}});
        Failed(CodeOfErrno(answer.error));
      }
      return Fail(answer.error);
    case ReadAnswer::TooMany:
      std::memset(buffer, ' ', size);
      Sys.events.push_back({Event::Failure, {}});
      Failed(ReadFault);
      return static_cast<long>(size + answer.over);
    case ReadAnswer::Bytes: break;
  }
  const std::size_t count = std::min(size, answer.bytes.size());
  std::memcpy(buffer, answer.bytes.data(), count);
  if (DeliversMessages(Sys.input)) {
    // A message that does not fit is cut, and its rest is gone.
    if (count < answer.bytes.size()) {
      flags |= MSG_TRUNC;
      Sys.events.push_back({Event::Cut, {}});
      Failed(MessageCut);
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

// The system's answer to a write of `size` bytes on standard output.
long TakeWrite(const char* bytes, std::size_t size) {
  const WriteAnswer answer =
      Sys.writes.empty() ? WriteAnswer{WriteAnswer::All} : Sys.writes.front();
  if (!Sys.writes.empty()) Sys.writes.pop_front();
  Sys.unfinished = 0;
  switch (answer.kind) {
    case WriteAnswer::All: break;
    case WriteAnswer::Part: {
      const std::size_t count = std::min(answer.count, size);
      Sys.taken.append(bytes, count);
      Sys.unfinished = size - count;
      return static_cast<long>(count);
    }
    case WriteAnswer::None: WriteFailed(WriteFault); return 0;
    // The system claims more than it was given: what it took is unknown,
    // so none of it counts as taken.
    case WriteAnswer::TooMany:
      WriteFailed(WriteFault);
      return static_cast<long>(size + answer.count);
    case WriteAnswer::Failure:
      if (IsFailure(answer.error)) {
        WriteFailed(CodeOfErrno(answer.error));
      } else {
        Sys.unfinished = size;
      }
      return Fail(answer.error);
  }
  Sys.taken.append(bytes, size);
  return static_cast<long>(size);
}

long AnswerWrite(const char* bytes, std::size_t size) {
  Count();
  const WriteCall call{Sys.taken.size(), size, Sys.unfinished > 0};
  const long result = TakeWrite(bytes, size);
  // The writes that did not fail, until one does.
  if (!WriteHasFailed()) Sys.writeCalls.push_back(call);
  return result;
}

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
// and whether each blocks, and each further byte is one answer, with the
// bytes it needs after it.
void Decode(const std::uint8_t* data, std::size_t size) {
  Sys = System{};
  Sys.input = static_cast<InputKind>(data[0] % InputKinds);
  Sys.output = static_cast<OutputKind>(data[0] / InputKinds % OutputKinds);
  const unsigned flags = data[0] / (InputKinds * OutputKinds);
  Sys.inputWaits = (flags & 1u) != 0;
  Sys.outputWaits = (flags & 2u) != 0;
  Sys.inputUnknown = (flags & 4u) != 0;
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
      case 3:
        if (low < 16) {
          Sys.reads.push_back({ReadAnswer::End, {}});
        } else {
          Sys.polls.push_back(Errors[(low - 16) % Errors.size()]);
        }
        break;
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
// failed after some of it had come. A cut message ends the line it was part
// of, and breaks it. The input ends at its end or at a byte 0x1A.
struct Line {
  std::string bytes;
  bool broken = false;
  bool whole = true;  // false for the last line when the program read no further
};

struct Lines {
  std::vector<Line> lines;
  bool ended = false;  // the input came to its end
};

Lines LinesOf(const std::vector<Event>& events) {
  Lines lines;
  Line line;
  for (const Event& event : events) {
    switch (event.kind) {
      case Event::End:
        lines.lines.push_back(line);
        lines.ended = true;
        return lines;
      case Event::Failure: line.broken = line.broken || !line.bytes.empty(); continue;
      case Event::Cut:
        line.broken = true;
        lines.lines.push_back(line);
        line = Line{};
        continue;
      case Event::Data: break;
    }
    for (const char byte : event.bytes) {
      if (byte == '\x1a') {
        lines.lines.push_back(line);
        lines.ended = true;
        return lines;
      }
      if (byte == '\n') {
        lines.lines.push_back(line);
        line = Line{};
      } else {
        line.bytes += byte;
      }
    }
  }
  line.whole = false;
  lines.lines.push_back(line);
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
std::optional<std::int32_t> AnswerOf(const Lines& lines) {
  for (const Line& line : lines.lines) {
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

// The second line of a report on standard error, without its period.
std::string_view ReportedMessage(std::string_view report) {
  const std::size_t start = report.find("\r\n");
  if (start == std::string_view::npos) return {};
  report.remove_prefix(start + 2);
  report = report.substr(0, report.find("\r\n"));
  if (report.ends_with('.')) report.remove_suffix(1);
  return report;
}

// The number of prompts at the start of `output`, which then leaves the
// rest.
std::size_t TakePrompts(std::string_view& output) {
  std::size_t prompts = 0;
  for (; output.starts_with(Prompt); ++prompts) output.remove_prefix(Prompt.size());
  return prompts;
}

// Where each write statement ends in an output of `prompts` prompts and the
// print of a board of `size` (none when 0): on a terminal, no write may
// carry the bytes of two statements.
std::vector<std::size_t> StatementEnds(std::size_t prompts, std::int32_t size) {
  std::vector<std::size_t> ends;
  std::size_t at = 0;
  for (std::size_t prompt = 0; prompt < prompts; ++prompt) ends.push_back(at += Prompt.size());
  if (size == 0) return ends;
  ends.push_back(at += Title.size() + LineEnd.size());
  constexpr std::size_t Cell = 3;
  for (std::int32_t row = 0; row < size; ++row) {
    for (std::int32_t column = 0; column < size; ++column) ends.push_back(at += Cell);
    ends.push_back(at += LineEnd.size());
  }
  return ends;
}

int ExitCode = -1;

std::string Account() {
  static constexpr const char* Inputs[] = {
      "pipe", "file", "terminal", "stream socket", "datagram socket", "packet socket", "closed"};
  static constexpr const char* Outputs[] = {"pipe", "file", "terminal", "closed", "unknown"};
  std::string text = "exit code " + std::to_string(ExitCode) +
                     "\ninput: " + Inputs[static_cast<int>(Sys.input)] +
                     (Sys.inputWaits ? ", not blocking" : "") +
                     (Sys.inputUnknown ? ", of a kind the system does not tell" : "") +
                     "\noutput: " + Outputs[static_cast<int>(Sys.output)] +
                     (Sys.outputWaits ? ", not blocking" : "") + "\ninput, as the model sees it:\n";
  const Lines lines = LinesOf(Sys.events);
  for (const Line& line : lines.lines) {
    text += "  " + ShownBytes(line.bytes) + (line.broken ? " broken" : "") +
            (line.whole ? "" : " (read no further)") + "\n";
  }
  const std::optional<std::int32_t> answer = AnswerOf(lines);
  text += "answer: " + (answer ? std::to_string(*answer) : std::string("none")) + "\n";
  text += "taken: " + ShownBytes(Sys.taken.substr(0, 600)) + "\n";
  if (WriteHasFailed()) {
    text += "a write failed after " + std::to_string(Sys.takenBeforeFailure) + " bytes\n";
  }
  text += "taken at each read:";
  for (const std::size_t taken : Sys.takenAtReads) text += " " + std::to_string(taken);
  text += "\nwrites (where, bytes):";
  for (const WriteCall& call : Sys.writeCalls) {
    text += " " + std::to_string(call.at) + "+" + std::to_string(call.size) +
            (call.goesOn ? " (going on)" : "");
  }
  text += "\nlast failure: " +
          (Sys.lastFailure == 0 ? std::string("none") : MessageOf(Sys.lastFailure)) + "\n";
  return text + "report: " + ShownBytes(Sys.report) + "\n";
}

// When the bytes left: a terminal gets each statement in writes of its own,
// the prompt before the read that answers it; a pipe or a file gets pieces
// of exactly 128 bytes until the end, and nothing before a read that is not
// such a piece. Until a write fails.
void CheckWhenOutputLeft(std::optional<std::int32_t> answer) {
  const std::string board = answer ? PrintOf(*answer) : std::string();
  if (Sys.output == OutputKind::Terminal) {
    for (const std::size_t taken : Sys.takenAtReads) {
      std::string_view before = std::string_view(Sys.taken).substr(0, taken);
      const std::size_t prompts = TakePrompts(before);
      Check(prompts > 0 && (before.empty() || before == board),
            "a terminal has each prompt before the read that answers it");
    }
    std::string_view output = std::string_view(Sys.taken).substr(0, Sys.takenBeforeFailure);
    std::size_t prompts = TakePrompts(output);
    // A prompt whose write failed after part of it was taken.
    if (!output.empty() && std::string_view(Prompt).starts_with(output)) ++prompts;
    const std::vector<std::size_t> ends = StatementEnds(prompts, answer.value_or(0));
    for (const WriteCall& call : Sys.writeCalls) {
      const auto end = std::upper_bound(ends.begin(), ends.end(), call.at);
      Check(end == ends.end() || call.at + call.size <= *end,
            "a terminal gets each statement in writes of its own");
    }
    return;
  }
  if (Sys.output != OutputKind::Pipe && Sys.output != OutputKind::File) return;
  constexpr std::size_t Piece = 128;
  for (const std::size_t taken : Sys.takenAtReads) {
    Check(taken % Piece == 0,
          "a pipe or a file gets nothing but pieces of 128 bytes before a read");
  }
  for (const WriteCall& call : Sys.writeCalls) {
    Check(call.goesOn || (call.at % Piece == 0 && call.size <= Piece),
          "a pipe or a file gets pieces of 128 bytes");
  }
}

void CheckRun(int code) {
  const Lines lines = LinesOf(Sys.events);
  const std::optional<std::int32_t> answer = AnswerOf(lines);
  const std::string board = answer ? PrintOf(*answer) : std::string();
  const std::string_view taken = Sys.taken;
  const std::string_view before = taken.substr(0, Sys.takenBeforeFailure);
  const std::string_view after = taken.substr(before.size());

  // Until a write fails, what was taken is the prompts, then a board only of
  // the answer's size.
  std::string_view rest = before;
  const std::size_t prompts = TakePrompts(rest);
  Check(std::string_view(Prompt).starts_with(rest) ||
            (answer && std::string_view(board).starts_with(rest)),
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
  CheckWhenOutputLeft(answer);

  Check(code == 0 || code == 1, "the exit code is 0 or 1");
  if (code == 0) {
    Check(answer.has_value() && after.empty() && rest == board,
          "exit 0 only when the whole board was taken");
    Check(Sys.report.empty(), "exit 0 with no report");
    return;
  }
  Check(Sys.report.starts_with("Exception ") && Sys.report.ends_with("\r\n\r\n"),
        "exit 1 with a report");
  const std::string_view message = ReportedMessage(Sys.report);
  if (message == MessageOf(expected::ReadBeyondEnd)) {
    Check(!answer.has_value() && lines.ended,
          "the input ended only when it did, and no line could be the answer");
    return;
  }
  Check(Sys.lastFailure != 0 && message == MessageOf(Sys.lastFailure),
        "the report names the last failure the system gave");
}

}  // namespace

// The system's answers to the calls of the program's platform layer, for
// standard input, output and error; the program makes no other calls.
namespace platform::calls {

int fcntl(int descriptor, int command) {
  if (!Open(descriptor)) {
    if (command == F_GETFD) Failed(descriptor == 0 ? InputNotOpened : OutputNotOpened);
    return static_cast<int>(Fail(EBADF));
  }
  if (command != F_GETFL) return 0;
  const bool waits = descriptor == 0 ? Sys.inputWaits : descriptor == 1 && Sys.outputWaits;
  return O_RDWR | (waits ? O_NONBLOCK : 0);
}

int fstat(int descriptor, struct stat& status) {
  if (!Open(descriptor)) return static_cast<int>(Fail(EBADF));
  if (descriptor == 0 && Sys.inputUnknown) return static_cast<int>(Fail(EIO));
  if (descriptor == 1 && Sys.output == OutputKind::Unknown) {
    Failed(OutputNotOpened);
    return static_cast<int>(Fail(EIO));
  }
  status = {};
  status.st_mode = descriptor == 0 ? ModeOfInput() : ModeOfOutput();
  return 0;
}

ssize_t read(int descriptor, void* buffer, std::size_t size) {
  if (descriptor != 0 || !Open(0)) return Fail(EBADF);
  int flags = 0;
  return AnswerRead(static_cast<char*>(buffer), size, flags);
}

ssize_t recvmsg(int descriptor, msghdr& message) {
  if (descriptor != 0 || !IsSocket(Sys.input)) return Fail(ENOTSOCK);
  Check(message.msg_iovlen == 1, "a message is read into one buffer");
  message.msg_flags = 0;
  return AnswerRead(static_cast<char*>(message.msg_iov[0].iov_base), message.msg_iov[0].iov_len,
                    message.msg_flags);
}

ssize_t write(int descriptor, const void* bytes, std::size_t size) {
  if (!Open(descriptor)) return Fail(EBADF);
  if (descriptor == 1) return AnswerWrite(static_cast<const char*>(bytes), size);
  Sys.report.append(static_cast<const char*>(bytes), size);
  return static_cast<long>(size);
}

// A wait that fails with the error the script gives: the read or write that
// waited fails with it, but for an interruption, after which it waits again.
int poll(pollfd& descriptor, int timeout) {
  Count();
  Check(timeout == -1 && (descriptor.events == POLLIN || descriptor.events == POLLOUT),
        "a wait is for input or for output, as long as it takes");
  Check(descriptor.fd == (descriptor.events == POLLIN ? 0 : 1),
        "a wait is for standard input to read, or standard output to write");
  const int error = Sys.polls.empty() ? 0 : Sys.polls.front();
  if (!Sys.polls.empty()) Sys.polls.pop_front();
  if (error == 0) {
    descriptor.revents = descriptor.events;
    return 1;
  }
  if (error != EINTR) {
    if (descriptor.fd == 0) {
      Sys.events.push_back({Event::Failure, {}});
      Failed(CodeOfErrno(error));
    } else {
      WriteFailed(CodeOfErrno(error));
      Sys.unfinished = 0;
    }
  }
  return static_cast<int>(Fail(error));
}

int close(int) { return 0; }

sighandler_t signal(int, sighandler_t) { return SIG_DFL; }

// The program's own file, as the system has it.
unsigned long getauxval(unsigned long type) { return ::getauxval(type); }

ssize_t readlink(const char* path, char* buffer, std::size_t size) {
  return ::readlink(path, buffer, size);
}

int stat(const char* path, struct stat& status) { return ::stat(path, &status); }

int statfs(const char* path, struct statfs& status) { return ::statfs(path, &status); }

void exit(int code) { throw Exited{code}; }

}  // namespace platform::calls

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Decode(data, size);
  fake::ResetProgramState();
  int code = -1;
  try {
    RunProgram();
  } catch (const Exited& exited) {
    code = exited.code;
  }
  ExitCode = code;
  CheckRun(code);
  return 0;
}
