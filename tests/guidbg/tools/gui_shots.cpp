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

#include "base/dbg_state.h"
#include "gui/dialogs.h"
#include "gui/gui.h"
#include "gui/view_window.h"
#include "model/device.h"
#include "sim/chip/emu_setup.h"
#include "tools/cld_writer.h"
#include "../../gui/tools/shots_over.h"
#include "../../gui/headless_screen.h"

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

// The code windows on a stopped C program: fxrun of the symbolic tests,
// stopped in deep called twice by itself from main, a breakpoint on the
// line of the inner call; a listing in a List window.
void code_windows(const std::string& work) {
  if (!cldw::write_fixture(work)) return;
  FILE* f = fopen((work + "/run.lst").c_str(), "w");
  if (f) {
    for (int i = 1; i <= 40; i++)
      fprintf(f, "%5d  P:%04X %06X         move    #$%x,r1     ; line %d of the listing\n", i, 0x40 + i,
              0x310000 | unsigned(i << 8), i, i);
    fclose(f);
  }
  kit::set_responder([](const kit::modal_record&, kit::dialog*) { return std::string("Ok"); });
  if (kit::field* line = hw::gui_command_line()) line->set_text("");
  type("device dv0");
  type("load fxrun");
  type("change pc $87 r0 $2000 r6 $2000 r1 $1000 sp 1 ssh $4f");
  type("change x:$1002 1");
  type("go");
  kit::run_until([] { return !hw::dbg_state_table[0]->running; }, 10000);
  type("break off");
  type("break al @27");
  type("break al p:$8a");
  type("break #`1 d");
  type("break al @17");
  type("break al p:$52");
  type("break #`4 d");
  type("wsource");
  type("wasm");
  type("wcalls");
  type("wlist run.lst");
  // main's frame chosen in the Calls window: the Source and Assembly
  // windows show where main stands, with deep's lines below it.
  if (hw::view_window* c = hw::win_find(hw::WIN_CALLS))
    c->dialog->get<kit::list_view>("Calls_List")->user_double_click(3, 0);
  // The listing wider, placed again at that size as a window that sizes
  // itself is.
  if (hw::view_window* l = hw::win_find(hw::WIN_LIST)) {
    l->dialog->resize(640, 360);
    hw::gui_place_new_window(l->dialog);
  }
  kit::process_events();
  const struct {
    int kind;
    const char* png;
  } wins[] = {{hw::WIN_SOURCE, "source.png"},
              {hw::WIN_ASM, "assembly.png"},
              {hw::WIN_CALLS, "calls.png"},
              {hw::WIN_LIST, "list.png"}};
  for (const auto& w : wins)
    if (hw::view_window* v = hw::win_find(w.kind)) shot(v->dialog, w.png);
  shot(hw::gui_main_dialog(), "main-code-windows.png");
  // The object file loaded again from a folder without its source, the
  // working folder elsewhere: the Source window says what it looked for.
  std::filesystem::create_directories(work + "/obj");
  std::filesystem::create_directories(work + "/elsewhere");
  if (!cldw::write_fixture(work + "/obj")) return;
  type("break off");
  type("path " + work + "/elsewhere");
  type("load " + work + "/obj/fxrun");
  type("change pc $4d");
  kit::process_events();
  if (hw::view_window* v = hw::win_find(hw::WIN_SOURCE)) shot(v->dialog, "source-not-found.png");
  type("path " + work);
}

// The command dialogs of breakpoints, runs and devices, the dialogs that
// open windows, and the Breakpoints window, over a session with a few
// breakpoints and an input stream.
void dialog_shots() {
  hw::gui_command_line()->set_text("");
  type("input p:$100 loop.lod");
  type("break #2 al p:$41 t(r0==3) 2 x display r0");
  type("break #3 eof #1 n");
  type("break #4 lt p:$42 s");
  type("break #4 d");
  type("wbreakpoint");
  kit::process_events();
  if (hw::view_window* w = hw::win_find(hw::WIN_BREAKPOINTS, 0)) shot(w->dialog, "window-breakpoints.png");
  const struct {
    void (*show)();
    const char* name;
  } dialogs[] = {
      {hw::dlg_watch_win_show, "Watch_Win"},       {hw::dlg_memory_win_show, "Memory_Win"},
      {hw::dlg_register_win_show, "Register_Win"}, {hw::dlg_set_hw_break_show, "Set_HW_Break"},
      {hw::dlg_set_hw_break_k83_show, "Set_HW_Break_k83"},
      {hw::dlg_set_sw_break_show, "Set_SW_Break"}, {hw::dlg_disable_break_show, "Disable_Break"},
      {hw::dlg_enable_break_show, "Enable_Break"}, {hw::dlg_clear_break_show, "Clear_Break"},
      {hw::dlg_go_zelt_show, "Go_ZELT"},           {hw::dlg_step_zelt_show, "Step_ZELT"},
      {hw::dlg_trace_zelt_show, "Trace_ZELT"},     {hw::dlg_next_zelt_show, "Next_ZELT"},
      {hw::dlg_finish_zelt_show, "Finish_ZELT"},   {hw::dlg_until_zelt_show, "Until_ZELT"},
      {hw::dlg_wait_show, "Wait"},                 {hw::dlg_up_show, "Up"},
      {hw::dlg_down_show, "Down"},                 {hw::dlg_device_show, "Device"},
      {hw::dlg_device_jtag_show, "Device_JTAG"},   {hw::dlg_set_device_show, "Set_Device"},
  };
  for (const auto& d : dialogs) {
    d.show();
    kit::dialog* dl = named(d.name);
    if (!dl) continue;
    shot(dl, ("dialog-" + std::string(d.name) + ".png").c_str());
    dl->press(dl->get<kit::button>("Cancel"));
    kit::process_events();
  }
}

