// Every frame command of the board link against the emulated converter.
#include <cstdio>
#include <string>

#include "board_fixture.h"
#include "fifo_guard.h"
#include "hw/chip_view.h"

using namespace hw;
using board_test::board_fixture;

namespace {

struct BoardStart : board_fixture {};

TEST_F(BoardStart, BootstrapAndMonitorDownloadBringTheMonitorUp) {
  uint64_t board_t0 = plat::port_clock_ms(), program_t0 = plat::clock_ms();
  ASSERT_EQ(hib_init_converter(0), 0);
  // the start-up always waits two full time-outs, in the emulated board's
  // own time: the program's clock does not move
  EXPECT_GE(plat::port_clock_ms() - board_t0, 2000u);
  EXPECT_EQ(plat::clock_ms(), program_t0);
  EXPECT_TRUE(zelt::emu_board_monitor_running(0));
  EXPECT_EQ(hib_core_scale, 2);
  EXPECT_EQ(hib_tesk_scale, 1);
  ASSERT_EQ(zelt::emu_trace_count(), 2);
  const zelt::emu_frame* boot = zelt::emu_trace_at(0);
  EXPECT_EQ(boot->cmd, zelt::EMU_EV_BOOTSTRAP);
  EXPECT_EQ(boot->address, HIB_BOOT_ADDRESS);
  EXPECT_EQ(boot->count, uint32_t(HIB_BOOT_WORDS));
  const zelt::emu_frame* mon = zelt::emu_trace_at(1);
  EXPECT_EQ(mon->cmd, zelt::EMU_EV_MONITOR);
  EXPECT_EQ(mon->address, 0u);
  EXPECT_EQ(mon->count, uint32_t(HIB_MONITOR_WORDS));
  EXPECT_EQ(zelt::emu_board_cc_word(0, HIB_CC_P, 1), 0x40u);  // the jump to the entry

  ASSERT_EQ(hib_set_family(0, 1), 0);
  EXPECT_EQ(zelt::emu_board_chip(0)->family, 1u);
  char text[80];
  ASSERT_EQ(hib_monitor_revision(0, text, sizeof text), 0);
  EXPECT_STREQ(text, "Command Converter monitor revision {1.30}");
}

TEST_F(BoardStart, RomMonitorConverterAnswersWithTheOldScaleFactors) {
  zelt::emu_board_set_rom_monitor(3, 1);
  ASSERT_EQ(hib_init_converter(3), 0);
  EXPECT_EQ(hib_core_scale, 6);
  EXPECT_EQ(hib_tesk_scale, 3);
  const uint32_t r0 = 0x1234;
  ASSERT_EQ(hib_write_core_regs(3, 30, 1, &r0), 0);
  EXPECT_EQ(board_test::chip_reg(zelt::emu_board_chip(3), 30), 0x1234u);
  const uint32_t otc = 0x55;
  ASSERT_EQ(hib_write_tesk_regs(3, 2, 1, &otc), 0);
  EXPECT_EQ(zelt::emu_board_chip(3)->tesk[2], 0x55u);
}

TEST_F(BoardStart, ConverterThatNeverAnswersTimesOutOnTheBoardsClock) {
  start(0);
  zelt::emu_board_set_mute(0, 1);
  uint64_t program_t0 = plat::clock_ms();
  uint32_t w[4];
  uint64_t t0 = plat::port_clock_ms();
  EXPECT_EQ(hib_read_mem(0, HIB_X, 0, 4, w), -1);
  EXPECT_GT(plat::port_clock_ms() - t0, 1000u);
  EXPECT_LT(plat::port_clock_ms() - t0, 1100u);
  hib_set_timeout(3);
  t0 = plat::port_clock_ms();
  EXPECT_EQ(hib_go(0, 0, 0), -1);
  EXPECT_GT(plat::port_clock_ms() - t0, 3000u);
  // a mute converter also fails its start-up
  EXPECT_EQ(hib_init_converter(0), -1);
  EXPECT_EQ(plat::clock_ms(), program_t0);
}

TEST_F(BoardStart, DriverWaitsForAMuteConverterOnTheBoardsClock) {
  zelt::port_set_path(plat::PORT_PATH_DRIVER);
  ASSERT_EQ(hib_driver_open(), 1);
  hib_nt = 1;
  ASSERT_EQ(hib_set_timeout(1), 0);
  start(1);
  zelt::emu_board_set_mute(1, 1);
  uint64_t t0 = plat::port_clock_ms(), program_t0 = plat::clock_ms();
  uint32_t w;
  EXPECT_EQ(hib_read_mem(1, HIB_P, 0, 1, &w), -1);
  EXPECT_GT(plat::port_clock_ms() - t0, 1000u);
  EXPECT_EQ(plat::clock_ms(), program_t0);
}

// With nothing on the bus there is no board time: a wait is the program's.
TEST_F(BoardStart, EmptyBusWaitsOnTheProgramsClock) {
  zelt::port_set_path(plat::PORT_PATH_NONE);
  uint64_t board_t0 = zelt::emu_board_time_ms(), program_t0 = plat::clock_ms();
  hib_wait_timeout();
  EXPECT_EQ(plat::clock_ms() - program_t0, 1000u);
  EXPECT_EQ(hib_wait_status(0, 1), -1);  // an empty bus reads all ones
  EXPECT_GT(plat::clock_ms() - program_t0, 2000u);
  EXPECT_EQ(zelt::emu_board_time_ms(), board_t0);
}

TEST_F(BoardStart, MonitorFileFromTheEnvironment) {
  std::string path = testing::TempDir() + "board_mon.lod";
  struct lod_case {
    const char* text;
    int ok;
  } cases[] = {
      {"_START MON 0000 0000 0000\r\n_DATA P 0100\r\n0AF080 000140 0000FA\r\n"
       "_DATA X 0000 1 2 3\n_BLOCKDATA P 0103 4 00ABCD\n_SYMBOL P\nx I 0\n_END 0100\n", 1},
      {"_DATA P 7FFE\n0AF080 7FFE 000001\n_END 7FFE\n", 0},           // reaches 0x8000
      {"_DATA X 0 1 2 3\n_END 0\n", 0},                               // no P data
      {"DATA P 0 0AF080 0 1\n", 0},                                   // no underscore
      {"_DATA P 0 0AF080 0 1\n_BOGUS 1\n", 0},                        // unknown keyword
      {"_DATA P 0 0AF080 0 1G\n", 0},                                 // malformed number
      {"_BLOCKDATA P 7FF0 11 0\n_END 0\n", 0},                        // fill out of range
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    fputs(c.text, f);
    fclose(f);
    zelt::emu_board_power_on();
    setenv("CC81000", path.c_str(), 1);
    int r = hib_init_converter(0);
    unsetenv("CC81000");
    EXPECT_EQ(r, c.ok ? 0 : -1);
    if (c.ok) {
      EXPECT_TRUE(zelt::emu_board_monitor_running(0));
      EXPECT_EQ(zelt::emu_board_cc_word(0, HIB_CC_P, 0x101), 0x140u);
      EXPECT_EQ(zelt::emu_board_cc_word(0, HIB_CC_P, 0x106), 0xabcdu);
      char text[80];
      ASSERT_EQ(hib_monitor_revision(0, text, sizeof text), 0);
      EXPECT_STREQ(text, "Command Converter monitor revision {2.50}");
    }
  }
  std::string long_token(200, '1');
  FILE* f = fopen(path.c_str(), "w");
  fprintf(f, "_DATA P 0 %s\n", long_token.c_str());
  fclose(f);
  EXPECT_EQ(hib_load_monitor_file(0, path.c_str()), 0);
  EXPECT_EQ(hib_load_monitor_file(0, (path + ".missing").c_str()), 0);
  remove(path.c_str());
  // A pipe would hold the start-up until a writer comes: not opened.
  fifo_guard pipe(path);
  ASSERT_TRUE(pipe.made());
  EXPECT_EQ(hib_load_monitor_file(0, path.c_str()), 0);
  EXPECT_EQ(pipe.readers, 0) << "opened to be read";
}

TEST_F(BoardStart, KernelDriverPathRunsTheSameFrames) {
  zelt::port_set_path(plat::PORT_PATH_DRIVER);
  ASSERT_EQ(hib_driver_open(), 1);
  hib_nt = 1;
  ASSERT_EQ(hib_set_timeout(1), 0);
  uint32_t before = zelt::kdrv_request_count();
  start(2);
  EXPECT_GT(zelt::kdrv_request_count(), before);
  const uint32_t in[3] = {0x111111, 0x222222, 0x333333};
  uint32_t out[3] = {};
  ASSERT_EQ(hib_write_mem(2, HIB_Y, 0x20, 3, in), 0);
  ASSERT_EQ(hib_read_mem(2, HIB_Y, 0x20, 3, out), 0);
  EXPECT_EQ(out[2], 0x333333u);
  EXPECT_EQ(zelt::emu_chip_mem_read(zelt::emu_board_chip(2), zelt::EMU_SP_Y, 0x21), 0x222222u);
  // the driver keeps its own base: a base the board is not at reaches nothing
  ASSERT_EQ(hib_set_base(0x300), 0);
  EXPECT_EQ(hib_read_mem(2, HIB_Y, 0x20, 1, out), -1);
  ASSERT_EQ(hib_set_base(0x100), 0);
  EXPECT_EQ(hib_read_mem(2, HIB_Y, 0x20, 1, out), 0);
}

// A script's run on the port path or on the driver path, whose handshakes
// are made byte by byte at the ports; and the words the two runs saw.
void path_open(bool driver) {
  zelt::emu_board_power_on();
  if (driver) {
    zelt::port_set_path(plat::PORT_PATH_DRIVER);
    EXPECT_EQ(hib_driver_open(), 1);
    hib_nt = 1;
    EXPECT_EQ(hib_set_timeout(1), 0);
  }
}
void path_close(bool driver) {
  if (driver) {
    hib_driver_close();
    hib_nt = 0;
    zelt::port_set_path(plat::PORT_PATH_DIRECT);
  }
}
void expect_same_words(const std::vector<uint32_t>& in_a_row, const std::vector<uint32_t>& one_by_one) {
  ASSERT_EQ(in_a_row.size(), one_by_one.size());
  for (size_t i = 0; i < in_a_row.size(); i++)
    ASSERT_EQ(in_a_row[i], one_by_one[i]) << "word " << i;
}
// What a script leaves on the first chip (its debug port's words, its mode
// and the service it asks) and the frames the board saw.
void chip_end(std::vector<uint32_t>& seen) {
  zelt::emu_chip* c = zelt::emu_board_chip_state(0);
  seen.insert(seen.end(), c->tesk, c->tesk + zelt::EMU_TESK_REGS);
  seen.push_back(uint32_t(c->debug_mode));
  seen.push_back(uint32_t(c->service_request));
  for (int i = 0; i < zelt::emu_trace_count(); i++) {
    const zelt::emu_frame* f = zelt::emu_trace_at(i);
    seen.insert(seen.end(), {uint32_t(f->dev), uint32_t(f->cmd), f->address, f->count, f->word0});
  }
}
// $40 do #2000,$44  $42 rep #1000  $43 add x0,a  $44 debug: its counters
// show how far it ran; and the x0 and x1 it adds.
const uint32_t loop[5] = {0x06d087, 0x000043, 0x06e8a3, 0x200040, 0x000200};
const uint32_t regs[2] = {0x123456, 0x654321};

// The port path hands the board bytes in a row and frames of data whole,
// the driver path makes each byte's handshake at the ports: the same frames
// leave the same chip, the same answers, the same frames seen and the same
// ports, also while a chip runs (every handshake polls it). The chip is looked at without handing it out, so
// that the board polls only what its frames started, as in the programs.
TEST_F(BoardStart, BytesInARowDoWhatTheirHandshakesDo) {
  auto script = [&](bool driver) {
    std::vector<uint32_t> seen;
    path_open(driver);
    start(0);
    std::vector<uint32_t> words(300);
    for (uint32_t i = 0; i < words.size(); i++) words[i] = (i * 0x10305u + 7) & 0xffffff;
    EXPECT_EQ(hib_write_mem(0, HIB_X, 0x10, 300, words.data()), 0);
    EXPECT_EQ(hib_write_mem(0, HIB_P, 0x40, 5, loop), 0);
    EXPECT_EQ(hib_write_core_regs(0, 0, 2, regs), 0);
    EXPECT_EQ(hib_go(0, 0x0af080, 0x40), 0);
    // While it runs: every handshake polls the chip.
    EXPECT_EQ(hib_write_mem(0, HIB_Y, 0x100, 40, words.data()), 0);
    EXPECT_EQ(hib_command_byte(0, HIB_STOP), 0);
    EXPECT_EQ(hib_fill_mem(0, HIB_Y, 0x200, 30, 0x5a5a5a), 0);
    std::vector<uint32_t> back(300);
    EXPECT_EQ(hib_read_mem(0, HIB_X, 0x10, 300, back.data()), 0);
    seen.insert(seen.end(), back.begin(), back.end());
    EXPECT_EQ(hib_read_mem(0, HIB_Y, 0x100, 200, back.data()), 0);
    seen.insert(seen.end(), back.begin(), back.begin() + 200);
    EXPECT_EQ(hib_read_core_regs(0, 0, zelt::EMU_CORE_REGS, back.data()), 0);
    seen.insert(seen.end(), back.begin(), back.begin() + zelt::EMU_CORE_REGS);
    // The debug port's and the converter's own words, and a frame of
    // another converter: each leaves the ports as its handshakes do.
    const uint32_t tesk[2] = {0x1234, 0x56};
    EXPECT_EQ(hib_write_tesk_regs(0, 1, 2, tesk), 0);
    EXPECT_EQ(hib_read_tesk_regs(0, 0, zelt::EMU_TESK_REGS, back.data()), 0);
    seen.insert(seen.end(), back.begin(), back.begin() + zelt::EMU_TESK_REGS);
    EXPECT_EQ(hib_read_cc_mem(0, HIB_CC_X, 0, 9, back.data()), 0);
    seen.insert(seen.end(), back.begin(), back.begin() + 9);
    EXPECT_EQ(hib_read_mem(0, HIB_P, 0x40, 0, back.data()), 0);
    for (int offset = 0; offset < 2; offset++) seen.push_back(zelt::emu_board_in(offset));
    // A go onto the debug word: the chip stops and asks, the host polls and
    // services it, then finds nothing more to service.
    EXPECT_EQ(hib_go(0, 0x0af080, 0x44), 0);
    int polls = 0, served = 0;
    while (polls < 1000 && (served = hib_poll_service(0)) == 0) polls++;
    EXPECT_EQ(served, 1);
    EXPECT_EQ(hib_poll_service(0), 0);
    seen.push_back(uint32_t(polls));
    for (int offset = 0; offset < 2; offset++) seen.push_back(zelt::emu_board_in(offset));
    // A step of five from the loop's start: the trace runs out inside the
    // go frame itself, whose acknowledge then owes the stop its service.
    const uint32_t trace[3] = {0x10, 0, 4};  // oscr's trace bit, ombc, otc
    EXPECT_EQ(hib_write_tesk_regs(0, 0, 3, trace), 0);
    EXPECT_EQ(hib_go(0, 0x0af080, 0x40), 0);
    seen.push_back(uint32_t(zelt::emu_board_chip_state(0)->service_request));
    for (int offset = 0; offset < 2; offset++) seen.push_back(zelt::emu_board_in(offset));
    EXPECT_EQ(hib_poll_service(0), 1);
    EXPECT_EQ(hib_read_core_regs(0, 0, zelt::EMU_CORE_REGS, back.data()), 0);
    seen.insert(seen.end(), back.begin(), back.begin() + zelt::EMU_CORE_REGS);
    // The stop serviced, the debug port's words in one call too: all of
    // them, and a run from the middle (highest first on the wire).
    EXPECT_EQ(hib_read_tesk_regs(0, 0, zelt::EMU_TESK_REGS, back.data()), 0);
    seen.insert(seen.end(), back.begin(), back.begin() + zelt::EMU_TESK_REGS);
    EXPECT_EQ(hib_read_tesk_regs(0, 5, 7, back.data()), 0);
    seen.insert(seen.end(), back.begin(), back.begin() + 7);
    EXPECT_EQ(hib_init_converter(3), 0);
    EXPECT_EQ(hib_set_family(3, 1), 0);
    EXPECT_EQ(hib_write_mem(3, HIB_X, 0x10, 3, words.data()), 0);
    EXPECT_EQ(hib_read_core_regs(3, 30, 2, back.data()), 0);
    seen.insert(seen.end(), back.begin(), back.begin() + 2);
    for (int offset = 0; offset < 2; offset++) seen.push_back(zelt::emu_board_in(offset));
    // Back to the first converter after those: frames it takes byte by
    // byte reach it, not the converter of the frames before.
    EXPECT_EQ(hib_set_family(0, 2), 0);
    seen.push_back(zelt::emu_board_chip_state(0)->family);
    seen.push_back(zelt::emu_board_chip_state(3)->family);
    chip_end(seen);
    path_close(driver);
    return seen;
  };
  std::vector<uint32_t> in_a_row = script(false);
  std::vector<uint32_t> one_by_one = script(true);
  expect_same_words(in_a_row, one_by_one);
}

// Go frames the board may not make in one call leave the ports, chips and
// frames as their handshakes do: a go while another converter's chip runs
// (the polls run it at every handshake), a go the converter refuses (the
// host times out on the board's clock, and the next go works), a go that
// holds the process as it starts. Each chip's counters show how far it ran.
// The refused and the held go each find the chips halted and served, so that
// only the refusal or the hold keeps them from being made in one call.
int go_holds = 0;
void count_go_hold() { go_holds++; }

TEST_F(BoardStart, GoFramesTheBoardCannotMakeAtOnceDoWhatTheirHandshakesDo) {
  auto script = [&](bool driver) {
    std::vector<uint32_t> seen;
    path_open(driver);
    start(0);
    start(3);
    go_holds = 0;
    std::vector<uint32_t> back(zelt::EMU_CORE_REGS);
    const auto show = [&](int dev) {
      EXPECT_EQ(hib_read_core_regs(dev, 0, zelt::EMU_CORE_REGS, back.data()), 0);
      seen.insert(seen.end(), back.begin(), back.end());
      for (int offset = 0; offset < 2; offset++) seen.push_back(zelt::emu_board_in(offset));
    };
    for (int dev : {0, 3}) {
      EXPECT_EQ(hib_write_mem(dev, HIB_P, 0x40, 5, loop), 0);
      EXPECT_EQ(hib_write_core_regs(dev, 0, 2, regs), 0);
    }
    EXPECT_EQ(hib_go(3, 0x0af080, 0x40), 0);
    EXPECT_EQ(hib_go(0, 0x0af080, 0x40), 0);
    EXPECT_EQ(hib_command_byte(3, HIB_STOP), 0);
    EXPECT_EQ(hib_command_byte(0, HIB_STOP), 0);
    show(0);
    show(3);
    seen.push_back(uint32_t(hib_poll_service(0)));
    seen.push_back(uint32_t(hib_poll_service(3)));
    zelt::emu_board_refuse_frame(0, 1);
    seen.push_back(uint32_t(hib_go(0, 0x0af080, 0x40)));
    seen.push_back(uint32_t(hib_go(0, 0x0af080, 0x40)));
    EXPECT_EQ(hib_command_byte(0, HIB_STOP), 0);
    show(0);
    seen.push_back(uint32_t(hib_poll_service(0)));
    zelt::emu_board_hold_frame(0, 1, count_go_hold);
    seen.push_back(uint32_t(hib_go(0, 0x0af080, 0x40)));
    seen.push_back(uint32_t(go_holds));
    EXPECT_EQ(hib_command_byte(0, HIB_STOP), 0);
    show(0);
    chip_end(seen);
    path_close(driver);
    return seen;
  };
  std::vector<uint32_t> in_a_row = script(false);
  EXPECT_EQ(go_holds, 1);
  std::vector<uint32_t> one_by_one = script(true);
  expect_same_words(in_a_row, one_by_one);
}

TEST_F(BoardStart, DriverOfAnotherVersionIsRefused) {
  zelt::port_set_path(plat::PORT_PATH_DRIVER);
  zelt::kdrv_set_version_word(0x00010002);
  EXPECT_EQ(hib_driver_open(), -1);
  EXPECT_EQ(hib_driver, -1);
  zelt::port_set_path(plat::PORT_PATH_NONE);
  zelt::kdrv_set_version_word(plat::KDRV_VERSION_WORD);
  EXPECT_EQ(hib_driver_open(), 0);
}

struct BoardFrames : board_fixture {
  void SetUp() override {
    board_fixture::SetUp();
    start(0);
  }
  zelt::emu_chip* chip() { return zelt::emu_board_chip(0); }
};

TEST_F(BoardFrames, MemoryWriteReadAndFillInEverySpace) {
  struct {
    int space, chip_space, rd, wr, fl;
  } spaces[] = {{HIB_P, zelt::EMU_SP_P, 18, 26, 19},
                {HIB_X, zelt::EMU_SP_X, 20, 27, 21},
                {HIB_Y, zelt::EMU_SP_Y, 22, 28, 23}};
  for (const auto& s : spaces) {
    SCOPED_TRACE(s.space);
    zelt::emu_trace_clear();
    const uint32_t in[4] = {0xabcdef, 0x000001, 0x800000, 0x123456};
    uint32_t out[4] = {};
    ASSERT_EQ(hib_write_mem(0, s.space, 0x1ffe, 4, in), 0);
    ASSERT_EQ(hib_read_mem(0, s.space, 0x1ffe, 4, out), 0);
    for (int i = 0; i < 4; i++) EXPECT_EQ(out[i], in[i]);
    EXPECT_EQ(zelt::emu_chip_mem_read(chip(), s.chip_space, 0x2001), 0x123456u);
    ASSERT_EQ(hib_fill_mem(0, s.space, 0x10, 5, 0x777777), 0);
    EXPECT_EQ(zelt::emu_chip_mem_read(chip(), s.chip_space, 0x14), 0x777777u);
    EXPECT_EQ(zelt::emu_chip_mem_read(chip(), s.chip_space, 0x15), 0u);
    EXPECT_EQ(commands(), (std::vector<int>{s.wr, s.rd, s.fl}));
    EXPECT_EQ(zelt::emu_trace_at(0)->address, 0x1ffeu);
    EXPECT_EQ(zelt::emu_trace_at(0)->word0, 0xabcdefu);
  }
  uint32_t w;
  EXPECT_EQ(hib_read_mem(0, HIB_X, 0x10000, 1, &w), -1);  // does not fit the frame
  EXPECT_EQ(hib_read_mem(0, 3, 0, 1, &w), -1);
}

// The trace keeps the newest 4096 frames: once the ring wraps, the oldest
// kept is the one after the last dropped, and the first word of a frame
// lands in its own record.
TEST_F(BoardFrames, TraceKeepsTheNewestFramesOnceItWraps) {
  constexpr int kept = 4096, dropped = 37;
  const auto value = [](int i) { return uint32_t(i) * 0x10203u & 0xffffff; };
  for (int i = 0; i < kept + dropped; i++) {
    const uint32_t v = value(i);
    ASSERT_EQ(hib_write_mem(0, HIB_X, 0x10 + uint32_t(i % 16), 1, &v), 0);
  }
  ASSERT_EQ(zelt::emu_trace_count(), kept);
  for (int k : {0, 1, kept / 2, kept - 1}) {
    const zelt::emu_frame* f = zelt::emu_trace_at(k);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->cmd, 27) << k;
    EXPECT_EQ(f->address, 0x10 + uint32_t((dropped + k) % 16)) << k;
    EXPECT_EQ(f->word0, value(dropped + k)) << k;
  }
  EXPECT_EQ(zelt::emu_trace_at(kept), nullptr);
  uint32_t out[2];
  ASSERT_EQ(hib_read_mem(0, HIB_X, 0x10 + uint32_t((kept + dropped - 1) % 16), 2, out), 0);
  ASSERT_EQ(zelt::emu_trace_count(), kept);
  EXPECT_EQ(zelt::emu_trace_at(kept - 1)->word0, value(kept + dropped - 1));
  EXPECT_EQ(zelt::emu_trace_at(kept - 1)->cmd, 20);
  EXPECT_EQ(zelt::emu_trace_at(0)->word0, value(dropped + 1));
}

