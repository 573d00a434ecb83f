// The Input window of a device and its window command winput: one row per
// open input stream, refreshed after every command and stop. A display
// only: it composes no lines.
#include <algorithm>
#include <cstdio>

#include "core/cmd.h"
#include "core/dbg_state.h"
#include "gui/cfg.h"
#include "gui/gui.h"
#include "gui/listwin.h"
#include "gui/view_window.h"
#include "gui/win_data.h"
#include "model/device.h"

namespace DSP_NS {

namespace {

void win_input_update(kit::dialog* d, int) {
  view_window* w = win_record(d);
  kit::list_view* lv = listwin_list(w);
  if (!lv || !dev_defined(w->device)) return;
  std::vector<std::string> rows =
      win_stream_rows(dbg_state_table[w->device], false, gui_cfg.timed_streams);
  kit::font f = lv->get_font();
  int width = lv->column_width(0);
  for (size_t i = 0; i < rows.size(); i++) {
    lv->set_cell(int(i), 0, rows[i]);
    width = std::max(width, f.text_width(rows[i]) + 2 * f.char_width());
  }
  lv->set_rows(int(rows.size()));
  lv->set_column_width(0, width);
}

void cmd_winput_open(char*) {
  if (view_window* w = win_find(WIN_INPUT, cur_device)) {
    w->dialog->raise();
    return;
  }
  char title[32];
  snprintf(title, sizeof title, "Dv%02d Input", cur_device);
  listwin_spec spec{WIN_INPUT, cur_device, 0, "Input", "Input_List",
                    win_busy_insensitive, win_input_update, listwin_close, nullptr};
  view_window* w = listwin_open(spec, title);
  if (!w) return;
  kit::list_view* lv = listwin_list(w);
  lv->set_columns(1);
  lv->set_column_width(0, 400);
  listwin_no_selection(lv);
  listwin_row_height(lv);
  gui_adopt_window(w->dialog);
  w->dialog->open();
}

void cmd_winput_off(char*) { win_close_matching(WIN_INPUT, cur_device, -1); }

}  // namespace

const cmd_action cmd_winput_actions[2] = {{cmd_winput_open, 0}, {cmd_winput_off, 0}};

const cmd_action* cmd_winput_recognise() { return win_recognise_open_off(cmd_winput_actions); }

}  // namespace DSP_NS
