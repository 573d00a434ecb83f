// The data ALU against the integer reference (ref_alu.h): the operation
// byte as the disassembler's table reads it, every operation on edge tables
// at each width boundary and on 100,000 random cases, plus the examples the
// design gives for products, rounding, division and bus readout.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core_words_fixture.h"
#include "isa/isa_tables.h"
#include "ref_alu.h"
#include "engine_fixture.h"
#include "sim/core/alu.h"

namespace DSP_NS {
namespace {

using ref::i128;
using ref::P2;

std::string hex56(i128 v) {
  char t[32];
  uint64_t u = ref::bits56(v);
  std::snprintf(t, sizeof t, "%02x:%06x:%06x", unsigned(u >> 48), unsigned(u >> 24) & 0xFFFFFF,
                unsigned(u) & 0xFFFFFF);
  return t;
}

// The engine over a fixture, loaded from and read back into a reference state.
struct engine : core_fixture {
  explicit engine(bool v1 = false, bool record = false) : core_fixture(v1, record) {}
  void put_acc(int base, i128 v) {
    uint64_t u = ref::bits56(v);
    w[base] = uint32_t(u) & 0xFFFFFF;
    w[base + 1] = uint32_t(u >> 24) & 0xFFFFFF;
    w[base + 2] = uint32_t(u >> 48) & 0xFF;
  }
  void load(const ref::state& s) {
    put_acc(CS_A0, s.a);
    put_acc(CS_B0, s.b);
    w[CS_X0] = s.x0;
    w[CS_X1] = s.x1;
    w[CS_Y0] = s.y0;
    w[CS_Y1] = s.y1;
    w[CS_SR] = s.sr;
    for (int i = 0; i < 8; ++i) w[CS_R0 + i] = s.r[i];
  }
  ref::state get() const {
    ref::state s;
    s.a = ref::from_parts(w[CS_A0], w[CS_A1], w[CS_A2]);
    s.b = ref::from_parts(w[CS_B0], w[CS_B1], w[CS_B2]);
    s.x0 = w[CS_X0];
    s.x1 = w[CS_X1];
    s.y0 = w[CS_Y0];
    s.y1 = w[CS_Y1];
    s.sr = w[CS_SR];
    for (int i = 0; i < 8; ++i) s.r[i] = uint16_t(w[CS_R0 + i]);
    return s;
  }
  // Both clocks of the operation.
  void run(uint32_t word) {
    sim_alu_decode_parallel(word, &w[CS_ALU_OP], c.v1);
    sim_alu_execute(c);
    sim_alu_execute(c);
  }
};

bool same(const ref::state& x, const ref::state& y) {
  return x.a == y.a && x.b == y.b && x.x0 == y.x0 && x.x1 == y.x1 && x.y0 == y.y0 && x.y1 == y.y1 &&
         x.sr == y.sr;
}
std::string show(const ref::state& s) {
  char t[160];
  std::snprintf(t, sizeof t, "a=%s b=%s x=%06x:%06x y=%06x:%06x sr=%04x", hex56(s.a).c_str(), hex56(s.b).c_str(),
                s.x1, s.x0, s.y1, s.y0, s.sr);
  return t;
}

// ---- operand values ----------------------------------------------------------
// Accumulator values at every width boundary (24, 47, 48, 55, 56 bits), the
// rounding ties, and their neighbours.
const std::vector<i128>& edge_accs() {
  static std::vector<i128> v;
  if (!v.empty()) return v;
  const i128 points[] = {0,       1,       P2(23),  P2(24),  P2(24) + P2(23), 3 * P2(23), P2(25),
                         P2(45),  P2(46),  P2(47),  P2(48),  P2(54),          P2(55) - 1, P2(55) - P2(23)};
  for (i128 p : points)
    for (i128 d : {i128(-1), i128(0), i128(1)}) {
      v.push_back(ref::wrap56(p + d));
      v.push_back(ref::wrap56(-p + d));
    }
  v.push_back(ref::ACC_MIN);
  return v;
}
const uint32_t edge_regs[] = {0,        1,        0x3FFFFF, 0x400000, 0x7FFFFF, 0x800000,
                              0x800001, 0xBFFFFF, 0xC00000, 0xFFFFFE, 0xFFFFFF};

i128 random_acc(test_rng& g) {
  switch (g.below(6)) {
    case 0: return ref::wrap56(i128(g.next()));                             // any 56 bits
    case 1: return i128(int64_t(g.next()) >> 16);                           // a 48-bit fraction
    case 2: {                                                               // near a boundary
      const std::vector<i128>& e = edge_accs();
      return ref::wrap56(e[g.below(uint32_t(e.size()))] + int(g.below(9)) - 4);
    }
    case 3: return ref::wrap56(i128(int64_t(g.next()) >> (8 + g.below(48))));  // any magnitude
    case 4: return ref::wrap56(i128(int64_t(g.next()) >> 24) * P2(24) + (g.below(2) ? 0x800000 : 0x400000));
    default: return i128(int64_t(g.below(9)) - 4);
  }
}
uint32_t random_reg(test_rng& g) {
  return g.below(4) == 0 ? edge_regs[g.below(sizeof edge_regs / sizeof edge_regs[0])]
                         : uint32_t(g.next()) & 0xFFFFFF;
}
// sr: random condition bits, a scaling mode 0-2, and untouched bits that the
// operations must keep (mask, trace, loop flag); never double precision.
uint32_t random_sr(test_rng& g) {
  return (uint32_t(g.next()) & 0xA37F) | (g.below(3) << 10);
}
ref::state random_state(test_rng& g) {
  ref::state s;
  s.a = random_acc(g);
  s.b = random_acc(g);
  s.x0 = random_reg(g);
  s.x1 = random_reg(g);
  s.y0 = random_reg(g);
  s.y1 = random_reg(g);
  s.sr = random_sr(g);
  return s;
}

// ---- the operations under test -----------------------------------------------
// An operation: the words that encode it, each with what the reference
// makes of it.
struct alu_kind {
  std::string name;
  std::vector<std::pair<uint32_t, ref::op>> words;
};

std::vector<alu_kind> alu_kinds() {
  std::map<std::string, alu_kind> by_name;
  // The parallel data-ALU byte, read through the disassembler's table (a
  // separate reading of the encoding). 0x200000 puts it in the no-move form.
  for (uint32_t b = 0; b < 256; ++b) {
    isa_alu_decoded a = isa_alu_decode(b);
    if (a.shape == ALU_UNDEF) continue;
    alu_kind& k = by_name[a.mnemonic];
    k.name = a.mnemonic;
    ref::op o = ref::prepare(a.mnemonic, a.s1, a.s2, a.d);
    EXPECT_NE(o.id, ref::OP_UNKNOWN) << a.mnemonic;
    k.words.push_back({0x200000 | b, o});
  }
  std::vector<alu_kind> kinds;
  for (auto& [n, k] : by_name) kinds.push_back(k);

  alu_kind div{"div", {}};
  for (uint32_t jj = 0; jj < 4; ++jj)
    for (uint32_t d = 0; d < 2; ++d)
      div.words.push_back({0x018040 | jj << 4 | d << 3, ref::prepare("div", isa_jj_name[jj], nullptr, d ? "b" : "a")});
  kinds.push_back(div);
  kinds.push_back({"inc", {{0x000008, ref::prepare("inc", nullptr, nullptr, "a")},
                           {0x000009, ref::prepare("inc", nullptr, nullptr, "b")}}});
  kinds.push_back({"dec", {{0x00000A, ref::prepare("dec", nullptr, nullptr, "a")},
                           {0x00000B, ref::prepare("dec", nullptr, nullptr, "b")}}});

  // Multiplies by 2^(23-n): "0000 0001 ...n nnnn 11QQ Dskk".
  static const char* const imm_names[4] = {"mpyi", "mpyri", "maci", "macri"};
  static const char* const base_names[4] = {"mpy", "mpyr", "mac", "macr"};
  for (uint32_t kk = 0; kk < 4; ++kk) {
    alu_kind k{imm_names[kk], {}};
    for (uint32_t n = 1; n <= 23; ++n)
      for (uint32_t qq = 0; qq < 4; ++qq)
        for (uint32_t low = 0; low < 4; ++low) {  // D and the sign
          uint32_t word = 0x0100C0 | n << 8 | qq << 4 | low << 2 | kk;
          ref::op o = ref::prepare(base_names[kk], (low & 1) ? "-x0" : "x0", isa_qq_name[qq], (low & 2) ? "b" : "a");
          o.src = ref::OPD_IMM;
          o.imm = 1u << (23 - n);
          k.words.push_back({word, o});
        }
    kinds.push_back(k);
  }
  return kinds;
}

void check_case(engine& e, const alu_kind& k, const std::pair<uint32_t, ref::op>& w, const ref::state& start,
                bool& failed) {
  e.load(start);
  e.run(w.first);
  ref::state want = start;
  ref::run(want, w.second);
  ref::state got = e.get();
  if (!same(got, want) && !failed) {
    failed = true;
    ADD_FAILURE() << k.name << " word " << std::hex << w.first << "\n  from " << show(start) << "\n  want "
                  << show(want) << "\n  got  " << show(got);
  }
}

TEST(SimAlu, EveryOperationMatchesTheReferenceOnTheEdgeTables) {
  const std::vector<i128>& accs = edge_accs();
  constexpr size_t nregs = sizeof edge_regs / sizeof edge_regs[0];
  engine e;
  for (const alu_kind& k : alu_kinds()) {
    bool failed = false;
    test_rng g(7);
    for (i128 d : accs)
      for (size_t j = 0; j < accs.size(); j += 3)
        for (uint32_t mode = 0; mode < 3; ++mode) {
          ref::state s;
          s.a = d;
          s.b = accs[j];
          s.x0 = s.y1 = edge_regs[(j + mode) % nregs];
          s.x1 = s.y0 = edge_regs[j % nregs];
          s.sr = mode << 10 | (j & 1);  // C alternates
          check_case(e, k, k.words[g.below(uint32_t(k.words.size()))], s, failed);
          std::swap(s.a, s.b);
          check_case(e, k, k.words[g.below(uint32_t(k.words.size()))], s, failed);
        }
  }
}

TEST(SimAlu, EveryOperationMatchesTheReferenceOnRandomCases) {
  uint64_t seed = 1;
  engine e;
  for (const alu_kind& k : alu_kinds()) {
    bool failed = false;
    test_rng g(++seed);
    for (int i = 0; i < 100000 && !failed; ++i)
      check_case(e, k, k.words[g.below(uint32_t(k.words.size()))], random_state(g), failed);
  }
}

// ---- examples of the design ---------------------------------------------------
i128 parts(uint32_t ext, uint32_t mid, uint32_t lo) { return ref::from_parts(lo, mid, ext); }

TEST(SimAlu, ProductsCarryTheirSign) {
  struct {
    uint32_t x0, y0;
    i128 want;
  } cases[] = {
      {0x400000, 0xC00000, parts(0xFF, 0xE00000, 0)},
      {0x800000, 0x800000, parts(0x00, 0x800000, 0)},
      {0x7FFFFF, 0x800000, parts(0xFF, 0x800001, 0)},
      {0x000001, 0xFFFFFF, parts(0xFF, 0xFFFFFF, 0xFFFFFE)},
  };
  for (auto& t : cases) {
    engine e;
    e.w[CS_X0] = t.x0;
    e.w[CS_Y0] = t.y0;
    e.run(0x2000D0);  // mpy y0,x0,a
    EXPECT_EQ(hex56(e.get().a), hex56(t.want)) << std::hex << t.x0 << " x " << t.y0;
    EXPECT_EQ(e.w[CS_SR] & (SR_V | SR_L), 0u);
  }
  engine e;  // mpy x0,x0: $800000 squared is positive and does not overflow
  e.w[CS_X0] = 0x800000;
  e.run(0x200080);
  EXPECT_EQ(hex56(e.get().a), "00:800000:000000");
  EXPECT_EQ(e.w[CS_SR] & (SR_N | SR_V), 0u);
}

TEST(SimAlu, RoundingIsConvergent) {
  struct {
    uint32_t sr;
    i128 from, want;
  } cases[] = {
      {0, parts(0, 1, 0x800000), parts(0, 2, 0)},
      {0, parts(0, 0, 0x800000), 0},
      {0, parts(0xFF, 0xFFFFFF, 0x800000), 0},
      {0, parts(0, 2, 0xC00000), parts(0, 3, 0)},
      {SR_SCALE_DOWN, parts(0, 3, 0), parts(0, 4, 0)},
      {SR_SCALE_DOWN, parts(0, 5, 0), parts(0, 4, 0)},
      {SR_SCALE_UP, parts(0, 0, 0xC00000), parts(0, 1, 0)},
      {SR_SCALE_UP, parts(0, 0, 0x400000), 0},
  };
  for (auto& t : cases) {
    engine e;
    e.w[CS_SR] = t.sr;
    e.put_acc(CS_A0, t.from);
    e.run(0x200011);  // rnd a
    EXPECT_EQ(hex56(e.get().a), hex56(t.want)) << hex56(t.from) << " sr " << std::hex << t.sr;
  }
}

TEST(SimAlu, ReadoutScalesAndLimits) {
  struct {
    uint32_t sr;
    i128 acc;
    uint32_t hi;
    bool limited;
  } cases[] = {
      {0, parts(0x01, 0, 0), 0x7FFFFF, true},
      {0, parts(0xFE, 0x800000, 0), 0x800000, true},
      {0, parts(0x00, 0x123456, 0x789ABC), 0x123456, false},
      {0, parts(0xFF, 0x800000, 0), 0x800000, false},
      {0, parts(0x00, 0x800000, 0), 0x7FFFFF, true},
      {SR_SCALE_DOWN, parts(0x00, 0x800000, 0), 0x400000, false},
      {SR_SCALE_DOWN, parts(0x01, 0x000000, 0), 0x7FFFFF, true},
      {SR_SCALE_UP, parts(0x00, 0x400000, 0x800000), 0x7FFFFF, true},
      {SR_SCALE_UP, parts(0x00, 0x200000, 0x800000), 0x400001, false},
  };
  for (auto& t : cases) {
    uint64_t u = ref::bits56(t.acc);
    uint32_t words[3] = {uint32_t(u) & 0xFFFFFF, uint32_t(u >> 24) & 0xFFFFFF, uint32_t(u >> 48)};
    acc_bus_value r = core_acc_readout(words, t.sr, false, false);
    EXPECT_EQ(r.hi, t.hi) << hex56(t.acc);
    EXPECT_EQ((r.sr & SR_L) != 0, t.limited) << hex56(t.acc);
    EXPECT_EQ(r.sr & ~SR_L, t.sr);
  }
}

TEST(SimAlu, ReadoutMatchesTheReferenceOnRandomValues) {
  test_rng g(99);
  for (int i = 0; i < 100000; ++i) {
    i128 v = random_acc(g);
    uint32_t sr = random_sr(g) & ~(SR_L | SR_S);
    bool pair = g.below(2), set_s = g.below(2);
    uint64_t u = ref::bits56(v);
    uint32_t words[3] = {uint32_t(u) & 0xFFFFFF, uint32_t(u >> 24) & 0xFFFFFF, uint32_t(u >> 48)};
    acc_bus_value r = core_acc_readout(words, sr, pair, set_s);
    ref::bus_read want = ref::readout(v, sr);
    // S: bits 46 and 45 of the scaled value differ (bits 22 and 21 of its middle part).
    i128 scaled = ref::scaling(sr) == 1 ? ref::floor_div(v, 1) : ref::scaling(sr) == 2 ? 2 * v : v;
    bool s_bit = set_s && ref::bit(scaled, 46) != ref::bit(scaled, 45);
    uint32_t want_sr = sr | (want.limited ? SR_L : 0) | (s_bit ? SR_S : 0);
    ASSERT_EQ(r.hi, want.hi) << hex56(v) << " sr " << std::hex << sr;
    ASSERT_EQ(r.lo, pair ? want.lo : 0u) << hex56(v) << " sr " << std::hex << sr;
    ASSERT_EQ(r.sr, want_sr) << hex56(v) << " sr " << std::hex << sr;
  }
  uint32_t pair_max[3] = {0, 0, 0x01};
  acc_bus_value r = core_acc_readout(pair_max, 0, true, false);
  EXPECT_EQ(r.hi, 0x7FFFFFu);
  EXPECT_EQ(r.lo, 0xFFFFFFu);
}

// 24 steps of div with C cleared leave floor(N * 2^23 / D) in a0 for 0 <= N < D.
uint32_t divide(uint32_t n, uint32_t d) {
  engine e;
  e.w[CS_A1] = n;
  e.w[CS_X0] = d;
  for (int i = 0; i < 24; ++i) e.run(0x018040);  // div x0,a
  return e.w[CS_A0];
}

TEST(SimAlu, TwentyFourDivisionStepsGiveTheQuotient) {
  EXPECT_EQ(divide(0x200000, 0x400000), 0x400000u);
  EXPECT_EQ(divide(0x123456, 0x400000), 0x2468ACu);
  EXPECT_EQ(divide(0, 0x7FFFFF), 0u);
  EXPECT_EQ(divide(0x7FFFFE, 0x7FFFFF), uint32_t((uint64_t(0x7FFFFE) << 23) / 0x7FFFFF));
  test_rng g(5);
  for (int i = 0; i < 2000; ++i) {
    uint32_t d = 1 + g.below(0x7FFFFF), n = g.below(d);
    ASSERT_EQ(divide(n, d), uint32_t((uint64_t(n) << 23) / d)) << std::hex << n << " / " << d;
  }
}

// Double-precision multiply mode: mpy y0,x0 / mac x1,y0 / mac x0,y1 /
// mac y1,x1 build 2·X·Y of two 48-bit values X = x1:x0 and Y = y1:y0, the
// low 24 bits of the first two steps being the two lowest words.
TEST(SimAlu, DoublePrecisionStepsFormTheFullProduct) {
  test_rng g(3);
  for (int i = 0; i < 20000; ++i) {
    uint32_t x0 = random_reg(g), x1 = random_reg(g), y0 = random_reg(g), y1 = random_reg(g);
    engine e;
    e.w[CS_X0] = x0;
    e.w[CS_X1] = x1;
    e.w[CS_Y0] = y0;
    e.w[CS_Y1] = y1;
    e.w[CS_SR] = SR_DP;
    e.run(0x2000D0);  // mpy y0,x0,a
    uint32_t w0 = e.w[CS_A0];
    e.run(0x2000E2);  // mac x1,y0,a
    e.run(0x2000C2);  // mac x0,y1,a
    uint32_t w1 = e.w[CS_A0];
    e.run(0x2000F2);  // mac y1,x1,a
    i128 x = i128(ref::s24(x1)) * P2(24) + x0, y = i128(ref::s24(y1)) * P2(24) + y0;
    i128 want = 2 * x * y;
    i128 got = ref::from_parts(e.w[CS_A0], e.w[CS_A1], e.w[CS_A2]) * P2(48) + i128(w1) * P2(24) + w0;
    ASSERT_TRUE(got == want) << std::hex << x1 << ":" << x0 << " x " << y1 << ":" << y0;
  }
  // Outside the mode the same steps are plain signed products.
  engine e;
  e.w[CS_X0] = 0xFFFFFF;
  e.w[CS_Y0] = 0x000002;
  e.run(0x2000D0);
  EXPECT_EQ(hex56(e.get().a), "ff:ffffff:fffffc");
  // And the 81000/81011 core has no such mode.
  engine v1(true);
  v1.w[CS_X0] = 0xFFFFFF;
  v1.w[CS_Y0] = 0x000002;
  v1.w[CS_SR] = SR_DP;
  v1.run(0x2000D0);
  EXPECT_EQ(hex56(v1.get().a), "ff:ffffff:fffffc");
}

// The multiplies of x0-y1 into a or b in one step leave every word of the
// core (the work words that a state file keeps among them) as the operand
// fetch and the computation a clock later do: every such operation byte, on
// edge and random values, each scaling mode, with and without double
// precision, on both cores.
TEST(SimAlu, OneStepMultiplyLeavesTheWordsOfTheTwoPhases) {
  test_rng g(11);
  for (uint32_t b = 0x80; b < 0x100; ++b)
    for (bool v1 : {false, true})
      for (int i = 0; i < 400; ++i) {
        core_fixture two(v1), one(v1);
        for (int k = 0; k < CORE_STATE_WORDS; ++k) two.w[k] = one.w[k] = uint32_t(g.next()) & 0xFFFFFF;
        engine e(v1);
        e.load(random_state(g));
        if (i & 1) {  // accumulators at the limits of their sign and beyond
          e.put_acc(CS_A0, edge_accs()[g.below(uint32_t(edge_accs().size()))]);
          e.put_acc(CS_B0, edge_accs()[g.below(uint32_t(edge_accs().size()))]);
        }
        uint32_t sr = e.w[CS_SR] | ((i & 3) == 3 ? SR_DP : 0);
        for (int k : {CS_A0, CS_A1, CS_A2, CS_B0, CS_B1, CS_B2, CS_X0, CS_X1, CS_Y0, CS_Y1})
          two.w[k] = one.w[k] = e.w[k];
        two.w[CS_SR] = one.w[CS_SR] = sr;
        uint32_t desc[SIM_ALU_DESC_WORDS];
        const uint32_t word = 0x200000 | b;
        sim_alu_decode_parallel(word, desc, v1);
        memcpy(&two.w[CS_ALU_OP], desc, sizeof desc);
        sim_alu_execute(two.c);
        sim_alu_execute(two.c);
        sim_alu_mul_gathered(one.c, desc);
        for (int k = 0; k < CORE_STATE_WORDS; ++k)
          ASSERT_EQ(one.w[k], two.w[k]) << "word " << k << " of " << std::hex << word << " sr " << sr
                                        << (v1 ? " (81000 core)" : "");
      }
}

TEST(SimAlu, EdgeCasesOfTheOperations) {
  {  // neg of the most negative value keeps it and sets V and L
    engine e;
    e.put_acc(CS_A0, ref::ACC_MIN);
    e.run(0x200036);
    EXPECT_EQ(hex56(e.get().a), "80:000000:000000");
    EXPECT_EQ(e.w[CS_SR] & (SR_V | SR_L), SR_V | SR_L);
  }
  {  // tfr and move leave sr alone; tfr copies the whole source
    engine e;
    e.w[CS_SR] = 0x300 | SR_Z | SR_C;
    e.put_acc(CS_B0, parts(0x12, 0x345678, 0x9ABCDE));
    e.run(0x200001);  // tfr b,a
    EXPECT_EQ(hex56(e.get().a), "12:345678:9abcde");
    e.run(0x200000);  // move
    EXPECT_EQ(e.w[CS_SR], 0x300u | SR_Z | SR_C);
  }
  {  // tst, cmp and cmpm leave the destination
    engine e;
    e.put_acc(CS_A0, parts(0, 5, 0));
    e.put_acc(CS_B0, parts(0, 7, 0));
    for (uint32_t w : {0x200003u, 0x200005u, 0x200007u}) {
      e.run(w);
      EXPECT_EQ(hex56(e.get().a), "00:000005:000000") << std::hex << w;
    }
  }
  {  // logical operations change only a1 and only C V Z N
    engine e;
    e.put_acc(CS_A0, parts(0x80, 0xF0F0F0, 0x123456));
    e.w[CS_X0] = 0x0FF000;
    e.w[CS_SR] = SR_U | SR_E | SR_L | SR_C;
    e.run(0x200046);  // and x0,a
    EXPECT_EQ(hex56(e.get().a), "80:00f000:123456");
    EXPECT_EQ(e.w[CS_SR], SR_U | SR_E | SR_L | SR_C);
    e.run(0x200033);  // lsl a
    EXPECT_EQ(hex56(e.get().a), "80:01e000:123456");
  }
  {  // div touches only C, V (and L)
    engine e;
    e.put_acc(CS_A0, parts(0, 0x100000, 0));
    e.w[CS_X0] = 0x400000;
    e.w[CS_SR] = SR_Z | SR_N | SR_U | SR_E;
    e.run(0x018040);
    EXPECT_EQ(e.w[CS_SR] & ~SR_C, SR_Z | SR_N | SR_U | SR_E);
  }
  {  // L stays set after the overflow that set it
    engine e;
    e.put_acc(CS_A0, ref::ACC_MAX);
    e.put_acc(CS_B0, 1);
    e.run(0x200010);  // add b,a: overflows
    EXPECT_EQ(e.w[CS_SR] & SR_L, SR_L);
    e.run(0x200013);  // clr a
    EXPECT_EQ(e.w[CS_SR] & (SR_L | SR_V | SR_Z | SR_U), SR_L | SR_Z | SR_U);
  }
  {  // subtraction flags from the subtrahend's own sign: 0 - 0 borrows nothing
    engine e;
    e.run(0x200005);  // cmp b,a with both 0
    EXPECT_EQ(e.w[CS_SR] & (SR_C | SR_V | SR_Z), SR_Z);
  }
}

TEST(SimAlu, DecodeFillsTheDescriptor) {
  struct {
    uint32_t word;
    bool v1;
    uint32_t op, src1, src2, dst, psign;
  } cases[] = {
      {0x200046, false, SIM_ALU_AND, CS_X0, CS_NONE_CODE, CS_A1, 1},
      {0x20004E, false, SIM_ALU_AND, CS_X0, CS_NONE_CODE, CS_B1, 1},
      {0x200020, false, SIM_ALU_ADD, CS_CODE_X, CS_NONE_CODE, CS_CODE_A, 1},
      {0x200038, false, SIM_ALU_ADD, CS_CODE_Y, CS_NONE_CODE, CS_CODE_B, 1},
      {0x200010, false, SIM_ALU_ADD, CS_CODE_B, CS_NONE_CODE, CS_CODE_A, 1},
      {0x200003, false, SIM_ALU_TST, CS_NONE_CODE, CS_NONE_CODE, CS_CODE_A, 1},
      {0x200000, false, SIM_ALU_MOVE, CS_NONE_CODE, CS_NONE_CODE, CS_NONE_CODE, 1},
      {0x200004, false, SIM_ALU_NONE, CS_NONE_CODE, CS_NONE_CODE, CS_NONE_CODE, 1},
      {0x200008, false, SIM_ALU_NONE, CS_NONE_CODE, CS_NONE_CODE, CS_NONE_CODE, 1},
      {0x2000F6, false, SIM_ALU_MAC, CS_Y1, CS_X1, CS_CODE_A, 0},
      {0x2000CB, false, SIM_ALU_MACR, CS_X0, CS_Y1, CS_CODE_B, 1},
      {0x018058, false, SIM_ALU_DIV, CS_Y0, CS_NONE_CODE, CS_CODE_B, 1},
      {0x000009, false, SIM_ALU_INC, CS_NONE_CODE, CS_NONE_CODE, CS_CODE_B, 1},
      {0x00000A, false, SIM_ALU_DEC, CS_NONE_CODE, CS_NONE_CODE, CS_CODE_A, 1},
      {0x00000A, true, SIM_ALU_ADDR, CS_CODE_A, CS_NONE_CODE, CS_CODE_B, 1},
      {0x0105C1, false, SIM_ALU_MPYRI, 0x0105C1, CS_Y1, CS_CODE_A, 1},
  };
  for (auto& t : cases) {
    uint32_t d[6];
    sim_alu_decode_parallel(t.word, d, t.v1);
    EXPECT_EQ(d[0], t.op) << std::hex << t.word;
    EXPECT_EQ(d[1], 1u) << std::hex << t.word;
    EXPECT_EQ(d[2], t.src1) << std::hex << t.word;
    EXPECT_EQ(d[3], t.src2) << std::hex << t.word;
    EXPECT_EQ(d[4], t.dst) << std::hex << t.word;
    EXPECT_EQ(d[5], t.psign) << std::hex << t.word;
  }
}

// The fetch reads its registers through the read hook, which may replace a
// value (an input stream) before it is used; the write-back notes a change
// of the composite once and of sr.
TEST(SimAlu, OperandsAreMarkedReadAndResultsNoted) {
  engine e(false, true);
  e.c.note_read = [](core_ctx& c, int row) {
    static_cast<engine*>(c.owner)->read.push_back(row);
    if (row == CS_X0) c.w[CS_X0] = 0x200000;  // the stream's next value
  };
  e.w[CS_X0] = 0x7FFFFF;
  e.w[CS_Y0] = 0x400000;
  e.run(0x2000D2);  // mac y0,x0,a
  EXPECT_EQ(e.read, (std::vector<int>{CS_A, CS_Y0, CS_X0}));
  EXPECT_EQ(hex56(e.get().a), "00:100000:000000");
  EXPECT_EQ(e.changed, (std::vector<int>{CS_A, CS_SR}));

  e.read.clear();
  e.run(0x200080);  // mpy x0,x0: one read of x0
  EXPECT_EQ(e.read, (std::vector<int>{CS_A, CS_X0}));
  e.read.clear();
  e.changed.clear();
  e.run(0x200000);  // move: nothing read, nothing noted
  EXPECT_TRUE(e.read.empty());
  EXPECT_TRUE(e.changed.empty());
}

// NORM Rn,D: one step by the flags from before it; repeated steps normalize.
TEST(SimAlu, NormStepsNormalize) {
  test_rng g(11);
  for (int i = 0; i < 100000; ++i) {
    engine e;
    i128 d = random_acc(g);
    uint32_t reg = g.below(8), flags = uint32_t(g.next()) & (SR_E | SR_U | SR_Z);
    uint16_t r0 = uint16_t(g.next());
    e.put_acc(CS_A0, d);
    e.w[CS_SR] = flags;
    e.w[CS_R0 + reg] = r0;
    e.w[CS_PIPE_ALU_WORD] = 0x01D815 | reg << 8;  // norm rn,a
    e.w[CS_AGU_BASE + CS_AGU_STRIDE * (reg >> 2) + CS_AGU_R] = r0;  // as the decode loaded it
    sim_alu_norm(e.c);
    i128 want = d, t = d;
    uint16_t want_r = r0;
    if (flags & SR_E) {
      t = want = ref::floor_div(d, 1);
      ++want_r;
    } else if ((flags & SR_U) && !(flags & SR_Z)) {
      t = 2 * d;
      want = ref::wrap56(t);
      --want_r;
    }
    uint32_t want_sr = ref::result_flags(want, 0) | (ref::fits(t, 56) ? 0 : SR_V | SR_L);
    ASSERT_EQ(hex56(e.get().a), hex56(want)) << hex56(d) << " flags " << flags;
    ASSERT_EQ(e.w[CS_R0 + reg], want_r);
    ASSERT_EQ(e.w[CS_SR], want_sr) << hex56(d) << " flags " << flags;
  }
  for (int i = 0; i < 1000; ++i) {
    engine e;
    i128 d = random_acc(g);
    if (d == 0) continue;
    e.put_acc(CS_A0, d);
    e.w[CS_PIPE_ALU_WORD] = 0x01D815;  // norm r0,a
    e.run(0x200003);                   // tst a sets the flags the first step reads
    for (int k = 0; k < 60; ++k) sim_alu_norm(e.c);
    i128 want = d;
    int shift = 0;
    while (!ref::fits(want, 48)) want = ref::floor_div(want, 1), ++shift;
    while (ref::fits(want, 47)) want *= 2, --shift;
    ASSERT_EQ(hex56(e.get().a), hex56(want)) << hex56(d);
    ASSERT_EQ(e.w[CS_R0], uint32_t(shift) & 0xFFFF) << hex56(d);
  }
}

}  // namespace
}  // namespace DSP_NS