TEST_F(BoardFrames, CoreRegistersTravelScaledByRegisterNumber) {
  const uint32_t in[3] = {0x123456, 0x654321, 0x12};  // a0, a1, a2
  ASSERT_EQ(hib_write_core_regs(0, 1, 3, in), 0);
  EXPECT_EQ(zelt::emu_trace_at(0)->cmd, 25);
  EXPECT_EQ(zelt::emu_trace_at(0)->address, 1u * 2);
  uint32_t out[47];
  ASSERT_EQ(hib_read_core_regs(0, 1, 47, out), 0);
  EXPECT_EQ(out[0], 0x123456u);
  EXPECT_EQ(out[1], 0x654321u);
  EXPECT_EQ(out[2], 0x12u);
  EXPECT_EQ(hib_read_core_regs(0, 60, 5, out), -1);  // past the block
}

TEST_F(BoardFrames, StackGuardWithEmptyStack) {
  uint32_t out[4];
  ASSERT_EQ(hib_read_core_regs(0, 38, 4, out), 0);
  EXPECT_EQ(out[0], 0u);
  EXPECT_EQ(out[2], 0xffffu);
  EXPECT_EQ(out[3], 0xffffu);
  EXPECT_EQ(board_test::chip_reg(chip(), zelt::EMU_REG_SP), 0u);
  // sp raised to 1 around the read, then put back
  EXPECT_EQ(commands(), (std::vector<int>{24, 25, 24, 25}));
  zelt::emu_trace_clear();
  uint32_t ssh;
  ASSERT_EQ(hib_read_core_regs(0, 40, 1, &ssh), 0);
  EXPECT_EQ(ssh, 0xffffu);
  EXPECT_EQ(commands(), (std::vector<int>{24}));  // only sp was read
  uint32_t ssl;
  ASSERT_EQ(hib_read_core_regs(0, 41, 1, &ssl), 0);
  EXPECT_EQ(ssl, 0xffffu);
  EXPECT_EQ(board_test::chip_reg(chip(), zelt::EMU_REG_SP), 0u);
}

