// The simulator's status line after a stop: the GUI simulator's front end
// replaces this; the console programs show none.
#include "simgui/prof.h"

namespace DSP_NS {

void sim_status_line() {}

}  // namespace DSP_NS
