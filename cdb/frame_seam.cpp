// STAND-IN for the call-stack backtrace: no frame list is built, so names
// resolve at the device's own program counter. The backtrace replaces this
// file.
#include "cdb/cdb.h"
#include "core/dbg_state.h"
#include "model/device.h"

namespace DSP_NS {

uint32_t cdb_current_pc() { return cur_inst ? cur_inst->pc : 0; }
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
