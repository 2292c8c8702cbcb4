#ifndef MATICE_CONSOLE_STD_OUT_H
#define MATICE_CONSOLE_STD_OUT_H

#include <array>
#include <cstdint>
#include <string_view>

#include "console/stream_buffer.h"
#include "platform/platform.h"

// A text stream on standard output or standard error. Bytes wait in
// HoldBuffer; a full buffer goes to the system at once, and on a character
// device every write statement sends what it appended.
struct OutputStream {
  platform::StandardStream which;
  bool open = false;
  platform::Handle handle = 0;
  bool writeOutEachStatement = false;  // open, on a character device
  std::array<char, StreamBufferSize> HoldBuffer{};
  std::uint32_t held = 0;
};

extern OutputStream StdOut;
extern OutputStream StdErr;

// Appends the text as bytes in the stream code page.
void WriteText(OutputStream& stream, std::u16string_view text);

// Appends width - 1 blanks, then the character.
void WriteCharInField(OutputStream& stream, char16_t character, std::int32_t width);

// Appends CR LF, then ends the statement as FlushAfterWrite does.
void WriteLineEnd(OutputStream& stream);

// Ends a write statement: writes out the held bytes on a character device.
void FlushAfterWrite(OutputStream& stream);

// Writes out the held bytes whatever the handle is.
void FlushHeld(OutputStream& stream);

// Hands the held bytes to the system in one call and empties the buffer,
// whether the call succeeds or not. Returns the system's code of a failure,
// 0 on success; stores nothing in PendingIoError.
std::int32_t WriteHeld(OutputStream& stream);

// Closes the stream, writing out what it holds; its handle stays open.
void CloseOutput(OutputStream& stream);

#endif
