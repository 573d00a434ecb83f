// The breakpoint dialogs: the lines the three defining dialogs compose
// (with the Parts' spacing), the number that moves on after a run, the
// type lists by the device type's core flags, and the list dialogs that
// disable, enable and clear the chosen breakpoints.
#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "dlg_env.h"

namespace gui_test {
namespace {

class GuiBreakDialogs : public DialogTest {
 protected:
  // Breakpoints 1, 2 and 4: software breakpoints in the loop.
  void three_breakpoints() {
    type("break #1 al p:$40");
    type("break #2 al p:$41");
    type("break #4 al p:$42");
  }
};

// What a defining dialog gets before Apply.
struct define_case {
  const char* what;
  void (*show)();
  const char* dialog;
  std::function<void(kit::dialog*)> set;
  const char* line;  // the composed line
  bool runs;         // the break command accepts it (else: the line the check saw)
};

void hw_range(kit::dialog* d) {
  ASSERT_TRUE(d->get<kit::list>("Type/Bp_Type")->select_text("xa"));
  ASSERT_TRUE(d->get<kit::list>("Mem/Space")->select_text("x"));
  d->get<kit::field>("Mem/Start_Addr")->set_text("$10");
  d->get<kit::field>("Mem/End_Addr")->set_text("$20");
  d->get<kit::field>("Count")->set_int(1);
  d->get<kit::choice>("Access")->set_index(0);
  d->get<kit::choice>("Action")->set_index(0);
}

void k83_conditions(kit::dialog* d, int option) {
  ASSERT_TRUE(d->get<kit::list>("Type/Bp_Type")->select_text("xa"));
  ASSERT_TRUE(d->get<kit::list>("Type/Bp_Space")->select_text("x"));
  d->get<kit::choice>("First_Condition/Access")->set_index(1);
  d->get<kit::choice>("First_Condition/Qualifier")->set_index(2);
  d->get<kit::field>("First_Condition/Addr")->set_text("$10");
  d->get<kit::choice>("Option")->set_index(option);
  d->get<kit::choice>("Second_Condition/Access")->set_index(2);
  d->get<kit::choice>("Second_Condition/Qualifier")->set_index(1);
  d->get<kit::field>("Second_Condition/Addr")->set_text("$20");
  d->get<kit::field>("Count")->set_int(2);
}

const define_case define_cases[] = {
    {"range, halt", dlg_set_hw_break_show, "Set_HW_Break", hw_range,
     "break #`3 r xa x:$10..$20  `1 h ", true},
    {"one address, a command", dlg_set_hw_break_show, "Set_HW_Break",
     [](kit::dialog* d) {
       hw_range(d);
       d->get<kit::field>("Mem/End_Addr")->set_text("");
       d->get<kit::choice>("Access")->set_index(2);
       d->get<kit::choice>("Action")->set_index(3);
       d->get<kit::field>("Cmd/Command_Text")->set_text("display r0");
       d->get<kit::field>("Expr/Expression")->set_text("r0==1");
     },
     "break #`3 rw xa x:$10 t(r0==1) `1 x display r0", true},
    {"halt leaves the command text out", dlg_set_hw_break_show, "Set_HW_Break",
     [](kit::dialog* d) {
       hw_range(d);
       d->get<kit::field>("Cmd/Command_Text")->set_text("display r0");
       d->get<kit::choice>("Action")->set_index(7);
     },
     "break #`3 r xa x:$10..$20  `1 i4 ", true},
    {"software, note", dlg_set_sw_break_show, "Set_SW_Break",
     [](kit::dialog* d) {
       ASSERT_TRUE(d->get<kit::list>("Type/Bp_Type")->select_text("eq"));
       d->get<kit::field>("Addr/Addr")->set_text("p:$43");
       d->get<kit::field>("Count")->set_int(12);
       d->get<kit::choice>("Action")->set_index(1);
     },
     "break #`3 eq p:$43  `12 n ", true},
    {"k83, only the first condition", dlg_set_hw_break_k83_show, "Set_HW_Break_k83",
     [](kit::dialog* d) { k83_conditions(d, 3); },
     "break #`3 w xa > x:$10     `2 h ", false},
    {"k83, and", dlg_set_hw_break_k83_show, "Set_HW_Break_k83",
     [](kit::dialog* d) { k83_conditions(d, 0); },
     "break #`3 w xa > x:$10 and rw != x:$20  `2 h ", false},
    {"k83, then, a condition and a command", dlg_set_hw_break_k83_show, "Set_HW_Break_k83",
     [](kit::dialog* d) {
       k83_conditions(d, 2);
       d->get<kit::choice>("Second_Condition/Qualifier")->set_index(3);
       d->get<kit::field>("Expr/Expression")->set_text("a>0");
       d->get<kit::choice>("Action")->set_index(3);
       d->get<kit::field>("Cmd/Command_Text")->set_text("go");
     },
     "break #`3 w xa > x:$10 then rw < x:$20 t(a>0) `2 x go", false},
};

TEST_F(GuiBreakDialogs, DefiningDialogsComposeTheirLines) {
  start();
  copy_loop_program(dir);
  type("load loop");
  three_breakpoints();
  type("log c cmds");
  size_t logged = 0;
  for (const define_case& c : define_cases) {
    SCOPED_TRACE(c.what);
    type("break #3 off");
    kit::modal_log_clear();
    logged = log().size();
    c.show();
    kit::dialog* d = shown(c.dialog);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->get<kit::field>("Number")->int_value(), 3);
    c.set(d);
    press(d, "Apply");
    if (c.runs) {
      EXPECT_EQ(log_from(logged), std::vector<std::string>{c.line});
      EXPECT_TRUE(notices().empty());
      EXPECT_EQ(d->get<kit::field>("Number")->int_value(), 5);
    } else {
      // This core's break command knows no two-condition form: the check
      // refuses the line, the dialog keeps its number.
      EXPECT_EQ(std::string(cmd_ps.saved), c.line);
      EXPECT_EQ(notices().size(), 1u);
      EXPECT_EQ(log_from(logged), std::vector<std::string>{});
      EXPECT_EQ(d->get<kit::field>("Number")->int_value(), 3);
    }
    press(d, "Cancel");
  }
}

// The issue's case end to end: the line, the number that moves on, and
// the row in the Breakpoints window.
TEST_F(GuiBreakDialogs, HardwareBreakpointShowsInTheWindow) {
  start();
  three_breakpoints();
  type("wbreakpoint");
  type("log c cmds");
  dlg_set_hw_break_show();
  kit::dialog* d = shown("Set_HW_Break");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->get<kit::field>("Number")->int_value(), 3);
  hw_range(d);
  press(d, "Ok");
  EXPECT_EQ(log(), std::vector<std::string>{"break #`3 r xa x:$10..$20  `1 h "});
  EXPECT_EQ(shown("Set_HW_Break"), nullptr);
  auto* l = window(WIN_BREAKPOINTS, 0)->get<kit::list_view>("Breakpoint_List");
  ASSERT_EQ(l->rows(), 4);
  EXPECT_EQ(l->cell(2, 0), "Break #3 r   xa x:$10..$20  1 h ");
  // Opened again, it offers the next free number.
  dlg_set_hw_break_show();
  EXPECT_EQ(shown("Set_HW_Break")->get<kit::field>("Number")->int_value(), 5);
}

