#include "board/read_size.h"

#include "board/board.h"
#include "console/io_error.h"
#include "console/std_in.h"
#include "console/std_out.h"
#include "failure/checks.h"

namespace {

// Attempts in a row whose input could not be read at all before the dialogue
// gives up on standard input.
constexpr int MaxFailedReads = 3;

bool InRange(std::int32_t size) { return size >= 1 && size <= LargestBoardSize; }

// Skips what is left of a line broken by a failed read: it is no answer.
// False when the skip failed in turn before the line's end, which the next
// attempt then skips on to.
bool SkipBrokenLine() {
  if (!LineBegun(StdIn)) return true;
  SkipLine(StdIn);
  return !LastReadFailed(StdIn);
}

}  // namespace

void ReadSize(std::int32_t& size, std::u16string_view prompt) {
  int failedReads = 0;
  for (;;) {
    // Once the input has ended no answer can come: asking again would
    // repeat the prompt for ever.
    if (AtEndOfInput(StdIn)) RaiseIoError(ReadBeyondEnd);

    WriteText(StdOut, prompt);
    FlushAfterWrite(StdOut);
    CheckIoError();

    if (SkipBrokenLine()) {
      size = ReadInteger(StdIn);
      // The rest of the line is skipped, also when a read failed after some
      // of the line had been taken: the line is broken, and its rest is no
      // answer. Only when a read failed before anything of the line was
      // taken has the line not come yet: skipping it then would take the
      // user's next answer and throw it away.
      const bool readFailed = LastReadFailed(StdIn);
      if (!readFailed || LineBegun(StdIn)) SkipLine(StdIn);
    }
    const std::int32_t code = TakeIoError();
    const std::int32_t readError = TakeReadError(StdIn);
    if (code == 0 && InRange(size)) return;

    // A line read in full, a wrong answer too, starts the count again. When
    // the count ends the run, the report names what the input gave, not a
    // token that a failed read cut short.
    failedReads = readError != 0 ? failedReads + 1 : 0;
    if (failedReads == MaxFailedReads) RaiseIoError(readError);
  }
}
