// Address generation against the address reference (ref_agu.h): linear,
// modulo, multiple wrap and reverse carry on 100,000 random cases each, the
// examples of the design, and offsets of a buffer's length or more checked
// against the update formula worked by hand.
#include <gtest/gtest.h>

#include <vector>

#include "core_words_fixture.h"
#include "ref_agu.h"
#include "sim/core/agu.h"

namespace DSP_NS {
namespace {

// r of register reg after the field's update and write-back, with m and n set.
struct agu : core_fixture {
  explicit agu(bool v1 = false, bool record = false) : core_fixture(v1, record) {}
  void set(uint32_t reg, uint32_t r, uint32_t n, uint32_t m) {
    w[CS_R0 + reg] = r;
    w[CS_N0 + reg] = n;
    w[CS_M0 + reg] = m;
  }
  uint32_t step(uint32_t field) {
    core_agu_update(c, field, true);
    core_agu_operand(c, field, true);
    return w[CS_R0 + (field & 7)];
  }
  uint32_t latch(uint32_t reg) const { return w[CS_AGU_BASE + CS_AGU_STRIDE * (reg >> 2) + CS_AGU_LATCH]; }
};
uint32_t field(uint32_t mode, uint32_t reg) { return mode << 3 | reg; }

TEST(SimAgu, ModuloExamples) {
  agu a;
  a.set(2, 0x20, 0, 9);  // modulo 10 at $20
  std::vector<uint32_t> seen;
  for (int i = 0; i < 25; ++i) seen.push_back(a.step(field(AGU_POST_INC, 2)));
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], 0x20 + (i + 1) % 10) << i;

  a.set(2, 0x20, 3, 9);
  EXPECT_EQ(a.step(field(AGU_POST_INC_N, 2)), 0x23u);
  EXPECT_EQ(a.step(field(AGU_POST_INC_N, 2)), 0x26u);
  EXPECT_EQ(a.step(field(AGU_POST_INC_N, 2)), 0x29u);
  EXPECT_EQ(a.step(field(AGU_POST_INC_N, 2)), 0x22u);

  a.set(1, 0x29, 0, 9);
  EXPECT_EQ(a.step(field(AGU_POST_INC, 1)), 0x20u);
  a.set(1, 0x20, 0, 9);
  EXPECT_EQ(a.step(field(AGU_POST_DEC, 1)), 0x29u);
  a.set(1, 0x25, 3, 9);
  EXPECT_EQ(a.step(field(AGU_POST_INC_N, 1)), 0x28u);
  a.set(6, 0xFFFF, 0, 0xFFFF);  // linear wraps at 16 bits
  EXPECT_EQ(a.step(field(AGU_POST_INC, 6)), 0x0000u);
}

TEST(SimAgu, MultipleWrapOnlyOnTheExtendedCore) {
  agu a;  // 81022
  a.set(3, 0x1237, 0, 0x8007);
  EXPECT_EQ(a.step(field(AGU_POST_INC, 3)), 0x1230u);
  a.set(3, 0x1237, 0, 0x8000);  // a block of one word
  EXPECT_EQ(a.step(field(AGU_POST_INC, 3)), 0x1237u);
  agu b(true);  // 81011: an ordinary modulo $8008 buffer
  b.set(3, 0x1237, 0, 0x8007);
  EXPECT_EQ(b.step(field(AGU_POST_INC, 3)), 0x1238u);
  b.set(3, 0x8007, 0, 0x8007);
  EXPECT_EQ(b.step(field(AGU_POST_INC, 3)), 0x0000u);
}

TEST(SimAgu, ReverseCarryVisitsInBitReversedOrder) {
  agu a;
  a.set(0, 0, 8, 0);
  const uint32_t want[] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15, 0};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(a.w[CS_R0], want[i]) << i;
    a.step(field(AGU_POST_INC_N, 0));
  }
  EXPECT_EQ(a.w[CS_R0], 0u);
}

