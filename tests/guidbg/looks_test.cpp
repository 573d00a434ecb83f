// Where windows open and how they look: new windows whole inside the main
// window and clear of the Command window, the stacking a command leaves,
// the default layout, the Register window's columns against its font,
// Escape in dialogs, the More box over the main window, the Wait dialog's
// toggle and the Input box's field.
#include <algorithm>
#include <array>
#include <vector>

#include "cmd/macro.h"
#include "data_env.h"

#include <QApplication>  // after the core's headers: Qt defines "signals"
#include <QStyle>
#undef forever  // Qt's loop keyword: a test below names the Wait dialog's toggle so

namespace gui_test {
namespace {

struct box {
  int x, y, w, h;
};

box box_of(kit::dialog* d) {
  kit::placement p = d->get_placement();
  return {p.x, p.y, p.w, p.h};
}

bool overlap(const box& a, const box& b) {
  return std::min(a.x + a.w, b.x + b.w) > std::max(a.x, b.x) &&
         std::min(a.y + a.h, b.y + b.h) > std::max(a.y, b.y);
}

std::string str(const box& b) {
  return std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.w) + "x" +
         std::to_string(b.h);
}

class GuiLooks : public GuiDataTest {
 protected:
  kit::doc_area* area() { return gui_main_dialog()->get<kit::doc_area>("Main_View"); }

  // Whether the window lies whole inside the visible part of the main
  // window's area (which scroll bars make smaller).
  ::testing::AssertionResult whole(kit::dialog* d) {
    box b = box_of(d);
    int vw = area()->view_width(), vh = area()->view_height();
    if (b.x >= 0 && b.y >= 0 && b.x + b.w <= vw && b.y + b.h <= vh)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << d->title() << " at " << str(b) << " outside "
                                         << vw << "x" << vh;
  }

  // Whether window a is in front of window b.
  bool in_front(const std::string& a, const std::string& b) {
    auto s = stacking();
    auto ia = std::find(s.begin(), s.end(), a), ib = std::find(s.begin(), s.end(), b);
    return ia != s.end() && ib != s.end() && ia > ib;
  }

