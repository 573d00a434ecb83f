// The simulator's breakpoints in the clock: memory accesses through the
// access rings, register marks, expressions (parsed or through the
// evaluator), the actions and their counts, commands that change the list
// while it is walked, and the user's abort.
#include <string>

#include "sim/svc_fixture.h"

namespace sim {
namespace {

using SimBreak = SimService;

// The "program": what the steps below do in a clock, by the cycle count
// before the clock's end.
int g_xs;
int g_reads;
void read_x10_every_4(sim_device& d, sim_group&) {
  if (d.inst->cyc % 4 == 1) {
    core_mem_read(d, g_xs, 0x10);
    g_reads++;
  }
}
// Five reads in every second clock once the pipeline is full: no more than
// a ring holds between two boundaries.
void read_range_each_clock(sim_device& d, sim_group&) {
  if (d.inst->cyc < 8 || d.inst->cyc % 2) return;
  for (uint32_t a : {0x2fu, 0x30u, 0x31u, 0x32u, 0x40u}) core_mem_read(d, g_xs, a);
  g_reads++;
}
void write_x10_at_7(sim_device& d, sim_group&) {
  if (d.inst->cyc == 7) core_mem_write(d, g_xs, 0x10, 5);
}
void registers_at_9(sim_device& d, sim_group&) {
  if (d.inst->cyc == 9) {
    core_write_row(d, CS_X0, 3);
    core_mark_read(d, CS_X1);
  }
}
void interrupt_at_20(sim_device& d, sim_group&) {
  if (d.inst->cyc == 20) ses_interrupt_request.store(1);
}

TEST_F(SimBreak, MemoryReadHaltsOnceAndNoteReportsEveryPass) {
  g_xs = xs;
  g_reads = 0;
  add_step(read_x10_every_4);
  run("break r x:$10");
  std::string out = run_to_stop("go");
  // The first read is seen at the next boundary, and the run stops there.
  EXPECT_EQ(count_of(out, "Break #1 r x:$10 h ;dev:0 pc:"), 1) << out;
  EXPECT_EQ(count_of(out, "Break #"), 1) << out;
  EXPECT_GE(g_reads, 1);
  EXPECT_EQ(st()->running, 0);
  // With n: one report per read, the run goes on to the halting one.
  run("break #1 n");
  run("break cyc>=`40");
  g_reads = 0;
  out = run_to_stop("go");
  EXPECT_EQ(count_of(out, "Break #1 r x:$10 n ;dev:0"), g_reads) << out;
  EXPECT_GE(g_reads, 8);
  EXPECT_EQ(count_of(out, "Break #2 cyc>=`40 h ;dev:0"), 1) << out;
}

TEST_F(SimBreak, RangeCountsEveryReadInItWriteRingSeparate) {
  g_xs = xs;
  g_reads = 0;
  add_step(read_range_each_clock);
  add_step(write_x10_at_7);
  run("break r x:$30..$33 i1");
  run("break w x:$10 i2");
  run("break r x:$10 i3");
  run("break rw x:$10 i4");
  run("break cyc>=`20");
  run_to_stop("go");
  // Three reads in the range in each reading clock; one write of x:$10.
  EXPECT_GE(g_reads, 5);
  EXPECT_EQ(st()->cnt[0], uint32_t(3 * g_reads));
  EXPECT_EQ(st()->cnt[1], 1u);
  EXPECT_EQ(st()->cnt[2], 0u);
  EXPECT_EQ(st()->cnt[3], 1u);
}

TEST_F(SimBreak, DmaKindsNeverHitCoreAccesses) {
  g_xs = xs;
  add_step(read_range_each_clock);
  run("break dr x:$30 i1");
  run("break drw x:$30..$40 i2");
  EXPECT_EQ(run("break"), "Break #1 dr x:$30 i1\nBreak #2 drw x:$30..$40 i2\n");
  run("break cyc>=`6");
  run_to_stop("go");
  EXPECT_EQ(st()->cnt[0], 0u);
  EXPECT_EQ(st()->cnt[1], 0u);
}

TEST_F(SimBreak, RegisterReadAndWriteMarks) {
  add_step(registers_at_9);
  run("break w x0 i1");
  run("break r x1 i2");
  run("break rw x1 i3");
  run("break r x0 i4");
  run("break cyc>=`20");
  run_to_stop("go");
  EXPECT_EQ(st()->cnt[0], 1u);
  EXPECT_EQ(st()->cnt[1], 1u);
  EXPECT_EQ(st()->cnt[2], 1u);
  EXPECT_EQ(st()->cnt[3], 0u);
}

TEST_F(SimBreak, GoNamesOneBreakpointAndItsOccurrence) {
  g_xs = xs;
  add_step(read_x10_every_4);
  run("break r x:$10 n");
  run("break r x:$10");
  g_reads = 0;
  std::string out = run_to_stop("go #2 :3");
  // Only #2 counts: its third hit stops the run, silent until then.
  EXPECT_EQ(count_of(out, "Break #2 r x:$10 h ;dev:0"), 1) << out;
  EXPECT_EQ(count_of(out, "Break #2"), 1) << out;
  EXPECT_EQ(count_of(out, "Break #1 r x:$10 n"), 3) << out;
  EXPECT_EQ(g_reads, 3);
  EXPECT_EQ(st()->running, 0);
}

TEST_F(SimBreak, CommandsOfXMayEmptyTheListOrResetTheDevice) {
  g_xs = xs;
  add_step(read_x10_every_4);
  run("break r x:$10 x break off");
  run("break r x:$10 n");
  std::string out = run_to_stop("go");
  EXPECT_EQ(st()->break_head, nullptr);
  EXPECT_EQ(count_of(out, "Break #1 r x:$10 x  break off;dev:0"), 1) << out;
  EXPECT_EQ(st()->running, 0);
  // RESET s frees every breakpoint, the one being applied too.
  run("break r x:$10 x reset s");
  run("break #2 r x:$10 i1");
  run_to_stop("go");
  EXPECT_EQ(st()->break_head, nullptr);
}

TEST_F(SimBreak, ExpressionsParsedOnceAgreeWithTheArithmetic) {
  struct row {
    const char* text;
    uint32_t x0, x1;
    bool hit;
  };
  const row rows[] = {
      {"x0>=5&&x1==2", 5, 2, true},      {"x0>=5&&x1==2", 4, 2, false},
      {"x0>=5&&x1==2", 9, 3, false},     {"(x0<3)||(x1>$10)", 7, 0x11, true},
      {"(x0<3)||(x1>$10)", 2, 0, true},  {"(x0<3)||(x1>$10)", 3, 0x10, false},
      {"x0!=x1", 4, 4, false},           {"x0!=x1", 4, 5, true},
      {"x0==`12", 12, 0, true},          {"x0+1==6", 5, 0, true},
      {"x0+1==6", 6, 0, false},          {"x0", 0, 0, false},
      {"x0", 1, 0, true},
  };
  sim_device& d = dev();
  for (const row& r : rows) {
    run("break off");
    std::string line = std::string("break ") + r.text + " n";
    ASSERT_EQ(run(line.c_str()), "") << r.text;
    ASSERT_EQ(core_write_row(d, CS_X0, r.x0), 1);
    ASSERT_EQ(core_write_row(d, CS_X1, r.x1), 1);
    // Twice: the second evaluation uses the kept form.
    for (int pass = 0; pass < 2; pass++) {
      st()->running = 1;
      st()->run_mode = RUN_GO;
      st()->run_count = 1;
      d.inst->flags = SIM_ST_DONE;
      testing::internal::CaptureStdout();
      sim_break_check(d);
      std::string out = testing::internal::GetCapturedStdout();
      EXPECT_EQ(count_of(out, "Break #1"), r.hit ? 1 : 0) << r.text << " pass " << pass;
      st()->running = 0;
    }
  }
  d.inst->flags = 0;
}

TEST_F(SimBreak, UserAbortStopsTheRun) {
  add_step(interrupt_at_20);
  std::string out = run_to_stop("go");
  EXPECT_NE(out.find("SIMULATION ABORTED"), std::string::npos) << out;
  EXPECT_EQ(st()->running, 0);
  EXPECT_EQ(dev().inst->abort, 0);
  EXPECT_LE(dev().inst->cyc, 22u);
}

TEST_F(SimBreak, DefinitionsRefusedOrTooLong) {
  EXPECT_EQ(run("break r"), "refused: Need more parameters\n");
  EXPECT_EQ(run("break #1 x"), "refused: Need more parameters\n");
  EXPECT_EQ(run("break dr x0"), "refused: Invalid parameter\n");
  // The numbers: the lowest free one, also after a removal.
  for (int k = 0; k < 3; k++) run("break r x:$10");
  run("break #2 off");
  run("break w x:$10");
  run("break w x:$11");
  EXPECT_EQ(run("break"),
            "Break #1 r x:$10 h\nBreak #2 w x:$10 h\nBreak #3 r x:$10 h\nBreak #4 w x:$11 h\n");
}

}  // namespace
}  // namespace sim
