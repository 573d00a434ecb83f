// "display x:0..$ffff" on the emulated hardware, run through the command
// dispatch: memory lines per second (four values to a line).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/cmd.h"
#include "core/session.h"
#include "platform/clock.h"
#include "platform/emu_board.h"
#include "platform/port.h"
#include "target/board.h"
#include "target/device.h"

namespace {

plat::clock_source clk{0};

void device_up() {
  plat::clock_inject(&clk);
  plat::port_set_path(plat::PORT_PATH_DIRECT);
  plat::emu_board_power_on();
  hw::hib_nt = 0;
  hw::hib_base = plat::EMU_BOARD_BASE;
  if (hw::hib_init_converter(0) < 0 || hw::hib_set_family(0, 1) < 0) abort();
  hw::dev_init_types();
  if (!hw::ses_shared_ring) hw::ses_shared_ring = hw::ses_ring_create();
  if (hw::dev_define(0, "81022") != 1) abort();
  hw::dev_select(0);
}

void BM_display_x64k(benchmark::State& state) {
  device_up();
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
