// The external memory interface. The program sets a base address and writes
// or reads a data register; the interface then runs the memory cycles on its
// pins, lane by lane: DRAM row and column strobes with refresh, or SRAM
// address, strobe and wait states. Variant A (81044) and variant B (81077,
// 81099) share one clock; B adds a third word-length bit, a fourth
// access-mode bit with a page-per-lane DRAM mode, and two address-wrap
// interrupts, and numbers its access states differently.
#include "sim/periph/periph_emi.h"

#include <array>

#include "base/mem_page.h"
#include "sim/core/memory.h"
#include "sim/periph/pin_io.h"

namespace DSP_NS {

const char* const emi_io_help[] = {
    "I/O file format for emi peripheral",
    "",
    "An input file gives the lanes (bytes or nibbles) that the interface reads",
    "from its memory, one value per lane; each value is also kept in the memory.",
    "An output file gets each lane the interface writes.",
    "Memory streams of the layout spaces e0, e1, ... give and take whole words at",
    "the word address of each access.",
    nullptr};

// When false, emi_step runs the full clock even for an idle interface.
bool emi_skip_idle = true;

// ---- lanes and addresses ----

emi_lane_row emi_lanes_of(int mode) {
  // Each row holds the lane count, the index of the first lane and the right shift of a written
  // word. Mode 4 has six lanes starting at 2, so they use indices 2 to 7 of a group of eight. Rows
  // with 0 lanes describe modes that transfer nothing.
  static constexpr emi_lane_row rows[16] = {
      {2, 0, 16}, {1, 0, 16}, {4, 0, 8}, {2, 0, 8}, {6, 2, 0}, {3, 1, 0}, {4, 4, 8}, {2, 2, 8},
      {0, 0, 0},  {0, 0, 0},  {3, 1, 12}, {2, 0, 8}, {5, 3, 4}, {3, 1, 0}, {0, 0, 0}, {0, 0, 0}};
  return rows[mode & 15];
}

namespace {

// Lane-index bits a word of mode m spreads over.
constexpr int lane_bits[8] = {1, 0, 2, 1, 3, 2, 3, 2};

// Mirrors the low bits of v: lane 6 of 8, binary 110, becomes 011.
uint32_t reversed(uint32_t v, int bits) {
  uint32_t r = 0;
  for (int i = 0; i < bits; i++) r |= ((v >> i) & 1) << (bits - 1 - i);
  return r;
}

// SRAM: the 19-bit field of ma0-ma17 (bits 0-17) and mcs0 (bit 18) for k =
// EAM1-EAM0 of 1 to 3; chip selects are low active in bits 15-18.
uint32_t sram_field(int k, int m, uint32_t a, uint32_t lane) {
  uint32_t l0 = lane & 1, l1 = (lane >> 1) & 1, l2 = (lane >> 2) & 1;
  bool pair = m == 0 || m == 3, wide = m == 4 || m == 6;
  // In this layout bit 18 is never set, because every form fits in 18 bits, so mcs0 stays low and
  // selected.
  if (k == 1) {
    if (m == 1) return a & 0x3ffff;
    if (pair) return (a & 0x1ffff) * 2 + l0;
    if (wide) return (a & 0x7fff) * 8 + reversed(lane & 7, 3);
    return (a & 0xffff) * 4 + reversed(lane & 3, 2);
  }
  if (k == 2) {
    uint32_t f, s;
    // The lowest address bit picks the chip here: a = 5 gives f = 2 and s = 1, hence 0x40002, with
    // mcs0 high and ma17 low.
    if (m == 1) f = (a / 2) & 0x1ffff, s = a & 1;
    else if (pair) f = a & 0x1ffff, s = l0;
    else if (wide) f = (a & 0x7fff) * 4 + l2 + l1 * 2, s = l2;
    else f = (a & 0xffff) * 2 + l0, s = l1;
    return f | (s ? 1u << 18 : 1u << 17);  // the other select stays high
  }
  uint32_t f, h, s;
  if (m == 1) f = (a / 4) & 0x7fff, h = (a >> 1) & 1, s = a & 1;
  else if (pair) f = (a / 2) & 0x7fff, h = a & 1, s = l0;
  else if (wide) f = (a & 0x3fff) * 2 + l0, h = l1, s = l2;
  else f = a & 0x7fff, h = l0, s = l1;
  // (h, s) selects mcs0, ma17, ma16, ma15 for (0,0), (0,1), (1,0), (1,1).
  static constexpr uint32_t selected[4] = {1u << 18, 1u << 17, 1u << 16, 1u << 15};
  // All four selects start high and the chosen one is cleared. For mode 1 and a = 6, f = 1, h = 1
  // and s = 0, so ma16 goes low and the field is 0x68001.
  return f | (0x78000u & ~selected[h * 2 + s]);
}

// DRAM: row and column of lane L of the word at a.
void dram_parts(int f, uint32_t a, uint32_t lane, uint32_t* row, uint32_t* col) {
  int k = (f >> 3) & 3;
  if ((f & 0x60) == 0x60) {  // page per lane: every lane a whole cycle at its own address
    int n = 8 + k;
    uint32_t m = (1u << n) - 1;
    *row = a & m;
    *col = (a >> n) & m;
    return;
  }
  int r = 8 + k, lb = lane_bits[f & 7];
  uint32_t m = (1u << r) - 1;
  *row = a & m;
  *col = (((a >> r) << lb) & m) | reversed(lane & ((1u << lb) - 1), lb);
}

}  // namespace

uint32_t emi_lane_index(int f, uint32_t a, int lane) {
  int eam = (f >> 3) & 7;
  if (f & 0x20) {  // EAM2: DRAM
    uint32_t row, col;
    dram_parts(f, a, uint32_t(lane), &row, &col);
    // Rows have at most 11 bits, so a factor of 2048 keeps row and column apart. The clock builds
    // EMI_MEMORY_INDEX the same way, and both must change together.
    return col * 2048 + row;
  }
  if (eam == 0) return a & 0x7fff;
  return sram_field(eam & 3, f & 7, a, uint32_t(lane));
}

uint32_t emi_address_mask(int f) {
  int eam = (f >> 3) & 7, m = f & 7;
  if (f & 0x20) {  // DRAM: row bits, then the column bits the lanes leave
    // Row and column have r bits each, and the lane number takes lane_bits of the column. With r =
    // 8 and mode 0 that leaves 15 bits, a mask of 0x7fff.
    int r = 8 + (eam & 3);
    return (1u << (2 * r - lane_bits[m])) - 1;
  }
  if (eam == 0) return 0x7fff;
  // Rows are for EAM1-EAM0 of 1, 2 and 3. The widths match the address bits that sram_field keeps,
  // with the bits spent on chip selects included.
  static constexpr int bits[3][8] = {{17, 18, 16, 17, 15, 16, 15, 16},
                                     {17, 18, 16, 17, 15, 16, 15, 16},
                                     {16, 17, 15, 16, 14, 15, 14, 15}};
  return (1u << bits[(eam & 3) - 1][m]) - 1;
}

namespace {

// Pins of pin-state group 5.
constexpr uint32_t DATA = 0xff;
constexpr int MA = 8;  // ma0 at bit 8
constexpr uint32_t MA15 = 1u << 23, MA16 = 1u << 24, MA17 = 1u << 25, MCS0 = 1u << 26,
                   MWR = 1u << 27, MRD = 1u << 28;

// Access kinds.
enum : uint32_t { READ0 = 1, READ1 = 2, WRITE0 = 4, WRITE1 = 8 };

// The wrap check's address widths, by 8 x EAM + mode.
constexpr uint8_t wrap_bits[64] = {
    15, 15, 15, 15, 15, 15, 15, 15, 17, 18, 16, 17, 15, 16, 15, 16, 17, 18, 16, 17, 15, 16,
    15, 16, 16, 17, 15, 16, 14, 15, 14, 15, 15, 16, 14, 15, 13, 14, 13, 14, 17, 18, 16, 17,
    15, 16, 15, 16, 19, 20, 18, 19, 17, 18, 17, 19, 21, 22, 20, 21, 19, 20, 19, 20};

// Variant B numbers its access states apart from A: the clock runs on A's
// numbers, with 27 and 28 for B's two extra states (a DRAM read or write at
// the next address), and B's array keeps B's numbers.
constexpr uint8_t b_to_a[29] = {0,  1,  2,  3,  4,  5,  6,  27, 7,  8,  9,  10, 11, 12, 28,
                                13, 14, 15, 16, 17, 18, 25, 19, 20, 21, 26, 22, 23, 24};
constexpr int A_READ_NEXT = 27, A_WRITE_NEXT = 28;
constexpr std::array<uint8_t, 29> make_a_to_b() {
  std::array<uint8_t, 29> t{};
  for (int i = 0; i < 29; i++) t[b_to_a[i]] = uint8_t(i);
  return t;
}
constexpr std::array<uint8_t, 29> a_to_b = make_a_to_b();

// A short-lived view of one group, built anew for each slot call. All lasting state is in the
// register array, reached through ix for the words whose position differs between the variants.
// The member order matters, because blk is initialised from ix.
struct emi {
  sim_device& d;
  sim_group& g;
  uint32_t* r;
  const emi_words& ix;
  bool b;
  uint32_t* blk;

