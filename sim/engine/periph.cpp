// The peripheral model interface: the engine's record of a device and its
// group instances, the descriptor slots that reach a group's operations,
// the shared slots, the change bookkeeping of peripheral rows, the bus
// fan-out to every group, and the resets of groups and of whole devices.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

#include "base/alloc.h"
#include "core/mem_image.h"
#include "model/access.h"
#include "model/target.h"
#include "core/dev_life.h"
#include "sim/engine/engine.h"

namespace DSP_NS {

namespace {

const sim_group_ops no_ops = {};

// Serial numbers of definitions: a device redefined at the same number (by
// a command a breakpoint runs) is another device.
std::atomic<uint64_t> definitions{0};

bool model_in(uint32_t m, std::initializer_list<uint32_t> set) {
  for (uint32_t x : set)
    if (m == x) return true;
  return false;
}

// Every group reset, with the model's own defaults, and the start marks clear.
void engine_start(sim_device& d) {
  memset(d.inst->signals, 0, sizeof d.inst->signals);
  sim_pins_touch_all(d);
  sim_reset_groups(d, RESET_HARDWARE, SIM_DEFAULT_MODE);
  dev_clear_change_marks();
}

uint32_t port_sharers(const sim_device& d, int p);

sim_group* group_of(int group) {
  if (!cur_inst || !cur_inst->engine) return nullptr;
  sim_device& d = *cur_inst->engine;
  return group >= 0 && group < d.group_count ? &d.groups[group] : nullptr;
}

}  // namespace

uint64_t sim_device_generation = 0;
bool sim_skip_idle = true;
bool sim_late_any = false;

void sim_late_end(sim_device& d, const sim_group& g) {
  uint32_t bit = 1u << sim_index(d, g);
  d.late_nappers &= ~bit;
  d.asleep &= ~bit;
  d.late_pins = 0;
  for (uint32_t late = d.late_nappers; late; late &= late - 1)
    d.late_pins |= 1u << d.type->groups[__builtin_ctz(late)].port_index;
}

void sim_late_settle(sim_device& d) {
  while (uint32_t late = d.late_nappers) {
    int i = __builtin_ctz(late);
    sim_group& g = d.groups[i];
    if (d.ticks == d.nap_from[i]) {
      // Napped in this very clock: no clock slept yet.
      d.napped &= ~(1u << i);
    } else {
      // The dispatch's catch-up applies the clocks slept and ends the nap.
      uint32_t v[4] = {};
      g.ops->get_reg(d, g, 0, v);
    }
    if (d.late_nappers & (1u << i)) sim_late_end(d, g);
  }
}

void sim_late_settle_all() {
  if (!sim_late_any) return;
  sim_late_any = false;
  for (int n = 0; n < DEV_LIMIT; n++)
    if (sim_device* d = sim_dev(n); d && d->late_nappers) sim_late_settle(*d);
}

sim_device* sim_dev(int n) {
  if (n < 0 || n >= DEV_LIMIT || !device_inst_table[n]) return nullptr;
  return device_inst_table[n]->engine;
}

// The engine's record of device n built in mem (sizeof(sim_device) +
// alignof(sim_device) bytes of dsp_alloc), which it then owns: on failure
// it is freed. A fresh record, as value-initialised.
static int engine_build(int n, void* mem) {
  device_inst* inst = device_inst_table[n];
  dbg_state* st = dbg_state_table[n];
  const device_type* t = device_type_table[inst->type_index];
  uintptr_t at = (reinterpret_cast<uintptr_t>(mem) + alignof(sim_device) - 1) &
                 ~uintptr_t(alignof(sim_device) - 1);
  sim_device& d = *new (reinterpret_cast<void*>(at)) sim_device();
  d.allocation = mem;
  d.inst = inst;
  d.st = st;
  d.type = t;
  d.ext = device_type_ext_table[inst->type_index];
  d.sig = inst->signals;
  d.core = inst->reg_cache[0];
  d.pins = inst->pins;
  d.pin_groups = inst->pins ? t->pin_group_count : 0;
  d.number = n;
  d.serial = ++definitions;
  d.wake_tick = ~uint64_t(0);
  d.model = t->model_bits;
  d.core_flags = dev_core_flags(t);
  d.has_pctl = model_in(d.model, {MODEL_81022, MODEL_81044, MODEL_81044ROM, MODEL_81055,
                                  MODEL_74711, MODEL_81111, MODEL_81122, MODEL_81300});
  d.no_ext_bus = model_in(d.model, {MODEL_81044, MODEL_81044ROM, MODEL_81077, MODEL_81099,
                                    MODEL_81111, MODEL_81122});
  d.group_count = t->group_count;
  for (int g = 0; g < t->group_count; g++) {
    const reg_group_desc* desc = t->groups[g].desc;
    sim_group& gi = d.groups[g];
    gi.regs = inst->reg_cache[g];
    gi.attr = st->group_marks_[g].row_flags;
    gi.desc = desc;
    gi.ops = desc->engine_ops ? static_cast<const sim_group_ops*>(desc->engine_ops) : &no_ops;
    // A napping model is reached only through the engine's dispatch, which
    // keeps it up to date.
    if (gi.ops->catch_up) {
      dsp_free(mem);
      return 0;
    }
    // The clock steps the peripherals in group order; a group without a
    // step costs nothing.
    if (g > 0 && gi.ops->clock_step) d.steps[d.step_count++] = {gi.ops->clock_step, &gi, 1u << g};
  }
  for (int p = 0; p < 32; p++) d.io_sharers[p] = port_sharers(d, p);
  d.early_steps = 0;
  for (int k = 0; k + 1 < d.step_count; k++) d.early_steps |= d.steps[k].bit;
  d.core_group = &d.groups[0];
  d.core_step = d.core_group->ops->clock_step;
  // The core's words are the core state, and the core steps every clock.
  if (sim_words(*d.core_group) < CORE_STATE_WORDS || !d.core_step) {
    dsp_free(mem);
    return 0;
  }
  core_ctx_init(d);
  inst->engine = &d;
  sim_device_generation++;
  engine_start(d);
  return 1;
}

// The device and its debugger state can hold an engine record.
static bool engine_fits(int n) {
  device_inst* inst = n >= 0 && n < DEV_LIMIT ? device_inst_table[n] : nullptr;
  dbg_state* st = inst ? dbg_state_table[n] : nullptr;
  if (!inst || !st) return false;
  const device_type* t = device_type_table[inst->type_index];
  return t->group_count >= 1 && t->group_count <= SIM_MAX_GROUPS && inst->reg_cache &&
         st->group_marks_;
}

int tgt_device_attach(int n) {
  if (!engine_fits(n) || device_inst_table[n]->engine) return 0;
  // Aligned to a cache line, so that the clock's first line is one line.
  void* mem = dsp_alloc(sizeof(sim_device) + alignof(sim_device), 1);
  return mem ? engine_build(n, mem) : 0;
}

int tgt_device_renew(int n) {
  if (!engine_fits(n)) return 0;
  device_inst* inst = device_inst_table[n];
  if (!inst->engine) return tgt_device_attach(n);
  sim_device* d = inst->engine;
  void* mem = d->allocation;
  inst->engine = nullptr;
  d->~sim_device();
  // As dsp_alloc gave it.
  memset(mem, 0, sizeof(sim_device) + alignof(sim_device));
  return engine_build(n, mem);
}

void tgt_state_words(int n, int loaded) {
  sim_device* d = sim_dev(n);
  if (!d) return;
  for (int g = 0; g < d->group_count; g++)
    if (d->groups[g].ops->state_words) d->groups[g].ops->state_words(*d, d->groups[g], loaded);
}

void tgt_device_detach(int n) {
  device_inst* inst = n >= 0 && n < DEV_LIMIT ? device_inst_table[n] : nullptr;
  if (!inst || !inst->engine) return;
  sim_device* d = inst->engine;
  inst->engine = nullptr;
  void* mem = d->allocation;
  d->~sim_device();
  dsp_free(mem);
  sim_device_generation++;
}

// ---- the descriptor slots ----

int sim_slot_get_reg(int group, int row, uint32_t* value) {
  sim_group* g = group_of(group);
  return g && g->ops->get_reg ? g->ops->get_reg(sim_cur(), *g, row, value) : 0;
}
int sim_slot_set_reg(int group, int row, uint32_t* value) {
  sim_group* g = group_of(group);
  return g && g->ops->set_reg ? g->ops->set_reg(sim_cur(), *g, row, value) : 0;
}
int sim_slot_bus_read(int group, uint32_t address, uint32_t* value, int flag) {
  sim_group* g = group_of(group);
  if (g && g->ops->bus_read && value) g->ops->bus_read(sim_cur(), *g, address, value, flag);
  return 0;
}
int sim_slot_bus_write(int group, uint32_t address, uint32_t value, int flag) {
  sim_group* g = group_of(group);
  return g && g->ops->bus_write ? g->ops->bus_write(sim_cur(), *g, address, value, flag) : 0;
}
void sim_slot_clock_step(int group) {
  sim_group* g = group_of(group);
  if (g && g->ops->clock_step) g->ops->clock_step(sim_cur(), *g);
}
void sim_slot_group_reset(int group, int kind, int mode) {
  sim_group* g = group_of(group);
  if (g && g->ops->group_reset) g->ops->group_reset(sim_cur(), *g, kind, mode);
}
int sim_slot_pending_vector(int group) {
  sim_group* g = group_of(group);
  return g && g->ops->pending_vector ? g->ops->pending_vector(sim_cur(), *g) : -1;
}
void sim_slot_ack_vector(int group, int vector) {
  sim_group* g = group_of(group);
  if (g && g->ops->ack_vector) g->ops->ack_vector(sim_cur(), *g, vector);
}

// ---- shared slots and bookkeeping ----

int per_get_reg(sim_device&, sim_group& g, int row, uint32_t* value) {
  if (row < 0 || row >= sim_words(g) || !value) return 0;
  *value = g.regs[row];
  return 1;
}

int per_set_reg(sim_device& d, sim_group& g, int row, uint32_t* value) {
  if (row < 0 || row >= sim_words(g) || !value) return 0;
  g.regs[row] = value[0];
  sim_note_change(d, g, row);
  return 1;
}

void per_nop_bus_read(sim_device&, sim_group&, uint32_t, uint32_t*, int) {}
int sim_attr_zero(sim_device&, sim_group&, uint32_t, uint32_t, int) { return 0; }
void per_nop_reset(sim_device&, sim_group&, int, int) {}

void sim_note_change(sim_device& d, sim_group& g, int r) {
  if (r < 0 || r >= sim_rows(g)) return;
  const reg_row& row = g.desc->rows[r];
  int index = sim_index(d, g);
  g.attr[r] |= ATTR_CHANGE;
  g.regs[r] &= row.mask;
  if (row.format & VF_RW) {
    const uint32_t a = d.type->groups[index].reg_base + row.address;
    if (!sim_note_x_top(d, a, 0, 0)) sim_note_access(d, SP_XI, a, 0, 0);
  }
  if (g.attr[r] & ATTR_OUT) stream_output_reg(d, index, r);
}

void sim_note_read(sim_device&, sim_group& g, int r) {
  if (r >= 0 && r < sim_rows(g)) g.attr[r] |= ATTR_TAKEN;
}

// ---- bus fan-out and resets ----

namespace {

// Every group, as the cycles went before the routes.
inline uint32_t all_groups(const sim_device& d) { return (uint32_t(1) << d.group_count) - 1; }

// The groups whose bus operations may act on address a: those that say
// they do nothing there (nap_apart) are left out.
uint32_t groups_at(const sim_device& d, uint32_t a) {
  uint32_t m = 0;
  for (int g = 0; g < d.group_count; g++) {
    const sim_group_ops* ops = d.groups[g].ops;
    // (the shared slots that do nothing act on no address)
    if ((!ops->bus_read || ops->bus_read == per_nop_bus_read) && (!ops->bus_write || ops->bus_write == sim_attr_zero))
      continue;
    if (!ops->nap_apart || !ops->nap_apart(d, d.groups[g], a)) m |= uint32_t(1) << g;
  }
  return m;
}

// The routes for the page of address a, the first the device's bus sees.
__attribute__((noinline)) void io_route_make(sim_device& d, uint32_t a) {
  d.io_routed = true;
  d.io_page = a >> SIM_MAP_PAGE_BITS;
  const uint32_t base = d.io_page << SIM_MAP_PAGE_BITS;
  for (uint32_t i = 0; i < (1u << SIM_MAP_PAGE_BITS); i++) d.io_route[i] = uint16_t(groups_at(d, base + i));
}

static_assert(SIM_MAX_GROUPS <= 16, "a route holds a group per bit of 16");

// The groups a cycle of address a goes to, in group order.
inline uint32_t route_of(sim_device& d, uint32_t a) {
  if (!(sim_fast & SIM_FAST_IO_ROUTE)) return all_groups(d);
  if (__builtin_expect(!d.io_routed, 0)) io_route_make(d, a);
  if ((a >> SIM_MAP_PAGE_BITS) != d.io_page) return all_groups(d);
  return d.io_route[a & ((1u << SIM_MAP_PAGE_BITS) - 1)];
}

// The groups that share the port of pin-state group p.
uint32_t port_sharers(const sim_device& d, int p) {
  uint32_t m = 0;
  for (int g = 0; g < d.group_count; g++) {
    const reg_group& grp = d.type->groups[g];
    if (grp.port_index == p && grp.port_ctl_bits != 0) m |= uint32_t(1) << g;
  }
  return m;
}

// The same by the device's table, in group order.
inline uint32_t sharers_of(const sim_device& d, int p) {
  return (sim_fast & SIM_FAST_IO_ROUTE) && unsigned(p) < 32 ? d.io_sharers[p] : port_sharers(d, p);
}

}  // namespace

void sim_bus_read(sim_device& d, uint32_t address, uint32_t* value, int flag) {
  *value = 0;
  for (uint32_t m = route_of(d, address); m; m &= m - 1) {
    sim_group& g = d.groups[__builtin_ctz(m)];
    if (g.ops->bus_read) g.ops->bus_read(d, g, address, value, flag);
  }
}

void sim_bus_write(sim_device& d, uint32_t address, uint32_t value, int flag) {
  for (uint32_t m = route_of(d, address); m; m &= m - 1) {
    sim_group& g = d.groups[__builtin_ctz(m)];
    if (g.ops->bus_write) g.ops->bus_write(d, g, address, value, flag);
  }
}

uint32_t sim_port_write(sim_device& d, int p, uint32_t address, uint32_t value) {
  uint32_t kept = 0;
  for (uint32_t m = sharers_of(d, p); m; m &= m - 1) {
    sim_group& g = d.groups[__builtin_ctz(m)];
    if (g.ops->bus_write) kept |= uint32_t(g.ops->bus_write(d, g, address, value, 1));
  }
  return kept;
}

uint32_t sim_port_read(sim_device& d, int p, uint32_t address) {
  uint32_t answer = 0;
  for (uint32_t m = sharers_of(d, p); m; m &= m - 1) {
    sim_group& g = d.groups[__builtin_ctz(m)];
    if (g.ops->bus_read) {
      uint32_t v = 0;
      g.ops->bus_read(d, g, address, &v, 1);
      answer |= v;
    }
  }
  return answer;
}

void sim_reset_groups(sim_device& d, int kind, int mode) {
  // No built-in model has an extension: every group resets through its own
  // operation.
  int count = d.group_count;
  for (int g = 0; g < count; g++)
    if (d.groups[g].ops->group_reset) d.groups[g].ops->group_reset(d, d.groups[g], kind, mode);
}

int sim_reset_periphs(int kind, int mode) {
  if (cur_inst && cur_inst->engine) sim_reset_groups(sim_cur(), kind, mode);
  return 0;
}

void sim_reset_device(int n, int mode) {
  sim_device* d = sim_dev(n);
  if (!d) return;
  dev_make_current(n);
  dev_reset_blocks(d->inst, d->st, d->type);
  mem_image_close(n);
  if (d->st->session_log) {
    fclose(d->st->session_log);
    d->st->session_log = nullptr;
  }
  // The debugger state (breakpoints, streams and watches go with it),
  // registers and pins, then the hardware.
  dev_reset_state();
  engine_start(*d);
  if (mode >= 0) d->sig[SIG_MODE] = uint32_t(mode);
}

}  // namespace DSP_NS
