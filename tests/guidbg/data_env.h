// What the data windows' tests share: the rows of a window's list, the
// colour of a cell, and the real programs they run.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "dlg_env.h"
#include "gui/incell.h"
#include "gui/win_data.h"

namespace gui_test {

// The command log and start_logged() are the dialogs' tests' own.
class GuiDataTest : public DialogTest {
 protected:
  std::string last_logged() {
    auto l = log();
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

  // Typed into the open editor and Return: the line it composes is refused
  // with the error. The refusal shows as in the Assembly window (a notice
  // and the error's line in the session), nothing is logged, and the editor
  // stays on its cell with the text typed.
  void expect_refused(kit::list_view* lv, const std::string& text, const std::string& error) {
    ASSERT_TRUE(lv->editing());
    int r = lv->edit_row(), c = lv->edit_col();
    size_t logged = log().size();
    size_t noticed = notices().size();
    lv->edit_field()->set_text(text);
    lv->edit_field()->key_return();
    ASSERT_EQ(notices().size(), noticed + 1) << text;
    EXPECT_EQ(notices().back(), error);
    EXPECT_EQ(ring(1)[0], error);
    EXPECT_EQ(log().size(), logged);
    EXPECT_TRUE(lv->editing());
    EXPECT_EQ(lv->edit_row(), r);
    EXPECT_EQ(lv->edit_col(), c);
    EXPECT_EQ(lv->edit_field()->text(), text);
  }

  // Runs the current device until it stops.
  void go_to_stop(const std::string& line = "go") {
    type(line);
    until([] { return !dbg_state_table[0]->running; });
  }
};

}  // namespace gui_test
