// Breakpoints that a run never reaches cost it nothing: a go asks about the
// breakpoints of a device only in a clock where one of them can hit (its
// program address, an access of what it watches) or where it has a test
// (an expression). Those that hit count as the clock-by-clock engine counts
// them, and devices whose hits only count, beside a halt that is never
// reached, run their batches in stretches without taking any back.
#include <string>
#include <vector>

#include "sim/debug/sim_break.h"
#include "sim/svc_fixture.h"

namespace sim {
namespace {

class SimBreakCost : public SimService {
 protected:
  void TearDown() override {
    sim_fast = SIM_FAST_ALL;
    SimService::TearDown();
  }

  // On the current device, the 8-tap filter loop for good: a new sample
  // from x:$80-$9f into the delay line x:0-7, `inner` passes of the
  // multiply-accumulate at $4c over it and the coefficients y:0-7, the
  // output to y:$80-$9f; the loop is $48-$4f.
  void fir(int inner) {
    const std::string rep = "asm p:$4b rep #" + std::to_string(inner);
    for (const char* line :
         {"asm p:$40 move #0,r0", "asm p:$41 move #7,m0", "asm p:$42 move #0,r4", "asm p:$43 move #7,m4",
          "asm p:$44 move #$80,r1", "asm p:$45 move #$1f,m1", "asm p:$46 move #$80,r5", "asm p:$47 move #$1f,m5",
          "asm p:$48 move x:(r1)+,x0", "asm p:$49 move x0,x:(r0)", "asm p:$4a clr a x:(r0)+,x0 y:(r4)+,y0",
          rep.c_str(), "asm p:$4c mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0", "asm p:$4d macr x0,y0,a (r0)-",
          "asm p:$4e move a,y:(r5)+", "asm p:$4f jmp $48", "change y:0 $100000 y:3 $300000 y:7 $7fffff",
          "change x:$80 $123457 x:$85 $abcdef x:$9f $400000", "change pc $40"})
      EXPECT_EQ(run(line).find("refused"), std::string::npos) << line;
  }

  // Devices 0 to count-1 (each defined anew), each with the loop (device n
  // repeats its multiply-accumulate 7 - n % 4 times, so that their hits come
  // at other times) and the breakpoints; then a go of them all for
  // `batches` batches of the run driver, which must not end it.
  void go(int count, const std::vector<const char*>& breaks, int batches) {
    for (int n = count - 1; n >= 0; n--) {
      const std::string dv = "device dv" + std::to_string(n);
      run((dv + " 81022").c_str());
      run(dv.c_str());
      fir(7 - n % 4);
      for (const char* b : breaks) EXPECT_EQ(run(b), "") << b;
    }
    for (int n = 0; n < count; n++) {
      dbg_state* s = dbg_state_table[n];
      for (uint32_t& c : s->cnt) c = 0;
      s->run_mode = RUN_GO;
      s->run_count = 1;
      s->running = 1;
    }
    dev_select(0);
    for (int k = 0; k < batches; k++) ASSERT_EQ(sim_run_slice(), 1) << "batch " << k;
  }

  // The counts of every device's breakpoints after the same go with the
  // fast paths off: the clock-by-clock engine's.
  std::vector<uint32_t> counts(int count) {
    std::vector<uint32_t> c;
    for (int n = 0; n < count; n++)
      for (uint32_t v : dbg_state_table[n]->cnt) c.push_back(v);
    return c;
  }
  std::vector<uint32_t> reference_counts(int count, const std::vector<const char*>& breaks, int batches) {
    sim_fast = 0;
    go(count, breaks, batches);
    sim_fast = SIM_FAST_ALL;
    return counts(count);
  }
};

TEST_F(SimBreakCost, BreakpointsTheRunNeverReachesAreNeverAskedAbout) {
  // Beyond the program, a word it never writes, one it never reads, one
  // that would count, comparisons of registers that never hold; and all of
  // them at once.
  const std::vector<std::vector<const char*>> lists = {
      {"break p:$70"},
      {"break w y:$200"},
      {"break r x:$1f0..$1ff n"},
      {"break p:$70 i1"},
      {"break x0==$654321"},
      {"break r0>$20&&r4>=$10 i1"},
      {"break p:$70", "break w y:$200", "break rw y:$a0..$ff i2", "break p:$3f n"},
  };
  for (const auto& breaks : lists) {
    SCOPED_TRACE(breaks[0]);
    const uint64_t asks = sim_break_asks;
    go(1, breaks, 20);
    EXPECT_EQ(sim_break_asks - asks, 0u);
    EXPECT_EQ(counts(1), std::vector<uint32_t>(4, 0));
  }
}

TEST_F(SimBreakCost, HitsAreAskedAboutWhereTheyHappenAndCountAsClockByClock) {
  // A word of the loop, the repeated word (at each pass of the REP), a word
  // of the outputs written every 32 passes of the loop, a sample read as
  // often, each counting in a counter of its own, beside a halt that is
  // never reached.
  const std::vector<std::vector<const char*>> lists = {
      {"break p:$4a i1", "break p:$70"},
      {"break p:$4c i2", "break w y:$200"},
      {"break w y:$83 i3", "break p:$70"},
      {"break r x:$85 i4", "break r x:$81..$82 i1"},
  };
  for (const auto& breaks : lists) {
    SCOPED_TRACE(breaks[0]);
    const std::vector<uint32_t> reference = reference_counts(1, breaks, 20);
    const uint64_t asks = sim_break_asks;
    go(1, breaks, 20);
    const std::vector<uint32_t> fast = counts(1);
    EXPECT_EQ(fast, reference);
    uint64_t hits = 0;
    for (uint32_t c : fast) hits += c;
    EXPECT_GT(hits, 0u);
    // (a hit that counts in two is asked about once: none of these)
    EXPECT_EQ(sim_break_asks - asks, hits);
  }
}

TEST_F(SimBreakCost, CountingBesideAHaltNeverReachedKeepsItsStretches) {
  const std::vector<const char*> breaks = {"break p:$4a i1", "break p:$70"};
  const std::vector<uint32_t> reference = reference_counts(4, breaks, 12);
  const uint64_t taken_back = sim_keep_takebacks;
  go(4, breaks, 12);
  EXPECT_EQ(sim_keep_takebacks - taken_back, 0u);
  EXPECT_EQ(counts(4), reference);
  EXPECT_GT(counts(4)[0], 300u);
}

}  // namespace
}  // namespace sim
