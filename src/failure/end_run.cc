#include "failure/end_run.h"

#include "console/std_in.h"
#include "console/std_out.h"
#include "failure/exception_route.h"
#include "failure/run_error.h"
#include "platform/platform.h"

void EndRun(std::int32_t exitCode) {
  WritePendingRunError();
  RemoveExceptionRoute();
  // What the closes leave in PendingIoError is read by nothing.
  CloseInput(StdIn);
  CloseOutput(StdOut);
  CloseOutput(StdErr);
  platform::Exit(exitCode);
}
