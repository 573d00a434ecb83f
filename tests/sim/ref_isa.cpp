// The instruction-set reference: decode by the forms of the instruction
// set, then the architectural effect of each form (see ref_isa.h).
#include "sim/ref_isa.h"

#include <cstdio>

namespace ref {

namespace {

// The forms, in the order in which a word is matched: fixed bits, a dot
// for a field bit; the number names the form.
struct form_row {
  // 24 positions, bit 23 first; blanks only separate the groups of four.
  const char* bits;
  int form;
};
// The first matching row wins, so order matters where patterns overlap: a word starting 0x23 fits
// both rows 15 and 16 and is taken as 15. The all-dot row must stay last, because it matches
// whatever is left and turns it into form 108.
const form_row form_rows[] = {
    {"1... .... .... .... .... ....", 0},
    {"0111 .... .1.. .... .... ....", 1},
    {"0111 .... .0.. .... .... ....", 2},
    {"0110 .... .1.. .... .... ....", 3},
    {"0110 .... .0.. .... .... ....", 4},
    {"0101 .... .1.. .... .... ....", 5},
    {"0101 .... .0.. .... .... ....", 6},
    {"0100 .1.. .1.. .... .... ....", 7},
    {"0100 .1.. .0.. .... .... ....", 8},
    {"0100 .0.. .1.. .... .... ....", 9},
    {"0100 .0.. .0.. .... .... ....", 10},
    {"0011 1... .... .... .... ....", 11},
    {"0011 0... .... .... .... ....", 12},
    {"0010 1... .... .... .... ....", 13},
    {"0010 01.. .... .... .... ....", 14},
    {"0010 001. .... .... .... ....", 15},
    {"0010 00.1 .... .... .... ....", 16},
    {"0010 00.. 1... .... .... ....", 17},
    {"0010 0000 010. .... .... ....", 18},
    {"0010 0000 00.. .... .... ....", 19},
    {"0001 .... .1.. .... .... ....", 20},
    {"0001 .... .0.. .... .... ....", 21},
    {"0000 1111 .... .... .... ....", 22},
    {"0000 1110 .... .... .... ....", 23},
    {"0000 1101 .... .... .... ....", 24},
    {"0000 1100 .... .... .... ....", 25},
    {"0000 1011 11.. .... 1.1. ....", 26},
    {"0000 1011 11.. .... 1.0. ....", 27},
    {"0000 1011 11.. .... 011. ....", 28},
    {"0000 1011 11.. .... 010. ....", 29},
    {"0000 1011 11.. .... 001. ....", 30},
    {"0000 1011 11.. .... 000. ....", 31},
    {"0000 1011 10.. .... 1.1. ....", 32},
    {"0000 1011 10.. .... 1.0. ....", 33},
    {"0000 1011 10.. .... 0.1. ....", 34},
    {"0000 1011 10.. .... 0.0. ....", 35},
    {"0000 1011 01.. .... 1.1. ....", 36},
    {"0000 1011 01.. .... 1.0. ....", 37},
    {"0000 1011 01.. .... 0.1. ....", 38},
    {"0000 1011 01.. .... 0.0. ....", 39},
    {"0000 1011 00.. .... 1.1. ....", 40},
    {"0000 1011 00.. .... 1.0. ....", 41},
    {"0000 1011 00.. .... 0.1. ....", 42},
    {"0000 1011 00.. .... 0.0. ....", 43},
    {"0000 1010 11.. .... 1.1. ....", 44},
    {"0000 1010 11.. .... 1.0. ....", 45},
    {"0000 1010 11.. .... 011. ....", 46},
    {"0000 1010 11.. .... 010. ....", 47},
    {"0000 1010 11.. .... 001. ....", 48},
    {"0000 1010 11.. .... 000. ....", 49},
    {"0000 1010 10.. .... 1.1. ....", 50},
    {"0000 1010 10.. .... 1.0. ....", 51},
    {"0000 1010 10.. .... 0.1. ....", 52},
    {"0000 1010 10.. .... 0.0. ....", 53},
    {"0000 1010 01.. .... 1.1. ....", 54},
    {"0000 1010 01.. .... 1.0. ....", 55},
    {"0000 1010 01.. .... 0.1. ....", 56},
    {"0000 1010 01.. .... 0.0. ....", 57},
    {"0000 1010 00.. .... 1.1. ....", 58},
    {"0000 1010 00.. .... 1.0. ....", 59},
    {"0000 1010 00.. .... 0.1. ....", 60},
    {"0000 1010 00.. .... 0.0. ....", 61},
    {"0000 1001 10.. .... .... ....", 62},
    {"0000 1001 00.. .... .... ....", 63},
    {"0000 1000 10.. .... .... ....", 64},
    {"0000 100. .1.. .... 1... ....", 65},
    {"0000 100. .1.. .... 01.. ....", 66},
    {"0000 100. .1.. .... 00.. ....", 67},
    {"0000 1000 00.. .... .... ....", 68},
    {"0000 0111 .1.. .... 1... ....", 69},
    {"0000 0111 .0.. .... 0... ....", 70},
    {"0000 0110 11.. .... 0.1. ....", 71},
    {"0000 0110 11.. .... 0.0. ....", 72},
    {"0000 0110 01.. .... 0.1. ....", 73},
    {"0000 0110 01.. .... 0.0. ....", 74},
    {"0000 0110 .... .... 1.1. ....", 75},
    {"0000 0110 .... .... 1.0. ....", 76},
    {"0000 0110 00.. .... 0.1. ....", 77},
    {"0000 0110 00.. .... 0.0. ....", 78},
    {"0000 0101 .1.. .... 0.11 1...", 79},
    {"0000 0101 .1.. .... 0.10 0...", 80},
    {"0000 0101 .... .... 1.11 1...", 81},
    {"0000 0101 .... .... 1.10 0...", 82},
    {"0000 0101 .0.. .... 0.11 1...", 83},
    {"0000 0101 .0.. .... 0.10 0...", 84},
    {"0000 0100 .1.. .... 1.11 1...", 85},
    {"0000 0100 .1.. .... 1.10 0...", 86},
    {"0000 0100 .10. .... 0.01 1...", 87},
    {"0000 0100 .10. .... 0.01 0...", 88},
    {"0000 0011 .... .... 0... ....", 89},
    {"0000 0010 .... .... 0... ....", 90},
    {"0000 0001 1101 1... 0001 .101", 91},
    {"0000 0001 10.. .... 01.. ....", 92},
    {"0000 0001 .... .... 11.. ....", 109},
    {"0000 0000 0000 0011 0000 ....", 93},
    {"0000 0000 0000 0010 0000 0000", 94},
    {"0000 0000 .... .... 1111 10..", 95},
    {"0000 0000 .... .... 1011 10..", 96},
    {"0000 0000 .... .... 1.0. 1100", 97},
    {"0000 0000 .... .... 1.0. 0111", 98},
    {"0000 0000 .... .... 1.0. 0110", 99},
    {"0000 0000 .... .... 1.0. 0100", 100},
    {"0000 0000 0000 0000 0000 1100", 101},
    {"0000 0000 0000 0000 0000 101.", 102},
    {"0000 0000 0000 0000 0000 100.", 103},
    {"0000 0000 0000 0000 0000 0110", 104},
    {"0000 0000 0000 0000 0000 0101", 105},
    {"0000 0000 0000 0000 0000 0100", 106},
    {"0000 0000 0000 0000 0000 0000", 107},
    {".... .... .... .... .... ....", 108},
};
constexpr int FORM_COUNT = sizeof form_rows / sizeof form_rows[0];

// A word w has this form when (w & mask) == value; field bits are 0 in both, so they never affect
// the match.
struct form_mask {
  uint32_t mask, value;
  int form;
};
// Turns the pattern strings into masks once, so that matching a word is one AND and one compare
// per row. The row "0000 1101" followed by dots becomes mask 0xFF0000 and value 0x0D0000.
struct form_table {
  form_mask rows[FORM_COUNT];
  form_table() {
    for (int i = 0; i < FORM_COUNT; i++) {
      uint32_t m = 0, v = 0;
      for (const char* p = form_rows[i].bits; *p; p++) {
        if (*p == ' ') continue;
        m <<= 1;
        v <<= 1;
        if (*p != '.') m |= 1, v |= uint32_t(*p == '1');
      }
      rows[i] = {m, v, form_rows[i].form};
    }
  }
};
// A function-local static: the table is built at the first call and shared by later ones.
const form_table& forms() {
  static const form_table t;
  return t;
}
// Forms of the extended core only.
bool extended_form(int f) { return f == 109 || f == 93 || f == 94 || f == 102 || f == 103; }

// Scans the rows in table order. On the base core an extended row is passed over rather than
// ending the search, so such a word falls through to the last row and comes back as form 108.
int form_of(uint32_t w, bool base_core) {
  for (const form_mask& r : forms().rows)
    if ((w & r.mask) == r.value && !(base_core && extended_form(r.form))) return r.form;
  return 108;
}

// The field of n bits whose lowest bit is lo. n must stay below 32, since the mask is made by
// shifting 1u by n. bits(0x44F400, 16, 3) is 4.
uint32_t bits(uint32_t w, int lo, int n) { return (w >> lo) & ((1u << n) - 1); }

// Bit 15 of sr, set while a DO loop is running. DO stacks the old sr before setting it, so leaving
// an inner loop brings back the outer loop's bit.
constexpr uint32_t LF = 0x8000;

// ---- registers by their six-bit codes ----

enum : int {
  // The numbers are the instruction encoding itself: fields are cast straight to these codes. The
  // order also carries meaning, for example "code <= R_Y1" selects the four 24-bit input registers
  // once codes below 4 are refused.
  R_X0 = 4, R_X1, R_Y0, R_Y1, R_A0, R_B0, R_A2, R_B2, R_A1, R_B1, R_A, R_B,
  R_R = 16, R_N = 24, R_M = 32, R_SR = 57, R_OMR, R_SP, R_SSH, R_SSL, R_LA, R_LC,
};

// Codes 0-3 and 40-56 name no register. Moves with five-bit fields only test for codes below 4,
// because 31 is the largest they can hold.
bool code_defined(uint32_t c) { return (c >= 4 && c <= 39) || (c >= 57 && c <= 63); }

// The working state of a single instruction: isa_step builds a new one per step, so the queues
// start empty and len starts at 1. It holds references, so a write lands in the caller's state at
// once. The legality checks therefore come before the first register or memory access, and an
// illegal word leaves both unchanged.
struct machine {
  isa_state& s;
  const isa_cfg& c;
  machine(isa_state& st, const isa_cfg& cf) : s(st), c(cf) {}

