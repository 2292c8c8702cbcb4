#include "failure/checks.h"

#include <algorithm>
#include <array>
#include <span>

#include "console/std_out.h"
#include "failure/end_run.h"
#include "failure/text_out.h"
#include "platform/platform.h"

bool ConsoleFlag = false;

namespace {

constexpr std::int32_t OutOfMemoryRunError = 203;

// Kept out of line, so that a check that finds nothing pending costs a test
// and a return.
[[noreturn, gnu::noinline, gnu::cold]] void RaiseInOutError(std::int32_t code,
                                                            const void* position) {
  ReportException(EInOutError(code, position));
}

constexpr std::size_t MaxPathLength = 4096;

// The report's buffers are static: a run whose stack is just large enough
// for the normal path can still be reported.
std::array<char16_t, MaxPathLength> Path;
std::array<char16_t, MaxPathLength + 256> Text;
std::array<char, Text.size() * 4> Bytes;

// The file name of the executable that holds the position, without its
// directory, and the position's offset from where that executable was loaded.
struct Place {
  std::u16string_view fileName;
  std::uintptr_t offset = 0;
};

Place PlaceOf(const void* position) {
  const auto address = reinterpret_cast<std::uintptr_t>(position);
  const platform::Module module = platform::ModuleOfAddress(position, Path);
  if (!module.found) return {{}, address};
  const std::u16string_view path(Path.data(), module.pathLength);
  const std::size_t separator = path.rfind(platform::PathSeparator);
  const std::size_t start = separator == std::u16string_view::npos ? 0 : separator + 1;
  return {std::u16string_view(path.data() + start, path.size() - start),
          address - module.loadAddress};
}

bool IsControl(char16_t unit) { return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F); }
bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Whether a character becomes a control byte in the report's code page. A
// code page maps a character it lacks to its best fit, and that may be a
// control byte (under OEM 437, U+25D9 becomes a line end and U+2190 an
// escape); the best fit of a letter (c for c with caron) is kept.
bool BecomesAControlByte(std::u16string_view character) {
  std::array<char, 8> bytes;
  const std::size_t count = platform::TextToBytes(platform::OemCodePage, character, bytes);
  return std::any_of(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count), [](char b) {
    const auto byte = static_cast<unsigned char>(b);
    return byte < 0x20 || byte == 0x7F;
  });
}

// The file name with each control character, each character that becomes
// a control byte in the report's code page, and each unit that is no part
// of a character, written as '?': a name may hold any byte, and a line end
// or an escape in it (C0 or C1, such as CSI, 0x9B) must neither split the
// report's first line nor reach a terminal raw. A unit of a pair of
// surrogates alone is no character: on POSIX, a byte that is no part of
// valid UTF-8 comes so.
void PutFileName(TextOut& out, std::u16string_view name) {
  for (std::size_t at = 0; at < name.size(); ++at) {
    const char16_t unit = name[at];
    const bool pair = IsHighSurrogate(unit) && at + 1 < name.size() && IsLowSurrogate(name[at + 1]);
    // (A view made from a pointer: substr can throw, which would bring the
    // C++ exception run-time into the program.)
    const std::u16string_view character(&name[at], pair ? 2 : 1);
    const bool noCharacter = !pair && (IsHighSurrogate(unit) || IsLowSurrogate(unit));
    if (noCharacter || IsControl(unit) || BecomesAControlByte(character)) {
      Put(out, u"?");
    } else {
      Put(out, character);
    }
    at += character.size() - 1;
  }
}

// "Exception <class> in module <file> at <offset>." and the message with a
// closing period, each line ending in CR LF.
void PutReport(TextOut& out, const Exception& exception) {
  const Place place = PlaceOf(exception.Position());
  const std::u16string_view message = exception.Message();
  Put(out, u"Exception ");
  Put(out, exception.ClassName());
  Put(out, u" in module ");
  PutFileName(out, place.fileName);
  Put(out, u" at ");
  PutHex(out, place.offset, 8);
  Put(out, u".\r\n");
  Put(out, message);
  if (!message.empty() && message.back() != u'.') Put(out, u".");
  Put(out, u"\r\n");
}

}  // namespace

void CheckIoError() {
  if (PendingIoError == 0) return;
  RaiseInOutError(TakeIoError(), MATICE_RETURN_ADDRESS());
}

void RaiseOutOfMemory(const void* position) {
  EOutOfMemory* failure = OutOfMemory();
  if (failure == nullptr) RaiseRunError(OutOfMemoryRunError, position);
  failure->RanOutAt(position);
  ReportException(*failure);
}

void ReportException(const Exception& exception) {
  platform::AskLastChanceFilter(exception.Position());

  TextOut out{Text};
  PutReport(out, exception);

  // A failed write-out starts the report again for that failure; this one is
  // then never written.
  FlushHeld(StdOut);
  CheckIoError();

  const std::size_t count = platform::TextToBytes(platform::OemCodePage, Written(out), Bytes);
  platform::Handle handle;
  if (ConsoleFlag && platform::StandardHandle(platform::StandardStream::Error, handle)) {
    platform::Write(handle, Bytes.data(), static_cast<std::uint32_t>(count));
    platform::Write(handle, "\r\n", 2);
  }
  EndRun(1);
}
