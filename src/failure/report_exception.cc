#include "failure/report_exception.h"

#include <array>
#include <span>

#include "console/std_out.h"
#include "failure/check_io_error.h"
#include "failure/console_flag.h"
#include "failure/end_run.h"
#include "failure/text_out.h"
#include "platform/platform.h"

namespace {

constexpr std::size_t MaxPathLength = 4096;

// The report's buffers are static, like the failures themselves: a run whose
// stack is just large enough for the normal path can still be reported.
std::array<char16_t, MaxPathLength> Path;
std::array<char16_t, MaxPathLength + 256> Text;
std::array<char, Text.size() * 4> Bytes;

// The name of the executable that holds the position, and the position's
// offset from where that executable was loaded.
std::u16string_view ModuleName(const void* position, std::span<char16_t> path,
                               std::uintptr_t& offset) {
  std::size_t length = 0;
  std::uintptr_t loadAddress = 0;
  offset = reinterpret_cast<std::uintptr_t>(position);
  if (!platform::ModuleOfAddress(position, path, length, loadAddress)) return {};
  offset -= loadAddress;
  const std::u16string_view whole(path.data(), length);
  const std::size_t separator = whole.rfind(platform::PathSeparator);
  return separator == std::u16string_view::npos ? whole : whole.substr(separator + 1);
}

// "Exception <class> in module <file> at <offset>." and the message with a
// closing period, each line ending in CR LF.
void PutReport(TextOut& out, const Exception& exception) {
  std::uintptr_t offset = 0;
  const std::u16string_view module = ModuleName(exception.Position(), Path, offset);
  const std::u16string_view message = exception.Message();
  Put(out, u"Exception ");
  Put(out, exception.ClassName());
  Put(out, u" in module ");
  Put(out, module);
  Put(out, u" at ");
  PutHex(out, offset, 8);
  Put(out, u".\r\n");
  Put(out, message);
  if (!message.empty() && message.back() != u'.') Put(out, u".");
  Put(out, u"\r\n");
}

}  // namespace

void ReportException(const Exception& exception) {
  platform::AskLastChanceFilter(exception.Position());

  TextOut out{Text};
  PutReport(out, exception);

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

void ReportFailure(const Exception& exception) {
  const Exception* raised = &exception;
  for (;;) {
    try {
      ReportException(*raised);
    } catch (Exception* failure) {
      raised = failure;
    }
  }
}