  i128& acc(int b) { return b ? s.alu.b : s.alu.a; }

  // An accumulator onto a bus: scaled, limited (L) and, on the extended
  // core, S when the scaled value's bits 46 and 45 differ.
  bus_read readout_acc(int b, bool scale_bit) {
    // Works on a copy, so limiting changes what the bus sees and not the accumulator. With no
    // scaling, 01:000000:000000 is 2^48, which does not fit 48 bits: the bus gets 7FFFFF and L is
    // set.
    i128 d = acc(b);
    bus_read r = readout(d, s.alu.sr);
    if (r.limited) s.alu.sr |= L;
    if (scale_bit && !c.base_core) {
      int sc = scaling(s.alu.sr);
      i128 v = sc == 1 ? floor_div(d, 1) : sc == 2 ? 2 * d : d;
      // Taken from the scaled value before limiting. mid holds bits 47-24, so its bits 22 and 21
      // are the value's bits 46 and 45; 00:400000:000000 without scaling has them different and
      // sets S.
      uint64_t mid = uint64_t(v >> 24) & 0xFFFFFF;
      if (((mid >> 22) ^ (mid >> 21)) & 1) s.alu.sr |= S;
    }
    return r;
  }

  // Increments first, then stores. With bit 4 of sp clear, the sum may carry into it: 0x0F becomes
  // 0x10, whose pointer part is 0, and nothing is stored. With bit 4 set, bits 4 and 5 are kept
  // and only the low four bits wrap, so 0x1F goes to 0x10. with_lo false leaves the entry's low
  // word as it was.
  void push(uint32_t hi, uint32_t lo, bool with_lo) {
    uint32_t ptr = s.sp & 15;
    if (s.sp & 0x10) s.sp = (s.sp & 0x30) | ((ptr + 1) & 15);
    else s.sp = (ptr + 1) & 0x3F;
    ptr = s.sp & 15;
    if (ptr) {
      s.ssh[ptr] = hi & 0xFFFF;
      if (with_lo) s.ssl[ptr] = lo & 0xFFFF;
    }
  }
  // Entry 0 is not storage: it reads as 0, and push skips it.
  uint32_t top_hi() { return (s.sp & 15) ? s.ssh[s.sp & 15] : 0; }
  uint32_t top_lo() { return (s.sp & 15) ? s.ssl[s.sp & 15] : 0; }
  // The reverse of push's increment. From 0 the unsigned subtraction wraps and the mask leaves
  // 0x3F, so an underflow sets bits 4 and 5; from 0x10 it goes to 0x1F.
  void sp_dec() {
    uint32_t ptr = s.sp & 15;
    if (s.sp & 0x10) s.sp = (s.sp & 0x30) | ((ptr - 1) & 15);
    else s.sp = (ptr - 1) & 0x3F;
  }

