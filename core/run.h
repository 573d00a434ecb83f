// The run service: polls a running device, services its stops, and plants
// and removes breakpoints in the target.
#pragma once
#include <cstdint>

#include "core/config.h"

namespace DSP_NS {

// 0: still running, or stopped and serviced; -1: error, already reported.
int run_service_device(int dev);
// Plant every enabled breakpoint for go; -1 on failure (reported).
int brk_install_all(int dev);
// Plant the step engine's temporary stop; -1 on failure (reported).
int brk_install_temporary(int dev, uint32_t address);
// Take every planted breakpoint out of the target; -1 on a target error.
int brk_remove_all(int dev);
int brk_remove_temporary(int dev);
// Executes one instruction and waits for its stop; -1 on failure.
int run_single_step_wait(int dev);
void run_show_stop(int dev, int no_display);
// Continues a run that is not over: 1 success, 0 failure.
int run_restart(int dev);

}  // namespace DSP_NS
