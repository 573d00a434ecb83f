// Reading 64K words of X memory from the emulated board through board frames:
// words per second, by the board's memory frames directly and through the
// target access layer in the 256-word chunks the bulk commands use.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_device.h"
#include "base/session.h"
#include "platform/clock.h"
#include "zelt/emu_board.h"
#include "zelt/port.h"
#include "model/access.h"
#include "link/board.h"
#include "model/device.h"
#include "core/dev_life.h"

namespace {

constexpr uint32_t WORDS = 0x10000;
constexpr uint32_t CHUNK = 256;
void BM_board_frames_x64k(benchmark::State& state) {
  bench::board_up();
  std::vector<uint32_t> w(WORDS);
  for (auto _ : state) {
    for (uint32_t a = 0; a < WORDS; a += CHUNK)
      if (hw::hib_read_mem(0, hw::HIB_X, a, CHUNK, &w[a]) < 0) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(w.data());
  }
  state.counters["words/s"] =
      benchmark::Counter(double(WORDS) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_board_frames_x64k)->Unit(benchmark::kMillisecond);

void BM_tgt_read_x64k(benchmark::State& state) {
  bench::board_up();
  hw::dev_init_types();
  if (!hw::ses_shared_ring) hw::ses_shared_ring = hw::ses_ring_create();
  if (hw::dev_define(0, "81022") != 1) abort();
  std::vector<uint32_t> w(WORDS);
  for (auto _ : state) {
    for (uint32_t a = 0; a < WORDS; a += CHUNK)
      if (!hw::tgt_read(0, hw::SP_X, a, int(CHUNK), &w[a])) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(w.data());
  }
  state.counters["words/s"] =
      benchmark::Counter(double(WORDS) * double(state.iterations()), benchmark::Counter::kIsRate);
  hw::dev_free(0);
}
BENCHMARK(BM_tgt_read_x64k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
