// simulator-gui's run and reset dialogs: the lines Until, Next, Trace and
// Step compose (the "h" option, cycles), stepping by clock cycles as the
// console's transcript of it shows, the reset of the device in an operating
// mode kept for the next opening, and Go's start and stop parts.
#include "dlg_sim_env.h"

namespace simgui_test {
namespace {

class SimRunDialogs : public SimDialogTest {
 protected:
  // Sets the count dialog's items, presses Ok and lets the run end.
  void count_run(const char* selector, const char* name, int count, const char* unit, bool halt) {
    kit::dialog* d = open(selector, name);
    ASSERT_NE(d, nullptr);
    d->get<kit::field>("Count")->set_int(count);
    d->get<kit::toggle>(std::string("Increment/") + unit)->set_on(true);
    d->get<kit::toggle>("Halt")->set_on(halt);
    press(d, "Ok");
    EXPECT_EQ(shown(name), nullptr) << name;
    ASSERT_TRUE(until_stopped());
  }
  static uint32_t cyc() { return device_inst_table[0]->cyc; }
  static uint32_t pc() { return device_inst_table[0]->pc; }
};

// The console's transcript of the same steps on a fresh 81011 (nops from
// p:$0): step 1 cy ends at pc 1 after 6 cycles, trace 3 cy at pc 3 and
// cycle $a, step 4 cy h at pc 5 and cycle $e, trace 2 in at pc 7.
TEST_F(SimRunDialogs, StepAndTraceCountCyclesAsTheConsoleDoes) {
  start_logged();
  size_t logged = command_log().size();
  count_run("M_Exec_Step", "Step", 1, "Cycles", false);
  EXPECT_EQ(pc(), 1u);
  EXPECT_EQ(cyc(), 6u);
  count_run("M_Exec_Trace", "Trace", 3, "Cycles", false);
  EXPECT_EQ(pc(), 3u);
  EXPECT_EQ(cyc(), 0xau);
  count_run("M_Exec_Step", "Step", 4, "Cycles", true);
  EXPECT_EQ(pc(), 5u);
  EXPECT_EQ(cyc(), 0xeu);
  count_run("M_Exec_Trace", "Trace", 2, "Instructions", false);
  EXPECT_EQ(pc(), 7u);
  // The count goes without the decimal mark: 10 is sixteen instructions
  // in the default hexadecimal radix.
  count_run("M_Exec_Next", "Next", 10, "Instructions", true);
  EXPECT_EQ(pc(), 7u + 16u);
  EXPECT_EQ(log_from(logged), (std::vector<std::string>{"step 1 cy ", "trace 3 cy ", "step 4 cy h",
                                                        "trace 2 in ", "next 10 in h"}));
  EXPECT_EQ(notices(), std::vector<std::string>{});
}

TEST_F(SimRunDialogs, CountDialogsPresetLinesWhenTheDeviceShowsSource) {
  start();
  for (const char* name : {"Next", "Trace", "Step"}) {
    std::string selector = std::string("M_Exec_") + name;
    for (int view : {2, 0}) {
      cur_state->view_mode = view;
      kit::dialog* d = open(selector.c_str(), name);
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->get<kit::toggle>("Increment/Lines")->on(), view == 2) << name;
      EXPECT_EQ(d->get<kit::toggle>("Increment/Instructions")->on(), view != 2) << name;
      if (auto* cy = d->find("Increment/Cycles")) {
        EXPECT_FALSE(static_cast<kit::toggle*>(cy)->on());
      }
      press(d, "Cancel");
    }
  }
  cur_state->view_mode = 0;
}

TEST_F(SimRunDialogs, UntilComposesItsAddressAndHalt) {
  start_logged();
  load_fir();
  size_t logged = command_log().size();
  kit::dialog* d = open("M_Exec_Until", "Until");
  ASSERT_NE(d, nullptr);
  d->get<kit::field>("Address")->set_text("p:$44");
  d->get<kit::toggle>("Halt")->set_on(true);
  press(d, "Ok");
  ASSERT_TRUE(until_stopped());
  EXPECT_EQ(pc(), 0x44u);
  // Until has no fill: the next opening starts from the layout.
  d = open("M_Exec_Until", "Until");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->get<kit::field>("Address")->text(), "");
  EXPECT_FALSE(d->get<kit::toggle>("Halt")->on());
  // No address: the check refuses it, the dialog stays.
  press(d, "Ok");
  EXPECT_EQ(shown("Until"), d);
  EXPECT_EQ(notices().size(), 1u);
  press(d, "Cancel");
  EXPECT_EQ(log_from(logged), std::vector<std::string>{"until p:$44 h"});
}

