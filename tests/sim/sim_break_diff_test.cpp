// The clock skips the walk over the breakpoints when its summary of the list
// says that none can hit: a real program run with many breakpoints must give
// the same hits, counts, reports and stops with the summary as with the plain
// walk in every clock.
#include <random>
#include <string>
#include <vector>

#include "base/alloc.h"
#include "core/asm.h"
#include "core/expr.h"
#include "sim/debug/sim_break.h"
#include "sim/isa_gen.h"
#include "sim/svc_fixture.h"

namespace sim {
namespace {

struct outcome {
  std::string text;
  uint32_t cnt[4];
  uint32_t cyc, ictr, pc;
  int running;
};

// A go of a random program on the engine (SimBreakDiff::engine_go).
struct engine_stop {
  std::string session;
  uint32_t boundaries, pc;
  uint64_t cyc;
  bool operator==(const engine_stop& o) const {
    return session == o.session && boundaries == o.boundaries && pc == o.pc && cyc == o.cyc;
  }
};

class SimBreakDiff : public SimService {
 protected:
  engine_stop engine_go(const ref::isa_state& image, const std::vector<gen_line>& lines, uint32_t end,
                        const ref::isa_regs& s, const std::vector<std::string>& breaks, bool fast);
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

// Each kind of breakpoint beside the filter's REP of its multiply, whose
// passes a quiet batch makes in a row where nothing the breakpoints test
// can change: hits in the middle of the passes, on registers the passes
// write (x0, a1, r0, lc) and on ones they leave alone, by expression,
// comparison, register and memory kinds, program address, counts and a
// halt after a number of hits, each alone.
TEST_F(SimBreakDiff, EachKindBesideTheRepeatedMultiplyHitsAlike) {
  const struct {
    std::vector<const char*> breaks;
    std::vector<const char*> runs;
    const char* hit;  // a text every run reports (null: it counts in cnt1)
  } cases[] = {
      // x0 takes the sample $7eb852 in the passes
      {{"break x0==$7eb852 n"}, {"go"}, "Break #1 x0==$7eb852 n ;dev:0"},
      {{"break x0==$7eb852&&a2==$ff n"}, {"go"}, "Break #1 x0==$7eb852&&a2==$ff n ;dev:0"},
      {{"break x0==$7eb852||a1==0 i1"}, {"go"}, nullptr},
      {{"break r0==3&&lc==4 n"}, {"go"}, "Break #1 r0==3&&lc==4 n ;dev:0"},
      {{"break lc==3 i1"}, {"go"}, nullptr},
      {{"break x0==$7eb852"}, {"go :5", "go #3"}, "Break #1 x0==$7eb852 h ;dev:0"},
      {{"break x0+1==$7eb853 i1"}, {"go"}, nullptr},
      {{"break a1>=$400000 i1"}, {"go"}, nullptr},
      // never: the passes run in a row beside them
      {{"break r1+r5==$1000 n", "break w n3 n", "break r1==$ffff||r5==$ffff n", "break r5 == $1234 n",
        "break x0==$654321&&a1==$abcdef n", "break lc==$fff0 n"},
       {"go"},
       nullptr},
      {{"break w x0 i1"}, {"go"}, nullptr},
      {{"break r y0 i1"}, {"go"}, nullptr},
      {{"break w r4 i1"}, {"go"}, nullptr},
      {{"break w lc i1"}, {"go"}, nullptr},
      {{"break r x:3 i1"}, {"go"}, nullptr},
      {{"break r y:5 i1"}, {"go"}, nullptr},
      {{"break r x:$e0 i1", "break r y:$40 n"}, {"go"}, nullptr},
      {{"break p:$4c i1"}, {"go"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.breaks[0]);
    const outcome plain = run_fir(false, c.breaks, c.runs);
    const outcome fast = run_fir(true, c.breaks, c.runs);
    expect_same(fast, plain, c.breaks[0]);
    if (c.hit) {
      EXPECT_GT(count_of(fast.text, c.hit), 0) << fast.text;
    }
  }
}

// An expression breakpoint as a quiet boundary tests it (compiled once,
// from the device's marks or the prepared program) against the evaluator's
// reading of its text, on random register states. `marks`: the boundary
// needs nobody else (no ask of the service): comparisons of sums of at
// most two registers and numbers, joined by && and ||.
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
    {"h", "r1+r5==$1000", true},
    {"h", "r1-r5<0", true},
    {"h", "x0+x1-y0>$ffffff||a1==5", false},
    {"h", "(r1==$800||r2==5)&&n3!=$ffff", false},
    {"d", "x0>=8388608&&r1<2048", true},
    {"d", "r1+r5==4096", true},
    {"b", "r1==100000000000", true},
    // sums on either side, by every relation; three registers are the
    // service's
    {"h", "r1+r5<=$1000", true},
    {"h", "$1000-r1>r5", true},
    {"h", "x0-x1>=5", true},
    {"h", "r1-r2!=0", true},
    {"h", "r2<r1-$7f", true},
    {"h", "a1+b0>$ffffff||x0-$1e<y1", true},
    {"h", "r1+r5==r2", false},
};

// The first half of each case's rounds the heap has no room for the
// marks' comparisons: the boundary asks the service, whose prepared form
// must agree as well.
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
    // (the list empty: the marks keep no room from the case before)
    sim_break_boundary_only(d);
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
      const bool refused = round < 500;
      if (refused) dsp_alloc_fail_hook = [](size_t) { return 1; };
      const bool prepared = sim_break_prepare(d);
      dsp_alloc_fail_hook = nullptr;
      ASSERT_TRUE(prepared);
      EXPECT_EQ(d.brk.ask, !c.marks || refused);
      ASSERT_EQ(sim_break_passes(d), !hit) << "round " << round;
    }
    EXPECT_GT(hits, 0);
    EXPECT_GT(misses, 0);
  }
  run("radix h");
}

