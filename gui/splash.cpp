// The splash box and the chain of timed steps after it: the main window
// with the saved layout (or the Session and Command windows), then the
// start-up command file. The same dialog is the About box.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/fe.h"
#include "cmd/cmd.h"
#include "gui/cfg.h"
#include "gui/gui.h"
#include "gui/view_window.h"
#include "model/device.h"
#include "model/devtype.h"
#include "cmd/macro.h"

namespace DSP_NS {

namespace {

class about_dialog : public kit::dialog {};

std::string startup_file;
bool have_startup_file = false;
view_window* placeholder = nullptr;
// The splash while it is shown: the user may close it before its time.
kit::dialog_ref splash_box;

void make_class() {
  if (!kit::dialog_class_registered("AboutMainDialog"))
    kit::register_dialog_class<about_dialog>("AboutMainDialog");
}

// The banner's product and version on lines of their own.
std::string version_text() {
  std::string s = dev_banner;
  size_t c = s.find(':');
  if (c != std::string::npos) {
    s[c] = '\n';
    if (c + 1 < s.size()) s[c + 1] = '\n';
  }
  return s;
}

int splash_timer(kit::event* e) {
  if (kit::dialog* d = splash_box.get()) {
    d->close();
    d->destroy();
  }
  splash_box = nullptr;
  e->handler = gui_after_splash;
  kit::event_post(e, 1, 0);
  return 1;
}

// A start-up file named on the command line is one word that names a file:
// a word that names a command, or a line of several, is not run.
// ZELT_GUI_GRAB=PATH (the display-server smoke test): once the start-up
// file has run to its end, the main window as the display server shows it
// goes to PATH, its place and the places of the windows in its view go to
// the standard output, and the program quits.
int grab_event(kit::event* e) {
  if (gui_quitting) return 1;
  kit::dialog* main = gui_main_dialog();
  if (macro_running || gui_wait_flag || !main) {
    kit::event_post(e, 0, 6);
    return 1;
  }
  const char* path = getenv("ZELT_GUI_GRAB");
  kit::process_events();
  try {
    kit::screenshot_screen(main, path);
    printf("grabbed %s on %s\n", main->title().c_str(), kit::platform_name().c_str());
    kit::placement in = main->get_placement(), out = main->outer_placement();
    printf("main window inside %d %d %d %d, with its frame %d %d %d %d\n", in.x, in.y, in.w, in.h,
           out.x, out.y, out.w, out.h);
    kit::doc_area* area = main->get<kit::doc_area>("Main_View");
    for (kit::dialog* d : area->stacking()) {
      kit::placement p = d->get_placement();
      printf("window %s at %d %d %d %d in a view of %d %d\n", d->title().c_str(), p.x, p.y, p.w, p.h,
             area->view_width(), area->view_height());
    }
  } catch (const kit::error& err) {
    printf("%s\n", err.what());
  }
  fflush(stdout);
  gui_run_line("quit");
  return 1;
}

void post_grab() {
  const char* path = getenv("ZELT_GUI_GRAB");
  if (path && *path) kit::event_post(kit::event_new(grab_event, nullptr), 0, 6);
}

bool any_view_window() {
  for (kit::dialog* d : kit::windows()) {
    view_window* w = win_record(d);
    if (w && w->kind != WIN_MAIN && w->kind != WIN_PLACEHOLDER) return true;
  }
  return false;
}

// The splash and the About box: one dialog, its items looked up before it
// is shown.
kit::dialog* about_load(const std::string& title) {
  make_class();
  kit::dialog* d = kit::dialog_load("About", "AboutMainDialog");
  d->set_title(title);
  d->get<kit::label>("About_Version")->set_text(version_text());
  return d;
}

bool startup_name_ok(const std::string& name) {
  return !name.empty() && name.find_first_of(" \t;\"{}") == std::string::npos;
}

}  // namespace

void gui_splash(const char* file) {
  make_class();
  have_startup_file = file != nullptr;
  startup_file = file ? file : "";
  kit::dialog* d = nullptr;
  // The About box's items are checked here, before anything else of the
  // resource file is used: one it lacks ends the program as a main window
  // item would, with the file and the item named.
  if (!gui_guarded([&] { d = about_load(gui_product_title()); })) {
    gui_end_program(1);
    return;
  }
  d->on_note = [](kit::dialog* dd, kit::dialog_note n) {
    if (n != kit::dialog_note::shown_first) return;
    dd->raise();
    dd->on_note = nullptr;
    splash_box = dd;
    kit::event_post(kit::event_new(splash_timer, nullptr), 5, 0);
  };
  d->place(kit::place_at::centre, kit::place_at::centre);
  d->open();
}

namespace {

int restore_turn(kit::event* e);

// The rest of the start once the layout is back (or failed to come back):
// the default windows where none came back, the keyboard on the command
// line, the start-up file a little later.
int start_after_layout(kit::event* e, bool failed) {
  try {
    if (failed) {
      // The default windows are not opened; the start-up file still runs.
    } else if (!any_view_window()) {
      // A layout that brought no window back leaves the default pair.
      gui_run_line("wsession");
      gui_run_line("wcommand");
    } else {
      // The last restored window took the keyboard; typing goes on in the
      // command line, as after a start-up file.
      gui_command_take_keyboard();
    }
  } catch (const kit::error&) {
  }
  e->handler = gui_run_startup_file;
  kit::event_post(e, 2, 0);
  return 1;
}

// One turn of the saved windows coming back; the failures of the replayed
// lines come in one notice at the end.
int restore_turn(kit::event* e) {
  if (gui_quitting) {
    pref_restore_windows_drop();
    gui_gather_errors(gather::drop);
    return 1;
  }
  bool more = false, failed = false;
  gui_restoring = 1;
  gui_gather_errors(gather::resume);
  try {
    more = pref_restore_windows_turn();
  } catch (const kit::error&) {
    pref_restore_windows_drop();
    failed = true;
  }
  gui_restoring = 0;
  if (gui_quitting) {
    gui_gather_errors(gather::drop);
    return 1;
  }
  if (more) {
    gui_gather_errors(gather::pause);
    e->handler = restore_turn;
    kit::event_post(e);
    return 1;
  }
  gui_gather_errors(gather::show);
  if (gui_quitting) return 1;
  return start_after_layout(e, failed);
}

}  // namespace

int gui_after_splash(kit::event* e) {
  if (gui_quitting) return 1;
  if (!placeholder) {
    placeholder = win_record_new(WIN_PLACEHOLDER, -1, 0);
    kit::root_window()->set_data(placeholder);
  }
  if (!gui_guarded(gui_main_window)) {
    // Nothing goes on without the main window: the program ends as with a
    // damaged resource file, and the saved layout stays as it was.
    gui_end_program(1);
    return 1;
  }
  // A preference file cut short is said once, with where it is kept: in
  // the notice of the restore's errors when a layout comes back.
  const std::string damage = kit::prefs_damage();
  try {
    kit::pref_record* root = kit::prefs_root();
    int save = 0;
    if (root && root->get_int("SavePos", &save) && save) {
      gui_restoring = 1;
      gui_gather_errors(gather::start);
      if (!damage.empty()) fe_report_error(damage.c_str());
      try {
        pref_restore_devices(root);
        pref_restore_windows_begin(root);
      } catch (const kit::error&) {
        gui_restoring = 0;
        gui_gather_errors(gather::show);
        throw;
      }
      gui_restoring = 0;
      // The first turn at once: a layout of a few windows is back before
      // the loop paints.
      return restore_turn(e);
    }
  } catch (const kit::error&) {
    pref_restore_windows_drop();
    return gui_quitting ? 1 : start_after_layout(e, true);
  }
  if (!damage.empty()) fe_report_error(damage.c_str());
  return start_after_layout(e, false);
}

int gui_run_startup_file(kit::event*) {
  if (gui_quitting) return 1;
  gui_start_done();
  post_grab();
  char path[LINE_MAX_CHARS];
  if (have_startup_file) {
    if (!startup_name_ok(startup_file) || startup_file.size() >= sizeof path) {
      fe_report_error("Invalid start-up file name: it must be one word naming a file");
      return 1;
    }
    path_find_file(startup_file.c_str(), ".cmd", path);
  } else if (!path_find_file("startup", ".cmd", path)) {
    return 1;
  }
  // The path runs as a command file, quoted when a folder's name holds
  // blanks; a path never names a command.
  char line[LINE_MAX_CHARS];
  bool quote = strpbrk(path, " \t;") != nullptr;
  int n = snprintf(line, sizeof line, quote ? "\"%s\"" : "%s", path);
  if (strchr(path, '"') || n < 0 || size_t(n) >= sizeof line ||
      cmd_parse_line(line, 1) != &cmd_macro_action) {
    fe_report_error("Invalid start-up file name: it must be one word naming a file");
    return 1;
  }
  gui_execute(line);
  return 1;
}

void gui_about() {
  const char* fam = gui_family_text();
  std::string title = std::string("About ") + gui_cfg.product;
  if (strcmp(fam, "TQ700") != 0) title += fam;
  kit::dialog* d = about_load(title);
  d->on_close = [](kit::dialog* dd) {
    dd->destroy();
    return false;
  };
  d->place(kit::place_at::centre, kit::place_at::centre);
  d->open();
}

void gui_splash_reset() {
  startup_file.clear();
  have_startup_file = false;
  delete placeholder;
  placeholder = nullptr;
}

}  // namespace DSP_NS
