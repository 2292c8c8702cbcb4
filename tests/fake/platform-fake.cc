/*
 * Stands in for the platform layer: the functions of namespace platform answer from the one global
 * Fake and record there what the program asked for. A test calls Reset, scripts reads, failures
 * and stream kinds in Fake, runs program code under ExitCodeOf, then looks at the recorded calls.
 * A failing Read or Write leaves its code in LastErrorCode for LastError to hand back. Exit throws
 * instead of ending the process, so control returns to the test.
 */
#include "fake/platform-fake.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <ostream>
#include <utility>

#include "app/run.h"
#include "board/board.h"
#include "board/read_size.h"
#include "console/code_page.h"
#include "console/io_error.h"
#include "console/std_in.h"
#include "console/std_out.h"
#include "failure/checks.h"
#include "failure/end_run.h"
#include "failure/exceptions.h"
#include "fake/program_state.h"
#include "printed_board.h"

namespace fake {

Platform Fake;

namespace {

// Lies outside Platform, so Reset must clear it separately. A call that succeeds leaves it alone:
// it tells something only after a Read or Write returned false.
std::int32_t LastErrorCode = 0;

Stream& StreamOf(platform::StandardStream stream) {
  switch (stream) {
    case platform::StandardStream::Input: return Fake.input;
    case platform::StandardStream::Output: return Fake.output;
    case platform::StandardStream::Error: break;
  }
  return Fake.error;
}

// Null for a handle that is none of the three: KindOfHandle then says Unknown, and Write succeeds
// without counting.
Stream* StreamOfHandle(platform::Handle handle) {
  if (handle == InputHandle) return &Fake.input;
  if (handle == OutputHandle) return &Fake.output;
  if (handle == ErrorHandle) return &Fake.error;
  return nullptr;
}

const char* NameOf(platform::Handle handle) {
  if (handle == InputHandle) return "input";
  if (handle == OutputHandle) return "output";
  if (handle == ErrorHandle) return "error";
  return "unknown handle";
}

// A run under the fake ends by throwing Exited from platform::Exit through
// the program's frames; a noexcept frame on the way would end the test run
// instead. These are the functions every end of a run passes through.
#ifndef __cpp_exceptions
#error "the fake ends a run by throwing: build the program's objects with exceptions"
#endif
// The calls are operands of noexcept, so none of them runs; only what their declarations promise
// is looked at.
static_assert(!noexcept(EndRun(0)) && !noexcept(CheckIoError()) && !noexcept(RaiseIoError(1)) &&
                  !noexcept(RaiseOutOfMemory(nullptr)) && !noexcept(RaiseRunError(203, nullptr)) &&
                  !noexcept(ReadSize(BoardSize, u"")) && !noexcept(PrintBoard(Board, 1, 1)) &&
                  !noexcept(StartUp()) && !noexcept(Run()) && !noexcept(RunProgram()),
              "a function a run ends through is noexcept: the fake's Exited cannot pass it");

}  // namespace

void PrintTo(const Call& call, std::ostream* os) {
  // Indexed by Call::Kind, so the order must stay that of the enum.
  static constexpr const char* Kinds[] = {"Read", "Write", "Close"};
  *os << Kinds[call.kind] << "(" << NameOf(call.handle);
  if (call.kind != Call::Close) {
    *os << ", " << call.size << ", \"";
    for (const char byte : call.bytes) {
      // Unsigned, or a byte from 0x80 up would be negative where char is signed and index Digits
      // out of range. Byte 0x1B shows as \x1B.
      const auto code = static_cast<unsigned char>(byte);
      if (byte == '\r') {
        *os << "\\r";
      } else if (byte == '\n') {
        *os << "\\n";
      } else if (byte == '"' || byte == '\\') {
        *os << '\\' << byte;
      } else if (code < 0x20 || code >= 0x7F) {
        static constexpr char Digits[] = "0123456789ABCDEF";
        *os << "\\x" << Digits[code >> 4] << Digits[code & 0xF];
      } else {
        *os << byte;
      }
    }
    *os << '"';
  }
  *os << ")";
}

std::string Platform::WrittenTo(platform::Handle handle) const {
  std::string bytes;
  for (const Call& call : calls) {
    // Counts the bytes of failed writes too, since Write records a call before it decides the
    // result.
    if (call.kind == Call::Write && call.handle == handle) bytes += call.bytes;
  }
  return bytes;
}

std::vector<std::uint32_t> Platform::WriteSizes(platform::Handle handle) const {
  std::vector<std::uint32_t> sizes;
  for (const Call& call : calls) {
    if (call.kind == Call::Write && call.handle == handle) sizes.push_back(call.size);
  }
  return sizes;
}

void Reset() {
  Fake = Platform{};
  LastErrorCode = 0;
  ResetProgramState();
}

// An empty piece makes one read give 0 bytes; the pieces after it still come.
void Feed(const std::string& bytes) { Fake.reads.push_back(ReadAnswer{bytes}); }

// A size of 3 gives 13 writes: the title, then three rows of three cells and a line end.
std::vector<std::uint32_t> WritesOfAPrint(std::int32_t size) {
  std::vector<std::uint32_t> sizes{static_cast<std::uint32_t>(Title.size() + LineEnd.size())};
  for (std::int32_t row = 0; row < size; ++row) {
    sizes.insert(sizes.end(), static_cast<std::size_t>(size), CellBytes);
    sizes.push_back(static_cast<std::uint32_t>(LineEnd.size()));
  }
  return sizes;
}

std::string ReportedMessage() {
  const std::string report = Fake.WrittenTo(ErrorHandle);
  const std::size_t start = report.find("\r\n");
  if (start == std::string::npos) return {};
  // The length is the second line end's place less start and the two bytes of the first. Without a
  // second line end, npos keeps it large enough to take all the rest.
  std::string message = report.substr(start + 2, report.find("\r\n", start + 2) - start - 2);
  if (!message.empty() && message.back() == '.') message.pop_back();
  return message;
}

std::int32_t RunWholeProgram() {
  // Throws std::bad_optional_access when RunProgram returns without reaching platform::Exit.
  return ExitCodeOf([] { RunProgram(); }).value();
}

}  // namespace fake

