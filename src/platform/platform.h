#ifndef MATICE_PLATFORM_PLATFORM_H
#define MATICE_PLATFORM_PLATFORM_H

// The one seam between the program and the operating system. Every call is
// named after what the program asks of the system; one implementation per
// system (platform-posix.cc, platform-win32.cc) is chosen by the build, and the
// tests link a recording fake instead.
//
// Error codes are the Windows ones on every system, so that a code in a report
// means the same wherever the program runs.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace platform {

// An operating-system handle: a descriptor on POSIX, a HANDLE on Windows.
using Handle = std::intptr_t;

// The three standard streams of the process.
enum class StandardStream { Input, Output, Error };

// What a handle refers to, numbered as Windows numbers the file types.
enum class HandleKind : std::int32_t {
  Unknown = 0,    // the system cannot tell; the output side refuses it
  Disk = 1,       // a file (or a directory)
  Character = 2,  // a terminal or another character device
  Pipe = 3,       // a pipe or a socket
};

// The code page that stands for the system's OEM code page (the failure
// report's); the ANSI one comes from AnsiCodePage().
inline constexpr std::uint32_t OemCodePage = 1;

// Windows error codes the program itself names.
inline constexpr std::int32_t ErrorBrokenPipe = 109;

// The character that separates directories in a module's path.
extern const char16_t PathSeparator;

// Prepares the process before the run's own logic: on POSIX a write to a
// pipe whose reader has gone, or past the file-size limit, must fail like
// any write instead of ending the process.
void PrepareProcess();

// The handle of a standard stream; false when the process has none.
bool StandardHandle(StandardStream stream, Handle& handle);

// What the handle refers to.
HandleKind KindOfHandle(Handle handle);

// Gives the handle back to the system.
void CloseHandle(Handle handle);

// Reads at most `size` bytes. True with `count` 0 at the end of the input
// (a pipe whose writer has gone counts as that); false when the read failed,
// with the code in LastError().
bool Read(Handle handle, char* buffer, std::uint32_t size, std::uint32_t& count);

// Writes all `size` bytes; false when the write failed, with the code in
// LastError().
bool Write(Handle handle, const char* bytes, std::uint32_t size);

// The Windows error code of the last failed call on this thread.
std::int32_t LastError();

// The system's ANSI code page, for the bytes of the standard streams.
std::uint32_t AnsiCodePage();

// Converts UTF-16 text to bytes in a code page. Characters the code page
// lacks become its default character. Returns the number of bytes stored;
// `bytes` must hold four per code unit.
std::size_t TextToBytes(std::uint32_t codePage, std::u16string_view text, std::span<char> bytes);

// Converts bytes in a code page to UTF-16. Returns the number of code units
// stored; `text` must hold one per byte.
std::size_t BytesToText(std::uint32_t codePage, std::span<const char> bytes,
                        std::span<char16_t> text);

// The module that holds a code address: its path as the system reports it
// and the address it was loaded at. False when no module holds it.
bool ModuleOfAddress(const void* address, std::span<char16_t> path, std::size_t& pathLength,
                     std::uintptr_t& loadAddress);

// Asks the system's last-chance filter about a failure that nothing caught.
// Returns when the program is to report it itself; otherwise hands the
// failure to the system and never returns.
void AskLastChanceFilter(const void* position);

// Ends the process with the exit code; nothing of the program runs after it.
[[noreturn]] void Exit(std::int32_t code);

}  // namespace platform

#endif
