// Clocks per second of a chip of the emulated hardware whose behaviour is the
// simulator engine's, next to the same device run by the simulator's run
// driver: the cost of the debug port's checks (a hook at every instruction
// boundary and memory access, the comparators, the trace counter) on top of
// the engine. One 81022 each, running freely.
#include <benchmark/benchmark.h>

#include "model/device.h"
#include "sim/chip/sim_chip.h"
#include "sim/engine.h"
#include "zelt/emu_cc_face.h"
#include "zelt/emu_exec.h"

namespace {

void BM_SimulatorRun(benchmark::State& state) {
  sim::dev_init_types();
  sim::dev_define(0, "81022");
  sim::dbg_state* st = sim::dbg_state_table[0];
  st->run_mode = sim::RUN_GO;
  st->run_count = 1;
  st->running = 1;
  sim::cur_device = 0;
  sim::dev_make_current(0);
  for (auto _ : state) {
    if (!sim::sim_run_slice()) state.SkipWithError("the run stopped");
  }
  state.counters["clocks/s"] = benchmark::Counter(double(state.iterations()) * sim::SIM_SLICE_CLOCKS,
                                                  benchmark::Counter::kIsRate);
  sim::dev_free(0);
}
BENCHMARK(BM_SimulatorRun)->Unit(benchmark::kMicrosecond);

void BM_EmulatedChipRun(benchmark::State& state) {
  sim::sim_chip_install();
  plat::emu_chip chip{};
  if (!plat::emu_chip_init(&chip)) {
    state.SkipWithError("no chip");
    return;
  }
  plat::emu_chip_attach(&chip, "81022", nullptr, 0);
  plat::emu_cc_chip_go(&chip, 0x0af080, 0);  // jmp 0
  int64_t clocks = 0;
  for (auto _ : state) {
    clocks += plat::emu_exec_run(&chip, sim::SIM_SLICE_CLOCKS);
    if (chip.debug_mode) state.SkipWithError("the chip stopped");
  }
  state.counters["clocks/s"] = benchmark::Counter(double(clocks), benchmark::Counter::kIsRate);
  plat::emu_chip_free(&chip);
  plat::chip_set_maker(nullptr);
}
BENCHMARK(BM_EmulatedChipRun)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
