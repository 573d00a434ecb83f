// Loading a saved session state of an 81022 (every word of its memory
// blocks, about 657K) onto the emulated hardware: the check of the file, then
// the load.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_device.h"
#include "core/state_file.h"
#include "model/access.h"
#include "model/devtype.h"
#include "model/target.h"
#include "core/dev_life.h"

namespace {

void BM_state_load_81022(benchmark::State& state) {
  bench::device_up();
  // Words that are not all zero, so that the file is as long as a real one.
  for (uint32_t a = 0; a < 0x1000; a++) {
    uint32_t w = (a * 2654435761u) & 0xffffff;
    hw::tgt_write(0, hw::SP_X, a, 1, &w);
  }
  char path[] = "/tmp/benchstateXXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) abort();
  close(fd);
  if (hw::state_save(path) != 0) abort();
  for (auto _ : state)
    if (hw::state_read(path) != 0) state.SkipWithError("load failed");
  unlink(path);
  hw::dev_free(0);
}
BENCHMARK(BM_state_load_81022)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
