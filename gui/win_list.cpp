// The List windows (text files shown read-only, of no device) and their
// window command wlist.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/fe.h"
#include "base/session.h"
#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "gui/gui.h"
#include "gui/view_window.h"
#include "model/device.h"

namespace DSP_NS {

namespace {

// The record's item is the text view that open_new attached, so the cast holds only for records of
// WIN_LIST.
kit::text_view* text_of(const view_window* w) { return static_cast<kit::text_view*>(w->item); }

// The text is reached through the record, so it is cleared before the record is freed; the dialog
// itself goes last.
void win_list_close(kit::dialog* d) {
  gui_release_window(d);
  view_window* w = win_record(d);
  if (w) text_of(w)->clear();
  win_record_free(w);
  d->set_data(nullptr);
  d->destroy();
}

// Loads the file into the window's text; a file that cannot be read is
// printed and reported, and the window stays open.
void load(kit::text_view* t, const char* path) {
  // A zero result and a thrown kit::error end in the same report, so callers need no handling of
  // their own.
  bool ok = false;
  try {
    ok = gui_load_text_file(t, path) != 0;
  } catch (const kit::error&) {
    ok = false;
  }
  if (ok) return;
  fe_printf_raw(1, "Error reading file:%s", path);
  ses_report_file_error("Error reading file:", path, nullptr);
}

view_window* open_new(int number) {
  // The record comes first: when none is to be had, no dialog has been loaded that would need
  // destroying.
  view_window* w = win_record_new(WIN_LIST, -1, number);
  if (!w) return nullptr;
  kit::dialog* d = kit::dialog_load("List");
  kit::text_view* t = d->get<kit::text_view>("List_Text");
  win_attach(w, d, t, win_busy_insensitive, nullptr, win_list_close);
  t->set_read_only(true);
  return w;
}

void cmd_wlist_open(char*) {
  int number = win_number_given();
  // A window number takes token 2 and moves the file name to token 3.
  int f = number >= 0 ? 3 : 2;
  bool named = cmd_ps.kind[f] == TOK_NAME;
  std::string file = named ? cmd_tok_typed(f) : "";
  char path[LINE_MAX_CHARS] = "";
  if (named) path_find_file(file.c_str(), "", path);
  view_window* w = number >= 0 ? win_find(WIN_LIST, FE_EVERY_DEVICE, number) : nullptr;
  if (w) {
    // Cleared even when no file is named: the number of an open window alone empties it and leaves
    // its title without a name.
    text_of(w)->clear();
    if (named) load(text_of(w), path);
  } else {
    if (number < 0) number = win_next_number(FE_EVERY_DEVICE, WIN_LIST);
    w = open_new(number);
    if (!w) return;
    // Loaded before the window opens, so it appears with its text; a failed load still opens it,
    // empty or not.
    if (named) load(text_of(w), path);
    gui_adopt_window(w->dialog);
    w->dialog->open();
  }
  char title[LINE_MAX_CHARS + 16];
  snprintf(title, sizeof title, "List Win%d %s", number, file.c_str());
  w->dialog->set_title(title);
}

void cmd_wlist_off(char*) {
  int number = win_number_given();
  view_window* w = win_find(WIN_LIST, FE_EVERY_DEVICE, number);
  if (!w) {
    fe_report_error("Window not found");
    return;
  }
  w->close(w->dialog);
}

}  // namespace

GUI_WINDOW_ACTIONS(wlist);

const cmd_action* cmd_wlist_recognise() {
  const cmd_action* open = &cmd_wlist_actions[0];
  int p = win_skip_number();
  if (!p) return nullptr;
  // Tested before the file name, so the off word is not taken for a file.
  if (win_is_off(p)) return win_off_to_end(p, cmd_wlist_actions);
  if (!win_arg_present(p)) return cmd_arg_end(p) ? open : nullptr;
  return cmd_arg_name(p) && cmd_arg_end(p + 1) ? open : nullptr;
}

}  // namespace DSP_NS
