#include "console/std_in.h"

#include <span>

#include "console/code_page.h"
#include "console/io_error.h"
#include "console/number_grammar.h"

InputStream StdIn;

namespace {

constexpr std::size_t MaxTokenLength = 32;

bool IsBlank(int byte) { return byte <= 0x20; }

void ReadFailed(InputStream& stream, std::int32_t code) {
  PendingIoError = code;
  stream.readFailed = true;
  stream.readError = code;
}

bool Open(InputStream& stream) {
  if (!platform::StandardHandle(platform::StandardStream::Input, stream.handle)) {
    ReadFailed(stream, InputNotOpened);
    return false;
  }
  stream.position = stream.end = 0;
  stream.open = true;
  return true;
}

bool Fill(InputStream& stream) {
  std::uint32_t count = 0;
  if (!platform::Read(stream.handle, stream.ReadBuffer.data(),
                      static_cast<std::uint32_t>(stream.ReadBuffer.size()), count)) {
    const std::int32_t code = platform::LastError();
    ReadFailed(stream, code);
    // A message the system cut has lost everything from the cut to its end,
    // line end and all: where it ended is all that is known of it, so its
    // line ends there, and the next message begins the next line.
    if (code == platform::MessageCutCode) stream.lineBegun = false;
    return false;
  }
  stream.readFailed = false;
  stream.position = 0;
  stream.end = count;
  if (count == 0) {
    stream.ReadBuffer[0] = EndMarker;
    stream.end = 1;
  }
  return true;
}

}  // namespace

int NextByte(InputStream& stream) {
  if (!stream.open && !Open(stream)) return EndOfInput;
  if (stream.position == stream.end && !Fill(stream)) return EndOfInput;
  if (AtEndOfInput(stream)) return EndOfInput;
  const char byte = stream.ReadBuffer[stream.position++];
  stream.lineBegunBefore = stream.lineBegun;
  stream.lineBegun = byte != '\n';
  return static_cast<unsigned char>(byte);
}

void PutBack(InputStream& stream) {
  // Only a byte just taken goes back, never the end of the input.
  MATICE_EXPECTS(stream.open && stream.position > 0);
  --stream.position;
  stream.lineBegun = stream.lineBegunBefore;
}

bool LastReadFailed(const InputStream& stream) { return stream.readFailed; }

std::int32_t TakeReadError(InputStream& stream) {
  const std::int32_t code = stream.readError;
  stream.readError = 0;
  return code;
}

bool LineBegun(const InputStream& stream) { return stream.lineBegun; }

bool AtEndOfInput(const InputStream& stream) {
  return stream.open && stream.position < stream.end &&
         stream.ReadBuffer[stream.position] == EndMarker;
}

std::int32_t ReadInteger(InputStream& stream) {
  int byte;
  do {
    byte = NextByte(stream);
    if (byte == EndOfInput) return 0;
  } while (IsBlank(byte));
  PutBack(stream);

  std::array<char, MaxTokenLength> token;
  std::size_t length = 0;
  while (length < token.size()) {
    byte = NextByte(stream);
    if (byte == EndOfInput) break;
    if (IsBlank(byte)) {
      PutBack(stream);
      break;
    }
    token[length++] = static_cast<char>(byte);
  }

  // A token longer than the longest we collect is no number: reading only its
  // start would give a number the user did not type.
  bool tooLong = false;
  if (length == token.size()) {
    byte = NextByte(stream);
    if (byte != EndOfInput) {
      PutBack(stream);
      tooLong = !IsBlank(byte);
    }
  }

  std::array<char16_t, MaxTokenLength> text;
  const std::size_t textLength =
      platform::BytesToText(StreamCodePage, std::span<const char>(token.data(), length), text);
  std::int32_t value = 0;
  if (tooLong || !ParseInteger(std::u16string_view(text.data(), textLength), value)) {
    PendingIoError = InvalidNumber;
  }
  return value;
}

void SkipLine(InputStream& stream) {
  for (;;) {
    int byte = NextByte(stream);
    if (byte == EndOfInput || byte == '\n') return;
    if (byte != '\r') continue;
    // CR ends the line only together with the LF after it.
    byte = NextByte(stream);
    if (byte == EndOfInput || byte == '\n') return;
    PutBack(stream);
  }
}

void CloseInput(InputStream& stream) { stream.open = false; }
