#ifndef MATICE_PLATFORM_MODULE_PATH_H
#define MATICE_PLATFORM_MODULE_PATH_H

// The path of a module as a system call gives it, kept whole enough to name
// the module's file whatever its length.

#include <algorithm>
#include <cstddef>
#include <span>

namespace platform {

// Asks `ask(buffer)` for a path the way Windows' GetModuleFileNameW answers:
// the number of units stored, 0 on failure, and the buffer's whole size when
// the path was cut to fit. A cut answer is asked again into `longest`, room
// for the longest path the system has. The end of the path, where the file
// name is, goes into `path`; returns the units stored there, 0 on failure.
template <typename Ask>
std::size_t StoreModulePath(Ask ask, std::span<char16_t> path, std::span<char16_t> longest) {
  std::size_t length = ask(path);
  if (length < path.size()) return length;
  length = ask(longest);
  if (length == 0 || length >= longest.size()) return 0;
  const std::size_t kept = std::min(length, path.size());
  std::copy(longest.begin() + static_cast<std::ptrdiff_t>(length - kept),
            longest.begin() + static_cast<std::ptrdiff_t>(length), path.begin());
  return kept;
}

}  // namespace platform

#endif
