// simulator-gui's own parts: its start-up, the run driver's event in the
// kit's loop, and its menu selectors (its configuration table and dialogs
// are simgui/ too). Everything else of the program is the GUI front end of
// gui/ in the simulator configuration.
#pragma once
#include "base/config.h"
#include "gui/kit/kit.h"
#include "gui/menu.h"

namespace DSP_NS {

// The program's main: sim_startup with the simulator's start-up model.
int sim_main(int argc, char** argv);
// The kit, device 0 of the default type, the banner, the splash with
// argv[1] as the start-up command file, the event loop; then exits. There
// is no link and no option.
[[noreturn]] void sim_startup(int argc, char** argv, const char* default_type);

// The run event's handler: one slice of the engine's run driver
// (sim_run_slice: up to 1000 clocks of every device, one in single-clock
// mode); it posts itself again while the run goes on, and at the stop
// updates every window, shows the prompt and continues a running command
// file. Its data is the main window's status bar, or null. 1.
int sim_gui_run_event(kit::event* e);

// The simulator's selectors, 0..SIM_SELECTORS-1 (null: no selector), and
// what each does (gui/menu.h): no row for the resets the simulator has not
// (81, 83).
constexpr int SIM_SELECTORS = 108;
extern const char* const sim_selector_names[SIM_SELECTORS];
extern const menu_row sim_menu_rows[];
// The profiler log item's chooser callback: "log p PATH"; 1 accepted.
int gui_apply_log_profile(kit::file_chooser* c, const char* path);

}  // namespace DSP_NS
