// The Watch windows of a device and their window command wwatch. The
// recogniser is whole; the window's frame opens and closes here and takes
// part in the layout; its watched items and callbacks belong in this file.
#include <cstdio>
#include <cstring>

#include "core/cmd.h"
#include "core/cmd_args.h"
#include "gui/gui.h"
#include "gui/view_window.h"
#include "model/device.h"

namespace DSP_NS {

namespace {

bool radix_word(int i) {
  static const char* const words[] = {"b", "d", "f", "h", "u"};
  if (!win_arg_present(i)) return false;
  for (const char* w : words)
    if (strcmp(cmd_tok(i), w) == 0) return true;
  return false;
}

// A watched item: a C expression in braces, a register, an address or a
// DSP expression; the last attempt's error stands when none fits.
bool item(int i) {
  if (cmd_tok_typed(i)[0] == '{') return cmd_arg_watch_cexpr(i);
  if (cmd_arg_register(i)) return true;
  if (cmd_arg_address(i)) return true;
  return cmd_arg_expression(i);
}

// An item, optionally after a radix keyword, and the end of the line.
bool item_to_end(int p) {
  if (radix_word(p) && win_arg_present(p + 1)) {
    cmd_arg_keyword_table(p, kw_radix);
    p++;
  }
  return cmd_arg_need(p) && item(p) && cmd_arg_end(p + 1);
}

void cmd_wwatch_open(char*) {
  int number = win_number_given();
  if (number < 0) {
    if (view_window* w = win_find(WIN_WATCH, cur_device)) number = w->number;
  }
  if (number < 0) number = win_next_number(cur_device, WIN_WATCH);
  char title[40];
  snprintf(title, sizeof title, "Dv%02d Watch Win%d", cur_device, number);
  win_frame_open(WIN_WATCH, cur_device, number, "Watch", title);
}

void cmd_wwatch_off(char*) {
  int p = cmd_ps.kind[2] == 'W' ? 3 : 2;
  if (cmd_ps.kind[p] == 'w') return;  // an item of a list: the list is the window's
  win_close_matching(WIN_WATCH, cur_device, win_number_given());
}

}  // namespace

const cmd_action cmd_wwatch_actions[2] = {{cmd_wwatch_open, 0}, {cmd_wwatch_off, 0}};

const cmd_action* cmd_wwatch_recognise() {
  const cmd_action* open = &cmd_wwatch_actions[0];
  int p = win_skip_number();
  if (!p) return nullptr;
  if (win_arg_present(p) && cmd_tok_typed(p)[0] == '#') {
    if (!cmd_arg_watch_number(p)) return nullptr;
    if (win_is_off(p + 1)) return win_off_to_end(p + 1, cmd_wwatch_actions);
    return item_to_end(p + 1) ? open : nullptr;
  }
  if (!win_arg_present(p)) return cmd_arg_end(p) ? open : nullptr;
  if (win_is_off(p)) return win_off_to_end(p, cmd_wwatch_actions);
  return item_to_end(p) ? open : nullptr;
}

}  // namespace DSP_NS
