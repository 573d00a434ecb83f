// The clock skips the walk over the breakpoints when its summary of the list
// says that none can hit: a real program run with many breakpoints must give
// the same hits, counts, reports and stops with the summary as with the plain
// walk in every clock.
#include <random>
#include <string>
#include <vector>

#include "core/expr.h"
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

TEST_F(SimBreakDiff, RegisterKindsAloneHitAlikeWithAndWithoutTheSummary) {
  // Only registers of the core, each enabled: a boundary tests them from
  // the batch's gathered marks alone.
  const std::vector<const char*> regs = {"break w r5 n", "break r n3 n", "break rw r4 i1", "break w n3 i2"};
  outcome plain = run_fir(false, regs, {"go"});
  outcome fast = run_fir(true, regs, {"go"});
  expect_same(fast, plain, "registers");
  EXPECT_EQ(count_of(fast.text, "Break #1 w r5 n ;dev:0"), 32 + 1) << fast.text;
  EXPECT_EQ(count_of(fast.text, "Break #2"), 0) << fast.text;
  EXPECT_EQ(fast.cnt[1], 0u);
  EXPECT_GT(fast.cnt[0], 32u);
  // (a quiet batch's boundary asks the service nothing for them)
  ASSERT_TRUE(sim_break_prepare(dev()));
  EXPECT_FALSE(dev().brk.ask);
}

// An expression breakpoint as a quiet boundary tests it (compiled once,
// from the device's marks or the prepared program) against the evaluator's
// reading of its text, on random register states. `marks`: the boundary
// needs nobody else (no ask of the service).
struct compiled_case {
  const char* radix;
  const char* text;
  bool marks;
};
const compiled_case compiled_cases[] = {
    // a0-a2 and b0-b2 are registers in the hex radix too; abc is a number
    {"h", "x0==$654321&&a1==$abcdef", true},
    {"h", "a1==abcdef", true},
    {"h", "b0!=0&&a2<=$7f", true},
    {"h", "abc<r2", true},
    {"h", "r1==1e||y1==ff", true},
    {"h", "r1==$ffff||r5==$ffff", true},
    {"h", "x0==$123456||a0==5&&b1>=$800000", true},
    {"h", "x1<$80000000&&x0==$654321", true},
    {"h", "r1+r5==$1000", false},
    {"h", "r1-r5<0", false},
    {"h", "x0+x1-y0>$ffffff||a1==5", false},
    {"h", "(r1==$800||r2==5)&&n3!=$ffff", false},
    {"d", "x0>=8388608&&r1<2048", true},
    {"d", "r1+r5==4096", false},
    {"b", "r1==100000000000", true},
};

TEST_F(SimBreakDiff, CompiledExpressionsAgreeWithTheEvaluator) {
  static const char* const names[] = {"x0", "x1", "y0", "y1", "a0", "a1", "a2", "b0", "b1",
                                      "b2", "r1", "r2", "r5", "n3"};
  static const uint32_t pool[] = {0, 5, 0x1e, 0x7f, 0xff, 0x800, 0x1000, 0xabc,
                                  0xffff, 0x123456, 0x654321, 0x800000, 0xabcdef, 0xffffff};
  std::mt19937 random(95);
  sim_device& d = dev();
  for (const compiled_case& c : compiled_cases) {
    SCOPED_TRACE(c.text);
    sim_break_free_all();
    run((std::string("radix ") + c.radix).c_str());
    std::string set = run((std::string("break ") + c.text).c_str());
    ASSERT_EQ(set.find("refused"), std::string::npos) << set;
    int hits = 0, misses = 0;
    for (int round = 0; round < 1000; round++) {
      for (const char* name : names) {
        int g, r;
        ASSERT_TRUE(dev_reg_find(0, name, &g, &r)) << name;
        uint32_t v[4] = {round % 3 ? pool[random() % std::size(pool)] : uint32_t(random()) & 0xffffff, 0, 0, 0};
        dev_reg_write(0, g, r, v);
      }
      expr_cursor = c.text;
      dsp_value* v = expr_parse(d.core_flags);
      ASSERT_NE(v, nullptr);
      const bool hit = v->lo != 0;
      expr_free(v);
      (hit ? hits : misses)++;
      // A boundary of a quiet batch: the compiled form or the full walk.
      ASSERT_TRUE(sim_break_prepare(d));
      EXPECT_EQ(d.brk.ask, !c.marks);
      ASSERT_EQ(sim_break_passes(d), !hit) << "round " << round;
    }
    EXPECT_GT(hits, 0);
    EXPECT_GT(misses, 0);
  }
  run("radix h");
}

}  // namespace
}  // namespace sim
