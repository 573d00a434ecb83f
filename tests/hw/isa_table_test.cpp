// The encoding rows as data: every row reachable, none shadowed, the lookup
// view agreeing with the patterns, and the mnemonic table sorted and whole.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "isa/dis.h"
#include "isa/isa_tables.h"

using namespace hw;

namespace {
// The first row that takes a word, scanning the whole table.
int first_row(uint32_t w, bool ext) {
  for (int i = 0; i < ISA_ROW_COUNT; ++i) {
    const dis_class_row& r = dis_class_table[i];
    if ((w & r.mask) == r.value && (ext || r.restriction == 0)) return i;
  }
  return -1;
}
}  // namespace

TEST(IsaTable, RowsDescendAndEndWithTheCatchAll) {
  for (int i = 1; i < ISA_ROW_COUNT - 1; ++i)
    EXPECT_LT(dis_class_table[i].value, dis_class_table[i - 1].value) << "row " << i;
  EXPECT_EQ(dis_class_table[ISA_ROW_COUNT - 1].value, 0u);
  EXPECT_EQ(dis_class_table[ISA_ROW_COUNT - 1].mask, 0u);
  EXPECT_EQ(dis_class_table[ISA_ROW_COUNT - 1].cls, uint32_t(ISA_CLASS_NONE));
  std::set<uint32_t> classes;
  for (int i = 0; i < ISA_ROW_COUNT; ++i) classes.insert(dis_class_table[i].cls);
  EXPECT_EQ(classes.size(), size_t(ISA_CLASS_COUNT));
}

TEST(IsaTable, PatternsAreWholeAndClassesFollowTheRowNumbers) {
  for (int i = 0; i < ISA_ROW_COUNT; ++i) {
    const isa_row& r = isa_rows[i];
    int n = 0;
    for (const char* p = r.pattern; *p; ++p)
      if (*p != ' ') ++n;
    EXPECT_EQ(n, 24) << r.what;
    uint32_t expect = i <= 92 ? i : i == 93 ? 109 : i - 1;
    EXPECT_EQ(r.cls, expect) << r.what;
    // The extended-core forms are exactly these.
    bool ext = r.cls == 109 || r.cls == 93 || r.cls == 94 || r.cls == 102 || r.cls == 103;
    EXPECT_EQ(r.restriction, ext ? 4 : 0) << r.what;
    // Fixed and field bits never overlap.
    EXPECT_EQ(isa_pattern_bits(r.pattern, 'M') & isa_pattern_bits(r.pattern, 'F'), 0u);
  }
}

// Every row takes words of its own: the row's value with its fields at zero
// lands on that row for both lookups (no row is shadowed by an earlier one),
// and a word of the row that lands elsewhere lands on an earlier row (a row
// may leave part of its field space to the rows before it).
TEST(IsaTable, EveryRowReachableNoneShadowed) {
  for (int i = 0; i < ISA_ROW_COUNT; ++i) {
    const isa_row& r = isa_rows[i];
    uint32_t fields = isa_pattern_bits(r.pattern, 'F');
    uint32_t v = dis_class_table[i].value;
    uint32_t w0 = i == ISA_ROW_COUNT - 1 ? 0x000001 : v;  // no other row takes $000001
    EXPECT_EQ(first_row(w0, true), i) << r.what;
    EXPECT_EQ(dis_class_of_ext(w0), r.cls) << r.what;
    uint32_t base = r.restriction == 0 ? r.cls : uint32_t(ISA_CLASS_NONE);
    EXPECT_EQ(dis_class_of(w0), base) << r.what;
    int own = 0;
    for (uint32_t fill : {0xFFFFFFu, 0x5A5A5Au, 0xA5A5A5u, 0x0F0F0Fu, 0xF0F0F0u}) {
      uint32_t w = v | (fill & fields);
      if (i == ISA_ROW_COUNT - 1) continue;
      int hit = first_row(w, true);
      EXPECT_LE(hit, i) << r.what << " word " << std::hex << w;
      own += hit == i;
    }
    if (fields && i != ISA_ROW_COUNT - 1) {
      EXPECT_GT(own, 0) << r.what;
    }
  }
}

