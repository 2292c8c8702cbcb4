/*
 * Assigns the program's globals their starting values, then removes the exception route;
 * fake::Reset and the seam fuzzer call it so that no run sees an earlier one's state.
 */
#include "fake/program_state.h"

#include "board/board.h"
#include "console/code_page.h"
#include "console/io_error.h"
#include "console/std_in.h"
#include "console/std_out.h"
#include "failure/checks.h"
#include "failure/exceptions.h"

namespace fake {

void ResetProgramState() {
  ConsoleFlag = true;
  Board = {};
  BoardSize = 0;
  StdIn = InputStream{};
  StdOut = OutputStream{platform::StandardStream::Output};
  StdErr = OutputStream{platform::StandardStream::Error};
  PendingIoError = 0;
  StreamCodePage = 0;
  RemoveExceptionRoute();
}

}  // namespace fake
