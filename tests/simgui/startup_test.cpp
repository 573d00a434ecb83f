// Start-up: the splash chain with the simulator's titles, device 0 of the
// start-up model, the start-up file, and no link or options.
#include "gui_env.h"
#include "cmd/macro.h"

namespace simgui_test {
namespace {

// Starts the program in this process and checks what a user would find: titles, devices, prompt,
// history and the saved preferences. The fixture adds nothing to its base; its name only groups
// the tests.
class SimStart : public SimGuiTest {};

TEST_F(SimStart, StartsWithSimTitlesAndDeviceZeroOfTheDefaultModel) {
  // The splash is looked up before the loop turns until the main window exists, as a later look
  // could miss it.
  ASSERT_TRUE(boot());
  kit::dialog* splash = nullptr;
  for (kit::dialog* d : kit::windows())
    if (d->name() == "About") splash = d;
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(splash->title(), "Sim81000");
  ASSERT_TRUE(until([] { return gui_main_dialog() != nullptr; }));
  EXPECT_EQ(gui_main_dialog()->title(), "Sim81000");
  ASSERT_NE(device_inst_table[0], nullptr);
  EXPECT_STREQ(cur_type->name, "81011");
  EXPECT_EQ(cur_device, 0);
  EXPECT_NE(window(WIN_SESSION), nullptr);
  EXPECT_NE(window(WIN_COMMAND), nullptr);
  EXPECT_EQ(std::string(gui_prompt_text()), "0>");
  EXPECT_TRUE(notices().empty());
}

TEST_F(SimStart, StartupFileRunsAndCommandsReachTheSimulatedDevice) {
  // The log is opened by the file's last line, so the change before it is not logged and the typed
  // display is the only line expected.
  write_file("first.cmd", "change x:$10 $123456\nlog c cmds.log\n");
  start({"first"});
  ASSERT_TRUE(until([] { return !macro_running; }));
  type("display x:$10");
  EXPECT_TRUE(has(session(), "123456")) << session();
  EXPECT_EQ(command_log(), (std::vector<std::string>{"display x:$10"}));
}

TEST_F(SimStart, AboutAndTheQuitQuestionAreTitledSim) {
  start();
  std::vector<std::string> titles;
  // Cancel keeps the program running, so that About can still be chosen below.
  respond = [&](const kit::modal_record& r, kit::dialog*) {
    titles.push_back(r.title);
    return std::string("Cancel");
  };
  EXPECT_EQ(select("M_File_Quit"), 1);
  EXPECT_EQ(titles, std::vector<std::string>{"Sim81000"});
  EXPECT_EQ(notices(), std::vector<std::string>{"Are you sure you want to quit?"});
  EXPECT_EQ(select("M_File_About"), 1);
  kit::dialog* about = nullptr;
  for (kit::dialog* d : kit::windows())
    if (d->name() == "About") about = d;
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->title(), "About Sim81000");
}

// The saved devices come back as "device dvN MODEL" lines: number and
// model only, no converter or chain.
TEST_F(SimStart, SavedDevicesReplayByNumberAndModel) {
  start();
  ASSERT_EQ(select("M_File_Pref"), 1);
  kit::dialog* p = nullptr;
  for (kit::dialog* d : kit::windows())
    if (d->name() == "AppPrefs") p = d;
  ASSERT_NE(p, nullptr);
  p->get<kit::toggle>("Save_Pos")->set_on(true);
  p->press(p->get<kit::button>("Ok"));
  // Created as 2 then 1, to show that the replay goes by device number and not by order of
  // creation.
  type("device dv2 81055");
  type("device dv1 81022");
  ASSERT_EQ(select("M_File_Quit"), 1);
  ASSERT_TRUE(until([] { return gui_quitting != 0; }));
  std::string ini = read_file(prefs);
  EXPECT_TRUE(has(ini, "DevNum")) << ini;
  EXPECT_FALSE(has(ini, "CCNum")) << ini;
  EXPECT_FALSE(has(ini, "ChainPos")) << ini;
  // Ends the first session, so that the second start has only the preferences file to bring the
  // devices back from.
  gui_reset();

  start();
  std::vector<std::string> lines;
  // Entry 0 is the newest, so counting down from 4 gives the last five lines oldest first.
  for (int i = 4; i >= 0; i--) lines.push_back(gui_history_entry(i));
  EXPECT_EQ(lines, (std::vector<std::string>{"device dv0 81011", "device dv1 81022",
                                             "device dv2 81055", "wsession", "wcommand"}));
  ASSERT_NE(device_inst_table[2], nullptr);
  // Device 2 is not the current one, so its model is found through its own type index and not
  // cur_type.
  EXPECT_STREQ(device_type_table[device_inst_table[2]->type_index]->name, "81055");
  EXPECT_EQ(cur_device, 0);
}

}  // namespace
}  // namespace simgui_test
