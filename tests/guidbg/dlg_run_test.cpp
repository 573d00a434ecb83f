// The run dialogs: the lines they compose, the walk over the chosen
// devices, the unit preselected by what the device shows, the stop at a
// breakpoint's occurrence, the wait box's two ends, the decimal mark
// against the default input radix, and the menus while a target runs.
#include "dlg_env.h"

namespace gui_test {
namespace {

class GuiRunDialogs : public DialogTest {
 protected:
  // The loop program at $40 with breakpoints 1 (disabled) and 2 at its
  // loop: every run stops there.
  void loop_with_breakpoints() {
    copy_loop_program(dir);
    type("load loop");
    type("change pc $40");
    type("break #1 al p:$42");
    type("break #1 d");
    type("break #2 al p:$43");
  }

  bool all_stopped() {
    for (int n = 0; n < DEV_LIMIT; n++)
      if (dbg_state_table[n] && dbg_state_table[n]->running) return false;
    return true;
  }

  kit::dialog* wait_box() {
    for (kit::dialog* d : kit::windows())
      if (d->alive() && kit::notice_text(d) == "Wait command: Press Cancel to continue") return d;
    return nullptr;
  }
};

struct run_case {
  const char* what;
  void (*show)();
  const char* dialog;
  std::function<void(kit::dialog*)> set;
  const char* line;
};

void choose(kit::dialog* d, std::initializer_list<int> devices) {
  auto* l = d->get<kit::list>("Device/Devices");
  l->clear_selection();
  for (int n : devices) l->select(n);
}

TEST_F(GuiRunDialogs, RunDialogsComposeTheirLines) {
  const run_case cases[] = {
      {"until", dlg_until_zelt_show, "Until_ZELT",
       [](kit::dialog* d) { d->get<kit::field>("Address")->set_text("p:$43"); }, "until p:$43"},
      {"finish", dlg_finish_zelt_show, "Finish_ZELT", [](kit::dialog*) {}, "finish"},
      {"next lines", dlg_next_zelt_show, "Next_ZELT",
       [](kit::dialog* d) {
         d->get<kit::field>("Count")->set_int(3);
         d->get<kit::toggle>("Increment/Lines")->set_on(true);
       },
       "next 3 li"},
      {"trace", dlg_trace_zelt_show, "Trace_ZELT",
       [](kit::dialog* d) { d->get<kit::field>("Count")->set_int(1); }, "trace 1 in"},
      {"step, no unit", dlg_step_zelt_show, "Step_ZELT",
       [](kit::dialog* d) {
         d->get<kit::field>("Count")->set_int(4);
         d->get<kit::choice>("Increment")->set_index(-1);
       },
       "step 4 "},
      {"go from the pc", dlg_go_zelt_show, "Go_ZELT", [](kit::dialog*) {}, "go "},
      {"go from an address", dlg_go_zelt_show, "Go_ZELT",
       [](kit::dialog* d) { d->get<kit::field>("From/Address")->set_text("$40"); }, "go $40"},
      {"go from reset to an occurrence", dlg_go_zelt_show, "Go_ZELT",
       [](kit::dialog* d) {
         d->get<kit::toggle>("From/Go_From/Reset")->set_on(true);
         d->get<kit::toggle>("Go_Break")->set_on(true);
         d->get<kit::list>("To/Break_Num")->select(0);
         d->get<kit::field>("To/Count")->set_int(3);
       },
       "go r #`2 :`3"},
      {"go from an address to a breakpoint", dlg_go_zelt_show, "Go_ZELT",
       [](kit::dialog* d) {
         d->get<kit::field>("From/Address")->set_text("$40");
         d->get<kit::toggle>("Go_Break")->set_on(true);
       },
       "go $40 #`2 :`1"},
      {"go from reset, no stop", dlg_go_zelt_show, "Go_ZELT",
       [](kit::dialog* d) {
         d->get<kit::toggle>("From/Go_From/Reset")->set_on(true);
         d->get<kit::field>("To/Count")->set_int(3);
       },
       "go r"},
  };
  start();
  loop_with_breakpoints();
  type("log c cmds");
  for (const run_case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t logged = log().size();
    c.show();
    kit::dialog* d = shown(c.dialog);
    ASSERT_NE(d, nullptr);
    c.set(d);
    press(d, "Ok");
    EXPECT_EQ(log_from(logged), std::vector<std::string>{c.line});
    EXPECT_EQ(shown(c.dialog), nullptr);
    stop_running();
    ASSERT_TRUE(all_stopped());
    type("change pc $40");
  }
}

// The case: two instructions on two chosen devices, one line per
// device, device 0 current afterwards.
TEST_F(GuiRunDialogs, StepOnTwoChosenDevices) {
  start();
  type("device dv1");
  type("change pc $10");
  type("device dv0");
  type("change pc $20");
  type("log c cmds");
  dlg_step_zelt_show();
  kit::dialog* d = shown("Step_ZELT");
  ASSERT_NE(d, nullptr);
  auto* devices = d->get<kit::list>("Device/Devices");
  ASSERT_EQ(devices->count(), DEV_LIMIT);
  EXPECT_EQ(devices->text(0), "Dv0");
  EXPECT_EQ(devices->text(7), "Dv7");
  choose(d, {0, 1});
  d->get<kit::field>("Count")->set_int(2);
  d->get<kit::toggle>("Increment/Instructions")->set_on(true);
  press(d, "Apply");
  ASSERT_TRUE(until([this] { return all_stopped(); }));
  EXPECT_EQ(log(), (std::vector<std::string>{"step 2 in", "step 2 in"}));
  EXPECT_EQ(cur_device, 0);
  EXPECT_EQ(device_inst_table[0]->pc, 0x22u);
  EXPECT_EQ(device_inst_table[1]->pc, 0x12u);
  EXPECT_TRUE(notices().empty());
  EXPECT_EQ(shown("Step_ZELT"), d);
}

// A refused line is reported once and tried on no later device; the
// device current before stays current.
TEST_F(GuiRunDialogs, RefusedLineEndsTheWalk) {
  start_logged();
  type("device dv3");
  size_t logged = log().size();
  dlg_until_zelt_show();
  kit::dialog* d = shown("Until_ZELT");
  ASSERT_NE(d, nullptr);
  choose(d, {1, 2});
  d->get<kit::field>("Address")->set_text("p:$10 p:$20");
  press(d, "Ok");
  EXPECT_EQ(notices().size(), 1u);
  EXPECT_EQ(log_from(logged), std::vector<std::string>{});
  EXPECT_EQ(cur_device, 3);
  EXPECT_FALSE(dev_defined(2));
  EXPECT_EQ(shown("Until_ZELT"), d);
}

// Lines when the device shows source lines, instructions otherwise.
TEST_F(GuiRunDialogs, UnitFollowsWhatTheDeviceShows) {
  start();
  auto unit = [](void (*show)(), const char* name) {
    show();
    kit::dialog* d = shown(name);
    std::string u = d->get<kit::toggle>("Increment/Lines")->on() ? "lines" : "instructions";
    press(d, "Cancel");
    return u;
  };
  EXPECT_EQ(unit(dlg_step_zelt_show, "Step_ZELT"), "instructions");
  cur_state->view_mode = 2;
  EXPECT_EQ(unit(dlg_next_zelt_show, "Next_ZELT"), "lines");
  cur_state->view_mode = 1;
  EXPECT_EQ(unit(dlg_trace_zelt_show, "Trace_ZELT"), "instructions");
  cur_state->view_mode = 0;
  type("wsource");
  ASSERT_NE(window(WIN_SOURCE, 0), nullptr);
  EXPECT_EQ(unit(dlg_step_zelt_show, "Step_ZELT"), "lines");
}

// Enabled breakpoints are the stops offered; without one, the stop part
// cannot be chosen and the line has none.
TEST_F(GuiRunDialogs, GoOffersTheEnabledBreakpoints) {
  start();
  loop_with_breakpoints();
  type("break #5 al p:$41");
  dlg_go_zelt_show();
  kit::dialog* d = shown("Go_ZELT");
  auto* stops = d->get<kit::list>("To/Break_Num");
  ASSERT_EQ(stops->count(), 2);
  EXPECT_EQ(stops->text(0), "#`2");
  EXPECT_EQ(stops->text(1), "#`5");
  auto* go_break = d->get<kit::toggle>("Go_Break");
  EXPECT_TRUE(go_break->enabled());
  go_break->set_on(true);
  EXPECT_TRUE(d->item_at("To")->enabled());
  go_break->set_on(false);
  EXPECT_FALSE(d->item_at("To")->enabled());
  d->get<kit::toggle>("From/Go_From/Reset")->set_on(true);
  EXPECT_FALSE(d->item_at("From/Address")->enabled());
  EXPECT_FALSE(d->item_at("From/Address_Lab")->enabled());
  d->get<kit::toggle>("From/Go_From/Location")->set_on(true);
  EXPECT_TRUE(d->item_at("From/Address")->enabled());
  press(d, "Cancel");

  type("break off");
  type("log c cmds");
  dlg_go_zelt_show();
  d = shown("Go_ZELT");
  EXPECT_EQ(d->get<kit::list>("To/Break_Num")->count(), 0);
  go_break = d->get<kit::toggle>("Go_Break");
  EXPECT_FALSE(go_break->enabled());
  go_break->set_on(true);
  d->get<kit::field>("From/Address")->set_text("$40");
  press(d, "Apply");
  EXPECT_EQ(log(), std::vector<std::string>{"go $40"});
}

// While a target started from a dialog runs, only stopping, resetting and
// quitting stay possible; the run poll goes on while the dialog is open.
TEST_F(GuiRunDialogs, WhileGoRunsOnlyStopResetAndQuit) {
  start();
  copy_loop_program(dir);
  type("load loop");
  type("change pc $40");
  type("break #1 al p:$43");
  dlg_go_zelt_show();
  kit::dialog* d = shown("Go_ZELT");
  press(d, "Apply");
  ASSERT_TRUE(cur_state->running);
  for (const char* on : {"M_Exec_Stop", "M_Exec_Reset", "M_File_Quit", "FileMenu", "ExecuteMenu"})
    EXPECT_TRUE(menu_enabled(on)) << on;
  for (const char* off : {"M_Exec_Go", "M_Exec_Step", "M_Exec_Wait", "M_File_Macro",
                          "DisplayMenu", "WinMenu", "M_Exec_Break"})
    EXPECT_FALSE(menu_enabled(off)) << off;
  for (const char* b : {"Palette_Go", "Palette_Step", "Palette_Next", "Palette_Finish",
                        "Palette_Repeat"})
    EXPECT_FALSE(palette_enabled(b)) << b;
  for (const char* b : {"Palette_Stop", "Palette_Device", "Palette_Reset"})
    EXPECT_TRUE(palette_enabled(b)) << b;
  // The run poll sees the stop while the dialog stays open.
  ASSERT_TRUE(until([this] { return all_stopped(); }));
  EXPECT_EQ(device_inst_table[0]->pc, 0x43u);
  EXPECT_EQ(shown("Go_ZELT"), d);
  EXPECT_TRUE(menu_enabled("M_Exec_Go"));
  EXPECT_TRUE(menu_enabled("DisplayMenu"));
}

TEST_F(GuiRunDialogs, WaitBoxEndsByItsTimeOrByCancel) {
  start_logged();
  // With a count: the box closes by itself after that many seconds (of
  // the program's clock; far apart, as the steps between two posts take
  // time of their own).
  dlg_wait_show();
  kit::dialog* d = shown("Wait");
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->item_at("Count")->enabled());
  d->get<kit::field>("Count")->set_int(1000);
  press(d, "Ok");
  EXPECT_EQ(log(), std::vector<std::string>{"wait `1000"});
  ASSERT_NE(wait_box(), nullptr);
  EXPECT_EQ(gui_wait_flag, 1);
  settle(800);
  EXPECT_NE(wait_box(), nullptr);
  settle(400);
  EXPECT_EQ(wait_box(), nullptr);
  EXPECT_EQ(gui_wait_flag, 0);
  // Forever: the line is wait alone whatever Count holds; only Cancel ends it.
  dlg_wait_show();
  d = shown("Wait");
  d->get<kit::toggle>("Forever")->set_on(true);
  EXPECT_FALSE(d->item_at("Count")->enabled());
  d->get<kit::field>("Count")->set_int(7);
  press(d, "Ok");
  EXPECT_EQ(log().back(), "wait");
  settle(300);
  kit::dialog* box = wait_box();
  ASSERT_NE(box, nullptr);
  press(box, "Cancel");
  EXPECT_EQ(wait_box(), nullptr);
  EXPECT_EQ(gui_wait_flag, 0);
}

// Counts with the decimal mark are decimal in any radix; the counts of
// step, next and trace are read in the default input radix.
TEST_F(GuiRunDialogs, DecimalMarkAgainstTheDefaultRadix) {
  start();
  type("radix h");
  type("change pc 0");
  type("log c cmds");
  dlg_step_zelt_show();
  kit::dialog* s = shown("Step_ZELT");
  s->get<kit::field>("Count")->set_int(10);
  press(s, "Ok");
  ASSERT_TRUE(until([this] { return all_stopped(); }));
  EXPECT_EQ(device_inst_table[0]->pc, 16u);
  dlg_wait_show();
  kit::dialog* w = shown("Wait");
  w->get<kit::field>("Count")->set_int(1000);
  press(w, "Ok");
  settle(800);
  EXPECT_NE(wait_box(), nullptr);
  settle(400);  // 4096 seconds in hexadecimal
  EXPECT_EQ(wait_box(), nullptr);
  EXPECT_EQ(log(), (std::vector<std::string>{"step 10 in", "wait `1000"}));
}

TEST_F(GuiRunDialogs, FrameDialogsComposeUpAndDown) {
  start_logged();
  dlg_up_show();
  kit::dialog* u = shown("Up");
  u->get<kit::field>("Count")->set_int(2);
  press(u, "Apply");
  dlg_down_show();
  kit::dialog* d = shown("Down");
  d->get<kit::field>("Count")->set_int(12);
  press(d, "Apply");
  EXPECT_EQ(log(), (std::vector<std::string>{"up `2", "down `12"}));
}

TEST_F(GuiRunDialogs, MenuEntriesShowTheDialogs) {
  start();
  entries_show({{"M_Exec_Go", "Go_ZELT"},
                {"M_Exec_Step", "Step_ZELT"},
                {"M_Exec_Trace", "Trace_ZELT"},
                {"M_Exec_Next", "Next_ZELT"},
                {"M_Exec_Finish", "Finish_ZELT"},
                {"M_Exec_Until", "Until_ZELT"},
                {"M_Exec_Wait", "Wait"},
                {"M_Mod_Up", "Up"},
                {"M_Mod_Down", "Down"}});
}

}  // namespace
}  // namespace gui_test
