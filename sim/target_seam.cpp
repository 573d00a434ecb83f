// STAND-IN until the simulator's run driver exists: the simulator has no
// link and no converter, and its devices neither run nor stop; the shared
// core asks these only on paths that the simulator's engine will serve.
#include "model/target.h"

namespace DSP_NS {

int tgt_open_link(const char*) { return 1; }
void tgt_close_link() {}
int tgt_connect(int) { return 0; }

int tgt_go(int) { return 0; }
int tgt_go_from(int, uint32_t) { return 0; }
int tgt_step(int, long) { return 0; }
int tgt_stop(int) { return 0; }
int tgt_reset_user(int) { return 0; }
int tgt_reset_debug(int) { return 0; }
int tgt_in_debug_mode(int, int* flag) {
  if (flag) *flag = 1;
  return 1;
}
int tgt_device_state(int, int*) { return 0; }
int tgt_poll_stopped(int) { return 1; }
int tgt_add_rep_count(int, long*) { return 1; }
int tgt_version_text(int, char* text, size_t cap) {
  if (text && cap) text[0] = 0;
  return 0;
}

int tgt_core_read(int, int, int, uint32_t*) { return 0; }
int tgt_core_write(int, int, int, const uint32_t*) { return 0; }
int tgt_tesk_read(int, int, int, uint32_t*) { return 0; }
int tgt_tesk_write(int, int, int, const uint32_t*) { return 0; }

int tgt_cc_write_word(int, int, uint32_t, const uint32_t*) { return 0; }
int tgt_cc_fill(int, int, uint32_t, int, const uint32_t*) { return 0; }

int tgt_set_jtag_ir_length(int, int, int, int) { return 0; }
void tgt_chain_clear() {}

}  // namespace DSP_NS