// A composition longer than a command line is refused, never run cut
// short (the cut would drop the end of its command text).
TEST_F(GuiBreakDialogs, LineLongerThanACommandLineIsRefused) {
  start_logged();
  dlg_set_hw_break_show();
  kit::dialog* d = shown("Set_HW_Break");
  ASSERT_NE(d, nullptr);
  hw_range(d);
  d->get<kit::field>("Mem/Start_Addr")->set_text("$10+" + std::string(44, '0'));
  d->get<kit::field>("Mem/End_Addr")->set_text("$20+" + std::string(44, '0'));
  d->get<kit::field>("Expr/Expression")->set_text("r0==" + std::string(80, '1'));
  d->get<kit::choice>("Action")->set_index(3);
  d->get<kit::field>("Cmd/Command_Text")->set_text("display " + std::string(90, 'r'));
  press(d, "Ok");
  EXPECT_EQ(notices(), std::vector<std::string>{"Line too long: a command line has at most 255 characters"});
  EXPECT_EQ(log(), std::vector<std::string>{});
  EXPECT_EQ(shown("Set_HW_Break"), d);
  EXPECT_EQ(d->get<kit::field>("Number")->int_value(), 1);
}

TEST_F(GuiBreakDialogs, ActionTogglesEnableTheCommandText) {
  start();
  for (auto show : {dlg_set_hw_break_show, dlg_set_hw_break_k83_show, dlg_set_sw_break_show}) {
    show();
    kit::dialog* d = nullptr;
    for (const char* n : {"Set_HW_Break", "Set_HW_Break_k83", "Set_SW_Break"})
      if (shown(n)) d = shown(n);
    ASSERT_NE(d, nullptr);
    auto* action = d->get<kit::choice>("Action");
    auto* cmd = d->item_at("Cmd");
    for (int i : {3, 0, 3, 5, 1}) {
      action->set_index(i);
      EXPECT_EQ(cmd->enabled(), i == 3) << d->name() << " action " << i;
    }
    press(d, "Cancel");
  }
}

