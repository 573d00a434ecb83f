// The Breakpoints window of a device and its window command wbreakpoint:
// one row per breakpoint in number order, refreshed after every command
// and stop; a double click disables an enabled breakpoint or enables a
// disabled one through a break line. The simulator lists its own records
// (kind and location) in a shorter row.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/session.h"
#include "core/brk.h"
#include "core/brk_kinds.h"
#include "cmd/cmd.h"
#include "gui/brk_text.h"
#include "gui/cfg.h"
#include "gui/gui.h"
#include "gui/view_window.h"
#include "model/device.h"
#include "core/dev_life.h"

namespace DSP_NS {

namespace {

// Bits of the type word that name the memory space, tested in the order P, X, Y, L; the low byte
// of the same word is the kind, so 0x800005 is kind 5 in x memory.
constexpr uint32_t BRK_SPACE_P = 0x100000, BRK_SPACE_X = 0x800000, BRK_SPACE_Y = 0x400000,
                   BRK_SPACE_L = 0x200000;

// Indexed by the record's action. The row formats print the command text directly after the
// action, so the last word carries its own trailing space to keep the two apart.
const char* const action_words[8] = {"h", "i1", "i2", "i3", "i4", "n", "s", "x "};
const char* const access_words[4] = {"   ", "w  ", "r  ", "rw "};
const char* const compare_words[4] = {"!=", "==", "< ", "> "};
const char* const join_words[3] = {"and", "or", "then"};

// The break command's name of a breakpoint's kind or condition.
const char* type_name(const break_rec* b, const brk_kinds& k) {
  return (brk_is_hw(b) ? k.hw : k.sw_named).at(b->type & 0xff);
}

// A value outside the table gives an empty text, so a record with an unexpected code still makes a
// row. N comes from the array itself and follows any change of its length.
template <size_t N> const char* word(const char* const (&words)[N], int32_t i) {
  return i >= 0 && size_t(i) < N ? words[i] : "";
}

}  // namespace

// Builds the row from parts that stay empty when they do not apply. With no space bit set, prefix
// keeps what the caller passed in, so in a list the previous row's space carries over.
std::string win_break_row_hw(const break_rec* b, uint32_t f, std::string& prefix) {
  const brk_kinds& k = brk_kinds_for(f);
  if (b->type & BRK_SPACE_P)
    prefix = "p:";
  else if (b->type & BRK_SPACE_X)
    prefix = "x:";
  else if (b->type & BRK_SPACE_Y)
    prefix = k.y_shown_as_x ? "x:" : "y:";
  else if (b->type & BRK_SPACE_L)
    prefix = "l:";
  const char* p = prefix.c_str();
  char addr[160] = "";
  if (!brk_is_eof(b)) {
    // Here end closes a range: start 0x100 and end 0x1ff give p:$100..$1ff, while an end of 0 or
    // equal to start shows one address. In the two-address form below, end is the second address
    // compared.
    if (!brk_is_hw(b) || !k.two_addresses) {
      if (b->end != 0 && b->end != b->start)
        snprintf(addr, sizeof addr, "%s$%lx..$%lx", p, (unsigned long)b->start, (unsigned long)b->end);
      else
        snprintf(addr, sizeof addr, "%s$%lx", p, (unsigned long)b->start);
    } else if (b->access2 == 0) {
      snprintf(addr, sizeof addr, "%s %s$%lx", word(compare_words, b->compare1), p,
               (unsigned long)b->start);
    } else {
      // With compare1 1, combine 0, access2 1, compare2 2, start 0x100 and end 0x200 in x memory,
      // this reads as == x:$100 and w < x:$200, apart from the padding.
      snprintf(addr, sizeof addr, "%s %s$%lx %s %s %s %s$%lx", word(compare_words, b->compare1), p,
               (unsigned long)b->start, word(join_words, b->combine),
               word(access_words, b->access2), word(compare_words, b->compare2), p,
               (unsigned long)b->end);
    }
  }
  // The 3 extra characters are t and the two brackets; the terminator is already counted in the
  // size of condition.
  char cond[sizeof b->condition + 3] = "";
  if (b->condition[0]) snprintf(cond, sizeof cond, "t(%s)", b->condition);
  const char* off = b->enabled ? "" : " disabled";
  const char* act = word(action_words, b->action);
  char row[1024];
  // Eof is tested first because such a record has no address text and shows its file number
  // instead.
  if (brk_is_eof(b))
    snprintf(row, sizeof row, "Break #%d eof #%ld %s %ld %s%s %s", b->number, long(b->eof_file),
             cond, long(b->count), act, b->command, off);
  else if (brk_is_hw(b))
    snprintf(row, sizeof row, "Break #%d %s %s %s %s %ld %s%s %s", b->number,
             word(access_words, b->access), type_name(b, k), addr, cond, long(b->count), act,
             b->command, off);
  else
    snprintf(row, sizeof row, "Break #%d %s %s %s %ld %s%s %s", b->number, type_name(b, k), addr,
             cond, long(b->count), act, b->command, off);
  return row;
}

// The simulator's record keeps the kind in the type word and the location
// text in the condition.
std::string win_break_row_sim(const break_rec* b) {
  // The whole type word is the index here, not just its low byte; 6 to 8, 12 and everything from
  // 13 up show no kind.
  static const char* const kinds[13] = {"r ", "rw ", "w ", "r ", "rw ", "w ", "", "", "",
                                        "dr ", "drw ", "dw ", ""};
  // Number 3, type 1, condition x:$10, action 0, no command and disabled gives: Break #3 rw x:$10
  // h disabled.
  char row[1024];
  snprintf(row, sizeof row, "Break #%d %s%s %s%s%s", b->number,
           b->type < 13 ? kinds[b->type] : "", b->condition, word(action_words, b->action),
           b->command, b->enabled ? "" : " disabled");
  return row;
}

namespace {

// Null for a missing record or a device number outside the table; the table entry itself may also
// be null, so callers test the result.
dbg_state* state_of(const view_window* w) {
  return w && w->device >= 0 && w->device < DEV_LIMIT ? dbg_state_table[w->device] : nullptr;
}

// No row stays selected while the window is busy.
bool refuse_selection(kit::list_view*, int, int) { return false; }

void win_break_busy(kit::dialog* d, int busy) {
  auto* l = d->get<kit::list_view>("Breakpoint_List");
  d->set_sensitive(!busy);
  if (busy) {
    l->clear_selection();
    l->on_select = refuse_selection;
  } else {
    l->on_select = nullptr;
  }
}

void win_break_update(kit::dialog* d, int) {
  view_window* w = win_record(d);
  dbg_state* st = state_of(w);
  if (!st) return;
  auto* l = d->get<kit::list_view>("Breakpoint_List");
  // The kind names depend on the core flags, so cur_type has to be that of the window's device
  // before they are read.
  dev_make_current(w->device);
  uint32_t flags = cur_type ? dev_core_flags(cur_type) : 0;
  kit::font f = l->get_font();
  // Lives outside the loop because win_break_row_hw may leave it unchanged from one row to the
  // next.
  std::string prefix;
  int n = 0, widest = 0;
  for (const break_rec* b = st->break_head; b; b = b->next) {
    std::string row = gui_cfg.sim_breakpoints ? win_break_row_sim(b) : win_break_row_hw(b, flags, prefix);
    l->set_cell(n++, 0, row);
    widest = std::max(widest, f.text_width(row));
  }
  // The count is known only after the loop; with no breakpoints it is 0 and the list becomes
  // empty.
  l->set_rows(n);
  l->set_column_width(0, widest + 2 * f.char_width());
  dev_make_current(cur_device);
}

// The record is looked up through the dialog, so it is freed before the data pointer is cleared,
// and the dialog is destroyed last.
void win_break_close(kit::dialog* d) {
  gui_release_window(d);
  win_record_free(win_record(d));
  d->set_data(nullptr);
  d->get<kit::list_view>("Breakpoint_List")->clear();
  d->destroy();
}

// A double click toggles the breakpoint of the row. Whether it is enabled
// comes from its record: the row's text may hold the word disabled in a
// condition or command text of an enabled one.
void win_break_double_click(kit::list_view* l, int row, int) {
  view_window* w = win_record(l->owner_dialog());
  dbg_state* st = state_of(w);
  std::string text = l->cell(row, 0).substr(0, 255);
  int number = 0;
  // The row's number is the only link back to the record; the empty row shown before the first
  // fill ends here.
  if (!st || text.empty() || sscanf(text.c_str(), "Break #%d", &number) != 1) return;
  const break_rec* b = st->break_head;
  while (b && b->number != number) b = b->next;
  // The breakpoint may have been removed since the row was drawn.
  if (!b) return;
  char line[LINE_MAX_CHARS];
  // Breakpoint 3 gives "break #`3 d" when enabled and "break #`3 e" when disabled; the record is
  // changed by that command, not here.
  snprintf(line, sizeof line, "break #`%d %s", number, b->enabled ? "d" : "e");
  win_run_line(w->device, line, WIN_REFUSAL_ERROR_LINE);
}

void cmd_wbreakpoint_open(char*) {
  if (view_window* w = win_find(WIN_BREAKPOINTS, cur_device)) {
    w->dialog->raise();
    return;
  }
  kit::dialog* d = kit::dialog_load("Breakpoints");
  view_window* w = win_record_new(WIN_BREAKPOINTS, cur_device, 0);
  // The dialog is already loaded at this point and has no record to close it through, so it is
  // destroyed directly.
  if (!w) {
    d->destroy();
    return;
  }
  auto* l = d->get<kit::list_view>("Breakpoint_List");
  w->dialog = d;
  w->item = l;
  w->busy = win_break_busy;
  w->update = win_break_update;
  w->close = win_break_close;
  win_take_font(w);
  d->set_data(w);
  d->on_note = [](kit::dialog* dd, kit::dialog_note n) {
    if (n != kit::dialog_note::close_request) return;
    if (view_window* r = win_record(dd)) r->close(dd);
  };
  char title[32];
  snprintf(title, sizeof title, "Dv%02d Breakpoints", cur_device);
  d->set_title(title);
  gui_adopt_window(d);
  l->set_columns(1);
  l->set_rows(1);
  l->set_selection_mode(kit::list_view::selection_mode::single);
  l->on_double_click = win_break_double_click;
  l->set_row_height(l->get_font().line_height());
  // A provisional width; the update below fits the column to the widest row.
  l->set_column_width(0, 512);
  d->open();
  // Fills the list at once, so existing breakpoints show without waiting for the next command or
  // stop.
  win_break_update(d, 0);
}

void cmd_wbreakpoint_off(char*) { win_close_matching(WIN_BREAKPOINTS, cur_device, -1); }

}  // namespace

// Provides the cmd_wbreakpoint_actions that the recogniser below hands on, so it has to come
// before it.
GUI_WINDOW_ACTIONS(wbreakpoint);

const cmd_action* cmd_wbreakpoint_recognise() { return win_recognise_open_off(cmd_wbreakpoint_actions); }

}  // namespace DSP_NS