  // Reading is not free of side effects: a and b may set L and S, and ssh pops the stack. A caller
  // must read a register once per use and keep the value.
  uint32_t read_reg(uint32_t code) {
    state& a = s.alu;
    switch (code) {
      case R_X0: return a.x0;
      case R_X1: return a.x1;
      case R_Y0: return a.y0;
      case R_Y1: return a.y1;
      case R_A0: return acc0(a.a);
      case R_B0: return acc0(a.b);
      // The 8-bit extension is moved to the top of a 24-bit word, sign-extended and moved back, so
      // an extension of 0x80 reads as 0xFFFF80.
      case R_A2: return uint32_t(s24(acc2(a.a) << 16) >> 16) & 0xFFFFFF;
      case R_B2: return uint32_t(s24(acc2(a.b) << 16) >> 16) & 0xFFFFFF;
      case R_A1: return acc1(a.a);
      case R_B1: return acc1(a.b);
      case R_A: return readout_acc(0, true).hi;
      case R_B: return readout_acc(1, true).hi;
      case R_SR: return a.sr;
      case R_OMR: return s.omr;
      case R_SP: return s.sp;
      // The value is taken before the pointer moves; after sp_dec the same call would give the
      // entry below.
      case R_SSH: {
        uint32_t v = top_hi();
        sp_dec();
        return v;
      }
      // Unlike ssh, the low word is read in place and sp stays put.
      case R_SSL: return top_lo();
      case R_LA: return s.la;
      case R_LC: return s.lc;
      default:
        if (code >= R_R && code < R_R + 8) return s.r[code - R_R];
        if (code >= R_N && code < R_N + 8) return s.n[code - R_N];
        if (code >= R_M && code < R_M + 8) return s.m[code - R_M];
        return 0;
    }
  }

  // Replaces one part and leaves the other two bits for bits. The sign is worked out again from
  // bit 55, so writing 0x80 to part 2 makes the accumulator negative.
  static i128 with_part(i128 d, int part, uint32_t v) {
    uint32_t p0 = acc0(d), p1 = acc1(d), p2 = acc2(d);
    if (part == 0) p0 = v & 0xFFFFFF;
    else if (part == 1) p1 = v & 0xFFFFFF;
    else p2 = v & 0xFF;
    return from_parts(p0, p1, p2);
  }

  void write_reg(uint32_t code, uint32_t v) {
    state& a = s.alu;
    v &= 0xFFFFFF;
    switch (code) {
      case R_X0: a.x0 = v; break;
      case R_X1: a.x1 = v; break;
      case R_Y0: a.y0 = v; break;
      case R_Y1: a.y1 = v; break;
      case R_A0: a.a = with_part(a.a, 0, v); break;
      case R_B0: a.b = with_part(a.b, 0, v); break;
      case R_A2: a.a = with_part(a.a, 2, v); break;
      case R_B2: a.b = with_part(a.b, 2, v); break;
      case R_A1: a.a = with_part(a.a, 1, v); break;
      case R_B1: a.b = with_part(a.b, 1, v); break;
      // A write to a whole accumulator fills the extension with the sign and clears the low part:
      // 0x800000 gives ff:800000:000000. Writes to a0, a1 or a2 touch only that part.
      case R_A: a.a = i128(s24(v)) * P2(24); break;
      case R_B: a.b = i128(s24(v)) * P2(24); break;
      case R_SR: a.sr = v & c.sr_mask; break;
      case R_OMR: s.omr = v & c.omr_mask; break;
      case R_SP: s.sp = v & 0x3F; break;
      // Writing ssh pushes: sp moves up first and the low word of the new entry keeps its old
      // content.
      case R_SSH: push(v, 0, false); break;
      case R_SSL:
        if (s.sp & 15) s.ssl[s.sp & 15] = v & 0xFFFF;
        break;
      case R_LA: s.la = v & 0xFFFF; break;
      case R_LC: s.lc = v & 0xFFFF; break;
      default:
        // One bit per register number, shared by the three files: writing r3, n3 or m3 sets bit 3.
        if (code >= R_R && code < R_M + 8) s.addr_written |= 1u << (code & 7);
        if (code >= R_R && code < R_R + 8) s.r[code - R_R] = v & 0xFFFF;
        else if (code >= R_N && code < R_N + 8) s.n[code - R_N] = v & 0xFFFF;
        else if (code >= R_M && code < R_M + 8) s.m[code - R_M] = v & 0xFFFF;
        break;
    }
  }

  // Data accesses pass through here and mem_write, so they are logged in the order they happen.
  // isa_step fetches the instruction words directly from mem, which keeps fetches out of the log.
  uint32_t mem_read(int space, uint32_t addr) {
    addr &= 0xFFFF;
    s.log.push_back({uint8_t(space), false, uint16_t(addr), 0});
    return s.mem[space][addr];
  }
  void mem_write(int space, uint32_t addr, uint32_t v) {
    addr &= 0xFFFF;
    // The entry is made before the store because it records the word about to be overwritten.
    s.log.push_back({uint8_t(space), true, uint16_t(addr), s.mem[space][addr]});
    s.mem[space][addr] = v & 0xFFFFFF;
  }

  // ---- effective addresses ----

  uint32_t pc = 0, w = 0, ext = 0;
  // Words taken by the instruction. Whatever uses the extension word must set this to 2 before a
  // return address is pushed or the next pc is computed, as both use pc + len.
  int len = 1;
  // Address-register updates wait until the instruction's writes are done.
  int upd_reg[2] = {};
  uint32_t upd_val[2] = {};
  // At most two updates are queued, one for each address of an XY memory move.
  int upd_count = 0;

  // The new value of an address register; nothing is stored here. m picks the arithmetic and the
  // tests run in order: 0 is reverse carry, 0xFFFF is linear, top bits 10 on the extended core are
  // multiple wrap, the rest is modulo.
  uint32_t agu_step(uint32_t reg, uint32_t mode) {
    s.agu_used |= 1u << reg;
    uint32_t r = s.r[reg], n = s.n[reg], m = s.m[reg];
    if (m == 0) return agu_reverse(r, mode, n);
    int step = ref::agu_step(mode, n);
    if (m == 0xFFFF) return agu_linear(r, step);
    // m = 0x8007 gives mask 7, so 0x1007 stepped by +1 returns to 0x1000. The base core takes the
    // same m as a plain modulo.
    if (!c.base_core && (m & 0xC000) == 0x8000) return agu_multiwrap(r, step, m & 0x7FFF);
    // Outside the modulo definition a result is still computed, but the flag tells the caller that
    // it is not covered by the reference.
    if (!agu_in_domain(r, n, m, mode, c.base_core)) s.agu_outside = true;
    // With m = 4 the buffer has 5 words in a block of 8: r = 0x0C stepped by +1 gives 0x08, not
    // 0x0D.
    return agu_modulo(r, step, m);
  }

  // The address of a six-bit effective address (mode 6: the extension word).
  uint32_t ea(uint32_t f) {
    // Mode in the upper three bits, register in the lower three. A call may queue an update and
    // may set len, so it must run once per operand, and callers have to screen out undefined
    // fields and immediates first.
    uint32_t mode = f >> 3, reg = f & 7;
    if (mode == 6) {
      len = 2;
      return ext;
    }
    s.agu_used |= 1u << reg;
    if (mode == 4) return s.r[reg];
    uint32_t nv = agu_step(reg, mode);
    // The indexed address r + n is used once and the register keeps its value, so nothing is
    // queued.
    if (mode == 5) return nv;
    upd_reg[upd_count] = int(reg);
    upd_val[upd_count++] = nv;
    // Mode 7 uses the register after the decrement, the other updating modes before the update.
    // With r = 0x100 and linear addressing, mode 7 accesses 0xFF and mode 2 accesses 0x100; both
    // leave 0xFF.
    return mode == 7 ? nv : s.r[reg];
  }
  // The immediate effective address (#>): mode 6 with register 4.
  static bool is_imm(uint32_t f) { return f == 0x34; }
  // Mode 6 has only two meanings, the absolute address (0x30) and the immediate (0x34).
  static bool ea_defined(uint32_t f) { return (f >> 3) != 6 || f == 0x30 || f == 0x34; }
  // Runs after the destination writes, so when a move loads the very register it steps, the
  // stepped value is what remains. These stores bypass write_reg and so do not show in
  // addr_written.
  void apply_updates() {
    for (int i = 0; i < upd_count; i++) s.r[upd_reg[i]] = upd_val[i];
    upd_count = 0;
  }

