// Loading a text memory file of 192K words (64K in each of P, X and Y) onto
// the emulated hardware: words per second, reading and writing included.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_device.h"
#include "core/lod.h"
#include "base/session.h"
#include "platform/clock.h"
#include "zelt/emu_board.h"
#include "zelt/port.h"
#include "link/board.h"
#include "model/device.h"
#include "core/dev_life.h"

namespace {

constexpr uint32_t WORDS = 0x10000;
// A file as a tool chain writes it: eight words to a line.
std::string write_file() {
  char path[] = "/tmp/benchlodXXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) abort();
  FILE* f = fdopen(fd, "w");
  for (const char* space : {"P", "X", "Y"}) {
    fprintf(f, "_DATA %s 0000\n", space);
    for (uint32_t a = 0; a < WORDS; a++) fprintf(f, "%06X%c", (a * 2654435761u) & 0xffffff, a % 8 == 7 ? '\n' : ' ');
  }
  fprintf(f, "_END 0000\n");
  fclose(f);
  return path;
}

void BM_lod_load_192k(benchmark::State& state) {
  bench::device_up();
  std::string path = write_file();
  for (auto _ : state)
    if (hw::lod_load_memory(0, path.c_str()) != 1) state.SkipWithError("load failed");
  state.counters["words/s"] =
      benchmark::Counter(3.0 * WORDS * double(state.iterations()), benchmark::Counter::kIsRate);
  unlink(path.c_str());
  hw::dev_free(0);
}
BENCHMARK(BM_lod_load_192k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