TEST_F(BoardFrames, StackGuardWithEntriesKeepsTheStack) {
  zelt::emu_chip_reg_write(chip(), zelt::EMU_REG_SSH, 0x100);
  zelt::emu_chip_reg_write(chip(), zelt::EMU_REG_SSL, 0x101);
  zelt::emu_chip_reg_write(chip(), zelt::EMU_REG_SSH, 0x200);
  zelt::emu_chip_reg_write(chip(), zelt::EMU_REG_SSL, 0x201);
  uint32_t out[47];
  ASSERT_EQ(hib_read_core_regs(0, 1, 47, out), 0);
  EXPECT_EQ(out[38 - 1], 2u);
  EXPECT_EQ(out[40 - 1], 0x200u);
  EXPECT_EQ(out[41 - 1], 0x201u);
  EXPECT_EQ(board_test::chip_reg(chip(), zelt::EMU_REG_SP), 2u);
  // writing ssh pushes on the chip
  const uint32_t v = 0x300;
  ASSERT_EQ(hib_write_core_regs(0, 40, 1, &v), 0);
  EXPECT_EQ(board_test::chip_reg(chip(), zelt::EMU_REG_SP), 3u);
  EXPECT_EQ(board_test::chip_ssh(chip(), 3), 0x300u);
}

