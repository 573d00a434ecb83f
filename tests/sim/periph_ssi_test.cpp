// The SSI model through its group operations: the bit clock, a network of
// two devices joined by their pins, on-demand and gated modes, skipped
// words, underrun and overrun, bit order, interrupts and resets.
#include <utility>

#include "sim/periph_ssi.h"
#include "tests/sim/serial_fixture.h"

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
  for (uint32_t pm : {0u, 2u}) {
    SCOPED_TRACE(pm);
    sim_device& a = define(0, "81022");
    sim_device& b = define(1, "81022");
    for (sim_device* d : {&a, &b}) {
      wr(*d, PCC, 0x1f8);
      wr(*d, CRA, cra_of(3, 1, pm));
    }
    wr(a, CRB, TE | MOD | SYN | SCKD | SCD2);
    wr(b, CRB, RE | MOD | SYN);
    feeder f{{0x123456, 0xabcdef, 0x000001, 0x800000, 0x5a5a5a, 0xfedcba}};
    taker t;
    for (int c = 0; c < 200 * 96 && t.got.size() < 4; c++) {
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
    uint64_t word = 24 * 2 * 2 * (pm + 1);
    for (size_t i = 1; i < t.got.size(); i++)
      EXPECT_EQ(t.got[i].second - t.got[i - 1].second, word) << i;
    dev_free(1);
    dev_free(0);
  }
}

}  // namespace
}  // namespace DSP_NS