// Which modes update r, and which address the access uses (the old r or
// the latch), as the pipeline routes them.
TEST(SimAgu, UpdatesByMode) {
  for (uint32_t mode = 0; mode < 8; ++mode) {
    agu a;
    a.set(5, 0x100, 4, 0xFFFF);
    a.step(field(mode, 5));
    uint32_t want_latch = ref::agu_linear(0x100, ref::agu_step(mode, 4));
    EXPECT_EQ(a.latch(5), want_latch) << mode;
    bool updates = mode <= 3 || mode == 7;
    EXPECT_EQ(a.w[CS_R0 + 5], updates ? want_latch : 0x100u) << mode;
  }
  agu a;  // no write-back without the flag; absolute and immediate fields do nothing
  a.set(0, 0x10, 1, 0xFFFF);
  core_agu_update(a.c, field(AGU_POST_INC, 0), false);
  core_agu_operand(a.c, field(AGU_POST_INC, 0), false);
  EXPECT_EQ(a.w[CS_R0], 0x10u);
  a.w[CS_AGU_BASE + CS_AGU_LATCH] = 0x77;
  core_agu_update(a.c, 0x30, true);
  core_agu_update(a.c, 0x34, true);
  core_agu_operand(a.c, 0x30, true);
  EXPECT_EQ(a.latch(0), 0x77u);
  EXPECT_EQ(a.w[CS_R0], 0x10u);
}

TEST(SimAgu, LoadingMarksRegistersReadAndWriteBackNotesTheChange) {
  agu a(false, true);
  a.set(6, 0x40, 2, 0xFFFF);
  a.step(field(AGU_POST_INC_N, 6));
  EXPECT_EQ(a.read, (std::vector<int>{CS_R0 + 6, CS_M0 + 6, CS_N0 + 6}));
  EXPECT_EQ(a.changed, (std::vector<int>{CS_R0 + 6}));
  // The halves are separate: r6 lives in the upper one.
  EXPECT_EQ(a.latch(6), 0x42u);
  EXPECT_EQ(a.latch(2), 0u);
}

// Offsets of the buffer's length or more follow the update formula: the
// carry out of the block's low bits, or a result past the buffer's end,
// takes the length off once.
TEST(SimAgu, LargeOffsetsFollowTheFormula) {
  struct {
    uint32_t r, n, m, mode, want;
  } cases[] = {
      // m 9: block 16, length 10, buffer $20-$29.
      {0x25, 12, 9, AGU_POST_INC_N, 0x27},   // $31 carries out of the block: $31 - 10
      {0x21, 10, 9, AGU_POST_INC_N, 0x21},   // $2B is past $29: $2B - 10
      {0x21, 16, 9, AGU_POST_INC_N, 0x31},   // a block's size: no carry in the low bits, next block
      {0x25, 12, 9, AGU_POST_DEC_N, 0x23},   // $19 borrows below the block: $19 + 10
      {0x25, 5, 9, AGU_POST_DEC_N, 0x20},    // no borrow: $20
      {0x100, 0x40, 0x3F, AGU_POST_INC_N, 0x140},  // a full buffer of 64: the next one
  };
  for (auto& t : cases) {
    agu a;
    a.set(1, t.r, t.n, t.m);
    EXPECT_EQ(a.step(field(t.mode, 1)), t.want) << std::hex << t.r << " n " << t.n << " m " << t.m;
  }
}

uint32_t random_mode(test_rng& g) {
  static const uint32_t modes[] = {0, 1, 2, 3, 4, 5, 7};
  return modes[g.below(7)];
}

TEST(SimAgu, LinearMatchesTheReference) {
  test_rng g(21);
  for (int i = 0; i < 100000; ++i) {
    uint32_t r = g.below(0x10000), n = g.below(0x10000), mode = random_mode(g);
    ASSERT_EQ(core_agu_calc(r, n, 0xFFFF, mode, g.below(2)), ref::agu_linear(r, ref::agu_step(mode, n)))
        << std::hex << r << " n " << n << " mode " << mode;
  }
}

TEST(SimAgu, ModuloMatchesTheReference) {
  test_rng g(22);
  for (int i = 0; i < 100000; ++i) {
    bool v1 = g.below(2);
    // m 1-$7FFF on every core, $8000-$BFFF only on the base core, $C000-$FFFE on both.
    uint32_t m;
    switch (g.below(4)) {
      case 0: m = 1 + g.below(0x3F); break;
      case 1: m = 1 + g.below(0x7FFF); break;
      case 2: m = 0xC000 + g.below(0x3FFF); break;
      default: m = v1 ? 0x8000 + g.below(0x4000) : 1 + g.below(0x7FFF); break;
    }
    uint32_t len = m + 1, block = ref::agu_block(m);
    uint32_t base = (g.below(0x10000) & ~(block - 1)) & 0xFFFF;
    if (base + len > 0x10000) base = 0;
    uint32_t r = base + g.below(len), mode = random_mode(g);
    // An offset below the length, either way (|step| < M).
    uint32_t mag = g.below(len), n = g.below(2) ? mag : (0x10000 - mag) & 0xFFFF;
    if (mag >= 0x8000) n = mag;  // keep the signed reading of n within reach
    int step = ref::agu_step(mode, n);
    if (step <= -int(len) || step >= int(len)) continue;
    ASSERT_EQ(core_agu_calc(r, n, m, mode, v1), ref::agu_modulo(r, step, m))
        << std::hex << "r " << r << " n " << n << " m " << m << " mode " << mode;
  }
}

