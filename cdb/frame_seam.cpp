// STAND-IN for the call-stack backtrace: no frame list is built, so names
// resolve at the device's own program counter. The backtrace replaces this
// file.
#include "cdb/cdb.h"
#include "cdb/cdb_expr.h"
#include "core/dbg_state.h"
#include "model/device.h"
#include "model/regs.h"

namespace DSP_NS {

uint32_t cdb_current_pc() { return cur_inst ? cur_inst->pc : 0; }
// No frame is ever selected: the innermost frame pointer, read from the
// family's frame register without the stack adjustment of a prologue.
uint32_t cdb_frame_pointer() {
  uint32_t f = cur_type ? cur_type->family : 0;
  const char* name = f == 711 ? "r2" : (f == 712 || f == 714 || f == 715) ? "r6" : "r0";
  int g, r;
  uint32_t u[3] = {0, 0, 0};
  if (!dev_reg_find(cur_device, name, &g, &r)) {
    CDB_INTERNAL();
    return 0;
  }
  if (!dev_reg_read(cur_device, g, r, u)) {
    cdb_error("unable to read frame register");
    return 0;
  }
  return u[0];
}
void cdb_build_backtrace() {}
// No backtrace is built here, so a device's list stays as it is: empty.
cdb_frame* cdb_frame_first() { return cur_state ? cur_state->frames : nullptr; }
cdb_frame* cdb_frame_last() { return cur_state ? cur_state->frames_last : nullptr; }
cdb_frame* cdb_frame_selected() { return cur_state ? cur_state->frame_selected : nullptr; }
void cdb_frame_refresh_args(cdb_frame*) {}
void cdb_frames_free() {
  if (!cur_state) return;
  cur_state->frames = nullptr;
  cur_state->frames_last = nullptr;
  cur_state->frame_selected = nullptr;
}

}  // namespace DSP_NS
