// The SSI model through its group operations: the bit clock, a network of
// two devices joined by their pins, on-demand and gated modes, skipped
// words, underrun and overrun, bit order, interrupts and resets.
#include <algorithm>
#include <utility>

#include "sim/periph/periph_ssi.h"
#include "tests/sim/serial_fixture.h"
#include "core/dev_life.h"

namespace DSP_NS {
namespace {

// Addresses and bits as a program sees them.
constexpr uint32_t CRA = 0xffec, CRB = 0xffed, SSISR = 0xffee, TSR = 0xffee, RX = 0xffef,
                   TX = 0xffef, PCC = 0xffe1, IPR = 0xffff;
constexpr uint32_t RIE = 1u << 15, TIE = 1u << 14, RE = 1u << 13, TE = 1u << 12, MOD = 1u << 11,
                   GCK = 1u << 10, SYN = 1u << 9, FSL1 = 1u << 8, SHFD = 1u << 6,
                   SCKD = 1u << 5, SCD2 = 1u << 4;
constexpr uint32_t RDF = 0x80, TDE = 0x40, ROE = 0x20, TUE = 0x10;
constexpr uint32_t PSR = 1u << 15;
constexpr uint32_t cra_of(uint32_t wl, uint32_t dc, uint32_t pm) { return wl << 13 | dc << 8 | pm; }
// Pins of pin-state group 3.
constexpr uint32_t P_PC5 = 0x20, P_SCK = 0x40, P_SRD = 0x80, P_STD = 0x100;

class Ssi : public SerialEngine {
 protected:
  // The program of a transmitter: the next word whenever tx is empty.
  struct feeder {
    std::vector<uint32_t> words;
    size_t next = 0;
    void poll(sim_device& d) {
      if ((rd(d, SSISR) & TDE) && next < words.size()) wr(d, TX, words[next++]);
    }
  };
  // The program of a receiver: every full rx, with the clock it came in.
  struct taker {
    std::vector<std::pair<uint32_t, uint64_t>> got;
    void poll(sim_device& d) {
      if (rd(d, SSISR) & RDF) got.push_back({rd(d, RX), d.inst->cyc});
    }
  };
};

// The internal bit clock changes level every (PM + 1) x (8 if PSR) peripheral
// clocks, a peripheral clock every second device clock.
TEST_F(Ssi, BitClockFollowsTheDivider) {
  for (auto [pm, psr] : {std::pair{0u, 0u}, {3u, 0u}, {0u, PSR}, {2u, PSR}, {255u, PSR}}) {
    SCOPED_TRACE(pm);
    sim_device& d = define(0, "81022");
    wr(d, PCC, 0x1f8);
    wr(d, CRA, cra_of(3, 0, pm) | psr);
    wr(d, CRB, SCKD);
    uint32_t period = 2 * (pm + 1) * (psr ? 8 : 1);
    std::vector<uint64_t> changes;
    int last = driven(d, 3, P_SCK);
    for (uint64_t c = 0; changes.size() < 5 && c < 40000; c++) {
      clock(d);
      int now = driven(d, 3, P_SCK);
      if (now != last) changes.push_back(d.inst->cyc);
      last = now;
    }
    ASSERT_EQ(changes.size(), 5u);
    for (size_t i = 2; i < changes.size(); i++) EXPECT_EQ(changes[i] - changes[i - 1], period);
    dev_free(0);
  }
}

// Device 0 sends in network mode on its own clock and frame sync; device 1
// takes clock, frame sync and data from device 0's pins.
TEST_F(Ssi, NetworkOfTwoDevices) {
  for (auto [pm, psr] : {std::pair{0u, 0u}, {2u, 0u}, {1u, PSR}}) {
    SCOPED_TRACE(pm);
    sim_device& a = define(0, "81022");
    sim_device& b = define(1, "81022");
    for (sim_device* d : {&a, &b}) {
      wr(*d, PCC, 0x1f8);
      wr(*d, CRA, cra_of(3, 1, pm) | psr);
    }
    wr(a, CRB, TE | MOD | SYN | SCKD | SCD2);
    wr(b, CRB, RE | MOD | SYN);
    feeder f{{0x123456, 0xabcdef, 0x000001, 0x800000, 0x5a5a5a, 0xfedcba}};
    taker t;
    for (int c = 0; c < 200 * 96 * 8 && t.got.size() < 4; c++) {
      clock(a);
      f.poll(a);
      link(a, P_SCK, b, P_SCK);
      link(a, P_PC5, b, P_PC5);
      link(a, P_STD, b, P_SRD);
      clock(b);
      t.poll(b);
    }
    ASSERT_EQ(t.got.size(), 4u);
    for (size_t i = 0; i < t.got.size(); i++) EXPECT_EQ(t.got[i].first, f.words[i]) << i;
    // 24 bits of two clock levels each, back to back.
    uint64_t word = 24 * 2 * 2 * (pm + 1) * (psr ? 8 : 1);
    for (size_t i = 1; i < t.got.size(); i++)
      EXPECT_EQ(t.got[i].second - t.got[i - 1].second, word) << i;
    dev_free(1);
    dev_free(0);
  }
}

// Device 0 sends on its own clock and frame sync; device 1 takes them and
// the data from device 0's pins. One clock of the pair.
void pair_clock(sim_device& a, sim_device& b) {
  Ssi::clock(a);
  Ssi::link(a, P_SCK, b, P_SCK);
  Ssi::link(a, P_PC5, b, P_PC5);
  Ssi::link(a, P_STD, b, P_SRD);
  Ssi::clock(b);
}
void pair_setup(sim_device& a, sim_device& b, uint32_t cra, uint32_t crb_a, uint32_t crb_b) {
  for (sim_device* d : {&a, &b}) {
    Ssi::wr(*d, PCC, 0x1f8);
    Ssi::wr(*d, CRA, cra);
  }
  Ssi::wr(a, CRB, crb_a);
  Ssi::wr(b, CRB, crb_b);
}
constexpr int WORD24 = 24 * 2 * 2;  // device clocks of a 24-bit word with PM 0

// No new word in time: TUE, and the old word goes out again; TUE clears by
// reading ssisr and then writing tx. A tsr write skips a slot: std is let go
// (the receiver reads 0) and no underrun is flagged.
TEST_F(Ssi, UnderrunAndSkippedSlot) {
  sim_device& a = define(0, "81022");
  sim_device& b = define(1, "81022");
  pair_setup(a, b, cra_of(3, 1, 0), TE | MOD | SYN | SCKD | SCD2, RE | MOD | SYN);
  std::vector<uint32_t> got;
  auto words = [&](int n) {
    for (int c = 0; c < n * WORD24; c++) {
      pair_clock(a, b);
      if (rd(b, SSISR) & RDF) got.push_back(rd(b, RX));
    }
  };
  wr(a, TX, 0x111111);
  words(1);
  EXPECT_EQ(rd(a, SSISR, 0) & TDE, TDE);
  wr(a, TX, 0x222222);
  words(3);
  EXPECT_EQ(rd(a, SSISR, 0) & TUE, TUE);
  // Writing tx without the status read leaves TUE.
  wr(a, TX, 0x333333);
  EXPECT_EQ(rd(a, SSISR, 0) & TUE, TUE);
  rd(a, SSISR);
  wr(a, TX, 0x333333);
  EXPECT_EQ(rd(a, SSISR, 0) & (TUE | TDE), 0u);
  words(1);
  wr(a, TSR, 0);
  EXPECT_EQ(rd(a, TSR, 0) & TDE, 0u);
  words(1);
  wr(a, TX, 0x444444);
  words(2);
  EXPECT_EQ(rd(a, SSISR, 0) & TUE, TUE);  // 0x444444's slot passed, then nothing came
  std::vector<uint32_t> want = {0x111111, 0x222222, 0x222222, 0x222222, 0x333333, 0, 0x444444};
  ASSERT_GE(got.size(), want.size());
  EXPECT_EQ(std::vector<uint32_t>(got.begin(), got.begin() + long(want.size())), want);
}

// A word completed while RDF is still set is dropped with ROE; reading rx
// alone clears RDF only; ssisr then rx clears ROE.
TEST_F(Ssi, Overrun) {
  sim_device& a = define(0, "81022");
  sim_device& b = define(1, "81022");
  pair_setup(a, b, cra_of(3, 1, 0), TE | MOD | SYN | SCKD | SCD2, RE | MOD | SYN);
  uint32_t next = 1;
  auto words = [&](int n) {
    for (int c = 0; c < n * WORD24; c++) {
      pair_clock(a, b);
      if (rd(a, SSISR) & TDE) wr(a, TX, next++);
    }
  };
  wr(a, TX, next++);
  int c = 0;
  while (!(rd(b, SSISR, 0) & RDF) && c++ < 10 * WORD24) pair_clock(a, b);
  uint32_t first = rd(b, RX, 0);
  words(2);
  EXPECT_EQ(rd(b, SSISR, 0) & (RDF | ROE), RDF | ROE);
  EXPECT_EQ(rd(b, RX, 0), first);
  rd(b, RX);
  EXPECT_EQ(rd(b, SSISR, 0) & (RDF | ROE), ROE);
  words(1);
  rd(b, SSISR);
  rd(b, RX);
  EXPECT_EQ(rd(b, SSISR, 0) & (RDF | ROE), 0u);
}

// 8-bit words LSB first: bit 16 of tx goes out first; a receiver with SHFD
// sees the word in bits 23-16 as it was sent, one without SHFD reversed.
TEST_F(Ssi, EightBitsLsbFirst) {
  for (uint32_t shfd_b : {SHFD, 0u}) {
    SCOPED_TRACE(shfd_b);
    sim_device& a = define(0, "81022");
    sim_device& b = define(1, "81022");
    pair_setup(a, b, cra_of(0, 1, 0), TE | MOD | SYN | SCKD | SCD2 | SHFD,
               RE | MOD | SYN | shfd_b);
    std::vector<int> line;
    std::vector<uint32_t> got;
    int last_sck = 0;
    for (int c = 0; c < 12 * 8 * 4 && got.size() < 3; c++) {
      pair_clock(a, b);
      if (rd(a, SSISR) & TDE) wr(a, TX, 0xc5ffff);
      int sck = driven(a, 3, P_SCK);
      // Data changes on rising edges: read it on the falling ones.
      if (last_sck == 1 && sck == 0 && driven(a, 3, P_STD) >= 0) line.push_back(driven(a, 3, P_STD));
      last_sck = sck;
      if (rd(b, SSISR) & RDF) got.push_back(rd(b, RX));
    }
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[1], shfd_b ? 0xc50000u : 0xa30000u);
    // Somewhere on the line: $C5 least significant bit first.
    std::vector<int> c5 = {1, 0, 1, 0, 0, 0, 1, 1};
    EXPECT_NE(std::search(line.begin(), line.end(), c5.begin(), c5.end()), line.end());
    dev_free(1);
    dev_free(0);
  }
}

// Network mode with DC 0 and an internal frame sync runs on demand: the
// transmitter waits in its on-demand state, std let go, until tx is written.
TEST_F(Ssi, OnDemand) {
  sim_device& a = define(0, "81022");
  sim_group& g = group(a, "ssi");
  wr(a, PCC, 0x1f8);
  wr(a, CRA, cra_of(3, 0, 0));
  wr(a, CRB, TE | MOD | SCKD | SCD2);
  for (int c = 0; c < 4 * WORD24; c++) clock(a);
  EXPECT_EQ(g.regs[SSI_TX_STATE], 4u);
  EXPECT_NE(driven(a, 3, P_STD), 1);
  wr(a, TX, 0x654321);
  int c = 0;
  while (g.regs[SSI_TX_STATE] == 4 && c++ < WORD24) clock(a);
  EXPECT_NE(g.regs[SSI_TX_STATE], 4u);
  while (g.regs[SSI_TX_STATE] != 4 && c++ < 4 * WORD24) clock(a);
  EXPECT_EQ(g.regs[SSI_TX_OUT_WORD], 0x654321u);
  EXPECT_EQ(rd(a, SSISR, 0) & (TDE | TUE), TDE);
}

// Gated clock: device 0 sends on demand with its clock gated to the words
// it sends; device 1 shifts on that clock alone (no frame sync) and takes
// the words in order. Between words sck rests low.
TEST_F(Ssi, GatedClockOnDemand) {
  sim_device& a = define(0, "81022");
  sim_device& b = define(1, "81022");
  // Control registers before the pins, as a program sets them up: the
  // gates then start closed.
  for (sim_device* d : {&a, &b}) wr(*d, CRA, cra_of(3, 0, 0));
  wr(a, CRB, TE | MOD | GCK | SCKD | SYN);
  wr(b, CRB, RE | GCK | SYN);
  for (sim_device* d : {&a, &b}) wr(*d, PCC, 0x1f8);
  std::vector<uint32_t> sent = {0x13579b, 0xfdb975, 0x2468ac}, got;
  size_t next = 0;
  int rising = 0, last = 0, quiet_low = 0;
  for (int c = 0; c < 40 * WORD24 && got.size() < sent.size(); c++) {
    pair_clock(a, b);
    int sck = driven(a, 3, P_SCK) == 1;
    rising += sck && !last;
    last = sck;
    // A word now and then, with pauses between.
    if ((rd(a, SSISR) & TDE) && next < sent.size() && c % (3 * WORD24) == 0) wr(a, TX, sent[next++]);
    if (rd(b, SSISR) & RDF) got.push_back(rd(b, RX));
    if (group(a, "ssi").regs[SSI_TX_STATE] == 4 && !sck) quiet_low++;
  }
  EXPECT_EQ(got, sent);
  EXPECT_GT(quiet_low, 0);
  EXPECT_EQ(rising, 24 * int(sent.size()));
}

// Interrupt sources in their order, only with an ipr field; ack clears a
// request until the status asks again.
TEST_F(Ssi, Interrupts) {
  sim_device& d = define(0, "81022");
  sim_group& g = group(d, "ssi");
  wr(d, PCC, 0x1f8);
  wr(d, CRB, TIE | RIE);
  clock(d);
  EXPECT_EQ(g.ops->pending_vector(d, g), -1);
  wr(d, IPR, 0x1000);
  clock(d);
  EXPECT_EQ(g.ops->pending_vector(d, g), 0x10);
  g.regs[SSI_SSISR] |= TUE;
  clock(d);
  EXPECT_EQ(g.ops->pending_vector(d, g), 0x12);
  g.regs[SSI_SSISR] |= RDF;
  clock(d);
  EXPECT_EQ(g.ops->pending_vector(d, g), 0x0c);
  g.regs[SSI_SSISR] |= ROE;
  clock(d);
  EXPECT_EQ(g.ops->pending_vector(d, g), 0x0e);
  g.ops->ack_vector(d, g, 0x0e);
  EXPECT_EQ(g.regs[SSI_RX_EXC_PENDING], 0u);
  g.ops->ack_vector(d, g, 0x40);  // another group's: nothing
  EXPECT_EQ(g.regs[SSI_TX_EXC_PENDING], 1u);
  clock(d);
  EXPECT_EQ(g.ops->pending_vector(d, g), 0x0e);
}

// STOP restarts the sections but keeps the registers; a hardware reset
// clears cra and crb and lets go of the pins. The port registers answer the
// SSI's bits only; a debugger's read of ssisr keeps its bits.
TEST_F(Ssi, ResetsAndPortRegisters) {
  sim_device& d = define(0, "81022");
  sim_group& g = group(d, "ssi");
  EXPECT_EQ(g.ops->bus_write(d, g, PCC, 0xffff, 1), 0x1f8);
  EXPECT_EQ(g.ops->bus_write(d, g, 0xffe3, 0xffff, 1), 0x1f8);
  EXPECT_EQ(g.ops->bus_write(d, g, 0xffe5, 0x00ff, 1), 0xf8);
  uint32_t v = 0x5;
  g.ops->bus_read(d, g, 0xffe5, &v, 0);
  EXPECT_EQ(v, 0xf8u);
  wr(d, CRA, cra_of(2, 3, 7));
  wr(d, CRB, GCK | TE);
  g.regs[SSI_SSISR] |= ROE;
  rd(d, SSISR, 0);
  EXPECT_EQ(g.regs[SSI_ROE_SEEN], 0u);
  rd(d, SSISR);
  EXPECT_EQ(g.regs[SSI_ROE_SEEN], 1u);
  g.ops->group_reset(d, g, RESET_STOP, -1);
  EXPECT_EQ(rd(d, CRA, 0), cra_of(2, 3, 7));
  EXPECT_EQ(rd(d, SSISR, 0), TDE);
  EXPECT_EQ(g.regs[SSI_TX_HOLD], 1u);
  EXPECT_EQ(g.regs[SSI_TX_CLOCK_GATE], 0u);  // gated: closed until a word
  g.ops->group_reset(d, g, RESET_HARDWARE, 0);
  EXPECT_EQ(rd(d, CRA, 0) | rd(d, CRB, 0), 0u);
  EXPECT_EQ(g.regs[SSI_PIN_SELECT], 0u);
  // The gate words took GCK before the hard reset cleared it.
  EXPECT_EQ(g.regs[SSI_TX_CLOCK_GATE], 0u);
  // tsr reads back 0 whatever was written.
  uint32_t one = 0xff;
  g.ops->set_reg(d, g, SSI_TSR, &one);
  EXPECT_EQ(g.regs[SSI_TSR], 0u);
  EXPECT_EQ(g.regs[SSI_SKIP_REQUEST], 0u);  // pins off: the state restarted
}

// The data files' keyword, and the parsers lent through the layouts.
TEST_F(Ssi, IdleKeyword) {
  dsp_value v{};
  EXPECT_EQ(ssi_io_parse(define(0, "81022"), 2, "idle", 3, &v), 1);
  EXPECT_EQ(int32_t(v.lo), -2);
  EXPECT_EQ(v.flags & DV_KEYWORD, DV_KEYWORD);
  EXPECT_EQ(ssi_io_parse(sim_cur(), 2, "IDLE", 3, &v), 0);
  char text[8];
  EXPECT_EQ(ssi_io_print(&v, 3, text, sizeof text), 1);
  EXPECT_STREQ(text, "IDLE");
  v.lo = uint32_t(-3);
  EXPECT_EQ(ssi_io_print(&v, 3, text, sizeof text), 0);
  for (const char* model : {"81000", "81011", "81022", "81055", "74711", "81300"}) {
    sim_device& d = define(1, model);
    int g = sim_index(d, group(d, "ssi"));
    EXPECT_EQ(d.ext->layouts[g].value_parser, reinterpret_cast<void*>(&ssi_io_parse)) << model;
    EXPECT_EQ(d.ext->layouts[g].value_printer, reinterpret_cast<void*>(&ssi_io_print)) << model;
    dev_free(1);
  }
}

// The short paths (quiet clocks, clocks within a word) and the sleep through
// quiet clocks change nothing that the full clock would not: two pairs of
// devices run the same configurations and programs, one pair with the short
// paths and the sleep and one without, and every word of their SSIs (the
// sleeping one's words read as the debugger reads them) and pins agrees.
TEST_F(Ssi, QuietClocksSkipNothing) {
  struct config {
    uint32_t cra, crb_a, crb_b;
    uint32_t from_a[5], to_b[5];  // pins of a that b's pins follow
    bool fs_from_outside;          // b's pc5 pulses between clock edges
  };
  constexpr uint32_t P_PC3 = 0x8, P_PC4 = 0x10;
  constexpr uint32_t SCD1 = 1u << 3, SCD0 = 1u << 2, FSL0 = 1u << 7;
  const config configs[] = {
      // Network, synchronous, internal clock and frame sync.
      {cra_of(3, 1, 0), TE | RE | MOD | SYN | SCKD | SCD2, RE | TE | MOD | SYN,
       {P_SCK, P_PC5, P_STD, 0, 0}, {P_SCK, P_PC5, P_SRD, 0, 0}, false},
      // Normal mode, slower clock with the prescaler, bit-length frame sync.
      {cra_of(1, 0, 2) | PSR, TE | SYN | SCKD | SCD2 | FSL0, RE | SYN | FSL0,
       {P_SCK, P_PC5, P_STD, 0, 0}, {P_SCK, P_PC5, P_SRD, 0, 0}, false},
      // Asynchronous sections: receive clock and frame sync on pc3 and pc4.
      {cra_of(2, 2, 1), TE | RE | MOD | SCKD | SCD2 | SCD1 | SCD0, RE | MOD,
       {P_PC3, P_PC4, P_STD, 0, 0}, {P_PC3, P_PC4, P_SRD, 0, 0}, false},
      // Gated clock out of a, gated external clock into b, LSB first.
      {cra_of(0, 0, 0), TE | GCK | SCKD | SYN | SHFD, RE | GCK | SYN | SHFD,
       {P_SCK, P_STD, 0, 0, 0}, {P_SCK, P_SRD, 0, 0, 0}, false},
      // On demand.
      {cra_of(3, 0, 1), TE | MOD | SCKD | SCD2 | SYN, RE | MOD | SYN,
       {P_SCK, P_PC5, P_STD, 0, 0}, {P_SCK, P_PC5, P_SRD, 0, 0}, false},
      // A word-length frame sync from outside, on a slow clock.
      {cra_of(3, 0, 3), TE | SCKD | SYN, RE | TE | SYN,
       {P_SCK, P_STD, 0, 0, 0}, {P_SCK, P_SRD, 0, 0, 0}, true},
  };
  for (const config& c : configs) {
    SCOPED_TRACE(c.crb_a);
    sim_device* dev[4];
    for (int n = 0; n < 4; n++) dev[n] = &define(n, "81022");
    for (int k = 0; k < 2; k++) {
      sim_device& a = *dev[2 * k];
      sim_device& b = *dev[2 * k + 1];
      // With the interrupts enabled, the requests follow the status.
      pair_setup(a, b, c.cra, c.crb_a | TIE | RIE, c.crb_b | TIE | RIE);
      wr(a, IPR, 0x3000);
      wr(b, IPR, 0x3000);
    }
    uint32_t word = 0x123456;
    int no_edge = 0;  // clocks in which the short path may run
    int slept = 0;    // clocks the SSI of device 0 or 1 slept through
    for (int clk = 0; clk < 3000; clk++) {
      for (int k = 0; k < 2; k++) {
        ssi_skip_quiet = k == 0;
        sim_device& a = *dev[2 * k];
        sim_device& b = *dev[2 * k + 1];
        uint32_t before = group(a, "ssi").regs[SSI_TX_EVENT];
        clock(a);
        if (k == 0 && (before & 16) && (group(a, "ssi").regs[SSI_TX_EVENT] == (before | 16)))
          no_edge++;
        for (int i = 0; i < 5 && c.from_a[i]; i++) link(a, c.from_a[i], b, c.to_b[i]);
        if (c.fs_from_outside) input(b, 3, P_PC5, clk % 500 >= 137 && clk % 500 < 177);
        clock(b);
        // The programs: a refills every few hundred clocks, b reads what comes.
        if (clk % 300 == 0) wr(a, TX, word + uint32_t(clk));
        if (clk % 450 == 0) rd(b, SSISR);
        if (clk % 170 == 0) rd(b, RX);
        // Interrupts of both switched off and on again between edges.
        if (clk % 230 == 1) {
          uint32_t ipr = (clk / 230) % 2 ? 0 : 0x3000;
          wr(a, IPR, ipr);
          wr(b, IPR, ipr);
        }
      }
      // Later on, every fourth clock: the naps then also end at the steps.
      if (clk >= 1500 && clk % 4 != 0) continue;
      for (int k = 0; k < 2; k++) {
        sim_group& x = group(*dev[k], "ssi");
        sim_group& y = group(*dev[k + 2], "ssi");
        if (dev[k]->asleep & (1u << sim_index(*dev[k], x))) slept++;
        uint32_t v = 0;
        ASSERT_EQ(x.ops->get_reg(*dev[k], x, SSI_CRA, &v), 1);  // takes the clocks slept
        for (int i = 0; i < SSI_WORDS; i++)
          ASSERT_EQ(x.regs[i], y.regs[i]) << "clock " << clk << " device " << k << " word " << i;
        for (int i = 0; i < 4; i++)
          ASSERT_EQ(sim_pins(*dev[k], 3)[i], sim_pins(*dev[k + 2], 3)[i]) << "clock " << clk;
      }
    }
    EXPECT_GT(no_edge, 0);
    EXPECT_GT(slept, 0);
    ssi_skip_quiet = true;
    for (int n = 3; n >= 0; n--) dev_free(n);
  }
}

}  // namespace
}  // namespace DSP_NS
