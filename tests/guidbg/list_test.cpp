// The List windows: a listing larger than one read chunk shown whole,
// window numbers, replacing and closing, unreadable files, and the Windows
// menu's chooser that composes the command and refuses a path the command
// line would cut.
#include "code_env.h"
#include "fifo_guard.h"

namespace gui_test {
namespace {

class GuiList : public CodeTest {
 protected:
  kit::text_view* text(int number) {
    kit::dialog* d = window(WIN_LIST, -1, number);
    return d ? d->get<kit::text_view>("List_Text") : nullptr;
  }
  // A listing of n numbered lines of a few widths.
  static std::string listing(int n) {
    std::string s;
    char line[96];
    for (int i = 1; i <= n; i++) {
      snprintf(line, sizeof line, "%5d  P:%04X %06X  %.*s\n", i, i, i * 37 & 0xffffff, i % 50, 
               "move x:(r0)+,a  y:(r4)+,y0 ; listing text of the line");
      s += line;
    }
    return s;
  }
};

TEST_F(GuiList, ShowsEveryLineOfAListingLargerThanAReadChunk) {
  start();
  std::string big = listing(900);
  ASSERT_GT(big.size(), 3 * 8192u);
  write_file("big.lst", big);
  type("log c cmds");
  type("wlist big.lst");
  ASSERT_NE(text(1), nullptr);
  EXPECT_EQ(window(WIN_LIST, -1, 1)->title(), "List Win1 big.lst");
  EXPECT_EQ(text(1)->text(), big);
  EXPECT_EQ(text(1)->line_count(), 901);  // the empty line after the last line end
  // A second window gets the next number; a numbered one is replaced.
  write_file("small.lst", "one\ntwo");
  type("wlist small.lst");
  EXPECT_EQ(text(2)->text(), "one\ntwo");
  type("wlist win1 small.lst");
  EXPECT_EQ(text(1)->text(), "one\ntwo");
  EXPECT_EQ(window(WIN_LIST, -1, 1)->title(), "List Win1 small.lst");
  type("wlist win1");
  EXPECT_EQ(text(1)->text(), "");
  EXPECT_EQ(window(WIN_LIST, -1, 1)->title(), "List Win1 ");
  type("wlist win5");
  EXPECT_EQ(window(WIN_LIST, -1, 5)->title(), "List Win5 ");
  // Off without a number closes one window, the first found.
  type("wlist off");
  EXPECT_EQ(window(WIN_LIST, -1, 1), nullptr);
  EXPECT_NE(window(WIN_LIST, -1, 2), nullptr);
  type("wlist win2 off");
  EXPECT_EQ(window(WIN_LIST, -1, 2), nullptr);
  type("wlist win2 off");
  EXPECT_EQ(notices(), std::vector<std::string>{"Window not found"});
  EXPECT_TRUE(text(1) == nullptr && text(5) != nullptr);
}

TEST_F(GuiList, AFileThatCannotBeReadIsReportedAndTheWindowStays) {
  start();
  type("wlist none.lst");
  std::string path = dir + "/none.lst";
  ASSERT_NE(text(1), nullptr);
  EXPECT_EQ(text(1)->text(), "");
  EXPECT_TRUE(has(session(), "Error reading file:./none.lst\n") || has(session(), "Error reading file:" + path + "\n"))
      << session();
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_TRUE(has(notices()[0], "Error reading file:"));
}

// A pipe would hold the window until a writer comes, a device may never
// end: neither is read, and both are reported as a file that cannot be.
TEST_F(GuiList, APipeOrADeviceIsNotRead) {
  start();
  fifo_guard pipe(dir + "/p.lst");
  ASSERT_TRUE(pipe.made());
  type("wlist p.lst");
  EXPECT_EQ(pipe.readers, 0) << "opened to be read";
  type("wlist /dev/null");
  ASSERT_NE(text(1), nullptr);
  EXPECT_EQ(text(1)->text(), "");
  ASSERT_EQ(notices().size(), 2u);
  EXPECT_TRUE(has(notices()[0], "Error reading file:") && has(notices()[0], "p.lst")) << notices()[0];
  EXPECT_EQ(notices()[1], "Error reading file:/dev/null");
}

TEST_F(GuiList, TheMenusChooserRefusesAPathThatTheCommandLineWouldCut) {
  start();
  std::filesystem::create_directories(dir + "/a b");
  write_file(dir + "/a b/x.lst", "spaced\n");
  write_file(dir + "/x;y.lst", "cut\n");
  write_file(dir + "/good.lst", "good\n");
  type("log c cmds");
  std::vector<std::string> paths = {dir + "/a b/x.lst", dir + "/x;y.lst", dir + "/good.lst"};
  respond = [&](const kit::modal_record& r, kit::dialog*) -> std::string {
    if (r.kind != "file") return "Ok";
    std::string p = paths.front();
    paths.erase(paths.begin());
    return p;
  };
  kit::command_issue("M_Win_List");
  EXPECT_EQ(last_logged(), "wlist " + dir + "/good.lst");
  EXPECT_EQ(text(1)->text(), "good\n");
  EXPECT_EQ(window(WIN_LIST, -1, 2), nullptr);
  const std::string refused = "A file name with a blank or \";\" cannot stand in a command line";
  EXPECT_EQ(notices(), (std::vector<std::string>{refused, refused}));
}

}  // namespace
}  // namespace gui_test
