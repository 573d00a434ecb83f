// The core running programs: the FIR fixture against the arithmetic done
// here, the system stack at its edges, interrupts (fast and long, the
// arbitration, the mask, REP), WAIT, and the models' analysis descriptor.
#include <cstdint>
#include <string>

#include "base/session.h"
#include "core/lod.h"
#include "core/asm.h"
#include "sim/core/dec_tables.h"
#include "sim/core/flow.h"
#include "sim/core/isa_desc.h"
#include "sim/engine_fixture.h"
#include "core/dev_life.h"

namespace DSP_NS {
namespace {

class SimPipe : public SimEngine {
 protected:
  void SetUp() override {
    SimEngine::SetUp();
    if (!ses_shared_ring) ses_shared_ring = ses_ring_create();
  }
  void TearDown() override {
    SimEngine::TearDown();
    ses_ring_destroy(ses_shared_ring);
    ses_shared_ring = nullptr;
  }
  // Assembles lines from address a on; each line one instruction.
  static void program(int n, uint32_t a, std::initializer_list<const char*> lines) {
    dev_make_current(n);
    for (const char* line : lines) {
      asm_line(line);
      int count = asm_count();
      ASSERT_GE(count, 1) << line;
      for (int i = 0; i < count; i++) ASSERT_EQ(poke(n, SP_P, a++, asm_result.words[i]), 1);
    }
  }
  // Runs device n from pc until it stops (a debug instruction) or the
  // clock budget ends; the clocks it ran.
  static uint64_t run(int n, uint32_t pc, uint64_t budget = 100000) {
    EXPECT_EQ(set(n, "pc", pc), 1);
    return go(n, budget);
  }
  // Runs device n under a run request until the run ends.
  static void drive(int n, run_mode_t mode, int count) {
    dbg_state* st = dbg_state_table[n];
    st->run_mode = mode;
    st->run_count = count;
    st->running = 1;
    while (sim_run_slice()) {
    }
  }
  static uint64_t go(int n, uint64_t budget = 100000) {
    dbg_state* st = dbg_state_table[n];
    st->run_mode = RUN_GO;
    st->run_count = 1;  // no count of its own: only a stop ends the run
    st->running = 1;
    cur_device = n;
    dev_make_current(n);
    device_inst* inst = device_inst_table[n];
    uint64_t start = inst->cyc;
    while (sim_run_slice())
      if (inst->cyc - start >= budget) {
        ADD_FAILURE() << "no stop within the budget";
        st->running = 0;
        break;
      }
    return inst->cyc - start;
  }
};

int32_t s24(uint32_t v) { return int32_t(v << 8) >> 8; }

// The FIR of the transcript fixture: each output is the sum of eight
// fractional products (the product of two fractions is x * y * 2 in the
// 48-bit accumulator scale), convergently rounded at bit 24 and limited to
// 24 bits when it is moved to memory.
TEST_F(SimPipe, FirFixtureEqualsTheArithmetic) {
  define(0, "81022");
  std::string path = std::string(DSP_TEST_DATA) + "/transcripts/sim_fir.dir/fir.lod";
  ASSERT_EQ(lod_load_memory(0, path.c_str()), 1);
  int32_t c[8], x[32];
  for (int i = 0; i < 8; i++) c[i] = s24(mem(0, SP_Y, uint32_t(i)));
  for (int i = 0; i < 32; i++) x[i] = s24(mem(0, SP_X, 0x80u + uint32_t(i)));
  run(0, 0x40);
  int limited = 0;
  for (int n = 0; n < 32; n++) {
    __int128 acc = 0;
    for (int i = 0; i < 8; i++)
      if (n - i >= 0) acc += __int128(x[n - i]) * c[i] * 2;
    int64_t low = int64_t(acc & 0xFFFFFF);
    __int128 r = acc + 0x800000;
    if (low == 0x800000) r &= ~__int128(0x1000000);
    int64_t hi = int64_t(r >> 24);
    uint32_t want;
    if (hi > 0x7FFFFF) {
      want = 0x7FFFFF;
      limited++;
    } else if (hi < -0x800000) {
      want = 0x800000;
      limited++;
    } else {
      want = uint32_t(hi) & 0xFFFFFF;
    }
    EXPECT_EQ(mem(0, SP_Y, 0x80u + uint32_t(n)), want) << "output " << n;
  }
  EXPECT_GT(limited, 0);  // the fixture reaches the limiter
  // 6 set-up instructions, do, 32 passes of 13 (rep and its 7 iterations
  // counted one by one), debug.
  EXPECT_EQ(device_inst_table[0]->ictr, 6u + 1u + 32u * 13u + 1u);
  EXPECT_EQ(reg(0, "sp"), 0u);
}

// A data-ALU field with a parallel move is the operation of its byte (tst b
// is $0B, which alone would read as dec b); an L move of a10 reads the
// limited pair.
TEST_F(SimPipe, ParallelMovesWithTheirOperation) {
  define(0, "81022");
  program(0, 0x40, {"tst b b,x0 y:(r0)+,a", "move a10,l:$10", "debug"});
  set(0, "b2", 0xFF);
  set(0, "b1", 0xDD2467);
  set(0, "b0", 0);
  set(0, "a2", 0x01);
  set(0, "a1", 0x234567);
  set(0, "a0", 0x89ABCD);
  poke(0, SP_Y, 0, 0x400000);
  run(0, 0x40);
  EXPECT_EQ(reg(0, "b1"), 0xDD2467u);
  EXPECT_EQ(reg(0, "b0"), 0u);
  EXPECT_EQ(reg(0, "x0"), 0xDD2467u);
  EXPECT_EQ(reg(0, "a1"), 0x400000u);
  // a was $00:400000:000000 when moved: no limiting; now the limited pair
  set(0, "a2", 0x01);
  run(0, 0x41);
  EXPECT_EQ(mem(0, SP_X, 0x10), 0x7FFFFFu);
  EXPECT_EQ(mem(0, SP_Y, 0x10), 0xFFFFFFu);
  EXPECT_TRUE(reg(0, "sr") & 0x40);  // L
}

TEST_F(SimPipe, StackEdges) {
  sim_device& d = define(0, "81022");
  for (uint32_t i = 1; i <= 15; i++) core_stack_push(d, i, 0x100 + i);
  EXPECT_EQ(d.core[CS_SP], 0x0Fu);
  EXPECT_EQ(d.core[CS_IRQ_STACK], 0u);
  core_stack_push(d, 0xAAAA, 0xBBBB);
  EXPECT_EQ(d.core[CS_SP], 0x10u);  // SE, pointer 0
  EXPECT_EQ(d.core[CS_IRQ_STACK], 4u);
  for (int p = 0; p < 16; p++) {
    EXPECT_NE(d.core[CS_STACK_HI + p], 0xAAAAu);  // the sixteenth value is lost
    EXPECT_NE(d.core[CS_STACK_LO + p], 0xBBBBu);
  }
  uint32_t hi = 7, lo = 7;
  core_stack_pop(d, &hi, &lo);  // pointer 0: nothing there
  EXPECT_EQ(hi, 0u);
  EXPECT_EQ(lo, 0u);

  sim_device& e = define(1, "81022");
  core_stack_pop(e, &hi, &lo);
  EXPECT_EQ(hi, 0u);
  EXPECT_EQ(lo, 0u);
  core_sp_dec(e);
  EXPECT_EQ(e.core[CS_SP], 0x3Fu);  // SE, UF, pointer 15
}

// A software interrupt whose vector holds two ordinary instructions runs
// them in the program's flow and goes on at the return address; a vector
// that calls makes a long interrupt with the return address and sr stacked.
TEST_F(SimPipe, FastAndLongInterrupts) {
  define(0, "81022");
  program(0, 6, {"move (r1)+", "move (r2)+"});
  program(0, 0x40, {"swi", "move (r3)+", "debug"});
  run(0, 0x40);
  EXPECT_EQ(reg(0, "r1"), 1u);
  EXPECT_EQ(reg(0, "r2"), 1u);
  EXPECT_EQ(reg(0, "r3"), 1u);
  EXPECT_EQ(reg(0, "sp"), 0u);
  EXPECT_EQ(reg(0, "ictr"), 5u);  // swi, the two vector words, move, debug

  // Device 1 runs alone: a stopped device 0 would end its run at once.
  dev_free(0);
  define(1, "81022");
  program(1, 6, {"jsr $80"});
  program(1, 0x80, {"move sr,x:$10", "move (r2)+", "rti"});
  program(1, 0x40, {"ori #$c,ccr", "swi", "move (r3)+", "debug"});
  run(1, 0x40);
  EXPECT_EQ(reg(1, "r2"), 1u);
  EXPECT_EQ(reg(1, "r3"), 1u);
  EXPECT_EQ(reg(1, "sp"), 0u);
  // inside: the condition bits kept, the mask at the interrupt's level (3)
  EXPECT_EQ(mem(1, SP_X, 0x10), 0x30Cu);
  EXPECT_EQ(reg(1, "sr") & 0xFF, 0x0Cu);
}

// Fake peripheral groups that request their vector until acknowledged.
int fake_pending[SIM_MAX_GROUPS];
int fake_acked = -1;
int pending_of(sim_device& d, sim_group& g) { return fake_pending[sim_index(d, g)]; }
void ack_of(sim_device& d, sim_group& g, int vector) {
  fake_acked = sim_index(d, g);
  EXPECT_EQ(vector, fake_pending[fake_acked] & ~1);
  fake_pending[fake_acked] = -1;
}

TEST_F(SimPipe, ArbitrationByLevelGroupAndMask) {
  sim_device& d = define(0, "81022");
  const reg_group* groups = d.type->groups;
  // two peripheral groups with priority fields
  int g1 = -1, g2 = -1;
  for (int g = 1; g < d.group_count; g++)
    if (groups[g].priority_mask) {
      if (g1 < 0)
        g1 = g;
      else if (g2 < 0)
        g2 = g;
    }
  ASSERT_GT(g2, 0);
  static sim_group_ops ops[SIM_MAX_GROUPS];
  for (int g : {g1, g2}) {
    ops[g] = *d.groups[g].ops;
    ops[g].pending_vector = pending_of;
    ops[g].ack_vector = ack_of;
    d.groups[g].ops = &ops[g];
    fake_pending[g] = 0x20 + 2 * g;
  }
  auto level_bits = [&](int g, uint32_t level) {
    uint32_t m = groups[g].priority_mask;
    return (level * (m & (0u - m))) & m;
  };
  d.core[CS_SR] = 0;  // no mask
  // the same level: the lower group
  d.core[CS_IPR] = level_bits(g1, 2) | level_bits(g2, 2);
  ASSERT_EQ(core_irq_arbitrate(d), 1);
  EXPECT_EQ(d.core[CS_ARB_GROUP], uint32_t(g1));
  EXPECT_EQ(d.core[CS_ARB_LEVEL], 2u);
  // a higher level wins whatever its group
  d.core[CS_IPR] = level_bits(g1, 1) | level_bits(g2, 3);
  ASSERT_EQ(core_irq_arbitrate(d), 1);
  EXPECT_EQ(d.core[CS_ARB_GROUP], uint32_t(g2));
  core_irq_ack_periph(d);
  EXPECT_EQ(fake_acked, g2);
  EXPECT_EQ(fake_pending[g2], -1);
  // IRQA at the same level as the peripheral beats it (level mode, pin low)
  fake_pending[g2] = 0x20 + 2 * g2;
  d.core[CS_IPR] = level_bits(g1, 2) | level_bits(g2, 2) | 2;
  d.core[CS_PIN_IRQ_A] = 0;
  ASSERT_EQ(core_irq_arbitrate(d), 1);
  EXPECT_EQ(d.core[CS_ARB_GROUP], 0u);
  EXPECT_EQ(d.core[CS_ARB_VECTOR], uint32_t(VEC_IRQA));
  // with the mask at 3 only the level-4 sources are taken
  d.core[CS_SR] = 0x300;
  d.core[CS_IPR] = level_bits(g1, 3) | level_bits(g2, 3) | 3;
  EXPECT_EQ(core_irq_arbitrate(d), 0);
  d.core[CS_IRQ_SWI] = 4;
  ASSERT_EQ(core_irq_arbitrate(d), 1);
  EXPECT_EQ(d.core[CS_ARB_VECTOR], uint32_t(VEC_SWI));
}

// An interrupt pending while REP runs is taken after the REP ends.
TEST_F(SimPipe, NoInterruptDuringRep) {
  define(0, "81022");
  program(0, 6, {"move r1,x:$20", "nop"});
  program(0, 0x40, {"rep #4", "move (r1)+", "debug"});
  sim_device& d = *device_inst_table[0]->engine;
  set(0, "pc", 0x40);
  // run to the first iteration of the repeated instruction, then raise SWI
  drive(0, RUN_STEP, 2);
  EXPECT_EQ(reg(0, "r1"), 1u);
  d.core[CS_IRQ_SWI] = 4;
  go(0);
  EXPECT_EQ(reg(0, "r1"), 4u);
  EXPECT_EQ(mem(0, SP_X, 0x20), 4u);  // the vector ran after the last iteration
}

// WAIT holds the core in its second clock, a boundary every clock, until an
// interrupt is taken; cyc keeps counting.
TEST_F(SimPipe, WaitHoldsUntilAnInterrupt) {
  define(0, "81022");
  program(0, 6, {"move (r2)+", "nop"});
  program(0, 0x40, {"wait", "debug"});
  sim_device& d = *device_inst_table[0]->engine;
  set(0, "pc", 0x40);
  drive(0, RUN_STEP_CYCLES, 500);
  EXPECT_EQ(device_inst_table[0]->cyc, 500u);
  EXPECT_EQ(device_inst_table[0]->ictr, 0u);
  EXPECT_EQ(d.core[CS_PIPE_HOLD], 1u);
  d.core[CS_IRQ_SWI] = 4;
  go(0);
  EXPECT_EQ(reg(0, "r2"), 1u);
  EXPECT_EQ(d.core[CS_PIPE_HOLD], 0u);
}

// The clocks of one instruction with an external operand: two for its
// instruction cycle plus the wait states of its bus from bcr (X bits 12-15,
// Y bits 8-11, the Y I/O addresses $FFC0-$FFFF bits 0-3).
TEST_F(SimPipe, ExternalWaitStatesFromBcr) {
  struct {
    const char* move;
    uint32_t address, bcr, clocks;
  } cases[] = {
      {"move y:(r5),y1", 0xffc5, 0x0502, 4},   // I/O: 2 wait states
      {"move y:(r5),y1", 0xffc0, 0x0f01, 3},
      {"move y:(r5),y1", 0xffbf, 0x0502, 7},   // plain external Y: 5
      {"move y:(r5),y1", 0x2000, 0x0502, 7},
      {"move y1,y:(r5)", 0xffff, 0x0f03, 5},   // a write the same
      {"move x:(r5),x1", 0x2000, 0x3502, 5},   // external X: 3
      {"move x:(r5),x1", 0xffc5, 0xf00f, 2},   // the peripherals are internal
  };
  for (const auto& c : cases) {
    define(0, "81022");
    program(0, 0x40, {"nop", c.move, "debug"});
    set(0, "r5", c.address);
    set(0, "bcr", c.bcr);
    set(0, "pc", 0x40);
    drive(0, RUN_STEP, 1);  // the refill and the nop
    uint64_t before = device_inst_table[0]->cyc;
    drive(0, RUN_STEP, 1);
    EXPECT_EQ(device_inst_table[0]->cyc - before, c.clocks) << c.move << " at $" << std::hex << c.address;
    dev_free(0);
  }
}

TEST_F(SimPipe, ModelsCarryTheAnalysisDescriptor) {
  int models = 0;
  for (int i = 0; dev_models_sim[i]; i++) {
    ASSERT_NE(dev_models_sim_ext[i], nullptr) << i;
    EXPECT_EQ(dev_models_sim_ext[i]->isa, &isa_family) << i;
    models++;
  }
  EXPECT_EQ(models, DEV_MODELS_SIM);
}

}  // namespace
}  // namespace DSP_NS

