// The Calls window over fxrun on the emulated chip: the frames of a nested
// call innermost first, the frame command a double click composes, rows
// left alone while the device runs.
#include "code_env.h"

namespace gui_test {
namespace {

class GuiCalls : public CodeTest {
 protected:
  kit::list_view* list() { return window(WIN_CALLS, 0)->get<kit::list_view>("Calls_List"); }
  std::vector<std::string> rows() {
    std::vector<std::string> v;
    for (int r = 0; r < list()->rows(); r++) v.push_back(list()->cell(r, 0));
    return v;
  }
};

TEST_F(GuiCalls, ShowsTheFramesOfANestedCallInnermostFirst) {
  start_fixture();
  run("change pc $4d");
  type("wcalls");
  EXPECT_EQ(window(WIN_CALLS, 0)->title(), "Dv00 Calls");
  EXPECT_EQ(rows(), std::vector<std::string>{"#0  p:0x4d in main ()"});
  // deep called from main, calling itself twice: its third flag is set.
  type("change pc $87 r0 $2000 r6 $2000 r1 $1000 sp 1 ssh $4f");
  type("change x:$1002 1");
  run("go");
  const std::vector<std::string> nested = {"#0  p:0x8e in deep ()", "#1  p:0x8d in deep ()",
                                           "#2  p:0x8d in deep ()", "#3  p:0x4f in main ()"};
  EXPECT_EQ(rows(), nested);
  EXPECT_GE(list()->column_width(0), 500);
  // A double click selects that frame; the rows stay, the views follow it.
  type("wsource");
  list()->user_double_click(3, 0);
  EXPECT_EQ(last_logged(), "frame #`3");
  EXPECT_EQ(cdb_frame_selected(), cdb_frame_last());
  EXPECT_EQ(rows(), nested);
  kit::canvas* src = window(WIN_SOURCE, 0)->get<kit::canvas>("Source_Text");
  std::vector<std::string> red;
  for (const painted& p : paint(src))
    if (p.fg == kit::red) red.push_back(p.text);
  EXPECT_EQ(red, std::vector<std::string>{"    16     set();"});
  // A step: the list is built again from the new innermost frame.
  run("step");
  EXPECT_EQ(rows()[0].substr(0, 4), "#0  ");
  EXPECT_NE(rows()[0], nested[0]);
  EXPECT_EQ(notices(), std::vector<std::string>{"Stopped at debug instruction in user program"});
}

TEST_F(GuiCalls, RowsStayWhileTheDeviceRunsAndNothingStaysSelectedWhileBusy) {
  start_fixture();
  // main jumps to $a0, which jumps to itself: the program runs until it
  // is stopped.
  type("change p:$a0 $0c00a0 p:$4d $0c00a0");
  run("change pc $4d");
  type("wcalls");
  ASSERT_EQ(rows(), std::vector<std::string>{"#0  p:0x4d in main ()"});
  type("go");
  ASSERT_TRUE(dbg_state_table[0]->running);
  view_window* w = win_find(WIN_CALLS, 0);
  w->update(w->dialog, 0);
  EXPECT_EQ(rows(), std::vector<std::string>{"#0  p:0x4d in main ()"});
  EXPECT_FALSE(w->dialog->sensitive());
  list()->select_cell(0, 0);
  EXPECT_FALSE(list()->cell_selected(0, 0));
  // The palette's Stop: the Command window takes no line while it runs.
  kit::command_issue("Palette_Stop");
  ASSERT_TRUE(until([] { return !dbg_state_table[0]->running; }));
  EXPECT_TRUE(w->dialog->sensitive());
  EXPECT_EQ(rows(), std::vector<std::string>{"#0  p:0xa0 in ??? ()"});
  list()->select_cell(0, 0);
  EXPECT_TRUE(list()->cell_selected(0, 0));
  type("wcalls off");
  EXPECT_EQ(window(WIN_CALLS), nullptr);
  type("wcalls off");
  EXPECT_EQ(notices(), std::vector<std::string>{"Window not found"});
}

}  // namespace
}  // namespace gui_test
