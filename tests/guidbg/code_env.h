// The code windows' tests: debugger-gui in this process on the emulated
// chip, over the object-file fixtures of the symbolic-debugging tests
// (tools/cld_fixture.cpp). fxrun.cld runs whole on the chip; its source
// run.c has set (lines 4-7, p:$40), both (9-12, p:$47), main (14-18,
// p:$4d), pick (20-22, p:$80) and deep (25-29, p:$87).
#pragma once
#include "cdb/cdb.h"
#include "core/brk.h"
#include "gui_env.h"
#include "tools/cld_writer.h"

namespace gui_test {

class CodeTest : public GuiTest {
 protected:
  // The program started in a folder holding the fixtures, with a command
  // log and fxrun loaded.
  void start_fixture(const char* object = "fxrun") {
    ASSERT_TRUE(cldw::write_fixture(dir));
    start();
    type("log c cmds");
    type(std::string("load ") + object);
  }

  // Types a line and lets the device stop again.
  void run(const std::string& line) {
    type(line);
    ASSERT_TRUE(until([] { return !dbg_state_table[0]->running; }));
  }

  // The lines of the command log so far.
  std::vector<std::string> logged() {
    if (ses_cmd_log) fflush(ses_cmd_log);
    std::vector<std::string> v;
    std::istringstream in(read_file("cmds.cmd"));
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
  std::string last_logged() {
    auto v = logged();
    return v.empty() ? "" : v.back();
  }

  // The addresses of a device's breakpoints in number order.
  static std::vector<uint32_t> breaks(int device) {
    std::vector<uint32_t> v;
    for (const break_rec* b = dbg_state_table[device]->break_head; b; b = b->next)
      if (b->number > 0) v.push_back(b->start);
    return v;
  }
};

}  // namespace gui_test
