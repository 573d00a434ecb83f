// Target word formats of C values: the two-word floating format of families
// 709 and 712, IEEE singles split into two 16-bit words, accumulator form of
// the fixed-point kinds; negation, the conversions that casts evaluate, and
// the binary operators and comparisons in those formats.
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "cdb/cdb_expr.h"

namespace DSP_NS {

// ------------------------------------------------------ floating words

float cdb_halves_to_float(uint32_t low, uint32_t high) {
  // Stray bits above the low 16 of either word are masked off, so wider register contents may be
  // passed. Words 0x0000 (low) and 0x3F80 (high) give 0x3F800000, which is 1.0f.
  return std::bit_cast<float>((low & 0xffff) | (high & 0xffff) << 16);
}

void cdb_float_to_halves(float f, uint32_t* low, uint32_t* high) {
  uint32_t u = std::bit_cast<uint32_t>(f);
  *low = u & 0xffff;
  *high = u >> 16;
}

namespace {


// Negation of the two-word floating format (words 0 exponent, 1 mantissa).
void dspfloat_negate(uint32_t* exponent, uint32_t* mantissa) {
  // A normalized mantissa has bits 23 and 22 different: 01 for a positive number, 10 for a
  // negative one. The two special cases below restore that rule after the sign change.
  uint32_t m = *mantissa & WORD24_MASK;
  // Zero has no negative form here; both words stay as they are, the exponent included.
  if (m == 0) return;
  // 0x800000 is its own two's complement in 24 bits, so the positive result is written as half the
  // mantissa with an exponent one higher.
  if (m == 0x800000) {
    *mantissa = 0x400000;
    *exponent = (*exponent + 1) & WORD24_MASK;
    return;
  }
  m = (~m + 1) & WORD24_MASK;
  // 0x400000 negates to 0xC00000, whose top bits are equal. Shifting left gives 0x800000, and the
  // lower exponent keeps the value: 1.0 (0x2000, 0x400000) becomes -1.0 (0x1FFF, 0x800000).
  if ((m & 0xC00000) == 0xC00000) {
    m = (m << 1) & WORD24_MASK;
    *exponent = (*exponent - 1) & WORD24_MASK;
  }
  *mantissa = m;
}

// Takes the low `bits` bits of v as a two's complement number and ignores what lies above them;
// `bits` must be at least 1. With 24 bits, 0x800000 gives -8388608.
int64_t sign_extend(uint64_t v, int bits) {
  // A shift by 64 is undefined, so the full width leaves before the mask is built.
  if (bits >= 64) return int64_t(v);
  uint64_t m = (uint64_t{1} << bits) - 1;
  v &= m;
  return (v >> (bits - 1)) & 1 ? int64_t(v | ~m) : int64_t(v);
}

}  // namespace

// Works on the magnitude and puts the sign back at the end. Exponent 8192 (0x2000) stands for a
// factor of 1, so words 0x2000 and 0x400000 give 1.0, and 0x2002 and 0x500000 give 1.25 * 4 = 5.0.
double cdb_dspfloat_to_double(const cdb_value* v) {
  uint32_t e = v->words[0] & WORD24_MASK, m = v->words[1] & WORD24_MASK;
  if (e == 0 && m == 0) return 0.0;
  bool negative = m & 0x800000;
  if (negative) dspfloat_negate(&e, &m);
  // A hidden leading one, 22 fraction bits: the IEEE fields of the value.
  double d = std::ldexp(1.0 + double(m & 0x3fffff) / double(1 << 22), int(e) - 8192);
  return negative ? -d : d;
}

// Takes the IEEE fields of the magnitude apart, rebuilds them in the target format and lets
// dspfloat_negate apply the sign, so a negative result comes out normalized too.
void cdb_double_to_dspfloat(double d, cdb_value* v) {
  // NaN has no counterpart in the format and is stored as zero, like 0.0 itself.
  if (d == 0.0 || std::isnan(d)) {
    v->words[0] = v->words[1] = 0;
    return;
  }
  uint64_t u = std::bit_cast<uint64_t>(std::fabs(d));
  uint32_t biased = uint32_t(u >> 52) & 0x7ff;
  uint64_t fraction = u & ((uint64_t{1} << 52) - 1);
  // The hidden leading one of the double becomes the explicit bit 22, followed by the top 22 of
  // the 52 fraction bits.
  uint32_t m = 0x400000 | uint32_t(fraction >> 30);
  // The highest dropped bit rounds the magnitude up, except where the carry would reach bit 23,
  // the sign: 0x7FFFFF stays as it is.
  if (((fraction >> 29) & 1) && ((m + 1) & 0x800000) == 0) m++;
  // 7169 is 8192 - 1023, the difference of the two exponent biases; 1.0 has the biased exponent
  // 1023 and gets 8192.
  uint32_t e = (biased + 7169) & WORD24_MASK;
  if (d < 0) dspfloat_negate(&e, &m);
  v->words[0] = e;
  v->words[1] = m;
}

// Where a floating value lives depends on the family: in the words for the two-word format, in
// dval for a double on 710, in fval otherwise. Reading another field would give whatever was left
// there.
double cdb_floating_value(const cdb_value* v) {
  if (cdb_fam_dspfloat()) return cdb_dspfloat_to_double(v);
  if (cdb_fam_is(710) && v->type == T_DOUBLE) return v->dval;
  return double(v->fval);
}

// ------------------------------------------------------ integral value

int64_t cdb_integral_value(const cdb_value* v) {
  // The result is the C value in 64 bits, with the sign taken from the type and not from the
  // stored words. The low word comes first wherever a value spans two.
  uint32_t t = v->type, w0 = v->words[0], w1 = v->words[1];
  int bits = cdb_fam.word_bits;
  if (cdb_is_ptr(t)) return w0 & cdb_fam.addr_mask;
  bool f715 = cdb_fam_is(715);
  switch (t) {
    case T_CHAR: case T_SHORT:
      return sign_extend(w0, bits);
    case T_INT: case T_ENUM: case T_MOE:
      // On 715 an int spans two 16-bit words, so its sign is bit 15 of the second word; elsewhere
      // the first word holds it all.
      return f715 ? sign_extend((w0 & 0xffff) | uint64_t(w1 & 0xffff) << 16, 32) : sign_extend(w0, bits);
    case T_UCHAR: case T_USHORT:
      return w0 & cdb_fam.data_mask;
    case T_UINT:
      return f715 ? int64_t((w0 & 0xffff) | uint64_t(w1 & 0xffff) << 16) : int64_t(w0 & cdb_fam.data_mask);
    case T_LONG:
      // A long on 710 fits its one 32-bit word; the other families join two words, 48 bits with
      // 24-bit words.
      if (cdb_fam_is(710)) return sign_extend(w0, 32);
      return sign_extend((w0 & cdb_fam.data_mask) | uint64_t(w1 & cdb_fam.data_mask) << bits, 2 * bits);
    case T_ULONG:
      if (cdb_fam_is(710)) return w0;
      return int64_t((w0 & cdb_fam.data_mask) | uint64_t(w1 & cdb_fam.data_mask) << bits);
    default: return w0;
  }
}

// ------------------------------------------------------------ negation

int cdb_negate(const cdb_value* v, cdb_value* r) {
  // The kind comes from v->type and r->type is not set here. r has to be another record than v,
  // because its words are cleared before those of v are read.
  uint32_t t = v->type, mask = cdb_fam.data_mask;
  int bits = cdb_fam.word_bits;
  r->words[0] = r->words[1] = r->words[2] = 0;
  if (cdb_is_integral(t) && !cdb_is_long_kind(t)) {
    r->words[0] = (0u - v->words[0]) & mask;
  } else if (t == T_FRAC || t == T_UFRAC) {
    r->words[0] = (0u - v->words[0]) & mask;
  } else if (cdb_is_long_kind(t) || t == T_LFRAC || t == T_ULFRAC || t == T_ACCUM || t == T_LACCUM) {
    // Two's complement of the words, carries running upward.
    uint64_t w0 = uint64_t(~v->words[0] & mask) + 1;
    // The +1 of the two's complement carries on only if the lower word was zero. With 24-bit words
    // the long (0, 1) gives 0xFFFFFF + 1, so the low word is 0 and the carry makes the high word
    // 0xFFFFFF. An accum has its extension in word 1, hence the narrower mask.
    uint64_t w1 = uint64_t(~v->words[1] & (t == T_ACCUM ? cdb_fam.ext_mask : mask)) + (w0 >> bits);
    r->words[0] = uint32_t(w0) & mask;
    if (t == T_ACCUM) {
      r->words[1] = uint32_t(w1) & cdb_fam.ext_mask;
    } else {
      r->words[1] = uint32_t(w1) & mask;
      // A long accum has the extension as a third word, which takes the carry out of the second.
      if (t == T_LACCUM)
        r->words[2] = uint32_t((~v->words[2] & cdb_fam.ext_mask) + (w1 >> bits)) & cdb_fam.ext_mask;
    }
  } else if (cdb_is_floating(t)) {
    // Both host numbers are negated whatever the type; the families that keep the value elsewhere
    // or in fewer bits are handled after this.
    r->fval = -v->fval;
    r->dval = -v->dval;
    if (cdb_fam_dspfloat()) {
      r->words[0] = v->words[0];
      r->words[1] = v->words[1];
      dspfloat_negate(&r->words[0], &r->words[1]);
    } else if (cdb_fam_is(710) && t == T_DOUBLE) {
      // Clearing the low 21 fraction bits leaves 31 of them and the hidden one, the same cut that
      // round_710 makes for the binary operators.
      r->dval = std::bit_cast<double>(std::bit_cast<uint64_t>(r->dval) & ~uint64_t{0x1fffff});
    }
  } else {
    CDB_INTERNAL();
    return 0;
  }
  return 1;
}

// ----------------------------------------------------------- conversions

namespace {

// A host number clamped into [lo, hi]; NaN gives 0.
int64_t clamp_to(double x, int64_t lo, int64_t hi) {
  if (std::isnan(x)) return 0;
  // Truncation toward zero is what a C cast does: -1.9 gives -1.
  x = std::trunc(x);
  // The limits are tested before the cast, because converting a double outside the range of
  // int64_t is undefined. For a signed 16-bit target 40000.7 gives 32767.
  if (x <= double(lo)) return lo;
  if (x >= double(hi)) return hi;
  return int64_t(x);
}

// The two-word floating format of 709 and 712 to a signed or unsigned
// integer of `width` bits (24 or 48), saturating.
uint64_t dspfloat_to_integer(const cdb_value* v, int width, bool is_signed) {
  uint32_t e = v->words[0] & WORD24_MASK, m = v->words[1] & WORD24_MASK;
  bool negative = m & 0x800000;
  if (negative) dspfloat_negate(&e, &m);
  // `top` is the highest bit of the target width and `all` its full mask: 0x800000 and 0xFFFFFF
  // for 24 bits.
  uint64_t top = uint64_t{1} << (width - 1), all = (top << 1) - 1;
  uint64_t x = m;  // the value is m times 2 to the power e - 8214
  // For 5.0 the words are 8194 and 0x500000, so n is 20 and 0x500000 >> 20 is 5. The bits shifted
  // out are the fraction, which is dropped.
  int n = 8214 - int(e);
  bool early = false;
  if (n > 0) {
    // A host shift by 64 or more is undefined; the result would be 0 anyway.
    x = n >= 64 ? 0 : x >> n;
  } else {
    for (int k = -n; k > 0; k--) {
      // With the top bit already set, one more shift would lose it. Stopping here marks the
      // overflow and also bounds the loop for a huge exponent.
      if (x & top) {
        early = true;
        break;
      }
      x = (x << 1) & all;
    }
  }
  // The magnitude saturates; the sign comes back afterwards, so a large
  // negative value gives the negated maximum.
  if (is_signed && (x & top)) x = top - 1;
  if (!is_signed && early) return all;
  if (negative && is_signed) x = (0 - x) & all;
  return x;
}

// An integer of up to 48 bits to the two-word floating format.
void integer_to_dspfloat(int64_t value, bool is_signed, cdb_value* r) {
  bool negative = is_signed && value < 0;
  // The subtraction is done unsigned, so the most negative int64_t has a magnitude without signed
  // overflow.
  uint64_t mag = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
  if (mag == 0) {
    r->words[0] = r->words[1] = 0;
    return;
  }
  // A mantissa counts units of 2 to the power e - 8214, so with this exponent the plain integer is
  // its own mantissa. The loops then bring the leading one to bit 22.
  uint32_t e = 8214;
  uint64_t kept = 0;
  // Magnitudes of 2^23 and more lose their low bits here by truncation, while the exponent makes
  // up for the shifts.
  while (mag >= (uint64_t{1} << 23)) {
    kept = mag & 1;
    mag >>= 1;
    e++;
  }
  // Small magnitudes move up: 5 is shifted 20 places to 0x500000 and the exponent falls from 8214
  // to 8194. The zero test above is needed for this loop to end.
  for (bool first = true; !(mag & 0x400000); first = false) {
    mag <<= 1;
    if (first) mag |= kept;
    e--;
  }
  r->words[0] = e & WORD24_MASK;
  r->words[1] = uint32_t(mag) & WORD24_MASK;
  if (negative) dspfloat_negate(&r->words[0], &r->words[1]);
}

// Accumulator form (low, high, extension) of a value for the fixed-point casts.
struct accum {
  // The sign bit of `high` has the weight 1 and bit 0 of `ext` the weight 2; `low` continues the
  // fraction below `high`. `ext` carries the sign of the whole.
  uint32_t low, high, ext;
};

// A host number as an accumulator, saturating at the accumulator's range.
accum accum_of_double(double x) {
  uint32_t mask = cdb_fam.data_mask, em = cdb_fam.ext_mask;
  // As bit 0 of the extension weighs 2, an 8-bit extension covers -256 up to just below 256, and
  // the limit is the extension mask plus 1.
  double limit = double(em) + 1;
  if (std::isnan(x)) x = 0;
  // The two returns are the most negative and the largest accumulator. They also keep the scaled
  // number below small enough for its cast to uint64_t.
  if (x <= -limit) return {0, 0, cdb_fam.ext_sign_bit};
  if (x >= limit) return {mask, mask, cdb_fam.ext_sign_bit - 1};
  int bits = cdb_fam.word_bits;
  // Scaling by the sign bit makes the whole part the number ext:high, and what is left over gives
  // the low word. With 24-bit words 0.5 becomes 0x400000 in `high` and 0 in the rest.
  double y = std::fabs(x) * double(cdb_fam.sign_bit);
  double whole = std::floor(y);
  // ext:high:low of the magnitude; 96 bits on the 32-bit family.
  unsigned __int128 full = (static_cast<unsigned __int128>(uint64_t(whole)) << bits) |
                           uint64_t((y - whole) * (double(mask) + 1));
  // The negation runs over the joined number, so borrows pass through the three pieces before they
  // are cut apart.
  if (x < 0) full = 0 - full;
  return {uint32_t(full) & mask, uint32_t(full >> bits) & mask, uint32_t(full >> (2 * bits)) & em};
}

// Puts the pieces of each kind at their accumulator places, so that keep_accum can take any
// fixed-point kind out again. False means that there is no conversion, and the caller reports it.
bool to_accum(const cdb_value* v, accum* a) {
  uint32_t t = v->type, em = cdb_fam.ext_mask;
  uint32_t sign = cdb_fam.sign_bit;
  if (cdb_is_integral(t) || cdb_is_ptr(t)) {
    int64_t x = cdb_integral_value(v);
    a->low = 0;
    // The units bit of an integer falls on the sign bit of `high` and the rest into the extension:
    // 3 gives ext 1 and the sign bit set, 2 + 1. Higher bits than the extension can hold are cut
    // off.
    a->high = (x & 1) ? sign : 0;
    a->ext = uint32_t(x >> 1) & em;
    return true;
  }
  if (cdb_is_floating(t)) {
    if (!cdb_fam_is(713)) return false;
    *a = accum_of_double(cdb_floating_value(v));
    return true;
  }
  switch (t) {
    // The signed fractions fill the extension with their sign, the unsigned ones with zero;
    // otherwise a negative fraction would turn into a positive accumulator.
    case T_FRAC: *a = {0, v->words[0], (v->words[0] & sign) ? em : 0}; return true;
    case T_UFRAC: *a = {0, v->words[0], 0}; return true;
    case T_LFRAC: *a = {v->words[0], v->words[1], (v->words[1] & sign) ? em : 0}; return true;
    case T_ULFRAC: *a = {v->words[0], v->words[1], 0}; return true;
    case T_ACCUM: *a = {0, v->words[0], v->words[1]}; return true;
    default: return false;
  }
}

// The words of a fixed-point kind taken from an accumulator.
void keep_accum(const accum& a, uint32_t type, cdb_value* to) {
  // The pieces a kind has no room for are dropped without rounding or saturation, so an
  // accumulator of 1.0 kept as a signed fraction reads back as -1.0.
  to->words[0] = to->words[1] = to->words[2] = 0;
  switch (type) {
    case T_LFRAC: case T_ULFRAC: to->words[0] = a.low; to->words[1] = a.high; break;
    case T_ACCUM: to->words[0] = a.high; to->words[1] = a.ext; break;
    case T_FRAC: case T_UFRAC: to->words[0] = a.high; break;
    default: to->words[0] = a.low; to->words[1] = a.high; to->words[2] = a.ext; break;
  }
}

}  // namespace

namespace {

// A cast the target arithmetic has no conversion for (fixed-point to
// integral types, floating to fixed-point outside the 713 family, long accum
// to the other fixed-point types) is a C error: a cast that gave nothing
// must not pass for a result.
int no_conversion(uint32_t from, uint32_t to) {
  // A type without an arithmetic name gives null here and is shown as "enum".
  const char* f = cdb_arith_type_name(cdb_base(from));
  const char* t = cdb_arith_type_name(cdb_base(to));
  cdb_errorf("cannot cast from %s to %s", f ? f : "enum", t ? t : "enum");
  return 0;
}

}  // namespace

// Converts the value of `from` to `type` and writes words, fval or dval of `to`. It does not set
// to->type. Returns 1, or 0 after an error.
int cdb_convert(const cdb_value* from, cdb_value* to, uint32_t type) {
  uint32_t ft = from->type, mask = cdb_fam.data_mask;
  int bits = cdb_fam.word_bits;
  bool f715 = cdb_fam_is(715), f710 = cdb_fam_is(710);
  // Words not written later must read as zero, for instance the upper word of an unsigned long. As
  // this happens before `from` is read, the two must be different records.
  to->words[0] = to->words[1] = to->words[2] = 0;
  if (type == T_VOID) return 1;
  if (cdb_is_ptr(type)) {
    // A pointer takes the first word of any source, without a check of its type, and gets the
    // default memory space in word 1.
    to->words[0] = from->words[0] & cdb_fam.addr_mask;
    to->words[1] = uint32_t(cdb_default_space());
    return 1;
  }
  bool one_word = type == T_CHAR || type == T_SHORT || type == T_INT || type == T_ENUM || type == T_MOE ||
                  type == T_UCHAR || type == T_USHORT || type == T_UINT;
  bool is_signed = cdb_is_signed_int(type);
  if (one_word || cdb_is_long_kind(type)) {
    bool is_long = cdb_is_long_kind(type);
    if (cdb_is_fixed(ft)) return no_conversion(ft, type);
    if (cdb_is_floating(ft)) {
      if (cdb_fam_dspfloat()) {
        uint64_t x = dspfloat_to_integer(from, is_long ? 48 : 24, is_signed);
        to->words[0] = uint32_t(x) & WORD24_MASK;
        to->words[1] = is_long ? uint32_t(x >> 24) & WORD24_MASK : 0;
        return 1;
      }
      // Two words of a 715 int, one elsewhere; a long is 32 bits.
      int width = is_long || (f715 && type != T_CHAR && type != T_UCHAR && type != T_SHORT &&
                              type != T_USHORT) ? 32 : bits;
      double x = cdb_floating_value(from);
      // The limits follow the width and the sign of the target, and clamp_to saturates at them; a
      // negative number cast to an unsigned type gives 0.
      int64_t lo = is_signed ? -(int64_t{1} << (width - 1)) : 0;
      int64_t hi = is_signed ? (int64_t{1} << (width - 1)) - 1 : (int64_t{1} << width) - 1;
      uint64_t n = uint64_t(clamp_to(x, lo, hi));
      // A 32-bit result on 16-bit words is split with the low word first: 70000 (0x11170) becomes
      // 0x1170 and 1.
      if (width == 32 && bits == 16) {
        to->words[0] = uint32_t(n) & 0xffff;
        to->words[1] = uint32_t(n >> 16) & 0xffff;
      } else {
        to->words[0] = uint32_t(n) & mask;
      }
      return 1;
    }
    to->words[0] = from->words[0] & mask;
    // A long made from a long copies the upper word; one made from a negative signed value fills
    // it with ones. Other sources keep the zero set at the start.
    if (is_long) {
      if (f710) return 1;
      if (cdb_is_long_kind(ft))
        to->words[1] = from->words[1] & mask;
      else if (cdb_is_signed_int(ft) && (from->words[0] & cdb_fam.sign_bit))
        to->words[1] = mask;
    } else if (cdb_is_ptr(ft)) {
      // Word 1 of a pointer is its memory space, which is carried along into the integer.
      to->words[1] = from->words[1];
    } else if (f715) {
      to->words[1] = from->words[1] & mask;
    }
    return 1;
  }
  if (cdb_is_floating(type)) {
    if (cdb_is_fixed(ft)) {
      CDB_INTERNAL();
      return 0;
    }
    if (cdb_is_floating(ft)) {
      to->words[0] = from->words[0];
      to->words[1] = from->words[1];
      to->fval = from->fval;
      to->dval = from->dval;
      // On 710 float and double live in different fields, so a change of type needs a real
      // conversion. A finite double beyond the largest float becomes an infinity of the same sign,
      // explicitly, because the host conversion of such a value is not defined.
      if (f710 && ft != type) {
        if (type == T_FLOAT)
          to->fval = float(std::isfinite(from->dval) && std::fabs(from->dval) > 3.4028234663852886e38
                               ? std::copysign(INFINITY, from->dval) : from->dval);
        else
          to->dval = double(from->fval);
      }
      return 1;
    }
    bool from_signed = cdb_is_signed_int(ft);
    int64_t x = cdb_integral_value(from);
    if (cdb_fam_dspfloat()) {
      integer_to_dspfloat(x, from_signed, to);
    } else {
      // An unsigned source goes through uint64_t so that its top bit counts as magnitude.
      double d = from_signed ? double(x) : double(uint64_t(x));
      if (f710 && type == T_DOUBLE)
        to->dval = d;
      else
        to->fval = float(d);
    }
    return 1;
  }
  if (cdb_is_fixed(type)) {
    accum a;
    // The cast goes through the accumulator form, so one pair of helpers serves the combinations
    // of source and target kind.
    if (!to_accum(from, &a)) return no_conversion(ft, type);
    keep_accum(a, type, to);
    return 1;
  }
  CDB_INTERNAL();
  return 0;
}

// ------------------------------------------------------ binary operators

namespace {

using u128 = unsigned __int128;
using i128 = __int128;

// A shift by 64 would be undefined, hence the separate answer for the full width.
uint64_t low_bits(int n) { return n >= 64 ? ~0ull : (1ull << n) - 1; }

// Bits of an integral type's value: two words for the long kinds (one on
// 710), two 16-bit words for the int kinds of 715, else one word.
int int_width(uint32_t t) {
  int bits = cdb_fam.word_bits;
  if (cdb_is_long_kind(t)) return cdb_fam_is(710) ? 32 : 2 * bits;
  if (cdb_fam_is(715) && (t == T_INT || t == T_UINT || t == T_ENUM || t == T_MOE)) return 32;
  return bits;
}

// An integral number into the words of its type, masked to its width.
void set_integral(cdb_value* r, uint32_t t, uint64_t x) {
  int width = int_width(t), bits = cdb_fam.word_bits;
  // Cutting to the width gives C's wraparound. On 715 the int 0x12345 is stored as 0x2345 and 1.
  x &= low_bits(width);
  r->words[0] = uint32_t(x & low_bits(bits));
  r->words[1] = width > bits ? uint32_t(x >> bits) : 0;
  r->words[2] = 0;
}

// Returns 0 so that an operator can report the error and fail in one statement.
int divide_by_zero(const char* text) {
  cdb_error(text);
  return 0;
}

// Integer division and remainder work on 64-bit host numbers of at most 48
// significant bits, so no quotient of a target width can trap the host.
int integral_binary(int32_t token, const cdb_value* a, const cdb_value* b, cdb_value* r) {
  // The result type is an input: the caller sets r->type before the call, and it decides the width
  // and whether division and right shift are signed.
  uint32_t t = r->type;
  int width = int_width(t);
  bool is_signed = cdb_is_signed_int(t);
  int64_t x = cdb_integral_value(a), y = cdb_integral_value(b);
  // The masked copies serve the operators whose low bits do not depend on the sign, as well as
  // unsigned division and shifts; x and y keep the sign for the signed ones.
  uint64_t ux = uint64_t(x) & low_bits(width), uy = uint64_t(y) & low_bits(width);
  uint64_t out = 0;
  switch (token) {
    case '+': out = ux + uy; break;
    case '-': out = ux - uy; break;
    case '*': out = ux * uy; break;
    case '/':
      if (uy == 0) return divide_by_zero("attempt to divide by 0");
      // Host division truncates toward zero, so -7 / 2 is -3, and the remainder below is -1.
      out = is_signed ? uint64_t(x / y) : ux / uy;
      break;
    case '%':
      if (uy == 0)
        return divide_by_zero(cdb_fam_dspfloat() && cdb_is_long_kind(t) ? "attempt to divide by 0"
                                                                         : "attempt to perform modulus by 0");
      out = is_signed ? uint64_t(x % y) : ux % uy;
      break;
    case '&': out = ux & uy; break;
    case '^': out = ux ^ uy; break;
    case '|': out = ux | uy; break;
    case TK_SHL: case TK_SHR: {
      // A count outside the width (a negative one included) shifts every
      // bit out.
      uint64_t count = uint64_t(y) & low_bits(int_width(b->type));
      bool negative = is_signed && x < 0;
      // A host shift by 64 or more is undefined, so these counts are answered directly: ones for a
      // negative number shifted right, zeros otherwise.
      if (count >= uint64_t(width))
        out = token == TK_SHR && negative ? ~0ull : 0;
      else if (token == TK_SHL)
        out = ux << count;
      else
        out = is_signed ? uint64_t(x >> count) : ux >> count;
      break;
    }
    default:
      CDB_INTERNAL();
      return 0;
  }
  set_integral(r, t, out);
  return 1;
}

// Element size of what a pointer points to; 0 after an error.
int element_size(const cdb_value* p, uint32_t* size) {
  return cdb_type_size(cdb_decref(p->type), int(p->tag), p->dims, size);
}

// Handles two pointers, whose difference is counted in elements, and a pointer with an integer on
// either side. Element sizes come from the pointer's type, tag and dimensions.
int pointer_binary(int32_t token, const cdb_value* a, const cdb_value* b, cdb_value* r) {
  uint32_t mask = cdb_fam.addr_mask, size;
  if (cdb_is_ptr(a->type) && cdb_is_ptr(b->type)) {
    if (!element_size(a, &size)) return 0;
    // A zero size would divide by zero below.
    if (size == 0) {
      CDB_INTERNAL();
      return 0;
    }
    // Both addresses are widened to signed numbers first, so a lower address minus a higher one
    // comes out negative. The element size of `a` counts for both.
    int64_t diff = int64_t(a->words[0] & mask) - int64_t(b->words[0] & mask);
    set_integral(r, r->type, uint64_t(diff / int64_t(size)));
    return 1;
  }
  // C allows i + p as well as p + i, so the pointer is looked for on both sides.
  const cdb_value* p = cdb_is_ptr(a->type) ? a : b;
  const cdb_value* i = p == a ? b : a;
  if (!element_size(p, &size)) return 0;
  int64_t index = cdb_integral_value(i);
  if (token == '-') index = -index;
  // The unsigned arithmetic wraps and the mask brings the sum back into the address range: address
  // 0x100 with index -2 and size 2 gives 0xFC. The memory space in word 1 is kept.
  r->words[0] = uint32_t(uint64_t(p->words[0]) + uint64_t(index) * size) & mask;
  r->words[1] = p->words[1];
  r->words[2] = 0;
  return 1;
}

// A fixed-point value's storage as one number of its lowest word's units
// (the extension on top); signed by kind.
i128 fixed_number(const cdb_value* v) {
  int bits = cdb_fam.word_bits, eb = cdb_fam.ext_bits;
  uint32_t m = cdb_fam.data_mask;
  u128 w0 = v->words[0] & m, w1 = v->words[1] & m;
  switch (v->type) {
    case T_FRAC: return sign_extend(w0, bits);
    case T_UFRAC: return i128(w0);
    case T_LFRAC: return sign_extend(uint64_t(w1 << bits | w0), 2 * bits);
    case T_ULFRAC: return i128(w1 << bits | w0);
    // Multiplying by a power of two places the signed extension above the data words without
    // shifting a negative number.
    case T_ACCUM: return i128(sign_extend(v->words[1], eb)) * (i128(1) << bits) + i128(w0);
    default: return i128(sign_extend(v->words[2], eb)) * (i128(1) << (2 * bits)) + i128(w1 << bits | w0);
  }
}

// Inverse of fixed_number for the kind t. Bits beyond the storage are cut off, so sums wrap and do
// not saturate.
void set_fixed(cdb_value* r, uint32_t t, i128 n) {
  int bits = cdb_fam.word_bits;
  uint32_t m = cdb_fam.data_mask, em = cdb_fam.ext_mask;
  u128 u = u128(n);
  r->words[0] = uint32_t(u) & m;
  r->words[1] = r->words[2] = 0;
  if (t == T_ACCUM) r->words[1] = uint32_t(u >> bits) & em;
  if (t == T_LFRAC || t == T_ULFRAC || t == T_LACCUM) r->words[1] = uint32_t(u >> bits) & m;
  if (t == T_LACCUM) r->words[2] = uint32_t(u >> (2 * bits)) & em;
}

// The value a fixed-point record stands for: its accumulator over
// 2^(2 * word bits - 1).
double fixed_value(const cdb_value* v) {
  int bits = cdb_fam.word_bits;
  bool one_word_unit = v->type == T_FRAC || v->type == T_UFRAC || v->type == T_ACCUM;
  // The divisor matches the unit that fixed_number counts in. With 24-bit words the fraction
  // 0x400000 is 0x400000 / 2^23 = 0.5.
  return double(fixed_number(v)) / std::ldexp(1.0, one_word_unit ? bits - 1 : 2 * bits - 1);
}

// Sums are exact integer sums of storage units, which holds only when both operands and the result
// have the same unit. Products and quotients go through host doubles and so depend on their
// precision.
int fixed_binary(int32_t token, const cdb_value* a, const cdb_value* b, cdb_value* r) {
  uint32_t t = r->type;
  switch (token) {
    case '+': set_fixed(r, t, fixed_number(a) + fixed_number(b)); return 1;
    case '-': set_fixed(r, t, fixed_number(a) - fixed_number(b)); return 1;
    case '*': case '/': {
      double x = fixed_value(a), y = fixed_value(b);
      if (token == '/' && y == 0.0) return divide_by_zero("attempt to divide by 0");
      // accum_of_double saturates at the accumulator's range first; keep_accum then cuts the
      // result to the kind without a further limit.
      keep_accum(accum_of_double(token == '*' ? x * y : x / y), t, r);
      return 1;
    }
    default:
      CDB_INTERNAL();
      return 0;
  }
}

// The two-word floating format: exponent e, 24-bit mantissa m.
struct dspfloat {
  uint32_t e, m;
};

// Adds by aligning the smaller operand to the larger exponent, then normalizes. For 1.0 + 1.0 the
// mantissas sum to 0x800000, which the carry step turns into 0x400000 with exponent 8193, that is
// 2.0.
dspfloat dspfloat_sum(dspfloat a, dspfloat b) {
  // Each mantissa over two words (the upper one its sign); a negative one
  // first loses a place so that two of them cannot overflow.
  auto widen = [](dspfloat f, int64_t* v) {
    int64_t x = sign_extend(f.m & WORD24_MASK, 24);
    int32_t e = int32_t(f.e & WORD24_MASK);
    if (x < 0) {
      x >>= 1;
      e++;
    }
    *v = x;
    return e;
  };
  int64_t v1, v2;
  int32_t e1 = widen(a, &v1), e2 = widen(b, &v2);
  int32_t d = e1 - e2, e;
  // At a distance of 24 places or more the smaller operand has no bits left to add, so the larger
  // is returned unchanged. The test also keeps the shifts below short.
  if (d >= 24) return a;
  if (d < -23) return b;
  if (d > 0) {
    v2 >>= d;
    e = e1;
  } else {
    v1 >>= -d;
    e = e2;
  }
  int64_t sum = v1 + v2;
  uint32_t low = uint32_t(sum) & WORD24_MASK, high = uint32_t(sum >> 24) & WORD24_MASK;
  if (low == 0) return {0, 0};
  uint32_t kept = 0;
  // A positive sum that reached bit 23 would read as negative; a zero upper word tells it from a
  // truly negative one.
  if (high == 0 && (low & 0x800000)) {
    kept = low & 1;
    low >>= 1;
    e++;
  }
  // Shifts until bits 23 and 22 differ, the normalized form for both signs. A zero would never get
  // there, which is why it left above.
  for (bool first = true; ((low >> 23) & 1) == ((low >> 22) & 1); first = false) {
    low = ((low << 1) | (first ? kept : 0)) & WORD24_MASK;
    e--;
  }
  return {uint32_t(e) & WORD24_MASK, low};
}

// Multiplies magnitudes and restores the sign last. For 1.5 * 1.5 both factors are 0xC00000 after
// the shift; the top of the product is 0x900000, giving the mantissa 0x480000 with exponent 8193,
// that is 2.25.
dspfloat dspfloat_product(dspfloat a, dspfloat b) {
  bool negative = false;
  for (dspfloat* f : {&a, &b})
    if (f->m & 0x800000) {
      dspfloat_negate(&f->e, &f->m);
      negative = !negative;
    }
  uint64_t p = uint64_t((a.m << 1) & WORD24_MASK) * uint64_t((b.m << 1) & WORD24_MASK);
  // The normalizing loop below needs a set bit to end.
  if (p == 0) return {0, 0};
  int32_t e = int32_t(a.e & WORD24_MASK) + int32_t(b.e & WORD24_MASK) - 8191;
  // Two normalized factors have their product's leading one at bit 47 or 46, so one shift is
  // enough for them.
  while (!(p & (uint64_t{1} << 47))) {
    p <<= 1;
    e--;
  }
  uint32_t high = uint32_t(p >> 24) & WORD24_MASK;
  // The lowest bit of `high` is the first one below the result's mantissa, and a set one rounds
  // up. If the carry runs out of 24 bits, the halved number goes with a higher exponent.
  if (high & 1) {
    high++;
    if (high & 0x1000000) {
      high >>= 1;
      e++;
    }
  }
  dspfloat r{uint32_t(e) & WORD24_MASK, high >> 1};
  if (negative) dspfloat_negate(&r.e, &r.m);
  return r;
}

// 710's doubles keep 32 bits of mantissa: the low 21 bits are dropped.
double round_710(double d) { return std::bit_cast<double>(std::bit_cast<uint64_t>(d) & ~uint64_t{0x1fffff}); }

int floating_binary(int32_t token, const cdb_value* a, const cdb_value* b, cdb_value* r) {
  if (cdb_fam_dspfloat()) {
    dspfloat x{a->words[0], a->words[1]}, y{b->words[0], b->words[1]}, z;
    switch (token) {
      case '+': z = dspfloat_sum(x, y); break;
      case '-':
        // y is a copy, so the operand b keeps its sign.
        dspfloat_negate(&y.e, &y.m);
        z = dspfloat_sum(x, y);
        break;
      case '*': z = dspfloat_product(x, y); break;
      case '/': {
        // Division goes through host doubles, and cdb_double_to_dspfloat rounds the quotient and
        // writes r itself.
        double q = cdb_dspfloat_to_double(b);
        if (q == 0.0) return divide_by_zero("attempt to divide by 0.0");
        cdb_double_to_dspfloat(cdb_dspfloat_to_double(a) / q, r);
        return 1;
      }
      default:
        CDB_INTERNAL();
        return 0;
    }
    r->words[0] = z.e;
    r->words[1] = z.m;
    return 1;
  }
  bool wide = cdb_fam_is(710) && r->type == T_DOUBLE;
  // On 710 the doubles are cut to the target's precision on the way in as well as on the way out,
  // so excess host bits cannot affect the result. Singles are computed in double and narrowed at
  // the end.
  double x = wide ? round_710(a->dval) : double(a->fval), y = wide ? round_710(b->dval) : double(b->fval), z;
  switch (token) {
    case '+': z = x + y; break;
    case '-': z = x - y; break;
    case '*': z = x * y; break;
    case '/':
      if (y == 0.0) return divide_by_zero("attempt to divide by 0.0");
      z = x / y;
      break;
    default:
      CDB_INTERNAL();
      return 0;
  }
  if (wide)
    r->dval = round_710(z);
  else
    r->fval = float(z);
  return 1;
}

// Compares without leaving the format. It relies on normalized mantissas, since only then does the
// larger exponent mean the larger magnitude; zero, with exponent 0, sorts below the positive
// numbers.
bool dspfloat_less(dspfloat a, dspfloat b) {
  bool na = a.m & 0x800000, nb = b.m & 0x800000;
  if (na != nb) return na;
  if (na) {
    // Both negative: the larger magnitude is the smaller value.
    dspfloat_negate(&a.e, &a.m);
    dspfloat_negate(&b.e, &b.m);
    std::swap(a, b);
  }
  uint32_t ea = a.e & WORD24_MASK, eb = b.e & WORD24_MASK;
  return ea < eb || (ea == eb && (a.m & WORD24_MASK) < (b.m & WORD24_MASK));
}

}  // namespace

int cdb_arith_binary(int32_t token, const cdb_value* a, const cdb_value* b, cdb_value* r) {
  uint32_t t = r->type;
  // Pointers come first because the difference of two pointers has an integral result type and
  // would otherwise go to integral_binary.
  if ((token == '+' || token == '-') && (cdb_is_ptr(a->type) || cdb_is_ptr(b->type)))
    return pointer_binary(token, a, b, r);
  if (cdb_is_integral(t)) return integral_binary(token, a, b, r);
  if (cdb_is_fixed(t)) return fixed_binary(token, a, b, r);
  if (cdb_is_floating(t)) return floating_binary(token, a, b, r);
  CDB_INTERNAL();
  return 0;
}

// Returns 1 or 0 for the outcome and -1 for a failure, so callers must not take a nonzero answer
// for true. The type of `a` alone selects the comparison, so both operands must already have one
// common type.
int cdb_compare_values(int32_t token, const cdb_value* a, const cdb_value* b) {
  uint32_t t = a->type;
  bool less, greater, equal;
  if (cdb_is_ptr(t) || cdb_is_integral(t)) {
    int64_t x = cdb_is_ptr(t) ? int64_t(a->words[0] & cdb_fam.addr_mask) : cdb_integral_value(a);
    int64_t y = cdb_is_ptr(t) ? int64_t(b->words[0] & cdb_fam.addr_mask) : cdb_integral_value(b);
    less = x < y, greater = x > y, equal = x == y;
  } else if (cdb_is_fixed(t)) {
    // The raw storage numbers are compared, which is exact as long as both values have the same
    // kind.
    i128 x = fixed_number(a), y = fixed_number(b);
    less = x < y, greater = x > y, equal = x == y;
  } else if (cdb_is_floating(t) && cdb_fam_dspfloat()) {
    dspfloat x{a->words[0], a->words[1]}, y{b->words[0], b->words[1]};
    less = dspfloat_less(x, y), greater = dspfloat_less(y, x);
    equal = (x.e & WORD24_MASK) == (y.e & WORD24_MASK) &&
            (x.m & WORD24_MASK) == (y.m & WORD24_MASK);
  } else if (cdb_is_floating(t)) {
    bool wide = cdb_fam_is(710) && t == T_DOUBLE;
    double x = wide ? round_710(a->dval) : double(a->fval), y = wide ? round_710(b->dval) : double(b->fval);
    // With a NaN these three are false, so TK_NE holds and the other comparisons fail, as C
    // requires.
    less = x < y, greater = x > y, equal = x == y;
  } else {
    CDB_INTERNAL();
    return -1;
  }
  switch (token) {
    case '<': return less;
    case '>': return greater;
    case TK_LE: return less || equal;
    case TK_GE: return greater || equal;
    case TK_EQ: return equal;
    case TK_NE: return !equal;
    default:
      CDB_INTERNAL();
      return -1;
  }
}

// Steps a value for increment and decrement by building a unit operand of its type and using the
// common operators.
int cdb_step_value(const cdb_value* v, int down, cdb_value* r) {
  cdb_value unit{};
  // A pointer is stepped by the integer 1, which pointer_binary scales by the element size.
  unit.type = cdb_is_ptr(v->type) ? uint32_t(T_INT) : v->type;
  if (cdb_is_floating(unit.type)) {
    if (cdb_fam_dspfloat()) {
      // These words are 1.0 in the two-word format: exponent 8192 and mantissa 0x400000.
      unit.words[0] = 0x2000;
      unit.words[1] = 0x400000;
    }
    unit.fval = 1.0f;
    unit.dval = 1.0;
  } else {
    unit.words[0] = 1;
  }
  // The type must be in r before the call, because cdb_arith_binary chooses the operation by it.
  r->type = v->type;
  r->tag = v->tag;
  std::memcpy(r->dims, v->dims, sizeof r->dims);
  return cdb_arith_binary(down ? '-' : '+', v, &unit, r);
}

}  // namespace DSP_NS
