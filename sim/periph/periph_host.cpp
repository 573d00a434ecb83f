// The host interface model. The host side is driven either by the change
// command (set_reg applies a host write's effects) or at pin level by the
// group's peripheral input stream, one bus pattern per clock; the model
// answers on the data pins and the request pin. Receive, transmit and
// command requests are recomputed every clock from the flags.
#include "sim/periph/periph_host.h"

#include "sim/periph/periph_pins.h"

namespace DSP_NS {

// Rows: the DSP side with its offsets, the host side with its host address
// in the help text and no X address.
#define HROW(name, off, mask, fmt, help, idx) {name, mask, off, 0x204000u, fmt, help, idx}
#define HOST_SIDE(cvr_mask, rx, tx)                                                          \
  HROW("cvr", 0, cvr_mask, VF_W8 | 1,                                                        \
       "Read-Write Command Vector Register. Host Processor Address 1.", 0),                  \
      HROW("hcr", 0, 0x1f, VF_W8 | 1 | VF_RW, "Control Register.", 1),                       \
      HROW(rx, 3, WORD24_MASK, VF_W24 | 1 | VF_READ, "Receive Data Register", 2),               \
      HROW("hsr", 1, 0x9f, VF_W8 | 1 | VF_READ, "Status Register.", 3),                      \
      HROW(tx, 3, WORD24_MASK, VF_W24 | 1 | VF_WRITE, "Transmit Data Register", 4),             \
      HROW("icr", 0, 0xfb, VF_W8 | 1,                                                        \
           "Read-Write Interrupt Control Register. Host Processor Address 0.", 5),           \
      HROW("isr", 0, 0xdf, VF_W8 | 1,                                                        \
           "Read-Only Interrupt Status Register. Host Processor Address 2.", 6),             \
      HROW("ivr", 0, 0xff, VF_W8 | 1,                                                        \
           "Read-Write Interrupt Vector Register. Host Processor Address 3.", 7),            \
      HROW("rxh", 0, 0xff, VF_W8 | 1,                                                        \
           "Read-Only Receive Byte Register (High Byte). Host Processor Address 5.", 8),     \
      HROW("rxl", 0, 0xff, VF_W8 | 1,                                                        \
           "Read-Only Receive Byte Register (Low Byte). Host Processor Address 7.", 9),      \
      HROW("rxm", 0, 0xff, VF_W8 | 1,                                                        \
           "Read-Only Receive Byte Register (Mid Byte). Host Processor Address 6.", 10),     \
      HROW("txh", 0, 0xff, VF_W8 | 1,                                                        \
           "Write-Only Transmit Byte Register (High Byte). Host Processor Address 5.", 11),  \
      HROW("txl", 0, 0xff, VF_W8 | 1,                                                        \
           "Write-Only Transmit Byte Register (Low Byte). Host Processor Address 7.", 12),   \
      HROW("txm", 0, 0xff, VF_W8 | 1,                                                        \
           "Write-Only Transmit Byte Register (Mid Byte). Host Processor Address 6.", 13)

const reg_row host_rows_9f[HOST_ROWS] = {HOST_SIDE(0x9f, "hrx", "htx")};
const reg_row host_rows_bf[HOST_ROWS] = {HOST_SIDE(0xbf, "hrx", "htx")};
const reg_row host_rows_111_sim[HOST_ROWS] = {HOST_SIDE(0xbf, "horx", "hotx")};

namespace {

void put(sim_device& d, sim_group& g, int i, uint32_t v) {
  g.regs[i] = v;
  sim_note_change(d, g, i);
}
void set_bits(sim_device& d, sim_group& g, int i, uint32_t bits, bool on) {
  uint32_t v = on ? g.regs[i] | bits : g.regs[i] & ~bits;
  if (v != g.regs[i]) put(d, g, i, v);
}

// The DSP side's write of hcr or htx.
void write_reg(sim_device& d, sim_group& g, int index, uint32_t value) {
  uint32_t v = value & g.desc->rows[index].mask;
  if (index == HOST_HCR) {
    uint32_t isr = (g.regs[HOST_ISR] & ~(ISR_HF3 | ISR_HF2)) | (v & (HCR_HF3 | HCR_HF2));
    if (isr != g.regs[HOST_ISR]) put(d, g, HOST_ISR, isr);
  } else {
    set_bits(d, g, HOST_HSR, HSR_HTDE, false);
  }
  put(d, g, index, v);
}

// Reset: every kind, but STOP keeps the control register and the port copies.
void host_init(sim_device& d, sim_group& g, int kind) {
  uint32_t* w = g.regs;
  put(d, g, HOST_HSR, HSR_HTDE);
  if (kind) {
    put(d, g, HOST_HCR, 0);
    w[HOST_PINSEL] = w[HOST_PORT_DATA] = w[HOST_PORT_DDR] = 0;
  }
  put(d, g, HOST_CVR, (sim_group_info(d, g).vector_base | 4) / 2);
  put(d, g, HOST_ICR, 0);
  put(d, g, HOST_ISR, ISR_TRDY | ISR_TXDE);
  put(d, g, HOST_IVR, 0x0f);
  for (int i : {HOST_DMA_BYTE, HOST_CMD_REQ, HOST_RX_REQ, HOST_TX_REQ, HOST_TX_WAITS,
                HOST_CMD_TAKEN})
    w[i] = 0;
}

// The register a host read of an address gives; isr shows HF3 and HF2 of hcr.
uint32_t host_read_value(sim_device& d, sim_group& g, uint32_t a) {
  static const int rows[8] = {HOST_ICR, HOST_CVR, HOST_ISR, HOST_IVR,
                              HOST_RXH, HOST_RXH, HOST_RXM, HOST_RXL};
  int r = rows[a & 7];
  g.attr[r] |= ATTR_TAKEN;
  uint32_t v = g.regs[r];
  if (r == HOST_ISR) v = (v & ~(ISR_HF3 | ISR_HF2)) | (g.regs[HOST_HCR] & (HCR_HF3 | HCR_HF2));
  if (a == 7) set_bits(d, g, HOST_ISR, ISR_RXDF, false);
  return v & 0xff;
}

// A host write of an address: addresses 2 and 4 go to a scratch word.
void host_write_value(sim_device& d, sim_group& g, uint32_t a, uint32_t byte) {
  static const int rows[8] = {HOST_ICR, HOST_CVR, HOST_SINK, HOST_IVR,
                              HOST_SINK, HOST_TXH, HOST_TXM, HOST_TXL};
  uint32_t v = byte & 0xff;
  host_set_reg(d, g, rows[a & 7], &v);
}

// The position of the lowest pin. Kept in the state words as the saved
// layout has it, but always taken from the pin mask: a loaded word is not
// trusted as a shift.
uint32_t shift_of(sim_group& g, const reg_group& info) {
  uint32_t sh = info.port_mask ? uint32_t(__builtin_ctz(info.port_mask)) : 0;
  g.regs[HOST_SHIFT] = sh;
  g.regs[HOST_SHIFT_OK] = 1;
  return sh;
}

// The port registers that the host shares: data direction and data follow
// the control register at the port's stride.
uint32_t port_stride(const reg_group& info) { return info.port_ctl_address == 0xffe0 ? 2 : 1; }

// Interrupt requests, every clock, pins or not.
void requests(sim_group& g) {
  uint32_t* w = g.regs;
  uint32_t on = w[HOST_IPR] ? 1 : 0;
  w[HOST_TX_REQ] = on && (w[HOST_HCR] & HCR_HTIE) && (w[HOST_HSR] & HSR_HTDE);
  w[HOST_RX_REQ] = on && (w[HOST_HCR] & HCR_HRIE) && (w[HOST_HSR] & HSR_HRDF);
  w[HOST_CMD_REQ] = on && (w[HOST_HCR] & HCR_HCIE) && (w[HOST_HSR] & HSR_HCP);
  if (w[HOST_CMD_REQ]) w[HOST_CMD_TAKEN] = 1;
}

// One clock of the bus; b selects 81300's separate strobes. True when the
// clock changed nothing and the next one would not either: no pin moved
// since the last clock, no stream value came, no word moved.
bool host_clock(sim_device& d, sim_group& g, bool b) {
  uint32_t* w = g.regs;
  const reg_group& info = sim_group_info(d, g);
  int p = info.port_index;
  uint32_t gmask = info.port_mask;
  uint32_t& flags = d.st->group_marks_[sim_index(d, g)].attr;
  if (!w[HOST_PINSEL]) {
    if (w[HOST_OWNS]) {
      w[HOST_OWNS] = 0;
      flags &= ~GRPF_ACTIVE;
      host_init(d, g, RESET_STOP);
    }
    requests(g);
    return true;
  }
  uint32_t sh = shift_of(g, info);
  bool took = false;
  if (!w[HOST_OWNS]) {
    w[HOST_OWNS] = 1;
    flags |= GRPF_ACTIVE;
    sim_pin_release(d, p, gmask);
    sim_pin_drive(d, p, HBUS_HREQ << sh, HBUS_HREQ << sh);
    took = true;
  }
  bool quiet = !took;
  uint32_t pattern;
  if (sim_periph_input(d, g, &pattern)) {
    quiet = false;
    uint32_t* pins = sim_pins_write(d, p);
    uint32_t control = b ? HBUS_HA | HBUS_HOE | HBUS_HWE | HBUS_HACK | HBUS_HCS
                         : HBUS_HA | HBUS_HRW | HBUS_HEN | HBUS_HACK;
    bool writing = b ? !(pattern & HBUS_HWE) && !(pattern & HBUS_HCS) && (pattern & HBUS_HACK)
                     : !(pattern & HBUS_HRW) && !(pattern & HBUS_HEN) && (pattern & HBUS_HACK);
    if (writing) control |= HBUS_DATA;
    pins[PIN_LEVEL] = (pins[PIN_LEVEL] & ~gmask) | ((pattern << sh) & gmask);
    pins[PIN_DRIVEN] = (pins[PIN_DRIVEN] & ~gmask) | ((control << sh) & gmask);
  }
  // A strobe that nothing drives reads as inactive, so that without a pin
  // stream the bus is idle and words can still move.
  const uint32_t* cur = sim_pins(d, p);
  uint32_t strobes = (b ? HBUS_HOE | HBUS_HWE | HBUS_HCS | HBUS_HACK : HBUS_HEN | HBUS_HACK) << sh;
  uint32_t in = ((cur[PIN_LEVEL] | (strobes & ~cur[PIN_DRIVEN])) & gmask) >> sh;
  const uint32_t* old = cur + PIN_HALF_WORDS;
  uint32_t prev = ((old[PIN_LEVEL] | (strobes & ~old[PIN_DRIVEN])) & gmask) >> sh;
  if (((cur[PIN_LEVEL] ^ old[PIN_LEVEL]) | (cur[PIN_DRIVEN] ^ old[PIN_DRIVEN])) & gmask)
    quiet = false;
  uint32_t out_before = cur[PIN_OUT] & gmask, enable_before = cur[PIN_ENABLE] & gmask;
  uint32_t data_pins = HBUS_DATA << sh;
  uint32_t addr = (in & HBUS_HA) >> 8;

  // 4. Host accesses.
  bool idle, start, end, read_start, write_start, write_end, release;
  if (b) {
    idle = (in & HBUS_HCS) || ((in & HBUS_HOE) && (in & HBUS_HWE));
    bool was_idle = w[HOST_WAS_IDLE] != 0;
    if (was_idle != idle) quiet = false;
    start = was_idle && !idle;
    end = !was_idle && idle;
    read_start = start && (in & HBUS_HWE) && !(in & HBUS_HOE);
    write_start = start && !(in & HBUS_HWE);
    write_end = end && !(prev & HBUS_HWE);
    release = end || (in & HBUS_HOE);
    w[HOST_WAS_IDLE] = idle;
  } else {
    idle = (in & HBUS_HEN) != 0;
    start = (prev & HBUS_HEN) && !idle;
    end = !(prev & HBUS_HEN) && idle;
    bool reading = (in & HBUS_HRW) != 0;
    read_start = start && reading;
    write_start = start && !reading;
    write_end = end && !reading;
    release = end;
  }
  if (read_start) sim_pin_drive(d, p, data_pins, host_read_value(d, g, addr) << sh);
  if (write_start && addr == 7) set_bits(d, g, HOST_ISR, ISR_TXDE, false);
  if (write_end) host_write_value(d, g, addr, in & HBUS_DATA);
  if (release && (cur[PIN_ENABLE] & data_pins)) sim_pin_release(d, p, data_pins);

  bool dma = (w[HOST_ISR] & ISR_DMA) != 0;
  bool hack = (in & HBUS_HACK) != 0;
  bool bus_free = idle && (!dma || hack);
  // 5. DSP to host.
  if (bus_free && !(w[HOST_HSR] & HSR_HTDE) && !(w[HOST_ISR] & ISR_RXDF)) {
    quiet = false;
    uint32_t v = w[HOST_HTX];
    put(d, g, HOST_RXH, (v >> 16) & 0xff);
    put(d, g, HOST_RXM, (v >> 8) & 0xff);
    put(d, g, HOST_RXL, v & 0xff);
    g.attr[HOST_HTX] |= ATTR_TAKEN;
    set_bits(d, g, HOST_HSR, HSR_HTDE, true);
    set_bits(d, g, HOST_ISR, ISR_RXDF, true);
  }
  // 6. Host to DSP.
  if (!(w[HOST_ISR] & ISR_TXDE) && !(w[HOST_HSR] & HSR_HRDF) && w[HOST_TX_WAITS]) {
    quiet = false;
    put(d, g, HOST_HRX, w[HOST_TX_WORD]);
    w[HOST_TX_WAITS] = 0;
    g.attr[HOST_TXH] |= ATTR_TAKEN;
    g.attr[HOST_TXL] |= ATTR_TAKEN;
    set_bits(d, g, HOST_HSR, HSR_HRDF, true);
    set_bits(d, g, HOST_ISR, ISR_TXDE, true);
  }
  // 7. Request and acknowledge.
  bool hack_fall = (prev & HBUS_HACK) && !hack, hack_rise = !(prev & HBUS_HACK) && hack;
  bool request = (w[HOST_ISR] & ISR_HREQ) != 0;
  uint32_t icr = w[HOST_ICR];
  if (!dma) {
    request = ((icr & ICR_RREQ) && (w[HOST_ISR] & ISR_RXDF)) ||
              ((icr & ICR_TREQ) && (w[HOST_ISR] & ISR_TXDE));
    if (request && (in & HBUS_HRW) && !b) {
      if (hack_fall) sim_pin_drive(d, p, data_pins, w[HOST_IVR] << sh);
      if (hack_rise) sim_pin_release(d, p, data_pins);
    } else if (request && b && !(in & HBUS_HOE)) {
      if (hack_fall) sim_pin_drive(d, p, data_pins, w[HOST_IVR] << sh);
      if (hack_rise) sim_pin_release(d, p, data_pins);
    }
  } else if ((icr & 3) == 2) {
    if (idle) {
      if (hack_fall) request = false;
      if (hack_rise) {
        static const int bytes[4] = {HOST_TXL, HOST_TXH, HOST_TXM, HOST_TXL};
        uint32_t k = w[HOST_DMA_BYTE] & 3;
        put(d, g, bytes[k], in & HBUS_DATA);
        if (k == 3 || k == 0) {
          w[HOST_DMA_BYTE] = (icr & ICR_HM) >> 5;
          w[HOST_TX_WORD] = w[HOST_TXH] << 16 | w[HOST_TXM] << 8 | w[HOST_TXL];
          w[HOST_TX_WAITS] = 1;
          set_bits(d, g, HOST_ISR, ISR_TXDE, false);
        } else {
          w[HOST_DMA_BYTE]++;
        }
      }
      if (hack && (w[HOST_ISR] & ISR_TXDE)) request = true;
    }
  } else if ((icr & 3) == 1) {
    if (idle) {
      static const int bytes[4] = {HOST_RXL, HOST_RXH, HOST_RXM, HOST_RXL};
      uint32_t k = w[HOST_DMA_BYTE] & 3;
      if (hack_fall) {
        request = false;
        g.attr[bytes[k]] |= ATTR_TAKEN;
        sim_pin_drive(d, p, data_pins, w[bytes[k]] << sh);
      }
      if (hack_rise) {
        sim_pin_release(d, p, data_pins);
        if (k == 3 || k == 0) {
          w[HOST_DMA_BYTE] = (icr & ICR_HM) >> 5;
          set_bits(d, g, HOST_ISR, ISR_RXDF, false);
        } else {
          w[HOST_DMA_BYTE]++;
        }
      }
      if (hack && (w[HOST_ISR] & ISR_RXDF)) request = true;
    }
  } else {
    request = false;
  }
  // 8. Status and pins.
  uint32_t isr = w[HOST_ISR] & ~(ISR_HREQ | ISR_TRDY);
  if (request) isr |= ISR_HREQ;
  if ((isr & ISR_TXDE) && !(w[HOST_HSR] & HSR_HRDF)) isr |= ISR_TRDY;
  if (isr != w[HOST_ISR]) {
    quiet = false;
    put(d, g, HOST_ISR, isr);
  }
  uint32_t hreq = HBUS_HREQ << sh, level = request ? 0 : hreq;
  if (!(cur[PIN_ENABLE] & hreq) || (cur[PIN_OUT] & hreq) != level) sim_pin_drive(d, p, hreq, level);
  const uint32_t* now = sim_pins(d, p);
  if (took || (now[PIN_OUT] & gmask) != out_before || (now[PIN_ENABLE] & gmask) != enable_before) {
    quiet = false;
    sim_periph_output(d, g, (now[PIN_OUT] & now[PIN_ENABLE] & gmask) >> sh, -1);
  }
  requests(g);
  return quiet;
}

}  // namespace

int host_set_reg(sim_device& d, sim_group& g, int row, uint32_t* value) {
  if (row < 0 || row >= HOST_WORDS || row >= sim_words(g) || !value) return 0;
  sim_step_wake(d, g);
  uint32_t* w = g.regs;
  uint32_t v = value[0];
  switch (row) {
    case HOST_CVR:
      v &= g.desc->rows[HOST_CVR].mask;
      set_bits(d, g, HOST_HSR, HSR_HCP, (value[0] & CVR_HC) != 0);
      break;
    case HOST_ICR: {
      v &= 0xfb;
      if (v & ICR_INIT) {
        w[HOST_DMA_BYTE] = (v & ICR_HM) >> 5;
        if (v & ICR_RREQ) {
          set_bits(d, g, HOST_ISR, ISR_RXDF, false);
          set_bits(d, g, HOST_HSR, HSR_HTDE, true);
        }
        if (v & ICR_TREQ) {
          set_bits(d, g, HOST_ISR, ISR_TXDE, true);
          set_bits(d, g, HOST_HSR, HSR_HRDF, false);
        }
      }
      bool dma = (v & ICR_HM) != 0;
      uint32_t hsr = (w[HOST_HSR] & ~(HSR_HF1 | HSR_HF0 | HSR_DMA)) | (v & (ICR_HF1 | ICR_HF0)) |
                     (dma ? uint32_t(HSR_DMA) : 0u);
      if (hsr != w[HOST_HSR]) put(d, g, HOST_HSR, hsr);
      set_bits(d, g, HOST_ISR, ISR_DMA, dma);
      v &= ~ICR_INIT;
      break;
    }
    case HOST_TXL:
      v &= 0xff;
      w[HOST_TX_WAITS] = 1;
      w[HOST_TX_WORD] = w[HOST_TXH] << 16 | w[HOST_TXM] << 8 | v;
      // As a host write of address 7 does: the word waits, the register is full.
      set_bits(d, g, HOST_ISR, ISR_TXDE, false);
      break;
    case HOST_IVR: case HOST_RXH: case HOST_RXL: case HOST_TXH: case HOST_TXM: v &= 0xff; break;
    case HOST_HCR: case HOST_HTX:
      write_reg(d, g, row, v);
      return 1;
    default: v &= WORD24_MASK; break;
  }
  put(d, g, row, v);
  return 1;
}

void host_bus_read(sim_device& d, sim_group& g, uint32_t address, uint32_t* value, int flag) {
  const reg_group& info = sim_group_info(d, g);
  uint32_t* w = g.regs;
  uint32_t base = info.reg_base;
  int r = address == base ? HOST_HCR : address == base + 1 ? HOST_HSR
                                       : address == base + 3 ? HOST_HRX : -1;
  if (r >= 0) {
    *value = w[r];
    if (flag != 1) return;
    sim_note_read(d, g, r);
    if (r == HOST_HRX) {
      sim_step_wake(d, g);
      set_bits(d, g, HOST_HSR, HSR_HRDF, false);
      if (w[HOST_ISR] & ISR_TXDE) set_bits(d, g, HOST_ISR, ISR_TRDY, true);
    }
    return;
  }
  if (!info.port_ctl_bits) return;
  uint32_t pc = info.port_ctl_address, stride = port_stride(info);
  if (address == pc) *value = w[HOST_PINSEL] & info.port_ctl_bits;
  else if (address == pc + stride) *value = w[HOST_PORT_DDR] & info.port_mask;
  else if (address == pc + 2 * stride) *value = w[HOST_PORT_DATA] & info.port_mask;
}

bool host_nap_apart(const sim_device& d, const sim_group& g, uint32_t address) {
  const reg_group& info = sim_group_info(d, g);
  const uint32_t base = info.reg_base;
  if (address == base || address == base + 1 || address == base + 3 || address == 0xffff) return false;
  if (!info.port_ctl_bits) return true;
  const uint32_t pc = info.port_ctl_address, stride = port_stride(info);
  return address != pc && address != pc + stride && address != pc + 2 * stride;
}

int host_bus_write(sim_device& d, sim_group& g, uint32_t address, uint32_t value, int) {
  const reg_group& info = sim_group_info(d, g);
  uint32_t* w = g.regs;
  const uint32_t base = info.reg_base;
  // (the copies of the port's direction and data registers are read only
  // by a bus read, never by the step: their writes leave a sleeping step
  // asleep, as the serial models' do; they are the port's own cycles,
  // looked at first)
  const bool own = address == base || address == base + 3 || address == 0xffff;
  if (info.port_ctl_bits && !own) {
    const uint32_t from_pc = address - info.port_ctl_address, stride = port_stride(info);
    if (from_pc == 2 * stride) return int(w[HOST_PORT_DATA] = value & info.port_mask);
    if (from_pc == stride) return int(w[HOST_PORT_DDR] = value & info.port_mask);
    if (from_pc == 0) {
      sim_step_wake(d, g);
      w[HOST_PINSEL] = value & info.port_ctl_bits;
      // Of two adjacent bits the upper one leaves HACK to the port.
      uint32_t upper = info.port_ctl_bits == 3 ? 2 : 0;
      w[HOST_HACK_FREE] = value & upper;
      uint32_t sh = shift_of(g, info);
      if (!w[HOST_PINSEL]) return 0;
      return int((w[HOST_HACK_FREE] ? 0x3fffu : 0x7fffu) << sh);
    }
  }
  if (address == base) {
    sim_step_wake(d, g);
    write_reg(d, g, HOST_HCR, value);
  } else if (address == base + 3) {
    sim_step_wake(d, g);
    write_reg(d, g, HOST_HTX, value);
  } else if (address == 0xffff) {
    sim_step_wake(d, g);
    w[HOST_IPR] = value & info.priority_mask;
  }
  return 0;
}

// Without the pins only the requests are computed, from flags that change
// only through the group's own accesses; with them, a bus that stands still
// and has no word to move changes nothing either. Such a clock puts the
// step to sleep until an access, a reset or a pin write wakes it.
void host_step(sim_device& d, sim_group& g) {
  if (sim_periph_held(d)) return;
  if (host_clock(d, g, false)) sim_step_sleep(d, g, sim_group_info(d, g).port_index);
}

void host_step_b(sim_device& d, sim_group& g) {
  if (sim_periph_held(d)) return;
  if (host_clock(d, g, true)) sim_step_sleep(d, g, sim_group_info(d, g).port_index);
}

void host_reset(sim_device& d, sim_group& g, int kind, int) {
  sim_step_wake(d, g);
  host_init(d, g, kind);
}

int host_pending_vector(sim_device& d, sim_group& g) {
  const uint32_t* w = g.regs;
  if (!w[HOST_IPR]) return -1;
  if (w[HOST_CMD_REQ]) return int((w[HOST_CVR] & CVR_HV) * 2);
  uint32_t base = sim_group_info(d, g).vector_base;
  if (w[HOST_RX_REQ]) return int(base);
  if (w[HOST_TX_REQ]) return int(base + 2);
  return -1;
}

void host_ack_vector(sim_device& d, sim_group& g, int vector) {
  sim_step_wake(d, g);
  uint32_t* w = g.regs;
  if (w[HOST_CMD_TAKEN] && vector == int((w[HOST_CVR] & CVR_HV) * 2)) {
    put(d, g, HOST_CVR, w[HOST_CVR] & CVR_HV);
    set_bits(d, g, HOST_HSR, HSR_HCP, false);
    w[HOST_CMD_TAKEN] = w[HOST_CMD_REQ] = 0;
  } else if (vector == int(sim_group_info(d, g).vector_base)) {
    w[HOST_RX_REQ] = 0;
  } else {
    w[HOST_TX_REQ] = 0;
  }
}

}  // namespace DSP_NS
