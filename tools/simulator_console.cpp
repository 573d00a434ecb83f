// simulator-console: the console front end in the simulator configuration,
// a test-side program (not one of the deliverables). It starts as the
// simulator does, with device 0 of the simulator's start-up model and no
// link, and runs the simulated devices while it waits for a key or a wait
// command waits, until every device stopped or Ctrl-C; its transcripts and
// benchmarks drive the engine until the GUI simulator exists.
#include <csignal>
#include <cstdlib>

#include "sim/prof/prof_report.h"

namespace sim {
[[noreturn]] void console_main(int argc, char** argv);
}

int main(int argc, char** argv) {
  // A write beyond the file-size limit fails like any other write.
  signal(SIGXFSZ, SIG_IGN);
  // Transcripts fix the profiler reports' time and call-graph jitter.
  if (const char* t = getenv("SIM_PROF_TIME"))
    sim::prof_report_fix_time(true, time_t(strtoll(t, nullptr, 10)), uint32_t(strtoul(t, nullptr, 10)));
  sim::console_main(argc, argv);
}
