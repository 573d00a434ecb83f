// The in-cell editor on a real list of the program (the Command window's
// history): which clicks start an edit, what ends one, and that a double
// click stays the list's.
#include "gui/incell.h"
#include "gui_env.h"

namespace gui_test {
namespace {

class GuiInCell : public GuiTest {
 protected:
  int r0 = 0, r1 = 0;  // the rows of "radix d" and "radix h"
  kit::list_view* history() {
    type("radix d");
    type("radix h");
    kit::list_view* h = gui_command_history();
    EXPECT_GE(h->rows(), 2);
    r1 = h->rows() - 1;
    r0 = r1 - 1;
    return h;
  }
};

TEST_F(GuiInCell, OnlyAReleaseNearItsPressEdits) {
  start();
  kit::list_view* h = history();
  incell* e = incell_of(h);
  ASSERT_NE(e, nullptr);
  struct move_case {
    int dx, dy;
    bool edits;
  };
  // Strictly inside the square of side 10 around the press.
  const move_case cases[] = {{0, 0, true},  {4, 4, true},  {-4, 0, true}, {5, 0, false},
                             {0, 5, false}, {-5, 0, false}, {4, -5, false}};
  for (const move_case& c : cases) {
    h->user_press_release(r0, 0, c.dx, c.dy);
    EXPECT_EQ(h->editing(), c.edits) << c.dx << "," << c.dy;
    EXPECT_EQ(incell_editing(e), c.edits) << c.dx << "," << c.dy;
    if (c.edits) {
      EXPECT_EQ(h->edit_row(), r0);
      EXPECT_EQ(h->edit_field()->text(), "radix d");
    }
    incell_set_editing(e, false);
  }
  // A drag still selects.
  h->user_press_release(r1, 0, 0, 7);
  EXPECT_TRUE(h->cell_selected(r1, 0));
  EXPECT_FALSE(h->editing());
}

TEST_F(GuiInCell, ClickingElsewhereOrForbiddingDropsTheEdit) {
  start();
  kit::list_view* h = history();
  incell* e = incell_of(h);
  h->user_click(r0, 0);
  ASSERT_TRUE(h->editing());
  h->edit_field()->set_text("radix b");
  // Another cell: the first edit ends unstored, the new one begins.
  h->user_click(r1, 0);
  EXPECT_TRUE(h->editing());
  EXPECT_EQ(h->edit_row(), r1);
  EXPECT_EQ(h->edit_field()->text(), "radix h");
  EXPECT_EQ(h->cell(r0, 0), "radix d");
  // Forbidding ends it unstored; a click then edits nothing.
  h->edit_field()->set_text("radix b");
  incell_set_editable(e, false);
  EXPECT_FALSE(h->editing());
  h->user_click(r0, 0);
  EXPECT_FALSE(h->editing());
  incell_set_editable(e, true);
  h->user_click(r0, 0);
  EXPECT_TRUE(h->editing());
  // Escape drops it; nothing ran.
  h->edit_field()->key_escape();
  EXPECT_FALSE(h->editing());
  EXPECT_EQ(std::string(gui_history_entry(0)), "radix h");
  EXPECT_FALSE(has(session(), "radix b"));
}

// The field comes up under the pointer with the first click of a double
// click: the second lands on it and is the list's.
TEST_F(GuiInCell, DoubleClickStaysTheLists) {
  start();
  kit::list_view* h = history();
  std::vector<std::pair<int, int>> doubles;
  h->on_double_click = [&](kit::list_view*, int row, int col) { doubles.push_back({row, col}); };
  h->user_double_click(r1, 0);
  ASSERT_EQ(doubles.size(), 1u);
  EXPECT_EQ(doubles[0], std::make_pair(r1, 0));
  EXPECT_FALSE(h->editing());
  // Once the user typed, a double click in the field is the field's.
  h->user_click(r1, 0);
  ASSERT_TRUE(h->editing());
  h->edit_field()->type("x");
  h->user_double_click(r1, 0);
  EXPECT_EQ(doubles.size(), 1u);
  EXPECT_TRUE(h->editing());
  h->on_double_click = nullptr;
}

}  // namespace
}  // namespace gui_test
