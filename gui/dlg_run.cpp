// The run dialogs: Go_ZELT, Step_ZELT, Trace_ZELT, Next_ZELT, Finish_ZELT
// and Until_ZELT run their line on the devices chosen in their Device
// list; Wait waits for the targets or for a time; Up and Down move the
// selected call frame. And the menu entries that show them.
#include <cstdio>
#include <string>

#include "core/brk.h"
#include "gui/cmd_dialog.h"
#include "gui/dialogs.h"
#include "gui/dlg_items.h"
#include "gui/gui.h"
#include "gui/view_window.h"
#include "model/device.h"

namespace DSP_NS {

namespace {

void devices_fill(kit::dialog* d) { dlg_fill_devices(d->get<kit::list>("Device/Devices")); }

// ---- Until_ZELT, Finish_ZELT ----

int until_apply(kit::dialog* d) {
  char line[LINE_MAX_CHARS];
  if (!dlg_compose(line, "until %s", dlg_text(d, "Address", 99).c_str())) return 0;
  return dlg_run_on_devices(d, line);
}

int finish_apply(kit::dialog* d) { return dlg_run_on_devices(d, "finish"); }

cmd_dialog until_zelt = {"Until_ZELT", devices_fill, until_apply, 0, 0, 0, nullptr};
cmd_dialog finish_zelt = {"Finish_ZELT", devices_fill, finish_apply, 0, 0, 0, nullptr};

// ---- Next_ZELT, Trace_ZELT, Step_ZELT ----

void count_fill(kit::dialog* d) {
  devices_fill(d);
  d->get<kit::toggle>(dlg_counts_lines() ? "Increment/Lines" : "Increment/Instructions")->set_on(true);
}

// The count goes without the decimal mark: the command reads it in the
// device's default input radix.
int count_apply(kit::dialog* d, const char* command) {
  const char* unit = d->get<kit::toggle>("Increment/Instructions")->on() ? "in"
                     : d->get<kit::toggle>("Increment/Lines")->on()      ? "li"
                                                                         : "";
  char line[LINE_MAX_CHARS];
  if (!dlg_compose(line, "%s %d %s", command, dlg_int(d, "Count"), unit)) return 0;
  return dlg_run_on_devices(d, line);
}

int next_apply(kit::dialog* d) { return count_apply(d, "next"); }
int trace_apply(kit::dialog* d) { return count_apply(d, "trace"); }
int step_apply(kit::dialog* d) { return count_apply(d, "step"); }

cmd_dialog next_zelt = {"Next_ZELT", count_fill, next_apply, 0, 0, 0, nullptr};
cmd_dialog trace_zelt = {"Trace_ZELT", count_fill, trace_apply, 0, 0, 0, nullptr};
cmd_dialog step_zelt = {"Step_ZELT", count_fill, step_apply, 0, 0, 0, nullptr};

// ---- Go_ZELT ----

void go_fill(kit::dialog* d) {
  devices_fill(d);
  dlg_fill_go_stops(d);
}

int go_apply(kit::dialog* d) {
  std::string start = dlg_go_start(d);
  char text[LINE_MAX_CHARS];
  if (dlg_go_stops(d)) {
    // Stops at that breakpoint's given occurrence.
    if (!dlg_compose(text, "%s %s :`%d", start.c_str(), dlg_selected(d, "To/Break_Num", 19).c_str(),
                     dlg_int(d, "To/Count")))
      return 0;
  } else {
    snprintf(text, sizeof text, "%s", start.c_str());
  }
  char line[LINE_MAX_CHARS];
  if (!dlg_compose(line, "go %s", text)) return 0;
  return dlg_run_on_devices(d, line);
}

cmd_dialog go_zelt = {"Go_ZELT", go_fill, go_apply, 0, 0, 0, nullptr};

// ---- Wait, Up, Down ----

void wait_fill(kit::dialog* d) { dlg_follow_toggle(d, "Forever", {}, {"Count"}); }

// Forever: until the user ends it from the wait box; else the box also
// closes by itself after Count seconds.
int wait_apply(kit::dialog* d) {
  char line[LINE_MAX_CHARS];
  if (d->get<kit::toggle>("Forever")->on())
    snprintf(line, sizeof line, "wait");
  else if (!dlg_compose(line, "wait `%d", dlg_int(d, "Count")))
    return 0;
  return dlg_check_run(line);
}

int up_apply(kit::dialog* d) {
  char line[LINE_MAX_CHARS];
  return dlg_compose(line, "up `%d", dlg_int(d, "Count")) && dlg_check_run(line);
}

int down_apply(kit::dialog* d) {
  char line[LINE_MAX_CHARS];
  return dlg_compose(line, "down `%d", dlg_int(d, "Count")) && dlg_check_run(line);
}

cmd_dialog wait_dlg = {"Wait", wait_fill, wait_apply, 0, 0, 0, nullptr};
cmd_dialog up_dlg = {"Up", nullptr, up_apply, 0, 0, 0, nullptr};
cmd_dialog down_dlg = {"Down", nullptr, down_apply, 0, 0, 0, nullptr};

}  // namespace

// ---- what both programs' run dialogs share (gui/dlg_items.h) ----

// Source lines when the device shows them (its source view, or a Source
// window of it open), else instructions.
bool dlg_counts_lines() {
  return (cur_state && cur_state->view_mode == VIEW_SOURCE) || win_find(WIN_SOURCE, cur_device);
}

void dlg_fill_go_stops(kit::dialog* d) {
  auto* stops = d->get<kit::list>("To/Break_Num");
  stops->clear();
  for (break_rec* b = cur_state ? cur_state->break_head : nullptr; b; b = b->next) {
    if (!b->enabled) continue;
    char row[24];
    snprintf(row, sizeof row, "#`%d", b->number);
    stops->append(row);
  }
  gui_finish_list(stops);
  if (stops->count() > 0)
    dlg_follow_toggle(d, "Go_Break", {"To"}, {});
  else
    d->get<kit::toggle>("Go_Break")->set_enabled(false);
  dlg_follow_choice(d, "From/Go_From", {"Location"}, {"From/Address", "From/Address_Lab"});
}

std::string dlg_go_start(kit::dialog* d) {
  return d->get<kit::toggle>("From/Go_From/Reset")->on() ? "r" : dlg_text(d, "From/Address", 99);
}

bool dlg_go_stops(kit::dialog* d) {
  auto* stop = d->get<kit::toggle>("Go_Break");
  return stop->enabled() && stop->on();
}

void dlg_go_zelt_show() { dlg_show(&go_zelt); }
void dlg_step_zelt_show() { dlg_show(&step_zelt); }
void dlg_trace_zelt_show() { dlg_show(&trace_zelt); }
void dlg_next_zelt_show() { dlg_show(&next_zelt); }
void dlg_finish_zelt_show() { dlg_show(&finish_zelt); }
void dlg_until_zelt_show() { dlg_show(&until_zelt); }
void dlg_wait_show() { dlg_show(&wait_dlg); }
void dlg_up_show() { dlg_show(&up_dlg); }
void dlg_down_show() { dlg_show(&down_dlg); }

}  // namespace DSP_NS