TEST(SimAgu, MultipleWrapMatchesTheReference) {
  test_rng g(23);
  for (int i = 0; i < 100000; ++i) {
    uint32_t k = g.below(15), mask = (1u << k) - 1;  // m $8000-$BFFF
    uint32_t r = g.below(0x10000), n = g.below(0x10000), mode = random_mode(g);
    ASSERT_EQ(core_agu_calc(r, n, 0x8000 | mask, mode, false), ref::agu_multiwrap(r, ref::agu_step(mode, n), mask))
        << std::hex << r << " n " << n << " mask " << mask << " mode " << mode;
  }
}

TEST(SimAgu, ReverseCarryMatchesTheReference) {
  test_rng g(24);
  for (int i = 0; i < 100000; ++i) {
    uint32_t r = g.below(0x10000), n = g.below(4) ? 1u << g.below(16) : g.below(0x10000), mode = random_mode(g);
    ASSERT_EQ(core_agu_calc(r, n, 0, mode, g.below(2)), ref::agu_reverse(r, mode, n))
        << std::hex << r << " n " << n << " mode " << mode;
  }
}

// (Rn)+, (Rn)- and (Rn) folded for a mode known at the call
// (core_agu_calc_mode, the records' moves) against the general arithmetic
// at every r, in the buffer and outside it (where (Rn)'s latch is not r),
// and against the reference where r lies in the buffer; modifiers at the
// edges of their kinds and at random.
TEST(SimAgu, StepsByOneKnownAtTheCallMatchTheGeneralArithmetic) {
  const auto check = [](uint32_t r, uint32_t m, bool v1) {
    const uint32_t inc = core_agu_calc_mode<AGU_POST_INC>(r, 0x1234, m, v1);
    const uint32_t dec = core_agu_calc_mode<AGU_POST_DEC>(r, 0x1234, m, v1);
    ASSERT_EQ(inc, core_agu_calc(r, 0x1234, m, AGU_POST_INC, v1)) << std::hex << "r " << r << " m " << m << " v1 " << v1;
    ASSERT_EQ(dec, core_agu_calc(r, 0x1234, m, AGU_POST_DEC, v1)) << std::hex << "r " << r << " m " << m << " v1 " << v1;
    const uint32_t none = core_agu_calc_mode<AGU_NO_UPDATE>(r, 0x1234, m, v1);
    ASSERT_EQ(none, core_agu_calc(r, 0x1234, m, AGU_NO_UPDATE, v1)) << std::hex << "r " << r << " m " << m << " v1 " << v1;
    const bool modulo = m != 0 && m != 0xFFFF && (v1 || (m & 0xC000) != 0x8000);
    if (m == 0xFFFF) {
      ASSERT_EQ(inc, ref::agu_linear(r, 1));
      ASSERT_EQ(dec, ref::agu_linear(r, -1));
      ASSERT_EQ(none, r);
    } else if (modulo && (r & (ref::agu_block(m) - 1)) <= m && (r & ~(ref::agu_block(m) - 1)) + m < 0x10000) {
      ASSERT_EQ(inc, ref::agu_modulo(r, 1, m)) << std::hex << "r " << r << " m " << m;
      ASSERT_EQ(dec, ref::agu_modulo(r, -1, m)) << std::hex << "r " << r << " m " << m;
      ASSERT_EQ(none, ref::agu_modulo(r, 0, m)) << std::hex << "r " << r << " m " << m;
    }
  };
  // linear, reverse carry, modulo of 2, 7 and 8 words and at the block's
  // edges, multiple wrap (modulo on the base core), the high modulos
  for (uint32_t m : {0xFFFFu, 0u, 1u, 6u, 7u, 8u, 0x3Fu, 0x40u, 0x7FFFu, 0x8000u, 0x8007u, 0xBFFFu, 0xC000u, 0xFFFEu})
    for (bool v1 : {false, true})
      for (uint32_t r = 0; r < 0x10000; ++r) check(r, m, v1);
  test_rng g(25);
  for (int i = 0; i < 200000; ++i) check(g.below(0x10000), g.below(0x10000), g.below(2));
}

}  // namespace
}  // namespace DSP_NS
