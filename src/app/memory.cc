// Memory that runs out ends the run with a report of its own instead of a
// std::bad_alloc that nothing would catch.

#include <cstdlib>
#include <new>

#include "failure/checks.h"

namespace {

[[gnu::always_inline]] inline void* Allocate(std::size_t size, const void* position) {
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  RaiseOutOfMemory(position);
}

}  // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
  return Allocate(size, MATICE_RETURN_ADDRESS());
}

[[gnu::noinline]] void* operator new[](std::size_t size) {
  return Allocate(size, MATICE_RETURN_ADDRESS());
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
