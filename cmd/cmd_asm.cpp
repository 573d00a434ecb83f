// The asm command: one line assembled into memory, or the interactive mode
// showing each instruction for editing.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/fe.h"
#include "base/session.h"
#include "cdb/cdb.h"
#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "cmd/cmd_recognisers.h"
#include "cmd/macro.h"
#include "core/expr.h"
#include "core/fmt.h"
#include "core/asm.h"
#include "model/device.h"
#include "platform/term.h"

namespace DSP_NS {

namespace {

// Operand positions of the line: "b" at 2, an address at 2 or 3.
struct asm_operands {
  int bytewide;
  int addr;   // token of the address, 0 without one
  int text;   // token where the assembler text starts, 0 without one
};

asm_operands operands() {
  asm_operands o{0, 0, 0};
  int i = 2;
  if (cmd_ps.kind[i] == TOK_KEYWORD) {
    o.bytewide = 1;
    i++;
  }
  if (cmd_ps.kind[i] == TOK_ADDRESS) o.addr = i++;
  if (i <= cmd_ps.count && cmd_ps.kind[i] == TOK_ASM) o.text = i;
  return o;
}

// Start address and space of the line: the address given, or the program
// counter in P space.
void target_of(const asm_operands& o, int* space, uint32_t* address, uint32_t* mask) {
  int b;
  if (o.addr) {
    b = cmd_ps.val[o.addr].blk;
    *address = cmd_ps.val[o.addr].lo;
    *space = cur_type->blocks[b].space;
  } else {
    b = dev_block_for(SP_P, cur_inst->pc);
    *address = cur_inst->pc;
    *space = SP_P;
  }
  *mask = b >= 0 ? cur_type->blocks[b].address_mask : 0xffffu;
  if (dev_core_flags(cur_type) & CF_ADDR16) *mask &= 0xffff;
  *address &= *mask;
}

// Writes one word; the number of addresses it took, 0 on failure.
int write_word(int space, uint32_t address, uint32_t word, int bytewide) {
  if (cur_type->ops->write_bytewide) return cur_type->ops->write_bytewide(space, address, &word, bytewide);
  return cur_type->ops->write(space, address, 1, &word) ? 1 : 0;
}

// Writes the assembler's result from the address; the number of words
// written, -1 after reporting a failed write.
int write_result(int space, uint32_t* address, uint32_t mask, int bytewide, bool stay_on_list) {
  int count = asm_count();
  const uint32_t* words = asm_result.list ? asm_result.list : asm_result.words;
  int n = asm_result.list ? asm_result.list_count : count;
  if (!asm_result.list && n > 3) n = 3;
  uint32_t a = *address;
  for (int k = 0; k < n; k++) {
    int step = write_word(space, a, words[k], bytewide);
    if (step <= 0) {
      fe_report_error("Error writing memory");
      return -1;
    }
    a = (a + uint32_t(step)) & mask;
  }
  if (!(asm_result.list && stay_on_list)) *address = a;
  return n;
}

void asm_write(char*) {
  asm_operands o = operands();
  int space;
  uint32_t address, mask;
  target_of(o, &space, &address, &mask);
  write_result(space, &address, mask, o.bytewide, false);
  if (cur_state->view_mode == VIEW_ASM) src_refresh_view(0);
}

void asm_interactive(char*) {
  asm_operands o = operands();
  cur_state->view_mode = VIEW_SESSION;
  int space;
  uint32_t a, mask;
  target_of(o, &space, &a, &mask);
  int n_dev = cur_inst->number;
  for (;;) {
    uint32_t word;
    int step = cur_type->ops->read_bytewide ? cur_type->ops->read_bytewide(space, a, &word, o.bytewide)
                                            : cur_type->ops->read(space, a, 1, &word);
    if (step <= 0) {
      fe_report_error("Error reading memory");
      return;
    }
    cur_state->asm_next_address = a;
    char line[512];
    int len = fmt_disasm_line(space, a, line, sizeof line, o.bytewide);
    if (len < 1) len = 1;
    const char* ins = strstr(line, "= ");
    char text[LINE_MAX_CHARS];
    snprintf(text, sizeof text, "Change: %s", ins ? ins + 2 : "");
    char before[LINE_MAX_CHARS];
    snprintf(before, sizeof before, "%s", text);
    ses_set_help_line("{CR}=assemble   {^U}=previous addr   {^N}=next addr   {ESC}=exit assembler");
    // The screen is held while a command runs: show the session first.
    fe_refresh();
    int key = ses_edit_field(text, 8, 8, "asm");
    ses_set_error_line(nullptr);
    if (key == plat::TERM_KEY_ESCAPE) break;
    if (key == plat::TERM_KEY_LINE_UP) {
      a = (a - uint32_t(step)) & mask;
      continue;
    }
    if (key == plat::TERM_KEY_ENTER && strcmp(text, before) != 0) {
      // The executed line goes to the command log as "asm <where> <text>";
      // one that would not fit a command line would replay cut, as another
      // line: it is refused before anything is assembled.
      char where[64];
      snprintf(where, sizeof where, "%.*s", int(strcspn(line, " ")), line);
      char done[LINE_MAX_CHARS];
      if (snprintf(done, sizeof done, "asm %s %s", where, text + 8) >= int(sizeof done)) {
        ses_set_error_line(cmd_line_too_long_text);
        continue;
      }
      dev_make_current(n_dev);
      cur_state->asm_next_address = a;
      asm_line(text + 8);
      if (asm_count() < 0) {
        ses_set_error_line(cmd_error_text ? cmd_error_text : "");
        continue;
      }
      uint32_t at = a;
      int written = write_result(space, &a, mask, o.bytewide, true);
      if (written < 0) return;
      // The executed line: block and address of the disassembly line and
      // the new text, lower-cased.
      for (char* p = done; *p; p++) *p = char(tolower(static_cast<unsigned char>(*p)));
      fe_print(done, 0);
      if (fe_mode) fe_data_changed(n_dev, 1);
      if (asm_result.list) a = at;
      continue;
    }
    // Unchanged, or control-N: the next instruction.
    a = (a + uint32_t(len) * uint32_t(step)) & mask;
  }
}

const cmd_action act_interactive = {asm_interactive, CMD_INTERACTIVE};
const cmd_action act_write = {asm_write, 0};

bool present(int i) { return i <= cmd_ps.count && i < CMD_MAX_TOKENS && cmd_ps.kind[i] != TOK_END; }

}  // namespace

const cmd_action* cmd_asm_recognise() {
  int i = 2;
  if (present(i) && strcmp(cmd_tok(i), "b") == 0) {
    cmd_ps.kind[i] = TOK_KEYWORD;
    i++;
  }
  if (!present(i)) return &act_interactive;
  if (cmd_arg_address(i)) {
    i++;
    if (!present(i)) return &act_interactive;
  } else if (cmd_ps.kind[i] == TOK_TEXT) {
    cmd_ps.kind[i] = TOK_GIVEN;
  }
  // The text is assembled now, at the address it will be written to.
  uint32_t address = cur_inst ? cur_inst->pc : 0;
  if (i > 2 && cmd_ps.kind[i - 1] == TOK_ADDRESS) address = cmd_ps.val[i - 1].lo;
  if (cur_state) cur_state->asm_next_address = address;
  if (!cmd_arg_asm_operand(i)) return nullptr;
  return &act_write;
}

}  // namespace DSP_NS