  // ---- conditions ----

  bool cond(uint32_t cc) {
    uint32_t sr = s.alu.sr;
    bool cf = sr & C, vf = sr & V, zf = sr & Z, nf = sr & N, uf = sr & U, ef = sr & E, lf = sr & L;
    // Codes 8-15 are the exact negations of codes 0-7, so a change to one must be mirrored in its
    // partner eight places on.
    switch (cc & 15) {
      case 0: return !cf;
      case 1: return nf == vf;
      case 2: return !zf;
      case 3: return !nf;
      case 4: return !zf && (uf || ef);
      case 5: return !ef;
      case 6: return !lf;
      case 7: return !zf && nf == vf;
      case 8: return cf;
      case 9: return nf != vf;
      case 10: return zf;
      case 11: return nf;
      case 12: return zf || (!uf && !ef);
      case 13: return ef;
      case 14: return lf;
      default: return zf || nf != vf;
    }
  }

  // ---- the data-ALU byte ----

  // The operation of bits 7-0 of a parallel-move word; false when undefined.
  bool alu_op(uint32_t byte, op& o) {
    // Bit 3 selects the destination, bit 7 separates the multiplies from the rest. 0xD6 decodes as
    // a mac of -y0 and x0 into a; 0x10 adds b to a.
    int d = int(bits(byte, 3, 1));
    o = op{};
    o.dst = d ? OPD_B : OPD_A;
    if (byte & 0x80) {
      static const int pair[8][2] = {{OPD_X0, OPD_X0}, {OPD_Y0, OPD_Y0}, {OPD_X1, OPD_X0}, {OPD_Y1, OPD_Y0},
                                     {OPD_X0, OPD_Y1}, {OPD_Y0, OPD_X0}, {OPD_X1, OPD_Y0}, {OPD_Y1, OPD_X1}};
      static const int kind[4] = {OP_MPY, OP_MPYR, OP_MAC, OP_MACR};
      o.id = kind[byte & 3];
      o.negate = byte & 4;
      o.src = pair[bits(byte, 4, 3)][0];
      o.src2 = pair[bits(byte, 4, 3)][1];
      return true;
    }
    // jjj picks the source and kkk the operation, but below jjj = 4 the meaning of kkk depends on
    // jjj as well, hence a table of four rows there and a single row above. 0x56 is jjj 5, kkk 6:
    // and y0 into a.
    uint32_t jjj = bits(byte, 4, 3), kkk = byte & 7;
    static const int low[4][8] = {
        {OP_MOVE, OP_TFR, OP_ADDR, OP_TST, OP_UNKNOWN, OP_CMP, OP_SUBR, OP_CMPM},
        {OP_ADD, OP_RND, OP_ADDL, OP_CLR, OP_SUB, OP_UNKNOWN, OP_SUBL, OP_NOT},
        {OP_ADD, OP_ADC, OP_ASR, OP_LSR, OP_SUB, OP_SBC, OP_ABS, OP_ROR},
        {OP_ADD, OP_ADC, OP_ASL, OP_LSL, OP_SUB, OP_SBC, OP_NEG, OP_ROL}};
    static const int high[8] = {OP_ADD, OP_TFR, OP_OR, OP_EOR, OP_SUB, OP_CMP, OP_AND, OP_CMPM};
    o.id = jjj < 4 ? low[jjj][kkk] : high[kkk];
    // The plain move has no destination, so only byte 0x00 stands for it; the same code with the
    // destination bit set is refused.
    if (o.id == OP_UNKNOWN || byte == 0x08) return false;
    static const int srcs[8] = {0, 0, OPD_X, OPD_Y, OPD_X0, OPD_Y0, OPD_X1, OPD_Y1};
    // Rows 0 and 1 have the opposite accumulator as source. One-operand operations get a source
    // too, which run ignores.
    o.src = jjj < 2 ? (d ? OPD_A : OPD_B) : srcs[jjj];
    return true;
  }
  static bool writes_dest(const op& o) {
    return o.id != OP_MOVE && o.id != OP_TST && o.id != OP_CMP && o.id != OP_CMPM;
  }

  // ---- parallel moves ----

  // One transfer of a move: from a register, memory or an immediate into a
  // register or memory. L-memory moves are two transfers.
  struct xfer {
    // -1 means not used. A source register is looked at first, then a source space; with neither,
    // value already holds the data.
    int src_reg = -1, src_space = -1;
    uint32_t src_addr = 0, value = 0;
    int dst_reg = -1, dst_space = -1;
    uint32_t dst_addr = 0;
  };
  xfer xf[4];
  int nxf = 0;

  // This and the next three functions only queue a transfer. No register or memory word is touched
  // until read_sources, so the order of queuing cannot make one transfer see another's result.
  void from_reg(int code, int dst_space, uint32_t addr) {
    xfer& t = xf[nxf++];
    t.src_reg = code;
    t.dst_space = dst_space;
    t.dst_addr = addr;
  }
  void from_mem(int space, uint32_t addr, int code) {
    xfer& t = xf[nxf++];
    t.src_space = space;
    t.src_addr = addr;
    t.dst_reg = code;
  }
  void from_value(uint32_t v, int code) {
    xfer& t = xf[nxf++];
    t.value = v;
    t.dst_reg = code;
  }
  void reg_to_reg(int src, int dst) {
    xfer& t = xf[nxf++];
    t.src_reg = src;
    t.dst_reg = dst;
  }
  // A memory operand read or written: x:ea,D or D,x:ea; the immediate
  // effective address reads the extension word.
  void mem_move(uint32_t f, int space, bool to_reg, int code) {
    // Tested before ea, which would otherwise return the extension word as an address. Stores to
    // an immediate must have been refused by the caller.
    if (to_reg && is_imm(f)) {
      len = 2;
      from_value(ext, code);
      return;
    }
    uint32_t a = ea(f);
    if (to_reg) from_mem(space, a, code);
    else from_reg(code, space, a);
  }

