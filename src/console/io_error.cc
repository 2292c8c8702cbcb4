/*
 * Holds one pending error code, which taking resets to 0.
 */
#include "console/io_error.h"

std::int32_t PendingIoError = 0;

std::int32_t TakeIoError() {
  const std::int32_t code = PendingIoError;
  PendingIoError = 0;
  return code;
}
