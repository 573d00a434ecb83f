// Instructions per second of a chip of the emulated hardware whose behaviour
// is the simulator engine's, from go to its stop, next to the same program
// run by the simulator's run driver: the cost of the debug port's checks (a
// hook at every instruction boundary and memory access, the comparators, the
// trace counter) on top of the engine. One 81022 each; the program is a loop
// of ALU work in internal memory, about two million instructions:
//   $40 do #2000,$44   $42 rep #1000   $43 add x0,a   $44 debug
#include <benchmark/benchmark.h>

#include "model/device.h"
#include "sim/chip/sim_chip.h"
#include "sim/core/core_regs.h"
#include "sim/core/memory.h"
#include "sim/engine/engine.h"
#include "zelt/debug_port.h"
#include "zelt/emu_cc_face.h"
#include "core/dev_life.h"

namespace {

const uint32_t program[] = {0x06d087, 0x000043, 0x06e8a3, 0x200040, 0x000200};
constexpr uint32_t START = 0x40;

void BM_SimulatorLoop(benchmark::State& state) {
  sim::dev_init_types();
  int64_t instructions = 0;
  for (auto _ : state) {
    sim::dev_define(0, "81022");
    sim::sim_device& d = *sim::device_inst_table[0]->engine;
    for (uint32_t i = 0; i < sizeof program / sizeof *program; i++)
      sim::sim_mem_write_word(d, sim::SP_P, START + i, program[i]);
    sim::core_write_row(d, sim::CS_PC, START);
    sim::dbg_state* st = sim::dbg_state_table[0];
    st->run_mode = sim::RUN_GO;
    st->run_count = 1;
    st->running = 1;
    sim::cur_device = 0;
    sim::dev_make_current(0);
    while (sim::sim_run_slice()) {
    }
    instructions += d.inst->ictr;
  }
  state.counters["instructions/s"] =
      benchmark::Counter(double(instructions), benchmark::Counter::kIsRate);
  sim::dev_free(0);
}
BENCHMARK(BM_SimulatorLoop)->Unit(benchmark::kMillisecond);

void BM_EmulatedChipLoop(benchmark::State& state) {
  sim::sim_chip_install();
  zelt::emu_chip chip{};
  if (!zelt::emu_chip_init(&chip)) {
    state.SkipWithError("no chip");
    return;
  }
  zelt::emu_chip_attach(&chip, "81022", nullptr, 0);
  int64_t instructions = 0;
  for (auto _ : state) {
    for (uint32_t i = 0; i < sizeof program / sizeof *program; i++)
      zelt::emu_chip_mem_write(&chip, zelt::EMU_SP_P, START + i, program[i]);
    zelt::emu_cc_chip_go(&chip, 0x0af080, START);  // the start pair: jmp START
    while (!chip.debug_mode) zelt::emu_exec_run(&chip, 1 << 20);
    instructions += sim::device_inst_table[sim::sim_chip_device(chip.impl)]->ictr;
  }
  state.counters["instructions/s"] =
      benchmark::Counter(double(instructions), benchmark::Counter::kIsRate);
  zelt::emu_chip_free(&chip);
  zelt::chip_set_maker(nullptr);
}
BENCHMARK(BM_EmulatedChipLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
