// simulator-gui's windows as PNGs, for looking at them by eye:
//   sim_shots OUT
// The real program starts in this process (headless unless a platform is
// set), runs the FIR program to a memory breakpoint, then two devices in
// endless loops, and its main window and windows are written to OUT, the
// latter while the two devices run.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/dbg_state.h"
#include "gui/gui.h"
#include "gui/view_window.h"
#include "model/device.h"
#include "simgui/sim_gui.h"
#include "gui/dialogs.h"
#include "../../gui/tools/shots_over.h"
#include "../../gui/headless_screen.h"

namespace sim {
kit::field* gui_command_line();
}

// simulator-gui's own dialogs (shots_simdlg47.cpp).
void simdlg_shots(const std::string& out);

namespace {

std::string out;

void shot(kit::dialog* d, const char* name) {
  if (!d) {
    std::fprintf(stderr, "no window for %s\n", name);
    return;
  }
  kit::process_events();
  std::string path = out + "/" + name;
  kit::screenshot(d, path);
  std::printf("%s\n", path.c_str());
}

void type(const std::string& line) {
  kit::field* f = sim::gui_command_line();
  if (!f) return;
  f->type(line);
  f->key_return();
}

kit::dialog* window(int kind, int device, int number = -1) {
  sim::view_window* w = sim::win_find(kind, device, number);
  return w ? w->dialog : nullptr;
}

void until_stopped() {
  kit::run_until([] { return !sim::cur_state || !sim::cur_state->running; }, 20000);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace sim;
  if (argc < 2) {
    std::fprintf(stderr, "usage: sim_shots OUT\n");
    return 2;
  }
  out = std::filesystem::absolute(argv[1]).string();
  std::filesystem::create_directories(out);
  headless_screen();
  setenv("ZELT_CLOCK", "virtual", 1);
  std::string work = out + "/session";
  std::filesystem::create_directories(work);
  std::filesystem::copy_file(DSP_TEST_DATA "/transcripts/sim_fir.dir/fir.lod", work + "/fir.lod",
                             std::filesystem::copy_options::overwrite_existing);
  if (FILE* f = std::fopen((work + "/fir_in.io").c_str(), "w")) {
    std::fputs("1\n2\n3\n", f);
    std::fclose(f);
  }
  if (chdir(work.c_str()) != 0) return 1;
  std::string prefs = work + "/shots.ini";
  std::filesystem::remove(prefs);
  kit::start_options o;
  o.resource_path = DSP_BIN_DIR "/simulator-gui.vr";
  o.prefs_path = prefs.c_str();
  int n = 1;
  char arg0[] = "simulator-gui";
  char* args[] = {arg0, nullptr};
  if (gui_boot(n, args, o) >= 0) return 1;
  kit::run_until([] { return gui_main_dialog() != nullptr && gui_command_line(); }, 10000);
  kit::set_responder([](const kit::modal_record&, kit::dialog*) { return std::string("Ok"); });

  // The FIR program to a memory breakpoint, an output stream of its
  // results, the windows that show them.
  type("device dv0 81022");
  type("load fir");
  type("change pc $40");
  type("output y:$85 fir_out");
  type("input #2 x:$21 fir_in");
  type("break w y:$85");
  type("break r x:$90..$93 n");
  type("break cyc>=`5000");
  type("wbreakpoint");
  type("woutput");
  type("winput");
  type("go");
  until_stopped();
  type("display pc r5");
  shot(gui_main_dialog(), "main-simulator.png");
  shot(window(WIN_BREAKPOINTS, 0), "breakpoints-simulator.png");
  shot(window(WIN_OUTPUT, 0), "output-simulator.png");
  shot(window(WIN_INPUT, 0), "input-simulator.png");
  simdlg_shots(out);
  // The looks both programs share: the Wait dialog, a Register window in a
  // larger font, the change mode's Input box and the More box over the
  // main window.
  dlg_wait_show();
  for (kit::dialog* d : kit::windows())
    if (d->name() == "Wait" && d->alive() && d->is_open()) {
      shot(d, "dialog-Wait.png");
      d->key_escape();
    }
  type("wregister");
  shots_choose_font(3, "family:fixedsys-size:13");
  shot(window(WIN_REGISTER, 0, 1), "register-large-font.png");
  shot(gui_main_dialog(), "main-simulator-register-opened.png");
  type("wregister off");
  shots_first_modal("Interact_Input", [](kit::dialog* d) { shot(d, "input-box.png"); });
  type("change a");
  shots_first_modal("More: Press OK to continue", [](kit::dialog* d) {
    shot_over(gui_main_dialog(), d, out + "/more-box-over-main.png");
  });
  type("more");
  type("help");
  type("more off");
  kit::set_responder([](const kit::modal_record&, kit::dialog*) { return std::string("Ok"); });
  type("wbreakpoint off");
  type("woutput off");
  type("winput off");
  type("break off");

  // Two devices in endless loops counting r0 and r1; the windows of each
  // while both run.
  type("asm p:$100 move (r0)+");
  type("asm p:$101 jmp $100");
  type("change pc $100");
  type("device dv1");
  type("asm p:$100 move (r1)+");
  type("asm p:$101 jmp $100");
  type("change pc $100");
  type("wregister");
  type("wmemory p $100");
  type("device dv0");
  type("wregister");
  // Room for the six windows side by side.
  gui_main_dialog()->resize(1500, 900);
  kit::process_events();
  kit::command_issue("M_Win_Tile");
  kit::process_events();
  type("go");
  kit::run_until([] { return device_inst_table[0]->cyc >= 20000; }, 20000);
  for (kit::dialog* d : kit::windows())
    if (view_window* w = win_record(d))
      std::fprintf(stderr, "%s kind %d at %d,%d %dx%d\n", d->title().c_str(), w->kind,
                   d->get_placement().x, d->get_placement().y, d->get_placement().w,
                   d->get_placement().h);
  shot(gui_main_dialog(), "main-two-devices-running.png");
  shot(window(WIN_SESSION, -1), "session-running.png");
  shot(window(WIN_REGISTER, 0, 1), "register-dv00-running.png");
  shot(window(WIN_REGISTER, 1, 1), "register-dv01-running.png");
  kit::command_issue("Palette_Stop");
  until_stopped();
  shot(gui_main_dialog(), "main-two-devices-stopped.png");

  gui_reset();
  return 0;
}
