// The platform on Linux and other POSIX systems.

#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <string>

#include "platform/platform.h"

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

// A message longer than the read, whose rest the system has dropped:
// ERROR_MORE_DATA, what Windows says of a message that does not fit.
constexpr std::int32_t CutMessageCode = 234;

// The handle of standard input when it is a socket that delivers messages
// (datagrams or sequenced packets), which a read too small for one cuts;
// -1 otherwise. Found each time the handle is asked for.
Handle MessageInput = -1;

void RecordErrno() {
  const int failure = errno;
  const auto* entry =
      std::find_if(ErrnoCodes.begin(), ErrnoCodes.end(),
                   [failure](const ErrnoCode& row) { return row.errnoValue == failure; });
  LastErrorCode = entry == ErrnoCodes.end() ? OtherErrorCode : entry->code;
}

// Whether reads of the descriptor deliver messages, which a read too small
// for one cuts: a datagram or sequenced-packet socket.
bool DeliversMessages(int descriptor) {
  struct stat status;
  if (fstat(descriptor, &status) != 0 || !S_ISSOCK(status.st_mode)) return false;
  int type = 0;
  socklen_t length = sizeof type;
  return getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type != SOCK_STREAM;
}

// Reads one message, as read() does, and says whether the system cut it.
ssize_t ReadMessage(int descriptor, char* buffer, std::uint32_t size, bool& cut) {
  iovec piece{buffer, size};
  msghdr message{};
  message.msg_iov = &piece;
  message.msg_iovlen = 1;
  const ssize_t result = recvmsg(descriptor, &message, 0);
  cut = result >= 0 && (message.msg_flags & MSG_TRUNC) != 0;
  return result;
}

// Whether the text begins or ends with `part`. (The views' own starts_with
// and ends_with cut with a substr that can throw, which would bring the C++
// exception run-time into the program.)
bool BeginsWith(std::string_view text, std::string_view part) {
  return text.size() >= part.size() &&
         std::char_traits<char>::compare(text.data(), part.data(), part.size()) == 0;
}

bool EndsWith(std::string_view text, std::string_view part) {
  return text.size() >= part.size() &&
         std::char_traits<char>::compare(text.data() + text.size() - part.size(), part.data(),
                                         part.size()) == 0;
}

// Whether a path is a descriptor's, /dev/fd/N, as the kernel names a
// program that was started through a descriptor (fexecve, execveat).
bool IsDescriptorPath(std::string_view path) {
  constexpr std::string_view Prefix = "/dev/fd/";
  if (!BeginsWith(path, Prefix) || path.size() == Prefix.size()) return false;
  path.remove_prefix(Prefix.size());
  return std::all_of(path.begin(), path.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The path the program was started by, as the kernel handed it over: that
// needs no /proc, and it still names the file after the file has been
// deleted. A program started through a descriptor is named by the file that
// the descriptor stood for, where /proc can tell it.
std::string_view StartedPath() {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the kernel's vector gives it as a number
  const auto* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  const std::string_view path = started == nullptr ? std::string_view() : started;
  if (!IsDescriptorPath(path)) return path;
  static std::array<char, 4096> linked;
  const ssize_t length = readlink("/proc/self/exe", linked.data(), linked.size());
  if (length <= 0 || static_cast<std::size_t>(length) == linked.size()) return path;
  std::string_view file(linked.data(), static_cast<std::size_t>(length));
  constexpr std::string_view Deleted = " (deleted)";
  if (EndsWith(file, Deleted)) file.remove_suffix(Deleted.size());
  return file;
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
    if (signal(number, SIG_IGN) == SIG_ERR) sigaddset(&refused, number);
  }
  if (sigisemptyset(&refused) == 0) sigprocmask(SIG_BLOCK, &refused, nullptr);
}

bool StandardHandle(StandardStream stream, Handle& handle) {
  const int descriptor = static_cast<int>(stream);
  if (fcntl(descriptor, F_GETFD) == -1) return false;
  if (stream == StandardStream::Input) {
    MessageInput = DeliversMessages(descriptor) ? descriptor : -1;
  }
  handle = descriptor;
  return true;
}

HandleKind KindOfHandle(Handle handle) {
  struct stat status;
  if (fstat(static_cast<int>(handle), &status) != 0) return HandleKind::Unknown;
  if (S_ISCHR(status.st_mode)) return HandleKind::Character;
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return HandleKind::Pipe;
  return HandleKind::Disk;
}

void CloseHandle(Handle handle) { close(static_cast<int>(handle)); }

bool Read(Handle handle, char* buffer, std::uint32_t size, std::uint32_t& count) {
  const int descriptor = static_cast<int>(handle);
  bool cut = false;
  ssize_t result;
  do {
    result = handle == MessageInput ? ReadMessage(descriptor, buffer, size, cut)
                                    : read(descriptor, buffer, size);
  } while (result < 0 && errno == EINTR);
  if (result < 0) {
    RecordErrno();
    return false;
  }
  // The rest of a cut message is gone: what came of it is no whole answer.
  if (cut) {
    LastErrorCode = CutMessageCode;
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
  while (size > 0) {
    const ssize_t result = write(static_cast<int>(handle), bytes, size);
    if (result < 0) {
      if (errno == EINTR) continue;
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

// POSIX has no code pages. Bytes and the code units 0 to 255 correspond one
// to one, so the program's ASCII texts pass unchanged and so do the bytes of
// a file name; any other code unit becomes '?'.
std::uint32_t AnsiCodePage() { return 0; }

std::size_t TextToBytes(std::uint32_t, std::u16string_view text, std::span<char> bytes) {
  std::size_t count = 0;
  MATICE_EXPECTS(bytes.size() >= 4 * text.size());
  for (const char16_t unit : text) {
    bytes[count++] = unit <= 0xFF ? static_cast<char>(unit) : '?';
  }
  return count;
}

std::size_t BytesToText(std::uint32_t, std::span<const char> bytes, std::span<char16_t> text) {
  MATICE_EXPECTS(text.size() >= bytes.size());
  std::size_t count = 0;
  for (const char byte : bytes) text[count++] = static_cast<unsigned char>(byte);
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

void Exit(std::int32_t code) { _exit(code); }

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