  // LLL: the X and Y registers of an L-memory move.
  static void lll_regs(uint32_t l, int& xr, int& yr) {
    static const int xs[8] = {R_A, R_B, R_X1, R_Y1, R_A, R_B, R_A, R_B};
    static const int ys[8] = {R_A0, R_B0, R_X0, R_Y0, R_A0, R_B0, R_B, R_A};
    xr = xs[l];
    yr = ys[l];
  }
  // L memory: reading an accumulator (a10, a) takes both words of its
  // limited value; ab and ba take one word of each accumulator.
  void l_move(uint32_t l, bool to_reg, bool short_addr, uint32_t f) {
    uint32_t a;
    if (short_addr) a = f;
    else a = ea(f);
    int xr, yr;
    lll_regs(l, xr, yr);
    if (to_reg) {
      // The x half is queued first because writing a whole accumulator clears its low part; the y
      // half then fills a0 or b0. Swapped, the low word would be lost.
      from_mem(MX, a, xr);
      from_mem(MY, a, yr);
      return;
    }
    if (l == 0 || l == 1 || l == 4 || l == 5) {
      // A single readout supplies both words, so a limited pair is consistent: 7FFFFF with FFFFFF,
      // or 800000 with 0. Only l = 4 and 5 may set S.
      bus_read r = readout_acc(l & 1, l >= 4);
      xfer& t1 = xf[nxf++];
      t1.value = r.hi, t1.dst_space = MX, t1.dst_addr = a;
      xfer& t2 = xf[nxf++];
      t2.value = r.lo, t2.dst_space = MY, t2.dst_addr = a;
      return;
    }
    from_reg(xr, MX, a);
    from_reg(yr, MY, a);
  }

  // Reads every source of the transfers (registers through the limiter,
  // the stack pops), before anything is written.
  void read_sources() {
    // Must finish before run and before the first write: a move that stores the accumulator being
    // computed sends out its old value.
    for (int i = 0; i < nxf; i++) {
      xfer& t = xf[i];
      if (t.src_reg >= 0) t.value = read_reg(uint32_t(t.src_reg));
      else if (t.src_space >= 0) t.value = mem_read(t.src_space, t.src_addr);
    }
  }
  // Goes in queue order, so a later transfer wins on a shared destination. Clearing nxf ends the
  // batch.
  void write_destinations() {
    for (int i = 0; i < nxf; i++) {
      xfer& t = xf[i];
      if (t.dst_reg >= 0) write_reg(uint32_t(t.dst_reg), t.value);
      else if (t.dst_space >= 0) mem_write(t.dst_space, t.dst_addr, t.value);
    }
    nxf = 0;
  }

  // The move field of a parallel-move word (forms 0-21 and the exchange
  // forms); false when it names nothing.
  bool parallel_moves(int f) {
    // Set for a transfer into a register, clear for a store. In the XY form it governs the X side
    // alone; bit 22 does so for Y.
    uint32_t W = bits(w, 15, 1);
    switch (f) {
      case 0: {  // XY memory
        // The field has only two bits for the Y register. Its top bit is the inverse of the X
        // register's, so the two addresses always come from opposite halves of r0-r7: with r1 for
        // X, Y uses one of r4-r7.
        uint32_t xreg = bits(w, 8, 3), yreg = (bits(w, 13, 2)) | ((bits(w, 10, 1) ^ 1) << 2);
        // Two mode bits cover no update, +n, -1 and +1, in that order, as full mode numbers that
        // ea understands.
        static const uint32_t mm_mode[4] = {4, 1, 2, 3};
        uint32_t xf6 = mm_mode[bits(w, 11, 2)] << 3 | xreg, yf6 = mm_mode[bits(w, 20, 2)] << 3 | yreg;
        static const int xx[4] = {R_X0, R_X1, R_A, R_B}, yy[4] = {R_Y0, R_Y1, R_A, R_B};
        mem_move(xf6, MX, W, xx[bits(w, 18, 2)]);
        mem_move(yf6, MY, bits(w, 22, 1), yy[bits(w, 16, 2)]);
        return true;
      }
      case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: {
        // The register code is split around bit 19, which selects the memory space. 0x44F400 gives
        // code 4 (x0), space bit 0, W set and field 0x34, so x0 is loaded with the extension word.
        uint32_t code = bits(w, 20, 2) << 3 | bits(w, 16, 3);
        if (code < 4) return false;
        int space = int(bits(w, 19, 1));
        uint32_t f6 = bits(w, 8, 6);
        if (bits(w, 14, 1)) {
          if (!ea_defined(f6) || (!W && is_imm(f6))) return false;
          mem_move(f6, space, W, int(code));
        } else {
          // With bit 14 clear the six bits are the address itself, 0 to 63, and no address
          // register takes part.
          if (W) from_mem(space, f6, int(code));
          else from_reg(int(code), space, f6);
        }
        return true;
      }
      case 9: case 10: {
        uint32_t l = bits(w, 19, 1) << 2 | bits(w, 16, 2), f6 = bits(w, 8, 6);
        if (f == 9 && (!ea_defined(f6) || is_imm(f6))) return false;
        l_move(l, W, f == 10, f6);
        return true;
      }
      case 11: case 12: case 13: case 14: {
        uint32_t code = bits(w, 16, 5), imm = bits(w, 8, 8);
        if (code < 4) return false;
        // Into x0-y1 and a, b the byte is the top of a fraction; into the
        // parts of an accumulator and r, n it is a plain integer.
        bool frac = code <= R_Y1 || code == R_A || code == R_B;
        // A byte of 0x40 puts 0x400000 in x0 but 0x000040 in a1.
        from_value(frac ? imm << 16 : imm, int(code));
        return true;
      }
      case 15: case 16: case 17: {
        uint32_t src = bits(w, 13, 5), dst = bits(w, 8, 5);
        if (src < 4 || dst < 4) return false;
        reg_to_reg(int(src), int(dst));
        return true;
      }
      case 18: {
        // Five bits, so the mode is 0-3, each of which updates. The address is dropped and only
        // the queued update matters.
        uint32_t f6 = bits(w, 8, 5);
        ea(f6);
        return true;
      }
      case 19: return true;
      case 20: {  // S1,D1 y:ea,D2 / S1,D1 S2,y:ea
        uint32_t f6 = bits(w, 8, 6);
        if (!ea_defined(f6) || (!W && is_imm(f6))) return false;
        // Both transfers read before either writes, so a register move from a next to a memory
        // load into a still passes on the old a.
        reg_to_reg(bits(w, 19, 1) ? R_B : R_A, bits(w, 18, 1) ? R_X1 : R_X0);
        static const int yy[4] = {R_Y0, R_Y1, R_A, R_B};
        mem_move(f6, MY, W, yy[bits(w, 16, 2)]);
        return true;
      }
      case 21: {  // x:ea,D1 S2,D2 / S1,x:ea S2,D2
        uint32_t f6 = bits(w, 8, 6);
        if (!ea_defined(f6) || (!W && is_imm(f6))) return false;
        static const int xx[4] = {R_X0, R_X1, R_A, R_B};
        mem_move(f6, MX, W, xx[bits(w, 18, 2)]);
        reg_to_reg(bits(w, 17, 1) ? R_B : R_A, bits(w, 16, 1) ? R_Y1 : R_Y0);
        return true;
      }
      case 62: case 63: case 64: case 68: {  // D,x:ea x0,D and y0,D D,y:ea
        uint32_t f6 = bits(w, 8, 6);
        if (!ea_defined(f6) || is_imm(f6)) return false;
        int d = bits(w, 16, 1) ? R_B : R_A;
        bool yside = bits(w, 15, 1);
        // The old accumulator goes to memory while x0 or y0 takes its place; this works because
        // both sources are read before either destination is written.
        from_reg(d, yside ? MY : MX, ea(f6));
        reg_to_reg(yside ? R_Y0 : R_X0, d);
        return true;
      }
      default: return false;
    }
  }

