// simulator-gui: the simulator configuration of the GUI front end. There
// is no link: device 0 is a simulated device. The run event advances the
// simulated devices in the event loop (simgui/).
#include <cstdio>

#include "cmd/entry.h"
#include "gui/cfg.h"
#include "gui/gui.h"
#include "sim/prof/prof.h"
#include "simgui/sim_gui.h"

namespace DSP_NS {

namespace {

const char* const removals[] = {
    "M_Exec_Break", "M_Exec_Break_SW",  // the hardware's breakpoint dialogs
    "M_Exec_Break", "M_Exec_Break_HW",
    "M_Exec_Reset", "M_Exec_Reset_System",  // the hardware's resets
    "M_Exec_Reset", "M_Exec_Reset_CC",
    nullptr};

}  // namespace

const gui_config gui_cfg = {
    "simulator-gui", "Sim", "81011", "SimState",
    /*device_checks*/ false,
    sim_gui_run_event,
    /*sim_run_driver*/ true,
    /*wait_poll*/ false,
    /*prefs_chain*/ false,
    removals, nullptr, nullptr,
    /*device_line*/ false,
    /*session_device_title*/ true,
    /*sim_breakpoints*/ true,
    /*timed_streams*/ true,
    sim_selector_names, SIM_SELECTORS, sim_menu_rows,
    /*break_words*/ "break",
};

// The model of device 0, as sim_startup gives it.
const char* gui_sim_default_type = nullptr;

int gui_cfg_bring_up(int argc, char** argv, const char** startup_file) {
  *startup_file = argc >= 2 ? argv[1] : nullptr;
  const char* type = gui_sim_default_type ? gui_sim_default_type : gui_cfg.default_type;
  // The simulator's link always opens: it only builds the types' tables.
  ses_start_link("");
  if (!gui_start_device0(type, "Unable to communicate with default device")) return 1;
  return -1;
}

void gui_cfg_quit() {}

bool gui_cfg_profiling() { return prof_select(false) && prof_st && prof_st->active; }

}  // namespace DSP_NS
