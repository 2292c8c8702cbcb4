#ifndef MATICE_FAILURE_EXCEPTION_ROUTE_H
#define MATICE_FAILURE_EXCEPTION_ROUTE_H

#include <cstdint>

// The route by which failures travel to the top of the run as exceptions.
// It is set up at the end of start-up and removed when the run ends; outside
// it a failure ends the run with a run-time error instead.
void SetUpExceptionRoute();
void RemoveExceptionRoute();

// Raises the failure of a checked statement with its I/O error code. Kept
// out of line, so that a check that finds nothing pending costs a test and
// a return.
[[noreturn, gnu::noinline, gnu::cold]] void RaiseInOutError(std::int32_t code,
                                                            const void* position);

// Reports memory that ran out at `position`: the one EOutOfMemory while the
// route is set up, run-time error 203 otherwise.
[[noreturn]] void RaiseOutOfMemory(const void* position);

#endif
