// The Register windows: the core grid from the model's layout, the red of
// the registers a step changed, peripheral groups with their suffix, and
// the "change" lines an edit composes.
#include "data_env.h"
#include "link/board.h"
#include "zelt/emu_board.h"

namespace gui_test {
namespace {

class GuiRegister : public GuiDataTest {
 protected:
  // The value cell of a register by its name cell; false when not shown.
  static bool find(kit::list_view* lv, const std::string& name, int* r, int* c) {
    for (int i = 0; i < lv->rows(); i++)
      for (int j = 0; j + 1 < lv->columns(); j += 2)
        if (lv->cell(i, j) == name) {
          *r = i;
          *c = j + 1;
          return true;
        }
    return false;
  }
  static std::string value(kit::list_view* lv, const std::string& name) {
    int r, c;
    return find(lv, name, &r, &c) ? lv->cell(r, c) : "(none)";
  }
  // The names whose values are drawn red.
  static std::vector<std::string> reds(kit::list_view* lv) {
    std::vector<std::string> v;
    for (int i = 0; i < lv->rows(); i++)
      for (int j = 0; j + 1 < lv->columns(); j += 2)
        if (!lv->cell(i, j).empty() && red(lv, i, j + 1)) v.push_back(lv->cell(i, j));
    std::sort(v.begin(), v.end());
    return v;
  }
};

TEST_F(GuiRegister, CoreGridAndTheRedOfAStep) {
  start();
  load("loop");
  type("change pc $41 r0 $7");
  type("wregister");
  kit::dialog* d = window(WIN_REGISTER, 0, 1);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->title(), "Dv00 Register Win1 core");
  kit::list_view* lv = d->get<kit::list_view>("Register_List");
  // The model's grid, as the display command prints it: x and y, a and b,
  // then eight lines of three registers and r, n and m from 7 down to 0.
  ASSERT_EQ(lv->rows(), 10);
  ASSERT_EQ(lv->columns(), 12);
  EXPECT_EQ(row(lv, 0), (std::vector<std::string>{"x", "$000000000000", "y", "$000000000000", "",
                                                  "", "", "", "", "", "", ""}));
  EXPECT_EQ(lv->cell(1, 0), "a");
  EXPECT_EQ(lv->cell(2, 0), "x1");
  EXPECT_EQ(lv->cell(2, 6), "r7");
  EXPECT_EQ(lv->cell(2, 10), "m7");
  EXPECT_EQ(lv->cell(9, 6), "r0");
  EXPECT_EQ(lv->cell(9, 0), "");
  EXPECT_EQ(value(lv, "pc"), "$0041");
  EXPECT_EQ(value(lv, "r0"), "$0007");
  // The loop adds one to r0 each step, then jumps back: only what each
  // step changed is red.
  go_to_stop("step");
  EXPECT_EQ(value(lv, "r0"), "$0008");
  EXPECT_EQ(reds(lv), (std::vector<std::string>{"pc", "r0"}));
  go_to_stop("step");
  EXPECT_EQ(reds(lv), (std::vector<std::string>{"pc", "r0"}));
  go_to_stop("step");
  EXPECT_EQ(value(lv, "pc"), "$0041");
  EXPECT_EQ(reds(lv), (std::vector<std::string>{"pc"}));
  // wregister without a number always opens another window.
  type("wregister");
  EXPECT_NE(window(WIN_REGISTER, 0, 2), nullptr);
  type("wregister off");
  EXPECT_EQ(window(WIN_REGISTER, 0, -1), nullptr);
}

TEST_F(GuiRegister, PeripheralGroupRetitlesTheWindowWithItsSuffix) {
  start();
  type("device dv1 81300");
  type("device dv1");
  type("wregister");
  type("wregister win1 timer1");
  kit::dialog* d = window(WIN_REGISTER, 1, 1);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->title(), "Dv01 Register Win1 timer1");
  kit::list_view* lv = d->get<kit::list_view>("Register_List");
  // Two columns, the registers in name order, each name with the group's
  // suffix so that it names the register of this group.
  ASSERT_EQ(lv->columns(), 2);
  ASSERT_EQ(lv->rows(), 2);
  EXPECT_EQ(row(lv, 0), (std::vector<std::string>{"tcr1", "$000000"}));
  EXPECT_EQ(row(lv, 1), (std::vector<std::string>{"tcsr1", "$000000"}));
  // Back to the core group in the same window.
  type("wregister win1");
  EXPECT_EQ(d->title(), "Dv01 Register Win1 core");
  EXPECT_EQ(lv->rows(), 10);
  type("device dv0");
}

