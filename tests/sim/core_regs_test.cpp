// The core's register group: the resets of every kind on the models, the
// registers with their change bookkeeping, and the bus registers.
#include "sim/core/core_regs.h"

#include <string>
#include <vector>

#include "model/regs.h"
#include "sim/engine_fixture.h"
#include "core/dev_life.h"

namespace DSP_NS {
namespace {

using CoreRegs = SimEngine;

// What a hardware reset leaves, by model and mode pins.
struct reset_case {
  const char* model;
  int mode;
  uint32_t omr, start, pctl;  // pctl: ~0u where the model has none
};
const reset_case reset_cases[] = {
    {"81000", 0, 0x00, 0x0000, ~0u},   {"81000", 2, 0x02, 0xe000, ~0u},
    // Pin C gives no omr bit on the base core.
    {"81000", 6, 0x02, 0xe000, ~0u},   {"81011", 2, 0x02, 0xe000, ~0u},
    {"81022", 0, 0x00, 0x0000, 0x0},   {"81022", 2, 0x02, 0xe000, 0x0},
    {"81022", 3, 0x03, 0x0000, 0x0},   {"81022", 6, 0x12, 0x0000, 0x0},
    {"81044", 0, 0x04, 0x0000, 0x1f3}, {"81044", 2, 0x06, 0x0000, 0x1f3},
    {"81044rom", 1, 0x05, 0x0000, 0x1f3}, {"81055", 2, 0x02, 0x0000, 0x0},
    {"81077", 2, 0x02, 0x0000, 0x1f3}, {"81099", 5, 0x11, 0x0000, 0x1f3},
    {"81111", 0, 0x00, 0x0000, 0x1f3}, {"81122", 2, 0x02, 0x0000, 0x1f3},
    {"74711", 2, 0x02, 0xe000, 0x0},   {"74711", 1, 0x01, 0x0000, 0x0},
    {"81300", 2, 0x02, 0xe000, 0x1b},  {"81300", 0, 0x00, 0x0000, 0x1b},
};

// Registers and latches that every reset kind acts on, set away from their
// reset values first.
void dirty(sim_device& d) {
  uint32_t* w = d.core;
  for (int i = 0; i < 8; i++) w[CS_M0 + i] = 5;
  w[CS_SR] = 0x0f;
  w[CS_SP] = 7;
  w[CS_BCR] = 0x1234;
  w[CS_IPR] = 0x3f;
  for (int q : {CS_IRQ_NMI, CS_IRQ_ILLEGAL, CS_IRQ_STACK, CS_IRQ_TRACE, CS_IRQ_SWI, CS_IRQ_A, CS_IRQ_B,
                CS_IRQ_C, CS_IRQ_D, CS_TRACE_LATCH})
    w[q] = 2;
  d.sig[SIG_CLOCK] = 1;
  d.inst->cyc = 40;
  d.inst->ictr = 20;
}

TEST_F(CoreRegs, HardwareResetOnEveryModel) {
  for (const reset_case& c : reset_cases) {
    SCOPED_TRACE(std::string(c.model) + " mode " + std::to_string(c.mode));
    sim_device& d = define(0, c.model);
    dirty(d);
    sim_reset_periphs(RESET_HARDWARE, c.mode);
    const uint32_t* w = d.core;
    EXPECT_EQ(d.sig[SIG_MODE], uint32_t(c.mode));
    EXPECT_EQ(reg(0, "omr"), c.omr);
    EXPECT_EQ(reg(0, "pc"), c.start);
    EXPECT_EQ(d.inst->pc, c.start);
    EXPECT_EQ(w[CS_PIPE_FETCH], c.start);
    EXPECT_EQ(w[CS_PIPE_OMR_APPLIED], c.omr);
    for (int i = 0; i < 8; i++) EXPECT_EQ(w[CS_M0 + i], 0xffffu) << i;
    EXPECT_EQ(reg(0, "sr"), 0x300u);
    EXPECT_EQ(reg(0, "sp"), 0u);
    EXPECT_EQ(reg(0, "bcr"), 0xffffu);
    EXPECT_EQ(reg(0, "ipr"), 0u);
    if (c.pctl != ~0u) {
      EXPECT_EQ(reg(0, "pctl"), c.pctl);
    }
    for (int q : {CS_IRQ_NMI, CS_IRQ_ILLEGAL, CS_IRQ_STACK, CS_IRQ_TRACE, CS_IRQ_SWI, CS_IRQ_A,
                  CS_IRQ_B, CS_IRQ_C, CS_IRQ_D, CS_TRACE_LATCH})
      EXPECT_EQ(w[q], 0u) << q;
    EXPECT_EQ(d.sig[SIG_CLOCK], 0u);
    // The pipeline restarted: the counters start again, pc counts as written.
    EXPECT_EQ(d.inst->cyc, 0u);
    EXPECT_EQ(d.inst->ictr, 0u);
    EXPECT_EQ(d.sig[SIG_PHASE], uint32_t(PHASE_FIRST));
    EXPECT_TRUE(d.inst->flags & SIM_ST_PC);
    EXPECT_TRUE(d.groups[0].attr[CS_OMR] & ATTR_WRITTEN);
    dev_free(0);
  }
}

TEST_F(CoreRegs, ResetInstructionAndStopKeepWhatTheyShould) {
  sim_device& d = define(0, "81022");
  uint32_t* w = d.core;
  set(0, "pc", 0x40);
  dirty(d);
  sim_reset_periphs(RESET_INSTRUCTION, -1);
  EXPECT_EQ(w[CS_IPR], 0u);
  EXPECT_EQ(w[CS_IRQ_A], 0u);
  EXPECT_EQ(w[CS_IRQ_B] | w[CS_IRQ_C] | w[CS_IRQ_D] | d.sig[SIG_CLOCK], 0u);
  // Not a hardware reset: pc, the modifiers, the other requests stay.
  EXPECT_EQ(w[CS_PC], 0x40u);
  EXPECT_EQ(w[CS_M0], 5u);
  EXPECT_EQ(w[CS_IRQ_NMI], 2u);
  EXPECT_EQ(d.sig[SIG_MODE], 0u);

  dirty(d);
  sim_reset_periphs(RESET_STOP, -1);
  EXPECT_EQ(w[CS_IPR], 0x3fu);
  EXPECT_EQ(w[CS_IRQ_A], 2u);
  EXPECT_EQ(w[CS_IRQ_B] | w[CS_IRQ_C] | w[CS_IRQ_D] | d.sig[SIG_CLOCK], 0u);
  EXPECT_EQ(w[CS_SR], 0x0fu);
}

TEST_F(CoreRegs, ResetDrivesTheBusPinsInactive) {
  sim_device& d = define(0, "81300");
  uint32_t* p0 = d.pins;
  p0[3] = 0xffffffff;
  p0[2] = 0;
  d.pins[4 * PIN_STATE_WORDS + 1] = d.pins[4 * PIN_STATE_WORDS + 3] = 0xff;
  sim_reset_periphs(RESET_HARDWARE, 0);
  EXPECT_EQ(p0[3] & 0x2f800u, 0u);
  EXPECT_EQ(p0[2] & 0x106fa00u, 0x106fa00u);
  EXPECT_EQ(d.pins[4 * PIN_STATE_WORDS + 1] | d.pins[4 * PIN_STATE_WORDS + 3], 0u);
  const uint32_t* p6 = d.pins + 6 * PIN_STATE_WORDS;
  EXPECT_EQ(p6[3] & 0x27u, 0u);
  EXPECT_EQ(p6[2] & 0x27u, 0x27u);
  // 81300 takes bit 25 of the control pins' levels into pctl.
  d.pins[0] |= 1u << 25;
  sim_reset_periphs(RESET_HARDWARE, 0);
  EXPECT_EQ(reg(0, "pctl"), 0x4001bu);

  sim_device& e = define(1, "81055");
  EXPECT_EQ(e.pins[3] & 0x400000u, 0x400000u);
  EXPECT_EQ(e.pins[2] & 0x400000u, 0x400000u);
  sim_device& f = define(2, "81022");
  f.pins[0] |= 1u << 25;
  sim_reset_periphs(RESET_HARDWARE, 0);
  EXPECT_EQ(reg(2, "pctl"), 1u << 18);
}

// 81077: from a hardware reset on, P:$0000-$03FF and Y:$0400-$07FF are one
// storage.
TEST_F(CoreRegs, Model81077SharesProgramAndYStorage) {
  define(0, "81077");
  ASSERT_EQ(poke(0, SP_PI, 0x0, 0x123456), 1);
  EXPECT_EQ(mem(0, SP_YI, 0x400), 0x123456u);
  ASSERT_EQ(poke(0, SP_YI, 0x7ff, 0x654321), 1);
  EXPECT_EQ(mem(0, SP_PI, 0x3ff), 0x654321u);
  EXPECT_EQ(mem(0, SP_YI, 0x3ff), 0u);  // the block below is its own
}

TEST_F(CoreRegs, CompositesAndMasks) {
  sim_device& d = define(0, "81022");
  int g, a = row(0, "a", &g);
  uint32_t v[4] = {1, 2, 0x1ff, 0};
  ASSERT_EQ(dev_reg_write(0, g, a, v), 1);
  EXPECT_EQ(d.core[CS_A0], 1u);
  EXPECT_EQ(d.core[CS_A1], 2u);
  EXPECT_EQ(d.core[CS_A2], 0xffu);
  uint32_t back[4] = {};
  ASSERT_EQ(dev_reg_read(0, g, a, back), 1);
  EXPECT_EQ(back[2], 0xffu);
  EXPECT_TRUE(d.groups[0].attr[CS_A] & ATTR_CHANGE);
  EXPECT_TRUE(d.groups[0].attr[CS_A2] & ATTR_CHANGE);
  // A part marks its composite.
  d.groups[0].attr[CS_X] = 0;
  ASSERT_EQ(set(0, "x1", 0x1234567), 1);
  EXPECT_EQ(reg(0, "x1"), 0x234567u);
  EXPECT_EQ(d.groups[0].attr[CS_X] & ATTR_CHANGE, ATTR_CHANGE);
  // r registers load their address unit's latch.
  ASSERT_EQ(set(0, "r6", 0x4321), 1);
  EXPECT_EQ(d.core[CS_AGU_BASE + CS_AGU_STRIDE + CS_AGU_LATCH], 0x4321u);
}

// Read and change marks of every row reach its composite and its parts as
// the model's table of composites says.
TEST_F(CoreRegs, MarksFollowTheModelsComposites) {
  sim_device& d = define(0, "81022");
  int rows = sim_rows(*d.core_group);
  uint32_t* attr = d.groups[0].attr;
  for (int r = 0; r < rows; r++) {
    SCOPED_TRACE("row " + std::to_string(r));
    std::vector<bool> want(size_t(rows), false);
    want[size_t(r)] = true;
    int first = 0, n = reg_core_parts(r, &first);
    for (int i = 0; i < n; i++) want[size_t(first + i)] = true;
    for (int c = 0; c < rows; c++) {
      int f = 0, k = reg_core_parts(c, &f);
      if (r >= f && r < f + k) want[size_t(c)] = true;
    }
    for (int i = 0; i < rows; i++) attr[i] &= ~(ATTR_TAKEN | ATTR_CHANGE);
    core_mark_read(d, r);
    for (int i = 0; i < rows; i++) EXPECT_EQ((attr[i] & ATTR_TAKEN) == ATTR_TAKEN, want[size_t(i)]) << i;
    // pc's change restarts nothing here: only the marks are looked at.
    for (int i = 0; i < rows; i++) attr[i] &= ~(ATTR_TAKEN | ATTR_CHANGE);
    core_mark_changed(d, r);
    for (int i = 0; i < rows; i++) EXPECT_EQ((attr[i] & ATTR_CHANGE) == ATTR_CHANGE, want[size_t(i)]) << i;
  }
  d.inst->flags = 0;
}

TEST_F(CoreRegs, TheStackThroughSshAndSsl) {
  sim_device& d = define(0, "81022");
  // An empty stack: slot 0 reads, a write is refused and changes nothing.
  EXPECT_EQ(reg(0, "ssh"), 0u);
  EXPECT_EQ(set(0, "ssh", 0x55), 0);
  EXPECT_EQ(set(0, "ssl", 0x55), 0);
  for (int i = 0; i < 32; i++) EXPECT_EQ(d.core[CS_STACK_HI + i], 0u);
  ASSERT_EQ(set(0, "sp", 3), 1);
  ASSERT_EQ(set(0, "ssh", 0x1abcd), 1);
  ASSERT_EQ(set(0, "ssl", 0x4321), 1);
  EXPECT_EQ(d.core[CS_STACK_HI + 3], 0xabcdu);
  EXPECT_EQ(d.core[CS_STACK_LO + 3], 0x4321u);
  EXPECT_EQ(reg(0, "ssh"), 0xabcdu);
  EXPECT_EQ(reg(0, "sp"), 3u);  // reading never pops
  // The stack error bit latches once and requests its interrupt.
  ASSERT_EQ(set(0, "sp", 0x13), 1);
  EXPECT_EQ(d.core[CS_STACK_ERR_LATCH], 1u);
  EXPECT_EQ(d.core[CS_IRQ_STACK], 4u);
  d.core[CS_IRQ_STACK] = 0;
  ASSERT_EQ(set(0, "sp", 0x14), 1);
  EXPECT_EQ(d.core[CS_IRQ_STACK], 0u);
  ASSERT_EQ(set(0, "sp", 2), 1);
  EXPECT_EQ(d.core[CS_STACK_ERR_LATCH], 0u);
}

TEST_F(CoreRegs, WritingPcRestartsTheCounters) {
  sim_device& d = define(0, "81022");
  d.inst->cyc = 100;
  d.inst->ictr = 50;
  d.st->history_size = 7;
  d.st->dis_continue = 1;
  d.inst->flags = 0;
  ASSERT_EQ(set(0, "pc", 0x12345), 1);
  EXPECT_EQ(reg(0, "pc"), 0x2345u);
  EXPECT_EQ(d.inst->pc, 0x2345u);
  EXPECT_EQ(d.inst->cyc, 0u);
  EXPECT_EQ(d.inst->ictr, 0u);
  EXPECT_EQ(d.st->history_size, 0);
  EXPECT_EQ(d.st->dis_continue, 0);
  EXPECT_TRUE(d.inst->flags & SIM_ST_PC);
}

TEST_F(CoreRegs, BusRegistersAndOmr) {
  sim_device& d = define(0, "81022");
  // The change of bcr goes through the bus at X:$FFFE and the core stores it.
  ASSERT_EQ(set(0, "bcr", 0x1234), 1);
  EXPECT_EQ(d.core[CS_BCR], 0x1234u);
  EXPECT_EQ(mem(0, SP_X, 0xfffe), 0x1234u);
  ASSERT_EQ(poke(0, SP_X, 0xffff, 0x3ffff), 1);
  EXPECT_EQ(reg(0, "ipr"), 0x3fc3fu);
  // ipr without the edge-mode bits clears the edge latches.
  d.core[CS_EDGE_A] = d.core[CS_EDGE_B] = 1;
  ASSERT_EQ(set(0, "ipr", 0x24), 1);
  EXPECT_EQ(d.core[CS_EDGE_A], 1u);
  EXPECT_EQ(d.core[CS_EDGE_B], 1u);
  ASSERT_EQ(set(0, "ipr", 0), 1);
  EXPECT_EQ(d.core[CS_EDGE_A] | d.core[CS_EDGE_B], 0u);
  // gdb's address has no owner: it stays 0.
  ASSERT_EQ(set(0, "gdb", 0x77), 1);
  EXPECT_EQ(reg(0, "gdb"), 0u);
  // One group answering an address is enough: the groups after it leave the
  // word alone.
  uint32_t v = 0xdead;
  dev_groups_bus_read(0xfffe, &v, 0);
  EXPECT_EQ(v, 0x1234u);

  define(1, "81044");
  ASSERT_EQ(set(1, "omr", 0x10), 1);
  EXPECT_EQ(reg(1, "omr"), 0x14u);
  EXPECT_EQ(device_inst_table[1]->engine->core[CS_PIPE_OMR_APPLIED], 0x14u);
  // No pctl at X:$FFFD on 81077; 81044 answers it.
  EXPECT_EQ(mem(1, SP_X, 0xfffd), 0x1f3u);
  define(2, "81077");
  EXPECT_EQ(mem(2, SP_X, 0xfffd), 0u);
}

TEST_F(CoreRegs, WindowControlOf74711) {
  sim_device& d = define(0, "74711");
  EXPECT_EQ(reg(0, "dspacr"), 0x100u);
  // The program's write cannot change the ready bit.
  sim_bus_write(d, 0xffe6, 0x0001, 1);
  EXPECT_EQ(d.core[CS_DSPACR], 0x101u);
  d.core[CS_DSPACR] = 0x1;
  sim_bus_write(d, 0xffe6, 0x0101, 1);
  EXPECT_EQ(d.core[CS_DSPACR], 0x1u);
  // A change with bit 0 clear sets it.
  ASSERT_EQ(set(0, "dspacr", 0x0), 1);
  EXPECT_EQ(reg(0, "dspacr"), 0x100u);
}

TEST_F(CoreRegs, WordsBehindTheRows) {
  sim_device& d = define(0, "81022");
  uint32_t v[4] = {0x1234567, 0, 0, 0};
  EXPECT_EQ(core_set_reg(d, d.groups[0], CS_SPARE, v), 1);
  EXPECT_EQ(d.core[CS_SPARE], 0x234567u);
  EXPECT_EQ(core_set_reg(d, d.groups[0], CORE_STATE_WORDS, v), 0);
  EXPECT_EQ(core_get_reg(d, d.groups[0], CORE_STATE_WORDS, v), 0);
}

}  // namespace
}  // namespace DSP_NS
