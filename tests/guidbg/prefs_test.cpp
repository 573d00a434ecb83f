// Preferences and the saved layout: AppPrefs, saving at quit, restoring by
// replayed command lines, records that name nothing this program has, and
// fonts per window kind.
#include "gui_env.h"
#include "../gui/focus_probe.h"

namespace gui_test {

// tests/guidbg/qt_probe.cpp: the document windows activated since the start,
// by title, in order.
void probe_activations_start();
std::vector<std::string> probe_activations();

// The places a top-level window of that title has from the moment it is
// shown: where it was shown, then each one it moved to.
void probe_places_start(const std::string& title);
std::vector<kit::placement> probe_places();

namespace {

class GuiPrefs : public GuiTest {};


// The store's list of saved windows, SavePos set, with room for n records
// (before the splash ends, the program reads it).
kit::pref_array* saved_windows(int n) {
  kit::pref_record* root = kit::prefs_root();
  root->set_int("SavePos", 1);
  kit::pref_array* w = root->array("WinPos", true);
  w->set_length(n);
  return w;
}

// A window's saved record, as the program writes it at quit.
void put_window(kit::pref_array* a, int i, int kind, int number, int device, kit::placement p) {
  kit::pref_record* r = a->at(i);
  r->set_int("WinType", kind);
  r->set_int("WinNum", number);
  r->set_int("DevNum", device);
  r->set_placement(p);
}

kit::dialog* dialog_named(const char* name) {
  for (kit::dialog* d : kit::windows())
    if (d->name() == name) return d;
  return nullptr;
}

// AppPrefs' check box and OK button, as the user sets them.
void set_save_pos(bool on) {
  ASSERT_EQ(kit::command_issue("M_File_Pref"), 1);
  kit::dialog* p = dialog_named("AppPrefs");
  ASSERT_NE(p, nullptr);
  kit::dialog_ref ref = p;
  p->get<kit::toggle>("Save_Pos")->set_on(on);
  p->press(p->get<kit::button>("Ok"));
  EXPECT_FALSE(ref);
}

// Quits through the File menu's question, answered OK.
void quit_through_the_question(GuiTest* t) {
  ASSERT_EQ(kit::command_issue("M_File_Quit"), 1);
  ASSERT_TRUE(kit::run_until([] { return gui_quitting != 0; }));
  (void)t;
}

TEST_F(GuiPrefs, LayoutComesBackAfterQuitAndRestart) {
  start();
  set_save_pos(true);
  type("device dv1");
  type("device dv0");
  type("wregister win2 ssi");
  type("wmemory dv1 x");
  type("wwatch win3");
  kit::placement moved{10, 20, 520, 300, false};
  window(WIN_SESSION)->set_placement(moved);
  kit::placement reg = window(WIN_REGISTER, 0, 2)->get_placement();
  window(WIN_REGISTER, 0, 2)->find("Ruler")->owner_dialog();
  auto* ruler = dynamic_cast<kit::ruler*>(window(WIN_REGISTER, 0, 2)->find("Ruler"));
  ASSERT_NE(ruler, nullptr);
  ruler->set_column_width(0, 123);
  quit_through_the_question(this);
  EXPECT_EQ(notices(), std::vector<std::string>{"Are you sure you want to quit?"});
  EXPECT_EQ(window(WIN_MAIN), nullptr);
  gui_reset();

  start();
  // The devices, then the windows in the order they were made, come back
  // as command lines (the history holds them, newest first).
  std::vector<std::string> lines;
  for (int i = 6; i >= 0; i--) lines.push_back(gui_history_entry(i));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "device dv0 cc0 tms0 pos0 81022", "device dv1 cc1 tms0 pos0 81022",
                       "wsession", "wcommand", "wregister win2 ssi", "wmemory win1 x $0",
                       "wwatch win3"}));
  EXPECT_TRUE(has(session(), "wregister win2 ssi\nBORV #1\nwmemory win1 x $0\nBORV #0\nwwatch win3\n"));
  kit::placement got = window(WIN_SESSION)->get_placement();
  EXPECT_EQ(got.x, moved.x);
  EXPECT_EQ(got.y, moved.y);
  EXPECT_EQ(got.w, moved.w);
  EXPECT_EQ(got.h, moved.h);
  ASSERT_NE(window(WIN_REGISTER, 0, 2), nullptr);
  // Kept inside the main window's visible area.
  int view_w = gui_main_dialog()->get<kit::doc_area>("Main_View")->view_width();
  EXPECT_EQ(window(WIN_REGISTER, 0, 2)->get_placement().x, std::min(reg.x, view_w - reg.w));
  EXPECT_EQ(win_find(WIN_REGISTER, 0, 2)->shown_index, 2);
  auto* ruler2 = dynamic_cast<kit::ruler*>(window(WIN_REGISTER, 0, 2)->find("Ruler"));
  EXPECT_EQ(ruler2->column_width(0), 123);
  ASSERT_NE(window(WIN_MEMORY, 1, 1), nullptr);
  EXPECT_NE(window(WIN_WATCH, 0, 3), nullptr);
  // The check box shows the stored value.
  ASSERT_EQ(kit::command_issue("M_File_Pref"), 1);
  EXPECT_TRUE(dialog_named("AppPrefs")->get<kit::toggle>("Save_Pos")->on());
  EXPECT_EQ(dialog_named("AppPrefs")->get<kit::list>("Windows_List")->count(), 12);
}

