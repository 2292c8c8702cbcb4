#ifndef MATICE_FAILURE_CHECK_IO_ERROR_H
#define MATICE_FAILURE_CHECK_IO_ERROR_H

// Ends a checked console statement: when a code is pending, takes it and
// raises an EInOutError at the place the check was called from. Kept out of
// line so that every checked statement has a position of its own.
[[gnu::noinline]] void CheckIoError();

#endif