  void step() { go_to_stop("step"); }
};

// Every window a command opens lies whole inside the main window's visible
// area, clear of the Command window; a second window of a kind goes beside
// the first while that keeps it whole. The area never needs scroll bars.
TEST_F(GuiLooks, NewWindowsShowWholeAndClearOfTheCommandWindow) {
  start();
  kit::dialog* command = window(WIN_COMMAND);
  ASSERT_NE(command, nullptr);
  ASSERT_TRUE(whole(command));
  const struct {
    const char* line;
    int kind, number;
  } opens[] = {{"wregister", WIN_REGISTER, 1}, {"wmemory x 0", WIN_MEMORY, 1},
               {"wwatch r0", WIN_WATCH, 1},    {"wstack", WIN_STACK, -1},
               {"wcalls", WIN_CALLS, -1},      {"wbreakpoint", WIN_BREAKPOINTS, -1},
               {"woutput", WIN_OUTPUT, -1},    {"wregister ssi", WIN_REGISTER, 2},
               {"wmemory y 0", WIN_MEMORY, 2}};
  for (const auto& o : opens) {
    type(o.line);
    kit::dialog* d = window(o.kind, 0, o.number);
    ASSERT_NE(d, nullptr) << o.line;
    EXPECT_TRUE(whole(d)) << o.line;
    EXPECT_FALSE(overlap(box_of(d), box_of(command)))
        << o.line << ": " << str(box_of(d)) << " over the Command window at " << str(box_of(command));
    EXPECT_TRUE(whole(command)) << o.line;
  }
}

// A second window of a kind goes a step down and right of the first, as
// long as that keeps it whole and clear of the Command window.
TEST_F(GuiLooks, ASecondWindowOfAKindGoesBesideTheFirst) {
  start();
  type("wregister ssi");
  type("wregister ssi");
  box r1 = box_of(window(WIN_REGISTER, 0, 1)), r2 = box_of(window(WIN_REGISTER, 0, 2));
  EXPECT_GT(r2.x, r1.x);
  EXPECT_GT(r2.y, r1.y);
  EXPECT_EQ(r2.x - r1.x, r2.y - r1.y);
  EXPECT_LT(r2.x - r1.x, 50);
  EXPECT_TRUE(whole(window(WIN_REGISTER, 0, 2)));
}

// The place the rule gives a new window, worked out plainly from the
// windows open before it: beside the newest of its kind while that keeps it
// whole, clear of the Command window and over no more of the windows that
// come forward; else the spot over least of them (the Command window, then
// those that come forward, then the rest; the highest, then the leftmost);
// covering any, the largest free part at least half its size.
struct placed {
  box at;
  int tier;  // 0 the Command window, 1 Session or Source, 2 the rest
};

long overlap_area(const box& a, const box& b) {
  long w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
  long h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

std::array<long, 3> covered(const box& c, const std::vector<placed>& ws, int skip = -1) {
  std::array<long, 3> v{0, 0, 0};
  for (size_t i = 0; i < ws.size(); i++)
    if (int(i) != skip) v[size_t(ws[i].tier)] += overlap_area(c, ws[i].at);
  return v;
}

box rule_place(box me, int ref, const std::vector<placed>& ws, int vw, int vh, int min_w, int min_h) {
  if (ref >= 0 && me.x >= 0 && me.y >= 0 && me.x + me.w <= vw && me.y + me.h <= vh) {
    auto here = covered(me, ws, ref), there = covered(ws[size_t(ref)].at, ws, ref);
    if (here[0] == 0 && here[1] <= there[1]) return me;
  }
  std::vector<int> xs{0, vw - me.w}, ys{0, vh - me.h};
  for (const placed& o : ws) {
    xs.insert(xs.end(), {o.at.x + o.at.w, o.at.x - me.w});
    ys.insert(ys.end(), {o.at.y + o.at.h, o.at.y - me.h});
  }
  for (auto [v, high] : {std::pair{&xs, vw - me.w}, std::pair{&ys, vh - me.h}}) {
    std::erase_if(*v, [high](int c) { return c < 0 || c > high; });
    std::sort(v->begin(), v->end());
    v->erase(std::unique(v->begin(), v->end()), v->end());
  }
  box best{0, 0, me.w, me.h};
  std::array<long, 3> least{};
  bool found = false;
  for (int y : ys) {
    for (int x : xs) {
      auto v = covered({x, y, me.w, me.h}, ws);
      if (!found || v < least) found = true, least = v, best = {x, y, me.w, me.h};
    }
    if (least == std::array<long, 3>{0, 0, 0}) break;
  }
  if (least == std::array<long, 3>{0, 0, 0}) return best;
  // Free parts start at the area's edge or a window's far edge and end at
  // the area's edge or a window's near edge; of equal ones, the first.
  auto firsts = [](std::vector<int> v) {
    std::vector<int> out;
    for (int x : v)
      if (std::find(out.begin(), out.end(), x) == out.end()) out.push_back(x);
    return out;
  };
  std::vector<int> lefts{0}, tops{0}, rights{vw};
  for (const placed& o : ws) {
    lefts.push_back(o.at.x + o.at.w);
    tops.push_back(o.at.y + o.at.h);
    rights.push_back(o.at.x);
  }
  lefts = firsts(lefts), tops = firsts(tops), rights = firsts(rights);
  auto is_free = [&](const box& b) { return covered(b, ws) == std::array<long, 3>{0, 0, 0}; };
  box spot{0, 0, 0, 0};
  bool any = false;
  for (int top : tops) {
    if (top < 0 || top + min_h > vh) continue;
    for (int left : lefts) {
      if (left < 0 || left + min_w > vw || !is_free({left, top, min_w, min_h})) continue;
      for (int right : rights) {
        if (right > vw || right - left < min_w) continue;
        int width = std::min(me.w, right - left);
        // Down to the nearest top edge of a window across the width.
        int bottom = std::min(vh, top + me.h);
        for (const placed& o : ws)
          if (o.at.x < left + width && o.at.x + o.at.w > left && o.at.y + o.at.h > top &&
              o.at.y < bottom)
            bottom = std::max(top, o.at.y);
        if (bottom < top + min_h) continue;
        long a = long(width) * (bottom - top), spot_a = long(spot.w) * spot.h;
        if (!any || a > spot_a || (a == spot_a && (top < spot.y || (top == spot.y && left < spot.x))))
          any = true, spot = {left, top, width, bottom - top};
      }
    }
  }
  return any ? spot : best;
}

// Window after window of a run that fills the area many times over, each
// new Watch window lies where the rule puts it among those open before it,
// with some of them moved and closed on the way.
TEST_F(GuiLooks, EveryNewWindowTakesThePlaceTheRuleGives) {
  start();
  // The first comes into an empty area: its natural size. Then the Session
  // and Command windows come back, and the area is made small, to fill many
  // times over.
  ASSERT_TRUE(gui_run_line("wsession off"));
  ASSERT_TRUE(gui_run_line("wcommand off"));
  ASSERT_TRUE(gui_run_line("wwatch win1"));
  const box natural = box_of(window(WIN_WATCH, 0, 1));
  EXPECT_EQ(str(natural).substr(0, 4), "0,0 ");  // the highest, then the leftmost spot
  const int min_w = std::min(natural.w, std::max((natural.w + 1) / 2, window(WIN_WATCH, 0, 1)->min_width()));
  const int min_h = std::min(natural.h, std::max((natural.h + 1) / 2, window(WIN_WATCH, 0, 1)->min_height()));
  ASSERT_TRUE(gui_run_line("wsession"));
  ASSERT_TRUE(gui_run_line("wcommand"));
  gui_main_dialog()->set_placement({40, 30, 760, 560, false});
  settle(0.1);
  const int vw = area()->view_width(), vh = area()->view_height();
  int moved_on = 0;
  for (int k = 2; k <= 200; k++) {
    std::vector<placed> ws;
    int ref = -1, ref_number = 0;
    for (kit::dialog* d : area()->adopted()) {
      view_window* w = win_record(d);
      if (!w || !d->is_open()) continue;
      int tier = w->kind == WIN_COMMAND ? 0 : w->kind == WIN_SESSION || w->kind == WIN_SOURCE ? 1 : 2;
      if (w->kind == WIN_WATCH && w->number > ref_number) ref = int(ws.size()), ref_number = w->number;
      ws.push_back({box_of(d), tier});
    }
    ASSERT_TRUE(gui_run_line(("wwatch win" + std::to_string(k)).c_str()));
    kit::dialog* d = window(WIN_WATCH, 0, k);
    ASSERT_NE(d, nullptr);
    box me{0, 0, std::min(natural.w, vw), std::min(natural.h, vh)};
    if (ref >= 0) me.x = std::max(0, ws[size_t(ref)].at.x + 24), me.y = std::max(0, ws[size_t(ref)].at.y + 24);
    box want = rule_place(me, ref, ws, vw, vh, min_w, min_h), got = box_of(d);
    ASSERT_EQ(str(got), str(want)) << "window " << k;
    moved_on += got.x != me.x || got.y != me.y;
    // Now and then a window is moved, and one closed, as a user does.
    if (k % 97 == 0) window(WIN_WATCH, 0, k - 3)->set_placement({k % 300, k % 200, natural.w, natural.h, false});
    if (k % 89 == 0) {
      ASSERT_TRUE(gui_run_line(("wwatch win" + std::to_string(k - 5) + " off").c_str()));
    }
  }
  // The run went both ways: beside the newest, and elsewhere.
  EXPECT_GT(moved_on, 10);
  EXPECT_LT(moved_on, 199);
}

// A window too large for the area is made to fit it.
TEST_F(GuiLooks, AWindowLargerThanTheAreaIsMadeToFit) {
  start();
  kit::dialog* main = gui_main_dialog();
  main->resize(500, 420);
  kit::process_events();
  type("wregister");
  kit::dialog* d = window(WIN_REGISTER, 0, 1);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(whole(d));
  EXPECT_EQ(box_of(d).w, area()->view_width());
}

// Beside the default layout's Session window, new windows are seen whole:
// where one fits nowhere at its own size without covering another, it goes
// into a free part of the area made narrower or shorter, down to half its
// size. Below that it keeps its size, clear of the Command window and over
// as little as can be of the Session window (which keeps coming back to the
// front); so does a Source window.
TEST_F(GuiLooks, NewWindowsBesideTheSessionWindowShowWhole) {
  start();
  kit::dialog* main = gui_main_dialog();
  kit::dialog* session = window(WIN_SESSION);
  ASSERT_NE(session, nullptr);
  ASSERT_NE(window(WIN_COMMAND), nullptr);
  const int main_w = main->width(), main_h = main->height();
  const int margin = main_w - area()->view_width();
  const int right_of_session = box_of(session).x + box_of(session).w;
  const struct {
    const char* line;
    int kind;
  } opens[] = {{"wbreakpoint", WIN_BREAKPOINTS}, {"woutput", WIN_OUTPUT}, {"winput", WIN_INPUT}};
  auto close_all = [&] {
    for (const auto& o : opens) type(std::string(o.line) + " off");
  };
  auto clear_of_all = [&](kit::dialog* d) {
    for (kit::dialog* other : area()->adopted())
      if (other != d && overlap(box_of(d), box_of(other)))
        return ::testing::AssertionFailure()
               << d->title() << " at " << str(box_of(d)) << " over " << other->title() << " at "
               << str(box_of(other));
    return ::testing::AssertionSuccess();
  };
  // Their own sizes: with room to spare beside the Session window.
  main->resize(right_of_session + 1000 + margin, main_h);
  kit::process_events();
  box natural[3];
  for (int i = 0; i < 3; i++) {
    type(opens[i].line);
    kit::dialog* d = window(opens[i].kind, 0);
    ASSERT_NE(d, nullptr) << opens[i].line;
    EXPECT_TRUE(clear_of_all(d));
    natural[i] = box_of(d);
  }
  close_all();
  type("wsource");
  ASSERT_NE(window(WIN_SOURCE, 0), nullptr);
  const box source = box_of(window(WIN_SOURCE, 0));
  type("wsource off");
  // The default main window: the three beside the Session window, each seen
  // whole and at least half its own size.
  main->resize(main_w, main_h);
  kit::process_events();
  for (int i = 0; i < 3; i++) {
    type(opens[i].line);
    kit::dialog* d = window(opens[i].kind, 0);
    ASSERT_NE(d, nullptr) << opens[i].line;
    EXPECT_TRUE(whole(d)) << opens[i].line;
    EXPECT_TRUE(clear_of_all(d)) << opens[i].line;
    EXPECT_GE(2 * box_of(d).w, natural[i].w) << opens[i].line;
    EXPECT_GE(2 * box_of(d).h, natural[i].h) << opens[i].line;
  }
  close_all();
  // A free strip three quarters as wide as the Breakpoints window: it takes
  // the strip's width and keeps its height.
  main->resize(right_of_session + natural[0].w * 3 / 4 + margin, main_h);
  kit::process_events();
  type("wbreakpoint");
  box b = box_of(window(WIN_BREAKPOINTS, 0));
  EXPECT_EQ(b.x, right_of_session) << str(b);
  EXPECT_EQ(b.x + b.w, area()->view_width()) << str(b);
  EXPECT_EQ(b.h, natural[0].h) << str(b);
  EXPECT_TRUE(clear_of_all(window(WIN_BREAKPOINTS, 0)));
  type("wbreakpoint off");
  // A strip narrower than half of it: its own size, at the right edge, clear
  // of the Command window.
  main->resize(right_of_session + natural[0].w / 3 + margin, main_h);
  kit::process_events();
  type("wbreakpoint");
  b = box_of(window(WIN_BREAKPOINTS, 0));
  EXPECT_EQ(b.w, natural[0].w) << str(b);
  EXPECT_EQ(b.h, natural[0].h) << str(b);
  EXPECT_EQ(b.x + b.w, area()->view_width()) << str(b);
  EXPECT_TRUE(whole(window(WIN_BREAKPOINTS, 0)));
  EXPECT_FALSE(overlap(b, box_of(window(WIN_COMMAND))));
  type("wbreakpoint off");
  // A Source window, which cuts its lines at its width, is not made
  // smaller: it goes over as little as can be of the Session window.
  main->resize(main_w, main_h);
  kit::process_events();
  type("wsource");
  b = box_of(window(WIN_SOURCE, 0));
  EXPECT_EQ(b.w, source.w) << str(b);
  EXPECT_EQ(b.h, source.h) << str(b);
  EXPECT_EQ(b.x + b.w, area()->view_width()) << str(b);
  EXPECT_FALSE(overlap(b, box_of(window(WIN_COMMAND))));
}

// A command typed in the Command window leaves the windows stacked as the
// user had them, with what it opened or raised in front; the command line
// keeps the keyboard.
TEST_F(GuiLooks, ACommandKeepsTheStackingTheUserChose) {
  start();
  load("loop");
  type("change pc $40");
  type("wregister");
  EXPECT_TRUE(in_front("Dv00 Register Win1 core", "Command"));
  EXPECT_EQ(area()->active(), window(WIN_COMMAND));
  type("wwatch r0");
  EXPECT_TRUE(in_front("Dv00 Watch Win1", "Command"));
  EXPECT_TRUE(in_front("Dv00 Register Win1 core", "Command"));
  // The user brings the Register window forward, then steps: nothing moves.
  window(WIN_REGISTER, 0, 1)->raise();
  auto before = stacking();
  EXPECT_EQ(before.back(), "Dv00 Register Win1 core");
  step();
  EXPECT_EQ(stacking(), before);
  // A command that raises a window brings only that one forward.
  window(WIN_WATCH, 0, 1)->raise();
  before = stacking();
  type("wregister win1");
  auto after = stacking();
  EXPECT_EQ(after.back(), "Dv00 Register Win1 core");
  before.erase(std::find(before.begin(), before.end(), "Dv00 Register Win1 core"));
  after.pop_back();
  EXPECT_EQ(after, before);
  EXPECT_EQ(area()->active(), window(WIN_COMMAND));
}

// Whatever a command does while it keeps the program busy (a run until the
// target stops, a notice, the main window losing and regaining the
// keyboard, as around a notice or when the user turns to another program
// and back), the windows stay as the user stacked them and the keyboard
// comes back where it was: the command line, or the palette button the
// user had moved it to. Typed (a plain command, a run), from the palette
// and from a dialog.
TEST_F(GuiLooks, BusyCommandsKeepTheStackingAndGiveTheKeyboardBack) {
  start();
  load("loop");
  type("change pc $40");
  type("wregister");
  type("wwatch r0");
  // The user brings the Session window forward, then the Register window
  // in front of it.
  window(WIN_SESSION)->raise();
  window(WIN_REGISTER, 0, 1)->raise();
  const std::vector<std::string> chosen{"Command", "Dv00 Watch Win1", "Session",
                                        "Dv00 Register Win1 core"};
  ASSERT_EQ(stacking(), chosen);
  auto stopped = [&] { return until([] { return !dbg_state_table[0]->running; }); };
  kit::item* line = gui_command_line();
  kit::item* step_button =
      gui_main_dialog()->get<kit::palette>("Win_Palette")->get_button("Palette_Step");
  expect_stacking_kept(
      chosen, {{"display typed", line, [&] { type("display"); }},
               {"step typed", line, [&] { go_to_stop("step"); }},
               {"a notice", line, [&] { type("load nosuch"); }},
               {"Step on the palette", line,
                [&] {
                  kit::command_issue("Palette_Step");
                  EXPECT_TRUE(stopped());
                }},
               {"Step on the palette, which has the keyboard", step_button,
                [&] {
                  kit::command_issue("Palette_Step");
                  EXPECT_TRUE(stopped());
                }},
               {"Ok in the Step dialog", line,
                [&] {
                  kit::command_issue("M_Exec_Step");
                  kit::dialog* d = shown("Step_ZELT");
                  ASSERT_NE(d, nullptr);
                  press(d, "Ok");
                  EXPECT_TRUE(stopped());
                }},
               {"a notice while go runs, then Stop", line, [&] {
                  type("go");
                  ASSERT_TRUE(dbg_state_table[0]->running);
                  fe_report_error("While the target runs");
                  focus_probe::away_and_back(gui_main_dialog());
                  kit::command_issue("Palette_Stop");
                  EXPECT_TRUE(stopped());
                }}});
}

// The default layout: the Session window at the top, the Command window
// below it, whole, with six lines of history, and its help line wide
// enough for every hint and syntax line it shows.
TEST_F(GuiLooks, DefaultLayoutShowsTheHistoryAndTheWholeHelpLine) {
  start();
  kit::dialog* session = window(WIN_SESSION);
  kit::dialog* command = window(WIN_COMMAND);
  ASSERT_NE(session, nullptr);
  ASSERT_NE(command, nullptr);
  EXPECT_TRUE(whole(session));
  EXPECT_TRUE(whole(command));
  EXPECT_FALSE(overlap(box_of(session), box_of(command)));
  EXPECT_GE(command->get<kit::list_view>("Command_History")->visible_rows(), 6);
  auto* help = command->get<kit::text_view>("Help_Line");
  kit::font f = help->get_font();
  int widest = 0;
  std::string widest_text;
  auto measure = [&](const char* text) {
    fe_set_help_line(text);
    if (f.text_width(help->text()) > widest) {
      widest = f.text_width(help->text());
      widest_text = help->text();
    }
  };
  for (int i = 0; i < cmd_table_count; i++)
    for (const char* const* l = cmd_table[i]->syntax; l && *l; l++) measure(*l);
  for (int i = 0; i < 12; i++) {
    ses_help_hint(1);
    std::string t = gui_help_line_text();
    measure(t.c_str());
  }
  EXPECT_LE(widest, help->line_width()) << widest_text;
}

// Column widths of the Register windows follow their font: nothing is cut
// under a larger one, nothing wider than its texts under a smaller one,
// but a width the user gave with the ruler stays.
TEST_F(GuiLooks, RegisterColumnsFollowTheFont) {
  start();
  type("wregister");
  type("wregister ssi");
  auto choose_font = [&](const char* desc) {
    ASSERT_EQ(kit::command_issue("M_File_Pref"), 1);
    kit::dialog* p = shown("AppPrefs");
    ASSERT_NE(p, nullptr);
    p->get<kit::list>("Windows_List")->select(3);  // Register
    p->get<kit::button>("Font")->activate();
    auto* fc = dynamic_cast<kit::font_chooser*>(kit::windows().back());
    ASSERT_NE(fc, nullptr);
    fc->choose(kit::font::from(desc));
    press(p, "Cancel");
    kit::process_events();
  };
  // No text or title is cut; tight: the name columns (and the value
  // columns) share the width their widest text or title needs.
  auto check = [&](kit::list_view* lv, bool tight, const char* what) {
    kit::font f = lv->get_font();
    int need[2] = {lv->get_ruler()->title_width(0), lv->get_ruler()->title_width(1)};
    for (int c = 0; c < lv->columns(); c++)
      for (int r = 0; r < lv->rows(); r++) {
        int w = f.text_width(lv->cell(r, c)) + 2 * lv->cell_margin();
        EXPECT_LE(w, lv->column_width(c)) << what << ": \"" << lv->cell(r, c) << "\" is cut";
        need[c % 2] = std::max(need[c % 2], w);
      }
    for (int c = 0; c < lv->columns(); c++) {
      EXPECT_LE(lv->get_ruler()->title_width(c % 2), lv->column_width(c)) << what << ": title " << c;
      if (tight) {
        EXPECT_EQ(lv->column_width(c), need[c % 2]) << what << ": column " << c;
      }
    }
  };
  kit::list_view* core = list(WIN_REGISTER, 0, 1, "Register_List");
  kit::list_view* ssi = list(WIN_REGISTER, 0, 2, "Register_List");
  ASSERT_NE(core, nullptr);
  ASSERT_NE(ssi, nullptr);
  ASSERT_NO_FATAL_FAILURE(choose_font("family:fixedsys-size:16"));
  check(core, false, "core, large font");
  check(ssi, false, "ssi, large font");
  int large_value = core->column_width(1);
  ASSERT_NO_FATAL_FAILURE(choose_font("family:fixedsys-size:7"));
  check(core, true, "core, small font");
  check(ssi, true, "ssi, small font");
  EXPECT_LT(core->column_width(1), large_value);
  // The user widens the value columns; a new font keeps them as wide.
  core->get_ruler()->user_drag(1, large_value + 40);
  ASSERT_NO_FATAL_FAILURE(choose_font("family:fixedsys-size:8"));
  EXPECT_EQ(core->column_width(1), large_value + 40);
  EXPECT_EQ(core->column_width(3), large_value + 40);
  check(core, false, "core, dragged");
}

// Escape closes a command dialog as its Cancel does (nothing runs), the
// wait box as its Cancel does, a box with a Close button as Close does;
// a field that takes Escape for itself keeps it.
TEST_F(GuiLooks, EscapeClosesADialog) {
  start_logged();
  size_t logged = log().size();
  dlg_wait_show();
  kit::dialog* w = shown("Wait");
  ASSERT_NE(w, nullptr);
  w->get<kit::field>("Count")->focus();
  w->key_escape();
  kit::process_events();
  EXPECT_EQ(shown("Wait"), nullptr);
  dlg_finish_zelt_show();
  ASSERT_NE(shown("Finish_ZELT"), nullptr);
  shown("Finish_ZELT")->key_escape();
  kit::process_events();
  EXPECT_EQ(shown("Finish_ZELT"), nullptr);
  EXPECT_EQ(log().size(), logged);
  // The wait box of a wait without a time ends on Escape.
  type("wait");
  EXPECT_TRUE(gui_wait_flag);
  kit::dialog* box = nullptr;
  for (kit::dialog* d : kit::windows())
    if (d->alive() && d->is_open() && kit::notice_text(d) == "Wait command: Press Cancel to continue")
      box = d;
  ASSERT_NE(box, nullptr);
  box->key_escape();
  EXPECT_FALSE(gui_wait_flag);
  // About has a Close button.
  kit::command_issue("M_File_About");
  ASSERT_NE(shown("About"), nullptr);
  shown("About")->key_escape();
  kit::process_events();
  EXPECT_EQ(shown("About"), nullptr);
  // The command line takes Escape for itself: the Command window stays.
  gui_command_line()->type("dis");
  window(WIN_COMMAND)->key_escape();
  kit::process_events();
  EXPECT_NE(window(WIN_COMMAND), nullptr);
  EXPECT_TRUE(window(WIN_COMMAND)->is_open());
}

// Windows > Tile puts every window whole inside the visible area, however
// many there are, none smaller than its items allow.
TEST_F(GuiLooks, TileKeepsEveryWindowInside) {
  start();
  for (const char* line : {"wregister", "wregister ssi", "wmemory x 0", "wmemory y 0", "wwatch r0",
                           "wwatch win2 r1", "wstack", "wcalls", "wbreakpoint", "woutput", "winput"})
    type(line);
  std::vector<kit::dialog*> wins = area()->adopted();
  ASSERT_EQ(wins.size(), 13u);
  ASSERT_EQ(kit::command_issue("M_Win_Tile"), 1);
  kit::process_events();
  for (kit::dialog* d : wins) {
    EXPECT_TRUE(whole(d));
    EXPECT_GE(d->width(), d->min_width()) << d->title();
    EXPECT_GE(d->height(), d->min_height()) << d->title();
  }
}

// A command file whose last line opens a window, as the start-up file and
// typed: when it ends, the keyboard is back on the command line, as after
// a typed command, the new window in front.
TEST_F(GuiLooks, TheKeyboardComesBackAfterACommandFile) {
  write_file(dir + "/setup.cmd", "wregister\nwwatch r0\n");
  start({"setup"});
  ASSERT_TRUE(until([] { return !macro_running; }));
  kit::process_events();
  ASSERT_NE(window(WIN_WATCH), nullptr);
  EXPECT_TRUE(focus_probe::keyboard_on(gui_command_line()));
  EXPECT_EQ(stacking().back(), window(WIN_WATCH)->title());
  write_file(dir + "/extra.cmd", "wstack\n");
  type("extra");
  ASSERT_TRUE(until([] { return !macro_running; }));
  kit::process_events();
  ASSERT_NE(window(WIN_STACK), nullptr);
  EXPECT_TRUE(focus_probe::keyboard_on(gui_command_line()));
  EXPECT_EQ(stacking().back(), window(WIN_STACK)->title());
}

// The menus chosen by their keys give the keyboard back to the command
// line (tests/gui/wm_menu_keys.test: the same on a display server with
// a window manager).
TEST_F(GuiLooks, MenusChosenByKeysGiveTheKeyboardBack) {
  start();
  load("loop");
  expect_menus_give_the_keyboard_back([&] {
    type("change pc $40");
    type("go");
  });
}

// One Escape or a bare Alt leaves the menu bar no keyboard: every menu,
// idle and while a target runs (tests/gui/wm_menu_keys.test: the same on a
// display server with a window manager).
TEST_F(GuiLooks, MenusChosenByKeysLeaveTheBarNoKeyboard) {
  start();
  load("loop");
  expect_no_keyboard_left_on_the_menu_bar([&] {
    type("change pc $40");
    type("go");
  });
}

// Return presses a dialog's default button wherever the keyboard starts:
// on a toggle, a choice's toggle or a list as in a field.
TEST_F(GuiLooks, ReturnPressesTheDefaultButton) {
  start_logged();
  const struct {
    void (*show)();
    const char* dialog;
    const char* item;
    const char* line;
  } cases[] = {
      {dlg_wait_show, "Wait", "Forever", "wait `5"},
      {dlg_step_zelt_show, "Step_ZELT", "Device/Devices", "step 1 in"},
      {dlg_set_def_radix_show, "Set_Def_Radix", "Radix/Decimal", "radix h"},
  };
  for (const auto& c : cases) {
    c.show();
    kit::dialog* d = shown(c.dialog);
    ASSERT_NE(d, nullptr) << c.dialog;
    d->item_at(c.item)->focus();
    d->key_return();
    kit::process_events();
    EXPECT_EQ(last_logged(), c.line) << c.dialog;
    EXPECT_EQ(shown(c.dialog), nullptr) << c.dialog;
    stop_running();
    settle(10);
  }
}

// The More box opens centred over the main window.
TEST_F(GuiLooks, MoreBoxOpensOverTheMainWindow) {
  start();
  // The main window away from the screen's corner.
  gui_main_dialog()->set_placement({60, 40, 700, 600, false});
  kit::process_events();
  type("more");
  int boxes = 0;
  box more{0, 0, 0, 0}, main = box_of(gui_main_dialog());
  respond = [&](const kit::modal_record& r, kit::dialog* d) {
    if (r.text == "More: Press OK to continue" && boxes++ == 0) more = box_of(d);
    return std::string("Cancel");
  };
  type("help");
  ASSERT_GE(boxes, 1);
  EXPECT_NEAR(more.x + more.w / 2, main.x + main.w / 2, 4) << str(more) << " over " << str(main);
  EXPECT_NEAR(more.y + more.h / 2, main.y + main.h / 2, 40) << str(more) << " over " << str(main);
}

// The Wait dialog's toggle says what the wait it composes does: "wait"
// without a time ends only with Cancel in the wait box, not when a target
// stops.
TEST_F(GuiLooks, WaitToggleSaysTheWaitEndsOnlyOnCancel) {
  start_logged();
  load("loop");
  type("change pc $40");
  type("break p:$43");
  dlg_wait_show();
  kit::dialog* w = shown("Wait");
  ASSERT_NE(w, nullptr);
  kit::toggle* forever = w->get<kit::toggle>("Forever");
  EXPECT_EQ(forever->text(), "Until Cancel is pressed (no time limit)");
  forever->set_on(true);
  type("go");
  press(w, "Ok");
  EXPECT_EQ(last_logged(), "wait");
  ASSERT_TRUE(until([] { return !dbg_state_table[0]->running; }));
  settle(10);
  EXPECT_TRUE(gui_wait_flag);  // the target stopped; the wait goes on
  for (kit::dialog* d : kit::windows())
    if (d->alive() && d->is_open() && kit::notice_text(d) == "Wait command: Press Cancel to continue")
      press(d, "Cancel");
  EXPECT_FALSE(gui_wait_flag);
}

// The Input box of the change mode shows the whole text it edits, up to an
// accumulator's, in its field.
TEST_F(GuiLooks, InputBoxFieldShowsTheWholeText) {
  start();
  std::vector<std::string> cut;
  respond = [&](const kit::modal_record& r, kit::dialog* d) {
    if (r.name != "Interact_Input") return std::string("Ok");
    kit::field* f = d->get<kit::field>("Input");
    if (f->get_font().text_width(f->text()) + 12 > f->width())
      cut.push_back(f->text() + " in " + std::to_string(f->width()) + " needs " + std::to_string(f->get_font().text_width(f->text())) + " dialog " + std::to_string(d->width()));
    return std::string("Cancel");
  };
  for (const char* reg : {"a", "x", "r0", "sr"}) type(std::string("change ") + reg);
  EXPECT_EQ(kit::modal_log().size(), 4u);
  EXPECT_TRUE(cut.empty()) << cut.front();
}

// Windows > Tile with fourteen windows, more than the area holds at their
// smallest sizes: the Command window's row gets its height, so that no
// window of the next rows covers its foot (the help and error lines).
TEST_F(GuiLooks, TileGivesTheCommandWindowItsHeight) {
  start();
  for (const char* line : {"wregister", "wregister ssi", "wmemory x 0", "wmemory y 0", "wwatch r0",
                           "wwatch win2 r1", "wwatch win3 r2", "wstack", "wcalls", "wbreakpoint", "woutput",
                           "winput"})
    type(line);
  std::vector<kit::dialog*> wins = area()->adopted();
  ASSERT_EQ(wins.size(), 14u);
  ASSERT_EQ(kit::command_issue("M_Win_Tile"), 1);
  kit::process_events();
  kit::dialog* cmd = window(WIN_COMMAND);
  box c = box_of(cmd);
  for (kit::dialog* d : wins) {
    EXPECT_TRUE(whole(d));
    EXPECT_GE(d->height(), d->min_height()) << d->title();
    box b = box_of(d);
    if (d != cmd && b.y > c.y) {
      EXPECT_GE(b.y, c.y + c.h) << d->title() << " at " << str(b) << " over the Command window at " << str(c);
    }
  }
}

// Windows > Tile with 66 windows, whose smallest sizes the area cannot
// hold side by side: each window keeps a part in sight that no window in
// front of it covers, however the windows overlap, also where the windows
// opened first were brought to the front since.
TEST_F(GuiLooks, TileLeavesEveryWindowInSight) {
  start();
  for (int i = 1; i <= 64; i++) type("wwatch win" + std::to_string(i) + " r0");
  ASSERT_EQ(area()->adopted().size(), 66u);
  std::vector<kit::dialog*> order = area()->stacking();
  std::rotate(order.begin(), order.begin() + 10, order.end());
  area()->restack(order);
  ASSERT_EQ(area()->stacking(), order);
  ASSERT_EQ(kit::command_issue("M_Win_Tile"), 1);
  kit::process_events();
  // What of each window the view shows, after those in front of it.
  const std::vector<kit::dialog*> back_to_front = area()->stacking();
  for (size_t i = 0; i < back_to_front.size(); i++) {
    std::vector<box> seen = {box_of(back_to_front[i])};
    const box view = {0, 0, area()->view_width(), area()->view_height()};
    auto cut = [&seen](const box& c) {
      std::vector<box> rest;
      for (const box& b : seen) {
        if (!overlap(b, c)) {
          rest.push_back(b);
          continue;
        }
        // The parts of b above, below, left and right of c.
        int top = std::max(b.y, c.y), bottom = std::min(b.y + b.h, c.y + c.h);
        if (c.y > b.y) rest.push_back({b.x, b.y, b.w, c.y - b.y});
        if (c.y + c.h < b.y + b.h) rest.push_back({b.x, c.y + c.h, b.w, b.y + b.h - c.y - c.h});
        if (c.x > b.x) rest.push_back({b.x, top, c.x - b.x, bottom - top});
        if (c.x + c.w < b.x + b.w) rest.push_back({c.x + c.w, top, b.x + b.w - c.x - c.w, bottom - top});
      }
      seen = rest;
    };
    // Outside the view: the four sides beyond it.
    for (const box& beyond : {box{-100000, -100000, 200000, 100000}, box{-100000, view.h, 200000, 100000},
                              box{-100000, -100000, 100000, 200000}, box{view.w, -100000, 100000, 200000}})
      cut(beyond);
    for (size_t j = i + 1; j < back_to_front.size(); j++) cut(box_of(back_to_front[j]));
    EXPECT_FALSE(seen.empty()) << back_to_front[i]->title() << " at " << str(box_of(back_to_front[i]))
                               << " hidden";
  }
  // The Command window's row still gets its height, in the rows near the
  // foot of the area now that it was brought to the front last.
  box c = box_of(window(WIN_COMMAND));
  for (kit::dialog* d : back_to_front) {
    box b = box_of(d);
    if (d != window(WIN_COMMAND) && b.y > c.y) {
      EXPECT_GE(b.y, c.y + c.h) << d->title() << " at " << str(b) << " over the Command window at " << str(c);
    }
  }
}


// Windows > Tile with 72 windows, more than the area holds at their
// smallest sizes (it holds about 40): every window lies whole in a tile of
// its own, over no other, no narrower than its items allow and at least
// as high as its title bar (the Command window, wider than a cell, takes
// as many cells as it needs: it ran under its neighbours on the right, its
// title and buttons hidden; then the rows overlapped, only each title bar
// in sight); the one with the keyboard keeps its smallest size.
TEST_F(GuiLooks, TileHoldsEveryWindowWholeInItsTile) {
  start();
  for (int i = 1; i <= 70; i++) type("wwatch win" + std::to_string(i) + " r0");
  ASSERT_EQ(area()->adopted().size(), 72u);
  ASSERT_EQ(area()->active(), window(WIN_COMMAND));
  ASSERT_EQ(kit::command_issue("M_Win_Tile"), 1);
  kit::process_events();
  ASSERT_EQ(area()->active(), window(WIN_COMMAND));
  const int bar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
  const std::vector<kit::dialog*> wins = area()->stacking();  // back to front
  for (size_t i = 0; i < wins.size(); i++) {
    box b = box_of(wins[i]);
    EXPECT_TRUE(whole(wins[i]));
    EXPECT_GE(b.w, wins[i]->min_width()) << wins[i]->title();
    EXPECT_GE(b.h, bar) << wins[i]->title();
    for (size_t j = i + 1; j < wins.size(); j++) {
      box f = box_of(wins[j]);
      EXPECT_FALSE(overlap(b, f)) << wins[j]->title() << " at " << str(f) << " over " << wins[i]->title()
                                  << " at " << str(b);
    }
  }
  kit::dialog* cmd = window(WIN_COMMAND);
  EXPECT_GE(cmd->get_placement().h, cmd->min_height());
}

}  // namespace
}  // namespace gui_test
