// The GUI simulator: up to 32 simulated devices, run in the GUI's event loop.
#include <csignal>

#include "simgui/sim_gui.h"

int main(int argc, char** argv) {
  // A write beyond the file-size limit fails like any other write and is
  // reported, instead of the signal ending the session.
  signal(SIGXFSZ, SIG_IGN);
  return sim::sim_main(argc, argv);
}
