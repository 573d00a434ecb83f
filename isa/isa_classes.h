// The instruction classes of the DSP81000 family, one line each: the class's
// name, its encoding row (a bit pattern with its fields), whether only the
// extended core has it, the form it names, and the handlers that serve it:
// the disassembler's (isa/dis.cpp), the legality predicate (isa/dis.cpp),
// the simulator's analysis decoder (sim/core/isa_desc.cpp) and the
// pipeline's execution (sim/core/pipeline.cpp). Each of them expands the one
// list below into its table, so a class and what serves it are bound in one
// place; the encoding rows (isa_tables.cpp) are the same lines, sorted.
//
// A pattern is written from bit 23 down to bit 0, blanks ignored: 0 and 1 are
// fixed bits, "." a bit nobody reads (the assembler writes 0), any letter a
// bit of a field. Letters name the fields: o data-ALU byte; w/W direction (1
// reads memory); s/S space (0 x, 1 y); M R effective address (MMMRRR, or
// 0MMRRR for update modes, MMRRR in XY); m r the Y half of the XY move; d D
// register codes; e f source and destination fields; a short address; p I/O
// short; i h immediates; b bit number; C condition; c program-controller
// code; n register or shift count; L LLL; E EE; J JJJ; Q QQ; k multiply
// kind; z bits that must be zero. A field's value is its letter's bits
// gathered in pattern order (isa_field).
#pragma once
#include <bit>
#include <cstdint>

#include "base/config.h"

