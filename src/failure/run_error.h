#ifndef MATICE_FAILURE_RUN_ERROR_H
#define MATICE_FAILURE_RUN_ERROR_H

#include <cstdint>

// Ends the run with a run-time error: the report "Runtime error NNN at
// XXXXXXXX" on standard output and the error number as exit code. For
// failures while no exception route is set up.
[[noreturn]] void RaiseRunError(std::int32_t number, const void* address);

// Writes the report of a pending run-time error, if there is one, and
// clears it. The first step of ending a run.
void WritePendingRunError();

#endif
