// simulator-gui's own command dialogs whose resource lacks an item they
// read (tests/gui/lacking_items.h): each item left out in turn, the
// dialog filled in each branch of what it reads. The dialogs both programs
// share are tested so in debugger-gui's tests.
#include "../gui/lacking_items.h"
#include "gui_env.h"

namespace simgui_test {
namespace {

class SimDialogItems : public SimGuiTest {};

// The user's fills; an item the dialog lacks is left out.
void choose(kit::dialog* d, const char* choice, int i) {
  if (d->find(choice)) d->get<kit::choice>(choice)->set_index(i);
}
void text(kit::dialog* d, const char* field, const char* t) {
  if (d->find(field)) d->get<kit::field>(field)->set_text(t);
}
// A stream of a file at a memory address: places choose memory with 0.
std::function<void(kit::dialog*)> stream_at_memory(const char* places) {
  return [places](kit::dialog* d) {
    text(d, "File_Name/File_Name", "s.io");
    choose(d, places, 0);
  };
}

TEST_F(SimDialogItems, ALackingItemIsNamedAndRefusesTheDialog) {
  start();
  using lacking::selector;
  const std::vector<lacking::use> uses = {
      // To a breakpoint's occurrence: a breakpoint first.
      {"Go",
       [this] {
         type("break p:$40");
         select("M_Exec_Go");
       },
       {nullptr, [](kit::dialog* d) { d->get<kit::toggle>("Go_Break")->set_on(true); }}},
      {"Step", selector("M_Exec_Step"), {}},
      {"Trace", selector("M_Exec_Trace"), {}},
      {"Next", selector("M_Exec_Next"), {}},
      {"Until", selector("M_Exec_Until"), {}},
      {"Reset", selector("M_Exec_Reset_Dev"), {}},
      // A memory breakpoint, then an expression's with a command.
      {"Set_Break",
       selector("M_Exec_Break_Set"),
       {nullptr,
        [](kit::dialog* d) {
          choose(d, "Type", 2);
          choose(d, "Action", 3);
        }}},
      {"Input_Open", selector("M_File_Input_Open"), {nullptr, stream_at_memory("To")}},
      {"Input_Pin", selector("M_File_Input_Pin"), {}},
      {"Input_Addr", selector("M_File_Input_Addr"), {}},
      {"Output_Open", selector("M_File_Output_Open"), {nullptr, stream_at_memory("From")}},
  };
  for (const std::string& d : lacking::untried([](int p) { return p == lacking::sim; }, uses))
    ADD_FAILURE() << d << ": not tried";
  for (const lacking::use& u : uses)
    for (const std::string& f : lacking::faults(lacking::sim, u, [this] {
           if (any_running()) select("M_Exec_Stop");
           until_stopped();
         }))
      ADD_FAILURE() << f;
  // The program goes on.
  type("radix h");
  EXPECT_STREQ(gui_history_entry(0), "radix h");
  ASSERT_NE(gui_main_dialog(), nullptr);
}

}  // namespace
}  // namespace simgui_test
