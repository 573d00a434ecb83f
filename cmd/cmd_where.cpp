// The where command: the C call stack of a device, innermost frame first, or
// the innermost or outermost few frames.
#include <cstdio>
#include <cstdlib>

#include "base/dbg_state.h"
#include "cdb/cdb.h"
#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "model/device.h"

namespace DSP_NS {

namespace {

// Prints a device's C call stack, whole or limited to a number of frames at either end. The
// recogniser builds the backtrace if no frame is selected and refuses a count larger than the
// stack, so the handlers walk a list whose length was already checked. A positive count walks from
// the first frame, a negative one from the last.
void cmd_where_show(char*);
void cmd_where_count(char*);
const cmd_action where_actions[] = {{cmd_where_show, 0}, {cmd_where_count, 0}};

bool present(int i) { return i >= 1 && i <= cmd_ps.count && i < CMD_MAX_TOKENS && cmd_ps.kind[i] != TOK_END; }

// The device's frames, the call stack built first when none is selected.
cdb_frame* selected_frame() {
  cdb_frame* f = cdb_frame_selected();
  if (!f) {
    cdb_build_backtrace();
    f = cdb_frame_selected();
  }
  return f;
}

long frame_count() {
  long n = 0;
  for (cdb_frame* f = cdb_frame_first(); f; f = f->next) n++;
  return n;
}

// Both prefixes are four characters wide, so the selected frame's arrow does not shift its text.
void print_frame(const cdb_frame* f, const cdb_frame* selected) {
  cdb_print_lines(f->text ? f->text : "", f == selected ? "==> " : "    ", "    ", 4, 0);
}

// The operand, sign-extended from 24 bits.
long where_operand() {
  uint32_t v = cmd_ps.val[2].lo & WORD24_MASK;
  // 0xFFFFFE has bit 23 set and becomes 16777214 - 16777216 = -2.
  return (v & 0x800000) ? static_cast<long>(v) - 0x1000000L : static_cast<long>(v);
}

void cmd_where_show(char*) {
  if (!cur_state) return;
  cdb_frame* selected = selected_frame();
  if (!selected) return;
  cur_state->view_mode = VIEW_SESSION;
  for (cdb_frame* f = cdb_frame_first(); f; f = f->next) print_frame(f, selected);
}

// An operand of -2 prints the last frame and then the one before it, so the outermost comes first;
// 0 prints none.
void cmd_where_count(char*) {
  if (!cur_state) return;
  cdb_frame* selected = selected_frame();
  cur_state->view_mode = VIEW_SESSION;
  long n = where_operand();
  if (n >= 0) {
    for (cdb_frame* f = cdb_frame_first(); f && n > 0; f = f->next, n--) print_frame(f, selected);
  } else {
    for (cdb_frame* f = cdb_frame_last(); f && n < 0; f = f->prev, n++) print_frame(f, selected);
  }
}

}  // namespace

const cmd_action* cmd_where_recognise() {
  if (!present(2)) return &where_actions[0];
  if (!cmd_arg_integer(2)) return nullptr;
  if (!cmd_arg_end(3)) return nullptr;
  long n = labs(where_operand());
  if (!cdb_frame_selected()) cdb_build_backtrace();
  if (n > frame_count()) {
    // Static, so the text is still valid after the return if only its pointer was kept.
    static char text[64];
    snprintf(text, sizeof text, "There aren't %ld frames", n);
    cmd_set_error(text);
    cmd_ps.err_col = cmd_ps.start[2];
    return nullptr;
  }
  return &where_actions[1];
}

}  // namespace DSP_NS
