// simulator-gui's own command dialogs under test: each is opened through
// its menu entry or its open function, its items are set as a user would,
// a button is pressed, and the command log is compared line by line.
#pragma once
#include <string>
#include <vector>

#include "simgui/dialogs_sim.h"
#include "gui_env.h"

namespace simgui_test {

class SimDialogTest : public SimGuiTest {
 protected:
  // Starts the program and logs commands from here on.
  void start_logged() {
    start();
    type("log c cmds.log");
  }

  // The FIR program of the simulator's transcripts on device 0: 32 outputs
  // in y:$80..$9f, then a debug instruction at p:$50.
  void load_fir() {
    std::filesystem::copy_file(DSP_TEST_DATA "/transcripts/sim_fir.dir/fir.lod", dir + "/fir.lod");
    type("device dv0 81022");
    type("load fir");
    type("change pc $40");
  }

  // The lines logged after the first skip ones.
  std::vector<std::string> log_from(size_t skip) {
    auto all = command_log();
    return all.size() > skip ? std::vector<std::string>(all.begin() + long(skip), all.end())
                             : std::vector<std::string>{};
  }

  // Opens a dialog through its menu entry: the dialog, or null.
  kit::dialog* open(const char* selector, const char* name) {
    EXPECT_EQ(select(selector), 1) << selector;
    kit::dialog* d = shown(name);
    EXPECT_NE(d, nullptr) << name;
    return d;
  }

  // The shown dialog of that resource name, or null.
  static kit::dialog* shown(const std::string& name) {
    for (kit::dialog* d : kit::windows())
      if (d->name() == name && d->alive() && d->is_open()) return d;
    return nullptr;
  }

  static void press(kit::dialog* d, const char* button) { d->press(d->get<kit::button>(button)); }

  // Selects a list row by its text; fails the test when there is none.
  static void pick(kit::dialog* d, const char* list, const std::string& row) {
    ASSERT_TRUE(d->get<kit::list>(list)->select_text(row)) << list << ": no row " << row;
  }

  static std::vector<std::string> rows(kit::dialog* d, const char* list) {
    std::vector<std::string> v;
    auto* l = d->get<kit::list>(list);
    for (int i = 0; i < l->count(); i++) v.push_back(l->text(i));
    return v;
  }

  static bool enabled(kit::dialog* d, const char* path) { return d->item_at(path)->enabled(); }
};

// Runs fn with the current device type replaced by a copy that change
// edits: the built-in models of other families are made up this way.
template <class Change, class Fn>
void with_type(Change change, Fn fn) {
  const device_type* real = cur_type;
  device_type t = *real;
  change(t);
  cur_type = &t;
  fn();
  cur_type = real;
}

}  // namespace simgui_test