  // The fixed order is decode, read sources, compute, write destinations, step the address
  // registers. L and S set by the reads survive run, as its flag masks never clear them. A word
  // with neither an operation nor a move, 0x200000, is illegal.
  int parallel(int f) {
    op o;
    if (!alu_op(w & 0xFF, o) || w == 0x200000) return STEP_ILLEGAL;
    if (!parallel_moves(f)) return STEP_ILLEGAL;
    read_sources();
    run(s.alu, o);
    write_destinations();
    apply_updates();
    return STEP_OK;
  }

  // ---- the bit operations ----

  // The operand of a bit form: a register, or X/Y memory by a short, I/O
  // short or effective address; returns the value read.
  int bit_reg = -1, bit_space = 0;
  uint32_t bit_addr = 0;
  bool bit_operand(bool jump, uint32_t& v) {
    uint32_t kind = bits(w, 14, 2), fld = bits(w, 8, 6);
    bit_space = int(bits(w, 6, 1));
    // Words have 24 bits, so bit numbers 24-31 are undefined.
    if (bits(w, 0, 5) >= 24) return false;
    switch (kind) {
      case 0: bit_addr = fld; break;
      // Reaches the top 64 addresses, 0xFFC0-0xFFFF.
      case 2: bit_addr = 0xFFC0 | fld; break;
      case 1: {
        // A jump already uses the extension word for its target, so it cannot also have an
        // absolute operand address.
        if (!ea_defined(fld) || is_imm(fld) || (jump && fld == 0x30)) return false;
        bit_addr = ea(fld);
        break;
      }
      default:
        if (!code_defined(fld)) return false;
        bit_reg = int(fld);
        // The full register read applies: an accumulator is tested after limiting, and ssh is
        // popped.
        v = read_reg(fld);
        return true;
    }
    v = mem_read(bit_space, bit_addr);
    return true;
  }

  int bit_form() {
    uint32_t v;
    uint32_t jump_target = 0;
    // The register forms say jump by bit 6 clear, the memory forms by bit 7.
    bool jump = bits(w, 14, 2) == 3 ? !bits(w, 6, 1) : bits(w, 7, 1);
    if (jump) {
      len = 2;
      jump_target = ext & 0xFFFF;
    }
    if (!bit_operand(jump, v)) return STEP_ILLEGAL;
    uint32_t nbit = bits(w, 0, 5), bitv = (v >> nbit) & 1;
    bool g = bits(w, 16, 1), b5 = bits(w, 5, 1);
    if (jump) {
      apply_updates();
      // Bit 5 is the value waited for: 0 jumps on a clear bit, 1 on a set one. The jump forms
      // leave C alone.
      if (bitv == uint32_t(b5)) {
        // len is already 2, so the return address lies past the target word.
        if (g) push(pc + len, s.alu.sr, true);
        s.pc = jump_target;
        s.jumped = true;
      }
      return STEP_OK;
    }
    // C receives the bit as it was. This comes before the write so that, when the operand is sr
    // itself, the written value, built from the earlier read, has the last word on C.
    s.alu.sr = (s.alu.sr & ~C) | bitv;
    // 0 clears, 1 sets, 2 inverts and 3 only tests, which is why 3 skips the write.
    int k = int(b5) + (g ? 2 : 0);
    if (k != 3) {
      uint32_t nv = k == 0 ? v & ~(1u << nbit) : k == 1 ? v | (1u << nbit) : v ^ (1u << nbit);
      if (bit_reg >= 0) write_reg(uint32_t(bit_reg), nv);
      else mem_write(bit_space, bit_addr, nv);
    }
    apply_updates();
    return STEP_OK;
  }

  // ---- the rest of the instruction set ----

  void jump_to(uint32_t target, bool call) {
    if (call) push(pc + len, s.alu.sr, true);
    s.pc = target & 0xFFFF;
    s.jumped = true;
  }

  // Undoes DO's two pushes in reverse: the top entry holds the loop start and sr, the one below la
  // and lc. Only the loop bit is taken from the saved sr, so flags computed in the body survive.
  void loop_exit() {
    uint32_t popped_sr = top_lo();
    sp_dec();
    s.alu.sr = (s.alu.sr & ~LF) | (popped_sr & LF);
    s.la = top_hi();
    s.lc = top_lo();
    sp_dec();
  }

  // do and rep: the count from the instruction's operand.
  bool loop_count(int f, uint32_t& count) {
    uint32_t fld = bits(w, 8, 6);
    switch (f) {
      case 71: case 72:
        if (!code_defined(fld) || (f == 72 && fld == R_SSH)) return false;
        count = read_reg(fld);
        return true;
      case 73: case 74:
        // Mode 6 is refused outright; for DO the extension word is the loop's end address.
        if (!ea_defined(fld) || (fld >> 3) == 6) return false;
        count = mem_read(int(bits(w, 6, 1)), ea(fld));
        return true;
      // A 12-bit count with its low byte in bits 15-8 and its top four bits in bits 3-0: 0x060482
      // gives 0x204, or 516.
      case 75: case 76: count = bits(w, 8, 8) | bits(w, 0, 4) << 8; return true;
      default: count = mem_read(int(bits(w, 6, 1)), fld); return true;
    }
  }

  int control_move(int f) {
    uint32_t dc = bits(w, 0, 6), W = bits(w, 15, 1), fld = bits(w, 8, 6);
    // The form patterns let through codes 32-39 and 56-63; of these only 56 has no register, and
    // this test rejects it.
    bool dc_ok = (dc >= R_M && dc < R_M + 8) || (dc >= R_SR && dc <= R_LC);
    switch (f) {
      case 79: case 80: case 83: case 84: {
        if (!dc_ok) return STEP_ILLEGAL;
        int space = int(bits(w, 6, 1));
        if (f <= 80) {
          if (!ea_defined(fld) || (!W && is_imm(fld))) return STEP_ILLEGAL;
          mem_move(fld, space, W, int(dc));
        } else if (W) from_mem(space, fld, int(dc));
        else from_reg(int(dc), space, fld);
        break;
      }
      case 81: case 82:
        if (!dc_ok) return STEP_ILLEGAL;
        from_value(bits(w, 8, 8), int(dc));
        break;
      default:  // 85, 86: register and program-controller register
        if (!dc_ok || !code_defined(fld) || (fld == R_SSH && dc == R_SSH)) return STEP_ILLEGAL;
        if (W) reg_to_reg(int(fld), int(dc));
        else reg_to_reg(int(dc), int(fld));
        break;
    }
    read_sources();
    write_destinations();
    apply_updates();
    return STEP_OK;
  }

