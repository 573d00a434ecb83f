// The Register windows of a device and their window command wregister.
// The recogniser is whole; the window's frame (with the register group it
// shows, kept in the layout) opens and closes here; its grid of registers
// and callbacks belong in this file.
#include <cstdio>
#include <cstring>

#include "core/cmd.h"
#include "core/cmd_args.h"
#include "gui/gui.h"
#include "gui/view_window.h"
#include "model/device.h"

namespace DSP_NS {

namespace {

void cmd_wregister_open(char*) {
  int p = cmd_ps.kind[2] == 'W' ? 3 : 2;
  int group = cmd_ps.kind[p] == 't' ? int(cmd_ps.val[p].lo) : 0;
  int number = win_number_given();
  if (number < 0) number = win_next_number(cur_device, WIN_REGISTER);
  const char* name = cur_type && group < cur_type->group_count ? cur_type->groups[group].name : "";
  char title[64];
  snprintf(title, sizeof title, "Dv%02d Registers Win%d %s", cur_device, number,
           group == 0 ? "core" : name);
  if (view_window* w = win_frame_open(WIN_REGISTER, cur_device, number, "Register", title)) {
    w->shown_index = group;
    w->dialog->set_title(title);
  }
}

void cmd_wregister_off(char*) { win_close_matching(WIN_REGISTER, cur_device, win_number_given()); }

}  // namespace

const cmd_action cmd_wregister_actions[2] = {{cmd_wregister_open, 0}, {cmd_wregister_off, 0}};

const cmd_action* cmd_wregister_recognise() {
  const cmd_action* open = &cmd_wregister_actions[0];
  int p = win_skip_number();
  if (!p) return nullptr;
  if (!win_arg_present(p)) return cmd_arg_end(p) ? open : nullptr;
  if (win_is_off(p)) return win_off_to_end(p, cmd_wregister_actions);
  return cmd_arg_peripheral(p) && cmd_arg_end(p + 1) ? open : nullptr;
}

}  // namespace DSP_NS
