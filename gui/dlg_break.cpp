// The breakpoint dialogs: Set_HW_Break, Set_HW_Break_k83 and Set_SW_Break
// define a breakpoint; Disable_Break, Enable_Break and Clear_Break act on
// the breakpoints chosen from a list. And the menu entries that show them.
#include <cstdio>
#include <string>

#include "core/brk.h"
#include "core/brk_kinds.h"
#include "core/io_file.h"
#include "gui/cmd_dialog.h"
#include "gui/dlg_items.h"
#include "gui/dialogs.h"
#include "gui/gui.h"
#include "gui/view_window.h"
#include "model/device.h"

namespace DSP_NS {

namespace {

// With no current device type the flags are 0, so the kinds lookup below works from an empty set
// of flags and no null type is passed on.
uint32_t core_flags() { return cur_type ? dev_core_flags(cur_type) : 0; }

const brk_kinds& kinds() { return brk_kinds_for(core_flags()); }

// Each hardware dialog offers its own port's kinds; shown for a port of the
// other sort, the standard port of its own sort.
brk_word_list hw_types() {
  // two_addresses tells the two sorts of port apart. A port that has it gets the standard port's
  // words here, and hw_k83_types makes the opposite swap, so each list keeps to the types its own
  // dialog's line is built for.
  const brk_kinds& k = kinds();
  return k.two_addresses ? BRK_KINDS[BRK_PORT_STD].hw : k.hw;
}

brk_word_list hw_k83_types() {
  const brk_kinds& k = kinds();
  return k.two_addresses ? k.hw : BRK_KINDS[BRK_PORT_TWO].hw;
}

void fill_names(kit::list* l, brk_word_list n) {
  // Clearing first lets a refill replace the old rows. Finishing has to wait for the last append
  // because it selects row 0.
  l->clear();
  for (int i = 0; i < n.count; i++) l->append(n.words[i]);
  gui_finish_list(l);
}

// ---- what the three defining dialogs share ----

const char* const action_words[] = {"h", "n", "s", "x", "i1", "i2", "i3", "i4"};
// The index of the Access toggle picks the word: 0 gives r, 1 gives w, 2 gives rw. Reordering the
// toggles or the words alone would change the command without any error.
const char* const access_words[] = {"r", "w", "rw"};

// Command is the one action that takes the command text.
void action_rules(kit::dialog* d) { dlg_follow_choice(d, "Action", {"Command"}, {"Cmd"}); }

// The parts are held as strings so that the c_str() pointers given to dlg_compose stay valid while
// the line is built. An empty part means that nothing was asked for.
struct tail_words {
  std::string condition, action, command;
};

tail_words tail_of(kit::dialog* d) {
  tail_words t;
  std::string expr = dlg_text(d, "Expr/Expression", 89);
  // The expression a>3 becomes t(a>3). An empty field leaves the condition empty, so the line does
  // not get a bare t().
  if (!expr.empty()) t.condition = "t(" + expr + ")";
  int a = dlg_index(d, "Action");
  t.action = dlg_word(a, action_words, 8);
  // Index 3 is the x of action_words. Command text is read for that action alone, so text left in
  // the field from an earlier choice stays out of the line.
  if (a == 3) t.command = dlg_text(d, "Cmd/Command_Text", 99);
  return t;
}

// After a run the number moves on, so that the next apply defines a new
// breakpoint.
int run_and_renumber(kit::dialog* d, const char* line) {
  // The function itself is passed, not its value, because the next number can only be known once
  // the command has run.
  return dlg_check_run_renumber(d, line, gui_next_break_number);
}

// ---- Set_HW_Break ----

void set_hw_fill(kit::dialog* d) {
  // This is only a proposal: set_hw_apply reads the field back, so a number typed over it is the
  // one used.
  d->get<kit::field>("Number")->set_int(gui_next_break_number());
  fill_names(d->get<kit::list>("Type/Bp_Type"), hw_types());
  dlg_fill_blocks(d->get<kit::list>("Mem/Space"));
  action_rules(d);
}

int set_hw_apply(kit::dialog* d) {
  std::string type = dlg_selected(d, "Type/Bp_Type", 9);
  // Space and address form one word: space x with start 100 gives x:100, and an end of 1ff makes
  // it x:100..1ff.
  std::string addr = dlg_selected(d, "Mem/Space", 99) + ":" + dlg_text(d, "Mem/Start_Addr", 49);
  std::string end = dlg_text(d, "Mem/End_Addr", 49);
  if (!end.empty()) addr += ".." + end;
  tail_words t = tail_of(d);
  char line[LINE_MAX_CHARS];
  // The order of the words is number, access, type, address, condition, count, action, command. A
  // refused line returns here before anything is run, so the dialog keeps its number.
  if (!dlg_compose(line, "break #`%d %s %s %s %s `%d %s %s", dlg_int(d, "Number"),
                   dlg_word(dlg_index(d, "Access"), access_words, 3), type.c_str(), addr.c_str(),
                   t.condition.c_str(), dlg_int(d, "Count"), t.action.c_str(), t.command.c_str()))
    return 0;
  return run_and_renumber(d, line);
}

cmd_dialog set_hw_break = {"Set_HW_Break", set_hw_fill, set_hw_apply, 0, 0, 0, nullptr};

// ---- Set_HW_Break_k83 ----

void set_k83_fill(kit::dialog* d) {
  d->get<kit::field>("Number")->set_int(gui_next_break_number());
  fill_names(d->get<kit::list>("Type/Bp_Type"), hw_k83_types());
  // One space list serves both conditions: set_k83_apply hands the same space to each condition_of
  // call.
  dlg_fill_blocks(d->get<kit::list>("Type/Bp_Space"));
  action_rules(d);
  // The choices And, Or and Then need the second condition. The remaining one, index 3, does not,
  // and set_k83_apply skips the group for it.
  dlg_follow_choice(d, "Option", {"And", "Or", "Then"}, {"Second_Condition"});
}

// The access word and the address condition of one condition group.
void condition_of(kit::dialog* d, const std::string& group, const std::string& space,
                  std::string* access, std::string* text) {
  static const char* const qualifiers[] = {"==", "!=", ">", "<"};
  // Qualifier index 2 with space x and address 40 gives the text "> x:40". An index outside 0 to 3
  // falls back to ==, so the condition has an operator in every case.
  int q = dlg_index(d, (group + "/Qualifier").c_str());
  *access = dlg_word(dlg_index(d, (group + "/Access").c_str()), access_words, 3);
  *text = std::string(q >= 0 && q < 4 ? qualifiers[q] : "==") + " " + space + ":" +
          dlg_text(d, (group + "/Addr").c_str(), 19);
}

int set_k83_apply(kit::dialog* d) {
  static const char* const options[] = {"and", "or", "then", ""};
  std::string type = dlg_selected(d, "Type/Bp_Type", 9);
  std::string space = dlg_selected(d, "Type/Bp_Space", 4);
  std::string access1, cond1, access2, cond2;
  condition_of(d, "First_Condition", space, &access1, &cond1);
  int option = dlg_index(d, "Option");
  // With option 3 the second access and condition stay empty, and the option's own word is empty
  // too, so only the first condition reaches the line.
  if (option != 3) condition_of(d, "Second_Condition", space, &access2, &cond2);
  tail_words t = tail_of(d);
  char line[LINE_MAX_CHARS];
  // The type stands between the first access word and its condition, while the second access is
  // followed directly by its condition. With accesses r and w, addresses 40 and 50 in x and option
  // 0, the middle reads: r, the type, == x:40 and w == x:50.
  if (!dlg_compose(line, "break #`%d %s %s %s %s %s %s %s `%d %s %s", dlg_int(d, "Number"),
                   access1.c_str(), type.c_str(), cond1.c_str(), dlg_word(option, options, 4),
                   access2.c_str(), cond2.c_str(), t.condition.c_str(), dlg_int(d, "Count"),
                   t.action.c_str(), t.command.c_str()))
    return 0;
  return run_and_renumber(d, line);
}

cmd_dialog set_hw_break_k83 = {"Set_HW_Break_k83", set_k83_fill, set_k83_apply, 0, 0, 0, nullptr};

// ---- Set_SW_Break ----

void set_sw_fill(kit::dialog* d) {
  d->get<kit::field>("Number")->set_int(gui_next_break_number());
  fill_names(d->get<kit::list>("Type/Bp_Type"), kinds().sw);
  auto* files = d->get<kit::list>("File/File");
  files->clear();
  // Without a current state the loop does not run and the list stays empty. A row's text is later
  // used unchanged as the address word of an eof breakpoint.
  for (io_file* f = cur_state ? cur_state->input_streams : nullptr; f; f = f->next) {
    if (f->number == 0) continue;  // the list's head
    char row[24];
    snprintf(row, sizeof row, "#`%d", f->number);
    files->append(row);
  }
  gui_finish_list(files);
  // Eof chooses between the File list and the Type and Addr groups, the same split that
  // set_sw_apply makes when it reads them.
  dlg_follow_toggle(d, "Eof", {"File"}, {"Type", "Addr"});
  action_rules(d);
  // This must follow the filling of the list, since it goes by the row count: with no input file
  // to pick, Eof cannot be chosen.
  d->get<kit::toggle>("Eof")->set_enabled(files->count() > 0);
}

int set_sw_apply(kit::dialog* d) {
  std::string type, addr;
  // For end of file the word eof takes the place of the type and the chosen file's row that of the
  // address, so both cases share one line format.
  if (d->get<kit::toggle>("Eof")->on()) {
    type = "eof";
    addr = dlg_selected(d, "File/File", 99);
  } else {
    type = dlg_selected(d, "Type/Bp_Type", 9);
    addr = dlg_text(d, "Addr/Addr", 99);
  }
  tail_words t = tail_of(d);
  char line[LINE_MAX_CHARS];
  if (!dlg_compose(line, "break #`%d %s %s %s `%d %s %s", dlg_int(d, "Number"), type.c_str(),
                   addr.c_str(), t.condition.c_str(), dlg_int(d, "Count"), t.action.c_str(),
                   t.command.c_str()))
    return 0;
  return run_and_renumber(d, line);
}

cmd_dialog set_sw_break = {"Set_SW_Break", set_sw_fill, set_sw_apply, 0, 0, 0, nullptr};

// ---- Disable_Break, Enable_Break, Clear_Break ----

enum which { ENABLED, DISABLED, ALL };

void fill_numbers(kit::dialog* d, which w) {
  auto* l = d->get<kit::list>("Number");
  l->clear();
  for (break_rec* b = cur_state ? cur_state->break_head : nullptr; b; b = b->next) {
    // Disable_Break asks for ENABLED and Enable_Break for DISABLED, so each offers just the
    // breakpoints whose state it would change. ALL passes both tests and skips none.
    if ((w == ENABLED && !b->enabled) || (w == DISABLED && b->enabled)) continue;
    char row[24];
    // The row goes as it stands into the %s of the apply templates, so its form must remain one
    // the break command accepts.
    snprintf(row, sizeof row, "#`%d", b->number);
    l->append(row);
  }
  gui_finish_list(l);
}

void disable_fill(kit::dialog* d) { fill_numbers(d, ENABLED); }
void enable_fill(kit::dialog* d) { fill_numbers(d, DISABLED); }
void clear_fill(kit::dialog* d) { fill_numbers(d, ALL); }

// Declared ahead because each apply function takes the address of its own dialog, while the
// dialog's initialiser names that apply function.
extern cmd_dialog disable_break, enable_break, clear_break;

int disable_apply(kit::dialog* d) {
  return dlg_apply_rows(&disable_break, d->get<kit::list>("Number"), "break %s d", true);
}
int enable_apply(kit::dialog* d) {
  return dlg_apply_rows(&enable_break, d->get<kit::list>("Number"), "break %s e", true);
}
int clear_apply(kit::dialog* d) {
  return dlg_apply_rows(&clear_break, d->get<kit::list>("Number"), "break %s off", true);
}

cmd_dialog disable_break = {"Disable_Break", disable_fill, disable_apply, 0, 0, 0, nullptr};
cmd_dialog enable_break = {"Enable_Break", enable_fill, enable_apply, 0, 0, 0, nullptr};
cmd_dialog clear_break = {"Clear_Break", clear_fill, clear_apply, 0, 0, 0, nullptr};

}  // namespace

// The debug port that watches two conditions has its own dialog.
void dlg_set_hw_break_port_show() {
  // The choice is made at each call, so it follows a change of the current device.
  kinds().two_addresses ? dlg_set_hw_break_k83_show() : dlg_set_hw_break_show();
}

void dlg_set_hw_break_show() { dlg_show(&set_hw_break); }
void dlg_set_hw_break_k83_show() { dlg_show(&set_hw_break_k83); }
void dlg_set_sw_break_show() { dlg_show(&set_sw_break); }
void dlg_disable_break_show() { dlg_show(&disable_break); }
void dlg_enable_break_show() { dlg_show(&enable_break); }
void dlg_clear_break_show() { dlg_show(&clear_break); }

}  // namespace DSP_NS
