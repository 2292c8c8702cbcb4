// The print path, through the recording fake platform: the cost of the
// program's own work per board, apart from the system calls.

#include <benchmark/benchmark.h>

#include "board/board.h"
#include "console/std_out.h"
#include "fake/platform-fake.h"

namespace {

void PrintBoardInto(benchmark::State& state, platform::HandleKind kind) {
  const auto size = static_cast<std::int32_t>(state.range(0));
  fake::Reset();
  FillBoard(Board, size);
  for (auto _ : state) {
    fake::Reset();
    fake::Fake.output.kind = kind;
    fake::Fake.calls.reserve(static_cast<std::size_t>(size * (size + 1) + 2));
    PrintBoard(Board, size, size);
    FlushHeld(StdOut);
    benchmark::DoNotOptimize(fake::Fake.calls.data());
  }
  state.SetBytesProcessed(state.iterations() * (13 + size * (3 * size + 2)));
}

void PrintIntoPipe(benchmark::State& state) { PrintBoardInto(state, platform::HandleKind::Pipe); }
void PrintOnTerminal(benchmark::State& state) {
  PrintBoardInto(state, platform::HandleKind::Character);
}

BENCHMARK(PrintIntoPipe)->Arg(1)->Arg(7)->Arg(99);
BENCHMARK(PrintOnTerminal)->Arg(1)->Arg(7)->Arg(99);

}  // namespace

BENCHMARK_MAIN();
