// The Session window: a canvas drawn from the session screen's copy, with
// a scroll bar over the session ring (or the source and assembly views),
// and its window command wsession.
#include <cstdio>

#include "base/dbg_state.h"
#include "base/fe.h"
#include "base/session.h"
#include "cdb/cdb.h"
#include "cmd/cmd_args.h"
#include "gui/cfg.h"
#include "gui/gui.h"
#include "gui/session.h"
#include "gui/view_window.h"
#include "model/device.h"

namespace DSP_NS {

namespace {

struct session_win {
  kit::dialog_ref dialog;
  kit::canvas* text = nullptr;
  kit::scroll_bar* scroll = nullptr;
  bool relayout_pending = false;
  bool laid_out = false;
};
session_win sw;

const kit::color highlight{255, 0, 0};

void win_session_close(kit::dialog* d);

// Sizes the screen to the canvas, measured with the font it is drawn in, so
// that every column and row shown fits the window.
void layout() {
  if (!sw.text) return;
  kit::font f = sw.text->get_font();
  int cw = f.char_width() > 0 ? f.char_width() : 1;
  int lh = f.line_height() > 0 ? f.line_height() : 1;
  int cols = sw.text->width() / cw;
  int rows = sw.text->height() / lh;
  if (cols < 1) cols = 1;
  if (rows < 1) rows = 1;
  if (cols > SCREEN_COLS_MAX) cols = SCREEN_COLS_MAX;
  if (rows > SCREEN_ROWS_MAX) rows = SCREEN_ROWS_MAX;
  if (sw.scroll) {
    sw.scroll->set_range(rows < SES_RING_LINES ? rows : SES_RING_LINES, SES_RING_LINES);
    sw.scroll->set_page_step(rows);
  }
  gui_screen_layout(rows, cols);
  sw.laid_out = true;
  fe_refresh();
}

void draw(kit::canvas* c, kit::painter& p) {
  if (sw.relayout_pending || !sw.laid_out) return;
  kit::color fg = c->foreground(), bg = c->background();
  int rows = gui_screen_rows(), cols = gui_screen_cols();
  const int lh = p.get_font().line_height();
  for (int r = 0; r < rows; r++) {
    // Only the rows in what is painted: a window opened over a part of the
    // session has that part painted again, not every row.
    if (!p.exposed(0, r * lh, c->width(), lh)) continue;
    const char* t = gui_screen_shown_text(r);
    const unsigned char* a = gui_screen_shown_attr(r);
    int start = 0;
    while (start < cols) {
      int end = start + 1;
      while (end < cols && a[end] == a[start]) end++;
      p.cells(r, start, t + start, size_t(end - start), a[start] == 15 ? highlight : fg, bg);
      start = end;
    }
  }
}

// The device whose session the screen shows: the one whose instance is
// active.
int shown_device() { return cur_inst ? cur_inst->number : cur_device; }

int relayout_event(kit::event*) {
  if (!sw.dialog) return 1;
  int old_rows = gui_screen_rows();
  layout();
  fe_select_session(shown_device());
  gui_screen_move_cursor(gui_screen_rows() - old_rows);
  sw.relayout_pending = false;
  fe_refresh();
  return 1;
}

void post_relayout() {
  if (sw.relayout_pending || !sw.dialog) return;
  sw.relayout_pending = true;
  kit::event_post(kit::event_new(relayout_event, nullptr, 0, sw.dialog.get()));
}

void scroll_moved(kit::scroll_bar*, int v) {
  if (!cur_state) return;
  if (cur_state->view_mode == VIEW_SESSION) {
    fe_screen_hold();
    fe_scroll(SES_RING_LINES);
    gui_screen_set_hold(0);
    fe_scroll(v - SES_RING_LINES);
  } else {
    gui_screen_set_hold(0);
    if (cur_state->view_file_lines == 0) cur_state->view_file_lines = 1;
    src_refresh_view(v - cur_state->view_first_line);
  }
}

void win_session_busy(kit::dialog* d, int busy) { d->set_sensitive(!busy); }

void win_session_update(kit::dialog* d, int value) {
  if (cur_state && (cur_state->view_mode == VIEW_ASM || cur_state->view_mode == VIEW_SOURCE)) {
    if (cur_state->view_file_lines == 0) cur_state->view_file_lines = 1;
    gui_session_scroll_range(0, cur_state->view_file_lines, cur_state->view_first_line);
  } else {
    int rows = gui_screen_rows();
    gui_session_scroll_range(rows < SES_RING_LINES ? rows : SES_RING_LINES, SES_RING_LINES,
                             SES_RING_LINES);
  }
  fe_screen_release();
  if (gui_cfg.session_device_title && value) {
    char title[32];
    snprintf(title, sizeof title, "Dv%02d Session", cur_device);
    d->set_title(title);
  }
}

void win_session_close(kit::dialog* d) {
  if (d == sw.dialog.get()) sw = session_win{};
  gui_release_window(d);
  win_record_free(win_record(d));
  d->set_data(nullptr);
  d->destroy();
  gui_more_box_forget();
}

void cmd_wsession_open(char*) {
  if (view_window* w = win_find(WIN_SESSION)) {
    w->dialog->raise();
    return;
  }
  kit::dialog* d = kit::dialog_load("Session");
  view_window* w = win_record_new(WIN_SESSION, -1, 0);
  if (!w) {
    d->destroy();
    return;
  }
  // Both items before the window is taken for the session's: a resource
  // that lacks one refuses the window (gui_guarded) and leaves sw alone.
  kit::canvas* text = d->get<kit::canvas>("Session_Text");
  kit::scroll_bar* scroll = d->get<kit::scroll_bar>("Session_Scroll");
  sw.dialog = d;
  sw.text = text;
  sw.scroll = scroll;
  win_attach(w, d, sw.text, win_session_busy, win_session_update, win_session_close,
             [](kit::dialog*) { post_relayout(); });
  sw.text->on_draw = draw;
  sw.scroll->on_change = scroll_moved;
  sw.scroll->set_range(0, SES_RING_LINES);
  sw.scroll->set_value(SES_RING_LINES);
  kit::font f = sw.text->get_font();
  d->resize(81 * f.char_width() + sw.scroll->width(), 22 * f.line_height());
  // The session takes the top of the main window unless the saved layout
  // says otherwise.
  if (!gui_adopt_window(d)) d->place(kit::place_at::start, kit::place_at::start);
  layout();
  fe_select_session(cur_device);
  post_relayout();
  d->open();
}

void cmd_wsession_off(char*) { win_close_matching(WIN_SESSION, FE_EVERY_DEVICE, -1); }

}  // namespace

GUI_WINDOW_ACTIONS(wsession);

const cmd_action* cmd_wsession_recognise() { return win_recognise_open_off(cmd_wsession_actions); }

void gui_session_repaint() {
  if (sw.text && !sw.relayout_pending) sw.text->repaint();
}

void gui_session_scroll_range(int min, int max, int value) {
  if (!sw.scroll) return;
  sw.scroll->set_range(min, max);
  sw.scroll->set_value(value);
}

}  // namespace DSP_NS
