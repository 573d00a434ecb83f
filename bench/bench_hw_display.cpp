// "display x:0..$ffff" on the emulated hardware, run through the command
// dispatch: memory lines per second (four values to a line).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/bench_device.h"
#include "cmd/cmd.h"
#include "base/session.h"
#include "platform/clock.h"
#include "zelt/emu_board.h"
#include "zelt/port.h"
#include "link/board.h"
#include "model/device.h"
#include "core/dev_life.h"

namespace {

void BM_display_x64k(benchmark::State& state) {
  bench::device_up();
  char fill[] = "change x:0..$ffff $123456";
  hw::cmd_execute(0, fill);
  for (auto _ : state) {
    char line[] = "display x:0..$ffff";
    hw::cmd_execute(0, line);
  }
  // 65536 values at four to a line, and the line of the instruction at pc.
  state.counters["lines/s"] =
      benchmark::Counter(double(0x10000 / 4 + 1) * double(state.iterations()), benchmark::Counter::kIsRate);
  hw::dev_free(0);
}
BENCHMARK(BM_display_x64k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
