// The Calls window of a device and its window command wcalls: the C call
// stack, one row per frame of the backtrace, the innermost first. A double
// click on a row selects that frame with the frame command.
#include <cstdio>

#include "base/dbg_state.h"
#include "base/fe.h"
#include "cdb/cdb.h"
#include "cmd/cmd.h"
#include "gui/gui.h"
#include "gui/view_window.h"
#include "model/device.h"

namespace DSP_NS {

namespace {

constexpr int COLUMN_WIDTH = 500;

kit::list_view* list_of(const view_window* w) { return static_cast<kit::list_view*>(w->item); }

void win_calls_busy(kit::dialog* d, int busy) {
  view_window* w = win_record(d);
  d->set_sensitive(!busy);
  if (!w) return;
  // No row becomes selected while the window is busy.
  kit::list_view* l = list_of(w);
  if (busy) {
    l->on_select = [](kit::list_view*, int, int) { return false; };
  } else {
    l->on_select = nullptr;
  }
}

void win_calls_update(kit::dialog* d, int value) {
  view_window* w = win_record(d);
  if (!w || !dev_defined(w->device)) return;
  kit::list_view* l = list_of(w);
  if (value) l->set_row_height(l->get_font().line_height());
  if (!win_target_readable(w->device)) return;
  win_device_scope scope(w->device);
  if (!cdb_frame_selected()) cdb_build_backtrace();
  // A backtrace that cannot be built leaves the rows as they were.
  if (!cdb_frame_selected()) return;
  kit::font f = l->get_font();
  int widest = 0, r = 0;
  for (cdb_frame* fr = cdb_frame_first(); fr; fr = fr->next, r++) {
    const char* text = fr->text ? fr->text : "";
    l->set_cell(r, 0, text);
    int width = f.text_width(text);
    if (width > widest) widest = width;
  }
  l->set_rows(r);
  widest += 2 * f.char_width();
  if (widest > l->column_width(0)) l->set_column_width(0, widest);
}

void win_calls_close(kit::dialog* d) {
  gui_release_window(d);
  view_window* w = win_record(d);
  if (w) list_of(w)->clear();
  win_record_free(w);
  d->set_data(nullptr);
  d->destroy();
}

void cmd_wcalls_open(char*) {
  if (view_window* w = win_find(WIN_CALLS, cur_device)) {
    w->dialog->raise();
    return;
  }
  view_window* w = win_record_new(WIN_CALLS, cur_device, 0);
  if (!w) return;
  kit::dialog* d = kit::dialog_load("Calls");
  kit::list_view* l = d->get<kit::list_view>("Calls_List");
  win_attach(w, d, l, win_calls_busy, win_calls_update, win_calls_close);
  char title[32];
  snprintf(title, sizeof title, "Dv%02d Calls", cur_device);
  d->set_title(title);
  gui_adopt_window(d);
  int device = cur_device;
  l->on_double_click = [device](kit::list_view*, int row, int) {
    if (row < 0) return;
    char line[32];
    snprintf(line, sizeof line, "frame #`%d", row);
    win_run_line(device, line, WIN_REFUSAL_NONE);  // a refused line is not run
  };
  l->set_row_height(l->get_font().line_height());
  l->set_column_width(0, COLUMN_WIDTH);
  d->open();
}

void cmd_wcalls_off(char*) {
  view_window* w = win_find(WIN_CALLS, cur_device);
  if (!w) {
    fe_report_error("Window not found");
    return;
  }
  w->close(w->dialog);
}

}  // namespace

GUI_WINDOW_ACTIONS(wcalls);

const cmd_action* cmd_wcalls_recognise() { return win_recognise_open_off(cmd_wcalls_actions); }

}  // namespace DSP_NS
