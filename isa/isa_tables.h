// The instruction set of the DSP81000 family as data: field codes, the
// data-ALU operation byte, the encoding rows (one per instruction form, a bit
// pattern with its fields) and the assembler's mnemonic table. The
// disassembler, the one-line assembler and the simulator's decoders all read
// these tables; nothing here knows how an instruction is printed or parsed.
#pragma once
#include <cstdint>

#include "base/config.h"
#include "isa/isa_classes.h"

namespace DSP_NS {

// ---- encoding rows ---------------------------------------------------------
// The rows are the class lines of isa/isa_classes.h in descending order of
// their fixed value: a word belongs to the first row whose fixed bits it
// matches. Mask and value come from the fixed bits only.
struct isa_row {
  const char* pattern;
  uint8_t cls;          // isa_class: handlers and legality predicate
  uint8_t restriction;  // 0, or 4 for a form of the extended core
  const char* what;     // the form, for listings and test messages
};

// The row as the class lookup sees it: mask, value, class, restriction.
struct dis_class_row {
  uint32_t mask;
  uint32_t value;
  uint32_t cls;
  uint32_t restriction;
};

constexpr int ISA_ROW_COUNT = IC_COUNT;
constexpr int ISA_CLASS_COUNT = IC_COUNT;
constexpr int ISA_CLASS_NONE = IC_NO_FORM;   // the last row: every word no form takes

extern const isa_row* const isa_rows;               // ISA_ROW_COUNT rows
extern const dis_class_row* const dis_class_table;  // ISA_ROW_COUNT rows

// Masks of a pattern: fixed bits ('M'), their values ('V'), field bits
// ('F': any letter) and the bits of one field letter.
constexpr uint32_t isa_pattern_bits(const char* p, char want) {
  uint32_t m = 0;
  int bit = 23;
  for (; *p && bit >= 0; ++p) {
    char c = *p;
    if (c == ' ') continue;
    bool hit = false;
    if (want == 'M') hit = (c == '0' || c == '1');        // fixed
    else if (want == 'V') hit = (c == '1');               // fixed ones
    else if (want == 'F') hit = (c != '0' && c != '1' && c != '.');  // any field
    else hit = (c == want);
    if (hit) m |= 1u << bit;
    --bit;
  }
  return m;
}

// ---- field codes -----------------------------------------------------------
// Six-bit register code D6: name or null where the code names no register.
extern const char* const isa_d6_name[64];
// Condition suffixes by CCCC.
extern const char* const isa_cc_name[16];
// Effective-address texts by MMMRRR; "U" where the mode is undefined.
extern const char* const isa_ea_text[64];

constexpr uint32_t ISA_EA_ABS = 0x30;   // 110 000: absolute address, extension word
constexpr uint32_t ISA_EA_IMM = 0x34;   // 110 100: immediate, extension word
inline bool isa_ea_is_ext(uint32_t ea) { return ea == ISA_EA_ABS || ea == ISA_EA_IMM; }

// Small register fields.
extern const char* const isa_lll_name[8];   // a10 b10 x y a b ab ba
extern const char* const isa_xx_name[4];    // x0 x1 a b
extern const char* const isa_yy_name[4];    // y0 y1 a b
extern const char* const isa_ee_name[4];    // mr ccr omr U
extern const char* const isa_qq_name[4];    // y1 x0 y0 x1
extern const char* const isa_jj_name[4];    // div sources: x0 y0 x1 y1
// Multiply source pairs by QQQ, in print order.
extern const char* const isa_mul_pair[8][2];
// XY-move update modes by MM: (rn) (rn)+nn (rn)- (rn)+ as MMM codes.
extern const uint8_t isa_xy_mode[4];

// ---- data-ALU operation byte ----------------------------------------------
enum : uint8_t {
  ALU_UNDEF = 0,    // undefined byte
  ALU_SD = 1,       // mnemonic S,D
  ALU_D = 2,        // mnemonic D
  ALU_NONE = 3,     // move: no operands
  ALU_MUL = 4,      // multiply ±S1,S2,D
};
enum : uint8_t {
  ALU_WRITES = 0x10,   // writes its destination
  ALU_LOGIC = 0x20,    // changes only the middle part of the accumulator
};
struct isa_alu_op {
  const char* mnemonic;
  uint8_t shape;      // ALU_* above
  uint8_t attr;       // ALU_WRITES, ALU_LOGIC
  const char* src;    // source text for ALU_SD (null: computed from D)
};
// The operation of a byte, with D (bit 3) applied to the source text.
struct isa_alu_decoded {
  const char* mnemonic;
  uint8_t shape;
  uint8_t attr;
  const char* s1;     // first source (with "-" for a negated product)
  const char* s2;     // second source of a multiply
  const char* d;      // destination accumulator
};
isa_alu_decoded isa_alu_decode(uint32_t byte);

// ---- mnemonic table --------------------------------------------------------
// The assembler's classes of mnemonics, by the operands they take, each bound
// to the encoder of the one-line assembler (core/asm_line.cpp) that serves it.
// clang-format off
#define ASM_CLASSES(X)                                                  \
  /* name        number encoder     mnemonics */                          \
  X(ACC_PAIR,    1,     two_acc)    /* addl addr subl subr */             \
  X(INC_DEC,     2,     incdec)     /* dec inc */                         \
  X(ONE_ACC,     3,     one_acc)    /* abs asl asr clr neg rnd */         \
  X(LOGIC,       4,     logic)      /* and or */                          \
  X(BIT,         5,     bit)        /* bchg bclr bset btst */             \
  X(CMP,         7,     cmp_tfr)    /* cmp cmpm */                        \
  X(DIV,         8,     div)        /* div */                             \
  X(DO,          9,     loop)       /* do */                              \
  X(ENDDO,       10,    plain)      /* enddo */                           \
  X(ILLEGAL,     11,    plain)      /* illegal */                         \
  X(CONTROL,     12,    plain)      /* reset stop wait */                 \
  X(SWI,         13,    plain)      /* swi */                             \
  X(JCC,         14,    jump)       /* jcc jge ... */                     \
  X(BIT_JUMP,    15,    bit_jump)   /* jclr jset */                       \
  X(JSCC,        16,    jump)       /* jscc jsge ... */                   \
  X(BIT_CALL,    17,    bit_jump)   /* jsclr jsset */                     \
  X(JSR,         18,    jump)       /* jsr */                             \
  X(JMP,         19,    jump)       /* jmp */                             \
  X(LUA,         20,    lua)        /* lea lua */                         \
  X(MAC,         21,    mul)        /* mac */                             \
  X(MOVEC,       22,    move)       /* movec */                           \
  X(MOVE,        23,    move)       /* move */                            \
  X(MOVEM,       24,    move)       /* movem */                           \
  X(MOVEP,       25,    movep)      /* movep */                           \
  X(MPY,         26,    mul)        /* mpy */                             \
  X(NOP,         27,    plain)      /* nop */                             \
  X(NORM,        28,    norm)       /* norm */                            \
  X(REP,         29,    loop)       /* rep */                             \
  X(RTI,         30,    plain)      /* rti */                             \
  X(RTS,         31,    plain)      /* rts */                             \
  X(EOR,         32,    eor)        /* eor */                             \
  X(ADD_SUB,     34,    add_sub)    /* add sub */                         \
  X(TFR,         35,    cmp_tfr)    /* tfr */                             \
  X(ADC,         36,    adc)        /* adc sbc */                         \
  X(CCR,         37,    andi)       /* andi ori */                        \
  X(TCC,         38,    tcc)        /* tcc tge ... */                     \
  X(TST,         39,    tst)        /* tst */                             \
  X(LOGIC_ONE,   40,    logic_one)  /* lsl lsr not rol ror */             \
  X(DEBUG,       41,    plain)      /* debug debugcc ... */               \
  X(MACR,        42,    mul)        /* macr */                            \
  X(MPYR,        43,    mul)        /* mpyr */
// clang-format on
enum asm_class : uint8_t {
#define ASM_CLASS_NAME(name, number, encoder) AC_##name = number,
  ASM_CLASSES(ASM_CLASS_NAME)
#undef ASM_CLASS_NAME
};
constexpr int ASM_CLASS_LIMIT = 44;  // above every class number

struct asm_mnemonic {
  char name[10];         // lower case
  uint8_t cls;           // asm_class
  uint8_t move_cls;      // 0 none, 1 all moves, 2 data-ALU moves, 3 as chosen
  uint32_t templ;        // opcode template
};
constexpr int ASM_MNEMONIC_COUNT = 140;
extern const asm_mnemonic* const asm_mnemonic_table;  // ASM_MNEMONIC_COUNT rows, sorted
const asm_mnemonic* asm_find_mnemonic(const char* lower_name);

}  // namespace DSP_NS
