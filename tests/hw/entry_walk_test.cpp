// The walk of a line's devices under a front end's rules: the console's
// refuses a running device, the simulator GUI's runs on every device, and a
// quit during the walk (a GUI goes on after it) ends the walk where it is.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/session.h"
#include "cmd/entry.h"
#include "hw/board_ready.h"
#include "model/device.h"
#include "process_reset.h"
#include "core/dev_life.h"

using namespace hw;

namespace {

std::vector<int> ran;  // the devices the runner ran on, in turn
int quit_on = -1;      // the device whose run quits
int quitting = 0;

void runner(int dev, char*) {
  // The walk selects each device before it runs the line there.
  EXPECT_EQ(cur_device, dev);
  ran.push_back(dev);
  if (dev == quit_on) quitting = 1;
}

struct SessionWalk : ::testing::Test {
  plat::clock_source clk{0};
  void SetUp() override {
    process_reset();
    ASSERT_TRUE(board_test::device_ready(&clk, "81022"));
    for (int n : {1, 2}) ASSERT_EQ(dev_define(n, "81022"), 1);
    dbg_state_table[1]->running = 1;
  }
  void TearDown() override { process_reset(); }
};

TEST_F(SessionWalk, RulesDecideWhichDevicesRunTheLine) {
  struct walk_case {
    const char* what;
    bool refuse_running;
    int quit_on;
    std::vector<int> ran;
    bool refused;
    int current_after;  // the walk started on device 2
  };
  const walk_case cases[] = {
      {"the console's walk", true, -1, {0, 2}, true, 2},
      {"no refusal", false, -1, {0, 1, 2}, false, 2},
      {"a quit on the first device", true, 0, {0}, false, 0},
      {"a quit on the running device", false, 1, {0, 1}, false, 1},
  };
  for (const walk_case& c : cases) {
    SCOPED_TRACE(c.what);
    dev_select(2);
    ran.clear();
    quit_on = c.quit_on;
    quitting = 0;
    ses_last_error[0] = 0;
    ses_walk_rules rules;
    rules.refuse_running = c.refuse_running;
    rules.stop = &quitting;
    EXPECT_TRUE(ses_run_command("evaluate dv0,1,2 1", runner, rules));
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(strcmp(ses_last_error, "Device is not in debug mode") == 0, c.refused);
    EXPECT_EQ(cur_device, c.current_after);
  }
}

}  // namespace
