// The session: the ring and the screen the Session window draws, the device
// line, the markup, paging on the More box, the scroll bar and resizing.
#include "gui_env.h"
#include "cmd/macro.h"

namespace gui_test {
namespace {

class GuiSession : public GuiTest {};

// The screen's rows from the bottom up to the first blank one.
std::vector<std::string> bottom_rows(int n) {
  std::vector<std::string> v;
  int rows = gui_screen_rows();
  for (int r = rows - n; r < rows; r++) v.push_back(r >= 0 ? gui_screen_row_text(r) : "");
  return v;
}

TEST_F(GuiSession, DeviceLineGoesAheadOfAnotherDevicesOutput) {
  start();
  type("log c cmds");
  type("device dv1");
  type("radix h");
  type("device dv0");
  type("log off c");
  // (Defining device 1 started the one ring of all devices afresh.)
  std::vector<std::string> r = ring(5);
  EXPECT_EQ(r, (std::vector<std::string>{"BORV #1", "radix h", "device dv0", "BORV #0", "log off c"}));
  // The device line is bright and stays out of the command log.
  const ses_ring* rg = cur_state->ring;
  const char* borv = rg->lines[(rg->current - 1 + SES_RING_LINES) % SES_RING_LINES];
  EXPECT_EQ(std::string(borv), "\x0f" "BORV #0\x07");
  EXPECT_EQ(read_file("cmds.cmd"), "device dv1\nradix h\ndevice dv0\nlog off c\n");
}

// A paint of a part of the Session window (a window opened or closed over
// it) draws the rows in that part alone, as the whole paint has them.
TEST_F(GuiSession, APaintOfAPartDrawsItsRowsAlone) {
  start();
  for (int i = 0; i < 12; i++) fe_print(("line " + std::to_string(i)).c_str(), 1);
  kit::canvas* c = nullptr;
  for (kit::dialog* d : kit::windows())
    if (view_window* w = win_record(d); w && w->kind == WIN_SESSION) c = d->get<kit::canvas>("Session_Text");
  ASSERT_NE(c, nullptr);
  const std::vector<painted> whole = paint(c);
  int first = -1;
  for (size_t r = 0; r < whole.size(); r++)
    if (whole[r].text == "line 5") first = int(r);
  ASSERT_GE(first, 0);
  ASSERT_GT(whole.size(), size_t(first + 2));
  const std::vector<painted> part = paint(c, first, 2);
  ASSERT_EQ(part.size(), size_t(first + 2));
  for (size_t r = 0; r < part.size(); r++) {
    const bool in = int(r) >= first && int(r) < first + 2;
    EXPECT_EQ(part[r].text, in ? whole[r].text : "") << "row " << r;
  }
  EXPECT_EQ(part[size_t(first) + 1].text, "line 6");
}

TEST_F(GuiSession, MarkupEscapesAndLongLinesOnTheScreen) {
  start();
  fe_print("a$}b{c}d", 1);
  std::string longer(300, 'x');
  fe_print_raw(longer.c_str(), 1);
  fe_refresh();
  int rows = gui_screen_rows();
  EXPECT_EQ(gui_screen_row_text(rows - 2), "a}bcd");
  const unsigned char* attr = gui_screen_shown_attr(rows - 2);
  EXPECT_EQ(attr[2], 7);
  EXPECT_EQ(attr[3], 15);
  EXPECT_EQ(attr[4], 7);
  // The ring keeps 255 characters of a line; the screen shows its columns.
  EXPECT_EQ(ring(1)[0], std::string(255, 'x'));
  EXPECT_EQ(gui_screen_row_text(rows - 1), std::string(size_t(gui_screen_cols()), 'x'));
}

TEST_F(GuiSession, PagingStopsOnTheMoreBoxAndCancelInterrupts) {
  start();
  type("more");
  answers = {"Ok", "Cancel"};
  type("help");
  std::vector<std::string> n = notices();
  ASSERT_EQ(n.size(), 2u);
  EXPECT_EQ(n[0], "More: Press OK to continue");
  // Cancel raised the interrupt: the listing stopped short.
  EXPECT_FALSE(has(session(), " {sym}   : display of debug symbol information"));
  EXPECT_FALSE(has(session(), "sym   : display of debug symbol information"));
  // A command file pages without a box.
  write_file("pages.cmd", "help\n");
  kit::modal_log_clear();
  type("pages");
  ASSERT_TRUE(until([] { return !macro_running; }));
  EXPECT_TRUE(notices().empty());
  EXPECT_TRUE(has(session(), "sym   : display of debug symbol information"));
}

TEST_F(GuiSession, SessionWindowReopensOnTheNewestRows) {
  start();
  type("wsession off");
  EXPECT_EQ(window(WIN_SESSION), nullptr);
  type("radix d");
  type("radix h");
  type("wsession");
  ASSERT_NE(window(WIN_SESSION), nullptr);
  until([] { return gui_screen_row_text(gui_screen_rows() - 1) == "wsession"; }, 2000);
  EXPECT_EQ(bottom_rows(3), (std::vector<std::string>{"radix d", "radix h", "wsession"}));
  type("wsession off");
  type("wsession off");
  EXPECT_EQ(notices(), std::vector<std::string>{"Window not found"});
}

TEST_F(GuiSession, ResizeKeepsTheNewestLinesAtTheBottom) {
  start();
  for (int i = 0; i < 30; i++) fe_print(("line " + std::to_string(i)).c_str(), 1);
  fe_refresh();
  int rows = gui_screen_rows();
  kit::dialog* s = window(WIN_SESSION);
  s->resize(s->width(), s->height() / 2);
  ASSERT_TRUE(until([&] { return gui_screen_rows() < rows; }, 2000));
  settle(1);
  EXPECT_EQ(bottom_rows(2), (std::vector<std::string>{"line 28", "line 29"}));
  EXPECT_EQ(scr_rows, gui_screen_rows() + 3);
}

TEST_F(GuiSession, ScrollBarStopsAtTheOldestRingLine) {
  start();
  for (int i = 0; i < 150; i++) fe_print(("line " + std::to_string(i)).c_str(), 1);
  fe_refresh();
  auto* bar = window(WIN_SESSION)->get<kit::scroll_bar>("Session_Scroll");
  bar->user_move(bar->minimum());
  // The top row is the oldest of the 100 lines the ring holds.
  EXPECT_EQ(gui_screen_row_text(0), "line 50");
  bar->user_move(bar->maximum());
  EXPECT_EQ(gui_screen_row_text(gui_screen_rows() - 1), "line 149");
}

// The assembly view takes the screen in place of the session, and gives it
// back.
TEST_F(GuiSession, AssemblyViewOnTheScreen) {
  copy_loop_program(dir);
  start();
  type("load loop");
  type("change pc $41");
  type("view a");
  std::string all;
  for (int r = 0; r < gui_screen_rows(); r++) all += gui_screen_row_text(r) + "\n";
  EXPECT_EQ(gui_screen_row_text(0).rfind("asm:p:$41", 0), 0u) << all;
  EXPECT_TRUE(has(all, "=>000041               move (r0)+\n  000042               move (r0)+\n")) << all;
  EXPECT_FALSE(has(all, "view a\n")) << all;
  type("view s");
  type("view r");
  EXPECT_EQ(gui_screen_row_text(gui_screen_rows() - 1), "view r");
}

TEST_F(GuiSession, ErrorWithTheCommandWindowClosedBecomesANotice) {
  start();
  type("wcommand off");
  EXPECT_EQ(gui_command_line(), nullptr);
  fe_set_error_line("Invalid parameter");
  EXPECT_EQ(notices(), std::vector<std::string>{"Invalid parameter"});
  EXPECT_TRUE(has(session(), "Invalid parameter\n"));
}

// A file's name shows as it is in the session and in the error's notice:
// braces in it are no markup there.
TEST_F(GuiSession, FileNamesWithBracesShowAsTheyAre) {
  start();
  type("save p:0..1 br{a}/x -o");
  std::string path = std::string(cur_inst->workdir);
  if (path.back() != '/') path += '/';
  path += "br{a}/x.lod";
  EXPECT_EQ(ring(2), (std::vector<std::string>{"Output file:" + path,
                                                "Error opening file:" + path + ": No such file or directory"}));
  EXPECT_EQ(notices(), std::vector<std::string>{"Error opening file:" + path + ": No such file or directory"});
}

}  // namespace
}  // namespace gui_test
