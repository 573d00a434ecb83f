// The watchdog model. It has no priority field: the core of its type asks
// its pending slot as if it were the NMI pin, and acknowledges it with the
// NMI.
#include "sim/periph/periph_wdg.h"

#include "sim/periph/periph_pins.h"

namespace DSP_NS {

namespace {

constexpr uint32_t FLAGS = GRPF_PERIPH_TIMED;

void put(sim_device& d, sim_group& g, int i, uint32_t v) {
  g.regs[i] = v;
  sim_note_change(d, g, i);
}

// 2 to the power (WP + 1), minus 1: the prescaler counts down to 0 and ticks.
void load(sim_group& g) {
  uint32_t r = (2u << (g.regs[WDG_WCSR] & WCSR_WP)) - 1;
  g.regs[WDG_PRESCALE] = g.regs[WDG_RELOAD] = r;
  g.regs[WDG_COUNTER] = g.regs[WDG_WCR];
}

void stop(sim_device& d, sim_group& g) {
  g.regs[WDG_RUNNING] = 0;
  d.st->group_marks_[sim_index(d, g)].attr = FLAGS;
}

void write_reg(sim_device& d, sim_group& g, int index, uint32_t value) {
  g.regs[index] = value & g.desc->rows[index].mask;
  if (index == WDG_WCSR) {
    uint32_t csr = g.regs[WDG_WCSR];
    if ((csr & WCSR_WE) && !g.regs[WDG_RUNNING]) {
      g.regs[WDG_RUNNING] = 1;
      load(g);
    } else if (!(csr & WCSR_WE) && g.regs[WDG_RUNNING]) {
      stop(d, g);
    }
    if (csr & WCSR_WLD) load(g);
  }
  sim_note_change(d, g, index);
}

void wdg_clock(sim_device& d, sim_group& g) {
  uint32_t* w = g.regs;
  // WLD acts for the one write.
  if (w[WDG_WCSR] & WCSR_WLD) put(d, g, WDG_WCSR, w[WDG_WCSR] & ~WCSR_WLD);
  if (!w[WDG_RUNNING]) return;
  if (!(w[WDG_WCSR] & WCSR_WIE)) w[WDG_REQUEST] = 0;
  if (!d.sig[SIG_CLOCK]) return;
  if (w[WDG_PRESCALE]) {
    w[WDG_PRESCALE]--;
    return;
  }
  w[WDG_PRESCALE] = w[WDG_RELOAD];
  if (w[WDG_COUNTER]) {
    w[WDG_COUNTER]--;
    return;
  }
  load(g);
  if (w[WDG_WCSR] & WCSR_WIE) w[WDG_REQUEST] = 1;
  put(d, g, WDG_WCSR, w[WDG_WCSR] | WCSR_WS);
}

// The clocks after this one before the run-out, which comes at the
// (prescaler + 1 + counter * (reload + 1))th counting clock; 0 while a
// load is to be cleared.
uint64_t idle_clocks(sim_device& d, const sim_group& g) {
  const uint32_t* w = g.regs;
  if (w[WDG_WCSR] & WCSR_WLD) return 0;
  if (!w[WDG_RUNNING]) return SIM_NAP_FOREVER;
  uint64_t runout = uint64_t(w[WDG_PRESCALE]) + 1 + uint64_t(w[WDG_COUNTER]) * (uint64_t(w[WDG_RELOAD]) + 1);
  return 2 * runout - 2 + (d.sig[SIG_CLOCK] ? 1 : 0);
}

}  // namespace

// The counting clocks a nap skipped, all before the run-out: the
// prescaler counts down to 0, then each of its periods takes one from the
// counter.
void wdg_catch_up(sim_device&, sim_group& g, sim_nap_taken slept) {
  uint64_t n = slept.counting;
  uint32_t* w = g.regs;
  if (!n || !w[WDG_RUNNING]) return;
  if (n <= w[WDG_PRESCALE]) {
    w[WDG_PRESCALE] -= uint32_t(n);
    return;
  }
  uint64_t rest = n - w[WDG_PRESCALE] - 1, period = uint64_t(w[WDG_RELOAD]) + 1;
  w[WDG_COUNTER] -= uint32_t(1 + rest / period);
  w[WDG_PRESCALE] = w[WDG_RELOAD] - uint32_t(rest % period);
}

int wdg_set_reg(sim_device& d, sim_group& g, int row, uint32_t* value) {
  if (row < 0 || row >= WDG_WORDS || row >= sim_words(g) || !value) return 0;
  sim_step_wake(d, g);
  uint32_t v = value[0] & WORD24_MASK;
  if (row < sim_rows(g)) {
    write_reg(d, g, row, v);
    return 1;
  }
  g.regs[row] = v;
  return 1;
}

void wdg_bus_read(sim_device& d, sim_group& g, uint32_t address, uint32_t* value, int flag) {
  uint32_t base = sim_group_info(d, g).reg_base;
  if (address != base && address != base + 1) return;
  int r = address == base ? WDG_WCSR : WDG_WCR;
  *value = g.regs[r];
  if (flag != 1) return;
  sim_note_read(d, g, r);
  if (r == WDG_WCSR && (g.regs[WDG_WCSR] & WCSR_WS)) put(d, g, WDG_WCSR, g.regs[WDG_WCSR] & ~WCSR_WS);
}

bool wdg_nap_apart(const sim_device& d, const sim_group& g, uint32_t address) {
  return address - sim_group_info(d, g).reg_base >= 2 && address != 0xffff;
}

int wdg_bus_write(sim_device& d, sim_group& g, uint32_t address, uint32_t value, int) {
  const reg_group& info = sim_group_info(d, g);
  if (address == info.reg_base || address == info.reg_base + 1) sim_step_wake(d, g);
  if (address == info.reg_base) write_reg(d, g, WDG_WCSR, value);
  else if (address == info.reg_base + 1) write_reg(d, g, WDG_WCR, value);
  else if (address == 0xffff) g.regs[WDG_IPR] = value & info.priority_mask;
  return 0;
}

void wdg_step(sim_device& d, sim_group& g) {
  if (sim_periph_held(d)) return;
  wdg_clock(d, g);
  // Stopped, or counting towards a run-out that is clocks away.
  uint64_t idle = idle_clocks(d, g);
  if (idle) sim_step_nap(d, g, idle, -1);
}

void wdg_reset(sim_device& d, sim_group& g, int kind, int) {
  // Every kind stops the count; STOP keeps the registers.
  sim_step_wake(d, g);
  stop(d, g);
  if (!kind) return;
  put(d, g, WDG_WCSR, 0);
  for (int i : {WDG_COUNTER, WDG_PRESCALE, WDG_RELOAD, WDG_REQUEST, WDG_RUNNING}) g.regs[i] = 0;
}

int wdg_pending_vector(sim_device& d, sim_group& g) {
  return g.regs[WDG_REQUEST] ? int(sim_group_info(d, g).vector_base) : -1;
}

void wdg_ack_vector(sim_device& d, sim_group& g, int vector) {
  if (vector == int(sim_group_info(d, g).vector_base)) g.regs[WDG_REQUEST] = 0;
}

}  // namespace DSP_NS