TEST_F(GuiBreakDialogs, EndOfFileBreakpointOnAnInputStream) {
  start();
  write_file("data.io", "1 2 3\n");
  // No input stream: Eof cannot be chosen.
  dlg_set_sw_break_show();
  kit::dialog* d = shown("Set_SW_Break");
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->get<kit::toggle>("Eof")->enabled());
  EXPECT_FALSE(d->item_at("File")->enabled());
  EXPECT_TRUE(d->item_at("Type")->enabled());
  press(d, "Cancel");
  type("input p:$100 data");
  type("input p:$101 data");
  type("log c cmds");
  dlg_set_sw_break_show();
  d = shown("Set_SW_Break");
  ASSERT_NE(d, nullptr);
  auto* files = d->get<kit::list>("File/File");
  ASSERT_EQ(files->count(), 2);
  EXPECT_EQ(files->text(0), "#`1");
  EXPECT_EQ(files->text(1), "#`2");
  auto* eof = d->get<kit::toggle>("Eof");
  EXPECT_TRUE(eof->enabled());
  eof->set_on(true);
  EXPECT_TRUE(d->item_at("File")->enabled());
  EXPECT_FALSE(d->item_at("Type")->enabled());
  EXPECT_FALSE(d->item_at("Addr")->enabled());
  files->select(1);
  d->get<kit::field>("Addr/Addr")->set_text("p:$40");  // not read with Eof on
  press(d, "Apply");
  EXPECT_EQ(log(), std::vector<std::string>{"break #`1 eof #`2  `1 h "});
  EXPECT_TRUE(notices().empty());
  eof->set_on(false);
  EXPECT_FALSE(d->item_at("File")->enabled());
  EXPECT_TRUE(d->item_at("Addr")->enabled());
}

struct list_case {
  void (*show)();
  const char* dialog;
  std::vector<std::string> rows;     // offered at the opening
  std::vector<int> chosen;           // rows chosen
  std::vector<std::string> lines;    // logged
  std::vector<std::string> after;    // the refilled list
};

