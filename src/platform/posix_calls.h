#ifndef MATICE_PLATFORM_POSIX_CALLS_H
#define MATICE_PLATFORM_POSIX_CALLS_H

// The system calls that the POSIX platform layer makes, each as the C
// library offers it. The layer reaches them through here, never directly:
// posix_calls.cc holds the real ones, and the layer's own tests and the seam
// fuzzer link answers of their own in its place. Being functions of the
// program's own, they can be so replaced whatever the compiler, and whatever
// checked variants a fortified C library puts in place of its own functions.

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>

#include <csignal>
#include <cstddef>

namespace platform::calls {

// fcntl() with a command that takes no argument: F_GETFD.
int fcntl(int descriptor, int command);
int fstat(int descriptor, struct stat& status);
int stat(const char* path, struct stat& status);
int statfs(const char* path, struct statfs& status);
ssize_t read(int descriptor, void* buffer, std::size_t size);
ssize_t recvmsg(int descriptor, msghdr& message);
ssize_t write(int descriptor, const void* bytes, std::size_t size);
int poll(pollfd& descriptor, int timeout);
int close(int descriptor);
sighandler_t signal(int number, sighandler_t handler);
unsigned long getauxval(unsigned long type);
ssize_t readlink(const char* path, char* buffer, std::size_t size);
[[noreturn]] void exit(int code);  // _exit(): nothing of the process runs after it

}  // namespace platform::calls

#endif
