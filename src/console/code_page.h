#ifndef MATICE_CONSOLE_CODE_PAGE_H
#define MATICE_CONSOLE_CODE_PAGE_H

#include <cstdint>

// The code page of the bytes on the standard streams: the system's ANSI code
// page, asked once at start-up.
extern std::uint32_t StreamCodePage;

// Asks the system for the stream code page.
void TakeStreamCodePage();

#endif
