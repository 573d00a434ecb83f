// The Source window of a device and its window command wsource: the source
// file around the program counter under a status row, drawn on a canvas of
// its own rows (not the session's source view), following the program
// counter while keeping the view as long as its line stays on the screen.
// The program-counter line is red, lines with an enabled breakpoint blue,
// with a disabled one magenta; a double click on a line sets, disables and
// removes its breakpoint in turn.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/dbg_state.h"
#include "base/fe.h"
#include "base/paths.h"
#include "cdb/cdb.h"
#include "cdb/cdb_view.h"
#include "cdb/coff.h"
#include "core/brk.h"
#include "cmd/cmd.h"
#include "gui/cfg.h"
#include "gui/gui.h"
#include "gui/view_window.h"
#include "model/device.h"
#include "model/devtype.h"
#include "base/alloc.h"

namespace DSP_NS {

namespace {

constexpr int ROWS_MAX = 100;  // rows of the window, the status row included
constexpr int COLS_MAX = 256;

// What the window shows: the data of its Source_Text item.
struct src_window_view {
  int device = 0;
  kit::dialog* dialog = nullptr;
  kit::canvas* text = nullptr;
  kit::scroll_bar* scroll = nullptr;
  bool relayout_pending = false;
  bool filled = false;  // the first fill follows the program counter
  int columns = 1;      // text columns, at most COLS_MAX
  int rows = 1;         // text rows with the status row, at most ROWS_MAX
  int pc_row = -1;      // the row of the program-counter line, -1 none
  int top_line = 0;     // line of row 1
  int bottom_line = 0;  // top line + rows - 1
  int scroll_value = 0;
  int line_count = 1;   // line slots of the shown file
  uint32_t last_pc = 0;
  bool file_shown = false;
  // Row 0 the status line; every row cut to the columns. A line of tabs
  // expands far past a row before it is cut.
  std::string row[ROWS_MAX];
  // Per row: 1 a line with an enabled breakpoint, -1 a disabled one.
  int mark[ROWS_MAX] = {};
  // The colour each row was last given, and the rows whose text or colour
  // changed since the last paint: only those are painted again.
  kit::color colour[ROWS_MAX] = {};
  bool dirty[ROWS_MAX] = {};
  std::string line;  // a row being formatted
};

src_window_view* view_of(const kit::dialog* d) {
  view_window* w = win_record(d);
  if (!w || !w->item) return nullptr;
  return static_cast<src_window_view*>(w->item->data());
}

view_window* source_window_of(int device) { return win_find(WIN_SOURCE, device); }

// The shown file of the device's views (shared with its session's view).
int view_file() {
  coff_info* ci = coff_current();
  return ci ? ci->view_file : -1;
}

void set_view_file(int file) {
  if (coff_info* ci = coff_current()) ci->view_file = file;
}

const src_file* file_of(int file) {
  coff_info* ci = coff_current();
  return ci && file >= 0 && file < ci->src_file_count ? &ci->src_files[file] : nullptr;
}

// Each row is cut to the window's columns and filled with blanks.
void set_row(src_window_view* v, int r, const char* text, size_t len) {
  std::string& row = v->row[r];
  size_t n = std::min(len, size_t(v->columns));
  bool same = row.size() == size_t(v->columns) && row.compare(0, n, text, n) == 0 &&
              row.find_first_not_of(' ', n) == std::string::npos;
  if (same) return;
  row.assign(text, n);
  row.resize(size_t(v->columns), ' ');
  v->dirty[r] = true;
}

kit::color row_colour(const src_window_view* v, int r, kit::color fg) {
  return r == v->pc_row ? kit::red : v->mark[r] > 0 ? kit::blue : v->mark[r] < 0 ? kit::magenta : fg;
}

// Paints the rows that changed, all of them when most did.
void repaint_changed(src_window_view* v) {
  kit::color fg = v->text->foreground();
  int changed = 0;
  for (int r = 0; r < v->rows; r++) {
    kit::color c = row_colour(v, r, fg);
    if (!(c == v->colour[r])) v->dirty[r] = true;
    v->colour[r] = c;
    changed += v->dirty[r];
  }
  int lh = v->text->get_font().line_height();
  for (int r = 0; r < v->rows; r++) {
    if (v->dirty[r] && changed * 2 <= v->rows) v->text->repaint(0, r * lh, v->text->width(), lh);
    v->dirty[r] = false;
  }
  if (changed * 2 > v->rows) v->text->repaint();
}

// A breakpoint stands at a source line when it is a program-memory
// breakpoint at the first address of its line; its line then, 0 otherwise.
int break_line(const break_rec* b, int file) {
  if (b->number == 0 || !(b->type & 0x100000) || brk_is_eof(b)) return 0;
  if (coff_source_file_at(b->start, SP_P) != file) return 0;
  int line = coff_line_number_at(b->start, SP_P);
  uint32_t at = 0;
  int space = 0;
  if (line <= 0 || src_line_address(file, line, &at, &space) != line || at != b->start) return 0;
  return line;
}

// The program-memory breakpoint at an address, the first in number order.
const break_rec* break_at(uint32_t address) {
  for (const break_rec* b = cur_state->break_head; b; b = b->next)
    if (b->number != 0 && (b->type & 0x100000) && !brk_is_eof(b) && b->start == address) return b;
  return nullptr;
}

void mark_rows(src_window_view* v, int file) {
  for (int r = 0; r < ROWS_MAX; r++) v->mark[r] = 0;
  if (!v->file_shown || !cur_state) return;
  for (const break_rec* b = cur_state->break_head; b; b = b->next) {
    int line = break_line(b, file);
    int r = line - v->top_line + 1;
    if (line > 0 && r >= 1 && r < v->rows && v->mark[r] == 0) v->mark[r] = b->enabled ? 1 : -1;
  }
}

// The rows of a source file that is not shown: why, and where it was looked
// for (the working folder, then the source paths, for the name and for its
// bare name). Found is where it is now, or null.
void tell_missing(src_window_view* v, const char* name, const char* found, bool indexed) {
  std::vector<std::string> lines;
  if (found && !indexed) {
    lines.push_back(std::string("Source file ") + name + " was not found when the object file was loaded.");
    lines.push_back(std::string("It is at ") + found + " now: load the object file again to show it.");
  } else if (found) {
    lines.push_back(std::string("Source file cannot be opened: ") + found);
  } else {
    lines.push_back(std::string("Source file not found: ") + name);
    const char* bare = name;
    for (const char* p = name + (name[0] ? 1 : 0); *p; p++)
      if ((*p == '/' || *p == '\\') && p[1]) bare = p + 1;
    lines.push_back(bare == name ? "Looked for it in:" : std::string("Looked for it and for ") + bare + " in:");
    lines.push_back(std::string("  ") + cur_inst->workdir + "  (working folder)");
    for (const char* p = path_alt_list; p && *p;) {
      const char* end = strchr(p, ',');
      size_t n = end ? size_t(end - p) : strlen(p);
      lines.push_back("  " + std::string(p, n));
      p = end ? end + 1 : p + n;
    }
    lines.push_back("Add its folder with the path command, then load the object file again.");
  }
  for (int r = 1; r < v->rows; r++) {
    const std::string* t = size_t(r - 1) < lines.size() ? &lines[size_t(r - 1)] : nullptr;
    set_row(v, r, t ? t->data() : "", t ? t->size() : 0);
  }
}

// Fills the rows for the current device: following the program counter
// (SRC_VIEW_FOLLOW), or moved by offset lines from the top line.
void fill(src_window_view* v, int offset) {
  uint32_t pc = cdb_current_pc();
  int space = SP_P;
  v->file_shown = false;
  v->pc_row = -1;
  int pc_file = coff_source_file_at(pc, space);
  int pc_line = coff_line_number_at(pc, space);
  int file = offset == SRC_VIEW_FOLLOW ? pc_file : view_file();
  const src_file* sf = file_of(file);
  if (offset == SRC_VIEW_FOLLOW && (!sf || pc_line <= 0)) set_view_file(-1);
  std::string& text = v->line;
  bool told = false;  // the rows say why the file is not shown
  if (sf && pc_line > 0) {
    int target;
    if (offset != SRC_VIEW_FOLLOW) {
      target = v->top_line + offset + 3;
    } else if (file == view_file() && pc_line >= v->top_line && pc_line < v->bottom_line) {
      target = v->top_line + 3;  // the line is on the screen: the view stays
    } else {
      set_view_file(file);
      target = pc_line;
    }
    if (target < 1) target = 1;
    // The view does not scroll past the end of the file.
    if (target - 3 >= sf->line_slots) target = v->top_line + 3;
    int first = target - 3 >= 1 ? target - 3 : 1;
    v->top_line = v->scroll_value = first;
    v->bottom_line = first + v->rows - 1;
    v->line_count = sf->line_slots > 0 ? sf->line_slots : 1;
    char path[LINE_MAX_CHARS];
    const char* name = src_file_path(file);
    bool found = name && path_find_file(name, nullptr, path);
    // Lines are read by the offsets taken at load: a file found only now
    // has none.
    FILE* f = found && sf->line_slots > 0 ? path_open_regular(path, "rb") : nullptr;
    if (!f && name) {
      tell_missing(v, name, found ? path : nullptr, sf->line_slots > 0);
      told = true;
    }
    if (f) {
      v->file_shown = true;
      for (int r = 1; r < v->rows; r++) {
        int line = first + r - 1;
        text.clear();
        if (line < sf->line_slots) {
          char head[16];
          snprintf(head, sizeof head, "% 6d ", line);
          text = head;
          src_line_text(f, sf, line, &text);
          if (file == pc_file && line == pc_line) v->pc_row = r;
        }
        set_row(v, r, text.data(), text.size());
      }
      fclose(f);
    }
  }
  if (!v->file_shown && !told)
    for (int r = 1; r < v->rows; r++) set_row(v, r, "", 0);
  // The status row tells what the rows now show.
  char status[COLS_MAX + 160];
  src_status_text(false, view_file(), v->top_line, status, sizeof status);
  set_row(v, 0, status, strlen(status));
  // The session's own source view logs its status line itself.
  if (cur_state->log_status_line && cur_state->session_log && cur_state->view_mode != VIEW_SOURCE)
    fe_print_raw(status, 1);
  mark_rows(v, view_file());
  v->scroll->set_range(0, v->line_count);
  v->scroll->set_value(v->scroll_value);
  v->last_pc = pc;
  v->filled = true;
  repaint_changed(v);
}

// Columns and rows from the size of Source_Text in the font it is drawn
// with, so that every row and column shown fits the window.
void layout(src_window_view* v) {
  kit::font f = v->text->get_font();
  int cols = v->text->width() / f.char_width();
  int rows = v->text->height() / f.line_height();
  v->columns = cols < 1 ? 1 : cols > COLS_MAX ? COLS_MAX : cols;
  v->rows = rows < 1 ? 1 : rows > ROWS_MAX ? ROWS_MAX : rows;
  v->line_count = 0;
  for (std::string& row : v->row) row.resize(size_t(v->columns), ' ');
}

void draw(src_window_view* v, kit::canvas* c, kit::painter& p) {
  if (v->relayout_pending) return;
  kit::color fg = c->foreground(), bg = c->background();
  int lh = p.get_font().line_height();
  for (int r = 0; r < v->rows; r++) {
    if (!p.exposed(0, r * lh, c->width(), lh)) continue;
    p.fill(0, r * lh, c->width(), lh, bg);
    p.cells(r, 0, v->row[r].data(), v->row[r].size(), row_colour(v, r, fg), bg);
  }
}

// A double click on a line: its breakpoint is set, disabled or removed.
void double_click(src_window_view* v, int y) {
  if (!v->file_shown) return;
  int r = y / v->text->get_font().line_height();
  if (r < 1 || r >= v->rows) return;
  int line = v->top_line + r - 1;
  char line_text[32], cmd[64];
  {
    win_device_scope scope(v->device);
    snprintf(line_text, sizeof line_text, "%d", line);
    dsp_value at{};
    int found = 0;
    if (!src_file_line_value(line_text, &at, &found) || found != line) return;
    const break_rec* b = break_at(at.addr);
    if (!b)
      snprintf(cmd, sizeof cmd, "%s @%d", gui_cfg.break_words, line);
    else if (b->enabled)
      snprintf(cmd, sizeof cmd, "break #`%d d", int(b->number));
    else
      snprintf(cmd, sizeof cmd, "break #`%d off", int(b->number));
  }
  win_run_line(v->device, cmd, WIN_REFUSAL_NONE);
}

void win_source_update(kit::dialog* d, int value) {
  src_window_view* v = view_of(d);
  view_window* w = win_record(d);
  if (!v || !w || !dev_defined(w->device)) return;
  if (value) layout(v);  // another font: other columns and rows
  win_device_scope scope(w->device);
  cur_state->source_window = 1;
  if (!win_target_readable(w->device)) return;
  if (v->line_count == 0) v->line_count = 1;
  // While the program counter stays, the view stays where the user put it.
  fill(v, v->filled && cdb_current_pc() == v->last_pc ? 0 : SRC_VIEW_FOLLOW);
}

void win_source_close(kit::dialog* d) {
  view_window* w = win_record(d);
  src_window_view* v = view_of(d);
  gui_release_window(d);
  if (v) v->text->set_data(nullptr);
  delete v;
  int device = w ? w->device : -1;
  win_record_free(w);
  d->set_data(nullptr);
  d->destroy();
  if (dev_defined(device)) dbg_state_table[device]->source_window = 0;
}

int relayout_event(kit::event* e) {
  // The event dies with its window.
  src_window_view* v = view_of(static_cast<kit::dialog*>(e->data));
  if (!v) return 1;
  layout(v);
  if (dev_defined(v->device)) {
    win_device_scope scope(v->device);
    if (win_target_readable(v->device)) fill(v, v->filled ? 0 : SRC_VIEW_FOLLOW);
  }
  v->relayout_pending = false;
  v->text->repaint();
  return 1;
}

void cmd_wsource_open(char*) {
  cur_state->source_window = 1;
  if (view_window* w = source_window_of(cur_device)) {
    w->dialog->raise();
    return;
  }
  // The record comes first: without it no window is left open.
  auto* v = new (std::nothrow) src_window_view;
  if (!v) {
    fe_report_error("Insufficient memory: dsp_alloc");
    return;
  }
  view_window* w = win_record_new(WIN_SOURCE, cur_device, 0);
  if (!w) {
    delete v;
    return;
  }
  kit::dialog* d = kit::dialog_load("Source");
  v->device = cur_device;
  v->dialog = d;
  v->text = d->get<kit::canvas>("Source_Text");
  v->scroll = d->get<kit::scroll_bar>("Source_Scroll");
  win_attach(w, d, v->text, win_busy_insensitive, win_source_update, win_source_close);
  v->text->set_data(v);
  v->text->on_draw = [v](kit::canvas* c, kit::painter& p) { draw(v, c, p); };
  v->text->on_mouse = [v](kit::canvas*, const kit::mouse_event& m) {
    if (m.type == kit::mouse_kind::double_click && m.button == 1) double_click(v, m.y);
  };
  v->scroll->on_change = [v](kit::scroll_bar*, int value) {
    if (!dev_defined(v->device)) return;
    win_device_scope scope(v->device);
    fill(v, value - v->scroll_value);
  };
  d->on_note = [](kit::dialog* dd, kit::dialog_note n) {
    if (n == kit::dialog_note::close_request) {
      if (view_window* r = win_record(dd)) r->close(dd);
    } else if (n == kit::dialog_note::resized) {
      src_window_view* sv = view_of(dd);
      if (!sv || sv->relayout_pending) return;
      sv->relayout_pending = true;
      kit::event_post(kit::event_new(relayout_event, dd, 0, dd));
    }
  };
  char title[32];
  snprintf(title, sizeof title, "Dv%02d Source", cur_device);
  d->set_title(title);
  gui_adopt_window(d);
  d->open();
  layout(v);
}

void cmd_wsource_off(char*) { win_close_matching(WIN_SOURCE, cur_device, -1); }

}  // namespace

GUI_WINDOW_ACTIONS(wsource);

const cmd_action* cmd_wsource_recognise() { return win_recognise_open_off(cmd_wsource_actions); }

}  // namespace DSP_NS
