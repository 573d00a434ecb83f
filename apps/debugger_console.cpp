// The console hardware debugger, on the emulated Zelt hardware of this
// process.
#include <csignal>

#include "sim/chip/emu_setup.h"

namespace hw {
[[noreturn]] void console_main(int argc, char** argv);
// A start-up that finds no memory ends with status 1 and says so.
void console_guard_start();
}

// (before the static constructors, of the emulated hardware's among them,
// which allocate: where the memory ends there, the start-up says so too)
[[gnu::constructor(101)]] static void guard_static_start() { hw::console_guard_start(); }

int main(int argc, char** argv) {
  // A write beyond the file-size limit then fails like any other write and
  // is reported, and the file being rewritten is cleaned up, instead of the
  // signal ending the session.
  signal(SIGXFSZ, SIG_IGN);
  hw::console_guard_start();
  sim::sim_emulated_hardware_setup();
  hw::console_main(argc, argv);
}
