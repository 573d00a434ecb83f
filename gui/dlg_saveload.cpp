// The save and load dialogs: saving a memory range to an object file or a
// text memory file, and loading an object file's memory, symbols or both.
#include <string>

#include "gui/dlg_items.h"
#include "gui/dialogs.h"
#include "gui/gui.h"
#include "base/fe.h"
#include "base/paths.h"
#include "cmd/macro.h"

namespace DSP_NS {

namespace {

// ---- Save_Mem ----

// The chooser kind of the file to save: 1 object file, 5 memory file. The
// kind asked for at the last opening holds until the next one.
int save_kind = 1;
int save_kind_asked = 1;

int save_mem_chosen(kit::file_chooser*, const char* path);

void save_mem_fill(kit::dialog* d) {
  dlg_fill_blocks(d->get<kit::list>("Memory_Map"));
  save_kind = save_kind_asked;
  d->get<kit::button>("File")->on_activate = [](kit::button*) {
    gui_file_chooser(save_mem_chosen, save_kind, 0);
  };
}

int save_mem_apply(kit::dialog* d) {
  std::string block = dlg_selected(d, "Memory_Map", 255);
  std::string start = dlg_text(d, "Start_Address", 255);
  std::string end = dlg_text(d, "End_Address", 255);
  std::string name = dlg_text(d, "File_Name", 255);
  if (name.empty() || !dlg_file_name_ok(name)) return 0;
  // The name gets the kind's extension when it has none. A path too long
  // for a line is the line's fault, said as such: an empty path would
  // leave the command short of its file name.
  char path[LINE_MAX_CHARS];
  if (!path_make("", name.c_str(), save_kind == 1 ? ".cld" : ".lod", path)) {
    fe_report_error(cmd_line_too_long_text);
    return 0;
  }
  char line[LINE_MAX_CHARS];
  if (!dlg_compose(line, "save %s:%s..%s %s", block.c_str(), start.c_str(), end.c_str(), path))
    return 0;
  return dlg_check_run(line);
}

cmd_dialog save_mem = {"Save_Mem", save_mem_fill, save_mem_apply, 0, 0, 0, nullptr};

int save_mem_chosen(kit::file_chooser*, const char* path) {
  return dlg_take_path(&save_mem, "File_Name", 255, path);
}

// ---- Load_COFF ----

int load_coff_chosen(kit::file_chooser*, const char* path);

void load_coff_fill(kit::dialog* d) {
  d->get<kit::button>("File_Name/Select_File")->on_activate = [](kit::button*) {
    gui_file_chooser(load_coff_chosen, 1, 1);
  };
}

int load_coff_apply(kit::dialog* d) {
  static const char* const words[] = {"m", "d"};
  if (!dlg_file_name_ok(dlg_text(d, "File_Name/File_Name", 256))) return 0;
  // No word: memory and symbols.
  return dlg_run_word_text(d, "load %s %s", "Load", words, 2, "File_Name/File_Name", 256);
}

cmd_dialog load_coff = {"Load_COFF", load_coff_fill, load_coff_apply, 0, 0, 0, nullptr};

int load_coff_chosen(kit::file_chooser*, const char* path) {
  return dlg_take_path(&load_coff, "File_Name/File_Name", 255, path);
}

}  // namespace

void dlg_save_mem_show(int kind) {
  if (dlg_shown(&save_mem)) return;
  save_kind_asked = kind;
  dlg_show(&save_mem);
}

void dlg_load_coff_show() { dlg_show(&load_coff); }

}  // namespace DSP_NS
