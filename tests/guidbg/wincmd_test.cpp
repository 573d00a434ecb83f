// The window commands and the registry: which lines each recogniser
// takes, window numbers, the close and update walkers, and the command
// table with the window commands added.
#include "gui_env.h"

namespace gui_test {
namespace {

class GuiWindows : public GuiTest {};

// 1: the open action, 2: the off action, 0: refused.
int slot_of(const char* text) {
  // The text goes into a local buffer of LINE_MAX_CHARS because the case tables hold string
  // constants; snprintf cuts a longer line instead of running past the end.
  char line[LINE_MAX_CHARS];
  snprintf(line, sizeof line, "%s", text);
  const cmd_action* a = cmd_parse_line(line, 1);
  if (!a) return 0;
  // A successful parse leaves its result in the shared cmd_ps. The value of word 1 is the
  // command's index in cmd_table, so this must be read before another line is parsed.
  const cmd_record* r = cmd_table[cmd_ps.val[1].lo];
  // Each window command's actions are its open and off slots.
  std::string n = r->name;
  const cmd_action* acts = n == "wwatch"      ? cmd_wwatch_actions
                           : n == "wregister" ? cmd_wregister_actions
                           : n == "wmemory"   ? cmd_wmemory_actions
                           : n == "wlist"     ? cmd_wlist_actions
                           : n == "wstack"    ? cmd_wstack_actions
                           : n == "wsession"  ? cmd_wsession_actions
                           : n == "wcommand"  ? cmd_wcommand_actions
                           : n == "wasm"      ? cmd_wasm_actions
                                              : nullptr;
  // No case expects -1, so a command absent from the chain above, or an action past the second
  // slot, fails the comparison instead of passing as a refusal.
  if (!acts) return -1;
  return a == &acts[0] ? 1 : a == &acts[1] ? 2 : -1;
}

struct line_case {
  const char* line;
  int slot;
};
// The rows pair forms that differ by one word. For example, "wwatch #2" alone is refused, while
// "wwatch #2 off" gives 2 and "wwatch #2 r1" gives 1. The last rows use shortened names, so the
// lookup of abbreviations is covered as well.
const line_case line_cases[] = {
    {"wwatch", 1},            {"wwatch off", 2},        {"wwatch win3 off", 2},
    {"wwatch #2 off", 2},     {"wwatch win4 #2 off", 2}, {"wwatch r0", 1},
    {"wwatch x:$100", 1},     {"wwatch r2+3", 1},       {"wwatch h r0", 1},
    {"wwatch #2 r1", 1},      {"wwatch win2 #3 d x0", 1}, {"wwatch r0 r1", 0},
    {"wwatch win0", 0},       {"wwatch #2", 0},         {"wwatch off r0", 0},
    {"wregister", 1},         {"wregister ssi", 1},     {"wregister win3", 1},
    {"wregister off", 2},     {"wregister win3 off", 2}, {"wregister zz", 0},
    {"wregister ssi x", 0},   {"wmemory p", 1},         {"wmemory x 0", 1},
    {"wmemory win3 x", 1},    {"wmemory off", 2},       {"wmemory win3 off", 2},
    {"wmemory", 0},           {"wmemory zz", 0},        {"wlist", 1},
    {"wlist f.lst", 1},       {"wlist win2 f.lst", 1},  {"wlist win2 off", 2},
    {"wlist off", 2},         {"wlist a b", 0},         {"wlist win2 a b", 0},
    {"wstack", 1},            {"wstack off", 2},        {"wstack x", 0},
    {"wstack dv0,1", 1},      {"wsession on", 0},       {"wcommand off", 2},
    {"wa", 1},                {"wse off", 2},           {"wco", 1},
};

TEST_F(GuiWindows, WindowCommandsTakeTheirForms) {
  start();
  // Selecting dv1 and then dv0 leaves dv0 current, with dv1 already selected once before the row
  // "wstack dv0,1" names both.
  type("device dv1");
  type("device dv0");
  for (const line_case& c : line_cases) EXPECT_EQ(slot_of(c.line), c.slot) << c.line;
}

TEST_F(GuiWindows, WindowCommandsSitAfterTheConfigurationsCommands) {
  start();
  EXPECT_EQ(cmd_table_count, cmd_table_config_count + GUI_WINDOW_COMMANDS);
  struct abbrev_case {
    const char* typed;
    const char* command;
  };
  // Several of these fit more than one command, so the table fixes which one wins: "wc" begins
  // both wcalls and wcommand and must give wcalls, while "wco" reaches wcommand. A plain "w" still
  // means wait, so the added window commands may not take over the shorter forms.
  const abbrev_case abbrevs[] = {
      {"ww", "wwatch"},   {"wst", "wstack"},      {"ws", "wsource"},   {"wse", "wsession"},
      {"wr", "wregister"}, {"wo", "woutput"},      {"wm", "wmemory"},   {"wl", "wlist"},
      {"wi", "winput"},   {"wco", "wcommand"},    {"wc", "wcalls"},    {"wb", "wbreakpoint"},
      {"wa", "wasm"},     {"w", "wait"},          {"wat", "watch"},    {"wh", "where"},
      {"wbreak", "wbreakpoint"},
  };
  for (const abbrev_case& c : abbrevs) {
    cmd_tokenize(c.typed);
    // The lookup has to stop the test on failure, since the next line uses its result as a table
    // index.
    ASSERT_TRUE(cmd_lookup(1)) << c.typed;
    EXPECT_STREQ(cmd_table[cmd_ps.val[1].lo]->name, c.command) << c.typed;
  }
  // Every window command may run while the device runs; its help page is
  // its own.
  type("help wstack");
  EXPECT_TRUE(has(session(), "  ----------- WSTACK: Stack Window -----------\n\n  WSTACK [dev_list] [OFF]\n"))
      << session();
}

TEST_F(GuiWindows, WindowNumbersAreReused) {
  start();
  // A peripheral's windows are small: a step beside another keeps them whole.
  type("wregister ssi");
  // The same command again opens a second window with number 2 instead of reusing the first.
  type("wregister ssi");
  EXPECT_NE(window(WIN_REGISTER, 0, 2), nullptr);
  type("wregister win1 off");
  EXPECT_EQ(window(WIN_REGISTER, 0, 1), nullptr);
  type("wregister ssi");
  EXPECT_NE(window(WIN_REGISTER, 0, 1), nullptr);
  // With windows 1 and 2 open the next free number is 3. Numbers are counted per device, so device
  // 1, which has no register window here, still starts at 1.
  EXPECT_EQ(win_next_number(0, WIN_REGISTER), 3);
  EXPECT_EQ(win_next_number(1, WIN_REGISTER), 1);
  // A new window of a kind goes beside the newest one of its kind.
  EXPECT_GT(window(WIN_REGISTER, 0, 1)->get_placement().x, window(WIN_REGISTER, 0, 2)->get_placement().x);
}

bool main_gone_at_close = true;
win_close_fn own_close = nullptr;
// Stands in for a window's close handler: it notes whether the main dialog still exists, then
// calls the saved handler so that the window really closes.
void note_main_then_close(kit::dialog* d) {
  main_gone_at_close = gui_main_dialog() == nullptr;
  own_close(d);
}

TEST_F(GuiWindows, ClosingByDeviceKeepsTheWindowsOfEveryDevice) {
  start();
  type("device dv3");
  type("wstack");
  type("wsource");
  type("device dv0");
  type("wstack");
  type("wlist win1 f.lst");
  // Only the windows of device 3 may go. The stack window of device 0 stays, and so do the list,
  // session and command windows.
  fe_close_windows(3);
  EXPECT_EQ(window(WIN_STACK, 3), nullptr);
  EXPECT_EQ(window(WIN_SOURCE, 3), nullptr);
  EXPECT_NE(window(WIN_STACK, 0), nullptr);
  EXPECT_NE(window(WIN_LIST), nullptr);
  EXPECT_NE(window(WIN_SESSION), nullptr);
  EXPECT_NE(window(WIN_COMMAND), nullptr);
  EXPECT_EQ(window(WIN_LIST)->title(), "List Win1 f.lst");
  // Everything closes with FE_EVERY_DEVICE, the main window last.
  own_close = win_find(WIN_STACK, 0)->close;
  win_find(WIN_STACK, 0)->close = note_main_then_close;
  // Starts as true so that the check below also fails when the replaced handler is never called.
  main_gone_at_close = true;
  fe_close_windows(FE_EVERY_DEVICE);
  EXPECT_FALSE(main_gone_at_close);
  EXPECT_EQ(gui_main_dialog(), nullptr);
  EXPECT_EQ(kit::windows().size(), 1u);  // the root window
}

int updates_a = 0, updates_b = 0;
void update_a(kit::dialog*, int) { updates_a++; }
// An update returns nothing, so reporting an error is how this one makes itself known to the walk.
void update_b_fails(kit::dialog*, int) {
  updates_b++;
  fe_report_error("Error reading memory");
}

TEST_F(GuiWindows, UpdatesWaitForTheModalRunAndStopAtAnError) {
  start();
  // The order of opening matters: wsource comes second, which makes it the newer window and the
  // first one updated in the last part of the test.
  type("wstack");
  type("wsource");
  win_find(WIN_STACK, 0)->update = update_a;
  updates_a = 0;
  // Both requests arrive while the dialog is still up. They are held back and merged, so the stack
  // window is updated once afterwards, not twice.
  respond = [](const kit::modal_record&, kit::dialog*) {
    fe_data_changed(0, 0);
    fe_data_changed(FE_EVERY_DEVICE, 0);
    return std::string("Ok");
  };
  kit::notice_spec spec;
  gui_run_modal(kit::notice_new("a modal run", spec));
  // Cleared so that a later dialog is not answered by this function, which would ask for updates
  // again.
  respond = nullptr;
  EXPECT_EQ(updates_a, 1);
  // The newest window updates first; its error ends the walk.
  win_find(WIN_SOURCE, 0)->update = update_b_fails;
  updates_a = updates_b = 0;
  fe_data_changed(0, 0);
  EXPECT_EQ(updates_b, 1);
  EXPECT_EQ(updates_a, 0);
}

}  // namespace
}  // namespace gui_test
