#include "isa/isa_tables.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace DSP_NS {

// One row per instruction form, in descending order of value: a word belongs
// to the first row whose fixed bits it matches. Letters name the fields:
// o data-ALU byte; w/W direction (1 reads memory); s/S space (0 x, 1 y);
// M R effective address (MMMRRR, or 0MMRRR for update modes, MMRRR in XY);
// m r the Y half of the XY move; d D register codes; e f source/destination
// fields; a short address; p I/O short; i h immediates; b bit number;
// C condition; c program-controller code; n register or shift count;
// L LLL; E EE; J JJJ; Q QQ; k multiply kind; z bits that must be zero.
extern const isa_row isa_rows[ISA_ROW_COUNT];
constexpr isa_row isa_rows[ISA_ROW_COUNT] = {
    {"1wmm eeff WrrM MRRR oooo oooo", 0, 0, "ALU XY memory"},
    {"0111 sddd W1MM MRRR oooo oooo", 1, 0, "ALU X or Y memory, n register"},
    {"0111 sddd W0aa aaaa oooo oooo", 2, 0, "ALU X or Y memory short, n register"},
    {"0110 sddd W1MM MRRR oooo oooo", 3, 0, "ALU X or Y memory, r register"},
    {"0110 sddd W0aa aaaa oooo oooo", 4, 0, "ALU X or Y memory short, r register"},
    {"0101 sddd W1MM MRRR oooo oooo", 5, 0, "ALU X or Y memory, accumulator part"},
    {"0101 sddd W0aa aaaa oooo oooo", 6, 0, "ALU X or Y memory short, accumulator part"},
    {"0100 s1dd W1MM MRRR oooo oooo", 7, 0, "ALU X or Y memory, x0-y1"},
    {"0100 s1dd W0aa aaaa oooo oooo", 8, 0, "ALU X or Y memory short, x0-y1"},
    {"0100 L0LL W1MM MRRR oooo oooo", 9, 0, "ALU L memory"},
    {"0100 L0LL W0aa aaaa oooo oooo", 10, 0, "ALU L memory short"},
    {"0011 1ddd iiii iiii oooo oooo", 11, 0, "ALU immediate short, n register"},
    {"0011 0ddd iiii iiii oooo oooo", 12, 0, "ALU immediate short, r register"},
    {"0010 1ddd iiii iiii oooo oooo", 13, 0, "ALU immediate short, accumulator part"},
    {"0010 01dd iiii iiii oooo oooo", 14, 0, "ALU immediate short, x0-y1"},
    {"0010 001e eeed dddd oooo oooo", 15, 0, "ALU register to register, source 16-31"},
    {"0010 00e1 eeed dddd oooo oooo", 16, 0, "ALU register to register, source 8-15"},
    {"0010 00ee 1eed dddd oooo oooo", 17, 0, "ALU register to register, source 4-7"},
    {"0010 0000 010M MRRR oooo oooo", 18, 0, "ALU address register update"},
    {"0010 0000 00zz zzzz oooo oooo", 19, 0, "ALU without a move"},
    {"0001 deff W1MM MRRR oooo oooo", 20, 0, "ALU register and Y memory"},
    {"0001 ffdf W0MM MRRR oooo oooo", 21, 0, "ALU X memory and register"},
    {"0000 1111 CCCC aaaa aaaa aaaa", 22, 0, "jscc short"},
    {"0000 1110 CCCC aaaa aaaa aaaa", 23, 0, "jcc short"},
    {"0000 1101 .... aaaa aaaa aaaa", 24, 0, "jsr short"},
    {"0000 1100 .... aaaa aaaa aaaa", 25, 0, "jmp short"},
    {"0000 1011 11MM MRRR 1.1. CCCC", 26, 0, "jscc ea"},
    {"0000 1011 11MM MRRR 1.0. ....", 27, 0, "jsr ea"},
    {"0000 1011 11dd dddd 011b bbbb", 28, 0, "btst register"},
    {"0000 1011 11dd dddd 010b bbbb", 29, 0, "bchg register"},
    {"0000 1011 11dd dddd 001b bbbb", 30, 0, "jsset register"},
    {"0000 1011 11dd dddd 000b bbbb", 31, 0, "jsclr register"},
    {"0000 1011 10pp pppp 1S1b bbbb", 32, 0, "jsset I/O short"},
    {"0000 1011 10pp pppp 1S0b bbbb", 33, 0, "jsclr I/O short"},
    {"0000 1011 10pp pppp 0S1b bbbb", 34, 0, "btst I/O short"},
    {"0000 1011 10pp pppp 0S0b bbbb", 35, 0, "bchg I/O short"},
    {"0000 1011 01MM MRRR 1S1b bbbb", 36, 0, "jsset ea"},
    {"0000 1011 01MM MRRR 1S0b bbbb", 37, 0, "jsclr ea"},
    {"0000 1011 01MM MRRR 0S1b bbbb", 38, 0, "btst ea"},
    {"0000 1011 01MM MRRR 0S0b bbbb", 39, 0, "bchg ea"},
    {"0000 1011 00aa aaaa 1S1b bbbb", 40, 0, "jsset short"},
    {"0000 1011 00aa aaaa 1S0b bbbb", 41, 0, "jsclr short"},
    {"0000 1011 00aa aaaa 0S1b bbbb", 42, 0, "btst short"},
    {"0000 1011 00aa aaaa 0S0b bbbb", 43, 0, "bchg short"},
    {"0000 1010 11MM MRRR 1.1. CCCC", 44, 0, "jcc ea"},
    {"0000 1010 11MM MRRR 1.0. ....", 45, 0, "jmp ea"},
    {"0000 1010 11dd dddd 011b bbbb", 46, 0, "bset register"},
    {"0000 1010 11dd dddd 010b bbbb", 47, 0, "bclr register"},
    {"0000 1010 11dd dddd 001b bbbb", 48, 0, "jset register"},
    {"0000 1010 11dd dddd 000b bbbb", 49, 0, "jclr register"},
    {"0000 1010 10pp pppp 1S1b bbbb", 50, 0, "jset I/O short"},
    {"0000 1010 10pp pppp 1S0b bbbb", 51, 0, "jclr I/O short"},
    {"0000 1010 10pp pppp 0S1b bbbb", 52, 0, "bset I/O short"},
    {"0000 1010 10pp pppp 0S0b bbbb", 53, 0, "bclr I/O short"},
    {"0000 1010 01MM MRRR 1S1b bbbb", 54, 0, "jset ea"},
    {"0000 1010 01MM MRRR 1S0b bbbb", 55, 0, "jclr ea"},
    {"0000 1010 01MM MRRR 0S1b bbbb", 56, 0, "bset ea"},
    {"0000 1010 01MM MRRR 0S0b bbbb", 57, 0, "bclr ea"},
    {"0000 1010 00aa aaaa 1S1b bbbb", 58, 0, "jset short"},
    {"0000 1010 00aa aaaa 1S0b bbbb", 59, 0, "jclr short"},
    {"0000 1010 00aa aaaa 0S1b bbbb", 60, 0, "bset short"},
    {"0000 1010 00aa aaaa 0S0b bbbb", 61, 0, "bclr short"},
    {"0000 1001 10MM MRRR oooo oooo", 62, 0, "ALU Y-side exchange, b"},
    {"0000 1001 00MM MRRR oooo oooo", 63, 0, "ALU X-side exchange, b"},
    {"0000 1000 10MM MRRR oooo oooo", 64, 0, "ALU Y-side exchange, a"},
    {"0000 100s W1MM MRRR 1Spp pppp", 65, 0, "movep x or y memory"},
    {"0000 100s W1MM MRRR 01pp pppp", 66, 0, "movep p memory"},
    {"0000 100s W1dd dddd 00pp pppp", 67, 0, "movep register"},
    {"0000 1000 00MM MRRR oooo oooo", 68, 0, "ALU X-side exchange, a"},
    {"0000 0111 W1MM MRRR 1.dd dddd", 69, 0, "move p memory"},
    {"0000 0111 W0aa aaaa 0.dd dddd", 70, 0, "move p memory short"},
    {"0000 0110 11dd dddd 0.1. ....", 71, 0, "rep register"},
    {"0000 0110 11dd dddd 0.0. ....", 72, 0, "do register"},
    {"0000 0110 01MM MRRR 0S1. ....", 73, 0, "rep ea"},
    {"0000 0110 01MM MRRR 0S0. ....", 74, 0, "do ea"},
    {"0000 0110 iiii iiii 1.1. hhhh", 75, 0, "rep immediate"},
    {"0000 0110 iiii iiii 1.0. hhhh", 76, 0, "do immediate"},
    {"0000 0110 00aa aaaa 0S1. ....", 77, 0, "rep short"},
    {"0000 0110 00aa aaaa 0S0. ....", 78, 0, "do short"},
    {"0000 0101 W1MM MRRR 0S11 1ccc", 79, 0, "move control ea"},
    {"0000 0101 W1MM MRRR 0S10 0nnn", 80, 0, "move m register ea"},
    {"0000 0101 iiii iiii 1.11 1ccc", 81, 0, "move immediate to control"},
    {"0000 0101 iiii iiii 1.10 0nnn", 82, 0, "move immediate to m register"},
    {"0000 0101 W0aa aaaa 0S11 1ccc", 83, 0, "move control short"},
    {"0000 0101 W0aa aaaa 0S10 0nnn", 84, 0, "move m register short"},
    {"0000 0100 W1ee eeee 1.11 1ccc", 85, 0, "move register and control"},
    {"0000 0100 W1ee eeee 1.10 0nnn", 86, 0, "move register and m register"},
    {"0000 0100 .10M MRRR 0.01 1nnn", 87, 0, "lua to n register"},
    {"0000 0100 .10M MRRR 0.01 0nnn", 88, 0, "lua to r register"},
    {"0000 0011 CCCC .sss 0JJJ Dddd", 89, 0, "tcc with address registers"},
    {"0000 0010 CCCC .... 0JJJ D...", 90, 0, "tcc"},
    {"0000 0001 1101 1rrr 0001 D101", 91, 0, "norm"},
    {"0000 0001 10.. .... 01JJ D...", 92, 0, "div"},
    {"0000 0001 ...n nnnn 11QQ Dskk", 109, 4, "multiply with a shift count"},
    {"0000 0000 0000 0011 0000 CCCC", 93, 4, "debugcc"},
    {"0000 0000 0000 0010 0000 0000", 94, 4, "debug"},
    {"0000 0000 iiii iiii 1111 10EE", 95, 0, "ori"},
    {"0000 0000 iiii iiii 1011 10EE", 96, 0, "andi"},
    {"0000 0000 .... .... 1.0. 1100", 97, 0, "enddo"},
    {"0000 0000 .... .... 1.0. 0111", 98, 0, "stop"},
    {"0000 0000 .... .... 1.0. 0110", 99, 0, "wait"},
    {"0000 0000 .... .... 1.0. 0100", 100, 0, "reset"},
    {"0000 0000 0000 0000 0000 1100", 101, 0, "rts"},
    {"0000 0000 0000 0000 0000 101D", 102, 4, "dec"},
    {"0000 0000 0000 0000 0000 100D", 103, 4, "inc"},
    {"0000 0000 0000 0000 0000 0110", 104, 0, "swi"},
    {"0000 0000 0000 0000 0000 0101", 105, 0, "illegal"},
    {"0000 0000 0000 0000 0000 0100", 106, 0, "rti"},
    {"0000 0000 0000 0000 0000 0000", 107, 0, "nop"},
    {".... .... .... .... .... ....", 108, 0, "no form"},
};

