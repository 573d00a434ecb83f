/*
 * Turns one opcode and its following word into a decoded record (mnemonic, operands, condition,
 * flags, list of moves) and answers a profiler's questions about that record. isa_decode_at reads
 * the words; the class found for the opcode picks a handler, which fills eight operand slots in
 * the shared record dec; fill_record and place_operands then copy these into the caller's record.
 * The counting, predicate and listing functions take that finished record and are reached through
 * the table isa_family at the end. The move list and the listing text stay inside dec, so a
 * record's moves hold until the next decode and a listing line until the next listing.
 */
#include "sim/core/isa_desc.h"

#include <cstring>
#include <utility>

#include "base/dsp_value.h"
#include "isa/dis.h"
#include "isa/isa_tables.h"
#include "model/device.h"
#include "sim/core/cond.h"
#include "sim/core/dec_legal.h"

namespace DSP_NS {

namespace {

// ---- names -------------------------------------------------------------------
const char* const mnemonic_names[ISA_MNEMONICS] = {
    "move",  "andi",   "bchg",     "bclr",    "brkcc",  "bset",   "btst",   "debug",   "do",     "doforever",
    "dor",   "dorforever", "enddo", "if",     "ifu",    "illegal", "jmp",   "jclr",    "jsclr",  "jset",
    "jsr",   "jsset",  "lra",      "lua",     "vsl",    "nop",    "norm",   "ori",     "pflush", "pflushun",
    "pfree", "plock",  "plockr",   "punlock", "punlockr", "rep",  "reset",  "rti",     "rts",    "stop",
    "tcc",   "wait",   "trap",     "bra",     "bsr",    "brclr",  "bsclr",  "brset",   "bsset",  "abs",
    "adc",   "add",    "addl",     "addr",    "and",    "asl",    "asr",    "clb",     "clr",    "cmp",
    "cmpm",  "cmpu",   "dec",      "div",     "dmac",   "eor",    "extract", "extractu", "inc",  "insert",
    "lsl",   "lsr",    "mac",      "maci",    "macr",   "macri",  "max",    "merge",   "mpy",    "mpyi",
    "mpyr",  "mpyri",  "neg",      "normf",   "not",    "or",     "rnd",    "rol",     "ror",    "sbc",
    "sub",   "subl",   "subr",     "tfr",     "tst",    "jcc",    "jscc",   "bcc",     "bscc",   "movec",
    "movem", "movep",
};

// Mnemonic indexes by name, for the tables below.
enum : int32_t {
  // Each value is the position of the name in mnemonic_names: "jclr" is the eighteenth entry, so
  // M_JCLR is 17. The counters are indexed by the same numbers, so a name inserted in the middle
  // would shift the table, these constants and the counters together.
  M_ANDI = 1, M_BCHG = 2, M_BCLR = 3, M_BSET = 5, M_BTST = 6, M_DO = 8, M_DOFOREVER = 9, M_DOR = 10,
  M_DORFOREVER = 11, M_ENDDO = 12, M_ILLEGAL = 15, M_JMP = 16, M_JCLR = 17, M_JSCLR = 18, M_JSET = 19,
  M_JSR = 20, M_JSSET = 21, M_LUA = 23, M_NOP = 25, M_NORM = 26, M_ORI = 27, M_REP = 35, M_RESET = 36,
  M_RTI = 37, M_RTS = 38, M_STOP = 39, M_TCC = 40, M_WAIT = 41, M_TRAP = 42, M_BRA = 43, M_BSR = 44,
  M_BRCLR = 45, M_BSCLR = 46, M_BRSET = 47, M_BSSET = 48, M_ABS = 49, M_ADC = 50, M_ADD = 51, M_ADDL = 52,
  M_ADDR = 53, M_AND = 54, M_ASL = 55, M_ASR = 56, M_CLR = 58, M_CMP = 59, M_CMPM = 60, M_DIV = 63,
  M_DMAC = 64, M_EOR = 65, M_EXTRACT = 66, M_EXTRACTU = 67, M_INSERT = 69, M_LSL = 70, M_LSR = 71,
  M_MAC = 72, M_MACI = 73, M_MACR = 74, M_MACRI = 75, M_MAX = 76, M_MPY = 78, M_MPYI = 79, M_MPYR = 80,
  M_MPYRI = 81, M_NEG = 82, M_NOT = 84, M_OR = 85, M_RND = 86, M_ROL = 87, M_ROR = 88, M_SBC = 89,
  M_SUB = 90, M_SUBL = 91, M_SUBR = 92, M_TFR = 93, M_TST = 94, M_JCC = 95, M_JSCC = 96, M_BCC = 97,
  M_BSCC = 98,
};

const char* const category_names[ISA_CATEGORIES] = {
    "Multiplication", "Arithmetic/Logic", "Bit manipulation", "Bit field & Multi-bit shift",
    "Bit control",    "Control",          "Loop",             "Move source",
    "Move target",
};
const char* const category_members[ISA_CATEGORIES] = {
    "(mac,mpy,macr,mpyr)", "(add,sub,and,or,eor,cmp)", "(bset,bclr,btst,bchg)", "(asl,asr)",
    "(jclr,jset,jsclr,jsset)", "(jmp,jsr,jcc,jscc)", "(do)", "", "",
};
// The order is that of category_names and category_members, and it also fixes where the counters
// of a category begin (category_base) and where its mode names go.
enum { CAT_MUL, CAT_ARITH, CAT_BITMAN, CAT_FIELD, CAT_BITCTL, CAT_CONTROL, CAT_LOOP, CAT_SRC, CAT_DST };

// ---- register numbers of the analysis ------------------------------------
enum : int32_t {
  // These numbers are separate from the codes in the opcode: r0-r7 are 33-40 here but D6 codes
  // 16-23. Since 0 is no register, the tables below can use 0 as a marker.
  R_A = 1, R_A0 = 2, R_A1 = 3, R_A2 = 4, R_B = 5, R_B0 = 6, R_B1 = 7, R_B2 = 8, R_R0 = 33,
  R_X = 48, R_X0 = 49, R_X1 = 50, R_Y = 51, R_Y0 = 52, R_Y1 = 53,
  R_AX = 89, R_BX = 90, R_AY = 91, R_BY = 92,
};

// D6 register codes to analysis register numbers (0: no register).
struct d6_table {
  int32_t v[64];
};
// Codes 0-3 and 40-56 are left at 0 by the value initialisation. Code 33 lands in the third range
// and gives 15 + (33 - 32) = 16, which is m1; code 57 is the first of the control registers, sr.
constexpr d6_table d6_regs = [] {
  d6_table t{};
  const int32_t low[12] = {R_X0, R_X1, R_Y0, R_Y1, R_A0, R_B0, R_A2, R_B2, R_A1, R_B1, R_A, R_B};
  for (int c = 4; c < 16; ++c) t.v[c] = low[c - 4];
  for (int c = 16; c < 24; ++c) t.v[c] = R_R0 + (c - 16);  // r0-r7
  for (int c = 24; c < 32; ++c) t.v[c] = 23 + (c - 24);    // n0-n7
  for (int c = 32; c < 40; ++c) t.v[c] = 15 + (c - 32);    // m0-m7
  const int32_t ctl[7] = {43, 31, 42, 44, 45, 13, 14};     // sr omr sp ssh ssl la lc
  for (int c = 57; c < 64; ++c) t.v[c] = ctl[c - 57];
  return t;
}();
inline int32_t d6_reg(uint32_t code) { return d6_regs.v[code & 63]; }

// The two-bit register fields of the parallel moves. Code 1 is x1 on the X side but y1 on the Y
// side, while 2 and 3 are a and b on both.
constexpr int32_t xx_regs[4] = {R_X0, R_X1, R_A, R_B};
constexpr int32_t yy_regs[4] = {R_Y0, R_Y1, R_A, R_B};
// The halves of a long register, both indexed by the same LLL code: code 2 is x1 with x0. Codes 6
// and 7 name the two accumulators in opposite order, a with b and b with a.
constexpr int32_t lll_x_regs[8] = {R_A1, R_B1, R_X1, R_Y1, R_AX, R_BX, R_A, R_B};
constexpr int32_t lll_y_regs[8] = {R_A0, R_B0, R_X0, R_Y0, R_AY, R_BY, R_B, R_A};
constexpr int32_t ee_regs[4] = {81, 80, 93, 94};   // mr ccr omr (code 3)
// Indexed by the source field of div. The order alternates between x and y, unlike xx_regs and
// yy_regs, and equals entries 4-7 of jjj_sources.
constexpr int32_t jj_regs[4] = {R_X0, R_Y0, R_X1, R_Y1};
// Factor pairs by bits 4-6 of a data-ALU byte whose bit 7 is set.
constexpr int32_t mul_regs[8][2] = {{R_X0, R_X0}, {R_Y0, R_Y0}, {R_X1, R_X0}, {R_Y1, R_Y0},
                                    {R_X0, R_Y1}, {R_Y0, R_X0}, {R_X1, R_Y0}, {R_Y1, R_X1}};
// Indexed by the low two bits of that byte: bit 0 selects the rounding form, bit 1 the
// accumulating one.
constexpr int32_t mul_mnemonics[4] = {M_MPY, M_MPYR, M_MAC, M_MACR};

// The data-ALU byte with bit 7 clear: mnemonic by JJJ (rows 4-7 alike) and
// kkk, and whether the operation has a source.
constexpr int32_t alu_mnemonics[5][8] = {
    {ISA_MN_MOVE, M_TFR, M_ADDR, M_TST, ISA_MN_MOVE, M_CMP, M_SUBR, M_CMPM},
    {M_ADD, M_RND, M_ADDL, M_CLR, M_SUB, M_MAX, M_SUBL, M_NOT},
    {M_ADD, M_ADC, M_ASR, M_LSR, M_SUB, M_SBC, M_ABS, M_ROR},
    {M_ADD, M_ADC, M_ASL, M_LSL, M_SUB, M_SBC, M_NEG, M_ROL},
    {M_ADD, M_TFR, M_OR, M_EOR, M_SUB, M_CMP, M_AND, M_CMPM},
};
// Rows and columns match alu_mnemonics and must change with it. An entry of false makes the
// accumulator the sole operand, as in clr or asl.
constexpr bool alu_has_source[5][8] = {
    {false, true, true, false, false, true, true, true},
    {true, false, true, false, true, true, true, false},
    {true, true, false, false, true, true, false, false},
    {true, true, false, false, true, true, false, false},
    {true, true, true, true, true, true, true, true},
};
// Sources by JJJ; 0 stands for the accumulator other than D.
constexpr int32_t jjj_sources[8] = {0, 0, R_X, R_Y, R_X0, R_Y0, R_X1, R_Y1};

// ---- the decoder's working record ----------------------------------------
struct work_operand {
  // The kind tells which other fields count: a register kind uses reg, an immediate value, an
  // absolute address value and space, and an indirect address reg and space.
  int32_t kind, reg;
  uint32_t value;
  int32_t space;
  uint32_t spare;
};
enum : uint32_t { W_ALU_OP = 0x20, W_SECOND = 0x40, W_ALU_FORMAT = 0x80 };
struct isa_work {
  // Slots 0-3 of ops take the data-ALU operands, 4 and 5 the source and destination of the first
  // move, 6 and 7 those of the second. Instructions without moves borrow slots 4-6, and
  // place_operands closes the gaps. A condition of 16 means unconditional, as the condition field
  // itself gives 0-15.
  int32_t mnemonic;
  work_operand ops[8];
  int32_t condition;
  uint32_t flags;
  int32_t sign;
  uint32_t opcode, second;
};

struct decoder {
  // second_used is set by whichever helper takes the second word and becomes W_SECOND once the
  // handler has returned; this is how the length of the instruction is found. The nodes, their
  // operands and the listing text are storage handed out to callers by pointer.
  isa_work w;
  bool second_used;
  isa_move_node nodes[2];
  isa_operand node_ops[2][2];
  char listing[8 + DIS_TEXT_SIZE + 3];
};
// The one working record. The handlers write to it directly and nothing here locks it, so two
// decodes must not overlap.
decoder dec;

inline int32_t space_bit(uint32_t v) { return v ? ISA_SP_Y : ISA_SP_X; }

void sim_decode_init() {
  // Mnemonic 0 is move, so a handler that names nothing leaves a plain move. Clearing all slots
  // matters because place_operands tells used slots from empty ones by their kind alone, and an
  // operand of the previous instruction would show up in this one.
  dec.w.mnemonic = 0;
  std::memset(dec.w.ops, 0, sizeof dec.w.ops);
  dec.w.flags = 0;
  dec.w.sign = 0;
  dec.w.condition = 16;
}

void put(int i, int32_t kind, int32_t reg, uint32_t value, int32_t space) {
  dec.w.ops[i] = {kind, reg, value, space, 0};
}
void put_reg(int i, int32_t reg) { put(i, ISA_K_REG, reg, 0, ISA_SP_NONE); }
void put_imm(int i, uint32_t value) { put(i, ISA_K_IMM, 0, value, ISA_SP_NONE); }
void put_abs(int i, uint32_t value, int32_t space) { put(i, ISA_K_ABS, 0, value, space); }
void put_second(int i, int32_t space) {
  dec.second_used = true;
  put_abs(i, dec.w.second, space);
}
// The six-bit effective address: absolute and immediate take the second word.
void put_ea(int i, uint32_t ea, int32_t space) {
  // An indirect mode becomes kind mode + 1, which keeps 0 free for an empty slot. The value 0x1A
  // is mode 3 with register 2, so it gives kind 4 and register R_R0 + 2, that is r2.
  ea &= 63;
  if (ea == ISA_EA_ABS) {
    put_second(i, space);
  } else if (ea == ISA_EA_IMM) {
    dec.second_used = true;
    put(i, ISA_K_IMM, 0, dec.w.second, ISA_SP_NONE);
  } else {
    put(i, int32_t(ea >> 3) + 1, R_R0 + int32_t(ea & 7), 0, space);
  }
}
void exchange(int i, int j) { std::swap(dec.w.ops[i], dec.w.ops[j]); }
inline int32_t acc_reg(uint32_t bit) { return bit ? R_B : R_A; }

// The data-ALU byte of the parallel-move classes.
void alu_byte(uint32_t op) {
  // A zero byte means no data-ALU operation: the mnemonic stays move and W_ALU_OP stays clear.
  // Otherwise bit 3 picks the destination accumulator and bit 7 separates multiplications from the
  // rest.
  uint32_t b = op & 0xFF;
  if (!b) return;
  dec.w.flags |= W_ALU_OP;
  int32_t d = acc_reg(b & 8);
  if (b & 0x80) {
    // Example: 0xD2 has low bits 2 for mac, bit 2 clear for a positive product, pair 5 for y0 and
    // x0, and bit 3 clear for a, so it is mac y0,x0,a. With bit 2 set, as in 0xD6, the sign is -1
    // and fill_record marks the record as negated.
    dec.w.mnemonic = mul_mnemonics[b & 3];
    dec.w.sign = (b & 4) ? -1 : 1;
    const int32_t* pair = mul_regs[(b >> 4) & 7];
    put_reg(0, pair[0]);
    put_reg(1, pair[1]);
    put_reg(2, d);
    return;
  }
  // JJJ 4-7 share the last row since there it selects only the source. Example: 0x40 is row 4,
  // column 0, add with source x0 to a; 0x13 is row 1, column 3, clr with a alone.
  uint32_t jjj = (b >> 4) & 7, row = jjj < 4 ? jjj : 4, kkk = b & 7;
  dec.w.mnemonic = alu_mnemonics[row][kkk];
  if (alu_has_source[row][kkk]) {
    // A table entry of 0 stands for the accumulator that is not the destination, hence the
    // inverted bit 3: 0x10 is add b,a and 0x18 is add a,b.
    int32_t s = jjj_sources[jjj];
    put_reg(0, s ? s : acc_reg(!(b & 8)));
    put_reg(1, d);
  } else {
    put_reg(0, d);
  }
}

// ---- class handlers ------------------------------------------------------------
typedef void (*class_handler)(uint32_t op);

template <isa_class>
void h_none(uint32_t) {}

template <isa_class C>
void h_xy(uint32_t op) {
  alu_byte(op);
  // The Y address register comes from the bank of four that the X one does not use, so two bits
  // are enough for it. With X register 5 and field value 2 the bank bit turns to 0 and gives r2;
  // with X register 1 it gives r6.
  uint32_t xreg = isa_field<C, 'R'>(op), yreg = ((xreg >> 2) ^ 1) << 2 | isa_field<C, 'r'>(op);
  // The two-bit mode goes through isa_xy_mode first, then gets the same + 1 as in put_ea, so both
  // ways of addressing yield the same kinds.
  put(4, int32_t(isa_xy_mode[isa_field<C, 'M'>(op)]) + 1, R_R0 + int32_t(xreg), 0, ISA_SP_X);
  put_reg(5, xx_regs[isa_field<C, 'e'>(op)]);
  put(6, int32_t(isa_xy_mode[isa_field<C, 'm'>(op)]) + 1, R_R0 + int32_t(yreg), 0, ISA_SP_Y);
  put_reg(7, yy_regs[isa_field<C, 'f'>(op)]);
  // The slots are filled as a load, memory to register. A clear W or w bit means a store, and the
  // exchange puts the register first, so the source is in the even slot either way. The other move
  // handlers with a W bit follow this rule, except movep.
  if (!isa_field<C, 'W'>(op)) exchange(4, 5);
  if (!isa_field<C, 'w'>(op)) exchange(6, 7);
}
// X or Y memory with a register whose code counts from the class's base:
// an effective address or a short address.
template <isa_class C>
void h_mem(uint32_t op) {
  alu_byte(op);
  put_ea(4, isa_field<C, 'M', 'R'>(op), space_bit(isa_field<C, 's'>(op)));
  // The field alone does not name the register: the class's base must be added before d6_reg, or
  // the number falls on another register.
  put_reg(5, d6_reg(isa_register_base(C) + isa_field<C, 'd'>(op)));
  if (!isa_field<C, 'W'>(op)) exchange(4, 5);
}
template <isa_class C>
void h_mem_short(uint32_t op) {
  alu_byte(op);
  put_abs(4, isa_field<C, 'a'>(op), space_bit(isa_field<C, 's'>(op)));
  put_reg(5, d6_reg(isa_register_base(C) + isa_field<C, 'd'>(op)));
  if (!isa_field<C, 'W'>(op)) exchange(4, 5);
}
// L memory: the X half and the Y half of the LLL register, one address.
template <isa_class C>
void l_halves(uint32_t op) {
  uint32_t l = isa_field<C, 'L'>(op);
  put_reg(5, lll_x_regs[l]);
  put_reg(7, lll_y_regs[l]);
  // One W bit governs both halves, so the two pairs are exchanged together.
  if (!isa_field<C, 'W'>(op)) {
    exchange(4, 5);
    exchange(6, 7);
  }
}
template <isa_class C>
void h_lmem(uint32_t op) {
  alu_byte(op);
  // Both halves get the same address and differ only in space. isa_long_move_pair relies on this
  // to tell a long move from two independent ones. If the address takes the second word, both
  // slots use the same word.
  put_ea(4, isa_field<C, 'M', 'R'>(op), ISA_SP_X);
  put_ea(6, isa_field<C, 'M', 'R'>(op), ISA_SP_Y);
  l_halves<C>(op);
}
template <isa_class C>
void h_lmem_short(uint32_t op) {
  alu_byte(op);
  put_abs(4, isa_field<C, 'a'>(op), ISA_SP_X);
  put_abs(6, isa_field<C, 'a'>(op), ISA_SP_Y);
  l_halves<C>(op);
}
// Immediate short: an integer for the registers that take one, a fraction's
// top byte (the opcode's bits 8-15 in place) for the others.
template <isa_class C>
void h_imm(uint32_t op) {
  alu_byte(op);
  uint32_t code = isa_register_base(C) + isa_field<C, 'd'>(op), imm = isa_field<C, 'i'>(op);
  // Integers go to codes 8-13 (a0, b0, a2, b2, a1, b1) and to 16 and up; the data registers x0-y1
  // and the full accumulators a and b take the fraction. So 0x40 is stored as 0x40 for a1 but as
  // 0x4000 for x0.
  bool integer = (code >= 8 && code <= 13) || code >= 16;
  put_imm(4, integer ? imm : imm << 8);
  put_reg(5, d6_reg(code));
}
template <isa_class C>
void h_regreg(uint32_t op) {
  alu_byte(op);
  put_reg(4, d6_reg(isa_register_base(C) + isa_field<C, 'e'>(op)));
  put_reg(5, d6_reg(isa_field<C, 'd'>(op)));
}
template <isa_class C>
void h_update(uint32_t op) {
  alu_byte(op);
  // An address update has no memory space and no destination. Slot 5 stays empty, but
  // place_operands still makes a move node for it.
  put_ea(4, isa_field<C, 'M', 'R'>(op), ISA_SP_NONE);
}
template <isa_class>
void h_nomove(uint32_t op) { alu_byte(op); }
template <isa_class C>
void h_regy(uint32_t op) {
  alu_byte(op);
  // The register move has a fixed direction, accumulator to x0 or x1; the W bit turns only the Y
  // memory move.
  put_reg(4, acc_reg(isa_field<C, 'd'>(op)));
  put_reg(5, isa_field<C, 'e'>(op) ? R_X1 : R_X0);
  put_ea(6, isa_field<C, 'M', 'R'>(op), ISA_SP_Y);
  put_reg(7, yy_regs[isa_field<C, 'f'>(op)]);
  if (!isa_field<C, 'W'>(op)) exchange(6, 7);
}
template <isa_class C>
void h_xreg(uint32_t op) {
  alu_byte(op);
  put_ea(4, isa_field<C, 'M', 'R'>(op), ISA_SP_X);
  put_reg(5, xx_regs[isa_field<C, 'e'>(op)]);
  if (!isa_field<C, 'W'>(op)) exchange(4, 5);
  // Mirror of h_regy: here the X memory move obeys W, while the accumulator always goes to y0 or
  // y1.
  put_reg(6, acc_reg(isa_field<C, 'd'>(op)));
  put_reg(7, isa_field<C, 'f'>(op) ? R_Y1 : R_Y0);
}
// The exchanges: the accumulator (b or a by the class) with y0 or x0.
constexpr bool exchange_b(isa_class c) { return c == IC_Y_EXCHANGE_B || c == IC_X_EXCHANGE_B; }
template <isa_class C>
void h_y_exchange(uint32_t op) {
  alu_byte(op);
  // The accumulator is the destination of the first pair and the source of the second: y0 goes to
  // it while its value goes to Y memory. h_x_exchange has the memory move in the first pair
  // instead.
  int32_t a = acc_reg(exchange_b(C));
  put_reg(4, R_Y0);
  put_reg(5, a);
  put_reg(6, a);
  put_ea(7, isa_field<C, 'M', 'R'>(op), ISA_SP_Y);
}
template <isa_class C>
void h_x_exchange(uint32_t op) {
  alu_byte(op);
  int32_t a = acc_reg(exchange_b(C));
  put_reg(4, a);
  put_ea(5, isa_field<C, 'M', 'R'>(op), ISA_SP_X);
  put_reg(6, R_X0);
  put_reg(7, a);
}
// Jumps and calls, conditional when the class has a condition field.
constexpr bool is_call(isa_class c) {
  return c == IC_JSCC_SHORT || c == IC_JSR_SHORT || c == IC_JSCC_EA || c == IC_JSR_EA;
}
template <isa_class C>
void jump_condition(uint32_t op) {
  // A conditional jump keeps the mnemonic of the plain one and differs only in its condition.
  // isa_count_class separates the two later, and isa_is_call finds conditional calls without a
  // case of their own.
  dec.w.mnemonic = is_call(C) ? M_JSR : M_JMP;
  if constexpr (isa_has_field<C, 'C'>) dec.w.condition = int32_t(isa_field<C, 'C'>(op));
}
template <isa_class C>
void h_jump_short(uint32_t op) {
  jump_condition<C>(op);
  // The target goes to slot 6, as in the bit jumps. With slots 4 and 5 empty, place_operands moves
  // it up to the first operand.
  put_abs(6, isa_field<C, 'a'>(op), ISA_SP_P);
}
template <isa_class C>
void h_jump_ea(uint32_t op) {
  jump_condition<C>(op);
  put_ea(6, isa_field<C, 'M', 'R'>(op), ISA_SP_P);
}

// Bit operations and bit jumps: the operand by the form of the class
// (register, I/O short, ea, short); the jumps take their target from the
// second word.
constexpr int32_t bit_mnemonic(isa_class c) {
  switch (c) {
    case IC_BTST_REG: case IC_BTST_IO: case IC_BTST_EA: case IC_BTST_SHORT: return M_BTST;
    case IC_BCHG_REG: case IC_BCHG_IO: case IC_BCHG_EA: case IC_BCHG_SHORT: return M_BCHG;
    case IC_BSET_REG: case IC_BSET_IO: case IC_BSET_EA: case IC_BSET_SHORT: return M_BSET;
    case IC_BCLR_REG: case IC_BCLR_IO: case IC_BCLR_EA: case IC_BCLR_SHORT: return M_BCLR;
    case IC_JSSET_REG: case IC_JSSET_IO: case IC_JSSET_EA: case IC_JSSET_SHORT: return M_JSSET;
    case IC_JSCLR_REG: case IC_JSCLR_IO: case IC_JSCLR_EA: case IC_JSCLR_SHORT: return M_JSCLR;
    case IC_JSET_REG: case IC_JSET_IO: case IC_JSET_EA: case IC_JSET_SHORT: return M_JSET;
    case IC_JCLR_REG: case IC_JCLR_IO: case IC_JCLR_EA: case IC_JCLR_SHORT: return M_JCLR;
    default: return ISA_MN_NONE;
  }
}
template <isa_class C>
void h_bit(uint32_t op) {
  constexpr int32_t mnemonic = bit_mnemonic(C);
  static_assert(mnemonic != ISA_MN_NONE, "a bit class");
  dec.w.mnemonic = mnemonic;
  put_imm(4, isa_field<C, 'b'>(op));
  if constexpr (isa_has_field<C, 'd'>) {
    put_reg(5, d6_reg(isa_field<C, 'd'>(op)));
  } else if constexpr (isa_has_field<C, 'p'>) {
    // The six-bit field is an offset into the top 64 words of the space: 0x28 becomes 0xFFE8.
    put_abs(5, isa_field<C, 'p'>(op) | 0xFFC0, space_bit(isa_field<C, 'S'>(op)));
  } else if constexpr (isa_has_field<C, 'M'>) {
    put_ea(5, isa_field<C, 'M', 'R'>(op), space_bit(isa_field<C, 'S'>(op)));
  } else {
    put_abs(5, isa_field<C, 'a'>(op), space_bit(isa_field<C, 'S'>(op)));
  }
  if constexpr (mnemonic == M_JSSET || mnemonic == M_JSCLR || mnemonic == M_JSET || mnemonic == M_JCLR)
    put_second(6, ISA_SP_P);
}

// movep: the I/O short address first, then the other operand; memory to
// the peripheral lists them the other way round.
template <isa_class C>
void movep_peripheral(uint32_t op) {
  // Filled as a read of the peripheral, with its address as the source. In the movep handlers a
  // set W bit exchanges the slots, the reverse of the memory moves, since W here means a write to
  // the peripheral.
  put_abs(4, isa_field<C, 'p'>(op) | 0xFFC0, space_bit(isa_field<C, 's'>(op)));
}
template <isa_class C>
void h_movep_mem(uint32_t op) {
  movep_peripheral<C>(op);
  put_ea(5, isa_field<C, 'M', 'R'>(op), space_bit(isa_field<C, 'S'>(op)));
  if (isa_field<C, 'W'>(op)) exchange(4, 5);
}
template <isa_class C>
void h_movep_p(uint32_t op) {
  movep_peripheral<C>(op);
  put_ea(5, isa_field<C, 'M', 'R'>(op), ISA_SP_P);
  if (isa_field<C, 'W'>(op)) exchange(4, 5);
}
template <isa_class C>
void h_movep_reg(uint32_t op) {
  movep_peripheral<C>(op);
  put_reg(5, d6_reg(isa_field<C, 'd'>(op)));
  if (isa_field<C, 'W'>(op)) exchange(4, 5);
}
template <isa_class C>
void h_movem(uint32_t op) {
  put_ea(4, isa_field<C, 'M', 'R'>(op), ISA_SP_P);
  put_reg(5, d6_reg(isa_field<C, 'd'>(op)));
  if (!isa_field<C, 'W'>(op)) exchange(4, 5);
}
template <isa_class C>
void h_movem_short(uint32_t op) {
  put_abs(4, isa_field<C, 'a'>(op), ISA_SP_P);
  put_reg(5, d6_reg(isa_field<C, 'd'>(op)));
  if (!isa_field<C, 'W'>(op)) exchange(4, 5);
}

// rep and do: the count by the form of the class; do also the loop end in
// the second word.
template <isa_class C>
void loop_count(uint32_t op) {
  if constexpr (isa_has_field<C, 'd'>) {
    put_reg(4, d6_reg(isa_field<C, 'd'>(op)));
  } else if constexpr (isa_has_field<C, 'M'>) {
    put_ea(4, isa_field<C, 'M', 'R'>(op), space_bit(isa_field<C, 'S'>(op)));
  } else if constexpr (isa_has_field<C, 'i'>) {
    // The immediate count has twelve bits in two fields: high part 1 and low part 0x2C give 0x12C,
    // 300 passes.
    put_imm(4, isa_field<C, 'h'>(op) << 8 | isa_field<C, 'i'>(op));
  } else {
    put_abs(4, isa_field<C, 'a'>(op), space_bit(isa_field<C, 'S'>(op)));
  }
}
template <isa_class C>
void h_rep(uint32_t op) {
  dec.w.mnemonic = M_REP;
  loop_count<C>(op);
}
template <isa_class C>
void h_do_loop(uint32_t op) {
  dec.w.mnemonic = M_DO;
  loop_count<C>(op);
  // The second word is the address of the loop's last word. It is stored unchanged here, and
  // place_operands later adds 1.
  put_second(5, ISA_SP_P);
}

// The program-controller or m register of a move, from the class's base.
template <isa_class C>
int32_t movec_reg(uint32_t op) {
  if constexpr (isa_has_field<C, 'c'>)
    return d6_reg(isa_register_base(C) + isa_field<C, 'c'>(op));
  else
    return d6_reg(isa_register_base(C) + isa_field<C, 'n'>(op));
}
template <isa_class C>
void h_movec_mem(uint32_t op) {
  put_ea(4, isa_field<C, 'M', 'R'>(op), space_bit(isa_field<C, 'S'>(op)));
  put_reg(5, movec_reg<C>(op));
  if (!isa_field<C, 'W'>(op)) exchange(4, 5);
}
template <isa_class C>
void h_movec_imm(uint32_t op) {
  // Taken as an integer as it stands; the fraction rule of h_imm does not apply to these
  // registers.
  put_imm(4, isa_field<C, 'i'>(op));
  put_reg(5, movec_reg<C>(op));
}
template <isa_class C>
void h_movec_short(uint32_t op) {
  put_abs(4, isa_field<C, 'a'>(op), space_bit(isa_field<C, 'S'>(op)));
  put_reg(5, movec_reg<C>(op));
  if (!isa_field<C, 'W'>(op)) exchange(4, 5);
}
template <isa_class C>
void h_movec_reg(uint32_t op) {
  put_reg(4, d6_reg(isa_field<C, 'e'>(op)));
  put_reg(5, movec_reg<C>(op));
  if (!isa_field<C, 'W'>(op)) exchange(4, 5);
}
template <isa_class C>
void h_lua(uint32_t op) {
  dec.w.mnemonic = M_LUA;
  // The address is calculated and not used for an access, hence no space.
  put_ea(4, isa_field<C, 'M', 'R'>(op), ISA_SP_NONE);
  put_reg(5, d6_reg(isa_register_base(C) + isa_field<C, 'n'>(op)));
}
template <isa_class C>
void h_tcc(uint32_t op) {
  dec.w.mnemonic = M_TCC;
  dec.w.flags |= W_ALU_OP;
  dec.w.condition = int32_t(isa_field<C, 'C'>(op));
  // A source code with entry 0 selects the accumulator other than the destination, the same rule
  // as in alu_byte.
  int32_t s = jjj_sources[isa_field<C, 'J'>(op)];
  put_reg(0, s ? s : acc_reg(!isa_field<C, 'D'>(op)));
  put_reg(1, acc_reg(isa_field<C, 'D'>(op)));
}
template <isa_class C>
void h_tcc_r(uint32_t op) {
  h_tcc<C>(op);
  // The address register pair goes to slots 4 and 5 like a move, but place_operands treats tcc
  // apart and makes it the third and fourth operand.
  put_reg(4, R_R0 + int32_t(isa_field<C, 's'>(op)));
  put_reg(5, R_R0 + int32_t(isa_field<C, 'd'>(op)));
}
template <isa_class C>
void h_norm(uint32_t op) {
  dec.w.mnemonic = M_NORM;
  dec.w.flags |= W_ALU_OP;
  put_reg(0, R_R0 + int32_t(isa_field<C, 'r'>(op)));
  put_reg(1, acc_reg(isa_field<C, 'D'>(op)));
}
template <isa_class C>
void h_div(uint32_t op) {
  dec.w.mnemonic = M_DIV;
  dec.w.flags |= W_ALU_OP;
  put_reg(0, jj_regs[isa_field<C, 'J'>(op)]);
  put_reg(1, acc_reg(isa_field<C, 'D'>(op)));
}
template <isa_class C>
void h_ccr(uint32_t op) {
  dec.w.mnemonic = C == IC_ORI ? M_ORI : M_ANDI;
  put_imm(4, isa_field<C, 'i'>(op));
  put_reg(5, ee_regs[isa_field<C, 'E'>(op)]);
}
// The classes that are their mnemonic alone.
constexpr int32_t plain_mnemonic(isa_class c) {
  switch (c) {
    case IC_ENDDO: return M_ENDDO;
    case IC_STOP: return M_STOP;
    case IC_WAIT: return M_WAIT;
    case IC_RESET: return M_RESET;
    case IC_RTS: return M_RTS;
    case IC_SWI: return M_TRAP;
    case IC_ILLEGAL: return M_ILLEGAL;
    case IC_RTI: return M_RTI;
    case IC_NOP: return M_NOP;
    default: return ISA_MN_NONE;
  }
}
template <isa_class C>
void h_plain(uint32_t) {
  static_assert(plain_mnemonic(C) != ISA_MN_NONE, "a class of its mnemonic alone");
  dec.w.mnemonic = plain_mnemonic(C);
}

// The handler of every class, as the class list binds them. The extended
// core's classes have none: the analysis takes words by the base rule.
constexpr class_handler class_handlers[ISA_CLASS_COUNT] = {
#define ISA_CLASS_ANALYSIS(name, pattern, ext, what, dis, legal, analysis, ...) h_##analysis<IC_##name>,
    ISA_CLASSES(ISA_CLASS_ANALYSIS)
#undef ISA_CLASS_ANALYSIS
};

// ---- decoding one word ---------------------------------------------------------
bool sim_decode_word(uint32_t opcode, uint32_t second, uint32_t model_bits) {
  opcode &= WORD24_MASK;
  // The base-core class on every type: the extended-core forms fall into
  // class 108 and are analysed as no mnemonic of their own.
  uint32_t cls = dis_class_of(opcode);
  // The working record must be ready before the legality check, since a word that fails it leaves
  // here with the reset slots.
  dec.w.second = second;
  dec.w.opcode = opcode;
  dec.second_used = false;
  sim_decode_init();
  // A nonzero answer of the check gives a nop without operands or flags, and false tells the
  // caller about it. No handler runs, so the second word is not claimed and the word counts as one
  // long.
  if (sim_dec_check_legal(opcode, model_bits)) {
    dec.w.mnemonic = M_NOP;
    return false;
  }
  class_handlers[cls](opcode);
  // A mnemonic of 0 is a pure move or a class whose handler names nothing. Both use the layout
  // with a separate move list, as do the data-ALU operations; the rest get their operands packed
  // into one row.
  if ((dec.w.flags & W_ALU_OP) || dec.w.mnemonic == 0) dec.w.flags |= W_ALU_FORMAT;
  if (dec.second_used) dec.w.flags |= W_SECOND;
  return true;
}

// Opcodes the handlers leave without a mnemonic that the record names
// anyway; a later match wins.
struct opcode_pattern {
  // Example: 0x08F4AF masked with 0xFE4080 leaves 0x084080, the first row, so the record says
  // movep although the handler left move.
  uint32_t mask, value;
  int32_t mnemonic;
};
constexpr opcode_pattern record_patterns[] = {
    {0xFE4080, 0x084080, ISA_MN_MOVEP}, {0xFE40C0, 0x084040, ISA_MN_MOVEP}, {0xFE40C0, 0x084000, ISA_MN_MOVEP},
    {0xFF4080, 0x074000, ISA_MN_MOVEP}, {0xFF4080, 0x070080, ISA_MN_MOVEP}, {0xFF40A0, 0x044080, ISA_MN_MOVEP},
    {0xFF40A0, 0x044020, ISA_MN_MOVEP}, {0xFF8080, 0x008000, ISA_MN_MOVEP}, {0xFF00A0, 0x0500A0, ISA_MN_MOVEC},
    {0xFF40A0, 0x0440A0, ISA_MN_MOVEC}, {0xFF40A0, 0x050020, ISA_MN_MOVEC}, {0xFF40A0, 0x054020, ISA_MN_MOVEC},
    {0xFF4080, 0x074080, ISA_MN_MOVEM}, {0xFF4080, 0x070000, ISA_MN_MOVEM},
};

void fill_record(isa_decoded* r) {
  const isa_work& w = dec.w;
  // Only the name is changed by the patterns below. The layout flag was set while the mnemonic was
  // still move, so movec, movem and movep keep their operands in the move list.
  r->mnemonic = w.mnemonic;
  r->condition = w.condition;
  r->opcode = w.opcode;
  r->second = w.second;
  // A failed decode at the next pc is no instruction at all: it keeps -1.
  if (r->mnemonic != ISA_MN_NONE)
    for (const opcode_pattern& p : record_patterns)
      if ((w.opcode & p.mask) == p.value) r->mnemonic = p.mnemonic;
  // The flags are added to those r already holds and nothing here clears them, so the caller has
  // to pass a record whose flags are zero.
  if (w.sign == -1) r->flags |= ISA_F_NEGATED;
  if (w.flags & W_SECOND) r->flags |= ISA_F_TWO_WORDS;
  if (w.flags & W_ALU_OP) r->flags |= ISA_F_ALU_OP;
  if (w.flags & W_ALU_FORMAT) r->flags |= ISA_F_ALU_FORMAT;
  if (r->mnemonic == ISA_MN_STOP || r->mnemonic == ISA_MN_WAIT) r->flags |= ISA_F_STOP_WAIT;
}

void copy_operand(isa_operand& to, const work_operand& from) {
  to.kind = from.kind;
  to.reg = from.reg;
  to.value = from.value;
  to.space = from.space;
}

void place_operands(isa_decoded* r) {
  const isa_work& w = dec.w;
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    // n ends up behind the last used data-ALU slot and is where packed operands would continue.
    copy_operand(r->ops[i], w.ops[i]);
    if (w.ops[i].kind != ISA_K_NONE) n = i + 1;
  }
  bool moves = false;
  for (int i = 4; i < 8; ++i) moves = moves || w.ops[i].kind != ISA_K_NONE;
  r->moves = nullptr;
  if ((w.flags & W_ALU_FORMAT) && moves) {
    // tcc has room for its register pair in the record's own operands, so it gets no move list.
    if (r->mnemonic == ISA_MN_TCC) {
      copy_operand(r->ops[2], w.ops[4]);
      copy_operand(r->ops[3], w.ops[5]);
    } else {
      for (int k = 0; k < 2; ++k) {
        dec.nodes[k] = {0, nullptr, dec.node_ops[k]};
        std::memset(dec.node_ops[k], 0, sizeof dec.node_ops[k]);
        copy_operand(dec.node_ops[k][0], w.ops[4 + 2 * k]);
        copy_operand(dec.node_ops[k][1], w.ops[5 + 2 * k]);
      }
      // Both nodes are rebuilt every time, but the second is linked only if its source slot is
      // used. A single move thus ends after one node.
      if (w.ops[6].kind != ISA_K_NONE) dec.nodes[0].next = &dec.nodes[1];
      r->moves = &dec.nodes[0];
    }
  } else {
    // Packs the used slots in order: for a bit jump 4, 5 and 6 become the bit number, the tested
    // operand and the target in ops[0] to ops[2]. The operand indexes in kind_counts refer to this
    // packed order.
    for (int i = 4; i < 8 && n < 4; ++i)
      if (w.ops[i].kind != ISA_K_NONE) copy_operand(r->ops[n++], w.ops[i]);
  }
  // The record gives the address behind the loop where the opcode holds the last one inside it: a
  // second word of 0x0104 becomes 0x0105. This comes after the packing because only then is the
  // loop end in ops[1].
  if (r->mnemonic == M_DO) r->ops[1].value += 1;
}

bool is_bit_jump(int32_t m) {
  return m == M_JCLR || m == M_JSCLR || m == M_JSET || m == M_JSSET || m == M_BRCLR || m == M_BSCLR ||
         m == M_BRSET || m == M_BSSET;
}

// ---- counting -------------------------------------------------------------------
constexpr int32_t kind_classes[16] = {0, 5, 5, 5, 5, 5, 5, 0, 5, 9, 10, 0, 12, 13, 14, 0};
// Each category owns sixteen consecutive counters: the first is its total, the others are indexed
// by kind class.
constexpr int category_base(int c) { return ISA_COUNTER_FIRST_KIND + 16 * c; }

// The category a counting class counts in, and the operand it counts.
struct kind_count {
  int8_t category;
  int8_t operand;
};
constexpr int COUNT_CLASSES = 99;  // counting classes 0-98
constexpr auto kind_counts = [] {
  struct table {
    kind_count k[COUNT_CLASSES];
  } t{};
  // Classes not named below keep category -1 and are not counted by operand. The operand is the
  // one that tells the addressing forms apart: for the multiplications the second factor, which is
  // a register or an immediate, for the bit instructions the one behind the bit number.
  for (auto& k : t.k) k = {-1, 0};
  auto set = [&](std::initializer_list<int> classes, int cat, int operand) {
    for (int c : classes) t.k[c] = {int8_t(cat), int8_t(operand)};
  };
  set({M_BCHG, M_BCLR, M_BSET, M_BTST}, CAT_BITMAN, 1);
  set({M_DO, M_DOR}, CAT_LOOP, 0);
  set({M_JMP, M_JSR, M_BRA, M_BSR, M_JCC, M_JSCC, M_BCC, M_BSCC}, CAT_CONTROL, 0);
  set({M_JCLR, M_JSCLR, M_JSET, M_JSSET, M_BRCLR, M_BSCLR, M_BRSET, M_BSSET}, CAT_BITCTL, 1);
  set({M_ADD, M_AND, M_CMP, M_EOR, M_OR, M_SUB}, CAT_ARITH, 0);
  set({M_ASL, M_ASR, M_EXTRACT, M_EXTRACTU, M_INSERT}, CAT_FIELD, 0);
  set({M_DMAC, M_MAC, M_MACR, M_MPY, M_MPYR}, CAT_MUL, 1);
  return t;
}();

void count_kind(uint32_t* counters, int category, const isa_operand& o) {
  counters[category_base(category)] += 1;
  counters[category_base(category) + kind_classes[o.kind & 15]] += 1;
}

bool same_location(const isa_operand& x, const isa_operand& y) {
  // Equal in everything but the space, with X first and Y second. The order matters: a Y operand
  // followed by an X one does not match.
  return x.kind == y.kind && x.reg == y.reg && x.value == y.value && x.space == ISA_SP_X && y.space == ISA_SP_Y;
}
bool isa_long_move_pair(const isa_move_node& first, const isa_move_node& second) {
  // A long load has matching sources and a long store matching destinations, so either end is
  // enough.
  return same_location(first.ops[0], second.ops[0]) || same_location(first.ops[1], second.ops[1]);
}

}  // namespace

