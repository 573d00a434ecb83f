// What the two GUI programs do differently, as one table per configuration
// (gui/cfg/hw.cpp for debugger-gui, simgui/cfg_sim.cpp for simulator-gui)
// plus the few routines that differ as a whole (start-up of the target).
// The shared code reads the table; it holds no configuration test of its
// own beyond this header.
#pragma once
#include "base/config.h"
#include "gui/kit/kit.h"

namespace DSP_NS {

struct menu_row;  // gui/menu.h

struct gui_config {
  const char* program;       // resource and preference name ("debugger-gui")
  const char* product;       // title word ("ZELT", "Sim")
  const char* default_type;  // model of device 0
  const char* state_filter;  // chooser filter of state files
  // Lines on running devices are refused with "Device is not in debug
  // mode", and lines run on each device of their list.
  bool device_checks;
  // The run event that advances or polls running targets: posted by
  // gui_execute and after every modal run. Null: none (yet).
  int (*run_event)(kit::event* e);
  // The run event advances the devices itself (the simulator's run
  // driver): it continues a running command file at the stop, and between
  // two commands every window is idle.
  bool sim_run_driver;
  // The b form of the wait command polls the device (hardware only).
  bool wait_poll;
  // Saved devices carry the converter, chain and position.
  bool prefs_chain;
  // Menu entries removed at start-up, null-terminated: pairs of menu (or
  // submenu) name and entry name.
  const char* const* menu_removals;
  // Entries retitled at start-up: triples of menu, entry and title (the
  // entry keeps its key letter), null-terminated.
  const char* const* menu_retitles;
  // Entries shown as their submenu's default: pairs of submenu and entry.
  const char* const* menu_defaults;
  // A "{BORV #n}" line goes ahead of a device's output when the printing
  // device changes (one session ring for all devices).
  bool device_line;
  // The Session window's title names the current device.
  bool session_device_title;
  // The Breakpoints window lists the simulator's breakpoint records (kind
  // and location) instead of the hardware's.
  bool sim_breakpoints;
  // Streams come in an untimed and a timed list (the Input and Output
  // windows list both, in number order, each row naming its kind).
  bool timed_streams;
  // The menu selectors: their names by number, and what each does (one
  // row a selector, read by the dispatcher every menu item and palette
  // button of those names issues).
  const char* const* selector_names;
  int selector_count;
  const menu_row* menu_rows;
  // The words that set a breakpoint at an address or a source line from
  // the Source and Assembly windows ("break al": the hardware's software
  // breakpoint that always stops).
  const char* break_words;
};
extern const gui_config gui_cfg;

// Start-up of the target, after the kit runs and fe_mode is set: takes
// the link address and the start-up file from the command line, checks the
// default type, opens the link, defines device 0, brings it up and prints
// the banner. -1 when it went well, else the exit status (the message is
// printed).
int gui_cfg_bring_up(int argc, char** argv, const char** startup_file);
// The bring-ups' last step: device 0 of the type (ses_start_device0). 1,
// or 0 when the start-up ends: "Unknown device type: TYPE" on the standard
// output, or, when it found no memory, nothing more (the refusal is on the
// error stream, as no session holds it yet).
int gui_start_device0(const char* type, const char* no_device_text);
// At quit, after the windows closed: the configuration's own clean-up.
void gui_cfg_quit();
// Whether the current device profiles (what "log off p" would end); the
// hardware has no profiler.
bool gui_cfg_profiling();

}  // namespace DSP_NS
