// What debugger-gui does while the emulated chip runs leaves the run alone:
// a command file's lines behind the go (window commands, displays, help
// and break listings), the windows' refreshes, and a modal question on the
// palette's or a menu's way, whose nested loop holds the run flag down while
// the chip goes on. The run ends as the same run with nothing in between.
#include "gui_env.h"
#include "cmd/macro.h"
#include "core/run.h"
#include "model/access.h"
#include "model/devtype.h"
#include "model/target.h"

namespace gui_test {
namespace {

class GuiRunningChip : public GuiTest {
 protected:
  // Two nested DO loops: $20 passes of $3e8, r1 counted inside, r2 outside;
  // the debug word at $46 ends the run with pc $47.
  void program() {
    for (const char* l : {"display off", "asm p:$40 do #$20,$46", "asm p:$42 do #$3e8,$45",
                          "asm p:$44 move (r1)+", "asm p:$45 move (r2)+", "asm p:$46 debug",
                          "change pc $40 r1 0 r2 0 sp 0"})
      type(l);
  }

  // What the run left, read from the stopped chip.
  std::vector<uint32_t> result() {
    std::vector<uint32_t> v;
    for (const char* name : {"pc", "r1", "r2", "sp", "la", "lc"}) {
      uint32_t x = 0xdead;
      EXPECT_TRUE(run_reg_read(0, name, &x)) << name;
      v.push_back(x);
    }
    for (uint32_t a = 0x40; a <= 0x46; a++) {
      uint32_t w = 0;
      EXPECT_TRUE(tgt_read_word(0, SP_P, a, &w));
      v.push_back(w);
    }
    return v;
  }

  const std::vector<uint32_t> want = {0x47, 0x7d00, 0x20, 0, 0, 0};
};

// A command file whose lines behind the go run while the chip runs.
TEST_F(GuiRunningChip, LinesOfACommandFileBehindTheGoLeaveTheRunAlone) {
  struct {
    const char* what;
    const char* lines;
  } cases[] = {
      {"nothing", ""},
      {"windows", "wregister\nwmemory x $10\nwstack\nwasm\nwwatch r1\nwcalls\nwbreakpoint\n"},
      {"displays", "display pc\ndisplay r7\ndisplay x:$10\ndisplay all\ndisplay\ndisplay on r1\n"},
      {"listings", "help stack\nhelp reg\nhelp sp\nbreak\nwatch\n"},
  };
  start();
  program();
  std::vector<uint32_t> base;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("run.cmd", std::string("display off\nchange pc $40 r1 0 r2 0 sp 0\ngo\n") + c.lines + "wait b\n");
    type("run");
    ASSERT_TRUE(until([] { return !macro_running && !dbg_state_table[0]->running; })) << session();
    std::vector<uint32_t> got = result();
    if (base.empty()) {
      base = got;
      EXPECT_EQ(std::vector<uint32_t>(base.begin(), base.begin() + 6), want);
    }
    EXPECT_EQ(got, base);
    // Nothing of the running chip was shown: the file's displays were
    // refused before any grid.
    EXPECT_FALSE(has(session(), "r7=")) << session();
  }
}

// A modal question while the chip runs holds the run flags down for its
// nested loop; the windows refreshed then, and a line run then, must still
// not reach the chip.
TEST_F(GuiRunningChip, WindowsAndLinesDuringAModalQuestionLeaveTheRunAlone) {
  start();
  program();
  for (const char* w : {"wregister", "wmemory x $10", "wstack", "wasm", "wwatch r1", "wcalls"}) type(w);
  for (int parked = 0; parked < 2; parked++) {
    SCOPED_TRACE(parked);
    type("change pc $40 r1 0 r2 0 sp 0");
    type("go");
    ASSERT_TRUE(dbg_state_table[0]->running);
    if (parked) {
      bool asked = false;
      respond = [&](const kit::modal_record& r, kit::dialog*) {
        // (the refusals of the lines below come as notices of their own)
        if (r.text != "Are you sure you want to quit?") return std::string("Ok");
        asked = true;
        EXPECT_FALSE(dbg_state_table[0]->running);
        EXPECT_TRUE(tgt_device_runs(0));
        fe_data_changed(FE_EVERY_DEVICE, 0);
        settle(1);
        for (const char* l : {"display pc", "display x:$10", "help stack", "change r1 5"}) gui_run_line(l);
        return std::string("Cancel");
      };
      EXPECT_EQ(gui_confirm_quit(), 1);
      respond = nullptr;
      EXPECT_TRUE(asked);
      EXPECT_TRUE(dbg_state_table[0]->running);
      EXPECT_FALSE(has(session(), "pc=")) << session();
    }
    ASSERT_TRUE(until([] { return !dbg_state_table[0]->running; })) << session();
    std::vector<uint32_t> got = result();
    EXPECT_EQ(std::vector<uint32_t>(got.begin(), got.begin() + 6), want);
  }
}

}  // namespace
}  // namespace gui_test
