// The serial audio interface. Each section (receiver, transmitter) has a bit
// clock, of its own prescaler in master mode or from its sck pin in slave
// mode; every edge of it advances a four-phase sequencer, and every second
// bit clock the sequencer steps the section's 5-bit bit-pair counter through
// the product-term logic below. The counter's decodes start the transfers
// between the data registers and the shift registers, drive the generated
// word select, and (transmitter) switch the shifters and the data outputs.
#include "sim/periph/periph_sai.h"

#include <cstdio>
#include <string>
#include <type_traits>

#include "core/io_file.h"
#include "sim/periph/pin_io.h"

namespace DSP_NS {

static_assert(SAI_RX_WS_LEVEL == 43 && SAI_RX_WS_SAMPLE == 83 && SAI_TX_RESYNC_WAIT == 100 &&
              SAI_TX_PREV_DEC_E == 108 && SAI_TX_DEC_G == 71 && SAI_RX_PHASE == 74);

bool sai_skip_idle = true;

// ---- the counter logic ----

namespace {

struct term {
  uint16_t mask, value;
};
constexpr term terms[32] = {
    {0x9f, 0x80},   {0x1f, 0x10},   {0x9f, 0x00},   {0x3f, 0x18},   {0x17f, 0x38},
    {0x3f, 0x08},   {0x17f, 0x28},  {0x17f, 0x138}, {0x17f, 0x128}, {0x19f, 0x1c},
    {0x19f, 0x9c},  {0x11f, 0x11c}, {0xbf, 0x89},   {0x1ff, 0x1a9}, {0xbf, 0x09},
    {0x1ff, 0x129}, {0x17f, 0x29},  {0xff, 0x8e},   {0xff, 0x0e},   {0x1f, 0x04},
    {0x1f, 0x14},   {0x1f, 0x0c},   {0x1f, 0x02},   {0x1f, 0x12},   {0x1f, 0x0a},
    {0x1f, 0x1a},   {0x1f, 0x06},   {0x1f, 0x16},   {0x7f, 0x2e},   {0x1f, 0x1e},
    {0x1f, 0x01},   {0x1f, 0x11}};

// The input vector: the count's bits in reverse order, WL1, WL0, MST, DWT/DWE.
uint32_t logic_input(uint32_t count, uint32_t control) {
  uint32_t v = 0;
  for (int i = 0; i < 5; i++) v |= ((count >> (4 - i)) & 1) << i;
  v |= ((control >> 5) & 1) << 5;  // WL1
  v |= ((control >> 4) & 1) << 6;  // WL0
  v |= ((control >> 3) & 1) << 7;  // MST
  v |= ((control >> 10) & 1) << 8; // DWT / DWE
  return v;
}

uint32_t logic_terms(bool tx, uint32_t v) {
  uint32_t t = 0;
  for (int i = 0; i < 32; i++) {
    uint32_t mask = (tx && i == 8) ? 0x13f : terms[i].mask;
    if ((v & mask) == terms[i].value) t |= 1u << i;
  }
  return t;
}

// Extra terms: bit 0 X1, bits 1-5 the transmitter's X2-X6.
uint32_t logic_extra(bool tx, uint32_t v) {
  uint32_t x = (v & 0x7f) == 0x4e ? 1 : 0;
  if (tx) {
    x |= ((v & 0x3f) == 0x10) << 1;
    x |= ((v & 0x17f) == 0x30) << 2;
    x |= ((v & 0xbf) == 0) << 3;
    x |= ((v & 0x1ff) == 0x20) << 4;
    x |= ((v & 0x11f) == 0x10c) << 5;
  }
  return x;
}

uint32_t logic_next(uint32_t t, uint32_t x) {
  bool x1 = x & 1;
  return ((t & 0xe0000000u) ? 16 : 0) | ((t & 0x1fc00878u) || x1 ? 8 : 0) |
         ((t & 0x1e390180u) || x1 ? 4 : 0) | ((t & 0x99b6f606u) || x1 ? 2 : 0) |
         ((t & 0x556cc205u) || x1 ? 1 : 0);
}

uint32_t logic_decodes(bool tx, uint32_t t, uint32_t x) {
  uint32_t a = tx ? 0x6f606u : 0x7f000u;
  uint32_t dec = ((t & a) ? 1 : 0) | ((t & 1) ? 2 : 0) | ((t & 0x2349au) ? 4 : 0) |
                 ((t & 0x4c204u) ? 8 : 0);
  if (tx)
    dec |= ((t & 0x4c206u) ? 16 : 0) | ((t & 0x6f600u) ? 32 : 0) |
           ((t & 0x65600u) || (x & 0x3e) ? 64 : 0);
  return dec;
}

}  // namespace

sai_logic sai_counter_step(bool transmitter, uint32_t count, uint32_t control) {
  uint32_t v = logic_input(count, control);
  uint32_t t = logic_terms(transmitter, v), x = logic_extra(transmitter, v);
  return {logic_next(t, x), logic_decodes(transmitter, t, x)};
}

namespace {

// Pins from the group's first pin up.
enum : int { WSR, SCKR, SDI0, SDI1, WST, SCKT, SDO0, SDO1, SDO2 };

// The words of one section that the shared steps use.
struct section_words {
  int ctl, running, event, prev_event, clock_low, prev_clock_low, clock_high, prev_clock_high,
      phase, hold, count, logic_out, logic_in, logic_terms, logic_extra, dec_a, dec_b, dec_c,
      dec_d, ws_state, ws_internal, ws_level, ws_delayed, ws_delay_state, ws_sample,
      resync_wait;
  int ws_pin, sck_pin;
  bool tx;
};
constexpr section_words RX = {
    SAI_RCS, SAI_RX_RUNNING, SAI_RX_EVENT, SAI_RX_PREV_EVENT, SAI_RX_CLOCK_LOW,
    SAI_RX_PREV_CLOCK_LOW, SAI_RX_CLOCK_HIGH, SAI_RX_PREV_CLOCK_HIGH, SAI_RX_PHASE, SAI_RX_HOLD,
    SAI_RX_COUNT, SAI_RX_LOGIC_OUT, SAI_RX_LOGIC_IN, SAI_RX_LOGIC_TERMS, SAI_RX_LOGIC_EXTRA,
    SAI_RX_DEC_A, SAI_RX_DEC_B, SAI_RX_DEC_C, SAI_RX_DEC_D, SAI_RX_WS_STATE,
    SAI_RX_WS_INTERNAL, SAI_RX_WS_LEVEL, SAI_RX_WS_DELAYED, SAI_RX_WS_DELAY_STATE,
    SAI_RX_WS_SAMPLE, SAI_RX_RESYNC_WAIT, WSR, SCKR, false};
constexpr section_words TX = {
    SAI_TCS, SAI_TX_RUNNING, SAI_TX_EVENT, SAI_TX_PREV_EVENT, SAI_TX_CLOCK_LOW,
    SAI_TX_PREV_CLOCK_LOW, SAI_TX_CLOCK_HIGH, SAI_TX_PREV_CLOCK_HIGH, SAI_TX_PHASE, SAI_TX_HOLD,
    SAI_TX_COUNT, SAI_TX_LOGIC_OUT, SAI_TX_LOGIC_IN, SAI_TX_LOGIC_TERMS, SAI_TX_LOGIC_EXTRA,
    SAI_TX_DEC_A, SAI_TX_DEC_B, SAI_TX_DEC_C, SAI_TX_DEC_D, SAI_TX_WS_STATE,
    SAI_TX_WS_INTERNAL, SAI_TX_WS_LEVEL, SAI_TX_WS_DELAYED, SAI_TX_WS_DELAY_STATE,
    SAI_TX_WS_SAMPLE, SAI_TX_RESYNC_WAIT, WST, SCKT, true};

// Sequencer events.
enum : uint32_t { EV_LATCH = 1, EV_IDLE = 2, EV_LOGIC = 4, EV_STEP = 8 };

struct sai {
  sim_device& d;
  sim_group& g;
  uint32_t* r;
  periph_pins pins;
  uint32_t pin[9];