// The data windows after a few steps of a program three calls deep: Watch,
// Register (core and a peripheral), Memory, Stack, Output and Input.
void shots_data_windows() {
  kit::set_responder([](const kit::modal_record&, kit::dialog*) { return std::string("Ok"); });
  // The half-typed line of the first picture goes; so do the breakpoints
  // and the stream of the dialogs' pictures.
  hw::gui_command_line()->key_escape();
  kit::process_events();
  hw::gui_command_line()->set_text("");
  type("break off");
  type("input off");
  std::filesystem::copy_file(DSP_TEST_DATA "/guidbg/data/calls.lod", "calls.lod",
                             std::filesystem::copy_options::overwrite_existing);
  FILE* f = std::fopen("samples.io", "w");
  if (f) {
    std::fputs("$000001\n$000002\n$000003\n", f);
    std::fclose(f);
  }
  type("device dv0");
  type("load calls");
  type("change pc $40 sp 0 x:$10 $123456 x:$11 $abcdef");
  type("output p:$61 results -rh");
  type("input p:$42 samples");
  type("wwatch r0");
  type("wwatch d r0+3");
  type("wwatch x:$10");
  type("wwatch b sr");
  type("wregister");
  type("wregister ssi");
  type("wmemory x $10");
  type("wstack");
  type("woutput");
  type("winput");
  for (int i = 0; i < 4; i++) {
    type("step");
    kit::run_until([] { return !hw::dbg_state_table[0]->running; }, 10000);
  }
  // Where the commands put them: whole in the main window, clear of the
  // Command window, the newest in front.
  shot(hw::gui_main_dialog(), "main-data-windows-opened.png");
  // The user brings the Memory window in front of the others, then types a
  // command, steps and types a command refused with a notice: the windows
  // stay as the user stacked them.
  if (hw::view_window* m = hw::win_find(hw::WIN_MEMORY, 0, 1)) {
    m->dialog->raise();
    type("display pc");
    type("step");
    kit::run_until([] { return !hw::dbg_state_table[0]->running; }, 10000);
    type("load nosuch");
    shot(hw::gui_main_dialog(), "main-memory-in-front-after-commands.png");
  }
  struct { int kind, number; const char* png; } wins[] = {
      {hw::WIN_WATCH, 1, "watch.png"},     {hw::WIN_REGISTER, 1, "register-core.png"},
      {hw::WIN_REGISTER, 2, "register-ssi.png"}, {hw::WIN_MEMORY, 1, "memory.png"},
      {hw::WIN_STACK, 0, "stack.png"},     {hw::WIN_OUTPUT, 0, "output.png"},
      {hw::WIN_INPUT, 0, "input.png"}};
  for (const auto& w : wins)
    if (hw::view_window* r = hw::win_find(w.kind, 0, w.number)) {
      r->dialog->raise();
      shot(r->dialog, w.png);
    }
  // The Memory window's editor on a word.
  if (hw::view_window* r = hw::win_find(hw::WIN_MEMORY, 0, 1)) {
    auto* lv = static_cast<kit::list_view*>(r->item);
    lv->user_click(1, 1);
    shot(r->dialog, "memory-editing.png");
    lv->edit_field()->key_escape();
  }
  // A value the change line refuses, typed into each of the Register,
  // Memory and Watch windows: the notice, and the editor left on the cell
  // with the text typed.
  bool noticed = false;
  kit::set_responder([&](const kit::modal_record& r, kit::dialog* d) {
    if (r.kind == "notice" && !noticed) shot(d, "refused-edit-notice.png");
    noticed = true;
    return std::string("Ok");
  });
  const struct { int kind, row, col; const char* png; } refused[] = {
      {hw::WIN_REGISTER, 2, 7, "register-refused.png"},
      {hw::WIN_MEMORY, 0, 1, "memory-refused.png"},
      {hw::WIN_WATCH, 0, 3, "watch-refused.png"}};
  for (const auto& e : refused)
    if (hw::view_window* r = hw::win_find(e.kind, 0, 1)) {
      r->dialog->raise();
      auto* lv = static_cast<kit::list_view*>(r->item);
      lv->user_click(e.row, e.col);
      if (!lv->editing()) continue;
      lv->edit_field()->set_text("zz");
      lv->edit_field()->key_return();
      shot(r->dialog, e.png);
      lv->edit_field()->key_escape();
    }
  kit::set_responder([](const kit::modal_record&, kit::dialog*) { return std::string("Ok"); });
  if (hw::view_window* s = hw::win_find(hw::WIN_SESSION)) {
    s->dialog->raise();
    shot(s->dialog, "session-refused-edits.png");
  }
  // A larger font for the Register windows: the columns follow it.
  shots_choose_font(3, "family:fixedsys-size:13");
  if (hw::view_window* r = hw::win_find(hw::WIN_REGISTER, 0, 1)) {
    r->dialog->raise();
    shot(r->dialog, "register-core-large-font.png");
  }
  if (hw::view_window* r = hw::win_find(hw::WIN_REGISTER, 0, 2)) {
    r->dialog->raise();
    shot(r->dialog, "register-ssi-large-font.png");
  }
  // The change mode's Input box on an accumulator, and the More box over
  // the main window.
  shots_first_modal("Interact_Input", [](kit::dialog* d) { shot(d, "input-box.png"); });
  type("change a");
  shots_first_modal("More: Press OK to continue", [](kit::dialog* d) {
    shot_over(hw::gui_main_dialog(), d, out + "/more-box-over-main.png");
  });
  type("more");
  type("help");
  type("more off");
  kit::set_responder([](const kit::modal_record&, kit::dialog*) { return std::string("Ok"); });
  hw::win_tile();
  // The windows refill for their new sizes once the loop is idle.
  bool idle = false;
  kit::post([&] { idle = true; }, 0, 6);
  kit::run_until([&] { return idle; }, 10000);
  shot(hw::gui_main_dialog(), "main-data-windows.png");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gui_shots OUT\n");
    return 2;
  }
  out = std::filesystem::absolute(argv[1]).string();
  std::filesystem::create_directories(out);
  headless_screen();
  setenv("ZELT_CLOCK", "virtual", 1);
  sim::sim_emulated_hardware_setup();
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
  if (kit::dialog* p = named("AppPrefs")) p->destroy();
  dialog_shots();
  shots_data_windows();

  dlg2_shots(out);
  code_windows(work);

  hw::gui_reset();
  // A saved layout of overlapping windows, come back at the next start:
  // the one restored last is in front, the keyboard on the command line.
  std::filesystem::remove(prefs);
  n = 1;
  if (hw::gui_boot(n, args, o) >= 0) return 1;
  kit::pref_record* root = kit::prefs_root();
  root->set_int("SavePos", 1);
  kit::pref_array* recs = root->array("WinPos", true);
  struct saved {
    int kind, number, device;
  };
  const saved layout[] = {{hw::WIN_SESSION, 0, -1}, {hw::WIN_COMMAND, 0, -1}, {hw::WIN_WATCH, 1, 0},
                          {hw::WIN_WATCH, 2, 0},    {hw::WIN_WATCH, 3, 0},    {hw::WIN_WATCH, 4, 0}};
  recs->set_length(int(std::size(layout)));
  for (size_t i = 0; i < std::size(layout); i++) {
    kit::pref_record* r = recs->at(int(i));
    r->set_int("WinType", layout[i].kind);
    r->set_int("WinNum", layout[i].number);
    r->set_int("DevNum", layout[i].device);
    r->set_placement(i < 2 ? kit::placement{0, int(i) * 230, 560, 220, false}
                           : kit::placement{300 + 60 * int(i - 2), 40 + 50 * int(i - 2), 340, 240, false});
  }
  kit::run_until([] { return hw::gui_main_dialog() != nullptr && hw::win_find(hw::WIN_WATCH, 0, 4); },
                 10000);
  shot(hw::gui_main_dialog(), "main-restored-layout.png");

  // Windows > Tile with 72 windows, more than the area holds at their
  // smallest sizes.
  for (int i = 5; i <= 70; i++) type("wwatch win" + std::to_string(i) + " r0");
  hw::win_tile();
  bool idle = false;
  kit::post([&] { idle = true; }, 0, 6);
  kit::run_until([&] { return idle; }, 10000);
  shot(hw::gui_main_dialog(), "main-tiled-72.png");

  hw::gui_reset();
  return 0;
}
