// The Output window of a device and its window command woutput: one row
// per output data stream, refreshed after every command and stop. The
// Input window is made here too; the simulator lists its untimed and timed
// streams together (gui_cfg.timed_streams).
#include <algorithm>
#include <cstdio>

#include "base/dbg_state.h"
#include "cmd/cmd.h"
#include "core/io_file.h"
#include "gui/cfg.h"
#include "gui/gui.h"
#include "gui/listwin.h"
#include "gui/view_window.h"
#include "gui/win_data.h"
#include "model/device.h"

namespace DSP_NS {

namespace {

// The stream of number n on a list, or null.
const io_file* numbered(const io_file* list, int n) {
  for (const io_file* s = list; s; s = s->next)
    if (s->number == n) return s;
  return nullptr;
}

// The smallest stream number above n on either list; 0 for none.
int next_number(const io_file* a, const io_file* b, int n) {
  int best = 0;
  for (const io_file* list : {a, b})
    for (const io_file* s = list; s; s = s->next)
      if (s->number > n && (best == 0 || s->number < best)) best = s->number;
  return best;
}

// Input and Output windows alike: a row per stream; the column only grows
// to fit its widest row.
void win_stream_update(kit::dialog* d, int value) {
  view_window* w = win_record(d);
  kit::list_view* lv = listwin_list(w);
  if (!lv || !dev_defined(w->device)) return;
  if (value) listwin_row_height(lv);  // a new font
  std::vector<std::string> rows = win_stream_rows(dbg_state_table[w->device], w->kind == WIN_OUTPUT,
                                                  gui_cfg.timed_streams);
  kit::font f = lv->get_font();
  int width = lv->column_width(0);
  for (size_t i = 0; i < rows.size(); i++) {
    lv->set_cell(int(i), 0, rows[i]);
    width = std::max(width, f.text_width(rows[i]) + 2 * lv->cell_margin());
  }
  lv->set_rows(int(rows.size()));
  lv->set_column_width(0, width);
}

void cmd_woutput_open(char*) { win_stream_open(WIN_OUTPUT); }

void cmd_woutput_off(char*) { win_close_matching(WIN_OUTPUT, cur_device, -1); }

}  // namespace

void win_stream_open(int kind) {
  if (view_window* w = win_find(kind, cur_device)) {
    w->dialog->raise();
    return;
  }
  bool output = kind == WIN_OUTPUT;
  char title[32];
  snprintf(title, sizeof title, output ? "Dv%02d Output" : "Dv%02d Input", cur_device);
  listwin_spec spec{kind, cur_device, 0, output ? "Output" : "Input",
                    output ? "Output_List" : "Input_List", win_busy_insensitive,
                    win_stream_update, listwin_close, nullptr};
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

std::vector<std::string> win_stream_rows(const dbg_state* st, bool output, bool timed_lists) {
  std::vector<std::string> rows;
  if (!st) return rows;
  const io_file* untimed = output ? st->output_streams : st->input_streams;
  char text[LINE_MAX_CHARS + 128];
  if (!timed_lists) {
    // Behind the list's blank head.
    for (const io_file* s = untimed ? untimed->next : nullptr; s; s = s->next) {
      snprintf(text, sizeof text,
               output ? "#%d. Output file: %s at address p:$%lx" : "#%d. Input file: %s at address p:$%lx",
               int(s->number), s->path, static_cast<unsigned long>(s->address));
      rows.push_back(text);
    }
    return rows;
  }
  const io_file* timed = output ? st->output_streams_timed : st->input_streams_timed;
  for (int n = next_number(untimed, timed, 0); n > 0; n = next_number(untimed, timed, n)) {
    const io_file* s = numbered(untimed, n);
    bool is_timed = s == nullptr;
    if (is_timed) s = numbered(timed, n);
    const char* form = output ? is_timed ? "Output #%d Timed   writes of %s to   %s"
                                         : "Output #%d Untimed writes of %s to   %s"
                       : is_timed ? "Input #%d Timed   reads of %s from %s"
                                  : "Input #%d Untimed reads of %s from %s";
    snprintf(text, sizeof text, form, n, s->name, s->path);
    rows.push_back(text);
  }
  return rows;
}

GUI_WINDOW_ACTIONS(woutput);

const cmd_action* cmd_woutput_recognise() { return win_recognise_open_off(cmd_woutput_actions); }

}  // namespace DSP_NS
