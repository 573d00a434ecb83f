// The text of C values and types: the type in words, the value in the
// natural form of its type or in one of the command language's radixes
// (structures and arrays in braces, pointers with their memory block,
// character pointers with their string), and the printing of such text in
// lines of the screen width. The text is built in the shared buffer.
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/fe.h"
#include "base/session.h"
#include "cdb/cdb.h"
#include "cdb/cdb_expr.h"
#include "cdb/cdb_scope.h"
#include "model/devtype.h"

namespace DSP_NS {

// ------------------------------------------------------------ type text

const char* cdb_arith_type_name(uint32_t base) {
  // The index is the type's base code; a null entry (0 and 8 to 11) tells cdb_format_type that the
  // base is no arithmetic type, so it goes on to test enumerations and structures.
  static const char* const names[16] = {nullptr, "void", "char", "short", "int", "long", "float", "double",
                                        nullptr, nullptr, nullptr, nullptr, "unsigned char",
                                        "unsigned short", "unsigned int", "unsigned long"};
  static const char* const fixed[6] = {"frac", "unsigned frac", "long frac", "unsigned long frac", "accum",
                                       "long accum"};
  // The fixed-point test comes first because these codes index their own table by the low four
  // bits, which must stay in 0 to 5. A base of 16 or more that is not fixed gives null.
  if (cdb_is_fixed(base)) return fixed[base & 0xf];
  return base < 16 ? names[base] : nullptr;
}

// Appends to the shared buffer without resetting it, so a caller can put more text after the type,
// as cdb_print_value does.
void cdb_format_type(const cdb_value* v) {
  uint32_t t = v->type;
  int dim = 0;
  // Six two-bit derivations sit above the four low bits, outermost first in reading order. With
  // D_PTR in bits 4-5, D_FCN in bits 6-7 and base int, the text is "pointer to function returning
  // int". The first D_NONE ends the walk.
  for (int k = 0; k < 6; k++) {
    int d = int((t >> (4 + 2 * k)) & 3);
    if (d == D_NONE) break;
    if (d == D_PTR) cdb_out_append("pointer to ");
    if (d == D_FCN) cdb_out_append("function returning ");
    // Each array level uses up one entry of dims; a fifth or later level has no entry left and
    // reads as 1.
    if (d == D_ARY) cdb_out_appendf("array [%lu] of ", static_cast<unsigned long>(dim < 4 ? v->dims[dim++] : 1));
  }
  uint32_t b = cdb_base(t);
  if (const char* name = cdb_arith_type_name(b)) {
    cdb_out_append(name);
  } else if (b == T_MOE) {
    // Here the tag is the symbol of an enumeration member, not of the enumeration, so the
    // enumeration has to be looked up; a negative result means it was not found.
    int e = cdb_enum_of_member(int(v->tag));
    cdb_out_append("enum ");
    cdb_out_append(e >= 0 ? cdb_symbol_name(e) : "<type unknown>");
  } else if (b == T_ENUM) {
    cdb_out_append("enum ");
    if (!cdb_fam_is(715)) cdb_out_append(v->tag ? cdb_symbol_name(int(v->tag)) : "<type unknown>");
  } else if (b == T_STRUCT || b == T_UNION) {
    const char* kind = b == T_STRUCT ? "struct" : "union";
    if (v->tag) {
      cdb_out_append(kind);
      cdb_out_append(" ");
      cdb_out_append(cdb_symbol_name(int(v->tag)));
    } else {
      cdb_out_appendf("%s <%s type not available>", kind, b == T_STRUCT ? "structure" : "union");
    }
  } else {
    CDB_INTERNAL();
  }
}

// The result is the shared buffer's text, so copy it before anything else formats a type or value.
// A null value gives an empty text.
const char* cdb_type_text(const cdb_value* v) {
  cdb_out_reset();
  if (v) cdb_format_type(v);
  return cdb_out_text();
}

// ----------------------------------------------------------- radixes

namespace {

// A radix outside these five codes asks for the natural form of the type; radix_given makes that
// test.
enum : int { R_BIN = 0, R_DEC = 1, R_FRAC = 2, R_HEX = 3, R_UNS = 4 };

// Up to three target words, lowest first; `extra` more than one.
struct word_group {
  uint32_t w[3];
  // In effect the index of the highest word in use: 0 for one word, 1 for two, 2 for three.
  int extra;
};

// Sign-extends the low `bits` bits, which must number at least 1. The full width has its own mask
// because a shift by 64 is undefined. With 24 bits, 0xffffff gives -1 and 0x7fffff stays 8388607.
int64_t sext(uint64_t v, int bits) {
  uint64_t m = bits >= 64 ? ~0ull : (1ull << bits) - 1;
  v &= m;
  return bits < 64 && ((v >> (bits - 1)) & 1) ? int64_t(v | ~m) : int64_t(v);
}

void binary_text(const word_group& g) {
  int bits = cdb_fam.word_bits;
  // On 715 the second word is looked at whatever `extra` says, so it must be zero when the value
  // has only one; the loop below then drops it.
  int top = cdb_fam_is(715) ? 1 : g.extra;
  while (top > 0 && g.w[top] == 0) top--;
  bool first = true;
  for (int k = top; k >= 0; k--) {
    uint32_t w = g.w[k];
    int groups = bits / 4;
    for (int i = groups - 1; i >= 0; i--) {
      uint32_t nibble = (w >> (4 * i)) & 0xf;
      // Leading zero digits go in groups of four, but the last group of a word is kept, so 0
      // prints "0000" and 0x25 prints "00100101". Lower words are printed in full, since their
      // zeros count.
      if (first && nibble == 0 && i > 0) continue;
      first = false;
      char digits[5];
      for (int b = 0; b < 4; b++) digits[b] = char('0' + ((nibble >> (3 - b)) & 1));
      digits[4] = 0;
      cdb_out_append(digits);
    }
    first = false;
  }
}

// The number a two-word group stands for on the 24-bit and 32-bit families.
uint64_t pair(const word_group& g) { return uint64_t(g.w[0] & cdb_fam.data_mask) | uint64_t(g.w[1]) << cdb_fam.word_bits; }

void decimal_text(const word_group& g, bool is_signed) {
  uint32_t f = cdb_fam.family;
  int bits = cdb_fam.word_bits;
  bool two = g.extra == 1;
  if (two && (f == 709 || f == 712)) {
    // Two 24-bit words make a 48-bit number, and a negative one is printed as a minus sign and its
    // distance from 2^48. Both words 0xffffff give x = 2^48 - 1 and so "-1".
    uint64_t x = pair(g) & ((1ull << 48) - 1);
    if (is_signed && (g.w[1] & 0x800000))
      cdb_out_appendf("-%" PRIu64, uint64_t((uint64_t{1} << 48) - x));
    else
      cdb_out_appendf("%" PRIu64, x);
    return;
  }
  if (two && f == 710) {
    cdb_out_appendf("%" PRIu64, pair(g));
    return;
  }
  uint64_t x = g.w[0] & cdb_fam.data_mask;
  int width = bits;
  // Two 16-bit halves, low one first, make a 32-bit number. Halves 0xfffe and 0xffff read as -2
  // when signed and 4294967294 when not.
  if (f == 715 || (bits == 16 && two)) {
    x = (g.w[0] & 0xffff) | uint64_t(g.w[1] & 0xffff) << 16;
    width = 32;
  }
  if (is_signed)
    cdb_out_appendf("%" PRId64, sext(x, width));
  else
    cdb_out_appendf("%" PRIu64, x);
}

void hex_text(const word_group& g) {
  int digits = cdb_fam.word_bits / 4;
  int top = g.extra;
  if (cdb_fam_is(715) && top > 1) top = 1;
  while (top > 0 && g.w[top] == 0) top--;
  // Only the words below the top one are padded to full width, since their leading zeros hold
  // place value. On a 24-bit family the words 0x23 (low) and 0x1 (high) print as 0x1000023.
  cdb_out_appendf("0x%lx", static_cast<unsigned long>(g.w[top]));
  for (int k = top - 1; k >= 0; k--) cdb_out_appendf("%0*lx", digits, static_cast<unsigned long>(g.w[k] & cdb_fam.data_mask));
}

// A signed accumulator (extension, high, low) over 2^(2 * word bits - 1).
double accumulator(uint32_t ext, uint32_t high, uint32_t low) {
  int bits = cdb_fam.word_bits;
  double e = double(sext(ext, cdb_fam.ext_bits));
  // The high word counts as unsigned because the sign lies in the extension, whose unit is worth
  // 2. With 24-bit words, extension -1 and high word 0x800000 give -2 + 1 = -1.
  return e * 2.0 + double(high & cdb_fam.data_mask) / std::ldexp(1.0, bits - 1) +
         double(low & cdb_fam.data_mask) / std::ldexp(1.0, 2 * bits - 1);
}

void fraction_text(const word_group& g, uint32_t type) {
  int bits = cdb_fam.word_bits;
  double x;
  // Signed and unsigned fractions share a divisor, so the unsigned ones reach almost 2: the 16-bit
  // word 0xc000 is -0.5 as T_FRAC and 1.5 as T_UFRAC. T_ACCUM has its extension in word 1,
  // T_LACCUM in word 2. Other types are read as a signed fraction of one or two words.
  switch (type) {
    case T_FRAC: x = double(sext(g.w[0], bits)) / std::ldexp(1.0, bits - 1); break;
    case T_UFRAC: x = double(g.w[0] & cdb_fam.data_mask) / std::ldexp(1.0, bits - 1); break;
    case T_LFRAC: x = double(sext(pair(g), 2 * bits)) / std::ldexp(1.0, 2 * bits - 1); break;
    case T_ULFRAC: x = double(pair(g)) / std::ldexp(1.0, 2 * bits - 1); break;
    case T_ACCUM: x = accumulator(g.w[1], g.w[0], 0); break;
    case T_LACCUM: x = accumulator(g.w[2], g.w[1], g.w[0]); break;
    default:
      x = g.extra >= 1 ? double(sext(pair(g), 2 * bits)) / std::ldexp(1.0, 2 * bits - 1)
                       : double(sext(g.w[0], bits)) / std::ldexp(1.0, bits - 1);
      break;
  }
  cdb_out_appendf("%.15f", x);
}

void float_text(double d) {
  char text[64];
  snprintf(text, sizeof text, "%.15e", d);
  // A three-digit exponent with a leading zero loses it: e+005 reads e+05.
  size_t n = strlen(text);
  // Three bytes move, the last two digits and the closing zero. A two-digit exponent has its sign
  // in this position and is left alone, as is e+100.
  if (n >= 3 && text[n - 3] == '0') memmove(text + n - 3, text + n - 2, 3);
  cdb_out_append(text);
}

// The floating value of 710's words read as a float or double.
double float_of_words(const word_group& g) {
  // The low half of a double comes first, so word 1 supplies the sign and exponent.
  if (g.extra >= 1) return std::bit_cast<double>(uint64_t(g.w[0]) | uint64_t(g.w[1]) << 32);
  return double(std::bit_cast<float>(g.w[0]));
}

// The signedness argument counts only in the natural form. A 16-bit unsigned 0xffff prints 65535
// there, but -1 when R_DEC is asked for.
void radix_text(const word_group& g, int radix, uint32_t type, bool is_signed) {
  switch (radix) {
    case R_BIN: binary_text(g); break;
    case R_DEC: decimal_text(g, true); break;
    case R_UNS: decimal_text(g, false); break;
    case R_HEX: hex_text(g); break;
    case R_FRAC:
      if (cdb_fam_is(710) && !cdb_is_fixed(type))
        float_text(float_of_words(g));
      else
        fraction_text(g, type);
      break;
    default: decimal_text(g, is_signed); break;
  }
}

bool radix_given(int radix) { return radix >= R_BIN && radix <= R_UNS; }

// ------------------------------------------------------------ characters

void char_escape(uint32_t c, char quote) {
  static const char controls[] = "abtnvfr";
  if (c >= 32 && c < 127) {
    // Both kinds of quote are escaped in characters and strings alike; cdb_print_lines relies on
    // the backslash to tell such a quote from one that opens or closes a string.
    if (c == '"' || c == '\'' || c == '\\') cdb_out_append("\\");
    char one[2] = {char(c), 0};
    cdb_out_append(one);
  } else if (c >= 7 && c <= 13) {
    // Codes 7 to 13 map to the letters in order, so 10 picks index 3 and prints \n.
    char two[3] = {'\\', controls[c - 7], 0};
    cdb_out_append(two);
  } else {
    // Octal without padding: 0 prints \0 and 200 prints \310.
    cdb_out_appendf("\\%lo", static_cast<unsigned long>(c));
  }
  (void)quote;
}

// The characters from a char pointer's address: closed at a zero
// character or after 1024, open when a read fails.
void string_text(uint32_t space, uint32_t address, uint32_t element) {
  cdb_out_append(" \"");
  for (int n = 0;; n++) {
    if (n > 1024) break;
    cdb_value c{};
    c.type = element;
    // Each character is set up as an addressable object in memory, so cdb_fetch_value reads it
    // like a variable. One character takes one address, and the address wraps at the mask.
    c.location = L_EXT;
    c.lvalue = 1;
    c.space = space;
    c.address = (address + uint32_t(n)) & cdb_fam.addr_mask;
    for (uint32_t& d : c.dims) d = 1;
    if (!cdb_fetch_value(&c)) return;
    uint32_t ch = c.words[0] & cdb_fam.data_mask;
    if (ch == 0) break;
    char_escape(ch, '"');
  }
  cdb_out_append("\"");
}

// Structures nest through their tags; a chain deeper than this (only a
// malformed file makes one) stops the text as a failed read would.
constexpr int MAX_NESTING = 32;
// Shared by the whole recursion. Each way out of struct_text after the increment must pass the
// decrement, or later values would be cut short.
int nesting = 0;

// Declared ahead because arrays and structures format their parts through it. False means the text
// stops where it is; what was already appended remains.
bool format_value(cdb_value* v, int radix);

// The type after removing every array level.
uint32_t element_base(uint32_t t) {
  while (cdb_is_ary(t)) t = cdb_decref(t);
  return t;
}

bool is_char_to_int(uint32_t t) {
  return t == T_CHAR || t == T_UCHAR || t == T_SHORT || t == T_USHORT || t == T_INT || t == T_UINT || t == T_ENUM ||
         t == T_MOE;
}

void pointer_text(const cdb_value* v, int radix, bool function) {
  uint32_t address = v->words[0] & cdb_fam.addr_mask;
  uint32_t target = cdb_decref(v->type);
  int space;
  // For a function itself the value carries the space. A pointer has no space of its own here: one
  // to a function means program memory, any other the default data space.
  if (function) {
    space = int(v->space);
  } else if (cdb_is_fcn(target)) {
    space = SP_P;
  } else {
    space = cdb_default_space();
    uint32_t e = element_base(target);
    // An L default gives way to Y when the target, after its array levels are removed, is a
    // pointer, an enumeration or a type from char to int. A pointer to an array of int is
    // therefore shown in Y.
    if (space == SP_L && (cdb_is_ptr(e) || is_char_to_int(e) || (cdb_fam_is(710) && e == T_FLOAT))) space = SP_Y;
  }
  cdb_out_append(cdb_space_name(space, address));
  cdb_out_append(":");
  word_group g{{address, 0, 0}, 0};
  if (radix_given(radix))
    radix_text(g, radix, v->type, false);
  else
    cdb_out_appendf("0x%lx", static_cast<unsigned long>(address));
  // Only a direct pointer to char gets its string; a pointer to an array of char has another
  // target type. A failed read leaves the quote open, yet the pointer still counts as formatted.
  if (!function && (target == T_CHAR || target == T_UCHAR)) string_text(uint32_t(space), address, target);
}

bool array_text(cdb_value* v, int radix) {
  // A member array can be larger than any memory too.
  if (!cdb_aggregate_fits(v)) return false;
  uint32_t space, base;
  // Frame variables hold an offset, which is turned into a real space and address once, so that
  // each element can be treated as plain memory.
  if (v->location == L_AUTO || v->location == L_ARG) {
    cdb_frame_address(v->address, v->space, &space, &base);
  } else {
    space = v->space;
    base = v->address;
  }
  cdb_value e{};
  // An element loses the outer array level, and the dimensions move down with it: for int a[2][3],
  // dims {2, 3} becomes {3} for each of the two rows.
  e.type = cdb_decref(v->type);
  e.tag = v->tag;
  e.dims[0] = v->dims[1];
  e.dims[1] = v->dims[2];
  e.dims[2] = v->dims[3];
  e.dims[3] = 1;
  uint32_t size;
  if (!cdb_type_size(e.type, int(e.tag), e.dims, &size)) return false;
  cdb_out_append("{");
  for (uint32_t i = 0; i < v->dims[0]; i++) {
    // A long array can be stopped.
    if ((i & 63) == 63 && fe_check_interrupt()) return false;
    if (i) cdb_out_append(", ");
    // A fresh copy for each element, since format_value fetches into the value it is given.
    cdb_value x = e;
    x.location = L_EXT;
    x.lvalue = 1;
    x.space = space;
    // The offset is computed in 64 bits and masked afterwards, so the product cannot overflow 32
    // bits first.
    x.address = uint32_t(base + uint64_t(i) * size) & cdb_fam.addr_mask;
    memset(x.words, 0, sizeof x.words);
    if (!format_value(&x, radix)) return false;
  }
  cdb_out_append("}");
  return true;
}

bool struct_text(cdb_value* v, int radix) {
  uint32_t b = cdb_base(v->type);
  if (!v->tag) {
    cdb_out_appendf("{<%s contents not available>}", b == T_STRUCT ? "structure" : "union");
    // A structure without a tag counts as success, so an enclosing array or structure goes on with
    // its next part.
    return true;
  }
  if (nesting >= MAX_NESTING) return false;
  cdb_out_append("{");
  // Relies on format_value having called cdb_fetch_value first: word 0 is taken as the address of
  // the structure.
  uint32_t address = v->words[0];
  bool ok = true;
  nesting++;
  bool first = true;
  for (int m = cdb_first_member(int(v->tag)); m >= 0; m = cdb_next_member(m)) {
    cdb_value x{};
    cdb_symbol_value(&x, m);
    bool field = x.location == L_FIELD;
    // Other members hold an offset that is added to the structure's address. A bit field keeps the
    // structure's own address and passes its member symbol in the tag instead.
    x.address = (address + (field ? 0 : x.address)) & cdb_fam.addr_mask;
    if (field) x.tag = uint32_t(m);
    if (!first) cdb_out_append(", ");
    first = false;
    cdb_out_append(cdb_symbol_name(m));
    cdb_out_append("=");
    // A member array that fails is left cut short and the members after it still follow. Any other
    // failure ends the structure without its closing brace and is passed up.
    if (!format_value(&x, radix) && !cdb_is_ary(x.type)) {
      ok = false;
      break;
    }
  }
  nesting--;
  if (ok) cdb_out_append("}");
  return ok;
}

// Fetches into *v, so callers pass a copy they can lose. Arrays and functions are dealt with
// before the fetch: an array is read element by element, and a function's value is its address.
bool format_value(cdb_value* v, int radix) {
  uint32_t t = v->type;
  if (cdb_is_ary(t)) return array_text(v, radix);
  if (cdb_is_fcn(t)) {
    cdb_value f = *v;
    f.words[0] = v->address;
    pointer_text(&f, radix, true);
    return true;
  }
  if (!cdb_fetch_value(v)) return false;
  if (cdb_is_ptr(t)) {
    pointer_text(v, radix, false);
    return true;
  }
  const uint32_t* w = v->words;
  bool f710 = cdb_fam_is(710);
  switch (t) {
    case T_CHAR: case T_UCHAR:
      if (radix_given(radix)) {
        radix_text({{w[0], 0, 0}, 0}, radix, t, t == T_CHAR);
      } else {
        cdb_out_append("'");
        char_escape(w[0] & cdb_fam.data_mask, '\'');
        cdb_out_append("'");
      }
      return true;
    case T_SHORT: case T_INT: case T_USHORT: case T_UINT:
      // On 715 an int takes two words and a short one; on the other families both take one.
      radix_text({{w[0], w[1], 0}, cdb_fam_is(715) && (t == T_INT || t == T_UINT) ? 1 : 0}, radix, t,
                 t == T_SHORT || t == T_INT);
      return true;
    case T_ENUM: {
      // The member's name stands for the value only in the natural form and not on 715. A value
      // that matches no member falls back to its number.
      int m = !radix_given(radix) && !cdb_fam_is(715) ? cdb_enum_member_by_value(int(v->tag), w[0]) : -1;
      if (m >= 0)
        cdb_out_append(cdb_symbol_name(m));
      else
        radix_text({{w[0], w[1], 0}, cdb_fam_is(715) ? 1 : 0}, radix, t, true);
      return true;
    }
    case T_MOE:
      if (radix_given(radix))
        radix_text({{w[0], 0, 0}, 0}, radix, t, true);
      else
        cdb_out_appendf("%.128s", cdb_symbol_name(int(v->tag)));
      return true;
    case T_FRAC: case T_UFRAC:
      // The fixed-point types have the fraction as their natural form, so R_FRAC replaces a radix
      // that was not given.
      radix_text({{w[0], 0, 0}, 0}, radix_given(radix) ? radix : R_FRAC, t, true);
      return true;
    case T_LONG: case T_ULONG:
      // A long is a single word on 710 and two words elsewhere.
      radix_text({{w[0], w[1], 0}, f710 ? 0 : 1}, radix, t, t == T_LONG);
      return true;
    case T_LFRAC: case T_ULFRAC:
      radix_text({{w[0], w[1], 0}, 1}, radix_given(radix) ? radix : R_FRAC, t, true);
      return true;
    case T_ACCUM:
      radix_text({{w[0], w[1], 0}, 1}, radix_given(radix) ? radix : R_FRAC, t, true);
      return true;
    case T_LACCUM:
      radix_text({{w[0], w[1], w[2]}, 2}, radix_given(radix) ? radix : R_FRAC, t, true);
      return true;
    case T_FLOAT: case T_DOUBLE: {
      if (!radix_given(radix)) {
        float_text(cdb_floating_value(v));
        return true;
      }
      // The stored words as the radix formatters read them.
      word_group g{{0, 0, 0}, 1};
      // The formatters want the lowest word first. This group stores the high word first, so the
      // two are swapped.
      if (cdb_fam_dspfloat()) {
        g.w[0] = w[1];
        g.w[1] = w[0];
      } else if (f710 && t == T_DOUBLE) {
        // On 710 the bits come from the host copy of the number, not from the fetched words; a
        // double is split into halves and a float fills a single word.
        uint64_t u = std::bit_cast<uint64_t>(v->dval);
        g.w[0] = uint32_t(u);
        g.w[1] = uint32_t(u >> 32);
      } else if (f710) {
        g.w[0] = std::bit_cast<uint32_t>(v->fval);
        g.extra = 0;
      } else {
        cdb_float_to_halves(v->fval, &g.w[0], &g.w[1]);
      }
      // A floating value on 710 is already at hand in host form, so the fraction radix prints it
      // directly.
      if (radix == R_FRAC && f710)
        float_text(t == T_DOUBLE ? v->dval : double(v->fval));
      else
        radix_text(g, radix, t, true);
      return true;
    }
    case T_STRUCT: case T_UNION: return struct_text(v, radix);
    case T_VOID: return true;
    default:
      CDB_INTERNAL();
      return false;
  }
}

}  // namespace

const char* cdb_value_text(const cdb_value* value, int radix) {
  cdb_out_reset();
  if (value) {
    // Works on a copy so that the caller's value keeps its words. When a read fails, the text
    // formatted up to that point is still returned.
    cdb_value v = *value;
    format_value(&v, radix);
  }
  return cdb_out_text();
}

void cdb_print_value(int radix, const cdb_value* value) {
  if (!value) {
    CDB_INTERNAL();
    return;
  }
  cdb_value v = *value;
  cdb_out_reset();
  cdb_format_type(&v);
  cdb_out_append(": ");
  format_value(&v, radix);
  // Copied first: printing may page, and paging may evaluate nothing, but
  // the buffer is shared.
  std::string text = cdb_out_text();
  // The zero flag selects raw printing, as the text can hold characters read from the target.
  cdb_print_lines(text.c_str(), "", "", 0, 0);
}

// ------------------------------------------------------ line splitting

void cdb_print_lines(const char* text, const char* first_prefix, const char* cont_prefix, int indent, int flag) {
  if (!text) text = "";
  int width = scr_cols > 0 ? scr_cols : 80;
  // Leaves room for the closing zero in `line`.
  if (width > SES_LINE_WIDTH - 1) width = SES_LINE_WIDTH - 1;
  const char* p = text;
  bool first = true, quoted = false;
  for (;;) {
    char line[SES_LINE_WIDTH];
    int n = snprintf(line, sizeof line, "%s", first ? (first_prefix ? first_prefix : "") : (cont_prefix ? cont_prefix : ""));
    if (n < 0) n = 0;
    // snprintf returns the length it wanted, which can exceed the buffer. The limit also keeps one
    // column free for text, so a long prefix cannot stall the loop.
    if (n > width - 1) n = width - 1;
    while (!first && n < indent && n < width - 1) line[n++] = ' ';
    // Marks where the text begins after prefix and indent, so that a brace in the prefix is not
    // taken for the end of a list element.
    int start = n;
    if (!first && !quoted)
      while (*p == ' ') p++;
    // The last blank outside quotes: where the line may be cut back.
    int cut_n = -1;
    const char* cut_p = nullptr;
    while (*p && *p != '\n' && n < width) {
      char c = *p;
      if (c == '"' && !(p > text && p[-1] == '\\')) quoted = !quoted;
      line[n++] = c;
      p++;
      if (!quoted && c == ' ') {
        // The cut falls after the blank, which stays on this line, and the next line starts with
        // the word that follows.
        cut_n = n;
        cut_p = p;
      }
      // A list element that ends with "}," closes its line.
      if (!quoted && c == ',' && n - start > 1 && line[n - 2] == '}') break;
    }
    // Reached only when the line is full and text remains. At width 10, "alpha beta gamma" fills
    // up with "alpha beta", is cut back to "alpha " and continues with "beta gamma". With no blank
    // to cut at, the word is split at the width.
    if (n >= width && *p && *p != '\n') {
      if (cut_p) {
        n = cut_n;
        p = cut_p;
      }
      // The continuation counts as outside quotes.
      quoted = false;
    }
    line[n] = 0;
    if (flag)
      fe_print(line, 1);
    else
      fe_print_raw(line, 1);
    // The line break is consumed here, so one at the very end adds no empty line, while two in a
    // row print one.
    if (*p == '\n') {
      p++;
      quoted = false;
    }
    // Tested after printing, so an empty text still gives one line with the first prefix.
    if (!*p) break;
    first = false;
  }
}

}  // namespace DSP_NS
