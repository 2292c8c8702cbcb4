#ifndef MATICE_FAILURE_CHECKS_H
#define MATICE_FAILURE_CHECKS_H

#include <cstdint>

#include "console/io_error.h"
#include "failure/exceptions.h"

// The checks that end a failed statement or a failed request for memory,
// and the report they end in. A failure is reported where it is found: the
// report runs while the failing routine is still on the stack, and ends the
// process.

// True once the process has started: failure reports go to the console.
extern bool ConsoleFlag;

// The address the current function returns to: the place just after its
// call, which a report shows. On ARM in Thumb state the lowest bit of a
// return address says so and is no part of the address.
#if defined(__thumb__)
#define MATICE_RETURN_ADDRESS()                                                                   \
  reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(                                 \
                                    __builtin_extract_return_addr(__builtin_return_address(0))) & \
                                ~std::uintptr_t{1})
#else
#define MATICE_RETURN_ADDRESS() __builtin_extract_return_addr(__builtin_return_address(0))
#endif

// Ends a checked console statement: when a code is pending, takes it and
// reports an EInOutError at the place the check was called from. Kept out of
// line so that every checked statement has a position of its own.
[[gnu::noinline]] void CheckIoError();

// Ends the run with the code as the failure of a checked statement at the
// caller's place; with code 0 nothing has failed and it returns.
[[gnu::always_inline]] inline void RaiseIoError(std::int32_t code) {
  PendingIoError = code;
  CheckIoError();
}

// Reports memory that ran out at `position`: the one EOutOfMemory while the
// exception route is set up, run-time error 203 otherwise.
[[noreturn]] void RaiseOutOfMemory(const void* position);

// Ends the run for a failure: asks the system's last-chance filter first,
// then writes out what standard output holds, reports the failure on
// standard error and ends with exit code 1. When that write-out fails, its
// own failure is reported instead, so one report is written.
[[noreturn]] void ReportException(const Exception& exception);

#endif
