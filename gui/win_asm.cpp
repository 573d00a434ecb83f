// The Assembly window of a device and its window command wasm: program
// memory disassembled one instruction a row (address, label, instruction,
// the labels of the addresses it uses), following the program counter;
// the program-counter row red, rows with an enabled breakpoint blue, with
// a disabled one magenta. A double click on an address or label sets,
// disables and removes the row's breakpoint; an instruction edited in
// place is assembled there ("asm") and the edit moves on to the next row.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "base/dbg_state.h"
#include "base/fe.h"
#include "cdb/cdb.h"
#include "cdb/cdb_view.h"
#include "core/brk.h"
#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "gui/cfg.h"
#include "gui/gui.h"
#include "gui/incell.h"
#include "gui/view_window.h"
#include "model/access.h"
#include "model/device.h"
#include "model/devtype.h"
#include "base/alloc.h"

namespace DSP_NS {

namespace {

enum : int { COL_ADDRESS = 0, COL_LABEL = 1, COL_TEXT = 2, COL_NOTES = 3, COLUMNS = 4 };
constexpr int WORDS_PER_ROW = 8;  // words read per row in the one transfer
constexpr int ROWS_MAX = 256;

// The list's data record: the editor's owner.
struct asm_list_data {
  int device = 0;
  kit::dialog* dialog = nullptr;
  kit::list_view* list = nullptr;
  kit::scroll_bar* scroll = nullptr;
  kit::field* scroll_to = nullptr;
  bool idle = true;        // commands may be started from the window
  int pc_row = -1;
  bool shown_pc_set = false;
  uint32_t shown_pc = 0;   // the program counter shown last
  uint32_t scroll_offset = 0;
  uint32_t words[ROWS_MAX * WORDS_PER_ROW];
};

asm_list_data* data_of(const kit::dialog* d) {
  view_window* w = win_record(d);
  incell* e = w ? incell_of(static_cast<kit::list_view*>(w->item)) : nullptr;
  return e ? static_cast<asm_list_data*>(e->owner) : nullptr;
}

asm_list_data* data_of(incell* e) { return static_cast<asm_list_data*>(e->owner); }

// The address a row shows, false for an empty row.
bool row_address(const asm_list_data* a, int row, uint32_t* address) {
  const std::string& t = a->list->cell(row, COL_ADDRESS);
  if (t.empty()) return false;
  *address = uint32_t(strtoul(t.c_str(), nullptr, 16));
  return true;
}

// The program-memory breakpoint at an address, the first in number order.
const break_rec* break_at(int device, uint32_t address) {
  dbg_state* st = dev_defined(device) ? dbg_state_table[device] : nullptr;
  for (const break_rec* b = st ? st->break_head : nullptr; b; b = b->next)
    if (b->number != 0 && (b->type & 0x100000) && !brk_is_eof(b) && b->start == address) return b;
  return nullptr;
}

// Address digits by the core flags: 8, 6 or 4.
const char* address_format() {
  uint32_t f = dev_core_flags(cur_type);
  return (f & CF_EXT4) ? "%08lx" : (f & CF_ASM_ADDR6) ? "%06lx" : "%04lx";
}

void empty_list(asm_list_data* a) {
  a->list->clear();
  a->pc_row = -1;
}

// Disassembles from address in space into the rows, for the current device.
void disassemble(asm_list_data* a, uint32_t address, int space) {
  kit::list_view* l = a->list;
  incell_set_editing(incell_of(l), false);
  int rows = l->visible_rows();
  if (rows > ROWS_MAX) rows = ROWS_MAX;
  l->clear();
  l->set_rows(rows);
  a->pc_row = -1;
  uint32_t pc = cdb_current_pc();
  dbg_state* st = cur_state;
  int b = dev_block_for(space, address);
  if (b < 0) {
    empty_list(a);
    return;
  }
  const mem_block& mb = cur_type->blocks[b];
  uint32_t mask = mb.address_mask;
  if (dev_core_flags(cur_type) & CF_ADDR16) mask &= 0xffff;
  uint32_t last = mb.high & mask;
  st->view_mask = mask;
  st->view_address = address & mask;
  st->view_space = uint32_t(space);
  address = st->view_address;
  src_asm_regs regs;
  if (!src_asm_registers(&regs)) {
    empty_list(a);
    fe_report_error("Error reading register");
    return;
  }
  // One transfer for the screen, never past the end of the block.
  uint32_t count = uint32_t(rows) * WORDS_PER_ROW;
  if (address > last) count = 0;
  else if (count > last - address + 1) count = last - address + 1;
  if (count == 0 || !tgt_read(cur_inst->number, space, address, int(count), a->words)) {
    empty_list(a);
    fe_report_error("Error reading memory");
    return;
  }
  const char* fmt = address_format();
  uint32_t at = address, shown_last = address;
  int r = 0;
  while (r < rows) {
    uint32_t w[SRC_ASM_WORDS] = {};
    uint32_t pos = at - address;
    for (uint32_t i = 0; i < uint32_t(SRC_ASM_WORDS) && pos + i < count; i++) w[i] = a->words[pos + i];
    char text[DIS_TEXT_SIZE + 8], note[SRC_ASM_NOTE_SIZE], addr[16], label[24];
    int n = src_asm_instruction(regs, mb.format, w, text, sizeof text, note, sizeof note);
    snprintf(addr, sizeof addr, fmt, static_cast<unsigned long>(at));
    src_label_column(at, space, label, sizeof label);
    l->set_cell(r, COL_ADDRESS, addr);
    l->set_cell(r, COL_LABEL, label);
    l->set_cell(r, COL_TEXT, text);
    l->set_cell(r, COL_NOTES, note);
    if (at == pc && space == SP_P) a->pc_row = r;
    shown_last = at;
    r++;
    // The row that reaches the block's last address is the last.
    if (last - at < uint32_t(n)) break;
    at += uint32_t(n);
  }
  st->view_end = shown_last;
  a->scroll->set_page_step(rows);
}

// ---- the editor class "asmincell" ----

// Only an instruction cell of a row with an address is edited; any other
// cell is only selected.
void asm_set_current_cell(incell* e, int row, int col) {
  asm_list_data* a = data_of(e);
  uint32_t at;
  if (col == COL_TEXT && row_address(a, row, &at)) {
    e->row = row;
    e->col = col;
    incell_set_editing(e, true);
    return;
  }
  e->list->select_cell(row, col);
}

// The edited instruction is assembled at its row's address; the edit goes
// on at the next row, or on the last row with the view one address on.
void asm_commit_edit(incell* e) {
  if (!incell_editing(e)) return;
  asm_list_data* a = data_of(e);
  int row = e->row;
  uint32_t at;
  std::string text = e->list->edit_field()->text();
  if (!row_address(a, row, &at)) return;
  char line[160];
  snprintf(line, sizeof line, "asm p:$%.29s %.99s", a->list->cell(row, COL_ADDRESS).c_str(), text.c_str());
  int device = a->device;
  kit::dialog_ref d = a->dialog;
  if (!win_run_line(device, line, WIN_REFUSAL_NOTICE)) return;  // the row and field stay
  incell_set_editing(e, false);
  if (!d || data_of(d.get()) != a) return;
  int last_row = a->list->visible_rows() - 1;
  if (row >= last_row) {
    row = last_row < 0 ? 0 : last_row;
    if (win_target_readable(device)) {
      win_device_scope scope(device);
      disassemble(a, cur_state->view_address + 1, int(cur_state->view_space));
      a->scroll->set_value(int(cur_state->view_address - a->scroll_offset));
    }
  } else {
    row++;
  }
  if (row >= a->list->rows()) return;
  e->row = row;
  e->col = COL_TEXT;
  incell_set_editing(e, true);
}

kit::list_view::cell_color asm_cell_color(incell* e, int row, int) {
  asm_list_data* a = data_of(e);
  kit::list_view::cell_color c;
  uint32_t at;
  if (row == a->pc_row) {
    c.c = kit::red;
    c.valid = true;
  } else if (row_address(a, row, &at)) {
    if (const break_rec* b = break_at(a->device, at)) {
      c.c = b->enabled ? kit::blue : kit::magenta;
      c.valid = true;
    }
  }
  return c;
}

const incell_class* asm_class() {
  static incell_class cls = [] {
    incell_class c = incell_derive("asmincell");
    c.set_current_cell = asm_set_current_cell;
    c.commit_edit = asm_commit_edit;
    c.cell_color = asm_cell_color;
    return c;
  }();
  return &cls;
}

// ---- the window ----

void double_click(asm_list_data* a, int row, int col) {
  uint32_t at;
  if (!a->idle || (col != COL_ADDRESS && col != COL_LABEL) || !row_address(a, row, &at)) return;
  char line[64];
  const break_rec* b = break_at(a->device, at);
  if (!b)
    snprintf(line, sizeof line, "%s p:$%.19s", gui_cfg.break_words, a->list->cell(row, COL_ADDRESS).c_str());
  else if (b->enabled)
    snprintf(line, sizeof line, "break #`%d d", int(b->number));
  else
    snprintf(line, sizeof line, "break #`%d off", int(b->number));
  win_run_line(a->device, line, WIN_REFUSAL_NONE);
}

// The scroll bar's range by the width of program addresses.
int scroll_top() {
  uint32_t f = dev_core_flags(cur_type);
  return (f & CF_ADDR4) ? 0xffff : (f & CF_FORCE20) ? 0x7ffff : 0xffffff;
}

void scrolled(asm_list_data* a, int value) {
  incell_set_editing(incell_of(a->list), false);
  if (!dev_defined(a->device)) return;
  win_device_scope scope(a->device);
  if (win_target_readable(a->device)) disassemble(a, uint32_t(value) + a->scroll_offset, SP_P);
}

// "Scroll to": an address as the go command reads it; the line is only
// checked, never run.
void scroll_to(asm_list_data* a) {
  if (!dev_defined(a->device)) return;
  std::string text = a->scroll_to->text();
  char line[LINE_MAX_CHARS];
  snprintf(line, sizeof line, "go %.199s", text.c_str());
  uint32_t at;
  {
    win_device_scope scope(a->device);
    if (!cmd_parse_line(line, 1) || !cmd_arg_address_value(2)) return;
    at = cmd_ps.val[2].lo;
    if (!win_target_readable(a->device)) return;
    disassemble(a, at, SP_P);
  }
  a->scroll->set_value(int(at - a->scroll_offset));
  a->list->repaint();
  a->scroll_to->set_text("");
}

void win_asm_busy(kit::dialog* d, int busy) {
  asm_list_data* a = data_of(d);
  d->set_sensitive(!busy);
  if (!a) return;
  incell_set_editable(incell_of(a->list), !busy);
  a->idle = !busy;
}

void win_asm_update(kit::dialog* d, int value) {
  asm_list_data* a = data_of(d);
  if (!a || !dev_defined(a->device)) return;
  if (value) a->list->set_row_height(a->list->get_font().line_height());
  if (!win_target_readable(a->device)) return;
  win_device_scope scope(a->device);
  uint32_t pc = cdb_current_pc();
  dbg_state* st = cur_state;
  if (!a->shown_pc_set || pc != a->shown_pc) {
    a->shown_pc = pc;
    a->shown_pc_set = true;
    a->scroll->set_value(int(pc - a->scroll_offset));
    // The view stays while the program counter lies inside it.
    if (st->view_space != SP_P || pc < st->view_address || pc > st->view_end) {
      st->view_space = SP_P;
      st->view_address = pc;
    }
  }
  disassemble(a, st->view_address, int(st->view_space));
}

void win_asm_close(kit::dialog* d) {
  gui_release_window(d);
  view_window* w = win_record(d);
  asm_list_data* a = data_of(d);
  if (w) {
    auto* l = static_cast<kit::list_view*>(w->item);
    incell_detach(l);
    l->clear();
  }
  delete a;
  win_record_free(w);
  d->set_data(nullptr);
  d->destroy();
}

int relayout_event(kit::event* e) {
  // The event dies with its window.
  asm_list_data* a = data_of(static_cast<kit::dialog*>(e->data));
  if (!a || !dev_defined(a->device)) return 1;
  win_device_scope scope(a->device);
  if (win_target_readable(a->device)) disassemble(a, cur_state->view_address, int(cur_state->view_space));
  return 1;
}

void cmd_wasm_open(char*) {
  if (view_window* w = win_find(WIN_ASM, cur_device)) {
    w->dialog->raise();
    return;
  }
  auto* a = new (std::nothrow) asm_list_data;
  if (!a) {
    fe_report_error("Insufficient memory: dsp_alloc");
    return;
  }
  view_window* w = win_record_new(WIN_ASM, cur_device, 0);
  if (!w) {
    delete a;
    return;
  }
  kit::dialog* d = kit::dialog_load("Assembly");
  kit::list_view* l = d->get<kit::list_view>("Asm_List");
  if (!incell_attach(l, asm_class(), a)) {
    d->destroy();
    win_record_free(w);
    delete a;
    return;
  }
  a->device = cur_device;
  a->dialog = d;
  a->list = l;
  a->scroll = d->get<kit::scroll_bar>("Asm_Scroll");
  a->scroll_to = d->get<kit::field>("Scroll_To");
  win_attach(w, d, l, win_asm_busy, win_asm_update, win_asm_close);
  d->on_note = [](kit::dialog* dd, kit::dialog_note n) {
    if (n == kit::dialog_note::close_request) {
      if (view_window* r = win_record(dd)) r->close(dd);
    } else if (n == kit::dialog_note::resized) {
      kit::event_post(kit::event_new(relayout_event, dd, 0, dd));
    }
  };
  char title[32];
  snprintf(title, sizeof title, "Dv%02d Assembly", cur_device);
  d->set_title(title);
  gui_adopt_window(d);
  // The list: one column per ruler column, as wide as it; the kit's ruler
  // is the list's own header, so a drag moves the column itself.
  l->set_columns(COLUMNS);
  l->on_double_click = [a](kit::list_view*, int row, int col) { double_click(a, row, col); };
  l->set_row_height(l->get_font().line_height());
  a->scroll->set_range(0, scroll_top());
  a->scroll->set_value(int(cur_state->view_address));
  a->scroll->on_change = [a](kit::scroll_bar*, int value) { scrolled(a, value); };
  a->scroll_to->on_apply = [a](kit::field*) { scroll_to(a); };
  d->open();
}

void cmd_wasm_off(char*) {
  // The colours are the program's and stay: another device's window may
  // still draw with them.
  win_close_matching(WIN_ASM, cur_device, -1);
}

}  // namespace

GUI_WINDOW_ACTIONS(wasm);

const cmd_action* cmd_wasm_recognise() { return win_recognise_open_off(cmd_wasm_actions); }

}  // namespace DSP_NS
