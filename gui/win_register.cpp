// The Register windows of a device and their window command wregister: the
// core registers in the model's own grid of name and value pairs, or the
// registers of a peripheral group in name order. Values show in each
// register's display radix; core registers that changed at the last read
// are drawn in red. An edited value runs "change".
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "base/dbg_state.h"
#include "base/dsp_value.h"
#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "core/fmt.h"
#include "gui/gui.h"
#include "gui/incell.h"
#include "gui/listwin.h"
#include "gui/view_window.h"
#include "model/access.h"
#include "model/device.h"
#include "model/regs.h"

namespace DSP_NS {

namespace {

constexpr int GRID_LINES = 30;
constexpr int GRID_POSITIONS = 20;
// What a change line may carry of the register's name and of the value.
constexpr size_t REG_NAME_MAX = 19;
constexpr size_t VALUE_MAX = 29;

struct reg_view {
  std::string group_name;  // "core" for group 0
  int group;
  int type_index;  // the model the grid was built for
  // The core grid: register rows by line and position (-1 empty).
  int grid[GRID_LINES][GRID_POSITIONS];
  int lines, positions;
  // A peripheral group: the row of each listed register, in name order.
  std::vector<int> listed;
  // Name and value column widths: the last the window set, and the ones the
  // user gave the ruler (dragged, or a restored layout's), 0 for none.
  int set_name_w = -1, set_value_w = -1;
  int user_name_w = 0, user_value_w = 0;
};

reg_view* view_of(kit::list_view* lv) {
  incell* e = incell_of(lv);
  return e ? static_cast<reg_view*>(e->owner) : nullptr;
}

bool hidden(int group, int row) { return (cur_type->groups[group].desc->rows[row].format & VFMT_HIDDEN) != 0; }

uint32_t row_flags(const dbg_state* st, int group, int row) {
  return st && st->group_marks_ && st->group_marks_[group].row_flags ? st->group_marks_[group].row_flags[row] : 0;
}

// The register's display radix from its flag word.
int radix_of(int group, int row) {
  uint32_t f = row_flags(cur_state, group, row);
  if (f & RFL_HEX) return RADIX_HEX;
  if (f & RFL_DEC) return RADIX_DEC;
  if (f & RFL_UNS) return RADIX_UNS;
  return RADIX_FRAC;
}

void set_title(kit::dialog* d, const view_window* w, const reg_view* v) {
  char title[80];
  snprintf(title, sizeof title, "Dv%02d Register Win%d %s", w->device, w->number, v->group_name.c_str());
  d->set_title(title);
}

// The grid from the model's layout of the core group.
void build_grid(reg_view* v) {
  for (auto& line : v->grid)
    for (int& cell : line) cell = -1;
  v->lines = 0;
  v->positions = 0;
  const group_layout* gl = cur_ext && cur_ext->layouts ? &cur_ext->layouts[0] : nullptr;
  int line = 0, pos = 0;
  for (int i = 0; gl && i < gl->count; i++) {
    int row = gl->cells[i].row;
    if (row < -1) {
      if (pos > 0 || line < GRID_LINES) line++;
      pos = 0;
      continue;
    }
    if (line >= GRID_LINES || pos >= GRID_POSITIONS) continue;
    v->grid[line][pos++] = row;
    if (pos > v->positions) v->positions = pos;
    if (line + 1 > v->lines) v->lines = line + 1;
  }
}

// Reads the registers of a peripheral group in one transfer, for the
// values shown until the scope ends.
struct group_read_ahead {
  explicit group_read_ahead(int group) {
    const reg_group& g = cur_type->groups[group];
    if (!g.desc || g.desc->row_count <= 0 || g.desc->get_reg != reg_periph_get) return;
    uint32_t lo = 0xffffffffu, hi = 0;
    for (int r = 0; r < g.desc->row_count; r++) {
      uint32_t a = g.reg_base + g.desc->rows[r].address;
      lo = std::min(lo, a);
      hi = std::max(hi, a);
    }
    dev_read_ahead(SP_X, lo, hi);
  }
  ~group_read_ahead() { dev_read_ahead_end(); }
};

// Column widths follow the list's font: no name, value or title is cut,
// and on a full update (a new font among them) no column is wider than its
// texts need, unless the user made it so with the ruler. Between full updates
// the value columns only grow, for a value that got longer.
void fit_columns(kit::list_view* lv, reg_view* v, int full) {
  kit::ruler* ru = lv->get_ruler();
  if (full && ru) {
    // Widths the window did not set itself are the user's.
    if (ru->column_width(0) != v->set_name_w) v->user_name_w = ru->column_width(0);
    if (ru->column_width(1) != v->set_value_w) v->user_value_w = ru->column_width(1);
  }
  kit::font f = lv->get_font();
  const int margins = 2 * lv->cell_margin();
  int nw = full ? v->user_name_w : lv->column_width(0);
  int vw = full ? v->user_value_w : lv->column_width(1);
  if (full && ru) {
    nw = std::max(nw, ru->title_width(0));
    vw = std::max(vw, ru->title_width(1));
  }
  for (int r = 0; r < lv->rows(); r++)
    for (int c = 0; c + 1 < lv->columns(); c += 2) {
      if (full) nw = std::max(nw, f.text_width(lv->cell(r, c)) + margins);
      vw = std::max(vw, f.text_width(lv->cell(r, c + 1)) + margins);
    }
  if (!full && vw == lv->column_width(1)) return;
  for (int c = 0; c < lv->columns(); c++) {
    lv->set_column_width(c, c % 2 ? vw : nw);
    if (ru && full) ru->set_title(c, ru->title(c % 2));
  }
  v->set_name_w = nw;
  v->set_value_w = vw;
}

void win_register_update(kit::dialog* d, int full) {
  view_window* w = win_record(d);
  kit::list_view* lv = listwin_list(w);
  reg_view* v = view_of(lv);
  if (!v || !win_target_readable(w->device)) return;
  dev_scope keep;
  dev_make_current(w->device);
  incell_set_editing(incell_of(lv), false);
  if (cur_inst->type_index != v->type_index) {
    v->type_index = cur_inst->type_index;
    full = 1;
  }
  lv->clear_selection();

  int group = -1;
  for (int g = 0; g < cur_type->group_count; g++)
    if (strcmp(cur_type->groups[g].name, v->group_name.c_str()) == 0) {
      group = g;
      break;
    }
  if (group < 0 || v->group_name == "core") {
    if (group < 0 && full) {
      v->group_name = "core";
      set_title(d, w, v);
    }
    group = 0;
  }
  v->group = group;
  w->shown_index = group;
  const reg_group& g = cur_type->groups[group];
  char text[128], name[64];

  if (group != 0) {
    if (full) {
      v->listed.clear();
      for (int r = gui_next_reg_by_name(group, -1); r >= 0; r = gui_next_reg_by_name(group, r))
        if (!hidden(group, r)) v->listed.push_back(r);
      lv->set_columns(2);
      lv->set_rows(int(v->listed.size()));
    }
    group_read_ahead ahead(group);
    for (size_t n = 0; n < v->listed.size(); n++) {
      int r = v->listed[n];
      if (full) {
        snprintf(name, sizeof name, "%s%s", g.desc->rows[r].name, g.suffix ? g.suffix : "");
        lv->set_cell(int(n), 0, name);
      }
      if (!fmt_register_value(group, r, radix_of(group, r), text, sizeof text)) {
        lv->set_cell(int(n), 1, "");
        break;
      }
      lv->set_cell(int(n), 1, text);
    }
  } else {
    if (full) {
      build_grid(v);
      lv->set_columns(std::max(2, 2 * v->positions));
      lv->set_rows(v->lines);
      for (int line = 0; line < v->lines; line++)
        for (int c = 0; c < lv->columns(); c++) lv->set_cell(line, c, "");
    }
    bool failed = false;
    for (int line = 0; line < v->lines && !failed; line++) {
      for (int pos = 0; pos < v->positions; pos++) {
        int r = v->grid[line][pos];
        if (r < 0 || r >= g.desc->row_count || hidden(0, r)) continue;
        if (full) {
          snprintf(name, sizeof name, "%s%s", g.desc->rows[r].name, g.suffix ? g.suffix : "");
          lv->set_cell(line, 2 * pos, name);
        }
        // Every value is set again (from the register cache): a value that
        // changed without its change mark still shows; the red comes from
        // the marks when the cell is drawn.
        if (!fmt_register_value(0, r, radix_of(0, r), text, sizeof text)) {
          lv->set_cell(line, 2 * pos + 1, "");
          failed = true;
          break;
        }
        lv->set_cell(line, 2 * pos + 1, text);
      }
    }
  }
  fit_columns(lv, v, full);
  if (full) listwin_row_height(lv);
  cur_state->regs_changed = 0;
  lv->repaint();  // the marks may have changed where the texts did not
}

// ---- editing and drawing ----

// The register a value cell shows, -1 for none.
int cell_register(const reg_view* v, int row, int col) {
  if (col % 2 == 0 || row < 0) return -1;
  if (v->group != 0) return row < int(v->listed.size()) && col == 1 ? v->listed[size_t(row)] : -1;
  if (row >= v->lines || col / 2 >= v->positions) return -1;
  return v->grid[row][col / 2];
}

// A name cell names a register of the window's device (the group's
// suffix finds a peripheral's).
bool is_register(int device, const std::string& name) {
  if (name.empty() || !dev_defined(device)) return false;
  dev_scope keep;
  int g, r;
  return dev_reg_find(device, name.c_str(), &g, &r) != 0;
}

void register_set_current(incell* e, int row, int col) {
  kit::list_view* lv = e->list;
  view_window* w = win_record(lv->owner_dialog());
  if (col % 2 == 0 || !w || !is_register(w->device, lv->cell(row, col - 1))) return;
  incell_base_class()->set_current_cell(e, row, col);
}

void register_apply(incell* e) {
  if (!incell_editing(e)) return;
  kit::list_view* lv = e->list;
  kit::dialog* d = lv->owner_dialog();
  kit::dialog_ref keep = d;  // the line may close the window
  view_window* w = win_record(d);
  int row = e->row, col = e->col;
  std::string name = lv->cell(row, col - 1);
  std::string text = lv->edit_field()->text();
  if (!is_register(w->device, name)) return;
  if (!listwin_fits(name, REG_NAME_MAX, name) || !listwin_fits(text, VALUE_MAX, name)) return;
  // A refused value leaves the editor on the cell with the text typed.
  if (!win_run_line(w->device, ("change " + name + " " + text).c_str(), WIN_REFUSAL_NOTICE)) return;
  if (!keep || win_record(d) != w) return;
  incell_set_editing(e, false);
  int next = row + 1 < lv->rows() ? row + 1 : row;
  e->row = next;
  lv->clear_selection();
  lv->select_cell(next, col);
  lv->scroll_to(next, col);
}

kit::list_view::cell_color register_color(incell* e, int row, int col) {
  reg_view* v = static_cast<reg_view*>(e->owner);
  view_window* w = win_record(e->list->owner_dialog());
  if (!w || v->group != 0 || !dev_defined(w->device)) return {};
  int r = cell_register(v, row, col);
  if (r < 0 || !(row_flags(dbg_state_table[w->device], 0, r) & RF_CHANGED)) return {};
  return {kit::red, true};
}

// A value cell of a register stays selected; nothing else does.
bool register_select(kit::list_view* lv, int row, int col) {
  reg_view* v = view_of(lv);
  return v && cell_register(v, row, col) >= 0;
}

void win_register_busy(kit::dialog* d, int busy) {
  d->set_sensitive(!busy);
  incell_set_editable(incell_of(listwin_list(win_record(d))), !busy);
}

void win_register_close(kit::dialog* d) {
  kit::list_view* lv = listwin_list(win_record(d));
  delete view_of(lv);
  incell_detach(lv);
  listwin_close(d);
}

const incell_class register_class = [] {
  incell_class c = incell_derive("regincell");
  c.set_current_cell = register_set_current;
  c.commit_edit = register_apply;
  c.cell_color = register_color;
  return c;
}();

// Shows the group in the window and fills it.
void show_group(view_window* w, reg_view* v, int group) {
  v->group = group;
  v->group_name = group == 0 ? "core" : cur_type->groups[group].name;
  v->type_index = cur_inst->type_index;
  w->shown_index = group;
  set_title(w->dialog, w, v);
  win_register_update(w->dialog, 1);
}

// A new window takes the size of its grid (at most 20 lines): the core's
// is wide, a peripheral's two columns narrow. A restored one keeps its own.
void fit_window(view_window* w) {
  kit::list_view* lv = listwin_list(w);
  kit::dialog* d = w->dialog;
  int width = 0;
  for (int c = 0; c < lv->columns(); c++) width += lv->column_width(c);
  int lines = std::min(std::max(lv->rows(), 1), 20);
  // Wide enough for the title of a two-column group.
  d->resize(std::max(width + d->width() - lv->view_width() + 2, 280),
            lines * lv->row_height() + d->height() - lv->view_height() + 2);
  // Placed again at its own size.
  gui_place_new_window(d);
}

void cmd_wregister_open(char*) {
  int p = cmd_ps.kind[2] == TOK_WIN_NUM ? 3 : 2;
  int group = cmd_ps.kind[p] == TOK_PERIPHERAL ? int(cmd_ps.val[p].lo) : 0;
  int number = win_number_given();
  // Without a number no window matches: every such line opens a new one.
  if (view_window* w = number >= 0 ? win_find(WIN_REGISTER, cur_device, number) : nullptr) {
    if (reg_view* v = view_of(listwin_list(w))) show_group(w, v, group);
    w->dialog->raise();
    return;
  }
  if (number < 0) number = win_next_number(cur_device, WIN_REGISTER);
  listwin_spec spec{WIN_REGISTER, cur_device, number, "Register", "Register_List",
                    win_register_busy, win_register_update, win_register_close, nullptr};
  view_window* w = listwin_open(spec, "");
  if (!w) return;
  auto* v = new (std::nothrow) reg_view{};
  kit::list_view* lv = listwin_list(w);
  if (!v || !incell_attach(lv, &register_class, v)) {
    delete v;
    w->close = listwin_close;
    listwin_close(w->dialog);
    return;
  }
  lv->on_select = register_select;
  kit::ruler* ru = lv->get_ruler();
  if (ru) {
    // The resource's widths are defaults, not the user's.
    v->set_name_w = ru->column_width(0);
    v->set_value_w = ru->column_width(1);
    // All name columns share one width, all value columns another.
    ru->on_drag = [](kit::ruler* rr, int col, int width) {
      static bool busy = false;
      if (busy) return;
      busy = true;
      kit::list_view* l = rr->list();
      for (int c = col % 2; c < l->columns(); c += 2) l->set_column_width(c, width);
      busy = false;
    };
  }
  gui_adopt_window(w->dialog);
  w->dialog->open();
  show_group(w, v, group);
  if (!gui_modal_flag) fit_window(w);
}

void cmd_wregister_off(char*) {
  listwin_close_all(WIN_REGISTER, win_number_given());
}

}  // namespace

GUI_WINDOW_ACTIONS(wregister);

const cmd_action* cmd_wregister_recognise() {
  const cmd_action* open = &cmd_wregister_actions[0];
  int p = win_skip_number();
  if (!p) return nullptr;
  if (!win_arg_present(p)) return cmd_arg_end(p) ? open : nullptr;
  if (win_is_off(p)) return win_off_to_end(p, cmd_wregister_actions);
  return cmd_arg_peripheral(p) && cmd_arg_end(p + 1) ? open : nullptr;
}

}  // namespace DSP_NS