// Breakpoints 1 to 4, 3 disabled: each list dialog offers its rows, runs
// one line per chosen row and refills its list.
TEST_F(GuiBreakDialogs, ListDialogsActOnTheChosenBreakpoints) {
  const list_case cases[] = {
      {dlg_disable_break_show, "Disable_Break", {"#`1", "#`2", "#`4"}, {1, 2},
       {"break #`2 d", "break #`4 d"}, {"#`1"}},
      {dlg_enable_break_show, "Enable_Break", {"#`2", "#`3", "#`4"}, {0, 2},
       {"break #`2 e", "break #`4 e"}, {"#`3"}},
      {dlg_clear_break_show, "Clear_Break", {"#`1", "#`2", "#`3", "#`4"}, {0, 3},
       {"break #`1 off", "break #`4 off"}, {"#`2", "#`3"}},
  };
  start();
  three_breakpoints();
  type("break #3 al p:$43");
  type("break #3 d");
  type("log c cmds");
  for (const list_case& c : cases) {
    SCOPED_TRACE(c.dialog);
    size_t logged = log().size();
    c.show();
    kit::dialog* d = shown(c.dialog);
    ASSERT_NE(d, nullptr);
    auto* l = d->get<kit::list>("Number");
    std::vector<std::string> rows;
    for (int i = 0; i < l->count(); i++) rows.push_back(l->text(i));
    EXPECT_EQ(rows, c.rows);
    l->clear_selection();
    for (int r : c.chosen) l->select(r);
    press(d, "Apply");
    EXPECT_EQ(log_from(logged), c.lines);
    rows.clear();
    for (int i = 0; i < l->count(); i++) rows.push_back(l->text(i));
    EXPECT_EQ(rows, c.after);
    press(d, "Cancel");
  }
  EXPECT_TRUE(notices().empty());
}

TEST_F(GuiBreakDialogs, ListDialogWithNothingToChooseRunsNothing) {
  start();
  type("break #1 al p:$40");
  type("break #1 d");
  type("log c cmds");
  dlg_disable_break_show();
  kit::dialog* d = shown("Disable_Break");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->get<kit::list>("Number")->count(), 0);
  press(d, "Ok");
  EXPECT_EQ(shown("Disable_Break"), d);  // nothing applied: it stays
  EXPECT_EQ(log(), std::vector<std::string>{});
  EXPECT_TRUE(notices().empty());
}

// A refused row ends the walk: later rows are not tried.
TEST_F(GuiBreakDialogs, RefusedRowEndsTheWalk) {
  start();
  type("break #1 al p:$40");
  type("break #2 al p:$41");
  type("log c cmds");
  dlg_clear_break_show();
  kit::dialog* d = shown("Clear_Break");
  ASSERT_NE(d, nullptr);
  auto* l = d->get<kit::list>("Number");
  l->set_text(0, "#`0");  // out of the break command's range
  l->select(0);
  l->select(1);
  press(d, "Apply");
  EXPECT_EQ(notices().size(), 1u);
  EXPECT_EQ(log(), std::vector<std::string>{});
  EXPECT_EQ(l->count(), 2);  // not refilled
}

// The type lists follow the device type's core flags (the hardware models
// here all have the same; made-up types show the others).
struct types_case {
  uint32_t flags;
  std::vector<std::string> hw, k83, sw;
};

TEST_F(GuiBreakDialogs, TypeListsFollowTheCoreFlags) {
  const std::vector<std::string> c17 = {"al", "cc", "cs", "ec", "eq", "es", "ge", "gt", "lc",
                                        "le", "ls", "lt", "mi", "ne", "pl", "nr", "nn"};
  const std::vector<std::string> c36 = {
      "cc",  "cs",   "eq",   "ge",   "gt",   "hi",   "le",   "ls",    "lt",    "mi",  "ne",  "pl",
      "vc",  "vs",   "al",   "fgt",  "flt",  "fge",  "fle",  "fgl",   "finf",  "fgle", "for", "feq",
      "fpl", "ferr", "fngt", "fnlt", "fnge", "fnle", "fngl", "fninf", "fngle", "fun", "fne", "fmi"};
  const std::vector<std::string> std7 = {"pcf", "pcm", "pcfm", "pce", "pa", "xa", "ya"};
  const std::vector<std::string> pxy = {"pa", "xa", "ya"};
  const types_case cases[] = {
      {0x04000008, std7, pxy, c17},  // the built-in models
      {0x10000000, {"pcf", "pcm", "xab1", "xab2"}, pxy, c17},
      {0x11000000, {"pcf", "pcm", "xab1"}, pxy, {"al"}},
      {0x01000000, {"pcf", "pcm", "xab1"}, pxy, {"al"}},
      {0x80, {"pcf", "pcm", "pcfm", "pdma", "xa", "ya", "xdma", "ydma"}, pxy, c36},
      {0x200, std7, {"dma", "pa", "xa", "ya"}, c17},
      {0x14000000, std7, pxy, c17},
      {0, std7, pxy, c17},
  };
  start();
  for (const types_case& c : cases) {
    SCOPED_TRACE(c.flags);
    with_core_flags(c.flags, [] {
      dlg_set_hw_break_show();
      dlg_set_hw_break_k83_show();
      dlg_set_sw_break_show();
    });
    auto rows = [](const char* dialog) {
      std::vector<std::string> v;
      kit::dialog* d = shown(dialog);
      if (!d) return v;
      auto* l = d->get<kit::list>("Type/Bp_Type");
      for (int i = 0; i < l->count(); i++) v.push_back(l->text(i));
      EXPECT_EQ(l->selected(), 0);
      press(d, "Cancel");
      return v;
    };
    EXPECT_EQ(rows("Set_HW_Break"), c.hw);
    EXPECT_EQ(rows("Set_HW_Break_k83"), c.k83);
    EXPECT_EQ(rows("Set_SW_Break"), c.sw);
  }
}

