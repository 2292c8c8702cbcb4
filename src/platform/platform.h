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

// The three standard streams of the process. The values are the POSIX
// descriptors, and they index tables and handles of the streams.
enum class StandardStream : std::int32_t { Input = 0, Output = 1, Error = 2 };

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

// The code of a read that ended inside a message the system cut: a message
// longer than the read, whose rest the system dropped (a datagram or a
// sequenced packet on POSIX). ERROR_MORE_DATA, as Windows says of a message
// that does not fit.
inline constexpr std::int32_t MessageCutCode = 234;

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
// with the code in LastError(). A count above `size` is a failure (30). So
// is a message that does not fit where the system drops its rest (a datagram
// or sequenced-packet socket, 234); where the rest waits for the next read
// (a Windows pipe in message mode), the part that fitted is a read like any
// other. A read that was not ready, or that a signal or a Ctrl+C at a
// Windows console cut short, is made again.
bool Read(Handle handle, char* buffer, std::uint32_t size, std::uint32_t& count);

// Hands `size` bytes to the system; false when the write failed, with the
// code in LastError(). A write may take fewer bytes than it was given, so
// the rest follows in further calls until all are taken; a call that takes
// none, or claims more than it was given, is a failure (29). The one
// exception is a Windows console: there the success of the one call is what
// counts, since some consoles report characters, not bytes, in its count,
// and writing again on that count would write bytes twice.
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

// The module that holds a code address, as ModuleOfAddress finds it.
struct Module {
  bool found = false;              // false when no module holds the address
  std::uintptr_t loadAddress = 0;  // where the module was loaded
  std::size_t pathLength = 0;      // the code units of its path stored
};

// The module that holds a code address: the address it was loaded at, and
// its path as the system reports it, stored in `path`. A path longer than
// `path` keeps its end, where the file name is. With an empty `path` only
// the load address is asked for.
Module ModuleOfAddress(const void* address, std::span<char16_t> path);

// Asks the system's last-chance filter about a failure that nothing caught.
// Returns when the program is to report it itself; otherwise hands the
// failure to the system and never returns.
void AskLastChanceFilter(const void* position);

// Ends the process with the exit code; nothing of the program runs after it.
[[noreturn]] void Exit(std::int32_t code);

// Ends the process at once, with a message on standard error that names a
// promise its caller broke (see MATICE_EXPECTS).
[[noreturn]] void BrokenPromise(const char* condition, const char* file, int line);

}  // namespace platform

// A condition that the caller of a function promises. Where MATICE_ASSERTIONS
// is defined it is checked, and a broken promise ends the process there with
// a message: in the core the unit and memory tests link (matice_core_checked),
// in the POSIX layer the platform tests compile, and in the whole of the
// sanitizer and fuzz builds. The program itself does not check it.
#ifdef MATICE_ASSERTIONS
#define MATICE_EXPECTS(condition) \
  ((condition) ? static_cast<void>(0) : ::platform::BrokenPromise(#condition, __FILE__, __LINE__))
#else
#define MATICE_EXPECTS(condition) static_cast<void>(0)
#endif

#endif
