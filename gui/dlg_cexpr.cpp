// The C and listing dialogs: the type of an expression, adding and
// removing watches, the call stack, evaluating an expression, and listing
// source.
#include <cstdio>
#include <string>

#include "cdb/cdb.h"
#include "base/dbg_state.h"
#include "base/fe.h"
#include "core/watch.h"
#include "gui/dlg_items.h"
#include "gui/dialogs.h"
#include "gui/gui.h"
#include "model/device.h"

namespace DSP_NS {

namespace {

// ---- Type ----

int type_apply(kit::dialog* d) {
  // A line that cannot be composed gives 0 and runs nothing; otherwise the result is that of the
  // check-and-run step.
  char line[LINE_MAX_CHARS];
  if (!dlg_compose(line, "type %s", dlg_text(d, "Expression", 199).c_str())) return 0;
  return dlg_check_run(line);
}

cmd_dialog type_dlg = {"Type", nullptr, type_apply, 0, 0, 0, nullptr};

// ---- Add_Watch ----

void radix_fill(kit::dialog* d) { dlg_fraction_or_float(d, "Radix"); }

int add_watch_apply(kit::dialog* d) {
  // f stands twice because Fractional and Floating_Point are separate toggles with the same radix
  // word; radix_fill leaves only one of them enabled.
  static const char* const words[] = {"d", "f", "f", "h", "u"};
  std::string expr = dlg_text(d, "Expression", 199);
  // Tested before the shared helper runs, which would otherwise compose a watch line with no
  // expression in it.
  if (expr.empty()) {
    fe_report_error("Empty expression string");
    return 0;
  }
  return dlg_run_word_text(d, "watch %s %s", "Radix", words, 5, "Expression", 199);
}

cmd_dialog add_watch = {"Add_Watch", radix_fill, add_watch_apply, 0, 0, 0, nullptr};

// ---- Watch_Off ----

void watch_off_fill(kit::dialog* d) {
  auto* l = d->get<kit::list>("Number");
  l->clear();
  for (watch_item* w = cur_state ? cur_state->watch_head : nullptr; w; w = w->next) {
    char row[32];
    // This text replaces the %s in "watch %s off", so it has to be a watch number as the command
    // takes it.
    snprintf(row, sizeof row, "#`%d", w->number);
    l->append(row);
  }
}

// Declared first because watch_off names this function and the function takes the address of
// watch_off.
int watch_off_apply(kit::dialog* d);
cmd_dialog watch_off = {"Watch_Off", watch_off_fill, watch_off_apply, 0, 0, 0, nullptr};

// The list shows the watches left after each apply.
int watch_off_apply(kit::dialog* d) {
  return dlg_apply_rows(&watch_off, d->get<kit::list>("Number"), "watch %s off", true);
}

// ---- Where ----

void where_fill(kit::dialog* d) {
  int n = 0;
  for (cdb_frame* f = cur_state ? cur_state->frames : nullptr; f; f = f->next) n++;
  // Count starts at the full depth of the stack, or at 0 without a current state, so an unchanged
  // field covers every frame.
  d->get<kit::field>("Count")->set_int(n);
}

int where_apply(kit::dialog* d) {
  static const char* const words[] = {"+", "-"};
  char line[LINE_MAX_CHARS];
  // Sign and count are joined without a blank: Frames index 1 and Count 3 give "where -3".
  if (!dlg_compose(line, "where %s%d", dlg_word(dlg_index(d, "Frames"), words, 2),
                   dlg_int(d, "Count")))
    return 0;
  return dlg_check_run(line);
}

cmd_dialog where = {"Where", where_fill, where_apply, 0, 0, 0, nullptr};

// ---- Evaluate ----

int evaluate_apply(kit::dialog* d) {
  // The leading b shifts the indexes against Add_Watch's table: h is 4 here and 3 there. The two
  // tables cannot be exchanged.
  static const char* const words[] = {"b", "d", "f", "f", "h", "u"};
  // No radix word: the command shows the value in every radix.
  return dlg_run_word_text(d, "evaluate %s %s", "Radix", words, 6, "Expression", 199);
}

cmd_dialog evaluate = {"Evaluate", radix_fill, evaluate_apply, 0, 0, 0, nullptr};

// ---- List_File ----

void list_file_fill(kit::dialog* d) {
  dlg_follow_choice(d, "List", {"Addr"}, {"Address/Address"});
}

int list_file_apply(kit::dialog* d) {
  static const char* const words[] = {".", "+", "-"};
  int i = dlg_index(d, "List");
  // Index 3 is the Addr choice and takes the typed address. The other choices are fixed words, so
  // index 1 gives "list +".
  std::string word = i == 3 ? dlg_text(d, "Address/Address", 199) : dlg_word(i, words, 3);
  char line[LINE_MAX_CHARS];
  if (!dlg_compose(line, "list %s", word.c_str())) return 0;
  return dlg_check_run(line);
}

cmd_dialog list_file = {"List_File", list_file_fill, list_file_apply, 0, 0, 0, nullptr};

}  // namespace

void dlg_type_show() { dlg_show(&type_dlg); }
void dlg_add_watch_show() { dlg_show(&add_watch); }
void dlg_watch_off_show() { dlg_show(&watch_off); }
void dlg_where_show() { dlg_show(&where); }
void dlg_evaluate_show() { dlg_show(&evaluate); }
void dlg_list_file_show() { dlg_show(&list_file); }

}  // namespace DSP_NS
