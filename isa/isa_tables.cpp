/*
 * Builds the lookup tables of the instruction set and the two functions that search or decode
 * them. The encoding rows and the mnemonic table are sorted during compilation, so they are
 * complete before any run-time initialiser can ask for them. The encoding rows start from the
 * class list, are put in matching order, and are then reduced to mask and value pairs under the
 * same indices. isa_alu_decode turns an operation byte into texts taken from the small name
 * tables. The mnemonic side expands fixed names and condition families into one sorted array,
 * which asm_find_mnemonic searches by halving.
 */
#include "isa/isa_tables.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace DSP_NS {

// ---- encoding rows ---------------------------------------------------------
namespace {

// Field letters count as zero here, so a pattern ranks by its fixed ones alone.
constexpr uint32_t fixed_value(const char* pattern) { return isa_pattern_bits(pattern, 'V'); }

// The class lines in descending order of value; the order of two lines of
// one value is kept (the catch-all row follows nop).
constexpr std::array<isa_row, ISA_ROW_COUNT> isa_sorted_rows() {
  // The class list supplies one entry per row in its own order, and that order decides between
  // rows of equal value.
  std::array<isa_row, ISA_ROW_COUNT> rows = {{
#define ISA_CLASS_ROW(name, pattern, ext, what, ...) {pattern, IC_##name, ext, what},
      ISA_CLASSES(ISA_CLASS_ROW)
#undef ISA_CLASS_ROW
  }};
  // An insertion sort whose strict comparison never swaps equals, which is what keeps their list
  // order. Descending order lets a narrower form win: of two patterns ending in 1 and in a field
  // letter but otherwise alike, the first has the greater value and is tried before the general
  // one, which would match the same word.
  for (int i = 1; i < ISA_ROW_COUNT; ++i)
    for (int j = i; j > 0 && fixed_value(rows[j - 1].pattern) < fixed_value(rows[j].pattern); --j) {
      isa_row t = rows[j];
      rows[j] = rows[j - 1];
      rows[j - 1] = t;
    }
  return rows;
}
constexpr auto isa_row_table = isa_sorted_rows();

// The lookup view of the rows: mask, value, class and restriction, derived
// from the same patterns at compile time.
template <size_t... I>
constexpr std::array<dis_class_row, ISA_ROW_COUNT> isa_build(std::index_sequence<I...>) {
  // Expands once per row index, so entry i here and entry i of isa_row_table describe the same
  // form. A word matches when word & mask equals value.
  return {{dis_class_row{isa_pattern_bits(isa_row_table[I].pattern, 'M'),
                         isa_pattern_bits(isa_row_table[I].pattern, 'V'), isa_row_table[I].cls,
                         isa_row_table[I].restriction}...}};
}
constexpr auto isa_class_rows = isa_build(std::make_index_sequence<ISA_ROW_COUNT>());

}  // namespace

// The arrays are local to this file; other code reaches them through these pointers, which stay
// valid for the whole run.
const isa_row* const isa_rows = isa_row_table.data();
const dis_class_row* const dis_class_table = isa_class_rows.data();

// ---- field codes -----------------------------------------------------------
const char* const isa_d6_name[64] = {
    nullptr, nullptr, nullptr, nullptr, "x0",    "x1",    "y0",    "y1",
    "a0",    "b0",    "a2",    "b2",    "a1",    "b1",    "a",     "b",
    "r0",    "r1",    "r2",    "r3",    "r4",    "r5",    "r6",    "r7",
    "n0",    "n1",    "n2",    "n3",    "n4",    "n5",    "n6",    "n7",
    "m0",    "m1",    "m2",    "m3",    "m4",    "m5",    "m6",    "m7",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, "sr",    "omr",   "sp",    "ssh",   "ssl",   "la",    "lc",
};

// The index is the condition code itself, so the order must agree with the bit order of
// isa_cc_table and with the codes in cc_suffixes.
const char* const isa_cc_name[16] = {"cc", "ge", "ne", "pl", "nn", "ec", "lc", "gt",
                                     "cs", "lt", "eq", "mi", "nr", "es", "ls", "le"};

