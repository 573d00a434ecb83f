// simulator-gui's stream dialogs: Output_Open and Input_Open attach a file
// or the terminal to memory, a port, pins, a register, a peripheral (or,
// for outputs, the execution history); Input_Addr feeds a memory word from
// a memory word of another device, Input_Pin a pin from another device's
// pin. Streams are closed with the shared Output_Close and Input_Close.
#include <cstdio>
#include <string>

#include "base/fe.h"
#include "gui/cmd_dialog.h"
#include "gui/dialogs.h"
#include "gui/dlg_items.h"
#include "gui/gui.h"
#include "gui/view_window.h"
#include "model/device.h"
#include "sim/debug/streams.h"
#include "simgui/dialogs_sim.h"

namespace DSP_NS {

namespace {

// A register row the stream commands may name (its value-format word).
constexpr uint32_t VFMT_STREAMS = 0x800;

// ---- lists of the current device type ----

void fill_names(kit::list* l, const device_type* t, const char* (*name)(const device_type*, int),
                int count) {
  l->clear();
  for (int i = 0; t && i < count; i++) l->append(name(t, i));
  gui_finish_list(l);
}

// The pins a model of the type has: each pin's first name, then its others.
void append_pins(kit::list* l, const device_type* t) {
  for (int i = 0; t && i < t->pin_count; i++) {
    const pin_row& p = t->pins[i];
    if (!(p.models & t->model_bits)) continue;
    for (const char* n : p.names)
      if (n) l->append(n);
  }
}

void fill_pins(kit::list* l, const device_type* t) {
  l->clear();
  append_pins(l, t);
  gui_finish_list(l);
}

void fill_peripherals(kit::list* l) {
  l->clear();
  for (int g = 0; cur_type && g < cur_type->group_count; g++)
    if (cur_type->groups[g].desc->flags & GRPF_STREAMS) l->append(cur_type->groups[g].name);
  gui_finish_list(l);
}

// ---- Output_Open and Input_Open ----

// What the two open dialogs differ in.
struct open_form {
  bool output;
  const char* places;  // the choice of what the stream attaches to
  const char* files;   // the choice of File or Term
  const char* const* radix_words;
  int radix_count;
  const char* tmpl;
};

const char* const out_radix[] = {"-rd", "-rf", "-rf", "-rh", "-ru", "-rs"};
const char* const in_radix[] = {"-rd", "-rf", "-rf", "-rh", "-ru"};
const open_form out_form = {true, "From", "To", out_radix, 6, "output #`%d %s %s %s %s"};
const open_form in_form = {false, "To", "From", in_radix, 5, "input #`%d %s %s %s %s"};

// The group each place toggle enables, by its index; the history places
// have none.
const char* const place_groups[] = {"Mem", "Port", "Pin", "Register", "Peripheral"};
constexpr int PLACE_HISTORY = 5;

int next_number(bool output) { return output ? stream_next_output_number() : stream_next_input_number(); }

// A place toggle turning on enables its own group and disables the
// others; the output's history places also disable the radix, its other
// places enable it.
void place_rules(kit::dialog* d, const open_form& f) {
  auto* c = d->get<kit::choice>(f.places);
  const auto& toggles = c->toggles();
  for (size_t i = 0; i < toggles.size(); i++)
    toggles[i]->on_change = [i, output = f.output](kit::toggle* t) {
      if (!t->on()) return;
      kit::dialog* dd = t->owner_dialog();
      for (size_t g = 0; g < std::size(place_groups); g++) dd->item_at(place_groups[g])->set_enabled(g == i);
      if (output) dd->item_at("Radix")->set_enabled(i < PLACE_HISTORY);
    };
}

void open_fill(kit::dialog* d, const open_form& f, int (*chosen)(kit::file_chooser*, const char*)) {
  d->get<kit::button>("File_Name/Select_File")->on_activate = [d, chosen, output = f.output](kit::button*) {
    // Timed streams have files of their own kind.
    bool timed = d->get<kit::toggle>("Timed")->on();
    gui_file_chooser(chosen, timed ? 6 : 2, output ? 0 : 1);
  };
  d->get<kit::field>("Number")->set_int(next_number(f.output));
  dlg_fill_blocks(d->get<kit::list>("Mem/Memory_Map"));
  fill_names(d->get<kit::list>("Port/Port"), cur_type,
             [](const device_type* t, int i) { return t->ports[i].name; }, cur_type ? cur_type->port_count : 0);
  fill_pins(d->get<kit::list>("Pin/Start_Pin"), cur_type);
  fill_pins(d->get<kit::list>("Pin/End_Pin"), cur_type);
  fill_peripherals(d->get<kit::list>("Peripheral/Peripheral"));
  // Registers a stream may use, as the commands name them.
  if (!dlg_fill_register_names(d->get<kit::list>("Register/Register"), VFMT_STREAMS))
    d->item_at(std::string(f.places) + (f.output ? "/From_Register" : "/To_Register"))->set_enabled(false);
  place_rules(d, f);
  dlg_follow_choice(d, f.files, {"File"}, {"File_Name"});
}

std::string place_text(kit::dialog* d, int index) {
  switch (index) {
    case 0: return dlg_selected(d, "Mem/Memory_Map", 99) + ":" + dlg_text(d, "Mem/Address", 49);
    case 1: return dlg_selected(d, "Port/Port", 99);
    case 2: return dlg_selected(d, "Pin/Start_Pin", 99) + ".." + dlg_selected(d, "Pin/End_Pin", 19);
    case 3: return dlg_selected(d, "Register/Register", 99);
    case 4: return dlg_selected(d, "Peripheral/Peripheral", 99);
    case 5: return "history";
    case 6: return "ehistory";
    default: return "";
  }
}

int open_apply(kit::dialog* d, const open_form& f) {
  int number = dlg_int(d, "Number");
  const char* timed = d->get<kit::toggle>("Timed")->on() ? "t" : "";
  const char* radix = dlg_word(dlg_index(d, "Radix"), f.radix_words, f.radix_count);
  int place = dlg_index(d, f.places);
  if (f.output && place >= PLACE_HISTORY) radix = "";  // the history has its own form
  std::string file;
  switch (dlg_index(d, f.files)) {
    case 0:
      file = dlg_text(d, "File_Name/File_Name", 139);
      if (file.empty() || !dlg_file_name_ok(file)) return 0;
      break;
    case 1: file = "term"; break;
    default: break;
  }
  char line[LINE_MAX_CHARS];
  if (!dlg_compose(line, f.tmpl, number, timed, place_text(d, place).c_str(), file.c_str(), radix))
    return 0;
  return dlg_check_run_renumber(d, line, [&f] { return next_number(f.output); });
}

int output_open_chosen(kit::file_chooser*, const char* path);
void dlg_output_open_fill(kit::dialog* d) { open_fill(d, out_form, output_open_chosen); }
int dlg_output_open_apply(kit::dialog* d) { return open_apply(d, out_form); }
cmd_dialog output_open = {"Output_Open", dlg_output_open_fill, dlg_output_open_apply, 0, 0, 0, nullptr};
int output_open_chosen(kit::file_chooser*, const char* path) {
  return dlg_take_path(&output_open, "File_Name/File_Name", 139, path);
}

int input_open_chosen(kit::file_chooser*, const char* path);
void dlg_input_open_fill(kit::dialog* d) { open_fill(d, in_form, input_open_chosen); }
int dlg_input_open_apply(kit::dialog* d) { return open_apply(d, in_form); }
cmd_dialog input_open = {"Input_Open", dlg_input_open_fill, dlg_input_open_apply, 0, 0, 0, nullptr};
int input_open_chosen(kit::file_chooser*, const char* path) {
  return dlg_take_path(&input_open, "File_Name/File_Name", 139, path);
}

// ---- Input_Addr and Input_Pin: a device's input fed from another device ----

// One row "Dv<n>" for every defined device, the first selected.
void fill_devices(kit::list* l) {
  l->clear();
  for (int n = 0; n < DEV_LIMIT; n++) {
    if (!device_inst_table[n]) continue;
    char row[16];
    snprintf(row, sizeof row, "Dv%d", n);
    l->append(row);
  }
  gui_finish_list(l);
}

// The type of the device a "Dv<n>" row names (an empty row: device 0);
// null when there is no such device.
const device_type* type_of_row(kit::list* devices) {
  int n = 0;
  std::string row = devices->selected_text().substr(0, 10);
  if (!row.empty() && sscanf(row.c_str(), "Dv%d", &n) != 1) return nullptr;
  if (n < 0 || n >= DEV_LIMIT || !device_inst_table[n]) return nullptr;
  return device_type_table[device_inst_table[n]->type_index];
}

void dlg_input_addr_fill_spaces(kit::list* devices) {
  kit::dialog* d = devices->owner_dialog();
  auto* spaces = d->get<kit::list>("From/Space");
  const device_type* t = type_of_row(devices);
  dlg_fill_blocks(spaces, t);
}

void dlg_input_addr_fill(kit::dialog* d) {
  d->get<kit::field>("Number")->set_int(stream_next_input_number());
  dlg_fill_blocks(d->get<kit::list>("To/Space"));
  auto* devices = d->get<kit::list>("From/Dev");
  fill_devices(devices);
  dlg_input_addr_fill_spaces(devices);
  devices->on_select = dlg_input_addr_fill_spaces;
}

// The one stream line whose number goes without the decimal mark: it is
// read in the device's default input radix.
int dlg_input_addr_apply(kit::dialog* d) {
  std::string to_addr = dlg_text(d, "To/Addr", 19), from_addr = dlg_text(d, "From/Addr", 19);
  std::string target = dlg_selected(d, "To/Space", 19) + ":" + to_addr;
  char line[LINE_MAX_CHARS];
  if (!dlg_compose(line, "input #%d %s %s:%s:%s", dlg_int(d, "Number"), target.c_str(),
                   dlg_selected(d, "From/Dev", 19).c_str(), dlg_selected(d, "From/Space", 19).c_str(),
                   from_addr.c_str()))
    return 0;
  if (to_addr.empty() || from_addr.empty()) {
    fe_report_error("Address must be specified");
    return 0;
  }
  return dlg_check_run_renumber(d, line, stream_next_input_number);
}

cmd_dialog input_addr = {"Input_Addr", dlg_input_addr_fill, dlg_input_addr_apply, 0, 0, 0, nullptr};

// The other device is not made current: its type comes from its instance.
void dlg_input_pin_fill_pins(kit::list* devices) {
  fill_pins(devices->owner_dialog()->get<kit::list>("From/From_Pin"), type_of_row(devices));
}

void dlg_input_pin_fill(kit::dialog* d) {
  d->get<kit::field>("Number")->set_int(stream_next_input_number());
  fill_pins(d->get<kit::list>("To/To_Pin"), cur_type);
  auto* devices = d->get<kit::list>("From/From_Dev");
  fill_devices(devices);
  dlg_input_pin_fill_pins(devices);
  devices->on_select = dlg_input_pin_fill_pins;
}

int dlg_input_pin_apply(kit::dialog* d) {
  char line[LINE_MAX_CHARS];
  if (!dlg_compose(line, "input #`%d %s %s:%s", dlg_int(d, "Number"), dlg_selected(d, "To/To_Pin", 19).c_str(),
                   dlg_selected(d, "From/From_Dev", 19).c_str(), dlg_selected(d, "From/From_Pin", 19).c_str()))
    return 0;
  return dlg_check_run_renumber(d, line, stream_next_input_number);
}

cmd_dialog input_pin = {"Input_Pin", dlg_input_pin_fill, dlg_input_pin_apply, 0, 0, 0, nullptr};

}  // namespace

void sim_dlg_Output_Open_open() { dlg_show(&output_open); }
void sim_dlg_Input_Open_open() { dlg_show(&input_open); }
void sim_dlg_Input_Addr_open() { dlg_show(&input_addr); }
void sim_dlg_Input_Pin_open() { dlg_show(&input_pin); }
// The close forms are the shared ones: they list untimed and timed streams.
void sim_dlg_Output_Close_open() { dlg_output_close_show(); }
void sim_dlg_Input_Close_open() { dlg_input_close_show(); }

}  // namespace DSP_NS
