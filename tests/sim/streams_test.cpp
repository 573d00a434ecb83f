// The simulator's data streams driven by the engine's own memory and register
// operations: untimed and timed memory inputs and outputs, register streams,
// closing, the history ring and its command and streams, and RESET.
#include <string>
#include <vector>

#include "core/expr.h"
#include "isa/dis.h"
#include "sim/debug/streams.h"
#include "sim/svc_fixture.h"
#include "core/dev_life.h"

namespace sim {
namespace {

using SimStreams = SimService;

// The value of x:$20 in every clock, as the clock's last step sees it.
std::vector<uint32_t> g_seen;
int g_xs;
void record_x20(sim_device& d, sim_group&) {
  uint32_t v = 0;
  sim_mem_read_word(d, g_xs, 0x20, &v);
  g_seen.push_back(v);
}

TEST_F(SimStreams, MemoryOutputsUntimedAndTimed) {
  sim_device& d = dev();
  EXPECT_EQ(run("output x:$100 res"), "");
  EXPECT_EQ(run("output t x:$100 rest"), "");
  EXPECT_EQ(run("output y:$4..$5 range -rd"), "");
  for (uint32_t v : {1u, 2u, 3u}) {
    d.inst->cyc = 10 * v;
    core_mem_write(d, sim_space_of(d, SP_X, 0x100), 0x100, v);
  }
  core_mem_write(d, sim_space_of(d, SP_X, 0x101), 0x101, 9);  // no stream there
  core_mem_write(d, ys, 0x5, 12);
  EXPECT_EQ(file("res.io"), "000001\n000002\n000003\n");
  EXPECT_EQ(file("rest.tio"), "10 000001\n20 000002\n30 000003\n");
  EXPECT_EQ(file("range.io"), "5 0000012\n");
  // Closing gives the ranges back: no list is left to test at an access.
  run("output off");
  int b = dev_block_in(d.type, sim_space_of(d, SP_X, 0x100), 0x100);
  ASSERT_GE(b, 0);
  EXPECT_EQ(st()->block_marks[b].access_map[1], nullptr);
  core_mem_write(d, sim_space_of(d, SP_X, 0x100), 0x100, 4);
  EXPECT_EQ(file("res.io"), "000001\n000002\n000003\n");
}

TEST_F(SimStreams, MemoryInputRepeatsGroupsAndEnd) {
  sim_device& d = dev();
  write_file("in.io", "1 2#3 (4)#2 ; note\n 5\n");
  EXPECT_EQ(run("input x:$10 in"), "");
  std::vector<uint32_t> got;
  for (int k = 0; k < 8; k++) {
    st()->input_eof = 0;
    got.push_back(core_mem_read(d, xs, 0x10));
  }
  EXPECT_EQ(got, (std::vector<uint32_t>{1, 2, 2, 2, 4, 4, 5, 5}));
  EXPECT_EQ(st()->input_eof, 1);
  // The value read is what memory holds afterwards.
  uint32_t w = 0;
  ASSERT_EQ(sim_mem_read_word(d, xs, 0x10, &w), 1);
  EXPECT_EQ(w, 5u);
  // A range whose stream is gone reads memory.
  run("input off");
  ASSERT_EQ(sim_mem_write_word(d, xs, 0x10, 0x77), 1);
  EXPECT_EQ(core_mem_read(d, xs, 0x10), 0x77u);
}

TEST_F(SimStreams, MemoryOfAnotherDevice) {
  ASSERT_EQ(dev_define(1, "81022"), 1);
  dev_select(0);
  sim_device* other = device_inst_table[1]->engine;
  ASSERT_EQ(sim_mem_write_word(*other, xs, 0x41, 0x1234), 1);
  EXPECT_EQ(run("input y:$4..$5 dv1:x:$40"), "");
  EXPECT_EQ(core_mem_read(dev(), ys, 0x5), 0x1234u);
  // The other device gone: memory as it is.
  dev_free(1);
  ASSERT_EQ(sim_mem_write_word(dev(), ys, 0x5, 0x55), 1);
  EXPECT_EQ(core_mem_read(dev(), ys, 0x5), 0x55u);
}

TEST_F(SimStreams, TimedInputsRelativeAndAbsolute) {
  g_xs = xs;
  g_seen.clear();
  write_file("rel.tio", "+0 2\n+30 F\n");
  EXPECT_EQ(run("input t x:$20 rel"), "");
  dev().steps[dev().step_count++] = {record_x20, dev().core_group, 1u};
  run("break cyc>=`40");
  run_to_stop("go");
  ASSERT_GE(g_seen.size(), 35u);
  // 2 in the first clock, F thirty clocks later.
  EXPECT_EQ(g_seen[0], 2u);
  EXPECT_EQ(g_seen[29], 2u);
  EXPECT_EQ(g_seen[30], 0xfu);
  EXPECT_EQ(st()->input_streams_timed->repeat, -1);

  run("input off");
  run("break off");
  g_seen.clear();
  write_file("abs.tio", "5 3 12 6\n");
  EXPECT_EQ(run("input t x:$20 abs"), "");
  dev().inst->cyc = 0;
  run("break cyc>=`20");
  run_to_stop("go");
  ASSERT_GE(g_seen.size(), 14u);
  // Due in the first clock that starts at the cycle.
  EXPECT_EQ(g_seen[4], 0xfu);
  EXPECT_EQ(g_seen[5], 3u);
  EXPECT_EQ(g_seen[11], 3u);
  EXPECT_EQ(g_seen[12], 6u);
}

TEST_F(SimStreams, RegisterStreams) {
  sim_device& d = dev();
  // The built-in core rows are not stream targets; a row marked for data
  // files is.
  EXPECT_EQ(run("output x0 regs"), "refused: Invalid parameter\n");
  static expr_env_ops env;
  env = expr_env_default;
  env.reg_display_flags = [](int g, int r) { return expr_env_default.reg_display_flags(g, r) | 0x1800u; };
  expr_env = &env;
  EXPECT_EQ(run("output x0 regs"), "");
  EXPECT_EQ(run("output t x0 regt"), "");
  write_file("vals.io", "7 8#2\n");
  EXPECT_EQ(run("input x1 vals"), "");
  EXPECT_TRUE(d.core_group->attr[CS_X0] & ATTR_OUT_UNTIMED);
  EXPECT_TRUE(d.core_group->attr[CS_X1] & ATTR_IN_UNTIMED);
  run("change x0 $12");
  d.inst->cyc = 4;
  run("change x0 $34");
  EXPECT_EQ(file("regs.io"), "$000012\n$000034\n");
  EXPECT_EQ(file("regt.tio"), "0 $000012\n4 $000034\n");
  std::vector<uint32_t> got;
  for (int k = 0; k < 4; k++) {
    core_mark_read(d, CS_X1);
    got.push_back(d.core[CS_X1]);
  }
  EXPECT_EQ(got, (std::vector<uint32_t>{7, 8, 8, 8}));
  run("output #1 off");
  expr_env = &expr_env_default;
  EXPECT_FALSE(d.core_group->attr[CS_X0] & ATTR_OUT_UNTIMED);
  EXPECT_TRUE(d.core_group->attr[CS_X0] & ATTR_OUT_TIMED);
}

TEST_F(SimStreams, NumbersAndLists) {
  run("output x:$1 a");
  run("output t x:$2 b");
  run("output #1 t x:$3 c");  // replaces #1: numbers used in both lists are skipped
  run("output x:$4 term");
  EXPECT_EQ(run("output"),
            "1. Timed   writes of x:$3 to   ./c.tio\n"
            "2. Timed   writes of x:$2 to   ./b.tio\n"
            "3. Untimed writes of x:$4 to   term\n");
  EXPECT_EQ(stream_number_lookup(0, st()->output_streams_timed), 2);
  EXPECT_EQ(stream_number_lookup(1, st()->output_streams), 3);
  EXPECT_EQ(stream_number_lookup(4, st()->output_streams), 0);
  EXPECT_EQ(stream_next_output_number(), 4);
  // A terminal stream prints into the session, braces escaped.
  std::string out;
  testing::internal::CaptureStdout();
  core_mem_write(dev(), xs, 0x4, 0xab);
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "x:$4 cyc=0:0000ab \n");
}

TEST_F(SimStreams, PinInputsAndOutputs) {
  write_file("pins.io", "01xh#3 0000\n");
  EXPECT_EQ(run("input pc0..pc3 pins"), "");
  EXPECT_EQ(run("output pc0..pc3 pout"), "");
  EXPECT_EQ(run("output t pc0..pc3 tpout"), "");
  EXPECT_EQ(run("output pc1 term"), "");
  run("break cyc>=`8");
  std::string out = run_to_stop("go");
  // The pattern of the first clock held three clocks, then the next one;
  // the end of the file keeps it.
  EXPECT_EQ(file("pout.io"), "\n01x1#3\n0000");
  EXPECT_EQ(file("tpout.tio"), "0 01x1\n3 0000\n");
  EXPECT_EQ(count_of(out, "pc1 cyc=0:\n1\n"), 0);
  EXPECT_NE(out.find("pc1 cyc=0: 1"), std::string::npos) << out;
  EXPECT_NE(out.find("pc1 cyc=3: 0"), std::string::npos) << out;
  EXPECT_EQ(st()->input_streams->repeat, -1);
}

// The stream files are written out after every batch of clocks of the run
// driver and when the run stops, not only when the stream closes.
TEST_F(SimStreams, FilesWrittenOutBetweenBatchesAndAtTheStop) {
  write_file("pins.io", "01xh#3 0000\n");
  EXPECT_EQ(run("input pc0..pc3 pins"), "");
  EXPECT_EQ(run("output t pc0..pc3 tpout"), "");
  EXPECT_EQ(run("output x:$20 words"), "");
  run("break cyc>=`2500");
  run("go");
  EXPECT_EQ(sim_run_slice(), 1);  // one batch: the device runs on
  EXPECT_EQ(file_as_is("tpout.tio"), "0 01x1\n3 0000\n");
  core_mem_write(dev(), sim_space_of(dev(), SP_X, 0x20), 0x20, 0x42);
  EXPECT_EQ(sim_run_slice(), 1);
  EXPECT_EQ(file_as_is("words.io"), "000042\n");
  core_mem_write(dev(), sim_space_of(dev(), SP_X, 0x20), 0x20, 0x43);
  int guard = 0;
  while (sim_run_slice() && ++guard < 10) {
  }
  EXPECT_EQ(st()->running, 0);
  EXPECT_EQ(file_as_is("words.io"), "000042\n000043\n");
}

// Two streams appending to one file: their lines stay in the order of the
// clocks that wrote them, batch or no batch.
TEST_F(SimStreams, StreamsSharingAFileKeepTheOrderOfTheirLines) {
  write_file("pins.io", "00#3 10#2 11\n");
  write_file("log.tio", "");
  EXPECT_EQ(run("input pc0..pc1 pins"), "");
  EXPECT_EQ(run("output t pc0 log -a"), "");
  EXPECT_EQ(run("output t pc1 log -a"), "");
  run("break cyc>=`20");
  run_to_stop("go");
  EXPECT_EQ(file_as_is("log.tio"), "0 0\n0 0\n3 1\n5 1\n");
}

std::vector<uint32_t> words_at(int n) {
  std::vector<uint32_t> w(n);
  for (int k = 0; k < n; k++) EXPECT_EQ(tgt_read_word(0, SP_P, uint32_t(k), &w[k]), 1);
  return w;
}

TEST_F(SimStreams, HistoryCommandAndStream) {
  sim_device& d = dev();
  EXPECT_EQ(run("history"), "");
  // A two-word instruction at p:0 and a one-word one at p:2.
  run("asm p:0 move #$123456,x0");
  run("asm p:2 nop");
  std::vector<uint32_t> w = words_at(3);
  char dis[160];
  dis_snapshot snap{};
  ASSERT_EQ(d.ext->dis_line(w.data(), dis, d.core[CS_SR], d.core[CS_OMR], &snap), 2);
  EXPECT_EQ(run("output history hist"), "");
  sim_history_note(d, 0, w.data(), 2);
  sim_history_note(d, 2, w.data() + 2, 1);
  char first[200];
  snprintf(first, sizeof first, "P:$0000 %06x %06x = %s", w[0], w[1], dis);
  std::string out = run("history");
  EXPECT_EQ(out, std::string(first) + "\nP:$0002 000000 = nop\n");
  // The stream has the instruction before the newest.
  EXPECT_EQ(file("hist.io"), "\n" + std::string(first));
  // Events go to extended-history streams only.
  EXPECT_EQ(stream_output_event(d, nullptr), 0);
  EXPECT_EQ(run("output t ehistory ehist"), "");
  d.inst->cyc = 12;
  EXPECT_EQ(stream_output_event(d, "ws"), 1);
  EXPECT_EQ(file("ehist.tio"), "12 *** ws\n");
  EXPECT_EQ(file("hist.io"), "\n" + std::string(first));
  // 40 instructions: the newest 32, oldest first.
  for (uint32_t k = 0; k < 40; k++) sim_history_note(d, 0x100 + k, w.data() + 2, 1);
  out = run("history");
  EXPECT_EQ(count_of(out, "\n"), 32);
  EXPECT_EQ(out.rfind("P:$0108 ", 0), 0u) << out;
  EXPECT_NE(out.find("P:$0127 000000 = nop\n"), std::string::npos);
  // A restart of the pipeline empties it.
  run("reset d");
  EXPECT_EQ(run("history"), "");
}

TEST_F(SimStreams, ResetStateClosesStreamsAndBreakpoints) {
  sim_device& d = dev();
  ASSERT_EQ(sim_mem_write_word(d, xs, 0x10, 0x123), 1);
  run("output x:$10 out");
  write_file("in.io", "1\n");
  run("input x:$11 in");
  run("break r x:$10");
  EXPECT_EQ(run("reset s"), "");
  EXPECT_EQ(st()->break_head, nullptr);
  EXPECT_EQ(st()->output_streams, nullptr);
  EXPECT_EQ(st()->input_streams, nullptr);
  uint32_t v = 1;
  ASSERT_EQ(sim_mem_read_word(d, xs, 0x10, &v), 1);
  EXPECT_EQ(v, 0u);
  int b = dev_block_in(d.type, xs, 0x10);
  EXPECT_EQ(st()->block_marks[b].access_map[0], nullptr);
  EXPECT_EQ(st()->block_marks[b].access_map[1], nullptr);
}

}  // namespace
}  // namespace sim
