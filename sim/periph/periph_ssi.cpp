// The synchronous serial interface: a transmit and a receive section on
// one set of control registers, each a state machine stepped by the edges
// of its bit clock (two edges per bit, two bits per pair, the state
// advancing one step per pair), with internal or external clocks and frame
// syncs, normal, network, on-demand and gated modes.
#include "sim/periph/periph_ssi.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "sim/periph/periph_serial.h"

namespace DSP_NS {

namespace {

// Bits of cra, crb and ssisr.
enum : uint32_t {
  CRA_PSR = 1u << 15,
  CRB_RIE = 1u << 15, CRB_TIE = 1u << 14, CRB_RE = 1u << 13, CRB_TE = 1u << 12,
  CRB_MOD = 1u << 11, CRB_GCK = 1u << 10, CRB_SYN = 1u << 9, CRB_FSL1 = 1u << 8,
  CRB_FSL0 = 1u << 7, CRB_SHFD = 1u << 6, CRB_SCKD = 1u << 5, CRB_SCD2 = 1u << 4,
  CRB_SCD1 = 1u << 3, CRB_SCD0 = 1u << 2, CRB_OF1 = 1u << 1, CRB_OF0 = 1u << 0,
  SR_RDF = 1u << 7, SR_TDE = 1u << 6, SR_ROE = 1u << 5, SR_TUE = 1u << 4,
  SR_RFS = 1u << 3, SR_TFS = 1u << 2, SR_IF1 = 1u << 1, SR_IF0 = 1u << 0,
};

// The pins from the lowest bit of the group's pin mask up.
enum : int { PC3 = 0, PC4 = 1, PC5 = 2, SCK = 3, SRD = 4, STD = 5 };

// One row per word-length code.
struct word_length {
  uint32_t pairs, tx_mask, rx_mask, shift, lsb_start;
};
constexpr word_length wl_table[4] = {
    {2, 0xff0000, 0xff, 16, 0x010000},
    {4, 0xfff000, 0xfff, 12, 0x001000},
    {6, 0xffff00, 0xffff, 8, 0x000100},
    {10, 0xffffff, 0xffffff, 0, 0x000001},
};
constexpr uint32_t FIRST_BIT = 0x800000;
constexpr uint32_t NO_EDGE = 16;  // added to an event in a clock without an edge

inline uint32_t wl_of(uint32_t cra) { return (cra >> 13) & 3; }
inline uint32_t dc_of(uint32_t cra) { return (cra >> 8) & 0x1f; }
inline bool ext_fs(int mode) { return mode == 3 || mode == 4; }

// The registers by their rows.
const int rows_by_offset_write[4] = {SSI_CRA, SSI_CRB, SSI_TSR, SSI_TX};
const int rows_by_offset_read[4] = {SSI_CRA, SSI_CRB, SSI_SSISR, SSI_RX};

void init_state(sim_device& d, sim_group& g) {
  uint32_t* w = g.regs;
  ser_put(d, g, SSI_SSISR, SR_TDE);
  uint32_t open_gate = (w[SSI_CRB] & CRB_GCK) ? 0 : 1;
  for (int i : {SSI_TX_FS_BIT, SSI_RX_FS_SEEN, SSI_TX_FS_SEEN, SSI_RE_LATCHED, SSI_RX_ENABLED,
                SSI_RX_TOGGLE, SSI_RX_WORD_READY, SSI_RX_FS_BIT, SSI_RX_FS_LEVEL,
                SSI_RX_FS_INTERNAL, SSI_RX_FS_PREV, SSI_RFS_MARK, SSI_RX_PREV_CLOCK,
                SSI_TX_PREV_CLOCK, SSI_SKIP_REQUEST, SSI_TE_LATCHED, SSI_TX_ENABLED,
                SSI_TX_TOGGLE, SSI_TX_SKIP, SSI_TX_DRIVING, SSI_TX_START_NOW, SSI_TX_FS_LEVEL,
                SSI_TX_FS_INTERNAL, SSI_TX_FS_PREV, SSI_RX_EXC_PENDING, SSI_TX_EXC_PENDING})
    w[i] = 0;
  w[SSI_RX_SHIFT] = uint32_t(SER_IDLE);
  w[SSI_TX_OUT_WORD] = uint32_t(SER_IDLE);
  for (int i : {SSI_RESET_MARK, SSI_RX_SYNC, SSI_RX_FRAME_START, SSI_RX_HOLD, SSI_TX_SYNC,
                SSI_TX_FRAME_START, SSI_TX_HOLD})
    w[i] = 1;
  w[SSI_RX_EVENT] = w[SSI_TX_EVENT] = 20;
  w[SSI_RX_STATE] = w[SSI_TX_STATE] = 3;
  w[SSI_TX_CLOCK_GATE] = w[SSI_RX_CLOCK_GATE] = open_gate;
}

void hard_reset(sim_device& d, sim_group& g) {
  uint32_t* w = g.regs;
  ser_put(d, g, SSI_CRB, 0);
  ser_put(d, g, SSI_CRA, 0);
  for (int i : {SSI_PIN_SELECT, SSI_PRESCALE_COUNT, SSI_BIT_CLOCK, SSI_PORT_DATA_COPY,
                SSI_DIVIDER_COUNT, SSI_PORT_DDR_COPY, SSI_RX_EXC_PENDING, SSI_RX_PENDING,
                SSI_TX_EXC_PENDING, SSI_TX_PENDING})
    w[i] = 0;
}

// A write of a control or data register, by the core or the user.
void write_reg(sim_device& d, sim_group& g, int row, uint32_t value) {
  uint32_t* w = g.regs;
  w[row] = value & g.desc->rows[row].mask;
  g.attr[row] |= ATTR_CHANGE;
  if (row == SSI_CRB) {
    if (!w[SSI_PIN_SELECT]) init_state(d, g);
    if (!(w[SSI_CRB] & CRB_RE)) w[SSI_RE_LATCHED] = 0;
    if (!(w[SSI_CRB] & CRB_TE)) w[SSI_TE_LATCHED] = 0;
  } else if (row == SSI_TSR || row == SSI_TX) {
    if (row == SSI_TSR) w[SSI_SKIP_REQUEST] = 1;
    uint32_t sr = w[SSI_SSISR];
    if (w[SSI_TUE_SEEN] == 1) {
      w[SSI_TUE_SEEN] = 0;
      sr &= ~SR_TUE;
    }
    ser_put(d, g, SSI_SSISR, sr & ~SR_TDE);
    if (!w[SSI_PIN_SELECT]) init_state(d, g);
  }
  if (g.attr[row] & ATTR_OUT) stream_output_reg(d, sim_index(d, g), row);
}

// A read of a register; the status side effects only for the program's
// reads while the section pins are on.
uint32_t read_reg(sim_group& g, int row, int flag) {
  uint32_t* w = g.regs;
  uint32_t v = w[row];
  if (flag != 1 || !w[SSI_PIN_SELECT]) return v;
  if (row == SSI_SSISR) {
    if (v & SR_ROE) w[SSI_ROE_SEEN] = 1;
    if (v & SR_TUE) w[SSI_TUE_SEEN] = 1;
  } else if (row == SSI_RX) {
    if (w[SSI_ROE_SEEN]) {
      w[SSI_ROE_SEEN] = 0;
      w[SSI_SSISR] &= ~SR_ROE;
    }
    w[SSI_SSISR] &= ~SR_RDF;
  }
  return v;
}

// The frame-sync detection of both sections on a level: a word-length sync
// is seen as it rises, a bit-length one on the falling clock edge that finds
// it high; a rising clock edge of the next even pair forgets it.
struct fs_words {
  int level, prev, bit, seen, start;  // start: -1 when the section has none
};
[[gnu::always_inline]] inline void detect(uint32_t* w, const fs_words& f, bool bit_length,
                                          bool falling, bool may_start) {
  bool start = may_start && f.start >= 0;
  if (w[f.level] == 1 && !bit_length && w[f.prev] == 0) {
    w[f.seen] = 1;
    if (start) w[f.start] = 1;
    w[f.prev] = 1;
  }
  if (falling) {
    if (bit_length && w[f.level] == 1 && w[f.prev] == 0) {
      w[f.bit] = 1;
      if (start) w[f.start] = 1;
    }
    w[f.prev] = w[f.level];
  }
}
constexpr fs_words tx_fs = {SSI_TX_FS_LEVEL, SSI_TX_FS_PREV, SSI_TX_FS_BIT, SSI_TX_FS_SEEN,
                            SSI_TX_START_NOW};
constexpr fs_words rx_fs = {SSI_RX_FS_LEVEL, SSI_RX_FS_PREV, SSI_RX_FS_BIT, SSI_RX_FS_SEEN, -1};

// Without a falling edge, an even rising edge forgets a frame sync seen.
inline void forget_fs(uint32_t* w, const fs_words& f, uint32_t event) {
  if (event == 0) {
    w[f.bit] = 0;
    w[f.seen] = 0;
  }
}

// The pair toggle on a falling edge: a section waiting for an external
// frame sync at a frame start keeps it at 0.
inline void toggle_on_fall(uint32_t* w, int toggle, int state, int fs_seen, int frame_start,
                           int event, int mode) {
  w[event] = (w[event] & 2) ? 4 : 1;
  if (w[toggle] == 0) {
    if (w[state] != 0 || !ext_fs(mode) || w[fs_seen] || !w[frame_start]) w[toggle] = 1;
  } else {
    w[toggle] = 0;
  }
}

// The received word, aligned as rx shows it.
uint32_t rx_word(uint32_t shift, uint32_t wl, bool lsb_first) {
  if (int32_t(shift) == SER_IDLE) return 0;
  const word_length& l = wl_table[wl];
  uint32_t v = (shift & l.rx_mask) << l.shift;
  if (!lsb_first) return v;
  uint32_t r = 0, m = l.lsb_start;
  for (uint32_t b = FIRST_BIT; b >= l.lsb_start && m; b >>= 1, m <<= 1)
    if (v & b) r |= m;
  return r;
}

}  // namespace

bool ssi_skip_quiet = true;
bool ssi_pair_runs = true;

namespace {

// What the clock derives from the control registers and the pin selection:
// the section modes, the frame-sync lengths and the lowest pin of the
// group. A pure function of its key, kept for the next clocks.
struct ssi_config {
  const reg_group* grp;
  uint32_t cra, crb, sel;  // the key
  uint32_t dc, wl, low;
  int tmode, rmode;
  bool gck, mod, syn, sckd, tx_bit_fs, rx_bit_fs;
};

const ssi_config& config_of(const reg_group& grp, uint32_t cra, uint32_t crb, uint32_t sel) {
  // The engine runs its devices on one thread.
  static ssi_config memo[4];
  ssi_config& c = memo[(crb ^ (crb >> 9) ^ (sel >> 3)) & 3];
  if (c.grp == &grp && c.cra == cra && c.crb == crb && c.sel == sel) return c;
  c.grp = &grp;
  c.cra = cra;
  c.crb = crb;
  c.sel = sel;
  c.gck = crb & CRB_GCK;
  c.mod = crb & CRB_MOD;
  c.syn = crb & CRB_SYN;
  c.sckd = crb & CRB_SCKD;
  c.dc = dc_of(cra);
  c.wl = wl_of(cra);
  if (c.mod && c.dc == 0 && ((c.gck && c.sckd) || (!c.gck && (crb & CRB_SCD2))))
    c.tmode = 7;
  else if (!c.gck)
    c.tmode = (crb & CRB_SCD2) ? (c.mod ? 2 : 1) : (c.mod ? 4 : 3);
  else
    c.tmode = !c.sckd ? 5 : (c.mod ? 62 : 61);
  if (!c.gck)
    c.rmode = ((crb & CRB_SCD1) && !c.syn) ? (c.mod ? 2 : 1) : (c.mod ? 4 : 3);
  else
    c.rmode = (!(crb & CRB_SCD0) || c.syn) ? 5 : (c.mod ? 62 : 61);
  c.tx_bit_fs = bool(crb & CRB_FSL1) != bool(crb & CRB_FSL0);
  c.rx_bit_fs = crb & CRB_FSL1;
  c.low = grp.port_mask & (0u - grp.port_mask);
  return c;
}

// Whether a clock changes nothing but the no-edge marks, the pins and the
// requests: neither section's clock has an edge in it and no frame sync is
// caught. `internal` is the bit clock's level in that clock, `tsync` the
// transmit section's sync step; the pins are those of port group p now.
inline bool quiet_clock(const sim_device& d, int p, const uint32_t* w, const ssi_config& cf,
                        uint32_t internal, uint32_t tsync) {
  if (tsync != 0 || w[SSI_RX_SYNC] != 0 || w[SSI_TX_HOLD] || w[SSI_RX_HOLD] ||
      w[SSI_TX_START_NOW])
    return false;
  const uint32_t in = sim_pins(d, p)[PIN_IN] & cf.sel;
  auto level = [&](int k) -> uint32_t { return (in & (cf.low << k)) ? 1 : 0; };
  const uint32_t tclock = cf.sckd ? internal : level(SCK);
  if (tclock != w[SSI_TX_PREV_CLOCK]) return false;
  // The receive clock as the full clock would find it after driving sck.
  uint32_t rclock;
  if (!cf.syn) rclock = (cf.crb & CRB_SCD0) ? internal : level(PC3);
  else if (!cf.sckd) rclock = tclock;
  else if (cf.sel & (cf.low << SCK)) rclock = internal && w[SSI_TX_CLOCK_GATE];
  else rclock = (sim_pins(d, p)[PIN_OUT] & (cf.low << SCK)) ? 1 : 0;
  const uint32_t tfs = ext_fs(cf.tmode) ? level(PC5) : w[SSI_TX_FS_INTERNAL];
  if (rclock != w[SSI_RX_PREV_CLOCK] || (w[SSI_TX_STATE] == 4 && w[SSI_TX_FS_INTERNAL]) ||
      w[SSI_TX_FS_LEVEL] != tfs || !(cf.tx_bit_fs || !tfs || w[SSI_TX_FS_PREV]))
    return false;
  if (!cf.syn) {
    const uint32_t rfs = ext_fs(cf.rmode) ? level(PC4) : w[SSI_RX_FS_INTERNAL];
    return w[SSI_RX_FS_LEVEL] == rfs && (cf.rx_bit_fs || !rfs || w[SSI_RX_FS_PREV]);
  }
  return w[SSI_RX_FS_LEVEL] == w[SSI_TX_FS_LEVEL] && w[SSI_RX_FS_PREV] == w[SSI_TX_FS_PREV] &&
         (cf.rx_bit_fs ? w[SSI_RX_FS_BIT] == w[SSI_TX_FS_BIT]
                       : w[SSI_RX_FS_SEEN] == w[SSI_TX_FS_SEEN]);
}

// The clocks after this one in which the bit clock keeps its level: it
// toggles at the counting clock (every other clock) that finds both of its
// counters at 0.
uint64_t clocks_before_toggle(const sim_device& d, const uint32_t* w, const ssi_config& cf) {
  const uint64_t per_divider = (cf.cra & CRA_PSR) ? 8 : 1;
  uint64_t counting = uint64_t(w[SSI_PRESCALE_COUNT]) + 1 + w[SSI_DIVIDER_COUNT] * per_divider;
  return 2 * counting - (d.sig[SIG_CLOCK] ? 0 : 1) - 1;
}

// Until the bit clock's next edge only its counters move, unless the pins
// change (a write of them wakes the step) or something reaches the model:
// the clocks the model may sleep (0 for none). `quiet` says whether the
// clocks without a toggle are quiet. When neither section's clock nor a
// driven pin follows the internal bit clock, its edges change nothing but
// its own words: the nap lasts until something reaches the model.
uint64_t nap_length(const sim_device& d, const sim_group& g, const ssi_config& cf, int p,
                    uint32_t internal, bool quiet) {
  const uint32_t* w = g.regs;
  const bool clock_unused = !cf.sckd && (cf.syn || !(cf.crb & CRB_SCD0));
  if (clock_unused)
    return quiet || quiet_clock(d, p, w, cf, internal, w[SSI_TX_SYNC]) ? SIM_NAP_FOREVER : 0;
  uint64_t clocks = clocks_before_toggle(d, w, cf);
  return clocks && (quiet || quiet_clock(d, p, w, cf, internal, w[SSI_TX_SYNC])) ? clocks : 0;
}

// The model's clocks run ahead of the engine (word naps, below): the clock
// does not nap but leaves the clocks it would sleep in `skip`; a dry run
// also leaves every effect outside the model's words undone and says so in
// `event`.
struct ahead_run {
  bool on = false, dry = false, event = false;
  uint64_t skip = 0;
};
ahead_run ahead;

void ssi_nap(sim_device& d, sim_group& g, int p, uint64_t clocks);

// ---- one clock ----

// What the four parts of a clock share: the model's words and status, the
// configuration, the bit clock's level and the pins of the port group.
struct ssi_clock_state {
  sim_device& d;
  sim_group& g;
  uint32_t* w;
  const ssi_config& cf;
  int tick;
  uint32_t ipr;
  uint32_t sr;  // the status, written back at the end of the clock
  uint32_t internal;
  bool internal_rising;
  uint32_t crb, dc, wl, low, sel, in;
  int tmode, rmode, p;
  bool gck, mod, syn, sckd, tx_bit_fs, rx_bit_fs;

