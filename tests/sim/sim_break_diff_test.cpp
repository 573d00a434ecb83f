// The clock skips the walk over the breakpoints when its summary of the list
// says that none can hit: a real program run with many breakpoints must give
// the same hits, counts, reports and stops with the summary as with the plain
// walk in every clock.
#include <string>
#include <vector>

#include "sim/debug/sim_break.h"
#include "sim/svc_fixture.h"

namespace sim {
namespace {

struct outcome {
  std::string text;
  uint32_t cnt[4];
  uint32_t cyc, ictr, pc;
  int running;
};

class SimBreakDiff : public SimService {
 protected:
  // The 8-tap FIR (32 passes over the samples in x:$80-$9f, outputs to
  // y:$80-$9f, delay line x:0-7, coefficients y:0-7), with the breakpoints,
  // then the run commands, each to its stop.
  outcome run_fir(bool fast, const std::vector<const char*>& breaks,
                  const std::vector<const char*>& runs) {
    sim_break_fast = fast;
    outcome o{};
    // Each run from the same start: the device as defined, then the program.
    run("reset s");
    run("load " DSP_TEST_DATA "/transcripts/sim_fir.dir/fir");
    run("change pc $40");
    for (const char* b : breaks) o.text += run(b);
    dbg_state* st = dbg_state_table[0];
    for (uint32_t& c : st->cnt) c = 0;
    for (const char* r : runs) o.text += run_to_stop(r);
    for (int k = 0; k < 4; k++) o.cnt[k] = st->cnt[k];
    sim_device& d = *device_inst_table[0]->engine;
    o.cyc = d.inst->cyc;
    o.ictr = d.inst->ictr;
    o.pc = d.core[CS_PC];
    o.running = st->running;
    return o;
  }
  void TearDown() override {
    sim_break_fast = true;
    SimService::TearDown();
  }
};

void expect_same(const outcome& fast, const outcome& plain, const char* what) {
  EXPECT_EQ(fast.text, plain.text) << what;
  for (int k = 0; k < 4; k++) EXPECT_EQ(fast.cnt[k], plain.cnt[k]) << what << " cnt" << k + 1;
  EXPECT_EQ(fast.cyc, plain.cyc) << what;
  EXPECT_EQ(fast.ictr, plain.ictr) << what;
  EXPECT_EQ(fast.pc, plain.pc) << what;
  EXPECT_EQ(fast.running, plain.running) << what;
}

// Memory and register kinds only: the boundaries at which none of them can
// hit are skipped. Disabled ones, DMA kinds and ones the program never
// touches sit between those that hit.
const std::vector<const char*> watched = {
    "break r x:$85 n",        // each sample is read once
    "break r x:0..3 i1",      // the delay line, read many times a pass
    "break w x:2 i2",         // written once every eighth pass
    "break rw y:$88..$8b n",  // four outputs written
    "break w y:$90 i3",       // one output
    "break r x:$40..$4f i4",  // nothing there
    "break w r5 n",           // the output pointer, every pass
    "break w lc i4",          // the REP count
    "break r n3 n",           // never used
    "break r x:4..7 n",
    "break #$a d",  // numbers are read in the default radix, hexadecimal
    "break drw x:0..$ff i1",  // DMA: never
    "break w y:$8a..$8f i2",
    "break #$e r x:$9f n",
    "break #$e d",
};

TEST_F(SimBreakDiff, WatchedAccessesHitAlikeWithAndWithoutTheSummary) {
  outcome plain = run_fir(false, watched, {"go"});
  outcome fast = run_fir(true, watched, {"go"});
  expect_same(fast, plain, "go");
  // What the program does, worked out from its loop: sample $85 is read in
  // pass 6, y:$90 written once, x:2 once every eight passes.
  EXPECT_EQ(count_of(fast.text, "Break #1 r x:$85 n ;dev:0"), 1) << fast.text;
  EXPECT_EQ(count_of(fast.text, "Break #4 rw y:$88..$8b n ;dev:0"), 4) << fast.text;
  EXPECT_EQ(count_of(fast.text, "Break #7 w r5 n ;dev:0"), 32 + 1) << fast.text;
  EXPECT_EQ(count_of(fast.text, "Break #9"), 0) << fast.text;
  EXPECT_EQ(count_of(fast.text, "Break #10"), 0) << fast.text;
  EXPECT_EQ(fast.cnt[2], 1u);
  EXPECT_EQ(fast.cnt[1], 4u + 6u);
  EXPECT_EQ(fast.running, 0);
  EXPECT_EQ(fast.pc, 0x50u);
}

TEST_F(SimBreakDiff, HaltsCountsAndCommandsThatChangeTheList) {
  // Halting ones with an occurrence count, and commands of x that switch
  // breakpoints off and on while the run goes on.
  std::vector<const char*> breaks = watched;
  breaks.push_back("break #$20 w y:$84");
  breaks.push_back("break #$21 r x:$88 x break #1 d");
  breaks.push_back("break #$22 r x:$8c x break #$a e");
  breaks.push_back("break #$23 r x:$90 x break #4 off");
  const std::vector<const char*> runs = {"go :2", "go #21", "go", "change pc $40", "go"};
  outcome plain = run_fir(false, breaks, runs);
  outcome fast = run_fir(true, breaks, runs);
  expect_same(fast, plain, "halts");
  // A command of x counts as awaited: go stops after it. y:$84 is written
  // once a pass: go :2 stops at the command after it, the last go at it.
  EXPECT_EQ(count_of(fast.text, "Break #32 w y:$84 h ;dev:0"), 1) << fast.text;
  EXPECT_EQ(count_of(fast.text, "Break #33 r x:$88 x  break #1 d;dev:0"), 1) << fast.text;
  EXPECT_EQ(count_of(fast.text, "Break #1 r x:$85 n ;dev:0"), 1) << fast.text;
  EXPECT_EQ(count_of(fast.text, "Break #4 rw y:$88..$8b n ;dev:0"), 4) << fast.text;
  EXPECT_EQ(count_of(fast.text, "Break #35 r x:$90 x  break #4 off;dev:0"), 1) << fast.text;
}

TEST_F(SimBreakDiff, ExpressionsAndProgramAddressesBesideWatchedOnes) {
  // Kinds evaluated at every boundary or in every clock make the clock walk;
  // the watched ones beside them still hit alike.
  std::vector<const char*> breaks = watched;
  breaks.push_back("break #$30 pc==$4c i3");
  breaks.push_back("break #$31 cyc>=`700 n");
  breaks.push_back("break #$32 x0==$0 i4");
  outcome plain = run_fir(false, breaks, {"go"});
  outcome fast = run_fir(true, breaks, {"go"});
  expect_same(fast, plain, "expressions");
  EXPECT_GT(count_of(fast.text, "Break #49 cyc>=`700 n ;dev:0"), 0) << fast.text;
  // Then the expressions go again: the summary follows the list.
  const std::vector<const char*> less = {"break #$30 off", "break #$31 d", "break #$32 off"};
  breaks.insert(breaks.end(), less.begin(), less.end());
  plain = run_fir(false, breaks, {"go"});
  fast = run_fir(true, breaks, {"go"});
  expect_same(fast, plain, "after off");
  EXPECT_EQ(count_of(fast.text, "Break #49"), 0) << fast.text;
}

}  // namespace
}  // namespace sim
