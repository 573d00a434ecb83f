// The SCI model through its group operations: frames on txd read back by
// a reference UART decoder, frames from a reference encoder on rxd, the
// divider chain, error bits, wake-up, timed values and interrupts.
#include "sim/periph/periph_sci.h"
#include "tests/sim/serial_fixture.h"
#include "core/dev_life.h"

namespace DSP_NS {
namespace {

constexpr uint32_t SCR = 0xfff0, SSR = 0xfff1, SCCR = 0xfff2, STXA = 0xfff3, STX = 0xfff4,
                   SRX = 0xfff4, PCC = 0xffe1, IPR = 0xffff;
constexpr uint32_t TMIE = 1u << 13, TIE = 1u << 12, RIE = 1u << 11, ILIE = 1u << 10,
                   TE = 1u << 9, RE = 1u << 8, RWU = 1u << 6, WAKE = 1u << 5, SBK = 1u << 4;
constexpr uint32_t SCP = 1u << 13, COD = 1u << 12;
constexpr uint32_t R8 = 0x80, FE = 0x40, PE = 0x20, OR = 0x10, IDLE = 0x08, RDRF = 0x04,
                   TDRE = 0x02, TRNE = 0x01;
constexpr uint32_t RXD = 0x1, TXD = 0x2, SCLK = 0x4;
// With CD 0 and no prescaler a phase comes every peripheral clock, every
// second device clock; an asynchronous bit is 16 odd phases.
constexpr int BIT = 64;

// A reference UART: the line levels of a frame, and frames read off a line.
std::vector<int> frame(uint32_t data, int wds, int ninth = -1) {
  std::vector<int> f = {0};
  for (int i = 0; i < 8; i++) f.push_back((data >> i) & 1);
  int ones = __builtin_popcount(data & 0xff);
  if (wds == 4) f.push_back(ones & 1);
  if (wds == 5) f.push_back((ones & 1) ^ 1);
  if (wds == 6) f.push_back(ninth);
  f.push_back(1);
  return f;
}
struct rx_frame {
  long at;          // clock of the start bit's falling edge
  std::vector<int> bits;
};
std::vector<rx_frame> read_line(const std::vector<int>& line, int nbits) {
  std::vector<rx_frame> out;
  for (size_t c = 1; c < line.size(); c++) {
    if (!(line[c - 1] == 1 && line[c] == 0)) continue;
    rx_frame f{long(c), {}};
    for (int b = 0; b < nbits; b++) {
      size_t at = c + BIT / 2 + size_t(b) * BIT;
      if (at >= line.size()) return out;
      f.bits.push_back(line[at]);
    }
    out.push_back(f);
    // The next frame starts after this one's last bit; a break's zeros
    // end where the line rises again.
    size_t next = c + size_t(nbits) * BIT - BIT / 2;
    while (next < line.size() && line[next] == 0) next++;
    c = next;
  }
  return out;
}
class Sci : public SerialEngine {
 protected:
  // Clocks the device, keeping the txd level of every clock.
  void run(sim_device& d, int clocks, std::vector<int>* line = nullptr) {
    for (int c = 0; c < clocks; c++) {
      clock(d);
      if (line) line->push_back(driven(d, 3, TXD) == 0 ? 0 : 1);
    }
  }
  // Drives rxd with the levels, BIT clocks each.
  void send(sim_device& d, const std::vector<int>& levels) {
    for (int level : levels)
      for (int c = 0; c < BIT; c++) {
        input(d, 3, RXD, level);
        clock(d);
      }
  }
};

// Asynchronous transmission: the idle frame first, then the characters,
// then a break; the character after a break has a 1 bit before its start.
TEST_F(Sci, AsynchronousTransmission) {
  sim_device& d = define(0, "81022");
  wr(d, PCC, 7);
  wr(d, SCR, TE | 2);
  std::vector<int> line;
  run(d, 4, &line);
  // The idle frame is in the shifter: empty data register, busy transmitter.
  EXPECT_EQ(rd(d, SSR, 0) & (TDRE | TRNE), TDRE);
  wr(d, STX, 0x41);
  EXPECT_EQ(rd(d, SSR, 0) & (TDRE | TRNE), 0u);
  run(d, 12 * BIT, &line);
  wr(d, STX + 2, 0x42 << 16);  // bits 23-16 at the third address
  run(d, 10 * BIT, &line);
  wr(d, SCR, TE | SBK | 2);
  run(d, 3 * BIT, &line);
  wr(d, SCR, TE | 2);
  run(d, 12 * BIT, &line);
  wr(d, STX, 0x0f);
  run(d, 24 * BIT, &line);
  std::vector<rx_frame> f = read_line(line, 10);
  ASSERT_EQ(f.size(), 4u);
  // The idle frame: ten bits of 1 before the first start bit.
  EXPECT_GE(f[0].at, 10 * BIT);
  EXPECT_EQ(f[0].bits, frame(0x41, 2));
  EXPECT_EQ(f[1].bits, frame(0x42, 2));
  EXPECT_EQ(f[2].bits, std::vector<int>(10, 0));
  EXPECT_EQ(f[3].bits, frame(0x0f, 2));
  // Back to back: the second character follows the first's stop bit.
  EXPECT_EQ(f[1].at - f[0].at, 10 * BIT);
  EXPECT_EQ(rd(d, SSR, 0) & (TDRE | TRNE), TDRE | TRNE);
}

// Parity and the address bit: even, odd, and stxa's address mark.
TEST_F(Sci, ElevenBitFrames) {
  for (int wds : {4, 5, 6}) {
    SCOPED_TRACE(wds);
    sim_device& d = define(0, "81022");
    wr(d, PCC, 7);
    wr(d, SCR, TE | uint32_t(wds));
    std::vector<int> line;
    run(d, 2, &line);
    wr(d, wds == 6 ? STXA : STX, 0x35);
    run(d, 24 * BIT, &line);
    wr(d, STX, 0x36);
    run(d, 13 * BIT, &line);
    std::vector<rx_frame> f = read_line(line, 11);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].bits, frame(0x35, wds, 1));
    EXPECT_EQ(f[1].bits, frame(0x36, wds, 0));
    dev_free(0);
  }
}