  uint32_t pin(int k) const { return low << k; }
  uint32_t level(int k) const { return (in & pin(k)) ? 1 : 0; }
  bool selected(int k) const { return (sel & pin(k)) != 0; }

  // What every clock ends with: the pins the sections keep driving and the
  // interrupt requests from the status.
  [[gnu::always_inline]] void drive_sck() {
    if (selected(SCK))
      ser_pin(d, p, pin(SCK), sckd ? int(internal && w[SSI_TX_CLOCK_GATE]) : -1);
  }
  [[gnu::always_inline]] void tx_requests() {
    w[SSI_TX_EXC_PENDING] = ipr && (crb & CRB_TIE) && (sr & SR_TDE) && (sr & SR_TUE);
    w[SSI_TX_PENDING] = ipr && (crb & CRB_TIE) && (sr & SR_TDE) && !(sr & SR_TUE);
  }
  [[gnu::always_inline]] void rx_requests() {
    w[SSI_RX_EXC_PENDING] = ipr && (crb & CRB_RIE) && (sr & SR_RDF) && (sr & SR_ROE);
    w[SSI_RX_PENDING] = ipr && (crb & CRB_RIE) && (sr & SR_RDF) && !(sr & SR_ROE);
  }
  [[gnu::always_inline]] void drive_fs_pins() {
    if (selected(PC5)) ser_pin(d, p, pin(PC5), (crb & CRB_SCD2) ? int(w[SSI_TX_FS_LEVEL]) : -1);
    if (!syn) {
      if (selected(PC3))
        ser_pin(d, p, pin(PC3), (crb & CRB_SCD0) ? int(internal && w[SSI_RX_CLOCK_GATE]) : -1);
      if (selected(PC4))
        ser_pin(d, p, pin(PC4), (crb & CRB_SCD1) ? int(w[SSI_RX_FS_LEVEL]) : -1);
    }
  }