// A batch takes the tests an earlier one prepared while nothing they were
// made from changed: the default radix the numbers were read in, and a
// register's display as a fraction (which the evaluator reads as one, so
// the walk decides) are looked at again at each.
TEST_F(SimBreakDiff, PreparedTestsFollowTheRadixAndTheDisplay) {
  sim_device& d = dev();
  int g, r;
  ASSERT_TRUE(dev_reg_find(0, "a1", &g, &r));
  const auto passes_with = [&](uint32_t a1) {
    uint32_t v[4] = {a1, 0, 0, 0};
    dev_reg_write(0, g, r, v);
    EXPECT_TRUE(sim_break_prepare(d));
    return sim_break_passes(d);
  };
  sim_break_free_all();
  sim_break_boundary_only(d);
  run("radix h");
  // (an expression: a lone comparison would take its number as it is set)
  run("break a1==10&&x1!=$abcdef");
  EXPECT_FALSE(passes_with(0x10));
  EXPECT_TRUE(passes_with(10));
  run("radix d");
  EXPECT_TRUE(passes_with(0x10));
  EXPECT_FALSE(passes_with(10));
  run("radix f a1");
  EXPECT_FALSE(sim_break_prepare(d));
  run("radix d a1");
  EXPECT_FALSE(passes_with(10));
  EXPECT_TRUE(passes_with(0x10));
  run("radix h");
  run("radix h a1");
  EXPECT_FALSE(passes_with(0x10));
  sim_break_free_all();
}

// ---- random programs: where an expression stops a go

// The registers an expression names, read from the reference's state.
const char* const ref_names[] = {"x0", "x1", "y0", "y1", "a0", "a1", "a2", "b0", "b1", "b2", "r0", "r1", "r2",
                                 "r3", "r4", "r5", "r6", "r7", "n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7",
                                 "m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7", "sr", "omr", "la", "lc", "sp"};
uint32_t ref_value(const ref::isa_regs& s, int i) {
  const ref::state& a = s.alu;
  switch (i) {
    case 0: return a.x0;
    case 1: return a.x1;
    case 2: return a.y0;
    case 3: return a.y1;
    case 4: return ref::acc0(a.a);
    case 5: return ref::acc1(a.a);
    case 6: return ref::acc2(a.a);
    case 7: return ref::acc0(a.b);
    case 8: return ref::acc1(a.b);
    case 9: return ref::acc2(a.b);
    case 34: return a.sr;
    case 35: return s.omr;
    case 36: return s.la;
    case 37: return s.lc;
    case 38: return s.sp;
    default: return i < 18 ? s.r[i - 10] : i < 26 ? s.n[i - 18] : s.m[i - 26];
  }
}

