// The decode attribute tables: checked against the instruction-set table (the
// class patterns, every class with its move selector, every answer a record
// that exists, every record reached by some legal opcode), the selectors'
// formulas on hand-worked opcodes, the legality mapping on both cores and the
// memo.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "isa/isa_tables.h"
#include "model/devtype.h"
#include "sim/core/dec_legal.h"
#include "sim/core/dec_tables.h"

using namespace sim;

namespace {

uint32_t model_bits(const char* name) {
  for (int i = 0; dev_models_sim[i]; ++i)
    if (std::strcmp(dev_models_sim[i]->name, name) == 0) return dev_models_sim[i]->model_bits;
  ADD_FAILURE() << "no model " << name;
  return 0;
}
const uint32_t M81000 = model_bits("81000");
const uint32_t M81011 = model_bits("81011");
const uint32_t M81022 = model_bits("81022");
const uint32_t M81055 = model_bits("81055");

// The class table of the decode attributes, pattern column: class, value,
// mask, restricted to the extended core.
struct class_pattern {
  uint32_t cls, value, mask;
  bool restricted;
};
const class_pattern patterns[] = {
    {0, 0x800000, 0x800000, 0},   {1, 0x704000, 0xF04000, 0},   {3, 0x604000, 0xF04000, 0},
    {2, 0x700000, 0xF04000, 0},   {4, 0x600000, 0xF04000, 0},   {5, 0x504000, 0xF04000, 0},
    {7, 0x444000, 0xF44000, 0},   {6, 0x500000, 0xF04000, 0},   {8, 0x440000, 0xF44000, 0},
    {9, 0x404000, 0xF44000, 0},   {10, 0x400000, 0xF44000, 0},  {11, 0x380000, 0xF80000, 0},
    {12, 0x300000, 0xF80000, 0},  {13, 0x280000, 0xF80000, 0},  {14, 0x240000, 0xFC0000, 0},
    {15, 0x220000, 0xFE0000, 0},  {16, 0x210000, 0xFD0000, 0},  {17, 0x208000, 0xFC8000, 0},
    {18, 0x204000, 0xFFE000, 0},  {19, 0x200000, 0xFFC000, 0},  {20, 0x104000, 0xF04000, 0},
    {21, 0x100000, 0xF04000, 0},  {22, 0x0F0000, 0xFF0000, 0},  {23, 0x0E0000, 0xFF0000, 0},
    {24, 0x0D0000, 0xFF0000, 0},  {25, 0x0C0000, 0xFF0000, 0},  {26, 0x0BC0A0, 0xFFC0A0, 0},
    {44, 0x0AC0A0, 0xFFC0A0, 0},  {27, 0x0BC080, 0xFFC0A0, 0},  {45, 0x0AC080, 0xFFC0A0, 0},
    {28, 0x0BC060, 0xFFC0E0, 0},  {29, 0x0BC040, 0xFFC0E0, 0},  {46, 0x0AC060, 0xFFC0E0, 0},
    {47, 0x0AC040, 0xFFC0E0, 0},  {30, 0x0BC020, 0xFFC0E0, 0},  {31, 0x0BC000, 0xFFC0E0, 0},
    {48, 0x0AC020, 0xFFC0E0, 0},  {49, 0x0AC000, 0xFFC0E0, 0},  {32, 0x0B80A0, 0xFFC0A0, 0},
    {33, 0x0B8080, 0xFFC0A0, 0},  {50, 0x0A80A0, 0xFFC0A0, 0},  {51, 0x0A8080, 0xFFC0A0, 0},
    {34, 0x0B8020, 0xFFC0A0, 0},  {35, 0x0B8000, 0xFFC0A0, 0},  {52, 0x0A8020, 0xFFC0A0, 0},
    {53, 0x0A8000, 0xFFC0A0, 0},  {36, 0x0B40A0, 0xFFC0A0, 0},  {37, 0x0B4080, 0xFFC0A0, 0},
    {54, 0x0A40A0, 0xFFC0A0, 0},  {55, 0x0A4080, 0xFFC0A0, 0},  {38, 0x0B4020, 0xFFC0A0, 0},
    {39, 0x0B4000, 0xFFC0A0, 0},  {56, 0x0A4020, 0xFFC0A0, 0},  {57, 0x0A4000, 0xFFC0A0, 0},
    {40, 0x0B00A0, 0xFFC0A0, 0},  {41, 0x0B0080, 0xFFC0A0, 0},  {58, 0x0A00A0, 0xFFC0A0, 0},
    {59, 0x0A0080, 0xFFC0A0, 0},  {42, 0x0B0020, 0xFFC0A0, 0},  {43, 0x0B0000, 0xFFC0A0, 0},
    {60, 0x0A0020, 0xFFC0A0, 0},  {61, 0x0A0000, 0xFFC0A0, 0},  {62, 0x098000, 0xFFC000, 0},
    {64, 0x088000, 0xFFC000, 0},  {63, 0x090000, 0xFFC000, 0},  {68, 0x080000, 0xFFC000, 0},
    {65, 0x084080, 0xFE4080, 0},  {66, 0x084040, 0xFE40C0, 0},  {67, 0x084000, 0xFE40C0, 0},
    {69, 0x074080, 0xFF4080, 0},  {70, 0x070000, 0xFF4080, 0},  {71, 0x06C020, 0xFFC0A0, 0},
    {72, 0x06C000, 0xFFC0A0, 0},  {73, 0x064020, 0xFFC0A0, 0},  {74, 0x064000, 0xFFC0A0, 0},
    {75, 0x0600A0, 0xFF00A0, 0},  {76, 0x060080, 0xFF00A0, 0},  {77, 0x060020, 0xFFC0A0, 0},
    {78, 0x060000, 0xFFC0A0, 0},  {79, 0x054038, 0xFF40B8, 0},  {80, 0x054020, 0xFF40B8, 0},
    {81, 0x0500B8, 0xFF00B8, 0},  {82, 0x0500A0, 0xFF00B8, 0},  {83, 0x050038, 0xFF40B8, 0},
    {84, 0x050020, 0xFF40B8, 0},  {85, 0x0440B8, 0xFF40B8, 0},  {86, 0x0440A0, 0xFF40B8, 0},
    {87, 0x044018, 0xFF60B8, 0},  {88, 0x044010, 0xFF60B8, 0},  {89, 0x030000, 0xFF0080, 0},
    {90, 0x020000, 0xFF0080, 0},  {91, 0x01D815, 0xFFF8F7, 0},  {92, 0x018040, 0xFFC0C0, 0},
    {93, 0x000300, 0xFFFFF0, 1},  {94, 0x000200, 0xFFFFFF, 1},  {95, 0x0000F8, 0xFF00FC, 0},
    {96, 0x0000B8, 0xFF00FC, 0},  {97, 0x00008C, 0xFF00AF, 0},  {98, 0x000087, 0xFF00AF, 0},
    {99, 0x000086, 0xFF00AF, 0},  {100, 0x000084, 0xFF00AF, 0}, {101, 0x00000C, 0xFFFFFF, 0},
    {102, 0x00000A, 0xFFFFFE, 1}, {103, 0x000008, 0xFFFFFE, 1}, {104, 0x000006, 0xFFFFFF, 0},
    {105, 0x000005, 0xFFFFFF, 0}, {106, 0x000004, 0xFFFFFF, 0}, {107, 0x000000, 0xFFFFFF, 0},
    {108, 0x000000, 0x000000, 0}, {109, 0x0100C0, 0xFF00C0, 1},
};

TEST(DecTables, ClassPatternsAreThoseOfTheInstructionSet) {
  ASSERT_EQ(std::size(patterns), size_t(SIM_DEC_CLASSES));
  std::set<uint32_t> seen;
  for (const class_pattern& p : patterns) {
    seen.insert(p.cls);
    int found = 0;
    for (int i = 0; i < ISA_ROW_COUNT; ++i) {
      const dis_class_row& r = dis_class_table[i];
      if (r.cls != p.cls) continue;
      ++found;
      EXPECT_EQ(r.value, p.value) << "class " << p.cls;
      EXPECT_EQ(r.mask, p.mask) << "class " << p.cls;
      EXPECT_EQ(r.restriction != 0, p.restricted) << "class " << p.cls;
    }
    EXPECT_EQ(found, 1) << "class " << p.cls;
  }
  EXPECT_EQ(seen.size(), size_t(SIM_DEC_CLASSES));
}

TEST(DecTables, EveryClassHasItsSelectorsAndEveryRecordItsFields) {
  for (int c = 0; c < SIM_DEC_CLASSES; ++c) EXPECT_TRUE(sim_dec_classes[c].move) << "class " << c;
  // The last of the 46 move records is there, as listed.
  const sim_move_record& m45 = sim_dec_move_records[45];
  EXPECT_EQ(m45.w1, 0x0062);
  EXPECT_EQ(m45.w2, 0x0389);
  EXPECT_EQ(m45.w3, 0x08);
}

// ---- walking the opcode space --------------------------------------------------
// The bits the selectors read, and those of the former operand selectors:
// 0-1, 5-7 and 14-19, 6, 10, 11-13 (mode), 15, 16-19, 22. A row's words are
// walked over these bits, every other bit 0. The operation byte of a parallel move only
// decides legality: it is tst a there, defined, nonzero and writing nothing.
constexpr uint32_t selector_bits = 0x4FFCE3;
constexpr uint32_t alu_byte = 0x03;

struct walk_result {
  std::set<uint32_t> move, classes;
  std::set<uint32_t> bad;            // opcodes with an answer outside the tables
  std::set<uint32_t> class_changed;  // a cleared bit 13 that changes the class
};

// Follows one opcode through the move kinds of its cycles as the pipeline
// does, until a (kind, copy) state repeats, and notes every record reached. The memo's answers are those of the lookups
// (MemoAnswersAsTheLookups).
void walk(sim_dec_memo& memo, uint32_t op, uint32_t model, walk_result& r) {
  const sim_dec_entry e = sim_dec_lookup(memo, op, model);
  r.classes.insert(e.cls);
  bool cleared_any = false;
  for (uint32_t s = 0; s < 2; ++s) {
    uint32_t kind = 0, c = 0, seen = 0;
    while (kind < 16 && !(seen & (1u << (kind * 2 + c)))) {
      seen |= 1u << (kind * 2 + c);
      const uint32_t i = sim_dec_entry_move(e, c, kind, s);
      if (i >= SIM_DEC_MOVE_RECORDS) { r.bad.insert(op); break; }
      if (e.legal != 1) r.move.insert(i);
      if (sim_dec_move_records[i].w3 & DEC_MV3_CLEAR_B13) c = 1, cleared_any = true;
      kind = sim_dec_move_records[i].w3 & DEC_MV3_KIND;
    }
    if (kind >= 16) r.bad.insert(op);
  }
  if (cleared_any && sim_class_of(op & ~0x2000u, model) != e.cls) r.class_changed.insert(op);
}

void walk_core(uint32_t model, walk_result& r) {
  auto memo = std::make_unique<sim_dec_memo>();
  for (int row = 0; row < ISA_ROW_COUNT; ++row) {
    const dis_class_row& d = dis_class_table[row];
    const bool alu = isa_pattern_bits(isa_rows[row].pattern, 'o') == 0xFF;
    const uint32_t free = selector_bits & ~d.mask & (alu ? ~0xFFu : ~0u);
    const uint32_t base = d.value | (alu ? alu_byte : 0);
    // Every subset of the free bits.
    uint32_t sub = 0;
    do {
      walk(*memo, base | sub, model, r);
      sub = (sub - free) & free;
    } while (sub);
  }
}

TEST(DecTables, EverySelectorAnswerIsARecordAndEveryRecordIsReached) {
  walk_result base, ext;
  walk_core(M81011, base);
  walk_core(M81022, ext);
  for (const walk_result* r : {&base, &ext}) {
    EXPECT_TRUE(r->bad.empty()) << "first opcode " << std::hex << *r->bad.begin();
    // The memo keeps one class per opcode: clearing bit 13 never moves an
    // opcode to another class.
    EXPECT_TRUE(r->class_changed.empty()) << "first opcode " << std::hex
                                          << *r->class_changed.begin();
  }
  // Every class is reached; the extended-core forms only on the extended core.
  std::set<uint32_t> all = base.classes;
  all.insert(ext.classes.begin(), ext.classes.end());
  EXPECT_EQ(all.size(), size_t(SIM_DEC_CLASSES));
  for (uint32_t c : {93u, 94u, 102u, 103u, 109u}) {
    EXPECT_EQ(base.classes.count(c), 0u) << "class " << c;
    EXPECT_EQ(ext.classes.count(c), 1u) << "class " << c;
  }
  // Every record is used by some legal opcode (or one kept for the
  // illegal-instruction interrupt), but move record 30, which no selector and
  // no kind names.
  std::set<uint32_t> move = base.move;
  move.insert(ext.move.begin(), ext.move.end());
  for (uint32_t i = 0; i < SIM_DEC_MOVE_RECORDS; ++i)
    EXPECT_EQ(move.count(i), i == 30 ? 0u : 1u) << "move record " << i;
}

// ---- the selectors on hand-worked opcodes --------------------------------------
// Expected answers worked out from the formulas by hand, with the opcode's
// fields written out: the move record of kind 0, with the vector-fetch flag
// clear unless s says otherwise.
struct sel_case {
  const char* what;
  uint32_t op;
  uint32_t model;
  uint32_t s;
  int move0;
};

TEST(DecTables, SelectorsOnHandWorkedOpcodes) {
  const sel_case cases[] = {
      // XY: w=1 mm=11 ee=00 ff=00 W=1 rr=00 MM=11 RRR=000: both halves read.
      {"x:(r0)+,x0 y:(r4)+,y0", 0xF09800, M81022, 0, 15},
      // XY with both halves written: b22 = b15 = 0.
      {"x0,x:(r0)+ y0,y:(r4)+", 0xB01800, M81022, 0, 15},
      // XY with the X register in the upper half (r4).
      {"x:(r4)+,x0 y:(r0)+,y0", 0xF09C00, M81022, 0, 15},
      // move x:>$1234,r0 (class 3, mode 6 absolute): address cycle, then as mode 2.
      {"move x:>abs,r0", 0x60F000, M81022, 0, 13},
      {"  copy with bit 13 cleared", 0x60D000, M81022, 0, 15},
      {"  from a vector", 0x60F000, M81022, 1, 0},
      // move #>$123456,x0 (class 7, mode 6 immediate): the extension word.
      {"move #>imm,x0", 0x44F400, M81022, 0, 13},
      // move x:(r2+n2),n0 (class 1, mode 5) and with r6.
      {"move x:(r2+n2),n0", 0x70EA00, M81022, 0, 2},
      {"move x:(r6+n6),n0", 0x70EE00, M81022, 0, 2},
      {"  copy with bit 13 cleared", 0x70CE00, M81022, 0, 15},
      // move a,y:(r0)+ (class 5, write to Y).
      {"move a,y:(r0)+", 0x5E5800, M81022, 0, 15},
      // move x:<$12,a and y:<$12,a (class 6, short address).
      {"move x:<$12,a", 0x569200, M81022, 0, 15},
      {"move y:<$12,a", 0x5E9200, M81022, 0, 15},
      // L memory: ab read (LLL 110), ba write (111), a10 read (000).
      {"move l:(r1)+,ab", 0x4AD900, M81022, 0, 15},
      {"move ba,l:(r1)+", 0x4B5900, M81022, 0, 15},
      {"move l:(r1)+,a10", 0x40D900, M81022, 0, 15},
      {"move l:(r1)+,a", 0x48D900, M81022, 0, 15},
      // Immediate short: to a (bits 16-23), to a0 (low byte), to x0, to n1.
      {"move #$12,a", 0x2E1200, M81022, 0, 15},
      {"move #$12,a0", 0x281200, M81022, 0, 15},
      {"move #$12,x0", 0x241200, M81022, 0, 15},
      {"move #$12,n1", 0x391200, M81022, 0, 15},
      // Register to register, address register update, no move.
      {"move x0,a", 0x208E00, M81022, 0, 15},
      {"(r3)+", 0x205B00, M81022, 0, 15},
      // X memory and register (class 21), register and Y memory (class 20).
      {"x:(r0)+,x0 a,y0", 0x109800, M81022, 0, 15},
      {"a,x0 y:(r4)+,y0", 0x10DC00, M81022, 0, 15},
      // Jumps: short, and with an effective address.
      {"jmp <$123", 0x0C0123, M81022, 0, 19},
      {"jmp <$523", 0x0C0523, M81022, 0, 19},
      {"jeq <$123", 0x0EA123, M81022, 0, 20},
      {"jsr <$123 from a vector", 0x0D0123, M81022, 1, 0},
      {"jmp (r1)", 0x0AE180, M81022, 0, 19},
      {"jcc (r5)", 0x0AE5A0, M81022, 0, 18},
      {"jmp >abs", 0x0AF080, M81022, 0, 29},
      {"jmp (r1+n1)", 0x0AE980, M81022, 0, 6},
      // Bit operations on a register: btst reads only, bset reads then writes.
      {"btst #3,a", 0x0BCE63, M81022, 0, 22},
      {"bset #3,a", 0x0ACE63, M81022, 0, 22},
      {"bchg #3,a", 0x0BCE43, M81022, 0, 22},
      // btst with an effective address: X read, then (suppressed) write.
      {"btst #5,x:(r0)+", 0x0B5825, M81022, 0, 17},
      {"btst #5,y:(r0)+", 0x0B5865, M81022, 0, 17},
      {"btst #5,x:(r0)", 0x0B6025, M81022, 0, 17},
      {"btst #5,x:>abs", 0x0B7025, M81022, 0, 14},
      {"  from a vector", 0x0B7025, M81022, 1, 0},
      // Bit jumps: short address, I/O short, register, effective address.
      {"jset #1,x:<$5,target", 0x0A05A1, M81022, 0, 28},
      {"jset #1,x:<$12,target", 0x0A12A1, M81022, 0, 28},
      {"jsset #1,y:<<$ffe5,target", 0x0BA5E1, M81022, 0, 28},
      {"jclr #1,a,target", 0x0ACE01, M81022, 0, 28},
      {"jset #1,x:(r0)+,target", 0x0A58A1, M81022, 0, 28},
      {"jset #1,x:(r4),target", 0x0A64A1, M81022, 0, 42},
      {"jset #1,x:(r0+n0),target", 0x0A68A1, M81022, 0, 6},
      // Exchanges.
      {"y0,a a,y:(r0)+", 0x089800, M81022, 0, 15},
      {"b,x:(r0)+ x0,b", 0x091800, M81022, 0, 15},
      {"a,x:(r0+n0) x0,a", 0x082800, M81022, 0, 2},
      // movep x:(r0)+ -> x:<<$ffe0: read through r0, write through the latch.
      {"movep x:(r0)+,x:pp", 0x08D8A0, M81022, 0, 1},
      {"movep x:pp,y:(r4)+", 0x085CE0, M81022, 0, 1},
      {"movep x:(r0),x:pp", 0x08E0A0, M81022, 0, 1},
      // movep #>xx -> x:pp: one cycle more on the base core.
      {"movep #>imm,x:pp (81022)", 0x08F4A0, M81022, 0, 45},
      {"movep #>imm,x:pp (81011)", 0x08F4A0, M81011, 0, 13},
      {"movep x:>abs,x:pp", 0x08F0A0, M81022, 0, 13},
      // movep p: and register forms.
      {"movep p:(r0)+,x:pp", 0x08D860, M81022, 0, 7},
      {"movep x:pp,p:(r0)+", 0x085860, M81022, 0, 7},
      {"movep a,x:pp (81022)", 0x08CE20, M81022, 0, 12},
      {"movep a,x:pp (81000)", 0x08CE20, M81000, 0, 1},
      {"movep r0,x:pp (81022)", 0x08D020, M81022, 0, 1},
      {"movep x:pp,a (81022)", 0x084E20, M81022, 0, 12},
      // move p:
      {"move p:(r0)+,a", 0x07D88E, M81022, 0, 7},
      {"move a,p:(r0)+", 0x07588E, M81022, 0, 7},
      {"move a,p:(r0)", 0x07608E, M81022, 0, 7},
      {"move p:<$12,a", 0x07920E, M81022, 0, 8},
      // rep and do.
      {"rep #5", 0x0605A0, M81022, 0, 25},
      {"rep #5 from a vector", 0x0605A0, M81022, 1, 0},
      {"rep a", 0x06CE20, M81022, 0, 25},
      {"rep x:(r0)+", 0x065820, M81022, 0, 25},
      {"rep y:(r0+n0)", 0x066860, M81022, 0, 24},
      {"rep x:<$12", 0x061220, M81022, 0, 25},
      {"do #5,end", 0x060580, M81022, 0, 9},
      {"do x:(r0)+,end", 0x065800, M81022, 0, 9},
      {"do x:(r0+n0),end", 0x066800, M81022, 0, 6},
      {"do x:<$12,end", 0x061200, M81022, 0, 9},
      // Control registers.
      {"move #$12,m0", 0x0512A0, M81022, 0, 12},
      {"move x:(r0)+,sr", 0x05D839, M81022, 0, 12},
      {"move #>imm,sr", 0x05F439, M81022, 0, 14},
      {"move sr,y:<$12", 0x051279, M81022, 0, 12},
      {"move a,sr", 0x04CEB9, M81022, 0, 12},
      {"move sr,a", 0x044EB9, M81022, 0, 12},
      // ori, andi, lua, tcc, norm, div.
      {"or #$3,ccr", 0x0003F9, M81022, 0, 12},
      {"and #$7f,omr", 0x007FBA, M81022, 0, 12},
      {"lua (r0)+,n1", 0x045819, M81022, 0, 4},
      {"lua (r4)+,r1", 0x045C11, M81022, 0, 4},
      {"tgt x0,a r0,r1", 0x037041, M81022, 0, 10},
      {"tgt x0,a", 0x027040, M81022, 0, 10},
      {"norm r0,a", 0x01D815, M81022, 0, 16},
      {"div x0,a", 0x018040, M81022, 0, 16},
      // Single words.
      {"enddo", 0x00008C, M81022, 0, 43},
      {"stop", 0x000087, M81022, 0, 26},
      {"stop from a vector", 0x000087, M81022, 1, 0},
      {"wait", 0x000086, M81022, 0, 26},
      {"reset", 0x000084, M81022, 0, 23},
      {"reset from a vector", 0x000084, M81022, 1, 0},
      {"rts", 0x00000C, M81022, 0, 11},
      {"rti", 0x000004, M81022, 0, 11},
      {"swi", 0x000006, M81022, 0, 27},
      {"illegal", 0x000005, M81022, 0, 44},
      {"nop", 0x000000, M81022, 0, 12},
      {"inc a (81022)", 0x000008, M81022, 0, 16},
      {"inc a (81011): no form", 0x000008, M81011, 0, 44},
      {"debug (81022)", 0x000200, M81022, 0, 12},
      {"mpy x0,#1,a (81055)", 0x0101C0, M81055, 0, 16},
      // One case for each remaining class.
      {"move x:<$12,n0", 0x709200, M81022, 0, 15},
      {"move r0,y:<$12", 0x681200, M81022, 0, 15},
      {"move y:<$12,x1", 0x4D9200, M81022, 0, 15},
      {"move l:<$12,a", 0x489200, M81022, 0, 15},
      {"move #$12,r3", 0x331200, M81022, 0, 15},
      {"move r0,x0", 0x220400, M81022, 0, 15},
      {"move a,x0", 0x21C400, M81022, 0, 15},
      {"add x0,a", 0x200040, M81022, 0, 15},
      {"jscc <$123", 0x0FA123, M81022, 0, 20},
      {"jsr <$123", 0x0D0123, M81022, 0, 19},
      {"jscc (r1)", 0x0BE1A0, M81022, 0, 18},
      {"jsr (r1)", 0x0BE180, M81022, 0, 19},
      {"jsset #1,a,target", 0x0BCE21, M81022, 0, 28},
      {"jsclr #1,a,target", 0x0BCE01, M81022, 0, 28},
      {"jsclr #1,x:<<$ffe5,target", 0x0BA581, M81022, 0, 28},
      {"btst #1,x:<<$ffe5", 0x0BA521, M81022, 0, 22},
      {"bchg #1,y:<<$ffe5", 0x0BA541, M81022, 0, 22},
      {"jsset #1,x:(r0)+,target", 0x0B58A1, M81022, 0, 28},
      {"jsclr #1,y:(r0)+,target", 0x0B58C1, M81022, 0, 28},
      {"bchg #1,x:(r0)+", 0x0B5801, M81022, 0, 17},
      {"jsset #1,x:<$12,target", 0x0B12A1, M81022, 0, 28},
      {"jsclr #1,x:<$12,target", 0x0B1281, M81022, 0, 28},
      {"btst #1,x:<$12", 0x0B1221, M81022, 0, 22},
      {"bchg #1,x:<$12", 0x0B1201, M81022, 0, 22},
      {"bclr #3,a", 0x0ACE43, M81022, 0, 22},
      {"jset #1,a,target", 0x0ACE21, M81022, 0, 28},
      {"jset #1,x:<<$ffe5,target", 0x0AA5A1, M81022, 0, 28},
      {"jclr #1,x:<<$ffe5,target", 0x0AA581, M81022, 0, 28},
      {"bset #1,x:<<$ffe5", 0x0AA521, M81022, 0, 22},
      {"bclr #1,x:<<$ffe5", 0x0AA501, M81022, 0, 22},
      {"jclr #1,x:(r0)+,target", 0x0A5881, M81022, 0, 28},
      {"bset #1,x:(r0)+", 0x0A5821, M81022, 0, 17},
      {"bclr #1,x:(r0)+", 0x0A5801, M81022, 0, 17},
      {"jclr #1,x:<$12,target", 0x0A1281, M81022, 0, 28},
      {"bset #1,x:<$12", 0x0A1221, M81022, 0, 22},
      {"bclr #1,x:<$12", 0x0A1201, M81022, 0, 22},
      {"y0,b b,y:(r0)+", 0x099800, M81022, 0, 15},
      {"do a,end", 0x06CE00, M81022, 0, 9},
      {"move x:(r0)+,m1", 0x05D821, M81022, 0, 12},
      {"move #$12,sr", 0x0512B9, M81022, 0, 12},
      {"move m1,x:<$12", 0x051221, M81022, 0, 12},
      {"move a,m1", 0x04CEA1, M81022, 0, 12},
      {"debugeq (81022)", 0x00030A, M81022, 0, 12},
      {"dec b (81022)", 0x00000B, M81022, 0, 16},
  };
  std::set<uint32_t> classes;
  for (const sel_case& c : cases) classes.insert(sim_class_of(c.op, c.model));
  EXPECT_EQ(classes.size(), size_t(SIM_DEC_CLASSES));
  for (const sel_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(sim_dec_move_index(c.op, c.model, 0, c.s), uint32_t(c.move0));
  }
}

TEST(DecTables, KindsThatDoNotAskTheClass) {
  const uint32_t jsset = 0x0BA5E1, stop = 0x000087, op = 0x60F000;
  // Move kind 1: record 3 for opcodes with bits 16-19 clear, else 21.
  EXPECT_EQ(sim_dec_move_index(stop, M81022, 1, 0), 3u);
  EXPECT_EQ(sim_dec_move_index(jsset, M81022, 1, 0), 21u);
  // The fixed kinds.
  const uint32_t fixed[16] = {0, 0, 5, 15, 32, 34, 40, 41, 31, 0, 39, 38, 37, 36, 35, 33};
  for (uint32_t k = 2; k < 16; ++k) EXPECT_EQ(sim_dec_move_index(op, M81022, k, 1), fixed[k]) << k;
}

TEST(DecTables, AttributeFlags) {
  struct pair_case {
    uint32_t op, a, b;
  };
  const pair_case cases[] = {
      {0x000087, DEC_A_STOP, 0},        {0x000086, DEC_A_WAIT, 0},
      {0x000084, DEC_A_RESET, 0},       {0x000006, DEC_A_SWI, DEC_A_SWI},
      {0x000005, 0x8080, 0x8080},       {0x000001, 0x8080, 0x8080},
      {0x00008C, DEC_A_ENDDO, DEC_A_ENDDO}, {0x0003F9, DEC_A_ORI, DEC_A_ORI},
      {0x007FBA, DEC_A_ANDI, DEC_A_ANDI},   {0x027040, DEC_A_COND, DEC_A_COND},
      {0x01D815, DEC_A_NORM, DEC_A_NORM},   {0x0C0123, 0x2000, 0},
      {0x08D8A0, 0x1000, 0x1000},       {0x0BA5E1, 0x4000, 0x4000},
      {0x0B8520, 0x4400, 0x4400},       {0x0B5825, 0x0400, 0x0400},
      {0xF09800, 0, 0},
  };
  for (const pair_case& c : cases) {
    EXPECT_EQ(sim_dec_class_pair(c.op, M81022, 0), c.a) << std::hex << c.op;
    EXPECT_EQ(sim_dec_class_pair(c.op, M81022, 1), c.b) << std::hex << c.op;
  }
}

// ---- legality --------------------------------------------------------------------
TEST(DecTables, LegalityOnBothCores) {
  struct legal_case {
    const char* what;
    uint32_t op;
    int base, ext;  // 81000/81011, the other types
  };
  const legal_case cases[] = {
      {"nop", 0x000000, 0, 0},
      {"add x0,a", 0x200040, 0, 0},
      {"illegal (the instruction)", 0x000005, 0, 0},
      {"debug", 0x000200, 2, 0},
      {"debugeq", 0x00030A, 2, 0},
      {"inc a", 0x000008, 2, 0},
      {"dec b", 0x00000B, 2, 0},
      {"mpy x0,#1,a", 0x0101C0, 2, 0},
      {"mpy with a shift count of 0", 0x0100C0, 2, 1},
      {"mpy with a shift count of 24", 0x0118C0, 2, 1},
      {"no move with operation byte 0", 0x200000, 1, 1},
      {"jmp with the immediate address", 0x0AF4A0, 1, 1},
      {"XY with both halves into b", 0xFFF800, 1, 1},
      {"bit number 24", 0x0A0018, 1, 1},
      {"and into EE 3", 0x0000BB, 1, 1},
      {"no form", 0x000001, 2, 2},
      {"jmp <$0", 0x0C0000, 0, 0},
  };
  for (const legal_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(sim_dec_check_legal(c.op, M81000), c.base);
    EXPECT_EQ(sim_dec_check_legal(c.op, M81011), c.base);
    EXPECT_EQ(sim_dec_check_legal(c.op, M81022), c.ext);
    EXPECT_EQ(sim_dec_check_legal(c.op, M81055), c.ext);
    // An opcode kept illegal is exactly one of class 108.
    EXPECT_EQ(c.base == 2, sim_class_of(c.op, M81011) == 108u);
    EXPECT_EQ(c.ext == 2, sim_class_of(c.op, M81022) == 108u);
  }
}

// ---- memo ------------------------------------------------------------------------
TEST(DecTables, MemoAnswersAsTheLookups) {
  auto memo_owner = std::make_unique<sim_dec_memo>();
  sim_dec_memo& memo = *memo_owner;
  std::mt19937 rng(81000);
  std::vector<uint32_t> ops = {0x000000, 0x08F4A0, 0x60F000, 0x0BA5E1, 0x000087, 0x000008};
  for (int i = 0; i < 2000; ++i) ops.push_back(rng() & 0xFFFFFF);
  // Twice through, so that entries are found again and evicted by collisions.
  for (int pass = 0; pass < 2; ++pass) {
    for (uint32_t op : ops) {
      for (uint32_t model : {M81011, M81022}) {
        SCOPED_TRACE(testing::Message() << std::hex << op << " model " << model);
        const sim_dec_entry& e = sim_dec_lookup(memo, op, model);
        ASSERT_EQ(e.cls, sim_class_of(op, model));
        ASSERT_EQ(e.legal, sim_dec_check_legal(op, model));
        for (uint32_t s = 0; s < 2; ++s)
          ASSERT_EQ(e.attr[s], sim_dec_class_pair(op, model, s));
        for (uint32_t c = 0; c < 2; ++c) {
          const uint32_t copy = c ? op & ~0x2000u : op;
          // A copy of another class is never looked up: no record clears
          // bit 13 of such an opcode (the walk above).
          if (sim_class_of(copy, model) != e.cls) continue;
          for (uint32_t s = 0; s < 2; ++s)
            for (uint32_t k = 0; k < 16; ++k)
              ASSERT_EQ(sim_dec_entry_move(e, c, k, s), sim_dec_move_index(copy, model, k, s));
        }
      }
    }
  }
}

// A program of 1,500 distinct hot words keeps nearly all of them: a memo of
// one entry per slot and 1,024 slots could hold at most 1,024.
TEST(DecTables, MemoKeepsTheHotWordsOfALargeProgram) {
  auto memo = std::make_unique<sim_dec_memo>();
  std::mt19937 rng(81022);
  std::set<uint32_t> distinct;
  while (distinct.size() < 1500) distinct.insert(rng() & 0xFFFFFF);
  for (int pass = 0; pass < 2; ++pass)
    for (uint32_t op : distinct) sim_dec_lookup(*memo, op, M81022);
  std::set<uint32_t> held;
  for (const auto& set : memo->e)
    for (const sim_dec_entry& e : set) held.insert(e.key);
  size_t kept = 0;
  for (uint32_t op : distinct) kept += held.count(sim_dec_key(op, M81022));
  EXPECT_GE(kept, 1400u);
}

}  // namespace
