// Register value texts in every radix, floating text, the disassembly line,
// the register walk and the range maps, on a defined 81022.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <vector>
#include <cstring>

#include "core/fmt.h"
#include "base/rmap.h"
#include "base/session.h"
#include "hw/board_ready.h"
#include "model/access.h"
#include "model/device.h"
#include "model/regs.h"
#include "zelt/emu_board.h"
#include "process_reset.h"
#include "base/text.h"
#include "base/dsp_value.h"
#include "core/dev_life.h"

namespace hw {
namespace {

// Checks the texts made for registers, floating values and disassembly, and the range maps. The
// fixture defines device 0 as an 81022 on the emulated board; register tests write a value with
// set_reg and compare what value returns, and disassembly tests poke words into a memory space
// before asking for the line. Tests of plain text functions and of rmap need no device and use
// TEST directly. SetUp must define the device before selecting it, and TearDown releases the
// board's devices.
class FmtDevice : public ::testing::Test {
 protected:
  plat::clock_source clk{0};
  void SetUp() override {
    process_reset();
    board_test::emu_ready(&clk);
    dev_init_types();
    if (!ses_shared_ring) ses_shared_ring = ses_ring_create();
    cur_device = 0;
    ASSERT_EQ(dev_define(0, "81022"), 1);
    dev_select(0);
  }
  void TearDown() override {
    board_test::devices_release();
  }
  // Words go lowest part first: for the accumulator w0 is the low 24 bits, w1 the next 24 and w2
  // the 8-bit extension.
  void set_reg(const char* name, uint32_t w0, uint32_t w1 = 0, uint32_t w2 = 0) {
    int g, r;
    ASSERT_EQ(dev_reg_find(0, name, &g, &r), 1) << name;
    uint32_t w[3] = {w0, w1, w2};
    ASSERT_EQ(dev_reg_write(0, g, r, w), 1) << name;
  }
  std::string value(const char* name, int radix) {
    int g, r;
    EXPECT_EQ(dev_reg_find(0, name, &g, &r), 1) << name;
    char text[64];
    EXPECT_EQ(fmt_register_value(g, r, radix, text, sizeof text), 1);
    return text;
  }
  void poke(int space, uint32_t address, uint32_t word) {
    ASSERT_EQ(tgt_write_word(0, space, address, &word), 1);
  }
  std::string disasm(int space, uint32_t address, int* n) {
    char text[256];
    *n = fmt_disasm_line(space, address, text, sizeof text, 0);
    return text;
  }
};

TEST_F(FmtDevice, RegisterTextsInEveryRadix) {
  set_reg("y0", 0xffffff);
  set_reg("y1", 0x400000);
  set_reg("a", 0x123456, 0xabcdef, 0xff);
  set_reg("x", 0x000001, 0x400000);
  set_reg("sp", 0x3f);
  set_reg("pc", 0x1234);
  set_reg("r3", 0xfffe);
  // Fractions divide by the weight of the register's sign bit: $400000 / 2^23 = 0.5, sp 63 / 128 =
  // 0.492, and x is 0.5 + 2^-47, about 0.500000000000007. Decimal takes the sign from the
  // register's own width, so $fffe in the 16-bit r3 is -2.
  struct {
    const char* reg;
    int radix;
    const char* text;
  } cases[] = {
      {"y0", RADIX_UNS, "16777215"},  // unsigned of a 24-bit word
      {"y0", RADIX_DEC, "-00001"},    // sign-extended from the 24-bit class
      {"y0", RADIX_HEX, "$ffffff"},
      {"y0", RADIX_BIN, "$ffffff"},   // binary shows as hexadecimal
      {"y0", RADIX_FRAC, "-0.0000001"},
      {"y1", RADIX_FRAC, " 0.5000000"},
      {"y1", RADIX_DEC, "4194304"},
      // Three parts: two extension digits and six per word.
      {"a", RADIX_HEX, "$ffabcdef123456"},
      {"x", RADIX_HEX, "$400000000001"},
      {"x", RADIX_FRAC, " 0.500000000000007"},
      {"sp", RADIX_HEX, "$3f"},
      {"sp", RADIX_DEC, "063"},
      {"sp", RADIX_FRAC, " 0.492"},
      {"pc", RADIX_HEX, "$1234"},
      {"pc", RADIX_UNS, "04660"},
      {"r3", RADIX_DEC, "-0002"},
      {"r3", RADIX_UNS, "65534"},
  };
  for (const auto& c : cases) EXPECT_EQ(value(c.reg, c.radix), c.text) << c.reg << " radix " << c.radix;
  // The accumulator in decimal: unsigned, quotient and nine-digit remainder.
  std::string dec = value("a", RADIX_DEC);
  // The 56-bit value is just under 2^56, about 7.2e16, which takes 17 digits; read as signed it
  // would be shorter.
  EXPECT_EQ(dec.size(), 17u) << dec;
}

// The precision in the format is the whole length, exponent included: twelve characters leave
// 1.234567 before e+01, and a minus sign costs one more digit. Inf and NaN come without padding.
TEST(FmtFloat, TextIsCutToThePrecision) {
  struct {
    const char* format;
    double d;
    const char* text;
  } cases[] = {
      {"%12.12s", 12.3456789, "1.234567e+01"},   // digits dropped, not rounded
      {"%12.12s", -12.3456789, "-1.23456e+01"},
      {"%14.14s", 0.5, "5.00000000e-01"},
      {"%25.25s", 0.0, "0.0000000000000000000e+00"},
      {"%25.25s", -0.0, "-0.000000000000000000e+00"},
      {"%22.22s", 1e100, "1.000000000000000e+100"},
      {"%12.12s", INFINITY, "Inf"},
      {"%12.12s", -INFINITY, "-Inf"},
      {"%12.12s", NAN, "NaN"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(fmt_float_text(c.format, c.d), c.text) << c.format << " " << c.d;
  }
  EXPECT_EQ(strlen(fmt_float_text("%22.22s", 3.0)), 22u);
}

TEST_F(FmtDevice, DisassemblyLines) {
  poke(SP_P, 0, 0x0af080);
  poke(SP_P, 1, 0x1234);
  poke(SP_P, 2, 0x0c0123);
  int n;
  EXPECT_EQ(disasm(SP_P, 0, &n), "p:$0000 0af080 001234 = jmp >$1234");
  // The count is the words the instruction used: the long jmp takes its target from the next word,
  // the short one holds $123 in its own word.
  EXPECT_EQ(n, 2);
  EXPECT_EQ(disasm(SP_P, 2, &n), "p:$0002 0c0123        = jmp <$123");
  EXPECT_EQ(n, 1);
  EXPECT_EQ(disasm(SP_P, 3, &n), "p:$0003 000000        = nop");
  EXPECT_EQ(n, 1);
  // The look-ahead past the block's end wraps to its start.
  poke(SP_Y, 0xffff, 0x0af080);
  poke(SP_Y, 0, 0x000042);
  EXPECT_EQ(disasm(SP_Y, 0xffff, &n), "y:$ffff 0af080 000042 = jmp >$42");
  EXPECT_EQ(n, 2);
}

// The board's memory reads of one disassembly line: (command, address, count).
std::vector<std::array<uint32_t, 3>> reads_of_line(int space, uint32_t address) {
  zelt::emu_trace_clear();
  char text[256];
  EXPECT_GT(fmt_disasm_line(space, address, text, sizeof text, 0), 0);
  std::vector<std::array<uint32_t, 3>> r;
  for (int i = 0; i < zelt::emu_trace_count(); i++) {
    const zelt::emu_frame* f = zelt::emu_trace_at(i);
    if (f->cmd >= 18 && f->cmd <= 22) r.push_back({uint32_t(f->cmd), f->address, f->count});
  }
  return r;
}

TEST_F(FmtDevice, FourWordsInARowComeInOneTransfer) {
  using reads = std::vector<std::array<uint32_t, 3>>;
  EXPECT_EQ(reads_of_line(SP_P, 0x10), (reads{{18, 0x10, 4}}));
  // across the block's end the look-ahead wraps: word by word
  EXPECT_EQ(reads_of_line(SP_X, 0xfffe), (reads{{20, 0xfffe, 1}, {20, 0xffff, 1}, {20, 0, 1}, {20, 1, 1}}));
}

// digits is a least width: 0xffffffff with digits 1 still gives all eight f's. The returned
// pointer must stand on the terminating zero, so a caller can go on writing there.
TEST(FmtText, HexDecimalAndAppendAsThePrintfForms) {
  const uint32_t values[] = {0, 1, 0xf, 0x10, 0x1234, 0xffff, 0x10000, 0xabcdef, 0x7fffffff, 0xffffffff};
  for (uint32_t v : values)
    for (int digits = 1; digits <= 8; digits++) {
      char want[32], got[32];
      snprintf(want, sizeof want, "%0*lx", digits, static_cast<unsigned long>(v));
      char* end = fmt_hex(got, v, digits);
      EXPECT_STREQ(got, want);
      EXPECT_EQ(size_t(end - got), strlen(want));
      snprintf(want, sizeof want, "%0*lu", digits, static_cast<unsigned long>(v));
      end = fmt_udec(got, v, digits);
      EXPECT_STREQ(got, want);
      EXPECT_EQ(size_t(end - got), strlen(want));
    }
  const int32_t ints[] = {0, 7, -7, 10, 31, -2147483647 - 1, 2147483647};
  for (int32_t v : ints) {
    char want[32], got[32];
    snprintf(want, sizeof want, "%d", v);
    EXPECT_STREQ((fmt_dec(got, v), got), want);
    snprintf(want, sizeof want, "%d>", v);
    EXPECT_STREQ((fmt_prompt(got, v), got), want);
  }
  // appending stops at the buffer's end, as snprintf would cut it
  char text[8] = "ab";
  size_t len = 2;
  // Two characters are in and one place is kept for the terminator, so five of the eight fit and
  // len stops at 7.
  fmt_append(text, sizeof text, &len, "cdefghij");
  EXPECT_STREQ(text, "abcdefg");
  EXPECT_EQ(len, 7u);
  fmt_append(text, sizeof text, &len, "x");
  EXPECT_STREQ(text, "abcdefg");
}

TEST(FmtText, LowerCaseAsTheLibraryGivesIt) {
  for (int c = 0; c < 256; c++) EXPECT_EQ(dev_lower(c), std::tolower(c)) << c;
  // Where char is signed this is -60, which has to be read as 196; std::tolower itself is only
  // defined for unsigned char values and EOF.
  EXPECT_EQ(dev_lower(char(0xc4)), std::tolower(0xc4));  // a negative char
}

// From the first row of group 0, one step back lands on the last row of the last group, and a step
// forward undoes it. Both walkers take the row before the group.
TEST_F(FmtDevice, RegisterWalkWrapsAcrossGroups) {
  int g = 0, r = 0;
  reg_prev(&r, &g);
  EXPECT_EQ(g, cur_type->group_count - 1);
  EXPECT_EQ(r, cur_type->groups[g].desc->row_count - 1);
  reg_next(&r, &g);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(r, 0);
  g = 0;
  r = cur_type->groups[0].desc->row_count - 1;
  reg_next(&r, &g);
  EXPECT_EQ(g, 1);
  EXPECT_EQ(r, 0);
}

TEST(FmtTrim, CutsTrailingBlanks) {
  char a[] = "x:$0000=   ";
  EXPECT_NE(fmt_trim_line(a), 0);
  EXPECT_STREQ(a, "x:$0000=");
  char b[] = "x   ";
  // Both texts lose their blanks, yet only the first gives nonzero, so the result does not tell
  // whether something was cut.
  EXPECT_EQ(fmt_trim_line(b), 0);
  EXPECT_STREQ(b, "x");
}

// The nodes of a map as "value:first-last" joined with blanks.
std::string nodes(const rmap_node* m) {
  std::string s;
  char piece[48];
  for (; m; m = m->next) {
    snprintf(piece, sizeof piece, "%s%u:%x-%x", s.empty() ? "" : " ", m->value, m->first, m->last);
    s += piece;
  }
  return s;
}

TEST(Rmap, SetSplitsMergesAndWraps) {
  rmap_node* m = nullptr;
  EXPECT_EQ(rmap_get(m, 5), 0u);
  // The first set also fills the rest of 0 to 0xffff with value 0, so the nodes cover the range
  // without gaps.
  rmap_set(&m, 10, 20, 0xffff, 1);
  EXPECT_EQ(nodes(m), "0:0-9 1:a-14 0:15-ffff");
  rmap_set(&m, 15, 30, 0xffff, 1);
  EXPECT_EQ(nodes(m), "0:0-9 1:a-1e 0:1f-ffff");
  // A range reaching over several nodes swallows them.
  rmap_set(&m, 0x40, 0x50, 0xffff, 2);
  // 5 to 0x48 shortens the first node to 0-4, swallows the 1 node and the gap after it, and leaves
  // 49-50 of the 2 node.
  rmap_set(&m, 5, 0x48, 0xffff, 3);
  EXPECT_EQ(nodes(m), "0:0-4 3:5-48 2:49-50 0:51-ffff");
  // Equal neighbours on both sides merge.
  rmap_set(&m, 0x49, 0x50, 0xffff, 3);
  rmap_set(&m, 0, 4, 0xffff, 3);
  EXPECT_EQ(nodes(m), "3:0-50 0:51-ffff");
  EXPECT_EQ(rmap_get(m, 0x50), 3u);
  EXPECT_EQ(rmap_get(m, 0x51), 0u);
  // Resetting the whole range leaves one node.
  rmap_set(&m, 0, 0xffffffff, 0xffffffff, 0);
  EXPECT_EQ(nodes(m), "0:0-ffffffff");
  rmap_free(&m);
  EXPECT_EQ(m, nullptr);

  // With first above last the range runs round the limit: 20 to 0xff and then 0 to 10.
  rmap_set(&m, 20, 10, 0xff, 1);
  EXPECT_EQ(nodes(m), "1:0-a 0:b-13 1:14-ff");
  rmap_free(&m);
}

}  // namespace
}  // namespace hw