// Each line of eight is one MMM mode and the column is RRR: 0x1A is 011 010, giving "(r2)+".
// ISA_EA_ABS and ISA_EA_IMM must keep landing on ">" and "#>".
const char* const isa_ea_text[64] = {
    "(r0)-n0", "(r1)-n1", "(r2)-n2", "(r3)-n3", "(r4)-n4", "(r5)-n5", "(r6)-n6", "(r7)-n7",
    "(r0)+n0", "(r1)+n1", "(r2)+n2", "(r3)+n3", "(r4)+n4", "(r5)+n5", "(r6)+n6", "(r7)+n7",
    "(r0)-",   "(r1)-",   "(r2)-",   "(r3)-",   "(r4)-",   "(r5)-",   "(r6)-",   "(r7)-",
    "(r0)+",   "(r1)+",   "(r2)+",   "(r3)+",   "(r4)+",   "(r5)+",   "(r6)+",   "(r7)+",
    "(r0)",    "(r1)",    "(r2)",    "(r3)",    "(r4)",    "(r5)",    "(r6)",    "(r7)",
    "(r0+n0)", "(r1+n1)", "(r2+n2)", "(r3+n3)", "(r4+n4)", "(r5+n5)", "(r6+n6)", "(r7+n7)",
    ">",       "U",       "U",       "U",       "#>",      "U",       "U",       "U",
    "-(r0)",   "-(r1)",   "-(r2)",   "-(r3)",   "-(r4)",   "-(r5)",   "-(r6)",   "-(r7)",
};

const char* const isa_lll_name[8] = {"a10", "b10", "x", "y", "a", "b", "ab", "ba"};
const char* const isa_xx_name[4] = {"x0", "x1", "a", "b"};
const char* const isa_yy_name[4] = {"y0", "y1", "a", "b"};
const char* const isa_ee_name[4] = {"mr", "ccr", "omr", "U"};
const char* const isa_qq_name[4] = {"y1", "x0", "y0", "x1"};
const char* const isa_jj_name[4] = {"x0", "y0", "x1", "y1"};
const char* const isa_mul_pair[8][2] = {{"x0", "x0"}, {"y0", "y0"}, {"x1", "x0"},
                                        {"y1", "y0"}, {"x0", "y1"}, {"y0", "x0"},
                                        {"x1", "y0"}, {"y1", "x1"}};
// Only MM 0 is remapped: mode 0 is (rn)-nn, while the plain (rn) is mode 4. The other three codes
// are their own MMM.
const uint8_t isa_xy_mode[4] = {4, 1, 2, 3};

