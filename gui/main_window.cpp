// The main window: menu bar, palette, the document area that holds the
// view windows, and the status bar. Menus and palette follow the run
// state through the window's busy callback.
#include <algorithm>

#include "base/fe.h"
#include "gui/cfg.h"
#include "gui/gui.h"
#include "gui/view_window.h"

namespace DSP_NS {

namespace {

kit::dialog_ref main_dlg;

void win_main_busy(kit::dialog* d, int busy) {
  gui_update_menus(d, busy);
  gui_update_palette(d, busy);
}

void win_main_close(kit::dialog* d) {
  win_record_free(win_record(d));
  d->set_data(nullptr);
  d->destroy();  // main_dlg reads null from here on
}

// Removes an entry when the menu has it (the resource may lack an entry
// one configuration never shows).
void remove_entry(kit::menu_bar* bar, const char* menu, const char* entry) {
  kit::menu* m = bar->get_menu(menu);
  if (m->entry(entry) || m->submenu(entry)) m->remove(entry);
}

void gui_build_menus(kit::dialog* d) {
  auto* bar = d->get<kit::menu_bar>("Main_Menu_Bar");
  if (kit::platform_flags() & kit::platform_mdi) {
    bar->get_entry("M_File_Quit")->set_title("Exit", 'x');
  } else {
    remove_entry(bar, "WinMenu", "M_Win_Tile");
    remove_entry(bar, "WinMenu", "M_Win_Cascade");
  }
  for (const char* const* r = gui_cfg.menu_removals; r && r[0]; r += 2) remove_entry(bar, r[0], r[1]);
  for (const char* const* r = gui_cfg.menu_retitles; r && r[0]; r += 3) {
    // The entry keeps its key letter.
    if (kit::menu_item* mi = bar->get_menu(r[0])->entry(r[1])) mi->set_title(r[2], mi->key());
  }
  for (const char* const* r = gui_cfg.menu_defaults; r && r[0]; r += 2)
    bar->get_menu(r[0])->set_default(r[1]);
  gui_bind_menus();
}

// Every item of the main window that the program reaches by name later on
// (the busy rule of menus and palette, the run's status bar, the area of
// the view windows), looked up once while the window is built: a resource
// file that lacks one refuses the main window then, with its file and item
// named, instead of failing in the middle of a command or a run.
void check_items(kit::dialog* d) {
  auto* bar = d->get<kit::menu_bar>("Main_Menu_Bar");
  for (const char* menu : {"FileMenu", "ExecuteMenu", "M_Exec_Reset"}) bar->get_menu(menu);
  for (const char* entry : {"M_Exec_Stop", "M_File_Quit"}) bar->get_entry(entry);
  auto* pal = d->get<kit::palette>("Win_Palette");
  for (const char* name : {"Palette_Go", "Palette_Stop", "Palette_Step", "Palette_Next", "Palette_Finish",
                           "Palette_Device", "Palette_Repeat", "Palette_Reset"})
    pal->get_button(name);
  d->get<kit::doc_area>("Main_View");
  d->get<kit::status_bar>("StatusBar");
}

// A menu entry or palette button issues the selector of its name; one
// whose name is no selector of the program (a renamed entry) would do
// nothing when chosen, so the start-up names each such entry in a notice.
void check_selectors(kit::dialog* d) {
  std::string text;
  for (kit::item* it : d->items()) {
    bool entry = it->kind() == kit::kind::menu_item;
    bool button = it->kind() == kit::kind::button && it->parent_item() &&
                  it->parent_item()->kind() == kit::kind::palette;
    if ((!entry && !button) || kit::command_find(it->name())) continue;
    if (!text.empty()) text += "\n";
    text += "resource " + it->file() + ": " + (entry ? "menu entry \"" : "palette button \"") + it->name() +
            "\" is no selector of the program: it does nothing";
  }
  if (!text.empty()) fe_report_error(text.c_str());
}

}  // namespace

kit::dialog* gui_main_dialog() {
  return main_dlg.get();
}

int64_t gui_turn_pacer::start(int64_t least_us) {
  const int64_t now = kit::clock_us();
  int64_t len = least_us;
  if (last_end_ >= 0 && now > last_end_) len = std::max(len, std::min(2 * (now - last_end_), 10 * least_us));
  last_end_ = -1;
  return now + len;
}

gui_activation_hold::gui_activation_hold() : main_(gui_main_dialog()) {
  if (kit::dialog* d = main_.get()) d->get<kit::doc_area>("Main_View")->hold_activation(true);
}

gui_activation_hold::~gui_activation_hold() {
  if (kit::dialog* d = main_.get()) d->get<kit::doc_area>("Main_View")->hold_activation(false);
}

kit::status_bar* gui_status_bar() {
  kit::dialog* d = gui_main_dialog();
  return d ? d->get<kit::status_bar>("StatusBar") : nullptr;
}

void gui_main_window() {
  kit::dialog* d = kit::dialog_load("Main");
  view_window* w = win_record_new(WIN_MAIN, -1, -1);
  if (!w) {
    d->destroy();
    return;
  }
  w->dialog = d;
  w->busy = win_main_busy;
  w->close = win_main_close;
  d->set_data(w);
  main_dlg = d;
  check_items(d);
  gui_build_menus(d);
  check_selectors(d);
  d->on_note = [](kit::dialog*, kit::dialog_note n) {
    if (n == kit::dialog_note::close_request) gui_confirm_quit();
  };
  d->set_title(gui_product_title());
  kit::placement saved;
  if (pref_saved_main_placement(&saved)) {
    d->set_placement(saved);
  } else {
    // The first start on a small screen: the title bar and the command
    // line on it.
    d->fit_screen();
    d->place(kit::place_at::centre, kit::place_at::centre);
  }
  d->open();
}

void gui_update_menus(kit::dialog* d, int busy) {
  auto* bar = d->get<kit::menu_bar>("Main_Menu_Bar");
  // The bar is painted again only where an entry changed: every command
  // and every turn of a command file's lines goes busy and idle, and a
  // paint of the bar shapes each of its titles.
  bool changed = false;
  auto set = [&changed](kit::item* e, bool on) {
    if (e->enabled() == on) return;
    e->set_enabled(on);
    changed = true;
  };
  // Busy, the run menus keep only these.
  auto kept = [busy](const kit::item* e) {
    if (!busy) return false;
    for (const char* name : {"M_Exec_Stop", "M_Exec_Reset", "M_File_Quit"})
      if (e->name() == name) return true;
    return false;
  };
  for (kit::menu* m : bar->menus()) {
    bool run_menu = m->name() == "ExecuteMenu" || m->name() == "FileMenu";
    set(m, !busy || run_menu);
    if (!run_menu) continue;
    for (kit::item* e : m->entries()) set(e, !busy || kept(e));
  }
  if (changed) bar->redraw();
}

void gui_update_palette(kit::dialog* d, int busy) {
  auto* pal = d->get<kit::palette>("Win_Palette");
  for (kit::button* b : pal->buttons()) b->set_enabled(!busy);
  if (busy)
    for (const char* name : {"Palette_Stop", "Palette_Device", "Palette_Reset"})
      pal->get_button(name)->set_enabled(true);
}

void gui_main_reset() { main_dlg = nullptr; }

}  // namespace DSP_NS
