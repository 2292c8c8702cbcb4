#ifndef MATICE_CONSOLE_STREAM_BUFFER_H
#define MATICE_CONSOLE_STREAM_BUFFER_H

#include <cstddef>

// The bytes a standard stream holds: input is read at most this many at a
// time, and output to a file or a pipe leaves in pieces of exactly this many.
inline constexpr std::size_t StreamBufferSize = 128;

#endif
