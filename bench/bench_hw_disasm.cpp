// Disassembly speed: every one-word opcode of the extended core, in order.
#include <benchmark/benchmark.h>

#include "isa/dis.h"

using namespace hw;

// Runs the disassembler's line routine over the values 0 to 0xFFFFFF, 16,777,216 calls per
// iteration, while the second benchmark makes the same sweep through the class lookup. Both sum
// the results and hand the sum to DoNotOptimize, so that the compiler cannot drop the calls.
static void bench_disassemble_all_opcodes(benchmark::State& state) {
  char text[DIS_TEXT_SIZE];
  uint64_t total = 0;
  for (auto _ : state) {
    for (uint32_t w = 0; w < 0x1000000; ++w) {
      // The second word is fixed, so whatever the call reads there is the same for each opcode.
      uint32_t words[2] = {w, 0x1234};
      total += uint32_t(dis_line_v8(words, text, 0, 0, nullptr));
      benchmark::DoNotOptimize(text);
    }
  }
  benchmark::DoNotOptimize(total);
  state.counters["words/s"] =
      benchmark::Counter(double(state.iterations()) * 0x1000000, benchmark::Counter::kIsRate);
}
BENCHMARK(bench_disassemble_all_opcodes)->Unit(benchmark::kMillisecond)->Iterations(3);

// The class lookup alone, as the simulator's decode stage uses it.
static void bench_class_lookup(benchmark::State& state) {
  uint64_t total = 0;
  for (auto _ : state) {
    for (uint32_t w = 0; w < 0x1000000; ++w) total += dis_class_of_ext(w);
  }
  benchmark::DoNotOptimize(total);
  state.counters["words/s"] =
      benchmark::Counter(double(state.iterations()) * 0x1000000, benchmark::Counter::kIsRate);
}
BENCHMARK(bench_class_lookup)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
