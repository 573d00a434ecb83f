// Running command lines: typed lines and refused ones, help and completion,
// command files line by line while a target runs, waits, interrupts, modal
// runs that park the run poll, and a program run to a breakpoint.
#include "gui_env.h"
#include "../gui/focus_probe.h"
#include "cmd/editor.h"
#include "cmd/macro.h"

#include <filesystem>
#include <map>

#include <QClipboard>  // after the core's headers: Qt defines "signals"
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTest>

namespace gui_test {

// tests/guidbg/qt_probe.cpp: the document windows activated since the start,
// by title, in order.
void probe_activations_start();
std::vector<std::string> probe_activations();

namespace {

class GuiExec : public GuiTest {};

TEST_F(GuiExec, TypedLinesRunAndARefusedLineKeepsItsText) {
  start();
  type("log c cmds");
  type("radix h");
  type("display pc");
  EXPECT_TRUE(has(session(), "radix h\ndisplay pc\n              pc=  $0000\n"));
  kit::field* f = gui_command_line();
  EXPECT_EQ(f->text(), "");
  // A refused line: its text stays, the cursor at the bad token, the error
  // on the error line, no notice.
  type("quit zz");
  EXPECT_EQ(f->text(), "quit zz");
  EXPECT_EQ(f->cursor(), 5);
  EXPECT_EQ(std::string(gui_error_line_text()), "Invalid parameter");
  EXPECT_EQ(window(WIN_COMMAND)->get<kit::text_view>("Error_Line")->text(), "Invalid parameter");
  EXPECT_TRUE(notices().empty());
  // The next good line clears it; the history holds the lines run.
  f->set_text("");
  type("log off c");
  EXPECT_EQ(std::string(gui_error_line_text()), "");
  EXPECT_EQ(read_file("cmds.cmd"), "radix h\ndisplay pc\nlog off c\n");
  kit::list_view* h = gui_command_history();
  ASSERT_EQ(h->rows(), 6);
  EXPECT_EQ(h->cell(0, 0), "wsession");
  EXPECT_EQ(h->cell(2, 0), "log c cmds");
  EXPECT_EQ(h->cell(5, 0), "log off c");
  // Return on an empty line runs the newest history line again.
  type("");
  EXPECT_TRUE(has(session(), "log off c\nlog off c\n"));
}

// The history list is rewritten in place after each line: its rows are
// the last ten lines run, oldest first, also once they scroll out at the
// top; a row selected before the line is no longer selected and the
// newest row is the current one.
TEST_F(GuiExec, HistoryListFollowsTheLinesRun) {
  start();
  kit::list_view* h = gui_command_history();
  std::vector<std::string> run;
  for (int r = 0; r < h->rows(); r++) run.push_back(h->cell(r, 0));
  for (int i = 1; i <= 12; i++) {
    if (h->rows() > 1) h->select_cell(0, 0);
    const std::string line = "evaluate " + std::to_string(i);
    type(line);
    run.push_back(line);
    const size_t keep = std::min<size_t>(run.size(), CMD_HISTORY);
    const std::vector<std::string> want(run.end() - keep, run.end());
    std::vector<std::string> rows;
    for (int r = 0; r < h->rows(); r++) rows.push_back(h->cell(r, 0));
    EXPECT_EQ(rows, want) << "after " << line;
    EXPECT_FALSE(h->cell_selected(0, 0)) << "after " << line;
    EXPECT_EQ(h->current_row(), h->rows() - 1) << "after " << line;
  }
}

TEST_F(GuiExec, QuestionMarkHelpAndCompletionOnABlank) {
  start();
  kit::field* f = gui_command_line();
  f->type("?");
  EXPECT_EQ(f->text(), "");
  EXPECT_TRUE(has(session(), "----------------- DSP ZELT COMMANDS -----------------\n"));
  EXPECT_TRUE(has(session(), "{WSE}SSION [{OFF}]") || has(session(), "WSESSION [OFF]"));
  // A blank after the first letters completes the command's name and
  // shows its syntax on the help line.
  f->type("wse ");
  EXPECT_EQ(f->text(), "wsession ");
  EXPECT_EQ(std::string(gui_help_line_text()), "{WSE}SSION [{OFF}]");
  auto* help = window(WIN_COMMAND)->get<kit::text_view>("Help_Line");
  EXPECT_EQ(help->text(), "WSESSION [OFF]");
  EXPECT_EQ(help->style_at(0).fg, kit::red);
  EXPECT_EQ(help->style_at(4).fg, kit::black);
  // '?' now shows the command's own page and leaves the line as it was.
  f->type("?");
  EXPECT_EQ(f->text(), "wsession ");
  EXPECT_TRUE(has(session(), "  ----------- WSESSION: Session Window -----------\n"));
  // Inside braces '?' is a character.
  f->type("{a?");
  EXPECT_EQ(f->text(), "wsession {a?");
  // Deleting back into the name takes the line back.
  f->set_text("wsession");
  f->type("x");
  f->set_text("wsessio");
  f->type("n");
  EXPECT_EQ(f->text(), "wsession");
}

// A line pasted with a control character in it is refused as the consoles
// refuse it: the field shows the character as a blank, and the line would
// run as another one (a file named with the character). The line stays
// with the character shown as '?', the cursor on it; a tab is no control
// character here. An edited history line is checked the same way.
TEST_F(GuiExec, APastedLineWithAControlCharacterIsNotRun) {
  start();
  kit::field* f = gui_command_line();
  const std::string refusal = "Line not run: it holds a control character (shown as ?)";
  struct paste_case {
    std::string pasted, kept;
    int cursor;
  } cases[] = {
      {"save p:0..1 r\x01sum -o", "save p:0..1 r?sum -o", 13},
      {"save p:0..1 rsum\x1b -o", "save p:0..1 rsum? -o", 16},
      {"save p:0..1 r\rsum -o", "save p:0..1 r?sum -o", 13},
      {"  save p:0..1 r\x7fs\x02m -o", "  save p:0..1 r?s?m -o", 15},
  };
  for (const paste_case& c : cases) {
    SCOPED_TRACE(c.kept);
    f->set_text("");
    QGuiApplication::clipboard()->setText(QString::fromStdString(c.pasted));
    QTest::keyClick(f->widget(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(f->text(), c.pasted);
    f->key_return();
    EXPECT_EQ(std::string(gui_error_line_text()), refusal);
    EXPECT_EQ(f->text(), c.kept);
    EXPECT_EQ(f->cursor(), c.cursor);
    EXPECT_FALSE(has(session(), "Output file:")) << session();
    EXPECT_TRUE(notices().empty());
    // The kept line, returned again as it is, is refused again: its '?'
    // characters are not the user's.
    ses_set_error_line("");
    f->key_return();
    EXPECT_EQ(std::string(gui_error_line_text()), refusal);
    EXPECT_EQ(f->text(), c.kept);
    EXPECT_FALSE(has(session(), "Output file:")) << session();
  }
  f->set_text("radix\th");
  f->key_return();
  EXPECT_EQ(std::string(gui_error_line_text()), "");
  EXPECT_TRUE(has(session(), "radix\th\n"));
  kit::list_view* h = gui_command_history();
  h->user_click(h->rows() - 1, 0);
  ASSERT_TRUE(h->editing());
  h->edit_field()->set_text("save p:0..1 r\x01sum -o");
  h->edit_field()->key_return();
  EXPECT_EQ(std::string(gui_error_line_text()), refusal);
  EXPECT_FALSE(has(session(), "Output file:")) << session();
  // Nothing was written under any name.
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_NE(e.path().extension(), ".lod") << e.path();
}

// The command line is a field of its own: a refused line wider than the
// session keeps the cursor at the bad token.
TEST_F(GuiExec, RefusedLongLineKeepsTheCursorAtTheBadToken) {
  start();
  std::string line = "display";
  while (line.size() < 200) line += " pc";
  line += " zz";
  ASSERT_LT(scr_cols, int(line.size()) - 3);
  type(line);
  kit::field* f = gui_command_line();
  EXPECT_EQ(f->text(), line);
  EXPECT_EQ(f->cursor(), int(line.size()) - 2);
  EXPECT_NE(std::string(gui_error_line_text()), "");
}

// A line of the history list is edited in place and run again; the
// command line is left as it was.
TEST_F(GuiExec, HistoryLineEditedAndRunAgain) {
  start();
  type("radix d");
  kit::list_view* h = gui_command_history();
  int last = h->rows() - 1;
  ASSERT_EQ(h->cell(last, 0), "radix d");
  gui_command_line()->set_text("half typed");
  h->user_click(last, 0);
  ASSERT_TRUE(h->editing());
  h->edit_field()->set_text("radix h");
  h->edit_field()->key_return();
  EXPECT_TRUE(has(session(), "radix d\nradix h\n"));
  EXPECT_EQ(gui_command_line()->text(), "half typed");
  EXPECT_EQ(h->cell(h->rows() - 1, 0), "radix h");
}

TEST_F(GuiExec, BlankOnAnEmptyLineShowsTheNextHint) {
  start();
  kit::field* f = gui_command_line();
  std::string first = gui_help_line_text();
  EXPECT_EQ(first.rfind("{a}sm  {b}reak", 0), 0u) << first;
  f->type(" ");
  EXPECT_EQ(f->text(), "");
  EXPECT_NE(std::string(gui_help_line_text()), first);
}

// Every replayed or command-file line shows the prompt again: the help and
// error lines are drawn only when their text changes (a layout of many
// windows drew the same hint once a window).
TEST_F(GuiExec, APromptShownAgainDrawsTheHelpAndErrorLinesOnlyWhenTheyChange) {
  start();
  int drawn = 0;
  QObject counting;  // the counts end with the test
  for (const char* name : {"Help_Line", "Error_Line"}) {
    auto* edit = qobject_cast<QPlainTextEdit*>(window(WIN_COMMAND)->get<kit::text_view>(name)->widget());
    ASSERT_NE(edit, nullptr);
    QObject::connect(edit, &QPlainTextEdit::textChanged, &counting, [&drawn] { drawn++; });
  }
  ses_show_prompt();
  drawn = 0;
  for (int i = 0; i < 40; i++) ses_show_prompt();
  EXPECT_EQ(drawn, 0);
  auto* help = window(WIN_COMMAND)->get<kit::text_view>("Help_Line");
  std::string first = help->text();
  ses_help_hint(1);
  EXPECT_GT(drawn, 0);
  EXPECT_NE(help->text(), first);
  ses_show_prompt();
  EXPECT_EQ(help->text(), first);
}

TEST_F(GuiExec, CommandFileRunsOnWhileTheTargetRuns) {
  copy_loop_program(dir);
  write_file("run.cmd", "load loop\nchange pc $40\ngo\nwait 2\n; after the wait\ndisplay pc\n");
  start();
  type("run");
  // The line after go runs while the target runs; the wait holds the file.
  ASSERT_TRUE(until([] { return gui_wait_flag != 0; }));
  EXPECT_TRUE(dbg_state_table[0]->running);
  kit::dialog_ref box;
  for (kit::dialog* d : kit::windows())
    if (kit::notice_text(d) == "Wait command: Press Cancel to continue") box = d;
  ASSERT_TRUE(box);
  // While it runs only stopping, resetting and quitting are offered.
  EXPECT_TRUE(menu_enabled("ExecuteMenu"));
  EXPECT_TRUE(menu_enabled("M_Exec_Stop"));
  EXPECT_TRUE(menu_enabled("M_Exec_Reset"));
  EXPECT_TRUE(menu_enabled("M_File_Quit"));
  EXPECT_FALSE(menu_enabled("M_Exec_Go"));
  EXPECT_FALSE(menu_enabled("M_File_About"));
  EXPECT_FALSE(menu_enabled("DisplayMenu"));
  EXPECT_TRUE(palette_enabled("Palette_Stop"));
  EXPECT_TRUE(palette_enabled("Palette_Device"));
  EXPECT_TRUE(palette_enabled("Palette_Reset"));
  EXPECT_FALSE(palette_enabled("Palette_Go"));
  EXPECT_FALSE(window(WIN_SESSION)->sensitive());
  // Two seconds later the box goes and the file goes on, line by line.
  ASSERT_TRUE(until([] { return !macro_running; }));
  EXPECT_FALSE(box);
  std::string s = session();
  EXPECT_TRUE(has(s, "go\nwait 2\n; after the wait\ndisplay pc\n")) << s;
  EXPECT_TRUE(dbg_state_table[0]->running);
  // Stop on the palette: "force b" on the running device.
  EXPECT_EQ(kit::command_issue("Palette_Stop"), 1);
  ASSERT_TRUE(until([] { return !dbg_state_table[0]->running; }));
  EXPECT_TRUE(has(session(), "force b\n"));
  ASSERT_TRUE(until([] { return palette_enabled("Palette_Go"); }));
  EXPECT_TRUE(menu_enabled("M_File_About"));
  EXPECT_TRUE(window(WIN_SESSION)->sensitive());
}

// A command file's lines run one after another without the loop painting
// between them, and the windows they open come to the front without taking
// the keyboard one by one: each window activated made the area go over all
// the others, so that a file opening N windows grew with N squared. What
// shows at the end is as before: every window open, in the order opened,
// the last on top, and the keyboard back on the command line.
TEST_F(GuiExec, WindowsOpenedByACommandFileAreActivatedOnlyAtItsTurnsEnd) {
  const int n = 12;
  std::string lines;
  for (int i = 1; i <= n; i++) lines += "wwatch win" + std::to_string(i) + "\n";
  write_file("many.cmd", lines + "display pc\n");
  start();
  probe_activations_start();
  const uint64_t fired = kit::events_fired();
  type("many");
  ASSERT_TRUE(until([] { return !macro_running; }));
  // One turn of the loop for the file, not one per line.
  EXPECT_LT(kit::events_fired() - fired, uint64_t(n / 2));
  ASSERT_NE(window(WIN_WATCH, 0, n), nullptr);
  kit::process_events();
  std::vector<std::string> seen = probe_activations();
  for (int i = 1; i < n; i++)
    EXPECT_EQ(std::count(seen.begin(), seen.end(), window(WIN_WATCH, 0, i)->title()), 0) << i;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), window(WIN_WATCH, 0, n)->title()), 1);
  std::vector<std::string> order = stacking();
  ASSERT_GE(order.size(), size_t(n));
  for (int i = 0; i < n; i++) {
    EXPECT_TRUE(window(WIN_WATCH, 0, i + 1)->is_open());
    EXPECT_EQ(order[order.size() - n + i], window(WIN_WATCH, 0, i + 1)->title());
  }
  EXPECT_TRUE(has(session(), "wwatch win12\ndisplay pc\n"));
  EXPECT_TRUE(focus_probe::keyboard_on(gui_command_line()));
}

// A turn of work (command-file lines, a layout's windows) lasts at least
// its own time, or twice what the loop took since the last turn ended with
// more to do, up to ten times its own: the paints and events between turns,
// which grow with the windows open, keep to a third of the whole however
// slowly the machine runs, where turns of a fixed time held a window or two
// each on a busy machine.
TEST_F(GuiExec, ATurnOfWorkLastsTwiceTheLoopsWorkBetweenTurns) {
  start();
  // The virtual clock moved on by so many milliseconds.
  auto pass = [](int ms) {
    static bool fired;
    fired = false;
    kit::event_post_ms(kit::event_new([](kit::event*) { return fired = true, 1; }, nullptr), ms);
    ASSERT_TRUE(kit::run_until([] { return fired; }, 60000));
  };
  // The rule: the turn's own time, twice the loop's work since a turn that
  // ended with more to do, or ten times its own, whichever comes between.
  enum { own, twice, ten_times };
  const struct {
    bool more;  // the turn before ended with more to do
    int between;  // ms the loop took since (the clock may pass a tick more)
    int rule;
  } cases[] = {{false, 0, own},     {false, 400, own},   {true, 20, own},
               {true, 80, twice},   {true, 300, twice},  {true, 2000, ten_times}};
  for (const auto& c : cases) {
    gui_turn_pacer p;
    p.start(100000);
    if (c.more) p.ended_with_more();
    const int64_t ended = kit::clock_us();
    if (c.between) pass(c.between);
    const int64_t now = kit::clock_us(), turn = p.start(100000) - now;
    const int64_t expected = c.rule == own ? 100000 : c.rule == twice ? 2 * (now - ended) : 1000000;
    EXPECT_EQ(turn, expected) << c.more << " " << c.between;
  }
}

// The lines of a command file's turn refresh the open windows once, at the
// turn's end, a device the file left as well as the current one: a refresh
// per line updated every window for each line, and the current device's
// windows were refreshed a second time after the turn's own refresh.
TEST_F(GuiExec, ACommandFilesTurnRefreshesTheWindowsOnce) {
  const int n = 10;
  start();
  type("device dv1");
  for (int i = 1; i <= n; i++) type("wwatch win" + std::to_string(i) + " r0");
  type("device dv0");
  for (int i = 1; i <= n; i++) type("wwatch win" + std::to_string(i) + " r0");
  static std::map<kit::dialog*, int> updates;
  static void (*update)(kit::dialog*, int);
  updates.clear();
  for (int dev : {0, 1})
    for (int i = 1; i <= n; i++) {
      view_window* w = win_find(WIN_WATCH, dev, i);
      ASSERT_NE(w, nullptr);
      update = w->update;
      w->update = [](kit::dialog* d, int v) {
        updates[d]++;
        update(d, v);
      };
    }
  std::string lines = "device dv1\nchange r0 $11\ndevice dv0\n";
  for (int i = 0; i < n; i++) lines += "change r0 $" + std::to_string(20 + i) + "\n";
  write_file("turn.cmd", lines);
  type("turn");
  // The typed line's own refresh aside, the file's lines run in one turn.
  updates.clear();
  const uint64_t fired = kit::events_fired();
  ASSERT_TRUE(until([] { return !macro_running; }));
  ASSERT_EQ(kit::events_fired() - fired, 1u);
  for (int dev : {0, 1})
    for (int i = 1; i <= n; i++) {
      kit::dialog* d = window(WIN_WATCH, dev, i);
      EXPECT_EQ(updates[d], 1) << dev << " " << i;
      EXPECT_EQ(d->get<kit::list_view>("Watch_List")->cell(0, 3), dev ? "$0011" : "$0029") << dev << " " << i;
    }
}

// A window a line brings to the front after another line opened one stays
// in front at the turn's end: the last one opened does not take its place.
TEST_F(GuiExec, AWindowACommandFileRaisesAfterOneItOpenedStaysInFront) {
  write_file("front.cmd", "wasm\nwwatch win1\nwasm\n");
  start();
  type("front");
  ASSERT_TRUE(until([] { return !macro_running; }));
  ASSERT_NE(window(WIN_WATCH, 0, 1), nullptr);
  ASSERT_NE(window(WIN_ASM, 0), nullptr);
  kit::process_events();
  EXPECT_EQ(stacking().back(), window(WIN_ASM, 0)->title());
}

// A Stop during a command file's wait (the box's, or the b form's on a
// running target) abandons the file, and afterwards the program is idle as
// after a file's end: menus, palette and windows enabled, the prompt shown.
TEST_F(GuiExec, InterruptDuringACommandFileWaitAbandonsIt) {
  struct wait_case {
    const char* wait;
    bool target_runs;
  };
  for (wait_case c : {wait_case{"wait b", true}, wait_case{"wait", false}}) {
    SCOPED_TRACE(c.wait);
    write_file("hold.cmd", std::string("asm p:$100 jmp $100\nchange pc $100\n") +
                               (c.target_runs ? "go\n" : "") + c.wait + "\n; never\ndisplay pc\n");
    if (!gui_main_dialog()) start();
    size_t before = notices().size();
    type("hold");
    ASSERT_TRUE(until([] { return gui_wait_flag != 0; }));
    EXPECT_EQ(dbg_state_table[0]->running != 0, c.target_runs);
    EXPECT_FALSE(menu_enabled("DisplayMenu"));
    EXPECT_EQ(kit::command_issue("Palette_Stop"), 1);
    ASSERT_TRUE(until([] { return !macro_running; }));
    std::vector<std::string> got = notices();
    ASSERT_EQ(got.size(), before + 1) << ::testing::PrintToString(got);
    EXPECT_EQ(got.back(), "MACRO_ABORTED");
    EXPECT_FALSE(has(session(), "; never"));
    EXPECT_EQ(gui_wait_flag, 0);
    EXPECT_FALSE(dbg_state_table[0]->running);
    settle(1);
    for (kit::dialog* d : kit::windows())
      EXPECT_NE(kit::notice_text(d), "Wait command: Press Cancel to continue");
    EXPECT_TRUE(menu_enabled("DisplayMenu"));
    EXPECT_TRUE(menu_enabled("M_Exec_Go"));
    EXPECT_TRUE(palette_enabled("Palette_Go"));
    EXPECT_TRUE(window(WIN_COMMAND)->sensitive());
    EXPECT_TRUE(window(WIN_SESSION)->sensitive());
    EXPECT_EQ(std::string(gui_prompt_text()), "0>");
    EXPECT_FALSE(has(gui_help_line_text(), "Wait command")) << gui_help_line_text();
    // The next typed line runs at once.
    type("display pc");
    EXPECT_TRUE(has(session(), "display pc\n              pc=  $0100\n")) << session();
  }
}

// A command file waiting for Cancel sleeps between its looks at the wait:
// with the clock standing still it does nothing.
TEST_F(GuiExec, CommandFileWaitSleepsBetweenItsChecks) {
  write_file("hold.cmd", "wait\n; after the wait\n");
  start();
  type("hold");
  ASSERT_TRUE(until([] { return gui_wait_flag != 0; }));
  EXPECT_LT(events_while_the_clock_stands(40), 10);
  EXPECT_TRUE(macro_running);
}

// Each wait has its own box and timer: the timer of a wait that ended by
// Cancel does not end the next one.
TEST_F(GuiExec, TimerOfAnEarlierWaitLeavesTheNextOneAlone) {
  start();
  auto box = [] {
    for (kit::dialog* d : kit::windows())
      if (kit::notice_text(d) == "Wait command: Press Cancel to continue") return d;
    return static_cast<kit::dialog*>(nullptr);
  };
  type("wait 3");
  ASSERT_NE(box(), nullptr);
  box()->press(box()->get<kit::button>("Cancel"));
  EXPECT_EQ(gui_wait_flag, 0);
  type("wait");
  kit::dialog_ref second = box();
  ASSERT_TRUE(second);
  settle(5);
  EXPECT_EQ(gui_wait_flag, 1);
  ASSERT_TRUE(second);
  second->press(second->get<kit::button>("Cancel"));
  EXPECT_EQ(gui_wait_flag, 0);
  EXPECT_FALSE(second);
}

TEST_F(GuiExec, ModalRunParksTheRunPollAndResumesIt) {
  copy_loop_program(dir);
  start();
  type("load loop");
  type("change pc $40");
  type("go");
  ASSERT_TRUE(dbg_state_table[0]->running);
  bool parked = false;
  respond = [&](const kit::modal_record& r, kit::dialog*) {
    // Inside the modal run nothing is running, so nothing polls.
    parked = !dbg_state_table[0]->running && r.text == "Are you sure you want to quit?";
    settle(1);
    parked = parked && !dbg_state_table[0]->running;
    return std::string("Cancel");
  };
  EXPECT_EQ(gui_confirm_quit(), 1);
  EXPECT_TRUE(parked);
  respond = nullptr;
  EXPECT_TRUE(dbg_state_table[0]->running);
  // The parked poll saw no stop: the busy state is the run's, as before
  // the question, and a typed line does not run in the middle of the run.
  expect_busy_for_a_run();
  EXPECT_FALSE(window(WIN_COMMAND)->sensitive());
  EXPECT_FALSE(window(WIN_SESSION)->sensitive());
  type("change r1 $5");
  settle(1);
  EXPECT_FALSE(has(session(), "change r1")) << session();
  // The poll runs again: a stop is seen.
  EXPECT_EQ(kit::command_issue("Palette_Stop"), 1);
  ASSERT_TRUE(until([] { return !dbg_state_table[0]->running; }));
  ASSERT_TRUE(until([] { return palette_enabled("Palette_Go"); }));
  EXPECT_TRUE(window(WIN_COMMAND)->sensitive());
  type("display r0");
  EXPECT_FALSE(has(session(), "r0=$000000\n"));
}

// A wait for the running target outlasts a modal question: the parked
// target is no stopped one.
TEST_F(GuiExec, WaitForTheTargetOutlastsAModalQuestion) {
  copy_loop_program(dir);
  write_file("run.cmd", "load loop\nchange pc $40\ngo\nwait b\n; after the wait\n");
  start();
  type("run");
  ASSERT_TRUE(until([] { return gui_wait_flag != 0; }));
  respond = [&](const kit::modal_record&, kit::dialog*) {
    settle(1);
    return std::string("Cancel");
  };
  EXPECT_EQ(gui_confirm_quit(), 1);
  respond = nullptr;
  settle(1);
  EXPECT_EQ(gui_wait_flag, 1);
  EXPECT_TRUE(macro_running);
  EXPECT_FALSE(has(session(), "; after the wait")) << session();
  // The target's stop ends the wait, and the file goes on.
  gui_run_line("force b");
  ASSERT_TRUE(until([] { return !macro_running; }));
  EXPECT_TRUE(has(session(), "; after the wait")) << session();
}

// A command file goes on while its target runs; its lines that need a
// stopped device are refused.
TEST_F(GuiExec, LineForAStoppedDeviceIsRefusedWhileItRuns) {
  copy_loop_program(dir);
  write_file("run.cmd", "load loop\nchange pc $40\ngo\nchange pc $41\nradix h\n");
  start();
  type("run");
  ASSERT_TRUE(until([] { return !macro_running; }));
  EXPECT_TRUE(dbg_state_table[0]->running);
  std::string s = session();
  EXPECT_TRUE(has(s, "go\nDevice is not in debug mode\nradix h\n")) << s;
  EXPECT_TRUE(notices().empty());
  // The file's end gives the command line back while the target runs; a
  // typed line is refused the same way, with a notice, and stays out of
  // the history.
  type("change pc $41");
  EXPECT_EQ(notices(), std::vector<std::string>{"Device is not in debug mode"});
  EXPECT_EQ(std::string(gui_history_entry(0)), "radix h");
  EXPECT_EQ(kit::command_issue("Palette_Stop"), 1);
  ASSERT_TRUE(until([] { return !dbg_state_table[0]->running; }));
  EXPECT_TRUE(window(WIN_COMMAND)->sensitive());
}

TEST_F(GuiExec, ProgramRunsToABreakpointOnTheEmulatedChip) {
  copy_loop_program(dir);
  start();
  type("load loop");
  type("change pc $40");
  type("break p:$43");
  type("go");
  ASSERT_TRUE(until([] { return !dbg_state_table[0]->running; })) << session();
  std::string s = session();
  EXPECT_TRUE(has(s, "go\nBreak #1")) << s;
  EXPECT_TRUE(has(s, "p:$0043")) << s;
  type("display r0");
  EXPECT_TRUE(has(session(), "r0=$0002\n")) << session();
  // Everything idle again: the prompt shows, the palette offers Go.
  EXPECT_TRUE(palette_enabled("Palette_Go"));
  EXPECT_EQ(window(WIN_COMMAND)->get<kit::label>("Command_Prompt")->text(), "0>");
}

}  // namespace
}  // namespace gui_test
