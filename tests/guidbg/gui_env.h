// debugger-gui started in this process on the emulated hardware, headless
// (tests/gui/gui_env_common.h): its fixture stops the running devices after
// each test and knows the debugger's own test program and menus.
#pragma once
#include "../gui/gui_env_common.h"

namespace gui_test {

using namespace hw;
using namespace gui_env;

class GuiTest : public gui_env_test {
 protected:
  GuiTest() : gui_env_test("debugger-gui", "guidbg") {}

  void TearDown() override {
    stop_running();
    gui_env_test::TearDown();
  }

  bool until(const std::function<bool()>& pred, int limit_ms = 10000) {
    return kit::run_until(pred, limit_ms);
  }

  // The devices still running are stopped, so that the emulated chips are
  // in debug mode for the next test.
  void stop_running() {
    if (!kit::started() || gui_quitting) return;
    for (int n = 0; n < DEV_LIMIT; n++) {
      if (!dbg_state_table[n] || !dbg_state_table[n]->running) continue;
      char line[32];
      snprintf(line, sizeof line, "force dv%d b", n);
      gui_run_line(line);
      until([n] { return !dbg_state_table[n] || !dbg_state_table[n]->running; }, 5000);
    }
  }
};

// A program on the emulated chip: $40 clears r0, $41..$43 count r0 up in a
// loop that never ends, $44 is a debug instruction.
inline void copy_loop_program(const std::string& dir) {
  std::filesystem::copy_file(DSP_TEST_DATA "/guidbg/data/loop.lod", dir + "/loop.lod");
}

}  // namespace gui_test
