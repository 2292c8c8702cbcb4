#include "console/std_out.h"

#include <algorithm>
#include <span>

#include "console/code_page.h"
#include "console/io_error.h"

OutputStream StdOut{platform::StandardStream::Output};
OutputStream StdErr{platform::StandardStream::Error};

namespace {

bool Open(OutputStream& stream) {
  platform::Handle handle;
  if (!platform::StandardHandle(stream.which, handle)) {
    PendingIoError = OutputNotOpened;
    return false;
  }
  stream.held = 0;
  const platform::HandleKind kind = platform::KindOfHandle(handle);
  if (kind == platform::HandleKind::Unknown) {
    platform::CloseHandle(handle);
    PendingIoError = OutputNotOpened;
    return false;
  }
  stream.handle = handle;
  stream.writeOutEachStatement = kind == platform::HandleKind::Character;
  stream.open = true;
  return true;
}

std::size_t Room(const OutputStream& stream) { return stream.HoldBuffer.size() - stream.held; }

bool WriteOut(OutputStream& stream) {
  const std::int32_t code = WriteHeld(stream);
  if (code != 0) PendingIoError = code;
  return code == 0;
}

// Copies the bytes behind the held ones, writing out each buffer it fills.
// After a failed write-out the bytes not yet copied are dropped.
bool Append(OutputStream& stream, const char* bytes, std::size_t count) {
  if (!stream.open && !Open(stream)) return false;
  for (;;) {
    const std::size_t room = Room(stream);
    if (count < room) {
      std::copy_n(bytes, count, stream.HoldBuffer.data() + stream.held);
      stream.held += static_cast<std::uint32_t>(count);
      return true;
    }
    std::copy_n(bytes, room, stream.HoldBuffer.data() + stream.held);
    stream.held = static_cast<std::uint32_t>(stream.HoldBuffer.size());
    bytes += room;
    count -= room;
    if (!WriteOut(stream)) return false;
  }
}

// A short run of bytes, at most this many, that fits the buffer's room is
// appended with a copy of fixed size while the room allows one: the bytes
// copied beyond the run lie past what is held, and the next append writes
// over them. A cell is such a run, so printing one costs little more than
// its bytes.
constexpr std::size_t ShortRun = 8;
using ShortRunBytes = std::array<char, ShortRun>;

// Appends the first `count` bytes of the run.
void AppendShortRun(OutputStream& stream, const ShortRunBytes& run, std::size_t count) {
  MATICE_EXPECTS(count <= ShortRun);
  if (Room(stream) <= ShortRun) {
    Append(stream, run.data(), count);
    return;
  }
  // A copy of fixed size, which the compiler makes a single move. (The checked
  // memcpy of fortified builds would make it a call per cell; the room was
  // checked just above.)
  std::copy_n(run.begin(), ShortRun, stream.HoldBuffer.begin() + stream.held);
  stream.held += static_cast<std::uint32_t>(count);
}

// Text is converted a piece at a time into a buffer on the stack, so that
// writing needs no memory of its own.
constexpr std::size_t PieceUnits = 32;
constexpr std::size_t BytesPerUnit = 4;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// Converts text to bytes in the stream code page. Every ANSI code page keeps
// the ASCII characters as they are, so text that is all ASCII (all the text
// the program writes) becomes its own code units without asking the system.
std::size_t ToStreamBytes(std::u16string_view text, std::span<char> bytes) {
  std::size_t count = 0;
  for (const char16_t unit : text) {
    if (unit >= 0x80) return platform::TextToBytes(StreamCodePage, text, bytes);
    bytes[count++] = static_cast<char>(unit);
  }
  return count;
}

// The blanks in pieces, then the bytes of the character, in any case.
[[gnu::noinline]] void AppendBlanksThenBytes(OutputStream& stream, std::size_t blanks,
                                             const char* bytes, std::size_t count) {
  static constexpr std::array<char, 64> Blanks = [] {
    std::array<char, 64> run{};
    run.fill(' ');
    return run;
  }();
  while (blanks > 0) {
    const std::size_t piece = std::min(blanks, Blanks.size());
    Append(stream, Blanks.data(), piece);
    blanks -= piece;
    if (blanks > 0 && PendingIoError != 0) break;
  }
  Append(stream, bytes, count);
}

}  // namespace

void WriteText(OutputStream& stream, std::u16string_view text) {
  do {
    std::size_t units = std::min(text.size(), PieceUnits);
    if (units < text.size() && IsHighSurrogate(text[units - 1])) --units;
    std::array<char, PieceUnits * BytesPerUnit> bytes;
    const std::size_t count = ToStreamBytes(std::u16string_view(text.data(), units), bytes);
    if (!Append(stream, bytes.data(), count)) return;
    text.remove_prefix(units);
  } while (!text.empty());
}

void WriteCharInField(OutputStream& stream, char16_t character, std::int32_t width) {
  const std::size_t blanks = width > 1 ? static_cast<std::size_t>(width - 1) : 0;
  const std::u16string_view text(&character, 1);
  // A narrow field is put together whole, and goes in at once when no
  // write-out can fall inside it.
  if (stream.open && blanks + BytesPerUnit <= ShortRun) {
    ShortRunBytes field;
    field.fill(' ');
    const std::size_t count = ToStreamBytes(text, std::span(field).subspan(blanks));
    if (blanks + count < Room(stream)) {
      AppendShortRun(stream, field, blanks + count);
      return;
    }
    // The buffer fills inside the field: should that write-out fail, the
    // character still goes into the emptied buffer.
    Append(stream, field.data(), blanks);
    Append(stream, field.data() + blanks, count);
    return;
  }
  std::array<char, BytesPerUnit> bytes;
  const std::size_t count = ToStreamBytes(text, bytes);
  AppendBlanksThenBytes(stream, blanks, bytes.data(), count);
}

void WriteLineEnd(OutputStream& stream) {
  Append(stream, "\r\n", 2);
  FlushAfterWrite(stream);
}

void FlushAfterWrite(OutputStream& stream) {
  if (stream.writeOutEachStatement) WriteOut(stream);
}

void FlushHeld(OutputStream& stream) {
  if (stream.open) WriteOut(stream);
}

std::int32_t WriteHeld(OutputStream& stream) {
  if (stream.held == 0) return 0;
  const std::uint32_t count = stream.held;
  stream.held = 0;
  if (platform::Write(stream.handle, stream.HoldBuffer.data(), count)) return 0;
  return platform::LastError();
}

void CloseOutput(OutputStream& stream) {
  if (!stream.open) {
    PendingIoError = StreamNotOpen;
    return;
  }
  WriteOut(stream);
  stream.open = false;
  stream.writeOutEachStatement = false;
}
