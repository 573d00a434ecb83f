// Target word formats of C values: the two-word floating format of families
// 709 and 712, IEEE singles split into two 16-bit words, accumulator form of
// the fixed-point kinds, negation, and the conversions that casts evaluate.
#include <bit>
#include <cmath>
#include <cstring>

#include "cdb/cdb_expr.h"

namespace DSP_NS {

// ------------------------------------------------------ floating words

float cdb_halves_to_float(uint32_t low, uint32_t high) {
  return std::bit_cast<float>((low & 0xffff) | (high & 0xffff) << 16);
}

void cdb_float_to_halves(float f, uint32_t* low, uint32_t* high) {
  uint32_t u = std::bit_cast<uint32_t>(f);
  *low = u & 0xffff;
  *high = u >> 16;
}

namespace {

constexpr uint32_t M24 = 0xffffff;

// Negation of the two-word floating format (words 0 exponent, 1 mantissa).
void dspfloat_negate(uint32_t* exponent, uint32_t* mantissa) {
  uint32_t m = *mantissa & M24;
  if (m == 0) return;
  if (m == 0x800000) {
    *mantissa = 0x400000;
    *exponent = (*exponent + 1) & M24;
    return;
  }
  m = (~m + 1) & M24;
  if ((m & 0xC00000) == 0xC00000) {
    m = (m << 1) & M24;
    *exponent = (*exponent - 1) & M24;
  }
  *mantissa = m;
}

int64_t sign_extend(uint64_t v, int bits) {
  if (bits >= 64) return int64_t(v);
  uint64_t m = (uint64_t{1} << bits) - 1;
  v &= m;
  return (v >> (bits - 1)) & 1 ? int64_t(v | ~m) : int64_t(v);
}

}  // namespace

double cdb_dspfloat_to_double(const cdb_value* v) {
  uint32_t e = v->words[0] & M24, m = v->words[1] & M24;
  if (e == 0 && m == 0) return 0.0;
  bool negative = m & 0x800000;
  if (negative) dspfloat_negate(&e, &m);
  // A hidden leading one, 22 fraction bits: the IEEE fields of the value.
  double d = std::ldexp(1.0 + double(m & 0x3fffff) / double(1 << 22), int(e) - 8192);
  return negative ? -d : d;
}

void cdb_double_to_dspfloat(double d, cdb_value* v) {
  if (d == 0.0 || std::isnan(d)) {
    v->words[0] = v->words[1] = 0;
    return;
  }
  uint64_t u = std::bit_cast<uint64_t>(std::fabs(d));
  uint32_t biased = uint32_t(u >> 52) & 0x7ff;
  uint64_t fraction = u & ((uint64_t{1} << 52) - 1);
  uint32_t m = 0x400000 | uint32_t(fraction >> 30);
  if (((fraction >> 29) & 1) && ((m + 1) & 0x800000) == 0) m++;
  uint32_t e = (biased + 7169) & M24;
  if (d < 0) dspfloat_negate(&e, &m);
  v->words[0] = e;
  v->words[1] = m;
}

double cdb_floating_value(const cdb_value* v) {
  if (cdb_fam_dspfloat()) return cdb_dspfloat_to_double(v);
  if (cdb_fam_is(710) && v->type == T_DOUBLE) return v->dval;
  return double(v->fval);
}

// ------------------------------------------------------ integral value

int64_t cdb_integral_value(const cdb_value* v) {
  uint32_t t = v->type, w0 = v->words[0], w1 = v->words[1];
  int bits = cdb_fam.word_bits;
  if (cdb_is_ptr(t)) return w0 & cdb_fam.addr_mask;
  bool f715 = cdb_fam_is(715);
  switch (t) {
    case T_CHAR: case T_SHORT:
      return sign_extend(w0, bits);
    case T_INT: case T_ENUM: case T_MOE:
      return f715 ? sign_extend((w0 & 0xffff) | uint64_t(w1 & 0xffff) << 16, 32) : sign_extend(w0, bits);
    case T_UCHAR: case T_USHORT:
      return w0 & cdb_fam.data_mask;
    case T_UINT:
      return f715 ? int64_t((w0 & 0xffff) | uint64_t(w1 & 0xffff) << 16) : int64_t(w0 & cdb_fam.data_mask);
    case T_LONG:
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
    uint64_t w1 = uint64_t(~v->words[1] & (t == T_ACCUM ? cdb_fam.ext_mask : mask)) + (w0 >> bits);
    r->words[0] = uint32_t(w0) & mask;
    if (t == T_ACCUM) {
      r->words[1] = uint32_t(w1) & cdb_fam.ext_mask;
    } else {
      r->words[1] = uint32_t(w1) & mask;
      if (t == T_LACCUM)
        r->words[2] = uint32_t((~v->words[2] & cdb_fam.ext_mask) + (w1 >> bits)) & cdb_fam.ext_mask;
    }
  } else if (cdb_is_floating(t)) {
    r->fval = -v->fval;
    r->dval = -v->dval;
    if (cdb_fam_dspfloat()) {
      r->words[0] = v->words[0];
      r->words[1] = v->words[1];
      dspfloat_negate(&r->words[0], &r->words[1]);
    } else if (cdb_fam_is(710) && t == T_DOUBLE) {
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
  x = std::trunc(x);
  if (x <= double(lo)) return lo;
  if (x >= double(hi)) return hi;
  return int64_t(x);
}

// The two-word floating format of 709 and 712 to a signed or unsigned
// integer of `width` bits (24 or 48), saturating.
uint64_t dspfloat_to_integer(const cdb_value* v, int width, bool is_signed) {
  uint32_t e = v->words[0] & M24, m = v->words[1] & M24;
  bool negative = m & 0x800000;
  if (negative) dspfloat_negate(&e, &m);
  uint64_t top = uint64_t{1} << (width - 1), all = (top << 1) - 1;
  uint64_t x = m;  // the value is m times 2 to the power e - 8214
  int n = 8214 - int(e);
  bool early = false;
  if (n > 0) {
    x = n >= 64 ? 0 : x >> n;
  } else {
    for (int k = -n; k > 0; k--) {
      if (x & top) {
        early = true;
        break;
      }
      x = (x << 1) & all;
    }
  }
  if (is_signed && (x & top)) return top - 1;
  if (!is_signed && early) return all;
  if (negative && is_signed) x = (0 - x) & all;
  return x;
}

// An integer of up to 48 bits to the two-word floating format.
void integer_to_dspfloat(int64_t value, bool is_signed, cdb_value* r) {
  bool negative = is_signed && value < 0;
  uint64_t mag = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
  if (mag == 0) {
    r->words[0] = r->words[1] = 0;
    return;
  }
  uint32_t e = 8214;
  uint64_t kept = 0;
  while (mag >= (uint64_t{1} << 23)) {
    kept = mag & 1;
    mag >>= 1;
    e++;
  }
  for (bool first = true; !(mag & 0x400000); first = false) {
    mag <<= 1;
    if (first) mag |= kept;
    e--;
  }
  r->words[0] = e & M24;
  r->words[1] = uint32_t(mag) & M24;
  if (negative) dspfloat_negate(&r->words[0], &r->words[1]);
}

// Accumulator form (low, high, extension) of a value for the fixed-point casts.
struct accum {
  uint32_t low, high, ext;
};

bool to_accum(const cdb_value* v, accum* a) {
  uint32_t t = v->type, mask = cdb_fam.data_mask, em = cdb_fam.ext_mask;
  uint32_t sign = cdb_fam.sign_bit;
  if (cdb_is_integral(t) || cdb_is_ptr(t)) {
    int64_t x = cdb_integral_value(v);
    a->low = 0;
    a->high = (x & 1) ? sign : 0;
    a->ext = uint32_t(x >> 1) & em;
    return true;
  }
  if (cdb_is_floating(t)) {
    if (!cdb_fam_is(713)) return false;
    double x = cdb_floating_value(v), limit = double(em) + 1;
    if (std::isnan(x)) x = 0;
    if (x <= -limit) {
      *a = {0, 0, cdb_fam.ext_sign_bit};
    } else if (x >= limit) {
      *a = {mask, mask, cdb_fam.ext_sign_bit - 1};
    } else {
      double y = std::fabs(x) * double(sign);
      double whole = std::floor(y);
      uint64_t i = uint64_t(whole);
      uint64_t low = uint64_t((y - whole) * (double(mask) + 1));
      int bits = cdb_fam.word_bits;
      uint64_t full = (i << bits) | low;  // ext:high:low of the magnitude
      if (x < 0) full = uint64_t(0) - full;
      a->low = uint32_t(full) & mask;
      a->high = uint32_t(full >> bits) & mask;
      a->ext = uint32_t(full >> (2 * bits)) & em;
    }
    return true;
  }
  switch (t) {
    case T_FRAC: *a = {0, v->words[0], (v->words[0] & sign) ? em : 0}; return true;
    case T_UFRAC: *a = {0, v->words[0], 0}; return true;
    case T_LFRAC: *a = {v->words[0], v->words[1], (v->words[1] & sign) ? em : 0}; return true;
    case T_ULFRAC: *a = {v->words[0], v->words[1], 0}; return true;
    case T_ACCUM: *a = {0, v->words[0], v->words[1]}; return true;
    default: return false;
  }
}

}  // namespace

// Casts fail without a message where the target arithmetic has no
// conversion (fixed-point to integral or floating types).
int cdb_convert(const cdb_value* from, cdb_value* to, uint32_t type) {
  uint32_t ft = from->type, mask = cdb_fam.data_mask;
  int bits = cdb_fam.word_bits;
  bool f715 = cdb_fam_is(715), f710 = cdb_fam_is(710);
  to->words[0] = to->words[1] = to->words[2] = 0;
  if (type == T_VOID) return 1;
  if (cdb_is_ptr(type)) {
    to->words[0] = from->words[0] & cdb_fam.addr_mask;
    to->words[1] = uint32_t(cdb_default_space());
    return 1;
  }
  bool one_word = type == T_CHAR || type == T_SHORT || type == T_INT || type == T_ENUM || type == T_MOE ||
                  type == T_UCHAR || type == T_USHORT || type == T_UINT;
  bool is_signed = cdb_is_signed_int(type);
  if (one_word || cdb_is_long_kind(type)) {
    bool is_long = cdb_is_long_kind(type);
    if (cdb_is_fixed(ft)) return 0;
    if (cdb_is_floating(ft)) {
      if (cdb_fam_dspfloat()) {
        uint64_t x = dspfloat_to_integer(from, is_long ? 48 : 24, is_signed);
        to->words[0] = uint32_t(x) & M24;
        to->words[1] = is_long ? uint32_t(x >> 24) & M24 : 0;
        return 1;
      }
      // Two words of a 715 int, one elsewhere; a long is 32 bits.
      int width = is_long || (f715 && type != T_CHAR && type != T_UCHAR && type != T_SHORT &&
                              type != T_USHORT) ? 32 : bits;
      double x = cdb_floating_value(from);
      int64_t lo = is_signed ? -(int64_t{1} << (width - 1)) : 0;
      int64_t hi = is_signed ? (int64_t{1} << (width - 1)) - 1 : (int64_t{1} << width) - 1;
      uint64_t n = uint64_t(clamp_to(x, lo, hi));
      if (width == 32 && bits == 16) {
        to->words[0] = uint32_t(n) & 0xffff;
        to->words[1] = uint32_t(n >> 16) & 0xffff;
      } else {
        to->words[0] = uint32_t(n) & mask;
      }
      return 1;
    }
    to->words[0] = from->words[0] & mask;
    if (is_long) {
      if (f710) return 1;
      if (cdb_is_long_kind(ft))
        to->words[1] = from->words[1] & mask;
      else if (cdb_is_signed_int(ft) && (from->words[0] & cdb_fam.sign_bit))
        to->words[1] = mask;
    } else if (cdb_is_ptr(ft)) {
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
    if (!to_accum(from, &a)) return 0;
    switch (type) {
      case T_LFRAC: case T_ULFRAC: to->words[0] = a.low; to->words[1] = a.high; break;
      case T_ACCUM: to->words[0] = a.high; to->words[1] = a.ext; break;
      case T_FRAC: case T_UFRAC: to->words[0] = a.high; break;
      default: to->words[0] = a.low; to->words[1] = a.high; to->words[2] = a.ext; break;
    }
    return 1;
  }
  CDB_INTERNAL();
  return 0;
}

}  // namespace DSP_NS
