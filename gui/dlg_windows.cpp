// The dialogs that open view windows: Watch_Win, Memory_Win and
// Register_Win, and the menu entries that show them.
#include <cstdio>
#include <cstring>

#include "base/fe.h"
#include "gui/cmd_dialog.h"
#include "gui/dialogs.h"
#include "gui/gui.h"
#include "gui/view_window.h"
#include "model/device.h"

namespace DSP_NS {

namespace {

// ---- Watch_Win ----

// The floating-point family shows floating values where the others show
// fractions; both are the radix word f.
constexpr uint32_t FAMILY_FLOAT = 710;

void watch_win_fill(kit::dialog* d) {
  bool fl = cur_type && cur_type->family == FAMILY_FLOAT;
  d->get<kit::toggle>("Radix/Fractional")->set_enabled(!fl);
  d->get<kit::toggle>("Radix/Floating_Point")->set_enabled(fl);
}

int watch_win_apply(kit::dialog* d) {
  static const char* const radix[] = {"d", "f", "f", "h", "u"};
  std::string expr = dlg_text(d, "Expression", 199);
  if (expr.empty()) {
    fe_report_error("Empty expression string");
    return 0;
  }
  char line[LINE_MAX_CHARS];
  if (!dlg_compose(line, "wwatch win%d %s %s", dlg_int(d, "Win_Num"),
                   dlg_word(dlg_index(d, "Radix"), radix, 5), expr.c_str()))
    return 0;
  return dlg_check_run(line);
}

cmd_dialog watch_win = {"Watch_Win", watch_win_fill, watch_win_apply, DLG_RAISE_AFTER_APPLY, 0, 0, nullptr};

// ---- Memory_Win ----

// One row per memory block: its name and low address (what wmemory reads),
// then after ";" (a comment to the command) its range and its space.
void memory_win_fill(kit::dialog* d) {
  auto* l = d->get<kit::list>("Memory_Map");
  l->clear();
  if (cur_type) {
    uint32_t mask = dev_core_flags(cur_type) & CF_ADDR16 ? 0xffffu : 0xffffffffu;
    for (int i = 0; i < cur_type->block_count; i++) {
      const mem_block& b = cur_type->blocks[i];
      const char* text = cur_ext && b.space >= 0 && b.space < DEV_SPACE_CODES
                             ? cur_ext->space_texts[b.space]
                             : nullptr;
      char row[LINE_MAX_CHARS];
      snprintf(row, sizeof row, "%s $%x; %x..%x, %s", b.name, b.low & mask, b.low & mask,
               b.high & mask, text ? text : "");
      l->append(row);
    }
  }
  gui_finish_list(l);
}

int memory_win_apply(kit::dialog* d) {
  char line[LINE_MAX_CHARS];
  if (!dlg_compose(line, "wmemory %s", dlg_selected(d, "Memory_Map", 255).c_str())) return 0;
  return dlg_check_run(line);
}

cmd_dialog memory_win = {"Memory_Win", memory_win_fill, memory_win_apply, DLG_RAISE_AFTER_APPLY, 0, 0, nullptr};

// ---- Register_Win ----

void register_win_fill(kit::dialog* d) {
  auto* l = d->get<kit::list>("Peripheral");
  l->clear();
  if (cur_type)
    for (int i = 0; i < cur_type->group_count; i++) {
      const char* name = cur_type->groups[i].name;
      if (name && strcmp(name, "csim") != 0) l->append(name);
    }
  gui_finish_list(l);
}

int register_win_apply(kit::dialog* d) {
  char line[LINE_MAX_CHARS];
  if (!dlg_compose(line, "wregister %s", dlg_selected(d, "Peripheral", 255).c_str())) return 0;
  return dlg_check_run(line);
}

cmd_dialog register_win = {"Register_Win", register_win_fill, register_win_apply,
                           DLG_RAISE_AFTER_APPLY, 0, 0, nullptr};

}  // namespace

void dlg_watch_win_show() { dlg_show(&watch_win); }
void dlg_memory_win_show() { dlg_show(&memory_win); }
void dlg_register_win_show() { dlg_show(&register_win); }

}  // namespace DSP_NS