// Reception from rxd: a good frame, a parity error, a framing error (with
// the line then in break), an overrun; the error bits clear by reading ssr
// and then srx.
TEST_F(Sci, ReceptionAndErrors) {
  sim_device& d = define(0, "81022");
  wr(d, PCC, 7);
  wr(d, SCR, RE | 4);
  input(d, 3, RXD, true);
  run(d, 3 * BIT);
  send(d, frame(0x5a, 4));
  send(d, {1, 1});
  EXPECT_EQ(rd(d, SSR, 0) & (RDRF | PE | FE | OR), RDRF);
  EXPECT_EQ(rd(d, SRX), 0x5au);
  EXPECT_EQ(rd(d, SSR, 0) & RDRF, 0u);
  // Wrong parity bit.
  std::vector<int> bad = frame(0x5b, 4);
  bad[9] ^= 1;
  send(d, bad);
  send(d, {1, 1});
  EXPECT_EQ(rd(d, SSR, 0) & (RDRF | PE | FE), RDRF | PE);
  EXPECT_EQ(rd(d, SRX), 0x5bu);
  EXPECT_EQ(rd(d, SSR, 0) & PE, PE);  // srx alone leaves the error
  rd(d, SSR);
  rd(d, SRX);
  EXPECT_EQ(rd(d, SSR, 0) & PE, 0u);
  // A stop bit of 0.
  std::vector<int> framing = frame(0x11, 4);
  framing.back() = 0;
  send(d, framing);
  send(d, {1, 1});
  EXPECT_EQ(rd(d, SSR, 0) & (RDRF | FE), RDRF | FE);
  EXPECT_EQ(rd(d, SRX, 0), 0x11u);
  // While FE is set frames are dropped.
  send(d, frame(0x22, 4));
  send(d, {1, 1});
  EXPECT_EQ(rd(d, SRX, 0), 0x11u);
  rd(d, SSR);
  rd(d, SRX);
  EXPECT_EQ(rd(d, SSR, 0) & (RDRF | FE), 0u);
  // Two frames unread: the second is lost with OR.
  send(d, frame(0x33, 4));
  send(d, {1, 1});
  send(d, frame(0x44, 4));
  send(d, {1, 1});
  EXPECT_EQ(rd(d, SSR, 0) & (RDRF | OR), RDRF | OR);
  EXPECT_EQ(rd(d, SRX, 0), 0x33u);
}

// Two SCIs on one line: what device 0 sends, device 1 receives.
TEST_F(Sci, LineBetweenTwoDevices) {
  sim_device& a = define(0, "81022");
  sim_device& b = define(1, "81022");
  for (sim_device* d : {&a, &b}) wr(*d, PCC, 7);
  wr(a, SCR, TE | 5);
  wr(b, SCR, RE | 5);
  std::vector<uint32_t> sent = {0x00, 0xff, 0x81, 0x7e, 0x3c}, got;
  size_t next = 0;
  for (int c = 0; c < 80 * BIT && got.size() < sent.size(); c++) {
    clock(a);
    if ((rd(a, SSR) & TDRE) && next < sent.size()) wr(a, STX, sent[next++]);
    link(a, TXD, b, RXD);
    clock(b);
    if (rd(b, SSR) & RDRF) {
      EXPECT_EQ(rd(b, SSR) & (PE | FE | OR), 0u);
      got.push_back(rd(b, SRX));
    }
  }
  EXPECT_EQ(got, sent);
}

