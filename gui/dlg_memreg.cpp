// The memory and register dialogs: display radixes, the default input
// radix, copying and changing memory, changing registers, registers and
// memory ranges in the display set, and disassembly of a range.
#include <cstdio>
#include <strings.h>
#include <string>
#include <vector>

#include "base/dbg_state.h"
#include "core/fmt.h"
#include "gui/dlg_items.h"
#include "gui/dialogs.h"
#include "gui/gui.h"
#include "gui/view_window.h"
#include "model/device.h"

namespace DSP_NS {

// cur_type may be null here; the overload below then leaves the list empty.
void dlg_fill_blocks(kit::list* l) { dlg_fill_blocks(l, cur_type); }

void dlg_fill_blocks(kit::list* l, const device_type* t) {
  l->clear();
  for (int i = 0; t && i < t->block_count; i++) {
    bool seen = false;
    // Names are compared without regard to case against every earlier block, and the first
    // spelling wins: blocks named X, Y, x give the rows X and Y.
    for (int k = 0; k < i && !seen; k++) seen = strcasecmp(t->blocks[k].name, t->blocks[i].name) == 0;
    if (!seen) l->append(t->blocks[i].name);
  }
  gui_finish_list(l);
}

int dlg_fill_register_names(kit::list* l, uint32_t need) {
  l->clear();
  for (int g = 0; cur_type && g < cur_type->group_count; g++) {
    const reg_group& grp = cur_type->groups[g];
    // gui_next_reg_by_name works as a cursor: -1 asks for the first row in name order, each row
    // returned is handed back to get the next, and a negative result ends the group.
    for (int r = gui_next_reg_by_name(g, -1); r >= 0; r = gui_next_reg_by_name(g, r)) {
      const reg_row& row = grp.desc->rows[r];
      // All bits of need must be present in the format, not just one. A need of 0 leaves only the
      // hidden test.
      if ((row.format & VFMT_HIDDEN) || (row.format & need) != need) continue;
      l->append(std::string(row.name) + (grp.suffix ? grp.suffix : ""));
    }
    gui_finish_list(l);
  }
  // This call also covers the case where there is no device type or no register group, which the
  // loop never reaches.
  gui_finish_list(l);
  return l->count();
}

// The floating-point family offers "floating point" where the others
// offer "fractional"; both give the radix word f.
void dlg_fraction_or_float(kit::dialog* d, const char* radix_group) {
  bool fl = cur_type && cur_type->family == 710;
  std::string g = radix_group;
  // Exactly one of the two toggles is enabled. Without a current device type it is Fractional.
  d->get<kit::toggle>(g + "/Fractional")->set_enabled(!fl);
  d->get<kit::toggle>(g + "/Floating_Point")->set_enabled(fl);
}

// "start" or "start..end": an address range from two fields.
std::string dlg_range(kit::dialog* d, const char* start, size_t start_max, const char* end,
                      size_t end_max) {
  // Start 100 and end 10f give 100..10f. An empty start is not refused here, so a caller that
  // needs one must test the field itself, as set_radix_apply does.
  std::string r = dlg_text(d, start, start_max);
  std::string e = dlg_text(d, end, end_max);
  if (!e.empty()) r += ".." + e;
  return r;
}

int dlg_run_word_text(kit::dialog* d, const char* tmpl, const char* choice,
                      const char* const* words, int count, const char* field, size_t max) {
  char line[LINE_MAX_CHARS];
  std::string word = dlg_word(dlg_index(d, choice), words, count);
  std::string text = dlg_text(d, field, max);
  // The template must hold two %s, since the results of both searches are used unchecked and
  // replace throws on a position that was not found.
  size_t at = std::string(tmpl).find("%s");
  std::string composed = tmpl;
  composed.replace(at, 2, word);
  // The search starts behind the inserted word, so a %s within that word is not taken for the
  // second place. With "watch %s %s", word h and text a+b, the first place is at 6, the search
  // resumes at 7, and the result is "watch h a+b".
  composed.replace(composed.find("%s", at + word.size()), 2, text);
  // The finished text is passed as an argument, not as the format, so a percent sign typed in the
  // field is kept as an ordinary character.
  if (!dlg_compose(line, "%s", composed.c_str())) return 0;
  return dlg_check_run(line);
}

namespace {

// Registers as commands name them: each group's rows in name order, with
// the group's suffix; rows the displays never show are left out.
void fill_registers(kit::dialog* d) {
  auto* l = d->get<kit::list>("Regs/Registers");
  l->clear();
  if (cur_type)
    for (int g = 0; g < cur_type->group_count; g++) {
      const reg_group& grp = cur_type->groups[g];
      for (int r = gui_next_reg_by_name(g, -1); r >= 0; r = gui_next_reg_by_name(g, r)) {
        const reg_row& row = grp.desc->rows[r];
        if (row.format & VFMT_HIDDEN) continue;
        l->append(std::string(row.name) + (grp.suffix ? grp.suffix : ""));
      }
    }
  // Only the row height is set. gui_finish_list would also select row 0, and since the apply
  // functions act on the selected rows, that register would be changed without having been chosen.
  l->set_row_height(l->get_font().line_height());
}

// Runs prefix + row + suffix for each chosen register (each row cut to
// max): the number of lines run, or -1 after a refused one (reported; the
// walk ends).
int run_register_rows(kit::dialog* d, const std::string& prefix, const std::string& suffix,
                      size_t max) {
  auto* l = d->get<kit::list>("Regs/Registers");
  std::vector<std::string> rows;
  // The chosen rows are copied before the first command runs, so the walk does not depend on the
  // list or its selection staying the same while commands execute.
  for (int r : l->selected_rows()) rows.push_back(l->text(r).substr(0, max));
  int ran = 0;
  for (const std::string& row : rows) {
    char line[LINE_MAX_CHARS];
    // The line is run only if it could be composed. Registers handled before a refused one keep
    // their change; nothing is rolled back.
    if (!dlg_compose(line, "%s%s%s", prefix.c_str(), row.c_str(), suffix.c_str()) ||
        !dlg_check_run(line))
      return -1;
    ran++;
  }
  return ran;
}

// ---- Set_Radix ----

void set_radix_fill(kit::dialog* d) {
  dlg_fraction_or_float(d, "Radix");
  fill_registers(d);
  dlg_fill_blocks(d->get<kit::list>("Memory/Memory_Map"));
}

int set_radix_apply(kit::dialog* d) {
  static const char* const words[] = {"d", "h", "f", "f", "u"};
  int i = dlg_index(d, "Radix");
  // An index outside the table falls back to h, so the radix command is not left without its radix
  // word.
  const char* word = i >= 0 && i < 5 ? words[i] : "h";
  int ran = 0;
  // The memory part is optional and goes by the start address alone. It runs before the registers,
  // and when it is refused no register line is run.
  if (!dlg_text(d, "Memory/Start_Addr", 99).empty()) {
    char line[LINE_MAX_CHARS];
    // Radix index 1, space x, start 0 and end ff give "radix h x:0..ff".
    if (!dlg_compose(line, "radix %s %s:%s", word, dlg_selected(d, "Memory/Memory_Map", 9).c_str(),
                     dlg_range(d, "Memory/Start_Addr", 99, "Memory/End_Addr", 49).c_str()) ||
        !dlg_check_run(line))
      return 0;
    ran = 1;
  }
  int n = run_register_rows(d, std::string("radix ") + word + " ", "", 49);
  if (n < 0) return 0;
  // Success needs at least one line run, for the memory range or for a register. With no start
  // address and no register chosen the result is 0.
  return ran || n > 0;
}

cmd_dialog set_radix = {"Set_Radix", set_radix_fill, set_radix_apply, 0, 0, 0, nullptr};

// ---- Set_Def_Radix ----

void set_def_radix_fill(kit::dialog* d) {
  static const char* const names[] = {"Binary", "Decimal", "Fractional", "Hexadecimal", "Unsigned"};
  auto* c = d->get<kit::choice>("Radix");
  int r = cur_state ? cur_state->default_radix : 3;
  // The names stand in the order of the default_radix values, so 3, also used without a current
  // state, means Hexadecimal. A value out of range, or a name the dialog has no toggle for, ends
  // at Decimal, which the dialog must therefore have.
  kit::toggle* t = r >= 0 && r < 5 ? c->toggle_named(names[r]) : nullptr;
  if (!t) t = c->toggle_named("Decimal");
  t->set_on(true);
}

int set_def_radix_apply(kit::dialog* d) {
  // This table goes by the toggles' order in the dialog, not by the default_radix values used in
  // the fill: hexadecimal is index 1 here but value 3 there.
  static const char* const words[] = {"d", "h", "u", "b"};
  char line[LINE_MAX_CHARS];
  if (!dlg_compose(line, "radix %s", dlg_word(dlg_index(d, "Radix"), words, 4))) return 0;
  return dlg_check_run(line);
}

cmd_dialog set_def_radix = {"Set_Def_Radix", set_def_radix_fill, set_def_radix_apply, 0, 0, 0, nullptr};

// ---- Copy_Mem ----

void copy_mem_fill(kit::dialog* d) {
  dlg_fill_blocks(d->get<kit::list>("From/From_Memory_Space"));
  dlg_fill_blocks(d->get<kit::list>("To/To_Memory_Space"));
}

int copy_mem_apply(kit::dialog* d) {
  char line[LINE_MAX_CHARS];
  // The source is a range and the target only a start: x, 0, ff and y, 200 give "copy x:0..ff
  // y:200".
  if (!dlg_compose(line, "copy %s:%s %s:%s", dlg_selected(d, "From/From_Memory_Space", 9).c_str(),
                   dlg_range(d, "From/From_Start_Address", 49, "From/From_End_Address", 24).c_str(),
                   dlg_selected(d, "To/To_Memory_Space", 9).c_str(),
                   dlg_text(d, "To/To_Start_Address", 49).c_str()))
    return 0;
  return dlg_check_run(line);
}

cmd_dialog copy_mem = {"Copy_Mem", copy_mem_fill, copy_mem_apply, 0, 0, 0, nullptr};

// ---- Change_Mem ----

void change_mem_fill(kit::dialog* d) { dlg_fill_blocks(d->get<kit::list>("Memory_Space")); }

int change_mem_apply(kit::dialog* d) {
  std::string value = dlg_text(d, "Value", 255);
  // An empty value stops the apply before a line is built, so no change command goes out without
  // its value.
  if (value.empty()) return 0;
  char line[LINE_MAX_CHARS];
  if (!dlg_compose(line, "change %s:%s %s", dlg_selected(d, "Memory_Space", 255).c_str(),
                   dlg_range(d, "Start_Address", 255, "End_Address", 255).c_str(), value.c_str()))
    return 0;
  return dlg_check_run(line);
}

cmd_dialog change_mem = {"Change_Mem", change_mem_fill, change_mem_apply, 0, 0, 0, nullptr};

// ---- Change_Reg ----

int change_reg_apply(kit::dialog* d) {
  std::string value = dlg_text(d, "Value_Text", 49);
  if (value.empty()) return 0;
  // The blank at the head of the suffix separates register and value: a row r0 and value 5 give
  // "change r0 5". Both no chosen row (0) and a refused line (-1) count as failure.
  return run_register_rows(d, "change ", " " + value, 19) > 0;
}

// fill_registers serves directly as the fill function, since the register list is all that has to
// be prepared.
cmd_dialog change_reg = {"Change_Reg", fill_registers, change_reg_apply, 0, 0, 0, nullptr};

// ---- Disp_Reg and Disp_Mem ----

const char* display_word(kit::dialog* d) {
  // The last three words belong to the toggles that display_on_off_only disables. They stay in the
  // table so that it still matches the indexes of the Display group.
  static const char* const words[] = {"on", "off", "r", "w", "rw"};
  return dlg_word(dlg_index(d, "Display"), words, 5);
}

// Registers and memory ranges are only switched on or off in the display
// set here.
void display_on_off_only(kit::dialog* d) {
  for (const char* t : {"Display/Read", "Display/Write", "Display/Read_Write"})
    d->item_at(t)->set_enabled(false);
}

void disp_reg_fill(kit::dialog* d) {
  fill_registers(d);
  display_on_off_only(d);
}

int disp_reg_apply(kit::dialog* d) {
  // The word and both blanks are part of the prefix, so row r0 with the first toggle gives
  // "display on r0". With no row chosen nothing is run and the result is 0.
  return run_register_rows(d, std::string("display ") + display_word(d) + " ", "", 19) > 0;
}

cmd_dialog disp_reg = {"Disp_Reg", disp_reg_fill, disp_reg_apply, 0, 0, 0, nullptr};

void disp_mem_fill(kit::dialog* d) {
  dlg_fill_blocks(d->get<kit::list>("Memory_Space"));
  display_on_off_only(d);
}

int disp_mem_apply(kit::dialog* d) {
  char line[LINE_MAX_CHARS];
  // With the second toggle, space x, start 10 and end 1f this gives "display off x:10..1f"; an
  // empty end field leaves the single address x:10.
  if (!dlg_compose(line, "display %s %s:%s", display_word(d),
                   dlg_selected(d, "Memory_Space", 9).c_str(),
                   dlg_range(d, "Start_Address", 199, "End_Address", 19).c_str()))
    return 0;
  return dlg_check_run(line);
}

cmd_dialog disp_mem = {"Disp_Mem", disp_mem_fill, disp_mem_apply, 0, 0, 0, nullptr};

// ---- Disassemble ----

void disassemble_fill(kit::dialog* d) { dlg_fill_blocks(d->get<kit::list>("Memory_Space")); }

int disassemble_apply(kit::dialog* d) {
  char line[LINE_MAX_CHARS];
  // The space list offers each block name once, so it is the address that decides which block of
  // that name is meant.
  if (!dlg_compose(line, "disassemble %s:%s", dlg_selected(d, "Memory_Space", 9).c_str(),
                   dlg_range(d, "Start_Address", 199, "End_Address", 19).c_str()))
    return 0;
  return dlg_check_run(line);
}

cmd_dialog disassemble = {"Disassemble", disassemble_fill, disassemble_apply, 0, 0, 0, nullptr};

}  // namespace

// The dialog objects are local to this file; these functions are how the rest of the program
// reaches them.
void dlg_set_radix_show() { dlg_show(&set_radix); }
void dlg_set_def_radix_show() { dlg_show(&set_def_radix); }
void dlg_copy_mem_show() { dlg_show(&copy_mem); }
void dlg_change_mem_show() { dlg_show(&change_mem); }
void dlg_change_reg_show() { dlg_show(&change_reg); }
void dlg_disp_reg_show() { dlg_show(&disp_reg); }
void dlg_disp_mem_show() { dlg_show(&disp_mem); }
void dlg_disassemble_show() { dlg_show(&disassemble); }

}  // namespace DSP_NS
