#include "failure/exception_route.h"

#include <optional>

#include "failure/exceptions.h"
#include "failure/run_error.h"

namespace {

constexpr std::int32_t OutOfMemoryRunError = 203;

// The failure raised for memory that runs out is made before it can be
// needed, so that raising and reporting it asks for no memory.
EOutOfMemory* OutOfMemory = nullptr;

}  // namespace

void SetUpExceptionRoute() {
  static EOutOfMemory instance;
  OutOfMemory = &instance;
}

void RemoveExceptionRoute() { OutOfMemory = nullptr; }

void RaiseInOutError(std::int32_t code, const void* position) {
  // A failed check ends the run. The one check that can fail while a failure
  // is being reported comes after that report's text is built, and that
  // report is then given up; so one object serves every check.
  static std::optional<EInOutError> failure;
  failure.emplace(code);
  failure->RaiseAt(position);
}

void RaiseOutOfMemory(const void* position) {
  if (OutOfMemory == nullptr) RaiseRunError(OutOfMemoryRunError, position);
  OutOfMemory->RaiseAt(position);
}
