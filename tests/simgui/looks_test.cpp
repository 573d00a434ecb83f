// simulator-gui's window placement and default layout: the FIR program's
// windows open whole inside the main window, clear of the Command window,
// which stays whole with its help line; the history shows six lines. Its
// Breakpoints, Output and Input windows, opened on the default layout, are
// seen whole: beside the Session window, over no other window; and they
// stay in front of it whatever a command does while the program is busy.
#include <algorithm>

#include "simgui/gui_env.h"

namespace simgui_test {
namespace {

class SimLooks : public SimGuiTest {
 protected:
  kit::doc_area* area() { return gui_main_dialog()->get<kit::doc_area>("Main_View"); }

  ::testing::AssertionResult whole(kit::dialog* d) {
    kit::placement p = d->get_placement();
    int vw = area()->view_width(), vh = area()->view_height();
    if (p.x >= 0 && p.y >= 0 && p.x + p.w <= vw && p.y + p.h <= vh)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << d->title() << " at " << p.x << "," << p.y << " "
                                         << p.w << "x" << p.h << " outside " << vw << "x" << vh;
  }

  // The FIR program with its streams and a memory breakpoint on its
  // results.
  void fir() {
    std::filesystem::copy_file(DSP_TEST_DATA "/transcripts/sim_fir.dir/fir.lod", dir + "/fir.lod");
    write_file("fir_in.io", "1\n2\n3\n");
    type("device dv0 81022");
    type("load fir");
    type("output y:$85 fir_out");
    type("input #2 x:$21 fir_in");
    type("break w y:$85");
  }

  static bool overlap(kit::dialog* a, kit::dialog* b) {
    kit::placement p = a->get_placement(), q = b->get_placement();
    return std::min(p.x + p.w, q.x + q.w) > std::max(p.x, q.x) &&
           std::min(p.y + p.h, q.y + q.h) > std::max(p.y, q.y);
  }
};

TEST_F(SimLooks, FirWindowsKeepTheCommandWindowWhole) {
  start();
  kit::dialog* command = window(WIN_COMMAND);
  ASSERT_NE(command, nullptr);
  EXPECT_GE(command->get<kit::list_view>("Command_History")->visible_rows(), 6);
  EXPECT_FALSE(overlap(command, window(WIN_SESSION)));
  fir();
  // The first three have room beside the Session window (made narrower
  // where needed); the last two do not.
  const struct {
    const char* line;
    bool seen_whole;
  } opens[] = {{"wbreakpoint", true}, {"woutput", true}, {"winput", true},
               {"wregister", false}, {"wstack", false}};
  for (const auto& o : opens) {
    type(o.line);
    kit::dialog* d = area()->stacking().back();
    EXPECT_TRUE(whole(d)) << o.line;
    EXPECT_FALSE(overlap(d, command)) << o.line << ": " << d->title();
    // The area needs no scroll bars, which would hide the help line.
    EXPECT_TRUE(whole(command)) << o.line;
    if (!o.seen_whole) continue;
    for (kit::dialog* other : area()->adopted()) {
      if (other == d) continue;
      EXPECT_FALSE(overlap(d, other)) << o.line << ": " << d->title() << " over " << other->title();
    }
  }
}

// The Breakpoints, Output and Input windows opened in front of the Session
// window stay there whatever a command does while it keeps the program
// busy (a run until the target stops, a notice, the main window losing
// and regaining the keyboard, as around a notice or when the user turns to
// another program and back), and the keyboard comes back where it was:
// the command line, or the palette button the user had moved it to.
// Typed (a plain command, a run), from the palette and from a dialog.
TEST_F(SimLooks, BusyCommandsKeepTheStackingAndGiveTheKeyboardBack) {
  start();
  fir();
  type("wbreakpoint");
  type("woutput");
  type("winput");
  const std::vector<std::string> chosen{"Session", "Command", "Dv00 Breakpoints", "Dv00 Output",
                                        "Dv00 Input"};
  ASSERT_EQ(stacking(), chosen);
  kit::item* line = gui_command_line();
  kit::item* step_button =
      gui_main_dialog()->get<kit::palette>("Win_Palette")->get_button("Palette_Step");
  auto step = [&] {
    select("Palette_Step");
    EXPECT_TRUE(until_stopped());
  };
  expect_stacking_kept(
      chosen, {{"display typed", line, [&] { type("display"); }},
               {"go typed", line,
                [&] {
                  type("go");
                  EXPECT_TRUE(until_stopped());
                }},
               {"a notice", line, [&] { type("load nosuch"); }},
               {"Step on the palette", line, step},
               {"Step on the palette, which has the keyboard", step_button, step},
               {"Ok in the Step dialog", line,
                [&] {
                  select("M_Exec_Step");
                  kit::dialog* d = nullptr;
                  for (kit::dialog* w : kit::windows())
                    if (w->name() == "Step" && w->alive() && w->is_open()) d = w;
                  ASSERT_NE(d, nullptr);
                  d->press(d->get<kit::button>("Ok"));
                  EXPECT_TRUE(until_stopped());
                }},
               {"a notice while go runs", line, [&] {
                  type("go");
                  ASSERT_TRUE(any_running());
                  fe_report_error("While the target runs");
                  focus_probe::away_and_back(gui_main_dialog());
                  EXPECT_TRUE(until_stopped());
                }}});
}

// The menus chosen by their keys give the keyboard back to the command
// line (tests/gui/wm_menu_keys.test: the same on a display server with
// a window manager).
TEST_F(SimLooks, MenusChosenByKeysGiveTheKeyboardBack) {
  start();
  expect_menus_give_the_keyboard_back([&] {
    type("asm p:$40 jmp $40");
    type("change pc $40");
    type("go");
  });
}

// One Escape or a bare Alt leaves the menu bar no keyboard: every menu,
// idle and while a target runs (tests/gui/wm_menu_keys.test: the same on a
// display server with a window manager).
TEST_F(SimLooks, MenusChosenByKeysLeaveTheBarNoKeyboard) {
  start();
  type("asm p:$40 jmp $40");
  expect_no_keyboard_left_on_the_menu_bar([&] {
    type("change pc $40");
    type("go");
  });
}


// Windows > Tile with 72 windows: the Command window, wider than a cell,
// takes the cells it needs (it ran under its neighbours on the right, its
// title and buttons hidden), nothing over it, and the windows of a row
// never overlap.
TEST_F(SimLooks, TileHoldsTheCommandWindowWhole) {
  start();
  type("device dv0 81022");
  for (int i = 1; i <= 70; i++) type("wwatch win" + std::to_string(i) + " r0");
  std::vector<kit::dialog*> wins = area()->adopted();
  ASSERT_EQ(wins.size(), 72u);
  ASSERT_EQ(kit::command_issue("M_Win_Tile"), 1);
  kit::process_events();
  kit::dialog* command = window(WIN_COMMAND);
  EXPECT_EQ(area()->active(), command);
  EXPECT_TRUE(whole(command));
  for (size_t i = 0; i < wins.size(); i++) {
    EXPECT_TRUE(whole(wins[i]));
    EXPECT_GE(wins[i]->get_placement().w, wins[i]->min_width()) << wins[i]->title();
    if (wins[i] != command) {
      EXPECT_FALSE(overlap(wins[i], command)) << wins[i]->title();
    }
    for (size_t j = i + 1; j < wins.size(); j++) {
      if (wins[i]->get_placement().y == wins[j]->get_placement().y) {
        EXPECT_FALSE(overlap(wins[i], wins[j])) << wins[i]->title() << " and " << wins[j]->title();
      }
    }
  }
}

}  // namespace
}  // namespace simgui_test
