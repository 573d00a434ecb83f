// The serial host interface: a byte-oriented serial port working as an SPI
// bus (sck, mosi, miso, ss, hreq) or as an I2C bus (scl, sda), as master or
// slave. Words of 8, 16 or 24 bits travel most significant bit first and are
// held left-aligned in the 24-bit registers; received words queue in a FIFO of
// one or ten words. The master divides the device clock for its bit clock;
// the slave follows the clock on its sck pin.
#include "sim/periph/periph_shi.h"

#include "sim/periph/pin_io.h"

namespace DSP_NS {

namespace {

// Pins from the group's first pin up, by their SPI names; sda is miso, scl
// is sck.
enum : int { PIN_MOSI = 0, PIN_SS, PIN_MISO, PIN_SCK, PIN_HREQ };

}  // namespace

bool shi_skip_idle = true;

namespace {

// HM1 alone decides for 24 bits, so HM0 does not matter once it is set. With only HM0 set the
// shift is 8, bits_of gives 16 and bytes_of 2; with both clear the shift is 16 for an 8-bit word.
int align_of(uint32_t hcsr) { return (hcsr & SHI_HM1) ? 0 : (hcsr & SHI_HM0) ? 8 : 16; }
int bits_of(uint32_t hcsr) { return 24 - align_of(hcsr); }
int bytes_of(uint32_t hcsr) { return bits_of(hcsr) / 8; }
uint32_t depth_of(uint32_t hcsr) { return (hcsr & SHI_HFIFO) ? 10 : 1; }
// 0 leaves hreq unused, 1 ties it to room for a received word, 2 to a word ready to send, 3 to
// both; drive_hreq and spi_slave_hreq combine the last case differently.
uint32_t hrqe_of(uint32_t hcsr) { return (hcsr >> 7) & 3; }
// The device clocks between two toggles of the master's bit clock, so half a bit: the divider
// field plus one, times 2 or 16. An hckr of 0x1c has field 3 and bit 2 set, giving 4 << 1 = 8; the
// reset value 1 gives 1 << 4 = 16.
uint32_t reload_of(uint32_t hckr) {
  return (((hckr >> 3) & 63) + 1) << ((hckr & 4) ? 1 : 4);
}

void reg_changed(sim_device& d, sim_group& g, int r) { sim_note_change(d, g, r); }

// A core or user write of a register, with its side effects. The store is not
// recorded as an access: the core's own cycle records it.
void write_reg(sim_device& d, sim_group& g, int row, uint32_t value) {
  uint32_t* r = g.regs;
  if (row == SHI_HCSR) {
    uint32_t stored = r[SHI_HCSR];
    if (value & SHI_HBER) stored &= ~SHI_HBER;  // write one to clear
    // Outside I2C master mode hidle is held at 1, so the first word after a switch to that mode is
    // taken as an address byte.
    if (!((value & SHI_HI2C) && (value & SHI_HMST))) stored |= SHI_HIDLE;
    // The status bits come from the stored word, so a write cannot forge them. Bit 9, hidle, is in
    // both masks and thus the OR of the two: a write can set it but not clear it, which only the
    // I2C master does when it sends an address byte.
    value = (value & 0xff453fffu) | (stored & 0xbac200u);
    // Shrinking the FIFO can make it full at once: three words held and a new depth of 1 set hrff
    // here, without waiting for another word.
    if (r[SHI_FIFO_COUNT] >= depth_of(value)) value |= SHI_HRFF;
  } else if (row == SHI_HTX) {
    // Clearing htde is what tells the protocol states that a word waits; they set it again when
    // they take the word from htx.
    r[SHI_HCSR] &= ~SHI_HTDE;
    reg_changed(d, g, SHI_HCSR);
  }
  r[row] = value & g.desc->rows[row].mask;
  g.attr[row] |= ATTR_CHANGE;
  if (g.attr[row] & ATTR_OUT) stream_output_reg(d, sim_index(d, g), row);
}

void read_reg(sim_device& d, sim_group& g, int row, uint32_t* value, int flag) {
  uint32_t* r = g.regs;
  *value = r[row];
  // Without the flag a read is a mere look: no word leaves the FIFO and no status changes.
  if (!flag) return;
  if (row == SHI_HCSR) {
    // First half of clearing an overrun: hcsr must be read while it shows hroe, then hrx. An hcsr
    // read that finds hroe clear cancels the first half.
    r[SHI_ROE_SEEN] = (r[SHI_HCSR] & SHI_HROE) ? 1 : 0;
  } else if (row == SHI_HRX) {
    *value = r[SHI_FIFO];
    uint32_t w = r[SHI_HCSR];
    if ((w & SHI_HROE) && r[SHI_ROE_SEEN]) {
      w &= ~SHI_HROE;
      r[SHI_ROE_SEEN] = 0;
    }
    if (r[SHI_FIFO_COUNT] != 0) {
      uint32_t n = r[SHI_FIFO_COUNT];
      // With one word left nothing moves, so the head keeps that word and a read of the empty FIFO
      // returns it again. With ten words, the nine behind the head move up.
      if (n > 1)
        for (int i = 0; i < 9; i++) r[SHI_FIFO + i] = r[SHI_FIFO + i + 1];
      r[SHI_FIFO_COUNT] = --n;
      // A full ten-word FIFO goes from 10 to 9 here, which clears hrff but leaves hrne; hrne falls
      // only with the last word.
      if (n < depth_of(w)) w &= ~SHI_HRFF;
      if (n == 0) w &= ~SHI_HRNE;
      r[SHI_HRX] = r[SHI_FIFO];
    }
    if (w != r[SHI_HCSR]) {
      r[SHI_HCSR] = w;
      reg_changed(d, g, SHI_HCSR);
    }
  }
}

// Brings the interface to its rest state: requests, divider, FIFO count and protocol state at 0,
// transmitter empty and bus idle. The words of the FIFO, htx, the shift register and the ipr field
// keep their values.
void init_state(sim_device& d, sim_group& g) {
  uint32_t* r = g.regs;
  for (int i : {SHI_BERR_PENDING, SHI_RXE_PENDING, SHI_RXF_PENDING, SHI_RX_PENDING,
                SHI_SPARE_PENDING, SHI_TX_PENDING, SHI_DIVIDER, SHI_CLOCK, SHI_FIFO_COUNT,
                SHI_STATE})
    r[i] = 0;
  r[SHI_HCKR] = 1;
  r[SHI_HCSR] = SHI_HTDE | SHI_HIDLE;
  r[SHI_HSAR] = 0x800000;
  reg_changed(d, g, SHI_HCSR);
  reg_changed(d, g, SHI_HSAR);
  reg_changed(d, g, SHI_HCKR);
}

// One clock of the interface: the working copy W of hcsr collects the status
// changes and is written back once at the end.
struct shi_clock {
  sim_device& d;
  sim_group& g;
  uint32_t* r;
  periph_pins pins;
  uint32_t pin[5];
  // While a clock runs, status changes belong in W. A change made straight to the hcsr row would
  // be overwritten by the epilogue, and one made in W is not visible in the row before it.
  uint32_t W;
  bool edge = false;
  uint32_t level = 0;

