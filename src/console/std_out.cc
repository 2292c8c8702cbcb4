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
    const std::size_t room = stream.HoldBuffer.size() - stream.held;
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

// Text is converted a piece at a time into a buffer on the stack, so that
// writing needs no memory of its own.
constexpr std::size_t PieceUnits = 32;
constexpr std::size_t BytesPerUnit = 4;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

void WriteText(OutputStream& stream, std::u16string_view text) {
  do {
    std::size_t units = std::min(text.size(), PieceUnits);
    if (units < text.size() && IsHighSurrogate(text[units - 1])) --units;
    std::array<char, PieceUnits * BytesPerUnit> bytes;
    const std::size_t count = platform::TextToBytes(StreamCodePage, text.substr(0, units), bytes);
    if (!Append(stream, bytes.data(), count)) return;
    text.remove_prefix(units);
  } while (!text.empty());
}

void WriteCharInField(OutputStream& stream, char16_t character, std::int32_t width) {
  static constexpr std::array<char, 64> Blanks = [] {
    std::array<char, 64> blanks{};
    blanks.fill(' ');
    return blanks;
  }();
  std::int32_t blanks = width - 1;
  while (blanks > 0) {
    const std::int32_t piece = std::min<std::int32_t>(blanks, Blanks.size());
    Append(stream, Blanks.data(), static_cast<std::size_t>(piece));
    blanks -= piece;
    if (blanks > 0 && PendingIoError != 0) break;
  }
  std::array<char, BytesPerUnit> bytes;
  const std::size_t count =
      platform::TextToBytes(StreamCodePage, std::u16string_view(&character, 1), bytes);
  Append(stream, bytes.data(), count);
}

void WriteLineEnd(OutputStream& stream) {
  Append(stream, "\r\n", 2);
  FlushAfterWrite(stream);
}

void FlushAfterWrite(OutputStream& stream) {
  if (stream.open && stream.writeOutEachStatement) WriteOut(stream);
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
}
