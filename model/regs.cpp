// Register access of the hardware debuggers: the group operations (core,
// memory-mapped peripherals, debug port, counters), the bulk reads after a
// stop, the go start pair, and the recovery of pc from the debug port.
#include <cstring>
#include <vector>

#include "base/dsp_value.h"
#include "model/access.h"
#include "model/device.h"
#include "isa/dis.h"
#include "isa/isa_tables.h"
#include "model/models.h"
#include "model/regs.h"
#include "model/regs_owed.h"
#include "model/target.h"

namespace DSP_NS {

namespace {

// Core register indexes (the board's numbering).
enum : int {
  CI_A = 0, CI_A0 = 1, CI_B = 4, CI_B0 = 5, CI_BCR = 8, CI_IPR = 9, CI_OMR = 28, CI_PC = 29,
  CI_SP = 38, CI_SR = 39, CI_SSH = 40, CI_SSL = 41, CI_X = 42, CI_X0 = 43, CI_Y = 45, CI_Y0 = 46,
  CI_PCTL = 48, CI_GDB = 49, CI_DSPACR = 50, CI_DSPBAR = 51, CI_BULK_END = 50,
};
constexpr uint32_t GO_JUMP = 0x0af080;

int dev_number() { return cur_inst->number; }
uint32_t* cache_of(int group) { return cur_inst->reg_cache[group]; }
uint32_t* flags_of(int group) {
  return cur_state && cur_state->group_marks_ ? cur_state->group_marks_[group].row_flags : nullptr;
}
const reg_group_desc* desc_of(int group) { return cur_type->groups[group].desc; }

void mark(int group, int pos, bool changed) {
  uint32_t* f = flags_of(group);
  if (!f) return;
  if (changed) f[pos] |= RF_CHANGED;
  else f[pos] &= ~RF_CHANGED;
}

// Takes a value into the cache; marks it changed when it differs.
void take(int group, int pos, uint32_t v) {
  uint32_t* c = cache_of(group);
  if (c[pos] != v) {
    c[pos] = v;
    mark(group, pos, true);
  }
}

// Position of the core row with a board index, -1 when the model has none.
int core_pos(int index) {
  const reg_group_desc* d = desc_of(0);
  if (index < d->row_count && d->rows[index].index == index) return index;
  for (int r = 0; r < d->row_count; r++)
    if (d->rows[r].index == index) return r;
  return -1;
}

bool memory_mapped_core(int index) {
  return index == CI_BCR || index == CI_IPR || (index >= CI_PCTL && index <= CI_DSPBAR);
}

// Parts of a composite core register: first part's index and the count.
int core_parts(int index, int* first) {
  switch (index) {
    case CI_A: *first = CI_A0; return 3;
    case CI_B: *first = CI_B0; return 3;
    case CI_X: *first = CI_X0; return 2;
    case CI_Y: *first = CI_Y0; return 2;
    default: return 0;
  }
}

// The rows of a, b, x and y and of their parts, found once per model:
// every stop marks them.
struct composite_rows {
  const device_type* type = nullptr;
  int pos[4];
  int parts[4];
  int part[4][3];
};

const composite_rows& composites() {
  static composite_rows c;
  if (c.type == cur_type) return c;
  const int index[4] = {CI_A, CI_B, CI_X, CI_Y};
  for (int k = 0; k < 4; k++) {
    int first;
    c.pos[k] = core_pos(index[k]);
    c.parts[k] = 0;
    for (int i = 0, n = core_parts(index[k], &first); i < n; i++)
      if (int p = core_pos(first + i); p >= 0) c.part[k][c.parts[k]++] = p;
  }
  c.type = cur_type;
  return c;
}

// a, b, x and y carry the changed mark of their parts.
void mark_composites() {
  uint32_t* f = flags_of(0);
  if (!f) return;
  const composite_rows& c = composites();
  for (int k = 0; k < 4; k++) {
    if (c.pos[k] < 0) continue;
    uint32_t any = 0;
    for (int i = 0; i < c.parts[k]; i++) any |= f[c.part[k][i]];
    if (any & RF_CHANGED) f[c.pos[k]] |= RF_CHANGED;
    else f[c.pos[k]] &= ~RF_CHANGED;
  }
}

void call_omr_hook() {
  int pos = core_pos(CI_OMR);
  if (pos >= 0 && cur_type->ops->omr_hook) cur_type->ops->omr_hook(cache_of(0)[pos]);
}

uint32_t cached_core(int index) {
  int pos = core_pos(index);
  return pos < 0 ? 0 : cache_of(0)[pos];
}

// ---- core group ----

int core_get(int group, int row, uint32_t* value) {
  const reg_row& rr = desc_of(group)->rows[row];
  int first, parts = core_parts(rr.index, &first);
  if (parts) {
    for (int i = 0; i < parts; i++) value[i] = cached_core(first + i);
    return 1;
  }
  if (rr.index == CI_SSH || rr.index == CI_SSL) {
    *value = cached_core(CI_SP) == 0 ? 0xffff : cache_of(group)[row];
    return 1;
  }
  if (memory_mapped_core(rr.index)) {
    uint32_t v = 0;
    if (!tgt_read_word(dev_number(), SP_X, rr.address, &v)) v = 0;
    v &= rr.mask;
    take(group, row, v);
    *value = v;
    return 1;
  }
  *value = cache_of(group)[row];
  return 1;
}

// Writes board registers first.. and reads them back into the cache.
bool core_write_back(int first, int count, const uint32_t* words) {
  int dev = dev_number();
  uint32_t back[4];
  if (!tgt_core_write(dev, first, count, words)) return false;
  if (!tgt_core_read(dev, first, count, back)) return false;
  for (int i = 0; i < count; i++) {
    int pos = core_pos(first + i);
    if (pos >= 0) take(0, pos, back[i] & desc_of(0)->rows[pos].mask);
  }
  return true;
}

// Reads sp, ssh and ssl again, through the stack guard.
bool core_reread_stack() {
  uint32_t v[4];
  if (!tgt_core_read(dev_number(), CI_SP, 4, v)) return false;
  for (int idx : {CI_SP, CI_SSH, CI_SSL}) {
    int pos = core_pos(idx);
    if (pos >= 0) cache_of(0)[pos] = v[idx - CI_SP] & desc_of(0)->rows[pos].mask;
  }
  return true;
}

int core_set(int group, int row, uint32_t* value) {
  const reg_row& rr = desc_of(group)->rows[row];
  int dev = dev_number();
  bool ok = true;
  int first, parts = core_parts(rr.index, &first);
  if (parts) {
    uint32_t w[3];
    for (int i = 0; i < parts; i++) {
      int pos = core_pos(first + i);
      w[i] = value[i] & (pos >= 0 ? desc_of(group)->rows[pos].mask : WORD24_MASK);
    }
    ok = core_write_back(first, parts, w);
    mark(group, row, true);
  } else if (memory_mapped_core(rr.index)) {
    uint32_t back = 0;
    ok = tgt_write_word(dev, SP_X, rr.address, value) && tgt_read_word(dev, SP_X, rr.address, &back);
    if (ok) cache_of(group)[row] = back & rr.mask;
    mark(group, row, true);
  } else if (rr.index == CI_PC) {
    uint32_t pc = *value & rr.mask;
    cur_inst->pc = pc;
    cur_inst->explicit_start = 1;
    cur_inst->go_start[0] = GO_JUMP;
    cur_inst->go_start[1] = pc;
    if (cur_state) cur_state->dis_continue = 0;
    cache_of(group)[row] = pc;
    mark(group, row, true);
  } else if (rr.index == CI_SP) {
    uint32_t v = *value & rr.mask;
    ok = core_write_back(CI_SP, 1, &v) && core_reread_stack();
    for (int idx : {CI_SP, CI_SSH, CI_SSL})
      if (core_pos(idx) >= 0) mark(group, core_pos(idx), true);
  } else if (rr.index == CI_SSH) {
    uint32_t sp;
    ok = tgt_core_read(dev, CI_SP, 1, &sp);
    if (ok && sp != 0) {
      // writing ssh pushes: step back first so the top entry is replaced
      uint32_t below = sp - 1, v = *value & rr.mask;
      ok = tgt_core_write(dev, CI_SP, 1, &below);
      if (ok && !tgt_core_write(dev, CI_SSH, 1, &v)) {
        tgt_core_write(dev, CI_SP, 1, &sp);
        ok = false;
      }
      uint32_t back;
      if (ok && (ok = tgt_core_read(dev, CI_SSH, 1, &back))) cache_of(group)[row] = back & rr.mask;
      mark(group, row, true);
    }
  } else {
    uint32_t v = *value & rr.mask;
    ok = core_write_back(rr.index, 1, &v);
    mark(group, row, true);
    if (rr.index == CI_OMR) call_omr_hook();
  }
  mark_composites();
  return ok ? 1 : 0;
}

// ---- memory-mapped peripheral groups ----

bool write_only(const reg_row& rr) { return (rr.format & VF_RW) == VF_WRITE; }

int periph_get(int group, int row, uint32_t* value) {
  const reg_group& g = cur_type->groups[group];
  const reg_row& rr = g.desc->rows[row];
  uint32_t v = 0;
  int r = tgt_read_word(dev_number(), SP_X, g.reg_base + rr.address, &v);
  v &= rr.mask;
  uint32_t* c = cache_of(group);
  mark(group, row, c[row] != v);
  // (a register the core only writes keeps the word written: its address
  // reads another one)
  if (!write_only(rr)) c[row] = v;
  *value = v;
  return r;
}

int periph_set(int group, int row, uint32_t* value) {
  const reg_group& g = cur_type->groups[group];
  const reg_row& rr = g.desc->rows[row];
  cache_of(group)[row] = *value & rr.mask;
  mark(group, row, true);
  return tgt_write_word(dev_number(), SP_X, g.reg_base + rr.address, value);
}

}  // namespace

void dev_note_register_writes(uint32_t address, uint32_t count, const uint32_t* words, int step) {
  if (!cur_type || !cur_inst || !cur_inst->reg_cache) return;
  const uint64_t end = uint64_t(address) + count;
  for (int g = 0; g < cur_type->group_count; g++) {
    const reg_group& grp = cur_type->groups[g];
    if (grp.desc->get_reg != reg_periph_get || !cur_inst->reg_cache[g]) continue;
    for (int r = 0; r < grp.desc->row_count && r < grp.desc->value_slots; r++) {
      const reg_row& rr = grp.desc->rows[r];
      uint32_t a = (grp.reg_base + rr.address) & 0xffff;
      if (!write_only(rr) || a < address || a >= end) continue;
      cur_inst->reg_cache[g][r] = words[size_t(a - address) * size_t(step)] & rr.mask;
      if (uint32_t* f = flags_of(g)) f[r] |= RF_CHANGED | RF_WRITTEN;
    }
  }
}

namespace {

// ---- debug port ----

int tesk_get(int group, int row, uint32_t* value) {
  *value = cache_of(group)[row];
  return 1;
}

int tesk_set(int group, int row, uint32_t* value) {
  const reg_row& rr = desc_of(group)->rows[row];
  if (!tgt_tesk_write(dev_number(), rr.index, 1, value)) return 0;
  cache_of(group)[row] = *value & rr.mask;
  return 1;
}

// ---- counters of the breakpoint actions ----

int count_get(int group, int row, uint32_t* value) {
  (void)group;
  *value = cur_state && row >= 0 && row < 4 ? cur_state->cnt[row] : 0;
  return 1;
}

int count_set(int group, int row, uint32_t* value) {
  if (row < 0 || row >= 4) return 0;
  uint32_t v = (value[0] & WORD24_MASK) | (value[1] & 0xff) << 24;
  if (cur_state) cur_state->cnt[row] = v;
  cache_of(group)[row] = v & desc_of(group)->rows[row].mask;
  uint32_t* f = flags_of(group);
  if (f) f[row] |= RF_CHANGED | RF_WRITTEN;
  return 1;
}

bool row_ok(int group, int row) {
  if (!cur_inst || !cur_type || group < 0 || group >= cur_type->group_count) return false;
  const reg_group_desc* d = desc_of(group);
  return row >= 0 && row < d->row_count && row < d->value_slots && cur_inst->reg_cache &&
         cur_inst->reg_cache[group];
}

// The debug port's registers every stop reads.
dev_reg_name reg_opilr{"opilr", nullptr, 0, 0, 0}, reg_opdbr{"opdbr", nullptr, 0, 0, 0},
    reg_opabdr{"opabdr", nullptr, 0, 0, 0};

uint32_t tesk_value(dev_reg_name* reg) {
  uint32_t v = 0;
  dev_reg_read_found(dev_number(), reg, &v);
  return v;
}

}  // namespace

// The group operations the model tables name, each checked for a row that
// the current device has.
#define REG_KIND_OPS(kind)                                              \
  int reg_##kind##_get(int group, int row, uint32_t* value) {           \
    return row_ok(group, row) && value ? kind##_get(group, row, value) : 0; \
  }                                                                     \
  int reg_##kind##_set(int group, int row, uint32_t* value) {           \
    return row_ok(group, row) && value ? kind##_set(group, row, value) : 0; \
  }