int isa_condition_true(uint32_t sr, int32_t condition) {
  // 16 has to be caught first: masked to four bits it would turn into condition 0 and be tested
  // against sr.
  return condition == 16 ? 1 : core_test_cc(uint32_t(condition) & 15, sr);
}

void isa_decode_at(const isa_env* env, uint32_t address, uint32_t next_pc, isa_decoded* r) {
  // With no environment or record nothing is written, so the caller's record keeps its old
  // contents.
  if (!env || !r) return;
  r->address = address;
  r->sr = env->sr;
  r->omr = env->omr;
  uint32_t words[4] = {0, 0, 0, 0};
  int count = env->halves ? 4 : 2;
  for (int i = 0; i < count; ++i)
    if (!env->read || !env->read(env->user, env->space, address + uint32_t(i), &words[i])) words[i] = 0;
  uint32_t opcode = words[0] & WORD24_MASK, second = words[1] & WORD24_MASK;
  if (env->halves) {
    // With halves set, memory yields sixteen bits at a time, low part first: 0x4081 and 0x0008
    // make the opcode 0x084081. The second word keeps just eighteen bits, sixteen from the third
    // read and two from the fourth.
    opcode = (words[0] & 0xFFFF) | (words[1] & 0xFF) << 16;
    second = (words[2] & 0xFFFF) | (words[3] & 0x3) << 16;
  }
  // A word that fails the check is kept as a nop, except when it is the one at next_pc: then it
  // gets ISA_MN_NONE, which the counting functions skip. This has to come before fill_record,
  // which copies the mnemonic.
  if (!sim_decode_word(opcode, second, env->model_bits) && address == next_pc) dec.w.mnemonic = ISA_MN_NONE;
  fill_record(r);
  place_operands(r);
  // Follows from sr alone. Instructions without a condition field, bit jumps among them, come out
  // as taken.
  r->taken = isa_condition_true(r->sr, r->condition);
  if (is_bit_jump(r->mnemonic)) {
    // The tested bit is not read. Whether a bit jump was taken is seen from where the program
    // went: at 0x100 with two words, a next_pc of 0x102 is the fall-through and gives 0, while
    // 0x140 leaves 1.
    uint32_t length = (r->flags & ISA_F_TWO_WORDS) ? 2 : 1;
    if (next_pc == address + length) r->taken = 0;
  }
  // Set and never cleared here; resetting it is up to the owner of the flag.
  if (r->mnemonic == ISA_MN_REP && env->rep_flag) *env->rep_flag = 1;
}

