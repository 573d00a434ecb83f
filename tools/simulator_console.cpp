// simulator-console: the console front end in the simulator configuration,
// a test-side program (not one of the deliverables). It starts as the
// simulator does, with device 0 of the simulator's start-up model and no
// link, and runs the simulated devices while it waits for a key or a wait
// command waits, until every device stopped or Ctrl-C; its transcripts and
// benchmarks drive the engine without a window.
#include <csignal>
#include <cstdlib>

#include "sim/engine/engine.h"
#include "sim/prof/prof_report.h"
#include "tools/sim_digest.h"

namespace sim {
[[noreturn]] void console_main(int argc, char** argv);
// A start-up that finds no memory ends with status 1 and says so.
void console_guard_start();
}

// (before the static constructors, which allocate: where the memory ends
// there, the start-up says so too)
[[gnu::constructor(101)]] static void guard_static_start() { sim::console_guard_start(); }

int main(int argc, char** argv) {
  // A write beyond the file-size limit fails like any other write.
  signal(SIGXFSZ, SIG_IGN);
  sim::console_guard_start();
  // Transcripts fix the profiler reports' time and call-graph jitter.
  if (const char* t = getenv("SIM_PROF_TIME"))
    sim::prof_report_fix_time(true, time_t(strtoll(t, nullptr, 10)), uint32_t(strtoul(t, nullptr, 10)));
  // The differential test of the engine's fast paths: SIM_FAST is the mask
  // of those on (0: the clock-by-clock engine), SIM_DIGEST a file that gets
  // the devices' state after every batch of clocks.
  if (const char* f = getenv("SIM_FAST")) sim::sim_fast = uint32_t(strtoul(f, nullptr, 0));
  if (const char* f = getenv("SIM_DIGEST")) {
    FILE* out = fopen(f, "w");
    if (!out) return 1;
    sim::sim_digest_install(out);
  }
  sim::console_main(argc, argv);
}
