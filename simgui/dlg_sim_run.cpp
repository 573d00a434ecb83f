// simulator-gui's run and reset dialogs: Reset, Until, Next, Trace, Step
// and Go compose one line for the current device (the simulator runs every
// defined device together, so there is no device list). Trace and Step can
// count clock cycles; the run lines take the "h" option.
#include <cstdio>
#include <string>

#include "gui/cmd_dialog.h"
#include "gui/dlg_items.h"
#include "model/device.h"
#include "simgui/dialogs_sim.h"

namespace DSP_NS {

namespace {

// ---- Reset ----

// The operating mode last applied, offered again by the next opening for
// the whole run of the program.
int reset_mode = 0;

const char* const mode_words[] = {"m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8"};

void dlg_reset_fill(kit::dialog* d) {
  auto* mode = d->get<kit::choice>("Mode");
  if (reset_mode >= 0 && reset_mode < int(mode->toggles().size())) mode->set_index(reset_mode);
}

// The mode is kept even when the line is refused.
int dlg_reset_apply(kit::dialog* d) {
  reset_mode = dlg_index(d, "Mode");
  char line[LINE_MAX_CHARS];
  return dlg_compose(line, "reset d %s", dlg_word(reset_mode, mode_words, 9)) && dlg_check_run(line);
}

cmd_dialog reset_dlg = {"Reset", dlg_reset_fill, dlg_reset_apply, 0, 0, 0, nullptr};

// ---- Until ----

const char* halt_word(kit::dialog* d) { return d->get<kit::toggle>("Halt")->on() ? "h" : ""; }

int dlg_until_apply(kit::dialog* d) {
  char line[LINE_MAX_CHARS];
  return dlg_compose(line, "until %s %s", dlg_text(d, "Address", 99).c_str(), halt_word(d)) &&
         dlg_check_run(line);
}

cmd_dialog until_dlg = {"Until", nullptr, dlg_until_apply, 0, 0, 0, nullptr};

// ---- Next, Trace, Step ----

// Lines when the device shows source, else instructions; cycles are never
// preset.
void dlg_preset_increment(kit::dialog* d) {
  d->get<kit::toggle>(dlg_counts_lines() ? "Increment/Lines" : "Increment/Instructions")->set_on(true);
}

// The count goes without the decimal mark: the command reads it in the
// device's default input radix.
int count_apply(kit::dialog* d, const char* command) {
  const char* unit = "";
  static const char* const units[][2] = {{"Cycles", "cy"}, {"Lines", "li"}, {"Instructions", "in"}};
  for (const auto& u : units) {
    auto* t = d->find(std::string("Increment/") + u[0]);
    if (t && static_cast<kit::toggle*>(t)->on()) unit = u[1];
  }
  char line[LINE_MAX_CHARS];
  return dlg_compose(line, "%s %d %s %s", command, dlg_int(d, "Count"), unit, halt_word(d)) &&
         dlg_check_run(line);
}

int dlg_next_apply(kit::dialog* d) { return count_apply(d, "next"); }
int dlg_trace_apply(kit::dialog* d) { return count_apply(d, "trace"); }
int dlg_step_apply(kit::dialog* d) { return count_apply(d, "step"); }

cmd_dialog next_dlg = {"Next", dlg_preset_increment, dlg_next_apply, 0, 0, 0, nullptr};
cmd_dialog trace_dlg = {"Trace", dlg_preset_increment, dlg_trace_apply, 0, 0, 0, nullptr};
cmd_dialog step_dlg = {"Step", dlg_preset_increment, dlg_step_apply, 0, 0, 0, nullptr};

// ---- Go ----

void dlg_go_fill(kit::dialog* d) { dlg_fill_go_stops(d); }

// The hit count goes without the decimal mark, unlike the breakpoint row.
int dlg_go_apply(kit::dialog* d) {
  std::string start = dlg_go_start(d);
  char line[LINE_MAX_CHARS];
  int ok = dlg_go_stops(d) ? dlg_compose(line, "go %s %s :%d", start.c_str(),
                                         dlg_selected(d, "To/Break_Num", 19).c_str(),
                                         dlg_int(d, "To/Count"))
                           : dlg_compose(line, "go %s", start.c_str());
  return ok && dlg_check_run(line);
}

cmd_dialog go_dlg = {"Go", dlg_go_fill, dlg_go_apply, 0, 0, 0, nullptr};

}  // namespace

void sim_dlg_Reset_open() { dlg_show(&reset_dlg); }
void sim_dlg_Until_open() { dlg_show(&until_dlg); }
void sim_dlg_Next_open() { dlg_show(&next_dlg); }
void sim_dlg_Trace_open() { dlg_show(&trace_dlg); }
void sim_dlg_Step_open() { dlg_show(&step_dlg); }
void sim_dlg_Go_open() { dlg_show(&go_dlg); }

}  // namespace DSP_NS