  // std: let go, or the current bit at a rising edge of the pair (the word
  // goes to the output streams as its first bit does).
  [[gnu::always_inline]] void drive_std() {
    if (!selected(STD)) return;
    if (!w[SSI_TX_DRIVING]) {
      ser_pin(d, p, pin(STD), -1);
      return;
    }
    const uint32_t tev = w[SSI_TX_EVENT];
    if (tev != 0 && tev != 2 && !w[SSI_TX_START_NOW]) return;
    if (w[SSI_TX_MSB_MASK] == FIRST_BIT) {
      const word_length& l = wl_table[w[SSI_TX_WL_USED] & 3];
      w[SSI_TX_OUT_WORD] = (w[SSI_TX_SHIFT] & l.tx_mask) >> l.shift;
      w[SSI_TX_LSB_MASK] = l.lsb_start;
      if (__builtin_expect(ahead.dry, 0)) {
        ahead.event = true;
      } else {
        dsp_value v = ser_value(int32_t(w[SSI_TX_OUT_WORD]));
        stream_output_periph(d, sim_index(d, g), &v, 0);
      }
    }
    uint32_t m = (crb & CRB_SHFD) ? w[SSI_TX_LSB_MASK] : w[SSI_TX_MSB_MASK];
    ser_pin(d, p, pin(STD), (w[SSI_TX_SHIFT] & m) != 0);
  }

