// The Assembly window over fxrun on the emulated chip: rows that follow the
// program counter and keep their range while it stays inside, the colours
// of the program-counter and breakpoint rows, the double-click cycle of a
// row's breakpoint, instructions edited in place, the scroll bar and the
// "Scroll to" field, and the end of the memory block. Expected rows come
// from fxrun's code (tools/cld_fixture.cpp): main at p:$4d, both at $47.
#include "code_env.h"

namespace gui_test {
namespace {

class GuiAssembly : public CodeTest {
 protected:
  kit::dialog* dlg() { return window(WIN_ASM, 0); }
  kit::list_view* list() { return dlg()->get<kit::list_view>("Asm_List"); }
  // A row's four cells joined with "|".
  std::string row(int r) {
    kit::list_view* l = list();
    return l->cell(r, 0) + "|" + l->cell(r, 1) + "|" + l->cell(r, 2) + "|" + l->cell(r, 3);
  }
  // The colour a row is drawn in: 'r' red, 'b' blue, 'm' magenta, '-' the
  // list's own.
  char colour(int r) {
    kit::list_view* l = list();
    auto c = l->on_cell_color(l, r, 2);
    if (!c.valid) return '-';
    return c.c == kit::red ? 'r' : c.c == kit::blue ? 'b' : c.c == kit::magenta ? 'm' : '?';
  }
  std::string colours() {
    std::string s;
    for (int r = 0; r < list()->rows(); r++) s += colour(r);
    return s;
  }
  // Edits an instruction cell: a click, the text, Return.
  void edit(int r, const std::string& text) {
    list()->user_click(r, 2);
    ASSERT_TRUE(list()->editing());
    list()->edit_field()->set_text("");
    list()->edit_field()->type(text);
    list()->edit_field()->key_return();
  }
};

TEST_F(GuiAssembly, FollowsThePcAndKeepsItsRowsWhileThePcStaysInside) {
  start_fixture();
  run("change pc $4d");
  type("wasm");
  ASSERT_NE(dlg(), nullptr);
  EXPECT_EQ(dlg()->title(), "Dv00 Assembly");
  int rows = list()->rows();
  ASSERT_GE(rows, 8);
  EXPECT_EQ(row(0), "004d|   Fmain     |move r0,x:(r6)+|");
  EXPECT_EQ(row(1), "004e|   Fmain+0001|jsr <$47| ; p:Fboth");
  EXPECT_EQ(row(3), "0050|   Fmain+0003|move x:<$20,r1| ; x:Fa");
  EXPECT_EQ(row(5), "0052|   Fmain+0005|rts|");
  EXPECT_EQ(colours(), "r" + std::string(size_t(rows - 1), '-'));
  // One instruction on: the same rows, the red row one down.
  run("step");
  EXPECT_EQ(row(0), "004d|   Fmain     |move r0,x:(r6)+|");
  EXPECT_EQ(colours(), "-r" + std::string(size_t(rows - 2), '-'));
  // Into both, below the rows shown: they start again at the pc.
  run("step");
  EXPECT_EQ(row(0), "0047|   Fboth     |move r0,x:(r6)+|");
  EXPECT_EQ(row(6), "004d|   Fmain     |move r0,x:(r6)+|");
  EXPECT_EQ(colour(0), 'r');
  EXPECT_EQ(dlg()->get<kit::scroll_bar>("Asm_Scroll")->value(), 0x47);
  // The core's assembly view shares the position.
  EXPECT_EQ(cur_state->view_address, 0x47u);
  EXPECT_TRUE(notices().empty());
}

TEST_F(GuiAssembly, DoubleClicksSetDisableAndRemoveARowsBreakpoint) {
  start_fixture();
  run("change pc $4d");
  type("wasm");
  list()->user_double_click(2, 0);
  EXPECT_EQ(last_logged(), "break al p:$004f");
  EXPECT_EQ(colour(2), 'b');
  list()->user_double_click(2, 1);
  EXPECT_EQ(last_logged(), "break #`1 d");
  EXPECT_EQ(colour(2), 'm');
  list()->user_double_click(2, 0);
  EXPECT_EQ(last_logged(), "break #`1 off");
  EXPECT_EQ(colour(2), '-');
  EXPECT_EQ(breaks(0), std::vector<uint32_t>{});
  // The instruction and address columns compose nothing.
  size_t before = logged().size();
  list()->user_double_click(2, 2);
  list()->user_double_click(2, 3);
  EXPECT_EQ(logged().size(), before);
  // The breakpoint stops the program there.
  list()->user_double_click(3, 0);
  run("go");
  EXPECT_EQ(cur_inst->pc, 0x50u);
  EXPECT_EQ(colour(3), 'r');
}

TEST_F(GuiAssembly, AnEditedInstructionIsAssembledAndTheEditMovesOn) {
  start_fixture();
  run("change pc $4d");
  type("wasm");
  edit(3, "nop");
  EXPECT_EQ(last_logged(), "asm p:$0050 nop");
  EXPECT_EQ(row(3), "0050|   Fmain+0003|nop|");
  EXPECT_TRUE(list()->editing());
  EXPECT_EQ(list()->edit_row(), 4);
  EXPECT_EQ(list()->edit_col(), 2);
  EXPECT_EQ(list()->edit_field()->text(), "move x:(r6)-,r0");
  // Return again assembles the next row.
  list()->edit_field()->set_text("");
  list()->edit_field()->type("rts");
  list()->edit_field()->key_return();
  EXPECT_EQ(last_logged(), "asm p:$0051 rts");
  EXPECT_EQ(list()->edit_row(), 5);
  // The last row shown: the view moves on by one address, the edit stays
  // on the last row.
  int last = list()->rows() - 1;
  std::string next = list()->cell(last, 0);
  list()->end_edit();
  edit(last, "nop");
  EXPECT_EQ(last_logged(), "asm p:$" + next + " nop");
  EXPECT_EQ(list()->cell(0, 0), "004e");
  EXPECT_EQ(list()->cell(last - 1, 0), next);
  EXPECT_EQ(dlg()->get<kit::scroll_bar>("Asm_Scroll")->value(), 0x4e);
  EXPECT_TRUE(list()->editing());
  EXPECT_EQ(list()->edit_row(), last);
  // A line the check refuses runs nothing and says why; the row stays.
  size_t before = logged().size();
  list()->end_edit();
  edit(1, "move");
  EXPECT_EQ(logged().size(), before);
  EXPECT_EQ(notices(), std::vector<std::string>{"Not enough fields specified for instruction"});
  EXPECT_EQ(list()->cell(1, 2), "jsr <$40");
  // Only instruction cells of rows with an address are edited.
  list()->end_edit();
  list()->user_click(1, 0);
  EXPECT_FALSE(list()->editing());
}

TEST_F(GuiAssembly, ScrollingAndScrollToStopAtTheEndOfTheBlock) {
  start_fixture();
  run("change pc $4d");
  type("wasm");
  kit::scroll_bar* bar = dlg()->get<kit::scroll_bar>("Asm_Scroll");
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->maximum(), 0xffff);
  bar->user_move(0x80);
  EXPECT_EQ(row(0), "0080|   Fpick     |move r0,x:(r6)+|");
  EXPECT_EQ(colours().find('r'), std::string::npos);
  // "Scroll to" takes an address as go reads it; the field empties.
  kit::field* to = dlg()->get<kit::field>("Scroll_To");
  to->type("$fffa");
  to->key_return();
  EXPECT_EQ(to->text(), "");
  EXPECT_EQ(bar->value(), 0xfffa);
  // The rows stop at the block's last address.
  EXPECT_EQ(row(0), "fffa|             |nop|");
  EXPECT_EQ(row(5), "ffff|             |nop|");
  EXPECT_EQ(row(6), "|||");
  EXPECT_EQ(cur_state->view_end, 0xffffu);
  // What go would refuse moves nothing.
  to->type("zz");
  to->key_return();
  EXPECT_EQ(to->text(), "zz");
  EXPECT_EQ(row(0), "fffa|             |nop|");
  EXPECT_EQ(last_logged(), "wasm");
  // The pc moved: the rows follow it again.
  run("step");
  EXPECT_EQ(row(0), "004e|   Fmain+0001|jsr <$47| ; p:Fboth");
  type("wasm off");
  EXPECT_EQ(window(WIN_ASM), nullptr);
  type("wasm off");
  EXPECT_EQ(notices(), std::vector<std::string>{"Window not found"});
}

TEST_F(GuiAssembly, ClosingOneDevicesWindowLeavesAnothersColours) {
  start_fixture();
  run("change pc $4d");
  type("wasm dv0,1");
  view_window* other = win_find(WIN_ASM, 1);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->dialog->title(), "Dv01 Assembly");
  auto* l1 = other->dialog->get<kit::list_view>("Asm_List");
  ASSERT_GT(l1->rows(), 0);
  EXPECT_EQ(l1->cell(0, 0), "0000");
  EXPECT_TRUE(l1->on_cell_color(l1, 0, 0).valid);
  type("wasm off");
  EXPECT_EQ(window(WIN_ASM, 0), nullptr);
  type("device dv1");
  type("step");
  ASSERT_TRUE(until([] { return !dbg_state_table[1]->running; }));
  auto c = l1->on_cell_color(l1, 1, 0);
  EXPECT_TRUE(c.valid && c.c == kit::red);
  EXPECT_EQ(l1->cell(1, 0), "0001");
}

}  // namespace
}  // namespace gui_test
