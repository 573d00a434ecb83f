// simulator-gui's own dialogs as PNGs, filled from the FIR program's device
// (called by sim_shots while that device is stopped; a second device is
// defined meanwhile for the dialogs that link two).
#include <cstdio>
#include <string>

#include "gui/gui.h"
#include "gui/kit/kit.h"
#include "model/device.h"
#include "simgui/dialogs_sim.h"

namespace {

// Goes by the name and by the state: a dialog that has the name but is no longer alive or open is
// passed over. This matters because Set_Break and Output_Open are each opened twice in one run.
// Null means that no such dialog is up.
kit::dialog* shown(const char* name) {
  for (kit::dialog* d : kit::windows())
    if (d->name() == name && d->alive() && d->is_open()) return d;
  return nullptr;
}

// Writes the dialog as it is shown now, then cancels it.
void shot_and_close(const std::string& out, const char* name, const char* file) {
  kit::dialog* d = shown(name);
  // A dialog that did not open costs only its own picture: it is named on stderr and the run goes
  // on with the next one.
  if (!d) {
    std::fprintf(stderr, "no dialog %s\n", name);
    return;
  }
  // Pending events are handled first, so that what the caller has just filled in is dealt with
  // before the picture is taken.
  kit::process_events();
  std::string path = out + "/" + file;
  kit::screenshot(d, path);
  std::printf("%s\n", path.c_str());
  // Cancel leaves the form without accepting the values filled in for the picture. The events are
  // then run so that the closing is handled before the caller opens the next dialog, which may
  // have the same name.
  d->press(d->get<kit::button>("Cancel"));
  kit::process_events();
}

}  // namespace