TEST_F(GuiPrefs, SavePosOffNeitherSavesNorRestores) {
  start();
  set_save_pos(false);
  type("wwatch win5");
  quit_through_the_question(this);
  gui_reset();
  start();
  EXPECT_EQ(window(WIN_WATCH), nullptr);
  EXPECT_NE(window(WIN_SESSION), nullptr);
  EXPECT_FALSE(kit::prefs_root()->has("WinPos"));
  ASSERT_EQ(kit::command_issue("M_File_Pref"), 1);
  EXPECT_FALSE(dialog_named("AppPrefs")->get<kit::toggle>("Save_Pos")->on());
}

// Records that name no window, device, block or group this program has
// are skipped like records with a field missing; the rest come back.
TEST_F(GuiPrefs, RestoreSkipsRecordsThatNameNothingHere) {
  // The store as a hand or another program left it, read before the splash
  // ends.
  ASSERT_TRUE(boot());
  kit::pref_record* root = kit::prefs_root();
  root->set_int("SavePos", 1);
  kit::pref_array* d = root->array("Devices", true);
  d->set_length(3);
  auto dev = [&](int i, int num, int type) {
    kit::pref_record* r = d->at(i);
    r->set_int("DevNum", num);
    r->set_int("CCNum", num);
    r->set_int("TMSNum", 0);
    r->set_int("ChainPos", 0);
    r->set_int("DevType", type);
  };
  dev(0, 0, 0);
  dev(1, 2, 99);  // no such type
  dev(2, 9, 0);   // no such device number
  kit::pref_array* w = root->array("WinPos", true);
  struct rec {
    int type, num, dev, mem, periph;
  };
  const rec recs[] = {
      {WIN_SESSION, 0, -1, -1, -1}, {99, 1, 0, -1, -1},         {WIN_MEMORY, 1, 0, 500, -1},
      {WIN_REGISTER, 1, 0, -1, 77}, {WIN_WATCH, 1, 42, -1, -1}, {WIN_WATCH, 4, 0, -1, -1},
  };
  w->set_length(int(std::size(recs)) + 1);
  for (size_t i = 0; i < std::size(recs); i++) {
    put_window(w, int(i), recs[i].type, recs[i].num, recs[i].dev, {5, 5, 300, 200, false});
    kit::pref_record* r = w->at(int(i));
    if (recs[i].mem >= 0) r->set_int("MemNum", recs[i].mem);
    if (recs[i].periph >= 0) r->set_int("PeriphNum", recs[i].periph);
  }
  w->at(int(std::size(recs)))->set_int("WinType", WIN_STACK);  // its other fields missing
  ASSERT_TRUE(until([] { return gui_main_dialog() != nullptr; }));
  settle(3);
  EXPECT_NE(window(WIN_SESSION), nullptr);
  EXPECT_NE(window(WIN_WATCH, 0, 4), nullptr);
  EXPECT_EQ(window(WIN_MEMORY), nullptr);
  EXPECT_EQ(window(WIN_REGISTER), nullptr);
  EXPECT_EQ(window(WIN_WATCH, FE_EVERY_DEVICE, 1), nullptr);
  EXPECT_EQ(window(WIN_STACK), nullptr);
  EXPECT_EQ(window(WIN_COMMAND), nullptr);  // not in the saved layout
  EXPECT_FALSE(dev_defined(2));
  EXPECT_EQ(std::string(gui_history_entry(2)), "device dv0 cc0 tms0 pos0 81022");
  EXPECT_EQ(std::string(gui_history_entry(1)), "wsession");
  EXPECT_EQ(std::string(gui_history_entry(0)), "wwatch win4");
  EXPECT_TRUE(notices().empty());
}

