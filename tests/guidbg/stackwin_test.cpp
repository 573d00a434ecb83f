// The Stack window after nested calls of a real program: the levels in
// use in red, level 0 zero, the stack pointer as it was, and the lines of
// an overflow or underflow at every refresh while it lasts.
#include "data_env.h"
#include "model/regs.h"
#include "zelt/emu_board.h"

namespace gui_test {
namespace {

class GuiStack : public GuiDataTest {};

TEST_F(GuiStack, NestedCallsFillTheLevels) {
  start();
  // calls.lod: $40 calls $50, which calls $58, which calls $60; each adds
  // one to r0; $61 is a debug stop three calls deep.
  load("calls");
  type("change pc $40 sp 0");
  type("wstack");
  kit::dialog* d = window(WIN_STACK, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->title(), "Dv00 Stack");
  go_to_stop();
  kit::list_view* lv = d->get<kit::list_view>("Stack_List");
  ASSERT_EQ(lv->rows(), 16);
  EXPECT_EQ(row(lv, 0), (std::vector<std::string>{" 15", "$00000000", "$00000000"}));
  // Each level holds the return address of its call and the status word.
  EXPECT_EQ(row(lv, 12)[0], "  3");
  EXPECT_EQ(row(lv, 12)[1], "$0000005a");
  EXPECT_EQ(row(lv, 13)[1], "$00000052");
  EXPECT_EQ(row(lv, 14)[1], "$00000042");
  EXPECT_EQ(row(lv, 15), (std::vector<std::string>{"  0", "$00000000", "$00000000"}));
  // Levels 3 to 0 are red, the others are not.
  for (int r = 0; r < 16; r++)
    for (int c = 0; c < 3; c++) EXPECT_EQ(red(lv, r, c), r >= 12) << r << "," << c;
  // The walk over the levels writes sp but marks nothing changed.
  dev_make_current(0);
  dev_clear_change_marks();
  fe_data_changed(0, 0);
  for (const char* name : {"sp", "ssh", "ssl"}) {
    int g, r;
    ASSERT_TRUE(dev_reg_find(0, name, &g, &r));
    EXPECT_FALSE(cur_state->group_marks_[g].row_flags[r] & RF_CHANGED) << name;
  }
  // It leaves sp as it was.
  type("display sp ssh");
  EXPECT_TRUE(has(session(), " ssh=  $005a") && has(session(), "sp=    $03")) << session();
  EXPECT_FALSE(has(session(), "STACK POINTER"));
  // Nothing stays selected, nothing is edited.
  lv->user_click(12, 1);
  EXPECT_FALSE(lv->editing());
  EXPECT_TRUE(lv->selected_cells().empty());
}

TEST_F(GuiStack, OverflowAndUnderflowAreToldAtEveryRefresh) {
  start();
  type("wstack");
  type("change sp $13");
  std::string over = "  STACK POINTER INDICATES STACK OVERFLOW ERROR  \n";
  EXPECT_TRUE(has(session(), "change sp $13\n" + over)) << session();
  type("display off");
  EXPECT_TRUE(has(session(), "display off\n" + over)) << session();
  type("change sp $22");
  EXPECT_TRUE(has(session(), "change sp $22\n  STACK POINTER INDICATES STACK UNDERFLOW ERROR  \n"))
      << session();
  // The flags stay in sp: the window wrote back what it found.
  kit::list_view* lv = list(WIN_STACK, 0, -1, "Stack_List");
  EXPECT_TRUE(red(lv, 13, 0));
  EXPECT_FALSE(red(lv, 12, 0));
  type("change sp 0");
  EXPECT_FALSE(has(ring(1)[0], "STACK"));
  type("wstack off");
  EXPECT_EQ(window(WIN_STACK, 0), nullptr);
}

// A transfer of the walk fails: "Error reading stack", and sp is still
// written back, so the target's stack pointer is never left changed.
TEST_F(GuiStack, FailedReadStillWritesTheStackPointerBack) {
  start();
  load("calls");
  type("change pc $40 sp 0");
  go_to_stop();
  type("wstack");
  // The second level's transfers: the walk stops there.
  zelt::emu_board_refuse_frame(0, 5);
  fe_data_changed(0, 0);
  EXPECT_TRUE(has(session(), "Error reading stack")) << session();
  type("display sp");
  EXPECT_TRUE(has(ring(3)[1], "sp=    $03")) << session();
  // The rows written before the failure stay.
  kit::list_view* lv = list(WIN_STACK, 0, -1, "Stack_List");
  EXPECT_EQ(row(lv, 0)[0], " 15");
}

}  // namespace
}  // namespace gui_test
