// The control operations on the host interface board link: debug-port
// register settings through register access, then the board's commands.
#include <cstring>

#include "link/board.h"
#include "model/device.h"
#include "model/devtype.h"
#include "model/regs.h"
#include "link/tgt_control.h"
#include "link/tgt_control_link.h"

namespace DSP_NS {

// With no current model the flags are 0, which makes the helpers below choose trace bit 16 and the
// otc counter.
static uint32_t core_flags() { return cur_type ? dev_core_flags(cur_type) : 0; }

static bool flags_rep_core(uint32_t f) {
  return (f & CF_ADDR6) || ((f & CF_W16) && (f & CF_W24));
}

// Debug-port control register and trace counter of the current core
// (looked up once per model: every go and step writes them)
static dev_reg_name reg_oscr{"oscr", nullptr, 0, 0, 0}, reg_ocr{"ocr", nullptr, 0, 0, 0};
static dev_reg_name reg_ocntr{"ocntr", nullptr, 0, 0, 0}, reg_otc{"otc", nullptr, 0, 0, 0};

// Tries oscr first and ocr second; group and row may be used only when the result is nonzero.
static int control_reg(int n, int* group, int* row) {
  return dev_reg_find_known(n, &reg_oscr, group, row) || dev_reg_find_known(n, &reg_ocr, group, row);
}

static int trace_counter(int n, int* group, int* row) {
  return dev_reg_find_known(n, (core_flags() & CF_EXT4) ? &reg_ocntr : &reg_otc, group, row);
}

// The order of the tests decides: CF_FLOAT wins over the REP-counting flags, and 16 is what
// remains.
static uint32_t trace_bit(uint32_t f) {
  if (f & CF_FLOAT) return 256;
  if (flags_rep_core(f)) return 1;
  return 16;
}

// Takes back what bd_step set. With CF_EXT4 the register changes only if its 0x3e00 field reads
// 0x2e00: 0x2e10 becomes 0x0010, while 0x0410 is written back as it was.
static int clear_trace_mode(int n) {
  int group, row;
  uint32_t v = 0;
  if (!control_reg(n, &group, &row) || !dev_reg_read(n, group, row, &v)) return 0;
  uint32_t f = core_flags();
  if (!(f & CF_EXT4))
    v &= ~trace_bit(f);
  else if ((v & 0x3e00) == 0x2e00)
    v &= 0xc190;
  return dev_reg_write(n, group, row, &v);
}

static int go_with(int n, uint32_t opilr, uint32_t opdbr) {
  return hib_go(n, opilr, opdbr) == 0;
}

// Trace mode must go first, or a go after a step would still trace; if clearing it fails, the chip
// is not started.
static int bd_go(int n) {
  int ok = clear_trace_mode(n) && go_with(n, cur_inst->go_start[0], cur_inst->go_start[1]);
  cur_inst->explicit_start = 0;
  return ok;
}

// Sets trace mode, loads the trace counter, then starts the chip as a go does. The counter holds
// one less than the instructions to run: a step of 1 loads 0, or 1 when an explicit start is
// pending.
static int bd_step(int n, long count) {
  int group, row;
  uint32_t v = 0;
  uint32_t f = core_flags();
  if (!control_reg(n, &group, &row) || !dev_reg_read(n, group, row, &v)) return 0;
  if (f & CF_EXT4)
    v = (v & 0xc190) | 0x2e00;
  else
    v |= trace_bit(f);
  if (!dev_reg_write(n, group, row, &v)) return 0;
  // After a pc write the first instruction executed is the start pair's jump.
  long trace = cur_inst->explicit_start ? count : count - 1;
  // On these cores the repeats of a REP at pc are added: a step of 3 over a REP of 10 loads 2 + 10
  // = 12.
  if (flags_rep_core(f) && !tgt_add_rep_count(n, &trace)) return 0;
  // Cannot wrap below zero, because tgt_step refuses a count under 1.
  uint32_t t = uint32_t(trace);
  // Reuses group and row, so the control register must have been written by now.
  if (!trace_counter(n, &group, &row) || !dev_reg_write(n, group, row, &t)) return 0;
  int ok = go_with(n, cur_inst->go_start[0], cur_inst->go_start[1]);
  cur_inst->explicit_start = 0;
  return ok;
}

// The name is compared only for family 711, so cur_type is not null there; without a model the
// plain HIB_STOP is sent.
static int stop_byte() {
  uint32_t fam = cur_type ? cur_type->family : 0;
  if (fam == 712 || fam == 713 || fam == 714) return HIB_STOP_B;
  if (fam == 711 && strcmp(cur_type->name, "81qm44") == 0) return HIB_STOP_B;
  return HIB_STOP;
}

// The hib calls compared with 0 here and below report success as 0, which is turned into the 1
// that callers in tgt_control.cpp expect.
static int bd_stop(int n) { return hib_command_byte(n, stop_byte()) == 0; }
static int bd_reset_user(int n) { return hib_reset_device(n, 0) == 0; }

// A pending explicit start is dropped whether or not the reset succeeded.
static int bd_reset_debug(int n) {
  int ok = hib_reset_device(n, 1) == 0;
  cur_inst->explicit_start = 0;
  return ok;
}

static int bd_in_debug_mode(int n, int* flag) { return hib_in_debug_mode(n, flag); }

// Passed on unconverted: tgt_poll_stopped takes exactly 1 to mean the chip has stopped.
static int bd_poll_stopped(int n) { return hib_poll_service(n); }

static int bd_connect(int n) { return hib_connect(n); }

static int bd_cc_read(int n, int space, uint32_t address, int count, uint32_t* words) {
  return hib_read_cc_mem(n, space, address, uint32_t(count), words) == 0;
}

static int bd_cc_write(int n, int space, uint32_t address, int count, const uint32_t* words) {
  return hib_write_cc_mem(n, space, address, uint32_t(count), words) == 0;
}

// Writes word by word and gives up at the first failure, leaving the earlier words written. A
// count of 0 succeeds without a transfer.
static int bd_cc_fill(int n, int space, uint32_t address, int count, const uint32_t* word) {
  for (int i = 0; i < count; i++)
    if (hib_write_cc_mem(n, space, address + uint32_t(i), 1, word) != 0) return 0;
  return 1;
}

static int bd_run_sequence(int n) { return hib_run_sequence(n) == 0; }
static int bd_cc_reset(int n) { return hib_reset_converter(n) == 0; }
static int bd_cc_service(int n) { return hib_service_interrupt(n) == 0; }

static int bd_version_text(int n, char* text, size_t cap) {
  return hib_monitor_revision(n, text, cap) == 0;
}

// Nothing is sent on this link; 1 lets tgt_set_jtag_ir_length report success.
static int bd_jtag_ir(int, int, int, int) { return 1; }
static void bd_set_timeout(int seconds) { hib_set_timeout(seconds); }
static void bd_set_io_address(uint32_t base) { hib_set_base(base); }
static int bd_get_timeout() { return hib_timeout_s; }
static uint32_t bd_get_io_address() { return hib_base; }

// Filled by position, so the order must match tgt_link_ops. Many entries have the same signature,
// such as bd_go and bd_stop, and the compiler would accept them swapped.
const tgt_link_ops tgt_board_ops = {
    bd_go,           bd_step,           bd_stop,         bd_reset_user,   bd_reset_debug,
    bd_in_debug_mode, bd_poll_stopped,  bd_connect,      bd_cc_read,      bd_cc_write,
    bd_cc_fill,      bd_run_sequence,   bd_cc_reset,     bd_cc_service,   bd_version_text,
    bd_jtag_ir,      bd_set_timeout,    bd_set_io_address, bd_get_timeout, bd_get_io_address,
};

}  // namespace DSP_NS