// Device records whose lines fail when run (chain positions the board
// does not have): their errors come in one notice, not one each.
TEST_F(GuiPrefs, FailingDeviceRecordsComeInOneNotice) {
  ASSERT_TRUE(boot());
  kit::pref_record* root = kit::prefs_root();
  root->set_int("SavePos", 1);
  kit::pref_array* d = root->array("Devices", true);
  d->set_length(4);
  for (int i = 0; i < 4; i++) {
    kit::pref_record* r = d->at(i);
    r->set_int("DevNum", i);
    r->set_int("CCNum", 0);
    r->set_int("TMSNum", 0);
    r->set_int("ChainPos", i == 0 ? 0 : 4 + i);
    r->set_int("DevType", 0);
  }
  ASSERT_TRUE(until([] { return gui_main_dialog() != nullptr; }));
  settle(3);
  const std::string error = "Requested TMS chain position exceeds number of devices on the chain";
  EXPECT_EQ(notices(), std::vector<std::string>{error + "\n" + error + "\n" + error});
  EXPECT_TRUE(has(session(), "device dv3 cc0 tms0 pos7 81022\n" + error + "\n")) << session();
  EXPECT_TRUE(dev_defined(0));
  EXPECT_FALSE(dev_defined(1));
}

// What a save writes is the whole list: a shorter layout leaves no records
// of a longer one behind.
TEST_F(GuiPrefs, SavedListsAreExactlyWhatWasWritten) {
  start();
  set_save_pos(true);
  type("wwatch win1");
  type("wwatch win2");
  type("device dv1");
  type("device dv0");
  quit_through_the_question(this);
  gui_reset();
  start();
  EXPECT_NE(window(WIN_WATCH, 0, 2), nullptr);
  type("wwatch off");
  type("device dv1 off");
  quit_through_the_question(this);
  gui_reset();
  start();
  kit::pref_record* root = kit::prefs_root();
  EXPECT_EQ(root->array("WinPos", false)->length(), 2);  // Session and Command
  EXPECT_EQ(window(WIN_WATCH), nullptr);
}

TEST_F(GuiPrefs, FontForAKindAndForAllWindows) {
  start();
  type("wregister");
  type("wwatch");
  kit::font big = kit::font::from("family:fixedsys-size:14");
  // All windows: every window with an item takes it as its own font.
  kit::dialog* p = nullptr;
  ASSERT_EQ(kit::command_issue("M_File_Pref"), 1);
  p = dialog_named("AppPrefs");
  p->get<kit::list>("Windows_List")->select(0);
  p->get<kit::button>("Font")->activate();
  auto* fc = dynamic_cast<kit::font_chooser*>(kit::windows().back());
  ASSERT_NE(fc, nullptr);
  fc->choose(big);
  EXPECT_TRUE(win_find(WIN_REGISTER)->font == big);
  EXPECT_TRUE(win_find(WIN_WATCH)->font == big);
  EXPECT_TRUE(win_find(WIN_COMMAND)->item->get_font() == big);
  // Register only: it becomes the kind's default, the window's own font goes.
  kit::font small = kit::font::from("family:fixedsys-size:11");
  p->get<kit::list>("Windows_List")->select(3);
  p->get<kit::button>("Font")->activate();
  fc = dynamic_cast<kit::font_chooser*>(kit::windows().back());
  ASSERT_NE(fc, nullptr);
  fc->choose(small);
  EXPECT_TRUE(win_kind_font(WIN_REGISTER) == small);
  EXPECT_FALSE(win_find(WIN_REGISTER)->font);
  EXPECT_TRUE(win_find(WIN_REGISTER)->item->get_font() == small);
  EXPECT_TRUE(win_find(WIN_WATCH)->font == big);
}