namespace platform {

using fake::Fake;

const char16_t PathSeparator = u'/';

void PrepareProcess() { Fake.prepared = true; }

bool StandardHandle(StandardStream stream, Handle& handle) {
  ++Fake.handleRequests;
  fake::Stream& standard = fake::StreamOf(stream);
  // Refusals are used up before presence is looked at: with 2, two requests fail and the third
  // gets the handle, if the stream is present.
  if (standard.refusals > 0) {
    --standard.refusals;
    return false;
  }
  if (!standard.present) return false;
  // Needs Input, Output and Error numbered 0, 1 and 2, to give 100, 101 and 102.
  handle = fake::InputHandle + static_cast<Handle>(stream);
  return true;
}

HandleKind KindOfHandle(Handle handle) {
  const fake::Stream* stream = fake::StreamOfHandle(handle);
  return stream == nullptr ? HandleKind::Unknown : stream->kind;
}

void CloseHandle(Handle handle) { Fake.calls.push_back({fake::Call::Close, handle, 0, {}}); }

bool Read(Handle handle, char* buffer, std::uint32_t size, std::uint32_t& count) {
  fake::Call call{fake::Call::Read, handle, size, {}};
  count = 0;
  bool ok = true;
  if (Fake.reads.empty() && Fake.readErrorAfterScript != 0) {
    fake::LastErrorCode = Fake.readErrorAfterScript;
    ok = false;
  } else if (!Fake.reads.empty()) {
    fake::ReadAnswer& answer = Fake.reads.front();
    if (answer.error != 0) {
      fake::LastErrorCode = answer.error;
      ok = false;
      // The buffer is filled although count stays 0, and the recorded call shows no bytes.
      std::memcpy(buffer, answer.bytes.data(), std::min<std::size_t>(size, answer.bytes.size()));
      Fake.reads.pop_front();
    } else {
      count = static_cast<std::uint32_t>(std::min<std::size_t>(size, answer.bytes.size()));
      std::memcpy(buffer, answer.bytes.data(), count);
      call.bytes = answer.bytes.substr(0, count);
      answer.bytes.erase(0, count);
      // An answer leaves the queue only once used up: 10 bytes read 4 at a time come as 4, 4 and
      // 2.
      if (answer.bytes.empty()) Fake.reads.pop_front();
    }
  }
  Fake.calls.push_back(call);
  return ok;
}

bool Write(Handle handle, const char* bytes, std::uint32_t size) {
  Fake.calls.push_back({fake::Call::Write, handle, size, std::string(bytes, size)});
  fake::Stream* stream = fake::StreamOfHandle(handle);
  if (stream == nullptr) return true;
  // Failed writes count as well. With failWritesFrom at 1, the first write compares 0 and
  // succeeds; the second compares 1 and fails, as do those after it.
  if (stream->writes++ < stream->failWritesFrom) return true;
  fake::LastErrorCode = stream->writeError;
  return false;
}

std::int32_t LastError() { return fake::LastErrorCode; }

std::uint32_t AnsiCodePage() { return 1252; }

// The fake's code page: ASCII and the C1 controls as their bytes, a few
// characters it lacks by their best fit, as OEM 437's are (some of them
// control bytes), and '?' for every other character, a pair of surrogates
// one character.
std::size_t TextToBytes(std::uint32_t, std::u16string_view text, std::span<char> bytes) {
  // Holds callers to four bytes of room a unit, though the fake writes one at most.
  MATICE_EXPECTS(bytes.size() >= 4 * text.size());
  static constexpr std::pair<char16_t, char> BestFits[] = {{u'\u25D9', '\n'},   {u'\u266A', '\r'},
                                                           {u'\u2190', '\x1B'}, {u'\u263A', '\x01'},
                                                           {u'\u2302', '\x7F'}, {u'\u010D', 'c'}};
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char16_t unit = text[at];
    const auto* fit = std::find_if(std::begin(BestFits), std::end(BestFits),
                                   [unit](const auto& row) { return row.first == unit; });
    if (unit < 0xA0) {
      bytes[count++] = static_cast<char>(unit);
    } else if (fit != std::end(BestFits)) {
      bytes[count++] = fit->second;
    } else {
      // The length is checked before the next unit is read, so a high surrogate at the very end
      // becomes a '?' of its own.
      const bool pair = unit >= 0xD800 && unit <= 0xDBFF && at + 1 < text.size() &&
                        text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF;
      if (pair) ++at;
      bytes[count++] = '?';
    }
  }
  return count;
}