// The console's transcript: reset d m2 starts again at $e000, m0 at $0,
// both with the counters at 0.
TEST_F(SimRunDialogs, ResetKeepsItsModeForTheNextOpening) {
  start_logged();
  size_t logged = command_log().size();
  type("step 3");
  ASSERT_TRUE(until_stopped());
  kit::dialog* d = open("M_Exec_Reset_Dev", "Reset");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->get<kit::choice>("Mode")->index(), 0);  // at program start
  d->get<kit::choice>("Mode")->set_index(2);
  press(d, "Ok");
  EXPECT_EQ(shown("Reset"), nullptr);
  EXPECT_EQ(pc(), 0xe000u);
  EXPECT_EQ(cyc(), 0u);
  d = open("M_Exec_Reset_Dev", "Reset");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->get<kit::choice>("Mode")->index(), 2);
  d->get<kit::choice>("Mode")->set_index(0);
  press(d, "Apply");
  EXPECT_EQ(pc(), 0u);
  press(d, "Cancel");
  d = open("M_Exec_Reset_Dev", "Reset");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->get<kit::choice>("Mode")->index(), 0);
  d->get<kit::choice>("Mode")->set_index(8);
  press(d, "Apply");
  press(d, "Cancel");
  EXPECT_EQ(log_from(logged),
            (std::vector<std::string>{"step 3", "reset d m2", "reset d m0", "reset d m8"}));
}

TEST_F(SimRunDialogs, GoWithoutEnabledBreakpointsHasNoStopPart) {
  start_logged();
  load_fir();
  type("break #1 p:$60");
  type("break #1 d");
  size_t logged = command_log().size();
  kit::dialog* d = open("M_Exec_Go", "Go");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(rows(d, "To/Break_Num"), std::vector<std::string>{});
  EXPECT_FALSE(enabled(d, "Go_Break"));
  // From an address, none given: the current pc.
  EXPECT_TRUE(enabled(d, "From/Address"));
  press(d, "Ok");
  ASSERT_TRUE(until_stopped());
  EXPECT_EQ(pc(), 0x50u);  // the program's end
  EXPECT_EQ(log_from(logged), std::vector<std::string>{"go "});
}

// Breakpoint rows carry the decimal mark; the hit count does not: 10 is
// the sixteenth write to the output buffer in the default hexadecimal
// radix, so y:$8f holds its output (the console's transcript: $0b4db4) and
// y:$90 is not written yet.
TEST_F(SimRunDialogs, GoStopsAtTheChosenOccurrence) {
  start_logged();
  load_fir();
  type("break #1 p:$60");
  type("break #2 p:$61");
  type("break #2 d");
  type("break #3 w y:$80..$9f");
  size_t logged = command_log().size();
  kit::dialog* d = open("M_Exec_Go", "Go");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(rows(d, "To/Break_Num"), (std::vector<std::string>{"#`1", "#`3"}));
  EXPECT_FALSE(enabled(d, "To"));
  d->get<kit::toggle>("Go_Break")->set_on(true);
  EXPECT_TRUE(enabled(d, "To"));
  d->get<kit::toggle>("From/Go_From/Reset")->set_on(true);
  EXPECT_FALSE(enabled(d, "From/Address"));
  EXPECT_FALSE(enabled(d, "From/Address_Lab"));
  d->get<kit::toggle>("From/Go_From/Location")->set_on(true);
  EXPECT_TRUE(enabled(d, "From/Address_Lab"));
  d->get<kit::field>("From/Address")->set_text("$40");
  pick(d, "To/Break_Num", "#`3");
  d->get<kit::field>("To/Count")->set_int(10);
  press(d, "Ok");
  ASSERT_TRUE(until_stopped());
  type("display y:$8f..$90");
  EXPECT_TRUE(has(session(), "y:$008f=        $0b4db4\ny:$0090=        $000000")) << session();
  EXPECT_EQ(log_from(logged), (std::vector<std::string>{"go $40 #`3 :10", "display y:$8f..$90"}));
}

}  // namespace
}  // namespace simgui_test
