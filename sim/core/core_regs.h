// The core's register group (group 0, "core"): its registers by row, the
// change and read bookkeeping that follows every register change, the bus
// registers it answers (bcr, ipr, pctl, dspacr, dspbar) and its resets.
#pragma once
#include <cstdint>

#include "sim/engine/engine.h"

namespace DSP_NS {

// Operations of the core group.
int core_get_reg(sim_device& d, sim_group& g, int row, uint32_t* value);
// Rows first .. first + count - 1, the first word of each as core_get_reg
// gives it (0 for a row the group does not have): a block of the debug
// path in one call.
void core_get_rows(sim_device& d, sim_group& g, int first, int count, uint32_t* words);
int core_set_reg(sim_device& d, sim_group& g, int row, uint32_t* value);
void core_bus_read(sim_device& d, sim_group& g, uint32_t address, uint32_t* value, int flag);
int core_bus_write(sim_device& d, sim_group& g, uint32_t address, uint32_t value, int flag);
// The bus registers the core keeps are its only addresses (the bus routes).
bool core_bus_apart(const sim_device& d, const sim_group& g, uint32_t address);
void core_reset(sim_device& d, sim_group& g, int kind, int mode);

// The hardware reset (reset kind 1).
void core_hw_reset(sim_device& d);

// Change bookkeeping of a row stored by the model: marks, mask, side effects,
// the composite parent (a for a0-a2, ...) unless parent is false, output
// streams, the access history of a memory-mapped row. A composite row covers
// its parts and itself once.
void core_mark_changed_slow(sim_device& d, int row, bool parent);
inline void core_mark_changed(sim_device& d, int row, bool parent = true) {
  if (!parent || !core_mark_changed_fast(d.cc, row)) core_mark_changed_slow(d, row, parent);
}
// A row taken as an operand: read marks (a part marks its composite), and
// the next value of an attached input stream written first.
void core_mark_read_slow(sim_device& d, int row);
inline void core_mark_read(sim_device& d, int row) {
  if (!core_mark_read_fast(d.cc, row)) core_mark_read_slow(d, row);
}

// Writes one row as the debugger does (core_set_reg on the device).
int core_write_row(sim_device& d, int row, uint32_t value);

// The memory map follows omr (the memory operations' omr hook).
void core_take_map_omr(sim_device& d, uint32_t omr);


}  // namespace DSP_NS