  sai(sim_device& dev, sim_group& grp)
      : d(dev), g(grp), r(grp.regs), pins(dev, periph_pin_group(dev, grp)) {
    uint32_t first = periph_first_pin(dev, grp);
    for (int i = 0; i < 9; i++) pin[i] = first << i;
  }

  void changed(int row) { sim_note_change(d, g, row); }
  void set_group_flags(uint32_t v) { d.st->group_marks_[sim_index(d, g)].attr = v; }
  bool newly(const section_words& s, uint32_t e) const {
    return r[s.event] == e && r[s.prev_event] != e;
  }
  bool falling(const section_words& s) const { return !r[s.clock_high] && r[s.prev_clock_high]; }
  bool rising(const section_words& s) const { return r[s.clock_high] && !r[s.prev_clock_high]; }

  void write_reg(int row, uint32_t value);
  void read_reg(int row, uint32_t* value, int flag);
  void hard_reset();
  void clock();

  void logic(const section_words& s) {
    // DWT / DWE as copied at the start of the clock.
    uint32_t v = (logic_input(r[s.count], r[s.ctl]) & 0xff) |
                 (r[s.tx ? SAI_TX_DWE : SAI_RX_DWT] ? 0x100 : 0);
    r[s.logic_in] = v;
    r[s.logic_terms] = logic_terms(s.tx, v);
    r[s.logic_extra] = logic_extra(s.tx, v);
    r[s.logic_out] = logic_next(r[s.logic_terms], r[s.logic_extra]);
  }
  void latch(const section_words& s) {
    r[s.count] = r[s.logic_out];
    uint32_t dec = logic_decodes(s.tx, r[s.logic_terms], r[s.logic_extra]);
    r[s.dec_a] = dec & 1;
    r[s.dec_b] = (dec >> 1) & 1;
    r[s.dec_c] = (dec >> 2) & 1;
    r[s.dec_d] = (dec >> 3) & 1;
    if (s.tx) {
      r[SAI_TX_DEC_E] = (dec >> 4) & 1;
      r[SAI_TX_DEC_F] = (dec >> 5) & 1;
      r[SAI_TX_DEC_G] = (dec >> 6) & 1;
    }
  }

  // The section's clock level (steps 3 and 15 with 4): 1 or 0.
  void clock_in(const section_words& s, bool off, bool enabled) {
    uint32_t ctl = r[s.ctl];
    bool master = (ctl & SAI_MST) != 0, ckp = (ctl & SAI_CKP) != 0;
    uint32_t c = !enabled ? 0 : master ? r[SAI_BIT_CLOCK] : ((pins.in(pin[s.sck_pin]) ? 1 : 0) ^ ckp);
    if (master && !off) pins.drive_level(pin[s.sck_pin], (c != 0) != ckp);
    else pins.release(pin[s.sck_pin]);
    if (off) r[s.running] = 0;
    else if (c) r[s.running] = 1;
    if (!r[s.running]) {
      r[s.clock_low] = r[s.prev_clock_low] = r[s.phase] = 0;
      r[s.prev_clock_high] = r[s.clock_high] = 1;
      r[s.prev_event] = r[s.event] = EV_IDLE;
    } else {
      r[s.clock_low] = !c;
      r[s.clock_high] = c;
    }
  }

