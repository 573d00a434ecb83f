// Device instances: the two device tables, the current-device globals, the
// device types, blocks, register groups and change marks. Defining, selecting
// and releasing a device, which reaches every service, is the core's
// (core/dev_life.cpp).
#include "model/device.h"

#include <cerrno>
#include <cstring>

#include "base/paths.h"
#include "base/rmap.h"
#include "model/regs.h"
#include "model/target.h"

namespace DSP_NS {

// Keeps the tables of defined devices and the pointers that make one of them current. Both tables
// are indexed by device number, and dev_make_current copies one slot's instance, state, type and
// extension into the cur_ globals, which the block lookup, change-mark and path routines then
// read. dev_init_types has to fill the space maps before dev_block_in can look a space up. The
// resets take their device as arguments, so it need not be the current one.
device_inst* device_inst_table[DEV_LIMIT];
dbg_state* dbg_state_table[DEV_LIMIT];

int cur_device = 0;
device_inst* cur_inst = nullptr;
const device_type* cur_type = nullptr;
const device_type_ext* cur_ext = nullptr;
dbg_state* cur_state = nullptr;

int brk_action_dev = -1;

// Only the four pointers are captured; cur_device is neither saved nor put back.
dev_scope::dev_scope() : inst(cur_inst), type(cur_type), ext(cur_ext), state(cur_state) {}
dev_scope::~dev_scope() {
  if (!restore) return;
  cur_inst = inst;
  cur_type = type;
  cur_ext = ext;
  cur_state = state;
}

int dev_defined(int n) { return dev_in_range(n) && device_inst_table[n] != nullptr; }

int dev_type_find(const char* name) {
  if (!name) return -1;
  // The search ends at the first null slot, so a model placed after a gap would not be found.
  for (int i = 0; i < DEV_TYPE_SLOTS && device_type_table[i]; i++)
    if (dev_name_compare(device_type_table[i]->name, name) == 0) return i;
  return -1;
}

uint32_t dev_core_flags(const device_type* type) {
  if (!type) return 0;
  // A getter takes precedence over the stored core_flags word.
  return type->core_flags_get ? type->core_flags_get(type) : type->core_flags;
}

void dev_init_types() {
  for (int i = 0; i < DEV_TYPE_SLOTS && device_type_table[i]; i++) {
    const device_type* t = device_type_table[i];
    for (int s = 0; s < DEV_SPACE_MAP_SIZE; s++) t->space_map[s] = -1;
    // Last to first, so each entry ends up at the first block of its space.
    for (int b = t->block_count - 1; b >= 0; b--) {
      int space = t->blocks[b].space;
      // Space codes outside the map are skipped, so they cannot write past its end; dev_block_in
      // turns the same codes away.
      if (space >= 0 && space < DEV_SPACE_MAP_SIZE) t->space_map[space] = b;
    }
  }
}

int dev_block_for(int space, uint32_t address) { return dev_block_in(cur_type, space, address); }

int dev_block_in(const device_type* t, int space, uint32_t address) {
  if (!t || space < 0 || space >= DEV_SPACE_MAP_SIZE) return -1;
  int first = t->space_map[space];
  if (first < 0 || first >= t->block_count) return -1;
  // With CF_ADDR16 the upper half is dropped: 0x12345 is looked up as 0x2345. The block bounds get
  // the same mask.
  uint32_t mask = (dev_core_flags(t) & CF_ADDR16) ? 0xffffu : 0xffffffffu;
  uint32_t a = address & mask;
  auto holds = [&](const mem_block& b) { return a >= (b.low & mask) && a <= (b.high & mask); };
  // Without MB_MORE the first block is the answer even when the address lies outside its bounds.
  if (holds(t->blocks[first]) || !(t->blocks[first].attributes & MB_MORE)) return first;
  for (int b = first + 1; b < t->block_count; b++)
    if (t->blocks[b].space == space && holds(t->blocks[b])) return b;
  // No block holds the address, so the first one stands in. A result of 0 or more therefore proves
  // that the space exists, not that the address is inside the block.
  return first;
}

int dev_make_current(int n) {
  if (!dev_in_range(n)) return 0;
  device_inst* inst = device_inst_table[n];
  if (!inst) return 0;
  cur_inst = inst;
  cur_state = dbg_state_table[n];
  // One type index serves both tables, so a model must have the same slot in each.
  cur_type = device_type_table[inst->type_index];
  cur_ext = device_type_ext_table[inst->type_index];
  return 1;
}

// Group caches and marks back to the model's values.
void dev_reset_groups(device_inst* inst, dbg_state* st, const device_type* t) {
  bool ext_on = t->ext_data && t->ext_data[0];
  for (int g = 0; g < t->group_count; g++) {
    const reg_group_desc* d = t->groups[g].desc;
    if (st->group_marks_) {
      group_marks* gm = &st->group_marks_[g];
      gm->attr = d->flags;
      if (gm->row_flags)
        for (int r = 0; r < d->row_count; r++) gm->row_flags[r] = d->rows[r].display_flags;
    }
    // The size is value_slots, not row_count, because a cache may hold more words than the group
    // has rows. Where the extension keeps the cache, the marks above are still reset.
    if (inst->reg_cache && inst->reg_cache[g] && !(ext_on && d->ext_flag))
      memset(inst->reg_cache[g], 0, sizeof(uint32_t) * d->value_slots);
  }
}

void dev_reset_blocks(device_inst* inst, dbg_state* st, const device_type* t) {
  for (int b = 0; b < t->block_count; b++) {
    if (st->block_marks) {
      block_display* bd = &st->block_marks[b];
      // The maps are freed before the memset below, which would otherwise wipe what they hold
      // while it is still allocated.
      rmap_free(&bd->mode_map);
      rmap_free(&bd->shown_map);
      rmap_free(&bd->radix_map);
      rmap_free(&bd->access_map[0]);
      rmap_free(&bd->access_map[1]);
      memset(bd, 0, sizeof *bd);
    }
    if (!inst->blocks) continue;
    device_inst::block_rec* br = &inst->blocks[b];
    br->switched_out = 0;
    // An operating-mode hook may have lent this block another's buffer.
    if (inst->owned_contents) br->contents = inst->owned_contents[b];
    const mem_block& mb = t->blocks[b];
    // Blocks without a contents buffer give null here and are skipped.
    if (uint32_t* words = dev_block_storage(inst, b)) {
      if (mb.init)
        memcpy(words, mb.init, sizeof(uint32_t) * mb.contents_size);
      else
        memset(words, 0, sizeof(uint32_t) * mb.contents_size);
    }
  }
  dev_mem_note_changed();
}

void dev_clear_change_marks() {
  if (!cur_inst || !cur_state || !cur_type) return;
  cur_inst->flags = 0;
  cur_state->dis_continue = 0;
  if (cur_state->block_marks)
    for (int b = 0; b < cur_type->block_count; b++)
      cur_state->block_marks[b].change[0] = cur_state->block_marks[b].change[1] = 0;
  if (cur_state->group_marks_)
    for (int g = 0; g < cur_type->group_count; g++) {
      uint32_t* f = cur_state->group_marks_[g].row_flags;
      if (!f) continue;
      // Only bits 16 to 19 go: 0x80010 (RF_CHANGED with RF_ON) becomes 0x10.
      for (int r = 0; r < cur_type->groups[g].desc->row_count; r++) f[r] &= ~RF_CHANGE_MARKS;
    }
}

int path_find_file(const char* name, const char* ext, char* out) {
  return path_find_in(cur_inst ? cur_inst->workdir : DEV_DEFAULT_WORKDIR, name, ext, out);
}

int path_find_or_typed(const char* name, const char* ext, char* out) {
  if (path_find_file(name, ext, out)) return 1;
  // Overwrites whatever the failed search left in out.
  path_make(cur_inst ? cur_inst->workdir : DEV_DEFAULT_WORKDIR, name, ext, out);
  return 0;
}

int path_find_unreadable(const char* name, const char* ext, std::string* out, int* err) {
  return path_find_unreadable_in(cur_inst ? cur_inst->workdir : DEV_DEFAULT_WORKDIR, name, ext, out, err);
}

int path_find_input(const char* name, const char* ext, const char* alt, std::string* path) {
  const char* const exts[] = {ext, alt};
  const char* dir = cur_inst ? cur_inst->workdir : DEV_DEFAULT_WORKDIR;
  std::string tried, there;
  int err = 0;
  for (const char* e : exts) {
    if (!e) break;
    if (path_find_in(dir, name, e, &tried)) {
      *path = tried;
      // A readable file wins even if the earlier extension was there but unreadable; that recorded
      // reason is dropped.
      return 0;
    }
    // A name too long for a path that is there ends the search: the other
    // extension, or the name's last part, would find another file.
    if (there.empty() && path_find_unreadable_in(dir, name, e, &there, &err) && err == ENAMETOOLONG) break;
  }
  *path = there.empty() ? tried : there;
  // A 0 here can also mean that nothing was found; path_readable_input then checks the path
  // itself.
  return there.empty() ? 0 : err;
}

bool path_readable_input(const std::string& path, int err) {
  if (err) {
    path_report_unreadable(path.c_str(), err);
    return false;
  }
  return !path_refuse_non_file(path.c_str());
}

int dev_read_all_regs(int n) {
  if (!dev_defined(n)) return 0;
  int tesk = dev_read_tesk_regs(n, 1);
  // Runs even when the first read failed; both must return 0 for the answer to be 1.
  int core = dev_read_core_regs(n, 1);
  return tesk == 0 && core == 0;
}

}  // namespace DSP_NS
