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
// Text buffers of the design: command lines and paths are 256 characters.
constexpr int LINE_MAX_CHARS = 256;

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
  // Registers listed by help reg while the device runs are the last ones
  // read: the listing says first that the device is not in debug mode.
  bool running_registers_stale;
};
extern const cfg_rule_record cfg_rules;
}  // namespace DSP_NS