// One side of a comparison: registers added or subtracted (the first
// added) and a number.
struct ref_side {
  int regs = 0;
  int reg[3] = {};
  bool minus[3] = {};
  int64_t number = 0;
  int64_t value(const ref::isa_regs& s) const {
    int64_t v = number;
    for (int i = 0; i < regs; i++) v += minus[i] ? -int64_t(ref_value(s, reg[i])) : int64_t(ref_value(s, reg[i]));
    return v;
  }
  std::string text() const {
    std::string t;
    char b[24];
    for (int i = 0; i < regs; i++) t += std::string(i ? (minus[i] ? "-" : "+") : "") + ref_names[reg[i]];
    if (number || !regs) {
      snprintf(b, sizeof b, "%s$%llx", number < 0 ? "-" : regs ? "+" : "",
               static_cast<unsigned long long>(number < 0 ? -number : number));
      t += b;
    }
    return t;
  }
};
const char* const ref_relations[] = {"!=", "<=", "<", ">=", ">", "=="};
struct ref_comparison {
  ref_side left, right;
  int rel;
  bool holds(const ref::isa_regs& s) const {
    const int64_t l = left.value(s), r = right.value(s);
    switch (rel) {
      case 0: return l != r;
      case 1: return l <= r;
      case 2: return l < r;
      case 3: return l >= r;
      case 4: return l > r;
      default: return l == r;
    }
  }
  std::string text() const { return left.text() + ref_relations[rel] + right.text(); }
};

// A comparison of random shape that lies at the edge of holding in state
// s (its two sides one apart or equal), or one with a random number.
ref_comparison random_comparison(test_rng& rng, const ref::isa_regs& s) {
  ref_comparison c;
  c.rel = int(rng.below(6));
  // (a sum of three registers is left to the service: the full program)
  static const int shapes[][2] = {{1, 0}, {2, 0}, {1, 1}, {0, 1}, {0, 2}, {2, 1}, {3, 0}};
  const auto& shape = shapes[rng.below(std::size(shapes))];
  for (ref_side* side : {&c.left, &c.right}) {
    side->regs = shape[side == &c.left ? 0 : 1];
    for (int i = 0; i < side->regs; i++) {
      side->reg[i] = int(rng.below(std::size(ref_names)));
      side->minus[i] = i > 0 && rng.below(2);
    }
  }
  if (rng.below(4) == 0) {
    (c.right.regs ? c.left : c.right).number = rng.below(0x1000000);
    return c;
  }
  const int64_t n = int64_t(rng.below(3)) - 1 - (c.left.value(s) - c.right.value(s));
  // (a number alone on its side is never negative)
  if ((n >= 0 && c.left.regs) || !c.right.regs) c.left.number = n;
  else c.right.number = -n;
  if (!c.left.regs && c.left.number < 0) c.right.number -= c.left.number, c.left.number = 0;
  if (!c.right.regs && c.right.number < 0) c.left.number -= c.right.number, c.right.number = 0;
  return c;
}

