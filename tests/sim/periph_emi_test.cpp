// The external memory interface at the level of its group operations: SRAM
// and DRAM cycles with their wait, strobe and refresh clocks, the lanes of
// a word in em and the layout spaces that show them, queueing, and variant
// B's reserved lane modes and wrap interrupts.
#include <cstring>
#include <vector>

#include "model/access.h"
#include "sim/core/memory.h"
#include "sim/engine_fixture.h"
#include "sim/periph/periph_emi.h"
#include "core/dev_life.h"

namespace DSP_NS {
namespace {

using SimEmi = SimEngine;

enum : uint32_t {
  EBAR0 = 0xffe8, EOR0 = 0xffe9, EDRR0 = 0xffea, EDWR0 = 0xffea, ECSR = 0xffeb, EBAR1 = 0xffec,
  ERCR = 0xffef, EWOR = 0xfff6,
};
constexpr uint32_t MA16 = 1u << 24, MA17 = 1u << 25, MWR = 1u << 27, MRD = 1u << 28;

struct emi_dev {
  sim_device& d;
  sim_group& g;
  const emi_words& ix;
  static sim_group& find(sim_device& d) {
    for (int i = 0; i < d.group_count; i++)
      if (strcmp(d.type->groups[i].name, "emi") == 0) return d.groups[i];
    ADD_FAILURE();
    return d.groups[0];
  }
  explicit emi_dev(sim_device& dev)
      : d(dev), g(find(dev)), ix(sim_words(g) == 41 ? EMI_B_WORDS : EMI_A_WORDS) {}
  void write(uint32_t a, uint32_t v) { g.ops->bus_write(d, g, a, v, 1); }
  uint32_t read(uint32_t a, int flag = 1) {
    uint32_t v = 0;
    g.ops->bus_read(d, g, a, &v, flag);
    return v;
  }
  void clock(int n = 1) {
    for (int i = 0; i < n; i++) g.ops->clock_step(d, g);
  }
  // Clocks until the access (and a waiting one) is over; how many it took.
  int run() {
    int n = 0;
    while ((g.regs[ix.access_kind] || g.regs[ix.queued_kind]) && n < 10000) {
      clock();
      n++;
    }
    return n;
  }
  uint32_t state() const { return g.regs[ix.state]; }
  uint32_t pins() const { return d.pins[5 * PIN_STATE_WORDS + 2]; }
  uint32_t em(uint32_t a) const {
    uint32_t v = 0xdead;
    EXPECT_EQ(tgt_read(d.number, SP_EM, a, 1, &v), 1);
    return v;
  }
};

// Lanes and where they lie in em, worked from the address tables by hand.
TEST(EmiLanes, AddressFormulas) {
  // DRAM with 8 row bits, mode 5 (three byte lanes, two lane bits): row =
  // A AND $FF; column = ((A >> 8) << 2) AND $FF plus the reversed lane bits.
  EXPECT_EQ(emi_lane_index(0x20 | 5, 0x1234, 1), 0x4au * 2048 + 0x34);
  EXPECT_EQ(emi_lane_index(0x20 | 5, 0x1234, 2), 0x49u * 2048 + 0x34);
  // DRAM with 11 row bits, mode 1 (one byte lane, no lane bits).
  EXPECT_EQ(emi_lane_index(0x38 | 1, 0x3fffff, 0), 0x7ffu * 2048 + 0x7ff);
  // SRAM, one chip (k 1): mode 1 takes 18 address bits; mode 5 four per word.
  EXPECT_EQ(emi_lane_index(0x08 | 1, 0x2abcd, 0), 0x2abcdu);
  EXPECT_EQ(emi_lane_index(0x08 | 5, 0x100, 1), 0x402u);
  // k 2: two chips; mode 1 selects by A bit 0 (1: mcs0 high, ma17 selected).
  EXPECT_EQ(emi_lane_index(0x10 | 1, 5, 0), 0x40002u);
  EXPECT_EQ(emi_lane_index(0x10 | 1, 4, 0), 0x20002u);
  // k 3: four chips; mode 1 selects by (A bit 1, A bit 0): (1, 0) is ma16.
  EXPECT_EQ(emi_lane_index(0x18 | 1, 6, 0), 0x68001u);
  // No address mode bits: 15 address bits.
  EXPECT_EQ(emi_lane_index(1, 0x18001, 0), 0x0001u);
  // Address masks agree with the wrap widths of the table.
  EXPECT_EQ(emi_address_mask(0x20 | 4), 0x1fffu);
  EXPECT_EQ(emi_address_mask(0x38 | 1), 0x3fffffu);
  EXPECT_EQ(emi_address_mask(0x08 | 1), 0x3ffffu);
  EXPECT_EQ(emi_address_mask(0x18 | 4), 0x3fffu);
  // Lane rows of B's third word-length bit; rows without lanes.
  EXPECT_EQ(emi_lanes_of(12).lanes, 5);
  EXPECT_EQ(emi_lanes_of(12).first, 3);
  EXPECT_EQ(emi_lanes_of(8).lanes, 0);
}

TEST_F(SimEmi, ResetValues) {
  emi_dev e(define(0, "81044"));
  EXPECT_EQ(reg(0, "ecsr"), 0x7c1000u);
  EXPECT_EQ(e.state(), 1u);
  EXPECT_EQ(e.pins() & 0x1fffff00u, 0x1fffff00u);  // address and strobes high
  e.write(ECSR, 0xffffff);                          // status bits keep their state
  EXPECT_EQ(reg(0, "ecsr") & 0xf000u, 0x1000u);
  e.write(0xffe9 + 4, 0x77);                        // eor1 is eor0
  EXPECT_EQ(reg(0, "eor0"), 0x77u);
}

// In the core's stop state the interface parks: state 0, no access, the
// strobes high and the data pins free; the reset of every kind starts it
// over.
TEST_F(SimEmi, StopStateParks) {
  emi_dev e(define(0, "81044"));
  e.write(ECSR, EMI_EME | 0x08 | 5);
  e.clock(2);
  e.write(EDWR0, 0x123456);
  e.clock(3);
  EXPECT_EQ(e.pins() & MWR, 0u);  // mid-write
  e.d.sig[SIG_STOP] = 1;
  e.clock();
  EXPECT_EQ(e.state(), 0u);
  EXPECT_EQ(e.g.regs[e.ix.access_kind], 0u);
  EXPECT_EQ(e.pins() & (MWR | MRD), MWR | MRD);
  EXPECT_EQ(e.d.pins[5 * PIN_STATE_WORDS + 3] & 0xffu, 0u);
  EXPECT_EQ(reg(0, "ecsr") & (EMI_EBSY | EMI_EDWE), EMI_EDWE);
  e.g.ops->group_reset(e.d, e.g, RESET_STOP, -1);
  EXPECT_EQ(reg(0, "ecsr"), 0x7c1000u);
  EXPECT_EQ(e.state(), 1u);
}

// SRAM, one chip, three byte lanes, one wait state more than the minimum:
// every lane takes address, strobe, data and ESTM + 1 clocks.
TEST_F(SimEmi, SramWriteAndReadBack) {
  emi_dev e(define(0, "81044"));
  const uint32_t ecsr = EMI_EME | (1u << 19) | 0x08 | 5;  // ESTM 1, EAM 1, mode 5
  e.write(ECSR, ecsr);
  e.clock(2);
  EXPECT_EQ(e.state(), 2u);
  e.write(EBAR0, 0x100);
  e.write(EDWR0, 0x123456);
  EXPECT_EQ(e.run(), 15);  // 3 lanes x (3 + 2)
  EXPECT_EQ(e.state(), 2u);
  EXPECT_EQ(e.em(0x402), 0x56u);  // lane 1: reversed lane bits 2
  EXPECT_EQ(e.em(0x401), 0x34u);
  EXPECT_EQ(e.em(0x403), 0x12u);
  EXPECT_EQ(mem(0, SP_E0 + 13, 0x100), 0x123456u);  // the layout of the mode
  EXPECT_EQ(reg(0, "ecsr") & EMI_EDWE, EMI_EDWE);
  // The read: writing eor0 starts it at ebar0 - eor0.
  e.write(EOR0, 0);
  EXPECT_EQ(e.run(), 15);
  e.clock();  // EBSY follows a clock later
  EXPECT_EQ(reg(0, "ecsr") & (EMI_EDRF | EMI_EBSY), EMI_EDRF);
  EXPECT_EQ(e.read(EDRR0), 0x123456u);
  EXPECT_EQ(reg(0, "ecsr") & EMI_EDRF, 0u);
  // A word written through the layout space reads back through the pins.
  ASSERT_EQ(poke(0, SP_E0 + 13, 0x200, 0xabcdef), 1);
  e.write(EBAR0, 0x200);
  e.write(EOR0, 0);
  e.run();
  EXPECT_EQ(e.read(EDRR0), 0xabcdefu);
}

// DRAM: row strobe, three clocks to the column strobe, lanes in one page,
// then the precharge; a one-shot refresh runs first when it is due.
TEST_F(SimEmi, DramWriteReadAndRefresh) {
  emi_dev e(define(0, "81044"));
  e.write(ECSR, EMI_EME | 0x20 | 5);  // EAM 4: DRAM with 8 row bits, mode 5
  e.clock(2);
  e.write(EBAR0, 0x1234);
  e.write(EDWR0, 0x654321);
  e.clock();
  EXPECT_EQ(e.pins() & (MA17 | MWR | MA16), MA16);  // row strobe and write low
  EXPECT_EQ(e.run() + 1, 14);
  EXPECT_EQ(e.em(0x4a * 2048 + 0x34), 0x21u);
  EXPECT_EQ(mem(0, SP_E0 + 0x25, 0x1234), 0x654321u);
  e.write(EOR0, 0);
  EXPECT_EQ(e.run(), 14);
  EXPECT_EQ(e.read(EDRR0), 0x654321u);
  // EOSR while idle: one refresh at once, and the bit reads back clear. A
  // write meanwhile waits for it.
  e.write(ERCR, EMI_EOSR);
  e.clock();
  EXPECT_EQ(reg(0, "ercr") & EMI_EOSR, 0u);
  EXPECT_EQ(e.pins() & (MA16 | MA17), MA17);  // column strobe first
  e.clock();
  EXPECT_EQ(e.pins() & (MA16 | MA17), 0u);
  e.write(EDWR0, 0x111111);
  e.clock(4);
  EXPECT_EQ(e.pins() & (MA16 | MA17), MA16 | MA17);
  EXPECT_EQ(e.state(), 6u);
  EXPECT_EQ(e.run(), 2 + 14);  // the precharge, then the write
}

// Periodic refresh: with prescaler 0 the divider counts every clock, and a
// refresh (eight clocks) starts every ECD + 1 clocks.
TEST_F(SimEmi, PeriodicRefresh) {
  emi_dev e(define(0, "81044"));
  e.write(ERCR, EMI_EREF | (2u << 18) | 9);
  e.write(ECSR, EMI_EME | 0x20 | 5);
  std::vector<int> starts;
  uint32_t prev = e.state();
  for (int i = 1; i <= 60; i++) {
    e.clock();
    if (e.state() == 4 && prev != 4) starts.push_back(i);
    prev = e.state();
  }
  ASSERT_GE(starts.size(), 5u);
  for (size_t k = 1; k < starts.size(); k++) EXPECT_EQ(starts[k] - starts[k - 1], 10);
}

// Variant B's page-per-lane DRAM: every lane a whole row and column cycle at
// its own address, the write address advancing by one a lane.
TEST_F(SimEmi, PagePerLane) {
  emi_dev e(define(0, "81077"));
  e.write(ECSR, EMI_EME | EMI_EINW | 0x60 | 5);
  e.clock(2);
  e.write(EBAR0, 0x100);
  e.write(EDWR0, 0x123456);
  EXPECT_EQ(e.run(), 3 * 8);
  EXPECT_EQ(e.em(0x800), 0x56u);  // row $00, column $01
  EXPECT_EQ(e.em(0x801), 0x34u);
  EXPECT_EQ(e.em(0x802), 0x12u);
  EXPECT_EQ(reg(0, "ebar0"), 0x103u);
  uint32_t word = 0;
  EXPECT_EQ(tgt_read(0, SP_E0 + 0x65, 0x100, 1, &word), 3);  // a word is three addresses
  EXPECT_EQ(word, 0x123456u);
}

// Variant B's third word-length bit: 20-bit words of five nibbles (mode 12)
// or of three bytes whose first carries half a byte (mode 13); their layout
// spaces e140 and e141 show the word the interface wrote.
TEST_F(SimEmi, WideWordModes) {
  emi_dev e(define(0, "81077"));
  struct { uint32_t mode; int layout; } cases[] = {{4, 140}, {5, 141}};
  uint32_t base = 0x40;
  for (const auto& c : cases) {
    e.write(ECSR, EMI_EME | EMI_EWL2 | 0x08 | c.mode);  // one SRAM chip
    e.clock(2);
    e.write(EBAR0, base);
    e.write(EDWR0, 0xabcde0);
    e.run();
    EXPECT_EQ(mem(0, SP_E0 + c.layout, base), 0xabcdeu) << c.layout;
    ASSERT_EQ(poke(0, SP_E0 + c.layout, base + 1, 0x12345), 1);
    e.write(EBAR0, base + 1);
    e.write(EOR0, 0);
    e.run();
    EXPECT_EQ(e.read(EDRR0) >> 4, 0x12345u) << c.layout;
    base += 0x100;
  }
}

// A read word that finds the read register full waits (EBDF) and holds up
// the next access until a data read register is read; a second request
// while busy replaces the first.
TEST_F(SimEmi, HeldWordsAndQueue) {
  emi_dev e(define(0, "81044"));
  e.write(ECSR, EMI_EME | EMI_EINR | (3u << 9) | 1);  // EIS 3, mode 1: one byte
  e.write(0xffff, 0xc000);
  e.clock(2);
  ASSERT_EQ(poke(0, SP_EM, 0x10, 0xaa), 1);
  ASSERT_EQ(poke(0, SP_EM, 0x11, 0xbb), 1);
  ASSERT_EQ(poke(0, SP_EM, 0x12, 0xcc), 1);
  e.write(EBAR0, 0x10);
  e.write(EOR0, 0);
  EXPECT_EQ(reg(0, "ebar0"), 0x11u);  // the address taken was $10
  e.run();
  e.write(EOR0, 0);
  e.run();
  EXPECT_EQ(reg(0, "ecsr") & (EMI_EDRF | EMI_EBDF), EMI_EDRF | EMI_EBDF);
  EXPECT_EQ(e.g.ops->pending_vector(e.d, e.g), 0x32);  // EIS 3: a second word waits
  EXPECT_EQ(e.read(EDRR0), 0xaa0000u);
  EXPECT_EQ(e.read(EDRR0), 0xbb0000u);
  EXPECT_EQ(reg(0, "ecsr") & (EMI_EDRF | EMI_EBDF), 0u);
  // Busy: a write queues (EDWE clear); a read request then replaces it.
  e.write(EOR0, 0);
  e.write(EDWR0, 0x990000);
  EXPECT_EQ(reg(0, "ecsr") & EMI_EDWE, 0u);
  e.write(EOR0, 0);
  e.run();
  EXPECT_EQ(e.read(EDRR0), 0xcc0000u);
  EXPECT_EQ(e.read(EDRR0), 0u);  // the second read, of $13, came after the first
  EXPECT_EQ(e.em(0x13), 0u);     // and the write it replaced never ran
}

// Variant B: lane rows without lanes complete at once; the wrap check of an
// incremented base sets its own interrupt.
TEST_F(SimEmi, VariantBReservedModesAndWrap) {
  emi_dev e(define(0, "81077"));
  ASSERT_EQ(sim_words(e.g), 41);
  e.write(ECSR, EMI_EME | EMI_EWL2);  // mode 8: no lanes
  e.clock(2);
  e.write(EDWR0, 0x123456);
  e.clock();
  EXPECT_EQ(e.g.regs[e.ix.access_kind], 0u);
  e.clock();
  EXPECT_EQ(reg(0, "ecsr") & (EMI_EDWE | EMI_EBSY), EMI_EDWE);
  e.write(EOR0, 0);
  e.clock();
  EXPECT_EQ(reg(0, "ecsr") & EMI_EDRF, EMI_EDRF);
  EXPECT_EQ(e.read(EDRR0), 0u);
  // EAM 0: 15 address bits; the increment from $7FFF wraps.
  e.write(ECSR, EMI_EME | EMI_EMWIE | EMI_EINR | 1);
  e.write(0xffff, 0xc000);
  e.write(EBAR0, 0x7ffe);
  e.write(EOR0, 0);
  e.run();
  e.read(EDRR0);
  EXPECT_EQ(e.g.ops->pending_vector(e.d, e.g), -1);
  e.write(EOR0, 0);
  e.run();
  e.read(EDRR0);
  EXPECT_EQ(e.g.ops->pending_vector(e.d, e.g), 0x34);
  e.g.ops->ack_vector(e.d, e.g, 0x34);
  EXPECT_EQ(e.g.regs[EMIB_WRAP0_PENDING], 0u);
  // B numbers its access states apart: an SRAM read of two nibbles passes
  // through B's 21, 22 and 23.
  e.write(ECSR, EMI_EME | 0x08);
  e.write(EOR0, 0);
  e.clock();
  EXPECT_EQ(e.state(), 22u);
  e.clock();
  EXPECT_EQ(e.state(), 23u);
}

// The state file's words: a model in the middle of an access goes on from
// its words alone.
TEST_F(SimEmi, AccessGoesOnFromItsWords) {
  emi_dev e(define(0, "81044"));
  emi_dev f(define(1, "81044"));
  for (emi_dev* x : {&e, &f}) {
    x->write(ECSR, EMI_EME | 0x20 | 5);
    x->clock(2);
  }
  e.write(EBAR0, 0x40);
  e.write(EDWR0, 0xfedcba);
  e.clock(5);
  for (int i = 0; i < sim_words(e.g); i++) f.g.regs[i] = e.g.regs[i];
  memcpy(f.d.pins, e.d.pins, sizeof(uint32_t) * PIN_STATE_WORDS * size_t(e.d.pin_groups));
  f.run();
  cur_device = 1;
  EXPECT_EQ(mem(1, SP_E0 + 0x25, 0x40), 0xfedcbau);
}

// An idle interface sleeps in the device's clock and wakes for what can
// change it: register writes and reads, a debugger's change, pins written
// from outside, a reset. Every clock of the device ends with the same words
// and pins whether the step sleeps or runs in full, and it does sleep.
TEST_F(SimEmi, SleepsWhileIdleWithTheSameResults) {
  auto session = [](bool skip, int* slept) {
    sim_skip_idle = skip;
    emi_dev e(define(0, "81044"));
    int gi = sim_index(e.d, e.g);
    std::vector<std::vector<uint32_t>> trace;
    *slept = 0;
    for (int c = 0; c < 700; c++) {
      switch (c) {
        case 40: sim_bus_write(e.d, ERCR, EMI_EOSR, 1); break;  // one refresh, interface off
        case 120: sim_bus_write(e.d, ECSR, EMI_EME | 0x08 | 5, 1); break;
        case 130: sim_bus_write(e.d, EDWR0, 0x123456, 1); break;
        case 200: sim_bus_write(e.d, EOR0, 0, 1); break;
        case 260: { uint32_t v = 0; sim_bus_read(e.d, EDRR0, &v, 1); break; }
        case 300: sim_bus_write(e.d, ECSR, 0x10, 1); break;        // off again
        case 360: { uint32_t v = EMI_EREF | (1u << 18) | 3;   // a debugger's change:
                    e.g.ops->set_reg(e.d, e.g, EMI_ERCR, &v); break; }  // periodic refresh
        case 460: { uint32_t v = 0; e.g.ops->set_reg(e.d, e.g, EMI_ERCR, &v); break; }
        case 520: sim_pins_write(e.d, 5)[3] &= ~MWR; break;  // a strobe let go
        case 600: sim_reset_groups(e.d, RESET_HARDWARE, 0); break;
        default: break;
      }
      sim_clock_device(0);
      if (e.d.asleep & (1u << gi)) (*slept)++;
      std::vector<uint32_t> v(e.g.regs, e.g.regs + sim_words(e.g));
      v.insert(v.end(), e.d.pins, e.d.pins + PIN_STATE_WORDS * e.d.pin_groups);
      trace.push_back(v);
    }
    dev_free(0);
    sim_skip_idle = true;
    return trace;
  };
  int slept_on = 0, slept_off = 0;
  auto with = session(true, &slept_on);
  auto without = session(false, &slept_off);
  ASSERT_EQ(with.size(), without.size());
  for (size_t c = 0; c < with.size(); c++) ASSERT_EQ(with[c], without[c]) << "clock " << c;
  EXPECT_GT(slept_on, 300);
  EXPECT_EQ(slept_off, 0);
}

// The access history of a model with the interface's layout spaces (more
// blocks than a mask holds) enters the blocks that the generic recorder
// enters, for an access at either end and inside every block.
TEST_F(SimEmi, AccessHistoryAsTheGenericRecorder) {
  for (const char* model : {"81044", "81077", "81022"}) {
    SCOPED_TRACE(model);
    sim_device& d0 = define(0, model);
    sim_device& d1 = define(1, model);
    ASSERT_NE(d0.st->block_marks, nullptr);
    const device_type* t = d0.type;
    uint32_t value = 1;
    for (int b = 0; b < t->block_count; b++) {
      const mem_block& mb = t->blocks[b];
      for (uint32_t a : {mb.low, mb.high, mb.low + (mb.high - mb.low) / 3})
        for (int write = 0; write < 2; write++, value++) {
          sim_note_access(d0, mb.space, a, write, value);
          dev_note_access_in(d1.type, d1.st, mb.space, a, write, value);
        }
    }
    uint32_t notes = 0;
    for (int b = 0; b < t->block_count; b++) {
      for (auto ring : {&block_display::reads, &block_display::writes}) {
        const access_ring& x = d0.st->block_marks[b].*ring;
        const access_ring& y = d1.st->block_marks[b].*ring;
        ASSERT_EQ(x.count, y.count) << "block " << b;
        EXPECT_EQ(memcmp(&x, &y, sizeof x), 0) << "block " << b;
        notes += x.count;
      }
    }
    EXPECT_GT(notes, uint32_t(6 * t->block_count));  // generic blocks take their blocks' notes too
    if (strcmp(model, "81022") != 0) {
      EXPECT_GT(t->block_count, 64);
    }
    dev_free(0);
    dev_free(1);
  }
}

}  // namespace
}  // namespace DSP_NS
