// The List windows (text files shown read-only, of no device) and their
// window command wlist. The recogniser is whole; the window's frame opens
// and closes here with its title; loading the file into it belongs in this
// file.
#include <cstdio>
#include <cstring>

#include "core/cmd.h"
#include "core/cmd_args.h"
#include "core/fe.h"
#include "gui/gui.h"
#include "gui/view_window.h"

namespace DSP_NS {

namespace {

void cmd_wlist_open(char*) {
  int number = win_number_given();
  int f = number >= 0 ? 3 : 2;
  const char* file = cmd_ps.kind[f] == 'N' ? cmd_tok_typed(f) : "";
  if (number < 0) number = win_next_number(-2, WIN_LIST);
  char title[LINE_MAX_CHARS + 16];
  snprintf(title, sizeof title, "List Win%d %s", number, file);
  if (view_window* w = win_frame_open(WIN_LIST, -1, number, "List", title))
    w->dialog->set_title(title);
}

void cmd_wlist_off(char*) {
  int number = win_number_given();
  view_window* w = win_find(WIN_LIST, -2, number);
  if (!w) {
    fe_report_error("Window not found");
    return;
  }
  w->close(w->dialog);
}

}  // namespace

const cmd_action cmd_wlist_actions[2] = {{cmd_wlist_open, 0}, {cmd_wlist_off, 0}};

const cmd_action* cmd_wlist_recognise() {
  const cmd_action* open = &cmd_wlist_actions[0];
  int p = win_skip_number();
  if (!p) return nullptr;
  if (win_is_off(p)) return win_off_to_end(p, cmd_wlist_actions);
  if (!win_arg_present(p)) return cmd_arg_end(p) ? open : nullptr;
  return cmd_arg_name(p) && cmd_arg_end(p + 1) ? open : nullptr;
}

}  // namespace DSP_NS
