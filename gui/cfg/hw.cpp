// debugger-gui: the hardware configuration of the GUI front end. The
// target is the Zelt hardware: the link opens at start-up, device 0 is
// connected and asked whether it is in debug mode.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmd/entry.h"
#include "core/lod.h"
#include "gui/cfg.h"
#include "gui/gui.h"
#include "gui/menu.h"
#include "model/devtype.h"
#include "model/target.h"

namespace DSP_NS {

namespace {

const char* const removals[] = {
    "M_File_Log", "M_File_Log_Profile",       // the profiler's log
    "M_File_Input", "M_File_Input_Pin",       // the simulator's input forms
    "M_File_Input", "M_File_Input_Addr",
    "M_Exec_Break", "M_Exec_Break_Set",       // the simulator's breakpoint dialog
    "M_Exec_Reset", "M_Exec_Reset_State",     // the simulator's state reset
    "DisplayMenu", "M_Disp_Hist",             // the simulator's history
    nullptr};
const char* const retitles[] = {"M_Exec_Reset", "M_Exec_Reset_Dev", "Device", nullptr};
const char* const defaults[] = {"M_Exec_Break", "M_Exec_Break_SW", "M_Exec_Reset",
                                "M_Exec_Reset_System", nullptr};

// The families whose devices this program debugs, by the start of a type
// name; the built-in models' names are in the table.
bool family_known(const char* type) {
  if (dev_type_find(type) >= 0) return true;
  static const char* const prefixes[] = {"81", "82", "89", "83", "84", "85", "tq7"};
  for (const char* p : prefixes)
    if (strncasecmp(type, p, strlen(p)) == 0) return true;
  return false;
}

}  // namespace

const gui_config gui_cfg = {
    "debugger-gui", "ZELT", "81022", "ZELTState",
    /*device_checks*/ true,
    gui_run_poll,
    /*sim_run_driver*/ false,
    /*wait_poll*/ true,
    /*prefs_chain*/ true,
    removals, retitles, defaults,
    /*device_line*/ true,
    /*session_device_title*/ false,
    /*sim_breakpoints*/ false,
    /*timed_streams*/ false,
    gui_selector_names, GUI_SELECTORS, gui_menu_rows,
    /*break_words*/ "break al",
};

int gui_cfg_bring_up(int argc, char** argv, const char** startup_file) {
  const char* address = nullptr;
  *startup_file = nullptr;
  if (argc >= 3 && strcmp(argv[1], "-d") == 0) {
    address = argv[2];
    if (argc == 4) *startup_file = argv[3];
  } else if (argc == 2) {
    *startup_file = argv[1];
  }
  if (!address) address = getenv("CCDEV");
  if (!address) address = getenv("BORVADDR");
  if (!address) address = "100";

  const char* type = gui_cfg.default_type;
  if (!family_known(type)) {
    printf("Unknown device type: %s\n", type);
    fflush(stdout);
    return 1;
  }
  if (!ses_start_link(address)) {
    printf("Unable to connect to the host interface board\n");
    fflush(stdout);
    return 1;
  }
  if (!gui_start_device0(type, "Unable to communicate with default device")) return 1;
  return -1;
}

void gui_cfg_quit() {
  tgt_close_link();
  lod_blocks_clear();
}

bool gui_cfg_profiling() { return false; }

}  // namespace DSP_NS