int32_t isa_count_class(const isa_decoded* r) {
  // Conditional forms get a class of their own, and the immediate multiplications share that of
  // the register forms. Other mnemonics are their own class, including -1 for no instruction.
  int32_t m = r->mnemonic;
  bool cond = r->condition != 16;
  switch (m) {
    case M_JMP: return cond ? M_JCC : m;
    case M_JSR: return cond ? M_JSCC : m;
    case M_BRA: return cond ? M_BCC : m;
    case M_BSR: return cond ? M_BSCC : m;
    case M_MACI: return M_MAC;
    case M_MACRI: return M_MACR;
    case M_MPYI: return M_MPY;
    case M_MPYRI: return M_MPYR;
    default: return m;
  }
}

const char* isa_mnemonic_name(int32_t index) {
  return index >= 0 && index < ISA_MNEMONICS ? mnemonic_names[index] : nullptr;
}

void isa_mode_names(const char** names) {
  struct mode_name {
    int category, kind_class;
    const char* text;
  };
  static const mode_name rows[] = {
      {CAT_MUL, 10, "opcode reg,#n,acc"},
      {CAT_MUL, 12, "opcode reg1,reg2,acc"},
      {CAT_ARITH, 10, "opcode immediate,acc"},
      {CAT_ARITH, 12, "opcode reg,acc"},
      {CAT_BITMAN, 5, "opcode #n,s:indirect"},
      {CAT_BITMAN, 9, "opcode #n,s:absolute"},
      {CAT_BITMAN, 12, "opcode #n,reg"},
      {CAT_FIELD, 10, "opcode immediate,reg,acc"},
      {CAT_FIELD, 12, "opcode reg1,reg2,acc"},
      {CAT_BITCTL, 5, "opcode #n,s:indirect,label"},
      {CAT_BITCTL, 9, "opcode #n,s:absolute,label"},
      {CAT_BITCTL, 12, "opcode #n,reg,label"},
      {CAT_CONTROL, 5, "opcode indirect"},
      {CAT_CONTROL, 9, "opcode label"},
      {CAT_CONTROL, 12, "opcode relative_label"},
      {CAT_CONTROL, 14, "opcode relative_indirect"},
      {CAT_LOOP, 5, "opcode s:indirect,label"},
      {CAT_LOOP, 9, "opcode s:absolute,label"},
      {CAT_LOOP, 10, "opcode immediate,label"},
      {CAT_LOOP, 12, "opcode reg,label"},
      {CAT_SRC, 5, "opcode s:indirect,dst"},
      {CAT_SRC, 9, "opcode s:absolute,dst"},
      {CAT_SRC, 10, "opcode immediate,dst"},
      {CAT_SRC, 12, "opcode reg,dst"},
      {CAT_SRC, 13, "opcode s:(Rn+absolute),dst"},
      {CAT_DST, 5, "opcode src,s:indirect"},
      {CAT_DST, 9, "opcode src,s:absolute"},
      {CAT_DST, 12, "opcode src,reg"},
      {CAT_DST, 13, "opcode src,s:(Rn+absolute)"},
  };
  // Writes only the combinations listed, so the caller must have filled the other entries
  // beforehand. The index follows the counters' scheme of category and kind class: a bit jump on
  // an absolute address goes to 4 * ISA_KIND_CLASSES + 9.
  for (const mode_name& m : rows) names[m.category * ISA_KIND_CLASSES + m.kind_class] = m.text;
}