namespace DSP_NS {

// clang-format off
#define ISA_CLASSES(X) \
/* name            pattern                          ext form                                        disassembly legality       analysis     execution */ \
X(XY,              "1wmm eeff WrrM MRRR oooo oooo", 0, "ALU XY memory",                             xy,         alu_xy,        xy,          move_xy)     \
X(MEM_N,           "0111 sddd W1MM MRRR oooo oooo", 0, "ALU X or Y memory, n register",             xymem,      alu_mem,       mem,         move_mem)    \
X(MEM_N_SHORT,     "0111 sddd W0aa aaaa oooo oooo", 0, "ALU X or Y memory short, n register",       xymem,      alu_only,      mem_short,   move_mem)    \
X(MEM_R,           "0110 sddd W1MM MRRR oooo oooo", 0, "ALU X or Y memory, r register",             xymem,      alu_mem,       mem,         move_mem)    \
X(MEM_R_SHORT,     "0110 sddd W0aa aaaa oooo oooo", 0, "ALU X or Y memory short, r register",       xymem,      alu_only,      mem_short,   move_mem)    \
X(MEM_ACC,         "0101 sddd W1MM MRRR oooo oooo", 0, "ALU X or Y memory, accumulator part",       xymem,      alu_mem_part,  mem,         move_mem)    \
X(MEM_ACC_SHORT,   "0101 sddd W0aa aaaa oooo oooo", 0, "ALU X or Y memory short, accumulator part", xymem,      alu_mem_part,  mem_short,   move_mem)    \
X(MEM_X0Y1,        "0100 s1dd W1MM MRRR oooo oooo", 0, "ALU X or Y memory, x0-y1",                  xymem,      alu_mem,       mem,         move_mem)    \
X(MEM_X0Y1_SHORT,  "0100 s1dd W0aa aaaa oooo oooo", 0, "ALU X or Y memory short, x0-y1",            xymem,      alu_only,      mem_short,   move_mem)    \
X(LMEM,            "0100 L0LL W1MM MRRR oooo oooo", 0, "ALU L memory",                              lmem,       alu_lmem,      lmem,        move_l)      \
X(LMEM_SHORT,      "0100 L0LL W0aa aaaa oooo oooo", 0, "ALU L memory short",                        lmem,       alu_lmem,      lmem_short,  move_l)      \
X(IMM_N,           "0011 1ddd iiii iiii oooo oooo", 0, "ALU immediate short, n register",           imm,        alu_only,      imm,         move_imm)    \
X(IMM_R,           "0011 0ddd iiii iiii oooo oooo", 0, "ALU immediate short, r register",           imm,        alu_only,      imm,         move_imm)    \
X(IMM_ACC,         "0010 1ddd iiii iiii oooo oooo", 0, "ALU immediate short, accumulator part",     imm,        alu_imm_part,  imm,         move_imm)    \
X(IMM_X0Y1,        "0010 01dd iiii iiii oooo oooo", 0, "ALU immediate short, x0-y1",                imm,        alu_only,      imm,         move_imm)    \
X(REG_RN,          "0010 001e eeed dddd oooo oooo", 0, "ALU register to register, source 16-31",    regreg,     alu_regreg,    regreg,      move_reg)    \
X(REG_ACC,         "0010 00e1 eeed dddd oooo oooo", 0, "ALU register to register, source 8-15",     regreg,     alu_regreg,    regreg,      move_reg)    \
X(REG_X0Y1,        "0010 00ee 1eed dddd oooo oooo", 0, "ALU register to register, source 4-7",      regreg,     alu_regreg,    regreg,      move_reg)    \
X(UPDATE,          "0010 0000 010M MRRR oooo oooo", 0, "ALU address register update",               update,     alu_only,      update,      move_update) \
X(NO_MOVE,         "0010 0000 00zz zzzz oooo oooo", 0, "ALU without a move",                        nomove,     alu_no_move,   nomove,      move_none)   \
X(REG_Y,           "0001 deff W1MM MRRR oooo oooo", 0, "ALU register and Y memory",                 regy,       alu_reg_y,     regy,        move_reg_y)  \
X(X_REG,           "0001 eedf W0MM MRRR oooo oooo", 0, "ALU X memory and register",                 xreg,       alu_x_reg,     xreg,        move_x_reg)  \
X(JSCC_SHORT,      "0000 1111 CCCC aaaa aaaa aaaa", 0, "jscc short",                                jump_short, any,           jump_short,  jump_short)  \
X(JCC_SHORT,       "0000 1110 CCCC aaaa aaaa aaaa", 0, "jcc short",                                 jump_short, any,           jump_short,  jump_short)  \
X(JSR_SHORT,       "0000 1101 .... aaaa aaaa aaaa", 0, "jsr short",                                 jump_short, any,           jump_short,  jump_short)  \
X(JMP_SHORT,       "0000 1100 .... aaaa aaaa aaaa", 0, "jmp short",                                 jump_short, any,           jump_short,  jump_short)  \
X(JSCC_EA,         "0000 1011 11MM MRRR 1.1. CCCC", 0, "jscc ea",                                   jump_ea,    ea_no_imm,     jump_ea,     jump_ea)     \
X(JSR_EA,          "0000 1011 11MM MRRR 1.0. ....", 0, "jsr ea",                                    jump_ea,    ea_no_imm,     jump_ea,     jump_ea)     \
X(BTST_REG,        "0000 1011 11dd dddd 011b bbbb", 0, "btst register",                             bit,        bit_reg,       bit,         btst)        \
X(BCHG_REG,        "0000 1011 11dd dddd 010b bbbb", 0, "bchg register",                             bit,        bit_reg,       bit,         bchg)        \
X(JSSET_REG,       "0000 1011 11dd dddd 001b bbbb", 0, "jsset register",                            bit,        bit_reg,       bit,         jsset)       \
X(JSCLR_REG,       "0000 1011 11dd dddd 000b bbbb", 0, "jsclr register",                            bit,        bit_reg,       bit,         jsclr)       \
X(JSSET_IO,        "0000 1011 10pp pppp 1S1b bbbb", 0, "jsset I/O short",                           bit,        bit_number,    bit,         jsset)       \
X(JSCLR_IO,        "0000 1011 10pp pppp 1S0b bbbb", 0, "jsclr I/O short",                           bit,        bit_number,    bit,         jsclr)       \
X(BTST_IO,         "0000 1011 10pp pppp 0S1b bbbb", 0, "btst I/O short",                            bit,        bit_number,    bit,         btst)        \
X(BCHG_IO,         "0000 1011 10pp pppp 0S0b bbbb", 0, "bchg I/O short",                            bit,        bit_number,    bit,         bchg)        \
X(JSSET_EA,        "0000 1011 01MM MRRR 1S1b bbbb", 0, "jsset ea",                                  bit,        bit_ea_no_ext, bit,         jsset)       \
X(JSCLR_EA,        "0000 1011 01MM MRRR 1S0b bbbb", 0, "jsclr ea",                                  bit,        bit_ea_no_ext, bit,         jsclr)       \
X(BTST_EA,         "0000 1011 01MM MRRR 0S1b bbbb", 0, "btst ea",                                   bit,        bit_ea,        bit,         btst)        \
X(BCHG_EA,         "0000 1011 01MM MRRR 0S0b bbbb", 0, "bchg ea",                                   bit,        bit_ea,        bit,         bchg)        \
X(JSSET_SHORT,     "0000 1011 00aa aaaa 1S1b bbbb", 0, "jsset short",                               bit,        bit_number,    bit,         jsset)       \
X(JSCLR_SHORT,     "0000 1011 00aa aaaa 1S0b bbbb", 0, "jsclr short",                               bit,        bit_number,    bit,         jsclr)       \
X(BTST_SHORT,      "0000 1011 00aa aaaa 0S1b bbbb", 0, "btst short",                                bit,        bit_number,    bit,         btst)        \
X(BCHG_SHORT,      "0000 1011 00aa aaaa 0S0b bbbb", 0, "bchg short",                                bit,        bit_number,    bit,         bchg)        \
X(JCC_EA,          "0000 1010 11MM MRRR 1.1. CCCC", 0, "jcc ea",                                    jump_ea,    ea_no_imm,     jump_ea,     jump_ea)     \
X(JMP_EA,          "0000 1010 11MM MRRR 1.0. ....", 0, "jmp ea",                                    jump_ea,    ea_no_imm,     jump_ea,     jump_ea)     \
X(BSET_REG,        "0000 1010 11dd dddd 011b bbbb", 0, "bset register",                             bit,        bit_reg,       bit,         bset)        \
X(BCLR_REG,        "0000 1010 11dd dddd 010b bbbb", 0, "bclr register",                             bit,        bit_reg,       bit,         bclr)        \
X(JSET_REG,        "0000 1010 11dd dddd 001b bbbb", 0, "jset register",                             bit,        bit_reg,       bit,         jset)        \
X(JCLR_REG,        "0000 1010 11dd dddd 000b bbbb", 0, "jclr register",                             bit,        bit_reg,       bit,         jclr)        \
X(JSET_IO,         "0000 1010 10pp pppp 1S1b bbbb", 0, "jset I/O short",                            bit,        bit_number,    bit,         jset)        \
X(JCLR_IO,         "0000 1010 10pp pppp 1S0b bbbb", 0, "jclr I/O short",                            bit,        bit_number,    bit,         jclr)        \
X(BSET_IO,         "0000 1010 10pp pppp 0S1b bbbb", 0, "bset I/O short",                            bit,        bit_number,    bit,         bset)        \
X(BCLR_IO,         "0000 1010 10pp pppp 0S0b bbbb", 0, "bclr I/O short",                            bit,        bit_number,    bit,         bclr)        \
X(JSET_EA,         "0000 1010 01MM MRRR 1S1b bbbb", 0, "jset ea",                                   bit,        bit_ea_no_ext, bit,         jset)        \
X(JCLR_EA,         "0000 1010 01MM MRRR 1S0b bbbb", 0, "jclr ea",                                   bit,        bit_ea_no_ext, bit,         jclr)        \
X(BSET_EA,         "0000 1010 01MM MRRR 0S1b bbbb", 0, "bset ea",                                   bit,        bit_ea,        bit,         bset)        \
X(BCLR_EA,         "0000 1010 01MM MRRR 0S0b bbbb", 0, "bclr ea",                                   bit,        bit_ea,        bit,         bclr)        \
X(JSET_SHORT,      "0000 1010 00aa aaaa 1S1b bbbb", 0, "jset short",                                bit,        bit_number,    bit,         jset)        \
X(JCLR_SHORT,      "0000 1010 00aa aaaa 1S0b bbbb", 0, "jclr short",                                bit,        bit_number,    bit,         jclr)        \
X(BSET_SHORT,      "0000 1010 00aa aaaa 0S1b bbbb", 0, "bset short",                                bit,        bit_number,    bit,         bset)        \
X(BCLR_SHORT,      "0000 1010 00aa aaaa 0S0b bbbb", 0, "bclr short",                                bit,        bit_number,    bit,         bclr)        \
X(Y_EXCHANGE_B,    "0000 1001 10MM MRRR oooo oooo", 0, "ALU Y-side exchange, b",                    exchange,   alu_exchange,  y_exchange,  exchange)    \
X(X_EXCHANGE_B,    "0000 1001 00MM MRRR oooo oooo", 0, "ALU X-side exchange, b",                    exchange,   alu_exchange,  x_exchange,  exchange)    \
X(Y_EXCHANGE_A,    "0000 1000 10MM MRRR oooo oooo", 0, "ALU Y-side exchange, a",                    exchange,   alu_exchange,  y_exchange,  exchange)    \
X(MOVEP_MEM,       "0000 100s W1MM MRRR 1Spp pppp", 0, "movep x or y memory",                       movep,      ea_read_imm,   movep_mem,   movep)       \
X(MOVEP_P,         "0000 100s W1MM MRRR 01pp pppp", 0, "movep p memory",                            movep,      ea_read_imm,   movep_p,     movep)       \
X(MOVEP_REG,       "0000 100s W1dd dddd 00pp pppp", 0, "movep register",                            movep,      reg_high,      movep_reg,   movep)       \
X(X_EXCHANGE_A,    "0000 1000 00MM MRRR oooo oooo", 0, "ALU X-side exchange, a",                    exchange,   alu_exchange,  x_exchange,  exchange)    \
X(MOVEM,           "0000 0111 W1MM MRRR 1.dd dddd", 0, "move p memory",                             movem,      movem_ea,      movem,       movem)       \
X(MOVEM_SHORT,     "0000 0111 W0aa aaaa 0.dd dddd", 0, "move p memory short",                       movem,      reg_low,       movem_short, movem)       \
X(REP_REG,         "0000 0110 11dd dddd 0.1. ....", 0, "rep register",                              loop,       reg_high,      rep,         rep)         \
X(DO_REG,          "0000 0110 11dd dddd 0.0. ....", 0, "do register",                               loop,       do_reg,        do_loop,     do_loop)     \
X(REP_EA,          "0000 0110 01MM MRRR 0S1. ....", 0, "rep ea",                                    loop,       ea_no_ext,     rep,         rep)         \
X(DO_EA,           "0000 0110 01MM MRRR 0S0. ....", 0, "do ea",                                     loop,       ea_no_ext,     do_loop,     do_loop)     \
X(REP_IMM,         "0000 0110 iiii iiii 1.1. hhhh", 0, "rep immediate",                             loop,       any,           rep,         rep)         \
X(DO_IMM,          "0000 0110 iiii iiii 1.0. hhhh", 0, "do immediate",                              loop,       any,           do_loop,     do_loop)     \
X(REP_SHORT,       "0000 0110 00aa aaaa 0S1. ....", 0, "rep short",                                 loop,       any,           rep,         rep)         \
X(DO_SHORT,        "0000 0110 00aa aaaa 0S0. ....", 0, "do short",                                  loop,       any,           do_loop,     do_loop)     \
X(MOVEC_EA,        "0000 0101 W1MM MRRR 0S11 1ccc", 0, "move control ea",                           movec,      ea_read_imm,   movec_mem,   movec)       \
X(MOVE_M_EA,       "0000 0101 W1MM MRRR 0S10 0nnn", 0, "move m register ea",                        movec,      ea_read_imm,   movec_mem,   movec)       \
X(MOVEC_IMM,       "0000 0101 iiii iiii 1.11 1ccc", 0, "move immediate to control",                 movec,      any,           movec_imm,   movec)       \
X(MOVE_M_IMM,      "0000 0101 iiii iiii 1.10 0nnn", 0, "move immediate to m register",              movec,      any,           movec_imm,   movec)       \
X(MOVEC_SHORT,     "0000 0101 W0aa aaaa 0S11 1ccc", 0, "move control short",                        movec,      any,           movec_short, movec)       \
X(MOVE_M_SHORT,    "0000 0101 W0aa aaaa 0S10 0nnn", 0, "move m register short",                     movec,      any,           movec_short, movec)       \
X(MOVEC_REG,       "0000 0100 W1ee eeee 1.11 1ccc", 0, "move register and control",                 movec,      movec_reg,     movec_reg,   movec)       \
X(MOVE_M_REG,      "0000 0100 W1ee eeee 1.10 0nnn", 0, "move register and m register",              movec,      reg_high,      movec_reg,   movec)       \
X(LUA_N,           "0000 0100 .10M MRRR 0.01 1nnn", 0, "lua to n register",                         lua,        any,           lua,         lua)         \
X(LUA_R,           "0000 0100 .10M MRRR 0.01 0nnn", 0, "lua to r register",                         lua,        any,           lua,         lua)         \
X(TCC_R,           "0000 0011 CCCC .sss 0JJJ Dddd", 0, "tcc with address registers",                tcc,        tcc,           tcc_r,       tcc)         \
X(TCC,             "0000 0010 CCCC .... 0JJJ D...", 0, "tcc",                                       tcc,        tcc,           tcc,         tcc)         \
X(NORM,            "0000 0001 1101 1rrr 0001 D101", 0, "norm",                                      norm,       any,           norm,        norm)        \
X(DIV,             "0000 0001 10.. .... 01JJ D...", 0, "div",                                       div,        alu_only,      div,         alu)         \
X(DEBUGCC,         "0000 0000 0000 0011 0000 CCCC", 4, "debugcc",                                   debugcc,    any,           none,        debugcc)     \
X(DEBUG,           "0000 0000 0000 0010 0000 0000", 4, "debug",                                     debug,      any,           none,        debug)       \
X(ORI,             "0000 0000 iiii iiii 1111 10EE", 0, "ori",                                       ccr,        ccr_field,     ccr,         ccr)         \
X(ANDI,            "0000 0000 iiii iiii 1011 10EE", 0, "andi",                                      ccr,        ccr_field,     ccr,         ccr)         \
X(ENDDO,           "0000 0000 .... .... 1.0. 1100", 0, "enddo",                                     plain,      any,           plain,       enddo)       \
X(STOP,            "0000 0000 .... .... 1.0. 0111", 0, "stop",                                      plain,      any,           plain,       attributes)  \
X(WAIT,            "0000 0000 .... .... 1.0. 0110", 0, "wait",                                      plain,      any,           plain,       attributes)  \
X(RESET,           "0000 0000 .... .... 1.0. 0100", 0, "reset",                                     plain,      any,           plain,       attributes)  \
X(RTS,             "0000 0000 0000 0000 0000 1100", 0, "rts",                                       plain,      any,           plain,       ret)         \
X(DEC,             "0000 0000 0000 0000 0000 101D", 4, "dec",                                       incdec,     any,           none,        alu)         \
X(INC,             "0000 0000 0000 0000 0000 100D", 4, "inc",                                       incdec,     any,           none,        alu)         \
X(SWI,             "0000 0000 0000 0000 0000 0110", 0, "swi",                                       plain,      any,           plain,       attributes)  \
X(ILLEGAL,         "0000 0000 0000 0000 0000 0101", 0, "illegal",                                   plain,      any,           plain,       attributes)  \
X(RTI,             "0000 0000 0000 0000 0000 0100", 0, "rti",                                       plain,      any,           plain,       ret)         \
X(NOP,             "0000 0000 0000 0000 0000 0000", 0, "nop",                                       plain,      any,           plain,       attributes)  \
X(NO_FORM,         ".... .... .... .... .... ....", 0, "no form",                                   none,       no_form,       none,        attributes)  \
X(MUL_SHIFT,       "0000 0001 ...n nnnn 11QQ Dskk", 4, "multiply with a shift count",               mul_shift,  shift_count,   none,        alu)
// clang-format on

// The classes by name (IC_XY, IC_MEM_N, ...), numbered in the order above.
enum isa_class : uint8_t {
#define ISA_CLASS_NAME(name, ...) IC_##name,
  ISA_CLASSES(ISA_CLASS_NAME)
#undef ISA_CLASS_NAME
  IC_COUNT
};

// Each class's pattern and form, by class.
inline constexpr const char* isa_class_pattern[IC_COUNT] = {
#define ISA_CLASS_PATTERN(name, pattern, ...) pattern,
    ISA_CLASSES(ISA_CLASS_PATTERN)
#undef ISA_CLASS_PATTERN
};

// The bits of a pattern that a letter names.
constexpr uint32_t isa_letter_bits(const char* pattern, char letter) {
  uint32_t m = 0;
  int bit = 23;
  for (const char* p = pattern; *p && bit >= 0; ++p) {
    if (*p == ' ') continue;
    if (*p == letter) m |= 1u << bit;
    --bit;
  }
  return m;
}

// Whether class C's pattern has the field letter L.
template <isa_class C, char L>
inline constexpr bool isa_has_field = isa_letter_bits(isa_class_pattern[C], L) != 0;

// The bits of mask M gathered into one number, the lowest bit of M into bit
// 0: worked out at compile time into the shifts and masks of its runs.
template <uint32_t M>
constexpr uint32_t isa_gather(uint32_t word) {
  if constexpr (M == 0) {
    return 0;
  } else {
    constexpr int low = std::countr_zero(M);
    constexpr int run = std::countr_one(M >> low);
    constexpr uint32_t ones = run >= 32 ? ~0u : (1u << run) - 1;
    return ((word >> low) & ones) | (isa_gather<M & ~(ones << low)>(word) << run);
  }
}

// The field of class C that letters L name, from an opcode of the class:
// the letters' bits in pattern order (the effective address of most rows
// is isa_field<C, 'M', 'R'>).
template <isa_class C, char... L>
constexpr uint32_t isa_field(uint32_t op) {
  constexpr uint32_t mask = (isa_letter_bits(isa_class_pattern[C], L) | ...);
  static_assert(mask != 0, "the class's pattern has no such field");
  return isa_gather<mask>(op);
}

// Six-bit register codes (D6) that classes count their register fields
// from; the program-controller codes start at D6_CONTROL (sr is the next).
enum : uint32_t {
  D6_X0 = 4, D6_X1 = 5, D6_Y0 = 6, D6_Y1 = 7, D6_A0 = 8, D6_A2 = 10, D6_B2 = 11, D6_A = 14, D6_B = 15,
  D6_R0 = 16, D6_N0 = 24, D6_M0 = 32, D6_CONTROL = 56, D6_SSH = 60, D6_SSL = 61,
};

// Where the register field of a class starts counting: the row fixes the
// high bits of the register code and its letters give the rest (a field of
// 0 names this register). 0 for a class whose field is the whole code.
constexpr uint32_t isa_register_base(isa_class c) {
  switch (c) {
    case IC_MEM_N: case IC_MEM_N_SHORT: case IC_IMM_N: case IC_LUA_N: return D6_N0;
    case IC_MEM_R: case IC_MEM_R_SHORT: case IC_IMM_R: case IC_LUA_R: case IC_REG_RN: return D6_R0;
    case IC_MEM_ACC: case IC_MEM_ACC_SHORT: case IC_IMM_ACC: case IC_REG_ACC: return D6_A0;
    case IC_MEM_X0Y1: case IC_MEM_X0Y1_SHORT: case IC_IMM_X0Y1: case IC_REG_X0Y1: return D6_X0;
    case IC_MOVEC_EA: case IC_MOVEC_IMM: case IC_MOVEC_SHORT: case IC_MOVEC_REG: return D6_CONTROL;
    case IC_MOVE_M_EA: case IC_MOVE_M_IMM: case IC_MOVE_M_SHORT: case IC_MOVE_M_REG: return D6_M0;
    default: return 0;
  }
}

}  // namespace DSP_NS