REG_KIND_OPS(core)
REG_KIND_OPS(periph)
REG_KIND_OPS(tesk)
REG_KIND_OPS(count)

int reg_row_ok(int group, int row) { return row_ok(group, row) ? 1 : 0; }
bool dev_debug_port_group(const reg_group& g) { return g.desc && g.desc->get_reg == reg_tesk_get; }
int reg_core_parts(int index, int* first) { return core_parts(index, first); }

int reg_x_address(const reg_group& g, int row, uint32_t* address) {
  if (!g.desc || g.desc->get_reg != reg_periph_get || row < 0 || row >= g.desc->row_count) return 0;
  *address = (g.reg_base + g.desc->rows[row].address) & 0xffff;
  return 1;
}

int dev_reg_read(int n, int group, int row, uint32_t* value) {
  if (!value || !dev_make_current(n)) return 0;
  tgt_log_other();
  if (group < 0 || group >= cur_type->group_count) return 0;
  const reg_group_desc* d = desc_of(group);
  if (row < 0 || row >= d->row_count || !d->get_reg) return 0;
  return d->get_reg(group, row, value);
}

int dev_reg_read_found(int n, dev_reg_name* reg, uint32_t* value) {
  int group, row;
  if (!value || !dev_reg_find_known(n, reg, &group, &row)) return 0;
  tgt_log_other();
  if (group < 0 || group >= cur_type->group_count) return 0;
  const reg_group_desc* d = desc_of(group);
  if (row < 0 || row >= d->row_count || !d->get_reg) return 0;
  return d->get_reg(group, row, value);
}