  emi(sim_device& dev, sim_group& grp, bool variant_b)
      : d(dev), g(grp), r(grp.regs), ix(variant_b ? EMI_B_WORDS : EMI_A_WORDS), b(variant_b),
        blk(grp.regs + ix.block) {}

  uint32_t& access() { return r[ix.access_kind]; }
  uint32_t& queued() { return r[ix.queued_kind]; }
  uint32_t& w(int i) { return blk[i]; }
  int index() const { return sim_index(d, g); }

  // Mode and layout of an ecsr value.
  int mode(uint32_t ecsr) const { return int(ecsr & 7) + (b && (ecsr & EMI_EWL2) ? 8 : 0); }
  int layout(uint32_t ecsr) const {
    return b ? int(ecsr & 0x7f) + ((ecsr & EMI_EWL2) ? 0x80 : 0) : int(ecsr & 0x3f);
  }
  uint32_t eam(uint32_t ecsr) const { return b ? (ecsr >> 3) & 15 : (ecsr >> 3) & 7; }
  // A word still held in the shift register also counts as busy, because a new access would
  // overwrite it.
  bool busy() const {
    return r[ix.access_kind] || r[ix.queued_kind] || (r[EMI_ECSR] & EMI_EBDF);
  }

  void changed(int row) { sim_note_change(d, g, row); }

