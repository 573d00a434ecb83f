// The console hardware debugger, on the emulated Zelt hardware of this
// process.
#include <csignal>

#include "sim/chip/emu_setup.h"

namespace hw {
[[noreturn]] void console_main(int argc, char** argv);
}

int main(int argc, char** argv) {
  // A write beyond the file-size limit then fails like any other write and
  // is reported, and the file being rewritten is cleaned up, instead of the
  // signal ending the session.
  signal(SIGXFSZ, SIG_IGN);
  sim::sim_emulated_hardware_setup();
  hw::console_main(argc, argv);
}