  // The four-phase sequencer (steps 5 and 16).
  void sequencer(const section_words& s) {
    if (r[s.clock_low] == r[s.prev_clock_low]) return;
    switch (r[s.phase]) {
      case 0:
        r[s.phase] = 1;
        r[s.event] = EV_LOGIC;
        logic(s);
        break;
      case 1:
        if (!r[s.hold]) {
          r[s.phase] = 2;
          r[s.event] = EV_STEP;
        } else {
          r[s.phase] = 0;  // held: the step is dropped
          r[s.event] = EV_IDLE;
        }
        break;
      case 2:
        r[s.phase] = 3;
        r[s.event] = EV_LATCH;
        latch(s);
        break;
      default:
        r[s.phase] = 0;
        r[s.event] = EV_IDLE;
        break;
    }
  }

  // Word select generator, the ws pin, the alignment delay and the hold
  // (steps 9 to 12 and 22).
  void word_select(const section_words& s, bool off) {
    uint32_t ctl = r[s.ctl];
    bool master = (ctl & SAI_MST) != 0, rel = (ctl & SAI_REL) != 0;
    uint32_t lrs = (ctl & SAI_LRS) ? 1 : 0;
    uint32_t& ws = r[s.ws_internal];
    uint32_t& st = r[s.ws_state];
    if (st == 0) {
      if (r[s.dec_b]) ws = lrs ^ 1;
      if (r[s.dec_c]) {
        if (!master || rel) {
          ws ^= 1;
          st = 2;
        } else {
          st = 1;
        }
      }
    }
    if (st == 1 && newly(s, EV_LOGIC)) {
      ws ^= 1;
      st = 2;
    }
    if (st == 2 && newly(s, EV_LOGIC)) st = 3;
    if (st == 3 && newly(s, EV_LATCH)) st = 0;

    uint32_t ws_pin = pin[s.ws_pin];
    if (!off) {
      if (!master) {
        pins.release(ws_pin);
        r[s.ws_level] = pins.in(ws_pin) ? 1 : 0;
      } else {
        pins.drive_level(ws_pin, ws != 0);
        r[s.ws_level] = ws;
      }
    } else {
      pins.release(ws_pin);
      pins.level(ws_pin, !lrs);
      if (!master) r[s.ws_delayed] = r[s.ws_sample] = r[s.ws_level] = pins.in(ws_pin) ? 1 : 0;
    }

    uint32_t& ds = r[s.ws_delay_state];
    if (ds == 0) {
      if (!rel && falling(s)) {
        r[s.ws_sample] = r[s.ws_level];
        ds = 1;
      } else if (rel && newly(s, EV_LOGIC)) {
        r[s.ws_sample] = r[s.ws_level];
        ds = 3;
      }
    }
    if ((ds == 1 && newly(s, EV_IDLE)) || (ds == 3 && rising(s))) {
      r[s.ws_delayed] = r[s.ws_sample];
      ds = 0;
    }

    uint32_t level = r[s.ws_level];
    if (newly(s, EV_LATCH) && r[s.dec_d] &&
        (ws == level || r[s.ws_delayed] == level))
      r[s.hold] = 1;  // the word ends before its word select changed: wait
    if (!r[s.resync_wait] && r[s.dec_d] && ws != level && r[s.ws_delayed] != level) {
      if (!rel) r[s.hold] = 0;
      else r[s.resync_wait] = 1;
    }
    if (r[s.resync_wait] && newly(s, EV_IDLE)) r[s.hold] = r[s.resync_wait] = 0;
    if (off) {
      r[s.hold] = r[s.phase] = ds = st = r[s.resync_wait] = r[s.count] = 0;
    }
  }

  void keep_previous(const section_words& s, int prev_dec_a, int dec_a, int prev_transfer,
                     int transfer) {
    r[prev_dec_a] = r[dec_a];
    r[prev_transfer] = r[transfer];
    r[s.prev_event] = r[s.event];
    r[s.prev_clock_low] = r[s.clock_low];
    r[s.prev_clock_high] = r[s.clock_high];
  }

