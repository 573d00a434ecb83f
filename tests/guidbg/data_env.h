// What the data windows' tests share: the command log of the session, the
// rows of a window's list, and the real programs they run.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "gui/incell.h"
#include "gui/win_data.h"
#include "gui_env.h"

namespace gui_test {

class GuiDataTest : public GuiTest {
 protected:
  // Starts the program with the command log on: what ran is logged.
  void start_logged() {
    start();
    type("log c cmds");
  }

  // The lines of the command log so far.
  std::vector<std::string> logged() {
    std::vector<std::string> lines;
    std::string text = read_file("cmds.cmd"), line;
    for (char c : text) {
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    return lines;
  }
  std::string last_logged() {
    auto l = logged();
    return l.empty() ? "" : l.back();
  }

  kit::list_view* list(int kind, int device, int number, const char* name) {
    kit::dialog* d = window(kind, device, number);
    return d ? d->get<kit::list_view>(name) : nullptr;
  }

  static std::vector<std::string> row(kit::list_view* lv, int r) {
    std::vector<std::string> v;
    for (int c = 0; c < lv->columns(); c++) v.push_back(lv->cell(r, c));
    return v;
  }

  static bool red(kit::list_view* lv, int r, int c) {
    return lv->on_cell_color && lv->on_cell_color(lv, r, c).valid &&
           lv->on_cell_color(lv, r, c).c == kit::red;
  }

  // Copies a program of tests/guidbg/data into the folder and loads it.
  void load(const char* name) {
    std::filesystem::copy_file(std::string(DSP_TEST_DATA "/guidbg/data/") + name + ".lod",
                               dir + "/" + name + ".lod");
    type(std::string("load ") + name);
  }

  // Runs the current device until it stops.
  void go_to_stop(const std::string& line = "go") {
    type(line);
    until([] { return !dbg_state_table[0]->running; });
  }
};

}  // namespace gui_test