// The dialogs offer what the break command takes, whatever the core flags:
// the hardware entry's dialog the parser's kinds, the software dialog its
// conditions. Flags that combine two ports' bits show the order the parser
// tests them in (float before the two-address bit, the newer port before it).
TEST_F(GuiBreakDialogs, DialogsOfferWhatTheBreakCommandTakes) {
  start();
  for (uint32_t flags : {0x04000008u, 0x10000000u, 0x11000000u, 0x80u, 0x200u, 0x14000000u,
                         0x280u, 0x10000200u, 0x14000080u, 0x01000200u}) {
    SCOPED_TRACE(flags);
    std::vector<std::string> hw, sw, offered_hw, offered_sw;
    const kw_table& kinds = kw_hwbp_types_for(flags);
    const kw_table& conds = kw_conditions_for(flags);
    hw.assign(kinds.words, kinds.words + kinds.count);
    sw.assign(conds.words, conds.words + conds.count);
    auto offered = [](std::vector<std::string>* v) {
      kit::dialog* d = shown("Set_SW_Break");
      if (!d) d = shown("Set_HW_Break");
      if (!d) d = shown("Set_HW_Break_k83");
      ASSERT_NE(d, nullptr);
      auto* l = d->get<kit::list>("Type/Bp_Type");
      for (int i = 0; i < l->count(); i++) v->push_back(l->text(i));
      press(d, "Cancel");
    };
    with_core_flags(flags, [] { kit::command_issue("M_Exec_Break_HW"); });
    offered(&offered_hw);
    with_core_flags(flags, [] { kit::command_issue("M_Exec_Break_SW"); });
    offered(&offered_sw);
    EXPECT_EQ(offered_hw, hw);
    EXPECT_EQ(offered_sw, sw);
  }
}

// The menu entries: the hardware entry picks its dialog by the debug port.
TEST_F(GuiBreakDialogs, MenuEntriesShowTheDialogs) {
  start();
  entries_show({{"M_Exec_Break_SW", "Set_SW_Break"},
                {"M_Exec_Break_HW", "Set_HW_Break"},
                {"M_Exec_Break_Clear", "Clear_Break"},
                {"M_Exec_Break_Enable", "Enable_Break"},
                {"M_Exec_Break_Disable", "Disable_Break"}});
  for (uint32_t flags : {0x200u, 0x14000000u}) {
    with_core_flags(flags, [] { kit::command_issue("M_Exec_Break_HW"); });
    ASSERT_NE(shown("Set_HW_Break_k83"), nullptr) << flags;
    EXPECT_EQ(shown("Set_HW_Break"), nullptr);
    press(shown("Set_HW_Break_k83"), "Cancel");
  }
}

}  // namespace
}  // namespace gui_test
