#include "failure/end_run.h"

#include <array>
#include <span>

#include "console/code_page.h"
#include "console/std_in.h"
#include "console/std_out.h"
#include "failure/exceptions.h"
#include "failure/text_out.h"
#include "platform/platform.h"

namespace {

// The pending run-time error; no address, none.
std::int32_t ErrorNumber = 0;
const void* ErrorAddress = nullptr;

// The address shown in the run-time error report. A 32-bit program shows the
// address itself. A 64-bit address does not fit the report's eight digits,
// so there the offset within the executable is shown instead.
std::uintptr_t ShownAddress(const void* address) {
  const auto absolute = reinterpret_cast<std::uintptr_t>(address);
  if constexpr (sizeof(void*) == 4) return absolute;
  const platform::Module module = platform::ModuleOfAddress(address, {});
  return module.found ? absolute - module.loadAddress : absolute;
}

// Puts `number` right-aligned in a field of `width`.
void PutDecimalInField(TextOut& out, std::int32_t number, std::size_t width) {
  std::array<char16_t, 16> digits;
  TextOut numberText{digits};
  PutDecimal(numberText, number);
  for (std::size_t blanks = numberText.length; blanks < width; ++blanks) Put(out, u" ");
  Put(out, Written(numberText));
}

// Writes the report of a pending run-time error, if there is one, and
// clears it.
void WritePendingRunError() {
  if (ErrorAddress == nullptr) return;

  constexpr std::size_t MaxLength = 64;
  std::array<char16_t, MaxLength> text;
  TextOut out{text};
  Put(out, u"Runtime error");
  PutDecimalInField(out, ErrorNumber, 4);
  Put(out, u" at ");
  PutHex(out, ShownAddress(ErrorAddress), 8);
  std::array<char, MaxLength * 4> bytes;
  const std::size_t count = platform::TextToBytes(StreamCodePage, Written(out), bytes);

  if (StdOut.open) WriteHeld(StdOut);
  platform::Handle handle;
  if (platform::StandardHandle(platform::StandardStream::Output, handle)) {
    platform::Write(handle, bytes.data(), static_cast<std::uint32_t>(count));
    platform::Write(handle, "\r\n", 2);
  }
  ErrorAddress = nullptr;
}

}  // namespace

void EndRun(std::int32_t exitCode) {
  WritePendingRunError();
  RemoveExceptionRoute();
  // What the closes leave in PendingIoError is read by nothing.
  CloseInput(StdIn);
  CloseOutput(StdOut);
  CloseOutput(StdErr);
  platform::Exit(exitCode);
}

void RaiseRunError(std::int32_t number, const void* address) {
  ErrorNumber = number;
  ErrorAddress = address;
  EndRun(number);
}