// The lookup (which starts its scan near the word) agrees with a full scan.
TEST(IsaTable, LookupAgreesWithFullScanOverAllWords) {
  for (uint32_t w = 0; w < 0x1000000; w += 7) {
    ASSERT_EQ(dis_class_of_ext(w), dis_class_table[first_row(w, true)].cls) << std::hex << w;
    ASSERT_EQ(dis_class_of(w), dis_class_table[first_row(w, false)].cls) << std::hex << w;
  }
}

TEST(IsaTable, SeparateCachesPerVariant) {
  EXPECT_EQ(dis_class_of(0x000008), 108u);
  EXPECT_EQ(dis_class_of_ext(0x000008), 103u);
  EXPECT_EQ(dis_class_of(0x000008), 108u);
  EXPECT_EQ(dis_legal_table[dis_class_of(0x000008)](0x000008), 2);
}

TEST(IsaTable, MnemonicTableSortedAndComplete) {
  for (int i = 1; i < ASM_MNEMONIC_COUNT; ++i)
    EXPECT_LT(std::strcmp(asm_mnemonic_table[i - 1].name, asm_mnemonic_table[i].name), 0);
  struct {
    const char* name;
    int cls, mc;
    uint32_t templ;
  } probes[] = {{"jeq", 14, 0, 0x0AA000}, {"jshs", 16, 0, 0x0B0000}, {"tneq", 38, 0, 0x022000},
                {"debuglo", 41, 0, 0x000308}, {"movep", 25, 0, 0x084000}, {"lea", 20, 0, 0x044010},
                {"macr", 42, 3, 0x83}, {"ori", 37, 0, 0xF8}, {"norm", 28, 0, 0x01D815}};
  for (auto& p : probes) {
    const asm_mnemonic* m = asm_find_mnemonic(p.name);
    ASSERT_NE(m, nullptr) << p.name;
    EXPECT_EQ(m->cls, p.cls) << p.name;
    EXPECT_EQ(m->move_cls, p.mc) << p.name;
    EXPECT_EQ(m->templ, p.templ) << p.name;
  }
  EXPECT_EQ(asm_find_mnemonic("jxx"), nullptr);
  EXPECT_EQ(asm_find_mnemonic("MOVE"), nullptr);  // the caller lowers the case
}

TEST(IsaTable, OperationByte) {
  struct {
    uint32_t byte;
    const char* mn;
    const char* s1;
    const char* d;
    uint8_t attr;
  } cases[] = {
      {0x00, "move", nullptr, "a", 0},          {0x01, "tfr", "b", "a", ALU_WRITES},
      {0x09, "tfr", "a", "b", ALU_WRITES},      {0x10, "add", "b", "a", ALU_WRITES},
      {0x21, "adc", "x", "a", ALU_WRITES},      {0x46, "and", "x0", "a", ALU_WRITES | ALU_LOGIC},
      {0x5D, "cmp", "y0", "b", 0},              {0x17, "not", nullptr, "a", ALU_WRITES | ALU_LOGIC},
      {0x03, "tst", nullptr, "a", 0},           {0xFC, "mpy", "-y1", "b", ALU_WRITES},
  };
  for (auto& c : cases) {
    isa_alu_decoded a = isa_alu_decode(c.byte);
    EXPECT_STREQ(a.mnemonic, c.mn) << c.byte;
    if (c.s1) {
      EXPECT_STREQ(a.s1, c.s1) << c.byte;
    }
    EXPECT_STREQ(a.d, c.d) << c.byte;
    EXPECT_EQ(a.attr, c.attr) << c.byte;
  }
  for (uint32_t b : {0x08u, 0x04u, 0x0Cu, 0x15u, 0x1Du}) EXPECT_EQ(isa_alu_decode(b).shape, ALU_UNDEF);
}