  void wrap_check(uint32_t ecsr, int base) {
    uint32_t am = (ecsr >> 3) & 15;
    int n;
    if ((am & 12) == 8) return;  // EAM3 without EAM2: no check
    if ((am & 12) == 12) {
      // A page-per-lane address has 8 + k row bits and as many column bits, so n is twice that.
      n = 16 + 2 * int(am & 3);
    } else {
      int i = 8 * int(am) + (mode(ecsr) & 15);
      if (i >= 64) return;  // beyond the table: no check
      n = wrap_bits[i];
    }
    uint32_t m = (1u << n) - 1;
    // This runs before the increment: a base whose low n bits are all ones is about to wrap. With
    // n = 15 that is a base ending in 0x7fff. The pending word then stays set until it is
    // acknowledged.
    if ((r[base] & m) == m) r[base == EMI_EBAR0 ? EMIB_WRAP0_PENDING : EMIB_WRAP1_PENDING] = 1;
  }
  // The access uses base minus offset, and the base is stepped only afterwards: base 0x100 and
  // offset 0x10 give 0xf0 and leave 0x101 in the base when the increment bit is set. Both results
  // wrap at 24 bits. Calling this has a side effect, so it must run once per address used.
  uint32_t next_address(uint32_t ecsr, int base, int offset_row, uint32_t increment) {
    uint32_t a = (r[base] - r[offset_row]) & WORD24_MASK;
    if (ecsr & increment) {
      if (b && (ecsr & EMI_EMWIE)) wrap_check(ecsr, base);
      r[base] = (r[base] + 1) & WORD24_MASK;
      changed(base);
    }
    return a;
  }
  uint32_t read_address(uint32_t ecsr, int base) {
    return next_address(ecsr, base, EMI_EOR0, EMI_EINR);
  }
  uint32_t write_address(uint32_t ecsr, int base) {
    return next_address(ecsr, base, EMI_EWOR, EMI_EINW);
  }
  static int base_of(uint32_t kind) { return (kind & (READ1 | WRITE1)) ? EMI_EBAR1 : EMI_EBAR0; }

  // An idle interface fixes the address now. A queued request gets its address only when clock()
  // promotes it, from the base and offset held at that time.
  void request_read(uint32_t kind) {
    if (busy()) {
      queued() = kind;  // a second request replaces the first
    } else {
      access() = kind;
      w(EMI_NEXT_ADDRESS) = read_address(r[EMI_ECSR], base_of(kind));
    }
  }

  void write_reg(int row, uint32_t value) {
    uint32_t ecsr = r[EMI_ECSR];
    switch (row) {
      case EMI_EOR0:
      case EMI_EOR1:
        // The two offset rows mirror one value. They are stored before the request, since
        // request_read computes the address from EMI_EOR0. ERTS chooses the trigger: clear, an
        // offset write starts the read; set, a read of a data register does.
        r[EMI_EOR0] = r[EMI_EOR1] = value & WORD24_MASK;
        if ((ecsr & EMI_EME) && !(ecsr & EMI_ERTS)) request_read(row == EMI_EOR0 ? READ0 : READ1);
        changed(row == EMI_EOR0 ? EMI_EOR1 : EMI_EOR0);
        break;
      case EMI_EDRR0:
      case EMI_EDRR1:
        r[EMI_EDRR0] = r[EMI_EDRR1] = value & WORD24_MASK;
        changed(row == EMI_EDRR0 ? EMI_EDRR1 : EMI_EDRR0);
        break;
      case EMI_ECSR:
        // Bits 12-15 belong to the interface, so a program write leaves them as they are.
        value = (value & ~0xf000u) | (ecsr & 0xf000u);
        break;
      case EMI_EDWR0:
      case EMI_EDWR1: {
        r[EMI_EDWR0] = r[EMI_EDWR1] = value & WORD24_MASK;
        changed(row == EMI_EDWR0 ? EMI_EDWR1 : EMI_EDWR0);
        if (!(ecsr & EMI_EME)) break;
        uint32_t kind = row == EMI_EDWR0 ? WRITE0 : WRITE1;
        if (busy()) {
          // A queued write keeps its word in the data register until promotion, so EDWE is cleared
          // to show that the register is occupied.
          queued() = kind;
          r[EMI_ECSR] &= ~EMI_EDWE;
          changed(EMI_ECSR);
        } else {
          // With the interface free, the data is copied and the address taken at once, and the
          // data register can accept another word, so EDWE is not touched.
          w(EMI_WRITE_DATA) = value & WORD24_MASK;
          access() = kind;
          w(EMI_NEXT_ADDRESS) = write_address(ecsr, base_of(kind));
        }
        break;
      }
      default:
        break;
    }
    r[row] = value & g.desc->rows[row].mask;
    g.attr[row] |= ATTR_CHANGE;
    if (g.attr[row] & ATTR_OUT) stream_output_reg(d, index(), row);
  }

  void read_reg(int row, uint32_t* value, int flag) {
    *value = r[row];
    // The value was fetched above, before a held word can replace it. A read with flag 0 stops
    // here and changes nothing.
    if (!flag || (row != EMI_EDRR0 && row != EMI_EDRR1)) return;
    uint32_t ecsr = r[EMI_ECSR];
    // The request precedes the release of the held word. If EBDF is set it is therefore queued,
    // and clock() starts it only after the bit has been cleared below.
    if ((ecsr & EMI_EME) && (ecsr & EMI_ERTS)) request_read(row == EMI_EDRR0 ? READ0 : READ1);
    // With a second word waiting, it moves into the data registers and EDRF stays set; without
    // one, the registers are now empty and EDRF is cleared.
    if (r[EMI_ECSR] & EMI_EBDF) {
      r[EMI_EDRR0] = r[EMI_EDRR1] = r[EMI_DATA_SHIFT] & WORD24_MASK;
      changed(EMI_EDRR0);
      changed(EMI_EDRR1);
      r[EMI_ECSR] &= ~EMI_EBDF;
    } else {
      r[EMI_ECSR] &= ~EMI_EDRF;
    }
    changed(EMI_ECSR);
  }

