// The disassemble command: one screen, a counted listing or a range, and a
// bare command continuing the previous listing.
#include <cstring>

#include "base/fe.h"
#include "base/session.h"
#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "cmd/cmd_recognisers.h"
#include "core/fmt.h"
#include "model/device.h"

namespace DSP_NS {

namespace {

// Works from the tokens the recogniser left: a keyword at 2 means bytewide and moves the operand
// to 3. Without an operand it resumes the previous listing, or starts at the pc in P space if
// there is none.
void disassemble_run(char*) {
  int i = 2;
  int bytewide = 0;
  if (cmd_ps.kind[2] == TOK_KEYWORD) {
    bytewide = 1;
    i = 3;
  }
  char kind = (i <= cmd_ps.count) ? cmd_ps.kind[i] : TOK_END;
  bool has_address = kind == TOK_ADDRESS || kind == TOK_ADDR_RANGE || kind == TOK_ADDR_COUNT;
  int space;
  uint32_t address;
  if (has_address) {
    address = cmd_ps.val[i].lo;
    space = cur_type->blocks[cmd_ps.val[i].blk].space;
  } else if (cur_state->dis_continue) {
    address = cur_state->dis_next_address;
    space = int(cur_state->dis_next_space);
  } else {
    address = cur_inst->pc;
    space = SP_P;
  }
  int b = dev_block_for(space, address);
  // An address outside every block keeps all its bits, unless the core has 16-bit addresses.
  uint32_t mask = b >= 0 ? cur_type->blocks[b].address_mask : 0xffffffffu;
  if (dev_core_flags(cur_type) & CF_ADDR16) mask &= 0xffff;
  cur_state->view_mode = VIEW_SESSION;
  address &= mask;
  // Lines to list: one screen, a count, or none for a range.
  long limit = ses_rows() - 1;
  bool range = false;
  uint32_t last = 0;
  // A count arrives as first and last address, so lo 0x100 with mid 0x10f gives 16 lines, of
  // instructions rather than words.
  if (kind == TOK_ADDR_COUNT) limit = long((cmd_ps.val[i].mid - cmd_ps.val[i].lo) & mask) + 1;
  if (kind == TOK_ADDR_RANGE) {
    range = true;
    last = cmd_ps.val[i].mid & mask;
  }
  if (limit < 1) limit = 1;
  if (has_address) cur_state->dis_next_space = uint32_t(space);
  // The first word only tells the address step of one word.
  uint32_t word;
  int step = cur_type->ops->read_bytewide ? cur_type->ops->read_bytewide(space, address, &word, bytewide)
                                          : cur_type->ops->read(space, address, 1, &word);
  if (step <= 0) {
    fe_report_error("Error reading memory");
    return;
  }
  long lines = 0;
  int screen = 0;
  uint32_t next = address;
  bool counted_out = false;
  for (;;) {
    char text[512];
    int n = fmt_disasm_line(space, address, text, sizeof text, bytewide);
    // A line that can't be formatted prints nothing, yet counts and advances one word, so the loop
    // still ends.
    if (n < 0) {
      n = 1;
    } else {
      fmt_print_wide(text, scr_cols);
    }
    lines++;
    next = (address + uint32_t(n) * uint32_t(step)) & mask;
    if (range) {
      // The masked distance lets a range wrap past the top. With step 1 and last 0x103, a two-word
      // instruction at 0x102 has distance 1 and ends the listing.
      uint32_t dist = (last - address) & mask;
      if (uint32_t(n - 1) * uint32_t(step) >= dist) break;
    } else if (lines >= limit) {
      counted_out = true;
      break;
    }
    // Only counts and ranges get here with a full screen: the default limit is one row less.
    if (++screen >= ses_rows()) {
      screen = 0;
      fe_refresh();
      fe_screen_hold();
      if (fe_check_interrupt()) break;
    }
    address = next;
  }
  // After a range or an interrupt, a bare command starts again at the last line handled.
  cur_state->dis_next_address = counted_out ? next : address;
  cur_state->dis_continue = 1;
}

const cmd_action act_disassemble = {disassemble_run, 0};

}  // namespace

const cmd_action* cmd_disassemble_recognise() {
  int i = 2;
  // Marking "b" as a keyword is what disassemble_run tests to find the operand.
  if (i <= cmd_ps.count && cmd_ps.kind[i] != TOK_END && strcmp(cmd_tok(i), "b") == 0) {
    cmd_ps.kind[i] = TOK_KEYWORD;
    i++;
  }
  if (cmd_arg_end(i)) return &act_disassemble;
  if (!cmd_arg_address_block(i) || !cmd_arg_end(i + 1)) return nullptr;
  return &act_disassemble;
}

}  // namespace DSP_NS
