// simulator-gui started in this process, headless, in the simulator
// configuration (tests/gui/gui_env_common.h): its fixture also issues menu
// selectors, waits for runs to end and reads the command log.
#pragma once
#include "../gui/gui_env_common.h"
#include "simgui/sim_gui.h"

namespace simgui_test {

using namespace sim;
using namespace gui_env;

// The lines of a text file, without their line ends.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

class SimGuiTest : public gui_env_test {
 protected:
  SimGuiTest() : gui_env_test("simulator-gui", "simgui") {}

  bool until(const std::function<bool()>& pred, int limit_ms = 20000) {
    return kit::run_until(pred, limit_ms);
  }

  // Issues a menu item or palette button by its selector name.
  int select(const char* name) {
    EXPECT_NE(kit::command_find(name), nullptr) << name;
    return kit::command_issue(name);
  }

  // Whether any device still runs, and the loop until none does.
  static bool any_running() {
    for (int n = 0; n < DEV_LIMIT; n++)
      if (dbg_state_table[n] && dbg_state_table[n]->running) return true;
    return false;
  }
  bool until_stopped() {
    return until([] { return !cur_state || !cur_state->running; });
  }

  // The command log written so far ("log c NAME" at the test's start),
  // its lines.
  std::vector<std::string> command_log(const std::string& name = "cmds.log") {
    fflush(nullptr);
    return lines_of(read_file(dir + "/" + name));
  }
};

}  // namespace simgui_test