int dev_reg_write(int n, int group, int row, uint32_t* value) {
  if (!dev_defined(n) || !value) return 0;
  if (tgt_logging) return tgt_logging->other = true, 0;
  dev_make_current(n);
  if (group < 0 || group >= cur_type->group_count) return 0;
  const reg_group_desc* d = desc_of(group);
  if (row < 0 || row >= d->row_count || !d->set_reg) return 0;
  return d->set_reg(group, row, value);
}

namespace {
bool core_owed[DEV_LIMIT];
}  // namespace

void dev_owe_core_regs(int n) {
  if (n >= 0 && n < DEV_LIMIT) core_owed[n] = true;
}
int dev_core_regs_owed(int n) { return n >= 0 && n < DEV_LIMIT && core_owed[n] ? 1 : 0; }
int dev_pay_core_regs(int n) { return dev_core_regs_owed(n) ? dev_read_core_regs(n, 1) : 0; }

namespace {

// The core rows a stop's bulk read gives, in row order, made once per
// model: the row, its word of the block read (0: none, which reads 0), its
// mask, and whether it is a plain register (no memory-mapped one), whose
// change the stop marks.
struct bulk_row {
  uint32_t mask;
  uint16_t row;
  uint8_t word;
  uint8_t plain;
};

const std::vector<bulk_row>& bulk_rows_of(const reg_group_desc* d) {
  static const reg_group_desc* made = nullptr;
  static std::vector<bulk_row> rows;
  if (made == d) return rows;
  rows.clear();
  for (int r = 0; r < d->row_count; r++) {
    const int idx = d->rows[r].index;
    if (idx >= CI_BULK_END) continue;
    rows.push_back({d->rows[r].mask, uint16_t(r), uint8_t(idx >= 1 && idx <= 47 ? idx : 0),
                    uint8_t(d->rows[r].address == 0)});
  }
  made = d;
  return rows;
}

}  // namespace

