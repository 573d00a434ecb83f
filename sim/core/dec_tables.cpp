#include "sim/core/dec_tables.h"

#include <bit>

#include "base/dsp_value.h"
#include "sim/core/dec_legal.h"

namespace DSP_NS {

// ---- move records ------------------------------------------------------------
// w1 and w2 as DEC_MV1_* and DEC_MV2_*; w3 the next move kind and (10) the
// bit-13 clear. Bits 1, 2 and 4 of w1 and bits 0, 1, 2, 4, 11, 12 and 15 of w2
// carry no meaning of their own here: they are kept as given for the fetch and
// interrupt sequencing of the pipeline to settle. Bit 5 of w1 (condition
// taken) is the initial value: set where the transfer is unconditional; the
// run time sets it for a condition that holds.
const sim_move_record sim_dec_move_records[SIM_DEC_MOVE_RECORDS] = {
    {0x0000, 0x0000, 0x00},  //  0 nothing
    {0x0000, 0x0001, 0x08},  //  1
    {0x0000, 0x0001, 0x10},  //  2 address cycle of modes 5 and 7
    {0x0000, 0x0002, 0x02},  //  3 stop, wait: kind 1
    {0x0000, 0x0002, 0x08},  //  4
    {0x0000, 0x0002, 0x0E},  //  5 on to STOP/WAIT (kind 14)
    {0x0000, 0x0002, 0x10},  //  6
    {0x0000, 0x0321, 0x06},  //  7
    {0x0000, 0x0322, 0x06},  //  8
    {0x0000, 0xC802, 0x04},  //  9 do: push la, lc
    {0x0160, 0x038E, 0x00},  // 10 tcc
    {0x0020, 0x230A, 0x08},  // 11 rts, rti: pop
    {0x0060, 0x038E, 0x00},  // 12
    {0x0062, 0x0389, 0x10},  // 13 extension word
    {0x0062, 0x038A, 0x10},  // 14
    {0x0068, 0x038D, 0x00},  // 15 data-ALU instruction
    {0x0068, 0x038E, 0x00},  // 16 norm, div, inc, dec
    {0x0800, 0x0002, 0x08},  // 17 bit operation (ea)
    {0x0200, 0x070A, 0x0F},  // 18 jcc ea
    {0x0280, 0x070A, 0x0F},  // 19 jmp, jsr
    {0x0300, 0x070A, 0x0F},  // 20 jcc short
    {0x0600, 0x070A, 0x0F},  // 21 bit-test jump
    {0x0800, 0x0002, 0x08},  // 22 bit operation
    {0x2000, 0x0002, 0x08},  // 23 reset
    {0x2000, 0x0002, 0x10},  // 24
    {0x2072, 0x03AA, 0x05},  // 25 rep
    {0x3000, 0x0302, 0x01},  // 26 stop, wait
    {0x3000, 0x0302, 0x0C},  // 27 swi
    {0x4062, 0x038A, 0x01},  // 28
    {0x4062, 0x038A, 0x10},  // 29
    {0x4062, 0x038A, 0x0F},  // 30 (no selector or kind reaches it)
    {0x0060, 0x038E, 0x00},  // 31
    {0x0021, 0x9B8A, 0x08},  // 32 do: push the loop start and sr
    {0x0060, 0x998E, 0x00},  // 33
    {0x1000, 0x0366, 0x00},  // 34 rep starts
    {0x0000, 0x0001, 0x0D},  // 35 STOP/WAIT (kind 14)
    {0x0000, 0x0001, 0x0C},  // 36
    {0x1000, 0x0001, 0x0B},  // 37 trace or interrupt entry (kind 12)
    {0x1020, 0x0009, 0x0A},  // 38
    {0x0064, 0x008D, 0x00},  // 39
    {0x0000, 0x0001, 0x07},  // 40
    {0x0060, 0x009D, 0x00},  // 41
    {0x4062, 0x038A, 0x11},  // 42
    {0x0020, 0x038E, 0x00},  // 43 enddo
    {0x3000, 0x0002, 0x0C},  // 44 illegal
    {0x0062, 0x0389, 0x08},  // 45 movep immediate, extended core
};

const uint8_t sim_dec_move_of_kind[16] = {
    0,  // kind 0: the class's selector
    0,  // kind 1: 3 or 21 by opcode bits 16-19
    5, 15, 32, 34, 40, 41, 31, 0, 39, 38, 37, 36, 35, 33,
};

// ---- selectors -----------------------------------------------------------------
namespace {

constexpr uint32_t b(uint32_t op, int n) { return (op >> n) & 1; }
constexpr uint32_t mode(uint32_t op) { return (op >> 11) & 7; }
// "model below 4": 81000 and 81011, the base core.
constexpr bool base_core(uint32_t model) { return core_model_is_v1(model); }

// Move selectors: t is the effective-address mode.
uint32_t m1(uint32_t, uint32_t, uint32_t, uint32_t) { return 15; }
uint32_t m2(uint32_t, uint32_t, uint32_t t, uint32_t s) {
  return (t == 5 || t == 7) ? 2 : t == 6 ? (s ? 0 : 13) : 15;
}
uint32_t m3(uint32_t, uint32_t, uint32_t, uint32_t s) { return s ? 0 : 20; }
uint32_t m4(uint32_t, uint32_t, uint32_t, uint32_t s) { return s ? 0 : 19; }
uint32_t m5(uint32_t, uint32_t, uint32_t t, uint32_t s) {
  return s ? 0 : (t == 5 || t == 7) ? 6 : t == 6 ? 29 : 18;
}
uint32_t m6(uint32_t, uint32_t, uint32_t t, uint32_t s) {
  return s ? 0 : (t == 5 || t == 7) ? 6 : t == 6 ? 29 : 19;
}
uint32_t m7(uint32_t, uint32_t, uint32_t, uint32_t) { return 22; }
uint32_t m8(uint32_t, uint32_t, uint32_t, uint32_t s) { return s ? 0 : 28; }
uint32_t m9(uint32_t, uint32_t, uint32_t t, uint32_t s) {
  return s ? 0 : t == 4 ? 42 : (t == 5 || t == 7) ? 6 : 28;
}
uint32_t m10(uint32_t, uint32_t, uint32_t t, uint32_t s) {
  return (t == 5 || t == 7) ? 6 : t == 6 ? (s ? 0 : 14) : 17;
}
uint32_t m11(uint32_t, uint32_t, uint32_t t, uint32_t) { return (t == 5 || t == 7) ? 2 : 15; }
uint32_t m12(uint32_t op, uint32_t model, uint32_t t, uint32_t s) {
  if (t == 5 || t == 7) return 2;
  if (t == 6) return s ? 0 : (b(op, 10) && !base_core(model)) ? 45 : 13;
  return 1;
}
uint32_t m13(uint32_t, uint32_t, uint32_t t, uint32_t s) {
  return (t == 5 || t == 7) ? 2 : t == 6 ? (s ? 0 : 13) : 7;
}
uint32_t m14(uint32_t op, uint32_t model, uint32_t, uint32_t) {
  return (base_core(model) || ((op >> 12) & 3) != 0) ? 1 : 12;
}
uint32_t m15(uint32_t, uint32_t, uint32_t, uint32_t) { return 8; }
uint32_t m16(uint32_t, uint32_t, uint32_t, uint32_t s) { return s ? 0 : 25; }
uint32_t m17(uint32_t, uint32_t, uint32_t, uint32_t s) { return s ? 0 : 9; }
uint32_t m18(uint32_t, uint32_t, uint32_t t, uint32_t s) {
  return s ? 0 : (t == 5 || t == 7) ? 24 : 25;
}
uint32_t m19(uint32_t, uint32_t, uint32_t t, uint32_t s) {
  return s ? 0 : (t == 5 || t == 7) ? 6 : 9;
}
uint32_t m20(uint32_t, uint32_t, uint32_t t, uint32_t s) {
  return (t == 5 || t == 7) ? 6 : t == 6 ? (s ? 0 : 14) : 12;
}
uint32_t m21(uint32_t, uint32_t, uint32_t, uint32_t) { return 12; }
uint32_t m22(uint32_t, uint32_t, uint32_t, uint32_t) { return 4; }
uint32_t m23(uint32_t, uint32_t, uint32_t, uint32_t) { return 10; }
uint32_t m24(uint32_t, uint32_t, uint32_t, uint32_t) { return 16; }
uint32_t m25(uint32_t, uint32_t, uint32_t, uint32_t) { return 43; }
uint32_t m26(uint32_t, uint32_t, uint32_t, uint32_t s) { return s ? 0 : 26; }
uint32_t m27(uint32_t, uint32_t, uint32_t, uint32_t s) { return s ? 0 : 23; }
uint32_t m28(uint32_t, uint32_t, uint32_t, uint32_t s) { return s ? 0 : 11; }
uint32_t m29(uint32_t, uint32_t, uint32_t, uint32_t) { return 27; }
uint32_t m30(uint32_t, uint32_t, uint32_t, uint32_t) { return 44; }

}  // namespace

// ---- classes -------------------------------------------------------------------
// The move selector and attribute words A and B of every class, in the
// order of the class list (isa/isa_classes.h). Bits 2, 3 and 10 of the
// attribute words are named by the classes that carry them (DEC_A_JUMP_EA,
// DEC_A_TCC_ADDR, DEC_A_TEST_ONLY); nothing beyond that is read into them.
const sim_dec_class sim_dec_classes[SIM_DEC_CLASSES] = {
    {m1, 0, 0},            //   0 XY memory
    {m2, 0, 0},            //   1 X/Y memory, n register
    {m1, 0, 0},            //   2 the same, short address
    {m2, 0, 0},            //   3 X/Y memory, r register
    {m1, 0, 0},            //   4 the same, short address
    {m2, 0, 0},            //   5 X/Y memory, accumulator part
    {m1, 0, 0},            //   6 the same, short address
    {m2, 0, 0},            //   7 X/Y memory, x0-y1
    {m1, 0, 0},            //   8 the same, short address
    {m2, 0, 0},            //   9 L memory
    {m1, 0, 0},            //  10 L memory, short address
    {m1, 0, 0},            //  11 immediate short, n register
    {m1, 0, 0},            //  12 immediate short, r register
    {m1, 0, 0},            //  13 immediate short, accumulator part
    {m1, 0, 0},            //  14 immediate short, x0-y1
    {m1, 0, 0},            //  15 register to register
    {m1, 0, 0},            //  16
    {m1, 0, 0},            //  17
    {m1, 0, 0},            //  18 address register update
    {m1, 0, 0},            //  19 no move
    {m2, 0, 0},            //  20 register and Y memory
    {m2, 0, 0},            //  21 X memory and register
    {m3, 0x2000, 0},       //  22 jscc short
    {m3, 0x2000, 0},       //  23 jcc short
    {m4, 0x2000, 0},       //  24 jsr short
    {m4, 0x2000, 0},       //  25 jmp short
    {m5, 0x0004, 0x0004},  //  26 jscc ea
    {m6, 0x0004, 0x0004},  //  27 jsr ea
    {m7, 0, 0},            //  28 btst register
    {m7, 0, 0},            //  29 bchg register
    {m8, 0, 0},            //  30 jsset register
    {m8, 0, 0},            //  31 jsclr register
    {m8, 0x4000, 0x4000},  //  32 jsset I/O short
    {m8, 0x4000, 0x4000},  //  33 jsclr I/O short
    {m7, 0x4400, 0x4400},  //  34 btst I/O short
    {m7, 0x4000, 0x4000},  //  35 bchg I/O short
    {m9, 0, 0},            //  36 jsset ea
    {m9, 0, 0},            //  37 jsclr ea
    {m10, 0x0400, 0x0400}, //  38 btst ea
    {m10, 0, 0},           //  39 bchg ea
    {m8, 0, 0},            //  40 jsset short
    {m8, 0, 0},            //  41 jsclr short
    {m7, 0x0400, 0x0400},  //  42 btst short
    {m7, 0, 0},            //  43 bchg short
    {m5, 0x0004, 0x0004},  //  44 jcc ea
    {m6, 0x0004, 0x0004},  //  45 jmp ea
    {m7, 0, 0},            //  46 bset register
    {m7, 0, 0},            //  47 bclr register
    {m8, 0, 0},            //  48 jset register
    {m8, 0, 0},            //  49 jclr register
    {m8, 0x4000, 0x4000},  //  50 jset I/O short
    {m8, 0x4000, 0x4000},  //  51 jclr I/O short
    {m7, 0x4000, 0x4000},  //  52 bset I/O short
    {m7, 0x4000, 0x4000},  //  53 bclr I/O short
    {m9, 0, 0},            //  54 jset ea
    {m9, 0, 0},            //  55 jclr ea
    {m10, 0, 0},           //  56 bset ea
    {m10, 0, 0},           //  57 bclr ea
    {m8, 0, 0},            //  58 jset short
    {m8, 0, 0},            //  59 jclr short
    {m7, 0, 0},            //  60 bset short
    {m7, 0, 0},            //  61 bclr short
    {m11, 0, 0},           //  62 Y-side exchange, b
    {m11, 0, 0},           //  63 X-side exchange, b
    {m11, 0, 0},           //  64 Y-side exchange, a
    {m12, 0x1000, 0x1000}, //  65 movep x/y memory
    {m13, 0x1000, 0x1000}, //  66 movep p memory
    {m14, 0x1000, 0x1000}, //  67 movep register
    {m11, 0, 0},           //  68 X-side exchange, a
    {m13, 0, 0},           //  69 move p memory
    {m15, 0, 0},           //  70 move p memory, short
    {m16, 0, 0},           //  71 rep register
    {m17, 0, 0},           //  72 do register
    {m18, 0, 0},           //  73 rep ea
    {m19, 0, 0},           //  74 do ea
    {m16, 0, 0},           //  75 rep immediate
    {m17, 0, 0},           //  76 do immediate
    {m16, 0, 0},           //  77 rep short
    {m17, 0, 0},           //  78 do short
    {m20, 0, 0},           //  79 move control ea
    {m20, 0, 0},           //  80 move m register ea
    {m21, 0, 0},           //  81 move immediate to control
    {m21, 0, 0},           //  82 move immediate to m register
    {m21, 0, 0},           //  83 move control short
    {m21, 0, 0},           //  84 move m register short
    {m21, 0, 0},           //  85 move register and control
    {m21, 0, 0},           //  86 move register and m register
    {m22, 0, 0},           //  87 lua to n register
    {m22, 0, 0},           //  88 lua to r register
    {m23, 0x0208, 0x0208}, //  89 tcc with address registers
    {m23, 0x0200, 0x0200}, //  90 tcc
    {m24, 0x0800, 0x0800}, //  91 norm
    {m24, 0, 0},           //  92 div
    {m21, 0, 0},           //  93 debugcc
    {m21, 0, 0},           //  94 debug
    {m21, 0x0020, 0x0020}, //  95 ori
    {m21, 0x0040, 0x0040}, //  96 andi
    {m25, 0x0100, 0x0100}, //  97 enddo
    {m26, 0x0001, 0},      //  98 stop
    {m26, 0x0002, 0},      //  99 wait
    {m27, 0x0010, 0},      // 100 reset
    {m28, 0, 0},           // 101 rts
    {m24, 0, 0},           // 102 dec
    {m24, 0, 0},           // 103 inc
    {m29, 0x0080, 0x0080}, // 104 swi
    {m30, 0x8080, 0x8080}, // 105 illegal
    {m28, 0, 0},           // 106 rti
    {m21, 0, 0},           // 107 nop
    {m30, 0x8080, 0x8080}, // 108 no form
    {m24, 0, 0},           // 109 multiply with a shift count
};

// ---- lookups -------------------------------------------------------------------
namespace {
uint32_t move_of_class(uint32_t cls, uint32_t op, uint32_t model, uint32_t kind, uint32_t s) {
  if (kind == 0) return sim_dec_classes[cls].move(op, model, mode(op), s);
  if (kind == 1) return ((op >> 16) & 0xF) == 0 ? 3 : 21;
  return sim_dec_move_of_kind[kind & 15];
}
}  // namespace

uint32_t sim_dec_move_index(uint32_t op, uint32_t model, uint32_t kind, uint32_t s) {
  op &= WORD24_MASK;
  return move_of_class(sim_class_of(op, model), op, model, kind, s);
}
const sim_move_record& sim_dec_move_record(uint32_t op, uint32_t model, uint32_t kind, uint32_t s) {
  return sim_dec_move_records[sim_dec_move_index(op, model, kind, s)];
}
uint32_t sim_dec_class_pair(uint32_t op, uint32_t model, uint32_t s) {
  const sim_dec_class& c = sim_dec_classes[sim_class_of(op & WORD24_MASK, model)];
  return s ? c.attr_b : c.attr_a;
}

void sim_dec_fill(sim_dec_entry& e, uint32_t op, uint32_t model) {
  op &= WORD24_MASK;
  const uint32_t cls = sim_class_of(op, model);
  e.key = sim_dec_key(op, model);
  e.cls = uint8_t(cls);
  e.legal = uint8_t(sim_dec_check_legal(op, model));
  e.move_k1 = uint8_t(move_of_class(cls, op, model, 1, 0));
  e.pad = 0;
  e.words = uint8_t(sim_dec_words(op, cls));
  e.attr[0] = sim_dec_classes[cls].attr_a;
  e.attr[1] = sim_dec_classes[cls].attr_b;
  // Without bit 13 the cleared copy is the opcode itself.
  for (uint32_t c = 0; c < 2; ++c) {
    const uint32_t o = c ? op & ~0x2000u : op;
    for (uint32_t s = 0; s < 2; ++s) e.move[c][s] = uint8_t(move_of_class(cls, o, model, 0, s));
  }
  // The instruction's cycles follow its move kinds from kind 0 until the
  // chain returns to kind 0 without a cleared bit 13 (a new instruction), or
  // reaches the kinds of an exception entry (12, 13): those cycles belong to
  // the interrupt sequence that the vector's own words make.
  uint32_t kind = 0, b13 = 0, n = 0, fetches = 0;
  while (n < 8) {
    const sim_move_record& m = sim_dec_move_records[sim_dec_entry_move(e, b13, kind, 0)];
    if (m.w2 & DEC_MV2_FETCH) fetches |= 1u << n;
    ++n;
    kind = m.w3 & DEC_MV3_KIND;
    if (m.w3 & DEC_MV3_CLEAR_B13) {
      if (b13 || !(op & 0x2000)) break;
      b13 = 1;
    } else if (kind == 0) {
      break;
    }
    if (kind == 12 || kind == 13) break;
  }
  e.cycles = uint8_t(n);
  e.fetches = uint8_t(fetches);
}

// The bit jumps (their target) and do (the loop end) always have a second
// word; a form with a full effective-address mode (MMM) has one when the mode
// is 6, the absolute address or the immediate.
namespace {
constexpr bool has_second_word(isa_class c) {
  switch (c) {
    case IC_JSSET_REG: case IC_JSCLR_REG: case IC_JSSET_IO: case IC_JSCLR_IO:
    case IC_JSSET_EA: case IC_JSCLR_EA: case IC_JSSET_SHORT: case IC_JSCLR_SHORT:
    case IC_JSET_REG: case IC_JCLR_REG: case IC_JSET_IO: case IC_JCLR_IO:
    case IC_JSET_EA: case IC_JCLR_EA: case IC_JSET_SHORT: case IC_JCLR_SHORT:
    case IC_DO_REG: case IC_DO_EA: case IC_DO_IMM: case IC_DO_SHORT:
      return true;
    default:
      return false;
  }
}
constexpr bool has_ea_mode(isa_class c) {
  return std::popcount(isa_letter_bits(isa_class_pattern[c], 'M')) == 3;
}
struct words_rule {
  bool always[IC_COUNT];
  bool by_mode[IC_COUNT];
};
constexpr words_rule words_rules = [] {
  words_rule r{};
  for (int c = 0; c < IC_COUNT; ++c) {
    r.always[c] = has_second_word(isa_class(c));
    r.by_mode[c] = has_ea_mode(isa_class(c));
  }
  return r;
}();
}  // namespace

uint32_t sim_dec_words(uint32_t op, uint32_t cls) {
  if (cls >= IC_COUNT) return 1;
  if (words_rules.always[cls]) return 2;
  return words_rules.by_mode[cls] && ((op >> 11) & 7) == 6 ? 2 : 1;
}

}  // namespace DSP_NS
