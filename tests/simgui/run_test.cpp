// The run driver in the event loop: the FIR program to a memory breakpoint
// with the windows updated at the stop, the counters in the status bar and
// the Stop button during an endless loop, one clock per event when tracing,
// the stop rule of two devices, and the profiler's log item.
#include <new>

#include "gui_env.h"
#include "cmd/macro.h"

namespace simgui_test {
namespace {

class SimRun : public SimGuiTest {
 protected:
  // The FIR program of the simulator's transcripts: 32 outputs in
  // y:$80..$9f, then a debug instruction.
  void load_fir() {
    std::filesystem::copy_file(DSP_TEST_DATA "/transcripts/sim_fir.dir/fir.lod", dir + "/fir.lod");
    type("device dv0 81022");
    type("load fir");
    type("change pc $40");
  }
  // Runs the line and the loop until the current device stopped.
  void run(const std::string& line) {
    type(line);
    ASSERT_TRUE(until_stopped()) << line;
  }
  kit::status_bar* status() { return gui_main_dialog()->get<kit::status_bar>("StatusBar"); }
  static std::string cell_of(kit::list_view* lv, const std::string& name) {
    for (int i = 0; i < lv->rows(); i++)
      for (int j = 0; j + 1 < lv->columns(); j++)
        if (lv->cell(i, j) == name) return lv->cell(i, j + 1);
    return "(none)";
  }
};

TEST_F(SimRun, FirToAMemoryBreakpointUpdatesTheWindows) {
  start();
  load_fir();
  type("wregister");
  type("wmemory y $80");
  kit::list_view* regs = window(WIN_REGISTER, 0, 1)->get<kit::list_view>("Register_List");
  kit::list_view* mem = window(WIN_MEMORY, 0, 1)->get<kit::list_view>("Memory_List");
  EXPECT_EQ(cell_of(regs, "pc"), "$0040");
  type("log c cmds.log");
  type("break w y:$85");
  run("go");
  // The sixth output was written: r5 has moved past it, and the Memory
  // window shows the six outputs of the transcript's FIR run.
  EXPECT_EQ(cell_of(regs, "r5"), "$0086");
  EXPECT_NE(cell_of(regs, "pc"), "$0040");
  EXPECT_EQ(mem->cell(0, 0), "y:$0080");
  std::vector<std::string> words;
  for (int r = 0; r < mem->rows() && words.size() < 8; r++)
    for (int c = 1; c < mem->columns() && words.size() < 8; c++) words.push_back(mem->cell(r, c));
  EXPECT_EQ(words, (std::vector<std::string>{"$f72c04", "$197599", "$cd969d", "$030f0b", "$d09545",
                                             "$10ac2d", "$000000", "$000000"}));
  EXPECT_EQ(status()->text(), "");
  EXPECT_EQ(std::string(gui_prompt_text()), "0>");
  // What the user typed, and nothing else, went to the command log.
  EXPECT_EQ(command_log(), (std::vector<std::string>{"break w y:$85", "go"}));
  // The rest of the run ends at the program's debug instruction.
  run("go");
  EXPECT_EQ(mem->cell(0, 1), "$f72c04");
  type("evaluate ictr");
  EXPECT_TRUE(has(session(), "424")) << session();
}

TEST_F(SimRun, StatusBarCountsAnEndlessLoopUntilThePaletteStopsIt) {
  start();
  type("asm p:$100 jmp $100");
  type("change pc $100");
  type("go");
  ASSERT_TRUE(cur_state->running);
  // The loop turns while the run goes on, a slice per event.
  ASSERT_TRUE(until([] { return device_inst_table[0]->cyc >= 5000; }));
  std::string text = status()->text();
  unsigned cyc = 0;
  ASSERT_EQ(sscanf(text.c_str(), "dev:0 pc:$0100 cyc:%u", &cyc), 1) << text;
  EXPECT_EQ(cyc % 1000, 0u) << text;
  EXPECT_GE(cyc, 4000u);
  EXPECT_TRUE(cur_state->running);
  // Stop only sets the interrupt request; the clocks' check ends the run.
  select("Palette_Stop");
  ASSERT_TRUE(until_stopped());
  EXPECT_TRUE(has(session(), "SIMULATION ABORTED")) << session();
  EXPECT_EQ(status()->text(), "");
  EXPECT_EQ(ses_interrupt_request.load(), 0);
  uint32_t at_stop = device_inst_table[0]->cyc;
  settle(1);
  EXPECT_EQ(device_inst_table[0]->cyc, at_stop);
}

TEST_F(SimRun, StopWhileNothingRunsOnlyLeavesTheRequestForTheNextCommand) {
  start();
  select("M_Exec_Stop");
  EXPECT_EQ(ses_interrupt_request.load(), 1);
  type("asm p:$100 jmp $100");
  EXPECT_EQ(ses_interrupt_request.load(), 0);
  type("change pc $100");
  type("go");
  settle(1);
  // The cleared request stopped nothing.
  EXPECT_TRUE(cur_state->running);
  select("M_Exec_Stop");
  ASSERT_TRUE(until_stopped());
}

// A modal question during a run parks it: the run's slices wait, and
// afterwards the menus, the palette and the Command window are as busy as
// the run keeps them; a typed line does not run in the middle of the run.
TEST_F(SimRun, ModalLoopLeavesTheRunBusy) {
  start();
  type("log c cmds.log");
  type("asm p:$40 jmp $40");
  type("change pc $40");
  type("go");
  ASSERT_TRUE(cur_state->running);
  auto busy = [this] {
    expect_busy_for_a_run();
    EXPECT_FALSE(window(WIN_COMMAND)->sensitive());
  };
  busy();
  // The user reads the quit question while the loop turns, then cancels.
  uint32_t asked = 0, answered = 0;
  respond = [&](const kit::modal_record&, kit::dialog*) {
    asked = device_inst_table[0]->cyc;
    settle(1);
    answered = device_inst_table[0]->cyc;
    return std::string("Cancel");
  };
  select("M_File_Quit");
  respond = nullptr;
  EXPECT_EQ(answered, asked);  // parked: no clock meanwhile
  ASSERT_TRUE(cur_state->running);
  busy();
  type("change r1 $5");
  // The run goes on after the question.
  ASSERT_TRUE(until([asked] { return device_inst_table[0]->cyc >= asked + 3000; }));
  busy();
  select("Palette_Stop");
  ASSERT_TRUE(until_stopped());
  EXPECT_TRUE(menu_enabled("DisplayMenu"));
  EXPECT_TRUE(palette_enabled("Palette_Go"));
  EXPECT_TRUE(window(WIN_COMMAND)->sensitive());
  EXPECT_EQ(command_log(), (std::vector<std::string>{"asm p:$40 jmp $40", "change pc $40", "go"}));
}

TEST_F(SimRun, TraceGivesOneClockPerEvent) {
  start();
  type("asm p:$100 jmp $100");
  type("change pc $100");
  // A probe event beside the run event: each sees the other fire in turn.
  std::vector<uint32_t> seen;
  bool probing = true;
  std::function<void()> probe = [&] {
    seen.push_back(device_inst_table[0]->cyc);
    if (probing) kit::post(probe);
  };
  type("trace 4");
  ASSERT_EQ(cur_state->run_mode, RUN_TRACE);
  kit::post(probe);
  ASSERT_TRUE(until_stopped());
  probing = false;
  settle(1);
  ASSERT_GE(seen.size(), 4u);
  for (size_t i = 1; i < seen.size(); i++) EXPECT_LE(seen[i] - seen[i - 1], 1u) << i;
  EXPECT_GT(seen.back(), seen.front());
}

TEST_F(SimRun, DeviceCommandHoldsTheRunUntilGo) {
  start();
  type("asm p:$100 jmp $100");
  type("change pc $100");
  type("device dv1");
  // Device 0 holds the run request of a plain go; device 1 is current and
  // stopped, so nothing is clocked and commands are taken at once.
  EXPECT_EQ(cur_device, 1);
  EXPECT_EQ(std::string(gui_prompt_text()), "1>");
  EXPECT_EQ(dbg_state_table[0]->running, 1);
  settle(1);
  EXPECT_EQ(device_inst_table[0]->cyc, 0u);
  EXPECT_EQ(device_inst_table[1]->cyc, 0u);
  type("asm p:$200 nop");
  type("asm p:$201 debug");
  type("change pc $200");
  // Go runs both until device 1 stops at its debug instruction.
  run("go");
  EXPECT_EQ(cur_device, 1);
  EXPECT_GT(device_inst_table[1]->cyc, 0u);
  EXPECT_EQ(device_inst_table[0]->cyc, device_inst_table[1]->cyc);
  EXPECT_EQ(dbg_state_table[0]->running, 1);
  EXPECT_EQ(dbg_state_table[1]->running, 0);
}

// A Stop during a command file's wait (the box's, or the run's that the
// file waits for) ends the file, and the program is idle as after the end
// of a file: menus, palette and windows enabled, the prompt shown.
TEST_F(SimRun, StopDuringACommandFileWaitLeavesTheProgramIdle) {
  start();
  for (const char* wait : {"go\nwait b", "wait"}) {
    SCOPED_TRACE(wait);
    write_file("hold.cmd", std::string("asm p:$100 jmp $100\nchange pc $100\n") + wait + "\n; never\n");
    type("hold");
    ASSERT_TRUE(until([] { return gui_wait_flag != 0 || any_running(); }));
    expect_busy_for_a_run();
    select("Palette_Stop");
    ASSERT_TRUE(until([] { return !macro_running; }));
    settle(1);
    EXPECT_FALSE(any_running());
    EXPECT_EQ(gui_wait_flag, 0);
    EXPECT_FALSE(has(session(), "; never"));
    EXPECT_TRUE(menu_enabled("DisplayMenu"));
    EXPECT_TRUE(palette_enabled("Palette_Go"));
    EXPECT_TRUE(window(WIN_COMMAND)->sensitive());
    EXPECT_EQ(std::string(gui_prompt_text()), "0>");
    type("evaluate 1");
    EXPECT_TRUE(has(session(), "evaluate 1\n")) << session();
  }
}

// A request the heap refuses in the loop while a command file runs and no
// device does: "Insufficient memory", and the file goes on with its next
// line (it was left without a word, and the program waited for a user).
TEST_F(SimRun, MemoryRefusedBetweenCommandFileLinesLetsTheFileGoOn) {
  write_file("refused.cmd", "evaluate $1234+1\n");
  start();
  // (posted first: it comes before the file's first line)
  kit::post([] { throw std::bad_alloc(); });
  type("refused");
  ASSERT_TRUE(until([] { return !macro_running; }));
  const std::string s = session();
  EXPECT_TRUE(has(s, "Insufficient memory\n")) << s;
  EXPECT_TRUE(has(s, "Hex:001235 ")) << s;
}

// A command file waiting for Cancel sleeps between its looks at the wait:
// with the clock standing still it does nothing.
TEST_F(SimRun, CommandFileWaitSleepsBetweenItsChecks) {
  write_file("hold.cmd", "wait\n; after the wait\n");
  start();
  type("hold");
  ASSERT_TRUE(until([] { return gui_wait_flag != 0; }));
  EXPECT_LT(events_while_the_clock_stands(40), 10);
  EXPECT_TRUE(macro_running);
}

// A run that stops on one device leaves the others held where the stop
// found them: their windows show that state at the stop, the same that
// selecting the device shows, not the one from before the run.
TEST_F(SimRun, WindowsOfHeldDevicesShowTheirStateAtTheStop) {
  start();
  type("asm p:$100 move r0,x:$10");
  type("asm p:$101 move (r0)+");
  type("asm p:$102 jmp $100");
  type("change pc $100");
  type("wregister");
  type("wmemory x $10");
  type("wwatch r0");
  type("wstack");
  type("wasm");
  kit::list_view* regs = window(WIN_REGISTER, 0, 1)->get<kit::list_view>("Register_List");
  kit::list_view* mem = window(WIN_MEMORY, 0, 1)->get<kit::list_view>("Memory_List");
  kit::list_view* watch = window(WIN_WATCH, 0, 1)->get<kit::list_view>("Watch_List");
  EXPECT_EQ(cell_of(regs, "r0"), "$0000");
  EXPECT_EQ(watch->cell(0, 3), "$0000");
  type("device dv1");
  for (int a = 0x200; a < 0x240; a++) {
    char line[32];
    snprintf(line, sizeof line, "asm p:$%x nop", a);
    type(line);
  }
  type("asm p:$240 debug");
  type("change pc $200");
  run("go");
  EXPECT_EQ(cur_device, 1);
  ASSERT_EQ(dbg_state_table[0]->running, 1);
  std::string r0 = cell_of(regs, "r0"), pc = cell_of(regs, "pc"), x10 = mem->cell(0, 1);
  EXPECT_NE(r0, "$0000");
  EXPECT_NE(x10, "$000000");
  EXPECT_EQ(watch->cell(0, 3), r0);
  EXPECT_TRUE(window(WIN_REGISTER, 0, 1)->sensitive());
  EXPECT_TRUE(notices().empty()) << ::testing::PrintToString(notices());
  // Device 0 made current shows the same state.
  type("device dv0");
  EXPECT_EQ(cell_of(regs, "r0"), r0);
  EXPECT_EQ(cell_of(regs, "pc"), pc);
  EXPECT_EQ(mem->cell(0, 1), x10);
}

TEST_F(SimRun, ProfilerLogItemProfilesUntilLogOff) {
  start();
  load_fir();
  type("log c cmds.log");
  respond = [this](const kit::modal_record& r, kit::dialog*) {
    return r.kind == "file" ? dir + "/prof" : std::string("Ok");
  };
  EXPECT_EQ(select("M_File_Log_Profile"), 1);
  EXPECT_TRUE(has(session(), "Output profile:")) << session();
  run("go");
  type("log off p");
  // The report's counts of the FIR: 6 set-up instructions, the do, 32
  // passes of 13 and the debug instruction.
  std::string report = read_file(dir + "/prof.log");
  EXPECT_TRUE(has(report, "Instructions             :      424")) << report;
  EXPECT_EQ(command_log(), (std::vector<std::string>{"log p " + dir + "/prof", "go", "log off p"}));
  // A path the line would split is refused and nothing runs.
  EXPECT_EQ(gui_apply_log_profile(nullptr, "a b"), 0);
}

}  // namespace
}  // namespace simgui_test