// A go on the engine from the reference's start state s and memory image,
// the program's words poked and a debug word at end, with the breakpoints
// (set anew), their boundary tests quiet (fast) or the walk in every clock.
void set_reg(const char* name, uint32_t v0, uint32_t v1 = 0, uint32_t v2 = 0) {
  int g, r;
  ASSERT_TRUE(dev_reg_find(0, name, &g, &r)) << name;
  uint32_t v[4] = {v0, v1, v2, 0};
  ASSERT_EQ(dev_reg_write(0, g, r, v), 1) << name;
}
engine_stop SimBreakDiff::engine_go(const ref::isa_state& image, const std::vector<gen_line>& lines, uint32_t end,
                                    const ref::isa_regs& s, const std::vector<std::string>& breaks, bool fast) {
  asm_line("debug");
  EXPECT_EQ(asm_count(), 1);
  const uint32_t debug_word = asm_result.words[0];
  sim_device& d = dev();
  sim_break_fast = fast;
  sim_break_free_all();
  run("reset d");
  for (int sp = 0; sp < 3; sp++)
    for (uint32_t a = sp == ref::MP ? GEN_PDATA : 0; a < (sp == ref::MP ? GEN_PDATA_END : GEN_DATA_END); a++)
      EXPECT_EQ(poke(0, sp == ref::MX ? SP_X : sp == ref::MY ? SP_Y : SP_P, a, image.mem[sp][a]), 1);
  for (const gen_line& l : lines)
    for (int i = 0; i < l.count; i++) EXPECT_EQ(poke(0, SP_P, l.addr + uint32_t(i), l.words[i]), 1);
  EXPECT_EQ(poke(0, SP_P, end, debug_word), 1);
  set_reg("a", ref::acc0(s.alu.a), ref::acc1(s.alu.a), ref::acc2(s.alu.a));
  set_reg("b", ref::acc0(s.alu.b), ref::acc1(s.alu.b), ref::acc2(s.alu.b));
  for (int i = 0; i < 4; i++) set_reg(ref_names[i], ref_value(s, i));
  for (int i = 10; i < 34; i++) set_reg(ref_names[i], ref_value(s, i));
  set_reg("omr", s.omr), set_reg("sp", s.sp), set_reg("la", s.la), set_reg("lc", s.lc);
  set_reg("sr", s.alu.sr);
  set_reg("pc", s.pc);
  for (const std::string& b : breaks) {
    const std::string set = run(("break " + b).c_str());
    EXPECT_EQ(set.find("refused"), std::string::npos) << b << ": " << set;
  }
  const uint32_t ictr = d.inst->ictr;
  const uint64_t start = d.inst->cyc;
  engine_stop e;
  e.session = run_to_stop("go");
  e.boundaries = d.inst->ictr - ictr;
  e.pc = d.core[CS_PC];
  e.cyc = d.inst->cyc - start;
  return e;
}

// The programs' start image: random words in their X, Y and P data.
ref::isa_state random_image(uint64_t seed) {
  ref::isa_state image;
  test_rng fill(seed);
  for (uint32_t a = 0; a < GEN_DATA_END; a++) {
    image.mem[ref::MX][a] = uint32_t(fill.next()) & 0xFFFFFF;
    image.mem[ref::MY][a] = uint32_t(fill.next()) & 0xFFFFFF;
  }
  for (uint32_t a = GEN_PDATA; a < GEN_PDATA_END; a++) image.mem[ref::MP][a] = uint32_t(fill.next()) & 0xFFFFFF;
  return image;
}

