// The Breakpoints window: its rows (hardware, software, end of file, the
// two-condition form, the simulator's rows), its refresh after commands,
// the double click that enables or disables by the breakpoint's own flag,
// and its state while a target runs.
#include <cstdlib>
#include <cstring>

#include "core/brk.h"
#include "dlg_env.h"
#include "gui/brk_text.h"

namespace gui_test {
namespace {

class GuiBreakpointsWindow : public DialogTest {
 protected:
  kit::list_view* list(int device = 0) {
    kit::dialog* w = window(WIN_BREAKPOINTS, device);
    return w ? w->get<kit::list_view>("Breakpoint_List") : nullptr;
  }
  std::vector<std::string> rows(int device = 0) {
    std::vector<std::string> v;
    if (kit::list_view* l = list(device))
      for (int i = 0; i < l->rows(); i++) v.push_back(l->cell(i, 0));
    return v;
  }
};

TEST_F(GuiBreakpointsWindow, RowsOfTheCommandsBreakpoints) {
  start();
  write_file("data.io", "1\n");
  type("input p:$100 data");
  type("wbreakpoint");
  ASSERT_NE(window(WIN_BREAKPOINTS, 0), nullptr);
  EXPECT_EQ(window(WIN_BREAKPOINTS, 0)->title(), "Dv00 Breakpoints");
  EXPECT_EQ(rows(), std::vector<std::string>{});
  type("break #1 al p:$40");
  type("break #2 r xa x:$10..$20 t(r0==1) 3 x display r0");
  type("break #3 eof #1 n");
  type("break #4 lt p:$42 s");
  type("break #5 w ya y:$7 i2");
  type("break #4 d");
  EXPECT_EQ(rows(), (std::vector<std::string>{
                        "Break #1 al p:$40  1 h ",
                        // A second hardware breakpoint takes the port from it.
                        "Break #2 r   xa x:$10..$20 t(r0==1) 3 x display r0  disabled",
                        "Break #3 eof #1  1 n ",
                        "Break #4 lt p:$42  1 s  disabled",
                        "Break #5 w   ya y:$7  1 i2 ",
                    }));
  // The column fits the widest row.
  kit::list_view* l = list();
  kit::font f = l->get_font();
  EXPECT_EQ(l->column_width(0),
            f.text_width("Break #2 r   xa x:$10..$20 t(r0==1) 3 x display r0  disabled") +
                2 * f.char_width());
  type("break #2 off");
  EXPECT_EQ(rows().size(), 4u);
  type("break off");
  EXPECT_EQ(rows(), std::vector<std::string>{});
  // One window per device; off closes it, a second off finds none.
  type("wbreakpoint");
  EXPECT_EQ(count_shown("Breakpoints"), 1);
  type("wbreakpoint off");
  EXPECT_EQ(window(WIN_BREAKPOINTS, 0), nullptr);
  type("wbreakpoint off");
  EXPECT_EQ(notices(), std::vector<std::string>{"Window not found"});
}

// The enabled flag of the breakpoint decides, not the word disabled in its
// row: a command text may hold it.
TEST_F(GuiBreakpointsWindow, DoubleClickTogglesByTheBreakpointsFlag) {
  start();
  type("break #1 al p:$40");
  type("break #2 al p:$41 x echo disabled");
  type("break #3 al p:$42");
  type("break #3 d");
  type("wbreakpoint");
  type("log c cmds");
  kit::list_view* l = list();
  ASSERT_NE(l, nullptr);
  l->user_double_click(1, 0);
  l->user_double_click(2, 0);
  EXPECT_EQ(log(), (std::vector<std::string>{"break #`2 d", "break #`3 e"}));
  EXPECT_EQ(rows(), (std::vector<std::string>{"Break #1 al p:$40  1 h ",
                                              "Break #2 al p:$41  1 x echo disabled  disabled",
                                              "Break #3 al p:$42  1 h "}));
  l->user_double_click(1, 0);
  EXPECT_EQ(log().back(), "break #`2 e");
  EXPECT_TRUE(notices().empty());
  EXPECT_EQ(std::string(gui_error_line_text()), "");
}

// The window of device 1 acts on device 1 and leaves device 0 current.
TEST_F(GuiBreakpointsWindow, WindowOfAnotherDevice) {
  start();
  type("device dv1");
  type("break #7 al p:$40");
  type("wbreakpoint");
  type("device dv0");
  type("log c cmds");
  EXPECT_EQ(window(WIN_BREAKPOINTS, 1)->title(), "Dv01 Breakpoints");
  EXPECT_EQ(rows(1), std::vector<std::string>{"Break #7 al p:$40  1 h "});
  list(1)->user_double_click(0, 0);
  EXPECT_EQ(log(), std::vector<std::string>{"break #`7 d"});
  EXPECT_EQ(cur_device, 0);
  EXPECT_EQ(rows(1), std::vector<std::string>{"Break #7 al p:$40  1 h  disabled"});
}

// While the target runs the window is insensitive and keeps no selection.
TEST_F(GuiBreakpointsWindow, BusyWhileTheTargetRuns) {
  start();
  copy_loop_program(dir);
  type("load loop");
  type("change pc $40");
  type("break #1 al p:$50");
  type("wbreakpoint");
  kit::dialog* w = window(WIN_BREAKPOINTS, 0);
  kit::list_view* l = list();
  l->select_cell(0, 0);
  type("go");
  EXPECT_FALSE(w->sensitive());
  EXPECT_FALSE(l->cell_selected(0, 0));
  l->select_cell(0, 0);
  EXPECT_FALSE(l->cell_selected(0, 0));
  stop_running();
  EXPECT_TRUE(until([w] { return w->sensitive(); }));
  l->select_cell(0, 0);
  EXPECT_TRUE(l->cell_selected(0, 0));
}

// Records as the debug ports of other families keep them, and the
// simulator's records.
struct row_case {
  uint32_t flags;
  uint32_t type;
  int access, access2, compare1, compare2, combine;
  uint32_t start, end;
  const char* condition;
  int action;
  const char* command;
  int enabled;
  const char* row;
};

break_rec* record(const row_case& c, int number) {
  auto* b = static_cast<break_rec*>(calloc(1, sizeof(break_rec)));
  b->number = number;
  b->type = c.type;
  b->access = c.access;
  b->access2 = c.access2;
  b->compare1 = c.compare1;
  b->compare2 = c.compare2;
  b->combine = c.combine;
  b->start = c.start;
  b->end = c.end;
  snprintf(b->condition, sizeof b->condition, "%s", c.condition);
  b->action = c.action;
  snprintf(b->command, sizeof b->command, "%s", c.command);
  b->enabled = c.enabled;
  b->count = 1;
  b->eof_file = 2;
  return b;
}

TEST(GuiBreakpointsRows, HardwareRowsByCoreFlags) {
  constexpr uint32_t W = 0x10000000, TWO = 0x14000000;
  const row_case cases[] = {
      // Rule W names the kinds xab1, xab2; its y space shows as x.
      {W, 0x80400003, 2, 0, 0, 0, 0, 0x10, 0, "", 0, "", 1, "Break #1 r   xab2 x:$10  1 h "},
      {0x1000000, 0x80400002, 3, 0, 0, 0, 0, 0x10, 0x11, "", 5, "", 1,
       "Break #1 rw  xab1 x:$10..$11  1 n "},
      {0x80, 0x80400007, 1, 0, 0, 0, 0, 0x10, 0, "", 6, "", 0, "Break #1 w   ydma y:$10  1 s  disabled"},
      // The two-condition form, with one condition and with both.
      {TWO, 0x80800001, 2, 0, 3, 0, 0, 0x20, 0, "", 0, "", 1, "Break #1 r   xa >  x:$20  1 h "},
      {0x200, 0x80800002, 1, 3, 1, 0, 2, 0x20, 0x30, "a>0", 7, "go", 1,
       "Break #1 w   xa == x:$20 then rw  != x:$30 t(a>0) 1 x go "},
      // Flags of two ports: the port the break command finds first names
      // the kind and decides the form (float before the two-address bit;
      // the newer port before the extended one).
      {0x280, 0x80800003, 2, 0, 0, 0, 0, 0x20, 0x28, "", 0, "", 1, "Break #1 r   pdma x:$20..$28  1 h "},
      {0x10000200, 0x80400003, 2, 0, 0, 0, 0, 0x20, 0, "", 0, "", 1, "Break #1 r   xab2 x:$20  1 h "},
      // Software conditions by family.
      {0x80, 0x40100000 + 15, 0, 0, 0, 0, 0, 0x40, 0, "", 1, "", 1, "Break #1 fgt p:$40  1 i1 "},
      {0x1000000, 0x40100000 + 14, 0, 0, 0, 0, 0, 0x40, 0, "", 4, "", 1, "Break #1 vs p:$40  1 i4 "},
      {0x04000008, 0x40100000 + 16, 0, 0, 0, 0, 0, 0x40, 0, "", 0, "", 1, "Break #1 nn p:$40  1 h "},
      // End of file: no address, the space of the row before stays.
      {0x04000008, BRK_TYPE_EOF, 0, 0, 0, 0, 0, 0, 0, "", 0, "", 1, "Break #1 eof #2  1 h "},
  };
  for (const row_case& c : cases) {
    break_rec* b = record(c, 1);
    std::string prefix;
    EXPECT_EQ(win_break_row_hw(b, c.flags, prefix), c.row) << std::hex << c.flags;
    free(b);
  }
  // A record without a space takes the prefix of the row before.
  row_case l_space = {0, 0x80200004, 2, 0, 0, 0, 0, 0x5, 0, "", 0, "", 1, ""};
  row_case no_space = {0, 0x80000004, 2, 0, 0, 0, 0, 0x6, 0, "", 0, "", 1, ""};
  std::string prefix;
  break_rec* a = record(l_space, 1);
  break_rec* b = record(no_space, 2);
  EXPECT_EQ(win_break_row_hw(a, 0, prefix), "Break #1 r   pa l:$5  1 h ");
  EXPECT_EQ(win_break_row_hw(b, 0, prefix), "Break #2 r   pa l:$6  1 h ");
  prefix.clear();
  EXPECT_EQ(win_break_row_hw(b, 0, prefix), "Break #2 r   pa $6  1 h ");
  free(a);
  free(b);
}

TEST(GuiBreakpointsRows, SimulatorRows) {
  struct sim_case {
    uint32_t kind;
    const char* location;
    int action;
    const char* command;
    int enabled;
    const char* row;
  };
  const sim_case cases[] = {
      {0, "x:$10", 0, "", 1, "Break #3 r x:$10 h"},
      {1, "x:$10..$20", 7, "display", 1, "Break #3 rw x:$10..$20 x display"},
      {5, "r0", 5, "", 0, "Break #3 w r0 n disabled"},
      {6, "r0==$12", 0, "", 1, "Break #3 r0==$12 h"},
      {8, "p:$40", 6, "", 1, "Break #3 p:$40 s"},
      {10, "x:$5", 1, "", 1, "Break #3 drw x:$5 i1"},
      {12, "{i>2}", 0, "", 1, "Break #3 {i>2} h"},
  };
  for (const sim_case& c : cases) {
    auto* b = static_cast<break_rec*>(calloc(1, sizeof(break_rec)));
    b->number = 3;
    b->type = c.kind;
    snprintf(b->condition, sizeof b->condition, "%s", c.location);
    b->action = c.action;
    snprintf(b->command, sizeof b->command, "%s", c.command);
    b->enabled = c.enabled;
    EXPECT_EQ(win_break_row_sim(b), c.row);
    free(b);
  }
}

}  // namespace
}  // namespace gui_test
