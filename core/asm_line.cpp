/*
 * Turns one line of assembly text into one or two 24-bit instruction words. asm_line clears the
 * result, splits the line at blanks and looks up the mnemonic; asm_encode_class then starts the
 * shared state st from the mnemonic's template and runs the encoder of its class. The encoder
 * parses operands through st.cur and sets the operation bits, and parse_moves adds the bits of
 * parallel moves. Errors travel through expr_status: parsers return false after fail, field
 * encoders carry on with 0, and the words are copied to asm_result only if no failure was
 * recorded.
 */
#include <cctype>
#include <cstring>
#include <string>

#include "base/status.h"
#include "core/expr.h"
#include "core/asm.h"
#include "isa/isa_tables.h"

namespace DSP_NS {

// asm_line zeroes this at the start of each call, and the words are filled in only after a
// successful encoding, so a failed line leaves zeros here.
asm_result_rec asm_result;

// The count is not kept separately; it holds until something else writes expr_status.
int asm_count() { return expr_status; }

namespace {

// Every built-in device type evaluates with this mode: 24-bit data words,
// 16-bit addresses.
constexpr uint32_t ASM_MODE = 0x04000008;

// ---- registers -------------------------------------------------------------
enum : int {
  // These numbers index reg_names and the table in code_d6 and are the bit positions in a reg_set,
  // so the three must change together. The order matters too: range() relies on x0 to y1, a to n7
  // and omr to sp being contiguous, and mr and ccr stand after sp to stay out of S_CTL and S_GEN.
  R_X, R_Y, R_A, R_B, R_X0, R_Y0, R_X1, R_Y1, R_A0, R_B0, R_A1, R_B1, R_A2, R_B2,
  R_R0 = 14, R_N0 = 22, R_M0 = 30,
  R_AB = 38, R_BA, R_A10, R_B10, R_OMR, R_SR, R_LA, R_LC, R_SSH, R_SSL, R_SP, R_MR, R_CCR,
  R_COUNT
};
// Lower case is required here, because match_reg folds only the input text before comparing.
const char* const reg_names[R_COUNT] = {
    "x",  "y",  "a",  "b",  "x0", "y0", "x1", "y1", "a0",  "b0",  "a1",  "b1", "a2",
    "b2", "r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7",  "n0",  "n1",  "n2", "n3",
    "n4", "n5", "n6", "n7", "m0", "m1", "m2", "m3", "m4",  "m5",  "m6",  "m7", "ab",
    "ba", "a10", "b10", "omr", "sr", "la", "lc", "ssh", "ssl", "sp", "mr", "ccr"};

// One bit per register number; R_COUNT is 51, so 64 bits are enough.
typedef uint64_t reg_set;
constexpr reg_set bit(int r) { return reg_set(1) << r; }
// Both ends are included: range(4, 7) is 0xFF without 0x0F, that is 0xF0, the registers x0, y0, x1
// and y1.
constexpr reg_set range(int a, int b) { return ((reg_set(1) << (b + 1)) - 1) & ~((reg_set(1) << a) - 1); }
constexpr reg_set S_ACC = bit(R_A) | bit(R_B);
constexpr reg_set S_X0Y = range(R_X0, R_Y1);
constexpr reg_set S_Y01 = bit(R_Y0) | bit(R_Y1);
constexpr reg_set S_X01 = bit(R_X0) | bit(R_X1);
constexpr reg_set S_YA = S_Y01 | S_ACC;
constexpr reg_set S_XA = S_X01 | S_ACC;
constexpr reg_set S_XY = bit(R_X) | bit(R_Y);
constexpr reg_set S_ALU = S_ACC | S_X0Y;
constexpr reg_set S_ALU8 = S_ALU | S_XY;
// Registers that an L memory move can name. Of these a and b alone also have a DDDDD code; the
// others are refused as the source of a move that is not to L memory.
constexpr reg_set S_LREG = S_XY | S_ACC | range(R_AB, R_B10);
constexpr reg_set S_RREG = range(R_R0, R_R0 + 7);
constexpr reg_set S_RNREG = range(R_R0, R_N0 + 7);
constexpr reg_set S_LOGIC = S_ACC | bit(R_A1) | bit(R_B1);
// Registers reached through the control move forms, which parse_moves allows for move class 1
// alone.
constexpr reg_set S_CTL = range(R_M0, R_M0 + 7) | range(R_OMR, R_SP);
// Exactly the registers that have a code in code_d6: x and y lie below the range, and ab, ba, a10
// and b10 are taken out.
constexpr reg_set S_GEN = range(R_A, R_SP) & ~range(R_AB, R_B10);
constexpr reg_set S_ALLREG = range(R_X, R_SP);
constexpr reg_set S_EE = bit(R_OMR) | bit(R_MR) | bit(R_CCR);
constexpr reg_set S_DDDDD = range(R_A, R_N0 + 7);   // codes 4-31: a, b, x0-y1, a0-b2, r, n

// ---- field encoders --------------------------------------------------------
// Each maps the assembler's register numbers to a field code; -1: no code.
int code_d6(int r) {
  // Indexed by register number, so each row follows the enum: a gives 14, x1 gives 5, r0 gives 16
  // and sr gives 57. The -1 entries are x, y, ab, ba, a10, b10, mr and ccr.
  static const int8_t t[R_COUNT] = {-1, -1, 14, 15, 4,  6,  5,  7,  8,  9,  12, 13, 10, 11,
                                    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
                                    30, 31, 32, 33, 34, 35, 36, 37, 38, 39, -1, -1, -1, -1,
                                    58, 57, 62, 63, 60, 61, 59, -1, -1};
  return r >= 0 && r < R_COUNT ? t[r] : -1;
}
// The position in the list is the field code, so the order of the lists in the encoders below is
// part of the instruction format.
int code_of(int r, std::initializer_list<int> regs) {
  int i = 0;
  for (int x : regs) {
    if (x == r) return i;
    ++i;
  }
  return -1;
}

bool failed() { return expr_status < 0; }
// Returning false lets a parser record the text and leave in one statement. Encoders that return
// int call this first and then return ENC_FAIL.
bool fail(const char* text) {
  status_fail(text);
  return false;
}
// A field whose code is missing records its failure text and encodes 0.
uint32_t field(int code, const char* failure) {
  // The 0 keeps the caller's shifts and ORs well defined; the word built from it is dropped,
  // because asm_encode_class tests failed() before it stores anything.
  if (code < 0) {
    fail(failure);
    return 0;
  }
  return uint32_t(code);
}
uint32_t enc_d6(int r) { return field(code_d6(r), "D6 encoding failure"); }
uint32_t enc_ddddd(int r) {
  // The five-bit field uses the D6 codes 4 to 31 unchanged: a2 encodes as 10, while m0 with code
  // 32 does not fit and fails.
  int c = code_d6(r);
  return field(c >= 4 && c <= 31 ? c : -1, "DDDDD encoding failure");
}
uint32_t enc_d(int r) { return field(code_of(r, {R_A, R_B}), "D encoding failure"); }
uint32_t enc_xx(int r) { return field(code_of(r, {R_X0, R_X1, R_A, R_B}), "XX encoding failure"); }
uint32_t enc_yy(int r) { return field(code_of(r, {R_Y0, R_Y1, R_A, R_B}), "YY encoding failure"); }
uint32_t enc_x(int r) { return field(code_of(r, {R_X0, R_X1}), "X encoding failure"); }
uint32_t enc_y(int r) { return field(code_of(r, {R_Y0, R_Y1}), "Y encoding failure"); }
uint32_t enc_ee(int r) { return field(code_of(r, {R_MR, R_CCR, R_OMR}), "EE encoding failure"); }
uint32_t enc_qq(int r) { return field(code_of(r, {R_Y1, R_X0, R_Y0, R_X1}), "QQ encoding failure"); }
// Codes run from a10 as 0 to ba as 7. move_l does not check its register beforehand, so this is
// where a register such as r0 is refused for L memory.
uint32_t enc_lll(int r) {
  return field(code_of(r, {R_A10, R_B10, R_X, R_Y, R_A, R_B, R_AB, R_BA}), "LLL encoding failure");
}
uint32_t enc_rrr(int r) { return field(r >= R_R0 && r < R_R0 + 8 ? r - R_R0 : -1, "RRR encoding failure"); }
// JJJ of a data-ALU source: x0 100, y0 101, x1 110, y1 111.
uint32_t enc_jjj_x0y(int r) { return field(code_of(r, {R_X0, R_Y0, R_X1, R_Y1}), "DXY encoding failure") + 4; }

// ---- operands --------------------------------------------------------------
enum : int { SP_NONE, SP_X, SP_Y, SP_L, SP_P };
// What the parser recognised. ST_EA covers the register-indirect modes and also the long absolute
// address, which is told apart by its ea value; the short, I/O, 12-bit and small immediate states
// fit inside the opcode word.
enum : int {
  ST_NONE, ST_REG, ST_EA, ST_IMM_LONG, ST_IMM12, ST_IMM8, ST_IMM24,
  ST_ABS_LONG, ST_ABS12, ST_ABS6, ST_IO
};
// EA_ALL takes each mode parse_ea knows. EA_XY refuses pre-decrement, indexing and post-decrement
// by offset; EA_UPDATE refuses pre-decrement, indexing and the plain "(rn)" that leaves the
// register unchanged.
enum : int { EA_NONE, EA_ALL, EA_XY, EA_UPDATE };
// Each kind is a policy in parse_abs for choosing between the short, I/O short, 12-bit and
// extension-word forms of an address.
enum : int { AB_NONE, AB_LONG, AB_SIX, AB_TARGET, AB_MOVE, AB_SHORT_IO, AB_IO_LONG, AB_SHORT_LONG };
enum : int { IM_NONE, IM_LONG, IM_12, IM_8, IM_24, IM_MOVE };

struct opnd {
  int space = SP_NONE;
  // Stays false for "n:", which is consumed but counts as no memory space.
  bool prefix = false;
  int state = ST_NONE;
  int reg = -1;
  uint32_t ea = 0;      // MMMRRR of an effective address (110 000 / 110 100 for the extension forms)
  uint32_t value = 0;   // address, immediate or extension word
  // The forcing mark found by the expression parser. parse_abs and parse_imm use it to choose a
  // form, and enc_movep reads it again to decide which side is the I/O operand.
  uint32_t marks = 0;
  bool ext() const { return (state == ST_EA || state == ST_IMM_LONG) && isa_ea_is_ext(ea); }
  bool is_mem() const { return state == ST_EA || state == ST_ABS6 || state == ST_IO; }
};

// What an operand position admits.
struct pos_spec {
  // When empty, no register name is tried at this position, and the text goes on to the address
  // forms.
  reg_set regs = 0;
  int ea = EA_NONE;
  int abs = AB_NONE;
  int imm = IM_NONE;
  uint32_t spaces = 0;   // memory spaces as 1 << SP_*; 1 << SP_NONE: memory without a prefix
};

// The line being assembled.
struct asm_state {
  // Points into the c_str() of a field string, so that string must not be modified while it is
  // being parsed.
  const char* cur;       // operand cursor inside the field being parsed
  // Gathered over the operation and its parallel moves together, which is how add_dest finds two
  // writes to the same accumulator part in one line.
  uint32_t dest_mask;    // accumulator parts written: a0 a1 a2 b0 b1 b2
  // The word starts as the mnemonic's template. Operations replace its low byte, parallel moves OR
  // in the bits above it, and control moves overwrite it whole.
  uint32_t word, ext;
  bool has_ext;
};
// Shared by all the parsers and encoders below and reset by asm_encode_class for each line, so two
// lines cannot be assembled at the same time.
asm_state st;

// The cast matters because isalnum is undefined for negative char values.
bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A register name at p (any case, not followed by a letter, digit or "_").
int match_reg(const char* p, int* len) {
  for (int r = 0; r < R_COUNT; ++r) {
    const char* n = reg_names[r];
    size_t k = std::strlen(n);
    size_t i = 0;
    while (i < k && std::tolower(static_cast<unsigned char>(p[i])) == n[i]) ++i;
    // The test of the next character makes the table order irrelevant: for "a10" the name "a"
    // matches its one letter but is followed by "1", so the search goes on until "a10" itself. The
    // length is written only on a match.
    if (i == k && !ident_char(p[k])) {
      *len = int(k);
      return r;
    }
  }
  return -1;
}

// Parts of a destination register: a0 1, a1 2, a2 4, b0 8, b1 16, b2 32.
uint32_t dest_parts(int r, bool logic) {
  switch (r) {
    case R_A: return logic ? 2 : 7;
    case R_B: return logic ? 16 : 56;
    case R_A0: return 1;
    case R_A1: return 2;
    case R_A2: return 4;
    case R_B0: return 8;
    case R_B1: return 16;
    case R_B2: return 32;
    case R_A10: return 3;
    case R_B10: return 24;
    case R_AB:
    case R_BA: return 2 | 4 | 16 | 32;
    // Other registers have no parts, so add_dest accepts them any number of times.
    default: return 0;
  }
}
bool add_dest(int r, bool logic = false) {
  // For example an add into a records 7; a parallel move into a1 has part 2, and 7 & 2 is not
  // zero, so the line fails.
  uint32_t p = dest_parts(r, logic);
  if (st.dest_mask & p) return fail("Duplicate destination register not allowed");
  st.dest_mask |= p;
  return true;
}

// Memory-space prefix: "x:", "y:", "l:", "p:" or "n:" (no space).
bool parse_prefix(opnd& o) {
  const char* p = st.cur;
  // Without a colon in second place there is no prefix, which is not an error: the cursor stays
  // put and the operand is read from the start. Testing p[0] first keeps p[1] inside the string.
  if (!p[0] || p[0] == ',' || p[1] != ':') return true;
  switch (std::tolower(static_cast<unsigned char>(p[0]))) {
    case 'x': o.space = SP_X; break;
    case 'y': o.space = SP_Y; break;
    case 'l': o.space = SP_L; break;
    case 'p': o.space = SP_P; break;
    case 'n': o.space = SP_NONE; break;
    default: return fail("Illegal memory space specified");
  }
  o.prefix = o.space != SP_NONE;
  st.cur += 2;
  return true;
}
bool check_space(const opnd& o, uint32_t spaces) {
  // The texts below are indexed by the SP_ value, so both must keep the same order. An operand
  // without a prefix tests bit 0.
  if (spaces & (1u << o.space)) return true;
  static const char* const texts[5] = {"Missing memory space specifier",
                                       "Illegal memory space specified - X:",
                                       "Illegal memory space specified - Y:",
                                       "Illegal memory space specified - L:",
                                       "Illegal memory space specified - P:"};
  return fail(texts[o.space]);
}

// Immediate after "#": the kinds decide the state.
bool parse_imm(int kind, opnd& o) {
  // The expression parser works on its own cursor. It is handed the position and its end position
  // is taken back before the null test, so st.cur is current even after a failure.
  expr_cursor = st.cur;
  dsp_value* v = expr_parse_forced_value(ASM_MODE);
  st.cur = expr_cursor;
  if (!v) return false;
  bool flt = v->flags & DV_FLOAT;
  uint32_t marks = v->flags & DV_FORCED;
  if (flt && (kind == IM_LONG || kind == IM_MOVE)) {
    // A floating value becomes one fraction word.
    v->flags = (v->flags & ~DV_WORDS) | DV_W1;
    expr_to_word(ASM_MODE, v);
  }
  // Floating values already hold their fraction word in lo. Integers are cut to 24 bits, so -1
  // becomes 0xFFFFFF.
  int32_t iv = flt ? 0 : int32_t(expr_int_value(ASM_MODE, v));
  uint32_t word = flt ? v->lo & WORD24_MASK : uint32_t(iv) & WORD24_MASK;
  expr_free(v);
  o.marks = marks;
  o.value = word;
  // For IM_MOVE a plain 0 to 255 uses the short form; 256, -1, a fraction or a value forced long
  // needs an extension word. IM_LONG takes the extension word whatever the value.
  if (kind == IM_LONG || (kind == IM_MOVE && (flt || iv < 0 || iv > 255 || marks == DV_FORCE_LONG))) {
    o.state = ST_IMM_LONG;
    o.ea = ISA_EA_IMM;
    return true;
  }
  if (flt) return fail("Floating point value not allowed");
  if (iv < 0) return fail("Negative immediate value not allowed");
  switch (kind) {
    case IM_MOVE:
    case IM_8:
      if (iv > 255) return fail("Immediate value too large");
      o.state = ST_IMM8;
      return true;
    case IM_12:
      if (iv > 4095) return fail("Immediate value too large");
      o.state = ST_IMM12;
      return true;
    default:
      // The remaining kind is IM_24, used for bit numbers and shift counts, so 0 to 23 is the
      // range within a 24-bit word.
      if (iv > 23) return fail("Immediate value too large");
      o.state = ST_IMM24;
      return true;
  }
}

// Absolute address: the kind and the forcing mark decide the state.
bool parse_abs(int kind, opnd& o) {
  expr_cursor = st.cur;
  dsp_value* v = expr_parse_forced_int(ASM_MODE);
  st.cur = expr_cursor;
  if (!v) return false;
  uint32_t marks = v->flags & DV_FORCED;
  // Addresses wrap at 16 bits: -1 becomes 0xFFFF, which then counts as an I/O address.
  uint32_t a = expr_int_value(ASM_MODE, v) & 0xFFFF;
  expr_free(v);
  o.marks = marks;
  bool io_mark = marks == DV_FORCE_IO, lmark = marks == DV_FORCE_LONG, smark = marks == DV_FORCE_SHORT;
  // With the I/O mark, 0x40 to 0x7F is accepted as an abbreviation of the top 64 addresses: 0x45 |
  // 0xFFC0 gives 0xFFC5. This has to happen before is_io is worked out.
  if (io_mark && (kind == AB_MOVE || kind == AB_SHORT_IO || kind == AB_IO_LONG) && a >= 0x40 && a <= 0x7F)
    a |= 0xFFC0;
  bool is_short = a <= 0x3F, is_io = a >= 0xFFC0, is_12 = a <= 0xFFF;
  enum { LONG, SHORT, IO, TWELVE } s = LONG;
  switch (kind) {
    case AB_LONG: s = LONG; break;
    case AB_SIX:
      if (!is_short) return fail("Short absolute address too large");
      s = SHORT;
      break;
    // Jump targets up to 0xFFF go into the opcode word itself; 0x1000, or a smaller address forced
    // long, takes an extension word.
    case AB_TARGET: s = (!lmark && is_12) ? TWELVE : LONG; break;
    // A mark that the address cannot satisfy is no error here; the operand falls back to the long
    // form.
    case AB_MOVE:
      if (lmark) s = LONG;
      else if (smark) s = is_short ? SHORT : LONG;
      else if (io_mark) s = is_io ? IO : LONG;
      else s = is_short ? SHORT : is_io ? IO : LONG;
      break;
    // The long form is excluded because enc_bit_jump needs the single extension word for the jump
    // target.
    case AB_SHORT_IO:
      if (smark) {
        if (!is_short) return fail("Absolute address too large to use short");
        s = SHORT;
      } else if (io_mark) {
        if (!is_io) return fail("Absolute address too small to use I/O short");
        s = IO;
      } else {
        if (!is_short && !is_io)
          return fail(lmark ? "Long absolute address cannot be used"
                            : "Absolute address must be either short or I/O short");
        s = is_short ? SHORT : IO;
      }
      break;
    // Used by movep. A short or long mark keeps even an I/O address in the long form, which
    // enc_movep relies on when it picks the I/O side.
    case AB_IO_LONG: s = (!marks || io_mark) && is_io ? IO : LONG; break;
    case AB_SHORT_LONG: s = (!marks || smark) && is_short ? SHORT : LONG; break;
  }
  // The whole 16-bit address is kept even for the I/O form; encoders mask it to six bits, and
  // enc_movep can still turn the operand back into a long one.
  o.value = a;
  switch (s) {
    case LONG:
      o.state = ST_EA;
      o.ea = ISA_EA_ABS;
      break;
    case SHORT: o.state = ST_ABS6; break;
    case IO: o.state = ST_IO; break;
    case TWELVE: o.state = ST_ABS12; break;
  }
  return true;
}

// Offset register after "+" or "-": "n" alone or the n register of rn.
bool parse_offset(int rn) {
  const char* p = st.cur;
  if (std::tolower(static_cast<unsigned char>(p[0])) != 'n') return fail("Address mode syntax error");
  // After "(r2)+" both "n2" and a bare "n" are accepted, while "n3" fails, because the instruction
  // has no field for a separate offset register.
  if (p[1] >= '0' && p[1] <= '9' && !ident_char(p[2])) {
    if (p[1] - '0' != rn) return fail("Offset register number must be the same as address register number");
    st.cur += 2;
    return true;
  }
  if (ident_char(p[1])) return fail("Address mode syntax error");
  st.cur += 1;
  return true;
}

// Is there an effective address at the cursor: "(rn" or "-(rn"?
bool looks_like_ea() {
  // Anything else in parentheses, such as "(5+3)", is left to the expression parser as an absolute
  // address. The tests run left to right and stop at the terminator, so nothing past the end of
  // the text is read.
  const char* p = st.cur;
  if (p[0] == '-') ++p;
  return p[0] == '(' && std::tolower(static_cast<unsigned char>(p[1])) == 'r' && p[2] >= '0' && p[2] <= '7';
}

// Call this only after looks_like_ea has succeeded: the digit positions are taken on trust. The
// mode goes into bits 5-3 of ea and the register number into bits 2-0. Mode 6, the extension
// forms, is not produced here but set by parse_abs and parse_imm.
bool parse_ea(int kind, opnd& o) {
  const char* p = st.cur;
  bool pre = p[0] == '-';
  if (pre) {
    if (kind != EA_ALL) return fail("Pre-decrement addressing mode not allowed");
    int rn = p[3] - '0';
    if (p[4] != ')') return fail("Address mode syntax error - probably missing ')'");
    st.cur = p + 5;
    o.state = ST_EA;
    // Mode 7, pre-decrement: "-(r3)" gives 0x3B.
    o.ea = 0x38 | rn;
    if (*st.cur && *st.cur != ',') return fail("Address mode syntax error");
    return true;
  }
  int rn = p[2] - '0';
  st.cur = p + 3;
  o.state = ST_EA;
  if (*st.cur == '+') {  // (rn+nn)
    ++st.cur;
    if (kind != EA_ALL) return fail("Indexed address mode not allowed");
    if (!parse_offset(rn)) return false;
    if (*st.cur != ')') return fail("Address mode syntax error - probably missing ')'");
    ++st.cur;
    // Mode 5, indexed by the offset register: "(r3+n3)" gives 0x2B.
    o.ea = 0x28 | rn;
  } else if (*st.cur == ')') {
    ++st.cur;
    if (*st.cur == '+' || *st.cur == '-') {
      bool plus = *st.cur == '+';
      ++st.cur;
      // Text directly after the sign must be an offset register; a comma or the end means an
      // update by one. So "(r2)+n2" gives 0x0A and "(r2)+" gives 0x1A.
      if (*st.cur && *st.cur != ',') {
        if (!plus && kind != EA_ALL && kind != EA_UPDATE)
          return fail("Post-decrement by offset addressing mode not allowed");
        if (!parse_offset(rn)) return false;
        o.ea = (plus ? 0x08 : 0x00) | rn;
      } else {
        o.ea = (plus ? 0x18 : 0x10) | rn;
      }
    } else {
      if (kind != EA_ALL && kind != EA_XY) return fail("No-update mode not allowed");
      // Mode 4 uses the address and leaves the register as it is.
      o.ea = 0x20 | rn;
    }
  } else {
    return fail("Address mode syntax error - probably missing ')'");
  }
  if (*st.cur && *st.cur != ',') return fail("Address mode syntax error");
  return true;
}

// After an operand: a comma before the next position, the end after the last.
bool end_position(bool last) {
  // On success the cursor stands at the start of the next position, so successive parse_operand
  // calls need no handling of commas between them.
  if (last) {
    if (*st.cur) return fail("Address mode syntax error - extra characters");
    return true;
  }
  if (*st.cur != ',') return fail("Address mode syntax error - expected comma");
  ++st.cur;
  return true;
}

// One operand position, in the order: empty, register, immediate, effective
// address, absolute address.
bool parse_operand(const pos_spec& ps, opnd& o, bool last) {
  o = opnd{};
  if (!parse_prefix(o)) return false;
  const char* p = st.cur;
  if (!*p || *p == ',') return fail("Syntax error - missing address mode specifier");
  // A space prefix rules out registers and immediates, so the text behind it is read as an
  // address.
  if (!o.prefix) {
    int len;
    int r = ps.regs ? match_reg(p, &len) : -1;
    if (r >= 0) {
      // A register name that does not fit is an error at once; it is not tried again as a symbol
      // in an address expression.
      if (!(ps.regs & bit(r))) return fail("Invalid register specified");
      st.cur += len;
      o.state = ST_REG;
      o.reg = r;
      return end_position(last);
    }
    // These early exits only choose the clearer message; the position admits no memory form, so
    // the operand would fail in any case.
    if (ps.regs && ps.ea == EA_NONE && ps.abs == AB_NONE && ps.imm == IM_NONE)
      return fail("Only register direct addressing allowed");
    if (*p == '#' && ps.imm != IM_NONE) {
      ++st.cur;
      if (!parse_imm(ps.imm, o)) return false;
      return end_position(last);
    }
    if (ps.ea == EA_NONE && ps.abs == AB_NONE)
      return fail(ps.regs ? "Only immediate and register direct addressing allowed"
                          : "Only immediate addressing allowed");
  }
  // Checked after registers and immediates have returned, which is why positions admitting just
  // those can leave spaces at 0.
  if (!check_space(o, ps.spaces)) return false;
  if (ps.ea != EA_NONE && looks_like_ea()) {
    if (!parse_ea(ps.ea, o)) return false;
    return end_position(last);
  }
  if (ps.abs != AB_NONE) {
    if (!parse_abs(ps.abs, o)) return false;
    return end_position(last);
  }
  return fail("Invalid addressing mode");
}

// Effective-address bits of a memory operand: the 6-bit ea in bits 13-8 and
// the extension word it needs.
uint32_t ea_bits(const opnd& o) {
  // Storing the extension word is a side effect, and there is room for one per instruction, so a
  // form must not carry two operands that need it.
  if (o.ext()) {
    st.ext = o.value;
    st.has_ext = true;
  }
  return o.ea << 8;
}

// ---- field splitting -------------------------------------------------------
struct asm_fields {
  std::string label, mnemonic, operand, x, y;
};

// Runs of non-blank characters; a run that begins with ";" ends the fields.
asm_fields asm_split_fields(const std::string& copy) {
  asm_fields f;
  std::string* out[5] = {&f.label, &f.mnemonic, &f.operand, &f.x, &f.y};
  size_t i = 0;
  bool label = true;
  for (int k = 0; k < 5; ++k) {
    // With the blank that asm_line puts in front, this step is skipped and the first word lands in
    // the mnemonic.
    if (k == 0) {
      // The copy begins with a blank: the label field is always empty.
      label = !copy.empty() && copy[0] != ' ' && copy[0] != '\t';
      if (!label) continue;
    } else {
      while (i < copy.size() && (copy[i] == ' ' || copy[i] == '\t')) ++i;
    }
    if (i >= copy.size() || copy[i] == ';') break;
    size_t j = i;
    while (j < copy.size() && copy[j] != ' ' && copy[j] != '\t') ++j;
    *out[k] = copy.substr(i, j - i);
    i = j;
  }
  return f;
}

bool has_space_text(const std::string& s, char c) {
  // Writing the bound as i + 1 < size avoids the wrap that size() - 1 would have on an empty
  // string.
  for (size_t i = 0; i + 1 < s.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) == c && s[i + 1] == ':') return true;
  return false;
}

// ---- parallel moves --------------------------------------------------------
// Fixed bits of the move forms (bits 23-8).
constexpr uint32_t MV_NONE = 0x200000, MV_UPDATE = 0x204000, MV_IMM = 0x200000, MV_REG = 0x200000,
                   MV_XYMEM = 0x400000, MV_XREG = 0x100000, MV_REGY = 0x104000, MV_XY = 0x800000,
                   MV_XCHG_X = 0x080000, MV_XCHG_Y = 0x088000;

struct move_ctx {
  bool control_ok;    // move class 1: control-register and P-memory forms
  // Text of the second move, empty if there is none. It may come from the X or the Y field,
  // because asm_encode_class swaps the two when they were written the other way round.
  const std::string* yf;
};

// Guards the move forms that fill the instruction word on their own and leave no room for a second
// move.
bool no_y(const move_ctx& m) {
  if (!m.yf->empty()) return fail("Too many fields specified for instruction");
  return true;
}
bool control(const move_ctx& m) {
  if (!m.control_ok) return fail("Instruction does not allow data movement specified");
  return true;
}

// The Y field as the second half of an XY move or of a register and Y
// memory move: "y:ea,D" or "S,y:ea".
struct y_half {
  // True when memory is the source and reg the destination.
  bool read;
  opnd mem;
  int reg;
};
bool parse_y_mem_half(const std::string& yf, int ea_kind, int abs_kind, y_half& h) {
  st.cur = yf.c_str();
  opnd a, b;
  // The first operand may be either side of the move; whether it turns out to be a register
  // decides the direction and what the second must be.
  pos_spec first{S_YA, ea_kind, abs_kind, IM_NONE, 1u << SP_Y};
  if (!parse_operand(first, a, false)) return false;
  if (a.state == ST_REG) {
    pos_spec mem{0, ea_kind, abs_kind, IM_NONE, 1u << SP_Y};
    if (!parse_operand(mem, b, true)) return false;
    h = {false, b, a.reg};
    return true;
  }
  pos_spec reg{S_YA, EA_NONE, AB_NONE, IM_NONE, 0};
  if (!parse_operand(reg, b, true)) return false;
  // Recorded for reads alone: in the other direction the register is the source and nothing in an
  // accumulator changes.
  if (!add_dest(b.reg)) return false;
  h = {true, a, b.reg};
  return true;
}

// The Y field "S2,D2" of the X memory and register form.
bool parse_reg_pair(const std::string& yf, int& s2, int& d2) {
  st.cur = yf.c_str();
  opnd a, b;
  if (!parse_operand(pos_spec{S_ACC, EA_NONE, AB_NONE, IM_NONE, 0}, a, false)) return false;
  if (!parse_operand(pos_spec{S_Y01, EA_NONE, AB_NONE, IM_NONE, 0}, b, true)) return false;
  s2 = a.reg;
  d2 = b.reg;
  return add_dest(d2);
}

// The X field's second operand when the first was a register or an
// immediate: a register or (after a register) a memory operand.
bool xy_mode_ok(const opnd& o) {
  // An XY move has just two mode bits per side and no extension word. That leaves modes 1 to 4,
  // which xy_mm maps to 1, 2, 3 and, for "(rn)", 0.
  if (o.state != ST_EA || isa_ea_is_ext(o.ea)) return fail("Invalid addressing mode");
  uint32_t mode = o.ea >> 3;
  if (mode == 7) return fail("Pre-decrement addressing mode not allowed");
  if (mode == 5) return fail("Indexed address mode not allowed");
  if (mode == 0) return fail("Post-decrement by offset addressing mode not allowed");
  return true;
}
uint32_t xy_mm(uint32_t ea) {
  switch (ea >> 3) {
    case 4: return 0;
    case 1: return 1;
    case 2: return 2;
    default: return 3;
  }
}

// XY memory from the X half (already parsed) and the Y field.
bool move_xy(bool xread, const opnd& xmem, int xreg, const move_ctx& m) {
  if (!xy_mode_ok(xmem)) return false;
  y_half h;
  if (!parse_y_mem_half(*m.yf, EA_XY, AB_NONE, h)) return false;
  if (!xy_mode_ok(h.mem)) return false;
  uint32_t xr = xmem.ea & 7, yr = h.mem.ea & 7;
  // One address register must be from r0-r3 and the other from r4-r7. This lets the Y register be
  // stored in two bits, since its third bit is the opposite of the X register's.
  if ((xr >> 2) == (yr >> 2)) return fail("Invalid XY address register specification");
  // Example: "x:(r0)+,x0" with "y:(r4)+,y0" has both read bits set, mode 3 on both sides and zero
  // register fields, which adds 0xF09800 to the operation byte.
  st.word |= MV_XY | uint32_t(h.read) << 22 | xy_mm(h.mem.ea) << 20 | enc_xx(xreg) << 18 |
             enc_yy(h.reg) << 16 | uint32_t(xread) << 15 | (yr & 3) << 13 | xy_mm(xmem.ea) << 11 | xr << 8;
  return !failed();
}

// X or Y memory (W, a DDDDD register), with the short form for short addresses.
bool move_mem(bool read, const opnd& mem, int reg) {
  uint32_t c = enc_ddddd(reg);
  // The register code is split around the space bit at 19: its upper two bits go to 21-20, its
  // lower three to 18-16. "x:(r0)+,a" has code 14, giving 1 and 6, and the move bits come to
  // 0x56D800.
  uint32_t w = MV_XYMEM | (c >> 3) << 20 | uint32_t(mem.space == SP_Y) << 19 | (c & 7) << 16 |
               uint32_t(read) << 15;
  if (mem.state == ST_ABS6) w |= mem.value << 8;
  else w |= 0x4000 | ea_bits(mem);
  st.word |= w;
  return !failed();
}
bool move_l(bool read, const opnd& mem, int reg) {
  uint32_t l = enc_lll(reg);
  // Bit 19, the space bit in move_mem, holds the top bit of the register code here.
  uint32_t w = MV_XYMEM | (l >> 2) << 19 | (l & 3) << 16 | uint32_t(read) << 15;
  if (mem.state == ST_ABS6) w |= mem.value << 8;
  else w |= 0x4000 | ea_bits(mem);
  st.word |= w;
  return !failed();
}

// Control moves replace the whole word.
bool ctl_mem(bool read, const opnd& mem, int reg) {
  uint32_t w = 0x050000 | uint32_t(read) << 15 | uint32_t(mem.space == SP_Y) << 6 | enc_d6(reg);
  if (mem.state == ST_ABS6) w |= mem.value << 8;
  else w |= 0x4000 | ea_bits(mem);
  st.word = w;
  return !failed();
}
// Bit 14 separates the two address forms, as in the other moves: clear for a six-bit address, set
// for an effective address.
bool p_mem(bool read, const opnd& mem, int reg) {
  uint32_t w = 0x070000 | uint32_t(read) << 15 | enc_d6(reg);
  if (mem.state == ST_ABS6) w |= mem.value << 8;
  else w |= 0x4000 | 0x80 | ea_bits(mem);
  st.word = w;
  return !failed();
}

// A memory operand of a move: any mode, a short or long absolute address.
pos_spec move_mem_spec(uint32_t spaces) { return pos_spec{0, EA_ALL, AB_SHORT_LONG, IM_NONE, spaces}; }

// Decides the move form from the kind of the first operand: register, immediate, address register
// update or memory. Within each branch the second operand and the presence of a Y field narrow it
// further. The bits are ORed into st.word, except for control and P memory moves, which replace
// it.
bool parse_moves(const std::string& xf, const move_ctx& m) {
  st.cur = xf.c_str();
  opnd a;
  // First operand: a register, an immediate, a memory operand with its space,
  // or an address register update.
  if (!parse_prefix(a)) return false;
  const char* p = st.cur;
  if (!*p || *p == ',') return fail("Syntax error - missing address mode specifier");
  int len;
  if (!a.prefix && match_reg(p, &len) >= 0) {
    int s = match_reg(p, &len);
    if (!(S_ALLREG & bit(s))) return fail("Invalid register specified");
    st.cur += len;
    if (!end_position(false)) return false;
    // Second operand: a register or a memory operand.
    opnd b;
    // Looks ahead at the second operand's prefix and then rewinds, because parse_operand reads the
    // prefix itself.
    const char* q = st.cur;
    opnd probe;
    if (!parse_prefix(probe)) return false;
    st.cur = q;
    if (probe.prefix) {
      if (!parse_operand(move_mem_spec(1u << probe.space), b, true)) return false;
      bool s_ctl = S_CTL & bit(s);
      if (b.space == SP_P) {
        if (!control(m) || !no_y(m)) return false;
        if (!(S_GEN & bit(s))) return fail("Illegal X field destination register specified");
        return p_mem(false, b, s);
      }
      if (b.space == SP_L) {
        if (!no_y(m)) return false;
        return move_l(false, b, s);
      }
      if (s_ctl) {
        if (!control(m) || !no_y(m)) return false;
        return ctl_mem(false, b, s);
      }
      if (!m.yf->empty()) {
        // A second move can accompany a register write only if that goes to X memory from x0, x1,
        // a or b, the registers enc_xx can encode.
        if (b.space != SP_X || !(S_XA & bit(s))) return fail("Too many fields specified for instruction");
        if (has_space_text(*m.yf, 'y')) return move_xy(false, b, s, m);
        // "x0,D" of the X-side exchange or "S2,D2" of the X memory and register form.
        int yl;
        // A leading x0 identifies the exchange form without doubt, since the other form, read by
        // parse_reg_pair, must begin with an accumulator. The exchange also needs the same
        // accumulator on both sides, as the instruction has one bit for it.
        if ((S_ACC & bit(s)) && match_reg(m.yf->c_str(), &yl) == R_X0) {
          st.cur = m.yf->c_str();
          opnd y1, y2;
          if (!parse_operand(pos_spec{bit(R_X0), EA_NONE, AB_NONE, IM_NONE, 0}, y1, false)) return false;
          if (!parse_operand(pos_spec{bit(s), EA_NONE, AB_NONE, IM_NONE, 0}, y2, true)) return false;
          if (!add_dest(s)) return false;
          opnd mem = b;
          if (mem.state == ST_ABS6) {  // the form has no short address
            mem.state = ST_EA;
            mem.ea = ISA_EA_ABS;
          }
          st.word |= MV_XCHG_X | enc_d(s) << 16 | ea_bits(mem);
          return !failed();
        }
        int s2, d2;
        if (!parse_reg_pair(*m.yf, s2, d2)) return false;
        opnd mem = b;
        if (mem.state == ST_ABS6) {  // the form has no short address
          mem.state = ST_EA;
          mem.ea = ISA_EA_ABS;
        }
        st.word |= MV_XREG | enc_xx(s) << 18 | enc_d(s2) << 17 | enc_y(d2) << 16 | ea_bits(mem);
        return !failed();
      }
      if (!(S_DDDDD & bit(s))) return fail("Illegal X field destination register specified");
      return move_mem(false, b, s);
    }
    // Register to register, or with a control register.
    if (!parse_operand(pos_spec{S_ALLREG, EA_NONE, AB_NONE, IM_NONE, 0}, b, true)) return false;
    int d = b.reg;
    // x, y, ab, ba, a10 and b10 have no code outside L memory moves.
    if (S_LREG & bit(s) && !(S_DDDDD & bit(s))) return fail("Illegal X field destination specified");
    if (!m.yf->empty()) {
      // With a Y field, an accumulator moved to x0 or x1 selects the register and Y memory form;
      // y0 moved to an accumulator, tested further down, selects the exchange.
      if ((S_ACC & bit(s)) && (S_X01 & bit(d))) {
        if (!add_dest(d)) return false;
        // Register and Y memory: "y:ea,D2", "S2,y:ea" or "#>xx,D2".
        const std::string& yf = *m.yf;
        uint32_t base = MV_REGY | enc_d(s) << 19 | enc_x(d) << 18;
        if (!yf.empty() && yf[0] == '#') {
          st.cur = yf.c_str() + 1;
          opnd imm, r2;
          // This form has no short immediate, so even a small value takes the extension word.
          if (!parse_imm(IM_LONG, imm)) return false;
          if (!end_position(false)) return false;
          if (!parse_operand(pos_spec{S_YA, EA_NONE, AB_NONE, IM_NONE, 0}, r2, true)) return false;
          if (!add_dest(r2.reg)) return false;
          st.word |= base | enc_yy(r2.reg) << 16 | 0x8000 | ea_bits(imm);
          return !failed();
        }
        y_half h;
        if (!parse_y_mem_half(yf, EA_ALL, AB_LONG, h)) return false;
        st.word |= base | enc_yy(h.reg) << 16 | uint32_t(h.read) << 15 | ea_bits(h.mem);
        return !failed();
      }
      if (s == R_Y0 && (S_ACC & bit(d))) {
        // Y-side exchange: "D,y:ea" with the same accumulator.
        if (!add_dest(d)) return false;
        st.cur = m.yf->c_str();
        opnd y1, y2;
        if (!parse_operand(pos_spec{bit(d), EA_NONE, AB_NONE, IM_NONE, 0}, y1, false)) return false;
        if (!parse_operand(pos_spec{0, EA_ALL, AB_LONG, IM_NONE, 1u << SP_Y}, y2, true)) return false;
        st.word |= MV_XCHG_Y | enc_d(d) << 16 | ea_bits(y2);
        return !failed();
      }
      return fail("Too many fields specified for instruction");
    }
    if ((S_CTL & bit(s)) || (S_CTL & bit(d))) {
      if (!control(m)) return false;
      if (s == R_SSH && d == R_SSH) return fail("SSH cannot be both source and destination register");
      // If both are control registers the destination counts as the control side: for "sr,omr" the
      // low bits hold omr's code and bits 13-8 hold sr's.
      bool into = S_CTL & bit(d);
      int dc = into ? d : s, other = into ? s : d;
      if (!(S_GEN & bit(other))) return fail("Illegal X field destination register specified");
      // Example: "r0,sr" sets the direction bit, puts 16 in bits 13-8 and 57 in the low bits,
      // giving 0x04D0B9.
      st.word = 0x044080 | uint32_t(into) << 15 | enc_d6(other) << 8 | enc_d6(dc);
      return !failed();
    }
    if (!(S_DDDDD & bit(s)) || !(S_DDDDD & bit(d)))
      return fail("Illegal X field destination register specified");
    if (!add_dest(d)) return false;
    st.word |= MV_REG | enc_ddddd(s) << 13 | enc_ddddd(d) << 8;
    return !failed();
  }
  if (!a.prefix && *p == '#') {
    ++st.cur;
    if (!parse_imm(IM_MOVE, a)) return false;
    if (!end_position(false)) return false;
    opnd b;
    if (!parse_prefix(b)) return false;
    if (b.prefix) return fail("Illegal X field destination specified");
    if (!parse_operand(pos_spec{S_ALLREG, EA_NONE, AB_NONE, IM_NONE, 0}, b, true)) return false;
    int d = b.reg;
    if (!m.yf->empty()) {
      if (!(S_XA & bit(d))) return fail("Illegal X field destination register specified");
      if (!add_dest(d)) return false;
      int s2, d2;
      if (!parse_reg_pair(*m.yf, s2, d2)) return false;
      // Combined with a register pair the immediate has to be an extension word, so a value parsed
      // as short is converted; its value field already holds the full word.
      opnd imm = a;
      imm.state = ST_EA;
      imm.ea = ISA_EA_IMM;
      st.word |= MV_XREG | enc_xx(d) << 18 | enc_d(s2) << 17 | enc_y(d2) << 16 | 0x8000 | ea_bits(imm);
      return !failed();
    }
    if (S_CTL & bit(d)) {
      if (!control(m)) return false;
      if (a.state == ST_IMM8) {
        st.word = 0x050080 | a.value << 8 | enc_d6(d);
        return !failed();
      }
      // A long immediate is encoded as a read from X memory whose effective address is the
      // immediate mode.
      opnd imm = a;
      imm.state = ST_EA;
      imm.space = SP_X;
      return ctl_mem(true, imm, d);
    }
    if (!(S_DDDDD & bit(d))) return fail("Illegal X field destination register specified");
    if (!add_dest(d)) return false;
    if (a.state == ST_IMM8) {
      // Example: "#5,x0" has register code 4, giving 0x240500 before the operation byte is
      // counted.
      st.word |= MV_IMM | enc_ddddd(d) << 16 | a.value << 8;
      return !failed();
    }
    opnd imm = a;
    imm.state = ST_EA;
    imm.space = SP_X;
    return move_mem(true, imm, d);
  }
  if (!a.prefix) {
    // Without a space only an address register update stands alone.
    if (!looks_like_ea()) return fail("Missing memory space specifier");
    if (!parse_ea(EA_ALL, a)) return false;
    // Only modes 0 to 3 change the register, so "(r0)", "(r0+n0)" and "-(r0)" are refused as a
    // move of their own.
    if (*st.cur == ',' || (a.ea >> 3) > 3) return fail("Missing memory space specifier");
    if (!no_y(m)) return false;
    // "(r3)+" has ea 0x1B and adds 0x205B00.
    st.word |= MV_UPDATE | (a.ea & 0x1F) << 8;
    return !failed();
  }
  // Memory first: "x:ea,D", "l:ea,D", "p:ea,D".
  st.cur = xf.c_str();
  if (!parse_operand(move_mem_spec(1u << a.space), a, false)) return false;
  opnd b;
  if (!parse_prefix(b)) return false;
  if (b.prefix) return fail("Illegal X field destination specified");
  if (!parse_operand(pos_spec{S_ALLREG, EA_NONE, AB_NONE, IM_NONE, 0}, b, true)) return false;
  int d = b.reg;
  if (a.space == SP_P) {
    if (!control(m) || !no_y(m)) return false;
    if (!(S_GEN & bit(d))) return fail("Illegal X field destination register specified");
    return p_mem(true, a, d);
  }
  if (a.space == SP_L) {
    if (!no_y(m)) return false;
    if (!add_dest(d)) return false;
    return move_l(true, a, d);
  }
  if (S_CTL & bit(d)) {
    if (!control(m) || !no_y(m)) return false;
    return ctl_mem(true, a, d);
  }
  if (!m.yf->empty()) {
    if (a.space != SP_X || !(S_XA & bit(d))) return fail("Too many fields specified for instruction");
    // Must come before the second move is parsed, so that loading the same accumulator from both
    // memories is caught there as a duplicate.
    if (!add_dest(d)) return false;
    if (has_space_text(*m.yf, 'y')) return move_xy(true, a, d, m);
    int s2, d2;
    if (!parse_reg_pair(*m.yf, s2, d2)) return false;
    opnd mem = a;
    if (mem.state == ST_ABS6) {
      mem.state = ST_EA;
      mem.ea = ISA_EA_ABS;
    }
    st.word |= MV_XREG | enc_xx(d) << 18 | enc_d(s2) << 17 | enc_y(d2) << 16 | 0x8000 | ea_bits(mem);
    return !failed();
  }
  if (!(S_DDDDD & bit(d))) return fail("Illegal X field destination register specified");
  if (!add_dest(d)) return false;
  return move_mem(true, a, d);
}

// ---- class encoders --------------------------------------------------------
// Each parses the operand field and sets st.word; the result is the move
// answer for move class 3 (2: parallel-move form, 0: none).
struct enc_args {
  const asm_mnemonic* mn;
  const std::string* operand;
  // The move fields are writable because enc_move shifts the operand field into them.
  std::string* x;
  std::string* y;
};
typedef int (*asm_encoder)(enc_args& e);

constexpr int ENC_FAIL = -1;

pos_spec regs_only(reg_set s) { return pos_spec{s, EA_NONE, AB_NONE, IM_NONE, 0}; }

bool reg_at(reg_set s, int& r, bool last) {
  opnd o;
  if (!parse_operand(regs_only(s), o, last)) return false;
  r = o.reg;
  return true;
}

// Replaces the operation byte and leaves the bits above it, where the parallel move is ORed in
// afterwards.
void set_op(uint32_t byte) { st.word = (st.word & ~0xFFu) | (byte & 0xFF); }

int enc_two_acc(enc_args& e) {  // addl, addr, subl, subr
  int s, d;
  // The operands must be read in this order, as the destination allowed depends on the source: it
  // has to be the other accumulator.
  if (!reg_at(S_ACC, s, false) || !reg_at(s == R_A ? bit(R_B) : bit(R_A), d, true) || !add_dest(d))
    return ENC_FAIL;
  set_op(e.mn->templ | enc_d(d) << 3);
  return 2;
}
int enc_incdec(enc_args& e) {
  int d;
  if (!reg_at(S_ACC, d, true)) return ENC_FAIL;
  // The accumulator is bit 0 here, not bit 3 as in the parallel-move forms. No destination is
  // recorded, because the answer 0 rules out a move that could clash.
  st.word = e.mn->templ + enc_d(d);
  return 0;
}
int enc_one_acc(enc_args& e) {  // abs asl asr clr neg rnd
  int d;
  if (!reg_at(S_ACC, d, true) || !add_dest(d)) return ENC_FAIL;
  set_op(e.mn->templ | enc_d(d) << 3);
  return 2;
}
int enc_immediate_ee(uint32_t templ) {
  opnd imm;
  if (!parse_operand(pos_spec{0, EA_NONE, AB_NONE, IM_8, 0}, imm, false)) return ENC_FAIL;
  int d;
  if (!reg_at(S_EE, d, true)) return ENC_FAIL;
  st.word = templ | imm.value << 8 | enc_ee(d);
  return 0;
}
int enc_logic(enc_args& e) {  // and, or
  // An immediate source selects a different instruction, which works on mr, ccr or omr and allows
  // no parallel move.
  if (st.cur[0] == '#') return enc_immediate_ee(e.mn->templ | 0xB8);
  int s, d;
  if (!reg_at(S_X0Y, s, false) || !reg_at(S_LOGIC, d, true)) return ENC_FAIL;
  // a1 and a mean the same destination for a logical operation and share one code.
  if (d == R_A1) d = R_A;
  if (d == R_B1) d = R_B;
  if (!add_dest(d, true)) return ENC_FAIL;
  // A zero template selects 6 and any other 2; the template's own bits go into the immediate form
  // alone.
  uint32_t kkk = e.mn->templ ? 2 : 6;
  set_op(enc_jjj_x0y(s) << 4 | kkk | enc_d(d) << 3);
  return 2;
}
int enc_eor(enc_args& e) {
  int s, d;
  if (!reg_at(S_X0Y, s, false) || !reg_at(S_LOGIC, d, true)) return ENC_FAIL;
  if (d == R_A1) d = R_A;
  if (d == R_B1) d = R_B;
  if (!add_dest(d, true)) return ENC_FAIL;
  set_op(enc_jjj_x0y(s) << 4 | (e.mn->templ & 7) | enc_d(d) << 3);
  return 2;
}
int enc_logic_one(enc_args& e) {  // lsl lsr not rol ror
  int d;
  if (!reg_at(S_LOGIC, d, true)) return ENC_FAIL;
  if (d == R_A1) d = R_A;
  if (d == R_B1) d = R_B;
  if (!add_dest(d, true)) return ENC_FAIL;
  set_op(e.mn->templ | enc_d(d) << 3);
  return 2;
}
int enc_tst(enc_args& e) {
  int d;
  if (!reg_at(S_ACC, d, true)) return ENC_FAIL;
  // Nothing is written, so add_dest is not called, and a parallel move may load the accumulator
  // being tested.
  set_op(e.mn->templ | enc_d(d) << 3);
  return 2;
}
// S then D: the other accumulator when S is one, else a or b.
bool src_dst(reg_set srcs, int& s, int& d) {
  if (!reg_at(srcs, s, false)) return false;
  // An accumulator source leaves just the other one as destination, so the encoding needs no bit
  // to say which one the source is.
  reg_set ds = s == R_A ? bit(R_B) : s == R_B ? bit(R_A) : S_ACC;
  return reg_at(ds, d, true);
}
uint32_t jjj_of(int s, bool add) {
  // An accumulator source means "the other one". Its code is 1 in add and sub but 0 in compares
  // and transfers, hence the flag.
  if (s == R_A || s == R_B) return add ? 1 : 0;
  if (s == R_X) return 2;
  if (s == R_Y) return 3;
  return enc_jjj_x0y(s);
}
int enc_cmp_tfr(enc_args& e) {  // cmp cmpm tfr
  int s, d;
  if (!src_dst(S_ALU, s, d)) return ENC_FAIL;
  // A compare leaves its second operand unchanged, so tfr alone records a destination.
  if (e.mn->cls == AC_TFR && !add_dest(d)) return ENC_FAIL;
  set_op(e.mn->templ | jjj_of(s, false) << 4 | enc_d(d) << 3);
  return 2;
}
int enc_add_sub(enc_args& e) {
  int s, d;
  if (!src_dst(S_ALU8, s, d) || !add_dest(d)) return ENC_FAIL;
  set_op(e.mn->templ | jjj_of(s, true) << 4 | enc_d(d) << 3);
  return 2;
}
int enc_adc(enc_args& e) {
  int s, d;
  if (!reg_at(S_XY, s, false) || !reg_at(S_ACC, d, true) || !add_dest(d)) return ENC_FAIL;
  set_op(e.mn->templ | uint32_t(s == R_Y) << 4 | enc_d(d) << 3);
  return 2;
}
int enc_div(enc_args& e) {
  int s, d;
  if (!reg_at(S_X0Y, s, false) || !reg_at(S_ACC, d, true)) return ENC_FAIL;
  // The source takes two bits here: dropping the top bit of the JJJ code leaves x0 0, y0 1, x1 2
  // and y1 3.
  st.word = e.mn->templ | (enc_jjj_x0y(s) & 3) << 4 | enc_d(d) << 3;
  return 0;
}
int enc_norm(enc_args& e) {
  int r, d;
  if (!reg_at(S_RREG, r, false) || !reg_at(S_ACC, d, true)) return ENC_FAIL;
  st.word = e.mn->templ | enc_rrr(r) << 8 | enc_d(d) << 3;
  return 0;
}
int enc_plain(enc_args& e) {
  // An instruction without operands cannot take moves either; asm_encode_class checks the X field
  // after the answer 0.
  if (!e.operand->empty()) {
    fail("Too many fields specified for instruction");
    return ENC_FAIL;
  }
  st.word = e.mn->templ;
  return 0;
}
int enc_andi(enc_args& e) {
  if (st.cur[0] != '#') {
    fail("Immediate operand required");
    return ENC_FAIL;
  }
  return enc_immediate_ee(e.mn->templ);
}

// A bit number "#n" below 24.
bool bit_number(uint32_t& n) {
  opnd o;
  if (!parse_operand(pos_spec{0, EA_NONE, AB_NONE, IM_24, 0}, o, false)) return false;
  n = o.value;
  return true;
}
// The memory or register operand of a bit instruction.
bool bit_operand(int abs_kind, opnd& o, bool last) {
  return parse_operand(pos_spec{S_GEN, EA_ALL, abs_kind, IM_NONE, 1u << SP_X | 1u << SP_Y}, o, last);
}
uint32_t bit_place(const opnd& o, uint32_t templ) {
  // Bits 15-14 tell the operand kinds apart: 00 six-bit address, 01 effective address, 10 I/O
  // short, 11 register.
  uint32_t s = uint32_t(o.space == SP_Y) << 6;
  switch (o.state) {
    // In the register form bit 7 is cleared and its inverse goes to bit 6: a template low byte of
    // 0x80 becomes 0x00, and one of 0x00 becomes 0x40.
    case ST_REG: return (templ & ~0x80u) | 0xC000 | enc_d6(o.reg) << 8 | (templ & 0x80 ? 0 : 0x40);
    case ST_ABS6: return templ | o.value << 8 | s;
    case ST_IO: return templ | 0x8000 | (o.value & 0x3F) << 8 | s;
    default: return templ | 0x4000 | ea_bits(o) | s;
  }
}
int enc_bit(enc_args& e) {  // bchg bclr bset btst
  uint32_t n;
  opnd o;
  if (!bit_number(n) || !bit_operand(AB_MOVE, o, true)) return ENC_FAIL;
  st.word = bit_place(o, e.mn->templ) | n;
  return 0;
}
int enc_bit_jump(enc_args& e) {  // jclr jset jsclr jsset
  uint32_t n;
  opnd o, t;
  if (!bit_number(n) || !bit_operand(AB_SHORT_IO, o, false)) return ENC_FAIL;
  if (!parse_operand(pos_spec{0, EA_NONE, AB_LONG, IM_NONE, 1u << SP_NONE}, t, true)) return ENC_FAIL;
  st.word = bit_place(o, e.mn->templ) | n;
  // The extension word is free for the target, because the bit operand was parsed with AB_SHORT_IO
  // and needs none itself.
  st.ext = t.value;
  st.has_ext = true;
  return 0;
}

int enc_jump(enc_args& e) {  // jmp jsr jcc jscc
  opnd o;
  if (!parse_operand(pos_spec{0, EA_ALL, AB_TARGET, IM_NONE, 1u << SP_NONE}, o, true)) return ENC_FAIL;
  uint32_t t = e.mn->templ;
  // The 12-bit form keeps the template as it is, with a condition in bits 15-12 and the address
  // below it.
  if (o.state == ST_ABS12) {
    st.word = t | 0x40000 | o.value;
    return 0;
  }
  bool cond = e.mn->cls == AC_JCC || e.mn->cls == AC_JSCC;
  // The effective address takes over bits 13-8, so the condition moves from bits 15-12 of the
  // template down to bits 3-0.
  if (cond) st.word = (t & ~0xF000u) | 0x20000 | 0xC000 | 0xA0 | ((t >> 12) & 15) | ea_bits(o);
  else st.word = t | 0x20000 | 0xC000 | 0x80 | ea_bits(o);
  return 0;
}

int enc_loop(enc_args& e) {  // do, rep
  bool is_do = e.mn->cls == AC_DO;
  opnd o;
  if (!parse_operand(pos_spec{S_GEN, EA_ALL, AB_SIX, IM_12, 1u << SP_X | 1u << SP_Y}, o, !is_do))
    return ENC_FAIL;
  uint32_t t = e.mn->templ, s = uint32_t(o.space == SP_Y) << 6;
  switch (o.state) {
    case ST_REG:
      if (is_do && o.reg == R_SSH) {
        fail("Illegal use of SSH as loop count operand");
        return ENC_FAIL;
      }
      st.word = t | 0xC000 | enc_d6(o.reg) << 8;
      break;
    // The 12-bit count is split: its low byte goes to bits 15-8 and its top four bits to bits 3-0.
    // A count of 0x123 gives 0x2381.
    case ST_IMM12: st.word = t | (o.value & 0xFF) << 8 | 0x80 | o.value >> 8; break;
    case ST_ABS6: st.word = t | o.value << 8 | s; break;
    default:
      if (isa_ea_is_ext(o.ea)) {
        fail("Invalid addressing mode");
        return ENC_FAIL;
      }
      st.word = t | 0x4000 | o.ea << 8 | s;
      break;
  }
  if (is_do) {
    opnd end;
    if (!parse_operand(pos_spec{0, EA_NONE, AB_LONG, IM_NONE, 1u << SP_NONE}, end, true)) return ENC_FAIL;
    // The operand names the address just after the loop, while the instruction stores the last
    // address in it: 0x0110 is stored as 0x010F, and 0 wraps to 0xFFFF.
    st.ext = (end.value - 1) & 0xFFFF;
    st.has_ext = true;
  }
  return 0;
}

int enc_lua(enc_args& e) {
  opnd o;
  if (!parse_operand(pos_spec{0, EA_UPDATE, AB_NONE, IM_NONE, 1u << SP_NONE}, o, false)) return ENC_FAIL;
  int d;
  if (!reg_at(S_RNREG, d, true)) return ENC_FAIL;
  // Bit 3 picks the n registers: r3 is encoded as 3 and n3 as 11.
  uint32_t nreg = d >= R_N0 ? 8 : 0;
  st.word = e.mn->templ | (o.ea & 0x1F) << 8 | nreg | uint32_t(d - (nreg ? R_N0 : R_R0));
  return 0;
}

// The multiply pair, in either order.
int mul_pair(int a, int b) {
  // The row number is the instruction's pair code. The order of the factors does not matter, and
  // x1 with itself and y1 with itself have no row and are refused by enc_mul.
  static const int pairs[8][2] = {{R_X0, R_X0}, {R_Y0, R_Y0}, {R_X1, R_X0}, {R_Y1, R_Y0},
                                  {R_X0, R_Y1}, {R_X0, R_Y0}, {R_X1, R_Y0}, {R_Y1, R_X1}};
  for (int i = 0; i < 8; ++i)
    if ((pairs[i][0] == a && pairs[i][1] == b) || (pairs[i][0] == b && pairs[i][1] == a)) return i;
  return -1;
}
int enc_mul(enc_args& e) {  // mpy mpyr mac macr
  uint32_t neg = 0;
  // The optional sign belongs to the product and stands before the first factor, so it has to be
  // consumed before the register is read.
  if (*st.cur == '+' || *st.cur == '-') neg = *st.cur++ == '-';
  int s1, d;
  if (!reg_at(S_X0Y, s1, false)) return ENC_FAIL;
  opnd s2;
  if (!parse_operand(pos_spec{S_X0Y, EA_NONE, AB_NONE, IM_24, 0}, s2, false)) return ENC_FAIL;
  if (!reg_at(S_ACC, d, true) || !add_dest(d)) return ENC_FAIL;
  uint32_t kk = e.mn->templ & 3;
  // A number in place of the second register selects the shift form, with 1 to 23 allowed. It
  // fills the whole word, so no parallel move can follow.
  if (s2.state != ST_REG) {
    if (s2.value == 0) {
      fail("Invalid shift amount");
      return ENC_FAIL;
    }
    st.word = 0x0100C0 | kk | enc_qq(s1) << 4 | enc_d(d) << 3 | neg << 2 | s2.value << 8;
    return 0;
  }
  int q = mul_pair(s1, s2.reg);
  if (q < 0) {
    fail("Invalid register combination");
    return ENC_FAIL;
  }
  // Pair x0 and y0 is row 5, so with destination a and no minus sign the byte is 0xD0 plus the two
  // template bits.
  set_op(0x80 | uint32_t(q) << 4 | enc_d(d) << 3 | neg << 2 | kk);
  return 2;
}

int enc_tcc(enc_args& e) {
  int s, d;
  if (!src_dst(S_ALU, s, d)) return ENC_FAIL;
  st.word = e.mn->templ | jjj_of(s, false) << 4 | enc_d(d) << 3;
  // The X field is not a parallel move here but an optional pair of r registers, transferred under
  // the same instruction.
  if (!e.x->empty()) {
    if (!e.y->empty()) {
      fail("Too many fields specified for instruction");
      return ENC_FAIL;
    }
    st.cur = e.x->c_str();
    int rs, rd;
    if (!reg_at(S_RREG, rs, false) || !reg_at(S_RREG, rd, true)) return ENC_FAIL;
    st.word |= 0x10000 | enc_rrr(rs) << 8 | enc_rrr(rd);
  }
  return 0;
}

// The move instructions: the operand field is the X move, the X field the Y move.
int enc_move(enc_args& e) {
  if (!e.y->empty()) {
    fail("Too many fields specified for instruction");
    return ENC_FAIL;
  }
  if (e.operand->empty()) {
    fail("Not enough fields specified for instruction");
    return ENC_FAIL;
  }
  *e.y = *e.x;
  *e.x = *e.operand;
  // Drops the template; the word is then built by parse_moves alone.
  st.word = 0;
  return 2;
}

// movep: one side is the I/O short operand.
bool qualifies(const opnd& o) {
  if (o.space == SP_P || o.state == ST_REG) return false;
  uint32_t a = o.value;
  // Addresses 0x40 to 0x7F count as well as the top 64, because just the low six bits are stored:
  // 0x45 and 0xFFC5 both give 5.
  return (o.state == ST_IO) || (o.state == ST_EA && o.ea == ISA_EA_ABS && ((a >= 0xFFC0) || (a >= 0x40 && a <= 0x7F)));
}
bool movep_operand(opnd& o, bool last, bool source) {
  opnd probe;
  const char* at = st.cur;
  if (!parse_prefix(probe)) return false;
  st.cur = at;
  int abs = probe.space == SP_P ? AB_LONG : AB_IO_LONG;
  pos_spec ps{probe.prefix ? 0 : S_GEN, EA_ALL, abs, IM_NONE, 1u << SP_X | 1u << SP_Y | 1u << SP_P};
  // Without a prefix only a register is acceptable; with no space admitted, anything else ends in
  // an error.
  if (!probe.prefix) ps.spaces = 0;
  // A source may read an immediate through the prefix ("x:#>$12").
  if (probe.prefix && source && st.cur[2] == '#') {
    o = probe;
    // Skips the prefix and the "#"; parse_imm expects the cursor behind that sign.
    st.cur += 3;
    if (!parse_imm(IM_LONG, o)) return false;
    o.state = ST_EA;
    return end_position(last);
  }
  return parse_operand(ps, o, last);
}
int enc_movep(enc_args& e) {
  if (!e.x->empty()) {
    fail("Too many fields specified for instruction");
    return ENC_FAIL;
  }
  if (e.operand->empty()) {
    fail("Not enough fields specified for instruction");
    return ENC_FAIL;
  }
  opnd src, dst;
  if (!movep_operand(src, false, true) || !movep_operand(dst, true, false)) return ENC_FAIL;
  auto xy = [](const opnd& o) { return o.space == SP_X || o.space == SP_Y; };
  if (!xy(src) && !xy(dst)) {
    fail("Either source or destination memory space must be X or Y");
    return ENC_FAIL;
  }
  const char* err = "I/O short addressing must be used for either source or destination";
  bool sio = src.state == ST_IO, dio = dst.state == ST_IO;
  bool slong = src.state == ST_EA && src.ea == ISA_EA_ABS, dlong = dst.state == ST_EA && dst.ea == ISA_EA_ABS;
  int periph = -1;  // 0 source, 1 destination
  if (sio && dio) {
    // Both sides could be the I/O operand. The source is chosen by default; a mark on the
    // destination alone chooses the destination.
    periph = (src.marks || (!dst.marks && src.space != SP_P)) ? 0 : 1;
  } else if (sio || dio) {
    periph = sio ? 0 : 1;
  } else if (!slong && !dlong) {
    fail(err);
    return ENC_FAIL;
  } else if (slong && dlong) {
    if (src.marks && dst.marks) {
      fail(err);
      return ENC_FAIL;
    }
    // A mark on one side has kept it long, so the other side must supply the I/O address.
    if (src.marks) periph = 1;
    else if (dst.marks) periph = 0;
    else periph = qualifies(src) ? 0 : 1;
  } else {
    const opnd& l = slong ? src : dst;
    if (l.marks || l.space == SP_P) {
      fail(err);
      return ENC_FAIL;
    }
    periph = slong ? 0 : 1;
  }
  opnd& io = periph ? dst : src;
  opnd& other = periph ? src : dst;
  // The choice above went by form and marks, so the address itself still has to be tested before
  // it is cut to six bits.
  if (!qualifies(io) || io.space == SP_P) {
    fail(err);
    return ENC_FAIL;
  }
  // The value still holds the full 16-bit address, so it can go to the extension word without
  // recomputing.
  if (io.state == ST_IO && other.state == ST_IO) {  // the other side becomes long
    other.state = ST_EA;
    other.ea = ISA_EA_ABS;
  }
  if (other.state == ST_ABS6) {
    other.state = ST_EA;
    other.ea = ISA_EA_ABS;
  }
  if (other.state == ST_IMM_LONG) other.state = ST_EA;
  // Example: reading x:$FFE4 into a1 stores 0x24 in the low bits and register code 12 in bits
  // 13-8, giving 0x084C24.
  uint32_t w = 0x084000 | uint32_t(io.space == SP_Y) << 16 | uint32_t(periph == 1) << 15 | (io.value & 0x3F);
  if (other.state == ST_REG) w |= enc_d6(other.reg) << 8;
  else if (other.space == SP_P) w |= 0x40 | ea_bits(other);
  else w |= 0x80 | uint32_t(other.space == SP_Y) << 6 | ea_bits(other);
  st.word = w;
  return 0;
}

// The encoder of every class, as the class list binds them.
struct encoder_table {
  // Slots the class list does not bind stay null, and asm_encode_class reports those as an error
  // in the mnemonic table.
  asm_encoder enc[ASM_CLASS_LIMIT] = {};
};
constexpr encoder_table encoders = [] {
  encoder_table t;
#define ASM_CLASS_ENCODER(name, number, encoder) t.enc[number] = enc_##encoder;
  ASM_CLASSES(ASM_CLASS_ENCODER)
#undef ASM_CLASS_ENCODER
  return t;
}();

void asm_encode_class(const asm_mnemonic* mn, asm_fields& f) {
  asm_encoder enc = mn->cls < ASM_CLASS_LIMIT ? encoders.enc[mn->cls] : nullptr;
  if (!enc) {
    fail("Error in mnemonic table");
    return;
  }
  // A provisional count, so that failed() reports errors of this line alone; fail turns it
  // negative.
  expr_status = 1;
  st = asm_state{f.operand.c_str(), 0, mn->templ, 0, false};
  enc_args e{mn, &f.operand, &f.x, &f.y};
  int answer = enc(e);
  if (answer == ENC_FAIL || failed()) return;
  // Move class 3 leaves it to the encoder, since the same mnemonic may take moves in one form and
  // not in another, as "and" with a register or an immediate source.
  int mc = mn->move_cls == 3 ? answer : mn->move_cls;
  if (mc == 0) {
    // movep and the conditional transfers use the X field in their own way and have checked it
    // already.
    if (!f.x.empty() && mn->cls != AC_MOVEP && mn->cls != AC_TCC) {
      fail("Too many fields specified for instruction");
      return;
    }
  } else if (f.x.empty()) {
    st.word |= MV_NONE;
  } else {
    std::string* xf = &f.x;
    std::string* yf = &f.y;
    // Lets the moves be written in either order; parse_moves expects the X side first.
    if (!f.y.empty() && (has_space_text(f.x, 'y') || has_space_text(f.y, 'x'))) std::swap(xf, yf);
    move_ctx m{mn->move_cls == 1, yf};
    if (!parse_moves(*xf, m)) return;
  }
  if (failed()) return;
  asm_result.words[0] = st.word & WORD24_MASK;
  asm_result.words[1] = st.has_ext ? st.ext & WORD24_MASK : 0;
  expr_status = st.has_ext ? 2 : 1;
}

}  // namespace

void asm_line(const char* line) {
  asm_result.words[0] = asm_result.words[1] = asm_result.words[2] = 0;
  asm_result.list = nullptr;
  asm_result.list_count = 0;
  expr_status = 0;
  while (*line == ' ' || *line == '\t') ++line;
  // An empty or comment line ends here with the status still 0, which is a success without words.
  if (!*line || *line == ';') return;
  // The working copy: a blank in front, so the first word is the mnemonic.
  std::string copy = " ";
  copy += line;
  asm_fields f = asm_split_fields(copy);
  char lower[16];
  // At most 15 characters fit, leaving room for the terminator that the loop below copies as its
  // last step.
  if (f.mnemonic.size() >= sizeof lower) {
    fail("Unrecognized mnemonic");
    return;
  }
  for (size_t i = 0; i <= f.mnemonic.size(); ++i)
    lower[i] = char(std::tolower(static_cast<unsigned char>(f.mnemonic.c_str()[i])));
  const asm_mnemonic* mn = asm_find_mnemonic(lower);
  if (!mn) {
    fail("Unrecognized mnemonic");
    return;
  }
  asm_encode_class(mn, f);
}

}  // namespace DSP_NS
