// The digital audio transmitter: two channels as biphase-mark coded
// subframes on one pin, a preamble, 24 audio bits, validity, user and
// channel status bits and parity each, 192 frames to a block, timed in half
// cells by the peripheral clock or by the aci pin.
#include "sim/periph/periph_dax.h"

#include "sim/periph/periph_serial.h"

namespace DSP_NS {

namespace {

// The first two lines are bits of the control register XCTR, the third of the status register
// XSTR. Values repeat between them (1u << 2 is XSTP in one and XAUR in the other), so a mask is
// only meaningful with its own register.
enum : uint32_t {
  XCB = 1u << 15, XUB = 1u << 14, XVB = 1u << 13, XCA = 1u << 12, XUA = 1u << 11,
  XVA = 1u << 10, XSTP = 1u << 2, XIEN = 1u << 1, XEN = 1u << 0,
  XTIP = 1u << 4, XBLK = 1u << 3, XAUR = 1u << 2, XADE = 1u << 0,
};
constexpr uint32_t KEPT_CTR = 0xfc00;   // the status bits of both channels survive a reset
constexpr uint32_t DATA_CELLS = 26;     // cells after the first one of a subframe's data
constexpr int LAST_FRAME = 191;

// Frame state and frame count both return to 0, so the next transmission opens with a block
// preamble. In XCTR only bits 10-15 stay, which also clears XEN, XIEN and the clock select.
void init_state(sim_device& d, sim_group& g) {
  uint32_t* w = g.regs;
  for (int i : {DAX_FRAME_STATE, DAX_EMPTY_PENDING, DAX_XSTR, DAX_BLOCK_PENDING,
                DAX_UNDERRUN_PENDING, DAX_FRAME_COUNT, DAX_CELL_DIVIDER, DAX_NEXT_IS_B})
    w[i] = 0;
  w[DAX_XCTR] &= KEPT_CTR;
  sim_note_change(d, g, DAX_XCTR);
  sim_note_change(d, g, DAX_XSTR);
}

// The tests on XCTR compare the new value with the stored one, so they must run before the
// register is overwritten at the end.
void write_reg(sim_device& d, sim_group& g, int row, uint32_t value) {
  uint32_t* w = g.regs;
  if (row == DAX_XADRA) {
    // From here on writes to the shared data address go to channel B, until load_a starts the next
    // frame and clears the flag.
    w[DAX_NEXT_IS_B] = 1;
  } else if (row == DAX_XADRB) {
    if (w[DAX_XSTR] & (XADE | XBLK)) ser_put(d, g, DAX_XSTR, w[DAX_XSTR] & ~(XADE | XBLK));
    // The underrun bit takes two steps to clear: a status read that saw it set (dax_bus_read notes
    // this in DAX_XAUR_SEEN), then a write of channel B data.
    if ((w[DAX_XSTR] & XAUR) && w[DAX_XAUR_SEEN]) {
      w[DAX_XAUR_SEEN] = 0;
      ser_put(d, g, DAX_XSTR, w[DAX_XSTR] & ~XAUR);
    }
  } else if (row == DAX_XCTR) {
    // Dropping XEN while XSTP is set lets the running frame finish: dax_clock keeps going on the
    // request alone until state 32 withdraws it. With XSTP clear the clocking ends at once.
    if ((w[DAX_XCTR] & XEN) && !(value & XEN)) w[DAX_STOP_REQUEST] = (value & XSTP) ? 1 : 0;
    if (!(value & XSTP)) w[DAX_STOP_REQUEST] = 0;
  }
  w[row] = value & g.desc->rows[row].mask;
  g.attr[row] |= ATTR_CHANGE;
  if (g.attr[row] & ATTR_OUT) stream_output_reg(d, sim_index(d, g), row);
}

// A subframe into the shifter: audio data with the three status bits above it.
void load(sim_device& d, sim_group& g, uint32_t data, uint32_t ctr, uint32_t v_bit, uint32_t u_bit,
          uint32_t c_bit) {
  uint32_t* w = g.regs;
  w[DAX_PARITY] = 0;
  w[DAX_BITS_LEFT] = DATA_CELLS;
  w[DAX_SUBFRAME_SHIFT] = (data & WORD24_MASK) | ((ctr & v_bit) ? 1u << 24 : 0) |
                          ((ctr & u_bit) ? 1u << 25 : 0) | ((ctr & c_bit) ? 1u << 26 : 0);
  dsp_value v = ser_value(int32_t(w[DAX_SUBFRAME_SHIFT]));
  stream_output_periph(d, sim_index(d, g), &v, 0);
}

void load_a(sim_device& d, sim_group& g, uint32_t& xstr) {
  uint32_t* w = g.regs;
  load(d, g, w[DAX_XADRA], w[DAX_XCTR], XVA, XUA, XCA);
  // Channel B's data and the control word are latched together with the load of channel A, so
  // writes during the frame affect the next frame and not its second half.
  w[DAX_LATCHED_B] = w[DAX_XADRB];
  w[DAX_LATCHED_CTR] = w[DAX_XCTR];
  w[DAX_NEXT_IS_B] = 0;
  // The program did not refill since the last frame: the old data again.
  xstr |= (xstr & XADE) ? XAUR : XADE;
  // The count is advanced at load time. Loading frame 191 wraps it to 0 and raises XBLK, and state
  // 31 then sees 0 and chooses the block preamble for the following frame.
  if (w[DAX_FRAME_COUNT] == LAST_FRAME) {
    w[DAX_FRAME_COUNT] = 0;
    xstr |= XBLK;
  } else {
    w[DAX_FRAME_COUNT]++;
  }
}

// One half cell: the next state, and whether ado changes level.
bool half_cell(sim_device& d, sim_group& g, uint32_t& xstr) {
  uint32_t* w = g.regs;
  uint32_t& s = w[DAX_FRAME_STATE];
  // States 0-7, 8-15 and 20-27 send the preambles for a block start, another channel A and channel
  // B; 16-19 and 28-31 send data and parity. The result is a level change, not a level: states 0-7
  // give 1,0,0,1,1,1,0,0, which from a low pin reads 1,1,1,0,1,0,0,0.
  switch (s) {
    case 0:
      xstr = (xstr & ~XBLK) | XTIP;
      load_a(d, g, xstr);
      s = 1;
      return true;
    case 1: case 2: case 6: case 9: case 10: case 12: case 13: case 21: case 22: case 24:
    case 27:
      s++;
      return false;
    case 3: case 4: case 5: case 11: case 14: case 23: case 25: case 26:
      s++;
      return true;
    case 7:
      s = 16;
      return false;
    case 8:
      load_a(d, g, xstr);
      s = 9;
      return true;
    case 15:
      s = 16;
      return true;
    case 16: case 28:
      s++;
      return true;
    case 17: case 29: {
      // Second half of a data bit: the pin changes again only for a 1. The counter starts at 26,
      // so 26 bits loop back to the previous state and the 27th goes on to parity.
      uint32_t bit = w[DAX_SUBFRAME_SHIFT] & 1;
      w[DAX_PARITY] ^= bit;
      bool more = w[DAX_BITS_LEFT] != 0;
      if (more) {
        w[DAX_BITS_LEFT]--;
        w[DAX_SUBFRAME_SHIFT] >>= 1;
      }
      s = more ? s - 1 : s + 1;
      return bit != 0;
    }
    case 18: case 30:
      s++;
      return true;
    case 19:
      // A change here sends a parity bit of 1, which makes the number of ones even.
      s = 20;
      return w[DAX_PARITY] == 1;
    case 20:
      load(d, g, w[DAX_LATCHED_B], w[DAX_LATCHED_CTR], XVB, XUB, XCB);
      s = 21;
      return true;
    case 31: {
      bool t = w[DAX_PARITY] == 1;
      s = w[DAX_STOP_REQUEST] ? 32 : w[DAX_FRAME_COUNT] != 0 ? 8 : 0;
      return t;
    }
    case 32:
      w[DAX_STOP_REQUEST] = 0;
      xstr &= ~XTIP;
      s = 0;
      return false;
    default:
      s = 0;  // a state no clock makes (a loaded state file): start a block again
      return false;
  }
}

void dax_clock(sim_device& d, sim_group& g) {
  uint32_t* w = g.regs;
  const reg_group& grp = ser_group(d, g);
  const int p = grp.port_index;
  // Isolates the lowest set bit of the port mask as aci; ado is the pin just above it.
  const uint32_t aci = grp.port_mask & (0u - grp.port_mask);
  const uint32_t ado = aci << 1;
  const uint32_t* pins = sim_pins(d, p);
  if (pins[PIN_OE] & aci) sim_pins_write(d, p)[PIN_OE] &= ~aci;
  if (!(pins[PIN_OE] & ado)) ser_pin(d, p, ado, (pins[PIN_OUT] & ado) ? 1 : 0);
  if (!ser_running(d)) {
    // DAX_HELD makes the reset of the state happen once per halt, not on each halted clock.
    if (!w[DAX_HELD]) {
      ser_pin(d, p, ado, 1);
      w[DAX_HELD] = 1;
      init_state(d, g);
    }
    return;
  }
  w[DAX_HELD] = 0;
  // half_cell works on this copy, so the register is written and reported at most once per clock.
  uint32_t xstr = w[DAX_XSTR];
  const uint32_t ctr = w[DAX_XCTR];
  if (!(ctr & XEN) && !w[DAX_STOP_REQUEST]) {
    ser_pin(d, p, ado, 1);
    w[DAX_CELL_DIVIDER] = 0;
  } else {
    // Clock select 0 counts each change of the internal clock signal, the other values only rising
    // edges of aci.
    uint32_t xcs = (ctr >> 3) & 3;
    bool edge;
    if (xcs == 0) {
      edge = d.sig[SIG_CLOCK] != w[DAX_PREV_PHASE];
      w[DAX_PREV_PHASE] = d.sig[SIG_CLOCK];
    } else {
      uint32_t level = (pins[PIN_IN] & aci) ? 1 : 0;
      edge = level && !w[DAX_PREV_ACI];
      w[DAX_PREV_ACI] = level;
    }
    if (edge) {
      if (w[DAX_CELL_DIVIDER] == 0) {
        // The reload value is one less than the divisor: 7 gives a half cell every 8 edges, and
        // select 1, 2 or 3 gives one every 2, 3 or 4 rising edges.
        w[DAX_CELL_DIVIDER] = xcs == 0 ? 7 : xcs;
        if (half_cell(d, g, xstr)) ser_pin(d, p, ado, (sim_pins(d, p)[PIN_OUT] & ado) ? 0 : 1);
      } else {
        w[DAX_CELL_DIVIDER]--;
      }
    }
  }
  if (xstr != w[DAX_XSTR]) ser_put(d, g, DAX_XSTR, xstr);
  xstr = w[DAX_XSTR];
  bool ien = ctr & XIEN;
  // The pending words follow the status bits on each running clock, so a request comes back while
  // its status bit and XIEN stay set.
  w[DAX_EMPTY_PENDING] = ien && (xstr & XADE);
  w[DAX_UNDERRUN_PENDING] = ien && (xstr & XAUR);
  w[DAX_BLOCK_PENDING] = ien && (xstr & XBLK);
}

// ---- slots ----

int dax_set_reg(sim_device& d, sim_group& g, int row, uint32_t* value) {
  return ser_set_reg(d, g, row, value, write_reg);
}

// The offset is unsigned, so an address below the base becomes a large number and matches none of
// the register offsets.
int dax_bus_write(sim_device& d, sim_group& g, uint32_t address, uint32_t value, int) {
  const reg_group& grp = ser_group(d, g);
  uint32_t off = address - grp.reg_base;
  if (off == 0) write_reg(d, g, g.regs[DAX_NEXT_IS_B] ? DAX_XADRB : DAX_XADRA, value);
  else if (off == 2) write_reg(d, g, DAX_XCTR, value);
  else if (off == 3) write_reg(d, g, DAX_XSTR, value);
  else if (address == 0xffff) g.regs[DAX_IPR_FIELD] = value & grp.priority_mask;
  return 0;
}

void dax_bus_read(sim_device& d, sim_group& g, uint32_t address, uint32_t* value, int flag) {
  uint32_t* w = g.regs;
  uint32_t off = address - ser_group(d, g).reg_base;
  int row;
  if (off == 0) row = (w[DAX_XSTR] & XADE) ? DAX_XADRA : DAX_XADRB;
  else if (off == 2) row = DAX_XCTR;
  else if (off == 3) row = DAX_XSTR;
  else return;
  *value = w[row];
  // Only a read with flag 1 counts as the first step of clearing the underrun bit.
  if (row == DAX_XSTR && flag == 1 && (w[DAX_XSTR] & XAUR)) w[DAX_XAUR_SEEN] = 1;
  sim_note_read(d, g, row);
}

void dax_reset(sim_device& d, sim_group& g, int, int) { init_state(d, g); }

constexpr ser_source dax_sources[] = {
    {DAX_UNDERRUN_PENDING, 0}, {DAX_BLOCK_PENDING, 2}, {DAX_EMPTY_PENDING, 6}};
int dax_pending_vector(sim_device& d, sim_group& g) {
  return ser_pending(d, g, DAX_IPR_FIELD, dax_sources);
}
void dax_ack_vector(sim_device& d, sim_group& g, int vector) { ser_ack(d, g, vector, dax_sources); }

}  // namespace

const char* const dax_io_help[] = {
    "Output file format for dax peripheral",
    "",
    "Each value is one subframe as it is loaded for transmission: bits 23-0",
    "the audio data, bit 24 the validity bit, bit 25 the user bit and bit 26",
    "the channel status bit; channel A and channel B alternate.",
    nullptr};

const sim_group_ops dax_ops = {per_get_reg, dax_set_reg, dax_bus_read,       dax_bus_write,
                               dax_clock,   dax_reset,   dax_pending_vector, dax_ack_vector};

}  // namespace DSP_NS
