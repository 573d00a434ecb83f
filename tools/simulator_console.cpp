// simulator-console: the console front end in the simulator configuration,
// a test-side program (not one of the deliverables). It starts as the
// simulator does, with device 0 of the simulator's start-up model and no
// link, and runs the simulated devices while it waits for a key or a wait
// command waits, until every device stopped or Ctrl-C; its transcripts and
// benchmarks drive the engine until the GUI simulator exists.
#include <csignal>

namespace sim {
[[noreturn]] void console_main(int argc, char** argv);
}

int main(int argc, char** argv) {
  // A write beyond the file-size limit fails like any other write.
  signal(SIGXFSZ, SIG_IGN);
  sim::console_main(argc, argv);
}