std::size_t BytesToText(std::uint32_t, std::span<const char> bytes, std::span<char16_t> text) {
  MATICE_EXPECTS(text.size() >= bytes.size());
  std::size_t count = 0;
  // Through unsigned char, so that byte 0xE9 becomes U+00E9 and is not sign-extended to U+FFE9.
  for (const char byte : bytes) text[count++] = static_cast<unsigned char>(byte);
  return count;
}

Module ModuleOfAddress(const void* address, std::span<char16_t> path) {
  Fake.positionsAsked.push_back(address);
  Module module{.found = true,
                .loadAddress = reinterpret_cast<std::uintptr_t>(address) - Fake.moduleOffset};
  module.pathLength = std::min(path.size(), Fake.modulePath.size());
  // A path too long for the span keeps its end: room for 6 units leaves "matice" of
  // "/opt/bin/matice".
  std::copy(Fake.modulePath.end() - static_cast<std::ptrdiff_t>(module.pathLength),
            Fake.modulePath.end(), path.begin());
  return module;
}

void AskLastChanceFilter(const void*) {
  ++Fake.filterAsks;
  // ExitCodeOf catches only Exited, so this one passes through it to the test.
  if (!Fake.lastChanceFilterReports) throw fake::HandedToSystem{};
}

void Exit(std::int32_t code) { throw fake::Exited{code}; }

void BrokenPromise(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: broken promise: %s\n", file, line, condition);
  // Aborts rather than throws, so ExitCodeOf cannot take a broken promise for an exit code.
  std::abort();
}

}  // namespace platform
