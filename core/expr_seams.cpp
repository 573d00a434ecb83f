// STAND-INS, to be removed piece by piece as the real entries land.
//
// Entries the evaluator and the evaluate command call that are not built yet:
// the display tags of the value formatting, its floating text, and the value
// record of a C evaluation node. Every stand-in is weak, so a real
// definition elsewhere wins.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cdb/cdb.h"
#include "core/expr.h"

#define SEAM __attribute__((weak))

namespace DSP_NS {

// ---- C layer: the value record of an evaluation-stack node (cdb/)
SEAM const cdb_value* cdb_node_value(const cdb_node*) { return nullptr; }

// ---- value formatting: floating text in a fixed width (core/fmt)
SEAM const char* fmt_float_text(const char* format, double d) {
  static char text[64];
  int width = 0;
  for (const char* p = strchr(format, '.'); p && *++p >= '0' && *p <= '9';) width = width * 10 + (*p - '0');
  if (width <= 0 || width >= static_cast<int>(sizeof text)) width = 14;
  char full[64];
  snprintf(full, sizeof full, "%-26.24e", d);
  const char* e = strchr(full, 'e');
  size_t elen = e ? strlen(e) : 0;
  size_t keep = (static_cast<size_t>(width) > elen + 1) ? static_cast<size_t>(width) - elen : 1;
  size_t mlen = e ? static_cast<size_t>(e - full) : strlen(full);
  if (keep > mlen) keep = mlen;
  memcpy(text, full, keep);
  if (e) memcpy(text + keep, e, elen);
  text[keep + elen] = '\0';
  return text;
}

// ---- display tags of addresses (the range maps of the value formatting)
int dev_address_tag(int block, uint32_t address);
SEAM int dev_address_tag(int, uint32_t) { return 0; }

}  // namespace DSP_NS
