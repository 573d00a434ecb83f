// The device dialogs: their lists (every device number of the
// configuration, the type table, the chain places), the device lines they
// compose for the chosen devices, and the menu entries that pick Device or
// Device_JTAG by the debug port.
#include "dlg_env.h"

namespace gui_test {
namespace {

class GuiDeviceDialogs : public DialogTest {
 protected:
  // Returns the row texts in list order, so a comparison against it checks order and count as well
  // as content.
  static std::vector<std::string> rows(kit::dialog* d, const char* list) {
    std::vector<std::string> v;
    auto* l = d->get<kit::list>(list);
    for (int i = 0; i < l->count(); i++) v.push_back(l->text(i));
    return v;
  }
};

TEST_F(GuiDeviceDialogs, ListsOfTheDeviceDialogs) {
  start();
  std::vector<std::string> numbers, types;
  for (int n = 0; n < DEV_LIMIT; n++) numbers.push_back("Dv" + std::to_string(n));
  // The expected types end at the first null slot or at DEV_TYPE_SLOTS, whichever comes first.
  for (int i = 0; i < DEV_TYPE_SLOTS && device_type_table[i]; i++)
    types.push_back(device_type_table[i]->name);
  // The expected numbers are built from DEV_LIMIT and would follow a change to it; this pins the
  // count at 8, Dv0 to Dv7.
  ASSERT_EQ(numbers.size(), 8u);
  type("device dv1 81044");
  // Without a type the command makes device 1 current, which both dialogs below rely on for the
  // row they preselect.
  type("device dv1");
  dlg_device_jtag_show();
  kit::dialog* d = shown("Device_JTAG");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(rows(d, "Device/Devices"), numbers);
  EXPECT_EQ(rows(d, "Dev_Type/Device_Type"), types);
  // The type of the current device is chosen.
  EXPECT_EQ(d->get<kit::list>("Dev_Type/Device_Type")->selected_text(), "81044");
  EXPECT_EQ(rows(d, "Dev_Type/TMS"), (std::vector<std::string>{"tms0", "tms1"}));
  auto cc = rows(d, "Dev_Type/CC");
  ASSERT_EQ(cc.size(), 8u);
  EXPECT_EQ(cc[7], "cc7");
  auto pos = rows(d, "Dev_Type/Chain_Pos");
  ASSERT_EQ(pos.size(), 24u);
  EXPECT_EQ(pos[23], "pos23");
  for (const char* l : {"Dev_Type/CC", "Dev_Type/TMS", "Dev_Type/Chain_Pos"})
    EXPECT_EQ(d->get<kit::list>(l)->selected(), 0) << l;
  // Only defining with a type takes the type and place.
  auto* option = d->get<kit::choice>("Option");
  // Starts away from 0 and returns to it twice, so the group is seen going from disabled to
  // enabled as well as the other way.
  for (int i : {1, 0, 3, 2, 0}) {
    option->set_index(i);
    EXPECT_EQ(d->item_at("Dev_Type")->enabled(), i == 0) << i;
  }
  press(d, "Cancel");
  dlg_set_device_show();
  kit::dialog* s = shown("Set_Device");
  EXPECT_EQ(rows(s, "Dev_List"), numbers);
  EXPECT_EQ(s->get<kit::list>("Dev_List")->selected_text(), "Dv1");
}

// One run of a device dialog: the rows to select, the Option index (0 define, 1 on, 2 off, 3
// remove), the type row, and the expected log with one line per chosen device.
struct device_case {
  const char* what;
  void (*show)();
  const char* dialog;
  std::vector<int> chosen;
  int option;
  const char* type;
  std::vector<std::string> lines;
};

// The cases share one session and build on each other: devices 1 and 2 are defined, switched off,
// 2 is switched on and 1 removed, then 2 is defined again with a place. Reordering them changes
// the state that the later cases and the final checks depend on.
TEST_F(GuiDeviceDialogs, DeviceLinesForTheChosenDevices) {
  const device_case cases[] = {
      {"define", dlg_device_show, "Device", {1, 2}, 0, "81044",
       {"device Dv1 81044", "device Dv2 81044"}},
      {"off", dlg_device_show, "Device", {1, 2}, 2, "81022", {"device Dv1 off", "device Dv2 off"}},
      {"on", dlg_device_show, "Device", {2}, 1, "81022", {"device Dv2 on"}},
      {"remove", dlg_device_show, "Device", {1}, 3, "81022", {"device Dv1 x"}},
      {"jtag place", dlg_device_jtag_show, "Device_JTAG", {2}, 0, "81022",
       {"device Dv2 cc1 tms0 pos3 81022"}},
      {"jtag off", dlg_device_jtag_show, "Device_JTAG", {2}, 2, "81022", {"device Dv2 off"}},
  };
  start_logged();
  for (const device_case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t logged = log().size();
    c.show();
    kit::dialog* d = shown(c.dialog);
    ASSERT_NE(d, nullptr);
    auto* l = d->get<kit::list>("Device/Devices");
    for (int n : c.chosen) l->select(n);
    d->get<kit::choice>("Option")->set_index(c.option);
    // The type is selected for every option, so the off, on and remove cases also show that it
    // stays out of their lines.
    ASSERT_TRUE(d->get<kit::list>("Dev_Type/Device_Type")->select_text(c.type));
    // Only the JTAG dialog has the place lists. Rows 1, 0 and 3 become cc1 tms0 pos3 in the
    // composed line.
    if (d->find("Dev_Type/CC")) {
      d->get<kit::list>("Dev_Type/CC")->select(1);
      d->get<kit::list>("Dev_Type/TMS")->select(0);
      d->get<kit::list>("Dev_Type/Chain_Pos")->select(3);
    }
    kit::modal_log_clear();
    press(d, "Ok");
    EXPECT_EQ(log_from(logged), c.lines);
    EXPECT_EQ(shown(c.dialog), nullptr);
  }
  // None of the lines above moves the current device off 0, and device 1 is gone because the
  // remove case ran after its definition.
  EXPECT_EQ(cur_device, 0);
  EXPECT_FALSE(dev_defined(1));
}

TEST_F(GuiDeviceDialogs, NoDeviceChosenRunsNothing) {
  start_logged();
  dlg_device_show();
  kit::dialog* d = shown("Device");
  press(d, "Ok");
  // The same dialog is still open: with no row chosen, Ok neither closes it nor reports anything.
  EXPECT_EQ(shown("Device"), d);
  EXPECT_EQ(log(), std::vector<std::string>{});
  EXPECT_TRUE(notices().empty());
}

TEST_F(GuiDeviceDialogs, SetDeviceMakesTheChosenDeviceCurrent) {
  start_logged();
  dlg_set_device_show();
  kit::dialog* d = shown("Set_Device");
  EXPECT_EQ(d->get<kit::list>("Dev_List")->selected_text(), "Dv0");
  d->get<kit::list>("Dev_List")->select(3);
  press(d, "Ok");
  EXPECT_EQ(cur_device, 3);
  dlg_set_device_show();
  d = shown("Set_Device");
  EXPECT_EQ(d->get<kit::list>("Dev_List")->selected_text(), "Dv3");
  // Apply on the untouched preselected row still runs its line, which is why the log holds device
  // Dv3 twice.
  press(d, "Apply");
  EXPECT_EQ(cur_device, 3);
  EXPECT_EQ(log(), (std::vector<std::string>{"device Dv3", "device Dv3"}));
}

TEST_F(GuiDeviceDialogs, MenuEntriesAndPaletteShowTheDialogs) {
  start();
  entries_show({{"M_Mod_Dev_Def", "Set_Device"},
                {"Palette_Device", "Set_Device"},
                {"M_Mod_Dev_Conf", "Device"}});
  // The JTAG debug ports get Device_JTAG, by the flags of the current type.
  for (uint32_t flags : {0x14000000u, 0x200u, 0x1000000u}) {
    // The replaced flags last only while the command is issued, so the choice of dialog has to be
    // made as it opens; the checks below run with the real type back.
    with_core_flags(flags, [] { kit::command_issue("M_Mod_Dev_Conf"); });
    ASSERT_NE(shown("Device_JTAG"), nullptr) << flags;
    EXPECT_EQ(shown("Device"), nullptr);
    // Closed before the next round, where a dialog left open would satisfy the check for the next
    // flags.
    press(shown("Device_JTAG"), "Cancel");
  }
}

}  // namespace
}  // namespace gui_test