  int execute(int f) {
    if (f <= 21) return parallel(f);
    // The bit forms are consecutive except for 44 and 45, which are jumps through an effective
    // address and are handled below.
    if (f >= 28 && f <= 61 && f != 44 && f != 45) return bit_form();
    switch (f) {
      case 62: case 63: case 64: case 68: return parallel(f);
      case 22: case 23: case 24: case 25: {  // 12-bit targets
        bool cc = f == 22 || f == 23, call = f == 22 || f == 24;
        if (!cc || cond(bits(w, 12, 4))) jump_to(bits(w, 0, 12), call);
        return STEP_OK;
      }
      case 26: case 27: case 44: case 45: {
        uint32_t fld = bits(w, 8, 6);
        if (!ea_defined(fld) || is_imm(fld)) return STEP_ILLEGAL;
        // Evaluated before the condition, so the address register steps and a two-word form has
        // length 2 even when the jump is not taken.
        uint32_t target = ea(fld);
        apply_updates();
        bool cc = f == 26 || f == 44, call = f == 26 || f == 27;
        if (!cc || cond(bits(w, 0, 4))) jump_to(target, call);
        return STEP_OK;
      }
      case 65: case 66: case 67: {  // movep
        uint32_t fld = bits(w, 8, 6), W = bits(w, 15, 1), pp = 0xFFC0 | bits(w, 0, 6);
        int io_space = int(bits(w, 16, 1));
        if (f == 67) {
          if (!code_defined(fld)) return STEP_ILLEGAL;
          if (W) from_reg(int(fld), io_space, pp);
          else from_mem(io_space, pp, int(fld));
        } else {
          // Memory-to-memory transfers bypass the queue, since its reads and writes are tied to
          // registers or prepared values. Here the source is read, the other side written, and the
          // updates applied last.
          if (!ea_defined(fld) || (!W && is_imm(fld))) return STEP_ILLEGAL;
          int space = f == 66 ? MP : int(bits(w, 6, 1));
          uint32_t v;
          if (W) {
            if (is_imm(fld)) len = 2, v = ext;
            else v = mem_read(space, ea(fld));
            mem_write(io_space, pp, v);
          } else {
            v = mem_read(io_space, pp);
            mem_write(space, ea(fld), v);
          }
          apply_updates();
          return STEP_OK;
        }
        read_sources();
        write_destinations();
        return STEP_OK;
      }
      case 69: case 70: {  // move p:
        uint32_t code = bits(w, 0, 6), fld = bits(w, 8, 6), W = bits(w, 15, 1);
        if (!code_defined(code)) return STEP_ILLEGAL;
        if (f == 69 && (!ea_defined(fld) || is_imm(fld))) return STEP_ILLEGAL;
        uint32_t a = f == 69 ? ea(fld) : fld;
        if (W) from_mem(MP, a, int(code));
        else if (code == R_A || code == R_B) {
          // Limited like every accumulator read; S belongs to the X and Y buses.
          xfer& t = xf[nxf++];
          // Sets the value at once, so read_sources finds no source and leaves it as it is.
          t.value = readout_acc(code == R_B, false).hi;
          t.dst_space = MP;
          t.dst_addr = a;
        } else from_reg(int(code), MP, a);
        read_sources();
        write_destinations();
        apply_updates();
        return STEP_OK;
      }
      case 71: case 73: case 75: case 77: case 72: case 74: case 76: case 78: {
        uint32_t count;
        bool is_do = f == 72 || f == 74 || f == 76 || f == 78;
        if (is_do) len = 2;
        if (!loop_count(f, count)) return STEP_ILLEGAL;
        apply_updates();
        if (!is_do) {
          // lc serves as the repeat counter, so its value is kept aside and isa_step puts it back
          // after the last iteration. Only state is set here; the repeating itself happens in the
          // following steps.
          s.rep_saved_lc = s.lc;
          s.lc = count & 0xFFFF;
          s.rep_active = true;
          return STEP_OK;
        }
        // The old la, lc and sr are stacked before any of them is overwritten, which is what makes
        // loops nest. The second entry's high word, pc + 2, is the first address of the body, to
        // which isa_step returns.
        push(s.la, s.lc, true);
        push(pc + 2, s.alu.sr, true);
        s.la = ext & 0xFFFF;
        s.alu.sr |= LF;
        s.lc = count & 0xFFFF;
        return STEP_OK;
      }
      case 79: case 80: case 81: case 82: case 83: case 84: case 85: case 86: return control_move(f);
      case 87: case 88: {  // lua: the updated address, the register unchanged
        uint32_t reg = bits(w, 8, 3), mode = bits(w, 11, 2);
        uint32_t v = agu_step(reg, mode);
        // Written at once through write_reg, not queued: the source register is left alone unless
        // it is also the destination.
        write_reg((bits(w, 3, 1) ? R_N : R_R) + bits(w, 0, 3), v);
        return STEP_OK;
      }
      case 89: case 90: {  // tcc
        uint32_t jjj = bits(w, 4, 3);
        if (jjj >= 1 && jjj <= 3) return STEP_ILLEGAL;
        // Legality is settled first, so an undefined source is illegal even when the condition is
        // false.
        if (!cond(bits(w, 12, 4))) return STEP_OK;
        int d = int(bits(w, 3, 1));
        static const int srcs[8] = {0, 0, 0, 0, OPD_X0, OPD_Y0, OPD_X1, OPD_Y1};
        int src = jjj == 0 ? (d ? OPD_A : OPD_B) : srcs[jjj];
        // Copies all 56 bits without scaling or limiting, and no flag changes.
        acc(d) = operand(s.alu, src);
        if (f == 89) {
          s.agu_used |= 1u << bits(w, 8, 3);
          s.addr_written |= 1u << bits(w, 0, 3);
          s.r[bits(w, 0, 3)] = s.r[bits(w, 8, 3)];
        }
        return STEP_OK;
      }
      case 91: {  // norm rn,D with the flags from before it
        uint32_t reg = bits(w, 8, 3), sr = s.alu.sr;
        s.addr_written |= 1u << reg;
        i128& d = acc(int(bits(w, 3, 1)));
        // One normalising step. A value using the extension is halved and r goes up; an
        // unnormalised nonzero one is doubled and r goes down; otherwise only the flags are
        // refreshed. Without scaling, 00:200000:000000 becomes 00:400000:000000 with r one lower.
        // r moves by plain 16-bit arithmetic, whatever m holds.
        if (sr & E) {
          d = floor_div(d, 1);
          s.r[reg] = (s.r[reg] + 1) & 0xFFFF;
          set_flags(s.alu, VZNUE, result_flags(d, s.alu.sr));
        } else if ((sr & U) && !(sr & Z)) {
          i128 t = 2 * d;
          d = wrap56(t);
          s.r[reg] = (s.r[reg] - 1) & 0xFFFF;
          set_flags(s.alu, VZNUE, result_flags(d, s.alu.sr) | (fits(t, 56) ? 0 : V));
        } else {
          set_flags(s.alu, VZNUE, result_flags(d, s.alu.sr));
        }
        return STEP_OK;
      }
      case 92: {
        static const int srcs[4] = {OPD_X0, OPD_Y0, OPD_X1, OPD_Y1};
        op o;
        o.id = OP_DIV;
        o.src = srcs[bits(w, 4, 2)];
        o.dst = bits(w, 3, 1) ? OPD_B : OPD_A;
        run(s.alu, o);
        return STEP_OK;
      }
      case 109: {  // mpy, mpyr, mac, macr by a power of two
        uint32_t sh = bits(w, 8, 5);
        // A shift of 0 would give 0x800000, which as a signed fraction is -1 and not +1.
        if (sh < 1 || sh > 23) return STEP_ILLEGAL;
        static const int qq[4] = {OPD_Y1, OPD_X0, OPD_Y0, OPD_X1};
        op o;
        static const int kind[4] = {OP_MPY, OP_MPYR, OP_MAC, OP_MACR};
        o.id = kind[w & 3];
        o.src = OPD_IMM;
        // The fraction 2^-sh: sh = 1 gives 0x400000, which is one half.
        o.imm = 1u << (23 - sh);
        o.src2 = qq[bits(w, 4, 2)];
        o.negate = bits(w, 2, 1);
        o.dst = bits(w, 3, 1) ? OPD_B : OPD_A;
        run(s.alu, o);
        return STEP_OK;
      }
      case 95: case 96: {  // ori, andi
        uint32_t ee = bits(w, 0, 2), imm = bits(w, 8, 8);
        if (ee == 3) return STEP_ILLEGAL;
        bool is_or = f == 95;
        uint32_t* reg = ee == 2 ? &s.omr : &s.alu.sr;
        // Selector 0 addresses the high byte of sr, 1 its low byte, 2 omr. keep has ones outside
        // the chosen byte, so an AND with 0xFE under selector 1 clears C and nothing else.
        uint32_t sh = ee == 0 ? 8 : 0, keep = ~(0xFFu << sh);
        uint32_t v = is_or ? *reg | imm << sh : *reg & ((imm << sh) | keep);
        *reg = v & (ee == 2 ? c.omr_mask : c.sr_mask);
        return STEP_OK;
      }
      case 97: loop_exit(); return STEP_OK;
      case 101: {  // rts
        // The target is read before the pop; jump_to pushes nothing here because call is false.
        jump_to(top_hi(), false);
        sp_dec();
        return STEP_OK;
      }
      case 106: {  // rti
        uint32_t sr = top_lo();
        jump_to(top_hi(), false);
        // All of sr comes back, including the loop bit, unlike loop_exit, which restores that bit
        // alone.
        s.alu.sr = sr & c.sr_mask;
        sp_dec();
        return STEP_OK;
      }
      case 102: case 103: {
        op o;
        o.id = f == 103 ? OP_INC : OP_DEC;
        o.dst = (w & 1) ? OPD_B : OPD_A;
        run(s.alu, o);
        return STEP_OK;
      }
      case 107: return STEP_OK;
      case 108: return STEP_ILLEGAL;
      default: return STEP_UNMODELLED;  // stop, wait, reset, swi, illegal, debug
    }
  }
};

}  // namespace

// Runs one instruction, or one iteration of a repeated one. The log and the jumped and address-use
// flags describe this step only, while rep_active and rep_saved_lc carry over to the next call.
int isa_step(isa_state& s, const isa_cfg& c) {
  s.log.clear();
  s.jumped = false;
  s.agu_used = s.addr_written = 0;
  s.agu_outside = false;
  machine mc(s, c);
  mc.pc = s.pc & 0xFFFF;
  mc.w = s.mem[MP][mc.pc];
  // Fetched whether or not it is used, wrapping from 0xFFFF to 0.
  mc.ext = s.mem[MP][(mc.pc + 1) & 0xFFFF];
  int f = form_of(mc.w, c.base_core);
  // Sampled before execution: a REP sets rep_active itself and must not be counted as its own
  // first iteration.
  bool repeating = s.rep_active;
  int res = mc.execute(f);
  // The pc is not advanced, so a caller that steps again meets the same word.
  if (res != STEP_OK) return res;
  uint32_t next = (mc.pc + uint32_t(mc.len)) & 0xFFFF;
  if (repeating) {
    // One iteration of a REP: the last restores lc and moves on.
    if (s.lc == 1) {
      s.lc = s.rep_saved_lc;
      s.rep_active = false;
    } else {
      // Returning here leaves pc on the repeated instruction. A count of 3 runs it at lc 3, 2 and
      // 1; a count of 0 wraps to 0xFFFF and gives 65536 runs.
      s.lc = (s.lc - 1) & 0xFFFF;
      return STEP_OK;
    }
  }
  // A taken jump skips the loop-end test, even from the last word of the body.
  if (s.jumped) return STEP_OK;
  s.pc = next;
  // The end of a DO loop's body: back to its start, or out of the loop.
  if (!s.rep_active && (s.alu.sr & LF) && ((next - 1) & 0xFFFF) == s.la) {
    if (s.lc == 1) {
      mc.loop_exit();
    } else {
      s.lc = (s.lc - 1) & 0xFFFF;
      // Only peeks at the entry, which must stay for the next pass. A count of 2 returns here once
      // and then leaves through loop_exit.
      s.pc = mc.top_hi();
    }
  }
  return STEP_OK;
}

// Tells whether the modulo definition covers an update; the other three kinds of arithmetic accept
// any input. With m = 4 and r in the block at 8, the buffer is 8 to 12: r = 13 is outside, and so
// is a step of 5 or more either way.
bool agu_in_domain(uint32_t r, uint32_t n, uint32_t m, uint32_t mode, bool base_core) {
  if (m == 0 || m == 0xFFFF || (!base_core && (m & 0xC000) == 0x8000)) return true;
  int step = agu_step(mode, n);
  uint32_t len = m + 1, base = r & ~(agu_block(m) - 1) & 0xFFFF;
  int mag = step < 0 ? -step : step;
  return uint32_t(mag) < len && r >= base && r < base + len;
}

// One line for the accumulators and control registers, then the address registers in two lines of
// four. Accumulators are printed as extension, middle and low part.
std::string isa_state_text(const isa_state& s) {
  char line[512];
  std::string t;
  const state& a = s.alu;
  snprintf(line, sizeof line,
           "a=%02x:%06x:%06x b=%02x:%06x:%06x x0=%06x x1=%06x y0=%06x y1=%06x sr=%04x omr=%02x "
           "la=%04x lc=%04x sp=%02x pc=%04x\n",
           acc2(a.a), acc1(a.a), acc0(a.a), acc2(a.b), acc1(a.b), acc0(a.b), a.x0, a.x1, a.y0, a.y1, a.sr,
           s.omr, s.la, s.lc, s.sp, s.pc);
  t += line;
  for (int i = 0; i < 8; i++) {
    snprintf(line, sizeof line, "r%d=%04x n%d=%04x m%d=%04x%s", i, s.r[i], i, s.n[i], i, s.m[i],
             i == 3 || i == 7 ? "\n" : "  ");
    t += line;
  }
  return t;
}

}  // namespace ref