int dev_read_core_regs(int n, int mark_changes) {
  if (n >= 0 && n < DEV_LIMIT) core_owed[n] = false;
  if (!dev_make_current(n)) return -1;
  if (!cfg_rules.registers_read_from_target) return 0;
  uint32_t block[CI_BULK_END] = {};
  if (!tgt_core_read(n, 1, 47, block + 1)) return -1;
  const reg_group_desc* d = desc_of(0);
  uint32_t* c = cache_of(0);
  uint32_t* f = mark_changes ? flags_of(0) : nullptr;
  // (whether a row changed in this stop, kept aside while the rows go by)
  bool changed = f && cur_state->regs_changed;
  const std::vector<bulk_row>& rows = bulk_rows_of(d);
  if (changed || !f) {
    // A row that changed is marked; none is cleared (a change marked
    // already, or no marks).
    for (const bulk_row& b : rows) {
      const uint32_t v = block[b.word] & b.mask;
      if (c[b.row] == v) continue;
      c[b.row] = v;
      if (f && b.plain) f[b.row] |= RF_CHANGED;
    }
  } else {
    for (const bulk_row& b : rows) {
      const uint32_t v = block[b.word] & b.mask;
      if (c[b.row] != v) {
        c[b.row] = v;
        if (b.plain) {
          f[b.row] |= RF_CHANGED;
          changed = true;
        }
      } else if (!changed) {
        f[b.row] &= ~RF_CHANGED;
      }
    }
  }
  if (changed) cur_state->regs_changed = 1;
  uint32_t pc;
  if (!dev_recover_pc(n, &pc)) return -1;
  int pp = core_pos(CI_PC);
  if (pp >= 0) {
    pc &= d->rows[pp].mask;
    cur_inst->pc = pc;
    if (c[pp] != pc) {
      c[pp] = pc;
      if (mark_changes && f) {
        f[pp] |= RF_CHANGED;
        cur_state->regs_changed = 1;
      }
    } else if (mark_changes && f && !cur_state->regs_changed) {
      f[pp] &= ~RF_CHANGED;
    }
  }
  if (mark_changes) mark_composites();
  call_omr_hook();
  return 0;
}