  // The mask covers bits 8 to 28, that is every address, select and strobe pin, all driven high,
  // while the data pins are released. The base address registers keep their values.
  void reset() {
    periph_pins p(d, periph_pin_group(d, g));
    p.drive_level(0x1fffff00u, true);
    p.release(DATA);
    r[EMI_EWOR] = r[EMI_EOR0] = r[EMI_EOR1] = 0;
    r[EMI_ECSR] = 0x7c1000;
    r[ix.state] = 1;
    changed(EMI_EOR0);
    changed(EMI_EOR1);
    changed(EMI_EWOR);
    changed(EMI_ECSR);
    access() = queued() = 0;
  }

  // ---- the lane memory ----

  mem_image* em() const {
    int blk_index = d.type->space_map[SP_EM];
    return blk_index >= 0 ? &d.inst->blocks[blk_index].image : nullptr;
  }
  void mem_to_pins(periph_pins& p) {
    uint32_t v = 0;
    mem_image* im = em();
    uint32_t at = w(EMI_MEMORY_INDEX) & 0x7fffffu;
    if (im && !mem_image_get(im, at, &v)) sim_short_of_memory(d);
    // A value from an input file takes precedence over the memory content and is stored there, so
    // a later read of the same lane finds it.
    if (periph_input_word(d, g, &v) && im) sim_store_image<SIM_STORE_EMI_INPUT>(d, im, at, v & w(EMI_LANE_MASK));
    sim_note_access(d, SP_EM, at, 0, v);
    p.w[0] = (p.w[0] & ~DATA) | (v & w(EMI_LANE_MASK) & DATA);
    d.pins_dirty |= p.dirty;
  }
  void shift_in(periph_pins& p) {
    // Each lane enters at the top while earlier ones move down, so the first lane ends lowest.
    // Bytes 0x11, 0x22 and 0x33 give 0x110000, 0x221100 and 0x332211. Words of fewer lanes stay
    // left aligned, with zeros below.
    r[EMI_DATA_SHIFT] = ((p.w[0] & w(EMI_LANE_MASK)) << w(EMI_FIRST_LANE_SHIFT)) |
                        (r[EMI_DATA_SHIFT] >> w(EMI_LANE_WIDTH));
  }
  void pins_from_data(periph_pins& p) {
    p.put(2, DATA, false);
    p.put(2, r[EMI_DATA_SHIFT] & w(EMI_LANE_MASK), true);
  }
  void pins_to_mem(periph_pins& p) {
    uint32_t v = p.w[2] & w(EMI_LANE_MASK);
    uint32_t at = w(EMI_MEMORY_INDEX) & 0x7fffffu;
    if (mem_image* im = em()) sim_store_image<SIM_STORE_EMI_WRITE>(d, im, at, v);
    periph_output_word(d, g, v, 0);
    sim_note_access(d, SP_EM, at, 1, v);
  }
  // The data pins: not driven by the device, and not known from outside.
  static void data_off(periph_pins& p, bool known) {
    p.release(DATA);
    p.put(1, DATA, known);
  }

  // Address pins of a lane: ma0 up and mcs0 from a field.
  static void address_out(periph_pins& p, uint32_t field, uint32_t bits) {
    p.put(2, bits, false);
    p.put(2, (field << MA) & bits, true);
  }
  void sram_address(periph_pins& p, uint32_t ecsr) {
    int f = layout(ecsr);
    uint32_t a = w(EMI_ACCESS_ADDRESS);
    uint32_t lane = w(EMI_LANE_INDEX);
    // With no access-mode bit set, the 15-bit address goes out directly and the lane number plays
    // no part; the lanes are told apart by a new address for each.
    if ((ecsr & 0x38) == 0 && !(b && (ecsr & EMI_EAM3))) {
      address_out(p, a & 0x7fff, 0x7fffu << MA);
      p.level(MA15 | MCS0, true);
      w(EMI_MEMORY_INDEX) = a & 0x7fff;
      return;
    }
    uint32_t field = sram_field(int((ecsr >> 3) & 3), f & 7, a, lane);
    address_out(p, field, 0x7ffffu << MA);
    w(EMI_MEMORY_INDEX) = field & 0x7ffff;
  }
  // DRAM address, row or column part: ma0-ma15 cleared and mcs0 set first.
  uint32_t dram_address(periph_pins& p, uint32_t ecsr, bool column) {
    uint32_t row, col;
    dram_parts(layout(ecsr), w(EMI_ACCESS_ADDRESS), w(EMI_LANE_INDEX), &row, &col);
    p.level(MCS0, true);
    address_out(p, column ? col : row, 0xffffu << MA);
    return column ? col : row;
  }

  // Two words can be buffered: the first goes to the data registers, and if that one is still
  // unread the next stays in the shift register under EBDF.
  void deliver(uint32_t& W) {
    if (!(W & EMI_EDRF)) {
      r[EMI_EDRR0] = r[EMI_EDRR1] = r[EMI_DATA_SHIFT] & WORD24_MASK;
      changed(EMI_EDRR0);
      changed(EMI_EDRR1);
      W |= EMI_EDRF;
    } else {
      W |= EMI_EBDF;  // held until a data read register is read
    }
  }
  void word_written() {
    int space = SP_E0 + layout(r[ix.access_ecsr]);
    sim_note_access(d, space, w(EMI_WORD_ADDRESS), 1, w(EMI_WRITTEN_WORD));
    stream_output_mem(d, space, w(EMI_WORD_ADDRESS), w(EMI_WRITTEN_WORD));
  }