  shi_clock(sim_device& dev, sim_group& grp)
      : d(dev), g(grp), r(grp.regs), pins(dev, periph_pin_group(dev, grp)), W(grp.regs[SHI_HCSR]) {
    uint32_t first = periph_first_pin(dev, grp);
    for (int i = 0; i < 5; i++) pin[i] = first << i;
  }

  bool in(int p) const { return pins.in(pin[p]); }
  uint32_t& state() { return r[SHI_STATE]; }
  uint32_t bit23() const { return (r[SHI_SHIFT] >> 23) & 1; }
  // One register serves both directions: the shift that takes the pin's bit in at bit 0 also
  // brings the next bit to send up to bit 23. Input must therefore be sampled before the next
  // output bit is driven.
  void shift_in(int p) { r[SHI_SHIFT] = (r[SHI_SHIFT] << 1) | (in(p) ? 1 : 0); }
  // An SPI data bit in from pin p: the word ends in state `done`, else the
  // next bit goes out in state 2.
  void sample_bit(int p, uint32_t done) {
    shift_in(p);
    if (--r[SHI_BITS] == 0) {
      state() = done;
      // The word is aligned by the hcsr of its start, as its bit count was, so a change of the
      // word length in mid-word does not misplace it.
      word_received(r[SHI_WORD_HCSR]);
    } else {
      state() = 2;
    }
  }
  // Brings the next edge of the master clock closer, to give the I2C master steps between two full
  // half-bits: a divider just reloaded with 16 becomes 8, and the next edge comes after 8 clocks.
  // At 0 the next clock has the edge.
  void halve() { r[SHI_DIVIDER] /= 2; }
  bool hreq_low() const { return !in(PIN_HREQ); }
  // Transmit side of a word start: the word goes to the output streams.
  void word_start() {
    periph_output_word(d, g, r[SHI_SHIFT] >> align_of(W), 0);
  }

  // A word completed: a streamed value replaces it; false when it was lost.
  bool word_received(uint32_t h) {
    periph_input_word(d, g, &r[SHI_SHIFT]);
    // The word sits at the low end after shifting, or after a streamed value, and is moved to the
    // left end here: an 8-bit 0x5a becomes 0x5a0000. The mask drops what older bits remain above
    // it.
    r[SHI_SHIFT] = (r[SHI_SHIFT] << align_of(h)) & WORD24_MASK;
    // A full FIFO keeps its words and the new one is lost. This test also guards the store below:
    // hrff is set as soon as the count reaches the depth, so n stays inside the ten words.
    if (W & SHI_HRFF) {
      W |= SHI_HROE;
      return false;
    }
    uint32_t& n = r[SHI_FIFO_COUNT];
    // The hrx row mirrors the head of the FIFO, so it changes only when the word enters an empty
    // one; read_reg refreshes it when a word leaves.
    if (n == 0) {
      r[SHI_HRX] = r[SHI_SHIFT];
      reg_changed(d, g, SHI_HRX);
    }
    r[SHI_FIFO + n] = r[SHI_SHIFT];
    n++;
    W |= SHI_HRNE;
    if (n >= depth_of(W)) W |= SHI_HRFF;
    return true;
  }

