// STAND-IN until the target access layer and the register operations of the
// link and of the simulator exist: memory of blocks the debugger keeps itself
// (on-chip RAM and ROM images) lives in the instance's contents buffers,
// every other address in a per-device word store in this process; register
// reads and writes go to the register cache. Nothing here reaches a chip.
#include <cstring>
#include <unordered_map>

#include "target/access.h"
#include "target/device.h"
#include "target/models.h"
#include "target/regs.h"
#include "core/alloc.h"
#include "core/fe.h"

namespace DSP_NS {

static std::unordered_map<uint64_t, uint32_t> seam_store[DEV_LIMIT];

static uint64_t seam_key(int space, uint32_t address) {
  return (uint64_t(uint32_t(space)) << 32) | address;
}

// Word slot of (space, address) on the current device, or null when the
// address has no contents buffer.
static uint32_t* seam_contents_word(int space, uint32_t address) {
  int b = dev_block_for(space, address);
  if (b < 0 || !cur_inst || !cur_inst->blocks) return nullptr;
  const mem_block& mb = cur_type->blocks[b];
  uint32_t* buf = cur_inst->blocks[b].contents;
  if (!buf || address < mb.low || address > mb.high) return nullptr;
  uint32_t off = address - mb.low;
  return off < mb.contents_size ? &buf[off] : nullptr;
}

static int seam_words_per_address(int space) {
  int b = dev_block_for(space, 0);
  if (b < 0) return 1;
  return (cur_type->blocks[b].format & VF_WORDS_MASK) == 2 ? 2 : 1;
}

static int seam_read(int space, uint32_t address, int count, uint32_t* words) {
  if (!cur_inst || count < 0) return 0;
  int n = cur_inst->number;
  int per = seam_words_per_address(space);
  for (int i = 0; i < count; i++) {
    uint32_t a = address + uint32_t(i);
    for (int k = 0; k < per; k++) {
      uint32_t* w = per == 1 ? seam_contents_word(space, a) : nullptr;
      if (w) {
        words[i * per + k] = *w;
        continue;
      }
      auto it = seam_store[n].find(seam_key(space, a * per + uint32_t(k)));
      words[i * per + k] = it == seam_store[n].end() ? 0 : it->second;
    }
  }
  return 1;
}

static int seam_write(int space, uint32_t address, int count, const uint32_t* words) {
  if (!cur_inst || count < 0) return 0;
  int n = cur_inst->number;
  int per = seam_words_per_address(space);
  for (int i = 0; i < count; i++) {
    uint32_t a = address + uint32_t(i);
    for (int k = 0; k < per; k++) {
      uint32_t v = words[i * per + k] & 0xffffff;
      uint32_t* w = per == 1 ? seam_contents_word(space, a) : nullptr;
      if (w)
        *w = v;
      else
        seam_store[n][seam_key(space, a * per + uint32_t(k))] = v;
    }
  }
  return 1;
}

static int seam_fill(int space, uint32_t address, int count, const uint32_t* value) {
  for (int i = 0; i < count; i++)
    if (!seam_write(space, address + uint32_t(i), 1, value)) return 0;
  return 1;
}

static int seam_space_of_address(int space, uint32_t) { return space; }

static int seam_read_bytewide(int space, uint32_t address, uint32_t* word, int) {
  return seam_read(space, address, 1, word);
}
static int seam_write_bytewide(int space, uint32_t address, const uint32_t* word, int) {
  return seam_write(space, address, 1, word);
}

#define SEAM_OPS                                                                         \
  {seam_read, seam_write, seam_fill, seam_space_of_address, nullptr, seam_read_bytewide, \
   seam_write_bytewide, {}}
const mem_ops dev_mem_ops_hw[4] = {SEAM_OPS, SEAM_OPS, SEAM_OPS, SEAM_OPS};

int tgt_read_word(int n, int space, uint32_t address, uint32_t* word) {
  if (!dev_defined(n) || !word) return 0;
  dev_scope keep;
  dev_make_current(n);
  return cur_type->ops->read(space, address, 1, word);
}

int tgt_write_word(int n, int space, uint32_t address, const uint32_t* word) {
  if (!dev_defined(n) || !word) return 0;
  dev_scope keep;
  dev_make_current(n);
  return cur_type->ops->write(space, address, 1, word);
}

// Composite core registers read and write their parts: a (a0, a1, a2),
// b (b0, b1, b2), x (x0, x1), y (y0, y1).
static int seam_parts(int group, int row, int* first) {
  if (group != 0) return 0;
  switch (row) {
    case 0: *first = 1; return 3;
    case 4: *first = 5; return 3;
    case 42: *first = 43; return 2;
    case 45: *first = 46; return 2;
    default: return 0;
  }
}

static bool seam_row_ok(int group, int row) {
  return cur_inst && cur_type && group >= 0 && group < cur_type->group_count && row >= 0 &&
         row < cur_type->groups[group].desc->row_count &&
         row < cur_type->groups[group].desc->value_slots;
}

int reg_cache_get(int group, int row, uint32_t* value) {
  if (!seam_row_ok(group, row)) return 0;
  const uint32_t* cache = cur_inst->reg_cache[group];
  int first = 0, parts = seam_parts(group, row, &first);
  if (parts) {
    for (int i = 0; i < parts; i++) value[i] = cache[first + i];
    return 1;
  }
  *value = cache[row];
  return 1;
}

int reg_cache_set(int group, int row, uint32_t* value) {
  if (!seam_row_ok(group, row)) return 0;
  const reg_group_desc* d = cur_type->groups[group].desc;
  uint32_t* cache = cur_inst->reg_cache[group];
  uint32_t* flags = cur_state && cur_state->group_marks_ ? cur_state->group_marks_[group].row_flags
                                                         : nullptr;
  int first = 0, parts = seam_parts(group, row, &first);
  if (parts) {
    for (int i = 0; i < parts; i++) {
      cache[first + i] = value[i] & d->rows[first + i].mask;
      if (flags) flags[first + i] |= RF_CHANGED | RF_WRITTEN;
    }
  } else {
    cache[row] = *value & d->rows[row].mask;
  }
  if (flags) flags[row] |= RF_CHANGED | RF_WRITTEN;
  return 1;
}

int dev_reg_read(int n, int group, int row, uint32_t* value) {
  if (!dev_defined(n) || !value) return 0;
  dev_make_current(n);
  if (group < 0 || group >= cur_type->group_count) return 0;
  const reg_group_desc* d = cur_type->groups[group].desc;
  if (row < 0 || row >= d->row_count || !d->get_reg) return 0;
  return d->get_reg(group, row, value);
}

int dev_reg_write(int n, int group, int row, uint32_t* value) {
  if (!dev_defined(n) || !value) return 0;
  dev_make_current(n);
  if (group < 0 || group >= cur_type->group_count) return 0;
  const reg_group_desc* d = cur_type->groups[group].desc;
  if (row < 0 || row >= d->row_count || !d->set_reg) return 0;
  return d->set_reg(group, row, value);
}

// Without a link the caches already hold what there is to read.
int dev_read_core_regs(int n, int) { return dev_defined(n) ? 0 : -1; }
int dev_read_tesk_regs(int n, int) { return dev_defined(n) ? 0 : -1; }

}  // namespace DSP_NS

// Bridges to pieces that are being written alongside (paged memory image,
// console hooks, link control). Weak, so the real definitions win as soon
// as they are linked in; removed once they are on the main line.
namespace DSP_NS {
__attribute__((weak)) int mem_image_init() { return 1; }
__attribute__((weak)) void mem_image_free(int) {}
__attribute__((weak)) void fe_report_error(const char*) {}
__attribute__((weak)) void fe_default_path() {}
__attribute__((weak)) int tgt_connect(int) { return 1; }
__attribute__((weak)) int tgt_in_debug_mode(int, int* flag) {
  *flag = 1;
  return 1;
}
__attribute__((weak)) int tgt_reset_debug(int n) { return dev_defined(n); }
}  // namespace DSP_NS
