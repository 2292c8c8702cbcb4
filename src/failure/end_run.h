#ifndef MATICE_FAILURE_END_RUN_H
#define MATICE_FAILURE_END_RUN_H

#include <cstdint>

// Ends every run the program ends itself: writes a pending run-time error
// report, closes the standard streams (writing out what standard output
// holds) and ends the process with the exit code.
[[noreturn]] void EndRun(std::int32_t exitCode);

#endif