  void drive_hreq() {
    uint32_t q = hrqe_of(W);
    // The I2C slave's request, active low on the pin. In mode 3 either reason is enough: room in
    // the FIFO, or a word waiting in htx. With the FIFO full and htx empty the pin goes high.
    bool request = (q == 3 && (!(W & SHI_HRFF) || !(W & SHI_HTDE))) ||
                   (q == 1 && !(W & SHI_HRFF)) || (q == 2 && !(W & SHI_HTDE));
    pins.drive_level(pin[PIN_HREQ], !request);
  }

  void run();
  void spi_master();
  void spi_slave();
  void spi_slave_hreq();
  void spi_slave_cpha1(bool start);
  void spi_slave_cpha0(bool start);
  void spi_slave_start_row(bool start, bool cpha0);
  void i2c_slave();
  void i2c_master();
  void epilogue();
};

void shi_clock::run() {
  uint32_t* s = d.sig;
  bool enabled = (W & SHI_HEN) != 0;
  // Off, stopped or in reset, the FIFO count is zeroed and htde is set, which also abandons a word
  // still waiting in htx.
  if (!enabled || s[SIG_STOP] != 0 || s[SIG_RESET] == 1) {
    r[SHI_FIFO_COUNT] = 0;
    W &= ~(SHI_HBUSY | SHI_HBER);
    W |= SHI_HTDE | SHI_HIDLE;
  }
  if (!enabled) pins.release(pin[PIN_MOSI]);
  if (W & SHI_HMST) {
    // A divider of 0 is not decremented but reloaded at once, so the clock toggles in the first
    // clock after a reset. From then on it toggles every reload_of clocks.
    if (r[SHI_DIVIDER] != 0) r[SHI_DIVIDER]--;
    if (r[SHI_DIVIDER] == 0) {
      r[SHI_DIVIDER] = reload_of(r[SHI_HCKR]);
      r[SHI_CLOCK] ^= 1;
    }
    level = r[SHI_CLOCK];
  } else {
    level = in(PIN_SCK) ? 1 : 0;
  }
  // The previous level is kept up even while the interface is off, so that enabling it does not
  // see an old level change as an edge.
  edge = level != r[SHI_PREV_CLOCK];
  r[SHI_PREV_CLOCK] = level;
  if ((W & SHI_HMST) || hrqe_of(W) == 0) pins.release(pin[PIN_HREQ]);
  if (!enabled) {
    // Turning the interface off in mid-word drops the word; work begins again from state 0.
    state() = 0;
  } else {
    bool mst = (W & SHI_HMST) != 0, i2c = (W & SHI_HI2C) != 0;
    if (mst && !i2c) spi_master();
    else if (!mst && !i2c) spi_slave();
    else if (!mst) i2c_slave();
    else i2c_master();
  }
  epilogue();
}

void shi_clock::spi_master() {
  uint32_t cpol = r[SHI_HCKR] & 2, cpha = r[SHI_HCKR] & 1;
  bool ss_low = !in(PIN_SS);
  // A low ss raises hber in any state, but mastership is given up only in state 0: a word under
  // way is finished first.
  if (ss_low) W |= SHI_HBER;
  for (;;) {
    uint32_t& st = state();
    switch (st) {
      case 0:
        if (ss_low) {
          W &= ~SHI_HMST;  // mode fault: another master selected us
          W |= SHI_HBER;
          return;
        }
        [[fallthrough]];
      case 4:
        pins.drive(pin[PIN_SCK] | pin[PIN_MOSI]);
        pins.release(pin[PIN_MISO] | pin[PIN_HREQ]);
        pins.level(pin[PIN_SCK], cpol != 0);
        // With cpha set, htx is free as soon as the word is claimed; with cpha clear it counts as
        // occupied until state 3, at the word's end. State 4 means a word is claimed but may still
        // wait for hreq to go low.
        if (!(W & SHI_HTDE) && st == 0) {
          st = 4;
          if (cpha) W |= SHI_HTDE;
        }
        if (!(W & SHI_HTDE) || st == 4) W |= SHI_HBUSY;
        else W &= ~SHI_HBUSY;
        if (st == 4 && (hrqe_of(W) == 0 || hreq_low())) {
          r[SHI_WORD_HCSR] = W;
          r[SHI_SHIFT] = r[SHI_HTX];
          word_start();
          // The divider restarts with the word, so the first bit lasts a full half period wherever
          // the free-running clock stood.
          r[SHI_DIVIDER] = reload_of(r[SHI_HCKR]);
          pins.drive(pin[PIN_MOSI]);
          // With cpha set the first clock edge comes together with the first data bit; with cpha
          // clear the data is out half a period ahead of it.
          if (cpha) pins.level(pin[PIN_SCK], !pins.out(pin[PIN_SCK]));
          pins.level(pin[PIN_MOSI], bit23());
          r[SHI_BITS] = uint32_t(bits_of(W));
          st = 1;
        }
        return;
      case 1:
        if (!edge) return;
        pins.level(pin[PIN_SCK], !pins.out(pin[PIN_SCK]));
        sample_bit(PIN_MISO, 3);
        return;
      case 2:
        if (!edge) return;
        pins.level(pin[PIN_SCK], !pins.out(pin[PIN_SCK]));
        pins.level(pin[PIN_MOSI], bit23());
        st = 1;
        return;
      case 3:
        if (!edge) return;
        // This last toggle brings sck back to rest when cpha is clear. An 8-bit word has 8
        // sampling and 7 shifting toggles, which makes 16 with either this one or, with cpha set,
        // the one at the word start.
        if (!cpha) {
          W |= SHI_HTDE;
          pins.level(pin[PIN_SCK], !pins.out(pin[PIN_SCK]));
        }
        st = 0;
        edge = false;
        continue;  // the row of state 0 in the same clock
      default:
        return;
    }
  }
}

// hreq of the SPI slave in its waiting states.
void shi_clock::spi_slave_hreq() {
  uint32_t q = hrqe_of(W);
  if (q == 0) return;
  uint32_t st = state();
  bool full = (W & SHI_HRFF) != 0;
  // Unlike drive_hreq, mode 3 needs both conditions, since an SPI word is sent and received at
  // once. A state other than 0 means that the shift register has been loaded from htx.
  bool low = (q == 2 && st != 0) || (q == 1 && !full) || (q == 3 && !full && st != 0);
  pins.drive_level(pin[PIN_HREQ], !low);
}

void shi_clock::spi_slave() {
  W = in(PIN_SS) ? W & ~SHI_HBUSY : W | SHI_HBUSY;
  bool ss_low = !in(PIN_SS);
  uint32_t cpol = (r[SHI_HCKR] >> 1) & 1;
  // A word starts at the edge that takes sck away from its rest level while ss is low. The edge
  // back to rest, or one with ss high, starts nothing.
  bool start = ss_low && edge && level != cpol;
  if (r[SHI_HCKR] & 1) spi_slave_cpha1(start);
  else spi_slave_cpha0(start);
  // The SPI slave itself has no use for this level; shi_slave_idle compares it before it lets the
  // interface sleep, and the I2C slave finds it current after a change of mode.
  r[SHI_PREV_SDA] = in(PIN_MISO) ? 1 : 0;
}

// The word start of the slave, shared by both clock phases: hreq goes high,
// the word begins with what the shift register holds.
void shi_clock::spi_slave_start_row(bool start, bool cpha0) {
  uint32_t& st = state();
  if (!start) return;
  if (hrqe_of(W)) pins.level(pin[PIN_HREQ], true);
  r[SHI_WORD_HCSR] = W;
  word_start();
  r[SHI_BITS] = uint32_t(bits_of(W));
  if (cpha0) {
    // State 5 is reached only with a loaded word whose first bit is already on miso. Any other
    // state means that htx was empty, and the old contents of the shift register go out with an
    // underrun.
    if (st != 5) W |= SHI_HTUE;
  } else {
    if (st == 0) W |= SHI_HTUE;  // nothing to send: the old contents go out
    pins.level(pin[PIN_MISO], bit23());
  }
  st = 1;
}

void shi_clock::spi_slave_cpha1(bool start) {
  uint32_t& st = state();
  bool ss_high = in(PIN_SS);
  // When ss rises in mid-word, state 3 runs in this same clock and stores the bits received so far
  // as a word.
  if ((st == 1 || st == 2) && ss_high) st = 3;
  switch (st) {
    case 0:
      pins.drive(pin[PIN_MISO]);
      pins.release(pin[PIN_SCK] | pin[PIN_MOSI]);
      // With this phase htx is loaded whatever the level of ss, so words can follow each other
      // under one select. The load comes before the start row: a start in the same clock finds
      // state 18 and is no underrun.
      if (!(W & SHI_HTDE)) {
        W |= SHI_HTDE;
        r[SHI_SHIFT] = r[SHI_HTX];
        st = 18;
      }
      spi_slave_hreq();
      spi_slave_start_row(start, false);
      break;
    case 18:
      spi_slave_hreq();
      spi_slave_start_row(start, false);
      break;
    case 1:
      if (edge) sample_bit(PIN_MOSI, 0);
      break;
    case 2:
      if (!edge) break;
      pins.level(pin[PIN_MISO], bit23());
      st = 1;
      break;
    case 3:
      st = 0;
      word_received(r[SHI_WORD_HCSR]);
      break;
    default:
      break;
  }
}

void shi_clock::spi_slave_cpha0(bool start) {
  uint32_t& st = state();
  bool ss_high = in(PIN_SS);
  switch (st) {
    case 0:
      pins.drive(pin[PIN_MISO]);
      pins.release(pin[PIN_SCK] | pin[PIN_MOSI]);
      // With this phase htx is loaded only while ss is high, because the first bit must be on miso
      // before the first clock edge. A second word under the same select therefore starts from
      // state 0 and sets htue.
      if (ss_high && !(W & SHI_HTDE)) {
        r[SHI_SHIFT] = r[SHI_HTX];
        W |= SHI_HTDE;
        st = 4;
      }
      [[fallthrough]];
    case 4:
    case 5:
      spi_slave_hreq();
      if (st == 4) {
        if (ss_high) break;
        pins.level(pin[PIN_MISO], bit23());
        st = 5;
      }
      if (!start) break;
      spi_slave_start_row(true, true);
      [[fallthrough]];  // the first bit is sampled on this same edge
    case 1:
      // Coming from the start row, ss is low and there is an edge, so the sampling branch is
      // taken.
      if (ss_high) {
        st = 0;
        word_received(r[SHI_WORD_HCSR]);
      } else if (edge) {
        sample_bit(PIN_MOSI, 0);
      }
      break;
    case 2:
      if (ss_high) {
        st = 3;
      } else if (edge) {
        pins.level(pin[PIN_MISO], bit23());
        st = 1;
      }
      break;
    case 3:
      st = 0;
      word_received(r[SHI_WORD_HCSR]);
      break;
    default:
      break;
  }
}

void shi_clock::i2c_slave() {
  uint32_t& st = state();
  bool scl = level != 0, sda = in(PIN_MISO);
  uint32_t sda_pin = pin[PIN_MISO];
  // Only a change of sda while scl stays high is a start or stop; one in the same clock as an scl
  // edge is taken as data. The test stands before the states, so a repeated start or a stop breaks
  // off any of them.
  if (scl && !edge) {
    if (!sda && r[SHI_PREV_SDA]) {
      st = 1;  // start condition
      W |= SHI_HBUSY;
    } else if (sda && !r[SHI_PREV_SDA]) {
      st = 0;  // stop condition
      W &= ~SHI_HBUSY;
    }
  }
  bool hrqe = hrqe_of(W) != 0;
  auto hreq_update = [&] {
    if (hrqe && r[SHI_HREQ_UPDATE]) drive_hreq();
  };
  switch (st) {
    case 0:
      pins.release(sda_pin);
      if (hrqe) drive_hreq();
      break;
    case 1:
      if (!scl) {
        r[SHI_BITS] = 8;
        st = 2;
      }
      break;
    case 2:
      if (scl) {
        pins.level(pin[PIN_HREQ], true);
        shift_in(PIN_MISO);
        st = --r[SHI_BITS] ? 3 : 4;
      }
      break;
    case 3:
    case 8:
      if (!scl) st = st == 3 ? 2 : 7;
      break;
    case 4:
      if (!scl) {
        // The seven address bits are hsar's top bits plus the levels of ss and mosi. The reset
        // value 0x800000 gives 0x40; with both pins high the address is 0x43, so the slave answers
        // the bytes 0x86 (write) and 0x87 (read).
        uint32_t address = (r[SHI_HSAR] >> 17) + (in(PIN_SS) ? 2 : 0) + (in(PIN_MOSI) ? 1 : 0);
        pins.drive(sda_pin);
        periph_input_word(d, g, &r[SHI_SHIFT]);
        if (((r[SHI_SHIFT] >> 1) & 0x7f) == address) {
          pins.level(sda_pin, false);  // acknowledge
          r[SHI_READ_MODE] = r[SHI_SHIFT] & 1;
          pins.level(pin[PIN_HREQ], false);
          st = 5;
        } else {
          // Another slave is addressed: state 18 lets go of sda and waits until a start or stop
          // condition moves the state on.
          st = 18;
        }
      }
      break;
    case 5:
      if (scl) {
        st = r[SHI_READ_MODE] ? 12 : 6;
        r[SHI_BYTES] = uint32_t(bytes_of(W));
        r[SHI_HREQ_UPDATE] = 1;
      }
      break;
    case 6:
      hreq_update();
      if (!scl) {
        pins.release(sda_pin);
        pins.level(sda_pin, true);
        r[SHI_BITS] = 8;
        st = 7;
      }
      break;
    case 7:
      if (!scl) break;
      r[SHI_HREQ_UPDATE] = 0;
      pins.level(pin[PIN_HREQ], true);
      shift_in(PIN_MISO);
      // A word is bytes_of bytes of 8 bits, each followed by an acknowledge; a 24-bit word passes
      // states 9, 10 and 6 twice before the third byte ends it. Bits are counted again from 8 in
      // state 6, bytes only here at the word's end.
      if (--r[SHI_BITS]) {
        st = 8;
      } else if (--r[SHI_BYTES]) {
        st = 9;
      } else {
        bool stored = word_received(W);
        if (stored && !(W & SHI_HRFF) && hrqe) drive_hreq();
        st = stored ? 9 : 11;
        r[SHI_BYTES] = uint32_t(bytes_of(W));
        r[SHI_HREQ_UPDATE] = 1;
      }
      break;
    case 9:
      hreq_update();
      if (!scl) {
        pins.drive_level(sda_pin, false);  // acknowledge
        st = 10;
      }
      break;
    case 10:
      hreq_update();
      if (scl) st = 6;
      break;
    case 11:
      if (!scl) {
        pins.drive_level(sda_pin, true);  // no acknowledge: the word was lost
        st = 10;
      }
      break;
    case 12:
      if (hrqe) drive_hreq();
      if (!scl) {
        // The shift register is loaded from htx in both cases, so on an underrun the previous word
        // is sent once more.
        if (!(W & SHI_HTDE)) W |= SHI_HTDE;
        else W |= SHI_HTUE;
        r[SHI_SHIFT] = r[SHI_HTX];
        word_start();
        pins.drive_level(sda_pin, bit23());
        r[SHI_BITS] = 8;
        r[SHI_BYTES] = uint32_t(bytes_of(W));
        st = 13;
      }
      break;
    case 13:
      // The first bit is already on sda, so each scl rise counts one bit as taken by the master;
      // the eighth leads to state 15, which frees sda for the acknowledge.
      if (scl) st = --r[SHI_BITS] ? 14 : 15;
      break;
    case 14:
    case 17:
      if (!scl) {
        if (st == 14) pins.level(pin[PIN_HREQ], true);
        else r[SHI_BITS] = 8;
        r[SHI_SHIFT] <<= 1;
        pins.drive_level(sda_pin, bit23());
        st = 13;
      }
      break;
    case 15:
      if (!scl) {
        pins.release(sda_pin);
        pins.level(sda_pin, true);
        st = 16;
      }
      break;
    case 16:
      if (scl) {
        // An acknowledge asks for more: the next byte of this word through state 17, or a new word
        // through state 12. Without one the slave falls back to state 0 and releases the bus.
        if (!sda) st = --r[SHI_BYTES] ? 17 : 12;  // the master acknowledged
        else st = 0;
      }
      break;
    case 18:
      pins.release(sda_pin);
      break;
    default:
      break;
  }
  r[SHI_PREV_SDA] = sda ? 1 : 0;
}

void shi_clock::i2c_master() {
  W &= ~SHI_HBUSY;
  uint32_t sda = pin[PIN_MISO], scl = pin[PIN_SCK];
  for (;;) {
    uint32_t& st = state();
    // From state 1 on each step waits for an edge of the master clock, and halve() sets how soon
    // that edge comes.
    if (st != 0 && !edge) return;  // the row of state 0 runs in any clock
    switch (st) {
      case 0:
        // Words to be received also wait for a write of htx: htde being clear is what starts any
        // word, whatever its direction.
        if ((hrqe_of(W) == 0 || hreq_low()) && !(W & SHI_HTDE)) {
          r[SHI_WORD_HCSR] = W;
          W |= SHI_HTDE;
          r[SHI_SHIFT] = r[SHI_HTX];
          r[SHI_DIVIDER] = reload_of(r[SHI_HCKR]);
          r[SHI_BITS] = 8;
          if (W & SHI_HIDLE) {  // an address byte
            halve();
            // The address byte is the top byte of htx, and its lowest bit, bit 16, gives the
            // direction: 0x870000 sends 0x87 and reads. The direction holds for all words up to
            // the next address byte.
            r[SHI_READ_MODE] = (r[SHI_SHIFT] >> 16) & 1;
            W &= ~SHI_HIDLE;
            pins.drive_level(scl, true);
            pins.drive_level(sda, false);
            r[SHI_ADDR_PHASE] = 1;
            periph_output_word(d, g, r[SHI_SHIFT] >> 16, 0);
            st = 19;
          } else {
            pins.level(scl, false);
            r[SHI_ADDR_PHASE] = 0;
            r[SHI_BYTES] = uint32_t(bytes_of(W));
            if (r[SHI_READ_MODE]) {
              pins.release(sda);
              pins.drive(scl);
              st = 8;
            } else {
              word_start();
              pins.drive(sda | scl);
              halve();
              st = 3;
            }
          }
        }
        return;
      // With scl high, the rise of sda here is a stop condition. States 20 and 21 pulse scl, and
      // the fall of sda in state 1 is the start, so a new address also ends a transfer still open.
      case 19: pins.drive_level(sda, true); halve(); st = 20; return;
      case 20: pins.level(scl, false); st = 21; return;
      case 21: pins.level(scl, true); halve(); st = 1; return;
      case 1: pins.drive_level(sda, false); halve(); st = 2; return;  // start condition
      case 2:
        pins.level(scl, false);
        halve();
        // States 3, 4 and 2 put out one bit: data while scl is low, then scl high, then low. Eight
        // rounds bring the count from 8 to 0, and state 5 gives sda to the slave.
        st = r[SHI_BITS] ? 3 : 5;
        return;
      case 3:
        pins.drive_level(sda, bit23());
        r[SHI_SHIFT] <<= 1;
        r[SHI_BITS]--;
        halve();
        st = 4;
        return;
      case 4: pins.level(scl, true); st = 2; return;
      case 5:
        pins.level(sda, true);
        pins.release(sda);  // the slave acknowledges
        halve();
        st = 6;
        return;
      case 6:
        pins.level(scl, true);
        if (in(PIN_MISO)) {
          W |= SHI_HBER;  // no acknowledge: end the transfer
          st = 12;
        } else {
          st = 7;
        }
        return;
      case 7:
        // After an address byte no word has been moved: the loop goes to state 0 in the same
        // clock, which begins the first data word if htx is already filled.
        if (r[SHI_ADDR_PHASE]) {
          st = 0;
          continue;
        }
        if (--r[SHI_BYTES]) {
          pins.level(scl, false);
          r[SHI_BITS] = 8;
          if (r[SHI_READ_MODE]) {
            st = 8;
          } else {
            halve();
            st = 3;
          }
          return;
        }
        if (r[SHI_READ_MODE]) word_received(r[SHI_WORD_HCSR]);
        st = 0;
        continue;
      case 8:
        pins.level(scl, true);
        shift_in(PIN_MISO);
        r[SHI_BITS]--;
        st = 9;
        return;
      case 9:
        pins.level(scl, false);
        if (r[SHI_BITS]) {
          st = 8;
        } else {
          halve();
          st = 10;
        }
        return;
      case 10:
        // The master's answer to a received byte: low to go on, high once the program has set
        // hidle, which tells the slave to stop sending.
        pins.drive_level(sda, (W & SHI_HIDLE) != 0);
        halve();
        st = 11;
        return;
      case 11: pins.level(scl, true); st = 7; return;
      case 12: pins.level(scl, false); halve(); st = 13; return;
      case 13: pins.drive_level(sda, false); halve(); st = 14; return;
      case 14:
        pins.level(scl, true);
        r[SHI_DIVIDER] = r[SHI_DIVIDER] >= 2 ? r[SHI_DIVIDER] / 2 - 1 : 0;
        st = 15;
        return;
      case 15: st = 0; return;
      default: return;
    }
  }
}

void shi_clock::epilogue() {
  // The receive interrupt field: 1 asks for a request at any word, 3 only at a full FIFO, and 2
  // gives none. An overrun holds both back and raises the exception request instead, for 1 and 3
  // alike.
  uint32_t rie = (W >> 12) & 3;
  bool roe = (W & SHI_HROE) != 0;
  r[SHI_TX_PENDING] = (W & SHI_HTDE) && (W & SHI_HTIE);
  r[SHI_BERR_PENDING] = (W & SHI_HBER) && (W & SHI_HBIE);
  r[SHI_RXE_PENDING] = roe && (W & SHI_HRIE0);
  r[SHI_RX_PENDING] = (W & SHI_HRNE) && rie == 1 && !roe;
  r[SHI_RXF_PENDING] = (W & SHI_HRFF) && rie == 3 && !roe;
  // Written back only when different, so that clocks without a status change do not report one.
  if (W != r[SHI_HCSR]) {
    r[SHI_HCSR] = W;
    reg_changed(d, g, SHI_HCSR);
  }
}

// ---- the slots ----

int shi_set_reg(sim_device& d, sim_group& g, int row, uint32_t* value) {
  sim_step_wake(d, g);
  if (row < 0 || !value) return 0;
  // Writable rows take the same path as a core write, with its masks and side effects; other words
  // of the array are stored as given, so the caller answers for their consistency.
  if (row < sim_rows(g) && (g.desc->rows[row].format & VF_WRITE)) {
    write_reg(d, g, row, *value);
  } else if (row < SHI_WORDS) {
    g.regs[row] = *value;
  }
  reg_changed(d, g, row);
  return 1;
}

int shi_bus_write(sim_device& d, sim_group& g, uint32_t address, uint32_t value, int) {
  // The fourth address is htx when written and hrx when read. Reads need no such table, as rows 0
  // to 3 stand in the order of the addresses.
  static constexpr int rows[4] = {SHI_HCKR, SHI_HCSR, SHI_HSAR, SHI_HTX};
  uint32_t off = address - d.type->groups[sim_index(d, g)].reg_base;
  if (off < 4 || address == 0xffff) sim_step_wake(d, g);
  if (off < 4) write_reg(d, g, rows[off], value);
  else if (address == 0xffff) g.regs[SHI_IPR] = value & 0x3000;
  return 0;
}

void shi_bus_read(sim_device& d, sim_group& g, uint32_t address, uint32_t* value, int flag) {
  // The subtraction is unsigned: an address below the base wraps to a large offset and fails the
  // test, leaving *value untouched.
  uint32_t off = address - d.type->groups[sim_index(d, g)].reg_base;
  if (off < 4) {
    sim_step_wake(d, g);
    read_reg(d, g, int(off), value, flag);
  }
}

// Whether the requests already are what a clock's epilogue makes of hcsr.
bool requests_settled(const uint32_t* r, uint32_t w) {
  uint32_t rie = (w >> 12) & 3;
  bool roe = (w & SHI_HROE) != 0;
  return r[SHI_TX_PENDING] == ((w & SHI_HTDE) && (w & SHI_HTIE) ? 1u : 0u) &&
         r[SHI_BERR_PENDING] == ((w & SHI_HBER) && (w & SHI_HBIE) ? 1u : 0u) &&
         r[SHI_RXE_PENDING] == (roe && (w & SHI_HRIE0) ? 1u : 0u) &&
         r[SHI_RX_PENDING] == ((w & SHI_HRNE) && rie == 1 && !roe ? 1u : 0u) &&
         r[SHI_RXF_PENDING] == ((w & SHI_HRFF) && rie == 3 && !roe ? 1u : 0u);
}

// Whether a clock of the interface, off and not master, would change
// nothing: the FIFO count, status bits, pins, clock level and requests
// already as such a clock leaves them.
bool shi_off_idle(const sim_group& g, const uint32_t* p, uint32_t first) {
  const uint32_t* r = g.regs;
  uint32_t w = r[SHI_HCSR];
  // Each test is for something the next clock would alter: a status bit it would clear or set, or
  // a count or state it would zero. A master is excluded because its divider moves in every clock.
  if ((w & (SHI_HEN | SHI_HMST | SHI_HBUSY | SHI_HBER)) || (~w & (SHI_HTDE | SHI_HIDLE)) ||
      r[SHI_FIFO_COUNT] || r[SHI_STATE])
    return false;
  uint32_t sck = first << PIN_SCK;
  if ((p[3] & (first << PIN_MOSI)) || r[SHI_PREV_CLOCK] != ((p[0] & sck) ? 1u : 0u)) return false;
  if (hrqe_of(w) == 0 && (p[3] & (first << PIN_HREQ))) return false;
  return requests_settled(r, w);
}

// Whether a clock of an SPI slave waiting for a master's select would
// change nothing: nothing to load for sending, no edge on its clock pin (a
// word starts only at one), hbusy already following ss, its pins driven
// and released as the waiting row leaves them, the data pin's level kept,
// the requests settled. Any change of these comes from outside the model:
// its registers, its pins, a reset or an acknowledge.
bool shi_slave_idle(const sim_device& d, const sim_group& g, const uint32_t* p, uint32_t first) {
  const uint32_t* r = g.regs;
  uint32_t w = r[SHI_HCSR];
  if ((w & (SHI_HEN | SHI_HMST | SHI_HI2C | SHI_HTDE)) != (SHI_HEN | SHI_HTDE) || r[SHI_STATE] ||
      d.sig[SIG_STOP] != 0 || d.sig[SIG_RESET] == 1)
    return false;
  const uint32_t in = p[0], out = p[2], en = p[3];
  auto bit = [first](int pin) { return first << pin; };
  if (r[SHI_PREV_CLOCK] != ((in & bit(PIN_SCK)) ? 1u : 0u)) return false;
  if (((w & SHI_HBUSY) != 0) != !(in & bit(PIN_SS))) return false;
  if (r[SHI_PREV_SDA] != ((in & bit(PIN_MISO)) ? 1u : 0u)) return false;
  if (!(en & bit(PIN_MISO)) || (en & (bit(PIN_SCK) | bit(PIN_MOSI)))) return false;
  uint32_t q = hrqe_of(w);
  if (q == 0) {
    if (en & bit(PIN_HREQ)) return false;
  } else {
    // What spi_slave_hreq would drive in state 0: nothing is loaded for sending, so only mode 1
    // with room in the FIFO pulls the pin low.
    bool high = !(q == 1 && !(w & SHI_HRFF));
    if (!(en & bit(PIN_HREQ)) || ((out & bit(PIN_HREQ)) != 0) != high) return false;
  }
  return requests_settled(r, w);
}

bool shi_idle(const sim_device& d, const sim_group& g) {
  const reg_group& grp = d.type->groups[sim_index(d, g)];
  const uint32_t* p = d.pins + grp.port_index * PIN_STATE_WORDS;
  // Isolates the lowest set bit, the group's first pin: a mask of 0x1f0 gives 0x010.
  uint32_t first = grp.port_mask & (~grp.port_mask + 1);
  return (g.regs[SHI_HCSR] & SHI_HEN) ? shi_slave_idle(d, g, p, first) : shi_off_idle(g, p, first);
}

// An idle interface sleeps until something reaches it: its registers, a
// reset, an acknowledge, a write of its port's pins.
void shi_step(sim_device& d, sim_group& g) {
  if (shi_skip_idle && shi_idle(d, g)) {
    sim_step_sleep(d, g, d.type->groups[sim_index(d, g)].port_index);
    return;
  }
  // The object lives for one clock; whatever must last longer is kept in the group's words.
  shi_clock c(d, g);
  c.run();
}

void shi_reset(sim_device& d, sim_group& g, int, int) {
  sim_step_wake(d, g);
  init_state(d, g);
}

int shi_pending_vector(sim_device& d, sim_group& g) {
  const uint32_t* r = g.regs;
  if (!r[SHI_IPR]) return -1;
  int base = int(d.type->groups[sim_index(d, g)].vector_base);
  // The order is the priority, not the order of the vectors: with both a transmit and a receive
  // request pending, the transmit one, base + 0, is answered first.
  static constexpr struct { int word, offset; } order[6] = {
      {SHI_BERR_PENDING, 0xc}, {SHI_RXE_PENDING, 0xa}, {SHI_SPARE_PENDING, 2},
      {SHI_RXF_PENDING, 8},    {SHI_TX_PENDING, 0},    {SHI_RX_PENDING, 4}};
  for (const auto& o : order)
    if (r[o.word]) return base + o.offset;
  return -1;
}

void shi_ack_vector(sim_device& d, sim_group& g, int vector) {
  sim_step_wake(d, g);
  int off = vector - int(d.type->groups[sim_index(d, g)].vector_base);
  int word = off == 0 ? SHI_TX_PENDING : off == 2 ? SHI_SPARE_PENDING : off == 4 ? SHI_RX_PENDING
           : off == 8 ? SHI_RXF_PENDING : off == 0xa ? SHI_RXE_PENDING : SHI_BERR_PENDING;
  // This takes back the posted request, not its cause: if the status still calls for it, the next
  // clock posts it again. The wake above makes sure that there is such a clock.
  g.regs[word] = 0;
}

}  // namespace

const char* const shi_io_help[] = {
    "I/O file format for shi peripheral",
    "",
    "An input file gives the words the interface receives, one value per word",
    "(and per I2C address byte), right-aligned: an 8-bit word is 0 to $ff. A",
    "value replaces the bits shifted in from the data pin.",
    "  untimed:   12 34 56           three words",
    "  repeated:  12 #4              the same word four times",
    "  timed:     100 12 +50 34      $12 from cycle 100, $34 fifty cycles later",
    "An output file gets each transmitted word, right-aligned, as it starts.",
    nullptr};

// There is no catch-up entry here, unlike for the ssi: the interface sleeps only where a clock
// would change nothing, so skipped clocks leave nothing to make up.
const sim_group_ops shi_ops = {per_get_reg, shi_set_reg,  shi_bus_read,       shi_bus_write,
                               shi_step,    shi_reset,    shi_pending_vector, shi_ack_vector};

}  // namespace DSP_NS
