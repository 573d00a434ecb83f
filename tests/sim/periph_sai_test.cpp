// The serial audio interface at the level of its group operations: the
// counter logic against the cycles of its word lengths, receive and transmit
// sections clocked as master, the data-file pair and the transmit printer.
#include <cstring>
#include <string>
#include <vector>

#include "sim/engine_fixture.h"
#include "sim/periph/periph_sai.h"
#include "core/dev_life.h"

namespace DSP_NS {
namespace {

using SimSai = SimEngine;

// The counter's walk from state 0: each state with its decodes, as the cycle
// table writes them ("0d 3c 8 ...").
std::string walk(bool tx, uint32_t control, int steps) {
  std::string out;
  uint32_t s = 0;
  for (int i = 0; i < steps; i++) {
    sai_logic l = sai_counter_step(tx, s, control);
    if (i) out += ' ';
    out += std::to_string(s);
    for (int b = 0; b < 7; b++)
      if (l.decodes & (1u << b)) out += "abcdefg"[b];
    s = l.next;
  }
  return out;
}
int tokens(const std::string& s) {
  int n = 1;
  for (char c : s) n += c == ' ';
  return n;
}

TEST(SaiCounter, CyclesOfTheWordLengths) {
  constexpr uint32_t WL1 = 0x10, WL2 = 0x20, WL3 = 0x30, MST = 0x8, DWT = 0x400;
  struct {
    bool tx;
    uint32_t control;
    const char* cycle;
  } cases[] = {
      {false, 0, "0d 3c 8 9 10 11 12 13 14ad 3c 8"},
      {false, MST, "0b 1c 2 8 9 10 11 12 13 14ac 2 8"},
      {false, WL1, "0d 3c 8 9 10 11 12 13 14 15 16 17 18ad 3c"},
      {false, WL2, "0d 3c 8 9 10 11 12 13 14 15 16 17 18a 4 5 6 7d 3c"},
      {false, WL2 | DWT, "0d 3c 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18ad 3c"},
      {false, WL2 | MST, "0b 1c 2 8 9 10 11 12 13 14 15 16 17 18a 4 5 6 7c 2"},
      {false, WL3, "0d 3 0d"},
      {false, WL3 | MST, "0b 1c 2 0b"},
      {true, 0, "0adeg 3c 8 9 10 11 12 13 14adefg 3c"},
      {true, MST, "0b 1aceg 2 8 9 10 11 12 13 14acfg 2"},
      {true, WL2 | DWT, "0ade 3c 4 5 6g 7 8 9 10 11 12 13 14 15 16 17 18adef 3c"},
      {true, WL2 | MST, "0b 1aceg 2 8 9 10 11 12 13 14 15 16 17 18 4 5 6 7acfg 2"},
      {true, WL3 | MST | DWT, "0b 1ace 2 4 5 6g 7 8 9 10 11 12 13 14 0b"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(walk(c.tx, c.control, tokens(c.cycle)), c.cycle) << c.tx << " " << c.control;
}

sim_group& sai_group(sim_device& d) {
  for (int g = 0; g < d.group_count; g++)
    if (strcmp(d.type->groups[g].name, "sai") == 0) return d.groups[g];
  ADD_FAILURE();
  return d.groups[0];
}

enum : uint32_t { BRC = 0xffe0, RCS = 0xffe1, RX0 = 0xffe2, RX1 = 0xffe3, TCS = 0xffe4, TX0 = 0xffe5,
                  TX1 = 0xffe6 };
enum : uint32_t { WSR = 1, SCKR = 2, SDI0 = 4, SDI1 = 8, WST = 16, SCKT = 32, SDO0 = 64 };

struct sai_dev {
  sim_device& d;
  sim_group& g;
  explicit sai_dev(sim_device& dev) : d(dev), g(sai_group(dev)) {}
  void write(uint32_t a, uint32_t v) { g.ops->bus_write(d, g, a, v, 1); }
  uint32_t read(uint32_t a, int flag = 1) {
    uint32_t v = 0;
    g.ops->bus_read(d, g, a, &v, flag);
    return v;
  }
  uint32_t* pins() { return d.pins + 3 * PIN_STATE_WORDS; }
  void input(uint32_t bits, bool high) {
    pins()[1] |= bits;
    pins()[0] = high ? pins()[0] | bits : pins()[0] & ~bits;
  }
  void clock() { g.ops->clock_step(d, g); }
};

// Master receiver, bit clock every clock: transfers every word of 2 x bits
// clocks, left first, with the data register holding the last bits in.
TEST_F(SimSai, MasterReceiverTransfers) {
  struct { uint32_t wl; int bits; uint32_t ones; } cases[] = {
      {0x00, 16, 0xffff00}, {0x10, 24, 0xffffff}};
  for (const auto& c : cases) {
    sai_dev s(define(0, "81044"));
    s.write(BRC, 0x100);  // pSR, pM 0: the bit clock changes every clock
    s.input(SDI0, true);
    s.write(RCS, SAI_MST | SAI_EN0 | c.wl);
    EXPECT_EQ(s.d.st->group_marks_[sim_index(s.d, s.g)].attr, 0x25u);
    std::vector<int> at;
    std::vector<uint32_t> flags;
    for (int i = 0; i < 400; i++) {
      uint32_t before = s.g.regs[SAI_RCS];
      s.clock();
      if ((s.g.regs[SAI_RCS] & ~before) & (SAI_RDF | SAI_LDF)) {
        at.push_back(i);
        flags.push_back(s.g.regs[SAI_RCS] & ~before);
        EXPECT_EQ(s.read(RX0), c.ones);  // reading it clears the flags
        EXPECT_EQ(s.g.regs[SAI_RCS] & (SAI_RDF | SAI_LDF), 0u);
      }
    }
    ASSERT_GE(at.size(), 3u) << c.bits;
    EXPECT_EQ(flags[0], SAI_LDF);
    EXPECT_EQ(flags[1], SAI_RDF);
    EXPECT_EQ(flags[2], SAI_LDF);
    EXPECT_EQ(at[2] - at[1], 2 * c.bits);
    // The receiver's generated word select changes once a word.
    EXPECT_EQ(s.pins()[3] & (WSR | SCKR), WSR | SCKR);
    dev_free(0);
  }
}

// "aa:dd" from a data file: rx0 and rx1 take the pair at the next transfer,
// shifted up to bits 23-8 for 16-bit words.
TEST_F(SimSai, InputPairAtTheTransfer) {
  sim_device& d = define(0, "81077");
  dsp_value v{};
  ASSERT_EQ(sai_io_parse(d, 1, "aa:dd", 3, &v), 1);
  EXPECT_EQ(v.lo, 0xaau);
  EXPECT_EQ(v.mid, 0xddu);
  EXPECT_EQ(v.flags & DV_KEYWORD, DV_KEYWORD);
  dsp_value one{};
  ASSERT_EQ(sai_io_parse(d, 1, "12", 3, &one), 1);
  EXPECT_EQ(one.lo, 0x12u);
  EXPECT_EQ(one.mid, 0x12u);
  dev_free(0);
  struct { uint32_t wl, rx0, rx1; } cases[] = {{0x10, 0xaa, 0xdd}, {0x00, 0xaa00, 0xdd00}};
  for (const auto& c : cases) {
    sai_dev s(define(0, "81077"));
    s.write(BRC, 0x100);
    s.write(RCS, SAI_MST | SAI_EN0 | SAI_EN1 | c.wl);
    sai_load_input_pair(s.d, s.g, v);
    int i = 0;
    while (!(s.g.regs[SAI_RCS] & SAI_LDF) && i++ < 200) s.clock();
    EXPECT_EQ(reg(0, "rx0"), c.rx0);
    EXPECT_EQ(reg(0, "rx1"), c.rx1);
    // Both registers must be read before the flags go.
    s.read(RX0);
    EXPECT_EQ(s.g.regs[SAI_RCS] & SAI_LDF, SAI_LDF);
    s.read(RX1);
    EXPECT_EQ(s.g.regs[SAI_RCS] & SAI_LDF, 0u);
    dev_free(0);
  }
}

// Master transmitter: the word written to tx0 goes out on sdo0, most
// significant bit first, one bit a clock edge pair.
TEST_F(SimSai, MasterTransmitterSendsTheWord) {
  sai_dev s(define(0, "81044"));
  s.write(BRC, 0x100);
  s.write(TCS, SAI_MST | SAI_EN0 | 0x10);  // 24-bit words
  std::string bits;
  uint32_t prev_sck = 0;
  bool wrote = false;
  for (int i = 0; i < 600; i++) {
    s.clock();
    if (!wrote && (s.g.regs[SAI_TCS] & (SAI_RDF | SAI_LDF))) {
      s.write(TX0, 0xa5c30f);
      EXPECT_EQ(s.g.regs[SAI_TCS] & (SAI_RDF | SAI_LDF), 0u);
      wrote = true;
    }
    uint32_t sck = s.pins()[2] & SCKT;
    if (sck && !prev_sck) bits += (s.pins()[2] & SDO0) ? '1' : '0';
    prev_sck = sck;
  }
  EXPECT_EQ(s.pins()[3] & (SDO0 | SCKT | WST), SDO0 | SCKT | WST);
  EXPECT_NE(bits.find("101001011100001100001111"), std::string::npos) << bits;
}

// With two transmitters on, both data registers must be written before the
// empty flags go.
TEST_F(SimSai, TransmitFlagsWaitForEveryEnabledRegister) {
  sai_dev s(define(0, "81044"));
  s.write(BRC, 0x100);
  s.clock();  // a clock with the section off: the alternation starts with right
  s.write(TCS, SAI_MST | SAI_EN0 | SAI_EN1);
  int i = 0;
  while (!(s.g.regs[SAI_TCS] & (SAI_RDF | SAI_LDF)) && i++ < 200) s.clock();
  ASSERT_NE(s.g.regs[SAI_TCS] & SAI_RDF, 0u);
  s.write(TX0, 1);
  EXPECT_NE(s.g.regs[SAI_TCS] & SAI_RDF, 0u);
  s.write(TX1, 2);
  EXPECT_EQ(s.g.regs[SAI_TCS] & SAI_RDF, 0u);
}

// Device 0's transmitter as master sends to device 1's receiver as slave:
// sckt to sckr, wst to wsr, sdo0 to sdi0. The receiver follows the clock and
// the word select it is given, and takes the words left and right.
TEST_F(SimSai, MasterTransmitterToSlaveReceiver) {
  sai_dev t(define(0, "81044"));
  sai_dev r(define(1, "81044"));
  t.write(BRC, 0x101);  // a bit clock level every two clocks
  t.clock();
  r.clock();
  t.write(TCS, SAI_MST | SAI_EN0 | 0x10);
  r.write(RCS, SAI_EN0 | 0x10);
  uint32_t words[2] = {0x123456, 0xabcdef};
  int sent = 0;
  std::vector<uint32_t> got;
  for (int i = 0; i < 3000 && got.size() < 6; i++) {
    uint32_t* tp = t.pins();
    r.input(SCKR, tp[2] & SCKT);
    r.input(WSR, tp[2] & WST);
    r.input(SDI0, tp[2] & SDO0);
    t.clock();
    r.clock();
    if (t.g.regs[SAI_TCS] & (SAI_RDF | SAI_LDF)) t.write(TX0, words[sent++ & 1]);
    if (r.g.regs[SAI_RCS] & (SAI_RDF | SAI_LDF)) got.push_back(r.read(RX0));
  }
  ASSERT_GE(got.size(), 4u);
  // After the start, every received word is one the transmitter sent, in turn.
  size_t k = 0;
  while (k < got.size() && got[k] != words[0] && got[k] != words[1]) k++;
  ASSERT_LT(k + 2, got.size());
  EXPECT_NE(got[k], got[k + 1]);
  EXPECT_EQ(got[k], got[k + 2]);
}

// A slave receiver whose word select does not change holds its counter at
// the word end: no more transfers until the word select changes.
TEST_F(SimSai, SlaveWaitsForTheWordSelect) {
  sai_dev s(define(0, "81044"));
  s.write(RCS, SAI_EN0 | 0x10);
  s.input(WSR, false);
  auto transfers = [&](int clocks, bool toggle_ws) {
    int n = 0;
    for (int i = 0; i < clocks; i++) {
      // Two clocks a bit level; with toggling, the word select changes every 24 bits.
      s.input(SCKR, (i / 2) & 1);
      if (toggle_ws) s.input(WSR, (i / 96) & 1);
      uint32_t before = s.g.regs[SAI_RCS];
      s.clock();
      if ((s.g.regs[SAI_RCS] & ~before) & (SAI_RDF | SAI_LDF)) n++;
      s.read(RX0);
    }
    return n;
  };
  transfers(400, false);
  EXPECT_EQ(s.g.regs[SAI_RX_HOLD], 1u);
  EXPECT_EQ(transfers(400, false), 0);
  EXPECT_GE(transfers(960, true), 8);
}

// Overrun: a receiver whose data are not read sets both flags, and then the
// exception request; reads of the data clear nothing until rcs is read.
// Underrun: a transmitter never written finds both empty flags set; writes
// leave them until tcs is read.
TEST_F(SimSai, OverrunAndUnderrun) {
  sai_dev s(define(0, "81044"));
  s.write(BRC, 0x100);
  s.write(0xffff, 0xc00);
  s.clock();
  s.write(RCS, SAI_MST | SAI_EN0 | SAI_XIE | 0x10);
  s.write(TCS, SAI_MST | SAI_EN0 | SAI_XIE | 0x10);
  int i = 0;
  while (!s.g.regs[SAI_RX_OVERRUN] && i++ < 400) s.clock();
  ASSERT_EQ(s.g.regs[SAI_RX_OVERRUN], 1u);
  s.clock();
  EXPECT_EQ(s.g.regs[SAI_RX_EXC_PENDING], 1u);
  EXPECT_EQ(s.g.ops->pending_vector(s.d, s.g), 0x1a);
  s.read(RX0);
  EXPECT_EQ(s.g.regs[SAI_RCS] & (SAI_RDF | SAI_LDF), SAI_RDF | SAI_LDF);
  s.read(RCS);
  s.read(RX0);
  EXPECT_EQ(s.g.regs[SAI_RCS] & (SAI_RDF | SAI_LDF), 0u);
  while (!s.g.regs[SAI_TX_UNDERRUN] && i++ < 800) s.clock();
  ASSERT_EQ(s.g.regs[SAI_TX_UNDERRUN], 1u);
  s.write(TX0, 0x111111);
  EXPECT_EQ(s.g.regs[SAI_TCS] & (SAI_RDF | SAI_LDF), SAI_RDF | SAI_LDF);
  s.read(TCS);
  s.write(TX0, 0x222222);
  EXPECT_EQ(s.g.regs[SAI_TCS] & (SAI_RDF | SAI_LDF), 0u);
}

TEST_F(SimSai, RegistersResetAndVectors) {
  sai_dev s(define(0, "81077"));
  s.write(RCS, 0xffff);
  EXPECT_EQ(reg(0, "rcs"), 0xdffbu & 0x3fffu);  // the flags keep their state
  EXPECT_EQ(s.d.st->group_marks_[sim_index(s.d, s.g)].attr, 0x25u);
  s.write(RCS, 0);
  EXPECT_EQ(s.d.st->group_marks_[sim_index(s.d, s.g)].attr, 0x24u);
  s.write(0xffff, 0xffffff);
  EXPECT_EQ(s.g.regs[SAI_IPR], 0xc00u);
  s.g.regs[SAI_TX_LEFT_PENDING] = s.g.regs[SAI_RX_LEFT_PENDING] = 1;
  EXPECT_EQ(s.g.ops->pending_vector(s.d, s.g), 0x16);
  s.write(RCS, SAI_XIL);  // the receive vectors move up
  EXPECT_EQ(s.g.ops->pending_vector(s.d, s.g), 0x46);
  s.g.ops->ack_vector(s.d, s.g, 0x46);
  EXPECT_EQ(s.g.ops->pending_vector(s.d, s.g), 0x10);
  // STOP leaves the registers; a hardware reset clears them.
  s.write(TCS, SAI_EN0);
  s.g.ops->group_reset(s.d, s.g, RESET_STOP, -1);
  EXPECT_EQ(reg(0, "tcs"), SAI_EN0);
  s.g.ops->group_reset(s.d, s.g, RESET_HARDWARE, 0);
  EXPECT_EQ(reg(0, "tcs"), 0u);
}

TEST(SaiPrint, TransmittedWords) {
  char out[80];
  dsp_value w{};
  w.lo = 0x123400;
  w.mid = 0xffff00;
  w.hi = 0x000100;
  struct { uint32_t tcs; int radix; const char* text; } cases[] = {
      {0x00, 3, "1234:ffff:1"},
      {0x00, 4, "4660:65535:1"},
      {0x10, 1, "1192960:16776960:256"},
      {0x10, 0, "1192960:16776960:256"},  // binary has no three-word form
      {0x20, 3, "12340000:ffff0000:10000"},              // 32 bits: TDIR = TDWE
      {0x20 | SAI_DIR, 1, "1192960:-256:256"},           // sign-extended from bit 23
      {0x10, 2, "0.142212:-0.000031:0.000031"},
  };
  for (const auto& c : cases) {
    w.addr = c.tcs;
    ASSERT_EQ(sai_io_print(&w, c.radix, out, sizeof out), 1);
    EXPECT_STREQ(out, c.text) << c.tcs << " " << c.radix;
  }
  dsp_value odd{};
  odd.lo = 1;
  odd.addr = 0x20;
  ASSERT_EQ(sai_io_print(&odd, 3, out, sizeof out), 1);
  EXPECT_STREQ(out, "1ff:0:0");  // the low byte repeats bit 0
  EXPECT_EQ(sai_io_print(&w, 7, out, sizeof out), 0);
}

// The data files reach the parser, printer and loader through the layouts.
TEST_F(SimSai, DataFileServicesInTheLayouts) {
  for (const char* model : {"81044", "81077", "81099", "81111", "81122"}) {
    sim_device& d = define(0, model);
    int g = sim_index(d, sai_group(d));
    const group_layout& l = d.ext->layouts[g];
    EXPECT_EQ(l.value_parser, reinterpret_cast<void*>(&sai_io_parse)) << model;
    EXPECT_EQ(l.value_printer, reinterpret_cast<void*>(&sai_io_print)) << model;
    EXPECT_EQ(l.extra_loader, reinterpret_cast<void*>(&sai_load_input_pair)) << model;
    // Called as the streams call it: the stream's radix reaches the printer.
    dsp_value w{};
    w.lo = 0xfffffe;
    w.mid = 2;
    w.addr = 0x10;
    char out[40];
    ASSERT_EQ(reinterpret_cast<sim_io_print_fn>(l.value_printer)(&w, 1, out, sizeof out), 1);
    EXPECT_STREQ(out, "16777214:2:0") << model;
    ASSERT_EQ(reinterpret_cast<sim_io_print_fn>(l.value_printer)(&w, 3, out, sizeof out), 1);
    EXPECT_STREQ(out, "fffffe:2:0") << model;
    dev_free(0);
  }
}

}  // namespace
}  // namespace DSP_NS
