// Instructions per second of a chip of the emulated hardware whose behaviour
// is the simulator engine's, from go to its stop, next to the same program
// run by the simulator's run driver: the cost of the debug port's checks (a
// hook at every instruction boundary and memory access, the comparators, the
// trace counter) on top of the engine. One 81022 each; the program is a loop
// of ALU work in internal memory, about two million instructions:
//   $40 do #2000,$44   $42 rep #1000   $43 add x0,a   $44 debug
// x86 instructions per DSP instruction of either loop, which a busy machine
// does not move: bench/chip_ipc runs both under callgrind (this program with
// --once sim|chip runs the loop once and ends).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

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

// The simulator's device 0 loaded with the program, going.
sim::sim_device& simulator_ready() {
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
  return d;
}

// The run to the debug instruction (callgrind collects inside these two).
__attribute__((noinline)) void chip_ipc_simulator_run() {
  while (sim::sim_run_slice()) {
  }
}

void chip_ready(zelt::emu_chip& chip) {
  for (uint32_t i = 0; i < sizeof program / sizeof *program; i++)
    zelt::emu_chip_mem_write(&chip, zelt::EMU_SP_P, START + i, program[i]);
  zelt::emu_cc_chip_go(&chip, 0x0af080, START);  // the start pair: jmp START
}

__attribute__((noinline)) void chip_ipc_chip_run(zelt::emu_chip& chip) {
  while (!chip.debug_mode) zelt::emu_exec_run(&chip, 1 << 20);
}

uint32_t chip_instructions(zelt::emu_chip& chip) {
  return sim::device_inst_table[sim::sim_chip_device(chip.impl)]->ictr;
}

void BM_SimulatorLoop(benchmark::State& state) {
  sim::dev_init_types();
  int64_t instructions = 0;
  for (auto _ : state) {
    sim::sim_device& d = simulator_ready();
    chip_ipc_simulator_run();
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
    chip_ready(chip);
    chip_ipc_chip_run(chip);
    instructions += chip_instructions(chip);
  }
  state.counters["instructions/s"] =
      benchmark::Counter(double(instructions), benchmark::Counter::kIsRate);
  zelt::emu_chip_free(&chip);
  zelt::chip_set_maker(nullptr);
}
BENCHMARK(BM_EmulatedChipLoop)->Unit(benchmark::kMillisecond);

// One run of the loop named, for callgrind: its DSP instructions.
int run_once(const char* which) {
  unsigned long instructions;
  if (strcmp(which, "sim") == 0) {
    sim::dev_init_types();
    sim::sim_device& d = simulator_ready();
    chip_ipc_simulator_run();
    instructions = d.inst->ictr;
    sim::dev_free(0);
  } else if (strcmp(which, "chip") == 0) {
    sim::sim_chip_install();
    zelt::emu_chip chip{};
    if (!zelt::emu_chip_init(&chip)) return 1;
    zelt::emu_chip_attach(&chip, "81022", nullptr, 0);
    chip_ready(chip);
    chip_ipc_chip_run(chip);
    instructions = chip_instructions(chip);
    zelt::emu_chip_free(&chip);
  } else {
    fprintf(stderr, "no loop %s\n", which);
    return 2;
  }
  printf("loop %s instructions %lu\n", which, instructions);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "--once") == 0) return run_once(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
