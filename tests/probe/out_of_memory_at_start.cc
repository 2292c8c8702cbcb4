// The program's own parts, asking for more memory than any system grants
// before the failure reports are set up: what only start-up could do, and
// the program's own start-up never does. It must end with run-time error
// 203 and the place of the request. Built for every system the program is,
// so that the black-box tests can see that ending.

#include <cstddef>
#include <cstdint>
#include <new>

#include "failure/checks.h"

namespace {

// More than half the address space, which no C library grants on a 32-bit
// machine or a 64-bit one (no object may be larger than PTRDIFF_MAX): read
// at run time, so that no compiler sees the request is impossible.
volatile std::size_t Impossible = SIZE_MAX / 2 + 1;

void* volatile Kept = nullptr;

}  // namespace

int main() {
  ConsoleFlag = true;
  Kept = ::operator new(Impossible);
  return 0;
}
