// The program's parts failing a check inside a routine of their own, with a
// top-level exception filter installed, as a debugger or the system's error
// reporting would see the failure: the context the filter is given must be
// that of the failing routine, at the place right after its call of the
// check, which is also the failure's address. The filter says what it saw
// on standard output; the report and exit code 1 follow as always.

#include <windows.h>

#include <cstdio>

#include "console/io_error.h"
#include "failure/checks.h"
#include "failure/exceptions.h"

namespace {

LONG WINAPI SayWhatIsSeen(EXCEPTION_POINTERS* pointers) {
#ifdef _WIN64
  const auto context = static_cast<unsigned long long>(pointers->ContextRecord->Rip);
#else
  const auto context = static_cast<unsigned long long>(pointers->ContextRecord->Eip);
#endif
  const auto address = static_cast<unsigned long long>(
      reinterpret_cast<UINT_PTR>(pointers->ExceptionRecord->ExceptionAddress));
  if (context == address) {
    std::printf("the context is the failing routine's, at the failure\n");
  } else {
    std::printf("the context is at %llx, the failure at %llx\n", context, address);
  }
  std::fflush(stdout);
  return EXCEPTION_EXECUTE_HANDLER;  // the program goes on to report it
}

[[gnu::noinline]] void FailingRoutine() {
  PendingIoError = 5;
  CheckIoError();
}

}  // namespace

int main() {
  ConsoleFlag = true;
  SetUpExceptionRoute();
  SetUnhandledExceptionFilter(SayWhatIsSeen);
  FailingRoutine();
  return 0;
}