// Synchronous mode: device 0 shifts characters out on its own clock, which
// device 1 takes on its clock pin and samples rxd with.
TEST_F(Sci, SynchronousBetweenTwoDevices) {
  sim_device& a = define(0, "81022");
  sim_device& b = define(1, "81022");
  for (sim_device* d : {&a, &b}) wr(*d, PCC, 7);
  wr(b, SCCR, 1u << 14);  // RCM
  wr(a, SCR, TE);
  wr(b, SCR, RE);
  std::vector<uint32_t> sent = {0xa5, 0x01, 0x80, 0x3c}, got;
  size_t next = 0;
  for (int c = 0; c < 400 * 8 && got.size() < sent.size(); c++) {
    clock(a);
    if ((rd(a, SSR) & TDRE) && next < sent.size()) wr(a, STX, sent[next++]);
    link(a, TXD, b, RXD);
    link(a, SCLK, b, SCLK);
    clock(b);
    if (rd(b, SSR) & RDRF) got.push_back(rd(b, SRX));
  }
  EXPECT_EQ(got, sent);
}

// A phase every (CD + 1) x (8 if SCP) peripheral clocks, shown by the clock
// output at the divider rate.
TEST_F(Sci, DividerChain) {
  for (auto [cd, scp] : {std::pair{0u, 0u}, {5u, 0u}, {0u, SCP}, {0xfffu, SCP}}) {
    SCOPED_TRACE(cd);
    sim_device& d = define(0, "81022");
    sim_group& g = group(d, "sci");
    wr(d, PCC, 7);
    wr(d, SCCR, COD | scp | cd);
    wr(d, SCR, 2);
    std::vector<uint64_t> changes;
    int last = driven(d, 3, SCLK);
    for (uint64_t c = 1; changes.size() < 4 && c < 400000; c++) {
      g.ops->clock_step(d, g);
      d.sig[SIG_CLOCK] ^= 1;
      int now = driven(d, 3, SCLK);
      if (now != last && last >= 0) changes.push_back(c);
      last = now;
    }
    ASSERT_EQ(changes.size(), 4u);
    uint64_t phase = 2 * (cd + 1) * (scp ? 8 : 1);
    for (size_t i = 1; i < changes.size(); i++) EXPECT_EQ(changes[i] - changes[i - 1], phase);
    dev_free(0);
  }
}

// On 81300 and 74711 the transmit clock has a pin of its own (tclk); the
// clock output drives sclk and tclk together.
TEST_F(Sci, ClockPinsOf81300) {
  for (const char* model : {"81300", "74711"}) {
    SCOPED_TRACE(model);
    sim_device& d = define(0, model);
    wr(d, PCC, 7);
    wr(d, SCCR, COD);
    wr(d, SCR, 2);
    for (int c = 0; c < 7; c++) {
      clock(d);
      EXPECT_EQ(driven(d, 3, 0x200), driven(d, 3, SCLK));
    }
    EXPECT_GE(driven(d, 3, 0x200), 0);
    // An external transmit clock is taken from tclk, not sclk.
    wr(d, SCCR, 1u << 15);  // TCM
    wr(d, SCR, TE | 2);
    sim_group& g = group(d, "sci");
    for (int c = 0; c < 8; c++) {
      input(d, 3, 0x200, c % 2 == 0);
      input(d, 3, SCLK, false);
      clock(d);
    }
    EXPECT_EQ(g.regs[SCI_TX_CLOCK_EDGES], 3u);
    dev_free(0);
  }
}

// Values the stream service hands over when due: "break" gives FE with srx
// 0, "idle" sets IDLE and, with ILIE, the idle interrupt.
TEST_F(Sci, TimedValues) {
  sim_device& d = define(0, "81022");
  sim_group& g = group(d, "sci");
  int gi = sim_index(d, g);
  wr(d, PCC, 7);
  wr(d, SCR, RE | ILIE | RIE | 2);
  wr(d, IPR, 0xc000);
  input(d, 3, RXD, true);
  run(d, 2);
  uint32_t& flags = d.st->group_marks_[gi].attr;
  EXPECT_EQ(flags & SCI_FLAG_ACTIVE, SCI_FLAG_ACTIVE);
  auto due = [&](const char* text) {
    dsp_value v{};
    ASSERT_EQ(sci_io_parse(d, gi, text, 3, &v), 1);
    flags |= SCI_FLAG_TIMED_DUE | SCI_FLAG_START;
    run(d, 11 * BIT);
  };
  due("41");
  EXPECT_EQ(rd(d, SSR, 0) & (RDRF | FE), RDRF);
  EXPECT_EQ(rd(d, SRX), 0x41u);
  due("break");
  EXPECT_EQ(rd(d, SSR, 0) & (RDRF | FE), RDRF | FE);
  EXPECT_EQ(rd(d, SRX, 0), 0u);
  EXPECT_EQ(g.ops->pending_vector(d, g), 0x16);
  rd(d, SSR);
  rd(d, SRX);
  due("idle");
  EXPECT_EQ(rd(d, SSR, 0) & IDLE, IDLE);
  EXPECT_EQ(g.ops->pending_vector(d, g), 0x1a);
  // The keywords print back; other values are numbers.
  char text[8];
  dsp_value v{};
  v.lo = uint32_t(-3);
  EXPECT_EQ(sci_io_print(&v, 3, text, sizeof text), 1);
  EXPECT_STREQ(text, "BREAK");
  v.lo = 0x41;
  EXPECT_EQ(sci_io_print(&v, 3, text, sizeof text), 0);
  EXPECT_EQ(sci_io_parse(d, gi, "Idle", 3, &v), 0);
}

