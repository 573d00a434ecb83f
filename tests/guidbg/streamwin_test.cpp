// The Output and Input windows: a row per open data file of the device,
// and the simulator's rows of untimed and timed streams.
#include "core/io_file.h"
#include "data_env.h"

namespace gui_test {
namespace {

class GuiStreams : public GuiDataTest {};

TEST_F(GuiStreams, OpenDataFilesAreListed) {
  start();
  write_file("in.io", "1\n2\n");
  kit::dialog *out = nullptr, *in = nullptr;
  ASSERT_NO_FATAL_FAILURE(open_stream_windows(&out, &in));
  kit::list_view* ol = out->get<kit::list_view>("Output_List");
  kit::list_view* il = in->get<kit::list_view>("Input_List");
  EXPECT_EQ(ol->rows(), 0);
  EXPECT_EQ(il->rows(), 0);
  type("output p:$44 out");
  std::string long_name = "o" + std::string(150, 'x');
  type("output #3 p:$200 " + long_name);
  type("input p:$44 in");
  ASSERT_EQ(ol->rows(), 2);
  // The files are in the device's working folder, the test's own.
  EXPECT_EQ(ol->cell(0, 0), "#1. Output file: " + dir + "/out.io at address p:$44");
  EXPECT_EQ(ol->cell(1, 0), "#3. Output file: " + dir + "/" + long_name + ".io at address p:$200");
  ASSERT_EQ(il->rows(), 1);
  EXPECT_EQ(il->cell(0, 0), "#1. Input file: " + dir + "/in.io at address p:$44");
  // The long name widened the column; a shorter list does not narrow it.
  int wide = ol->column_width(0);
  EXPECT_GT(wide, 400);
  type("output #3 off");
  EXPECT_EQ(ol->rows(), 1);
  EXPECT_EQ(ol->column_width(0), wide);
  type("output off");
  type("input off");
  EXPECT_EQ(ol->rows(), 0);
  EXPECT_EQ(il->rows(), 0);
  // Off closes the window; again: "Window not found".
  type("woutput off");
  EXPECT_EQ(window(WIN_OUTPUT, 0), nullptr);
  type("woutput off");
  EXPECT_TRUE(has(session(), "Window not found"));
}

// The simulator's two lists in one number order, each row naming its kind.
TEST_F(GuiStreams, SimulatorRowsOfUntimedAndTimedStreams) {
  io_file s1{}, s3{}, s4{}, t3{};
  auto fill = [](io_file& f, int n, const char* name, const char* path) {
    f.number = n;
    snprintf(f.name, sizeof f.name, "%s", name);
    snprintf(f.path, sizeof f.path, "%s", path);
  };
  fill(s1, 1, "x:$10", "a.io");
  fill(s4, 4, "ssi", "b.io");
  fill(t3, 3, "y:$20", "c.tio");
  s1.next = &s4;
  dbg_state st{};
  st.output_streams = &s1;
  st.output_streams_timed = &t3;
  EXPECT_EQ(hw::win_stream_rows(&st, true, true),
            (std::vector<std::string>{"Output #1 Untimed writes of x:$10 to   a.io",
                                      "Output #3 Timed   writes of y:$20 to   c.tio",
                                      "Output #4 Untimed writes of ssi to   b.io"}));
  fill(s3, 3, "x:$30", "d.io");
  st.input_streams = &s3;
  st.input_streams_timed = &s1;
  EXPECT_EQ(hw::win_stream_rows(&st, false, true),
            (std::vector<std::string>{"Input #1 Timed   reads of x:$10 from a.io",
                                      "Input #3 Untimed reads of x:$30 from d.io",
                                      "Input #4 Timed   reads of ssi from b.io"}));
}

}  // namespace
}  // namespace gui_test