// A restored layout opens its windows one after the other, the last one
// taking the keyboard; once they are all back, the keyboard is on the
// command line, as after a start-up file, the last one still in front.
TEST_F(GuiPrefs, TheKeyboardComesBackAfterARestoredLayout) {
  ASSERT_TRUE(boot());
  const int kinds[] = {WIN_SESSION, WIN_COMMAND, WIN_STACK, WIN_WATCH};
  kit::pref_array* w = saved_windows(int(std::size(kinds)));
  for (int i = 0; i < int(std::size(kinds)); i++)
    put_window(w, i, kinds[i], 1, kinds[i] == WIN_STACK || kinds[i] == WIN_WATCH ? 0 : -1,
               {20 + 30 * i, 20 + 30 * i, 320, 220, false});
  ASSERT_TRUE(until([] { return gui_main_dialog() != nullptr; }));
  settle(3);
  ASSERT_NE(window(WIN_WATCH), nullptr);
  ASSERT_NE(gui_command_line(), nullptr);
  kit::process_events();
  EXPECT_TRUE(focus_probe::keyboard_on(gui_command_line()));
  EXPECT_EQ(stacking().back(), window(WIN_WATCH)->title());
}

// The windows of a restored layout come back one by one without taking the
// keyboard (the area would make every other window inactive for each one it
// activates, which grew with the square of their number); the last one is
// the one activated, once.
TEST_F(GuiPrefs, ARestoredLayoutActivatesOnlyItsLastWindow) {
  ASSERT_TRUE(boot());
  probe_activations_start();
  const int n = 12;
  kit::pref_array* w = saved_windows(n);
  for (int i = 0; i < n; i++) put_window(w, i, WIN_WATCH, i + 1, 0, {10 * i, 10 * i, 320, 220, false});
  ASSERT_TRUE(until([] { return gui_main_dialog() != nullptr; }));
  settle(3);
  ASSERT_NE(window(WIN_WATCH, 0, n), nullptr);
  kit::process_events();
  const std::string last = window(WIN_WATCH, 0, n)->title();
  EXPECT_EQ(probe_activations(), std::vector<std::string>{last});
  std::vector<std::string> order = stacking();
  ASSERT_GE(order.size(), size_t(n));
  for (int i = 0; i < n; i++)
    EXPECT_EQ(order[order.size() - n + i], window(WIN_WATCH, 0, i + 1)->title());
}

// A layout larger than one turn of the loop comes back over several, the
// loop running between them (Qt's pending events and timers stay few,
// which made a thousand windows restored in one turn take a time that grew
// faster than their number): all of it back, in its order, the last window
// the only one of it activated, the keyboard on the command line at the end.
TEST_F(GuiPrefs, ALargeLayoutComesBackInTurnsOfTheLoop) {
  ASSERT_TRUE(boot());
  probe_activations_start();
  const int n = 130;  // Watch windows, after the Command window
  kit::pref_array* w = saved_windows(n + 1);
  put_window(w, 0, WIN_COMMAND, 0, -1, {0, 300, 500, 150, false});
  for (int i = 0; i < n; i++) put_window(w, i + 1, WIN_WATCH, i + 1, 0, {i % 40, i % 30, 320, 220, false});
  auto watches = [] {
    int k = 0;
    for (kit::dialog* d : kit::windows())
      if (view_window* v = win_record(d)) k += v->kind == WIN_WATCH;
    return k;
  };
  ASSERT_TRUE(until([] { return gui_main_dialog() != nullptr; }));
  // The loop is back between two turns.
  EXPECT_TRUE(pref_restore_windows_pending());
  EXPECT_GT(watches(), 0);
  EXPECT_LT(watches(), n);
  settle(3);
  EXPECT_FALSE(pref_restore_windows_pending());
  ASSERT_EQ(watches(), n);
  kit::process_events();
  // The Command window takes the keyboard as it opens, the last Watch
  // window as the layout is back, and the Command window again after.
  EXPECT_EQ(probe_activations(),
            (std::vector<std::string>{"Command", window(WIN_WATCH, 0, n)->title(), "Command"}));
  std::vector<std::string> order = stacking(), want;
  for (int i = 0; i < n; i++) want.push_back(window(WIN_WATCH, 0, i + 1)->title());
  ASSERT_GE(order.size(), size_t(n));
  EXPECT_EQ(std::vector<std::string>(order.end() - n, order.end()), want);
  EXPECT_TRUE(focus_probe::keyboard_on(gui_command_line()));
  EXPECT_TRUE(notices().empty()) << ::testing::PrintToString(notices());
}

