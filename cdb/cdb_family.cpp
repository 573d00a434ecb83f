// C values and the target: the family parameters of the current device, and
// register and space names.
#include <cstdio>

#include "cdb/cdb.h"
#include "cdb/cdb_expr.h"
#include "cdb/coff.h"
#include "model/device.h"

namespace DSP_NS {

// ------------------------------------------------------ family params

// 709 until a device sets its own.
cdb_family_params cdb_fam = {709, WORD24_MASK, 0xff, 0xffff, 24, 8, 0x800000, 0x80};

// The whole row is copied into cdb_fam, so masks, widths and sign bits change together. A family
// without a row raises a counted internal error and leaves the earlier parameters in force.
void cdb_set_family_code(uint32_t family) {
  static const cdb_family_params rows[] = {
      {709, WORD24_MASK, 0xff, 0xffff, 24, 8, 0x800000, 0x80},
      {712, WORD24_MASK, 0xff, 0xffffff, 24, 8, 0x800000, 0x80},
      {711, 0xffff, 0xf, 0xffff, 16, 4, 0x8000, 0x8},
      {713, 0xffff, 0xf, 0xffff, 16, 4, 0x8000, 0x8},
      {714, 0xffff, 0xf, 0xffff, 16, 4, 0x8000, 0x8},
      {716, 0xffff, 0xf, 0xffffff, 16, 4, 0x8000, 0x8},
      {710, 0xffffffff, 0xffffffff, 0xffffffff, 32, 32, 0x80000000, 0x80000000},
      {715, 0xffff, 0xff, 0xffffffff, 16, 8, 0x8000, 0x80},
  };
  for (const cdb_family_params& r : rows)
    if (r.family == family) {
      cdb_fam = r;
      return;
    }
  CDB_INTERNAL();
}

// Parsing, evaluating and resuming each call this first, so that sizes and masks follow the
// current device. With no current device the last parameters stay.
void cdb_set_family() {
  if (cur_type) cdb_set_family_code(cur_type->family);
}

// ------------------------------------------------------------- names

const char* cdb_register_name(uint32_t type, uint32_t number) {
  // The register number indexes a table directly, so the order of the names is the numbering
  // itself. Family 711 uses just the first ten entries here, which end at r3.
  static const char* const n22[] = {"a1", "b1", "x0", "x1", "y0", "y1", "r0", "r1", "r2", "r3", "r4",
                                    "r5", "r6", "r7", "n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7"};
  static const char* const f22[] = {"a", "b", "x", "x1", "y", "y1", "r0", "r1", "r2", "r3", "r4",
                                    "r5", "r6", "r7", "n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7"};
  static const char* const n13[] = {"a1", "b1", "x0", "y0", "y1", "r0", "r1", "r2", "r3"};
  static const char* const f13[] = {"a", "b", "x", "y", "y1", "r0", "r1", "r2", "r3"};
  static const char* const n15[] = {"sp", "d0",  "d1",  "d2",  "d3",  "d4",  "d5",  "d6",  "d7",
                                    "d8", "d9",  "d10", "d11", "d12", "d13", "d14", "d15", "r0",
                                    "r1", "r2",  "r3",  "r4",  "r5",  "r6",  "r7",  "r8",  "r9",
                                    "r10", "r11", "r12", "r13", "r14", "r15"};
  // Names for family 710 are built in this one buffer, so a later call overwrites the text an
  // earlier one returned.
  static char name10[8];
  // A floating or long value is named by the full register, such as a or x, a narrower one by its
  // part, a1 or x0.
  bool wide = type == T_FLOAT || type == T_DOUBLE || type == T_LONG || type == T_ULONG;
  switch (cdb_fam.family) {
    case 709: case 712: case 714:
      if (number < 22) return wide ? f22[number] : n22[number];
      break;
    case 711:
      if (number < 10) return wide ? f22[number] : n22[number];
      break;
    case 713: case 716:
      if (number < 9) return wide ? f13[number] : n13[number];
      break;
    case 715:
      // 0 is sp, 1 to 16 are d0 to d15, and 17 to 32 are r0 to r15.
      if (number < 33) return n15[number];
      break;
    case 710:
      if (type == T_FLOAT || type == T_DOUBLE) {
        // Three numbers share one d register: a float at 6 is d2.s, a double there d2.d. From 24
        // on a floating type has no name.
        if (number / 3 < 8) {
          snprintf(name10, sizeof name10, "d%u.%c", number / 3, type == T_FLOAT ? 's' : 'd');
          return name10;
        }
      } else if (number < 24) {
        // The remainder picks the part: 7 gives d2.m.
        snprintf(name10, sizeof name10, "d%u.%c", number / 3, "lmh"[number % 3]);
        return name10;
      } else if (number < 40) {
        // 24 to 31 are r0 to r7 and 32 to 39 are n0 to n7, so 35 gives n3.
        snprintf(name10, sizeof name10, "%c%u", number < 32 ? 'r' : 'n', (number - 24) % 8);
        return name10;
      }
      break;
    default: break;
  }
  // A number past the family's range ends here, and the caller gets null.
  CDB_INTERNAL();
  return nullptr;
}

const char* cdb_space_name(int space, uint32_t address) {
  return coff_space_name(coff_concrete_space(space, address));
}

}  // namespace DSP_NS