TEST_F(BoardFrames, DebugPortRegistersComeHighestFirstAndShifted) {
  for (int i = 0; i < HIB_TESK_REGS; i++) chip()->tesk[i] = uint32_t(0x100 + i);
  chip()->tesk[1] = 0xabcdef;
  uint32_t out[HIB_TESK_REGS];
  ASSERT_EQ(hib_read_tesk_regs(0, 0, HIB_TESK_REGS, out), 0);
  for (int i = 0; i < HIB_TESK_REGS; i++) {
    if (i != 1) {
      EXPECT_EQ(out[i], uint32_t(0x100 + i)) << i;
    }
  }
  EXPECT_EQ(out[1], 0xabcdefu);
  // the port itself sent opabdr first, in its upper 16 bits
  EXPECT_EQ(zelt::emu_trace_at(0)->word0, uint32_t(0x100 + 14) << 8);
  const uint32_t w[3] = {0x1234, 0x0f0f0f, 0x3};  // oscr, ombc, otc
  ASSERT_EQ(hib_write_tesk_regs(0, 0, 3, w), 0);
  EXPECT_EQ(chip()->tesk[0], 0x1234u);
  EXPECT_EQ(chip()->tesk[1], 0x0f0f0fu);
  EXPECT_EQ(chip()->tesk[2], 0x3u);
  EXPECT_EQ(hib_read_tesk_regs(0, 10, 6, out), -1);
}