void isa_count_operand_kinds(const isa_decoded* r, uint32_t* counters) {
  if (!counters || r->mnemonic < 0) return;
  int32_t cls = isa_count_class(r);
  if (cls == ISA_MN_MOVE) {
    count_kind(counters, CAT_SRC, r->ops[0]);
    count_kind(counters, CAT_DST, r->ops[1]);
  } else if (cls < COUNT_CLASSES && kind_counts.k[cls].category >= 0) {
    count_kind(counters, kind_counts.k[cls].category, r->ops[kind_counts.k[cls].operand]);
  }
  // Runs for every instruction, so a data-ALU operation with two parallel moves adds to its own
  // category and twice each to the source and target categories.
  for (const isa_move_node* m = r->moves; m; m = m->next) {
    count_kind(counters, CAT_SRC, m->ops[0]);
    count_kind(counters, CAT_DST, m->ops[1]);
  }
}

void isa_count_parallel_moves(const isa_decoded* r, uint32_t* counters) {
  if (!counters || r->mnemonic < 0) return;
  int32_t cls = isa_count_class(r);
  // Does nothing while the counter of this class is zero, so that counter has to be raised before
  // this call.
  if (!counters[13 + cls]) return;
  int m = 0;
  // The count stops at 2, which together with the default branch guarantees that moves->next
  // exists there.
  for (const isa_move_node* n = r->moves; n && m < 2; n = n->next) ++m;
  // Picks the second of each counter pair when the moves accompany a mnemonic other than move. Two
  // moves beside a mac count in 3024, and also in 3026 if they form one long move; two bare moves
  // use 3023 and 3025.
  bool paired = r->mnemonic != ISA_MN_MOVE;
  switch (m) {
    case 0:
      counters[2413 + cls] += 1;
      break;
    case 1:
      counters[2613 + cls] += 1;
      counters[paired ? 3022 : 3021] += 1;
      break;
    default:
      counters[2813 + cls] += 1;
      counters[paired ? 3024 : 3023] += 1;
      if (isa_long_move_pair(*r->moves, *r->moves->next)) counters[paired ? 3026 : 3025] += 1;
      break;
  }
}

