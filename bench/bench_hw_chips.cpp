// Commands to a halted chip while other chips run on the real clock, as in
// debugger-console without ZELT_CLOCK=virtual: the running chips run at full
// speed for the time the debugger spends between its polls of the board, so
// what a command costs depends on how that time is shared among them.
// "display dv0 x:0..$3f" with 0, 1, 2 and 7 other chips running; the chips
// run a one-word loop.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "bench/bench_device.h"
#include "cmd/cmd.h"
#include "cmd/entry.h"
#include "zelt/debug_port.h"
#include "core/dev_life.h"

namespace {

// As the console runs a line: on each device it lists.
void run(const char* text) {
  if (!hw::ses_run_command(text, hw::cmd_execute)) abort();
}

void BM_display_while_chips_run(benchmark::State& state) {
  int running = int(state.range(0));
  bench::device_up();
  run("display off");
  char line[64];
  for (int d = 1; d <= running; d++) {
    snprintf(line, sizeof line, "device dv%d cc%d 81022", d, d);
    run(line);
    snprintf(line, sizeof line, "change dv%d p:$100 $0c0100", d);  // jmp $100
    run(line);
  }
  run("device dv0");
  zelt::emu_exec_set_real_time(1);
  if (running) {
    snprintf(line, sizeof line, "go dv1..%d $100", running);
    run(line);
  }
  for (auto _ : state) run("display dv0 x:0..$3f");
  if (running) {
    snprintf(line, sizeof line, "force dv1..%d b", running);
    run(line);
  }
  zelt::emu_exec_set_real_time(0);
  for (int d = running; d >= 0; d--) hw::dev_free(d);
}
BENCHMARK(BM_display_while_chips_run)->Arg(0)->Arg(1)->Arg(2)->Arg(7)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