TEST_F(BoardFrames, GoStopResetAndServiceRequest) {
  ASSERT_EQ(hib_go(0, 0x0af080, 0x40), 0);
  EXPECT_FALSE(chip()->debug_mode);
  EXPECT_EQ(chip()->tesk[zelt::EMU_TESK_OPILR], 0x0af080u);
  EXPECT_EQ(chip()->tesk[zelt::EMU_TESK_OPDBR], 0x40u);
  ASSERT_EQ(hib_command_byte(0, HIB_STOP), 0);
  EXPECT_TRUE(chip()->debug_mode);
  ASSERT_EQ(hib_go(0, 0, 0), 0);
  ASSERT_EQ(hib_command_byte(0, HIB_STOP_B), 0);
  EXPECT_TRUE(chip()->debug_mode);
  EXPECT_EQ(commands(), (std::vector<int>{16, 39, 16, 42}));

  // a chip that stopped by itself: the stop byte is not sent
  zelt::emu_trace_clear();
  ASSERT_EQ(hib_go(0, 0, 0), 0);
  zelt::emu_chip_raise_service(chip());
  EXPECT_EQ(hib_command_byte(0, HIB_STOP), 0);
  EXPECT_EQ(commands(), (std::vector<int>{16}));
  EXPECT_FALSE(chip()->service_request);
  EXPECT_EQ(hib_poll_service(0), 0);
  zelt::emu_chip_raise_service(chip());
  EXPECT_EQ(hib_poll_service(0), 1);
  EXPECT_EQ(hib_poll_service(0), 0);

  // reset into debug mode waits a full time-out and reads the port
  zelt::emu_trace_clear();
  ASSERT_EQ(hib_go(0, 0, 0), 0);
  uint64_t t0 = plat::port_clock_ms();
  ASSERT_EQ(hib_reset_device(0, 1), 0);
  EXPECT_GE(plat::port_clock_ms() - t0, 1000u);
  EXPECT_TRUE(chip()->debug_mode);
  EXPECT_EQ(commands(), (std::vector<int>{16, 38, 29}));
  ASSERT_EQ(hib_reset_device(0, 0), 0);
  EXPECT_FALSE(chip()->debug_mode);
}