int dev_read_tesk_regs(int n, int mark_changes) {
  if (!dev_make_current(n)) return -1;
  if (!cfg_rules.registers_read_from_target) return 0;
  // (the debug port's group looked up once per model, as the hot registers)
  static const void* tesk_type = nullptr;
  static int tesk_group = -1;
  if (tesk_type != cur_type) {
    tesk_group = -1;
    for (int i = 0; i < cur_type->group_count; i++)
      if (strcmp(cur_type->groups[i].name, "tesk") == 0) tesk_group = i;
    tesk_type = cur_type;
  }
  int g = tesk_group;
  if (g < 0) return 0;  // a model without a debug port
  uint32_t v[TGT_TESK_REGS];
  if (!tgt_tesk_read(n, 0, TGT_TESK_REGS, v)) return -1;
  const reg_group_desc* d = desc_of(g);
  uint32_t* c = cache_of(g);
  uint32_t* f = mark_changes ? flags_of(g) : nullptr;
  const reg_row* rows = d->rows;
  for (int r = 0, count = d->row_count; r < count; r++) {
    const int idx = rows[r].index;
    if (idx < 0 || idx >= TGT_TESK_REGS) continue;
    const uint32_t x = v[idx] & rows[r].mask;
    if (c[r] != x) {
      c[r] = x;
      if (f) f[r] |= RF_CHANGED;
    } else if (f) {
      f[r] &= ~RF_CHANGED;
    }
  }
  int gi, ri, gd, rd;
  if (!dev_reg_find_known(n, &reg_opilr, &gi, &ri) || !dev_reg_find_known(n, &reg_opdbr, &gd, &rd))
    return 0;
  if (cur_inst->explicit_start || !mark_changes) {
    cache_of(gi)[ri] = cur_inst->go_start[0];
    cache_of(gd)[rd] = cur_inst->go_start[1];
  } else {
    cur_inst->go_start[0] = cache_of(gi)[ri];
    cur_inst->go_start[1] = cache_of(gd)[rd];
  }
  return 0;
}

