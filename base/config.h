// Build configuration of the shared core. The same sources are compiled once
// per configuration; each compilation puts its code in its own namespace.
#pragma once

#if defined(DSP_CFG_SIM)
#define DSP_NS sim
#define DSP_SIM 1
#elif defined(DSP_CFG_HW)
#define DSP_NS hw
#define DSP_SIM 0
#else
#error "build the core with DSP_CFG_HW or DSP_CFG_SIM"
#endif

namespace DSP_NS {
// Number of device slots: dv0..dv7 on the hardware, dv0..dv31 in the simulator.
constexpr int DEV_LIMIT = DSP_SIM ? 32 : 8;
// Slots of the table of device models (model/devtype.h), each configuration
// sized for its own model set.
constexpr int DEV_TYPE_SLOTS_HW = 11;
constexpr int DEV_TYPE_SLOTS_SIM = 13;
constexpr int DEV_TYPE_SLOTS = DSP_SIM ? DEV_TYPE_SLOTS_SIM : DEV_TYPE_SLOTS_HW;
// Text buffers of the design: command lines and paths are 256 characters.
constexpr int LINE_MAX_CHARS = 256;
// The bytes of a command line of LINE_MAX_CHARS - 1 characters, each of up
// to four bytes in UTF-8, and its end: a command line's limit counts
// characters, so its buffers hold this many bytes.
constexpr int CMD_LINE_BYTES = 4 * (LINE_MAX_CHARS - 1) + 4;

// Where the configurations' sessions differ, as rules the shared code reads
// instead of testing which configuration it is. Each configuration defines
// the record with constant values (link/cfg_rules_hw.cpp,
// sim/cfg_rules_sim.cpp), so that static tables may read it while the
// program starts.
struct cfg_rule_record {
  // A command takes a device list (or number) before its operands, runs on
  // each listed device and echoes its line once, on the first; else every
  // line runs on the current device only. The wait command's "b" form and
  // device list come with it.
  bool device_lists;
  // log's p forms: the profiler's files.
  bool profiler_log;
  // The session line of command files ended by Ctrl-C; null: none.
  const char* macro_abort_text;
  // The heading of the help listing's commands.
  const char* help_banner;
  // A running device's registers are the last ones read: help reg says
  // first that the device is not in debug mode, the source view marks
  // the row of the program counter as where the device was started (" >"),
  // and the GUI's windows of a running device keep what they showed; else
  // they show a running device's state as it is.
  bool running_registers_stale;
  // A stopped device's registers are read from the target into the host's
  // copy; else that copy is the device's registers (the engine works on it).
  bool registers_read_from_target;
  // Where overlaid sections share an address, one whose contents cannot be
  // compared with memory is passed over; else the address has no section.
  bool overlay_skips_uncompared;
  // Memory goes over the link in as few transfers as can be (the source
  // view's screen at once, four words of a row together); else each word
  // is read from the device's own memory, and one not readable shows as 0.
  bool bulk_transfers;
  // Reading a memory file shows its progress on the help line.
  bool load_progress;
  // load b: a memory file loaded into byte-wide memory at an offset.
  bool bytewide_load;
  // Extension of state files.
  const char* state_extension;
  // Each device keeps a session ring of its own; else all share one ring
  // and the console heads each device's lines with a device line.
  bool ring_per_device;
  // Each device keeps an execution history.
  bool execution_history;
  // A device that a command defines is brought up on the target (connected
  // and put in debug mode); else it is up once defined.
  bool brings_up_devices;
  // Removing every breakpoint of a device also clears the breakpoint unit
  // of its chip.
  bool hardware_breakpoints;
  // The device command's device lists, and its converter, chain, position
  // and instruction-register length forms.
  bool device_chain_forms;
  // Devices run together: "device dvN" leaves the device before running,
  // and the selected one waits in debug mode.
  bool devices_run_together;
  // The line the system command prints before an interactive shell.
  const char* shell_return_text;
  // display takes the access modes r, rw and w besides on and off.
  bool display_access_modes;
  // display v prints the link's version text (the converter's monitor
  // revision) ahead of the banner.
  bool link_version_line;
  // display w lists the working mode of every device.
  bool working_mode_display;
};
extern const cfg_rule_record cfg_rules;
}  // namespace DSP_NS
