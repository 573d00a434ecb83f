// The timer model. It counts only in clocks of the half-rate phase, drives
// or samples its one pin by mode, and latches the mode and the inverter at
// each enable, so that a tcsr write that keeps TE set changes nothing of a
// running count until the next enable.
#include "sim/periph/periph_timer.h"

#include "sim/periph/periph_pins.h"

namespace DSP_NS {

namespace {

constexpr uint32_t FLAGS = GRPF_PERIPH_TIMED;

inline int mode_of(uint32_t csr) { return int(csr & TCSR_TC) >> 3; }

void put(sim_device& d, sim_group& g, int i, uint32_t v) {
  g.regs[i] = v;
  sim_note_change(d, g, i);
}

// Drives the pin; DI shows whether the level is the active one.
void set_output(sim_device& d, sim_group& g, uint32_t level) {
  const reg_group& info = sim_group_info(d, g);
  sim_pin_drive(d, info.port_index, info.port_mask, level ? info.port_mask : 0);
  uint32_t di = level != g.regs[TIMER_INV] ? uint32_t(TCSR_DI) : 0u;
  uint32_t csr = g.regs[TIMER_TCSR];
  if ((csr & TCSR_DI) != di) put(d, g, TIMER_TCSR, (csr & ~TCSR_DI) | di);
}

void enable(sim_device& d, sim_group& g) {
  uint32_t* w = g.regs;
  uint32_t csr = w[TIMER_TCSR];
  int m = mode_of(csr);
  w[TIMER_RUN] = 2;
  if (m == 2) w[TIMER_TOGGLE] = (csr & TCSR_INV) ? 0 : 1;
  if (m == 3) w[TIMER_RUN] = 0;
  if (m == 4 || m == 5) w[TIMER_RUN] = 1;
  w[TIMER_EDGE] = 0;
  if (m != 4) w[TIMER_COUNTER] = w[TIMER_TCR];
  if (m == 6) {
    w[TIMER_COUNTER] = w[TIMER_TCR] ^ WORD24_MASK;
    put(d, g, TIMER_TCR, w[TIMER_COUNTER]);
  }
  w[TIMER_LATCHED] = csr;
  w[TIMER_INV] = (csr & TCSR_INV) ? 1 : 0;
  if (m == 1 || m == 2) set_output(d, g, w[TIMER_INV]);
}

void write_reg(sim_device& d, sim_group& g, int index, uint32_t value, bool force) {
  uint32_t* w = g.regs;
  if (index == TIMER_TCR) {
    w[TIMER_TCR] = value & WORD24_MASK;
  } else {
    uint32_t now = (value & 0x7ff & ~(TCSR_DI | TCSR_TS)) | (w[TIMER_TCSR] & (TCSR_DI | TCSR_TS));
    w[TIMER_TCSR] = now;
    if (((now & TCSR_TE) && !(w[TIMER_LATCHED] & TCSR_TE)) || force) enable(d, g);
    if (!(now & TCSR_TE)) {
      w[TIMER_RUN] = 0;
      w[TIMER_LATCHED] = now;
    }
    // The general-purpose pin mode drives DO straight to an output pin.
    if (mode_of(value) == 0 && (now & TCSR_GPIO) && (now & TCSR_DIR))
      set_output(d, g, ((now & TCSR_DO) ? 1 : 0) ^ w[TIMER_INV]);
  }
  sim_note_change(d, g, index);
}

// Takes the recorded edge: 1 when it went to the level given.
int edge_match(sim_group& g, uint32_t level) {
  uint32_t e = g.regs[TIMER_EDGE];
  if (!e) return 0;
  g.regs[TIMER_EDGE] = 0;
  return (e == 1 && level == 1) || (e == 2 && level == 0);
}

void event(sim_device& d, sim_group& g, int m) {
  uint32_t* w = g.regs;
  put(d, g, TIMER_TCSR, w[TIMER_TCSR] | TCSR_TS);
  if (w[TIMER_TCSR] & TCSR_TIE) w[TIMER_REQUEST] = 1;
  switch (m) {
    case 0: case 7: w[TIMER_COUNTER] = w[TIMER_TCR]; break;
    case 1:
      set_output(d, g, w[TIMER_INV] ^ 1);
      w[TIMER_COUNTER] = w[TIMER_TCR];
      break;
    case 2:
      set_output(d, g, w[TIMER_TOGGLE]);
      w[TIMER_TOGGLE] ^= 1;
      w[TIMER_COUNTER] = w[TIMER_TCR];
      break;
    case 4:
      w[TIMER_RUN] = 1;
      put(d, g, TIMER_TCR, w[TIMER_COUNTER]);
      break;
    case 5: w[TIMER_CAPTURE] = 1; break;
    default: break;
  }
}

void timer_clock(sim_device& d, sim_group& g) {
  uint32_t* w = g.regs;
  int m = mode_of(w[TIMER_LATCHED]);
  const reg_group& info = sim_group_info(d, g);
  const uint32_t* pins = sim_pins(d, info.port_index);
  uint32_t pin = info.port_mask;
  // Input sampling: only a pin driven from outside has a level to see.
  if ((pins[PIN_DRIVEN] & pin) && ((m == 0 && !(w[TIMER_TCSR] & TCSR_DIR)) || m >= 3)) {
    uint32_t high = (pins[PIN_LEVEL] & pin) ? 1 : 0;
    uint32_t di = high != w[TIMER_INV] ? uint32_t(TCSR_DI) : 0u;
    if ((w[TIMER_TCSR] & TCSR_DI) != di) {
      put(d, g, TIMER_TCSR, (w[TIMER_TCSR] & ~TCSR_DI) | di);
      w[TIMER_EDGE] = high ? 1 : 2;
    }
  }
  if (w[TIMER_RUN] == 0) return;
  uint32_t active = w[TIMER_INV] ^ 1, inactive = w[TIMER_INV];
  if ((m == 4 || m == 5) && w[TIMER_EDGE]) {
    if (w[TIMER_RUN] == 1) {
      if (edge_match(g, active)) {
        w[TIMER_RUN] = 2;
        if (m == 4) {
          w[TIMER_COUNTER] = 0;
          return;
        }
        w[TIMER_COUNTER] = w[TIMER_TCR];
        event(d, g, 5);
      }
    } else if (m == 4) {
      if (edge_match(g, inactive)) event(d, g, 4);
    } else if (edge_match(g, active)) {
      event(d, g, 5);
    }
  }
  if (!d.sig[SIG_CLOCK] || w[TIMER_RUN] != 2) return;
  switch (m) {
    case 0: case 1: case 2:
      if (w[TIMER_COUNTER] == 0) {
        event(d, g, m);
      } else {
        // Mode 1's pulse lasts the first count after the reload.
        if (m == 1 && w[TIMER_COUNTER] == w[TIMER_TCR]) set_output(d, g, inactive);
        w[TIMER_COUNTER]--;
      }
      break;
    case 4: case 5:
      w[TIMER_COUNTER] = (w[TIMER_COUNTER] + 1) & WORD24_MASK;
      if (w[TIMER_CAPTURE]) {
        put(d, g, TIMER_TCR, w[TIMER_COUNTER]);
        w[TIMER_CAPTURE] = 0;
      }
      break;
    case 6:
      if (edge_match(g, active)) {
        w[TIMER_COUNTER] = (w[TIMER_COUNTER] + 1) & WORD24_MASK;
        put(d, g, TIMER_TCR, w[TIMER_COUNTER]);
        if (w[TIMER_COUNTER] == 0) event(d, g, 6);
      }
      break;
    case 7:
      if (edge_match(g, active)) {
        if (w[TIMER_COUNTER] == 0) event(d, g, 7);
        else w[TIMER_COUNTER]--;
      }
      break;
    default: break;
  }
}

// The clocks after this one in which the step only counts: SIM_NAP_FOREVER
// when nothing but a pin or an access can end it, 0 when the next clock
// may do more.
uint64_t idle_clocks(sim_device& d, const sim_group& g) {
  const uint32_t* w = g.regs;
  if (w[TIMER_EDGE] || w[TIMER_CAPTURE]) return 0;
  if (w[TIMER_RUN] != 2) return SIM_NAP_FOREVER;
  int m = mode_of(w[TIMER_LATCHED]);
  if (m >= 3) return SIM_NAP_FOREVER;
  // Mode 1 ends its pulse at the first count after the reload.
  if (m == 1 && w[TIMER_COUNTER] == w[TIMER_TCR]) return 0;
  // The event comes at the (counter + 1)th counting clock; they alternate
  // with the others, starting with the next clock when this one was not one.
  return 2 * uint64_t(w[TIMER_COUNTER]) + (d.sig[SIG_CLOCK] ? 1 : 0);
}

}  // namespace

// The clocks a nap skipped: only the counter moved in them.
void timer_catch_up(sim_device&, sim_group& g, sim_nap_taken slept) {
  uint32_t* w = g.regs;
  if (!slept.counting || w[TIMER_RUN] != 2) return;
  int m = mode_of(w[TIMER_LATCHED]);
  if (m <= 2) w[TIMER_COUNTER] -= uint32_t(slept.counting);
  else if (m == 4 || m == 5)
    w[TIMER_COUNTER] = uint32_t(w[TIMER_COUNTER] + slept.counting) & WORD24_MASK;
}

int timer_set_reg(sim_device& d, sim_group& g, int row, uint32_t* value) {
  if (row < 0 || row >= TIMER_WORDS || row >= sim_words(g) || !value) return 0;
  sim_step_wake(d, g);
  // The debugger's write of tcsr enables as the program's 0-to-1 of TE would.
  if (row == TIMER_TCR || row == TIMER_TCSR) {
    write_reg(d, g, row, value[0], true);
    return 1;
  }
  g.regs[row] = value[0];
  sim_note_change(d, g, row);
  return 1;
}

void timer_bus_read(sim_device& d, sim_group& g, uint32_t address, uint32_t* value, int flag) {
  uint32_t base = sim_group_info(d, g).reg_base;
  if (address == base) {
    *value = g.regs[TIMER_TCSR];
    if (flag != 1) return;
    sim_note_read(d, g, TIMER_TCSR);
    if (g.regs[TIMER_TCSR] & TCSR_TS) put(d, g, TIMER_TCSR, g.regs[TIMER_TCSR] & ~TCSR_TS);
  } else if (address == base + 1) {
    *value = g.regs[TIMER_TCR];
    if (flag == 1) sim_note_read(d, g, TIMER_TCR);
  }
}

bool timer_nap_apart(const sim_device& d, const sim_group& g, uint32_t address) {
  return address - sim_group_info(d, g).reg_base >= 2 && address != 0xffff;
}

int timer_bus_write(sim_device& d, sim_group& g, uint32_t address, uint32_t value, int) {
  const reg_group& info = sim_group_info(d, g);
  if (address == info.reg_base || address == info.reg_base + 1) sim_step_wake(d, g);
  if (address == info.reg_base) write_reg(d, g, TIMER_TCSR, value, false);
  else if (address == info.reg_base + 1) write_reg(d, g, TIMER_TCR, value, false);
  else if (address == 0xffff) g.regs[TIMER_IPR_ON] = (value & info.priority_mask) ? 1 : 0;
  return 0;
}

void timer_step(sim_device& d, sim_group& g) {
  if (sim_periph_held(d)) return;
  timer_clock(d, g);
  // Stopped, or counting towards an event that is clocks away: until then
  // only an access or the pin (an edge) can change more than the counter.
  uint64_t idle = idle_clocks(d, g);
  if (idle) sim_step_nap(d, g, idle, sim_group_info(d, g).port_index);
}

void timer_reset(sim_device& d, sim_group& g, int, int) {
  sim_step_wake(d, g);
  const reg_group& info = sim_group_info(d, g);
  sim_pin_release(d, info.port_index, info.port_mask);
  put(d, g, TIMER_TCSR, 0);
  put(d, g, TIMER_TCR, 0);
  for (int i = TIMER_COUNTER; i < TIMER_WORDS; i++) g.regs[i] = 0;
  d.st->group_marks_[sim_index(d, g)].attr = FLAGS;
}

int timer_pending_vector(sim_device& d, sim_group& g) {
  return g.regs[TIMER_IPR_ON] && g.regs[TIMER_REQUEST] ? int(sim_group_info(d, g).vector_base)
                                                        : -1;
}

void timer_ack_vector(sim_device& d, sim_group& g, int vector) {
  if (vector != int(sim_group_info(d, g).vector_base)) return;
  put(d, g, TIMER_TCSR, g.regs[TIMER_TCSR] & ~TCSR_TS);
  g.regs[TIMER_REQUEST] = 0;
}

}  // namespace DSP_NS
