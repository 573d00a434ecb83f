// The PWM model. Each channel counts a 15-bit period by its section's step
// at each prescaler tick, sets its pin to the start level at count 0 and to
// the match level at its compare value; a free-running channel restarts by
// itself, a triggered one at a rise of its input pin. A start that finds
// the channel still counting is a restart error.
#include "sim/periph/periph_pwm.h"

#include "sim/periph/periph_pins.h"

namespace DSP_NS {

namespace {

constexpr uint32_t FLAGS = GRPF_PERIPH_TIMED;
constexpr int CHANNELS = 5;

// Rows by address offset from the register base.
constexpr int row_of_offset[9] = {PWM_BCSR1, PWM_BCSR0, PWM_BCR0,     PWM_BCR0 + 1, PWM_ACSR1,
                                  PWM_ACSR0, PWM_ACR0,  PWM_ACR0 + 1, PWM_ACR0 + 2};

inline uint32_t* channel(sim_group& g, int c) { return g.regs + PWM_CHANNELS + PWM_CHANNEL_WORDS * c; }
// A channel's section, 0 (A) or 1 (B); never an index beyond the pair,
// whatever a loaded state holds.
inline int section(const uint32_t* ch) { return ch[PCH_SECTION] ? 1 : 0; }
// Channel c's bit within its section (A0-A2: 0-2, B0-B1: 0-1).
inline int in_section(int c) { return c < 3 ? c : c - 3; }

void put(sim_device& d, sim_group& g, int i, uint32_t v) {
  g.regs[i] = v;
  sim_note_change(d, g, i);
}
void set_bit(sim_device& d, sim_group& g, int i, uint32_t bit, bool on) {
  put(d, g, i, on ? g.regs[i] | bit : g.regs[i] & ~bit);
}

void start_channel(sim_group& g, int c) {
  uint32_t* ch = channel(g, c);
  ch[PCH_STATE] = 1;
  ch[PCH_COMPARE] = ch[PCH_COUNT] & (0u - g.regs[PWM_STEP + section(ch)]);
  ch[PCH_SIGN_LATCHED] = ch[PCH_SIGN];
  ch[PCH_COUNTER] = 0;
  ch[PCH_START] = 0;
}

// Section B: low at the start, high at the match; section A: WAL at the
// start, its inverse at the match.
void drive_pin(sim_device& d, sim_group& g, int c, bool match, uint32_t pin) {
  uint32_t* ch = channel(g, c);
  bool a = section(ch) == 0;
  if (!pin) pin = a && ch[PCH_SIGN_LATCHED] ? ch[PCH_PIN_NEG] : ch[PCH_PIN];
  bool high = a ? (((g.regs[PWM_ACSR1] >> (9 + c)) & 1) != 0) != match : match;
  sim_pin_drive(d, sim_group_info(d, g).port_index, pin, high ? pin : 0);
}

// A channel leaves state 0 only when enabled: free-running ones start, the
// others wait for their input pin.
void enable(sim_group& g, int c) {
  uint32_t* ch = channel(g, c);
  if (ch[PCH_STATE]) return;
  if (ch[PCH_TRIGGERED]) ch[PCH_STATE] = 2;
  else start_channel(g, c);
}

void write_reg(sim_device& d, sim_group& g, int row, uint32_t value) {
  uint32_t c = value & g.desc->rows[row].mask;
  uint32_t* w = g.regs;
  switch (row) {
    case PWM_ACR0: case PWM_ACR0 + 1: case PWM_ACR0 + 2: {
      int i = row - PWM_ACR0;
      uint32_t* ch = channel(g, i);
      ch[PCH_SIGN] = (c >> 23) & 1;
      ch[PCH_COUNT] = ch[PCH_SIGN] ? (0u - (c >> 8)) & 0xffff : c >> 8;
      set_bit(d, g, PWM_ACSR0, 0x400u << i, false);
      break;
    }
    case PWM_ACSR0:
      c = (c & ~0xfc00u) | (w[PWM_ACSR0] & 0xfc00u);
      w[PWM_STEP] = 1u << ((c >> 4) & 7);
      break;
    case PWM_ACSR1:
      for (int i = 0; i < 3; i++) {
        channel(g, i)[PCH_TRIGGERED] = (c >> (6 + i)) & 1 ? 0 : 1;
        if (!((c >> i) & 1)) set_bit(d, g, PWM_ACSR0, 0x2000u << i, false);
        else enable(g, i);
      }
      break;
    case PWM_BCR0: case PWM_BCR0 + 1: {
      int j = row - PWM_BCR0;
      channel(g, 3 + j)[PCH_COUNT] = (c >> 8) & 0x7fff;
      set_bit(d, g, PWM_BCSR0, 0x1000u << j, false);
      break;
    }
    case PWM_BCSR0:
      c = (c & ~0xf000u) | (w[PWM_BCSR0] & 0xf000u);
      w[PWM_STEP + 1] = 1u << ((c >> 4) & 7);
      break;
    case PWM_BCSR1:
      for (int j = 0; j < 2; j++) {
        channel(g, 3 + j)[PCH_TRIGGERED] = (c & 0x2000) ? 0 : 1;
        if (!((c >> j) & 1)) set_bit(d, g, PWM_BCSR0, 0x4000u << j, false);
        else enable(g, 3 + j);
      }
      break;
    default: break;
  }
  put(d, g, row, c);
}

void init_state(sim_device& d, sim_group& g) {
  static const uint32_t reset_rows[9] = {0, 0, 0, 0x1c00, 0, 0, 0, 0x3000, 0};
  for (int r = 0; r < 9; r++) put(d, g, r, reset_rows[r]);
  uint32_t* w = g.regs;
  w[PWM_IPR_ON] = 0;
  for (int c = 0; c < CHANNELS; c++) {
    uint32_t* ch = channel(g, c);
    int n = in_section(c);
    bool a = c < 3;
    ch[PCH_STATE] = ch[PCH_COUNT] = ch[PCH_SIGN] = ch[PCH_START] = ch[PCH_REQUEST] = 0;
    ch[PCH_INPUT_LEVEL] = ~0u;
    ch[PCH_TRIGGERED] = 1;
    ch[PCH_SECTION] = a ? 0 : 1;
    ch[PCH_PIN] = a ? PWM_PIN_AP0 << n : PWM_PIN_B0 << n;
    ch[PCH_PIN_NEG] = a ? PWM_PIN_AN0 << n : 0;
    ch[PCH_INPUT_PIN] = a ? PWM_PIN_AC0 << n : PWM_PIN_BC;
    ch[PCH_PARK] = 0;
  }
  w[PWM_PRESCALE] = w[PWM_PRESCALE + 1] = 0;
  w[PWM_STEP] = w[PWM_STEP + 1] = 1;
  w[PWM_ERROR] = 0;
  d.st->group_marks_[sim_index(d, g)].attr = FLAGS;
  sim_pin_drive(d, sim_group_info(d, g).port_index, PWM_PIN_OUTPUTS, PWM_PIN_OUTPUTS);
}

// One clock; true when some channel has left state 0.
bool pwm_clock(sim_device& d, sim_group& g) {
  uint32_t* w = g.regs;
  const uint32_t* pins = sim_pins(d, sim_group_info(d, g).port_index);
  uint32_t known = pins[PIN_DRIVEN], level = pins[PIN_LEVEL];
  // External clocks.
  static const uint32_t clock_pin[2] = {PWM_PIN_ACLK, PWM_PIN_BCLK};
  for (int s = 0; s < 2; s++) {
    if (!(known & clock_pin[s])) continue;
    uint32_t high = (level & clock_pin[s]) ? 1 : 0;
    if (high != w[PWM_EXT_LEVEL + s]) {
      w[PWM_EXT_EVENT + s] = high ? 1 : 2;
      w[PWM_EXT_LEVEL + s] = high;
    }
  }
  // Start events.
  bool any = false;
  for (int c = 0; c < CHANNELS; c++) {
    uint32_t* ch = channel(g, c);
    if (!ch[PCH_STATE]) continue;
    any = true;
    if (ch[PCH_TRIGGERED]) {
      if (!(known & ch[PCH_INPUT_PIN])) continue;
      uint32_t high = (level & ch[PCH_INPUT_PIN]) ? 1 : 0;
      if (high != ch[PCH_INPUT_LEVEL]) {
        ch[PCH_INPUT_LEVEL] = high;
        ch[PCH_START] = high ? 1 : 2;
      }
    } else if (((ch[PCH_COUNTER] + w[PWM_STEP + section(ch)]) & 0x7fff) == 0) {
      ch[PCH_START] = 1;
    }
  }
  // Prescalers: a tick every 2^P counting clocks.
  uint32_t tick[2] = {0, 0};
  static const int csr0[2] = {PWM_ACSR0, PWM_BCSR0};
  for (int s = 0; s < 2; s++) {
    uint32_t csr = w[csr0[s]];
    bool counts = (csr & 8) ? d.sig[SIG_CLOCK] != 0 : w[PWM_EXT_EVENT + s] == 1;
    if (!counts) continue;
    if (w[PWM_PRESCALE + s] == 0) {
      tick[s] = 1;
      w[PWM_TICKED + s] = 1;
      w[PWM_PRESCALE + s] = (1u << (csr & 7)) - 1;
    } else {
      w[PWM_PRESCALE + s]--;
    }
  }
  if (!d.sig[SIG_CLOCK] || !any) return any;
  for (int c = 0; c < CHANNELS; c++) {
    uint32_t* ch = channel(g, c);
    if (!ch[PCH_STATE]) continue;
    int s = section(ch), n = in_section(c);
    int cs0 = s ? PWM_BCSR0 : PWM_ACSR0, cs1 = s ? PWM_BCSR1 : PWM_ACSR1;
    if (ch[PCH_START] == 1 && w[PWM_TICKED + s] == 1) {
      if (ch[PCH_STATE] == 1) {
        set_bit(d, g, cs0, (s ? 0x4000u : 0x2000u) << n, true);
        if (w[cs1] & 0x8000) w[PWM_ERROR] = 1;
        if (!s && ch[PCH_SIGN] != ch[PCH_SIGN_LATCHED])
          ch[PCH_PARK] = ch[PCH_SIGN_LATCHED] ? ch[PCH_PIN_NEG] : ch[PCH_PIN];
      }
      start_channel(g, c);
    } else if ((ch[PCH_STATE] == 1 || (ch[PCH_STATE] == 2 && !ch[PCH_TRIGGERED])) && tick[s]) {
      if (ch[PCH_COUNTER] == 0) {
        set_bit(d, g, cs0, (s ? 0x1000u : 0x400u) << n, true);
        if ((w[cs1] >> ((s ? 2 : 3) + n)) & 1) ch[PCH_REQUEST] = 1;
        if (ch[PCH_PARK]) {
          drive_pin(d, g, c, true, ch[PCH_PARK]);
          ch[PCH_PARK] = 0;
        }
        if (ch[PCH_COMPARE] == 0) ch[PCH_STATE] = 2;
        else drive_pin(d, g, c, false, 0);
      } else if (ch[PCH_COUNTER] == ch[PCH_COMPARE]) {
        drive_pin(d, g, c, true, 0);
        ch[PCH_STATE] = 2;
      }
      ch[PCH_COUNTER] = (ch[PCH_COUNTER] + w[PWM_STEP + s]) & 0x7fff;
    }
  }
  return true;
}

// A channel that only a pin (its input) or an access can move on.
bool channel_idle(const uint32_t* ch) {
  return ch[PCH_STATE] == 0 || (ch[PCH_STATE] == 2 && ch[PCH_TRIGGERED] && ch[PCH_START] != 1);
}

}  // namespace

// The clocks a nap skipped: only the prescalers counted, on the peripheral
// clock or in every clock while the external clock pin is high.
void pwm_catch_up(sim_device&, sim_group& g, sim_nap_taken t) {
  if (!t.clocks) return;
  uint32_t* w = g.regs;
  static const int csr0[2] = {PWM_ACSR0, PWM_BCSR0};
  for (int s = 0; s < 2; s++) {
    uint32_t csr = w[csr0[s]];
    uint64_t n = (csr & 8) ? t.counting : w[PWM_EXT_EVENT + s] == 1 ? t.clocks : 0;
    uint32_t& count = w[PWM_PRESCALE + s];
    if (n <= count) {
      count -= uint32_t(n);
      continue;
    }
    uint64_t period = uint64_t(1) << (csr & 7);
    w[PWM_TICKED + s] = 1;
    count = uint32_t(period - 1 - (n - count - 1) % period);
  }
}

int pwm_set_reg(sim_device& d, sim_group& g, int row, uint32_t* value) {
  if (row < 0 || row >= PWM_WORDS || row >= sim_words(g) || !value) return 0;
  sim_step_wake(d, g);
  if (row < sim_rows(g)) {
    write_reg(d, g, row, value[0]);
    return 1;
  }
  g.regs[row] = value[0];
  return 1;
}

void pwm_bus_read(sim_device& d, sim_group& g, uint32_t address, uint32_t* value, int flag) {
  uint32_t off = address - sim_group_info(d, g).reg_base;
  if (off >= 9) return;
  *value = g.regs[row_of_offset[off]];
  if (flag == 1) sim_note_read(d, g, row_of_offset[off]);
}

bool pwm_nap_apart(const sim_device& d, const sim_group& g, uint32_t address) {
  return address - sim_group_info(d, g).reg_base >= 9 && address != 0xffff;
}

int pwm_bus_write(sim_device& d, sim_group& g, uint32_t address, uint32_t value, int) {
  const reg_group& info = sim_group_info(d, g);
  uint32_t off = address - info.reg_base;
  if (off < 9) {
    sim_step_wake(d, g);
    write_reg(d, g, row_of_offset[off], value);
  }
  else if (address == 0xffff) g.regs[PWM_IPR_ON] = (value & info.priority_mask) ? 1 : 0;
  return 0;
}

void pwm_step(sim_device& d, sim_group& g) {
  if (sim_periph_held(d)) return;
  // No channel counting or about to start: only the prescalers count until
  // a register write or a pin (a clock or an input) moves something.
  if (pwm_clock(d, g))
    for (int c = 0; c < CHANNELS; c++)
      if (!channel_idle(channel(g, c))) return;
  sim_step_nap(d, g, SIM_NAP_FOREVER, sim_group_info(d, g).port_index);
}

void pwm_reset(sim_device& d, sim_group& g, int, int) {
  sim_step_wake(d, g);
  init_state(d, g);
}

int pwm_pending_vector(sim_device& d, sim_group& g) {
  if (!g.regs[PWM_IPR_ON]) return -1;
  int base = int(sim_group_info(d, g).vector_base);
  if (g.regs[PWM_ERROR]) return base + 0xa;
  for (int c = 0; c < CHANNELS; c++)
    if (channel(g, c)[PCH_REQUEST]) return base + 2 * c;
  return -1;
}

void pwm_ack_vector(sim_device& d, sim_group& g, int vector) {
  int k = vector - int(sim_group_info(d, g).vector_base);
  if (k == 0xa) g.regs[PWM_ERROR] = 0;
  else if (k >= 0 && k < 2 * CHANNELS && !(k & 1)) channel(g, k / 2)[PCH_REQUEST] = 0;
}

}  // namespace DSP_NS
