// simulator-gui's Set_Break: the lines it composes for memory, register and
// expression breakpoints, its enabling rules, the DMA access kinds of the
// one family that has them, what the command check refuses, and a memory
// breakpoint it defines hit by the FIR program.
#include "core/brk.h"
#include "dlg_sim_env.h"

namespace simgui_test {
namespace {

class SimBreakDialog : public SimDialogTest {
 protected:
  kit::dialog* open() { return SimDialogTest::open("M_Exec_Break_Set", "Set_Break"); }
};

TEST_F(SimBreakDialog, ComposesEachTypeAndMovesToTheNextFreeNumber) {
  start_logged();
  type("break #2 p:$60");
  size_t logged = command_log().size();
  kit::dialog* d = open();
  ASSERT_NE(d, nullptr);
  auto* number = d->get<kit::field>("Number");
  EXPECT_EQ(number->int_value(), 1);
  EXPECT_EQ(rows(d, "Mem/Space").front(), "p");
  // Every fill starts on memory, with the items of that type enabled.
  EXPECT_TRUE(enabled(d, "Mem"));
  EXPECT_FALSE(enabled(d, "Reg"));
  EXPECT_FALSE(enabled(d, "Expr"));
  EXPECT_FALSE(enabled(d, "Cmd"));

  struct step {
    const char* type;
    const char* space;  // or the register
    const char* start;
    const char* end;
    int access, action;
    const char* command;
    int number_after;
  };
  const step steps[] = {
      // A single address: no "..".
      {"Memory", "x", "$10", "", 1, 0, "", 3},
      {"Memory", "y", "$80", "$83", 2, 1, "", 4},
      // Execute has no access word; the action's command text at the end.
      {"Memory", "p", "$44", "", 6, 3, "display pc", 5},
      {"Register", "r0", "", "", 0, 4, "", 6},
      // The expression type has no access word whatever Access holds; a
      // command text still in its field is left out by another action.
      {"Expression", "pc==$44", "", "", 1, 2, "display pc", 7},
  };
  for (const step& s : steps) {
    d->get<kit::toggle>(std::string("Type/") + s.type)->set_on(true);
    if (std::string(s.type) == "Memory") {
      pick(d, "Mem/Space", s.space);
      d->get<kit::field>("Mem/Start_Addr")->set_text(s.start);
      d->get<kit::field>("Mem/End_Addr")->set_text(s.end);
    } else if (std::string(s.type) == "Register") {
      pick(d, "Reg/Reg_Combo", s.space);
    } else {
      d->get<kit::field>("Expr/Expression")->set_text(s.space);
    }
    d->get<kit::choice>("Access")->set_index(s.access);
    d->get<kit::choice>("Action")->set_index(s.action);
    EXPECT_EQ(enabled(d, "Cmd"), s.action == 3);
    d->get<kit::field>("Cmd/Command_Text")->set_text(s.command);
    press(d, "Apply");
    EXPECT_EQ(number->int_value(), s.number_after) << s.type << " " << s.space;
  }
  EXPECT_EQ(log_from(logged), (std::vector<std::string>{
                                  "break #`1 w x:$10 h ",
                                  "break #`3 rw y:$80..$83 n ",
                                  "break #`4  p:$44 x display pc",
                                  "break #`5 r r0 i1 ",
                                  "break #`6  pc==$44 s ",
                              }));
  EXPECT_EQ(notices(), std::vector<std::string>{});
  // The break command took all five as the dialog meant them.
  ASSERT_EQ(cur_state->break_head->number, 1);
  int count = 0;
  for (break_rec* b = cur_state->break_head; b; b = b->next) count++;
  EXPECT_EQ(count, 6);
  press(d, "Cancel");
}

TEST_F(SimBreakDialog, TypeTogglesEnableTheirItems) {
  start();
  kit::dialog* d = open();
  ASSERT_NE(d, nullptr);
  // 81011 is not of the DMA family.
  for (const char* dma : {"Access/DMA_Read", "Access/DMA_Write", "Access/DMA_Read_Write"})
    EXPECT_FALSE(enabled(d, dma)) << dma;
  d->get<kit::toggle>("Type/Register")->set_on(true);
  EXPECT_TRUE(enabled(d, "Reg"));
  EXPECT_TRUE(enabled(d, "Access"));
  EXPECT_FALSE(enabled(d, "Access/Execute"));
  EXPECT_FALSE(enabled(d, "Mem"));
  EXPECT_FALSE(enabled(d, "Expr"));
  d->get<kit::toggle>("Type/Expression")->set_on(true);
  EXPECT_TRUE(enabled(d, "Expr"));
  EXPECT_FALSE(enabled(d, "Access"));
  EXPECT_FALSE(enabled(d, "Reg"));
  // Execute keeps the state the register type gave it.
  EXPECT_FALSE(enabled(d, "Access/Execute"));
  d->get<kit::toggle>("Type/Memory")->set_on(true);
  EXPECT_TRUE(enabled(d, "Mem"));
  EXPECT_TRUE(enabled(d, "Access"));
  EXPECT_TRUE(enabled(d, "Access/Execute"));
  EXPECT_FALSE(enabled(d, "Expr"));
  press(d, "Cancel");
}

TEST_F(SimBreakDialog, OnlyTheDmaFamilyOffersDmaAccesses) {
  start();
  with_type([](device_type& t) { t.family = 710; },
            [&] {
              kit::dialog* d = open();
              ASSERT_NE(d, nullptr);
              EXPECT_TRUE(enabled(d, "Access/DMA_Read_Write"));
              d->get<kit::toggle>("Type/Register")->set_on(true);
              EXPECT_FALSE(enabled(d, "Access/DMA_Read"));
              d->get<kit::toggle>("Type/Memory")->set_on(true);
              EXPECT_TRUE(enabled(d, "Access/DMA_Write"));
              press(d, "Cancel");
            });
  // A type whose register rows are all hidden offers no register; the
  // register type then composes an empty location for the check to refuse.
  static reg_row hidden[200];
  static reg_group_desc desc;
  static reg_group group;
  with_type(
      [&](device_type& t) {
        group = t.groups[0];
        desc = *group.desc;
        for (int r = 0; r < desc.row_count && r < 200; r++) {
          hidden[r] = desc.rows[r];
          hidden[r].format |= 0x10;
        }
        desc.rows = hidden;
        group.desc = &desc;
        t.groups = &group;
        t.group_count = 1;
      },
      [&] {
        kit::dialog* d = open();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(rows(d, "Reg/Reg_Combo"), std::vector<std::string>{});
        press(d, "Cancel");
      });
}

TEST_F(SimBreakDialog, RefusedLinesAreReportedAndTheDialogStays) {
  start_logged();
  size_t logged = command_log().size();
  kit::dialog* d = open();
  ASSERT_NE(d, nullptr);
  // No address: the check's text, the dialog stays open with its values.
  d->get<kit::field>("Mem/Start_Addr")->set_text("");
  press(d, "Ok");
  EXPECT_EQ(shown("Set_Break"), d);
  // A command action without its text.
  d->get<kit::field>("Mem/Start_Addr")->set_text("$10");
  d->get<kit::choice>("Action")->set_index(3);
  press(d, "Ok");
  EXPECT_EQ(shown("Set_Break"), d);
  // An end address that is no address.
  d->get<kit::choice>("Action")->set_index(0);
  d->get<kit::field>("Mem/End_Addr")->set_text("zz");
  press(d, "Ok");
  EXPECT_EQ(shown("Set_Break"), d);
  EXPECT_EQ(notices(), (std::vector<std::string>{"Missing expression", "Need more parameters", "Invalid expression"}));
  EXPECT_EQ(log_from(logged), std::vector<std::string>{});
  EXPECT_EQ(cur_state->break_head, nullptr);
  press(d, "Cancel");
  EXPECT_EQ(shown("Set_Break"), nullptr);
}

// The FIR program writes its outputs to y:$80 upward: a write breakpoint
// on y:$85 composed in the dialog stops the run after the sixth output,
// whose value is the one the console's transcript of the program shows.
TEST_F(SimBreakDialog, MemoryBreakpointIsHitByTheFirProgram) {
  start();
  load_fir();
  type("log c cmds.log");
  kit::dialog* d = open();
  ASSERT_NE(d, nullptr);
  pick(d, "Mem/Space", "y");
  d->get<kit::field>("Mem/Start_Addr")->set_text("$85");
  d->get<kit::choice>("Access")->set_index(1);
  press(d, "Ok");
  EXPECT_EQ(shown("Set_Break"), nullptr);
  type("go");
  ASSERT_TRUE(until_stopped());
  EXPECT_EQ(command_log(), (std::vector<std::string>{"break #`1 w y:$85 h ", "go"}));
  // y:$86 is not written yet.
  type("display y:$85..$86");
  EXPECT_TRUE(has(session(), "y:$0085=        $10ac2d        $000000")) << session();
  EXPECT_NE(device_inst_table[0]->pc, 0x50u);  // short of the program's end
}

}  // namespace
}  // namespace simgui_test