TEST_F(BoardFrames, AStopNotServicedYetOutlivesTheFramesExchangedMeanwhile) {
  // A command allowed on a running device reads memory and registers after
  // the chip stopped by itself: the stop must still be there for the poll.
  ASSERT_EQ(hib_go(0, 0, 0), 0);
  zelt::emu_chip_raise_service(chip());
  uint32_t w[4];
  ASSERT_EQ(hib_read_mem(0, HIB_X, 0, 4, w), 0);
  ASSERT_EQ(hib_read_tesk_regs(0, 0, 2, w), 0);
  ASSERT_EQ(hib_read_core_regs(0, 0, 3, w), 0);
  ASSERT_EQ(hib_write_mem(0, HIB_X, 0, 1, w), 0);
  EXPECT_EQ(hib_poll_service(0), 1);
  EXPECT_EQ(hib_poll_service(0), 0);
}

TEST_F(BoardFrames, ConverterMemoryAndSettings) {
  const uint32_t w[2] = {0xaaaaaa, 0x555555};
  ASSERT_EQ(hib_write_cc_mem(0, HIB_CC_X, 0x10, 2, w), 0);
  uint32_t r[2];
  ASSERT_EQ(hib_read_cc_mem(0, HIB_CC_X, 0x10, 2, r), 0);
  EXPECT_EQ(r[1], 0x555555u);
  ASSERT_EQ(hib_read_cc_mem(0, HIB_CC_X, 1, 1, r), 0);
  EXPECT_EQ(r[0] & 1, 1u);  // the chip is in debug mode
  ASSERT_EQ(hib_go(0, 0, 0), 0);
  ASSERT_EQ(hib_read_cc_mem(0, HIB_CC_X, 1, 1, r), 0);
  EXPECT_EQ(r[0] & 1, 0u);
  zelt::emu_trace_clear();
  // 8-bit fields: a request that does not fit is refused before any frame
  EXPECT_EQ(hib_read_cc_mem(0, HIB_CC_X, 0x100, 1, r), -1);
  EXPECT_EQ(hib_write_cc_mem(0, HIB_CC_Y, 0xff, 2, w), -1);
  EXPECT_EQ(hib_read_cc_mem(0, HIB_CC_P, 0, 0, r), -1);
  EXPECT_EQ(zelt::emu_trace_count(), 0);

  ASSERT_EQ(hib_command37(0, 5, 9), 0);
  ASSERT_EQ(hib_reset_jtag(0, 1), 0);
  ASSERT_EQ(hib_run_sequence(0), 0);  // no acknowledge
  ASSERT_EQ(hib_command37(0, 7, 1), 0);
  EXPECT_EQ(commands(), (std::vector<int>{37, 41, 32, 37}));
  EXPECT_EQ(zelt::emu_trace_at(0)->address, 5u);
  EXPECT_EQ(zelt::emu_trace_at(0)->count, 9u);

  ASSERT_EQ(hib_reset_converter(0), 0);
  zelt::emu_chip_raise_service(chip());
  ASSERT_EQ(hib_service_interrupt(0), 0);
  EXPECT_FALSE(chip()->service_request);

  int cv, ch, pos;
  hib_chain_position(4, &cv, &ch, &pos);
  EXPECT_EQ(cv, 4);
  EXPECT_EQ(ch + pos, 0);
  EXPECT_EQ(hib_converter_of(6), 6);
  EXPECT_EQ(hib_chain_length(), 1);
}