  void clock();
  int step(int st, uint32_t& W, periph_pins& p);
};

void emi::clock() {
  periph_pins p(d, periph_pin_group(d, g));
  // W is a working copy of the status register for the whole clock. It is written back at the end,
  // and only if it changed, so a change is reported once.
  uint32_t W = r[EMI_ECSR];
  bool stop = d.sig[SIG_STOP] != 0;
  // A stored B number outside the table becomes 29, which step() leaves alone, so the table is
  // never read past its end.
  int st = b ? (r[ix.state] < 29 ? b_to_a[r[ix.state]] : 29) : int(r[ix.state]);
  uint32_t am = eam(W);
  bool eam2 = (W & EMI_EAM2) != 0;
  uint32_t ercr = r[EMI_ERCR];
  // Disabling the interface drops running and queued accesses. The strobes are raised only when
  // neither EREF nor ERED is set, so that a refresh setup keeps control of them.
  if (!stop && !(W & EMI_EME)) {
    st = 1;
    if (!(ercr & (EMI_EREF | EMI_ERED)) && eam2) p.drive_level(MA16 | MA17, true);
    access() = queued() = 0;
  }
  if (stop) st = 0;
  if (stop || !(W & EMI_EME)) {
    W &= ~(EMI_EBSY | EMI_EBDF | EMI_EDRF);
    W |= EMI_EDWE;
    p.drive_level(MWR | MRD, true);
    p.release(DATA);
    // Only pins that serve as chip selects in the chosen layout are raised; the others may be
    // address lines.
    if (am == 3) p.drive_level(MA15 | MA16 | MA17 | MCS0, true);
    else if (am == 2) p.drive_level(MA17 | MCS0, true);
    else if (!(am & 4)) p.drive_level(MCS0, true);
    access() = queued() = 0;
  }
  bool refresh_mode = eam2 || am == 0;
  if (st != 0) {
    // The prescaler divides the clock and the divider counts its ticks. A reload of 63, 7 or 0
    // gives a tick every 64, 8 or 1 clocks, and the low byte of ERCR plus one gives the ticks per
    // refresh. A byte of 9 with a prescaler of 8 asks for a refresh every 80 clocks. A divider
    // still at 0 asks for one at the first tick.
    if (w(EMI_REFRESH_PRESCALER) == 0) {
      if (w(EMI_REFRESH_DIVIDER)) w(EMI_REFRESH_DIVIDER)--;
      if (refresh_mode && (ercr & EMI_EREF)) {
        uint32_t eps = (ercr >> 18) & 3;
        w(EMI_REFRESH_PRESCALER) = eps == 0 ? 63 : (eps & 1) ? 7 : 0;
        if (w(EMI_REFRESH_DIVIDER) == 0) {
          w(EMI_REFRESH_PENDING) = 1;
          w(EMI_REFRESH_DIVIDER) = (ercr & 0xff) + 1;
        }
      }
    } else {
      w(EMI_REFRESH_PRESCALER)--;
    }
  }
  // A word held under EBDF counts as busy in variant A only.
  bool ebsy = access() || queued() || (!b && (W & EMI_EBDF));
  W = ebsy ? W | EMI_EBSY : W & ~EMI_EBSY;
  // New work starts only from the idle states, so neither a refresh nor a queued request
  // interrupts the lanes of a word.
  if (st == 1 || st == 2) {
    if (refresh_mode && (ercr & EMI_EOSR)) {
      w(EMI_REFRESH_DIVIDER) = w(EMI_REFRESH_PRESCALER) = 0;
      w(EMI_REFRESH_PENDING) = 1;
      r[EMI_ERCR] &= ~EMI_EOSR;
      changed(EMI_ERCR);
    }
    // The queued access waits until the held word is taken, since it would reuse the shift
    // register. Its data and address are read here, not at the time of the request.
    if (queued() && !access() && !(W & EMI_EBDF)) {
      uint32_t kind = access() = queued();
      queued() = 0;
      w(EMI_WRITE_DATA) = r[EMI_EDWR0];
      w(EMI_NEXT_ADDRESS) = (kind & (READ0 | READ1)) ? read_address(W, base_of(kind))
                                                     : write_address(W, base_of(kind));
    }
    // A due refresh goes first. The access keeps its kind and address and starts when the refresh
    // has returned to the idle state.
    if (!w(EMI_REFRESH_PENDING) && access()) {
      uint32_t kind = access();
      w(EMI_ACCESS_ADDRESS) = w(EMI_WORD_ADDRESS) = w(EMI_NEXT_ADDRESS);
      // The settings are frozen for the access, so a control register write in the middle does not
      // change its layout.
      r[ix.access_ecsr] = W;
      bool byte = (W & EMI_EBW) != 0;
      w(EMI_LANE_MASK) = byte ? 0xff : 0xf;
      w(EMI_LANE_WIDTH) = byte ? 8 : 4;
      bool slow = (W & EMI_EDTM) != 0;
      w(EMI_STROBE) = slow ? 4 : 3;
      w(EMI_PRECHARGE) = slow ? 3 : 1;
      emi_lane_row lr = emi_lanes_of(mode(W));
      w(EMI_LANES_LEFT) = uint32_t(lr.lanes);
      w(EMI_LANE_INDEX) = uint32_t(lr.first);
      w(EMI_BASE_INDEX) = uint32_t(base_of(kind));
      w(EMI_SRAM_WAIT) = ((W >> 19) & 15) + 1;
      static constexpr int a_shift[4] = {16, 8, 0, 8};  // A: by EWL1-EWL0 alone
      int shift = b ? lr.shift : a_shift[(W >> 1) & 3];
      if (lr.lanes == 0) {
        // A mode without lanes completes at once: a read gives 0, a write is lost.
        if (kind & (READ0 | READ1)) {
          r[EMI_DATA_SHIFT] = 0;
          deliver(W);
        } else {
          W |= EMI_EDWE;
        }
        access() = 0;
      } else if (kind & (WRITE0 | WRITE1)) {
        // The word has left for the shift register, so the program may write the next one while
        // the lanes are still going out.
        W |= EMI_EDWE;
        // The shift drops low bits that the word length does not use: a shift of 16 turns 0x123456
        // into 0x12, and lanes are then taken from the low end.
        r[EMI_DATA_SHIFT] = w(EMI_WRITE_DATA) >> shift;
        w(EMI_WRITTEN_WORD) = r[EMI_DATA_SHIFT];
        st = eam2 ? 13 : 26;
      } else {
        int space = SP_E0 + layout(W);
        uint32_t v;
        sim_note_access(d, space, w(EMI_WORD_ADDRESS), 0, 0);
        // A word from a memory stream is first stored in the layout space, and the lane cycles
        // that follow then read the external memory as usual.
        if (stream_read_mem(d, space, w(EMI_WORD_ADDRESS), &v))
          sim_mem_write_word(d, space, w(EMI_WORD_ADDRESS), v);
        // Puts each incoming lane in the top bits of the 24-bit word: 16 for bytes, 20 for
        // nibbles.
        w(EMI_FIRST_LANE_SHIFT) = 24 - w(EMI_LANE_WIDTH);
        r[EMI_DATA_SHIFT] = 0;
        st = eam2 ? 7 : 25;
      }
    }
    if (w(EMI_REFRESH_PENDING)) {
      st = 3;
      w(EMI_REFRESH_PENDING) = 0;
    }
  }
  // The step runs in the same clock as the choice of state, so the first pin change of a new
  // access happens now.
  st = step(st, W, p);
  r[ix.state] = b ? (st < 29 ? a_to_b[st] : uint32_t(st)) : uint32_t(st);
  uint32_t eis = (W >> 9) & 3;
  // Both words are recomputed from the status bits on each clock, so an acknowledged request
  // returns while its cause remains.
  r[EMI_WE_PENDING] = eis == 1 && (W & EMI_EDWE);
  r[EMI_RF_PENDING] = (eis == 2 && (W & EMI_EDRF)) || (eis == 3 && (W & EMI_EBDF));
  if (W != r[EMI_ECSR]) {
    r[EMI_ECSR] = W;
    changed(EMI_ECSR);
  }
}

// One step of the access state; the next state.
int emi::step(int st, uint32_t& W, periph_pins& p) {
  uint32_t ae = r[ix.access_ecsr];
  bool page = b && (ae & 0x60) == 0x60;  // page-per-lane DRAM
  bool same_address = (ae & 0x18) != 0;  // SRAM lanes share the word's address
  // A count of n holds a state for n clocks, with the last one moving on; a count of 0 moves on at
  // once.
  auto count_down = [&](int i) {
    if (w(i)) w(i)--;
    return w(i) == 0;
  };
  switch (st) {
    case 0:
      return 0;
    case 1:
      return (W & EMI_EME) ? 2 : 1;
    case 2:
      p.drive_level(MWR | MRD, true);
      data_off(p, false);
      return 2;
    case 3:
      // A refresh may overwrite the strobe and precharge lengths because it runs only between
      // accesses, and each access loads its own.
      w(EMI_STROBE) = (W & EMI_EDTM) ? 6 : 4;
      w(EMI_PRECHARGE) = (W & EMI_EDTM) ? 4 : 2;
      // In the DRAM cycles ma16 is the column strobe and ma17 the row strobe. A refresh lowers the
      // column strobe first and the row strobe one clock later, the reverse of a normal access.
      p.level(MA16, false);
      p.level(MA15 | MA17 | MCS0 | MWR | MRD, true);
      return 4;
    case 4:
      p.level(MA17, false);
      return 5;
    case 5:
      if (!count_down(EMI_STROBE)) return 5;
      p.level(MA16 | MA17, true);
      return 6;
    case 6:
      if (!count_down(EMI_PRECHARGE)) return 6;
      return (W & EMI_EME) ? 2 : 1;
    case A_READ_NEXT:
      w(EMI_ACCESS_ADDRESS) = read_address(ae, int(w(EMI_BASE_INDEX)));
      [[fallthrough]];
    case 7:
      dram_address(p, ae, false);
      // The row is taken back from the address pins and kept, because the column replaces it there
      // before the memory index can be formed.
      w(EMI_ROW_ADDRESS) = (p.w[2] >> MA) & 0x7ff;
      p.level(MRD | MA17, false);
      p.level(MA16 | MWR, true);
      p.release(DATA);
      w(EMI_WAIT) = w(EMI_STROBE);
      return 8;
    case 8:
      p.release(DATA);
      if (!count_down(EMI_WAIT)) return 8;
      w(EMI_MEMORY_INDEX) = dram_address(p, ae, true) * 2048 + w(EMI_ROW_ADDRESS);
      p.level(MA16, false);
      return 9;
    case 9:
      p.put(1, DATA, true);
      mem_to_pins(p);
      w(EMI_WAIT) = w(EMI_STROBE) - 2;
      return 10;
    case 10:
      if (!count_down(EMI_WAIT)) return 10;
      // The lane is sampled as the column strobe rises. For later lanes of a page the row strobe
      // stays low, and only the column part is repeated after one clock.
      p.level(MA16, true);
      shift_in(p);
      if (--w(EMI_LANES_LEFT) == 0) {
        deliver(W);
        p.level(MRD | MA17, true);
        return 11;
      }
      w(EMI_LANE_INDEX)++;
      if (page) {
        p.level(MRD | MA17, true);
        return 11;  // precharge, then the next lane's own cycle
      }
      w(EMI_WAIT) = 1;
      return 8;
    case 11:
      p.release(DATA);
      w(EMI_WAIT) = w(EMI_PRECHARGE);
      return 12;
    case 12:
    case 17:
      if (!count_down(EMI_WAIT)) return st;
      // Lanes can remain here only in the page-per-lane mode, where each needs its own precharge
      // and row. Otherwise the access is released only now, so the precharge also separates it
      // from the next one.
      if (w(EMI_LANES_LEFT)) return st == 12 ? A_READ_NEXT : A_WRITE_NEXT;  // page per lane
      access() = 0;
      return 2;
    case A_WRITE_NEXT:
      w(EMI_ACCESS_ADDRESS) = write_address(W, int(w(EMI_BASE_INDEX)));
      [[fallthrough]];
    case 13:
      dram_address(p, ae, false);
      w(EMI_ROW_ADDRESS) = (p.w[2] >> MA) & 0x7ff;
      p.level(MA17 | MWR, false);
      p.level(MA16 | MRD, true);
      p.release(DATA);
      w(EMI_WAIT) = w(EMI_STROBE);
      return 14;
    case 14:
      if (!count_down(EMI_WAIT)) return 14;
      // The data is on the pins before the column strobe falls, and it reaches the memory when the
      // strobe rises again.
      pins_from_data(p);
      p.drive(DATA);
      w(EMI_MEMORY_INDEX) = dram_address(p, ae, true) * 2048 + w(EMI_ROW_ADDRESS);
      p.level(MA16, false);
      w(EMI_WAIT) = w(EMI_STROBE) - 1;
      return 15;
    case 15:
      if (!count_down(EMI_WAIT)) return 15;
      p.level(MA16, true);
      pins_to_mem(p);
      if (--w(EMI_LANES_LEFT) == 0) {
        word_written();
        p.level(MA17 | MWR, true);
        return 16;
      }
      // The shift must follow pins_to_mem, so that the next lane reaches the low bits only after
      // the current one is stored.
      r[EMI_DATA_SHIFT] >>= w(EMI_LANE_WIDTH);
      w(EMI_LANE_INDEX)++;
      if (page) {
        p.level(MA17 | MWR, true);
        return 16;
      }
      w(EMI_WAIT) = 1;
      return 14;
    case 16:
      p.release(DATA);
      w(EMI_WAIT) = w(EMI_PRECHARGE);
      return 17;
    case 18:
      w(EMI_ACCESS_ADDRESS) = read_address(ae, int(w(EMI_BASE_INDEX)));
      [[fallthrough]];
    case 25:
      sram_address(p, ae);
      p.level(MWR | MRD, true);
      data_off(p, false);
      return 19;
    case 19:
      p.level(MRD, false);
      p.put(1, DATA, true);
      mem_to_pins(p);
      // The extra count is for reads only: with a wait field of 0, a read stays in its wait state
      // for 2 clocks and a write for 1.
      w(EMI_WAIT) = w(EMI_SRAM_WAIT) + 1;
      return 20;
    case 20:
      if (!count_down(EMI_WAIT)) return 20;
      p.level(MRD, true);
      p.put(1, DATA, false);
      shift_in(p);
      if (--w(EMI_LANES_LEFT) == 0) {
        deliver(W);
        access() = 0;
        return 2;
      }
      w(EMI_LANE_INDEX)++;
      // When lanes share the word address, only the lane number changes; otherwise state 18 takes
      // a new address and may step the base again for each lane.
      return same_address ? 25 : 18;
    case 21:
      w(EMI_ACCESS_ADDRESS) = write_address(W, int(w(EMI_BASE_INDEX)));
      [[fallthrough]];
    case 26:
      sram_address(p, ae);
      p.level(MWR | MRD, true);
      data_off(p, false);
      return 22;
    case 22:
      p.level(MWR, false);
      return 23;
    case 23:
      pins_from_data(p);
      p.drive(DATA);
      w(EMI_WAIT) = w(EMI_SRAM_WAIT);
      return 24;
    case 24:
      if (!count_down(EMI_WAIT)) return 24;
      p.level(MWR, true);
      pins_to_mem(p);
      if (--w(EMI_LANES_LEFT) == 0) {
        word_written();
        access() = 0;
        return 2;
      }
      w(EMI_LANE_INDEX)++;
      r[EMI_DATA_SHIFT] >>= w(EMI_LANE_WIDTH);
      return same_address ? 26 : 21;
    default:
      return st;
  }
}

// ---- the slots ----

template <bool B>
int emi_set_reg(sim_device& d, sim_group& g, int row, uint32_t* value) {
  // Writable rows go through write_reg and can start an access, while the remaining words are
  // stored raw without side effects.
  if (row < 0 || !value) return 0;
  sim_step_wake(d, g);
  if (row < sim_rows(g) && (g.desc->rows[row].format & VF_WRITE)) emi(d, g, B).write_reg(row, *value);
  else if (row < sim_words(g)) g.regs[row] = *value;
  sim_note_change(d, g, row);
  return 1;
}

template <bool B>
int emi_bus_write(sim_device& d, sim_group& g, uint32_t address, uint32_t value, int) {
  // Writes use this table, while a read takes the offset itself as the row, so one address can
  // reach different registers in the two directions.
  static constexpr int rows[8] = {EMI_EBAR0, EMI_EOR0, EMI_EDWR0, EMI_ECSR,
                                  EMI_EBAR1, EMI_EOR1, EMI_EDWR1, EMI_ERCR};
  sim_step_wake(d, g);
  uint32_t off = address - d.type->groups[sim_index(d, g)].reg_base;
  if (off < 8) emi(d, g, B).write_reg(rows[off], value);
  else if (off == 0xe) emi(d, g, B).write_reg(EMI_EWOR, value);
  else if (address == 0xffff) g.regs[EMI_IPR] = value & 0xc000;
  return 0;
}

template <bool B>
void emi_bus_read(sim_device& d, sim_group& g, uint32_t address, uint32_t* value, int flag) {
  sim_step_wake(d, g);
  uint32_t off = address - d.type->groups[sim_index(d, g)].reg_base;
  if (off < 8) emi(d, g, B).read_reg(int(off), value, flag);
  else if (off == 0xe) emi(d, g, B).read_reg(EMI_EWOR, value, flag);
}

// Whether a clock of the interface, off and idle, would change nothing: no
// access, no refresh counting or due, the status bits, requests and idle
// pins already as the clock of an idle interface leaves them.
template <bool B>
bool emi_idle(const sim_device& d, const sim_group& g) {
  // These tests mirror what clock() does when disabled. A new effect there needs a matching test
  // here, or the interface would sleep through it.
  const uint32_t* r = g.regs;
  const emi_words& ix = B ? EMI_B_WORDS : EMI_A_WORDS;
  uint32_t W = r[EMI_ECSR], ercr = r[EMI_ERCR];
  if (d.sig[SIG_STOP] || (W & EMI_EME) || r[ix.state] != 1 || r[ix.access_kind] ||
      r[ix.queued_kind] || (W & (EMI_EBSY | EMI_EBDF | EMI_EDRF | EMI_EDWE)) != EMI_EDWE)
    return false;
  const uint32_t* blk = r + ix.block;
  if (blk[EMI_REFRESH_PRESCALER] | blk[EMI_REFRESH_DIVIDER] | blk[EMI_REFRESH_PENDING])
    return false;
  uint32_t am = B ? (W >> 3) & 15 : (W >> 3) & 7;
  bool eam2 = (W & EMI_EAM2) != 0;
  if ((eam2 || am == 0) && (ercr & (EMI_EREF | EMI_EOSR))) return false;
  uint32_t eis = (W >> 9) & 3;
  // EDWE is known to be set at this point, so the write request must already equal its enable;
  // after an acknowledge it does not, and one more clock runs to raise it again.
  if (r[EMI_WE_PENDING] != (eis == 1 ? 1u : 0u) || r[EMI_RF_PENDING]) return false;
  // The pin set repeats the choices of clock() for a disabled interface, and each of these pins
  // must already be enabled and high.
  uint32_t high = MWR | MRD;
  if (am == 3) high |= MA15 | MA16 | MA17 | MCS0;
  else if (am == 2) high |= MA17 | MCS0;
  else if (!(am & 4)) high |= MCS0;
  if (!(ercr & (EMI_EREF | EMI_ERED)) && eam2) high |= MA16 | MA17;
  const uint32_t* p = d.pins + d.type->groups[sim_index(d, g)].port_index * PIN_STATE_WORDS;
  return (p[3] & high) == high && (p[2] & high) == high && !(p[3] & DATA);
}

// An idle interface sleeps until its registers, its pins, a reset or an
// acknowledge reach it: the clock of a program in internal memory then pays
// nothing for it.
template <bool B>
void emi_step(sim_device& d, sim_group& g) {
  if (d.sig[SIG_RESET] == 1) return;
  if (emi_skip_idle && emi_idle<B>(d, g)) {
    sim_step_sleep(d, g, d.type->groups[sim_index(d, g)].port_index);
    return;
  }
  emi(d, g, B).clock();
}

template <bool B>
void emi_reset(sim_device& d, sim_group& g, int, int) {
  sim_step_wake(d, g);
  emi(d, g, B).reset();
}

template <bool B>
int emi_pending_vector(sim_device& d, sim_group& g) {
  const uint32_t* r = g.regs;
  // With no priority set, nothing is reported. Otherwise the order of the tests is the priority:
  // wrap of base 0, wrap of base 1, write register empty, then read register full.
  if (!r[EMI_IPR]) return -1;
  int base = int(d.type->groups[sim_index(d, g)].vector_base);
  if (B && r[EMIB_WRAP0_PENDING]) return base + 4;
  if (B && r[EMIB_WRAP1_PENDING]) return base + 6;
  if (r[EMI_WE_PENDING]) return base;
  if (r[EMI_RF_PENDING]) return base + 2;
  return -1;
}

template <bool B>
void emi_ack_vector(sim_device& d, sim_group& g, int vector) {
  // Waking is needed because clearing a word may leave a request that the next clock has to raise
  // again.
  sim_step_wake(d, g);
  int off = vector - int(d.type->groups[sim_index(d, g)].vector_base);
  // Offsets without an entry of their own fall through to the read request, which includes 4 and 6
  // in variant A.
  int word = off == 0 ? EMI_WE_PENDING
           : B && off == 4 ? EMIB_WRAP0_PENDING
           : B && off == 6 ? EMIB_WRAP1_PENDING : EMI_RF_PENDING;
  g.regs[word] = 0;
}

}  // namespace

const sim_group_ops emia_ops = {per_get_reg,          emi_set_reg<false>,    emi_bus_read<false>,
                                emi_bus_write<false>, emi_step<false>,       emi_reset<false>,
                                emi_pending_vector<false>, emi_ack_vector<false>};
const sim_group_ops emib_ops = {per_get_reg,         emi_set_reg<true>,    emi_bus_read<true>,
                                emi_bus_write<true>, emi_step<true>,       emi_reset<true>,
                                emi_pending_vector<true>, emi_ack_vector<true>};

}  // namespace DSP_NS