// ---- data-ALU operation byte ----------------------------------------------
namespace {
// LG includes the write flag, so a test for ALU_WRITES also finds the logic operations.
constexpr uint8_t W = ALU_WRITES, LG = ALU_WRITES | ALU_LOGIC;
// By JJJ (0-3; 4-7 share the last row) and kkk.
const isa_alu_op isa_alu_rows[5][8] = {
    {{"move", ALU_NONE, 0, nullptr}, {"tfr", ALU_SD, W, nullptr}, {"addr", ALU_SD, W, nullptr},
     {"tst", ALU_D, 0, nullptr}, {nullptr, ALU_UNDEF, 0, nullptr}, {"cmp", ALU_SD, 0, nullptr},
     {"subr", ALU_SD, W, nullptr}, {"cmpm", ALU_SD, 0, nullptr}},
    {{"add", ALU_SD, W, nullptr}, {"rnd", ALU_D, W, nullptr}, {"addl", ALU_SD, W, nullptr},
     {"clr", ALU_D, W, nullptr}, {"sub", ALU_SD, W, nullptr}, {nullptr, ALU_UNDEF, 0, nullptr},
     {"subl", ALU_SD, W, nullptr}, {"not", ALU_D, LG, nullptr}},
    {{"add", ALU_SD, W, "x"}, {"adc", ALU_SD, W, "x"}, {"asr", ALU_D, W, nullptr},
     {"lsr", ALU_D, LG, nullptr}, {"sub", ALU_SD, W, "x"}, {"sbc", ALU_SD, W, "x"},
     {"abs", ALU_D, W, nullptr}, {"ror", ALU_D, LG, nullptr}},
    {{"add", ALU_SD, W, "y"}, {"adc", ALU_SD, W, "y"}, {"asl", ALU_D, W, nullptr},
     {"lsl", ALU_D, LG, nullptr}, {"sub", ALU_SD, W, "y"}, {"sbc", ALU_SD, W, "y"},
     {"neg", ALU_D, W, nullptr}, {"rol", ALU_D, LG, nullptr}},
    {{"add", ALU_SD, W, nullptr}, {"tfr", ALU_SD, W, nullptr}, {"or", ALU_SD, LG, nullptr},
     {"eor", ALU_SD, LG, nullptr}, {"sub", ALU_SD, W, nullptr}, {"cmp", ALU_SD, 0, nullptr},
     {"and", ALU_SD, LG, nullptr}, {"cmpm", ALU_SD, 0, nullptr}},
};
// Null for JJJ 0 and 1, where the source is not a fixed register but the accumulator that is not
// the destination.
const char* const isa_jjj_src[8] = {nullptr, nullptr, "x", "y", "x0", "y0", "x1", "y1"};
const char* const isa_mul_name[4] = {"mpy", "mpyr", "mac", "macr"};
const char* const isa_neg_name[4][2] = {{"x0", "-x0"}, {"y0", "-y0"}, {"x1", "-x1"}, {"y1", "-y1"}};

const char* isa_neg(const char* r, bool neg) {
  if (!neg) return r;
  for (auto& n : isa_neg_name)
    if (r == n[0]) return n[1];
  return r;
}
}  // namespace

// Splits the byte into a multiply form (bit 7 set) or a JJJ, D, kkk form looked up in
// isa_alu_rows. An undefined byte comes back with a null mnemonic and shape ALU_UNDEF, so the
// shape has to be checked before the mnemonic is printed.
isa_alu_decoded isa_alu_decode(uint32_t byte) {
  byte &= 0xFF;
  const char* d = (byte & 8) ? "b" : "a";
  if (byte & 0x80) {
    // Bits 4-6 pick the source pair and bits 0-1 the operation: 0xD2 has pair 5, operation 2 and
    // bit 3 clear, giving mac y0,x0,a.
    const char* const* pair = isa_mul_pair[(byte >> 4) & 7];
    return {isa_mul_name[byte & 3], ALU_MUL, ALU_WRITES, isa_neg(pair[0], byte & 4), pair[1], d};
  }
  uint32_t jjj = (byte >> 4) & 7, kkk = byte & 7;
  // The table row for JJJ 0, kkk 0 is move whatever bit 3 says, but only byte 0x00 is a move, so
  // 0x08 has to be caught before the lookup.
  if (byte == 0x08) return {nullptr, ALU_UNDEF, 0, nullptr, nullptr, d};
  // JJJ 4-7 differ only in their source register, so they share row 4: 0x45 reads cmp there and x0
  // from isa_jjj_src.
  const isa_alu_op& op = isa_alu_rows[jjj < 4 ? jjj : 4][kkk];
  const char* s = op.src ? op.src : isa_jjj_src[jjj];
  // With no source from the row or from JJJ, the other accumulator is used: 0x18 has D = b, so it
  // decodes as add a,b.
  if (!s) s = (byte & 8) ? "a" : "b";
  // The source text is filled in even for shapes that take none; 0x22 is asr a yet carries "x".
  // Callers must go by the shape.
  return {op.mnemonic, op.shape, op.attr, s, nullptr, d};
}