// A layout restored and saved again at once comes out as it went in,
// record by record: each window's place, font and ruler (several windows
// of one kind, each with its own, so that one given another's shows), the
// block and group shown, in the order of the records.
TEST_F(GuiPrefs, ARestoredLayoutIsSavedAsItWasRead) {
  ASSERT_TRUE(boot());
  struct rec {
    int kind, number, device;
    kit::placement p;
    int shown, ruler1, ruler2;
    const char* font;  // own font, else the kind's default (none set)
  };
  const rec recs[] = {
      {WIN_SESSION, 0, -1, {0, 0, 420, 260, false}, -1, 0, 0, nullptr},
      {WIN_COMMAND, 0, -1, {0, 270, 420, 140, false}, -1, 0, 0, nullptr},
      {WIN_REGISTER, 1, 0, {30, 10, 300, 200, false}, 0, 101, 57, "family:fixedsys-size:10"},
      {WIN_REGISTER, 2, 0, {60, 40, 310, 190, false}, 1, 88, 64, "family:fixedsys-size:12"},
      {WIN_REGISTER, 3, 0, {90, 70, 320, 180, false}, 2, 95, 71, nullptr},
      {WIN_WATCH, 2, 0, {120, 20, 250, 150, false}, -1, 0, 0, "family:fixedsys-size:13"},
      {WIN_WATCH, 1, 0, {150, 50, 260, 160, false}, -1, 0, 0, "family:fixedsys-size:11"},
      {WIN_MEMORY, 1, 0, {180, 80, 270, 170, false}, 1, 0, 0, nullptr},
  };
  const int n = int(std::size(recs));
  kit::pref_array* w = saved_windows(n);
  for (int i = 0; i < n; i++) {
    const rec& r = recs[i];
    put_window(w, i, r.kind, r.number, r.device, r.p);
    kit::pref_record* pr = w->at(i);
    pr->set_int("defWinFont", r.font ? 0 : 1);
    pr->set_text("WinFont", r.font ? r.font : "");
    if (r.kind == WIN_MEMORY) pr->set_int("MemNum", r.shown);
    if (r.kind == WIN_REGISTER) {
      pr->set_int("PeriphNum", r.shown);
      pr->set_int("rulerSize1", r.ruler1);
      pr->set_int("rulerSize2", r.ruler2);
    }
  }
  ASSERT_TRUE(until([] { return gui_main_dialog() != nullptr; }));
  settle(3);
  ASSERT_FALSE(pref_restore_windows_pending());
  gui_run_line("quit");
  ASSERT_TRUE(until([] { return gui_quitting != 0; }));
  EXPECT_TRUE(notices().empty()) << ::testing::PrintToString(notices());
  kit::pref_array* saved = kit::prefs_root()->array("WinPos", false);
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(saved->length(), n);
  for (int i = 0; i < n; i++) {
    const rec& r = recs[i];
    kit::pref_record* s = saved->at(i);
    int kind = -1, number = -1, device = -99, def = -1, shown = -1, r1 = -1, r2 = -1;
    std::string font = "?";
    kit::placement p;
    ASSERT_TRUE(s->get_int("WinType", &kind) && s->get_int("WinNum", &number) &&
                s->get_int("DevNum", &device) && s->get_placement(&p) &&
                s->get_int("defWinFont", &def) && s->get_text("WinFont", &font))
        << i;
    EXPECT_EQ(kind, r.kind) << i;
    EXPECT_EQ(number, r.number) << i;
    EXPECT_EQ(device, r.device) << i;
    EXPECT_EQ(std::vector<int>({p.x, p.y, p.w, p.h, int(p.maximised)}),
              std::vector<int>({r.p.x, r.p.y, r.p.w, r.p.h, int(r.p.maximised)}))
        << i;
    EXPECT_EQ(def, r.font ? 0 : 1) << i;
    EXPECT_EQ(font, r.font ? kit::font::from(r.font).description() : std::string()) << i;
    if (r.kind == WIN_MEMORY) {
      EXPECT_TRUE(s->get_int("MemNum", &shown) && shown == r.shown) << i;
    }
    if (r.kind == WIN_REGISTER) {
      EXPECT_TRUE(s->get_int("PeriphNum", &shown) && shown == r.shown) << i;
      EXPECT_TRUE(s->get_int("rulerSize1", &r1) && s->get_int("rulerSize2", &r2)) << i;
      EXPECT_EQ(r1, r.ruler1) << i;  // the second column takes what the window leaves
    }
  }
  EXPECT_EQ(window(WIN_MAIN), nullptr);
}

