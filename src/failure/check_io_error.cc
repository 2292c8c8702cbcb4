/*
 * Raises a pending I/O code at the caller's return address.
 */
#include "failure/check_io_error.h"

#include "console/io_error.h"
#include "failure/exception_route.h"

void CheckIoError() {
  if (PendingIoError == 0) return;
  RaiseInOutError(TakeIoError(), __builtin_return_address(0));
}
