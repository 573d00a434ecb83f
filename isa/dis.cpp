/*
 * Turns an instruction word, with the word after it as a possible extension, into assembler text
 * and predicted operand addresses. dis_decode looks up the word's class by masks and calls the
 * handler bound to that class, which writes into a dis_out and leaves operand notes in a file-wide
 * record. dis_predict_addresses combines those notes with the registers in the snapshot, so it
 * must follow the decode of the same word. A handler that meets an impossible field sets undef,
 * and the text is then replaced by a "dc" line. The variant, the notes and the class caches are
 * shared, so one decode must finish before another starts. A separate table of legality tests,
 * indexed by class, judges a word's fields without producing text.
 */
#include "isa/dis.h"

#include <cstring>

#include "base/dsp_value.h"
#include "isa/isa_tables.h"

namespace DSP_NS {

// The code here only asks whether this is above 3: that admits the restricted class rows and the
// wrap-around modifiers. The dis_line functions set it and leave it set, so a direct call to
// dis_decode works with the last value.
uint32_t dis_variant = 8;

namespace {

// ---- text builder ----------------------------------------------------------
// Texts stay far below the buffer; put() still stops at its end.
struct dis_out {
  // Holds no terminating zero while handlers write; dis_decode adds it last. That is why the
  // writers stop one character short of the size.
  char buf[DIS_TEXT_SIZE];
  int n;
  bool undef;      // a field names nothing: the word prints as "dc"
  bool ext_used;   // the text used the extension word
  uint32_t ext;
};

// A null string marks the word undefined instead of failing. Name tables rely on this: a null
// entry, such as src[2] in h_tcc, turns the whole word into "dc" without a test in the handler.
void put(dis_out& o, const char* s) {
  if (!s) {
    o.undef = true;
    return;
  }
  while (*s && o.n < DIS_TEXT_SIZE - 1) o.buf[o.n++] = *s++;
}
void putc(dis_out& o, char c) {
  if (o.n < DIS_TEXT_SIZE - 1) o.buf[o.n++] = c;
}
// Digits come out lowest first and are then written backwards. The do loop runs at least once, so
// 0 prints as $0, and nine characters are enough for the eight digits of a 32-bit value.
void hex(dis_out& o, uint32_t v) {
  char tmp[9];
  int k = 0;
  do {
    tmp[k++] = "0123456789abcdef"[v & 15];
    v >>= 4;
  } while (v);
  putc(o, '$');
  while (k) putc(o, tmp[--k]);
}
void ext_word(dis_out& o) {
  o.ext_used = true;
  hex(o, o.ext & WORD24_MASK);
}
// A do loop's extension word holds its last address, and the text shows the one after it, kept to
// 16 bits: $01ff prints as $200 and $ffff as $0.
void ext_end(dis_out& o) {
  o.ext_used = true;
  hex(o, (o.ext + 1) & 0xFFFF);
}

// ---- operand notes ---------------------------------------------------------
// One note per operand flag, in the order the predictions are written.
constexpr uint32_t note_flags[6] = {DIS_OP_X, DIS_OP_Y, DIS_OP_P, DIS_OP_L, DIS_OP_X_IN_Y, DIS_OP_Y_IN_X};
// KIND_EA and KIND_LUA leave the low six bits free for the effective address added to them: 0x802B
// is address code 0x2B, mode 5 with register 3. The other kinds stand alone and are compared as
// whole values.
constexpr uint32_t KIND_EA = 0x8000, KIND_VALUE = 0x100, KIND_EXT = 0x2000, KIND_END = 0x4000,
                   KIND_LUA = 0x10000;
// A slot of kind and value means something only while its bit is set in flags.
struct dis_notes {
  uint32_t flags;
  uint32_t kind[6];
  uint32_t value[6];
};
dis_notes notes;

// An unknown flag falls back to slot 0 and would overwrite the X note, so pass only flags listed
// in note_flags.
int note_slot(uint32_t flag) {
  for (int i = 0; i < 6; ++i)
    if (note_flags[i] == flag) return i;
  return 0;
}
// Each flag has one slot, so a second note with the same flag replaces the first. An instruction
// with two operands in one space needs two different flags, as h_movep arranges.
void note(uint32_t flag, uint32_t kind, uint32_t value = 0) {
  int i = note_slot(flag);
  notes.flags |= flag;
  notes.kind[i] = kind;
  notes.value[i] = value;
}
uint32_t space_flag(int y) { return y ? DIS_OP_Y : DIS_OP_X; }

// ---- field helpers ---------------------------------------------------------
inline uint32_t bits(uint32_t w, int hi, int lo) { return (w >> lo) & ((1u << (hi - lo + 1)) - 1); }
inline uint32_t ea_of(uint32_t w) { return bits(w, 13, 8); }
inline bool ea_bad(uint32_t ea) { return (ea >> 3) == 6 && !isa_ea_is_ext(ea); }
// Refuses codes 0 to 3 and 40 to 55. The legality tests use it where the handlers rely on the name
// table.
inline bool good_code(uint32_t c) { return c >= 4 && (c >> 3) != 5 && (c >> 3) != 6; }

// Accumulator (0 a, 1 b) of a register code of the small fields, or -1.
inline int xx_acc(uint32_t code) { return code >= 2 ? int(code - 2) : -1; }
// Does a move into D6 code c touch accumulator d, given a logical operation?
bool part_conflict(uint32_t c, uint32_t d, bool logic) {
  // Codes 8 to 15 are the accumulator parts, and their lowest bit tells which accumulator. A
  // logical operation clashes only with 12 to 15: code 9 against accumulator 1 is a conflict after
  // an arithmetic operation but not after a logical one.
  if (c < 8 || c > 15) return false;
  if ((c & 1) != d) return false;
  if (logic) return c == 12 || c == 13 || c == 14 || c == 15;
  return true;
}
// Codes 6 and 7 involve both accumulators and so clash with either one. 0 and 4 clash with a, 1
// and 5 with b, and 2 and 3 with neither.
bool lll_conflict(uint32_t l, uint32_t d) {
  if (l >= 6) return true;
  if (l == 0 || l == 4) return d == 0;
  if (l == 1 || l == 5) return d == 1;
  return false;
}

const char* d6(uint32_t code) { return isa_d6_name[code & 63]; }

// A memory operand through an effective address. imm_ok: the form reads an
// immediate here; bare_imm: print the immediate without the space prefix.
void ea_operand(dis_out& o, const char* prefix, uint32_t ea, bool imm_ok, bool abs_ok, bool bare_imm,
                uint32_t flag) {
  // Refusal comes before any text or note, so a bad operand leaves no address behind for the
  // prediction.
  if (ea_bad(ea) || (ea == ISA_EA_IMM && !imm_ok) || (ea == ISA_EA_ABS && !abs_ok)) {
    o.undef = true;
    return;
  }
  if (!(ea == ISA_EA_IMM && bare_imm)) put(o, prefix);
  put(o, isa_ea_text[ea]);
  // Both the absolute address and the immediate take their value from the extension word, which
  // makes the instruction two words long.
  if (isa_ea_is_ext(ea)) ext_word(o);
  if (flag) note(flag, KIND_EA + ea);
}
void short_operand(dis_out& o, const char* prefix, uint32_t aa, uint32_t flag) {
  put(o, prefix);
  put(o, "<");
  hex(o, aa);
  note(flag, KIND_VALUE, aa);
}
// The field is an offset from $ffc0: 0x2B prints as <<$ffeb, and that full address is also what
// the note keeps.
void io_operand(dis_out& o, const char* prefix, uint32_t pp, uint32_t flag) {
  put(o, prefix);
  put(o, "<<");
  hex(o, 0xFFC0 + pp);
  note(flag, KIND_VALUE, 0xFFC0 + pp);
}
const char* space_text(int y) { return y ? "y:" : "x:"; }

// ---- the data-ALU part -----------------------------------------------------
struct alu_part {
  bool defined, writes, logic;
  uint32_t d;
};
// Bit 3 of the word selects the destination accumulator. The handlers use d only together with
// writes, since an operation that stores nothing cannot collide with a move.
alu_part alu_info(uint32_t w) {
  isa_alu_decoded a = isa_alu_decode(w);
  return {a.shape != ALU_UNDEF, (a.attr & ALU_WRITES) != 0, (a.attr & ALU_LOGIC) != 0, (w >> 3) & 1};
}
// Each defined shape ends with a blank, so a handler can append its move directly. An undefined
// operation returns early, as its text will be thrown away.
void alu_text(dis_out& o, uint32_t w) {
  isa_alu_decoded a = isa_alu_decode(w);
  switch (a.shape) {
    case ALU_UNDEF:
      o.undef = true;
      return;
    case ALU_NONE:
      put(o, a.mnemonic);
      break;
    case ALU_D:
      put(o, a.mnemonic);
      putc(o, ' ');
      put(o, a.d);
      break;
    case ALU_SD:
      put(o, a.mnemonic);
      putc(o, ' ');
      put(o, a.s1);
      putc(o, ',');
      put(o, a.d);
      break;
    case ALU_MUL:
      put(o, a.mnemonic);
      putc(o, ' ');
      put(o, a.s1);
      putc(o, ',');
      put(o, a.s2);
      putc(o, ',');
      put(o, a.d);
      break;
  }
  putc(o, ' ');
}

// ---- handlers --------------------------------------------------------------
// One per class (a handler serves the classes of one form), its fields taken
// from the class's pattern.
typedef void (*dis_handler)(dis_out& o, uint32_t w);

// Several letters give one joined value: 'M','R' yields the mode above the register number, the
// form that isa_ea_text and ea_operand expect.
template <isa_class C, char... L>
inline uint32_t field(uint32_t w) {
  return isa_field<C, L...>(w);
}

template <isa_class C>
void h_xy(dis_out& o, uint32_t w) {
  alu_part a = alu_info(w);
  alu_text(o, w);
  // The Y side uses the other half of the address registers, so its top bit is the inverse of the
  // X side's. With X on register 1 and a Y field of 2, Y gets register 6; with X on 6 it gets 2.
  uint32_t xreg = field<C, 'R'>(w), yreg = ((xreg >> 2) ^ 1) << 2 | field<C, 'r'>(w);
  uint32_t xea = isa_xy_mode[field<C, 'M'>(w)] << 3 | xreg;
  uint32_t yea = isa_xy_mode[field<C, 'm'>(w)] << 3 | yreg;
  uint32_t xx = field<C, 'e'>(w), yy = field<C, 'f'>(w);
  bool xr = field<C, 'W'>(w), yr = field<C, 'w'>(w);
  // Only a read from memory loads a register, so a store counts as -1 and can never conflict.
  int xa = xr ? xx_acc(xx) : -1, ya = yr ? xx_acc(yy) : -1;
  // Two reads may not load the same accumulator, and on the next line neither may load the one
  // that the data-ALU operation writes.
  if (xa >= 0 && xa == ya) o.undef = true;
  if (a.writes && (xa == int(a.d) || ya == int(a.d))) o.undef = true;
  if (xr) {
    ea_operand(o, "x:", xea, false, false, false, DIS_OP_X);
    putc(o, ',');
    put(o, isa_xx_name[xx]);
  } else {
    put(o, isa_xx_name[xx]);
    putc(o, ',');
    ea_operand(o, "x:", xea, false, false, false, DIS_OP_X);
  }
  putc(o, ' ');
  if (yr) {
    ea_operand(o, "y:", yea, false, false, false, DIS_OP_Y);
    putc(o, ',');
    put(o, isa_yy_name[yy]);
  } else {
    put(o, isa_yy_name[yy]);
    putc(o, ',');
    ea_operand(o, "y:", yea, false, false, false, DIS_OP_Y);
  }
}

// X or Y memory with a register whose code counts from the class's base:
// an effective address or a short address.
template <isa_class C>
void h_xymem(dis_out& o, uint32_t w) {
  alu_part a = alu_info(w);
  alu_text(o, w);
  uint32_t code = isa_register_base(C) + field<C, 'd'>(w);
  int y = field<C, 's'>(w);
  bool rd = field<C, 'W'>(w);
  // A store only reads the register, so just a load can collide with the operation's result.
  if (rd && a.writes && part_conflict(code, a.d, a.logic)) o.undef = true;
  auto mem = [&] {
    // The class decides at compile time between a full and a short address. Passing rd as imm_ok
    // makes an immediate valid as a source and undefined as a destination.
    if constexpr (isa_has_field<C, 'M'>)
      ea_operand(o, space_text(y), field<C, 'M', 'R'>(w), rd, true, true, space_flag(y));
    else
      short_operand(o, space_text(y), field<C, 'a'>(w), space_flag(y));
  };
  if (rd) {
    mem();
    putc(o, ',');
    put(o, d6(code));
  } else {
    put(o, d6(code));
    putc(o, ',');
    mem();
  }
}

template <isa_class C>
void h_lmem(dis_out& o, uint32_t w) {
  alu_part a = alu_info(w);
  alu_text(o, w);
  uint32_t l = field<C, 'L'>(w);
  bool rd = field<C, 'W'>(w);
  if (rd && a.writes && lll_conflict(l, a.d)) o.undef = true;
  auto mem = [&] {
    if constexpr (isa_has_field<C, 'M'>)
      ea_operand(o, "l:", field<C, 'M', 'R'>(w), false, true, false, DIS_OP_L);
    else
      short_operand(o, "l:", field<C, 'a'>(w), DIS_OP_L);
  };
  if (rd) {
    mem();
    putc(o, ',');
    put(o, isa_lll_name[l]);
  } else {
    put(o, isa_lll_name[l]);
    putc(o, ',');
    mem();
  }
}

template <isa_class C>
void h_imm(dis_out& o, uint32_t w) {
  alu_part a = alu_info(w);
  alu_text(o, w);
  uint32_t code = isa_register_base(C) + field<C, 'd'>(w);
  // No direction test is needed here because this form always loads its register.
  if (a.writes && part_conflict(code, a.d, a.logic)) o.undef = true;
  put(o, "#");
  hex(o, field<C, 'i'>(w));
  putc(o, ',');
  put(o, d6(code));
}

template <isa_class C>
void h_regreg(dis_out& o, uint32_t w) {
  alu_part a = alu_info(w);
  alu_text(o, w);
  // Only the destination is checked for a conflict. Reading a part of the accumulator that the
  // operation writes is allowed.
  uint32_t s = isa_register_base(C) + field<C, 'e'>(w), d = field<C, 'd'>(w);
  if (a.writes && part_conflict(d, a.d, a.logic)) o.undef = true;
  put(o, d6(s));
  putc(o, ',');
  put(o, d6(d));
}

template <isa_class C>
void h_update(dis_out& o, uint32_t w) {
  alu_text(o, w);
  // Only the register update is printed. No memory is accessed, so no note is left.
  put(o, isa_ea_text[field<C, 'M', 'R'>(w)]);
}

template <isa_class C>
void h_nomove(dis_out& o, uint32_t w) {
  // This class also catches words that are no instruction: the unused field must be zero and the
  // operation byte must not be, otherwise the word prints as "dc".
  if (field<C, 'z'>(w) != 0 || (w & 0xFF) == 0) o.undef = true;
  alu_text(o, w);
  // The data-ALU part ends with its blank; nothing follows.
}

template <isa_class C>
void h_regy(dis_out& o, uint32_t w) {
  alu_part a = alu_info(w);
  alu_text(o, w);
  uint32_t s1 = field<C, 'd'>(w), d1 = field<C, 'e'>(w), yy = field<C, 'f'>(w);
  uint32_t ea = field<C, 'M', 'R'>(w);
  bool rd = field<C, 'W'>(w);
  // The memory side alone is tested, because the register move goes to x0 or x1 and so never loads
  // an accumulator.
  if (rd && a.writes && xx_acc(yy) == int(a.d)) o.undef = true;
  put(o, s1 ? "b" : "a");
  putc(o, ',');
  put(o, d1 ? "x1" : "x0");
  putc(o, ' ');
  if (rd) {
    ea_operand(o, "y:", ea, true, true, true, DIS_OP_Y);
    putc(o, ',');
    put(o, isa_yy_name[yy]);
  } else {
    put(o, isa_yy_name[yy]);
    putc(o, ',');
    ea_operand(o, "y:", ea, false, true, true, DIS_OP_Y);
  }
}

template <isa_class C>
void h_xreg(dis_out& o, uint32_t w) {
  alu_part a = alu_info(w);
  alu_text(o, w);
  uint32_t xx = field<C, 'e'>(w), s2 = field<C, 'd'>(w), d2 = field<C, 'f'>(w);
  uint32_t ea = field<C, 'M', 'R'>(w);
  bool rd = field<C, 'W'>(w);
  if (rd && a.writes && xx_acc(xx) == int(a.d)) o.undef = true;
  if (rd) {
    ea_operand(o, "x:", ea, true, true, true, DIS_OP_X);
    putc(o, ',');
    put(o, isa_xx_name[xx]);
  } else {
    put(o, isa_xx_name[xx]);
    putc(o, ',');
    ea_operand(o, "x:", ea, false, true, true, DIS_OP_X);
  }
  putc(o, ' ');
  put(o, s2 ? "b" : "a");
  putc(o, ',');
  put(o, d2 ? "y1" : "y0");
}

// The exchanges: the accumulator (b or a by the class) with y0 (Y side) or
// x0 (X side).
template <isa_class C>
void h_exchange(dis_out& o, uint32_t w) {
  alu_part a = alu_info(w);
  alu_text(o, w);
  constexpr uint32_t d = C == IC_Y_EXCHANGE_B || C == IC_X_EXCHANGE_B;
  constexpr bool y_side = C == IC_Y_EXCHANGE_A || C == IC_Y_EXCHANGE_B;
  // The exchange loads its accumulator from y0 or x0 whatever else it does, so an operation
  // writing the same accumulator conflicts without any direction test.
  if (a.writes && a.d == d) o.undef = true;
  const char* acc = d ? "b" : "a";
  uint32_t ea = field<C, 'M', 'R'>(w);
  if (y_side) {
    put(o, "y0,");
    put(o, acc);
    putc(o, ' ');
    put(o, acc);
    putc(o, ',');
    ea_operand(o, "y:", ea, false, false, false, DIS_OP_Y);
  } else {
    put(o, acc);
    putc(o, ',');
    ea_operand(o, "x:", ea, false, false, false, DIS_OP_X);
    putc(o, ' ');
    put(o, "x0,");
    put(o, acc);
  }
}

void cc_mnemonic(dis_out& o, const char* family, uint32_t cc) {
  put(o, family);
  put(o, isa_cc_name[cc & 15]);
  putc(o, ' ');
}

// Jumps and calls: conditional when the class has a condition field.
constexpr bool is_call(isa_class c) {
  return c == IC_JSCC_SHORT || c == IC_JSR_SHORT || c == IC_JSCC_EA || c == IC_JSR_EA;
}
template <isa_class C>
void jump_mnemonic(dis_out& o, uint32_t w) {
  // A class with a condition field gets the short stem plus the condition name, one without it the
  // full jsr or jmp.
  if constexpr (isa_has_field<C, 'C'>)
    cc_mnemonic(o, is_call(C) ? "js" : "j", field<C, 'C'>(w));
  else
    put(o, is_call(C) ? "jsr " : "jmp ");
}

template <isa_class C>
void h_jump_short(dis_out& o, uint32_t w) {
  jump_mnemonic<C>(o, w);
  put(o, "<");
  hex(o, field<C, 'a'>(w));
  note(DIS_OP_P, KIND_VALUE, field<C, 'a'>(w));
}

template <isa_class C>
void h_jump_ea(dis_out& o, uint32_t w) {
  jump_mnemonic<C>(o, w);
  ea_operand(o, "", field<C, 'M', 'R'>(w), false, true, false, DIS_OP_P);
}

// Bit manipulation: tests and changes, and the bit jumps, by the class; the
// operand by its form (register, I/O short, ea, short).
constexpr const char* bit_name(isa_class c) {
  switch (c) {
    case IC_BTST_REG: case IC_BTST_IO: case IC_BTST_EA: case IC_BTST_SHORT: return "btst";
    case IC_BCHG_REG: case IC_BCHG_IO: case IC_BCHG_EA: case IC_BCHG_SHORT: return "bchg";
    case IC_BSET_REG: case IC_BSET_IO: case IC_BSET_EA: case IC_BSET_SHORT: return "bset";
    case IC_BCLR_REG: case IC_BCLR_IO: case IC_BCLR_EA: case IC_BCLR_SHORT: return "bclr";
    case IC_JSSET_REG: case IC_JSSET_IO: case IC_JSSET_EA: case IC_JSSET_SHORT: return "jsset";
    case IC_JSCLR_REG: case IC_JSCLR_IO: case IC_JSCLR_EA: case IC_JSCLR_SHORT: return "jsclr";
    case IC_JSET_REG: case IC_JSET_IO: case IC_JSET_EA: case IC_JSET_SHORT: return "jset";
    case IC_JCLR_REG: case IC_JCLR_IO: case IC_JCLR_EA: case IC_JCLR_SHORT: return "jclr";
    default: return nullptr;
  }
}
template <isa_class C>
void h_bit(dis_out& o, uint32_t w) {
  constexpr const char* name = bit_name(C);
  static_assert(name, "a bit class");
  // The mnemonic's first letter separates the bit jumps from the bit operations, so a name added
  // to bit_name must keep to that.
  constexpr bool jump = name[0] == 'j';
  uint32_t b = field<C, 'b'>(w);
  put(o, name);
  put(o, " #");
  hex(o, b);
  putc(o, ',');
  // Words have 24 bits, so 0 to 23 are valid although the five-bit field reaches 31.
  if (b >= 24) o.undef = true;
  if constexpr (isa_has_field<C, 'd'>) {
    put(o, d6(field<C, 'd'>(w)));
  } else {
    int y = field<C, 'S'>(w);
    // A bit jump passes false for the absolute address: its extension word already holds the jump
    // target, and there is no second one for an operand.
    if constexpr (isa_has_field<C, 'p'>)
      io_operand(o, space_text(y), field<C, 'p'>(w), space_flag(y));
    else if constexpr (isa_has_field<C, 'M'>)
      ea_operand(o, space_text(y), field<C, 'M', 'R'>(w), false, !jump, false, space_flag(y));
    else
      short_operand(o, space_text(y), field<C, 'a'>(w), space_flag(y));
  }
  if (jump) {
    putc(o, ',');
    ext_word(o);
    note(DIS_OP_P, KIND_EXT);
  }
}

// movep: the I/O short address and x or y memory, p memory or a register.
template <isa_class C>
void h_movep(dis_out& o, uint32_t w) {
  put(o, "movep ");
  int io_y = field<C, 's'>(w);
  bool into = field<C, 'W'>(w);
  uint32_t io_flag = space_flag(io_y);
  auto other = [&] {
    if constexpr (C == IC_MOVEP_MEM) {
      int y = field<C, 'S'>(w);
      // With both operands in one space, plain flags would share a slot and an address word. The
      // crossed flag moves this operand to the other word: for y to y, the I/O address goes to the
      // Y word and this one to the X word.
      uint32_t f = y == io_y ? (y ? DIS_OP_Y_IN_X : DIS_OP_X_IN_Y) : space_flag(y);
      // An immediate is accepted only when this operand is the source, that is, when the move goes
      // into the I/O address.
      ea_operand(o, space_text(y), field<C, 'M', 'R'>(w), into, true, false, f);
    } else if constexpr (C == IC_MOVEP_P) {
      ea_operand(o, "p:", field<C, 'M', 'R'>(w), into, true, false, DIS_OP_P);
    } else {
      put(o, d6(field<C, 'd'>(w)));
    }
  };
  if (into) {
    other();
    putc(o, ',');
    io_operand(o, space_text(io_y), field<C, 'p'>(w), io_flag);
  } else {
    io_operand(o, space_text(io_y), field<C, 'p'>(w), io_flag);
    putc(o, ',');
    other();
  }
}

template <isa_class C>
void h_movem(dis_out& o, uint32_t w) {
  put(o, "move ");
  bool rd = field<C, 'W'>(w);
  const char* reg = d6(field<C, 'd'>(w));
  auto mem = [&] {
    if constexpr (isa_has_field<C, 'M'>)
      ea_operand(o, "p:", field<C, 'M', 'R'>(w), false, true, false, DIS_OP_P);
    else
      short_operand(o, "p:", field<C, 'a'>(w), DIS_OP_P);
  };
  if (rd) {
    mem();
    putc(o, ',');
    put(o, reg);
  } else {
    put(o, reg);
    putc(o, ',');
    mem();
  }
}

// do and rep: register, effective address, immediate count, short address.
template <isa_class C>
void h_loop(dis_out& o, uint32_t w) {
  constexpr bool rep = C == IC_REP_REG || C == IC_REP_EA || C == IC_REP_IMM || C == IC_REP_SHORT;
  put(o, rep ? "rep " : "do ");
  if constexpr (isa_has_field<C, 'i'>) {
    put(o, "#<");
    // The count is split over two fields, with h on top: h = 1 and i = 0x2C give $12c, a count of
    // 300.
    hex(o, field<C, 'h'>(w) << 8 | field<C, 'i'>(w));
  } else if constexpr (isa_has_field<C, 'd'>) {
    // ssh would pop the count's own push
    if (!rep && field<C, 'd'>(w) == D6_SSH) o.undef = true;
    put(o, d6(field<C, 'd'>(w)));
  } else {
    int y = field<C, 'S'>(w);
    if constexpr (isa_has_field<C, 'M'>)
      ea_operand(o, space_text(y), field<C, 'M', 'R'>(w), false, false, false, space_flag(y));
    else
      short_operand(o, space_text(y), field<C, 'a'>(w), space_flag(y));
  }
  // Only do has a loop end, so only it uses the extension word. rep stays one word long, and
  // neither form accepts an operand that would need the extension.
  if (!rep) {
    putc(o, ',');
    ext_end(o);
    note(DIS_OP_P, KIND_END);
  }
}

// Program-controller and m register moves with memory, immediates and
// registers; the register's code counts from the class's base.
template <isa_class C>
void h_movec(dis_out& o, uint32_t w) {
  put(o, "move ");
  uint32_t code;
  // The register number sits in a field c or n depending on the class; the rest of the handler
  // works from the combined code alone.
  if constexpr (isa_has_field<C, 'c'>)
    code = isa_register_base(C) + field<C, 'c'>(w);
  else
    code = isa_register_base(C) + field<C, 'n'>(w);
  const char* dc = d6(code);
  if constexpr (isa_has_field<C, 'i'>) {
    putc(o, '#');
    hex(o, field<C, 'i'>(w));
    putc(o, ',');
    put(o, dc);
  } else if constexpr (isa_has_field<C, 'e'>) {
    uint32_t other = field<C, 'e'>(w);
    // Moving ssh to itself is refused, while ssh paired with any other register passes.
    if (other == D6_SSH && code == D6_SSH) o.undef = true;
    if (field<C, 'W'>(w)) {
      put(o, d6(other));
      putc(o, ',');
      put(o, dc);
    } else {
      put(o, dc);
      putc(o, ',');
      put(o, d6(other));
    }
  } else {
    int y = field<C, 'S'>(w);
    bool rd = field<C, 'W'>(w);
    auto mem = [&] {
      if constexpr (isa_has_field<C, 'M'>)
        ea_operand(o, space_text(y), field<C, 'M', 'R'>(w), rd, true, true, space_flag(y));
      else
        short_operand(o, space_text(y), field<C, 'a'>(w), space_flag(y));
    };
    if (rd) {
      mem();
      putc(o, ',');
      put(o, dc);
    } else {
      put(o, dc);
      putc(o, ',');
      mem();
    }
  }
}

template <isa_class C>
void h_lua(dis_out& o, uint32_t w) {
  put(o, "lua ");
  uint32_t ea = field<C, 'M', 'R'>(w);
  put(o, isa_ea_text[ea]);
  putc(o, ',');
  put(o, d6(isa_register_base(C) + field<C, 'n'>(w)));
  // lua reads no memory. The note uses the X slot to carry the address it computes, and KIND_LUA
  // makes the prediction apply the register update instead of taking the old register value.
  note(DIS_OP_X, KIND_LUA + ea);
}

template <isa_class C>
void h_tcc(dis_out& o, uint32_t w) {
  cc_mnemonic(o, "t", field<C, 'C'>(w));
  uint32_t jjj = field<C, 'J'>(w), d = field<C, 'D'>(w);
  static const char* const src[8] = {nullptr, nullptr, nullptr, nullptr, "x0", "y0", "x1", "y1"};
  // Selector 0 means the opposite accumulator, so d = 1 prints "a,b". Selectors 1 to 3 have null
  // names and make the word undefined through put.
  put(o, jjj == 0 ? (d ? "a" : "b") : src[jjj]);
  putc(o, ',');
  put(o, d ? "b" : "a");
  if constexpr (C == IC_TCC_R) {
    putc(o, ' ');
    put(o, d6(D6_R0 + field<C, 's'>(w)));
    putc(o, ',');
    put(o, d6(D6_R0 + field<C, 'd'>(w)));
  }
}

template <isa_class C>
void h_norm(dis_out& o, uint32_t w) {
  put(o, "norm ");
  put(o, d6(D6_R0 + field<C, 'r'>(w)));
  put(o, field<C, 'D'>(w) ? ",b" : ",a");
}

template <isa_class C>
void h_div(dis_out& o, uint32_t w) {
  put(o, "div ");
  put(o, isa_jj_name[field<C, 'J'>(w)]);
  put(o, field<C, 'D'>(w) ? ",b" : ",a");
}

template <isa_class C>
void h_mul_shift(dis_out& o, uint32_t w) {
  // The order follows the two-bit field k: its low bit adds rounding and its high bit
  // accumulation.
  static const char* const names[4] = {"mpy ", "mpyr ", "mac ", "macr "};
  put(o, names[field<C, 'k'>(w)]);
  if (field<C, 's'>(w)) putc(o, '-');
  put(o, isa_qq_name[field<C, 'Q'>(w)]);
  put(o, ",#");
  hex(o, field<C, 'n'>(w));
  put(o, field<C, 'D'>(w) ? ",b" : ",a");
}

template <isa_class C>
void h_debugcc(dis_out& o, uint32_t w) {
  cc_mnemonic(o, "debug", field<C, 'C'>(w));
}
template <isa_class>
void h_debug(dis_out& o, uint32_t) {
  put(o, "debug ");
}

template <isa_class C>
void h_ccr(dis_out& o, uint32_t w) {
  put(o, C == IC_ORI ? "or #" : "and #");
  hex(o, field<C, 'i'>(w));
  putc(o, ',');
  uint32_t ee = field<C, 'E'>(w);
  put(o, isa_ee_name[ee]);
  if (ee == 3) o.undef = true;
}

template <isa_class C>
void h_incdec(dis_out& o, uint32_t w) {
  put(o, C == IC_DEC ? "dec " : "inc ");
  put(o, field<C, 'D'>(w) ? "b" : "a");
}

// The classes that are their mnemonic alone.
constexpr const char* plain_name(isa_class c) {
  switch (c) {
    case IC_ENDDO: return "enddo";
    case IC_STOP: return "stop";
    case IC_WAIT: return "wait";
    case IC_RESET: return "reset";
    case IC_RTS: return "rts";
    case IC_SWI: return "swi";
    case IC_ILLEGAL: return "illegal";
    case IC_RTI: return "rti";
    case IC_NOP: return "nop";
    default: return nullptr;
  }
}
template <isa_class C>
void h_plain(dis_out& o, uint32_t) {
  // A class bound to this handler but absent from plain_name stops the build here.
  static_assert(plain_name(C), "a class of its mnemonic alone");
  put(o, plain_name(C));
}

template <isa_class>
void h_none(dis_out& o, uint32_t) {
  o.undef = true;
}

// The handler of every class, as the class list binds them.
const dis_handler handlers[ISA_CLASS_COUNT] = {
#define ISA_CLASS_DIS(name, pattern, ext, what, dis, ...) h_##dis<IC_##name>,
    ISA_CLASSES(ISA_CLASS_DIS)
#undef ISA_CLASS_DIS
};

// ---- class lookup ----------------------------------------------------------
// The rows are in descending order of value; a word can only match rows
// whose value does not exceed it. The first row at or below each value of
// the top byte starts the scan.
struct scan_start {
  // Row indexes are kept in bytes, so the table must not grow beyond 256 rows.
  uint8_t first[256];
  scan_start() {
    for (int hb = 0; hb < 256; ++hb) {
      // This is the largest word with the given top byte, for example 0x0AFFFF for 0x0A. Rows with
      // a greater value cannot match any word of that group, so the scan may start after them.
      uint32_t top = uint32_t(hb) << 16 | 0xFFFF;
      int i = 0;
      while (i < ISA_ROW_COUNT - 1 && dis_class_table[i].value > top) ++i;
      first[hb] = uint8_t(i);
    }
  }
};
const scan_start starts;

uint32_t lookup(uint32_t word, bool ext) {
  // The word must already be cut to 24 bits, or the index would pass 255; both callers mask it
  // first.
  const uint8_t i0 = starts.first[word >> 16];
  for (int i = i0; i < ISA_ROW_COUNT; ++i) {
    const dis_class_row& r = dis_class_table[i];
    // The first matching row wins, so row order matters where patterns overlap. Without ext, rows
    // that carry a restriction are passed over and the scan goes on.
    if ((word & r.mask) == r.value && (ext || r.restriction == 0)) return r.cls;
  }
  return ISA_CLASS_NONE;
}

struct class_cache {
  // The starting value has more than 24 bits, so no masked word can equal it and an empty cache
  // never gives a hit.
  uint32_t word = 0xFFFFFFFF, cls = 0;
};
// One cache for each lookup, because the same word can have a different class when restricted rows
// are admitted.
class_cache cache_base, cache_ext;

}  // namespace

uint32_t dis_class_of(uint32_t word) {
  word &= WORD24_MASK;
  if (word == cache_base.word) return cache_base.cls;
  cache_base.word = word;
  return cache_base.cls = lookup(word, false);
}
uint32_t dis_class_of_ext(uint32_t word) {
  word &= WORD24_MASK;
  if (word == cache_ext.word) return cache_ext.cls;
  cache_ext.word = word;
  return cache_ext.cls = lookup(word, true);
}

// ---- decoding --------------------------------------------------------------
int dis_decode(const uint32_t* words, char* text, dis_snapshot* snap) {
  uint32_t w = words[0] & WORD24_MASK;
  // Must come before the handler runs, or notes from the previous word would leak into this
  // prediction.
  notes = dis_notes{};
  uint32_t cls = dis_variant > 3 ? dis_class_of_ext(w) : dis_class_of(w);
  dis_out o;
  o.n = 0;
  o.undef = false;
  o.ext_used = false;
  // The second word is read whether or not the instruction uses it, so callers must supply two
  // words even for a one-word instruction.
  o.ext = words[1];
  handlers[cls](o, w);
  int len = o.ext_used ? 2 : 1;
  // Whatever the handler wrote is dropped. The word prints in hex and the length becomes 0, which
  // tells a caller that this was no instruction; it must still step over the word itself.
  if (o.undef) {
    o.n = 0;
    put(o, "dc ");
    hex(o, w);
    len = 0;
  }
  o.buf[o.n] = 0;
  // Copies only the used part with its terminator. The caller's buffer must be able to take
  // DIS_TEXT_SIZE characters.
  std::memcpy(text, o.buf, size_t(o.n) + 1);
  // A null snapshot skips the prediction. Otherwise its register values must be filled in
  // beforehand, since the addresses are computed from them.
  if (snap) {
    snap->w[DIS_SNAP_LEN] = uint32_t(len);
    dis_predict_addresses(snap, words[1]);
  }
  return len;
}

// The two unnamed numbers are ignored. The variant is set before decoding because both the class
// lookup and the address arithmetic read it.
int dis_line_v8(const uint32_t* words, char* text, uint32_t, uint32_t, dis_snapshot* snap) {
  dis_variant = 8;
  return dis_decode(words, text, snap);
}
int dis_line_v4(const uint32_t* words, char* text, uint32_t, uint32_t, dis_snapshot* snap) {
  dis_variant = 4;
  return dis_decode(words, text, snap);
}
int dis_line_v1(const uint32_t* words, char* text, uint32_t, uint32_t, dis_snapshot* snap) {
  dis_variant = 1;
  return dis_decode(words, text, snap);
}

// ---- address prediction ----------------------------------------------------
uint32_t dis_modifier_add(uint32_t r, uint32_t o, int subtract, uint32_t m, uint32_t variant) {
  r &= 0xFFFF;
  o &= 0xFFFF;
  m &= 0xFFFF;
  uint32_t c = 0;
  if (subtract) {
    // Subtraction becomes addition of the complement plus one, so the modes below need only one
    // sum.
    o ^= 0xFFFF;
    c = 1;
  }
  uint32_t s = (r + o + c) & 0xFFFF;
  bool wrap = variant > 3 && (m & 0xC000) == 0x8000;
  // A modifier with its top bit set means plain 16-bit arithmetic, unless the variant is above 3
  // and its top two bits are 10.
  if ((m & 0x8000) && !wrap) return s;
  if (m == 0) {
    auto rev = [](uint32_t v) {
      uint32_t x = 0;
      for (int i = 0; i < 16; ++i) x |= ((v >> i) & 1) << (15 - i);
      return x;
    };
    // Reverse-carry addition: both operands are mirrored, added and mirrored back, so carries run
    // downwards. Stepping by 8 from 0 gives 8, then 4, then 12.
    return rev((rev(r) + rev(o) + c) & 0xFFFF);
  }
  if (wrap) {
    uint32_t k = m & 0x7FFF;
    // Only the bits under k move; the rest stay as in r. With m = 0x8007, r = 0x1006 and a step of
    // 3, the sum 0x1009 becomes 0x1001.
    return ((s & k) | (r & ~k)) & 0xFFFF;
  }
  uint32_t e = 0;
  for (int b = 14; b >= 0; --b)
    if (m & (1u << b)) {
      // e covers the smallest power-of-two block that holds the modulus: m = 9, a buffer of ten
      // words, gives e = 15. The bits of r above e act as the buffer's base.
      e = (2u << b) - 1;
      break;
    }
  bool carry = (r & e) + (o & e) + c > e;
  // The top bit of the offset, after any complement, gives the direction. Going up, passing m
  // takes one buffer length off: m = 9, r = 0x28 and a step of 3 give 0x2B, then 0x21.
  if (!(o & 0x8000)) {
    if ((s & e) > m || carry) return (s - (m + 1)) & 0xFFFF;
    return s;
  }
  // Going down, a carry means there was no borrow, so the sum is still inside the block. Without
  // one, a buffer length is added: r = 0x21 less 3 is 0x1E, and with m = 9 it becomes 0x28.
  if (carry) return s;
  return (s + m + 1) & 0xFFFF;
}

// Works on the notes of the latest decode and writes one address for each noted operand. Address
// words without a note keep what they held, so readers must consult the flags first.
void dis_predict_addresses(dis_snapshot* snap, uint32_t ext) {
  uint32_t* sw = snap->w;
  sw[DIS_SNAP_FLAGS] = notes.flags;
  for (int i = 0; i < 6; ++i) {
    uint32_t f = note_flags[i];
    if (!(notes.flags & f)) continue;
    uint32_t k = notes.kind[i], addr = 0;
    if (k == KIND_VALUE) {
      addr = notes.value[i];
    } else if (k == KIND_EXT) {
      addr = ext;
    } else if (k == KIND_END) {
      addr = ext + 1;
    } else {
      bool lua = k & KIND_LUA;
      uint32_t ea = k & 0x3F, n = ea & 7, mode = ea >> 3;
      uint32_t rn = sw[DIS_SNAP_R + n], nn = sw[DIS_SNAP_N + n], mn = sw[DIS_SNAP_M + n];
      // The addressing modes are read as register updates here, and the result is the updated
      // value: minus N, plus N, minus 1, plus 1.
      if (lua) {
        switch (mode & 3) {
          case 0: addr = dis_modifier_add(rn, nn, 1, mn, dis_variant); break;
          case 1: addr = dis_modifier_add(rn, nn, 0, mn, dis_variant); break;
          case 2: addr = dis_modifier_add(rn, 1, 1, mn, dis_variant); break;
          default: addr = dis_modifier_add(rn, 1, 0, mn, dis_variant); break;
        }
      } else if (isa_ea_is_ext(ea)) {
        addr = ext;
      } else if (mode <= 4) {
        // Modes 0 to 4 use the register as it stands; any update comes after the access and does
        // not change the predicted address.
        addr = rn & 0xFFFF;
      } else if (mode == 5) {
        addr = dis_modifier_add(rn, nn, 0, mn, dis_variant);
      } else {
        // Only mode 7 gets here with a valid code, since mode 6 was handled by the extension test.
        // It decrements before the access, so the address is already the reduced one.
        addr = dis_modifier_add(rn, 1, 1, mn, dis_variant);
      }
    }
    // The crossed flags go to the word named second: DIS_OP_X_IN_Y fills the Y word. An l: operand
    // has a single address and puts it in the X word.
    int word = f == DIS_OP_P                        ? DIS_SNAP_P
               : (f == DIS_OP_Y || f == DIS_OP_X_IN_Y) ? DIS_SNAP_Y
                                                       : DIS_SNAP_X;
    sw[word] = addr;
  }
}

// ---- legality --------------------------------------------------------------
namespace {
inline bool op_defined(uint32_t w) { return isa_alu_decode(w).shape != ALU_UNDEF; }
inline bool ea_imm(uint32_t w) { return ea_of(w) == ISA_EA_IMM; }
inline bool ea_abs(uint32_t w) { return ea_of(w) == ISA_EA_ABS; }
inline bool rd(uint32_t w) { return bits(w, 15, 15); }

// The tests give 0 for illegal and 1 for legal. This separate value 2 lets a caller tell a class
// with no form from a bad field.
int legal_no_form(uint32_t) { return 2; }
// Repeats the conflict rules of h_xy on raw bits, where 15 and 22 are the read directions of the X
// and Y sides. A change to either must be made in both.
int legal_alu_xy(uint32_t w) {
  alu_part a = alu_info(w);
  int xa = rd(w) ? xx_acc(bits(w, 19, 18)) : -1;
  int ya = bits(w, 22, 22) ? xx_acc(bits(w, 17, 16)) : -1;
  if (xa >= 0 && xa == ya) return 0;
  if (a.writes && (xa == int(a.d) || ya == int(a.d))) return 0;
  return a.defined;
}
// A register-based or extension-word effective address: mode 110 names only
// the absolute address and the immediate.
inline bool ea_ok(uint32_t w) { return !ea_bad(ea_of(w)); }
int legal_alu_mem(uint32_t w) { return (rd(w) || !ea_imm(w)) && ea_ok(w) && op_defined(w); }
int legal_alu_only(uint32_t w) { return op_defined(w); }
int legal_alu_mem_part(uint32_t w) {
  alu_part a = alu_info(w);
  // The register code skips bit 19: bits 21 and 20 form its upper part and 18 to 16 its lower
  // part.
  uint32_t code = bits(w, 21, 20) << 3 | bits(w, 18, 16);
  if (a.writes && rd(w) && part_conflict(code, a.d, a.logic)) return 0;
  // Bit 14 marks the effective-address form. When it is clear, the same bits hold a short address,
  // and testing them as a mode would refuse good words.
  if (bits(w, 14, 14) && (!rd(w) && ea_imm(w))) return 0;
  if (bits(w, 14, 14) && !ea_ok(w)) return 0;
  return a.defined;
}
int legal_alu_lmem(uint32_t w) {
  alu_part a = alu_info(w);
  uint32_t l = bits(w, 19, 19) << 2 | bits(w, 17, 16);
  if (a.writes && rd(w) && lll_conflict(l, a.d)) return 0;
  if (bits(w, 14, 14) && (ea_imm(w) || !ea_ok(w))) return 0;
  return a.defined;
}
int legal_alu_imm_part(uint32_t w) {
  alu_part a = alu_info(w);
  if (a.writes && part_conflict(bits(w, 20, 16), a.d, a.logic)) return 0;
  return a.defined;
}
int legal_alu_regreg(uint32_t w) {
  alu_part a = alu_info(w);
  uint32_t s = bits(w, 17, 13), d = bits(w, 12, 8);
  if (a.writes && part_conflict(d, a.d, a.logic)) return 0;
  return d > 3 && s >= 4 && a.defined;
}
// 0x200000 is refused because its operation byte is zero; 0x200013 goes on to the operation test.
int legal_alu_no_move(uint32_t w) { return bits(w, 23, 8) == 0x2000 && (w & 0xFF) != 0 && op_defined(w); }
int legal_alu_reg_y(uint32_t w) {
  alu_part a = alu_info(w);
  if (a.writes && rd(w) && xx_acc(bits(w, 17, 16)) == int(a.d)) return 0;
  if (!rd(w) && ea_imm(w)) return 0;
  return ea_ok(w) && a.defined;
}
int legal_alu_x_reg(uint32_t w) {
  alu_part a = alu_info(w);
  if (a.writes && rd(w) && xx_acc(bits(w, 19, 18)) == int(a.d)) return 0;
  if (!rd(w) && ea_imm(w)) return 0;
  return ea_ok(w) && a.defined;
}
int legal_any(uint32_t) { return 1; }
int legal_ea_no_imm(uint32_t w) { return !ea_imm(w) && ea_ok(w); }
int legal_bit_number(uint32_t w) { return bits(w, 4, 0) < 24; }
// Both extension forms are refused here, unlike in legal_bit_ea, which accepts the absolute
// address.
int legal_bit_ea_no_ext(uint32_t w) { return !ea_imm(w) && !ea_abs(w) && ea_ok(w) && bits(w, 4, 0) < 24; }
int legal_bit_ea(uint32_t w) { return !ea_imm(w) && ea_ok(w) && bits(w, 4, 0) < 24; }
int legal_ea_read_imm(uint32_t w) { return (rd(w) || !ea_imm(w)) && ea_ok(w); }
int legal_reg_high(uint32_t w) { return good_code(bits(w, 13, 8)); }
int legal_movem_ea(uint32_t w) { return good_code(bits(w, 5, 0)) && !ea_imm(w) && ea_ok(w); }
int legal_reg_low(uint32_t w) { return good_code(bits(w, 5, 0)); }
int legal_ea_no_ext(uint32_t w) { return !ea_imm(w) && !ea_abs(w) && ea_ok(w); }
int legal_do_reg(uint32_t w) { return good_code(bits(w, 13, 8)) && bits(w, 13, 8) != 60; }
// Code 60 is refused only when it is on both sides, whereas legal_do_reg refuses it outright.
int legal_movec_reg(uint32_t w) { return good_code(bits(w, 13, 8)) && !(bits(w, 13, 8) == 60 && bits(w, 5, 0) == 60); }
int legal_tcc(uint32_t w) {
  uint32_t j = bits(w, 6, 4);
  // Refuses 1 to 3, the selectors that have no name in h_tcc.
  return j == 0 || j >= 4;
}
int legal_ccr_field(uint32_t w) { return bits(w, 1, 0) != 3; }
int legal_alu_exchange(uint32_t w) {
  alu_part a = alu_info(w);
  if (ea_imm(w) || !ea_ok(w)) return 0;
  // Bit 16 tells which accumulator is exchanged, and the operation must not write that same one.
  if (a.writes && a.d == bits(w, 16, 16)) return 0;
  return a.defined;
}
int legal_bit_reg(uint32_t w) { return good_code(bits(w, 13, 8)) && bits(w, 4, 0) < 24; }
int legal_shift_count(uint32_t w) {
  uint32_t n = bits(w, 12, 8);
  // A count of 0 is refused, and so is anything from 24 up, although the field reaches 31.
  return n >= 1 && n <= 23;
}
}  // namespace

// Built from the same class list as the handlers and in the same order, so one class number
// indexes both tables.
const dis_legal_fn dis_legal_table[ISA_CLASS_COUNT] = {
#define ISA_CLASS_LEGAL(name, pattern, ext, what, dis, legal, ...) legal_##legal,
    ISA_CLASSES(ISA_CLASS_LEGAL)
#undef ISA_CLASS_LEGAL
};

}  // namespace DSP_NS