  void receive();
  void transmit();
};

void sai::receive() {
  const section_words& s = RX;
  uint32_t rcs = r[SAI_RCS];
  bool enabled = (rcs & (SAI_EN0 | SAI_EN1)) != 0;
  bool off = !enabled || d.sig[SIG_STOP] != 0 || d.sig[SIG_RESET] == 1;
  r[SAI_RX_DWT] = (rcs & SAI_DWT) ? 1 : 0;
  r[SAI_RX_OFF] = off;
  if (off) {
    r[SAI_RX_LOGIC_OUT] = r[SAI_RX_DEC_D] = r[SAI_RX_DEC_C] = r[SAI_RX_DEC_A] = 0;
    r[SAI_RX_PAIR_LOADED] = 0;
    r[SAI_RX_DEC_B] = 1;
    if (r[SAI_RCS] & (SAI_RDF | SAI_LDF)) {
      r[SAI_RCS] &= ~(SAI_RDF | SAI_LDF);
      changed(SAI_RCS);
    }
  }
  clock_in(s, off, enabled);
  sequencer(s);
  // Shift on a rising clock edge; 16-bit words enter at bit 8.
  if (rising(s)) {
    bool wl0 = ((rcs >> 4) & 3) == 0;
    for (int i = 0; i < 2; i++) {
      uint32_t& sh = r[SAI_RX_SHIFT0 + i];
      uint32_t bit = pins.in(pin[SDI0 + i]) ? 1 : 0;
      if (!(rcs & SAI_DIR)) {
        sh = (sh << 1) | (bit << (wl0 ? 8 : 0));
      } else {
        sh = (sh >> 1) | (bit << 23);
        if (wl0) sh &= ~0xffu;
      }
    }
  }
  // Transfer sequence: a transfer lasts one clock.
  uint32_t& ts = r[SAI_RX_TRANSFER_STATE];
  if (!off) {
    if (ts == 3) {
      ts = 0;
      r[SAI_RX_TRANSFER] = 0;
    }
    if (ts == 0 && r[SAI_RX_DEC_A] && !r[SAI_RX_PREV_DEC_A]) ts = 1;
    if (ts == 1 && newly(s, EV_LOGIC)) {
      r[SAI_RX_TRANSFER] = 1;
      ts = 3;
    }
  } else {
    ts = r[SAI_RX_TRANSFER] = r[SAI_RX_PREV_DEC_A] = r[SAI_RX_RIGHT_NEXT] = 0;
  }
  if (r[SAI_RX_TRANSFER] && !r[SAI_RX_PREV_TRANSFER]) {
    uint32_t flag = r[SAI_RX_RIGHT_NEXT] ? SAI_RDF : SAI_LDF;
    bool was_clear = !(r[SAI_RCS] & flag);
    r[SAI_RCS] |= flag;
    dsp_value v;
    if (d.st->input_streams && stream_read_periph(d, sim_index(d, g), &v))
      sai_load_input_pair(d, g, v);
    if (r[SAI_RX_PAIR_LOADED]) {
      r[SAI_RX_SHIFT0] = r[SAI_RX_PAIR0];
      r[SAI_RX_SHIFT1] = r[SAI_RX_PAIR1];
    }
    changed(SAI_RCS);
    r[SAI_RX0] = r[SAI_RX_SHIFT0] & WORD24_MASK;
    changed(SAI_RX0);
    r[SAI_RX1] = r[SAI_RX_SHIFT1] & WORD24_MASK;
    changed(SAI_RX1);
    r[SAI_RX_RIGHT_NEXT] ^= 1;
    if (was_clear) {
      r[SAI_RX0_UNREAD] = (rcs & SAI_EN0) ? 1 : 0;
      r[SAI_RX1_UNREAD] = (rcs & SAI_EN1) ? 1 : 0;
    }
    if ((r[SAI_RCS] & (SAI_RDF | SAI_LDF)) == (SAI_RDF | SAI_LDF)) r[SAI_RX_OVERRUN] = 1;
  }
  word_select(s, off);
  keep_previous(s, SAI_RX_PREV_DEC_A, SAI_RX_DEC_A, SAI_RX_PREV_TRANSFER, SAI_RX_TRANSFER);
}

void sai::transmit() {
  const section_words& s = TX;
  uint32_t tcs = r[SAI_TCS];
  uint32_t en = tcs & 7;
  bool off = !en || d.sig[SIG_STOP] != 0 || d.sig[SIG_RESET] == 1;
  r[SAI_TX_OFF] = off;
  if (off) {
    for (int i : {SAI_TX_DEC_E, SAI_TX_DEC_F, SAI_TX_DEC_G, SAI_TX_DEC_A, SAI_TX_DEC_D,
                  SAI_TX_DEC_C, SAI_TX_COUNT, SAI_TX_LOGIC_OUT, SAI_TX_LOGIC_IN,
                  SAI_TX_LOGIC_TERMS, SAI_TX_LOGIC_EXTRA})
      r[i] = 0;
    r[SAI_TX_DEC_B] = 1;
    if (r[SAI_TCS] & (SAI_RDF | SAI_LDF)) {
      r[SAI_TCS] &= ~(SAI_RDF | SAI_LDF);
      changed(SAI_TCS);
    }
  }
  clock_in(s, off, en != 0);
  r[SAI_TX_DWE] = (tcs & SAI_DWT) ? 1 : 0;
  sequencer(s);
  uint32_t& ts = r[SAI_TX_TRANSFER_STATE];
  if (!off) {
    if (ts == 2) {
      ts = 0;
      r[SAI_TX_TRANSFER] = 0;
    }
    if (ts == 0 && r[SAI_TX_DEC_A] && !r[SAI_TX_PREV_DEC_A]) ts = 1;
    if (ts == 1 && newly(s, EV_IDLE)) {
      r[SAI_TX_TRANSFER] = 1;
      ts = 2;
    }
  }
  bool transfer = r[SAI_TX_TRANSFER] && !r[SAI_TX_PREV_TRANSFER];
  if (transfer) {
    if (d.st->output_streams || d.st->output_streams_timed) {
      // The three words travel in one value, with the control word that
      // says how to print them.
      dsp_value v{};
      v.lo = r[SAI_TX0];
      v.mid = r[SAI_TX1];
      v.hi = r[SAI_TX2];
      v.addr = tcs;
      v.flags = DV_W3 | DV_INT;
      stream_output_periph(d, sim_index(d, g), &v, -1);
    }
    for (int i = 0; i < 3; i++) r[SAI_TX_SHIFT0 + i] = r[SAI_TX0 + i];
  }
  uint32_t twl = (tcs >> 4) & 3;
  if (falling(s)) {
    uint32_t bit = !(tcs & SAI_DIR) ? 1u << 23 : twl != 0 ? 1u : 1u << 8;
    for (int i = 0; i < 3; i++) r[SAI_TX_BIT0 + i] = (r[SAI_TX_SHIFT0 + i] & bit) ? 1 : 0;
  }
  if (rising(s) && r[SAI_TX_SHIFT_ENABLE]) {
    for (int i = 0; i < 3; i++) {
      uint32_t& sh = r[SAI_TX_SHIFT0 + i];
      if (!(tcs & SAI_DIR)) sh = ((sh << 1) & ~1u) | (sh & 1);  // the last bit is held
      else sh = (sh >> 1) | (sh & (1u << 23));                  // the sign is held
    }
  }
  if (off) r[SAI_TX_RIGHT_NEXT] = 1;
  if (transfer) {
    r[SAI_TX_UNDERRUN] = (r[SAI_TCS] & (SAI_RDF | SAI_LDF)) == (SAI_RDF | SAI_LDF);
    r[SAI_TX_UNWRITTEN] = en;
    r[SAI_TCS] |= r[SAI_TX_RIGHT_NEXT] ? SAI_RDF : SAI_LDF;
    changed(SAI_TCS);
    r[SAI_TX_RIGHT_NEXT] ^= 1;
  }
  word_select(s, off);
  if (off) r[SAI_TX_SHIFT_ENABLE] = r[SAI_TX_SHIFT_STATE] = r[SAI_TX_OUTPUT_STATE] = 0;
  // Shift enable: decode g starts the shifters a step after the word end,
  // decode f stops them.
  uint32_t& ss = r[SAI_TX_SHIFT_STATE];
  bool hold = r[SAI_TX_HOLD] != 0;
  if (ss == 0 && newly(s, EV_LATCH)) {
    if (r[SAI_TX_DEC_F]) r[SAI_TX_SHIFT_ENABLE] = 0;
    if (r[SAI_TX_DEC_G]) ss = 1;
  }
  if (ss == 1 && newly(s, EV_LOGIC)) {
    if (!hold) {
      if (!off) r[SAI_TX_SHIFT_ENABLE] = 1;
      ss = 0;
    } else {
      ss = 2;
    }
  }
  if (ss == 2 && !hold) {
    if (r[SAI_TX_EVENT] == EV_LOGIC) {
      r[SAI_TX_SHIFT_ENABLE] = 1;
      ss = 0;
    } else {
      ss = 3;
    }
  }
  if (ss == 3 && r[SAI_TX_EVENT] == EV_LOGIC) {
    r[SAI_TX_SHIFT_ENABLE] = 1;
    ss = 0;
  }
  // Data pins: always driven; an active output shows its data bit.
  for (int i = 0; i < 3; i++) {
    if (off || !(en & (1u << i))) r[SAI_SDO0_ACTIVE + i] = 0;
    bool low = r[SAI_SDO0_ACTIVE + i] && !r[SAI_TX_BIT0 + i];
    pins.drive_level(pin[SDO0 + i], !low);
  }
  // Output enable: decode e switches the enabled outputs on.
  uint32_t& os = r[SAI_TX_OUTPUT_STATE];
  auto activate = [&] {
    for (int i = 0; i < 3; i++)
      if (en & (1u << i)) r[SAI_SDO0_ACTIVE + i] = 1;
  };
  if (os == 0 && !off && r[SAI_TX_DEC_E] && !r[SAI_TX_PREV_DEC_E] && en) os = 1;
  if (os == 1 && newly(s, EV_LOGIC)) {
    if (!hold) {
      activate();
      os = 0;
    } else {
      r[SAI_SDO0_ACTIVE] = r[SAI_SDO1_ACTIVE] = r[SAI_SDO2_ACTIVE] = 0;
      os = 3;
    }
  }
  if (os == 3 && !hold) {
    if (r[SAI_TX_EVENT] == EV_LOGIC) {
      activate();
      os = 0;
    } else {
      os = 4;
    }
  }
  if (os == 4 && r[SAI_TX_EVENT] == EV_LOGIC) {
    activate();
    os = 0;
  }
  r[SAI_TX_PREV_DEC_E] = r[SAI_TX_DEC_E];
  keep_previous(s, SAI_TX_PREV_DEC_A, SAI_TX_DEC_A, SAI_TX_PREV_TRANSFER, SAI_TX_TRANSFER);
}

void sai::clock() {
  uint32_t rcs0 = r[SAI_RCS], tcs0 = r[SAI_TCS];
  if (!(rcs0 & SAI_MST) && !(tcs0 & SAI_MST)) {
    r[SAI_BIT_CLOCK] = r[SAI_PRESCALE_COUNT] = 0;
  } else {
    if (r[SAI_PRESCALE_COUNT]) r[SAI_PRESCALE_COUNT]--;
    if (r[SAI_PRESCALE_COUNT] == 0) {
      uint32_t brc = r[SAI_BRC];
      r[SAI_PRESCALE_COUNT] = ((brc & 0xff) + 1) * ((brc & 0x100) ? 1 : 8);
      r[SAI_BIT_CLOCK] ^= 1;
    }
  }
  receive();
  transmit();
  auto requests = [&](uint32_t ctl0, uint32_t now, int exc, int left, int right) {
    bool ie = (ctl0 & SAI_XIE) != 0, rf = (now & SAI_RDF) != 0, lf = (now & SAI_LDF) != 0;
    r[exc] = ie && rf && lf;
    r[left] = ie && lf && !rf;
    r[right] = ie && rf && !lf;
  };
  requests(rcs0, r[SAI_RCS], SAI_RX_EXC_PENDING, SAI_RX_LEFT_PENDING, SAI_RX_RIGHT_PENDING);
  requests(tcs0, r[SAI_TCS], SAI_TX_EXC_PENDING, SAI_TX_LEFT_PENDING, SAI_TX_RIGHT_PENDING);
}

void sai::write_reg(int row, uint32_t value) {
  uint32_t mask = g.desc->rows[row].mask;
  if (row == SAI_RCS) {
    if (!(value & (SAI_EN0 | SAI_EN1))) {
      set_group_flags(GRPF_PERIPH);
      r[SAI_RCS] &= ~(SAI_RDF | SAI_LDF);
      r[SAI_RX_OVERRUN] = 0;
    } else {
      set_group_flags(GRPF_PERIPH | GRPF_ACTIVE);
    }
    if (!(value & SAI_EN0)) r[SAI_RX0_UNREAD] = 0;
    if (!(value & SAI_EN1)) r[SAI_RX1_UNREAD] = 0;
    value = (value & ~0xc000u) | (r[SAI_RCS] & 0xc000u);
  } else if (row == SAI_TCS) {
    value = (value & ~0xc000u) | (r[SAI_TCS] & 0xc000u);
  } else if (row >= SAI_TX0 && row <= SAI_TX2 && !r[SAI_TX_UNDERRUN]) {
    r[SAI_TX_UNWRITTEN] &= ~(1u << (row - SAI_TX0));
    r[SAI_TX_UNWRITTEN] &= r[SAI_TCS] & 7;
    if (r[SAI_TX_UNWRITTEN] == 0 && (r[SAI_TCS] & (SAI_RDF | SAI_LDF))) {
      r[SAI_TCS] &= ~(SAI_RDF | SAI_LDF);
      changed(SAI_TCS);
    }
  }
  r[row] = value & mask;
  g.attr[row] |= ATTR_CHANGE;
  if (g.attr[row] & ATTR_OUT) stream_output_reg(d, sim_index(d, g), row);
}

void sai::read_reg(int row, uint32_t* value, int flag) {
  *value = r[row];
  if (!flag) return;
  if (row == SAI_RCS) {
    r[SAI_RX_OVERRUN] = 0;
  } else if (row == SAI_TCS) {
    r[SAI_TX_UNDERRUN] = 0;
  } else if ((row == SAI_RX0 || row == SAI_RX1) && !r[SAI_RX_OVERRUN]) {
    r[row == SAI_RX0 ? SAI_RX0_UNREAD : SAI_RX1_UNREAD] = 0;
    if (!r[row == SAI_RX0 ? SAI_RX1_UNREAD : SAI_RX0_UNREAD]) {
      r[SAI_RCS] &= ~(SAI_RDF | SAI_LDF);
      changed(SAI_RCS);
    }
  }
}

void sai::hard_reset() {
  r[SAI_TCS] = r[SAI_RCS] = r[SAI_BRC] = 0;
  changed(SAI_TCS);
  changed(SAI_RCS);
  changed(SAI_BRC);
  for (int i = SAI_RX_EXC_PENDING; i <= SAI_TX_RIGHT_PENDING; i++) r[i] = 0;
  r[SAI_PRESCALE_COUNT] = r[SAI_BIT_CLOCK] = 0;
  set_group_flags(GRPF_PERIPH);
}

// ---- the slots ----

int sai_set_reg(sim_device& d, sim_group& g, int row, uint32_t* value) {
  sim_step_wake(d, g);
  if (row < 0 || !value) return 0;
  if (row < sim_rows(g) && (g.desc->rows[row].format & VF_WRITE)) sai(d, g).write_reg(row, *value);
  else if (row < SAI_WORDS) {
    g.regs[row] = *value;
    g.regs[SAI_RX_OFF] = g.regs[SAI_TX_OFF] = 0;  // the next clock runs in full
  }
  sim_note_change(d, g, row);
  return 1;
}

int sai_bus_write(sim_device& d, sim_group& g, uint32_t address, uint32_t value, int) {
  uint32_t off = address - d.type->groups[sim_index(d, g)].reg_base;
  if (off < 8 || address == 0xffff) sim_step_wake(d, g);
  if (off < 8) sai(d, g).write_reg(int(off), value);
  else if (address == 0xffff) g.regs[SAI_IPR] = value & 0xc00;
  return 0;
}

void sai_bus_read(sim_device& d, sim_group& g, uint32_t address, uint32_t* value, int flag) {
  uint32_t off = address - d.type->groups[sim_index(d, g)].reg_base;
  if (off < 8) {
    sim_step_wake(d, g);
    sai(d, g).read_reg(int(off), value, flag);
  }
}

// Whether the transmitter off, with no master clock, stays as it is: the
// last clock ran it off (which leaves every word of it at its value for
// off), and what such a clock reads (its word-select polarity and input,
// its word-timing bit) is as it was then.
bool sai_tx_idle(const uint32_t* r, const uint32_t* p, uint32_t first) {
  uint32_t tcs = r[SAI_TCS];
  if ((tcs & (SAI_MST | SAI_EN0 | SAI_EN1 | SAI_T2EN)) || !r[SAI_TX_OFF]) return false;
  uint32_t wst = first << WST, tlrs = (tcs & SAI_LRS) ? 1 : 0;
  return r[SAI_TX_WS_LEVEL] == ((p[0] & wst) ? 1u : 0u) && r[SAI_TX_WS_INTERNAL] == (tlrs ^ 1) &&
         ((p[2] & wst) != 0) == !tlrs && r[SAI_TX_DWE] == ((tcs & SAI_DWT) ? 1u : 0u);
}

// Whether a clock of a receiver switched on as a slave, whose bit clock has
// not started (its clock pin at the level that starts none), changes
// nothing: the sequencer at rest with no edge to take, no transfer under
// way or starting, the word select's generator, delay and hold with nothing
// to do until an event, its pins released and its level taken. Only a
// level on the clock pin, a write of its registers, a reset or an
// acknowledge moves it on.
bool sai_rx_waiting(const sim_device& d, const uint32_t* r, const uint32_t* p, uint32_t first) {
  uint32_t rcs = r[SAI_RCS];
  if (!(rcs & (SAI_EN0 | SAI_EN1)) || (rcs & SAI_MST) || d.sig[SIG_STOP] != 0 ||
      d.sig[SIG_RESET] == 1)
    return false;
  uint32_t sck = first << SCKR, wsr = first << WSR;
  if (((p[0] & sck) != 0) != ((rcs & SAI_CKP) != 0) || (p[3] & (sck | wsr))) return false;
  if (r[SAI_RX_OFF] || r[SAI_RX_RUNNING] || r[SAI_RX_CLOCK_LOW] || r[SAI_RX_PREV_CLOCK_LOW] ||
      r[SAI_RX_PHASE] || r[SAI_RX_CLOCK_HIGH] != 1 || r[SAI_RX_PREV_CLOCK_HIGH] != 1 ||
      r[SAI_RX_EVENT] != EV_IDLE || r[SAI_RX_PREV_EVENT] != EV_IDLE)
    return false;
  if (r[SAI_RX_TRANSFER_STATE] > 1 || r[SAI_RX_TRANSFER] || r[SAI_RX_PREV_TRANSFER] ||
      r[SAI_RX_DEC_A] != r[SAI_RX_PREV_DEC_A])
    return false;
  uint32_t lrs = (rcs & SAI_LRS) ? 1 : 0, ws = r[SAI_RX_WS_INTERNAL], level = r[SAI_RX_WS_LEVEL];
  if (r[SAI_RX_WS_STATE] == 0 && (r[SAI_RX_DEC_C] || (r[SAI_RX_DEC_B] && ws != (lrs ^ 1))))
    return false;
  if (level != ((p[0] & wsr) ? 1u : 0u) || r[SAI_RX_DWT] != ((rcs & SAI_DWT) ? 1u : 0u))
    return false;
  if (!r[SAI_RX_RESYNC_WAIT] && r[SAI_RX_DEC_D] && ws != level && r[SAI_RX_WS_DELAYED] != level &&
      ((rcs & SAI_REL) || r[SAI_RX_HOLD]))
    return false;
  bool ie = (rcs & SAI_XIE) != 0, rf = (rcs & SAI_RDF) != 0, lf = (rcs & SAI_LDF) != 0;
  return r[SAI_RX_EXC_PENDING] == (ie && rf && lf ? 1u : 0u) &&
         r[SAI_RX_LEFT_PENDING] == (ie && lf && !rf ? 1u : 0u) &&
         r[SAI_RX_RIGHT_PENDING] == (ie && rf && !lf ? 1u : 0u);
}

// Whether a clock of the interface, no master clock and the transmitter
// off, would change nothing: the receiver off as the transmitter (the last
// clock ran it off, its inputs as they were then) or waiting for its first
// bit clock.
bool sai_idle(const sim_device& d, const sim_group& g) {
  const uint32_t* r = g.regs;
  uint32_t rcs = r[SAI_RCS];
  if ((rcs & SAI_MST) || r[SAI_PRESCALE_COUNT] || r[SAI_BIT_CLOCK]) return false;
  const reg_group& grp = d.type->groups[sim_index(d, g)];
  const uint32_t* p = d.pins + grp.port_index * PIN_STATE_WORDS;
  uint32_t first = grp.port_mask & (~grp.port_mask + 1);
  if (!sai_tx_idle(r, p, first)) return false;
  if (rcs & (SAI_EN0 | SAI_EN1)) {
    return !(r[SAI_TCS] & (SAI_RDF | SAI_LDF)) && !r[SAI_TX_EXC_PENDING] &&
           !r[SAI_TX_LEFT_PENDING] && !r[SAI_TX_RIGHT_PENDING] && sai_rx_waiting(d, r, p, first);
  }
  if (!r[SAI_RX_OFF]) return false;
  uint32_t wsr = first << WSR, rlrs = (rcs & SAI_LRS) ? 1 : 0;
  return r[SAI_RX_WS_LEVEL] == ((p[0] & wsr) ? 1u : 0u) && r[SAI_RX_WS_INTERNAL] == (rlrs ^ 1) &&
         ((p[2] & wsr) != 0) == !rlrs && r[SAI_RX_DWT] == ((rcs & SAI_DWT) ? 1u : 0u);
}

void sai_step(sim_device& d, sim_group& g) {
  if (d.sig[SIG_STOP] != 0 || d.sig[SIG_RESET] == 1) return;
  // An idle interface sleeps until something reaches it: its registers, a
  // reset, an acknowledge, a write of its port's pins.
  if (sai_skip_idle && sai_idle(d, g)) {
    sim_step_sleep(d, g, d.type->groups[sim_index(d, g)].port_index);
    return;
  }
  sai(d, g).clock();
}

void sai_reset(sim_device& d, sim_group& g, int kind, int) {
  sim_step_wake(d, g);
  if (kind != RESET_STOP) sai(d, g).hard_reset();
}

// The six sources in their order, with their vector offsets; receive
// sources move up by $30 with RXIL, transmit sources with TXIL, on the
// models that have the interrupt-location bits.
struct source {
  int word, offset;
  bool rx;
};
constexpr source sources[6] = {{SAI_RX_EXC_PENDING, 10, true},  {SAI_RX_RIGHT_PENDING, 8, true},
                               {SAI_RX_LEFT_PENDING, 6, true},  {SAI_TX_EXC_PENDING, 4, false},
                               {SAI_TX_RIGHT_PENDING, 2, false}, {SAI_TX_LEFT_PENDING, 0, false}};

int vector_of(const sim_device& d, const sim_group& g, const source& s) {
  int v = int(d.type->groups[sim_index(d, g)].vector_base) + s.offset;
  if (d.model & 0x3610) {
    uint32_t ctl = g.regs[s.rx ? SAI_RCS : SAI_TCS];
    if (ctl & SAI_XIL) v += 0x30;
  }
  return v;
}

int sai_pending_vector(sim_device& d, sim_group& g) {
  if (!g.regs[SAI_IPR]) return -1;
  for (const source& s : sources)
    if (g.regs[s.word]) return vector_of(d, g, s);
  return -1;
}

void sai_ack_vector(sim_device& d, sim_group& g, int vector) {
  sim_step_wake(d, g);
  for (const source& s : sources)
    if (vector_of(d, g, s) == vector) {
      g.regs[s.word] = 0;
      return;
    }
  g.regs[SAI_RX_EXC_PENDING] = 0;
}

}  // namespace

const sim_group_ops sai_ops = {per_get_reg, sai_set_reg, sai_bus_read,       sai_bus_write,
                               sai_step,    sai_reset,   sai_pending_vector, sai_ack_vector};

// ---- data files ----

const char* const sai_io_help[] = {
    "I/O file format for sai peripheral",
    "",
    "An input value is a pair rx0:rx1, one per receive transfer: the first value",
    "goes to rx0, the second to rx1; a single value goes to both. Each is one",
    "24-bit word; with 16-bit words it moves up to bits 23-8.",
    "  aa:dd        rx0 = $aa and rx1 = $dd (24-bit words)",
    "An output value is tx0:tx1:tx2, the three words of a transmit transfer as",
    "the word length gives them, in the file's radix.",
    nullptr};

static_assert(std::is_same_v<decltype(&sai_io_parse), sim_io_parse_fn>);
static_assert(std::is_same_v<decltype(&sai_io_print), sim_io_print_fn>);

int sai_io_parse(sim_device&, int, const char* text, int radix, dsp_value* out) {
  // One 24-bit word per value.
  constexpr uint32_t format = VF_W24 | 1;
  std::string t(text ? text : "");
  size_t colon = t.find(':');
  std::string first = colon == std::string::npos ? t : t.substr(0, colon);
  std::string second = colon == std::string::npos ? t : t.substr(colon + 1);
  dsp_value a{}, b{};
  if (!iof_parse_value(first.c_str(), radix, format, &a) ||
      !iof_parse_value(second.c_str(), radix, format, &b))
    return 0;
  *out = a;
  out->mid = b.lo;
  out->flags |= DV_KEYWORD;
  return 1;
}

void sai_load_input_pair(sim_device&, sim_group& g, const dsp_value& v) {
  uint32_t* r = g.regs;
  bool wl16 = ((r[SAI_RCS] >> 4) & 3) == 0;
  r[SAI_RX_PAIR0] = (v.lo & WORD24_MASK) << (wl16 ? 8 : 0);
  r[SAI_RX_PAIR1] = (v.mid & WORD24_MASK) << (wl16 ? 8 : 0);
  r[SAI_RX_PAIR_LOADED] = 1;
}

int sai_io_print(const dsp_value* v, int radix, char* out, size_t size) {
  if (!v || !out || size == 0) return 0;
  const uint32_t words[3] = {v->lo, v->mid, v->hi};
  uint32_t tcs = v->addr;
  int32_t w[3];
  uint32_t twl = (tcs >> 4) & 3;
  bool wide = twl == 2;
  for (int i = 0; i < 3; i++) {
    uint32_t x = words[i] & WORD24_MASK;
    if (twl == 0) {
      x >>= 8;
    } else if (wide) {
      bool dir = (tcs & SAI_DIR) != 0, dwe = (tcs & SAI_DWT) != 0;
      if (dir == dwe) x = (x << 8) | ((x & 1) ? 0xff : 0);
      else x = (x & 0x800000) ? x | 0xff000000u : x;
    }
    w[i] = int32_t(x);
  }
  // The stream's radix codes: a decimal file gets signed words and a fraction
  // file fractions; binary, which has no three-word form, prints as decimal.
  switch (radix) {
    case 0:
    case 1:
      snprintf(out, size, "%ld:%ld:%ld", long(w[0]), long(w[1]), long(w[2]));
      return 1;
    case 2: {
      // Fractions of the word: 24 bits, or all 32 of a wide word.
      double f[3];
      for (int i = 0; i < 3; i++)
        f[i] = wide ? double(w[i]) / 2147483648.0
                    : double(int32_t(uint32_t(w[i]) << 8) >> 8) / 8388608.0;
      snprintf(out, size, "%f:%f:%f", f[0], f[1], f[2]);
      return 1;
    }
    case 3:
      snprintf(out, size, "%lx:%lx:%lx", (unsigned long)uint32_t(w[0]),
               (unsigned long)uint32_t(w[1]), (unsigned long)uint32_t(w[2]));
      return 1;
    case 4:
      snprintf(out, size, "%lu:%lu:%lu", (unsigned long)uint32_t(w[0]),
               (unsigned long)uint32_t(w[1]), (unsigned long)uint32_t(w[2]));
      return 1;
    default:
      out[0] = 0;
      return 0;
  }
}

}  // namespace DSP_NS
