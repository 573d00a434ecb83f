// Instructions per second of a chip of the emulated hardware whose behaviour
// is the simulator engine's, from go to its stop, next to the same program
// run by the simulator's run driver: the cost of the debug port's checks (a
// hook at every instruction boundary and memory access, the comparators, the
// trace counter) on top of the engine. One 81022 each; the program (the
// benchmark's argument) is a loop of ALU work in internal memory, about two
// million instructions:
//   $40 do #2000,$44   $42 rep #1000   $43 add x0,a   $44 debug
// or the do-loop FIR, 16 passes of its inner loop of $fff (a REP of seven
// multiply-accumulates with their moves, whose passes run in a row):
//   $40-$47 the pointers   $48 do #$10,$53   $4a do #$fff,$52
//   $4c move x:(r1)+,x0   $4d move x0,x:(r0)   $4e clr a x:(r0)+,x0 y:(r4)+,y0
//   $4f rep #7   $50 mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0   $51 macr x0,y0,a (r0)-
//   $52 move a,y:(r5)+   $53 nop   $54 debug
// x86 instructions per DSP instruction of either loop, which a busy machine
// does not move: bench/chip_ipc runs both under callgrind (this program with
// --once sim|chip, or sim-fir|chip-fir, runs the loop once and ends).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "model/device.h"
#include "sim/chip/sim_chip.h"
#include "sim/core/core_regs.h"
#include "sim/core/memory.h"
#include "sim/engine/engine.h"
#include "zelt/debug_port.h"
#include "zelt/emu_cc_face.h"
#include "core/dev_life.h"

namespace {

struct loop_program {
  const char* name;
  std::vector<uint32_t> words;
};
const loop_program programs[] = {
    {"alu", {0x06d087, 0x000043, 0x06e8a3, 0x200040, 0x000200}},
    {"fir", {0x300000, 0x0507a0, 0x340000, 0x0507a4, 0x318000, 0x051fa1, 0x358000, 0x051fa5, 0x061080,
             0x000052, 0x06ff8f, 0x000051, 0x44d900, 0x446000, 0xf09813, 0x0607a0, 0xf098d2, 0x2050d3,
             0x5e5d00, 0x000000, 0x000200}},
};
constexpr uint32_t START = 0x40;

// The simulator's device 0 loaded with the program, going.
sim::sim_device& simulator_ready(const loop_program& program) {
  sim::dev_define(0, "81022");
  sim::sim_device& d = *sim::device_inst_table[0]->engine;
  for (uint32_t i = 0; i < program.words.size(); i++)
    sim::sim_mem_write_word(d, sim::SP_P, START + i, program.words[i]);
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

void chip_ready(zelt::emu_chip& chip, const loop_program& program) {
  for (uint32_t i = 0; i < program.words.size(); i++)
    zelt::emu_chip_mem_write(&chip, zelt::EMU_SP_P, START + i, program.words[i]);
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
  const loop_program& program = programs[state.range(0)];
  state.SetLabel(program.name);
  for (auto _ : state) {
    sim::sim_device& d = simulator_ready(program);
    chip_ipc_simulator_run();
    instructions += d.inst->ictr;
  }
  state.counters["instructions/s"] =
      benchmark::Counter(double(instructions), benchmark::Counter::kIsRate);
  sim::dev_free(0);
}
BENCHMARK(BM_SimulatorLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_EmulatedChipLoop(benchmark::State& state) {
  sim::sim_chip_install();
  zelt::emu_chip chip{};
  if (!zelt::emu_chip_init(&chip)) {
    state.SkipWithError("no chip");
    return;
  }
  zelt::emu_chip_attach(&chip, "81022", nullptr, 0);
  const loop_program& program = programs[state.range(0)];
  state.SetLabel(program.name);
  int64_t instructions = 0;
  for (auto _ : state) {
    chip_ready(chip, program);
    chip_ipc_chip_run(chip);
    instructions += chip_instructions(chip);
  }
  state.counters["instructions/s"] =
      benchmark::Counter(double(instructions), benchmark::Counter::kIsRate);
  zelt::emu_chip_free(&chip);
  zelt::chip_set_maker(nullptr);
}
BENCHMARK(BM_EmulatedChipLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One run of the loop named, for callgrind: its DSP instructions.
int run_once(const char* which) {
  unsigned long instructions;
  const bool fir = strstr(which, "-fir") != nullptr;
  const loop_program& program = programs[fir ? 1 : 0];
  if (strcmp(which, "sim") == 0 || strcmp(which, "sim-fir") == 0) {
    sim::dev_init_types();
    sim::sim_device& d = simulator_ready(program);
    chip_ipc_simulator_run();
    instructions = d.inst->ictr;
    sim::dev_free(0);
  } else if (strcmp(which, "chip") == 0 || strcmp(which, "chip-fir") == 0) {
    sim::sim_chip_install();
    zelt::emu_chip chip{};
    if (!zelt::emu_chip_init(&chip)) return 1;
    zelt::emu_chip_attach(&chip, "81022", nullptr, 0);
    chip_ready(chip, program);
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
