// The GUI hardware debugger, on the emulated Zelt hardware of this process.
#include <csignal>

#include "gui/gui.h"
#include "sim/chip/emu_setup.h"

int main(int argc, char** argv) {
  // A write beyond the file-size limit fails like any other write and is
  // reported, instead of the signal ending the session.
  signal(SIGXFSZ, SIG_IGN);
  // (within the start-up's guard: a request refused there says so)
  hw::gui_start(argc, argv, [] {
    sim::sim_emulated_hardware_setup();
    // The chips run inside the toolkit's process: they leave it the room
    // the debugger's own runs leave, and their refusals are the session's.
    sim::sim_emulated_hardware_leave_room(hw::GUI_TOOLKIT_ROOM, hw::gui_say_refusal);
  });
}
