// What the command core needs of the simulator's profiler and of a
// simulator front end: one hook record per configuration. The simulator's
// names the profiler's entries; the hardware configuration's is empty. A
// null entry is absent, and the core does without it.
#pragma once

#include "base/config.h"

namespace DSP_NS {

struct dbg_state;

struct prof_hook_record {
  // The profiler: "log p" (report file as typed, open mode) and every form
  // of "log off".
  void (*log_profile_on)(const char* file, int open_mode);
  void (*log_profile_off)();
  // The LOG display's "Profiling to:" line while the current device profiles.
  void (*show_log)();
  // 1 while device dev profiles (its state goes into the side file).
  int (*device_active)(int dev);
  // A device's state goes: its profiling session ends without reports.
  void (*release)(dbg_state* st);
  // The state file's side file, called with (file, device, flag).
  void (*save)(const char* file, int dev, int flag);
  void (*restore)(const char* file, int dev, int flag);
  // The run status line of a simulator front end every thousand clocks of a
  // run; none in the consoles, which show no status line.
  void (*status_line)();
};

extern const prof_hook_record prof_hooks;

}  // namespace DSP_NS