// A quit between two turns of a restore ends it there: no window more, no
// notice, nothing left pending; the saved layout keeps the windows not back
// yet, after those that are, in their order (the last one of another kind
// and device).
TEST_F(GuiPrefs, AQuitDuringARestoreEndsIt) {
  ASSERT_TRUE(boot());
  const int n = 200;
  kit::pref_array* w = saved_windows(n);
  for (int i = 0; i < n; i++)
    put_window(w, i, i == n - 1 ? WIN_STACK : WIN_WATCH, i + 1, i == n - 1 ? DEV_LIMIT - 1 : 0,
               {i % 40, i % 30, 320, 220, false});
  ASSERT_TRUE(until([] { return gui_main_dialog() != nullptr; }));
  ASSERT_TRUE(pref_restore_windows_pending());
  kit::post([] { gui_run_line("quit"); }, 0, 0);
  ASSERT_TRUE(until([] { return gui_quitting != 0; }));
  settle(3);
  EXPECT_FALSE(pref_restore_windows_pending());
  EXPECT_TRUE(notices().empty()) << ::testing::PrintToString(notices());
  kit::pref_array* saved = kit::prefs_root()->array("WinPos", false);
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(saved->length(), n);
  for (int i = 0; i < n; i++) {
    int kind = -1, number = -1, device = -99;
    kit::placement p;
    kit::pref_record* r = saved->at(i);
    ASSERT_TRUE(r->get_int("WinType", &kind) && r->get_int("WinNum", &number) &&
                r->get_int("DevNum", &device) && r->get_placement(&p))
        << i;
    EXPECT_EQ(kind, i == n - 1 ? WIN_STACK : WIN_WATCH) << i;
    EXPECT_EQ(number, i + 1) << i;
    EXPECT_EQ(device, i == n - 1 ? DEV_LIMIT - 1 : 0) << i;
    EXPECT_EQ(p.x, i % 40) << i;
  }
}

// The main window opens at its saved place and is not moved from there
// once shown: a window manager may take a place asked for while it frames
// the window for the frame's (tests/gui/wm_place.test), so that the place
// crept by the frame from one session to the next.
TEST_F(GuiPrefs, TheMainWindowOpensAtItsSavedPlace) {
  ASSERT_TRUE(boot());
  probe_places_start("ZELT81000");
  kit::pref_record* root = kit::prefs_root();
  root->set_int("SavePos", 1);
  const kit::placement saved{30, 40, 700, 520, false};
  root->record("MainWin", true)->set_placement(saved);
  kit::pref_array* w = root->array("WinPos", true);
  w->set_length(2);
  const int kinds[] = {WIN_SESSION, WIN_COMMAND};
  for (int i = 0; i < 2; i++) put_window(w, i, kinds[i], 0, -1, {0, 200 * i, 500, 200, false});
  ASSERT_TRUE(until([] { return gui_main_dialog() != nullptr; }));
  settle(3);
  std::vector<kit::placement> seen = probe_places();
  ASSERT_EQ(seen.size(), 1u) << seen.size() << " places, the last at " << seen.back().x << ","
                             << seen.back().y;
  EXPECT_EQ(seen[0].x, saved.x);
  EXPECT_EQ(seen[0].y, saved.y);
  EXPECT_EQ(seen[0].w, saved.w);
  EXPECT_EQ(seen[0].h, saved.h);
}

}  // namespace
}  // namespace gui_test