// Random legal programs (isa_gen.h), each with a breakpoint expression
// over the registers that comes to hold at one of its boundaries (or never):
// a go stops at the first instruction boundary where the expression holds
// on the instruction-set reference's registers, with the boundary tests of
// the quiet batch as without them (the walk in every clock).
TEST_F(SimBreakDiff, ExpressionStopsOnRandomProgramsMatchTheReference) {
  ref::isa_state image = random_image(95);
  const ref::isa_cfg& cfg = ref::CFG_81022;
  isa_gen gen(9595, cfg, image);
  test_rng rng(595);
  int hits = 0, never = 0, failures = 0;
  for (int program = 0; program < 300 && failures < 5; program++) {
    gen_program p;
    ASSERT_TRUE(gen.make(p));
    // The reference's registers after each boundary.
    ref::isa_state rs = image;
    static_cast<ref::isa_regs&>(rs) = p.start;
    for (const gen_line& l : p.lines)
      for (int i = 0; i < l.count; i++) rs.mem[ref::MP][l.addr + uint32_t(i)] = l.words[i];
    std::vector<ref::isa_regs> after;
    for (int step = 0; step < p.steps; step++) {
      ASSERT_EQ(ref::isa_step(rs, cfg), ref::STEP_OK);
      after.push_back(rs);
    }
    const uint32_t end = rs.pc;
    // (at the first boundary half the time: an inequality there often
    // holds at none before)
    const ref::isa_regs& edge = after[rng.below(2) ? 0 : rng.below(uint32_t(after.size()))];
    const ref_comparison c1 = random_comparison(rng, edge), c2 = random_comparison(rng, edge);
    const int joint = int(rng.below(3));  // c1 alone, &&, ||
    std::string text = joint == 0 ? c1.text()
                       : rng.below(2)  ? "(" + c1.text() + ")" + (joint == 1 ? "&&" : "||") + c2.text()
                                       : c1.text() + (joint == 1 ? "&&" : "||") + c2.text();
    int expected = 0;  // the boundary where it holds first (0: none)
    for (size_t j = 0; j < after.size() && !expected; j++) {
      const bool h1 = c1.holds(after[j]);
      if (joint == 0 ? h1 : joint == 1 ? h1 && c2.holds(after[j]) : h1 || c2.holds(after[j])) expected = int(j) + 1;
    }
    (expected ? hits : never)++;
    const engine_stop walk = engine_go(image, p.lines, end, p.start, {text}, false);
    const engine_stop quiet = engine_go(image, p.lines, end, p.start, {text}, true);
    const bool stopped_there = expected ? quiet.boundaries == uint32_t(expected) &&
                                              count_of(quiet.session, "Break #1 " + text) == 1
                                        : quiet.boundaries == uint32_t(p.steps) + 1 && count_of(quiet.session, "Break #") == 0;
    if (stopped_there && walk == quiet) continue;
    failures++;
    ADD_FAILURE() << "break " << text << ": expected a stop after boundary " << expected << " of " << p.steps
                  << " (the debug word at $" << std::hex << end << std::dec << ")"
                  << "\nquiet tests: " << quiet.boundaries << " boundaries, pc $" << std::hex << quiet.pc << ", "
                  << quiet.session << "walk: " << std::dec << walk.boundaries << " boundaries, pc $" << std::hex
                  << walk.pc << ", " << walk.session << "program:\n"
                  << p.listing();
  }
  // (both ways come up: hits at many places, and runs to the end)
  EXPECT_GT(hits, 100);
  EXPECT_GT(never, 20);
}


