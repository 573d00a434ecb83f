// STAND-IN until the simulator's register models exist: the simulator's
// register groups keep their values in the device's register cache.
#include "model/device.h"
#include "model/regs.h"

namespace DSP_NS {

// Reads from the current device's cache. A row of group 0 that is made of parts fills one word of
// value per part, so the caller must provide room for them all; other rows fill one word. Returns
// 0 for a bad row or a null pointer.
int reg_plain_get(int group, int row, uint32_t* value) {
  if (!reg_row_ok(group, row) || !value) return 0;
  const uint32_t* c = cur_inst->reg_cache[group];
  if (group == 0) {
    int first, parts = reg_core_parts(cur_type->groups[0].desc->rows[row].index, &first);
    if (parts) {
      for (int i = 0; i < parts; i++) value[i] = c[reg_core_pos(first + i)];
      return 1;
    }
  }
  *value = c[row];
  return 1;
}

int reg_plain_set(int group, int row, uint32_t* value) {
  if (!reg_row_ok(group, row) || !value) return 0;
  const reg_group_desc* d = cur_type->groups[group].desc;
  uint32_t* c = cur_inst->reg_cache[group];
  // Stays null when there is no state or it has no marks; the value is then stored without flags.
  uint32_t* f =
      cur_state && cur_state->group_marks_ ? cur_state->group_marks_[group].row_flags : nullptr;
  if (group == 0) {
    int first, parts = reg_core_parts(d->rows[row].index, &first);
    for (int i = 0; i < parts; i++) {
      int p = reg_core_pos(first + i);
      // Each part is cut to the mask of its own row, not that of the combined row.
      c[p] = value[i] & d->rows[p].mask;
      if (f) f[p] |= RF_CHANGED | RF_WRITTEN;
    }
    if (parts) {
      if (f) f[row] |= RF_CHANGED | RF_WRITTEN;
      return 1;
    }
  }
  c[row] = *value & d->rows[row].mask;
  if (f) f[row] |= RF_CHANGED | RF_WRITTEN;
  return 1;
}

}  // namespace DSP_NS
