// What the command core needs of the simulator front end and its profiler.
// The hook record exists only when the profiler is built in; the hardware
// configuration never has one.
#pragma once
#include <cstdint>

#include "core/config.h"

namespace DSP_NS {

struct dbg_state;

struct prof_hook_record {
  int32_t reserved;
  void (*save)(const char* file, int dev, int flag);
  void (*restore)(const char* file, int dev, int flag);
};

// Null when no profiler is built in.
extern const prof_hook_record* prof_hooks;

void cmd_log_profile_on(const char* file, int open_mode);
void cmd_log_profile_off();
void prof_collect(int dev);
void prof_note_mem_ref(int space, uint32_t address, uint32_t value, int kind);
void sim_status_line();
// The LOG display's "Profiling to:" line while the current device profiles.
void prof_show_log();
// 1 while device dev profiles (its state goes into the side file).
int prof_device_active(int dev);
// A device's state goes: its profiling session ends without reports.
void prof_release(dbg_state* st);

}  // namespace DSP_NS
