#include "app/run.h"

#include <string_view>

#include "board/board.h"
#include "board/read_size.h"
#include "console/code_page.h"
#include "console/std_in.h"
#include "console/std_out.h"
#include "failure/checks.h"
#include "failure/end_run.h"
#include "failure/exceptions.h"
#include "platform/platform.h"

namespace {

constexpr std::u16string_view Prompt = u"Zadej rozmer matice: ";

}  // namespace

void StartUp() {
  platform::PrepareProcess();
  TakeStreamCodePage();
  SetUpExceptionRoute();
}

void Run() {
  do {
    ReadSize(BoardSize, Prompt);
  } while (BoardSize % 2 == 0);
  FillBoard(Board, BoardSize);
  PrintBoard(Board, BoardSize, BoardSize);

  SkipLine(StdIn);
  CheckIoError();
  // The end of the board leaves only now, after the final line, and as a
  // checked statement, so that losing it is reported.
  FlushHeld(StdOut);
  CheckIoError();
  EndRun(0);
}

void RunProgram() {
  StartUp();
  Run();
}