// Bit jumps carry condition 16 because they test a bit and not sr, so they have to be recognised
// by mnemonic.
int isa_is_conditional(const isa_decoded* r) { return r->condition != 16 || is_bit_jump(r->mnemonic); }

int isa_is_call(const isa_decoded* r) {
  int32_t m = r->mnemonic;
  return m == M_JSCLR || m == M_JSR || m == M_JSSET || m == M_BSR || m == M_BSCLR || m == M_BSSET;
}

int isa_call_allowed(const isa_decoded* r) {
  int32_t m = r->mnemonic;
  return !(m == M_DO || m == M_DOFOREVER || m == M_DOR || m == M_DORFOREVER || m == M_REP || m == M_STOP ||
           m == M_WAIT);
}

int isa_is_return(const isa_decoded* r) { return r->mnemonic == M_RTI || r->mnemonic == M_RTS; }

int isa_loop_kind(const isa_decoded* r) {
  int32_t m = r->mnemonic;
  // 1 for the forms with an absolute loop end, 2 for the relative ones, 0 for anything else; rep
  // is not counted as a loop here.
  return m == M_DO || m == M_DOFOREVER ? 1 : m == M_DOR || m == M_DORFOREVER ? 2 : 0;
}

const char* isa_listing_line(const isa_decoded* r) {
  char text[DIS_TEXT_SIZE];
  const uint32_t words[4] = {r->opcode, r->second, 0, 0};
  // The profiled (current) device's own disassembler: the base core's
  // knows nothing of the later cores' words (a debug instruction).
  dis_line_fn dis = cur_ext && cur_ext->dis_line ? cur_ext->dis_line : dis_line_v1;
  dis(words, text, r->sr, r->omr, nullptr);
  // Eight blanks stand in front of the text. The last copy takes three bytes so that the
  // terminating zero comes along with the line end, and the buffer in dec is sized for exactly
  // these parts.
  std::memset(dec.listing, ' ', 8);
  size_t n = std::strlen(text);
  std::memcpy(dec.listing + 8, text, n);
  std::memcpy(dec.listing + 8 + n, "\r\n", 3);
  return dec.listing;
}

// Filled by position, so the entries must stay in the order of the fields of isa_desc; two
// neighbours of the same function type could be swapped without a compile error.
const isa_desc isa_family = {
    ISA_CATEGORIES,          ISA_MNEMONICS,         category_names,   category_members,
    isa_count_class,         isa_mnemonic_name,     isa_mode_names,   isa_count_operand_kinds,
    isa_count_parallel_moves, isa_is_conditional,   isa_is_call,      isa_call_allowed,
    isa_is_return,           isa_loop_kind,         isa_listing_line, isa_decode_at,
};

}  // namespace DSP_NS