TEST_F(BoardFrames, ConvertersAreSeparate) {
  start(5);
  const uint32_t a = 0x111111, b = 0x222222;
  ASSERT_EQ(hib_write_mem(0, HIB_X, 7, 1, &a), 0);
  ASSERT_EQ(hib_write_mem(5, HIB_X, 7, 1, &b), 0);
  uint32_t r;
  ASSERT_EQ(hib_read_mem(0, HIB_X, 7, 1, &r), 0);
  EXPECT_EQ(r, a);
  EXPECT_EQ(zelt::emu_chip_mem_read(zelt::emu_board_chip(5), zelt::EMU_SP_X, 7), b);
  // a converter that was never started does not answer
  EXPECT_EQ(hib_read_mem(6, HIB_X, 7, 1, &r), -1);
}

// Chips reached only through the board's frames (none is handed out to the
// test): what a frame starts runs on while the host polls another converter,
// and a stop by itself shows in the status seen there.
struct BoardPoll : board_fixture {
  static constexpr uint32_t DEBUG = 0x000200, JMP = 0x0af080;
  static constexpr uint32_t START = 0x40, STOP_AT = START + 3000;  // nops up to the debug
  void SetUp() override {
    board_fixture::SetUp();
    start(6);
    start(7);
    ASSERT_EQ(hib_write_mem(7, HIB_P, STOP_AT, 1, &DEBUG), 0);
  }
  // Polls the status with converter 6 selected until some converter asks
  // for service; the polls it took, or -1.
  static int polls_until_service() {
    hib_select(6);
    for (int n = 1; n <= 20000; n++)
      if (!(hib_in(0) & 8)) return n;
    return -1;
  }
  static uint32_t stopped_at() {
    uint32_t opabf0 = 0;
    EXPECT_EQ(hib_read_tesk_regs(7, 13, 1, &opabf0), 0);
    return opabf0;
  }
};

