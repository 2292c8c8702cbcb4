// The platform on Windows.

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "platform/module_path.h"
#include "platform/platform.h"

namespace platform {
namespace {

// The code a failure that nothing caught is known by to the system. Bit 29
// marks it as the program's own, not one of the system's.
constexpr DWORD FailureExceptionCode = 0xE04D4154;

// Room for the longest path Windows has, 32,767 units and the terminator;
// static, like the report's other buffers.
std::array<char16_t, 32768> LongestPath;

}  // namespace

const char16_t PathSeparator = u'\\';

void PrepareProcess() {}

bool StandardHandle(StandardStream stream, Handle& handle) {
  static constexpr std::array<DWORD, 3> Ids = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE,
                                               STD_ERROR_HANDLE};
  const HANDLE standard = GetStdHandle(Ids[static_cast<std::size_t>(stream)]);
  // A process started without a stream (a parent that passed none, a
  // detached process) has NULL for it: no handle, like a failed request.
  if (standard == INVALID_HANDLE_VALUE || standard == nullptr) return false;
  handle = reinterpret_cast<Handle>(standard);
  return true;
}

HandleKind KindOfHandle(Handle handle) {
  switch (GetFileType(reinterpret_cast<HANDLE>(handle))) {
    case FILE_TYPE_UNKNOWN: return HandleKind::Unknown;
    case FILE_TYPE_CHAR: return HandleKind::Character;
    case FILE_TYPE_PIPE: return HandleKind::Pipe;
    default: return HandleKind::Disk;  // a disk file, or a remote one
  }
}

void CloseHandle(Handle handle) { ::CloseHandle(reinterpret_cast<HANDLE>(handle)); }

namespace {

// Whether a handle is a pipe, which keeps the rest of a message longer than
// a read for the next read. A socket is none: the rest of its datagram is
// gone.
bool IsPipe(HANDLE handle) { return GetNamedPipeInfo(handle, nullptr, nullptr, nullptr, nullptr); }

// Whether a read of a console that gave nothing was cut short by Ctrl+C or
// Ctrl+Break, rather than meeting the end of the input. It is made again:
// the system's own handling of the key, on its way in a thread of its own,
// ends the process, and where the key is ignored the read goes on waiting.
bool InterruptedAtTheConsole(HANDLE handle) {
  return GetLastError() == ERROR_OPERATION_ABORTED && GetFileType(handle) == FILE_TYPE_CHAR;
}

}  // namespace

bool Read(Handle handle, char* buffer, std::uint32_t size, std::uint32_t& count) {
  const auto file = reinterpret_cast<HANDLE>(handle);
  DWORD done = 0;
  BOOL read;
  do {
    SetLastError(ERROR_SUCCESS);
    read = ReadFile(file, buffer, size, &done, nullptr);
  } while (read && done == 0 && InterruptedAtTheConsole(file));
  if (!read) {
    const DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE) {
      // The writing end of a pipe has gone: that is the end of the input.
      done = 0;
    } else if (error != ERROR_MORE_DATA || done == 0 || !IsPipe(file)) {
      // A message longer than the read whose rest is gone (a datagram) is
      // a cut message, ERROR_MORE_DATA, as on POSIX.
      SetLastError(error);
      return false;
    }
    // A message longer than the read, on a pipe in message mode, gives what
    // fitted; its rest comes with the next read.
  }
  // A count above the size asked is no answer a read can give, and going on
  // by it would take memory past the buffer for input.
  if (done > size) {
    SetLastError(ERROR_READ_FAULT);
    return false;
  }
  count = done;
  return true;
}

bool Write(Handle handle, const char* bytes, std::uint32_t size) {
  const auto file = reinterpret_cast<HANDLE>(handle);
  DWORD done = 0;
  if (!WriteFile(file, bytes, size, &done, nullptr)) return false;
  // A console may count characters rather than bytes, so for it the success
  // of the one call is what counts. A pipe or a file that took fewer bytes
  // (a pipe in PIPE_NOWAIT mode, full) is given the rest, as on POSIX.
  if (done == size || GetFileType(file) == FILE_TYPE_CHAR) return true;
  for (;;) {
    // Taking nothing would take nothing for ever; a count above the bytes
    // given is no answer a write can give.
    if (done == 0 || done > size) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    bytes += done;
    size -= done;
    if (size == 0) return true;
    if (!WriteFile(file, bytes, size, &done, nullptr)) return false;
  }
}

