#ifndef MATICE_CONSOLE_IO_ERROR_H
#define MATICE_CONSOLE_IO_ERROR_H

#include <cstdint>

// The code of the last failed console operation, 0 when none. A failure
// replaces a code already pending; a success leaves it as it was.
//
// It belongs to the thread that runs the console operations, and the program
// runs on one thread only, so it is a plain variable: a thread-local one
// would cost a heap allocation at its first use on Windows, where MinGW
// emulates thread-local storage.
extern std::int32_t PendingIoError;

// Codes the console streams give besides the system's own.
inline constexpr std::int32_t StreamNotOpen = 103;
inline constexpr std::int32_t InputNotOpened = 104;
inline constexpr std::int32_t OutputNotOpened = 105;
inline constexpr std::int32_t InvalidNumber = 106;
inline constexpr std::int32_t ReadBeyondEnd = 100;

// Returns the pending code and clears it.
std::int32_t TakeIoError();

#endif
