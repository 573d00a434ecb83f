// Command dialogs whose resource lacks an item they read
// (tests/gui/lacking_items.h): every dialog of the menus, each item left
// out in turn, filled as the selector walk fills it (menu_walk.h) and in
// the branches the walk does not take, and the Breakpoints and Help windows;
// no dialog of the table is left untried.
#include "../gui/lacking_items.h"
#include "gui/menu.h"
#include "menu_walk.h"

namespace gui_test {
namespace {

class GuiDialogItems : public DialogTest {};

TEST_F(GuiDialogItems, ALackingItemIsNamedAndRefusesTheDialog) {
  copy_loop_program(dir);
  write_file("in.io", "1\n2\n");
  start();
  type("load loop");
  type("input #1 y:$0 in.io");
  type("break p:$43");
  type("break p:$42");
  type("break #2 d");
  type("watch r0");
  std::vector<lacking::use> uses;
  for (const step& s : menu_walk())
    if (s.dialog && s.selector != 109)
      uses.push_back({s.dialog, lacking::selector(gui_selector_names[s.selector]), {s.fill}});
  auto add_fill = [&](const char* dialog, std::function<void(kit::dialog*)> fill) {
    for (lacking::use& u : uses)
      if (std::string(u.dialog) == dialog) u.fills.push_back(fill);
  };
  // The branches the walk does not take.
  add_fill("Set_SW_Break", [](kit::dialog* d) {
    d->get<kit::toggle>("Eof")->set_on(true);
    choose(d, "Action", 3);
  });
  add_fill("Set_HW_Break", [](kit::dialog* d) { choose(d, "Action", 3); });
  add_fill("Set_Radix", [](kit::dialog* d) {
    pick_row(d, "Memory/Memory_Map", "x");
    text(d, "Memory/Start_Addr", "$0");
    text(d, "Memory/End_Addr", "$1");
  });
  // Go to a breakpoint's occurrence: a breakpoint first (a load clears
  // them).
  add_fill("Go_ZELT", [](kit::dialog* d) {
    d->get<kit::toggle>("Go_Break")->set_on(true);
    only_row(d, "To/Break_Num", 0);
  });
  for (lacking::use& u : uses)
    if (std::string(u.dialog) == "Go_ZELT")
      u.show = [this] {
        type("break p:$43");
        kit::command_issue("M_Exec_Go");
      };
  // The dialogs the device type's debug port chooses.
  auto port = [](const char* name) {
    return [name] { with_core_flags(0x200, [name] { kit::command_issue(name); }); };
  };
  uses.push_back({"Device_JTAG", port("M_Mod_Dev_Conf"), {}});
  uses.push_back({"Set_HW_Break_k83", port("M_Exec_Break_HW"), {[](kit::dialog* d) {
                    choose(d, "Option", 0);
                    choose(d, "Action", 3);
                  }}});
  // The windows of the table: the Breakpoints window lists the
  // breakpoints set above as it opens.
  uses.push_back({"Breakpoints", lacking::selector("M_Win_Breakpoints"), {}});
  uses.push_back({"Help", lacking::selector("M_Help_Help"), {}});
  for (const std::string& d : lacking::untried([](int p) { return (p & lacking::dbg) != 0; }, uses))
    ADD_FAILURE() << d << ": not tried";
  std::vector<std::string> found;
  for (const lacking::use& u : uses) {
    auto f = lacking::faults(lacking::dbg, u, [this] { stop_running(); });
    found.insert(found.end(), f.begin(), f.end());
  }
  for (const std::string& f : found) ADD_FAILURE() << f;
  // The program goes on.
  type("radix h");
  EXPECT_STREQ(gui_history_entry(0), "radix h");
  ASSERT_NE(gui_main_dialog(), nullptr);
}

}  // namespace
}  // namespace gui_test