namespace DSP_NS {
namespace {

class SimAluGathered : public SimEngine {};

// An operation whose marks a batch gathers, run with them or-ed in at once,
// leaves every word and the gathered read and change masks as the same
// operation with each mark taken the usual way: every operation byte beside
// a move, on random and edge values, each scaling mode, on both cores, with
// the device's own table of what each mark reaches.
TEST_F(SimAluGathered, JoinedOperationLeavesWhatTheNotedOneLeaves) {
  test_rng g(23);
  for (const char* model : {"81022", "81000"}) {
    sim_device& d = define(0, model);
    const bool v1 = d.cc.v1;
    for (uint32_t b = 0; b < 0x100; ++b) {
      const uint32_t word = 0x200000 | b;
      uint32_t desc[SIM_ALU_DESC_WORDS];
      sim_alu_decode_parallel(word, desc, v1);
      if (desc[0] == SIM_ALU_NONE || desc[0] == SIM_ALU_NORM) continue;
      for (int i = 0; i < 40; ++i) {
        core_fixture noted(v1), gathered(v1);
        core_lazy_marks noted_lazy{}, gathered_lazy{};
        for (core_fixture* f : {&noted, &gathered}) f->c.marks = d.cc.marks;
        noted.c.lazy = &noted_lazy;
        gathered.c.lazy = &gathered_lazy;
        for (int k = 0; k < CORE_STATE_WORDS; ++k) noted.w[k] = gathered.w[k] = uint32_t(g.next()) & 0xFFFFFF;
        engine e(v1);
        e.load(random_state(g));
        if (i & 1) {
          e.put_acc(CS_A0, edge_accs()[g.below(uint32_t(edge_accs().size()))]);
          e.put_acc(CS_B0, edge_accs()[g.below(uint32_t(edge_accs().size()))]);
        }
        for (int k : {CS_A0, CS_A1, CS_A2, CS_B0, CS_B1, CS_B2, CS_X0, CS_X1, CS_Y0, CS_Y1})
          noted.w[k] = gathered.w[k] = e.w[k];
        noted.w[CS_SR] = gathered.w[CS_SR] = (e.w[CS_SR] & ~0xC00u) | uint32_t(i % 3) << 10;
        memcpy(&noted.w[CS_ALU_OP], desc, sizeof desc);
        memcpy(&gathered.w[CS_ALU_OP], desc, sizeof desc);
        sim_alu_execute_joined(noted.c);
        sim_alu_execute_joined_gathered(gathered.c);
        for (int k = 0; k < CORE_STATE_WORDS; ++k)
          ASSERT_EQ(gathered.w[k], noted.w[k]) << "word " << k << " of " << std::hex << word << " on " << model;
        ASSERT_EQ(gathered_lazy.read, noted_lazy.read) << std::hex << word << " on " << model;
        ASSERT_EQ(gathered_lazy.change, noted_lazy.change) << std::hex << word << " on " << model;
      }
    }
  }
}

}  // namespace
}  // namespace DSP_NS
