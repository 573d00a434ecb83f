// The console hardware debugger, on the emulated Zelt hardware of this
// process.
#include <csignal>
#include <cstdio>

#include "zelt/emu_cc_face.h"
#include "sim/chip/sim_chip.h"
#include "zelt/debug_port.h"
#include "zelt/port.h"

namespace hw {
[[noreturn]] void console_main(int argc, char** argv);
}

int main(int argc, char** argv) {
  // A write beyond the file-size limit then fails like any other write and
  // is reported, and the file being rewritten is cleaned up, instead of the
  // signal ending the session.
  signal(SIGXFSZ, SIG_IGN);
  // A running chip goes at full speed while the debugger waits for it,
  // unless the sessions must be deterministic.
  zelt::emu_exec_time_from_env();
  // The board link's ports and driver requests reach the emulated board.
  zelt::port_install_emulated();
  // Every emulated converter's chip is a simulated device of the simulator
  // configuration, made before the emulated board first powers on.
  sim::sim_chip_install();
  // Tests and demonstrations serve the emulated converters over TCP from
  // this process, so that network texts reach the same chips as the board.
  if (zelt::emu_cc_tcp_start_from_env() < 0) {
    fputs("Unable to serve the emulated converter on the requested port\n", stdout);
    fflush(stdout);
  }
  hw::console_main(argc, argv);
}
