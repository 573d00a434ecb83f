// The Memory windows of a device and their window command wmemory. The
// recogniser is whole; the window's frame (with the memory block it shows,
// kept in the layout) opens and closes here; its table of words and
// callbacks belong in this file.
#include <cstdio>
#include <cstring>

#include "core/cmd.h"
#include "core/cmd_args.h"
#include "gui/gui.h"
#include "gui/view_window.h"
#include "model/device.h"

namespace DSP_NS {

namespace {

void cmd_wmemory_open(char*) {
  int p = cmd_ps.kind[2] == 'W' ? 3 : 2;
  int block = int(cmd_ps.val[p].lo);
  int number = win_number_given();
  if (number < 0) number = win_next_number(cur_device, WIN_MEMORY);
  const char* name =
      cur_type && block < cur_type->block_count ? cur_type->blocks[block].name : "";
  char title[64];
  snprintf(title, sizeof title, "Dv%02d Memory Win%d %s", cur_device, number, name);
  if (view_window* w = win_frame_open(WIN_MEMORY, cur_device, number, "Memory", title)) {
    w->shown_index = block;
    w->dialog->set_title(title);
  }
}

void cmd_wmemory_off(char*) { win_close_matching(WIN_MEMORY, cur_device, win_number_given()); }

}  // namespace

const cmd_action cmd_wmemory_actions[2] = {{cmd_wmemory_open, 0}, {cmd_wmemory_off, 0}};

const cmd_action* cmd_wmemory_recognise() {
  int p = win_skip_number();
  if (!p) return nullptr;
  if (win_is_off(p)) return win_off_to_end(p, cmd_wmemory_actions);
  if (!cmd_arg_memory_block(p)) return nullptr;
  // Tokens after the address are not looked at.
  if (win_arg_present(p + 1) && !cmd_arg_address_value(p + 1)) return nullptr;
  return &cmd_wmemory_actions[0];
}

}  // namespace DSP_NS
