// The Watch windows of a device and their window command wwatch. Each
// window keeps its own numbered list of watched registers, locations, DSP
// expressions and C expressions (the watch command's list is another),
// shows their values after every command and stop, and is edited in
// place: a new expression in the empty last row adds an item, an edited
// expression replaces it, an edited value runs "change", the radix cell
// sets the item's radix, and a double click on a row removes its item.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/dbg_state.h"
#include "base/dsp_value.h"
#include "base/session.h"
#include "base/alloc.h"
#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "core/fmt.h"
#include "core/watch.h"
#include "gui/gui.h"
#include "gui/incell.h"
#include "gui/listwin.h"
#include "gui/view_window.h"
#include "gui/win_data.h"
#include "model/device.h"
#include "model/regs.h"
#include "core/dev_life.h"
#include "cmd/watch_cmd.h"

namespace DSP_NS {

namespace {

enum { COL_NUMBER = 0, COL_RADIX = 1, COL_TEXT = 2, COL_VALUE = 3 };

struct watch_view {
  watch_item head;  // blank: the items hang from head.next in number order
  int device;
};

watch_view* view_of(kit::list_view* lv) {
  incell* e = incell_of(lv);
  return e ? static_cast<watch_view*>(e->owner) : nullptr;
}

// The double click's own command is running.
bool in_double_click = false;

// ---- the recogniser ----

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

// ---- values ----

const char radix_letters[] = {'b', 'd', 'f', 'h', 'u'};

char radix_letter(int radix) { return radix >= 0 && radix < 5 ? radix_letters[radix] : ' '; }

// A register: its text in the item's radix (hexadecimal by default); in
// binary as many digits as its hexadecimal text has bits. False after the
// register read failed (reported).
bool register_text(int device, const watch_item* it, std::string* out) {
  int g, r;
  if (!dev_reg_find(device, it->text, &g, &r)) {
    *out = "Invalid Expression";
    return true;
  }
  char text[128];
  int radix = it->radix < 0 || it->radix == RADIX_BIN ? RADIX_HEX : it->radix;
  if (!fmt_register_value(g, r, radix, text, sizeof text)) return false;
  if (it->radix != RADIX_BIN) {
    *out = text[0] == ' ' ? text + 1 : text;
    return true;
  }
  *out = "%";
  for (const char* p = text; *p; p++) {
    int d = *p >= '0' && *p <= '9' ? *p - '0' : *p >= 'a' && *p <= 'f' ? *p - 'a' + 10
            : *p >= 'A' && *p <= 'F' ? *p - 'A' + 10 : -1;
    if (d < 0) continue;
    for (int b = 3; b >= 0; b--) *out += (d >> b) & 1 ? '1' : '0';
  }
  return true;
}

// ---- the list ----

void set_row(kit::list_view* lv, int row, const std::string& num, const std::string& radix,
             const std::string& text, const std::string& value) {
  lv->set_cell(row, COL_NUMBER, num);
  lv->set_cell(row, COL_RADIX, radix);
  lv->set_cell(row, COL_TEXT, text);
  lv->set_cell(row, COL_VALUE, value);
}

// The item number a row's number cell shows ("#n"), 0 for none.
int row_number(kit::list_view* lv, int row) {
  const std::string& c = lv->cell(row, COL_NUMBER);
  return c.size() > 1 && c[0] == '#' ? atoi(c.c_str() + 1) : 0;
}

void win_watch_update(kit::dialog* d, int value) {
  view_window* w = win_record(d);
  kit::list_view* lv = listwin_list(w);
  watch_view* v = view_of(lv);
  if (!v || !win_target_readable(w->device)) return;
  dev_scope keep;
  dev_make_current(w->device);
  if (value) listwin_row_height(lv);
  int r = 0;
  for (const watch_item* it = v->head.next; it; it = it->next) {
    char num[16];
    snprintf(num, sizeof num, "#%d", int(it->number));
    std::string radix(1, radix_letter(it->radix));
    if (it->kind == WATCH_REG) {
      std::string text;
      if (!register_text(w->device, it, &text)) {
        set_row(lv, r, num, radix, it->text, "");
        lv->set_rows(r + 1);
        return;
      }
      set_row(lv, r++, num, radix, it->text, text);
      continue;
    }
    char text[4096];
    watch_value_text(it, text, sizeof text);
    if (it->kind != WATCH_C) {
      set_row(lv, r++, num, radix, it->text, text);
      continue;
    }
    std::vector<std::string> pieces = win_split_value(text, scr_cols);
    if (pieces.empty()) pieces.push_back("");
    for (size_t k = 0; k < pieces.size(); k++) {
      if (k == 0)
        set_row(lv, r++, num, radix, it->text, pieces[k]);
      else
        set_row(lv, r++, " ", " ", " ", pieces[k]);
    }
  }
  lv->set_rows(r + 1);
  set_row(lv, r, "", "", "", "");
}

// ---- editing ----

// Only what a command can change is edited: the new row's expression, an
// item's radix and expression, and a value that "change" would take.
void watch_set_current(incell* e, int row, int col) {
  kit::list_view* lv = e->list;
  watch_view* v = static_cast<watch_view*>(e->owner);
  int last = lv->rows() - 1;
  bool ok = false;
  if (row == last) {
    ok = col == COL_TEXT;
  } else if (row_number(lv, row) > 0) {
    if (col == COL_RADIX || col == COL_TEXT) {
      ok = true;
    } else if (col == COL_VALUE) {
      char line[LINE_MAX_CHARS];
      int n = snprintf(line, sizeof line, "change %s %s", lv->cell(row, COL_TEXT).c_str(),
                       lv->cell(row, COL_VALUE).c_str());
      if (n > 0 && n < LINE_MAX_CHARS && dev_defined(v->device)) {
        int keep = cur_device;
        dev_select(v->device);
        ok = cmd_parse_line(line, 1) != nullptr;
        dev_select(keep);
      }
    }
  }
  if (!ok) return;
  incell_base_class()->set_current_cell(e, row, col);
}

// After a value or an expression: the next row's cell of the same column.
void move_down(incell* e, int row, int col) {
  kit::list_view* lv = e->list;
  int next = row + 1 < lv->rows() ? row + 1 : row;
  e->row = next;
  e->col = col;
  lv->clear_selection();
  lv->select_cell(next, col);
  lv->scroll_to(next, col);
}

void watch_apply(incell* e) {
  if (!incell_editing(e)) return;
  kit::list_view* lv = e->list;
  kit::dialog* d = lv->owner_dialog();
  kit::dialog_ref keep = d;  // the line may close the window
  view_window* w = win_record(d);
  watch_view* v = static_cast<watch_view*>(e->owner);
  int row = e->row, col = e->col;
  std::string text = lv->edit_field()->text();
  std::string expr = lv->cell(row, COL_TEXT);
  if (col == COL_RADIX) {
    incell_set_editing(e, false);
    int number = row_number(lv, row);
    watch_item* it = number ? watch_find(v->head.next, number) : nullptr;
    // A blank is the default radix, hexadecimal.
    static const char letters[] = "bdfhu";
    char c = text.empty() ? ' ' : char(dev_lower(text[0]));
    const char* p = c == ' ' ? letters + RADIX_HEX : c ? strchr(letters, c) : nullptr;
    if (it && p) {
      it->radix = int32_t(p - letters);
      win_watch_update(d, 0);
    }
    return;
  }
  std::string line;
  if (col == COL_VALUE) {
    line = "change " + expr + " " + text;
  } else {
    char head[32];
    snprintf(head, sizeof head, "wwatch win%d ", w->number);
    line = head + lv->cell(row, COL_NUMBER) + " " + text;
  }
  if (!listwin_fits(line, LINE_MAX_CHARS - 1, col == COL_VALUE ? expr : "expression")) return;
  // A refused line leaves the editor on the cell with the text typed.
  if (!win_run_line(w->device, line.c_str(), WIN_REFUSAL_NOTICE)) return;
  // The line may have closed the window.
  if (!keep || win_record(d) != w) return;
  incell_set_editing(e, false);
  move_down(e, row, col);
}

// Column 0 cannot be chosen while the window is busy, and at first.
bool skip_number_column(kit::list_view*, int, int col) { return col != COL_NUMBER; }

void win_watch_busy(kit::dialog* d, int busy) {
  d->set_sensitive(!busy);
  kit::list_view* lv = listwin_list(win_record(d));
  if (busy)
    lv->on_select = skip_number_column;
  else
    lv->on_select = nullptr;
}

void win_watch_close(kit::dialog* d) {
  kit::list_view* lv = listwin_list(win_record(d));
  if (watch_view* v = view_of(lv)) {
    watch_clear_at(&v->head.next);
    delete v;
  }
  incell_detach(lv);
  listwin_close(d);
}

const incell_class watch_class = [] {
  incell_class c = incell_derive("watchincell");
  c.set_current_cell = watch_set_current;
  c.commit_edit = watch_apply;
  return c;
}();

view_window* watch_open(int number) {
  char title[40];
  snprintf(title, sizeof title, "Dv%02d Watch Win%d", cur_device, number);
  listwin_spec spec{WIN_WATCH, cur_device, number, "Watch", "Watch_List",
                    win_watch_busy, win_watch_update, win_watch_close, nullptr};
  view_window* w = listwin_open(spec, title);
  if (!w) return nullptr;
  auto* v = new (std::nothrow) watch_view{};
  kit::list_view* lv = listwin_list(w);
  if (!v || !incell_attach(lv, &watch_class, v)) {
    delete v;
    w->close = listwin_close;
    listwin_close(w->dialog);
    return nullptr;
  }
  v->device = cur_device;
  lv->on_select = skip_number_column;
  lv->on_double_click = [](kit::list_view* l, int row, int) {
    view_window* r = win_record(l->owner_dialog());
    int n = row_number(l, row);
    if (in_double_click || !r || n <= 0) return;
    char line[48];
    snprintf(line, sizeof line, "wwatch win%d #`%d off", r->number, n);
    in_double_click = true;
    win_run_line(r->device, line, WIN_REFUSAL_NOTICE);
    in_double_click = false;
  };
  listwin_row_height(lv);
  lv->set_rows(1);
  gui_adopt_window(w->dialog);
  w->dialog->open();
  return w;
}

// Adds the item the line names at p (after its number and radix), or
// replaces the item of that number.
void add_item(watch_view* v, int p) {
  int number = 0, radix = -1;
  if (cmd_ps.kind[p] == TOK_WATCH_NUM) number = int(cmd_ps.val[p++].lo);
  if (cmd_ps.kind[p] == TOK_RADIX) radix = int(cmd_ps.val[p++].lo);
  if (!win_arg_present(p)) return;
  watch_item* it = number ? watch_find(v->head.next, number) : nullptr;
  bool fresh = it == nullptr;
  if (fresh) {
    it = static_cast<watch_item*>(dsp_alloc(sizeof(watch_item), 1));
    if (!it) return;
    it->number = number ? number : watch_next_number(v->head.next);
  }
  watch_fill_item(it, radix, p);
  if (fresh) watch_insert_at(&v->head.next, it);
}

void cmd_wwatch_open(char*) {
  int number = win_number_given();
  view_window* w = win_find(WIN_WATCH, cur_device, number);
  if (!w) w = watch_open(number >= 0 ? number : win_next_number(cur_device, WIN_WATCH));
  if (!w) return;
  watch_view* v = view_of(listwin_list(w));
  if (v) add_item(v, cmd_ps.kind[2] == TOK_WIN_NUM ? 3 : 2);
}

void cmd_wwatch_off(char*) {
  int number = win_number_given();
  int p = cmd_ps.kind[2] == TOK_WIN_NUM ? 3 : 2;
  int item_number = cmd_ps.kind[p] == TOK_WATCH_NUM ? int(cmd_ps.val[p].lo) : 0;
  if (item_number) {
    // The item goes from the first window that matches.
    if (view_window* w = win_find(WIN_WATCH, cur_device, number))
      if (watch_view* v = view_of(listwin_list(w))) watch_remove_at(&v->head.next, item_number);
    return;
  }
  listwin_close_all(WIN_WATCH, number);
}

}  // namespace

GUI_WINDOW_ACTIONS(wwatch);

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

std::vector<std::string> win_split_value(const std::string& text, int width) {
  std::vector<std::string> out;
  if (width < 1) width = 1;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    size_t pos = 0;
    while (pos < line.size()) {
      while (pos < line.size() && line[pos] == ' ') pos++;
      if (pos >= line.size()) break;
      char quote = 0;
      size_t i = pos, last_blank = std::string::npos;
      while (i < line.size() && i - pos < size_t(width)) {
        char c = line[i];
        if ((c == '\'' || c == '"') && (i == 0 || line[i - 1] != '\\')) {
          if (!quote)
            quote = c;
          else if (c == quote)
            quote = 0;
        } else if (c == ' ' && !quote) {
          last_blank = i;
        }
        i++;
        if (c == ',' && !quote && i - 1 > pos) break;
      }
      // A piece cut at the width goes back to its last blank outside quotes.
      if (i - pos >= size_t(width) && i < line.size() && last_blank != std::string::npos &&
          last_blank > pos)
        i = last_blank + 1;
      out.push_back(line.substr(pos, i - pos));
      pos = i;
    }
    start = end + 1;
  }
  return out;
}

}  // namespace DSP_NS
