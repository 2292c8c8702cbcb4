#ifndef MATICE_TESTS_FAKE_PLATFORM_FAKE_H
#define MATICE_TESTS_FAKE_PLATFORM_FAKE_H

// A platform that records every read and write the program asks for and
// answers from a script, so that tests see call sizes and order exactly.

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace fake {

// Handles the fake gives out for the standard streams.
inline constexpr platform::Handle InputHandle = 100;
inline constexpr platform::Handle OutputHandle = 101;
inline constexpr platform::Handle ErrorHandle = 102;

// One call the program made.
struct Call {
  enum Kind { Read, Write, Close } kind;
  platform::Handle handle;
  std::uint32_t size;  // bytes asked for (Read) or given (Write)
  std::string bytes;   // bytes delivered (Read) or written (Write)

  bool operator==(const Call&) const = default;
};

// Shows a call as a test failure should: Write(output, 3, "  *").
void PrintTo(const Call& call, std::ostream* os);

// One answer to a read: bytes (at most what the read asks for; the rest
// stays for the next read) or a failure with its code. A failure's bytes
// are what it leaves in the buffer all the same, as a message the system
// cut leaves the part that fitted.
struct ReadAnswer {
  std::string bytes;
  std::int32_t error = 0;
};

// A standard stream as the fake presents it.
struct Stream {
  bool present = true;
  int refusals = 0;  // requests for the handle refused before it is given
  platform::HandleKind kind = platform::HandleKind::Pipe;
  // Writes fail from this one on, counted from 0 among the stream's own,
  // with `writeError`.
  std::size_t failWritesFrom = SIZE_MAX;
  std::int32_t writeError = 0;
  std::size_t writes = 0;  // made so far
};

// Raised by platform::Exit instead of ending the process, and caught by
// ExitCodeOf. It passes through the program's own frames, so none of them
// may be noexcept: platform-fake.cc checks that of the functions a run
// ends through, when it is compiled.
struct Exited {
  std::int32_t code;
};

// Raised when the last-chance filter hands the failure to the system.
struct HandedToSystem {};

struct Platform {
  Stream input, output, error;
  // The answers to reads, in order, whichever stream is read (the program
  // reads standard input only). When empty, a read gives 0 bytes.
  std::deque<ReadAnswer> reads;
  std::int32_t readErrorAfterScript = 0;  // when set, reads fail once `reads` is empty
  bool lastChanceFilterReports = true;
  std::u16string modulePath = u"/opt/bin/matice";
  std::uintptr_t moduleOffset = 0x1A2B;  // every position lies this far in

  std::vector<Call> calls;
  std::vector<const void*> positionsAsked;  // the addresses given to ModuleOfAddress
  int filterAsks = 0;                       // calls of the last-chance filter
  bool prepared = false;
  int handleRequests = 0;

  // Bytes written to a handle, in order.
  std::string WrittenTo(platform::Handle handle) const;
  // The sizes of the writes to a handle, in order.
  std::vector<std::uint32_t> WriteSizes(platform::Handle handle) const;
};

extern Platform Fake;

// Makes the fake new and puts the program's own state back to that of a
// process that has just started.
void Reset();

// Input given to reads as it comes, one answer per piece.
void Feed(const std::string& bytes);

// Runs what may end the process; the exit code, or none when it returned.
template <typename Action>
std::optional<std::int32_t> ExitCodeOf(Action action) {
  try {
    action();
  } catch (const Exited& exited) {
    return exited.code;
  }
  return std::nullopt;
}

// The sizes of the writes that print a board of `size` on a terminal: the
// title line, then each cell and each row's line end.
std::vector<std::uint32_t> WritesOfAPrint(std::int32_t size);

// The message line of the failure report on standard error, without its
// closing period; empty when there is no report.
std::string ReportedMessage();

// The whole program, from start-up to its end, on the fake; its exit code.
std::int32_t RunWholeProgram();

}  // namespace fake

#endif
