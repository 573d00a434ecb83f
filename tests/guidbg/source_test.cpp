// The Source window over fxrun on the emulated chip: the status row, the
// program-counter line in red, a view that stays while that line is shown,
// the double-click cycle of a line's breakpoint, tabs and long lines, and
// line steps while the window exists. Expected rows come from run.c
// (tools/cld_fixture.cpp) and the row format "% 6d %s".
#include "code_env.h"
#include "fifo_guard.h"

namespace gui_test {
namespace {

class GuiSource : public CodeTest {
 protected:
  kit::dialog* dlg() { return window(WIN_SOURCE, 0); }
  kit::canvas* text() { return dlg()->get<kit::canvas>("Source_Text"); }
  // The line number a painted row shows (0 for none).
  static int line_of(const painted& p) { return atoi(p.text.c_str()); }
  // The painted row that shows a line, or null.
  const painted* row_of(const std::vector<painted>& rows, int line) {
    for (size_t r = 1; r < rows.size(); r++)
      if (line_of(rows[r]) == line) return &rows[r];
    return nullptr;
  }
  // The rows painted in red: the program counter's.
  static std::vector<std::string> red_rows(const std::vector<painted>& rows) {
    std::vector<std::string> v;
    for (const painted& p : rows)
      if (p.fg == kit::red) v.push_back(p.text);
    return v;
  }
  // Double-clicks the row that shows a line.
  void double_click_line(int line) {
    auto rows = paint(text());
    int lh = text()->get_font().line_height();
    for (size_t r = 1; r < rows.size(); r++)
      if (line_of(rows[r]) == line) {
        text()->user_click(4, int(r) * lh + lh / 2, 2);
        return;
      }
    ADD_FAILURE() << "line " << line << " is not shown";
  }
};

TEST_F(GuiSource, FollowsThePcAndKeepsTheViewWhileItsLineIsShown) {
  start_fixture();
  run("change pc 0 sp 0");
  type("wsource");
  ASSERT_NE(dlg(), nullptr);
  EXPECT_EQ(dlg()->title(), "Dv00 Source");
  // The start code has no line: the status row alone.
  auto rows = paint(text());
  EXPECT_EQ(rows[0].text, "no_source_file pc=@0 p:$0 <start> section:global");
  EXPECT_EQ(red_rows(rows), std::vector<std::string>{});
  for (size_t r = 1; r < rows.size(); r++) EXPECT_EQ(rows[r].text, "") << r;

  // Into main: line 14 on the fourth text row, in red.
  run("step");
  rows = paint(text());
  EXPECT_EQ(rows[0].text, "src:run.c@11 pc=run.c@14 p:$4d <Fmain> section:global");
  EXPECT_EQ(rows[1].text, "    11     a = b;");
  EXPECT_EQ(rows[4].text, "    14 int main(void) {");
  EXPECT_EQ(red_rows(rows), std::vector<std::string>{"    14 int main(void) {"});
  EXPECT_EQ(rows[1].fg, text()->foreground());
  int shown = int(rows.size()) - 1;
  ASSERT_GE(shown, 10);

  // A step to line 15, which is shown: the rows stay, the red line moves.
  run("step");
  rows = paint(text());
  EXPECT_EQ(rows[1].text, "    11     a = b;");
  EXPECT_EQ(red_rows(rows), std::vector<std::string>{"    15     both();"});
  EXPECT_EQ(rows[0].text, "src:run.c@11 pc=run.c@15 p:$4e <Fmain+1> section:global");

  // Into both at line 10, above the shown lines: the view moves there.
  run("step");
  rows = paint(text());
  EXPECT_EQ(rows[1].text, "     7 }");
  EXPECT_EQ(rows[4].text, "    10     set();");
  EXPECT_EQ(red_rows(rows), std::vector<std::string>{"    10     set();"});

  // Scrolled by the user, the view stays until the program counter moves;
  // then it follows: a line step into set stops at its body, line 5.
  kit::scroll_bar* bar = dlg()->get<kit::scroll_bar>("Source_Scroll");
  EXPECT_EQ(bar->value(), 7);
  EXPECT_EQ(bar->maximum(), 30);  // the file's 29 lines and the slot after them
  bar->user_move(20);
  rows = paint(text());
  EXPECT_EQ(rows[1].text, "    20 int pick(int first, int second) {");
  EXPECT_EQ(red_rows(rows), std::vector<std::string>{});
  type("radix h");
  EXPECT_EQ(paint(text())[1].text, "    20 int pick(int first, int second) {");
  run("step");
  rows = paint(text());
  EXPECT_EQ(red_rows(rows), std::vector<std::string>{"     5     a = 1;"});
  EXPECT_EQ(rows[1].text, "     2 int a, b;");
  EXPECT_TRUE(notices().empty());
}

// A source that has become a pipe since the load is not opened: the window
// says so instead of waiting for a writer.
TEST_F(GuiSource, ASourceThatBecameAPipeIsNotOpened) {
  start_fixture();
  run("change pc 0 sp 0");
  ASSERT_EQ(unlink((dir + "/run.c").c_str()), 0);
  fifo_guard pipe(dir + "/run.c");
  ASSERT_TRUE(pipe.made());
  type("wsource");
  run("step");
  auto rows = paint(text());
  EXPECT_EQ(rows[0].text, "src:run.c@11 pc=run.c@14 p:$4d <Fmain> section:global");
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[1].text, "Source file cannot be opened: " + dir + "/run.c");
  EXPECT_EQ(pipe.readers, 0) << "opened to be read";
}

TEST_F(GuiSource, DoubleClicksSetDisableAndRemoveALinesBreakpoint) {
  start_fixture();
  run("change pc $4d");
  type("wsource");
  double_click_line(16);
  EXPECT_EQ(last_logged(), "break al @16");
  EXPECT_EQ(row_of(paint(text()), 16)->fg, kit::blue);
  double_click_line(16);
  EXPECT_EQ(last_logged(), "break #`1 d");
  EXPECT_EQ(row_of(paint(text()), 16)->fg, kit::magenta);
  double_click_line(16);
  EXPECT_EQ(last_logged(), "break #`1 off");
  EXPECT_EQ(row_of(paint(text()), 16)->fg, text()->foreground());
  EXPECT_EQ(breaks(0), std::vector<uint32_t>{});
  // The breakpoint a line shows is the one at its first word: set from the
  // command line, it stops the program there.
  type("break al p:$4f");
  auto rows = paint(text());
  EXPECT_EQ(row_of(rows, 16)->fg, kit::blue);
  EXPECT_EQ(row_of(rows, 15)->fg, text()->foreground());
  run("go");
  EXPECT_EQ(cur_inst->pc, 0x4fu);
  EXPECT_EQ(red_rows(paint(text())), std::vector<std::string>{"    16     set();"});
  // A line without code gives no address of its own: nothing is composed.
  size_t before = logged().size();
  double_click_line(19);
  EXPECT_EQ(logged().size(), before);
  // Status row and lines run for the window's device, with another current.
  type("device dv1");
  double_click_line(15);
  EXPECT_EQ(last_logged(), "break al @15");
  EXPECT_EQ(cur_device, 1);
  EXPECT_EQ(breaks(0), (std::vector<uint32_t>{0x4f, 0x4e}));
}

TEST_F(GuiSource, TabsFillToEighthColumnsAndLongLinesAreCut) {
  ASSERT_TRUE(cldw::write_fixture(dir));
  // set's line 4 stays where fxrun's line table puts it; line 5 is 30 tabs
  // and a word: 240 columns of blanks before it.
  write_file("run.c", "/* x */\nint\ta, b;\n" + std::string(200, 'z') + "\nvoid set(void) {\n" +
                          std::string(30, '\t') + "end\n");
  start();
  type("load fxrun");
  type("change pc $40");
  type("wsource");
  // As wide as the window's 256 columns.
  kit::font f = text()->get_font();
  dlg()->resize(300 * f.char_width(), 20 * f.line_height());
  settle(1);
  ASSERT_GE(text()->width() / f.char_width(), 256);
  auto rows = paint(text());
  EXPECT_EQ(rows[2].text, "     2 int     a, b;");
  EXPECT_EQ(rows[3].text, "     3 " + std::string(160, 'z'));
  EXPECT_EQ(rows[4].text, "     4 void set(void) {");
  EXPECT_EQ(rows[5].text, "     5 " + std::string(240, ' ') + "end");
  // A narrow window cuts every row at its columns.
  dlg()->resize(30 * f.char_width(), 20 * f.line_height());
  settle(1);
  int cols = text()->width() / f.char_width();
  rows = paint(text());
  EXPECT_EQ(rows[3].text, ("     3 " + std::string(160, 'z')).substr(0, size_t(cols)));
  EXPECT_EQ(rows[0].text, std::string("src:run.c@1 pc=run.c@4 p:$40 <Fset> section:global").substr(0, size_t(cols)));
}

// A source file that is not beside the folder the object file was loaded
// from is not shown: the window says so and where it looked. Its lines are
// indexed when the object file loads, so a path to its folder is not
// enough: the window then asks for a load again, which shows the lines.
TEST_F(GuiSource, MissingSourceFileSaysWhereItWasLookedFor) {
  std::filesystem::create_directories(dir + "/obj");
  std::filesystem::create_directories(dir + "/other");
  ASSERT_TRUE(cldw::write_fixture(dir + "/obj"));
  start();
  type("path + " + dir + "/other");
  type("load obj/fxrun");
  run("change pc $4d");
  type("wsource");
  kit::font f = text()->get_font();
  dlg()->resize(120 * f.char_width(), 20 * f.line_height());
  settle(1);
  auto rows = paint(text());
  ASSERT_GE(rows.size(), 7u);
  EXPECT_EQ(rows[0].text, "src:run.c@1 pc=run.c@14 p:$4d <Fmain> section:global");
  EXPECT_EQ(rows[1].text, "Source file not found: run.c");
  EXPECT_EQ(rows[2].text, "Looked for it in:");
  EXPECT_EQ(rows[3].text, "  " + dir + "/  (working folder)");
  EXPECT_EQ(rows[4].text, "  " + dir + "/other");
  EXPECT_EQ(rows[5].text, "Add its folder with the path command, then load the object file again.");
  EXPECT_EQ(rows[6].text, "");
  EXPECT_EQ(red_rows(rows), std::vector<std::string>{});
  type("path + " + dir + "/obj");
  rows = paint(text());
  EXPECT_EQ(rows[1].text, "Source file run.c was not found when the object file was loaded.");
  EXPECT_EQ(rows[2].text, "It is at " + dir + "/obj/run.c now: load the object file again to show it.");
  EXPECT_EQ(rows[3].text, "");
  type("load obj/fxrun");
  run("change pc $4d");
  rows = paint(text());
  ASSERT_NE(row_of(rows, 14), nullptr);
  EXPECT_EQ(red_rows(rows), std::vector<std::string>{"    14 int main(void) {"});
  EXPECT_TRUE(notices().empty());
}

TEST_F(GuiSource, StepsCountSourceLinesWhileTheWindowExists) {
  start_fixture();
  // Line 5 of set is two instructions long.
  run("change pc $41");
  type("wsource");
  EXPECT_EQ(cur_state->source_window, 1);
  run("step");
  EXPECT_EQ(cur_inst->pc, 0x43u);
  // Raised, not opened twice.
  type("wsource");
  int sources = 0;
  for (kit::dialog* d : kit::windows())
    if (view_window* w = win_record(d)) sources += w->kind == WIN_SOURCE;
  EXPECT_EQ(sources, 1);
  type("wsource off");
  EXPECT_EQ(window(WIN_SOURCE), nullptr);
  EXPECT_EQ(cur_state->source_window, 0);
  run("change pc $41");
  run("step");
  EXPECT_EQ(cur_inst->pc, 0x42u);
  type("wsource off");
  EXPECT_EQ(notices(), std::vector<std::string>{"Window not found"});
}

TEST_F(GuiSource, TheStatusRowGoesToTheSessionLogWhileStatusLinesAreLogged) {
  start_fixture();
  run("change pc $4d");
  type("log s slog -o");
  type("log v");
  type("wsource");
  run("step");
  type("log off s");
  std::string log = read_file("slog.log");
  EXPECT_TRUE(has(log, "src:run.c@11 pc=run.c@15 p:$4e <Fmain+1> section:global\n")) << log;
  // The session's own source view logs its own status line: once a fill.
  type("log s slog2 -o");
  type("view s");
  run("step");
  type("log off s");
  log = read_file("slog2.log");
  size_t first = log.find("pc=run.c@10 p:$48");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("pc=run.c@10 p:$48", first + 1), std::string::npos) << log;
}

}  // namespace
}  // namespace gui_test
