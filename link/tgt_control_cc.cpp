// The control operations on the command-converter client link. Every packet
// goes to converter device address 0; a nonzero result code fails the
// operation.
#include <cstdio>
#include <cstring>

#include "link/cc_client.h"
#include "model/device.h"
#include "model/regs.h"
#include "link/tgt_control.h"
#include "link/tgt_control_link.h"

namespace DSP_NS {

static void clear_explicit_start() {
  if (cur_inst) cur_inst->explicit_start = 0;
}

// The converter resumes the chip with the pair its debug port latched at the
// stop. After a pc write the start pair, a jump to the new pc, goes into the
// port first (a register transfer, as every other); the jump is then the
// first instruction the run executes, as on the board.
static int load_start_pair(int n) {
  if (!cur_inst || !cur_inst->explicit_start) return 1;
  static const char* const names[2] = {"opilr", "opdbr"};
  for (int k = 0; k < 2; k++) {
    int group = 0, row = 0;
    uint32_t v = cur_inst->go_start[k];
    if (!dev_reg_find(n, names[k], &group, &row) || !dev_reg_write(n, group, row, &v)) return 0;
  }
  return 1;
}

static int cl_go(int n) {
  int ok = load_start_pair(n);
  clear_explicit_start();
  return ok && cc_go(tgt_stub_zero(n)) == CC_OK;
}

static int cl_step(int n, long count) {
  if (tgt_core_counts_rep() && !tgt_add_rep_count(n, &count)) return 0;
  // The start pair's jump is one more instruction for the trace counter.
  if (cur_inst && cur_inst->explicit_start) count++;
  int ok = load_start_pair(n);
  clear_explicit_start();
  return ok && cc_step(tgt_stub_zero(n), count) == CC_OK;
}

static int cl_stop(int n) { return cc_stop(tgt_stub_zero(n)) == CC_OK; }
static int cl_reset_user(int n) { return cc_reset_user(tgt_stub_zero(n)) == CC_OK; }

static int cl_reset_debug(int n) {
  clear_explicit_start();
  return cc_reset_debug(tgt_stub_zero(n)) == CC_OK;
}

static int cl_in_debug_mode(int n, int* flag) {
  int state = 0;
  if (cc_status(tgt_stub_zero(n), &state) != CC_OK) return 0;
  *flag = state == CC_STATE_DEBUG ? 3 : 0;
  return 1;
}

static int cl_poll_stopped(int n) {
  int stopped = 0;
  // A dead link is an error, not a chip that never stops.
  if (cc_poll_stopped(tgt_stub_zero(n), &stopped) != CC_OK) return -1;
  return stopped;
}

static int cl_connect(int n) {
  long v = cur_inst ? long(cur_inst->clock_khz) / 4 : 0;
  return cc_set_speed(v, tgt_stub_zero(n), v) == CC_OK;
}

// The converter's own memory is not reached on this link: reads give zeros.
static int cl_cc_read(int, int, uint32_t, int count, uint32_t* words) {
  memset(words, 0, sizeof *words * size_t(count));
  return 1;
}
static int cl_cc_write(int, int, uint32_t, int, const uint32_t*) { return 1; }
static int cl_cc_fill(int, int, uint32_t, int, const uint32_t*) { return 1; }
static int cl_cc_none(int) { return 1; }

static int cl_cc_service(int n) {
  int state = 0;
  if (cc_status(tgt_stub_zero(n), &state) != CC_OK) return 0;
  return state != 0;
}

static int cl_version_text(int n, char* text, size_t cap) {
  int major = 0, minor = 0, code = 0;
  const char *name = "", *address = "";
  if (cc_version(tgt_stub_zero(n), &major, &minor) != CC_OK) return 0;
  cc_link_info(&code, &name, &address);
  if (*address)
    snprintf(text, cap, "%s (%s) software ver. {%d.%02d}\n", name, address, major, minor);
  else
    snprintf(text, cap, "%s software ver. {%d.%02d}\n", name, major, minor);
  return 1;
}

static int cl_jtag_ir(int, int, int position, int length) {
  uint32_t mask = length >= 32 ? 0xffffffffu : (uint32_t(1) << length) - 1;
  if (cc_chain_set(position, length, mask, 1) != CC_OK) return 0;
  return cc_chain_commit() == CC_OK;
}

static void cl_set_timeout(int) {}
static void cl_set_io_address(uint32_t) {}
static int cl_get_timeout() { return 1; }
static uint32_t cl_get_io_address() { return 1; }

const tgt_link_ops tgt_client_ops = {
    cl_go,           cl_step,           cl_stop,           cl_reset_user,   cl_reset_debug,
    cl_in_debug_mode, cl_poll_stopped,  cl_connect,        cl_cc_read,      cl_cc_write,
    cl_cc_fill,      cl_cc_none,        cl_cc_none,        cl_cc_service,   cl_version_text,
    cl_jtag_ir,      cl_set_timeout,    cl_set_io_address, cl_get_timeout,  cl_get_io_address,
};

}  // namespace DSP_NS