// ---- mnemonic table --------------------------------------------------------
namespace {
struct mn_fixed {
  const char* name;
  uint8_t cls, move_cls;
  uint32_t templ;
};
// The order here is free because mn_build sorts the result. Data-ALU templates such as 0x26 for
// abs are operation bytes as isa_alu_decode reads them (JJJ 2, kkk 6). Names with equal class and
// template, such as lea and lua, are two spellings of one instruction.
constexpr mn_fixed mn_fixed_rows[] = {
    {"abs", AC_ONE_ACC, 2, 0x26},       {"asl", AC_ONE_ACC, 2, 0x32},      {"asr", AC_ONE_ACC, 2, 0x22},
    {"clr", AC_ONE_ACC, 2, 0x13},       {"neg", AC_ONE_ACC, 2, 0x36},      {"rnd", AC_ONE_ACC, 2, 0x11},
    {"adc", AC_ADC, 2, 0x21},           {"sbc", AC_ADC, 2, 0x25},          {"add", AC_ADD_SUB, 2, 0x00},
    {"sub", AC_ADD_SUB, 2, 0x04},       {"addl", AC_ACC_PAIR, 2, 0x12},    {"addr", AC_ACC_PAIR, 2, 0x02},
    {"subl", AC_ACC_PAIR, 2, 0x16},     {"subr", AC_ACC_PAIR, 2, 0x06},    {"and", AC_LOGIC, 3, 0x00},
    {"or", AC_LOGIC, 3, 0x40},          {"andi", AC_CCR, 0, 0xB8},         {"ori", AC_CCR, 0, 0xF8},
    {"bchg", AC_BIT, 0, 0x0B0000},      {"bclr", AC_BIT, 0, 0x0A0000},     {"bset", AC_BIT, 0, 0x0A0020},
    {"btst", AC_BIT, 0, 0x0B0020},      {"cmp", AC_CMP, 2, 0x05},          {"cmpm", AC_CMP, 2, 0x07},
    {"debug", AC_DEBUG, 0, 0x200},      {"dec", AC_INC_DEC, 0, 0x0A},      {"inc", AC_INC_DEC, 0, 0x08},
    {"div", AC_DIV, 0, 0x018040},       {"do", AC_DO, 0, 0x060000},        {"enddo", AC_ENDDO, 0, 0x8C},
    {"eor", AC_EOR, 2, 0x43},           {"illegal", AC_ILLEGAL, 0, 0x05},  {"jclr", AC_BIT_JUMP, 0, 0x0A0080},
    {"jset", AC_BIT_JUMP, 0, 0x0A00A0}, {"jmp", AC_JMP, 0, 0x080000},      {"jsclr", AC_BIT_CALL, 0, 0x0B0080},
    {"jsset", AC_BIT_CALL, 0, 0x0B00A0}, {"jsr", AC_JSR, 0, 0x090000},     {"lea", AC_LUA, 0, 0x044010},
    {"lua", AC_LUA, 0, 0x044010},       {"lsl", AC_LOGIC_ONE, 2, 0x33},    {"lsr", AC_LOGIC_ONE, 2, 0x23},
    {"not", AC_LOGIC_ONE, 2, 0x17},     {"rol", AC_LOGIC_ONE, 2, 0x37},    {"ror", AC_LOGIC_ONE, 2, 0x27},
    {"mac", AC_MAC, 3, 0x82},           {"macr", AC_MACR, 3, 0x83},        {"move", AC_MOVE, 1, 0x000000},
    {"movec", AC_MOVEC, 1, 0x040000},   {"movem", AC_MOVEM, 1, 0x070000},  {"movep", AC_MOVEP, 0, 0x084000},
    {"mpy", AC_MPY, 3, 0x80},           {"mpyr", AC_MPYR, 3, 0x81},        {"nop", AC_NOP, 0, 0x000000},
    {"norm", AC_NORM, 0, 0x01D815},     {"rep", AC_REP, 0, 0x060020},      {"reset", AC_CONTROL, 0, 0x84},
    {"stop", AC_CONTROL, 0, 0x87},      {"wait", AC_CONTROL, 0, 0x86},     {"rti", AC_RTI, 0, 0x04},
    {"rts", AC_RTS, 0, 0x0C},           {"swi", AC_SWI, 0, 0x06},          {"tfr", AC_TFR, 2, 0x01},
    {"tst", AC_TST, 2, 0x03},
};
// These 64 names and the 4 families of 19 suffixes make 64 + 76 = 140, which must equal
// ASM_MNEMONIC_COUNT. Too many would overrun the array in mn_build; too few would leave empty
// names in the sorted table.
static_assert(sizeof(mn_fixed_rows) / sizeof(mn_fixed_rows[0]) == 64);

// The condition suffixes with the assembler's three aliases.
struct cc_alias {
  const char* suffix;
  uint32_t code;
};
// The first sixteen follow isa_cc_name; the aliases repeat a code, so jhs and jcc receive the same
// template.
constexpr cc_alias cc_suffixes[19] = {
    {"cc", 0}, {"ge", 1}, {"ne", 2}, {"pl", 3},  {"nn", 4},  {"ec", 5},  {"lc", 6},
    {"gt", 7}, {"cs", 8}, {"lt", 9}, {"eq", 10}, {"mi", 11}, {"nr", 12}, {"es", 13},
    {"ls", 14}, {"le", 15}, {"hs", 0}, {"lo", 8}, {"neq", 2}};
struct cc_family {
  const char* prefix;
  uint8_t cls;
  uint32_t base, step;
};
// The step puts the condition code in its field: bits 12-15 for the jumps and transfers, the
// lowest bits for debug. So jne is 0x0A0000 + 2 * 0x1000 = 0x0A2000, and debugeq is 0x300 + 10 =
// 0x30A.
constexpr cc_family cc_families[4] = {{"j", AC_JCC, 0x0A0000, 0x1000},
                                      {"js", AC_JSCC, 0x0B0000, 0x1000},
                                      {"t", AC_TCC, 0x020000, 0x1000},
                                      {"debug", AC_DEBUG, 0x000300, 1}};

// Compares as unsigned characters, the order strcmp uses, because asm_find_mnemonic searches with
// strcmp. The terminator is the smallest value, so add sorts before addl; equal names give false,
// as std::sort requires.
constexpr bool mn_less(const asm_mnemonic& a, const asm_mnemonic& b) {
  for (int i = 0;; ++i) {
    auto x = static_cast<unsigned char>(a.name[i]), y = static_cast<unsigned char>(b.name[i]);
    if (x != y) return x < y;
    if (!x) return false;
  }
}

constexpr std::array<asm_mnemonic, ASM_MNEMONIC_COUNT> mn_build() {
  std::array<asm_mnemonic, ASM_MNEMONIC_COUNT> t{};
  int n = 0;
  // Joins prefix and suffix into the next free entry. The name field has room for nine letters and
  // the terminator; the longest built here, debugneq, has eight.
  auto put = [&](const char* a, const char* b, uint8_t cls, uint8_t mc, uint32_t templ) {
    asm_mnemonic& m = t[n++];
    int k = 0;
    for (const char* p = a; *p; ++p) m.name[k++] = *p;
    for (const char* p = b; *p; ++p) m.name[k++] = *p;
    m.name[k] = 0;
    m.cls = cls;
    m.move_cls = mc;
    m.templ = templ;
  };
  for (const auto& f : mn_fixed_rows) put(f.name, "", f.cls, f.move_cls, f.templ);
  // Move class 0 means that conditional mnemonics take no parallel move.
  for (const auto& fam : cc_families)
    for (const auto& s : cc_suffixes) put(fam.prefix, s.suffix, fam.cls, 0, fam.base + s.code * fam.step);
  std::sort(t.begin(), t.end(), mn_less);
  return t;
}
constexpr auto mn_table = mn_build();
}  // namespace

const asm_mnemonic* const asm_mnemonic_table = mn_table.data();

// Returns the entry whose name matches exactly, or null if there is none. The argument must be a
// terminated string already in lower case, since no folding is done. The result points into the
// static table and must not be freed.
const asm_mnemonic* asm_find_mnemonic(const char* lower_name) {
  int lo = 0, hi = ASM_MNEMONIC_COUNT - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = std::strcmp(lower_name, mn_table[mid].name);
    if (c == 0) return &mn_table[mid];
    if (c < 0) hi = mid - 1;
    else lo = mid + 1;
  }
  return nullptr;
}

}  // namespace DSP_NS