  [[gnu::always_inline]] void nap(bool quiet) {
    if (!tick || !ssi_skip_quiet) return;
    uint64_t clocks = nap_length(d, g, cf, p, internal, quiet);
    if (__builtin_expect(ahead.on, 0)) ahead.skip = clocks;
    else ssi_nap(d, g, p, clocks);
  }
};

// Prescaler and divider: the internal bit clock, counted in every clock
// whether the pins are selected or not.
[[gnu::always_inline]] inline void ssi_bit_clock(const sim_device& d, uint32_t* w, int tick) {
  w[SSI_BIT_CLOCK] |= 2;
  if (tick && d.sig[SIG_CLOCK]) {
    if (w[SSI_PRESCALE_COUNT] != 0) {
      w[SSI_PRESCALE_COUNT]--;
    } else {
      w[SSI_PRESCALE_COUNT] = (w[SSI_CRA] & CRA_PSR) ? 7 : 0;
      if (w[SSI_DIVIDER_COUNT] != 0) {
        w[SSI_DIVIDER_COUNT]--;
      } else {
        w[SSI_DIVIDER_COUNT] = w[SSI_CRA] & 0xff;
        w[SSI_BIT_CLOCK] = (w[SSI_BIT_CLOCK] & 1) ^ 1;
      }
    }
  }
}

// Frame sync: a section's sync steps (1, 2, 3, then 0) follow the internal
// bit clock after a reset; while they run the section clocks on it.
[[gnu::always_inline]] inline void ssi_frame_sync(uint32_t& sync, const ssi_clock_state& s) {
  if (sync == 1 && s.internal) sync = 2;
  else if (sync == 2 && s.internal_rising) sync = 3;
  else if (sync == 3) sync = 0;
}

// The transmit section's clock: the bit clock while it syncs or when it
// drives sck, else the sck pin.
[[gnu::always_inline]] inline uint32_t ssi_tx_clock(const ssi_clock_state& s, uint32_t tsync) {
  return (s.sckd || tsync != 0) ? s.internal : s.level(SCK);
}

// The receive section's clock: the bit clock while it syncs; its own
// clock, internal or on PC3, when asynchronous; else the transmit
// section's, as driven on sck.
[[gnu::always_inline]] inline uint32_t ssi_rx_clock(const ssi_clock_state& s, uint32_t rsync,
                                                    uint32_t tclock) {
  if (rsync != 0) return s.internal;
  if (!s.syn) return (s.crb & CRB_SCD0) ? s.internal : s.level(PC3);
  if (s.sckd) return (sim_pins(s.d, s.p)[PIN_OUT] & s.pin(SCK)) ? 1 : 0;
  return tclock;
}

// The transmit section on its clock `tclock`: edges, state, word start,
// pair and slot counters, std and the status of an emptied tx.
[[gnu::always_inline]] inline void ssi_transmit(ssi_clock_state& s, uint32_t tclock) {
  uint32_t* w = s.w;
  sim_device& d = s.d;
  const int p = s.p;
  const uint32_t crb = s.crb, wl = s.wl, dc = s.dc;
  const bool gck = s.gck, mod = s.mod, syn = s.syn;
  uint32_t& sr = s.sr;
  const int tmode = s.tmode;
  const bool tx_bit_fs = s.tx_bit_fs;
  uint32_t& tev = w[SSI_TX_EVENT];
  uint32_t& tstate = w[SSI_TX_STATE];
  if (!w[SSI_TX_HOLD]) {
    bool rising = tclock && !w[SSI_TX_PREV_CLOCK];
    bool falling = !tclock && w[SSI_TX_PREV_CLOCK];
    w[SSI_TX_PREV_CLOCK] = tclock;
    tev |= NO_EDGE;
    if (rising) {
      tev = w[SSI_TX_TOGGLE] ? 0 : 2;
      if (tx_bit_fs) w[SSI_TX_FS_SEEN] = w[SSI_TX_FS_BIT];
    }
    if (ext_fs(tmode)) {
      w[SSI_TX_FS_LEVEL] = s.level(PC5);
      detect(w, tx_fs, tx_bit_fs, falling, true);
      if (!falling) forget_fs(w, tx_fs, tev);
    }
    if (falling)
      toggle_on_fall(w, SSI_TX_TOGGLE, SSI_TX_STATE, SSI_TX_FS_SEEN, SSI_TX_FRAME_START,
                     SSI_TX_EVENT, tmode);
    uint32_t& start_now = w[SSI_TX_START_NOW];
    start_now = start_now && tstate == 0 && (tmode == 3 || w[SSI_TX_FRAME_START]) &&
                !w[SSI_TX_SKIP] && w[SSI_TX_ENABLED] && ((tev & 2) || tev == 4);
    if (tev == 0) {
      switch (tstate) {
        case 0: tstate = 2; break;
        case 2: tstate = w[SSI_TX_PAIRS] ? 2 : 1; break;
        case 1: tstate = tmode == 5 ? 3 : tmode == 7 ? 4 : 0; break;
        case 3: tstate = tmode == 5 ? 2 : tmode == 7 ? 4 : 0; break;
        case 4: tstate = (!w[SSI_TX_UNDERRUN] && w[SSI_TX_ENABLED]) ? 0 : 4; break;
      }
    }
    const uint32_t fstart = w[SSI_TX_FRAME_START];
    if (tstate == 0) {
      if (tev == 0 && tx_bit_fs && fstart) w[SSI_TX_FS_INTERNAL] = 1;
      else if (tev == 2) w[SSI_TX_FS_INTERNAL] = fstart && !tx_bit_fs;
    } else if (tstate == 4) {
      w[SSI_TX_FS_INTERNAL] = 0;
    }
    if (!ext_fs(tmode)) {
      w[SSI_TX_FS_LEVEL] = w[SSI_TX_FS_INTERNAL];
      detect(w, tx_fs, tx_bit_fs, falling, false);
      if (!falling) forget_fs(w, tx_fs, tev);
    }
    // Word start: the word and its settings are taken.
    if ((tev == 1 && (tstate == 0 || tstate == 4)) || (tev == 2 && tstate == 3 && tmode == 5) ||
        (tev == 4 && tstate == 0 && ext_fs(tmode) && !w[SSI_TX_FS_SEEN] && fstart)) {
      w[SSI_TX_UNDERRUN] = (sr & SR_TDE) ? 1 : 0;
      if (fstart) w[SSI_TE_LATCHED] = (crb & CRB_TE) ? 1 : 0;
      w[SSI_TX_ENABLED] = w[SSI_TE_LATCHED];
      w[SSI_TX_WL_NEXT] = wl;
      w[SSI_TX_DC_NEXT] = dc;
      w[SSI_TX_SHIFT] = w[SSI_TX];
      w[SSI_TX_SKIP] = w[SSI_SKIP_REQUEST];
      w[SSI_OF0_LATCHED] = crb & CRB_OF0;
      w[SSI_OF1_LATCHED] = (crb & CRB_OF1) ? 1 : 0;
    }
    // Counters of pairs and of slots in the frame.
    if (tev == 2 && (tstate == 0 || (tstate == 3 && tmode == 5))) {
      w[SSI_TX_WL_USED] = w[SSI_TX_WL_NEXT] & 3;
      w[SSI_TX_PAIRS] = wl_table[w[SSI_TX_WL_USED]].pairs;
      if (tstate == 0 && fstart) w[SSI_TX_SLOTS] = w[SSI_TX_DC_NEXT] + 1;
    } else if (tev == 4) {
      if (tstate == 2) {
        w[SSI_TX_PAIRS]--;
      } else if (tstate == 1) {
        w[SSI_TX_SLOTS]--;
        w[SSI_TX_FRAME_START] = w[SSI_TX_SLOTS] == 0 || tmode == 7 || tmode == 5;
      }
    }
    if (tev == 1 && gck) {
      if (tstate == 0) {
        if (w[SSI_TX_FRAME_START]) w[SSI_TX_CLOCK_GATE] = 1;
        else if (tmode == 61) w[SSI_TX_CLOCK_GATE] = 0;
      } else if (tstate == 4) {
        w[SSI_TX_CLOCK_GATE] = 0;
      }
    }
    // Driving std.
    uint32_t& driving = w[SSI_TX_DRIVING];
    uint32_t& msb = w[SSI_TX_MSB_MASK];
    const bool enabled = w[SSI_TX_ENABLED], skip = w[SSI_TX_SKIP];
    const uint32_t fs_now = w[SSI_TX_FRAME_START];
    if (tev == 2) {
      if (tstate == 0) {
        if (!enabled || skip || ((tmode == 1 || tmode == 3 || tmode == 61) && !fs_now))
          driving = 0;
        if (!skip && enabled) {
          if (!fs_now) {
            if (mod) driving = 1;
          } else {
            driving = ext_fs(tmode) ? w[SSI_TX_FS_SEEN] : 1;
          }
        }
        msb = driving ? FIRST_BIT : 0;
      } else if (tstate == 3 && tmode == 5) {
        if (enabled && !skip) {
          driving = 1;
          msb = FIRST_BIT;
        } else {
          msb = 0;
        }
      } else if (tstate == 4) {
        driving = 0;
        msb = 0;
      }
    }
    if (start_now) {
      driving = 1;
      msb = FIRST_BIT;
    }
    if (tev == 1 && tstate == 3) {
      driving = 0;
      msb = 0;
    }
  }
  // std, also while the section is held.
  s.drive_std();
  if (!w[SSI_TX_HOLD]) {
    if ((tev == 1 && (tstate == 1 || tstate == 2)) || tev == 4) {
      w[SSI_TX_LSB_MASK] = (w[SSI_TX_LSB_MASK] << 1) & 0xffffffu;
      w[SSI_TX_MSB_MASK] >>= 1;
    }
    const uint32_t fstart = w[SSI_TX_FRAME_START];
    if (tev == 4 && w[SSI_TX_ENABLED] &&
        ((tstate == 0 && ((fstart && !(ext_fs(tmode) && !w[SSI_TX_FS_SEEN])) ||
                          (!fstart && (tmode == 2 || tmode == 4 || tmode == 62)))) ||
         (tstate == 3 && tmode == 5))) {
      if (w[SSI_TX_UNDERRUN]) sr |= SR_TUE;
      sr |= SR_TDE;
      sr = fstart ? sr | SR_TFS : sr & ~SR_TFS;
      w[SSI_SKIP_REQUEST] = 0;
      w[SSI_TX_SKIP] = 0;
    }
    // Output flags, in synchronous mode.
    if (tev == 2 && syn &&
        ((tstate == 3 && tmode == 5) ||
         (tstate == 0 && (fstart || tmode == 2 || tmode == 62 || tmode == 4)))) {
      if (s.selected(PC3))
        ser_pin(d, p, s.pin(PC3), (crb & CRB_SCD0) ? int(w[SSI_OF0_LATCHED]) : -1);
      if (s.selected(PC4))
        ser_pin(d, p, s.pin(PC4), (crb & CRB_SCD1) ? int(w[SSI_OF1_LATCHED]) : -1);
    }
  }
}

// The receive section on its clock `rclock`: edges, state, frame syncs
// (the transmit section's when synchronous), and the word to rx.
[[gnu::always_inline]] inline void ssi_receive(ssi_clock_state& s, uint32_t rclock) {
  uint32_t* w = s.w;
  if (w[SSI_RX_HOLD]) return;
  sim_device& d = s.d;
  sim_group& g = s.g;
  const uint32_t crb = s.crb, wl = s.wl, dc = s.dc;
  const bool gck = s.gck, mod = s.mod, syn = s.syn, rx_bit_fs = s.rx_bit_fs;
  uint32_t& sr = s.sr;
  const int rmode = s.rmode;
  uint32_t& rev = w[SSI_RX_EVENT];
  uint32_t& rstate = w[SSI_RX_STATE];
  bool rising = rclock && !w[SSI_RX_PREV_CLOCK];
  bool falling = !rclock && w[SSI_RX_PREV_CLOCK];
  w[SSI_RX_PREV_CLOCK] = rclock;
  rev |= NO_EDGE;
  if (rising) {
    rev = w[SSI_RX_TOGGLE] ? 0 : 2;
    if (rx_bit_fs) w[SSI_RX_FS_SEEN] = w[SSI_RX_FS_BIT];
  }
  if (!syn) {
    if (ext_fs(rmode)) {
      w[SSI_RX_FS_LEVEL] = s.level(PC4);
      detect(w, rx_fs, rx_bit_fs, falling, false);
      if (!falling) forget_fs(w, rx_fs, rev);
    }
  } else {
    w[SSI_RX_FS_LEVEL] = w[SSI_TX_FS_LEVEL];
    w[SSI_RX_FS_PREV] = w[SSI_TX_FS_PREV];
    if (!rx_bit_fs) w[SSI_RX_FS_SEEN] = w[SSI_TX_FS_SEEN];
    else w[SSI_RX_FS_BIT] = w[SSI_TX_FS_BIT];
  }
  if (falling)
    toggle_on_fall(w, SSI_RX_TOGGLE, SSI_RX_STATE, SSI_RX_FS_SEEN, SSI_RX_FRAME_START,
                   SSI_RX_EVENT, rmode);
  if (rev == 0) {
    switch (rstate) {
      case 0: rstate = 2; break;
      case 2: rstate = w[SSI_RX_PAIRS] ? 2 : 1; break;
      case 1: rstate = rmode == 5 ? 3 : 0; break;
      case 3: rstate = rmode == 5 ? 2 : 0; break;
      default: break;
    }
  }
  const uint32_t fstart = w[SSI_RX_FRAME_START];
  if (rstate == 0) {
    if (rev == 0 && rx_bit_fs && fstart) {
      w[SSI_RX_FS_INTERNAL] = 1;
    } else if (rev == 2) {
      w[SSI_RX_FS_INTERNAL] = fstart && !rx_bit_fs;
      if (dc == 0 && !rx_bit_fs && (rmode == 61 || rmode == 62)) w[SSI_RX_FS_PREV] = 0;
    }
  }
  if (!syn && !ext_fs(rmode)) {
    w[SSI_RX_FS_LEVEL] = w[SSI_RX_FS_INTERNAL];
    detect(w, rx_fs, rx_bit_fs, falling, false);
    if (!falling) forget_fs(w, rx_fs, rev);
  }
  if (rev == 4 && w[SSI_RX_ENABLED]) {
    if (fstart && rstate == 0 && w[SSI_RX_FS_SEEN]) w[SSI_RFS_MARK] = 1;
    if (rstate == 1 && (w[SSI_RFS_MARK] || mod || rmode == 5)) w[SSI_RX_WORD_READY] = 1;
  }
  if ((rev == 1 && rstate == 0) || (rev == 2 && rstate == 3 && rmode == 5) ||
      (rev == 4 && rstate == 0 && ext_fs(rmode) && !w[SSI_RX_FS_SEEN] && fstart)) {
    if (fstart) w[SSI_RE_LATCHED] = (crb & CRB_RE) ? 1 : 0;
    w[SSI_RX_ENABLED] = w[SSI_RE_LATCHED];
    w[SSI_RX_WL_NEXT] = wl;
    w[SSI_RX_DC_NEXT] = dc;
  }
  if (rev == 2 && (rstate == 0 || rstate == 3)) {
    w[SSI_RX_WL_USED] = w[SSI_RX_WL_NEXT] & 3;
    w[SSI_RX_PAIRS] = wl_table[w[SSI_RX_WL_USED]].pairs;
    if (rstate == 0 && fstart) w[SSI_RX_SLOTS] = w[SSI_RX_DC_NEXT] + 1;
  } else if (rev == 4) {
    if (rstate == 2) {
      w[SSI_RX_PAIRS]--;
    } else if (rstate == 1) {
      w[SSI_RX_SLOTS]--;
      w[SSI_RX_FRAME_START] = w[SSI_RX_SLOTS] == 0;
    }
  }
  if (rev == 1 && gck && rstate == 0) {
    if (w[SSI_RX_FRAME_START]) w[SSI_RX_CLOCK_GATE] = 1;
    if (rmode == 61 && !w[SSI_RX_FRAME_START]) w[SSI_RX_CLOCK_GATE] = 0;
  }
  if (falling) w[SSI_RX_SHIFT] = (w[SSI_RX_SHIFT] << 1) + s.level(SRD);
  if (rev == 4 && (rstate == 0 || rstate == 3)) {
    w[SSI_IF0_LATCHED] = syn && !(crb & CRB_SCD0) ? s.level(PC3) : 0;
    w[SSI_IF1_LATCHED] = syn && !(crb & CRB_SCD1) ? s.level(PC4) : 0;
  }
  // The word to rx, with the next value of the input streams.
  if (rev == 1 && w[SSI_RX_WORD_READY] && (rstate == 0 || (rstate == 3 && rmode == 5))) {
    if (__builtin_expect(ahead.dry, 0)) {
      ahead.event = true;
      return;
    }
    sr = (w[SSI_RFS_MARK] || rmode == 5) ? sr | SR_RFS : sr & ~SR_RFS;
    if (sr & SR_RDF) {
      sr |= SR_ROE;
    } else {
      sr = (sr | SR_RDF) & ~(SR_IF1 | SR_IF0);
      if (w[SSI_IF1_LATCHED]) sr |= SR_IF1;
      if (w[SSI_IF0_LATCHED]) sr |= SR_IF0;
      dsp_value v{};
      int gi = sim_index(d, g);
      if (stream_read_periph(d, gi, &v) || stream_read_periph_timed(d, gi, &v))
        w[SSI_RX_STREAM_WORD] = w[SSI_RX_SHIFT] = v.lo;
      ser_put(d, g, SSI_RX, rx_word(w[SSI_RX_SHIFT], w[SSI_RX_WL_USED] & 3, crb & CRB_SHFD));
    }
    w[SSI_RFS_MARK] = 0;
    w[SSI_RX_WORD_READY] = 0;
  }
}

void ssi_clock(sim_device& d, sim_group& g, int tick) {
  uint32_t* w = g.regs;
  const reg_group& grp = ser_group(d, g);
  const uint32_t ipr = w[SSI_IPR_FIELD];
  ssi_bit_clock(d, w, tick);
  uint32_t& flags = ser_flags(d, g);
  if (!w[SSI_PIN_SELECT]) {
    uint32_t sr = w[SSI_SSISR];
    w[SSI_TX_PENDING] = ipr && (w[SSI_CRB] & CRB_TIE) && (sr & SR_TDE) && !(sr & SR_TUE);
    w[SSI_RX_PENDING] = ipr && (w[SSI_CRB] & CRB_RIE) && (sr & SR_RDF) && !(sr & SR_ROE);
    flags &= ~GRPF_ACTIVE;
    // Without its pins the model only counts its bit clock until something
    // reaches it.
    if (tick && ssi_skip_quiet) {
      if (ahead.on) ahead.skip = SIM_NAP_FOREVER;
      else sim_step_nap(d, g, SIM_NAP_FOREVER, -1);
    }
    return;
  }
  flags |= GRPF_ACTIVE;
  const ssi_config& cf = config_of(grp, w[SSI_CRA], w[SSI_CRB], w[SSI_PIN_SELECT]);
  const int p = grp.port_index;
  ssi_clock_state s{.d = d, .g = g, .w = w, .cf = cf, .tick = tick, .ipr = ipr,
                    .sr = w[SSI_SSISR],
                    .internal = w[SSI_BIT_CLOCK] & 1,
                    .internal_rising = w[SSI_BIT_CLOCK] == 1,
                    .crb = cf.crb, .dc = cf.dc, .wl = cf.wl, .low = cf.low, .sel = cf.sel,
                    .in = sim_pins(d, p)[PIN_IN] & cf.sel,
                    .tmode = cf.tmode, .rmode = cf.rmode, .p = p,
                    .gck = cf.gck, .mod = cf.mod, .syn = cf.syn, .sckd = cf.sckd,
                    .tx_bit_fs = cf.tx_bit_fs, .rx_bit_fs = cf.rx_bit_fs};
  const bool syn = s.syn, sckd = s.sckd, tx_bit_fs = s.tx_bit_fs, rx_bit_fs = s.rx_bit_fs;
  const uint32_t internal = s.internal;

  uint32_t& tsync = w[SSI_TX_SYNC];
  ssi_frame_sync(tsync, s);
  const uint32_t tclock = ssi_tx_clock(s, tsync);

  // A clock in which neither section's clock has an edge and no frame sync
  // is caught leaves the sections' words as they are: only the no-edge
  // marks, the pins and the requests follow, as the full clock would.
  if (ssi_skip_quiet && tclock == w[SSI_TX_PREV_CLOCK] &&
      quiet_clock(d, p, w, cf, internal, tsync)) {
    w[SSI_TX_EVENT] |= NO_EDGE;
    w[SSI_RX_EVENT] |= NO_EDGE;
    if (s.selected(STD) && !w[SSI_TX_DRIVING]) ser_pin(d, p, s.pin(STD), -1);
    s.drive_sck();
    s.tx_requests();
    s.rx_requests();
    s.drive_fs_pins();
    w[SSI_RESET_MARK] = 0;
    s.nap(false);
    return;
  }
  // Within a word of synchronous sections with an internal frame sync, a
  // clock only moves the pair counters and shifts a bit out and in; the
  // clock that ends a word's last pair takes the full path.
  if (ssi_skip_quiet && syn && !ext_fs(s.tmode) && tsync == 0 && w[SSI_RX_SYNC] == 0 &&
      !w[SSI_TX_HOLD] && !w[SSI_RX_HOLD] && !w[SSI_TX_START_NOW] && w[SSI_TX_STATE] == 2 &&
      w[SSI_RX_STATE] == 2) {
    const uint32_t tprev = w[SSI_TX_PREV_CLOCK];
    const bool trise = tclock && !tprev, tfall = !tclock && tprev;
    uint32_t tev = w[SSI_TX_EVENT] | NO_EDGE;
    if (trise) tev = w[SSI_TX_TOGGLE] ? 0 : 2;
    if (tfall) tev = (tev & 2) ? 4 : 1;
    // The receive clock as the full clock finds it once sck is driven.
    uint32_t rclock;
    if (!sckd) rclock = tclock;
    else if (s.selected(SCK)) rclock = internal && w[SSI_TX_CLOCK_GATE];
    else rclock = (sim_pins(d, p)[PIN_OUT] & s.pin(SCK)) ? 1 : 0;
    const uint32_t rprev = w[SSI_RX_PREV_CLOCK];
    const bool rrise = rclock && !rprev, rfall = !rclock && rprev;
    uint32_t rev = w[SSI_RX_EVENT] | NO_EDGE;
    if (rrise) rev = w[SSI_RX_TOGGLE] ? 0 : 2;
    if (rfall) rev = (rev & 2) ? 4 : 1;
    if (!(tev == 0 && !w[SSI_TX_PAIRS]) && !(rev == 0 && !w[SSI_RX_PAIRS])) {
      w[SSI_TX_PREV_CLOCK] = tclock;
      if (trise && tx_bit_fs) w[SSI_TX_FS_SEEN] = w[SSI_TX_FS_BIT];
      if (tfall) w[SSI_TX_TOGGLE] = w[SSI_TX_TOGGLE] == 0 ? 1 : 0;
      w[SSI_TX_EVENT] = tev;
      w[SSI_TX_FS_LEVEL] = w[SSI_TX_FS_INTERNAL];
      detect(w, tx_fs, tx_bit_fs, tfall, false);
      if (!tfall) forget_fs(w, tx_fs, tev);
      if (tev == 4) w[SSI_TX_PAIRS]--;
      s.drive_std();
      if (tev == 1 || tev == 4) {
        w[SSI_TX_LSB_MASK] = (w[SSI_TX_LSB_MASK] << 1) & 0xffffffu;
        w[SSI_TX_MSB_MASK] >>= 1;
      }
      s.drive_sck();
      s.tx_requests();
      w[SSI_RX_PREV_CLOCK] = rclock;
      if (rrise && rx_bit_fs) w[SSI_RX_FS_SEEN] = w[SSI_RX_FS_BIT];
      w[SSI_RX_FS_LEVEL] = w[SSI_TX_FS_LEVEL];
      w[SSI_RX_FS_PREV] = w[SSI_TX_FS_PREV];
      if (!rx_bit_fs) w[SSI_RX_FS_SEEN] = w[SSI_TX_FS_SEEN];
      else w[SSI_RX_FS_BIT] = w[SSI_TX_FS_BIT];
      if (rfall) w[SSI_RX_TOGGLE] = w[SSI_RX_TOGGLE] == 0 ? 1 : 0;
      w[SSI_RX_EVENT] = rev;
      if (rev == 4) w[SSI_RX_PAIRS]--;
      if (rfall) w[SSI_RX_SHIFT] = (w[SSI_RX_SHIFT] << 1) + s.level(SRD);
      s.rx_requests();
      s.drive_fs_pins();
      w[SSI_RESET_MARK] = 0;
      // What a quiet clock asks that this clock did not settle already: that
      // a word-length frame sync seen high was seen before.
      s.nap(tx_bit_fs || !w[SSI_TX_FS_INTERNAL] || w[SSI_TX_FS_PREV]);
      return;
    }
  }
  ssi_transmit(s, tclock);
  s.drive_sck();
  s.tx_requests();

  uint32_t& rsync = w[SSI_RX_SYNC];
  ssi_frame_sync(rsync, s);
  const uint32_t rclock = ssi_rx_clock(s, rsync, tclock);
  ssi_receive(s, rclock);
  s.rx_requests();
  s.drive_fs_pins();
  if (s.sr != w[SSI_SSISR]) {
    if (__builtin_expect(ahead.dry, 0)) ahead.event = true;
    else ser_put(d, g, SSI_SSISR, s.sr);
  }
  w[SSI_RESET_MARK] = 0;
  w[SSI_TX_START_NOW] = 0;
  if (tsync == 0 && tclock == 0) w[SSI_TX_HOLD] = 0;
  if (rsync == 0 && rclock == 0) w[SSI_RX_HOLD] = 0;
  s.nap(false);
}

// ---- sleeping through quiet clocks ----

// The quiet clocks a nap skipped: the counters of the bit clock moved, and
// the bit clock toggled where they ran out (only where nothing follows it);
// with the pins selected, the marks of clocks without an edge were set; the
// pins and requests stayed as they were.
void bit_clock_catch_up(sim_group& g, sim_nap_taken t) {
  if (!t.clocks) return;
  uint32_t* w = g.regs;
  w[SSI_BIT_CLOCK] |= 2;
  if (w[SSI_PIN_SELECT]) {
    w[SSI_TX_EVENT] |= NO_EDGE;
    w[SSI_RX_EVENT] |= NO_EDGE;
    w[SSI_RESET_MARK] = 0;
  }
  uint64_t c = t.counting;
  const uint64_t a = w[SSI_PRESCALE_COUNT];
  if (c <= a) {
    w[SSI_PRESCALE_COUNT] = uint32_t(a - c);
    return;
  }
  // The count that finds the prescaler at 0 reloads it and steps the
  // divider; so does every further full prescaler period.
  const uint64_t per_divider = (w[SSI_CRA] & CRA_PSR) ? 8 : 1;
  c -= a + 1;
  const uint64_t steps = 1 + c / per_divider;
  w[SSI_PRESCALE_COUNT] = uint32_t(per_divider - 1 - c % per_divider);
  const uint64_t b = w[SSI_DIVIDER_COUNT];
  if (steps <= b) {
    w[SSI_DIVIDER_COUNT] = uint32_t(b - steps);
    return;
  }
  // Likewise the step that finds the divider at 0 reloads it and toggles
  // the bit clock. A toggle in the last clock slept leaves its edge mark.
  const uint64_t period = (w[SSI_CRA] & 0xff) + 1, s = steps - b - 1;
  w[SSI_DIVIDER_COUNT] = uint32_t(period - 1 - s % period);
  const uint32_t level = (w[SSI_BIT_CLOCK] & 1) ^ uint32_t((1 + s / period) & 1);
  const bool last = t.last_counting && c % per_divider == 0 && s % period == 0;
  w[SSI_BIT_CLOCK] = level | (last ? 0 : 2);
}

// ---- word naps ----
// Where nothing watches the pins clock by clock, the model works out ahead,
// on a copy of its words and pins, the clocks up to the next one that anyone
// can see (a word to the output streams, a received word, a status or
// request change) or a limit, keeping its state after every step it made,
// and sleeps through them; the catch-up takes the state of the clock it is
// brought to from what was kept, as the clock by clock steps leave it.

// Clocks worked out ahead at most, and steps kept: a nap without any event
// ends there.
constexpr uint64_t AHEAD_LIMIT = 4096;
constexpr int AHEAD_STEPS = 256;

// The slept clocks after a step of half-rate phase `high` (as the engine
// counts them, sim_step_nap_take).
sim_nap_taken slept(bool high, uint64_t j) {
  return {j, high ? j / 2 : (j + 1) / 2, j != 0 && (high ? j % 2 == 0 : j % 2 == 1)};
}

// The state right after a step at clock `t` of the nap (0: the step that
// began it) and the clocks it would sleep; the pins' current half (in,
// driven, out, enable).
struct ahead_step {
  uint64_t t, skip;
  uint32_t words[SSI_WORDS];
  uint32_t pins[4];
};
// Pairs inside a word that repeat the pair before them: the kept steps of
// that pair (from a rising edge at t0, `clocks` long) stand for every later
// pair up to `end`, where a step is kept again, with only the shifting
// words moved on by the pairs between. `moves` says which of them a pair
// moves (the rest stay); `srd` is the bit the receiver shifts in.
struct pair_run {
  uint64_t t0, clocks, end;
  uint32_t moves, srd, std_bit;
  bool lsb_first;
};
constexpr int PAIR_RUNS = 16;
enum : uint32_t { MOVE_TX_PAIRS = 1, MOVE_RX_PAIRS = 2, MOVE_MSB = 4, MOVE_LSB = 8, MOVE_RX_SHIFT = 16 };

// The nap worked out last: the device, group and tick of the step that
// began it and its half-rate phase, its length and its steps. One device's
// at a time.
struct word_plan {
  const sim_device* dev = nullptr;
  uint64_t serial = 0, from = 0, length = 0;
  int number = -1, group = -1, count = 0, runs = 0;
  bool high = false;
  ahead_step steps[AHEAD_STEPS];
  pair_run run[PAIR_RUNS];
};
word_plan plan;

// The shifting words of a word's pairs moved on by n pairs (2n < 32): the
// pair counters count down, the transmit masks and the receive shift move
// two bits a pair.
void pairs_on(uint32_t* w, const pair_run& r, uint32_t n) {
  if (r.moves & MOVE_TX_PAIRS) w[SSI_TX_PAIRS] -= n;
  if (r.moves & MOVE_RX_PAIRS) w[SSI_RX_PAIRS] -= n;
  if (r.moves & MOVE_MSB) w[SSI_TX_MSB_MASK] >>= 2 * n;
  if (r.moves & MOVE_LSB) w[SSI_TX_LSB_MASK] = uint32_t((uint64_t(w[SSI_TX_LSB_MASK]) << (2 * n)) & 0xffffffu);
  if (r.moves & MOVE_RX_SHIFT) w[SSI_RX_SHIFT] = (w[SSI_RX_SHIFT] << (2 * n)) + (r.srd ? (1u << (2 * n)) - 1 : 0);
}

inline bool rising_step(const uint32_t* w) { return w[SSI_TX_EVENT] == 0 || w[SSI_TX_EVENT] == 2; }

// The level std shows at kept step i of a run's first pair moved on by n
// pairs where the transmitter drives it: the bit of the word under the
// mask of the last rising edge (the step's own or the one before).
bool std_level(const pair_run& r, int i, uint32_t n) {
  const uint32_t* rise = plan.steps[rising_step(plan.steps[i].words) ? i : i - 1].words;
  uint32_t m[SSI_WORDS];
  m[SSI_TX_MSB_MASK] = rise[SSI_TX_MSB_MASK];
  m[SSI_TX_LSB_MASK] = rise[SSI_TX_LSB_MASK];
  m[SSI_TX_PAIRS] = m[SSI_RX_PAIRS] = m[SSI_RX_SHIFT] = 0;
  pairs_on(m, r, n);
  return (rise[SSI_TX_SHIFT] & (r.lsb_first ? m[SSI_TX_LSB_MASK] : m[SSI_TX_MSB_MASK])) != 0;
}

// The pins of kept step i of a run's first pair moved on by n pairs.
void pins_on(const pair_run& r, int i, uint32_t n, uint32_t* pins) {
  memcpy(pins, plan.steps[i].pins, sizeof plan.steps[i].pins);
  if (!(pins[PIN_OE] & r.std_bit)) return;
  pins[PIN_OUT] = std_level(r, i, n) ? pins[PIN_OUT] | r.std_bit : pins[PIN_OUT] & ~r.std_bit;
}

// After the kept step k, the four steps before it may make a pair that the
// next ones repeat: inside a word, a pair of both sections moves nothing but
// the pair counters, the masks and the shifts, the clocks and pins stand as
// they were but for the bit on std, and no later pair of the word can end
// the word or show anything new. Then the pairs up to the word's last but
// one are a run, and the model's words and pins go on to its end: the clock
// there, or 0.
uint64_t pair_run_from(sim_device& d, sim_group& g, int p, int k) {
  const int i0 = k - 4;
  if (i0 < 0 || plan.runs == PAIR_RUNS || plan.count == AHEAD_STEPS) return 0;
  if (plan.runs && uint64_t(plan.steps[i0].t) < plan.run[plan.runs - 1].end) return 0;
  const ahead_step& a = plan.steps[i0];
  const ahead_step& b = plan.steps[k];
  // (edges, rising and falling by turns, from a rising one)
  for (int i = i0; i <= k; i++) {
    const uint32_t ev = plan.steps[i].words[SSI_TX_EVENT];
    if ((i - i0) % 2 == 0 ? !rising_step(plan.steps[i].words) : ev != 1 && ev != 4) return 0;
  }
  const uint32_t* u = a.words;
  const uint32_t* v = b.words;
  const uint64_t clocks = b.t - a.t;
  if (clocks == 0 || clocks % 2 || a.skip != b.skip || u[SSI_TX_STATE] != 2 || u[SSI_RX_STATE] != 2) return 0;
  pair_run r{};
  r.t0 = a.t;
  r.clocks = clocks;
  r.std_bit = (ser_group(d, g).port_mask & (0u - ser_group(d, g).port_mask)) << STD;
  r.lsb_first = u[SSI_CRB] & CRB_SHFD;
  // Each shifting word either moves by one pair or stays.
  uint32_t moves = 0;
  const auto moved = [&](int word, uint32_t flag, uint32_t expect) {
    if (v[word] == expect && expect != u[word]) moves |= flag;
    return v[word] == expect || v[word] == u[word];
  };
  if (!moved(SSI_TX_PAIRS, MOVE_TX_PAIRS, u[SSI_TX_PAIRS] - 1) ||
      !moved(SSI_RX_PAIRS, MOVE_RX_PAIRS, u[SSI_RX_PAIRS] - 1) ||
      !moved(SSI_TX_MSB_MASK, MOVE_MSB, u[SSI_TX_MSB_MASK] >> 2) ||
      !moved(SSI_TX_LSB_MASK, MOVE_LSB, (u[SSI_TX_LSB_MASK] << 2) & 0xffffffu))
    return 0;
  if (v[SSI_RX_SHIFT] != u[SSI_RX_SHIFT]) {
    if (v[SSI_RX_SHIFT] == u[SSI_RX_SHIFT] << 2) r.srd = 0;
    else if (v[SSI_RX_SHIFT] == (u[SSI_RX_SHIFT] << 2) + 3) r.srd = 1;
    else return 0;
    moves |= MOVE_RX_SHIFT;
  }
  r.moves = moves;
  for (int i = 0; i < SSI_WORDS; i++)
    if (i != SSI_TX_PAIRS && i != SSI_RX_PAIRS && i != SSI_TX_MSB_MASK && i != SSI_TX_LSB_MASK &&
        i != SSI_RX_SHIFT && u[i] != v[i])
      return 0;
  // The pins, but for std's bit, which each step shows as its mask says.
  for (int i = 0; i < 4; i++)
    if ((a.pins[i] ^ b.pins[i]) & ~(i == PIN_OUT ? r.std_bit : 0u)) return 0;
  for (int i = i0; i <= k; i++) {
    uint32_t pins[4];
    pins_on(r, i, 0, pins);
    if (memcmp(pins, plan.steps[i].pins, sizeof pins) != 0) return 0;
  }
  // A word's first bit goes out under the full mask: none of the pairs may
  // show it again.
  if (u[SSI_TX_MSB_MASK] >= FIRST_BIT) return 0;
  // The pairs after the first, each leaving both counters at 1 at least (a
  // counter found at 0 ends the word), within the limit and the shift.
  uint64_t n = 14;
  for (int word : {SSI_TX_PAIRS, SSI_RX_PAIRS}) {
    if (!(moves & (word == SSI_TX_PAIRS ? MOVE_TX_PAIRS : MOVE_RX_PAIRS))) continue;
    if (u[word] < 3) return 0;
    n = std::min<uint64_t>(n, u[word] - 2);
  }
  if (!(moves & (MOVE_TX_PAIRS | MOVE_RX_PAIRS))) return 0;
  n = std::min<uint64_t>(n, (AHEAD_LIMIT - b.t) / clocks);
  if (n < 2) return 0;
  r.end = b.t + n * clocks;
  // The model goes on at the run's end: the words and pins of the first
  // pair's end moved on by the pairs between.
  uint32_t* w = g.regs;
  memcpy(w, b.words, sizeof b.words);
  pairs_on(w, r, uint32_t(n));
  uint32_t* pw = d.pins + p * PIN_STATE_WORDS;
  uint32_t pins[4];
  pins_on(r, i0, uint32_t(n + 1), pins);
  memcpy(pw, pins, sizeof pins);
  plan.run[plan.runs++] = r;
  return r.end;
}

const uint32_t request_words[] = {SSI_RX_EXC_PENDING, SSI_RX_PENDING, SSI_TX_EXC_PENDING,
                                  SSI_TX_PENDING};

void keep_step(const sim_device& d, const uint32_t* w, int p, uint64_t t, uint64_t skip) {
  ahead_step& e = plan.steps[plan.count++];
  e.t = t;
  e.skip = skip;
  memcpy(e.words, w, sizeof e.words);
  memcpy(e.pins, sim_pins(d, p), sizeof e.pins);
}

// The model's clocks after the step just made (which would sleep `skip`),
// on its words and the pins of group p, up to the first clock with an
// event, the limit or the last step that can be kept: the clocks answered.
uint64_t run_ahead(sim_device& d, sim_group& g, int p, bool high, uint64_t skip) {
  uint32_t* w = g.regs;
  uint64_t t = 0;
  plan.count = 0;
  plan.runs = 0;
  keep_step(d, w, p, 0, skip);
  for (;;) {
    if (skip) {
      uint64_t k = skip < AHEAD_LIMIT - t ? skip : AHEAD_LIMIT - t;
      bit_clock_catch_up(g, slept(high ^ bool(t & 1), k));
      t += k;
    }
    if (t >= AHEAD_LIMIT || plan.count == AHEAD_STEPS) return t;
    uint32_t requests[4];
    for (int k = 0; k < 4; k++) requests[k] = w[request_words[k]];
    d.sig[SIG_CLOCK] = uint32_t(high ^ bool((t + 1) & 1));
    ahead.skip = 0;
    ahead.event = false;
    ssi_clock(d, g, 1);
    bool event = ahead.event;
    for (int k = 0; k < 4; k++) event |= requests[k] != w[request_words[k]];
    if (event) return t;
    t++;
    skip = ahead.skip;
    keep_step(d, w, p, t, skip);
    // Pairs inside a word that repeat the one before go on at once.
    if (ssi_pair_runs)
      if (const uint64_t end = pair_run_from(d, g, p, plan.count - 1)) {
        t = end;
        keep_step(d, w, p, t, skip);
      }
  }
}

// The last step kept at or before clock o of the planned nap: its rows are
// those of clock o (the clocks after it move only the bit clock's words).
const ahead_step& step_before(uint64_t o) {
  int lo = 0, hi = plan.count - 1;
  while (lo < hi) {
    const int mid = (lo + hi + 1) / 2;
    if (plan.steps[mid].t <= o) lo = mid;
    else hi = mid - 1;
  }
  return plan.steps[lo];
}

// The state at clock o of the planned nap (o <= length) into words and
// pins.
void state_at(uint64_t o, uint32_t* words, uint32_t* pins, sim_group& g) {
  // Inside a run of pairs: the step of its first pair as far into that
  // pair, moved on by the pairs between.
  for (int k = 0; k < plan.runs; k++) {
    const pair_run& r = plan.run[k];
    if (o < r.t0 + r.clocks || o >= r.end) continue;
    const uint64_t n = (o - r.t0) / r.clocks;
    const uint64_t at = o - n * r.clocks;
    const ahead_step& e = step_before(at);
    const int i = int(&e - plan.steps);
    uint32_t* regs = g.regs;
    g.regs = words;
    memcpy(words, e.words, sizeof e.words);
    pairs_on(words, r, uint32_t(n));
    bit_clock_catch_up(g, slept(plan.high ^ bool(e.t & 1), at - e.t));
    g.regs = regs;
    pins_on(r, i, uint32_t(n), pins);
    return;
  }
  const ahead_step& e = step_before(o);
  uint32_t* regs = g.regs;
  g.regs = words;
  memcpy(words, e.words, sizeof e.words);
  bit_clock_catch_up(g, slept(plan.high ^ bool(e.t & 1), o - e.t));
  g.regs = regs;
  memcpy(pins, e.pins, sizeof e.pins);
}

// Whether the model may nap past its edges: nothing but itself reads its
// pins or needs its clocks in between (no pin streams, no history streams,
// no stop evaluation in every clock, no chip, no other watcher of the pins,
// no device whose pin inputs may follow them).
bool word_nap_allowed(const sim_device& d, const sim_group& g, int p) {
  const uint32_t bit = 1u << sim_index(d, g);
  if (!(sim_fast & SIM_FAST_SSI_WORD) || !sim_skip_idle || d.check_quiet == SIM_QUIET_NONE ||
      d.pin_outputs || d.history_outputs || d.clock_inputs || (d.stream_wakers & bit) ||
      sim_chip_hooks || d.debug_halts || p < 0 || p >= 32 || p >= d.pin_groups ||
      (d.pin_watchers[p] & ~bit))
    return false;
  for (int n = 0; n < DEV_LIMIT; n++)
    if (const device_inst* i = device_inst_table[n]; i && i->engine && i->engine != &d && i->engine->clock_inputs)
      return false;
  return true;
}

// The run ahead from the step just made, with its effects undone: the
// clocks up to the first event.
uint64_t plan_word_nap(sim_device& d, sim_group& g, int p, uint64_t skip) {
  static uint32_t saved[SSI_WORDS];
  static uint32_t pins[32 * PIN_STATE_WORDS];
  uint32_t* w = g.regs;
  memcpy(saved, w, sizeof saved);
  uint32_t* real = d.pins;
  memcpy(pins + p * PIN_STATE_WORDS, real + p * PIN_STATE_WORDS, sizeof(uint32_t) * PIN_STATE_WORDS);
  const uint32_t dirty = d.pins_dirty, sleepers = d.pin_sleepers, watchers = d.pin_watchers[p],
                 asleep = d.asleep, clock = d.sig[SIG_CLOCK], flags = ser_flags(d, g);
  d.pins = pins;
  ahead = {true, true, false, 0};
  const uint64_t clocks = run_ahead(d, g, p, clock != 0, skip);
  ahead = {};
  d.pins = real;
  memcpy(w, saved, sizeof saved);
  d.pins_dirty = dirty;
  d.pin_sleepers = sleepers;
  d.pin_watchers[p] = watchers;
  d.asleep = asleep;
  d.sig[SIG_CLOCK] = clock;
  ser_flags(d, g) = flags;
  return clocks;
}

bool plan_of(const sim_device& d, const sim_group& g) {
  return plan.dev == &d && plan.serial == d.serial && plan.group == sim_index(d, g);
}

// A step inside the nap worked out last that finds the model as it was
// worked out (words, pins, phase) goes on with it.
bool resume_word_nap(sim_device& d, sim_group& g, int p) {
  if (!plan_of(d, g) || d.ticks <= plan.from) return false;
  const uint64_t o = d.ticks - plan.from;
  if (o >= plan.length || (d.sig[SIG_CLOCK] != 0) != (plan.high ^ bool(o & 1))) return false;
  uint32_t words[SSI_WORDS], pins[4];
  state_at(o, words, pins, g);
  if (memcmp(words, g.regs, sizeof words) != 0 || memcmp(pins, sim_pins(d, p), sizeof pins) != 0)
    return false;
  sim_step_nap_late(d, g, plan.length - o, p);
  return true;
}

// The end of a step: the nap of its quiet clocks, or a word nap.
__attribute__((noinline)) void ssi_nap(sim_device& d, sim_group& g, int p, uint64_t clocks) {
  // A request the core is about to take is answered within a few clocks
  // (a write of tx ends the nap): the run ahead would be lost.
  const uint32_t* w = g.regs;
  if (clocks != SIM_NAP_FOREVER && !w[SSI_TX_PENDING] && !w[SSI_TX_EXC_PENDING] &&
      !w[SSI_RX_PENDING] && !w[SSI_RX_EXC_PENDING] && word_nap_allowed(d, g, p)) {
    if (resume_word_nap(d, g, p)) return;
    // Another device's nap keeps the plan.
    const sim_device* owner = plan.dev ? sim_dev(plan.number) : nullptr;
    if (owner == &d || !owner || owner != plan.dev || owner->serial != plan.serial ||
        !owner->late_nappers) {
      const uint64_t length = plan_word_nap(d, g, p, clocks);
      plan.dev = &d;
      plan.number = d.number;
      plan.serial = d.serial;
      plan.group = sim_index(d, g);
      plan.from = d.ticks;
      plan.length = length;
      plan.high = d.sig[SIG_CLOCK] != 0;
      if (length > clocks) {
        sim_step_nap_late(d, g, length, p);
        return;
      }
    }
  }
  if (clocks) sim_step_nap(d, g, clocks, p);
}

// The catch-up of a word nap: the state of the clock it is brought to,
// words and pins, then the model steps again. Whatever comes to the pins'
// words meanwhile has caught it up first, so the pins are as the nap left
// them.
// The clock of the word nap that a catch-up now brings the model to: the
// last step made, or this clock's own when a later group's step catches it
// up.
uint64_t word_nap_clock(const sim_device& d, int i) {
  return d.ticks - 1 - plan.from + (d.step_at > (1u << i) ? 1 : 0);
}

void word_catch_up(sim_device& d, sim_group& g) {
  sim_late_end(d, g);
  const int i = sim_index(d, g);
  const reg_group& grp = ser_group(d, g);
  const int p = grp.port_index;
  // Caught up by a later group's step: this clock's own step is made too,
  // and the nap counts from it.
  const uint64_t o = word_nap_clock(d, i);
  if (d.step_at > (1u << i)) d.nap_from[i] = d.ticks;
  if (!plan_of(d, g) || o > plan.length) return;
  uint32_t pins[4];
  state_at(o, g.regs, pins, g);
  const uint32_t mine = grp.port_mask;
  const uint32_t* cur = sim_pins(d, p);
  uint32_t out = (cur[PIN_OUT] & ~mine) | (pins[PIN_OUT] & mine);
  uint32_t oe = (cur[PIN_OE] & ~mine) | (pins[PIN_OE] & mine);
  if (out != cur[PIN_OUT] || oe != cur[PIN_OE]) {
    uint32_t* pw = sim_pins_write(d, p);
    pw[PIN_OUT] = out;
    pw[PIN_OE] = oe;
  }
  // Each slept clock that moved them copied the pins into their previous
  // half.
  uint32_t* pw = d.pins + p * PIN_STATE_WORDS;
  for (int k : {PIN_OUT, PIN_OE})
    pw[PIN_HALF_WORDS + k] = (pw[PIN_HALF_WORDS + k] & ~mine) | (pw[k] & mine);
}

void ssi_catch_up(sim_device& d, sim_group& g, sim_nap_taken t) {
  if (__builtin_expect((d.late_nappers >> sim_index(d, g)) & 1, 0)) word_catch_up(d, g);
  else bit_clock_catch_up(g, t);
}

// ---- reads while napping ----

// The addresses the model's bus operations act on: its four registers, the
// ipr (written), the port's control, direction and data registers.
bool ssi_nap_apart(const sim_device& d, const sim_group& g, uint32_t address) {
  const reg_group& grp = ser_group(d, g);
  return address - grp.reg_base >= 4 && address != 0xffff && address != grp.port_ctl_address &&
         address != grp.port_ctl_address + 2 && address != grp.port_ctl_address + 4;
}

// A read of one of the four registers in a nap: the rows stand as the nap
// found them at any of its clocks (a nap through quiet clocks moves only
// the bit clock's words; a word nap ends at the first change of the status
// or the requests and at a received word, and only the core writes the
// control registers). The reads that change the words (rx, a status showing
// an overrun or underrun, with the pins selected) go the usual way.
bool ssi_nap_read(sim_device& d, sim_group& g, uint32_t address, uint32_t* value, int flag) {
  const uint32_t off = address - ser_group(d, g).reg_base;
  if (off >= 4) return false;
  const uint32_t* w = g.regs;
  const int row = rows_by_offset_read[off];
  const uint32_t v = w[row];
  if (flag == 1 && w[SSI_PIN_SELECT] && (row == SSI_RX || (row == SSI_SSISR && (v & (SR_ROE | SR_TUE)))))
    return false;
  *value = v;
  sim_note_read(d, g, row);
  return true;
}

}  // namespace

void ssi_drop_plans(const sim_device& d) {
  // (the kept state naps through no pins: keep_take settled it)
  if (plan.dev == &d) plan.dev = nullptr;
}

// Every other model keeps what it works out of its state in its register
// words, which a take-back puts back with the rest; only the SSI keeps a
// word plan beside them.
void sim_periph_drop_plans(const sim_device& d) { ssi_drop_plans(d); }

namespace {

// ---- slots ----
// Anything from outside that reaches the model's words ends a nap (the
// engine has brought the words up to date).

int ssi_set_reg(sim_device& d, sim_group& g, int row, uint32_t* value) {
  sim_step_wake(d, g);
  return ser_set_reg(d, g, row, value, write_reg);
}

int ssi_bus_write(sim_device& d, sim_group& g, uint32_t address, uint32_t value, int) {
  const reg_group& grp = ser_group(d, g);
  uint32_t* w = g.regs;
  uint32_t off = address - grp.reg_base;
  if (off < 4 || address == 0xffff || address == grp.port_ctl_address) sim_step_wake(d, g);
  if (off < 4) {
    write_reg(d, g, rows_by_offset_write[off], value);
    return 0;
  }
  if (address == 0xffff) {
    w[SSI_IPR_FIELD] = value & grp.priority_mask;
    return 0;
  }
  if (address == grp.port_ctl_address) {
    w[SSI_PIN_SELECT] = value & grp.port_ctl_bits;
    if (!w[SSI_PIN_SELECT]) init_state(d, g);
    return int(w[SSI_PIN_SELECT]);
  }
  int answer = 0;
  ser_port_copy_write(grp, w, SSI_PORT_DDR_COPY, SSI_PORT_DATA_COPY, address, value, &answer);
  return answer;
}

void ssi_bus_read(sim_device& d, sim_group& g, uint32_t address, uint32_t* value, int flag) {
  const reg_group& grp = ser_group(d, g);
  uint32_t* w = g.regs;
  uint32_t off = address - grp.reg_base;
  if (off < 4) {
    sim_step_wake(d, g);
    int row = rows_by_offset_read[off];
    *value = read_reg(g, row, flag);
    sim_note_read(d, g, row);
  } else {
    ser_port_read(grp, w, SSI_PIN_SELECT, SSI_PORT_DDR_COPY, SSI_PORT_DATA_COPY, address, value);
  }
}

void ssi_step(sim_device& d, sim_group& g) {
  if (ser_running(d)) ssi_clock(d, g, 1);
  // Only a step posts requests, and whatever else changes them wakes the
  // model first: while it sleeps after this step, the boundary may trust
  // this (core_irq_asleep_quiet).
  const uint32_t* w = g.regs;
  const uint32_t bit = 1u << sim_index(d, g);
  if (w[SSI_RX_EXC_PENDING] | w[SSI_RX_PENDING] | w[SSI_TX_EXC_PENDING] | w[SSI_TX_PENDING])
    d.quiet_requests &= ~bit;
  else
    d.quiet_requests |= bit;
}

void ssi_reset(sim_device& d, sim_group& g, int kind, int) {
  sim_step_wake(d, g);
  init_state(d, g);
  if (kind != RESET_STOP) hard_reset(d, g);
}

// Receive before transmit, exceptions first.
constexpr ser_source ssi_sources[] = {{SSI_RX_EXC_PENDING, 2}, {SSI_RX_PENDING, 0},
                                      {SSI_TX_EXC_PENDING, 6}, {SSI_TX_PENDING, 4}};
int ssi_pending_vector(sim_device& d, sim_group& g) {
  return ser_pending(d, g, SSI_IPR_FIELD, ssi_sources);
}
void ssi_ack_vector(sim_device& d, sim_group& g, int vector) {
  sim_step_wake(d, g);
  ser_ack(d, g, vector, ssi_sources);
}

constexpr sim_group_ops ssi_model_ops = {per_get_reg,    ssi_set_reg,    ssi_bus_read,       ssi_bus_write,
                                         ssi_step,       ssi_reset,      ssi_pending_vector, ssi_ack_vector,
                                         ssi_catch_up,   nullptr,        ssi_nap_apart,      ssi_nap_read};

}  // namespace

// The SSI naps: the engine reaches it through its dispatch.
const sim_group_ops ssi_ops = sim_nap_dispatch<ssi_model_ops>::ops;

const char* const ssi_io_help[] = {
    "I/O file format for ssi peripheral",
    "",
    "Each value is one word: an input file gives the word the receiver",
    "transfers to rx when a word completes, one value per received word;",
    "an output file gets each transmitted word, right-aligned to the word",
    "length, when its first bit goes out.",
    "The word idle in an input file stands for an idle slot: rx receives 0",
    "with RDF set.",
    nullptr};

static_assert(std::is_same_v<decltype(&ssi_io_parse), sim_io_parse_fn>);
static_assert(std::is_same_v<decltype(&ssi_io_print), sim_io_print_fn>);

int ssi_io_parse(sim_device&, int, const char* text, int, dsp_value* value) {
  return ser_parse_keyword(text, false, value);
}
int ssi_io_print(const dsp_value* value, int, char* text, size_t size) {
  return ser_print_keyword(value, false, text, size);
}

}  // namespace DSP_NS
