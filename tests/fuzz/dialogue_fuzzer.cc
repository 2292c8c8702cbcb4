// Arbitrary bytes as standard input to the whole size dialogue, through the
// fake platform. The dialogue must end; when it returns, the size is odd and
// from 1 to 99 with no code pending; when it cannot, it says the input ended.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "board/board.h"
#include "board/read_size.h"
#include "console/io_error.h"
#include "fake/platform-fake.h"

namespace {

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  fake::Reset();
  // The first byte sets how many bytes each read gives at most, so that
  // tokens and line ends fall across reads in every way.
  const std::size_t piece = data[0] % 128 + 1;
  for (std::size_t at = 1; at < size; at += piece) {
    fake::Feed(std::string(reinterpret_cast<const char*>(data) + at, std::min(piece, size - at)));
  }

  const auto dialogue = [] {
    do {
      ReadSize(BoardSize, u"Zadej rozmer matice: ");
    } while (BoardSize % 2 == 0);
  };
  if (fake::ExitCodeOf(dialogue)) {
    // The input is all there and reads never fail: only its end can stop
    // the dialogue.
    Check(fake::ReportedMessage() == "Read beyond end of file");
    return 0;
  }
  Check(BoardSize >= 1 && BoardSize <= 99 && BoardSize % 2 == 1);
  Check(PendingIoError == 0);
  return 0;
}
