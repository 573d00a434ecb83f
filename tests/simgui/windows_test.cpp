// The shared windows in their simulator forms: the Breakpoints window's
// rows of the simulator's breakpoints, the Input and Output windows' rows
// of untimed and timed streams in number order, and the titles of devices
// up to 31. The rows are compared with the simulator console's own
// listings of the same breakpoints and streams (tests/transcripts).
#include "gui_env.h"
#include "tools/cld_writer.h"

namespace simgui_test {
namespace {

class SimWindows : public SimGuiTest {
 protected:
  static std::vector<std::string> rows(kit::dialog* d, const char* list) {
    std::vector<std::string> v;
    if (!d) return v;
    kit::list_view* lv = d->get<kit::list_view>(list);
    for (int r = 0; r < lv->rows(); r++) v.push_back(lv->cell(r, 0));
    return v;
  }
};

TEST_F(SimWindows, BreakpointRowsAsTheSimulatorListsThem) {
  start();
  type("wbreakpoint");
  kit::dialog* d = window(WIN_BREAKPOINTS, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->title(), "Dv00 Breakpoints");
  type("break r x:$10");
  type("break #5 w y:$20 i1");
  type("break pc==$40 n");
  type("break #5 d");
  // As sim_break_list lists them.
  EXPECT_EQ(rows(d, "Breakpoint_List"),
            (std::vector<std::string>{"Break #1 r x:$10 h", "Break #2 pc==$40 n",
                                      "Break #5 w y:$20 i1 disabled"}));
  type("break #1,2 off");
  EXPECT_EQ(rows(d, "Breakpoint_List"), (std::vector<std::string>{"Break #5 w y:$20 i1 disabled"}));
}

TEST_F(SimWindows, StreamRowsUntimedAndTimedInNumberOrder) {
  start();
  write_file("d7.io", "1\n2\n");
  kit::dialog *out = nullptr, *in = nullptr;
  ASSERT_NO_FATAL_FAILURE(open_stream_windows(&out, &in));
  type("output x:$100 res");
  type("output t x:$100 rest");
  type("output #4 y:$0..$3 ranges");
  type("input x:2 d7");
  // As the simulator console lists them ("1. Untimed writes of x:$100 to
  // ./res.io"); the GUI's default path is the working folder's own.
  const std::string at = dir + "/";
  EXPECT_EQ(
      rows(out, "Output_List"),
      (std::vector<std::string>{"Output #1 Untimed writes of x:$100 to   " + at + "res.io",
                                "Output #2 Timed   writes of x:$100 to   " + at + "rest.tio",
                                "Output #4 Untimed writes of y:$0..$3 to   " + at + "ranges.io"}));
  EXPECT_EQ(rows(in, "Input_List"),
            (std::vector<std::string>{"Input #1 Untimed reads of x:2 from " + at + "d7.io"}));
  type("output #1 off");
  EXPECT_EQ(
      rows(out, "Output_List"),
      (std::vector<std::string>{"Output #2 Timed   writes of x:$100 to   " + at + "rest.tio",
                                "Output #4 Untimed writes of y:$0..$3 to   " + at + "ranges.io"}));
}

TEST_F(SimWindows, OutputStreamOfTheFirRunIsWritten) {
  start();
  std::filesystem::copy_file(DSP_TEST_DATA "/transcripts/sim_fir.dir/fir.lod", dir + "/fir.lod");
  type("device dv0 81022");
  type("load fir");
  type("change pc $40");
  type("output y:$85 fir_out");
  type("go");
  ASSERT_TRUE(until_stopped());
  type("output off");
  // The sixth output of the transcript's FIR run.
  std::string text = read_file(dir + "/fir_out.io");
  EXPECT_TRUE(has(text, "10ac2d") || has(text, "10AC2D")) << text;
}

TEST_F(SimWindows, TitlesOfDevicesUpToThirtyOne) {
  start();
  type("device dv31");
  EXPECT_EQ(cur_device, 31);
  type("wbreakpoint");
  type("woutput");
  type("wregister");
  EXPECT_EQ(window(WIN_BREAKPOINTS, 31)->title(), "Dv31 Breakpoints");
  EXPECT_EQ(window(WIN_OUTPUT, 31)->title(), "Dv31 Output");
  EXPECT_EQ(window(WIN_REGISTER, 31, 1)->title(), "Dv31 Register Win1 core");
  type("device dv30");
  EXPECT_EQ(window(WIN_BREAKPOINTS, 30), nullptr);
  EXPECT_NE(window(WIN_BREAKPOINTS, 31), nullptr);
}

// The shared data and code windows say why they show nothing: a refused
// register edit keeps its editor on the cell with a notice, and a source
// file not found is named in the Source window with where it was looked
// for.
TEST_F(SimWindows, RefusedEditAndMissingSourceAreSaid) {
  std::filesystem::create_directories(dir + "/obj");
  ASSERT_TRUE(cldw::write_fixture(dir + "/obj"));
  start();
  type("device dv0 81022");
  type("wregister");
  kit::list_view* lv = window(WIN_REGISTER, 0, 1)->get<kit::list_view>("Register_List");
  int r = -1, c = -1;
  for (int i = 0; i < lv->rows() && r < 0; i++)
    for (int j = 0; j + 1 < lv->columns(); j += 2)
      if (lv->cell(i, j) == "r1") r = i, c = j + 1;
  ASSERT_GE(r, 0);
  lv->user_click(r, c);
  ASSERT_TRUE(lv->editing());
  lv->edit_field()->set_text("zz");
  lv->edit_field()->key_return();
  EXPECT_EQ(notices(), std::vector<std::string>{"Invalid expression"});
  EXPECT_TRUE(lv->editing());
  EXPECT_EQ(lv->edit_row(), r);
  lv->end_edit();
  type("load obj/fxrun");
  type("change pc $4d");
  type("wsource");
  auto rows = paint(window(WIN_SOURCE, 0)->get<kit::canvas>("Source_Text"));
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[1].text, "Source file not found: run.c");
}

}  // namespace
}  // namespace simgui_test
