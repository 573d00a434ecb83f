// simulator-gui's start-up: the GUI front end's, without a link, options
// or a device test; device 0 is a simulated device of the default type.
#include "gui/gui.h"
#include "simgui/sim_gui.h"

namespace DSP_NS {

extern const char* gui_sim_default_type;

int sim_main(int argc, char** argv) { sim_startup(argc, argv, "81011"); }

void sim_startup(int argc, char** argv, const char* default_type) {
  gui_sim_default_type = default_type;
  gui_start(argc, argv);
}

}  // namespace DSP_NS
