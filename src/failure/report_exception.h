#ifndef MATICE_FAILURE_REPORT_EXCEPTION_H
#define MATICE_FAILURE_REPORT_EXCEPTION_H

#include <string_view>

#include "failure/exceptions.h"

// Ends the run for a failure that reached the top of the run: writes out what
// standard output holds, reports the failure on standard error and ends with
// exit code 1. A failure of that write-out is raised in its place.
[[noreturn]] void ReportException(const Exception& exception);

// Reports a failure that reached the top of the run. When the report itself
// fails, that failure is reported in its place, so one report is written.
[[noreturn]] void ReportFailure(const Exception& exception);

#endif
