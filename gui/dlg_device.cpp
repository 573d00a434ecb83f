// The device dialogs: Device defines the chosen devices with a type or
// switches them on, off or away; Device_JTAG also places them on the
// hardware's chains; Set_Device makes one device current. And the menu
// entries and palette button that show them.
#include <cstdio>
#include <string>

#include "gui/cmd_dialog.h"
#include "gui/dialogs.h"
#include "gui/gui.h"
#include "gui/view_window.h"
#include "model/device.h"

namespace DSP_NS {

namespace {

void fill_numbered(kit::list* l, const char* fmt, int count) {
  l->clear();
  for (int i = 0; i < count; i++) {
    char row[16];
    snprintf(row, sizeof row, fmt, i);
    l->append(row);
  }
  gui_finish_list(l);
}

void device_fill(kit::dialog* d) {
  dlg_fill_devices(d->get<kit::list>("Device/Devices"));
  auto* types = d->get<kit::list>("Dev_Type/Device_Type");
  types->clear();
  for (int i = 0; i < DEV_TYPE_SLOTS && device_type_table[i]; i++)
    types->append(device_type_table[i]->name);
  gui_finish_list(types);
  if (cur_type) types->select_text(cur_type->name);
  dlg_follow_choice(d, "Option", {"Type"}, {"Dev_Type"});
}

void device_jtag_fill(kit::dialog* d) {
  device_fill(d);
  fill_numbered(d->get<kit::list>("Dev_Type/CC"), "cc%d", 8);
  fill_numbered(d->get<kit::list>("Dev_Type/TMS"), "tms%d", 2);
  fill_numbered(d->get<kit::list>("Dev_Type/Chain_Pos"), "pos%d", 24);
}

// One device line per chosen device: "device", the device's row and the
// option's word.
int device_lines(cmd_dialog* cd, kit::dialog* d, const std::string& type_word) {
  static const char* const words[] = {"", "on", "off", "x"};
  int option = dlg_index(d, "Option");
  std::string word = option == 0 ? type_word : dlg_word(option, words, 4);
  std::string tmpl = "device %s " + word;
  return dlg_apply_rows(cd, d->get<kit::list>("Device/Devices"), tmpl.c_str(), false);
}

extern cmd_dialog device_dlg, device_jtag_dlg;

int device_apply(kit::dialog* d) {
  return device_lines(&device_dlg, d, dlg_selected(d, "Dev_Type/Device_Type", 9));
}

int device_jtag_apply(kit::dialog* d) {
  std::string where = dlg_selected(d, "Dev_Type/CC", 4) + " " + dlg_selected(d, "Dev_Type/TMS", 5) +
                      " " + dlg_selected(d, "Dev_Type/Chain_Pos", 6) + " " +
                      dlg_selected(d, "Dev_Type/Device_Type", 9);
  return device_lines(&device_jtag_dlg, d, where);
}

cmd_dialog device_dlg = {"Device", device_fill, device_apply, 0, 0, 0, nullptr};
cmd_dialog device_jtag_dlg = {"Device_JTAG", device_jtag_fill, device_jtag_apply, 0, 0, 0, nullptr};

void set_device_fill(kit::dialog* d) {
  auto* l = d->get<kit::list>("Dev_List");
  dlg_fill_devices(l);
  gui_finish_list(l);
  l->select(cur_device);
}

int set_device_apply(kit::dialog* d) {
  char line[LINE_MAX_CHARS];
  if (!dlg_compose(line, "device %s", dlg_selected(d, "Dev_List", 9).c_str())) return 0;
  return dlg_check_run(line);
}

cmd_dialog set_device_dlg = {"Set_Device", set_device_fill, set_device_apply, 0, 0, 0, nullptr};

// The debug ports that sit on JTAG chains.
bool jtag_port() {
  uint32_t f = cur_type ? dev_core_flags(cur_type) : 0;
  return ((f & CF_W16) && (f & CF_W24)) || (f & CF_ADDR6) || (f & CF_EXT4);
}

}  // namespace

void dlg_device_show() { dlg_show(&device_dlg); }
void dlg_device_port_show() { jtag_port() ? dlg_device_jtag_show() : dlg_device_show(); }
void dlg_device_jtag_show() { dlg_show(&device_jtag_dlg); }
void dlg_set_device_show() { dlg_show(&set_device_dlg); }

}  // namespace DSP_NS