namespace DSP_NS {
namespace {

// Words and instruction cycles of the decode memo: the word count of the
// encoding, the cycles of the class's move-kind chain.
TEST(SimDecCycles, WordsAndCyclesOfTheEncodings) {
  struct row {
    uint32_t op;
    uint32_t words, cycles;
  } rows[] = {
      {0x000000, 1, 1},  // nop
      {0x200013, 1, 1},  // clr a
      {0x44F000, 2, 2},  // move x:>$2000,x0: the extension word
      {0x44E800, 1, 2},  // move x:(r0+n0),x0: the address cycle of mode 5
      {0xC08000, 1, 1},  // move x:(r0),x0 y:(r4),y0
      {0x0C0040, 1, 2},  // jmp <$40
      {0x0D0040, 1, 2},  // jsr <$40
      {0x0605A0, 1, 2},  // rep #5
      {0x060380, 2, 3},  // do #3,...
      {0x0AC417, 2, 3},  // jclr #23,x0,...
      {0x00000C, 1, 2},  // rts
  };
  sim_dec_memo* memo = new sim_dec_memo;
  for (const row& r : rows) {
    const sim_dec_entry& e = sim_dec_lookup(*memo, r.op, MODEL_81022);
    EXPECT_EQ(e.words, r.words) << std::hex << r.op;
    EXPECT_EQ(e.cycles, r.cycles) << std::hex << r.op;
  }
  // the address cycle of mode 5 fetches nothing; a one-cycle move fetches
  EXPECT_EQ(sim_dec_lookup(*memo, 0x44E800, MODEL_81022).fetches, 2);
  EXPECT_EQ(sim_dec_lookup(*memo, 0x200013, MODEL_81022).fetches, 1);
  delete memo;
}

}  // namespace
}  // namespace DSP_NS
