// The Stack window of a device and its window command wstack: the 16
// entries of the hardware stack, level 15 at the top, the occupied levels
// in red, and a warning in the session while the stack pointer shows an
// underflow or an overflow. Read-only.
#include <cstdio>

#include "base/dbg_state.h"
#include "base/fe.h"
#include "cmd/cmd.h"
#include "gui/gui.h"
#include "gui/incell.h"
#include "gui/listwin.h"
#include "gui/view_window.h"
#include "model/device.h"
#include "model/regs.h"

namespace DSP_NS {

namespace {

constexpr int LEVELS = DEV_STACK_LEVELS;

struct stack_regs {
  int g[3], r[3];  // sp, ssh, ssl
};

// The stack registers of the current device; false when it lacks one.
bool find_stack_regs(int device, stack_regs* s) {
  static const char* const names[3] = {"sp", "ssh", "ssl"};
  for (int i = 0; i < 3; i++)
    if (!dev_reg_find(device, names[i], &s->g[i], &s->r[i])) return false;
  return true;
}

void win_stack_update(kit::dialog* d, int value) {
  view_window* w = win_record(d);
  kit::list_view* lv = listwin_list(w);
  if (!lv || !win_target_readable(w->device)) return;
  dev_scope keep;
  dev_make_current(w->device);
  stack_regs s;
  if (!find_stack_regs(w->device, &s)) return;
  if (value) listwin_row_height(lv);
  // The core's walk leaves the target's sp and its change marks as they were.
  dev_stack_levels levels;
  int walked = dev_stack_walk(w->device, &levels);
  if (walked < 0) {
    fe_report_error("Error reading stack");
    return;
  }
  char level_text[12], high[16], low[16];
  for (int level = LEVELS - 1; level >= levels.lowest; level--) {
    snprintf(level_text, sizeof level_text, "%3d", level);
    snprintf(high, sizeof high, "$%08lx", static_cast<unsigned long>(levels.ssh[level]));
    snprintf(low, sizeof low, "$%08lx", static_cast<unsigned long>(levels.ssl[level]));
    int row = LEVELS - 1 - level;
    lv->set_cell(row, 0, level_text);
    lv->set_cell(row, 1, high);
    lv->set_cell(row, 2, low);
  }
  if (!walked) {
    fe_report_error("Error reading stack");
    return;
  }
  if (levels.sp & DEV_SP_UNDERFLOW)
    fe_print("{  STACK POINTER INDICATES STACK UNDERFLOW ERROR  }", 1);
  else if (levels.sp & DEV_SP_OVERFLOW)
    fe_print("{  STACK POINTER INDICATES STACK OVERFLOW ERROR  }", 1);
  lv->repaint();  // the occupied levels follow the cached sp
}

// The occupied levels, from the cached stack pointer.
kit::list_view::cell_color stack_color(incell* e, int row, int) {
  view_window* w = win_record(e->list->owner_dialog());
  if (!w || !dev_defined(w->device)) return {};
  dev_scope keep;
  stack_regs s;
  if (!find_stack_regs(w->device, &s)) return {};
  uint32_t sp = 0;
  dev_reg_read(w->device, s.g[0], s.r[0], &sp);
  if (row < LEVELS - 1 - int(sp & DEV_SP_LEVEL)) return {};
  return {kit::red, true};
}

const incell_class stack_class = [] {
  incell_class c = incell_derive("stackincell");
  c.cell_color = stack_color;
  return c;
}();

void win_stack_close(kit::dialog* d) {
  incell_detach(listwin_list(win_record(d)));
  listwin_close(d);
}

void cmd_wstack_open(char*) {
  if (view_window* w = win_find(WIN_STACK, cur_device)) {
    w->dialog->raise();
    return;
  }
  char title[32];
  snprintf(title, sizeof title, "Dv%02d Stack", cur_device);
  listwin_spec spec{WIN_STACK, cur_device, 0, "Stack", "Stack_List",
                    win_busy_insensitive, win_stack_update, win_stack_close, nullptr};
  view_window* w = listwin_open(spec, title);
  if (!w) return;
  kit::list_view* lv = listwin_list(w);
  incell* e = incell_attach(lv, &stack_class, nullptr);
  if (!e) {
    w->close = listwin_close;
    listwin_close(w->dialog);
    return;
  }
  incell_set_editable(e, false);
  listwin_no_selection(lv);
  listwin_row_height(lv);
  lv->set_rows(LEVELS);
  gui_adopt_window(w->dialog);
  w->dialog->open();
  win_stack_update(w->dialog, 0);
}

void cmd_wstack_off(char*) { listwin_close_all(WIN_STACK, -1); }

}  // namespace

GUI_WINDOW_ACTIONS(wstack);

const cmd_action* cmd_wstack_recognise() { return win_recognise_open_off(cmd_wstack_actions); }

}  // namespace DSP_NS