// Multidrop wake-up: asleep, frames with a ninth bit 0 pass by; the one
// with the address mark is received and wakes the receiver.
TEST_F(Sci, WakeOnAddressMark) {
  sim_device& d = define(0, "81022");
  wr(d, PCC, 7);
  wr(d, SCR, RE | RWU | WAKE | 6);
  input(d, 3, RXD, true);
  run(d, 3 * BIT);
  send(d, frame(0x12, 6, 0));
  send(d, {1, 1});
  EXPECT_EQ(rd(d, SSR, 0) & RDRF, 0u);
  EXPECT_EQ(rd(d, SCR, 0) & RWU, RWU);
  send(d, frame(0x34, 6, 1));
  send(d, {1, 1});
  EXPECT_EQ(rd(d, SSR, 0) & (RDRF | R8), RDRF | R8);
  EXPECT_EQ(rd(d, SRX), 0x34u);
  EXPECT_EQ(rd(d, SCR, 0) & RWU, 0u);
}

// Interrupt requests and their order; ILIE set while IDLE is up requests at
// once; the timer interrupt every 16 odd phases.
TEST_F(Sci, Interrupts) {
  sim_device& d = define(0, "81022");
  sim_group& g = group(d, "sci");
  wr(d, PCC, 7);
  EXPECT_EQ(g.ops->pending_vector(d, g), -1);
  wr(d, IPR, 0x4000);
  wr(d, SCR, TIE | TE | 2);
  run(d, 2);
  EXPECT_EQ(g.ops->pending_vector(d, g), 0x18);
  wr(d, STX, 1);
  run(d, 2);
  EXPECT_EQ(g.ops->pending_vector(d, g), -1);
  g.regs[SCI_SSR] |= IDLE;
  wr(d, SCR, TE | ILIE | 2);
  EXPECT_EQ(g.regs[SCI_IDLE_PENDING], 1u);
  g.ops->ack_vector(d, g, 0x1a);
  EXPECT_EQ(g.regs[SCI_IDLE_PENDING], 0u);
  // The timer: a request when the baud count passes a multiple of 16.
  wr(d, SCR, TMIE | 2);
  int c = 0;
  while (g.ops->pending_vector(d, g) != 0x1c && c < 4 * BIT) {
    clock(d);
    c++;
  }
  EXPECT_EQ(g.ops->pending_vector(d, g), 0x1c);
  g.ops->ack_vector(d, g, 0x1c);
  EXPECT_EQ(g.ops->pending_vector(d, g), -1);
}

// A reset by STOP keeps the registers, a hardware reset clears them; the
// port registers answer only the SCI's bits.
TEST_F(Sci, ResetsAndPortBits) {
  sim_device& d = define(0, "81022");
  sim_group& g = group(d, "sci");
  EXPECT_EQ(g.ops->bus_write(d, g, PCC, 0x1ff, 1), 7);
  EXPECT_EQ(g.ops->bus_write(d, g, 0xffe5, 0xffff, 1), 7);
  EXPECT_EQ(rd(d, PCC, 0) & 7, 7u);
  wr(d, SCR, TE | RE | 2);
  wr(d, SCCR, 0x123);
  g.ops->group_reset(d, g, RESET_STOP, -1);
  EXPECT_EQ(rd(d, SCR, 0), TE | RE | 2);
  EXPECT_EQ(rd(d, SSR, 0), TDRE | TRNE);
  g.ops->group_reset(d, g, RESET_INSTRUCTION, -1);
  EXPECT_EQ(rd(d, SCR, 0), 0u);
  EXPECT_EQ(rd(d, SCCR, 0), 0u);
  EXPECT_EQ(g.regs[SCI_PIN_SELECT], 0u);
}

}  // namespace
}  // namespace DSP_NS
