#ifndef MATICE_FAILURE_END_RUN_H
#define MATICE_FAILURE_END_RUN_H

#include <cstdint>

// Ends every run the program ends itself, normal or not: writes a pending
// run-time error report, removes the exception route, closes the standard
// streams (writing out what standard output holds) and ends the process
// with the exit code.
[[noreturn]] void EndRun(std::int32_t exitCode);

// Ends the run with a run-time error: the report "Runtime error NNN at
// XXXXXXXX" on standard output and the error number as exit code. For
// failures while no exception route is set up.
[[noreturn]] void RaiseRunError(std::int32_t number, const void* address);

#endif
