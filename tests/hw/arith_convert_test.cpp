// Conversions between target words and doubles: saturation at each width,
// ties to even, truncation where the words take the fraction, and the IEEE
// forms of the floating-point core; the long decimal split.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/arith.h"
#include "core/expr.h"
#include "process_reset.h"

using namespace hw;

namespace {

// Drives the conversions in both directions from tables: a double goes through expr_to_word and
// its three words are compared, or words go through expr_to_double and the double is compared
// exactly. A row brings its own mode and width flags, and the mode travels as an argument.
// Fixtures reset the process before each row, and the row's source line becomes its test name, so
// a failure points into the table. The plain tests at the end call the single, extended and
// decimal-split helpers directly.
constexpr uint32_t M24 = 0x04000008, M16 = 0x10000000, M24E4 = 0x05000008, M32 = 0, MFC = 0x80;
constexpr uint32_t MSPLIT = 0x10001000;   // 16-bit words with the 8 + 16 + 16 split
constexpr uint32_t W1 = DV_W1, W2 = DV_W2, W3 = DV_W3;
// One unit of a 24-bit word with 23 fraction bits. Multiples such as 2.5 * LSB24 are exact
// doubles, so the tie rows are real ties. It has to stand above the tables, which read it while
// they are initialized in file order.
const double LSB24 = std::ldexp(1.0, -23);

struct to_word_case {
  int line;
  uint32_t mode;
  uint32_t flags;   // word count and width class of the target
  double d;
  // All three are compared even for a one-word target, because a negative value also fills the
  // words above it: -1.0 gives 0x800000, 0xFFFFFF, 0xFF.
  uint32_t lo, mid, hi;
};

// One word rounds, several words truncate: 2.5 units become 2 in a single word, while 1.9 units of
// 2^-47 become 1 in two words. In three words 255.5 * 2^23 is 0x7FC00000, hence 0x7F above
// 0xC00000. The extended rows show an explicit leading one in the middle word and an exponent
// biased by 1023 in the high one, so -2.0 has 0x400 there plus the sign in bit 31.
const to_word_case to_word_cases[] = {
    // One 24-bit word: saturation at -1 and 1, ties to the even neighbour.
    {__LINE__, M24, W1, 0.5, 0x400000, 0, 0},
    {__LINE__, M24, W1, -1.0, 0x800000, 0xFFFFFF, 0xFF},
    {__LINE__, M24, W1, -7.0, 0x800000, 0xFFFFFF, 0xFF},
    {__LINE__, M24, W1, 1.0, 0x7FFFFF, 0, 0},
    {__LINE__, M24, W1, 1e30, 0x7FFFFF, 0, 0},
    {__LINE__, M24, W1, 1.0 - LSB24 / 2, 0x7FFFFF, 0, 0},   // rounds up to 2^23, held at the top
    {__LINE__, M24, W1, 1.5 * LSB24, 2, 0, 0},
    {__LINE__, M24, W1, 2.5 * LSB24, 2, 0, 0},
    {__LINE__, M24, W1, 2.5000001 * LSB24, 3, 0, 0},
    {__LINE__, M24, W1, -1.5 * LSB24, 0xFFFFFE, 0xFFFFFF, 0xFF},
    {__LINE__, M24, W1, -2.5 * LSB24, 0xFFFFFE, 0xFFFFFF, 0xFF},
    {__LINE__, M24, W1, -0.4 * LSB24, 0, 0, 0},
    {__LINE__, M24, W1, std::nan(""), 0, 0, 0},
    // Width classes choose the fraction width.
    {__LINE__, M24, W1 | VF_CLASS16, 0.5, 0x4000, 0, 0},
    {__LINE__, M24, W1 | VF_CLASS8, -1.0, 0x80, 0xFF, 0xFF},
    {__LINE__, M24, W1 | VF_CLASS4, 0.9, 0x7, 0, 0},
    {__LINE__, M24, W1 | VF_CLASS32, 0.5, 0x40000000, 0, 0},
    {__LINE__, M16, W1, 0.5, 0x4000, 0, 0},
    {__LINE__, M16, W1, -1.0, 0x8000, 0xFFFF, 0xFF},
    // Two words: 47 fraction bits, truncated; a negative middle word fills
    // the extension.
    {__LINE__, M24, W2, 0.5, 0, 0x400000, 0},
    {__LINE__, M24, W2, -1.0, 0, 0x800000, 0xFF},
    {__LINE__, M24, W2, 1.0, 0xFFFFFF, 0x7FFFFF, 0},
    {__LINE__, M24, W2, std::ldexp(1.0, -47), 1, 0, 0},
    {__LINE__, M24, W2, std::ldexp(1.9, -47), 1, 0, 0},
    {__LINE__, M24, W2, -std::ldexp(1.0, -47), 0xFFFFFF, 0xFFFFFF, 0xFF},
    {__LINE__, M16, W2, -0.5, 0, 0xC000, 0xFF},
    {__LINE__, MSPLIT, W2, 0.5, 0, 0x40, 0},
    {__LINE__, MSPLIT, W2, 1.0, 0xFFFFFF, 0x7F, 0},
    {__LINE__, MSPLIT, W2, -1.0, 0, 0x80, 0},
    // Three words: an accumulator of 8 + 48 bits, saturating at +-256.
    {__LINE__, M24, W3, 0.5, 0, 0x400000, 0},
    {__LINE__, M24, W3, -1.0, 0, 0x800000, 0xFF},
    {__LINE__, M24, W3, 1.5, 0, 0xC00000, 0},
    {__LINE__, M24, W3, 300.0, 0xFFFFFF, 0xFFFFFF, 0x7F},
    {__LINE__, M24, W3, 256.0, 0xFFFFFF, 0xFFFFFF, 0x7F},
    {__LINE__, M24, W3, -256.0, 0, 0, 0x80},
    {__LINE__, M24, W3, -1e300, 0, 0, 0x80},
    {__LINE__, M24, W3, 255.5, 0, 0xC00000, 0x7F},
    {__LINE__, M24, W3, std::ldexp(0.75, -47), 0, 0, 0},
    {__LINE__, M24E4, W3, 20.0, 0xFFFFFF, 0xFFFFFF, 0x7},
    {__LINE__, M24E4, W3, -16.0, 0, 0, 0x8},
    {__LINE__, M16, W3, -0.5, 0, 0xC000, 0xFF},
    {__LINE__, MSPLIT, W3, 0.5, 0, 0x40, 0},
    {__LINE__, MSPLIT, W3, -256.0, 0, 0x8000, 0},
    // Floating core: single, double and extended patterns.
    {__LINE__, MFC, W1, 1.0, 0x3F800000, 0, 0},
    {__LINE__, MFC, W1, 1.0 + std::ldexp(1.0, -24), 0x3F800000, 0, 0},
    {__LINE__, MFC, W1, 1.0 + 3 * std::ldexp(1.0, -24), 0x3F800002, 0, 0},
    {__LINE__, MFC, W1, 3.4028235677973366e38, 0x7F800000, 0, 0},   // rounds past the largest single
    {__LINE__, MFC, W1, -1e39, 0xFF800000, 0, 0},
    {__LINE__, MFC, W1, std::ldexp(1.0, -126), 0x00800000, 0, 0},
    {__LINE__, MFC, W1, std::ldexp(1.0, -130), 0x00080000, 0, 0},
    {__LINE__, MFC, W1, std::ldexp(1.99, -149), 0x00000001, 0, 0},   // denormals truncate
    {__LINE__, MFC, W1, -std::ldexp(1.0, -150), 0x80000000, 0, 0},
    {__LINE__, MFC, W1, INFINITY, 0x7F800000, 0, 0},
    {__LINE__, MFC, W2, 1.0, 0, 0x3FF00000, 0},
    {__LINE__, MFC, W2, -2.0, 0, 0xC0000000, 0},
    {__LINE__, MFC, W3, 1.5, 0, 0xC0000000, 0x3FF},
    {__LINE__, MFC, W3, -2.0, 0, 0x80000000, 0x80000400},
    {__LINE__, MFC, W3, 0.0, 0, 0, 0},
    {__LINE__, MFC, W3, std::ldexp(1.0, -1074), 0x800, 0, 0x20000000},   // denormal mark, no leading one
};

class arith_to_word : public ::testing::TestWithParam<to_word_case> {
  void SetUp() override { process_reset(); }
};

TEST_P(arith_to_word, table) {
  const to_word_case& c = GetParam();
  dsp_value v{};
  // Both kinds are set at once: the double is the input, and the integer flag goes with the words
  // that are to be filled from it.
  v.flags = c.flags | DV_FLOAT | DV_INT;
  v.fval = c.d;
  // A pattern that no row expects, so a word the conversion fails to write shows up. Starting from
  // zero would hide that in the many rows that want 0.
  v.lo = v.mid = v.hi = 0x5A5A5A;
  expr_to_word(c.mode, &v);
  EXPECT_EQ(v.lo, c.lo);
  EXPECT_EQ(v.mid, c.mid);
  EXPECT_EQ(v.hi, c.hi);
  EXPECT_TRUE(v.flags & DV_FLOAT);   // the value stays floating, with its words filled
}

INSTANTIATE_TEST_SUITE_P(edges, arith_to_word, ::testing::ValuesIn(to_word_cases),
                         [](const ::testing::TestParamInfo<to_word_case>& i) {
                           // Test names have to be unique within the suite, so two rows must not
                           // share a source line.
                           return "line" + std::to_string(i.param.line);
                         });

struct to_double_case {
  int line;
  uint32_t mode;
  uint32_t flags;
  uint32_t lo, mid, hi;
  // Compared without tolerance; the values in the table are exactly representable as doubles.
  double want;
};

// The sign comes from the top bit of the highest word in use, not from the words above: 0x800000
// as one word is -1.0 although mid and hi are 0. With three words the extension counts, so 0xFF
// above 0xC00000 is -0x400000 / 2^23 = -0.5. The last row holds the exponent 0x7F, biased by 127,
// where the row before it has 0x3FF for the same 1.5.
const to_double_case to_double_cases[] = {
    {__LINE__, M24, W1, 0x400000, 0, 0, 0.5},
    {__LINE__, M24, W1, 0x800000, 0, 0, -1.0},
    {__LINE__, M24, W1, 0x7FFFFF, 0, 0, 1.0 - LSB24},
    {__LINE__, M24, W1, 0x10, 0, 0, std::ldexp(1.0, -19)},
    {__LINE__, M24, W1 | VF_CLASS16, 0xC000, 0, 0, -0.5},
    {__LINE__, M24, W1 | VF_CLASS8, 0x80, 0, 0, -1.0},
    {__LINE__, M24, W1 | VF_CLASS32, 0x80000000, 0, 0, -1.0},
    {__LINE__, M16, W1, 0x8000, 0, 0, -1.0},
    {__LINE__, M24, W2, 0, 0x800000, 0, -1.0},
    {__LINE__, M24, W2, 1, 0, 0, std::ldexp(1.0, -47)},
    {__LINE__, M24, W2, 0xFFFFFF, 0xFFFFFF, 0, -std::ldexp(1.0, -47)},
    {__LINE__, MSPLIT, W2, 0, 0x40, 0, 0.5},
    {__LINE__, M24, W3, 0, 0, 0x80, -256.0},
    {__LINE__, M24, W3, 0xFFFFFF, 0xFFFFFF, 0x7F, 256.0 - std::ldexp(1.0, -47)},
    {__LINE__, M24, W3, 0, 0xC00000, 0xFF, -0.5},
    {__LINE__, M24E4, W3, 0, 0, 0x8, -16.0},
    {__LINE__, M16, W3, 0, 0, 0x80, -256.0},
    {__LINE__, MSPLIT, W3, 0, 0x8000, 0, -256.0},
    {__LINE__, MFC, W1, 0x3F800000, 0, 0, 1.0},
    {__LINE__, MFC, W1, 0x00000001, 0, 0, std::ldexp(1.0, -149)},
    {__LINE__, MFC, W2, 0, 0xC0000000, 0, -2.0},
    {__LINE__, MFC, W3, 0, 0xC0000000, 0x3FF, 1.5},
    {__LINE__, MFC, W3, 0, 0xC0000000 & 0xFFFFFF00, 0x40000000 | 0x7F, 1.5},   // single mark
};

class arith_to_double : public ::testing::TestWithParam<to_double_case> {
  void SetUp() override { process_reset(); }
};

TEST_P(arith_to_double, table) {
  const to_double_case& c = GetParam();
  dsp_value v{};
  v.flags = c.flags | DV_INT;
  v.lo = c.lo, v.mid = c.mid, v.hi = c.hi;
  EXPECT_EQ(expr_to_double(c.mode, &v), c.want);
  // The result is also left in fval, so the return value and the stored one must agree.
  EXPECT_EQ(v.fval, c.want);
}

INSTANTIATE_TEST_SUITE_P(edges, arith_to_double, ::testing::ValuesIn(to_double_cases),
                         [](const ::testing::TestParamInfo<to_double_case>& i) {
                           return "line" + std::to_string(i.param.line);
                         });

// Plain equality cannot check these: -0.0 equals 0.0 and a NaN equals nothing, so the class or the
// bits are tested instead.
TEST(arith_convert, single_keeps_signs_infinities_and_nans) {
  EXPECT_TRUE(std::signbit(expr_single_to_double(0x80000000)));
  EXPECT_TRUE(std::isinf(expr_single_to_double(0xFF800000)));
  EXPECT_TRUE(std::isnan(expr_single_to_double(0x7FC00000)));
  // The mask keeps the exponent and the quiet bit, so the sign and the rest of the payload are
  // left open.
  EXPECT_EQ(expr_double_to_single(std::nan("")) & 0x7FC00000u, 0x7FC00000u);
  EXPECT_EQ(expr_double_to_single(-0.0), 0x80000000u);
}

TEST(arith_convert, extended_round_trip) {
  // 2^-1030 lies below the smallest normal double, 2^-1022, so it takes the denormal form on the
  // way there and back.
  for (double d : {1.5, -3.25e-5, 123456789.125, std::ldexp(1.0, -1030), -0.0}) {
    dsp_value v{};
    expr_double_to_ext_float(d, &v);
    double back = expr_ext_float_to_double(&v);
    EXPECT_EQ(back, d);
    // Needed for -0.0, which would pass the comparison above even with its sign lost.
    EXPECT_EQ(std::signbit(back), std::signbit(d));
  }
}

// The split is by 10^9: out[0] gets the low nine digits, out[1] what is left. 72057594037927935
// becomes 72057594 and 037927935, so the low part loses its leading zero as a number and has to be
// padded to nine digits when both parts are printed.
TEST(arith_convert, decimal_split) {
  uint32_t out[2];
  const uint32_t all56[3] = {0xFFFFFF, 0xFFFFFF, 0xFF};   // 2^56 - 1 = 72057594037927935
  expr_split_decimal3(M24, all56, out);
  EXPECT_EQ(out[1], 72057594u);
  EXPECT_EQ(out[0], 37927935u);
  const uint32_t all40[3] = {0xFFFF, 0xFFFF, 0xFF};   // 2^40 - 1 = 1099511627775
  // The mode sets the weight of the words: here the middle one counts 2^16 and the high one 2^32,
  // which makes 40 bits in total.
  expr_split_decimal3(M16, all40, out);
  EXPECT_EQ(out[1], 1099u);
  EXPECT_EQ(out[0], 511627775u);
  const uint32_t all48[2] = {0xFFFFFF, 0xFFFFFF};   // 2^48 - 1 = 281474976710655
  expr_split_decimal2(M24, all48, out);
  EXPECT_EQ(out[1], 281474u);
  EXPECT_EQ(out[0], 976710655u);
  const uint32_t two32[2] = {0, 1};   // two 32-bit words: 2^32
  // The width class overrides the 24-bit mode. Without it the middle word would weigh 2^24 and the
  // value would be 16777216.
  expr_split_decimal2(M24, two32, out, VF_CLASS32);
  EXPECT_EQ(out[1], 4u);
  EXPECT_EQ(out[0], 294967296u);
  // The largest value that still leaves out[1] at 0, cut into 24-bit words: 999999999 is
  // 0x3B9AC9FF, so 0x9AC9FF and 0x3B.
  const uint32_t small[3] = {999999999 & 0xFFFFFF, 999999999 >> 24, 0};
  expr_split_decimal3(M24, small, out);
  EXPECT_EQ(out[1], 0u);
  EXPECT_EQ(out[0], 999999999u);
  // On the floating core the low word alone is returned, undivided, and the upper part is 0.
  expr_split_decimal3(MFC, all56, out);
  EXPECT_EQ(out[0], 0xFFFFFFu);
  EXPECT_EQ(out[1], 0u);
  (void)M32;
}

}  // namespace
