// The simulation check of kiv (tests/kivsim): generated blocks rewritten by
// kiv in process and run before and after in the engine; blocks per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kivsim_check.h"
#include "kivsim_gen.h"

namespace {

void BM_KivSimCheck(benchmark::State& state) {
  kivsim::block_gen gen(2026);
  std::vector<std::vector<std::string>> blocks;
  for (int i = 0; i < 4000; ++i) blocks.push_back(gen.make());
  kivsim::checker c;
  size_t i = 0;
  long bad = 0;
  for (auto _ : state) {
    const std::vector<std::string>& b = blocks[i % blocks.size()];
    bad += !c.check(b, kivsim::kiv_rewrite(b), i).empty();
    ++i;
  }
  if (bad) state.SkipWithError("a block ran differently after kiv");
  state.counters["blocks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KivSimCheck)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
