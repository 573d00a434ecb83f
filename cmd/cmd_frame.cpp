// The up, down and frame commands: they select a frame of the device's call
// stack, so that C names resolve in that frame and the views follow its
// program counter.
#include <cstdio>

#include "base/dbg_state.h"
#include "base/fe.h"
#include "cdb/cdb.h"
#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "cmd/cmd_recognisers.h"
#include "model/device.h"

namespace DSP_NS {

namespace {

void cmd_up_move(char*);
void cmd_down_move(char*);
void cmd_frame_show(char*);
void cmd_frame_select(char*);
const cmd_action up_action = {cmd_up_move, 0};
const cmd_action down_action = {cmd_down_move, 0};
const cmd_action frame_actions[] = {{cmd_frame_show, 0}, {cmd_frame_select, 0}};

bool present(int i) { return i >= 1 && i <= cmd_ps.count && i < CMD_MAX_TOKENS && cmd_ps.kind[i] != TOK_END; }

// The device's frame list, built first when it has none.
bool have_frames() {
  if (!cdb_frame_first()) cdb_build_backtrace();
  return cdb_frame_first() != nullptr;
}

// The newly selected frame: its line in the register view, else the view
// follows its program counter.
void show_selected() {
  cdb_frame* f = cdb_frame_selected();
  if (!f) return;
  if (cur_state->view_mode == VIEW_ASM || cur_state->view_mode == VIEW_SOURCE)
    src_refresh_view(SRC_VIEW_FOLLOW);
  else
    cdb_print_lines(f->text ? f->text : "", "==> ", "    ", 4, 0);
}

// The count of up or down: none is one step; a count beyond a 16-bit
// number is its low 16 bits, sign-extended, and cannot be walked.
bool step_count(long* n) {
  if (!present(2)) return false;
  const dsp_value& v = cmd_ps.val[2];
  *n = static_cast<int16_t>(v.lo & 0xffff);
  return true;
}

void move(bool up) {
  if (!cur_state || !have_frames()) return;
  long n = 1;
  bool counted = step_count(&n);
  const dsp_value& v = cmd_ps.val[2];
  bool wide = counted && (v.lo > 32767 || v.mid || v.hi);
  cdb_frame* f = cdb_frame_selected();
  if (!f) f = cdb_frame_first();
  for (long k = 0; f && k < n && !wide; k++) f = up ? f->next : f->prev;
  if (!f || wide || n < 0) {
    char text[64];
    if (counted)
      snprintf(text, sizeof text, "Can't go %s %ld times", up ? "up" : "down", n);
    else
      snprintf(text, sizeof text, "Can't go %s any further", up ? "up" : "down");
    fe_report_error(text);
    return;
  }
  cdb_frame_select(f);
  show_selected();
}

void cmd_up_move(char*) { move(true); }
void cmd_down_move(char*) { move(false); }

void cmd_frame_show(char*) {
  if (!cur_state || !have_frames()) return;
  cur_state->view_mode = VIEW_SESSION;
  if (!cdb_frame_selected()) cdb_frame_select(cdb_frame_first());
  show_selected();
}

void cmd_frame_select(char*) {
  if (!cur_state || !have_frames()) return;
  long n = static_cast<long>(cmd_ps.val[2].lo);
  cdb_frame* f = cdb_frame_first();
  for (long k = 0; f && k < n; k++) f = f->next;
  if (!f) {
    char text[64];
    snprintf(text, sizeof text, "There is no frame #%ld", n);
    fe_report_error(text);
    return;
  }
  cdb_frame_select(f);
  show_selected();
}

const cmd_action* count_recognise(const cmd_action* action) {
  if (!present(2)) return action;
  if (!cmd_arg_need_integer(2)) return nullptr;
  if (!cmd_arg_end(3)) return nullptr;
  return action;
}

}  // namespace

const cmd_action* cmd_up_recognise() { return count_recognise(&up_action); }
const cmd_action* cmd_down_recognise() { return count_recognise(&down_action); }

const cmd_action* cmd_frame_recognise() {
  if (!present(2)) return &frame_actions[0];
  if (!cmd_arg_frame_number(2)) return nullptr;
  if (!cmd_arg_end(3)) return nullptr;
  return &frame_actions[1];
}

}  // namespace DSP_NS
