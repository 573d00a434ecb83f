// C values and the target: the frame address, the fetch and store of a value
// by its kind of location, and hardware registers as operands.
#include <bit>
#include <cstring>
#include <strings.h>

#include "cdb/cdb.h"
#include "cdb/cdb_expr.h"
#include "cdb/cdb_scope.h"
#include "model/access.h"
#include "model/device.h"
#include "model/regs.h"

namespace DSP_NS {

// ------------------------------------------------------ frame address

int cdb_frame_address(uint32_t offset, uint32_t, uint32_t* space_out, uint32_t* address_out) {
  // The families lay frames out in opposite directions: on 715 the offset is subtracted from the
  // frame pointer and 8 added back, elsewhere it is added. With a frame pointer of 0x100, offset 8
  // gives 0x100 on 715 and 0x108 elsewhere. The mask wraps the result to the address width, and
  // the space argument is ignored.
  uint32_t fp = cdb_frame_pointer();
  if (cdb_fam_is(715)) {
    *space_out = SP_P;
    *address_out = (fp - offset + 8) & cdb_fam.addr_mask;
  } else {
    *space_out = uint32_t(cdb_default_space());
    *address_out = (fp + offset) & cdb_fam.addr_mask;
  }
  return 1;
}

// ------------------------------------------------------ target access

namespace {

// Both words are cleared first, so a word the target read leaves unset counts as 0. The error is
// reported here; callers just pass the 0 on.
int read_at(uint32_t space, uint32_t address, uint32_t w[2]) {
  w[0] = w[1] = 0;
  if (tgt_read_word(cur_device, int(space), address, w)) return 1;
  cdb_error("unable to read memory");
  return 0;
}

// w1 matters in l memory, where one address takes both words. Callers that write elsewhere leave
// it 0 and make one call per word.
int write_at(uint32_t space, uint32_t address, uint32_t w0, uint32_t w1 = 0) {
  uint32_t w[2] = {w0, w1};
  if (tgt_write_word(cur_device, int(space), address, w)) return 1;
  cdb_error("unable to write memory");
  return 0;
}

// The second word of a two-word value, when the family reads it apart from
// the first: 0 when the first read held it (l memory) or there is none (710).
bool second_apart(uint32_t space, uint32_t* address) {
  // *address is moved to the second word, by 2 on 715 and by 1 on the other listed families. On
  // 709, 712 and 714 it moves even when the result is false, so a caller that still needs the
  // first address passes a copy.
  switch (cdb_fam.family) {
    case 711: case 713: case 716: *address += 1; return true;
    case 709: case 712: case 714: *address += 1; return space != SP_L;
    case 715: *address += 2; return true;
    default: return false;
  }
}

// Reads the second word into *out (from the first read in l memory).
int read_second(uint32_t space, uint32_t address, const uint32_t first[2], uint32_t* out) {
  // On 710 neither branch applies: *out keeps its old value and the result is still 1. The callers
  // therefore deal with 710 before they come here.
  uint32_t a = address, w[2];
  if (second_apart(space, &a)) {
    if (!read_at(space, a, w)) return 0;
    *out = w[0];
  } else if (space == SP_L && !cdb_fam_is(710)) {
    *out = first[1];
  }
  return 1;
}

uint32_t float_bits(float f) { return std::bit_cast<uint32_t>(f); }
float bits_float(uint32_t u) { return std::bit_cast<float>(u); }
// The shift binds tighter than the or, so high fills the top 32 bits: high 0x3ff00000 with low 0
// gives 1.0. dval_halves is the inverse.
void dval_from(cdb_value* v, uint32_t low, uint32_t high) { v->dval = std::bit_cast<double>(uint64_t(high) << 32 | low); }
void dval_halves(const cdb_value* v, uint32_t* low, uint32_t* high) {
  uint64_t u = std::bit_cast<uint64_t>(v->dval);
  *low = uint32_t(u);
  *high = uint32_t(u >> 32);
}

int fetch_memory(cdb_value* v) {
  uint32_t t = v->type, s = v->space, a = v->address, w[2];
  // Arrays and functions have no value words to read, so this succeeds without a target access;
  // decay and op_address work from their place instead.
  if (cdb_is_ary(t) || cdb_is_fcn(t)) return 1;
  if (cdb_is_ptr(t)) {
    if (!read_at(s, a, w)) return 0;
    v->words[0] = w[0];
    // Memory holds just the address of a pointer, so its space is supplied here. op_indirect and
    // op_index later take words[1] as the space of the object pointed to.
    v->words[1] = cdb_fam_is(715) ? 0 : uint32_t(cdb_default_space());
    return 1;
  }
  switch (cdb_base(t)) {
    case T_VOID: return 1;
    case T_STRUCT: case T_UNION:
      // The value of a structure is its place, not its contents. op_member adds member offsets to
      // this address, and store_memory copies from it when a structure is assigned.
      v->words[0] = a;
      v->words[1] = s;
      return 1;
    case T_CHAR: case T_UCHAR:
      if (!read_at(s, a, w)) return 0;
      v->words[0] = w[0];
      return 1;
    case T_SHORT: case T_INT: case T_ENUM: case T_MOE: case T_USHORT: case T_UINT:
      if (!read_at(s, a, w)) return 0;
      v->words[0] = w[0];
      if (cdb_fam_is(715)) {
        // words[0] is already saved, so w can be reused. On 715 the second word lies two addresses
        // on, not one.
        if (!read_at(s, a + 2, w)) return 0;
        v->words[1] = w[0];
      }
      return 1;
    case T_LONG: case T_ULONG:
      if (!read_at(s, a, w)) return 0;
      v->words[0] = w[0];
      // On 710 a long is a single word, so words[1] is left alone there.
      return cdb_fam_is(710) || read_second(s, a, w, &v->words[1]);
    case T_FLOAT:
      if (!read_at(s, a, w)) return 0;
      v->words[0] = w[0];
      if (cdb_fam_is(710)) {
        v->fval = bits_float(w[0]);
        return 1;
      }
      if (!read_second(s, a, w, &v->words[1])) return 0;
      // The dspfloat families keep the two raw words as the value. On the others the words are
      // halves that must be joined into fval, the field from which store_memory takes them again.
      if (!cdb_fam_dspfloat()) v->fval = cdb_halves_to_float(v->words[0], v->words[1]);
      return 1;
    case T_DOUBLE:
      if (!read_at(s, a, w)) return 0;
      v->words[0] = w[0];
      if (s == SP_L) {
        v->words[1] = w[1];
      } else {
        if (!read_at(s, a + (cdb_fam_is(715) ? 2 : 1), w)) return 0;
        v->words[1] = w[0];
      }
      if (cdb_fam_is(710)) {
        // The word order of a 710 double depends on the space: in l memory the first word read is
        // the low half, elsewhere the lower address holds the high half. So 1.0 at 0x10 outside l
        // memory is 0x3ff00000 at 0x10 and 0 at 0x11. store_memory must keep the same order.
        if (s == SP_L)
          dval_from(v, v->words[0], v->words[1]);
        else
          dval_from(v, v->words[1], v->words[0]);
      } else if (!cdb_fam_dspfloat()) {
        v->fval = cdb_halves_to_float(v->words[0], v->words[1]);
      }
      return 1;
    case T_FRAC: case T_UFRAC:
      if (!read_at(s, a, w)) return 0;
      v->words[0] = w[0];
      return 1;
    case T_LFRAC: case T_ULFRAC: case T_ACCUM: case T_LACCUM: {
      if (!read_at(s, a, w)) return 0;
      v->words[0] = w[0];
      if (cdb_fam_is(710)) {
        // read_second fetches nothing on 710, so the second word is read directly from the next
        // address.
        if (!read_at(s, a + 1, w)) return 0;
        v->words[1] = w[0];
      } else if (!read_second(s, a, w, &v->words[1])) {
        return 0;
      }
      if (cdb_base(t) != T_LACCUM) return 1;
      uint32_t third = a;
      if (!second_apart(s, &third) && !cdb_fam_is(710)) return 1;
      // The third word follows at the family's stride: addresses a, a + 2 and a + 4 on 715, and a,
      // a + 1 and a + 2 otherwise.
      if (!read_at(s, a + (cdb_fam_is(715) ? 4 : 2), w)) return 0;
      v->words[2] = w[0];
      return 1;
    }
    default:
      CDB_INTERNAL();
      return 0;
  }
}

// Shifting a 32-bit value by 32 is undefined in C++, hence the separate case. low_mask(5) is 0x1f.
uint32_t low_mask(int n) { return n >= 32 ? 0xffffffffu : (1u << n) - 1; }

// Bit fields: the member's bit offset and width come from its symbol.
struct field_place {
  // first is the address of the word that holds the field's lowest bit, shift is that bit's
  // position in the word, and words is how many consecutive words the field touches.
  uint32_t space, first, shift, width, words;
};

// v->tag is the member's symbol index, set by member_access. v->address is still the structure's
// own address, because op_member adds no offset for a field, so the whole bit offset is resolved
// here. With 24-bit words, bit offset 30 and width 20: first is address + 1, shift is 6, and words
// is (6 + 20 + 23) / 24 = 2.
int field_of(const cdb_value* v, field_place* f) {
  cdb_value m{};
  cdb_symbol_value(&m, int(v->tag));
  uint32_t bits = uint32_t(cdb_fam.word_bits);
  f->width = m.dims[0];
  // A record carries an integer in two words, so a wider field is refused. The limit also keeps
  // the span to three words, the size of the array in store_field.
  if (m.location != L_FIELD || f->width == 0 || f->width > 2 * bits) {
    CDB_INTERNAL();
    return 0;
  }
  // A field's words are accessed one per address, so in l memory they are reached through SP_Y, as
  // store_memory does for the integers of one word.
  f->space = v->space == SP_L ? uint32_t(SP_Y) : v->space;
  f->first = v->address + m.address / bits;
  f->shift = m.address % bits;
  f->words = (f->shift + f->width + bits - 1) / bits;
  return 1;
}

int fetch_field(cdb_value* v) {
  field_place f;
  if (!field_of(v, &f)) return 0;
  int bits = cdb_fam.word_bits;
  // A span of three 32-bit words needs 96 bits, more than a 64-bit integer holds. Word k goes to
  // bit k * word_bits, so lower addresses supply the lower bits.
  unsigned __int128 all = 0;
  for (uint32_t k = 0; k < f.words; k++) {
    uint32_t w[2];
    if (!read_at(f.space, f.first + k, w)) return 0;
    all |= static_cast<unsigned __int128>(w[0] & cdb_fam.data_mask) << (k * uint32_t(bits));
  }
  // Width 64 has its own case because shifting a 64-bit one by 64 is undefined.
  uint64_t value = uint64_t(all >> f.shift) & (f.width >= 64 ? ~0ull : (1ull << f.width) - 1);
  uint32_t base = cdb_base(v->type);
  bool negative = cdb_is_signed_int(base) && ((value >> (f.width - 1)) & 1);
  uint32_t lo = uint32_t(value) & cdb_fam.data_mask;
  uint32_t hi = uint32_t(value >> bits) & cdb_fam.data_mask;
  // Sign extension within the first word: with 24-bit words, a signed field of 5 bits that reads
  // 0x16 becomes 0xfffff6, which is -10. For T_LONG the high word is filled with ones too.
  if (negative && int(f.width) <= bits) {
    lo |= ~low_mask(int(f.width)) & cdb_fam.data_mask;
    if (base == T_LONG) hi = cdb_fam.data_mask;
  } else if (negative && base == T_LONG) {
    // A long field that reaches the second word is extended there. Width 30 with 24-bit words
    // leaves 6 field bits in hi, so bits 6 to 23 are set.
    hi |= ~low_mask(int(f.width) - bits) & cdb_fam.data_mask;
  }
  v->words[0] = lo;
  v->words[1] = hi;
  return 1;
}

// Only the words the field spans are read and written.
int store_field(cdb_value* v) {
  field_place f;
  if (!field_of(v, &f)) return 0;
  uint32_t bits = uint32_t(cdb_fam.word_bits);
  uint32_t w[3] = {0, 0, 0};
  unsigned __int128 all = 0;
  // Every word is read before the first is written, so a failed read leaves the target unchanged.
  // A failed write can leave earlier words already updated.
  for (uint32_t k = 0; k < f.words; k++) {
    uint32_t r[2];
    if (!read_at(f.space, f.first + k, r)) return 0;
    w[k] = r[0];
    all |= static_cast<unsigned __int128>(r[0] & cdb_fam.data_mask) << (k * bits);
  }
  unsigned __int128 mask = ((static_cast<unsigned __int128>(1) << f.width) - 1) << f.shift;
  unsigned __int128 value =
      (static_cast<unsigned __int128>(v->words[0] & cdb_fam.data_mask) |
       static_cast<unsigned __int128>(v->words[1] & cdb_fam.data_mask) << bits)
      << f.shift;
  // Value bits beyond the field's width are dropped without a message. With shift 6 and width 5
  // the mask is 0x7c0; storing 0x23 gives 0x8c0, of which 0xc0 survives, so the field holds 3.
  all = (all & ~mask) | (value & mask);
  for (uint32_t k = 0; k < f.words; k++) {
    uint32_t word = uint32_t(all >> (k * bits)) & cdb_fam.data_mask;
    // Bits of the word above the data mask stay as they were.
    w[k] = (w[k] & ~cdb_fam.data_mask) | word;
    if (!write_at(f.space, f.first + k, w[k])) return 0;
  }
  // Reading back leaves the record with what the field now holds, cut to its width and
  // sign-extended. op_assign hands that on as the value of the assignment.
  return fetch_field(v);
}

// The base type and v->address together select the register. When they give no name the result is
// 0 with no message from here, while a name the device does not know is an internal error.
int register_of(const cdb_value* v, int* group, int* row) {
  const char* name = cdb_register_name(cdb_base(v->type), v->address);
  if (!name) return 0;
  if (dev_reg_find(cur_device, name, group, row)) return 1;
  CDB_INTERNAL();
  return 0;
}

// A register variable of an outer frame whose register a callee saved lives
// in the callee's stack slot: the record of that slot as memory.
bool saved_by_callee(const cdb_value* v, cdb_value* slot) {
  const char* name = cdb_register_name(cdb_base(v->type), v->address);
  uint32_t address, space;
  if (!name || !cdb_saved_register_slot(name, &address, &space)) return false;
  *slot = *v;
  // The copy keeps the type, so fetch_memory and store_memory treat the slot in the variable's own
  // format.
  slot->location = L_EXT;
  slot->address = address;
  slot->space = space;
  return true;
}

int fetch_register_variable(cdb_value* v) {
  cdb_value slot;
  if (saved_by_callee(v, &slot)) {
    int ok = fetch_memory(&slot);
    // Just the value goes back into v. Its location stays a register, so the next access looks for
    // a saved slot afresh.
    memcpy(v->words, slot.words, sizeof v->words);
    v->fval = slot.fval;
    v->dval = slot.dval;
    return ok;
  }
  int g, r;
  if (!register_of(v, &g, &r)) return 0;
  uint32_t u[3] = {0, 0, 0};
  if (!dev_reg_read(cur_device, g, r, u)) {
    cdb_error("unable to read register");
    return 0;
  }
  uint32_t t = v->type, b = cdb_base(t);
  if (cdb_is_ptr(t)) {
    // Register bits above the address width are not part of the pointer. The space is not in the
    // register either and is supplied as in fetch_memory.
    v->words[0] = u[0] & cdb_fam.addr_mask;
    v->words[1] = cdb_fam_is(715) ? 0 : uint32_t(cdb_default_space());
  } else if (cdb_is_integral(b)) {
    v->words[0] = u[0];
    // Longs take two words except on 710; on 715 the int-sized types do as well.
    // store_register_variable repeats this test, and the two must agree or the second word is
    // lost.
    bool two = (cdb_is_long_kind(b) && !cdb_fam_is(710)) ||
               (cdb_fam_is(715) && (b == T_INT || b == T_ENUM || b == T_MOE || b == T_UINT));
    v->words[1] = two ? u[1] : 0;
  } else if (cdb_is_fixed(b)) {
    v->words[0] = u[0];
    v->words[1] = b == T_FRAC || b == T_UFRAC ? 0 : u[1];
    v->words[2] = b == T_LACCUM ? u[2] : 0;
  } else if (cdb_is_floating(b)) {
    cdb_floating_from_register(v, b, u);
  } else {
    CDB_INTERNAL();
    return 0;
  }
  return 1;
}

int store_memory(cdb_value* v);

int store_register_variable(cdb_value* v) {
  cdb_value slot;
  // For an outer frame the variable's value is in the slot, so the store goes there and the
  // register itself is not touched.
  if (saved_by_callee(v, &slot)) return store_memory(&slot);
  int g, r;
  if (!register_of(v, &g, &r)) return 0;
  // Words that the type does not set below are written as 0.
  uint32_t u[3] = {0, 0, 0};
  uint32_t t = v->type, b = cdb_base(t);
  if (cdb_is_ptr(t)) {
    u[0] = v->words[0];
  } else if (cdb_is_integral(b)) {
    u[0] = v->words[0];
    bool two = (cdb_is_long_kind(b) && !cdb_fam_is(710)) ||
               (cdb_fam_is(715) && (b == T_INT || b == T_ENUM || b == T_MOE || b == T_UINT));
    if (two) u[1] = v->words[1];
  } else if (cdb_is_fixed(b)) {
    u[0] = v->words[0];
    if (b != T_FRAC && b != T_UFRAC) u[1] = v->words[1];
    if (b == T_LACCUM) u[2] = v->words[2];
  } else if (cdb_is_floating(b)) {
    if (cdb_fam_dspfloat()) {
      u[0] = v->words[0];
      u[1] = v->words[1];
    } else if (cdb_fam_is(710)) {
      if (b == T_FLOAT)
        u[0] = float_bits(v->fval);
      else
        dval_halves(v, &u[0], &u[1]);
    } else {
      cdb_float_to_halves(v->fval, &u[0], &u[1]);
    }
  } else {
    CDB_INTERNAL();
    return 0;
  }
  if (!dev_reg_write(cur_device, g, r, u)) {
    cdb_error("unable to write register");
    return 0;
  }
  return 1;
}

}  // namespace

// The counterpart of the floating branch in store_register_variable. The type matters on 710
// alone, where whatever is not T_FLOAT is taken as a double with its low word first.
void cdb_floating_from_register(cdb_value* v, uint32_t type, const uint32_t* u) {
  if (cdb_fam_dspfloat()) {
    v->words[0] = u[0];
    v->words[1] = u[1];
  } else if (cdb_fam_is(710)) {
    if (type == T_FLOAT)
      v->fval = bits_float(u[0]);
    else
      dval_from(v, u[0], u[1]);
  } else {
    v->fval = cdb_halves_to_float(u[0], u[1]);
  }
}

namespace {

// Hardware registers: flag 0x80000 of 710 marks an extended floating
// register, 0x2000000 of 712 a 24-bit word with 8 bits above it.
constexpr uint32_t RF_EXT_FLOAT = 0x80000, RF_WIDE24 = 0x2000000;

// For a hardware register the record's space is the register group and its address the row, as
// cdb_register_operand filled them in.
int fetch_hw_register(cdb_value* v) {
  uint32_t u[3] = {0, 0, 0};
  if (!dev_reg_read(cur_device, int(v->space), int(v->address), u)) {
    cdb_error("unable to read register");
    return 0;
  }
  // The single register word is split into the two words of a long: 0xab123456 gives 0x123456 in
  // u[0] and 0xab in u[1].
  if (cdb_fam_is(712) && (v->tag & RF_WIDE24)) {
    u[1] = u[0] >> 24;
    u[0] &= WORD24_MASK;
  }
  uint32_t t = v->type;
  if (cdb_is_ptr(t)) {
    v->words[0] = u[0];
    v->words[1] = uint32_t(cdb_default_space());
  } else if (t == T_UINT) {
    v->words[0] = u[0];
    v->words[1] = 0;
  } else if (t == T_ULONG) {
    v->words[0] = u[0];
    v->words[1] = u[1];
  } else if (cdb_fam_is(710) && t == T_FLOAT) {
    v->fval = bits_float(u[0]);
  } else if (cdb_fam_is(710) && t == T_DOUBLE) {
    // In the extended form u[0] and u[1] hold a 64-bit mantissa whose leading one is explicit in
    // bit 31 of u[1]; u[2] has the sign in bit 31 and the exponent in its low 11 bits. A double
    // keeps 52 fraction bits and no leading one, so the low 11 bits of u[0] are dropped and bit 31
    // of u[1] is masked off.
    if (v->tag & RF_EXT_FLOAT)
      dval_from(v, (u[0] >> 11) | (u[1] << 21),
                ((u[1] & 0x7fffffff) >> 11) | ((u[2] & 0x7ff) << 20) | (u[2] & 0x80000000));
    else
      dval_from(v, u[0], u[1]);
  } else {
    CDB_INTERNAL();
    return 0;
  }
  return 1;
}

int store_hw_register(cdb_value* v) {
  uint32_t u[3] = {0, 0, 0};
  uint32_t t = v->type;
  if (cdb_is_ptr(t) || t == T_UINT) {
    u[0] = v->words[0];
  } else if (t == T_ULONG) {
    u[0] = v->words[0];
    u[1] = v->words[1];
  } else if (cdb_fam_is(710) && t == T_FLOAT) {
    u[0] = float_bits(v->fval);
  } else if (cdb_fam_is(710) && t == T_DOUBLE) {
    uint32_t low, high;
    dval_halves(v, &low, &high);
    if (v->tag & RF_EXT_FLOAT) {
      // The reverse split. For 1.0, low is 0 and high is 0x3ff00000, which gives u[0] 0, u[1]
      // 0x80000000 and u[2] 0x3ff. The leading one has to be added because a double does not store
      // it, and zero has none.
      u[0] = low << 11;
      u[1] = (low >> 21) | (high << 11) | (v->dval != 0.0 ? 0x80000000u : 0);
      u[2] = ((high & 0x7fffffff) >> 20) | (high & 0x80000000);
    } else {
      u[0] = low;
      u[1] = high;
    }
  } else {
    CDB_INTERNAL();
    return 0;
  }
  if (cdb_fam_is(712) && (v->tag & RF_WIDE24)) {
    // Packs the two words back into one: 0x123456 and 0xab give 0xab123456. For a T_UINT u[1] is
    // 0, so the upper 8 bits are written as 0.
    u[0] |= u[1] << 24;
    u[1] = 0;
  }
  if (!dev_reg_write(cur_device, int(v->space), int(v->address), u)) {
    cdb_error("unable to write register");
    return 0;
  }
  // The read back shows what the register kept, which need not be each bit that was written.
  return fetch_hw_register(v);
}

int store_memory(cdb_value* v) {
  uint32_t t = v->type, b = cdb_base(t), s = v->space, a = v->address;
  bool f715 = cdb_fam_is(715);
  if (cdb_is_ptr(t)) {
    if (s == SP_L) s = SP_Y;
    uint32_t w = v->words[0] & cdb_fam.addr_mask;
    // On 715 a pointer also has a second word, written as 0. The && stops at the first failure, so
    // the second write is not tried after a failed first one.
    if (f715) return write_at(SP_P, a, w) && write_at(SP_P, a + 2, 0);
    return write_at(s, a, w);
  }
  if (cdb_is_ary(t) || cdb_is_fcn(t)) {
    CDB_INTERNAL();
    return 0;
  }
  switch (b) {
    case T_CHAR: case T_UCHAR: case T_SHORT: case T_USHORT:
      // One word is the object's own storage on every family.
      if (s == SP_L && !f715) s = SP_Y;
      return write_at(f715 ? uint32_t(SP_P) : s, a, v->words[0]);
    case T_INT: case T_ENUM: case T_MOE: case T_UINT:
      if (f715) return write_at(SP_P, a, v->words[0]) && write_at(SP_P, a + 2, v->words[1]);
      return write_at(s == SP_L ? uint32_t(SP_Y) : s, a, v->words[0]);
    case T_LONG: case T_ULONG:
      if (f715) return write_at(SP_P, a, v->words[0]) && write_at(SP_P, a + 2, v->words[1]);
      if (cdb_fam_is(710)) return write_at(s == SP_L ? uint32_t(SP_Y) : s, a, v->words[0]);
      // In l memory both words share one address and go out in one write; elsewhere the second
      // goes to the next address.
      if (s == SP_L) return write_at(s, a, v->words[0], v->words[1]);
      return write_at(s, a, v->words[0]) && write_at(s, a + 1, v->words[1]);
    case T_FRAC: case T_UFRAC:
      return write_at(f715 ? uint32_t(SP_P) : s, a, v->words[0]);
    case T_LFRAC: case T_ULFRAC: case T_ACCUM: case T_LACCUM: {
      if (f715) {
        if (!write_at(SP_P, a, v->words[0]) || !write_at(SP_P, a + 2, v->words[1])) return 0;
        return b != T_LACCUM || write_at(SP_P, a + 4, v->words[2]);
      }
      if (s == SP_L && !cdb_fam_is(710)) {
        if (!write_at(s, a, v->words[0], v->words[1])) return 0;
      } else if (!write_at(s, a, v->words[0]) || !write_at(s, a + 1, v->words[1])) {
        return 0;
      }
      return b != T_LACCUM || write_at(s, a + 2, v->words[2]);
    }
    case T_FLOAT: case T_DOUBLE: {
      uint32_t w0 = v->words[0], w1 = v->words[1];
      if (cdb_fam_is(710)) {
        if (b == T_FLOAT) return write_at(s == SP_L ? uint32_t(SP_Y) : s, a, float_bits(v->fval));
        uint32_t low, high;
        dval_halves(v, &low, &high);
        if (s == SP_L) return write_at(s, a, low, high);
        return write_at(s, a, high) && write_at(s, a + 1, low);
      }
      // Except on the dspfloat families the value lives in fval and the record's words may be
      // stale, so both halves are made anew.
      if (!cdb_fam_dspfloat()) cdb_float_to_halves(v->fval, &w0, &w1);
      if (f715) return write_at(SP_P, a, w0) && write_at(SP_P, a + 2, w1);
      if (s == SP_L) return write_at(s, a, w0, w1);
      return write_at(s, a, w0) && write_at(s, a + 1, w1);
    }
    case T_STRUCT: case T_UNION: {
      // From the source place in words 3 and 4 to the record's place.
      if (!cdb_aggregate_fits(v)) return 0;
      // fetch_memory left the source's address in words[0] and its space in words[1], and
      // op_assign copied them into this record. On 715 the size is taken as 0 and nothing is
      // copied. The loop passes on both words of a read, so l memory is copied whole.
      uint32_t size = f715 ? 0 : cdb_struct_size(int(v->tag));
      for (uint32_t k = 0; k < size; k++) {
        uint32_t w[2];
        if (!read_at(v->words[1], v->words[0] + k, w)) return 0;
        if (!tgt_write_word(cur_device, int(s), a + k, w)) {
          cdb_error("unable to write memory");
          return 0;
        }
      }
      return 1;
    }
    default:
      CDB_INTERNAL();
      return 0;
  }
}

}  // namespace

namespace {

// The access of each kind of location, for fetch and for store.
struct location_ops {
  int (*memory)(cdb_value*);
  int (*field)(cdb_value*);
  int (*register_variable)(cdb_value*);
  int (*hardware_register)(cdb_value*);
};

int by_location(cdb_value* v, const location_ops& ops) {
  switch (v->location) {
    case L_AUTO: case L_ARG: {
      // Reached as memory at the frame address; the record keeps its offset.
      uint32_t offset = v->address, space = v->space;
      // The absolute address stands in for the offset just during the access. op_step fetches,
      // stores and fetches the same record, so without the restore the frame pointer would be
      // added again each time. A structure's fetch leaves its absolute place in the value words,
      // which the restore does not touch.
      cdb_frame_address(offset, space, &v->space, &v->address);
      int r = ops.memory(v);
      v->address = offset;
      v->space = space;
      return r;
    }
    case L_EXT: case L_STAT: case L_ARG_BLOCK: return ops.memory(v);
    case L_FIELD: return ops.field(v);
    case L_REG: case L_REGPARM: return ops.register_variable(v);
    case L_HWREG: return ops.hardware_register(v);
    default:
      // An unknown kind of location fails the evaluation.
      CDB_INTERNAL();
      return 0;
  }
}

// Both tables are filled by position, so their entries must follow the member order of
// location_ops.
const location_ops fetch_ops = {fetch_memory, fetch_field, fetch_register_variable, fetch_hw_register};
const location_ops store_ops = {store_memory, store_field, store_register_variable, store_hw_register};

}  // namespace

int cdb_fetch_value(cdb_value* v) {
  if (!v) return 0;
  // An lvalue other than 1 means that the record already holds its value, so the fetch succeeds
  // without a target access. With lvalue 1 each call reads the target again.
  return v->lvalue != 1 || by_location(v, fetch_ops);
}

// A record that designates no storage cannot be stored.
int cdb_store_value(cdb_value* v) {
  if (!v || v->lvalue != 1) {
    CDB_INTERNAL();
    return 0;
  }
  return by_location(v, store_ops);
}

// ------------------------------------------------ hardware registers

// Row format bits read here: a value that is not fetched (no lvalue), and
// the width classes of a register wider than one word (a bit of WIDE, none
// of ONE_WORD) on the 24-bit and on the 16-bit families.
constexpr uint32_t VF_NOT_FETCHED = 0x100;
constexpr uint32_t W24_ONE_WORD = 0xfc000000u, W24_WIDE = 0x3b00000u;
constexpr uint32_t W16_ONE_WORD = 0xf0000000u, W16_WIDE = 0xf200000u;

cdb_node* cdb_register_operand(const char* name) {
  int g, r;
  if (!cur_type || !dev_reg_find(cur_device, name, &g, &r)) {
    cdb_user_errorf("register %.10s unknown", name);
    return nullptr;
  }
  uint32_t f = cur_type->groups[g].desc->rows[r].format;
  // A row that is writable but not readable is write-only.
  if ((f & (VF_READ | VF_WRITE)) == VF_WRITE) {
    cdb_user_errorf("register %.10s is write-only", name);
    return nullptr;
  }
  uint32_t type;
  auto starts = [&](const char* p) { return strncasecmp(name, p, strlen(p)) == 0; };
  bool digit1 = name[1] >= '0' && name[1] <= '9';
  // The name decides first and the format bits only afterwards. Comparison ignores case and looks
  // at the prefix alone, so a longer name that begins with cnt is also a T_UINT.
  if (starts("cnt") || starts("cyc") || starts("ictr")) {
    type = T_UINT;
  } else if ((name[0] == 'r' || name[0] == 'R') && digit1) {
    // Typed as a pointer to unsigned int, so that an expression can dereference or index the
    // register, as in *r0.
    type = cdb_incref(T_UINT);
  } else if ((name[0] == 'd' || name[0] == 'D') && digit1) {
    const char* dot = strchr(name, '.');
    // d0.s is a T_FLOAT; plain d0, or d0 with another suffix, is a T_DOUBLE.
    type = dot && strcasecmp(dot, ".s") == 0 ? T_FLOAT : T_DOUBLE;
  } else if (cdb_fam_dspfloat()) {
    // A register is wide when it has at least one of the wide bits and none of the one-word bits;
    // a row with neither kind counts as one word.
    type = !(f & W24_ONE_WORD) && (f & W24_WIDE) ? T_ULONG : T_UINT;
  } else if (cdb_fam_16()) {
    type = !(f & W16_ONE_WORD) && (f & W16_WIDE) ? T_ULONG : T_UINT;
  } else if (cdb_fam_is(710)) {
    type = T_UINT;
  } else {
    CDB_INTERNAL();
    return nullptr;
  }
  cdb_node* n = cdb_new_node();
  if (!n) {
    cdb_user_error("out of memory");
    return nullptr;
  }
  cdb_value* v = n->value;
  v->location = L_HWREG;
  v->space = uint32_t(g);
  v->address = uint32_t(r);
  // With lvalue 0 cdb_fetch_value takes the record as already read, and op_assign refuses it as a
  // left side.
  v->lvalue = (f & VF_NOT_FETCHED) ? 0 : 1;
  // fetch_hw_register and store_hw_register look in the tag for RF_EXT_FLOAT and RF_WIDE24, so the
  // format bits have to travel with the record.
  v->tag = f & (DV_FORMAT_MASK | DV_WORDS);
  v->type = type;
  for (uint32_t& d : v->dims) d = 1;
  return n;
}

}  // namespace DSP_NS
