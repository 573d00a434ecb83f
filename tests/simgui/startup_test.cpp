// Start-up: the splash chain with the simulator's titles, device 0 of the
// start-up model, the start-up file, and no link or options.
#include "gui_env.h"

namespace simgui_test {
namespace {

class SimStart : public SimGuiTest {};

TEST_F(SimStart, StartsWithSimTitlesAndDeviceZeroOfTheDefaultModel) {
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
  write_file("first.cmd", "change x:$10 $123456\nlog c cmds.log\n");
  start({"first"});
  ASSERT_TRUE(until([] { return !macro_running; }));
  type("display x:$10");
  EXPECT_TRUE(has(session(), "123456")) << session();
  EXPECT_EQ(command_log(), (std::vector<std::string>{"display x:$10"}));
}

}  // namespace
}  // namespace simgui_test
