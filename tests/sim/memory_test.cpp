// Simulated memory: where the space codes keep their words, address decoding
// by the applied memory-map omr, the debugger's window without side effects,
// layout spaces, byte-wide access, and the core's own bus cycles.
#include "sim/core/memory.h"

#include <string>

#include "base/alloc.h"
#include "sim/core/core_regs.h"
#include "sim/engine_fixture.h"
#include "core/dev_life.h"

namespace DSP_NS {
namespace {

using SimMemory = SimEngine;

// Generic addresses by omr: the concrete space each one reaches.
struct decode_case {
  const char* model;
  uint32_t omr;
  int space;
  uint32_t address;
  int expect;
};
const decode_case decode_cases[] = {
    // Mode bits 1: the bootstrap ROM; 0: internal RAM; 3: external.
    {"81022", 0x1, SP_P, 0x0, SP_PR},   {"81022", 0x0, SP_P, 0x0, SP_PI},
    {"81022", 0x3, SP_P, 0x0, SP_PE},   {"81022", 0x0, SP_P, 0x200, SP_PE},
    {"81022", 0x1, SP_P, 0x20, SP_PI},  {"81022", 0x10, SP_P, 0x10, SP_PR},
    {"81000", 0x10, SP_P, 0x10, SP_PI},  // omr bit 4 means nothing to the base core
    {"81044rom", 0x2, SP_P, 0x10, SP_PR}, {"81044", 0x2, SP_P, 0x10, SP_PI},
    // X: internal RAM, the ROM only with DE, else external.
    {"81022", 0x0, SP_X, 0x80, SP_XI},  {"81022", 0x0, SP_X, 0x180, SP_XE},
    {"81022", 0x4, SP_X, 0x180, SP_XR}, {"81022", 0x0, SP_X, 0xffc5, SP_XI},
    // Y: bit 3 sends everything outside (not on the base core).
    {"81022", 0x4, SP_Y, 0x180, SP_YR}, {"81022", 0x8, SP_Y, 0x10, SP_YE},
    {"81000", 0x8, SP_Y, 0x10, SP_YI},
    // 81077 by DE.
    {"81077", 0x0, SP_P, 0x1000, SP_PR}, {"81077", 0x0, SP_P, 0x1900, SP_PE},
    {"81077", 0x4, SP_P, 0x450, SP_PE},  {"81077", 0x4, SP_P, 0x100, SP_PI},
    {"81077", 0x4, SP_Y, 0x500, SP_YE},  {"81077", 0x0, SP_Y, 0x500, SP_YI},
    {"81077", 0x0, SP_X, 0x950, SP_XR},
    // Concrete codes and l pass unchanged.
    {"81022", 0x0, SP_L, 0x10, SP_L},   {"81022", 0x0, SP_YE, 0x10, SP_YE},
};

TEST_F(SimMemory, GenericAddressesByTheAppliedOmr) {
  for (const decode_case& c : decode_cases) {
    SCOPED_TRACE(std::string(c.model) + " omr " + std::to_string(c.omr) + " space " +
                 std::to_string(c.space) + " at " + std::to_string(c.address));
    sim_device& d = define(0, c.model);
    d.core[CS_PIPE_OMR_APPLIED] = c.omr;
    EXPECT_EQ(cur_type->ops->space_of_address(c.space, c.address), c.expect);
    dev_free(0);
  }
}

// The debugger's generic accesses land where each address decodes to, on
// every model, as the applied omr goes back and forth (their pages keep
// the decoding): reading or writing a generic address is reading or
// writing its concrete space. Three addresses of each page: both ends and
// one inside; every concrete word starts out different.
TEST_F(SimMemory, GenericAccessesLandWhereTheirAddressDecodes) {
  const int concrete[] = {SP_PI, SP_PE, SP_PR, SP_XI, SP_XE, SP_XR, SP_YI, SP_YE, SP_YR};
  // X from $FF80 up holds the peripherals' registers: read, never written.
  auto writable = [](int g, uint32_t a) { return !(g == SP_X && a >= 0xff80); };
  for (int t = 0; device_type_table[t]; t++) {
    const char* model = device_type_table[t]->name;
    sim_device& d = define(0, model);
    for (int s : concrete)
      for (uint32_t page = 0; page < 0x100; page++)
        for (uint32_t a : {page << 8, page << 8 | 0x5b, page << 8 | 0xff})
          if (writable(s <= SP_PR ? SP_P : s <= SP_XR ? SP_X : SP_Y, a))
            poke(0, s, a, (uint32_t(s) << 16 | a) & 0xffffff);
    for (uint32_t omr : {0x0u, 0x4u, 0x1u, 0x3u, 0x0u, 0x8u, 0x10u, 0x6u}) {
      d.core[CS_PIPE_OMR_APPLIED] = omr;
      int wrong = 0;
      for (int g : {SP_P, SP_X, SP_Y})
        for (uint32_t page = 0; page < 0x100; page++)
          for (uint32_t a : {page << 8, page << 8 | 0x5b, page << 8 | 0xff}) {
            int s = cur_type->ops->space_of_address(g, a);
            uint32_t gw = 0xdead, sw = 0xbeef;
            int gr = tgt_read(0, g, a, 1, &gw), sr = tgt_read(0, s, a, 1, &sw);
            if (gr != sr || gw != sw) {
              if (++wrong <= 5)
                ADD_FAILURE() << model << " omr " << omr << " read " << g << ":" << a << " -> " << gw
                              << ", its space " << s << " has " << sw;
              continue;
            }
            if (!writable(g, a)) continue;
            uint32_t v = (omr << 20 | uint32_t(g) << 16 | a) & 0xffffff;
            poke(0, g, a, v);
            gr = tgt_read(0, g, a, 1, &gw);
            sr = tgt_read(0, s, a, 1, &sw);
            if (gr != sr || gw != sw) {
              if (++wrong <= 5)
                ADD_FAILURE() << model << " omr " << omr << " write " << g << ":" << a << " -> " << gw
                              << ", its space " << s << " has " << sw;
            }
          }
      EXPECT_EQ(wrong, 0) << model << " omr " << omr;
      // A page read whole gives what its words read one by one give.
      if (omr != 0x4) continue;
      for (int g : {SP_P, SP_X, SP_Y})
        for (uint32_t page = 0; page < 0x100; page++) {
          uint32_t whole[0x100];
          sim_mem_read_page(d, g, page, whole);
          for (uint32_t i = 0; i < 0x100; i++) {
            uint32_t w[2] = {0, 0};
            uint32_t one = sim_mem_read_word(d, g, page << 8 | i, w) ? w[0] & 0xffffff : 0;
            if (whole[i] != one && ++wrong <= 5)
              ADD_FAILURE() << model << " omr " << omr << " page read " << g << ":" << (page << 8 | i)
                            << " -> " << whole[i] << ", word by word " << one;
          }
        }
      EXPECT_EQ(wrong, 0) << model << " omr " << omr;
    }
    dev_free(0);
  }
}

// 81099, 81111, 81122: the operating-mode hook switches blocks in and out.
TEST_F(SimMemory, SwitchedBlocksOf81099) {
  define(0, "81099");
  ASSERT_EQ(set(0, "omr", 0x8), 1);
  EXPECT_EQ(cur_type->ops->space_of_address(SP_P, 0x200), SP_PI);
  EXPECT_EQ(cur_type->ops->space_of_address(SP_X, 0xf00), SP_XE);
  ASSERT_EQ(set(0, "omr", 0x0), 1);
  EXPECT_EQ(cur_type->ops->space_of_address(SP_P, 0x200), SP_PE);
  EXPECT_EQ(cur_type->ops->space_of_address(SP_X, 0xf00), SP_XI);
  // pi $200 is the storage of xi $f00.
  ASSERT_EQ(poke(0, SP_XI, 0xf01, 0x4242), 1);
  EXPECT_EQ(mem(0, SP_PI, 0x201), 0x4242u);
}

TEST_F(SimMemory, WhereTheWordsLive) {
  define(0, "81022");
  // Internal RAM and external memory keep what is written, 24 bits.
  ASSERT_EQ(poke(0, SP_X, 0x10, 0x1abcdef), 1);
  EXPECT_EQ(mem(0, SP_XI, 0x10), 0xabcdefu);
  ASSERT_EQ(poke(0, SP_Y, 0x4000, 0x77), 1);
  EXPECT_EQ(mem(0, SP_YE, 0x4000), 0x77u);
  // The ROMs start with their contents and the debugger may write them.
  EXPECT_EQ(mem(0, SP_YR, 0x100), 0u);               // sin(0)
  EXPECT_EQ(mem(0, SP_YR, 0x140), 0x7fffffu);        // sin(pi/2), full scale
  ASSERT_EQ(poke(0, SP_XR, 0x100, 9), 1);
  EXPECT_EQ(mem(0, SP_XR, 0x100), 9u);
  // l is y then x at one address.
  ASSERT_EQ(poke(0, SP_Y, 0x20, 0x111111), 1);
  ASSERT_EQ(poke(0, SP_X, 0x20, 0x222222), 1);
  uint32_t l[2] = {};
  ASSERT_EQ(tgt_read(0, SP_L, 0x20, 1, l), 1);
  EXPECT_EQ(l[0], 0x111111u);
  EXPECT_EQ(l[1], 0x222222u);
  uint32_t lw[4] = {1, 2, 3, 4};
  ASSERT_EQ(tgt_write(0, SP_LI, 0x30, 2, lw), 1);
  EXPECT_EQ(mem(0, SP_Y, 0x31), 3u);
  EXPECT_EQ(mem(0, SP_X, 0x31), 4u);
  // Outside every block of a space: read and write fail.
  uint32_t w = 0;
  EXPECT_EQ(tgt_read(0, SP_XI, 0x5000, 1, &w), 0);
  EXPECT_EQ(poke(0, SP_XI, 0x5000, 1), 0);
  EXPECT_EQ(poke(0, SP_PR, 0x50, 1), 0);
  // Unused space codes have no block at all.
  EXPECT_EQ(poke(0, 5, 0, 1), 0);
}

// External memory takes a page for a word that differs from its run: when
// none can be had, the write fails instead of being lost quietly.
TEST_F(SimMemory, AWriteWithoutMemoryForItsPageFails) {
  define(0, "81022");
  dsp_alloc_fail_hook = [](size_t) { return 1; };
  EXPECT_EQ(poke(0, SP_XE, 0x4000, 0x123), 0);
  EXPECT_EQ(poke(0, SP_XE, 0x4000, 0), 1);  // the run's own value needs no page
  dsp_alloc_fail_hook = nullptr;
  EXPECT_EQ(mem(0, SP_XE, 0x4000), 0u);
  EXPECT_EQ(poke(0, SP_XE, 0x4000, 0x123), 1);
  EXPECT_EQ(mem(0, SP_XE, 0x4000), 0x123u);
}

TEST_F(SimMemory, NoExternalBusReadsFive) {
  for (const char* m : {"81044", "81044rom", "81077", "81099", "81111", "81122"}) {
    SCOPED_TRACE(m);
    define(0, m);
    for (int s : {SP_PE, SP_XE, SP_YE}) {
      EXPECT_EQ(mem(0, s, 0x0), 5u);
      EXPECT_EQ(poke(0, s, 0x0, 0x123), 1);  // dropped, not refused
      EXPECT_EQ(mem(0, s, 0x0), 5u);
    }
    dev_free(0);
  }
  define(0, "74711");
  ASSERT_EQ(poke(0, SP_DM, 0xabcdef, 0x55), 1);
  EXPECT_EQ(mem(0, SP_DM, 0xabcdef), 0x55u);
}

// The write-protected ROM block (81077's first pr) drops what the debugger
// writes; the program's ROM of 81000 is writable by the debugger only.
TEST_F(SimMemory, ProtectedBlocks) {
  sim_device& d = define(0, "81077");
  uint32_t before = mem(0, SP_PR, 0x0);
  EXPECT_EQ(poke(0, SP_PR, 0x0, before ^ 1), 1);
  EXPECT_EQ(mem(0, SP_PR, 0x0), before);
  (void)d;
  sim_device& e = define(1, "81000");
  ASSERT_EQ(poke(1, SP_PI, 0x10, 0x42), 1);
  core_mem_write(e, SP_PI, 0x10, 0x43);
  EXPECT_EQ(mem(1, SP_PI, 0x10), 0x42u);
}

// The layout spaces whose part addresses follow the general rule: a word is
// split into parts in em (the other layouts: periph_emi_test).
TEST_F(SimMemory, LayoutSpaces) {
  define(0, "81077");
  // e96 is code 125: odd, so nibbles; f = 96: two parts (f AND 7 = 0), and
  // k = ((125 + 3) / 8) AND 3 = 0: 16-bit addresses.
  sim_layout l{};
  ASSERT_EQ(sim_layout_of(SP_E0 + 96, &l), 1);
  EXPECT_EQ(l.width, 4);
  EXPECT_EQ(l.parts, 2);
  EXPECT_EQ(l.step, 2);
  EXPECT_EQ(l.mask, 0xffffu);
  ASSERT_EQ(sim_layout_of(SP_E0 + 97, &l), 1);  // code 126: bytes, one part
  EXPECT_EQ(l.width, 8);
  EXPECT_EQ(l.parts, 1);
  ASSERT_EQ(sim_layout_of(SP_E0 + 5, &l), 1);  // code 34: three bytes a word apart
  EXPECT_EQ(l.step, 3);
  // Part j of the word at A: the low byte of A + j, the rest shifted up by 3.
  EXPECT_EQ(sim_mem_part_address(SP_E0 + 96, 0x123, 1), 0x824u);
  uint32_t w = 0xa5;
  EXPECT_EQ(tgt_write(0, SP_E0 + 96, 0x10, 1, &w), 2);
  uint32_t part = 0;
  ASSERT_EQ(tgt_read(0, SP_EM, 0x10, 1, &part), 1);
  EXPECT_EQ(part, 0x5u);
  ASSERT_EQ(tgt_read(0, SP_EM, 0x11, 1, &part), 1);
  EXPECT_EQ(part, 0xau);
  uint32_t back = 0;
  EXPECT_EQ(tgt_read(0, SP_E0 + 96, 0x10, 1, &back), 2);
  EXPECT_EQ(back, 0xa5u);
  // A byte at $200 of e97 lies at em $1000.
  EXPECT_EQ(tgt_write(0, SP_E0 + 97, 0x200, 1, &w), 1);
  ASSERT_EQ(tgt_read(0, SP_EM, 0x1000, 1, &part), 1);
  EXPECT_EQ(part, 0xa5u);
  // Byte-wide: 24 bits from successive layout words.
  uint32_t word = 0x123456;
  EXPECT_EQ(cur_type->ops->write_bytewide(SP_E0 + 97, 0x300, &word, 1), 3);
  back = 0;
  EXPECT_EQ(cur_type->ops->read_bytewide(SP_E0 + 97, 0x300, &back, 1), 3);
  EXPECT_EQ(back, 0x123456u);
  ASSERT_EQ(tgt_read(0, SP_E0 + 97, 0x301, 1, &part), 1);
  EXPECT_EQ(part, 0x34u);
  EXPECT_EQ(tgt_write(0, SP_E0 + 5, 0x0, 1, &w), 3);
}

TEST_F(SimMemory, ByteWide) {
  define(0, "81022");
  uint32_t w = 0x123456;
  ASSERT_EQ(cur_type->ops->write_bytewide(SP_X, 0x40, &w, 1), 3);
  EXPECT_EQ(mem(0, SP_X, 0x40), 0x56u);
  EXPECT_EQ(mem(0, SP_X, 0x41), 0x34u);
  EXPECT_EQ(mem(0, SP_X, 0x42), 0x12u);
  uint32_t back = 0;
  ASSERT_EQ(cur_type->ops->read_bytewide(SP_X, 0x40, &back, 1), 3);
  EXPECT_EQ(back, 0x123456u);
  ASSERT_EQ(cur_type->ops->read_bytewide(SP_X, 0x40, &back, 0), 1);
  EXPECT_EQ(back, 0x56u);
  EXPECT_EQ(cur_type->ops->read_bytewide(SP_XI, 0xfe, &back, 1), 0);  // runs off the block
}

TEST_F(SimMemory, FillCountsAddresses) {
  define(0, "81022");
  uint32_t v = 7;
  ASSERT_EQ(tgt_fill(0, SP_Y, 0x10, 5, &v), 1);
  for (uint32_t a = 0x10; a < 0x15; a++) EXPECT_EQ(mem(0, SP_Y, a), 7u);
  EXPECT_EQ(mem(0, SP_Y, 0x15), 0u);
  EXPECT_EQ(tgt_fill(0, SP_YI, 0xfe, 4, &v), 0);
}

// The debugger's reads and writes reach the I/O registers without side
// effects (flag 0); the core's cycles come with flag 1, the access history,
// the data-bus pins.
TEST_F(SimMemory, CoreCyclesAndTheDebuggersWindow) {
  sim_device& d = define(0, "81022");
  static int last_flag;
  static sim_group_ops spy = {};
  spy.bus_read = [](sim_device&, sim_group&, uint32_t a, uint32_t* v, int flag) {
    if (a == 0xffe8) {
      *v = 0x99;
      last_flag = flag;
    }
  };
  spy.bus_write = [](sim_device&, sim_group&, uint32_t a, uint32_t, int flag) {
    if (a == 0xffe8) last_flag = flag;
    return 0;
  };
  d.groups[1].ops = &spy;
  last_flag = -1;
  EXPECT_EQ(mem(0, SP_X, 0xffe8), 0x99u);
  EXPECT_EQ(last_flag, 0);
  EXPECT_EQ(core_mem_read(d, SP_XI, 0xffe8), 0x99u);
  EXPECT_EQ(last_flag, 1);
  core_mem_write(d, SP_XI, 0xffe8, 1);
  EXPECT_EQ(last_flag, 1);
  ASSERT_EQ(poke(0, SP_X, 0xffe8, 1), 1);
  EXPECT_EQ(last_flag, 0);

  // Accesses land in the history of their block; the debugger's do not.
  int xi = dev_block_in(d.type, SP_XI, 0x10);
  uint32_t reads = d.st->block_marks[xi].reads.count;
  mem(0, SP_XI, 0x10);
  EXPECT_EQ(d.st->block_marks[xi].reads.count, reads);
  core_mem_write(d, SP_XI, 0x10, 0x31);
  core_mem_read(d, SP_XI, 0x10);
  EXPECT_EQ(d.st->block_marks[xi].reads.count, reads + 1);
  EXPECT_EQ(d.st->block_marks[xi].writes.entry[access_ring_pos(d.st->block_marks[xi].writes)].value, 0x31u);
  // External cycles show on the data bus.
  core_mem_write(d, SP_XE, 0x4000, 0xabcdef);
  EXPECT_EQ(d.pins[4 * PIN_STATE_WORDS + 2], 0xabcdefu);
  poke(0, SP_XE, 0x4001, 0x123);
  EXPECT_EQ(core_mem_read(d, SP_XE, 0x4001), 0x123u);
  EXPECT_EQ(d.pins[4 * PIN_STATE_WORDS + 2], 0x123u);
  // A write clears a pending bit operation.
  d.core[CS_PIPE_BIT_PENDING] = 1;
  core_mem_write(d, SP_YI, 0x3, 1);
  EXPECT_EQ(d.core[CS_PIPE_BIT_PENDING], 0u);
  // Without an external bus the core reads 5 too.
  sim_device& e = define(1, "81044");
  EXPECT_EQ(core_mem_read(e, SP_YE, 0x10), 5u);
}

// 74711: external X and Y addresses in the window reach the host memory dm
// at dspbar's page, one access late.
TEST_F(SimMemory, HostWindowOf74711) {
  sim_device& d = define(0, "74711");
  // Window on (bit 0), X and Y both (bit 5 clear), address bits 12-15 masked
  // by bits 1-4 (all) equal to bits 9-12 (3): $3000-$3FFF.
  d.core[CS_DSPACR] = 0x1 | 0x1e | (0x3 << 9) | 0x100;
  d.core[CS_DSPBAR] = 0x4200;
  EXPECT_TRUE(core_in_dsp_window(d, SP_XE, 0x3abc));
  EXPECT_FALSE(core_in_dsp_window(d, SP_XE, 0x2abc));
  EXPECT_EQ(core_ext_address(d, 0x3abc), 0x423abcu);
  d.core[CS_DSPACR] |= 0x20 | 0x2000;  // X only
  EXPECT_TRUE(core_in_dsp_window(d, SP_XE, 0x3abc));
  EXPECT_FALSE(core_in_dsp_window(d, SP_YE, 0x3abc));
  d.core[CS_WTIME] = 3;
  core_mem_write(d, SP_XE, 0x3abc, 0x5a);
  EXPECT_EQ(mem(0, SP_DM, 0x423abc), 0x5au);
  EXPECT_EQ(mem(0, SP_XE, 0x3abc), 0u);  // not the external memory
  EXPECT_EQ(d.core[CS_PIPE_WIN_DELAY1], 3u);
  EXPECT_EQ(d.core[CS_DSPACR] & 0x100, 0u);
  // Reads answer with the value of the access before.
  poke(0, SP_DM, 0x423abd, 0x77);
  d.core[CS_WIN_LATCH] = 0x11;
  EXPECT_EQ(core_mem_read(d, SP_XE, 0x3abd), 0x11u);
  EXPECT_EQ(core_mem_read(d, SP_XE, 0x3abc), 0x77u);
}

}  // namespace
}  // namespace DSP_NS
