/*
 * Keeps the ANSI code page that later stream conversions use.
 */
#include "console/code_page.h"

#include "platform/platform.h"

std::uint32_t StreamCodePage = 0;

void TakeStreamCodePage() { StreamCodePage = platform::AnsiCodePage(); }