TEST_F(BoardPoll, AChipStartedByAFrameRunsWhileAnotherConverterIsPolled) {
  ASSERT_EQ(hib_go(7, JMP, START), 0);
  EXPECT_GT(polls_until_service(), 1);  // it ran on for a while, polled by converter 6's status
  EXPECT_EQ(hib_poll_service(7), 1);
  EXPECT_EQ(stopped_at(), STOP_AT);
  // once serviced, nothing asks any more and the chip stays where it stopped
  EXPECT_EQ(polls_until_service(), -1);
  EXPECT_EQ(stopped_at(), STOP_AT);
  EXPECT_EQ(hib_poll_service(7), 0);

  // a reset into run mode starts it from address 0, nops up to the debug
  ASSERT_EQ(hib_reset_device(7, 0), 0);
  EXPECT_GT(polls_until_service(), 1);
  EXPECT_EQ(hib_poll_service(7), 1);
  EXPECT_EQ(stopped_at(), STOP_AT);

  // clearing the debug flag in converter memory lets the chip run on from pc
  const uint32_t pc = START;
  ASSERT_EQ(hib_write_core_regs(7, 29, 1, &pc), 0);
  const uint32_t run = 0;
  ASSERT_EQ(hib_write_cc_mem(7, HIB_CC_X, 1, 1, &run), 0);
  EXPECT_GT(polls_until_service(), 1);
  EXPECT_EQ(hib_poll_service(7), 1);
  EXPECT_EQ(stopped_at(), STOP_AT);

  // a chip that stops while its own go frame is still exchanged asks for
  // service once the frame is acknowledged
  const uint32_t at_once = 0x20;
  ASSERT_EQ(hib_write_mem(7, HIB_P, at_once, 1, &DEBUG), 0);
  ASSERT_EQ(hib_go(7, JMP, at_once), 0);
  EXPECT_EQ(polls_until_service(), 1);
  EXPECT_EQ(hib_poll_service(7), 1);
  EXPECT_EQ(stopped_at(), at_once);
}

}  // namespace

namespace {

// A step of the stack guard fails: sp is put back all the same.
TEST_F(BoardFrames, StackGuardRestoresSpWhenTheReadFails) {
  zelt::emu_board_refuse_frame(0, 3);  // sp read, sp = 1, then the block read
  uint32_t out[4];
  EXPECT_EQ(hib_read_core_regs(0, 38, 4, out), -1);
  EXPECT_EQ(board_test::chip_reg(chip(), zelt::EMU_REG_SP), 0u);
  EXPECT_EQ(commands(), (std::vector<int>{24, 25, 25}));

  zelt::emu_chip_reg_write(chip(), zelt::EMU_REG_SSH, 0x100);
  zelt::emu_chip_reg_write(chip(), zelt::EMU_REG_SSH, 0x200);
  zelt::emu_trace_clear();
  zelt::emu_board_refuse_frame(0, 2);  // sp read, then the block read (pops)
  EXPECT_EQ(hib_read_core_regs(0, 38, 4, out), -1);
  EXPECT_EQ(board_test::chip_reg(chip(), zelt::EMU_REG_SP), 2u);
}

}  // namespace
