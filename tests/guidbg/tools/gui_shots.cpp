// debugger-gui's windows as PNGs, for looking at them by eye:
//   gui_shots OUT
// The real program starts in this process (headless unless a platform is
// set), runs a short session on the emulated chip, and every window and
// dialog of it so far is written to OUT.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/dbg_state.h"
#include "core/editor.h"
#include "gui/gui.h"
#include "gui/view_window.h"
#include "model/device.h"
#include "sim/chip/sim_chip.h"
#include "zelt/debug_port.h"

namespace hw {
kit::field* gui_command_line();
}

void dlg2_shots(const std::string& out);

namespace {

std::string out;

void shot(kit::dialog* d, const char* name) {
  kit::process_events();
  std::string path = out + "/" + name;
  kit::screenshot(d, path);
  std::printf("%s\n", path.c_str());
}

void type(const std::string& line) {
  kit::field* f = hw::gui_command_line();
  if (!f) return;
  f->type(line);
  f->key_return();
}

kit::dialog* named(const char* name) {
  for (kit::dialog* d : kit::windows())
    if (d->name() == name) return d;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gui_shots OUT\n");
    return 2;
  }
  out = std::filesystem::absolute(argv[1]).string();
  std::filesystem::create_directories(out);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("ZELT_CLOCK", "virtual", 1);
  plat::emu_exec_time_from_env();
  sim::sim_chip_install();
  // A folder of its own with the loop program, and fresh preferences.
  std::string work = out + "/session";
  std::filesystem::create_directories(work);
  std::filesystem::copy_file(DSP_TEST_DATA "/guidbg/data/loop.lod", work + "/loop.lod",
                             std::filesystem::copy_options::overwrite_existing);
  if (chdir(work.c_str()) != 0) return 1;
  std::string prefs = work + "/shots.ini";
  std::filesystem::remove(prefs);
  kit::start_options o;
  o.resource_path = DSP_BIN_DIR "/debugger-gui.vr";
  o.prefs_path = prefs.c_str();
  int n = 1;
  char arg0[] = "debugger-gui";
  char* args[] = {arg0, nullptr};
  if (hw::gui_boot(n, args, o) >= 0) return 1;
  kit::run_until([] { return hw::gui_main_dialog() != nullptr && hw::gui_command_line(); }, 10000);
  kit::set_responder([](const kit::modal_record&, kit::dialog*) { return std::string("Ok"); });

  // Two devices share the session: the device line tells them apart.
  type("device dv1");
  type("display pc");
  type("device dv0");
  type("display off");
  type("load loop");
  type("change pc $40");
  type("break p:$43");
  type("go");
  kit::run_until([] { return !hw::dbg_state_table[0]->running; }, 10000);
  type("display pc r0");
  type("break");
  kit::field* f = hw::gui_command_line();
  f->type("wse ");
  kit::dialog* m = hw::gui_main_dialog();
  shot(m, "main-debugger.png");

  // The quit question, as it stands over the main window.
  kit::set_responder([](const kit::modal_record& r, kit::dialog* d) {
    if (r.kind == "notice") shot(d, "quit-question.png");
    return std::string("Cancel");
  });
  kit::command_issue("M_File_Quit");

  kit::command_issue("M_File_About");
  if (kit::dialog* a = named("About")) shot(a, "about.png");
  kit::command_issue("M_File_Pref");
  if (kit::dialog* p = named("AppPrefs")) shot(p, "preferences.png");

  dlg2_shots(out);

  hw::gui_reset();
  return 0;
}
