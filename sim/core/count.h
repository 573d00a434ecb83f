// The counter group: cnt1-cnt4 (the breakpoint actions' counters), cyc, eof,
// ictr, jump and stop, the last group of every simulated model.
#pragma once
#include <cstdint>

#include "sim/engine/engine.h"

namespace DSP_NS {

int count_get_reg(sim_device& d, sim_group& g, int row, uint32_t* value);
// The value is the first word ORed with the second shifted left by 24; cnt1-
// cnt4, cyc and ictr take it, eof, jump and stop keep their sources.
int count_set_reg(sim_device& d, sim_group& g, int row, uint32_t* value);
void count_step(sim_device& d, sim_group& g);

}  // namespace DSP_NS