TEST_F(GuiRegister, EditedValueRunsChangeAndMovesDown) {
  start_logged();
  type("change r1 0 r2 0");
  type("wregister");
  kit::list_view* lv = list(WIN_REGISTER, 0, 1, "Register_List");
  int r = -1, c = -1;
  ASSERT_TRUE(find(lv, "r1", &r, &c));
  // A name cell is not edited.
  lv->user_click(r, c - 1);
  EXPECT_FALSE(lv->editing());
  lv->user_click(r, c);
  ASSERT_TRUE(lv->editing());
  EXPECT_EQ(lv->edit_field()->text(), "$0000");
  lv->edit_field()->set_text("$1234");
  lv->edit_field()->key_return();
  EXPECT_EQ(last_logged(), "change r1 $1234");
  EXPECT_EQ(value(lv, "r1"), "$1234");
  EXPECT_TRUE(red(lv, r, c));
  // The edit position is one row down: r0's value.
  EXPECT_TRUE(lv->cell_selected(r + 1, c));
  EXPECT_EQ(lv->cell(r + 1, c - 1), "r0");
  // Longer than the line's value field: refused whole.
  lv->user_click(r, c);
  lv->edit_field()->set_text("$1" + std::string(40, '0'));
  lv->edit_field()->key_return();
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0], "Value too long: r1");
  EXPECT_EQ(last_logged(), "change r1 $1234");
}

// A value the change line cannot take is refused in sight, and the editor
// stays on the register instead of moving on.
TEST_F(GuiRegister, RefusedValueKeepsTheEditorOnTheCell) {
  start_logged();
  type("wregister");
  kit::list_view* lv = list(WIN_REGISTER, 0, 1, "Register_List");
  int r = -1, c = -1;
  ASSERT_TRUE(find(lv, "r1", &r, &c));
  std::string before = lv->cell(r, c);
  lv->user_click(r, c);
  expect_refused(lv, "zz", "Invalid expression");
  EXPECT_EQ(lv->cell(r, c), before);
  // Corrected in place, the same cell takes the value and the edit moves on.
  lv->edit_field()->set_text("$12");
  lv->edit_field()->key_return();
  EXPECT_EQ(last_logged(), "change r1 $12");
  EXPECT_EQ(value(lv, "r1"), "$0012");
  EXPECT_TRUE(lv->cell_selected(r + 1, c));
}

// A peripheral group's registers come in one transfer, the core group's
// from the registers read at the stop.
TEST_F(GuiRegister, OneTransferPerWindow) {
  start();
  type("wregister ssi");
  type("wregister");
  kit::list_view* lv = list(WIN_REGISTER, 0, 1, "Register_List");
  ASSERT_GE(lv->rows(), 4);
  EXPECT_EQ(lv->cell(0, 0), "cra");
  zelt::emu_trace_clear();
  fe_data_changed(0, 0);
  int reads = 0;
  for (int i = 0; i < zelt::emu_trace_count(); i++) {
    int cmd = zelt::emu_trace_at(i)->cmd;
    EXPECT_TRUE(cmd == HIB_READ_X) << cmd;
    reads += cmd == HIB_READ_X;
  }
  EXPECT_EQ(reads, 1);
}

}  // namespace
}  // namespace gui_test
