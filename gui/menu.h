// The menu rows both programs' selector tables are made of, and what their
// rows call: fixed lines, the file choosers' apply callbacks, routines,
// and help.
#pragma once
#include <cstddef>

#include "base/config.h"
#include "gui/kit/kit.h"

namespace DSP_NS {

// What a selector does: a fixed line, a file chooser (its kind, open flag
// and apply callback), a dialog's show function, or a routine of its own
// (its argument is the selector). At most one action is set; a row with
// none is a selector that does nothing (the dispatcher returns 0).
struct menu_row {
  const char* line;
  int (*apply)(kit::file_chooser*, const char*);
  int kind, open;
  void (*show)();
  int (*fn)(int);
};
constexpr menu_row menu_line(const char* l) { return {l, nullptr, 0, 0, nullptr, nullptr}; }
constexpr menu_row menu_chooser(int kind, int open, int (*apply)(kit::file_chooser*, const char*)) {
  return {nullptr, apply, kind, open, nullptr, nullptr};
}
constexpr menu_row menu_dialog(void (*show)()) { return {nullptr, nullptr, 0, 0, show, nullptr}; }
constexpr menu_row menu_routine(int (*fn)(int)) { return {nullptr, nullptr, 0, 0, nullptr, fn}; }
constexpr menu_row menu_none() { return {nullptr, nullptr, 0, 0, nullptr, nullptr}; }

// debugger-gui's selector table, one row a selector (0..GUI_SELECTORS-1).
extern const menu_row gui_menu_rows[];

// Checks a fixed line and runs it; a refused line is reported with the
// check's error text and nothing runs (0).
int gui_run_fixed(const char* text);

// A chosen path that is to stand in a command line after prefix_len
// characters: true when it fits the line and is one word of it; else a
// notice says why and false keeps the chooser open.
bool gui_chooser_path_ok(const char* path, size_t prefix_len);

// The menus' file-chooser apply callbacks: 1 accepts the path (its line
// ran), 0 keeps the chooser open.
int gui_apply_path(kit::file_chooser* c, const char* path);
int gui_apply_path_add(kit::file_chooser* c, const char* path);
int gui_apply_cload(kit::file_chooser* c, const char* path);
int gui_apply_load(kit::file_chooser* c, const char* path);
int gui_apply_load_state(kit::file_chooser* c, const char* path);
int gui_apply_save_state(kit::file_chooser* c, const char* path);
int gui_apply_log_commands(kit::file_chooser* c, const char* path);
int gui_apply_log_session(kit::file_chooser* c, const char* path);
int gui_apply_macro(kit::file_chooser* c, const char* path);
int gui_apply_wlist(kit::file_chooser* c, const char* path);

// Routines of the selector tables (the argument is the selector): Repeat
// (the newest history line, checked and run), the alpha notice, About,
// Preferences, Quit, Tile, Cascade, Help (the help window, then "wsession"
// and "help"), and Save_Mem for an object file or a memory file. 1.
int gui_sel_repeat(int);
int gui_sel_alpha(int);
int gui_sel_about(int);
int gui_sel_prefs(int);
int gui_sel_quit(int);
int gui_sel_tile(int);
int gui_sel_cascade(int);
int gui_sel_help(int);
int gui_sel_save_coff(int);
int gui_sel_save_omf(int);

// ---- help (gui/help.cpp) ----

// The help document's path: beside the program (its resource file), named
// after the product ("zelthelp.hlp").
std::string gui_help_path();
// Opens the help window on the document, or raises it; a missing document
// is reported ("Help file not found: %s"). 0 when it could not be shown.
int gui_help_show();
// The help window, or null.
kit::dialog* gui_help_window();
// Writes the help document of the command table in force.
bool gui_help_write(const char* path);

}  // namespace DSP_NS
