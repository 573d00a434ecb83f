// The Memory windows of a device and their window command wmemory: one
// memory block as a table, each row an address and the values that follow
// it, as many as fit across the window. One read fetches every shown word;
// a refresh rewrites only the cells whose value changed. The scroll bar
// runs over the block, Scroll_To jumps to an address, and an edited cell
// runs "change" and moves the editor on to the next word.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "base/dbg_state.h"
#include "base/fe.h"
#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "gui/gui.h"
#include "gui/incell.h"
#include "gui/listwin.h"
#include "gui/view_window.h"
#include "gui/win_data.h"
#include "model/access.h"
#include "model/device.h"
#include "model/regs.h"
#include "core/dev_life.h"

namespace DSP_NS {

namespace {

// What a change line may carry of the typed value.
constexpr size_t VALUE_MAX = 29;

struct mem_view {
  int block;
  std::string name;
  int address_width, value_width;  // pixels
  uint32_t low, high;              // the block's bounds, masked
  int words;                       // per address: 2 in a long block
  int cols, rows;                  // N (the address column and N - 1 values), R
  std::vector<uint32_t> previous;  // the words shown, words per position
  int previous_count;              // positions they hold
  std::vector<uint32_t> buffer;    // the read, kept for the next refresh
  bool rebuild;
  kit::scroll_bar* scroll;
  kit::field* scroll_to;
};

mem_view* view_of(kit::list_view* lv) {
  incell* e = incell_of(lv);
  return e ? static_cast<mem_view*>(e->owner) : nullptr;
}

uint32_t address_mask() { return (dev_core_flags(cur_type) & CF_ADDR16) ? 0xffffu : 0xffffffffu; }

// Column widths from the texts of the widest address and value of the
// family, in the list's font.
void set_widths(mem_view* v, kit::list_view* lv) {
  uint32_t f = dev_core_flags(cur_type);
  const char* address = "xe:$00000000    ";  // a family of none of these flags: the widest
  if (f & CF_ADDR8)
    address = "xe:$00000000    ";
  else if ((f & CF_ADDR4) || (f & (CF_W16 | CF_EXT4)))
    address = "e256:$0000   ";
  else if (f & CF_ADDR6)
    address = "xe:$000000   ";
  bool wide = vf_width_bits(cur_type->blocks[v->block].format) > 16;
  const char* value = address;
  if (f & (CF_W16 | CF_EXT4))
    value = "0.0000000    ";
  else if (f & CF_W24)
    value = wide ? "0.000000000000000    " : "0.0000000    ";
  else if (f & CF_CLASS32)
    value = wide ? "0.0000000000000000000e+00    " : "0.00000000e+00    ";
  kit::font font = lv->get_font();
  v->address_width = font.text_width(address);
  v->value_width = font.text_width(value);
}

// The block shown, its bounds and words per address.
void take_block(mem_view* v, int block) {
  const mem_block& mb = cur_type->blocks[block];
  uint32_t mask = address_mask();
  v->block = block;
  v->name = mb.name;
  v->low = mb.low & mask;
  v->high = mb.high & mask;
  v->words = (mb.format & VF_WORDS_MASK) == 2 ? 2 : 1;
}

void set_title(kit::dialog* d, const view_window* w, const mem_view* v) {
  char title[64];
  snprintf(title, sizeof title, "Dv%02d Memory Win%d %s", w->device, w->number, v->name.c_str());
  d->set_title(title);
}

// The address of a value cell; false for the address column or past the
// block.
bool cell_address(const mem_view* v, kit::list_view* lv, int row, int col, uint32_t* a) {
  if (col < 1 || col >= v->cols || row < 0 || lv->cell(row, 0).empty()) return false;
  uint64_t at = uint64_t(v->scroll->value()) + uint64_t(row) * uint64_t(v->cols - 1) + uint64_t(col - 1);
  if (at > v->high) return false;
  *a = uint32_t(at);
  return true;
}

void empty_row(kit::list_view* lv, int row) {
  for (int c = 0; c < lv->columns(); c++) lv->set_cell(row, c, "");
}

void win_memory_update(kit::dialog* d, int full) {
  view_window* w = win_record(d);
  kit::list_view* lv = listwin_list(w);
  mem_view* v = view_of(lv);
  if (!v || !win_target_readable(w->device)) return;
  dev_scope keep;
  dev_make_current(w->device);
  incell_set_editing(incell_of(lv), false);
  lv->clear_selection();

  // The block by its name: the device's model may have changed.
  int block = v->block;
  if (block >= cur_type->block_count || dev_name_compare(cur_type->blocks[block].name, v->name.c_str()) != 0) {
    block = 0;
    for (int b = 0; b < cur_type->block_count; b++)
      if (dev_name_compare(cur_type->blocks[b].name, v->name.c_str()) == 0) {
        block = b;
        break;
      }
  }
  if (block != v->block || v->name != cur_type->blocks[block].name) {
    take_block(v, block);
    w->shown_index = block;
    set_title(d, w, v);
    v->scroll->set_range(int(v->low), v->high > 0x1ffffffu ? 0x1ffffff : int(v->high));
    full = 1;
  }
  if (full) {
    v->rebuild = true;
    set_widths(v, lv);
    listwin_row_height(lv);
  }

  int width = lv->view_width();
  int n = v->address_width + v->value_width < width
              ? (width - v->address_width) / std::max(1, v->value_width) + 1
              : 2;
  if (full || n != v->cols) {
    v->cols = n;
    lv->set_columns(n);
    v->scroll->set_line_step(n - 1);
    lv->set_column_width(0, v->address_width);
    for (int c = 1; c < n; c++) lv->set_column_width(c, v->value_width);
    v->rebuild = true;
  }
  int rows = std::max(1, lv->view_height() / std::max(1, lv->row_height()));
  if (rows != v->rows) v->rebuild = true;
  v->rows = rows;
  if (lv->rows() != rows) lv->set_rows(rows);

  uint32_t first = uint32_t(v->scroll->value());
  int per_row = n - 1;
  int positions = rows * per_row;
  if (v->previous_count != positions || v->rebuild) {
    v->previous.assign(size_t(positions) * size_t(v->words), 0);
    v->previous_count = positions;
    v->rebuild = true;
  }

  // One read of the shown words, cut at the end of the block.
  const mem_block& mb = cur_type->blocks[v->block];
  uint64_t left = first <= v->high ? uint64_t(v->high - first) + 1 : 0;
  int count = int(std::min<uint64_t>(uint64_t(positions), left));
  v->buffer.resize(size_t(count) * size_t(v->words));
  if (count > 0 && !cur_type->ops->read(mb.space, first, count, v->buffer.data())) {
    fe_report_error("Error reading memory");
    return;
  }

  char text[64], at[24];
  int j = 0;
  for (; j < rows; j++) {
    uint64_t row_first = uint64_t(first) + uint64_t(j) * uint64_t(per_row);
    if (row_first > v->high || j * per_row >= count) break;
    if (v->rebuild) {
      dev_format_address(uint32_t(row_first), at, sizeof at);
      snprintf(text, sizeof text, "%s:$%s", v->name.c_str(), at);
      lv->set_cell(j, 0, text);
    }
    for (int i = 1; i < n; i++) {
      int pos = j * per_row + i - 1;
      if (pos >= count) {
        lv->set_cell(j, i, "");  // past the end of the block
        continue;
      }
      const uint32_t* word = &v->buffer[size_t(pos) * size_t(v->words)];
      uint32_t* shown = &v->previous[size_t(pos) * size_t(v->words)];
      bool same = shown[0] == word[0] && (v->words == 1 || shown[1] == word[1]);
      if (same && !v->rebuild) continue;
      uint32_t a = uint32_t(row_first) + uint32_t(i - 1);
      int tag = dev_address_tag(v->block, a);
      if (!dev_format_register_value(mb.space, a, word, tag ? tag : 3, text, sizeof text)) {
        empty_row(lv, j);
        lv->set_rows(j + 1);
        return;
      }
      lv->set_cell(j, i, text);
      shown[0] = word[0];
      if (v->words == 2) shown[1] = word[1];
    }
  }
  for (; j < rows; j++) empty_row(lv, j);
  v->scroll->set_page_step(std::max(1, per_row * rows));
  v->rebuild = false;
}

// ---- editing ----

void memory_set_current(incell* e, int row, int col) {
  mem_view* v = static_cast<mem_view*>(e->owner);
  uint32_t a;
  if (!cell_address(v, e->list, row, col, &a)) {
    e->list->select_cell(row, col, false);
    return;
  }
  incell_base_class()->set_current_cell(e, row, col);
}

void memory_apply(incell* e) {
  if (!incell_editing(e)) return;
  kit::list_view* lv = e->list;
  kit::dialog* d = lv->owner_dialog();
  kit::dialog_ref keep = d;  // the line may close the window
  view_window* w = win_record(d);
  mem_view* v = static_cast<mem_view*>(e->owner);
  int row = e->row, col = e->col;
  uint32_t a;
  if (!cell_address(v, lv, row, col, &a)) return;
  std::string text = lv->edit_field()->text();
  char at[24], where[64];
  {
    dev_scope keep;
    dev_make_current(w->device);
    dev_format_address(a, at, sizeof at);
  }
  snprintf(where, sizeof where, "%s:$%s", v->name.c_str(), at);
  if (!listwin_fits(text, VALUE_MAX, where)) return;
  // A refused value leaves the editor on the cell with the text typed.
  if (!win_run_line(w->device, (std::string("change ") + where + " " + text).c_str(), WIN_REFUSAL_NOTICE)) return;
  if (!keep || win_record(d) != w) return;
  incell_set_editing(e, false);
  // On to the next word: the next column, else the next row's first,
  // scrolling one row at the last visible row.
  lv->select_cell(row, col, false);
  if (col + 1 < v->cols) {
    col++;
  } else {
    col = 1;
    if (row + 1 < v->rows) {
      row++;
    } else {
      v->scroll->set_value(v->scroll->value() + v->cols - 1);
      v->rebuild = true;
      win_memory_update(d, 0);
    }
  }
  lv->select_cell(row, col);
  memory_set_current(e, row, col);
}

// Only value cells of shown addresses can be chosen.
bool memory_select(kit::list_view* lv, int row, int col) {
  mem_view* v = view_of(lv);
  uint32_t a;
  return v && cell_address(v, lv, row, col, &a);
}

void win_memory_busy(kit::dialog* d, int busy) {
  d->set_sensitive(!busy);
  incell_set_editable(incell_of(listwin_list(win_record(d))), !busy);
}

void win_memory_close(kit::dialog* d) {
  kit::list_view* lv = listwin_list(win_record(d));
  delete view_of(lv);
  incell_detach(lv);
  listwin_close(d);
}

// Ends the edit and marks the table for rewriting; the window's record,
// or null.
view_window* rebuild_table(kit::dialog* d) {
  view_window* w = win_record(d);
  kit::list_view* lv = listwin_list(w);
  mem_view* v = view_of(lv);
  if (!v) return nullptr;
  incell_set_editing(incell_of(lv), false);
  v->rebuild = true;
  return w;
}

// A size change rebuilds the table once the loop is idle.
void memory_resized(kit::dialog* d) {
  if (!rebuild_table(d)) return;
  kit::post(
      [d] {
        view_window* r = win_record(d);
        if (r && win_target_readable(r->device)) win_memory_update(d, 1);
      },
      0, 1, d);
}

void scroll_moved(kit::dialog* d) {
  view_window* w = rebuild_table(d);
  if (w && win_target_readable(w->device)) win_memory_update(d, 0);
}

// Scroll_To: an address value (checked as the operand of "go") moves the
// table there; anything else stays in the field.
void scroll_to_apply(kit::dialog* d, kit::field* f) {
  view_window* w = win_record(d);
  mem_view* v = view_of(listwin_list(w));
  if (!v || !dev_defined(w->device)) return;
  std::string text = f->text();
  if (text.size() > 199) text.resize(199);
  char line[LINE_MAX_CHARS];
  snprintf(line, sizeof line, "go %s", text.c_str());
  uint32_t a;
  {
    dev_scope keep;
    int was = cur_device;
    dev_select(w->device);
    bool ok = cmd_parse_line(line, 0) && cmd_arg_address_value(2);
    a = ok ? win_memory_address(cur_type->family, cmd_ps.val[2]) : 0;
    dev_select(was);
    if (!ok) return;
  }
  v->rebuild = true;
  v->scroll->set_value(int(std::min<uint32_t>(std::max(a, v->low), v->high)));
  win_memory_update(d, 0);
  f->set_text("");
}

const incell_class memory_class = [] {
  incell_class c = incell_derive("memincell");
  c.set_current_cell = memory_set_current;
  c.commit_edit = memory_apply;
  return c;
}();

void cmd_wmemory_open(char*) {
  int number = win_number_given();
  int p = cmd_ps.kind[2] == TOK_WIN_NUM ? 3 : 2;
  int block = int(cmd_ps.val[p].lo);
  bool has_address = win_arg_present(p + 1) && cmd_ps.kind[p + 1] == TOK_INTEGER;
  uint32_t address = has_address ? win_memory_address(cur_type->family, cmd_ps.val[p + 1]) : 0;
  if (has_address) {
    int b = dev_block_for(cur_type->blocks[block].space, address);
    if (b >= 0 && cur_type->blocks[b].space == cur_type->blocks[block].space) block = b;
  }
  view_window* w = number >= 0 ? win_find(WIN_MEMORY, cur_device, number) : nullptr;
  mem_view* v = w ? view_of(listwin_list(w)) : nullptr;
  if (!w) {
    number = number >= 0 ? number : win_next_number(cur_device, WIN_MEMORY);
    listwin_spec spec{WIN_MEMORY, cur_device, number, "Memory", "Memory_List",
                      win_memory_busy, win_memory_update, win_memory_close, memory_resized};
    w = listwin_open(spec, "");
    if (!w) return;
    v = new (std::nothrow) mem_view{};
    kit::list_view* lv = listwin_list(w);
    if (!v || !incell_attach(lv, &memory_class, v)) {
      delete v;
      w->close = listwin_close;
      listwin_close(w->dialog);
      return;
    }
    kit::dialog* d = w->dialog;
    v->scroll = d->get<kit::scroll_bar>("Mem_Scroll");
    v->scroll_to = d->get<kit::field>("Scroll_To");
    v->scroll->on_change = [d](kit::scroll_bar*, int) { scroll_moved(d); };
    v->scroll_to->on_apply = [d](kit::field* f) { scroll_to_apply(d, f); };
    lv->on_select = memory_select;
    lv->set_scroll_bars(false);  // the table shows what fits; Mem_Scroll moves it
    gui_adopt_window(d);
    d->open();
  } else if (!v) {
    return;
  } else {
    // A new block: nothing of the old table stays.
    kit::scroll_bar* scroll = v->scroll;
    kit::field* scroll_to = v->scroll_to;
    *v = mem_view{};
    v->scroll = scroll;
    v->scroll_to = scroll_to;
    w->dialog->raise();
  }
  take_block(v, block);
  w->shown_index = block;
  uint32_t first = has_address ? address : v->low;
  v->rebuild = true;
  v->scroll->set_range(int(v->low), v->high > 0x1ffffffu ? 0x1ffffff : int(v->high));
  v->scroll->set_value(int(std::min<uint32_t>(std::max(first, v->low), v->high)));
  set_title(w->dialog, w, v);
  win_memory_update(w->dialog, 1);
}

void cmd_wmemory_off(char*) {
  listwin_close_all(WIN_MEMORY, win_number_given());
}

}  // namespace

uint32_t win_memory_address(uint32_t family, const dsp_value& v) {
  if (family == 715) return (v.lo & 0xffffu) | (v.mid << 16);
  return v.lo;
}

GUI_WINDOW_ACTIONS(wmemory);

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
