// The system calls of the POSIX platform layer, as the C library makes them.

#include "platform/posix_calls.h"

#include <fcntl.h>
#include <sys/auxv.h>
#include <unistd.h>

namespace platform::calls {

// Each call goes straight to the global function of the same name, with no retry and errno left
// for the caller; without the leading :: a wrapper would call itself.
int fcntl(int descriptor, int command) { return ::fcntl(descriptor, command); }

int fstat(int descriptor, struct stat& status) { return ::fstat(descriptor, &status); }

int stat(const char* path, struct stat& status) { return ::stat(path, &status); }

int statfs(const char* path, struct statfs& status) { return ::statfs(path, &status); }

ssize_t read(int descriptor, void* buffer, std::size_t size) {
  return ::read(descriptor, buffer, size);
}

// With flags 0 a cut message returns only the bytes stored; MSG_TRUNC in message.msg_flags tells
// of the cut.
ssize_t recvmsg(int descriptor, msghdr& message) { return ::recvmsg(descriptor, &message, 0); }

ssize_t write(int descriptor, const void* bytes, std::size_t size) {
  return ::write(descriptor, bytes, size);
}

int poll(pollfd& descriptor, int timeout) { return ::poll(&descriptor, 1, timeout); }

int close(int descriptor) { return ::close(descriptor); }

sighandler_t signal(int number, sighandler_t handler) { return ::signal(number, handler); }

unsigned long getauxval(unsigned long type) { return ::getauxval(type); }

// The path stored gets no terminator, and a result equal to `size` may be a cut one.
ssize_t readlink(const char* path, char* buffer, std::size_t size) {
  return ::readlink(path, buffer, size);
}

// Skips atexit handlers and leaves stdio buffers unflushed.
void exit(int code) { _exit(code); }

}  // namespace platform::calls