// Each step opens a dialog, fills it if shown() finds it, and leaves the picture and the closing
// to shot_and_close. The stream files go to the working folder, while the pictures go to the
// folder out.
void simdlg_shots(const std::string& out) {
  using namespace sim;
  // A second device for the dialogs that link two.
  gui_run_line("device dv1 81022");
  // Defining dv1 also makes it the current device, so dv0 is selected again before the streams and
  // dialogs that are meant for it.
  gui_run_line("device dv0");
  // Two input streams, untimed and timed, for the close form.
  if (FILE* f = fopen("dlg_in.io", "w")) {
    fputs("1 2 3\n", f);
    fclose(f);
  }
  if (FILE* f = fopen("dlg_tin.tio", "w")) {
    fputs("0 1\n", f);
    fclose(f);
  }
  // The commands give the names without extensions: dlg_in is read from dlg_in.io, and with t
  // dlg_tin is read from dlg_tin.tio. Numbers 3 and 5 keep clear of input #2, which sim_shots has
  // already opened.
  gui_run_line("input #3 x:$22 dlg_in");
  gui_run_line("input #5 t y:$10 dlg_tin");
  sim_dlg_Set_Break_open();
  if (kit::dialog* d = shown("Set_Break")) {
    d->get<kit::list>("Mem/Space")->select_text("y");
    // The range y:$80 to y:$9f takes in y:$85, the address whose writes sim_shots sends to
    // fir_out.
    d->get<kit::field>("Mem/Start_Addr")->set_text("$80");
    d->get<kit::field>("Mem/End_Addr")->set_text("$9f");
    d->get<kit::choice>("Access")->set_index(1);
  }
  shot_and_close(out, "Set_Break", "dlg-set-break.png");
  sim_dlg_Set_Break_open();
  if (kit::dialog* d = shown("Set_Break")) {
    d->get<kit::toggle>("Type/Expression")->set_on(true);
    d->get<kit::field>("Expr/Expression")->set_text("cyc>=`5000&&r5==$86");
    d->get<kit::choice>("Action")->set_index(3);
    d->get<kit::field>("Cmd/Command_Text")->set_text("display pc r5");
  }
  shot_and_close(out, "Set_Break", "dlg-set-break-expression.png");

  sim_dlg_Reset_open();
  if (kit::dialog* d = shown("Reset")) d->get<kit::choice>("Mode")->set_index(2);
  shot_and_close(out, "Reset", "dlg-reset.png");
  sim_dlg_Until_open();
  if (kit::dialog* d = shown("Until")) d->get<kit::field>("Address")->set_text("p:$4a");
  shot_and_close(out, "Until", "dlg-until.png");
  sim_dlg_Next_open();
  shot_and_close(out, "Next", "dlg-next.png");
  sim_dlg_Trace_open();
  shot_and_close(out, "Trace", "dlg-trace.png");
  sim_dlg_Step_open();
  if (kit::dialog* d = shown("Step")) {
    d->get<kit::field>("Count")->set_int(20);
    d->get<kit::toggle>("Increment/Cycles")->set_on(true);
    d->get<kit::toggle>("Halt")->set_on(true);
  }
  shot_and_close(out, "Step", "dlg-step.png");
  sim_dlg_Go_open();
  if (kit::dialog* d = shown("Go")) {
    d->get<kit::toggle>("Go_Break")->set_on(true);
    d->get<kit::field>("From/Address")->set_text("$40");
  }
  shot_and_close(out, "Go", "dlg-go.png");

  sim_dlg_Output_Open_open();
  if (kit::dialog* d = shown("Output_Open")) {
    d->get<kit::list>("Mem/Memory_Map")->select_text("y");
    d->get<kit::field>("Mem/Address")->set_text("$80..$9f");
    d->get<kit::field>("File_Name/File_Name")->set_text("fir_results");
  }
  shot_and_close(out, "Output_Open", "dlg-output-open.png");
  sim_dlg_Output_Open_open();
  if (kit::dialog* d = shown("Output_Open")) {
    d->get<kit::toggle>("From/From_EHistory")->set_on(true);
    d->get<kit::toggle>("Timed")->set_on(true);
    d->get<kit::choice>("To")->set_index(1);
  }
  shot_and_close(out, "Output_Open", "dlg-output-open-history.png");
  sim_dlg_Input_Open_open();
  if (kit::dialog* d = shown("Input_Open")) {
    d->get<kit::toggle>("To/To_Pin")->set_on(true);
    d->get<kit::list>("Pin/End_Pin")->select(3);
    d->get<kit::field>("File_Name/File_Name")->set_text("pins_in");
  }
  shot_and_close(out, "Input_Open", "dlg-input-open.png");
  sim_dlg_Input_Addr_open();
  if (kit::dialog* d = shown("Input_Addr")) {
    d->get<kit::list>("To/Space")->select_text("x");
    d->get<kit::list>("From/Dev")->user_click(1);
    d->get<kit::list>("From/Space")->select_text("y");
    d->get<kit::field>("To/Addr")->set_text("$21");
    d->get<kit::field>("From/Addr")->set_text("$85");
  }
  shot_and_close(out, "Input_Addr", "dlg-input-addr.png");
  sim_dlg_Input_Pin_open();
  if (kit::dialog* d = shown("Input_Pin")) d->get<kit::list>("From/From_Dev")->user_click(1);
  shot_and_close(out, "Input_Pin", "dlg-input-pin.png");
  sim_dlg_Output_Close_open();
  shot_and_close(out, "Output_Close", "dlg-output-close.png");
  // Inputs #3 and #5 must still be open here, since they are what this form is to show.
  sim_dlg_Input_Close_open();
  shot_and_close(out, "Input_Close", "dlg-input-close.png");
  // Takes back what was set up above, the streams first while dv0 is current. Input #2 is left to
  // the caller. Ending on dv0 matters, as sim_shots goes on with commands that name no device and
  // then looks for the windows of device 0.
  gui_run_line("input #3 off");
  gui_run_line("input #5 off");
  gui_run_line("device dv1 x");
  gui_run_line("device dv0");
}
