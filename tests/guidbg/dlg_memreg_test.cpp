// The memory and register dialogs: the lines each composes from its items,
// the register and memory-space lists they offer, and their refusals.
#include "dlg_env.h"

namespace gui_test {
namespace {

class GuiMemRegDialogs : public DialogTest {};

// A dialog opened, set as a user would, and its Ok pressed: the lines the
// command log got.
struct apply_case {
  const char* name;
  void (*show)();
  std::function<void(kit::dialog*)> set;
  std::vector<std::string> lines;
};

void pick_rows(kit::dialog* d, const char* list, std::initializer_list<const char*> rows) {
  auto* l = d->get<kit::list>(list);
  for (const char* r : rows) ASSERT_TRUE(l->select_text(r)) << list << ": no row " << r;
}

void set_text(kit::dialog* d, const char* field, const char* text) {
  d->get<kit::field>(field)->set_text(text);
}

TEST_F(GuiMemRegDialogs, EachDialogComposesItsLines) {
  const apply_case cases[] = {
      // A range and a register: the range line runs first.
      {"Set_Radix", dlg_set_radix_show,
       [](kit::dialog* d) {
         d->get<kit::choice>("Radix")->set_index(0);
         pick_rows(d, "Memory/Memory_Map", {"x"});
         set_text(d, "Memory/Start_Addr", "$10");
         set_text(d, "Memory/End_Addr", "$20");
         pick_rows(d, "Regs/Registers", {"r0"});
       },
       {"radix d x:$10..$20", "radix d r0"}},
      // No start address: only the register lines.
      {"Set_Radix", dlg_set_radix_show,
       [](kit::dialog* d) {
         d->get<kit::choice>("Radix")->set_index(4);
         pick_rows(d, "Regs/Registers", {"a1", "r1"});
       },
       {"radix u a1", "radix u r1"}},
      {"Set_Radix", dlg_set_radix_show,
       [](kit::dialog* d) {
         d->get<kit::choice>("Radix")->set_index(2);
         pick_rows(d, "Memory/Memory_Map", {"y"});
         set_text(d, "Memory/Start_Addr", "$5");
       },
       {"radix f y:$5"}},
      {"Set_Def_Radix", dlg_set_def_radix_show,
       [](kit::dialog* d) { d->get<kit::choice>("Radix")->set_index(2); }, {"radix u"}},
      {"Copy_Mem", dlg_copy_mem_show,
       [](kit::dialog* d) {
         pick_rows(d, "From/From_Memory_Space", {"x"});
         set_text(d, "From/From_Start_Address", "$0");
         set_text(d, "From/From_End_Address", "$3");
         pick_rows(d, "To/To_Memory_Space", {"y"});
         set_text(d, "To/To_Start_Address", "$10");
       },
       {"copy x:$0..$3 y:$10"}},
      {"Change_Mem", dlg_change_mem_show,
       [](kit::dialog* d) {
         pick_rows(d, "Memory_Space", {"x"});
         set_text(d, "Start_Address", "$10");
         set_text(d, "End_Address", "$11");
         set_text(d, "Value", "$5");
       },
       {"change x:$10..$11 $5"}},
      {"Change_Reg", dlg_change_reg_show,
       [](kit::dialog* d) {
         set_text(d, "Value_Text", "7");
         pick_rows(d, "Regs/Registers", {"r0", "x1"});
       },
       {"change r0 7", "change x1 7"}},
      {"Disp_Reg", dlg_disp_reg_show,
       [](kit::dialog* d) {
         d->get<kit::choice>("Display")->set_index(1);
         pick_rows(d, "Regs/Registers", {"x0"});
       },
       {"display off x0"}},
      {"Disp_Mem", dlg_disp_mem_show,
       [](kit::dialog* d) {
         d->get<kit::choice>("Display")->set_index(0);
         pick_rows(d, "Memory_Space", {"p"});
         set_text(d, "Start_Address", "$40");
         set_text(d, "End_Address", "$43");
       },
       {"display on p:$40..$43"}},
      {"Disassemble", dlg_disassemble_show,
       [](kit::dialog* d) {
         pick_rows(d, "Memory_Space", {"p"});
         set_text(d, "Start_Address", "$40");
       },
       {"disassemble p:$40"}},
  };
  start_logged();
  size_t logged = log().size();
  for (const apply_case& c : cases) {
    SCOPED_TRACE(c.lines.front());
    c.show();
    kit::dialog* d = shown(c.name);
    ASSERT_NE(d, nullptr);
    c.set(d);
    press(d, "Ok");
    EXPECT_EQ(log_from(logged), c.lines);
    EXPECT_EQ(notices(), std::vector<std::string>{});
    EXPECT_EQ(shown(c.name), nullptr);  // accepted: Ok closed it
    logged = log().size();
    settle(1);
  }
  // The lines ran: x:$10 and x:$11 hold 5, x1 and r0 hold 7.
  type("display x:$10..$11 r0 x1");
  EXPECT_TRUE(has(session(), "x1=$000007")) << session();
}

TEST_F(GuiMemRegDialogs, RegisterListsOfferCommandNamesInNameOrder) {
  start();
  dlg_change_reg_show();
  kit::dialog* d = shown("Change_Reg");
  ASSERT_NE(d, nullptr);
  auto* l = d->get<kit::list>("Regs/Registers");
  std::vector<std::string> rows;
  for (int i = 0; i < l->count(); i++) rows.push_back(l->text(i));
  // The core group by name (as "help reg" lists it), then the host group's.
  // No row of the built-in models is one the displays never show.
  std::vector<std::string> head = {"a",  "a0", "a1", "a2", "b",  "b0", "b1", "b2", "bcr", "gdb",
                                    "ipr", "la", "lc", "m0", "m1", "m2", "m3", "m4", "m5"};
  ASSERT_GT(rows.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + long(head.size())), head);
  auto at = std::find(rows.begin(), rows.end(), "y1");
  ASSERT_NE(at, rows.end());
  EXPECT_EQ(std::vector<std::string>(at, at + 5),
            (std::vector<std::string>{"y1", "hcr", "hrx", "hsr", "htx"}));
  // Every register of the nine groups once (50 + 4 + 6 + 6 + 3 + 3 + 2 +
  // 15 + 4).
  EXPECT_EQ(rows.size(), 93u);
  // A multiple-selection list starts with nothing chosen.
  EXPECT_TRUE(l->selected_rows().empty());
}

TEST_F(GuiMemRegDialogs, EmptyValuesAndRefusedLines) {
  start_logged();
  // An empty value runs nothing, says nothing, and keeps the dialog.
  dlg_change_mem_show();
  kit::dialog* m = shown("Change_Mem");
  ASSERT_NE(m, nullptr);
  set_text(m, "Start_Address", "$10");
  press(m, "Ok");
  EXPECT_EQ(shown("Change_Mem"), m);
  press(m, "Cancel");
  settle(1);
  dlg_change_reg_show();
  kit::dialog* r = shown("Change_Reg");
  ASSERT_NE(r, nullptr);
  pick_rows(r, "Regs/Registers", {"r0", "r1"});
  press(r, "Ok");
  EXPECT_EQ(shown("Change_Reg"), r);
  EXPECT_EQ(notices(), std::vector<std::string>{});
  EXPECT_EQ(log(), std::vector<std::string>{});
  // A refused register line is reported once and ends the walk: r1 is not
  // tried.
  set_text(r, "Value_Text", "(1");
  press(r, "Apply");
  EXPECT_EQ(notices().size(), 1u);
  EXPECT_EQ(log(), std::vector<std::string>{});
  press(r, "Cancel");
  // An empty start address goes to the check, which judges it.
  dlg_disassemble_show();
  kit::dialog* s = shown("Disassemble");
  ASSERT_NE(s, nullptr);
  press(s, "Ok");
  EXPECT_EQ(notices().size(), 2u);
  EXPECT_EQ(shown("Disassemble"), s);
}

TEST_F(GuiMemRegDialogs, FillsFollowTheDevice) {
  start();
  // The default input radix picks its toggle; there is no fractional one.
  const std::pair<const char*, const char*> radixes[] = {
      {"radix b", "Binary"}, {"radix f", "Decimal"}, {"radix u", "Unsigned"}, {"radix h", "Hexadecimal"}};
  for (const auto& [line, toggle] : radixes) {
    type(line);
    dlg_set_def_radix_show();
    kit::dialog* d = shown("Set_Def_Radix");
    ASSERT_NE(d, nullptr);
    auto* c = d->get<kit::choice>("Radix");
    ASSERT_GE(c->index(), 0);
    EXPECT_EQ(c->toggles()[size_t(c->index())]->name(), toggle) << line;
    press(d, "Cancel");
    settle(1);
  }
  // Registers are only switched on or off in the display set.
  dlg_disp_reg_show();
  dlg_disp_mem_show();
  for (const char* name : {"Disp_Reg", "Disp_Mem"}) {
    kit::dialog* d = shown(name);
    ASSERT_NE(d, nullptr) << name;
    for (const char* t : {"Read", "Write", "Read_Write"})
      EXPECT_FALSE(d->get<kit::choice>("Display")->toggle_named(t)->enabled()) << name << t;
    EXPECT_TRUE(d->get<kit::choice>("Display")->toggle_named("On")->enabled());
  }
  // Memory spaces: the type's block names in block order, the first
  // chosen, a name once (pr and xi span two blocks each: the address picks
  // the block), in every dialog that lists them.
  const std::vector<std::string> names{"p", "pe", "pi", "pr", "x", "xe", "xi", "xr",
                                       "y", "ye", "yi", "yr", "l", "le", "li"};
  const struct {
    void (*show)();
    const char* dialog;
    const char* list;
  } lists[] = {
      {dlg_disp_mem_show, "Disp_Mem", "Memory_Space"},
      {dlg_change_mem_show, "Change_Mem", "Memory_Space"},
      {dlg_copy_mem_show, "Copy_Mem", "From/From_Memory_Space"},
      {dlg_copy_mem_show, "Copy_Mem", "To/To_Memory_Space"},
      {dlg_set_radix_show, "Set_Radix", "Memory/Memory_Map"},
      {dlg_disassemble_show, "Disassemble", "Memory_Space"},
      {[] { dlg_save_mem_show(5); }, "Save_Mem", "Memory_Map"},
      {dlg_set_hw_break_show, "Set_HW_Break", "Mem/Space"},
  };
  for (const auto& c : lists) {
    c.show();
    kit::dialog* d = shown(c.dialog);
    ASSERT_NE(d, nullptr) << c.dialog;
    auto* l = d->get<kit::list>(c.list);
    std::vector<std::string> rows;
    for (int i = 0; i < l->count(); i++) rows.push_back(l->text(i));
    EXPECT_EQ(rows, names) << c.dialog << " " << c.list;
    EXPECT_EQ(l->selected(), 0) << c.dialog << " " << c.list;
  }
}

// The floating-point family offers Floating_Point where the others offer
// Fractional, in every radix group of these dialogs (when the program has
// a type of that family).
TEST_F(GuiMemRegDialogs, FloatingPointFamilyRadix) {
  start();
  const device_type* fl = nullptr;
  for (int i = 0; device_type_table[i] && !fl; i++)
    if (device_type_table[i]->family == 710) fl = device_type_table[i];
  for (bool floating : {false, true}) {
    if (floating) {
      if (!fl) break;
      type(std::string("device dv0 ") + fl->name);
    }
    for (auto [name, show] : {std::pair<const char*, void (*)()>{"Set_Radix", dlg_set_radix_show},
                              {"Add_Watch", dlg_add_watch_show},
                              {"Evaluate", dlg_evaluate_show}}) {
      show();
      kit::dialog* d = shown(name);
      ASSERT_NE(d, nullptr) << name;
      EXPECT_EQ(d->get<kit::toggle>("Radix/Fractional")->enabled(), !floating) << name;
      EXPECT_EQ(d->get<kit::toggle>("Radix/Floating_Point")->enabled(), floating) << name;
      press(d, "Cancel");
      settle(1);
    }
  }
}

}  // namespace
}  // namespace gui_test
