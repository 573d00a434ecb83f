// Register value texts, floating text, the disassembly line of one location
// and the register walk.
#include "core/fmt.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "cdb/cdb.h"
#include "core/arith.h"
#include "core/expr.h"
#include "base/fe.h"
#include "model/device.h"
#include "isa/dis.h"
#include "model/regs.h"
#include "base/text.h"
#include "base/dsp_value.h"

namespace DSP_NS {

namespace {


// Turns the words read from a device into display text and steps through its register rows.
// fmt_register_value reads one row and passes its words, low word first, to value_text, which
// picks a layout from the row's format bits and the core flags. fmt_disasm_line reads four words
// at an address, gives them to the model's disassembler with the mode registers and a register
// snapshot, and joins the pieces on one line. Both work on the current device and report a failed
// read before returning 0 or -1.
int format_words(uint32_t format) {
  switch (format & VF_WORDS_MASK) {
    case 2: return 2;
    case 4: return 3;
    default: return 1;
  }
}

// Cuts v to width bits, then flips the sign bit and subtracts it again, which fills the upper bits
// with the sign. For width 16, 0xfffe becomes 0x7ffe, and less 0x8000 gives -2. The width must be
// at least 1; from 32 up the word is taken as it is, since the mask shift would not fit.
long sign_extend(uint32_t v, int width) {
  if (width >= 32) return long(int32_t(v));
  uint32_t sign = 1u << (width - 1);
  v &= (sign << 1) - 1;
  return long(int32_t((v ^ sign) - sign));
}

typedef unsigned long ul;

// The words of a value of the given format in a display radix.
void value_text(uint32_t cf, uint32_t format, const uint32_t* w, int radix, char* text,
                size_t size) {
  int n = format_words(format);
  bool w16 = cf & CF_W16, w24 = cf & CF_W24, fc = cf & CF_FLOAT;
  // Decides the 32-bit layout of a one-word value only after the format's own narrower bits have
  // been tested below, so on a CF_FLOAT core a VF_W16 row still gets the 16-bit layout.
  bool wide32 = fc || ((format & VF_W32) && !(format & VFMT_ONE_WORD32));
  if (radix == RADIX_DEC || radix == RADIX_UNS) {
    bool sgn = radix == RADIX_DEC;
    if (n == 1) {
      const char* f;
      if (format & (VF_W8 | VF_W4))
        f = sgn ? "%03ld" : "%03lu";
      else if (format & VF_W16)
        f = sgn ? "%05ld" : "%05lu";
      else if (wide32)
        f = sgn ? "%011ld" : "%011lu";
      else if (w16)
        f = sgn ? "%05ld" : "%05lu";
      else
        f = sgn ? "%06ld" : "%06lu";
      // The zero padding counts the minus sign: -2 in a 16-bit row prints as "-0002", while 2
      // prints as "00002".
      if (sgn)
        snprintf(text, size, f, sign_extend(w[0], vf_width_bits(format)));
      else
        snprintf(text, size, f, ul(w[0]));
      return;
    }
    uint32_t out[2];
    // Longer values are split into two decimal halves, out[0] holding the low nine digits. It must
    // be padded to nine or inner zeros would be lost: out[1] = 1 and out[0] = 5 print as
    // 000001000000005.
    if (n == 2) {
      expr_split_decimal2(cf, w, out, format);
      snprintf(text, size, "%06lu%09lu", ul(out[1]), ul(out[0]));
    } else {
      expr_split_decimal3(cf, w, out);
      snprintf(text, size, w16 ? "%06lu%09lu" : "%08lu%09lu", ul(out[1]), ul(out[0]));
    }
    return;
  }
  if (radix == RADIX_FRAC) {
    dsp_value v{};
    v.lo = w[0];
    v.mid = n > 1 ? w[1] : 0;
    v.hi = n > 2 ? w[2] : 0;
    // The word count and the format bits go into the flags so that expr_to_double gets the same
    // width and format as the register row.
    v.flags = DV_INT | (n == 1 ? DV_W1 : n == 2 ? DV_W2 : DV_W3) | (format & DV_FORMAT_MASK);
    double d = expr_to_double(cf, &v);
    if (fc) {
      const char* f = n == 1 ? "%12.12s" : "%22.22s";
      // The format does two jobs: fmt_float_text takes the text length from its precision, and
      // snprintf then right-aligns shorter texts such as "Inf" in the field.
      snprintf(text, size, f, fmt_float_text(f, d));
    } else if (n == 1) {
      snprintf(text, size, w16 ? "%8.5f" : (format & (VF_W4 | VF_W8 | VF_W16)) ? "%6.3f" : "%10.7f",
               d);
    } else {
      snprintf(text, size, w16 ? "%13.10f" : "%18.15f", d);
    }
    return;
  }
  // Hexadecimal, also for binary: "$" and each word (high first) as
  // "%0Nlx" with the digits of its part.
  int digits[3];
  // The parts are stored in print order, high word first, while w holds the low word first.
  uint32_t parts[3];
  int count = n;
  if (n == 1) {
    int d;
    if (format & VF_W4)
      d = 1;
    else if (format & VF_W8)
      d = 2;
    else if (format & VF_W16)
      d = 4;
    else if (format & VF_W24)
      d = 6;
    else if (wide32)
      d = 8;
    else if (w24)
      d = 6;
    else if (w16)
      d = 4;
    else
      d = 8;
    digits[0] = d;
    parts[0] = w[0];
  } else if (n == 2) {
    digits[0] = fc ? 8 : (cf & CF_SPLIT16) ? 2 : w24 ? 6 : 4;
    digits[1] = fc ? 8 : (cf & CF_SPLIT16) ? 6 : w24 ? 6 : 4;
    parts[0] = w[1];
    parts[1] = w[0];
  } else if (cf & CF_SPLIT16) {
    // On these cores a three-word format prints as two parts, four digits of w[1] and six of w[0];
    // w[2] does not appear.
    count = 2;
    digits[0] = 4;
    digits[1] = 6;
    parts[0] = w[1];
    parts[1] = w[0];
  } else {
    digits[0] = (cf & CF_EXT4) ? 1 : fc ? 8 : 2;
    digits[1] = digits[2] = (cf & CF_EXT4) ? 4 : fc ? 8 : w24 ? 6 : 4;
    parts[0] = w[2];
    parts[1] = w[1];
    parts[2] = w[0];
  }
  // Three words of at most eight digits, the "$" and the end mark take 26 bytes, so the buffer
  // holds the longest case. The text is built here first because fmt_hex is given no size, while
  // fmt_append gets the caller's.
  char hex[32] = "$";
  char* p = hex + 1;
  for (int i = 0; i < count; i++) p = fmt_hex(p, parts[i], digits[i]);
  size_t len = 0;
  if (size) text[0] = 0;
  fmt_append(text, size, &len, hex);
}

}  // namespace

int fmt_register_value(int group, int row, int radix, char* text, size_t size) {
  // Zeroed so that words the read does not fill show as 0. On failure the caller's text is left
  // untouched, so only the return value tells whether it can be used.
  uint32_t w[4] = {0, 0, 0, 0};
  if (!cur_inst || !dev_reg_read(cur_inst->number, group, row, w)) {
    fe_report_error("Error reading register");
    return 0;
  }
  const reg_row& rr = cur_type->groups[group].desc->rows[row];
  value_text(dev_core_flags(cur_type), rr.format, w, radix, text, size);
  return 1;
}

const char* fmt_float_text(const char* format, double d) {
  static char text[40];
  // The precision of the format is the width of the text.
  int width = 0;
  const char* dot = format ? strchr(format, '.') : nullptr;
  for (const char* p = dot ? dot + 1 : ""; *p >= '0' && *p <= '9'; p++) width = width * 10 + (*p - '0');
  // A missing format, a precision of 0 or one that would not fit the static buffer falls back to
  // 12.
  if (width <= 0 || width >= int(sizeof text)) width = 12;
  if (std::isinf(d)) return d < 0 ? "-Inf" : "Inf";
  if (std::isnan(d)) return std::signbit(d) ? "-NaN" : "NaN";
  char full[64];
  // Far more digits are made than are shown, and the mantissa is then cut, not rounded: two thirds
  // at width 12 gives 6.666666e-01.
  snprintf(full, sizeof full, "%-26.24e", d);
  char* e = strchr(full, 'e');
  if (!e) {
    snprintf(text, sizeof text, "%.*s", width, full);
    return text;
  }
  // Trailing pad blanks of the left-aligned form are not part of it.
  size_t len = strlen(full);
  while (len > 0 && full[len - 1] == ' ') full[--len] = 0;
  char exp[16];
  snprintf(exp, sizeof exp, "%s", e);
  // e+0dd: a three-digit exponent with a leading zero loses it.
  if (strlen(exp) == 5 && exp[2] == '0') memmove(exp + 2, exp + 3, 3);
  // The exponent is kept whole and the mantissa gets what is left. At width 12, 1.5 has the
  // exponent "e+00", so 8 mantissa characters stay and the text is 1.500000e+00.
  int keep = width - int(strlen(exp));
  int mant = int(e - full);
  // Without this limit a large width would copy the exponent along with the mantissa and then
  // append it a second time.
  if (keep > mant) keep = mant;
  if (keep < 0) keep = 0;
  snprintf(text, sizeof text, "%.*s%s", keep, full, exp);
  return text;
}

void reg_next(int* row, int* group) {
  if (!cur_type || cur_type->group_count <= 0) return;
  int g = *group, r = *row + 1;
  // One pass more than there are groups, so the walk can come back to the group it started in.
  // With a single group of 3 rows, row 2 fails on the first pass and the second pass finds row 0.
  // If no group has rows, row and group stay unchanged.
  for (int k = 0; k <= cur_type->group_count; k++) {
    if (g >= 0 && g < cur_type->group_count && r < cur_type->groups[g].desc->row_count) {
      *row = r;
      *group = g;
      return;
    }
    g = (g + 1) % cur_type->group_count;
    r = 0;
  }
}

void reg_prev(int* row, int* group) {
  if (!cur_type || cur_type->group_count <= 0) return;
  int g = *group, r = *row - 1;
  for (int k = 0; k <= cur_type->group_count; k++) {
    if (g >= 0 && g < cur_type->group_count && r >= 0 && r < cur_type->groups[g].desc->row_count) {
      *row = r;
      *group = g;
      return;
    }
    // group_count is added before the remainder so that going back from group 0 gives the last
    // group and not a negative index: with 3 groups, (0 + 3 - 1) % 3 is 2. An empty group sets r
    // to -1, which the test above rejects, so the walk moves on.
    g = (g + cur_type->group_count - 1) % cur_type->group_count;
    r = cur_type->groups[g].desc->row_count - 1;
  }
}

// ---------------------------------------------------------------------------
// The disassembly line

namespace {

// The mode registers the line reads, looked up by name once per model.
dev_reg_name sr_name = {"sr", nullptr, 0, 0, 0}, omr_name = {"omr", nullptr, 0, 0, 0};

// Appends v as "%0*lx" with at least the given digits.
void put_hex(char* text, size_t size, size_t* len, uint32_t v, int digits) {
  char piece[16];
  fmt_hex(piece, v, digits);
  fmt_append(text, size, len, piece);
}

}  // namespace

// out must have room for the digits, the ">" and the end mark, as no size is passed. The returned
// pointer is at the end mark, so a caller can go on writing there.
char* fmt_prompt(char* out, int dev) {
  char* p = fmt_dec(out, dev);
  *p++ = '>';
  *p = 0;
  return p;
}

int fmt_disasm_line(int space, uint32_t address, char* text, size_t size, int bytewide) {
  if (size) text[0] = 0;
  if (!cur_inst || !cur_type || !cur_ext) return -1;
  uint32_t sr = 0, omr = 0;
  if (!dev_reg_read_known(&sr_name, &sr) || !dev_reg_read_known(&omr_name, &omr)) {
    fe_report_error("Error reading register");
    return -1;
  }
  uint32_t cf = dev_core_flags(cur_type);
  int b = dev_block_for(space, address);
  uint32_t low = 0, high = 0xffffffffu, mask = 0xffffffffu;
  // With no block at the address the limits stay at the full 32-bit range, and the line later uses
  // "p" as the block name.
  if (b >= 0) {
    low = cur_type->blocks[b].low;
    high = cur_type->blocks[b].high;
    mask = cur_type->blocks[b].address_mask;
  }
  if (cf & CF_ADDR16) mask &= 0xffff;
  // Four words from the address; the look-ahead wraps within the block. With
  // bulk transfers four words in a row inside the block come in one; when
  // that fails they are read one by one, so the error shows where it did.
  uint32_t words[4] = {0, 0, 0, 0};
  // address <= high is tested before the subtraction, which would otherwise wrap. With high at
  // 0x1ff, address 0x1fd leaves only 2 and takes the single reads, which can wrap to the block's
  // start.
  bool in_row = cfg_rules.bulk_transfers && !bytewide && b >= 0 && address >= low &&
                address <= high && high - address >= 3 && (address & mask) == address &&
                ((address + 3) & mask) == address + 3;
  if (!in_row || !cur_type->ops->read(space, address, 4, words)) {
    uint32_t a = address;
    for (int i = 0; i < 4; i++) {
      int used;
      if (cur_type->ops->read_bytewide)
        used = cur_type->ops->read_bytewide(space, a, &words[i], bytewide);
      else
        used = cur_type->ops->read(space, a, 1, &words[i]);
      if (used <= 0) {
        fe_report_error("Error reading memory");
        return -1;
      }
      // The read returns how far it got, and the next address moves on by that much. A result
      // above high, below low or smaller than the current address means the end was passed, so
      // reading goes on at low: with mask 0xffff, 0xffff + 1 becomes 0.
      uint32_t next = (a + uint32_t(used)) & mask;
      if (next > high || next < low || next < (a & mask)) next = low;
      a = next;
    }
  }
  int adig = (cf & (CF_ADDR4 | CF_FORCE20)) ? 4 : (cf & CF_ADDR8) ? 8 : 6;
  int ddig = (cf & CF_CLASS32) ? 8 : (cf & CF_W24) ? 6 : 4;
  uint32_t dmask = ddig == 8 ? 0xffffffffu : ddig == 6 ? WORD24_MASK : 0xffffu;
  const char* bname = b >= 0 ? cur_type->blocks[b].name : "p";
  // "%s:$%0Alx %0Dlx "
  size_t len = 0;
  fmt_append(text, size, &len, bname);
  fmt_append(text, size, &len, ":$");
  put_hex(text, size, &len, address, adig);
  fmt_append(text, size, &len, " ");
  put_hex(text, size, &len, words[0] & dmask, ddig);
  fmt_append(text, size, &len, " ");

  // Address registers for the effective-address comments.
  dis_snapshot snap;
  // The address and first word are already in text here, so on this failure the caller gets -1
  // with a partly built line.
  if (!dev_dis_snapshot(&snap)) {
    fe_report_error("Error reading register");
    return -1;
  }
  char dis[DIS_TEXT_SIZE + 8];
  dis[0] = 0;
  int n = 1;
  if (cur_ext->dis_line) {
    uint32_t in[4] = {words[0] & dmask, words[1] & dmask, words[2] & dmask, words[3] & dmask};
    n = cur_ext->dis_line(in, dis, sr, omr, &snap);
    // The count is held between 1 and 4 because only four words were read, and the loop over the
    // further words indexes by it.
    if (n <= 0) n = 1;
    if (n > 4) n = 4;
  } else {
    snap.w[DIS_SNAP_FLAGS] = 0;
  }
  // Effective-address labels.
  char comment[512];
  // Has to follow the disassembler call, since the flags are taken from the snapshot that call was
  // given; without a disassembler they were set to 0 above.
  size_t clen = src_operand_labels(&snap, snap.w[DIS_SNAP_FLAGS], comment, sizeof comment, 0);
  // Further words, then the text.
  for (int i = 1; i < n; i++) {
    put_hex(text, size, &len, words[i] & dmask, ddig);
    fmt_append(text, size, &len, i + 1 < n ? " " : " = ");
  }
  if (n == 1) {
    // Blanks as wide as one more word stand in for the missing second word, so the " = " of
    // one-word and two-word instructions falls in the same column.
    fmt_append(text, size, &len, ddig == 8 ? "        " : ddig == 6 ? "      " : "    ");
    fmt_append(text, size, &len, " = ");
  }
  fmt_append(text, size, &len, dis);
  if (clen > 0) {
    fmt_append(text, size, &len, " ;");
    fmt_append(text, size, &len, comment);
  }
  return n;
}

}  // namespace DSP_NS
