// simulator-gui's window placement and default layout: the FIR program's
// windows open whole inside the main window, clear of the Command window,
// which stays whole with its help line; the history shows six lines. Its
// Breakpoints, Output and Input windows, opened on the default layout, are
// seen whole: beside the Session window, over no other window.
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

  static bool overlap(kit::dialog* a, kit::dialog* b) {
    kit::placement p = a->get_placement(), q = b->get_placement();
    return std::min(p.x + p.w, q.x + q.w) > std::max(p.x, q.x) &&
           std::min(p.y + p.h, q.y + q.h) > std::max(p.y, q.y);
  }
};

TEST_F(SimLooks, FirWindowsKeepTheCommandWindowWhole) {
  start();
  std::filesystem::copy_file(DSP_TEST_DATA "/transcripts/sim_fir.dir/fir.lod", dir + "/fir.lod");
  write_file("fir_in.io", "1\n2\n3\n");
  kit::dialog* command = window(WIN_COMMAND);
  ASSERT_NE(command, nullptr);
  EXPECT_GE(command->get<kit::list_view>("Command_History")->visible_rows(), 6);
  EXPECT_FALSE(overlap(command, window(WIN_SESSION)));
  type("device dv0 81022");
  type("load fir");
  type("output y:$85 fir_out");
  type("input #2 x:$21 fir_in");
  type("break w y:$85");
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

}  // namespace
}  // namespace simgui_test
