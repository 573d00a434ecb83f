// The serial communication interface: a UART with a synchronous shift
// mode. A divider chain makes the bit timing (16 odd phases per
// asynchronous bit, two per synchronous bit), the transmitter sends frames
// built one word per bit, the receiver samples rxd in mid-bit and decodes
// the frame it shifted in, or a character its input streams give.
#include "sim/periph/periph_sci.h"

#include <type_traits>

#include "core/io_file.h"
#include "sim/periph/periph_serial.h"

namespace DSP_NS {

namespace {

// Models the serial port clock by clock on one array of words, g.regs, which holds registers,
// counters, the frame being sent and the interrupt requests. Bus and user writes of its registers
// go through write_reg, which also adjusts status and requests. Each running step calls sci_clock,
// which advances the divider chain, then the transmitter, the clock output and the receiver, in
// that order. tx_start picks and builds the next frame; rx_frame_end delivers a character once
// enough bits are sampled. When nothing but the divider counts would change, the model naps and
// sci_catch_up later computes them.
enum : uint32_t {
  SCCR_TCM = 1u << 15, SCCR_RCM = 1u << 14, SCCR_SCP = 1u << 13, SCCR_COD = 1u << 12,
  SCR_SCKP = 1u << 15, SCR_STIR = 1u << 14, SCR_TMIE = 1u << 13, SCR_TIE = 1u << 12,
  SCR_RIE = 1u << 11, SCR_ILIE = 1u << 10, SCR_TE = 1u << 9, SCR_RE = 1u << 8,
  SCR_RWU = 1u << 6, SCR_WAKE = 1u << 5, SCR_SBK = 1u << 4, SCR_SHFD = 1u << 3,
  SSR_R8 = 1u << 7, SSR_FE = 1u << 6, SSR_PE = 1u << 5, SSR_OR = 1u << 4, SSR_IDLE = 1u << 3,
  SSR_RDRF = 1u << 2, SSR_TDRE = 1u << 1, SSR_TRNE = 1u << 0,
};
constexpr uint32_t FLAGS_AT_RESET = GRPF_PERIPH_TIMED;
constexpr uint32_t TIMED_VALUE_FORMAT = 0x40000001;  // one 8-bit word
// Frame lengths by word select: of a character, and of an idle or break frame.
constexpr uint32_t frame_bits[8] = {8, 1, 10, 1, 11, 11, 11, 1};
constexpr uint32_t filler_bits[8] = {8, 0, 10, 0, 11, 11, 11, 0};
// Ninth-bit kinds of a transmitted frame.
enum : uint32_t { NINTH_0 = 0, NINTH_1 = 1, NINTH_EVEN = 2, NINTH_ODD = 3, NINTH_NONE = 4 };
// Doubles as the value of SCI_RX_SHIFT while the receiver waits for a start. It cannot be mistaken
// for a bit, since the other words of a frame are 0 or 1.
constexpr uint32_t END = uint32_t(SER_IDLE);  // ends tx_frame

inline uint32_t wds_of(uint32_t scr) { return scr & 7; }
inline bool async_wds(uint32_t wds) { return wds >= 2; }

// Bit i moves to bit 7 - i, so 0x01 becomes 0x80; bits above the low eight are dropped.
uint32_t reverse8(uint32_t v) {
  uint32_t r = 0;
  for (int i = 0; i < 8; i++)
    if (v & (1u << i)) r |= 0x80u >> i;
  return r;
}
inline uint32_t ones8(uint32_t v) { return uint32_t(__builtin_popcount(v & 0xff)); }

// Sets and clears status bits through the change bookkeeping when they change.
void status(sim_device& d, sim_group& g, uint32_t set, uint32_t clear) {
  // A bit named in both masks ends up cleared, so a caller that wants set to win must take it out
  // of clear first.
  uint32_t v = (g.regs[SCI_SSR] | set) & ~clear;
  if (v != g.regs[SCI_SSR]) ser_put(d, g, SCI_SSR, v);
}

// Returns the transmitter, receiver and status to rest but keeps SCR, SCCR, the pin selection and
// the divider counts. Besides a reset, it runs on register writes and on program reads of status
// or data while no pin is selected, and when the last pin is deselected.
void init_state(sim_device& d, sim_group& g) {
  uint32_t* w = g.regs;
  ser_put(d, g, SCI_SSR, SSR_TDRE | SSR_TRNE);
  w[SCI_RX_SHIFT] = END;
  for (int i : {SCI_RX_BITS, SCI_TX_BIT_INDEX, SCI_RX_START_COUNT, SCI_RX_CLOCK_EDGES,
                SCI_RX_EXC_PENDING, SCI_RX_PENDING, SCI_IDLE_PENDING, SCI_IDLE_REQUEST,
                SCI_BREAK_REQUEST, SCI_TX_CLOCK_EDGES})
    w[i] = 0;
  // TDRE was just set, so the transmit request depends on TIE alone.
  w[SCI_TX_PENDING] = (w[SCI_SCR] & SCR_TIE) ? 1 : 0;
  // The next clock with pins selected sees this, raises txd if the transmitter is enabled, and
  // takes a fresh start count for the receiver, because the zero stored above need not match the
  // running baud count.
  w[SCI_RESTART] = 1;
  w[SCI_TX_IDLE] = 1;
  w[SCI_TX_FRAME] = END;
  ser_flags(d, g) = FLAGS_AT_RESET;
}

// Runs after init_state, for the resets that also clear the control registers, the divider chain
// and the pin selection.
void hard_reset(sim_device& d, sim_group& g) {
  uint32_t* w = g.regs;
  ser_put(d, g, SCI_SCR, 0);
  ser_put(d, g, SCI_SCCR, 0);
  for (int i : {SCI_BAUD_COUNT, SCI_DIVIDER_COUNT, SCI_PRESCALE_COUNT, SCI_PHASE_COUNT,
                SCI_TIMER_PENDING, SCI_RX_ACTIVE, SCI_TX_ACTIVE, SCI_PIN_SELECT,
                SCI_PORT_DDR_COPY, SCI_PORT_DATA_COPY})
    w[i] = 0;
  // init_state has just cleared this request, so the order of the two calls matters. sci_quiet
  // also needs it set before the model may nap.
  w[SCI_IDLE_REQUEST] = 1;
}

// A register write; `byte` is the position of stx's character in the value.
void write_reg(sim_device& d, sim_group& g, int row, uint32_t value, int byte) {
  uint32_t* w = g.regs;
  if (row == SCI_SCR) {
    uint32_t old = w[SCI_SCR];
    // Enabling ILIE while IDLE is already set raises the request at once, since rx_frame_end
    // raises it only when IDLE goes from clear to set.
    if (!(value & SCR_ILIE)) w[SCI_IDLE_PENDING] = 0;
    else if (!(old & SCR_ILIE) && (w[SCI_SSR] & SSR_IDLE)) w[SCI_IDLE_PENDING] = 1;
    // Only the change of SBK from 0 to 1 asks for a break here; writing SCR again with SBK still
    // set adds none.
    if ((value & SCR_SBK) && !(old & SCR_SBK)) w[SCI_BREAK_REQUEST] = 1;
  } else if (row == SCI_STX) {
    status(d, g, 0, SSR_TDRE | SSR_TRNE);
    // The three data addresses place the character in different bytes: with byte 2, a value of
    // 0x410000 gives 0x41.
    value = (value >> (8 * byte)) & 0xff;
  } else if (row == SCI_STXA) {
    // The address character goes to STX as well, because tx_start loads from there.
    // SCI_ADDRESS_PENDING makes it send a ninth bit of 1 when the word select is 6.
    w[SCI_STX] = value & g.desc->rows[SCI_STX].mask;
    g.attr[SCI_STX] |= ATTR_CHANGE;
    w[SCI_ADDRESS_PENDING] = 1;
    status(d, g, 0, SSR_TDRE | SSR_TRNE);
  }
  w[row] = value & g.desc->rows[row].mask;
  // This has to follow the store, as init_state reads TIE from SCR. With the pins off it also sets
  // TDRE and TRNE again, so a character written then does not wait to be sent.
  if (!w[SCI_PIN_SELECT]) init_state(d, g);
  g.attr[row] |= ATTR_CHANGE;
  if (g.attr[row] & ATTR_OUT) stream_output_reg(d, sim_index(d, g), row);
}

// A flag of 1 marks a program's read, which has side effects; with another flag the words stay
// unchanged. The result is taken before any restart of the state, so the reader gets the values
// from before it.
uint32_t read_reg(sim_device& d, sim_group& g, int row, int byte, int flag) {
  uint32_t* w = g.regs;
  uint32_t v = 0;
  if (row == SCI_SSR) {
    v = w[SCI_SSR] & 0xff;
    if (flag == 1) w[SCI_STATUS_SEEN] = 1;
  } else if (row == SCI_SRX) {
    v = w[SCI_SRX] << (8 * byte);
    if (flag == 1) {
      uint32_t clear = SSR_RDRF;
      // Reading data frees the receiver by clearing RDRF, but the error bits go only if a program
      // read the status first. That status read counts for one data read.
      if (w[SCI_STATUS_SEEN] == 1) {
        clear |= SSR_OR | SSR_PE | SSR_FE;
        w[SCI_STATUS_SEEN] = 0;
      }
      status(d, g, 0, clear);
    }
  } else {
    v = w[row];
  }
  // A program's read while the pins are off restarts the state; a
  // debugger's display leaves the state as it is.
  if (flag == 1 && (row == SCI_SSR || row == SCI_SRX) && !w[SCI_PIN_SELECT]) init_state(d, g);
  return v;
}

// The frame of tx_char, one word per bit, ended by END.
void build_frame(sim_group& g) {
  // Turns SCI_TX_CHAR into line levels in sending order. With word select 2 and neither SHFD nor a
  // preceding break, 0x41 becomes 0, 1 0 0 0 0 0 1 0, 1 and then END.
  uint32_t* w = g.regs;
  uint32_t* f = w + SCI_TX_FRAME;
  const uint32_t scr = w[SCI_SCR], wds = wds_of(scr);
  int32_t c = int32_t(w[SCI_TX_CHAR]);
  int n = 0;
  if (c == SER_IDLE || c == SER_BREAK) {
    // An idle frame is all ones and a break all zeros, with no start or stop bit added.
    for (uint32_t i = 0; i < filler_bits[wds]; i++) f[n++] = c == SER_IDLE ? 1 : 0;
  } else {
    uint32_t data = uint32_t(c) & 0xff;
    if (scr & SCR_SHFD) data = reverse8(data);
    if (wds != 0) {
      // The line is still low after a break, so a high bit goes first to make the fall of the
      // start bit visible.
      if (w[SCI_AFTER_BREAK]) f[n++] = 1;
      f[n++] = 0;
    }
    // The low bit goes first. SHFD has already reversed the data, which puts the high bit first.
    for (int i = 0; i < 8; i++) f[n++] = (data >> i) & 1;
    switch (w[SCI_TX_EXTRA_KIND]) {
      case NINTH_0: f[n++] = 0; break;
      case NINTH_1: f[n++] = 1; break;
      case NINTH_EVEN: f[n++] = ones8(data) & 1; break;
      case NINTH_ODD: f[n++] = (ones8(data) & 1) ^ 1; break;
      default: break;
    }
    if (wds >= 2) f[n++] = 1;
  }
  // The longest frame has 12 bits: one after a break, start, eight data, ninth and stop. With END
  // that fills the 13 words from SCI_TX_FRAME up to SCI_TX_FRAME_END, so another bit would need
  // more room.
  f[n] = END;
}

// Returns true when TE is off and the transmitter has been stopped. The callers ask only between
// frames, so a frame under way is finished after TE is cleared.
bool tx_stop_check(sim_device& d, sim_group& g) {
  uint32_t* w = g.regs;
  if (w[SCI_SCR] & SCR_TE) return false;
  w[SCI_TX_ACTIVE] = 0;
  w[SCI_TX_IDLE] = 1;
  status(d, g, 0, SSR_TDRE | SSR_TRNE);
  return true;
}

// Chooses the next frame: a requested idle frame first, then a requested break, then the character
// in STX. Returns false when there is nothing to send. On success the frame is built and the bit
// index is 0, ready for the caller to send the first bit.
bool tx_start(sim_device& d, sim_group& g, bool ext_load) {
  uint32_t* w = g.regs;
  const uint32_t scr = w[SCI_SCR], wds = wds_of(scr);
  if (w[SCI_IDLE_REQUEST] && (scr & SCR_TE) && wds != 0) {
    w[SCI_TX_CHAR] = uint32_t(SER_IDLE);
    w[SCI_IDLE_REQUEST] = 0;
    status(d, g, 0, SSR_TRNE);
  } else if (w[SCI_BREAK_REQUEST] && wds != 0) {
    w[SCI_TX_CHAR] = uint32_t(SER_BREAK);
    w[SCI_BREAK_REQUEST] = 0;
    status(d, g, 0, SSR_TRNE);
  } else if ((w[SCI_SSR] & SSR_TDRE) && !ext_load) {
    status(d, g, SSR_TRNE, 0);
    w[SCI_TX_CHAR] = uint32_t(SER_IDLE);
    return false;
  } else {
    // This must be noted before the next line replaces the previous character.
    w[SCI_AFTER_BREAK] = int32_t(w[SCI_TX_CHAR]) == SER_BREAK;
    // With ext_load the clock has come without new data, so SCI_TX_CHAR and the status stay as
    // they are. If an earlier call found nothing to send, the character is idle and the frame is
    // eight ones.
    if (!ext_load) w[SCI_TX_CHAR] = w[SCI_STX] & 0xff;
    if (wds == 4) {
      w[SCI_TX_EXTRA_KIND] = NINTH_EVEN;
    } else if (wds == 5) {
      w[SCI_TX_EXTRA_KIND] = NINTH_ODD;
    } else if (wds == 6) {
      w[SCI_TX_EXTRA_KIND] = w[SCI_ADDRESS_PENDING] ? NINTH_1 : NINTH_0;
      // Marks the address character for the output stream, so 0x41 is reported as 0x141;
      // build_frame masks the extra bit off again.
      if (w[SCI_ADDRESS_PENDING]) w[SCI_TX_CHAR] += 0x100;
      w[SCI_ADDRESS_PENDING] = 0;
    } else {
      w[SCI_TX_EXTRA_KIND] = NINTH_NONE;
    }
    // STX is free for the next character while this one is still being sent, hence TDRE set and
    // TRNE clear.
    if (!ext_load) status(d, g, SSR_TDRE, SSR_TRNE);
  }
  build_frame(g);
  w[SCI_TX_IDLE] = 0;
  w[SCI_TX_BIT_INDEX] = 0;
  dsp_value v = ser_value(int32_t(w[SCI_TX_CHAR]));
  stream_output_periph(d, sim_index(d, g), &v, 0);
  return true;
}

// A character as the line would carry it, first bit most significant.
uint32_t rx_encode(const uint32_t* w, int32_t c) {
  // Idle and break pass through as special values. Otherwise the result has the layout that
  // sampling the line would leave in SCI_RX_SHIFT, start bit included as a leading 0. For 0x41
  // with word select 2 and no SHFD that is 0x105: data bits 10000010, then the stop bit.
  if (c == SER_IDLE || c == SER_BREAK) return uint32_t(c);
  const uint32_t scr = w[SCI_SCR], wds = wds_of(scr);
  uint32_t data = uint32_t(c) & 0xff;
  if (scr & SCR_SHFD) data = reverse8(data);
  uint32_t image = (wds != 0 && int32_t(w[SCI_RX_SHIFT]) == SER_BREAK) ? 1 : 0;
  for (int i = 0; i < 8; i++) image = image << 1 | ((data >> i) & 1);
  if (wds == 4) image = image << 1 | (ones8(data) & 1);
  else if (wds == 5) image = image << 1 | ((ones8(data) & 1) ^ 1);
  else if (wds == 6) image = image << 1 | ((scr & SCR_SHFD) ? 0 : (uint32_t(c) >> 8) & 1);
  if (wds != 0) image = image << 1 | 1;
  return image;
}

// Takes apart what rx_encode or the line sampling put together: 0x105 with word select 2 gives
// 0x82 after the shift and 0x41 after the reversal. The ninth and stop results mean something only
// for formats that have these bits, so the caller checks the word select before using them.
void rx_decode(const uint32_t* w, uint32_t image, uint32_t* data, uint32_t* ninth,
               uint32_t* stop) {
  const uint32_t scr = w[SCI_SCR], wds = wds_of(scr);
  *stop = image & 1;
  *ninth = (image >> 1) & 1;
  if (wds != 0) image >>= 1;
  if (wds > 2) image >>= 1;
  *data = reverse8(image & 0xff);
  // The second reversal undoes the first, for data that arrived high bit first.
  if (scr & SCR_SHFD) *data = reverse8(*data);
}

// The end of a received frame: the character from the flags' timed value,
// an input stream or the line, then the status.
void rx_frame_end(sim_device& d, sim_group& g, uint32_t& flags) {
  uint32_t* w = g.regs;
  const uint32_t scr = w[SCI_SCR], wds = wds_of(scr);
  if (flags & SCI_FLAG_TIMED_DUE) {
    w[SCI_RX_SHIFT] = rx_encode(w, int32_t(w[SCI_RX_TIMED_VALUE]));
    // In the asynchronous formats the flag stays until sci_clock reaches the end of the stop bit,
    // half a bit after this last sample.
    if (wds == 0) flags &= ~SCI_FLAG_TIMED_DUE;
  } else {
    dsp_value v{};
    if (stream_read_periph(d, sim_index(d, g), &v))
      w[SCI_RX_SHIFT] = rx_encode(w, int32_t(v.lo));
  }
  const uint32_t image = w[SCI_RX_SHIFT];
  const bool idle = int32_t(image) == SER_IDLE;
  uint32_t data = 0, ninth = 0, stop = 0;
  if (idle) {
    // IDLE is set once for a continuous idle stretch, so a line that stays idle does not renew the
    // interrupt request at the end of each further frame time.
    if (!(w[SCI_SSR] & SSR_IDLE)) {
      status(d, g, SSR_IDLE, 0);
      if (scr & SCR_ILIE) w[SCI_IDLE_PENDING] = 1;
    }
  } else {
    status(d, g, 0, SSR_IDLE);
    // A break is not decoded: its data, ninth and stop stay 0, so in an asynchronous format it is
    // treated as a zero character with a framing error.
    if (int32_t(image) != SER_BREAK) rx_decode(w, image, &data, &ninth, &stop);
  }
  bool take = !idle;
  // With RWU set, frames are dropped until one wakes the receiver. WAKE set looks for an address
  // mark, which is the ninth bit for word select 6 and otherwise data bit 7; WAKE clear waits for
  // an idle frame. A waking address character is itself received.
  if (async_wds(wds) && (scr & SCR_RWU)) {
    bool wakes = (scr & SCR_WAKE) ? !idle && (wds == 6 ? ninth : (data >> 7) & 1)
                                  : idle;
    if (wakes) ser_put(d, g, SCI_SCR, scr & ~SCR_RWU);
    else take = false;
  }
  if (take) {
    // The unread character in SRX is kept and the new one is lost, leaving OR as the sign of it.
    if (w[SCI_SSR] & SSR_RDRF) {
      status(d, g, SSR_OR, SSR_FE | SSR_PE);
    } else if (!(w[SCI_SSR] & SSR_FE)) {
      ser_put(d, g, SCI_SRX, data);
      uint32_t set = SSR_RDRF, clear = SSR_R8;
      // The ones of data and ninth bit are counted together. 0x41 has two, so a ninth bit of 0
      // passes even parity (word select 4) and a ninth bit of 1 sets PE; word select 5 is the
      // reverse.
      uint32_t parity = (ones8(data) + ninth) & 1;
      if ((wds == 4 && parity) || (wds == 5 && !parity)) set |= SSR_PE;
      if (wds == 6 && ninth) set |= SSR_R8;
      if (async_wds(wds) && !stop) {
        set |= SSR_FE;
        // Without a stop bit the line may still be low. The break value keeps the receiver from
        // taking that low level for a new start bit until the line goes high.
        w[SCI_RX_SHIFT] = uint32_t(SER_BREAK);
      }
      status(d, g, set, clear & ~set);
    }
  }
  w[SCI_RX_BITS] = 0;
  if (int32_t(w[SCI_RX_SHIFT]) != SER_IDLE) {
    // Covers an all-zero frame that was dropped or overrun above, which did not pass through the
    // framing error case.
    if (async_wds(wds) && w[SCI_RX_SHIFT] == 0) w[SCI_RX_SHIFT] = uint32_t(SER_BREAK);
    if (int32_t(w[SCI_RX_SHIFT]) != SER_BREAK) w[SCI_RX_SHIFT] = END;
  }
}

// Whether the next clocks, with the pins selected, change nothing but the
// divider chain's counts: transmitter, receiver and timer off and settled,
// no outside clock counted, and a clock output (synchronous, idle) already
// at its level. A write of the pins wakes the model.
bool sci_quiet(const sim_device& d, const sim_group& g, int p, uint32_t clock_out) {
  const uint32_t* w = g.regs;
  const uint32_t scr = w[SCI_SCR], sccr = w[SCI_SCCR];
  if ((scr & (SCR_TE | SCR_RE | SCR_TMIE)) || (sccr & (SCCR_TCM | SCCR_RCM)) ||
      w[SCI_TX_ACTIVE] || w[SCI_RX_ACTIVE] || w[SCI_RESTART] || w[SCI_PINS_ENABLED] ||
      !w[SCI_IDLE_REQUEST] || !w[SCI_TX_IDLE])
    return false;
  // Without the clock pin there is no output level to compare.
  if (!(w[SCI_PIN_SELECT] & 4)) return true;
  const uint32_t* pins = sim_pins(d, p);
  const uint32_t level = (scr & SCR_SCKP) ? 0 : clock_out;
  // An asynchronous clock output keeps toggling, so napping with the clock pin selected is limited
  // to word select 0 with the pin already driven at its rest level.
  return wds_of(scr) == 0 && (pins[PIN_OE] & clock_out) == clock_out &&
         (pins[PIN_OUT] & clock_out) == level;
}

void sci_clock(sim_device& d, sim_group& g, int tick) {
  uint32_t* w = g.regs;
  const uint32_t scr = w[SCI_SCR], sccr = w[SCI_SCCR];
  // Recomputed each clock, so an acknowledged transmit request comes back as long as TDRE and TIE
  // are both set.
  w[SCI_TX_PENDING] = (scr & SCR_TIE) && (w[SCI_SSR] & SSR_TDRE);
  if (!(scr & SCR_ILIE)) w[SCI_IDLE_PENDING] = 0;
  if (!(scr & SCR_RIE)) w[SCI_RX_PENDING] = w[SCI_RX_EXC_PENDING] = 0;
  if (!(scr & SCR_TMIE)) w[SCI_TIMER_PENDING] = 0;
  if (!w[SCI_PIN_SELECT] && !(scr & SCR_TMIE)) {
    // Nothing runs without the pins or the timer: asleep until something
    // reaches the model.
    if (tick) sim_step_sleep(d, g, -1);
    return;
  }

  // The divider chain.
  bool odd = false, even = false;
  if (tick && d.sig[SIG_CLOCK]) {
    // The divider period is the low 12 bits of SCCR plus one: a field of 2 counts 2, 1, 0 and
    // reloads on the third clock. With SCP set, eight reloads make one phase. sci_catch_up repeats
    // this arithmetic in closed form and must change together with it.
    if (w[SCI_DIVIDER_COUNT] != 0) {
      w[SCI_DIVIDER_COUNT] = (w[SCI_DIVIDER_COUNT] - 1) & 0xfff;
    } else {
      w[SCI_DIVIDER_COUNT] = sccr & 0xfff;
      w[SCI_PRESCALE_COUNT]++;
      if (!(sccr & SCCR_SCP) || w[SCI_PRESCALE_COUNT] >= 8) {
        w[SCI_PRESCALE_COUNT] = 0;
        w[SCI_PHASE_COUNT]++;
        if (d.model >= MODEL_81022 && (scr & SCR_TMIE) && (scr & SCR_STIR))
          w[SCI_TIMER_PENDING] = 1;
        if (w[SCI_PHASE_COUNT] & 1) {
          odd = true;
          // The wrap at 24 bits is a multiple of 16, so tests of the low four bits keep their
          // rhythm across it.
          w[SCI_BAUD_COUNT] = (w[SCI_BAUD_COUNT] + 1) & WORD24_MASK;
          if ((scr & SCR_TMIE) && (w[SCI_BAUD_COUNT] & 0xf) == 0) w[SCI_TIMER_PENDING] = 1;
        } else {
          even = true;
        }
      }
    }
  }
  // With the timer on and no pins selected, the divider chain is all that has to run.
  if (!w[SCI_PIN_SELECT]) return;

  const reg_group& grp = ser_group(d, g);
  const int p = grp.port_index;
  // The lowest bit of the port mask is rxd and the next two are txd and sclk: a mask of 0x38 gives
  // 0x08, 0x10 and 0x20.
  const uint32_t rxd = grp.port_mask & (0u - grp.port_mask), txd = rxd << 1, sclk = rxd << 2;
  // The transmit clock and the clock output have a pin of their own on
  // some models.
  const bool tclk_own = d.model == MODEL_81300 || d.model == MODEL_74711;
  const uint32_t tclk = tclk_own ? 0x200 : sclk;
  const uint32_t clock_out = tclk_own ? sclk | tclk : sclk;
  const uint32_t sel = w[SCI_PIN_SELECT];
  const bool rxd_on = sel & 1, txd_on = sel & 2, clk_on = sel & 4;
  const uint32_t wds = wds_of(scr);
  const bool sckp = scr & SCR_SCKP;
  const uint32_t* pins = sim_pins(d, p);
  const uint32_t* prev = pins + PIN_HALF_WORDS;

  if (w[SCI_PINS_ENABLED]) {
    // Done once after a pin selection: a low clock output latch is brought to its rest level, high
    // unless SCKP is set.
    w[SCI_PINS_ENABLED] = 0;
    if (clk_on && !(pins[PIN_OUT] & sclk)) {
      uint32_t* pw = sim_pins_write(d, p);
      pw[PIN_OUT] = sckp ? pw[PIN_OUT] & ~clock_out : pw[PIN_OUT] | clock_out;
    }
  }
  // Edges of external clocks: both levels known, read inverted with SCKP.
  auto edge = [&](uint32_t bit, bool rising) {
    if (!clk_on || !(pins[PIN_DRIVEN] & bit) || !(prev[PIN_DRIVEN] & bit)) return false;
    bool now = bool(pins[PIN_IN] & bit) != sckp, before = bool(prev[PIN_IN] & bit) != sckp;
    return rising ? now && !before : !now && before;
  };
  bool tx_fall = false, rx_rise = false, tx_rise = false;
  if (sccr & SCCR_TCM) {
    tx_rise = edge(tclk, true);
    tx_fall = edge(tclk, false);
    if (tx_rise) w[SCI_TX_CLOCK_EDGES]++;
  }
  if (sccr & SCCR_RCM) {
    rx_rise = edge(sclk, true);
    if (rx_rise) w[SCI_RX_CLOCK_EDGES]++;
  }

  // Transmitter.
  if (scr & SCR_TE) {
    // Enabling the transmitter queues an idle frame, which tx_start sends before any character
    // unless the word select is 0.
    if (!w[SCI_TX_ACTIVE]) {
      w[SCI_TX_BIT_INDEX] = 0;
      status(d, g, SSR_TDRE | SSR_TRNE, 0);
      w[SCI_TX_IDLE] = 1;
      w[SCI_IDLE_REQUEST] = 1;
      w[SCI_TX_ACTIVE] = 1;
      if (txd_on) ser_pin(d, p, txd, 1);
      w[SCI_TX_FRAME] = END;
    }
    if (w[SCI_RESTART]) {
      if (txd_on) ser_pin(d, p, txd, 1);
      w[SCI_TX_FRAME] = END;
    }
  } else {
    w[SCI_IDLE_REQUEST] = 1;
  }
  // An external synchronous clock does not wait for data. If its falling edge finds STX empty, a
  // frame is started here so that its first bit goes out on this same edge.
  const bool ext_load =
      wds == 0 && (sccr & SCCR_TCM) && tx_fall && (w[SCI_SSR] & SSR_TDRE);
  if (w[SCI_TX_ACTIVE] && w[SCI_TX_IDLE]) {
    if ((scr & SCR_SBK) && wds != 0 && int32_t(w[SCI_TX_CHAR]) == SER_BREAK)
      w[SCI_BREAK_REQUEST] = 1;
    if (!tx_stop_check(d, g)) tx_start(d, g, ext_load);
  }
  // Tested again because tx_stop_check may just have ended the transmission.
  if (w[SCI_TX_ACTIVE]) {
    const bool sync = wds < 2;
    bool bit_time;
    // Synchronous bits change on each falling external edge or every second odd phase.
    // Asynchronous bits change when the count is a multiple of 16, so a frame loaded in between
    // waits for the next boundary.
    if (sccr & SCCR_TCM)
      bit_time = sync ? tx_fall && !w[SCI_TX_IDLE]
                      : tx_rise && (w[SCI_TX_CLOCK_EDGES] & 0xf) == 0;
    else
      bit_time = sync ? odd && !(w[SCI_BAUD_COUNT] & 1) && !w[SCI_TX_IDLE]
                      : odd && (w[SCI_BAUD_COUNT] & 0xf) == 0;
    if (bit_time && !w[SCI_TX_IDLE]) {
      uint32_t& at = w[SCI_TX_BIT_INDEX];
      uint32_t bit = at < SCI_TX_FRAME_END - SCI_TX_FRAME ? w[SCI_TX_FRAME + at] : END;
      bool send = bit != END;
      // At the end of a frame the next one is started at once. tx_start sets the bit index to 0,
      // which `at` refers to, so the new first bit follows without a gap.
      if (!send) send = !tx_stop_check(d, g) && tx_start(d, g, false);
      if (send) {
        if (txd_on) ser_pin(d, p, txd, int(w[SCI_TX_FRAME + at] & 1));
        at++;
      } else {
        if (txd_on) ser_pin(d, p, txd, 1);
        w[SCI_TX_IDLE] = 1;
      }
    }
  }
  // Clock output.
  if ((odd || even) && clk_on) {
    // Under an external clock the pins are released, so that the model does not drive against it.
    if (sccr & (SCCR_TCM | SCCR_RCM)) {
      ser_pin(d, p, clock_out, -1);
    } else if (wds != 0) {
      const uint32_t baud = w[SCI_BAUD_COUNT];
      if (sccr & SCCR_COD) {
        ser_pin(d, p, clock_out, int(odd != sckp));
      } else if ((baud & 7) == 0) {
        // One clock period per bit: with SCKP clear the output falls at count 0 of 16, where the
        // data changes, and rises at 8, in mid-bit.
        ser_pin(d, p, clock_out, int(((baud & 0xf) == 0) == sckp));
      } else {
        ser_pin(d, p, clock_out, (pins[PIN_OUT] & sclk) ? 1 : 0);
      }
    } else if (even) {
      // The synchronous clock rests while idle, holds its level until the first bit is out, and
      // then toggles on each even phase. The transmitter has run before this, so its bit index is
      // current.
      if (w[SCI_TX_IDLE]) ser_pin(d, p, clock_out, int(!sckp));
      else if (w[SCI_TX_BIT_INDEX] != 0)
        ser_pin(d, p, clock_out, (sim_pins(d, p)[PIN_OUT] & sclk) ? 0 : 1);
      else ser_pin(d, p, clock_out, (sim_pins(d, p)[PIN_OUT] & sclk) ? 1 : 0);
    }
  }

  // Receiver.
  uint32_t& flags = ser_flags(d, g);
  const bool rcm = sccr & SCCR_RCM;
  if ((scr & SCR_RE) && !w[SCI_RX_ACTIVE]) {
    w[SCI_RX_SHIFT] = END;
    // The start count comes from the same counter that times the samples, external edges or baud
    // counts; mixing them would misplace the samples.
    w[SCI_RX_START_COUNT] = rcm ? w[SCI_RX_CLOCK_EDGES] : w[SCI_BAUD_COUNT];
    w[SCI_RX_BITS] = 0;
    w[SCI_RX_ACTIVE] = 1;
    flags = FLAGS_AT_RESET | SCI_FLAG_ACTIVE;
  }
  if (w[SCI_RESTART]) {
    w[SCI_RX_SHIFT] = END;
    w[SCI_RX_START_COUNT] = rcm ? w[SCI_RX_CLOCK_EDGES] : w[SCI_BAUD_COUNT];
    w[SCI_RX_BITS] = 0;
    flags = FLAGS_AT_RESET;
    w[SCI_RESTART] = 0;
  }
  if (w[SCI_RX_ACTIVE]) {
    flags |= SCI_FLAG_ACTIVE;
    // A start bit needs a driven low level, so an undriven pin does not begin an asynchronous
    // frame.
    const bool known = rxd_on && (pins[PIN_DRIVEN] & rxd);
    const uint32_t line = (rxd_on && (pins[PIN_IN] & rxd)) ? 1 : 0;
    const uint32_t bpf = frame_bits[wds];
    bool sample = false;
    if (wds < 2) {
      if (rcm ? rx_rise : odd && (w[SCI_BAUD_COUNT] & 1)) {
        // With the internal clock, reception starts only once the transmitter is sending bits,
        // since its frames are what makes the clock run.
        bool may_start = rcm || (!w[SCI_TX_IDLE] && w[SCI_TX_BIT_INDEX] != 0);
        if (int32_t(w[SCI_RX_SHIFT]) == SER_IDLE && may_start) {
          w[SCI_RX_BITS] = 0;
          w[SCI_RX_SHIFT] = 0;
          flags &= ~SCI_FLAG_START;
        }
        sample = true;
      }
    } else if (rcm ? rx_rise : odd) {
      const uint32_t count = rcm ? w[SCI_RX_CLOCK_EDGES] : w[SCI_BAUD_COUNT];
      // A break ends when the line goes high or a timed character starts; the test below can then
      // begin a new frame.
      if (int32_t(w[SCI_RX_SHIFT]) == SER_BREAK && ((flags & SCI_FLAG_START) || line))
        w[SCI_RX_SHIFT] = END;
      if (int32_t(w[SCI_RX_SHIFT]) == SER_IDLE &&
          ((flags & SCI_FLAG_START) || (known && !line))) {
        w[SCI_RX_BITS] = 0;
        w[SCI_RX_START_COUNT] = count;
        w[SCI_RX_SHIFT] = 0;
        flags &= ~SCI_FLAG_START;
      }
      const uint32_t since = (count - w[SCI_RX_START_COUNT]) & WORD24_MASK;
      // A timed character holds off the line for its whole length: with 10 bits the last sample
      // falls at 152 and the flag is cleared at 160.
      if (since == 16 * bpf) flags &= ~SCI_FLAG_TIMED_DUE;
      // Samples fall at 8, 24, 40 and so on after the start, the middle of each 16-count bit.
      sample = (since & 0xf) == 8;
    }
    if (sample) {
      const int32_t shift = int32_t(w[SCI_RX_SHIFT]);
      if (shift != SER_IDLE && shift != SER_BREAK && !(flags & SCI_FLAG_TIMED_DUE))
        w[SCI_RX_SHIFT] = 2 * w[SCI_RX_SHIFT] + line;
      if (!line || shift == SER_BREAK) status(d, g, 0, SSR_IDLE);
      // Bits are counted on an idle line too, which is how a full frame time without a start
      // becomes an idle frame.
      if (++w[SCI_RX_BITS] >= bpf) rx_frame_end(d, g, flags);
    }
  }
  // A frame being shifted in is completed after RE is cleared; the receiver goes inactive only
  // between frames or in a break.
  if (!(scr & SCR_RE) &&
      (int32_t(w[SCI_RX_SHIFT]) == SER_IDLE || int32_t(w[SCI_RX_SHIFT]) == SER_BREAK)) {
    w[SCI_RX_ACTIVE] = 0;
    flags &= ~SCI_FLAG_ACTIVE;
  }
  if (w[SCI_SCR] & SCR_RIE) {
    if (w[SCI_SSR] & SSR_RDRF) {
      if (w[SCI_SSR] & (SSR_OR | SSR_PE | SSR_FE)) w[SCI_RX_EXC_PENDING] = 1;
      else w[SCI_RX_PENDING] = 1;
    } else {
      w[SCI_RX_PENDING] = w[SCI_RX_EXC_PENDING] = 0;
    }
  } else {
    w[SCI_RX_PENDING] = w[SCI_RX_EXC_PENDING] = 0;
  }
  if (tick && sci_quiet(d, g, p, clock_out)) sim_step_nap(d, g, SIM_NAP_FOREVER, p);
}

// The divider chain's counts in the clocks a nap skipped: `counting` steps
// of the divider, each reload a step of the prescaler, each of its ends a
// phase, each odd phase a baud count.
void sci_catch_up(sim_device&, sim_group& g, sim_nap_taken t) {
  // Example with SCCR field 2, divider count 2 and 10 steps: three steps use up the old count, 7
  // remain, giving 1 + 7 / 3 = 3 reloads and a count of 2 - 7 % 3 = 1. Timer requests need no
  // catching up, because sci_quiet refuses a nap with TMIE set.
  uint32_t* w = g.regs;
  uint64_t c = t.counting;
  const uint64_t a = w[SCI_DIVIDER_COUNT];
  // Reaching 0 is not yet a reload; that takes one more step.
  if (c <= a) {
    w[SCI_DIVIDER_COUNT] = uint32_t(a - c);
    return;
  }
  const uint64_t period = (w[SCI_SCCR] & 0xfff) + 1;
  c -= a + 1;
  const uint64_t reloads = 1 + c / period;
  w[SCI_DIVIDER_COUNT] = uint32_t(period - 1 - c % period);
  uint64_t phases = reloads;
  if (w[SCI_SCCR] & SCCR_SCP) {
    const uint64_t at = w[SCI_PRESCALE_COUNT] + reloads;
    phases = at / 8;
    w[SCI_PRESCALE_COUNT] = uint32_t(at % 8);
  } else {
    w[SCI_PRESCALE_COUNT] = 0;
  }
  // The phase after an even count is odd, so three phases from an even count hold two odd ones,
  // and from an odd count just one.
  const uint64_t odd = (w[SCI_PHASE_COUNT] & 1) ? phases / 2 : (phases + 1) / 2;
  w[SCI_PHASE_COUNT] += uint32_t(phases);
  w[SCI_BAUD_COUNT] = uint32_t((w[SCI_BAUD_COUNT] + odd) & WORD24_MASK);
}

// ---- slots ----
// Anything from outside that reaches the model's words ends a sleep or nap
// (the engine has brought the words up to date).

int sci_set_reg(sim_device& d, sim_group& g, int row, uint32_t* value) {
  sim_step_wake(d, g);
  if (!value) return 0;
  uint32_t v = value[0] & WORD24_MASK;
  return ser_set_reg(d, g, row, &v, [](sim_device& d, sim_group& g, int row, uint32_t v) {
    write_reg(d, g, row, v, 0);
  });
}

// Whether a step now would change no word: running, neither the pins nor
// the timer on, and every request as the step's first lines make it.
bool asleep_settled(const sim_device& d, const sim_group& g) {
  const uint32_t* w = g.regs;
  const uint32_t scr = w[SCI_SCR];
  return ser_running(d) && !w[SCI_PIN_SELECT] && !(scr & SCR_TMIE) &&
         w[SCI_TX_PENDING] == ((scr & SCR_TIE) && (w[SCI_SSR] & SSR_TDRE) ? 1u : 0u) &&
         ((scr & SCR_ILIE) || !w[SCI_IDLE_PENDING]) &&
         ((scr & SCR_RIE) || (!w[SCI_RX_PENDING] && !w[SCI_RX_EXC_PENDING])) && !w[SCI_TIMER_PENDING];
}

// Answers the pin bits kept for a port register and 0 for its other addresses. The offset is
// unsigned, so an address below the register base becomes a large number and matches no case.
int sci_bus_write(sim_device& d, sim_group& g, uint32_t address, uint32_t value, int) {
  const reg_group& grp = ser_group(d, g);
  uint32_t* w = g.regs;
  if (address - grp.reg_base < 7 || address == 0xffff || address == grp.port_ctl_address)
    sim_step_wake(d, g);
  switch (address - grp.reg_base) {
    case 0: write_reg(d, g, SCI_SCR, value, 0); return 0;
    case 2: write_reg(d, g, SCI_SCCR, value, 0); return 0;
    case 3: write_reg(d, g, SCI_STXA, value, 0); return 0;
    case 4: case 5: case 6:
      write_reg(d, g, SCI_STX, value, int(address - grp.reg_base - 4));
      return 0;
    default: break;
  }
  if (address == 0xffff) {
    w[SCI_IPR_FIELD] = value & grp.priority_mask;
    return 0;
  }
  if (address == grp.port_ctl_address) {
    w[SCI_PIN_SELECT] = value & grp.port_ctl_bits;
    // Selecting pins asks the next clock to set the clock output's rest level; deselecting them
    // all abandons any frame under way.
    if (w[SCI_PIN_SELECT]) w[SCI_PINS_ENABLED] = 1;
    else init_state(d, g);
    return int(w[SCI_PIN_SELECT]);
  }
  int answer = 0;
  ser_port_copy_write(grp, w, SCI_PORT_DDR_COPY, SCI_PORT_DATA_COPY, address, value, &answer);
  return answer;
}

// An address that matches neither a register nor a port word leaves *value untouched.
void sci_bus_read(sim_device& d, sim_group& g, uint32_t address, uint32_t* value, int flag) {
  const reg_group& grp = ser_group(d, g);
  uint32_t* w = g.regs;
  int row = -1, byte = 0;
  switch (address - grp.reg_base) {
    case 0: row = SCI_SCR; break;
    case 1: row = SCI_SSR; break;
    case 2: row = SCI_SCCR; break;
    case 4: case 5: case 6: row = SCI_SRX; byte = int(address - grp.reg_base - 4); break;
    default: break;
  }
  if (row >= 0) {
    const uint32_t bit = 1u << sim_index(d, g);
    // Taken before the wake, which ends the sleep. A nap is excluded because its counts must go on
    // from the read.
    const bool slept = (d.asleep & bit) && !(d.napped & bit);
    sim_step_wake(d, g);
    *value = read_reg(d, g, row, byte, flag);
    sim_note_read(d, g, row);
    // Asleep without its pins or timer, the model's step (which the wake
    // would bring) only puts the requests as the read left them and sleeps
    // again: it sleeps on.
    if (slept && (sim_fast & SIM_FAST_NAP_READ_BIT) && asleep_settled(d, g)) d.asleep |= bit;
  } else {
    ser_port_read(grp, w, SCI_PIN_SELECT, SCI_PORT_DDR_COPY, SCI_PORT_DATA_COPY, address, value);
  }
}

void sci_step(sim_device& d, sim_group& g) {
  if (ser_running(d)) sci_clock(d, g, 1);
}

// RESET_STOP keeps the control registers, the divider counts and the pin selection; the other
// kinds clear them too.
void sci_reset(sim_device& d, sim_group& g, int kind, int) {
  sim_step_wake(d, g);
  init_state(d, g);
  if (kind != RESET_STOP) hard_reset(d, g);
}

// The order is the priority, so a receive error goes ahead of plain received data even though its
// vector offset is higher.
constexpr ser_source sci_sources[] = {{SCI_RX_EXC_PENDING, 2}, {SCI_RX_PENDING, 0},
                                      {SCI_TX_PENDING, 4},     {SCI_IDLE_PENDING, 6},
                                      {SCI_TIMER_PENDING, 8}};
int sci_pending_vector(sim_device& d, sim_group& g) {
  return ser_pending(d, g, SCI_IPR_FIELD, sci_sources);
}
void sci_ack_vector(sim_device& d, sim_group& g, int vector) {
  sim_step_wake(d, g);
  ser_ack(d, g, vector, sci_sources);
}

// The addresses its bus operations act on: its seven registers, the ipr
// (written), the port's control, direction and data registers.
bool sci_nap_apart(const sim_device& d, const sim_group& g, uint32_t address) {
  // Must refuse each address that sci_bus_write or sci_bus_read acts on; a new one there has to be
  // added here.
  const reg_group& grp = ser_group(d, g);
  return address - grp.reg_base >= 7 && address != 0xffff && address != grp.port_ctl_address &&
         address != grp.port_ctl_address + 2 && address != grp.port_ctl_address + 4;
}

constexpr sim_group_ops sci_model_ops = {per_get_reg, sci_set_reg, sci_bus_read,       sci_bus_write,
                                         sci_step,    sci_reset,   sci_pending_vector, sci_ack_vector,
                                         sci_catch_up, nullptr,    sci_nap_apart};

}  // namespace

// The SCI naps: the engine reaches it through its dispatch.
const sim_group_ops sci_ops = sim_nap_dispatch<sci_model_ops>::ops;

const char* const sci_io_help[] = {
    "I/O file format for sci peripheral",
    "",
    "Each value is one 8-bit character: an input file gives the character the",
    "receiver delivers at the end of each frame; an output file gets each",
    "frame as the transmitter loads it (the character plus $100 for a frame",
    "with the address bit).",
    "The words idle and break stand for an idle frame and a break, in input",
    "files and output files alike; a timed input file delivers its value as",
    "a whole frame at the given cycle.",
    nullptr};

static_assert(std::is_same_v<decltype(&sci_io_parse), sim_io_parse_fn>);
static_assert(std::is_same_v<decltype(&sci_io_print), sim_io_print_fn>);

// Keywords are tried before numbers. Text that is neither returns 0 and leaves the waiting timed
// character as it was; a group out of range still parses but stores nothing.
int sci_io_parse(sim_device& d, int group, const char* text, int radix, dsp_value* value) {
  if (!ser_parse_keyword(text, true, value) &&
      !iof_parse_value(text, radix, TIMED_VALUE_FORMAT, value))
    return 0;
  if (group >= 0 && group < d.group_count) d.groups[group].regs[SCI_RX_TIMED_VALUE] = value->lo;
  return 1;
}

int sci_io_print(const dsp_value* value, int, char* text, size_t size) {
  return ser_print_keyword(value, true, text, size);
}

}  // namespace DSP_NS
