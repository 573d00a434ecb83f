// Cost of one session line: stored in the ring and written out, in a plain
// session (standard output) and on a terminal (screen buffers, refresh).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "core/console/console.h"
#include "core/dbg_state.h"
#include "core/fe.h"
#include "core/session.h"
#include "target/device.h"

namespace {

struct bench_device {
  hw::device_inst inst{};
  hw::dbg_state state{};
  bench_device() {
    state.ring = hw::ses_ring_create();
    hw::device_inst_table[0] = &inst;
    hw::dbg_state_table[0] = &state;
    hw::cur_device = 0;
    hw::cur_inst = &inst;
    hw::cur_state = &state;
    hw::ses_last_printing_device = 0;
  }
};

void BM_PlainLine(benchmark::State& st) {
  static bench_device dev;
  int null_in = open("/dev/null", O_RDONLY);
  fflush(stdout);
  int saved = dup(1);
  int null_out = open("/dev/null", O_WRONLY);
  dup2(null_out, 1);
  hw::con_test_plain(null_in);
  for (auto _ : st) hw::fe_print("The current default radix is {hexadecimal}.", 1);
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  close(null_out);
  close(null_in);
}
BENCHMARK(BM_PlainLine);

void BM_TerminalLineWithRefresh(benchmark::State& st) {
  static bench_device dev;
  int null_in = open("/dev/null", O_RDONLY);
  int null_out = open("/dev/null", O_WRONLY);
  hw::con_test_terminal(null_in, null_out, 24, 80);
  for (auto _ : st) {
    // As a command-file line: held output, then the refresh after it.
    hw::fe_screen_hold();
    hw::fe_print("The current default radix is {hexadecimal}.", 1);
    hw::fe_refresh();
  }
  close(null_in);
  close(null_out);
}
BENCHMARK(BM_TerminalLineWithRefresh);

}  // namespace

BENCHMARK_MAIN();
