// simulator-gui's breakpoint dialog: one form for memory, register and
// expression breakpoints (with the DMA access kinds of the family that has
// them) that composes one break line for the current device.
#include <string>

#include "gui/cmd_dialog.h"
#include "gui/dlg_items.h"
#include "gui/view_window.h"
#include "model/device.h"
#include "simgui/dialogs_sim.h"

namespace DSP_NS {

namespace {

// Only this family has the DMA access kinds.
constexpr uint32_t FAMILY_DMA = 710;

enum { BREAK_MEMORY, BREAK_REGISTER, BREAK_EXPRESSION };
// Which location the apply composes; every fill starts on memory, as the
// layout does.
int break_type = BREAK_MEMORY;

const char* const access_words[] = {"r", "w", "rw", "dr", "dw", "drw", ""};
const char* const action_words[] = {"h", "n", "s", "x", "i1", "i2", "i3", "i4"};
const char* const dma_toggles[] = {"Access/DMA_Read", "Access/DMA_Write", "Access/DMA_Read_Write"};

bool has_dma() { return cur_type && cur_type->family == FAMILY_DMA; }

void set_enabled(kit::dialog* d, std::initializer_list<const char*> items, bool on) {
  for (const char* path : items) d->item_at(path)->set_enabled(on);
}

void set_dma(kit::dialog* d, bool on) {
  for (const char* path : dma_toggles) d->item_at(path)->set_enabled(on);
}

// The Type toggles act when they turn on only: the one turning off is
// notified too.
int dlg_set_break_type_memory(kit::toggle* t) {
  if (!t->on()) return 1;
  kit::dialog* d = t->owner_dialog();
  break_type = BREAK_MEMORY;
  set_enabled(d, {"Mem", "Access", "Access/Execute"}, true);
  set_enabled(d, {"Reg", "Expr"}, false);
  set_dma(d, has_dma());
  return 1;
}

int dlg_set_break_type_register(kit::toggle* t) {
  if (!t->on()) return 1;
  kit::dialog* d = t->owner_dialog();
  break_type = BREAK_REGISTER;
  set_enabled(d, {"Reg", "Access"}, true);
  set_enabled(d, {"Expr", "Mem", "Access/Execute"}, false);
  set_dma(d, false);
  return 1;
}

// Execute and the DMA toggles keep their state: the whole Access group
// goes insensitive.
int dlg_set_break_type_expression(kit::toggle* t) {
  if (!t->on()) return 1;
  kit::dialog* d = t->owner_dialog();
  break_type = BREAK_EXPRESSION;
  set_enabled(d, {"Expr"}, true);
  set_enabled(d, {"Reg", "Mem", "Access"}, false);
  return 1;
}

void bind(kit::dialog* d, const char* toggle, int (*handler)(kit::toggle*)) {
  d->get<kit::toggle>(toggle)->on_change = [handler](kit::toggle* t) { handler(t); };
}

void dlg_set_break_fill(kit::dialog* d) {
  break_type = BREAK_MEMORY;
  d->get<kit::field>("Number")->set_int(gui_next_break_number());
  dlg_fill_blocks(d->get<kit::list>("Mem/Space"));
  // Registers as the break command names them.
  dlg_fill_register_names(d->get<kit::list>("Reg/Reg_Combo"), 0);
  bind(d, "Type/Memory", dlg_set_break_type_memory);
  bind(d, "Type/Register", dlg_set_break_type_register);
  bind(d, "Type/Expression", dlg_set_break_type_expression);
  // Command is the one action that takes the command text (judged from the
  // group: its toggles are notified in either order).
  dlg_follow_choice(d, "Action", {"Command"}, {"Cmd"});
  set_dma(d, has_dma());
}

int dlg_set_break_apply(kit::dialog* d) {
  int number = dlg_int(d, "Number");
  std::string location;
  const char* access = "";
  switch (break_type) {
    case BREAK_MEMORY:
      location = dlg_selected(d, "Mem/Space", 99) + ":" + dlg_text(d, "Mem/Start_Addr", 19);
      if (!dlg_text(d, "Mem/End_Addr", 19).empty()) location += ".." + dlg_text(d, "Mem/End_Addr", 19);
      access = dlg_word(dlg_index(d, "Access"), access_words, 7);
      break;
    case BREAK_REGISTER:
      location = dlg_selected(d, "Reg/Reg_Combo", 99);
      access = dlg_word(dlg_index(d, "Access"), access_words, 7);
      break;
    default:
      location = dlg_text(d, "Expr/Expression", 99);
      break;
  }
  int action = dlg_index(d, "Action");
  std::string command = action == 3 ? dlg_text(d, "Cmd/Command_Text", 99) : "";
  char line[LINE_MAX_CHARS];
  if (!dlg_compose(line, "break #`%d %s %s %s %s", number, access, location.c_str(),
                   dlg_word(action, action_words, 8), command.c_str()))
    return 0;
  // The next apply defines a new breakpoint.
  return dlg_check_run_renumber(d, line, gui_next_break_number);
}

cmd_dialog set_break = {"Set_Break", dlg_set_break_fill, dlg_set_break_apply, 0, 0, 0, nullptr};

}  // namespace

void sim_dlg_Set_Break_open() { dlg_show(&set_break); }

}  // namespace DSP_NS