int dev_recover_pc(int n, uint32_t* pc) {
  if (!dev_make_current(n)) return 0;
  if (cur_inst->explicit_start) {
    *pc = cur_inst->go_start[1];
    return 1;
  }
  // At a stop the debug port latches in opabdr the address the chip goes on
  // at (and in opilr and opdbr the words there), whatever stopped it: behind
  // a jump the way it went, behind a DO loop's last word the loop's start,
  // behind a debug word the word after it, where the program goes on.
  *pc = tesk_value(&reg_opabdr);
  return 1;
}

int tgt_set_debug_clock(int on) {
  if (!cur_inst) return -1;
  int v = on ? 1 : 0;
  if (cur_inst->debug_clock_enabled == v) return -1;
  cur_inst->debug_clock_enabled = v;
  return 0;
}

// ---------------------------------------------------------------------------
// Reads by name of the current device

namespace {

// The registers of the disassembler's snapshot, looked up by name once per
// model.
dev_reg_name reg_names[] = {
#define REG_NAME(n) {n, nullptr, 0, 0, 0}
    REG_NAME("r5"), REG_NAME("sp"), REG_NAME("a1"), REG_NAME("b1"),
    REG_NAME("r0"), REG_NAME("m0"), REG_NAME("n0"), REG_NAME("r1"), REG_NAME("m1"), REG_NAME("n1"),
    REG_NAME("r2"), REG_NAME("m2"), REG_NAME("n2"), REG_NAME("r3"), REG_NAME("m3"), REG_NAME("n3"),
    REG_NAME("r4"), REG_NAME("m4"), REG_NAME("n4"), REG_NAME("r5"), REG_NAME("m5"), REG_NAME("n5"),
    REG_NAME("r6"), REG_NAME("m6"), REG_NAME("n6"), REG_NAME("r7"), REG_NAME("m7"), REG_NAME("n7"),
#undef REG_NAME
};
enum : int { RN_R5, RN_SP, RN_A1, RN_B1, RN_RMN };

int read_named(const char* name, uint32_t* value) {
  int g, r;
  *value = 0;
  if (!dev_reg_find(cur_inst->number, name, &g, &r)) return 1;
  uint32_t w[4] = {0, 0, 0, 0};
  if (!dev_reg_read(cur_inst->number, g, r, w)) return 0;
  *value = w[0];
  return 1;
}

int read_named(dev_reg_name* reg, uint32_t* value) {
  int g, r;
  *value = 0;
  if (!dev_reg_find_known(cur_inst->number, reg, &g, &r)) return 1;
  uint32_t w[4] = {0, 0, 0, 0};
  if (!dev_reg_read(cur_inst->number, g, r, w)) return 0;
  *value = w[0];
  return 1;
}

}  // namespace

int dev_reg_read_named(const char* name, uint32_t* value) { return read_named(name, value); }

int dev_reg_read_known(dev_reg_name* reg, uint32_t* value) { return read_named(reg, value); }

int dev_dis_snapshot(dis_snapshot* snap) {
  memset(snap, 0, sizeof *snap);
  int g, r;
  bool no_r5 = !dev_reg_find_known(cur_inst->number, &reg_names[RN_R5], &g, &r);
  int nregs = no_r5 ? 4 : 8;
  bool ok = read_named(&reg_names[RN_SP], &snap->w[0]);
  for (int i = 0; ok && i < nregs; i++) {
    dev_reg_name* rmn = &reg_names[RN_RMN + 3 * i];
    ok = read_named(&rmn[0], &snap->w[DIS_SNAP_R + i]) && read_named(&rmn[1], &snap->w[DIS_SNAP_M + i]) &&
         read_named(&rmn[2], &snap->w[DIS_SNAP_N + i]);
  }
  if (ok && no_r5)
    ok = read_named(&reg_names[RN_A1], &snap->w[1]) && read_named(&reg_names[RN_B1], &snap->w[2]);
  return ok ? 1 : 0;
}

}  // namespace DSP_NS