// The callers ask right after the failed call, before any other call can
// change the thread's last error.
std::int32_t LastError() { return static_cast<std::int32_t>(GetLastError()); }

std::uint32_t AnsiCodePage() { return GetACP(); }

std::size_t TextToBytes(std::uint32_t codePage, std::u16string_view text, std::span<char> bytes) {
  MATICE_EXPECTS(bytes.size() >= 4 * text.size());
  if (text.empty()) return 0;
  const int count = WideCharToMultiByte(codePage, 0, reinterpret_cast<LPCWCH>(text.data()),
                                        static_cast<int>(text.size()), bytes.data(),
                                        static_cast<int>(bytes.size()), nullptr, nullptr);
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

std::size_t BytesToText(std::uint32_t codePage, std::span<const char> bytes,
                        std::span<char16_t> text) {
  MATICE_EXPECTS(text.size() >= bytes.size());
  if (bytes.empty()) return 0;
  const int count =
      MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()),
                          reinterpret_cast<LPWSTR>(text.data()), static_cast<int>(text.size()));
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

Module ModuleOfAddress(const void* address, std::span<char16_t> path) {
  MEMORY_BASIC_INFORMATION region{};
  if (VirtualQuery(address, &region, sizeof region) == 0 || region.AllocationBase == nullptr) {
    return {};
  }
  const auto module = static_cast<HMODULE>(region.AllocationBase);
  Module found{.found = true, .loadAddress = reinterpret_cast<std::uintptr_t>(module)};
  if (path.empty()) return found;
  const auto ask = [module](std::span<char16_t> buffer) -> std::size_t {
    return GetModuleFileNameW(module, reinterpret_cast<LPWSTR>(buffer.data()),
                              static_cast<DWORD>(buffer.size()));
  };
  found.pathLength = StoreModulePath(ask, path, LongestPath);
  if (found.pathLength == 0) return {};
  return found;
}

// The context of the place the failure arose: the registers of the failing
// routine just after its call of the check, found by unwinding the report's
// own frames. Where that cannot be done (a 32-bit program has no unwind
// tables to read), the context of the report itself, with the failing
// routine and its callers still below it on the stack.
//
// On x86, RtlCaptureContext gives its caller's caller's registers, which it
// finds through its caller's frame pointer (EBP): this function keeps one.
// Without it EBP holds whatever the code last put there, and a run whose
// EBP held no address crashed in RtlCaptureContext (0xC0000005, exit
// status 5) in place of its report.
[[gnu::optimize("no-omit-frame-pointer")]] void ContextOfPosition(CONTEXT& context,
                                                                  const void* position) {
  RtlCaptureContext(&context);
#ifdef _WIN64
  CONTEXT frame = context;
  const auto wanted = reinterpret_cast<DWORD64>(position);
  for (int frames = 0; frames < 32; ++frames) {
    if (frame.Rip == wanted) {
      context = frame;
      return;
    }
    DWORD64 imageBase = 0;
    PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(frame.Rip, &imageBase, nullptr);
    if (function == nullptr) return;
    void* handlerData = nullptr;
    DWORD64 establisherFrame = 0;
    RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, frame.Rip, function, &frame, &handlerData,
                     &establisherFrame, nullptr);
  }
#else
  static_cast<void>(position);
#endif
}

void AskLastChanceFilter(const void* position) {
  EXCEPTION_RECORD record{};
  record.ExceptionCode = FailureExceptionCode;
  record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
  record.ExceptionAddress = const_cast<void*>(position);
  CONTEXT context{};
  ContextOfPosition(context, position);
  EXCEPTION_POINTERS pointers{&record, &context};
  if (UnhandledExceptionFilter(&pointers) != EXCEPTION_CONTINUE_SEARCH) return;
  // The system takes the failure over: raised with no handler left to take
  // it, it ends the process the system's way.
  SetUnhandledExceptionFilter(nullptr);
  RaiseException(FailureExceptionCode, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  ExitProcess(FailureExceptionCode);
}

void Exit(std::int32_t code) { ExitProcess(static_cast<UINT>(code)); }

void BrokenPromise(const char* condition, const char* file, int line) {
  std::array<char, 512> message{};
  const int length = std::snprintf(message.data(), message.size(), "%s:%d: broken promise: %s\r\n",
                                   file, line, condition);
  DWORD written = 0;
  if (length > 0) {
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), message.data(),
              static_cast<DWORD>(
                  std::min<std::size_t>(static_cast<std::size_t>(length), message.size() - 1)),
              &written, nullptr);
  }
  std::abort();
}

}  // namespace platform
