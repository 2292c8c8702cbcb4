// The platform on Linux and other POSIX systems.

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/auxv.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <string>

#include "platform/platform.h"
#include "platform/posix_calls.h"

// The ELF header of the executable, placed by the linker at its load address.
extern "C" const char __ehdr_start;  // NOLINT(bugprone-reserved-identifier): the linker's name

namespace platform {
namespace {

thread_local std::int32_t LastErrorCode = 0;

// errno values and the Windows codes they stand for.
struct ErrnoCode {
  int errnoValue;
  std::int32_t code;
};

constexpr std::array<ErrnoCode, 11> ErrnoCodes{{
    {ENOENT, 2},    // ERROR_FILE_NOT_FOUND
    {EMFILE, 4},    // ERROR_TOO_MANY_OPEN_FILES
    {ENFILE, 4},    //
    {EACCES, 5},    // ERROR_ACCESS_DENIED
    {EPERM, 5},     //
    {EBADF, 6},     // ERROR_INVALID_HANDLE
    {EISDIR, 1},    // ERROR_INVALID_FUNCTION: what a read of a directory gives
    {EINVAL, 87},   // ERROR_INVALID_PARAMETER
    {ENOSPC, 112},  // ERROR_DISK_FULL
    {EFBIG, 112},   //
    {EPIPE, 232},   // ERROR_NO_DATA: the pipe is being closed
}};

// Every other errno: ERROR_GEN_FAILURE, "a device attached to the system is
// not functioning".
constexpr std::int32_t OtherErrorCode = 31;

// A write that took none of the bytes it was given, or claims more than it
// was given: ERROR_WRITE_FAULT, "the system cannot write to the specified
// device".
constexpr std::int32_t WriteFaultCode = 29;

// A read that claims more bytes than it was asked for: ERROR_READ_FAULT,
// "the system cannot read from the specified device".
constexpr std::int32_t ReadFaultCode = 30;

// Standard input when it is a socket, or when the system could not say
// whether it is one: it is read with recvmsg, which says when a message did
// not fit and the system cut it (a datagram or a sequenced packet; the bytes
// of a stream socket are never cut). -1 when it is no socket. Found each
// time the handle is asked for.
Handle SocketInput = -1;

void RecordErrno() {
  const int failure = errno;
  const auto* entry =
      std::find_if(ErrnoCodes.begin(), ErrnoCodes.end(),
                   [failure](const ErrnoCode& row) { return row.errnoValue == failure; });
  LastErrorCode = entry == ErrnoCodes.end() ? OtherErrorCode : entry->code;
}

// Whether the descriptor is a socket, or may be one: recvmsg reads any
// socket, so a socket of every kind is read through it, and where the
// system cannot say what the descriptor is, recvmsg is tried first.
bool MayBeSocket(int descriptor) {
  struct stat status;
  return calls::fstat(descriptor, status) != 0 || S_ISSOCK(status.st_mode);
}

// Reads one message, as read() does, and says whether the system cut it.
ssize_t ReadMessage(int descriptor, char* buffer, std::uint32_t size, bool& cut) {
  iovec piece{buffer, size};
  msghdr message{};
  message.msg_iov = &piece;
  message.msg_iovlen = 1;
  const ssize_t result = calls::recvmsg(descriptor, message);
  cut = result >= 0 && (message.msg_flags & MSG_TRUNC) != 0;
  return result;
}

// One read of the input, through recvmsg where it may be a socket.
ssize_t ReadOnce(int descriptor, char* buffer, std::uint32_t size, bool& cut) {
  if (descriptor == SocketInput) {
    const ssize_t result = ReadMessage(descriptor, buffer, size, cut);
    if (result >= 0 || errno != ENOTSOCK) return result;
    SocketInput = -1;
  }
  return calls::read(descriptor, buffer, size);
}

// Waits until a descriptor is ready for `events`, as a read or a write of
// one that blocks waits in the call itself. EAGAIN comes of a descriptor
// that does not block (O_NONBLOCK), which a parent, or a sibling that shares
// the pipe or the terminal, may switch on and off at any moment, so what the
// flag says by now tells nothing of the call that failed; a socket's time
// limit gives it too, and is waited past. False when the wait failed, with
// its errno.
bool WaitUntilReady(int descriptor, short events) {
  pollfd ready{descriptor, events, 0};
  int result;
  do {
    result = calls::poll(ready, -1);
  } while (result < 0 && errno == EINTR);
  return result >= 0;
}

// Whether a call that failed is made again: one that a signal interrupted,
// and one that would have had to wait, once the descriptor is ready.
// (EWOULDBLOCK is EAGAIN on Linux.)
bool Again(int descriptor, short events) {
  if (errno == EINTR) return true;
  return errno == EAGAIN && WaitUntilReady(descriptor, events);
}

// Whether the text ends with `part`. (The view's own ends_with cuts with a
// substr that can throw, which would bring the C++ exception run-time into
// the program.)
bool EndsWith(std::string_view text, std::string_view part) {
  return text.size() >= part.size() &&
         std::char_traits<char>::compare(text.data() + text.size() - part.size(), part.data(),
                                         part.size()) == 0;
}

// Room for a path as the kernel hands one over, and its terminator.
constexpr std::size_t PathRoom = 4096;

// Whether a path names an entry of /proc itself: its folder lies in /proc,
// which holds no program's file but links to them, for a descriptor
// (/dev/fd/N, /proc/self/fd/N, /proc/PID/task/TID/fd/N) or for a process's
// executable (/proc/PID/exe), however the path spells them. The name of such
// an entry is a number or "exe", not the program's.
bool NamesAnEntryOfProc(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view folder = slash == std::string_view::npos ? "."
                                  : slash == 0                    ? "/"
                                               : std::string_view(path.data(), slash);
  static std::array<char, PathRoom> terminated;
  if (folder.size() >= terminated.size()) return false;
  std::copy(folder.begin(), folder.end(), terminated.begin());
  terminated[folder.size()] = '\0';
  struct statfs status;
  return calls::statfs(terminated.data(), status) == 0 && status.f_type == PROC_SUPER_MAGIC;
}

// What /proc says the program's file is, whole: " (deleted)" after it, as
// /proc shows a file that is gone, is taken off only when the file really is
// gone (no name links to it), since a file may be named so.
std::string_view FileOfTheProgram() {
  static std::array<char, PathRoom> linked;
  const ssize_t length = calls::readlink("/proc/self/exe", linked.data(), linked.size());
  if (length <= 0 || static_cast<std::size_t>(length) == linked.size()) return {};
  std::string_view file(linked.data(), static_cast<std::size_t>(length));
  constexpr std::string_view Deleted = " (deleted)";
  struct stat status;
  if (EndsWith(file, Deleted) && calls::stat("/proc/self/exe", status) == 0 &&
      status.st_nlink == 0) {
    file.remove_suffix(Deleted.size());
  }
  return file;
}

// The path the program was started by, as the kernel handed it over: that
// needs no /proc, and it still names the file after the file has been
// deleted. A program started through an entry of /proc (a descriptor, or
// another process's executable) is named by the file that /proc says it
// stands for, where /proc can tell it.
std::string_view StartedPath() {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the kernel's vector gives it as a number
  const auto* started = reinterpret_cast<const char*>(calls::getauxval(AT_EXECFN));
  const std::string_view path = started == nullptr ? std::string_view() : started;
  if (!NamesAnEntryOfProc(path)) return path;
  const std::string_view file = FileOfTheProgram();
  return file.empty() ? path : file;
}

}  // namespace

const char16_t PathSeparator = u'/';

// A write to a pipe whose reader has gone, or past the file-size limit, must
// fail like any write instead of ending the process. Ignoring the signals
// can be refused (a sandbox that filters the calls that change a signal's
// action); blocking them serves too, since a write whose signal is blocked
// fails with its error as well.
void PrepareProcess() {
  sigset_t refused;
  sigemptyset(&refused);
  for (const int number : {SIGPIPE, SIGXFSZ}) {
    if (calls::signal(number, SIG_IGN) == SIG_ERR) sigaddset(&refused, number);
  }
  if (sigisemptyset(&refused) == 0) sigprocmask(SIG_BLOCK, &refused, nullptr);
}

bool StandardHandle(StandardStream stream, Handle& handle) {
  const int descriptor = static_cast<int>(stream);
  if (calls::fcntl(descriptor, F_GETFD) == -1) return false;
  if (stream == StandardStream::Input) SocketInput = MayBeSocket(descriptor) ? descriptor : -1;
  handle = descriptor;
  return true;
}

HandleKind KindOfHandle(Handle handle) {
  struct stat status;
  if (calls::fstat(static_cast<int>(handle), status) != 0) return HandleKind::Unknown;
  if (S_ISCHR(status.st_mode)) return HandleKind::Character;
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return HandleKind::Pipe;
  return HandleKind::Disk;
}

void CloseHandle(Handle handle) { calls::close(static_cast<int>(handle)); }

bool Read(Handle handle, char* buffer, std::uint32_t size, std::uint32_t& count) {
  const int descriptor = static_cast<int>(handle);
  bool cut = false;
  ssize_t result;
  do {
    result = ReadOnce(descriptor, buffer, size, cut);
  } while (result < 0 && Again(descriptor, POLLIN));
  if (result < 0) {
    RecordErrno();
    return false;
  }
  // The rest of a cut message is gone: what came of it is no whole answer.
  if (cut) {
    LastErrorCode = MessageCutCode;
    return false;
  }
  // A count above the size asked is no answer a read can give (a wrapper or
  // a fault injector can), and going on by it would take memory past the
  // buffer for input.
  if (static_cast<std::size_t>(result) > size) {
    LastErrorCode = ReadFaultCode;
    return false;
  }
  count = static_cast<std::uint32_t>(result);
  return true;
}

bool Write(Handle handle, const char* bytes, std::uint32_t size) {
  // A write may take fewer bytes than it was given; the rest follows in
  // further calls, so that a write-out is all or nothing.
  const int descriptor = static_cast<int>(handle);
  while (size > 0) {
    const ssize_t result = calls::write(descriptor, bytes, size);
    if (result < 0) {
      if (Again(descriptor, POLLOUT)) continue;
      RecordErrno();
      return false;
    }
    // Taking nothing would take nothing for ever; a count above the bytes
    // given is no answer a write can give (a wrapper or a fault injector
    // can), and going on by it would hand over memory past them.
    if (result == 0 || static_cast<std::size_t>(result) > size) {
      LastErrorCode = WriteFaultCode;
      return false;
    }
    bytes += result;
    size -= static_cast<std::uint32_t>(result);
  }
  return true;
}

std::int32_t LastError() { return LastErrorCode; }

// POSIX has no code pages: bytes are taken as UTF-8, as file names are,
// and each byte that is no part of valid UTF-8 becomes a code unit that
// valid UTF-16 never holds alone, a low surrogate from U+DC80 to U+DCFF, and
// that byte again on the way back. So every byte comes back as it was, and
// a report can tell a byte that is no character from one that is.
std::uint32_t AnsiCodePage() { return 0; }

namespace {

constexpr char16_t ByteUnit = 0xDC00;  // plus the byte: a byte that is no character

bool IsContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

// The code point of the UTF-8 sequence at the start of `bytes`, and its
// length; length 0 when the first byte begins no valid sequence (a stray
// continuation, a sequence cut short, one that is too long for its code
// point, a surrogate, or a code point beyond U+10FFFF).
struct Decoded {
  char32_t point = 0;
  std::size_t length = 0;
};

Decoded DecodeUtf8(std::span<const char> bytes) {
  const auto byte = [&bytes](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t point = 0;
  unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;   // shorter forms are overlong
    if (lead == 0xED) high = 0x9F;  // U+D800 to U+DFFF are no characters
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return {};
  }
  if (bytes.size() < length || byte(1) < low || byte(1) > high) return {};
  for (std::size_t at = 1; at < length; ++at) {
    if (!IsContinuation(byte(at))) return {};
    point = point << 6 | (byte(at) & 0x3Fu);
  }
  return {point, length};
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::size_t TextToBytes(std::uint32_t, std::u16string_view text, std::span<char> bytes) {
  MATICE_EXPECTS(bytes.size() >= 4 * text.size());
  std::size_t count = 0;
  const auto put = [&](unsigned value) { bytes[count++] = static_cast<char>(value); };
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char16_t unit = text[at];
    if (unit < 0x80) {
      put(unit);
    } else if (unit < 0x800) {
      put(0xC0u | unit >> 6);
      put(0x80u | (unit & 0x3Fu));
    } else if (IsHighSurrogate(unit) && at + 1 < text.size() && IsLowSurrogate(text[at + 1])) {
      const char32_t point = 0x10000 + ((unit - 0xD800u) << 10 | (text[++at] - 0xDC00u));
      put(0xF0u | point >> 18);
      put(0x80u | (point >> 12 & 0x3Fu));
      put(0x80u | (point >> 6 & 0x3Fu));
      put(0x80u | (point & 0x3Fu));
    } else if (unit >= ByteUnit + 0x80 && unit <= ByteUnit + 0xFF) {
      put(unit - ByteUnit);
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      put('?');
    } else {
      put(0xE0u | unit >> 12);
      put(0x80u | (unit >> 6 & 0x3Fu));
      put(0x80u | (unit & 0x3Fu));
    }
  }
  return count;
}

std::size_t BytesToText(std::uint32_t, std::span<const char> bytes, std::span<char16_t> text) {
  MATICE_EXPECTS(text.size() >= bytes.size());
  std::size_t count = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    const Decoded decoded = DecodeUtf8(bytes.subspan(at));
    if (decoded.length == 0) {
      text[count++] = static_cast<char16_t>(ByteUnit + static_cast<unsigned char>(bytes[at++]));
    } else if (decoded.point < 0x10000) {
      text[count++] = static_cast<char16_t>(decoded.point);
      at += decoded.length;
    } else {
      text[count++] = static_cast<char16_t>(0xD800 + ((decoded.point - 0x10000) >> 10));
      text[count++] = static_cast<char16_t>(0xDC00 + ((decoded.point - 0x10000) & 0x3FF));
      at += decoded.length;
    }
  }
  return count;
}

Module ModuleOfAddress(const void*, std::span<char16_t> path) {
  // The program is a single executable file, so every code address lies in
  // it, and its ELF header marks where it was loaded.
  Module module{.found = true, .loadAddress = reinterpret_cast<std::uintptr_t>(&__ehdr_start)};
  const std::string_view name = StartedPath();
  const std::size_t kept = std::min(name.size(), path.size());
  module.pathLength = BytesToText(0, std::span<const char>(name.end() - kept, name.end()), path);
  return module;
}

void AskLastChanceFilter(const void*) {
  // There is no last-chance filter here: the program always reports.
}

void Exit(std::int32_t code) { calls::exit(code); }

// Written a piece at a time, without the C library's formatting, whose
// code the program would otherwise carry, and relocate at every start.
void BrokenPromise(const char* condition, const char* file, int line) {
  std::array<char, 12> digits{};
  std::size_t at = digits.size();
  auto rest = static_cast<unsigned>(line);
  do {
    digits[--at] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0 && at > 0);
  const std::string_view pieces[] = {
      file,      ":", std::string_view(&digits[at], digits.size() - at), ": broken promise: ",
      condition, "\n"};
  for (const std::string_view piece : pieces) {
    const ssize_t written = write(2, piece.data(), piece.size());
    static_cast<void>(written);
  }
  // Not abort(): that would bring the C library's stream code in with it.
  __builtin_trap();
}

}  // namespace platform