// REPs of a multiply with its X and Y reads into x0-y1 (whose passes a
// quiet batch makes in a row), random in kind, operands, address modes,
// modifiers and count, from the generator's random start states: a go
// stops at the first boundary where an expression over the registers holds
// on the reference (the passes write some of them, lc among them, and leave
// the others), or after the pass that reads a watched word; as the walk in
// every clock does.
TEST_F(SimBreakDiff, StopsInRepeatedMultipliesMatchTheReference) {
  ref::isa_state image = random_image(97);
  const ref::isa_cfg& cfg = ref::CFG_81022;
  isa_gen gen(9797, cfg, image);
  test_rng rng(797);
  static const char* const ops[] = {"mpy", "mpyr", "mac", "macr"};
  static const char* const sources[] = {"x0,y0", "x0,y1", "x1,y0", "x1,y1"};
  static const uint32_t modifiers[] = {0xff, 0x7, 0x1f, 0xffff};
  int hits = 0, in_passes = 0, never = 0, failures = 0;
  for (int program = 0; program < 240 && failures < 5; program++) {
    gen_program p;
    ASSERT_TRUE(gen.make(p));
    ref::isa_regs start = p.start;
    const int xr = int(rng.below(4)), yr = 4 + int(rng.below(4));
    std::string moves[2];
    for (int k = 0; k < 2; k++) {
      const int r = k ? yr : xr;
      // (a linear register walks up from its place, within the data)
      const uint32_t m = modifiers[rng.below(4)];
      start.m[r] = m;
      start.r[r] = m == 0xffff ? rng.below(0x40) : rng.below(0x100);
      start.n[r] = m == 0xffff ? rng.below(4) : rng.below(m < 8 ? m + 1 : 8);
      static const char* const modes[] = {"(r%d)+", "(r%d)", "(r%d)+n%d", "(r%d)-"};
      const int mode = int(rng.below(m == 0xffff ? 3 : 4));
      char ea[16];
      snprintf(ea, sizeof ea, modes[mode], r, r);
      moves[k] = std::string(k ? "y:" : "x:") + ea + "," + (k ? "y" : "x") + char('0' + rng.below(2));
    }
    const std::string mul = std::string(ops[rng.below(4)]) + " " + (rng.below(2) ? "-" : "") +
                            sources[rng.below(4)] + "," + (rng.below(2) ? "a" : "b") + " " + moves[0] + " " +
                            moves[1];
    const uint32_t count = 1 + rng.below(12);
    std::vector<gen_line> lines;
    for (const std::string& text : {"rep #" + std::to_string(count), mul}) {
      asm_line(text.c_str());
      ASSERT_EQ(asm_count(), 1) << text;
      lines.push_back({GEN_ORG + uint32_t(lines.size()), text, {asm_result.words[0], 0}, 1});
    }
    start.pc = GEN_ORG;
    const uint32_t end = GEN_ORG + 2;
    // The reference's registers after each boundary, and the reads of each.
    ref::isa_state rs = image;
    static_cast<ref::isa_regs&>(rs) = start;
    for (const gen_line& l : lines) rs.mem[ref::MP][l.addr] = l.words[0];
    std::vector<ref::isa_regs> after;
    std::vector<std::vector<ref::mem_access>> reads;
    while (rs.pc != end || rs.rep_active) {
      ASSERT_EQ(ref::isa_step(rs, cfg), ref::STEP_OK) << mul;
      after.push_back(rs);
      reads.push_back(rs.log);
    }
    // (mostly at a pass between the first and the last)
    const uint32_t n = uint32_t(after.size());
    const size_t at = n > 3 && rng.below(4) ? 2 + rng.below(n - 3) : rng.below(n);
    std::string text;
    int expected = 0;  // the boundary where it hits first (0: none)
    if (rng.below(4) == 0 && !reads[at].empty()) {
      const ref::mem_access& a = reads[at][rng.below(uint32_t(reads[at].size()))];
      char b[24];
      snprintf(b, sizeof b, "r %c:$%x", a.space == ref::MX ? 'x' : 'y', a.addr);
      text = b;
      for (size_t j = 0; j < reads.size() && !expected; j++)
        for (const ref::mem_access& r : reads[j])
          if (!r.write && r.space == a.space && r.addr == a.addr) expected = int(j) + 1;
    } else {
      const ref_comparison c1 = random_comparison(rng, after[at]), c2 = random_comparison(rng, after[at]);
      const int joint = int(rng.below(3));  // c1 alone, &&, ||
      text = joint == 0 ? c1.text() : c1.text() + (joint == 1 ? "&&" : "||") + c2.text();
      for (size_t j = 0; j < after.size() && !expected; j++) {
        const bool h1 = c1.holds(after[j]);
        if (joint == 0 ? h1 : joint == 1 ? h1 && c2.holds(after[j]) : h1 || c2.holds(after[j]))
          expected = int(j) + 1;
      }
    }
    // (boundary 1 is the REP's, the last the last pass's)
    (!expected ? never : expected > 2 && expected < int(after.size()) ? in_passes : hits)++;
    const engine_stop walk = engine_go(image, lines, end, start, {text}, false);
    const engine_stop quiet = engine_go(image, lines, end, start, {text}, true);
    const bool stopped_there = expected ? quiet.boundaries == uint32_t(expected) &&
                                              count_of(quiet.session, "Break #1 " + text) == 1
                                        : quiet.boundaries == uint32_t(after.size()) + 1 &&
                                              count_of(quiet.session, "Break #") == 0;
    if (stopped_there && walk == quiet) continue;
    failures++;
    ADD_FAILURE() << "break " << text << ": expected a stop after boundary " << expected << " of " << after.size()
                  << "\nquiet tests: " << quiet.boundaries << " boundaries, pc $" << std::hex << quiet.pc << ", "
                  << quiet.session << "walk: " << std::dec << walk.boundaries << " boundaries, pc $" << std::hex
                  << walk.pc << ", " << walk.session << "program: rep #" << std::dec << count << ", " << mul;
  }
  // (stops in the middle of the passes, elsewhere, and runs to the end)
  EXPECT_GT(in_passes, 30);
  EXPECT_GT(hits, 20);
  EXPECT_GT(never, 20);
}

}  // namespace
}  // namespace sim
