#ifndef MATICE_CONSOLE_STD_IN_H
#define MATICE_CONSOLE_STD_IN_H

#include <array>
#include <cstdint>

#include "console/stream_buffer.h"
#include "platform/platform.h"

// The text stream on standard input. It reads from the system only when it
// holds no unread byte, at most a buffer's worth at a time.
struct InputStream {
  bool open = false;
  platform::Handle handle = 0;
  std::array<char, StreamBufferSize> ReadBuffer{};
  std::uint32_t position = 0;    // the next unread byte
  std::uint32_t end = 0;         // one past the last byte held
  bool readFailed = false;       // see LastReadFailed
  std::int32_t readError = 0;    // see TakeReadError
  bool lineBegun = false;        // see LineBegun
  bool lineBegunBefore = false;  // lineBegun before the last byte taken
};

extern InputStream StdIn;

// The byte that marks the end of the input. Once it is the next unread byte
// it stays so: the end of the input is final.
inline constexpr char EndMarker = 0x1A;

// What NextByte gives at the end of the input.
inline constexpr int EndOfInput = -1;

// The next byte (0 to 255), or EndOfInput. Opens the stream on first use.
int NextByte(InputStream& stream);

// Gives back the byte the last NextByte took.
void PutBack(InputStream& stream);

// Whether the stream's last attempt to get input from the system failed: the
// stream could not be opened, or its last read failed.
bool LastReadFailed(const InputStream& stream);

// The code of the last failed attempt to get input from the system (a read,
// or the stream's open) since the last call, 0 when none; clears it.
std::int32_t TakeReadError(InputStream& stream);

// Whether something of the current line has been taken: a byte since the
// last LF, or since the start of the input. A message the system cut ends
// its line too.
bool LineBegun(const InputStream& stream);

// Whether the stream has met the end of its input.
bool AtEndOfInput(const InputStream& stream);

// Reads one whole number between blanks; leaves 106 pending when the token
// is no number.
std::int32_t ReadInteger(InputStream& stream);

// Discards the rest of the line, up to and including its LF.
void SkipLine(InputStream& stream);

// Closes the stream; its handle and unread input stay as they are.
void CloseInput(InputStream& stream);

#endif
