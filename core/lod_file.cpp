// Shared pieces of the memory-file readers and writers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "base/fe.h"
#include "base/session.h"
#include "core/lod_internal.h"
#include "model/access.h"
#include "model/device.h"
#include "model/regs.h"

namespace DSP_NS {

// Blocks are tried in table order and the first match wins, so a later block sharing the space
// code is not reached. On 0, out is left as it was.
int lod_space_info(int space, lod_space* out) {
  if (!cur_type) return 0;
  for (int b = 0; b < cur_type->block_count; b++) {
    const mem_block& m = cur_type->blocks[b];
    if (m.space != space) continue;
    out->space = space;
    out->block = b;
    out->is_long = (m.format & VF_WORDS_MASK) == 2;
    out->mask = m.address_mask;
    out->name = m.name;
    return 1;
  }
  return 0;
}

void lod_progress(const char* lead, const char* prep, const char* block, uint32_t address) {
  if (!cfg_rules.load_progress) return;
  char where[32];
  dev_format_address(address, where, sizeof where);
  char text[128];
  snprintf(text, sizeof text, "%s Dv#%d %s %s:$%s\t", lead, cur_device, prep, block, where);
  ses_set_help_line(text);
  if (!fe_mode) fe_refresh();
}

int lod_split_range(uint32_t first, uint32_t last, uint32_t mask, lod_run runs[2]) {
  first &= mask;
  // Masking the unsigned difference handles a last below first: with mask 0xffff, 0xfff0..0x000f
  // gives 0x20 addresses, split as 0x10 from 0xfff0 and 0x10 from 0. The 64-bit sum keeps a full
  // 32-bit range from becoming 0.
  uint64_t count = uint64_t((last - first) & mask) + 1;
  uint64_t to_end = uint64_t(mask) - first + 1;
  if (count <= to_end) {
    runs[0] = {first, count};
    return 1;
  }
  runs[0] = {first, to_end};
  runs[1] = {0, count - to_end};
  return 2;
}

int lod_write_pc(int n, uint32_t address) {
  int g, r;
  // The register is looked up by name on device n, and a failed lookup returns 0 before anything
  // is written.
  if (!dev_reg_find(n, "pc", &g, &r)) return 0;
  uint32_t v[4] = {address, 0, 0, 0};
  return dev_reg_write(n, g, r, v);
}

}  // namespace DSP_NS