// The lookup view of the rows: mask, value, class and restriction, derived
// from the same patterns at compile time.
namespace {
template <size_t... I>
constexpr std::array<dis_class_row, ISA_ROW_COUNT> isa_build(std::index_sequence<I...>) {
  return {{dis_class_row{isa_pattern_bits(isa_rows[I].pattern, 'M'),
                         isa_pattern_bits(isa_rows[I].pattern, 'V'), isa_rows[I].cls,
                         isa_rows[I].restriction}...}};
}
constexpr auto isa_class_rows = isa_build(std::make_index_sequence<ISA_ROW_COUNT>());
}  // namespace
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

const char* const isa_cc_name[16] = {"cc", "ge", "ne", "pl", "nn", "ec", "lc", "gt",
                                     "cs", "lt", "eq", "mi", "nr", "es", "ls", "le"};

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
const uint8_t isa_xy_mode[4] = {4, 1, 2, 3};

// ---- data-ALU operation byte ----------------------------------------------
namespace {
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

isa_alu_decoded isa_alu_decode(uint32_t byte) {
  byte &= 0xFF;
  const char* d = (byte & 8) ? "b" : "a";
  if (byte & 0x80) {
    const char* const* pair = isa_mul_pair[(byte >> 4) & 7];
    return {isa_mul_name[byte & 3], ALU_MUL, ALU_WRITES, isa_neg(pair[0], byte & 4), pair[1], d};
  }
  uint32_t jjj = (byte >> 4) & 7, kkk = byte & 7;
  if (byte == 0x08) return {nullptr, ALU_UNDEF, 0, nullptr, nullptr, d};
  const isa_alu_op& op = isa_alu_rows[jjj < 4 ? jjj : 4][kkk];
  const char* s = op.src ? op.src : isa_jjj_src[jjj];
  if (!s) s = (byte & 8) ? "a" : "b";
  return {op.mnemonic, op.shape, op.attr, s, nullptr, d};
}

// ---- mnemonic table --------------------------------------------------------
namespace {
struct mn_fixed {
  const char* name;
  uint8_t cls, move_cls;
  uint32_t templ;
};
constexpr mn_fixed mn_fixed_rows[] = {
    {"abs", 3, 2, 0x26},      {"asl", 3, 2, 0x32},      {"asr", 3, 2, 0x22},
    {"clr", 3, 2, 0x13},      {"neg", 3, 2, 0x36},      {"rnd", 3, 2, 0x11},
    {"adc", 36, 2, 0x21},     {"sbc", 36, 2, 0x25},     {"add", 34, 2, 0x00},
    {"sub", 34, 2, 0x04},     {"addl", 1, 2, 0x12},     {"addr", 1, 2, 0x02},
    {"subl", 1, 2, 0x16},     {"subr", 1, 2, 0x06},     {"and", 4, 3, 0x00},
    {"or", 4, 3, 0x40},       {"andi", 37, 0, 0xB8},    {"ori", 37, 0, 0xF8},
    {"bchg", 5, 0, 0x0B0000}, {"bclr", 5, 0, 0x0A0000}, {"bset", 5, 0, 0x0A0020},
    {"btst", 5, 0, 0x0B0020}, {"cmp", 7, 2, 0x05},      {"cmpm", 7, 2, 0x07},
    {"debug", 41, 0, 0x200},  {"dec", 2, 0, 0x0A},      {"inc", 2, 0, 0x08},
    {"div", 8, 0, 0x018040},  {"do", 9, 0, 0x060000},   {"enddo", 10, 0, 0x8C},
    {"eor", 32, 2, 0x43},     {"illegal", 11, 0, 0x05}, {"jclr", 15, 0, 0x0A0080},
    {"jset", 15, 0, 0x0A00A0}, {"jmp", 19, 0, 0x080000}, {"jsclr", 17, 0, 0x0B0080},
    {"jsset", 17, 0, 0x0B00A0}, {"jsr", 18, 0, 0x090000}, {"lea", 20, 0, 0x044010},
    {"lua", 20, 0, 0x044010}, {"lsl", 40, 2, 0x33},     {"lsr", 40, 2, 0x23},
    {"not", 40, 2, 0x17},     {"rol", 40, 2, 0x37},     {"ror", 40, 2, 0x27},
    {"mac", 21, 3, 0x82},     {"macr", 42, 3, 0x83},    {"move", 23, 1, 0x000000},
    {"movec", 22, 1, 0x040000}, {"movem", 24, 1, 0x070000}, {"movep", 25, 0, 0x084000},
    {"mpy", 26, 3, 0x80},     {"mpyr", 43, 3, 0x81},    {"nop", 27, 0, 0x000000},
    {"norm", 28, 0, 0x01D815}, {"rep", 29, 0, 0x060020}, {"reset", 12, 0, 0x84},
    {"stop", 12, 0, 0x87},    {"wait", 12, 0, 0x86},    {"rti", 30, 0, 0x04},
    {"rts", 31, 0, 0x0C},     {"swi", 13, 0, 0x06},     {"tfr", 35, 2, 0x01},
    {"tst", 39, 2, 0x03},
};
static_assert(sizeof(mn_fixed_rows) / sizeof(mn_fixed_rows[0]) == 64);

// The condition suffixes with the assembler's three aliases.
struct cc_alias {
  const char* suffix;
  uint32_t code;
};
constexpr cc_alias cc_suffixes[19] = {
    {"cc", 0}, {"ge", 1}, {"ne", 2}, {"pl", 3},  {"nn", 4},  {"ec", 5},  {"lc", 6},
    {"gt", 7}, {"cs", 8}, {"lt", 9}, {"eq", 10}, {"mi", 11}, {"nr", 12}, {"es", 13},
    {"ls", 14}, {"le", 15}, {"hs", 0}, {"lo", 8}, {"neq", 2}};
struct cc_family {
  const char* prefix;
  uint8_t cls;
  uint32_t base, step;
};
constexpr cc_family cc_families[4] = {{"j", 14, 0x0A0000, 0x1000},
                                      {"js", 16, 0x0B0000, 0x1000},
                                      {"t", 38, 0x020000, 0x1000},
                                      {"debug", 41, 0x000300, 1}};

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
  for (const auto& fam : cc_families)
    for (const auto& s : cc_suffixes) put(fam.prefix, s.suffix, fam.cls, 0, fam.base + s.code * fam.step);
  std::sort(t.begin(), t.end(), mn_less);
  return t;
}
constexpr auto mn_table = mn_build();
}  // namespace

const asm_mnemonic* const asm_mnemonic_table = mn_table.data();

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
