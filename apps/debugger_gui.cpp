// The GUI hardware debugger, on the emulated Zelt hardware of this process.
#include <csignal>
#include <cstdio>

#include "gui/gui.h"
#include "sim/chip/sim_chip.h"
#include "zelt/debug_port.h"
#include "zelt/port.h"
#include "zelt/emu_cc_face.h"

int main(int argc, char** argv) {
  // A write beyond the file-size limit fails like any other write and is
  // reported, instead of the signal ending the session.
  signal(SIGXFSZ, SIG_IGN);
  // A running chip goes at full speed while the debugger waits for it,
  // unless the sessions must be deterministic.
  zelt::emu_exec_time_from_env();
  // Every emulated converter's chip is a simulated device of the simulator
  // configuration, made before the emulated board first powers on.
  // The board link's ports and driver requests reach the emulated board.
  zelt::port_install_emulated();
  sim::sim_chip_install();
  if (zelt::emu_cc_tcp_start_from_env() < 0) {
    fputs("Unable to serve the emulated converter on the requested port\n", stdout);
    fflush(stdout);
  }
  hw::gui_start(argc, argv);
}
