// The engine's chip behind the debug port running programs: flow control,
// loops, moves, arithmetic and the hardware stack, with the debug port's
// stop causes as the host sees them.
#include <gtest/gtest.h>

#include <initializer_list>

#include "hw/chip_view.h"
#include "sim/chip/sim_chip.h"
#include "zelt/emu_cc_face.h"
#include "zelt/debug_port.h"

namespace {

using namespace zelt;

constexpr uint32_t NOP = 0x000000, RTS = 0x00000c, RTI = 0x000004, DEBUG = 0x000200;
constexpr uint32_t JMP_ABS = 0x0af080, JSR_ABS = 0x0bf080;
uint32_t jmp_short(uint32_t a) { return 0x0c0000 | a; }
uint32_t jsr_short(uint32_t a) { return 0x0d0000 | a; }
uint32_t jcc_short(uint32_t cc, uint32_t a) { return 0x0e0000 | cc << 12 | a; }
uint32_t debugcc(uint32_t cc) { return 0x000300 | cc; }
// Board indexes of registers the cases look at.
constexpr int A0 = 1, A1 = 2, A2 = 3, B0 = 5, B1 = 6, B2 = 7, LC = 11, M0 = 12, R0 = 30, R1 = 31,
              R2 = 32, X0 = 43;

struct ExecTest : ::testing::Test {
  emu_chip chip{};
  void SetUp() override {
    sim::sim_chip_install();
    ASSERT_EQ(emu_chip_init(&chip), 1);
  }
  void TearDown() override {
    if (chip.impl) emu_chip_free(&chip);
    chip_set_maker(nullptr);
  }
  void program(uint32_t at, std::initializer_list<uint32_t> words) {
    for (uint32_t w : words) emu_chip_mem_write(&chip, EMU_SP_P, at++, w);
  }
  // A free run until the chip stops by itself (or the budget is spent).
  void go() {
    chip.tesk[EMU_TESK_OSCR] &= ~EMU_TRACE_BIT;
    emu_cc_chip_go(&chip, 0, 0);
    emu_exec_run(&chip, 100000);
  }
  // Registers and stack slots through the chip interface, as they are.
  uint32_t reg(int index) { return board_test::chip_reg(&chip, index); }
  void set(int index, uint32_t value) { board_test::set_chip_reg(&chip, index, value); }
  uint32_t stack_hi(int slot) { return board_test::chip_ssh(&chip, slot); }
  uint32_t pc() { return reg(EMU_REG_PC); }
  uint32_t oscr() const { return chip.tesk[EMU_TESK_OSCR]; }
};

TEST_F(ExecTest, TraceCounterStopsAfterItsCountAndLatchesThePipeline) {
  emu_cc_chip_step(&chip, 3);
  EXPECT_EQ(chip.debug_mode, 1);
  EXPECT_EQ(chip.service_request, 1);
  EXPECT_EQ(pc(), 3u);
  EXPECT_EQ(oscr() & EMU_OSCR_STOP_BITS, EMU_OSCR_TRACE_DONE);
  EXPECT_EQ(chip.tesk[EMU_TESK_OTC], 0u);  // counted down to the end
  EXPECT_EQ(chip.tesk[EMU_TESK_OPABF0], 2u);
  EXPECT_EQ(chip.tesk[EMU_TESK_OPABDR], 3u);
  EXPECT_NE(chip.tesk[EMU_TESK_OPABFR], chip.tesk[EMU_TESK_OPABDR]);
  // The start pair after a pc write counts as the first traced instruction.
  emu_cc_chip_step(&chip, 1);
  chip.tesk[EMU_TESK_OTC] = 1;
  emu_cc_chip_go(&chip, JMP_ABS, 0x20);
  EXPECT_EQ(pc(), 0x21u);
  EXPECT_EQ(oscr() & EMU_OSCR_TRACE_DONE, EMU_OSCR_TRACE_DONE);
}

// A debug instruction inside a trace stops it before its count ran out:
// the counter shows what is left, the debug word not counted.
TEST_F(ExecTest, TraceCounterShowsTheCountLeftAtADebugStop) {
  program(0, {NOP, NOP, DEBUG, NOP});
  emu_cc_chip_step(&chip, 5);
  EXPECT_EQ(oscr() & EMU_OSCR_STOP_BITS, EMU_OSCR_DEBUG_STOP);
  EXPECT_EQ(chip.tesk[EMU_TESK_OPABF0], 2u);
  // loaded with 4, two instructions run: three of the five are still to run
  EXPECT_EQ(chip.tesk[EMU_TESK_OTC], 2u);
}

TEST_F(ExecTest, SubroutinesAndReturnsUseTheHardwareStack) {
  program(0, {JSR_ABS, 0x10, DEBUG});
  program(0x10, {jsr_short(0x20), RTS});
  program(0x20, {NOP, RTI});
  set(EMU_REG_SR, 0x0300);
  go();
  EXPECT_EQ(oscr() & EMU_OSCR_STOP_BITS, EMU_OSCR_DEBUG_STOP);
  EXPECT_EQ(chip.tesk[EMU_TESK_OPABF0], 2u);  // the debug instruction
  EXPECT_EQ(chip.tesk[EMU_TESK_OPABDR], 3u);  // the host goes on behind it
  EXPECT_EQ(reg(EMU_REG_SP), 0u);
  EXPECT_EQ(reg(EMU_REG_SR), 0x0300u);  // rti took back the pushed sr
  // Inside the inner call the stack holds both return addresses.
  emu_cc_chip_go(&chip, JMP_ABS, 0);
  chip.tesk[EMU_TESK_OSCR] |= EMU_TRACE_BIT;
  chip.tesk[EMU_TESK_OTC] = 2;
  emu_cc_chip_go(&chip, JMP_ABS, 0);
  EXPECT_EQ(pc(), 0x20u);
  EXPECT_EQ(reg(EMU_REG_SP), 2u);
  EXPECT_EQ(stack_hi(1), 2u);
  EXPECT_EQ(stack_hi(2), 0x11u);
}

TEST_F(ExecTest, ConditionalJumpsAndConditionalDebugFollowTheStatusRegister) {
  struct {
    uint32_t sr, cc;
    bool taken;
  } cases[] = {
      {0x04, 0xa, true},  {0x00, 0xa, false},  // eq: Z
      {0x00, 0x2, true},  {0x04, 0x2, false},  // ne
      {0x08, 0x9, true},  {0x0a, 0x9, false},  // lt: N xor V
      {0x01, 0x8, true},  {0x01, 0x0, false},  // cs, cc
      {0x00, 0xc, true},  {0x10, 0xc, false},  // nr: Z or not (U or E)
      {0x40, 0xe, true},  {0x00, 0xe, false},  // ls: L
  };
  for (auto& k : cases) {
    program(0, {jcc_short(k.cc, 0x30), DEBUG});
    program(0x30, {DEBUG});
    set(EMU_REG_SR, k.sr);
    emu_cc_chip_go(&chip, JMP_ABS, 0);
    emu_exec_run(&chip, 100);
    EXPECT_EQ(chip.tesk[EMU_TESK_OPABF0], k.taken ? 0x30u : 1u) << k.sr << " " << k.cc;
    program(0, {debugcc(k.cc), DEBUG});
    emu_cc_chip_go(&chip, JMP_ABS, 0);
    emu_exec_run(&chip, 100);
    EXPECT_EQ(chip.tesk[EMU_TESK_OPABF0], k.taken ? 0u : 1u) << k.sr << " " << k.cc;
  }
}

TEST_F(ExecTest, BitTestJumps) {
  emu_chip_mem_write(&chip, EMU_SP_X, 3, 0x000005);
  // jset #2,x:<3,$20 (taken), jclr #0,x:<3,$30 (not taken), debug
  program(0, {0x0a03a2, 0x20, DEBUG});
  program(0x20, {0x0a0380, 0x30, DEBUG});
  program(0x30, {DEBUG});
  go();
  EXPECT_EQ(chip.tesk[EMU_TESK_OPABF0], 0x22u);
  // jsset on a register: the call returns behind the two-word instruction.
  set(X0, 0x800000);
  program(0x40, {0x0bc437, 0x50, DEBUG});  // jsset #23,x0,$50
  program(0x50, {RTS});
  emu_cc_chip_go(&chip, JMP_ABS, 0x40);
  emu_exec_run(&chip, 100);
  EXPECT_EQ(chip.tesk[EMU_TESK_OPABF0], 0x42u);
}

TEST_F(ExecTest, MovesWithAddressRegisterUpdates) {
  program(0, {
                 0x300400,  // move #4,r0
                 0x310800,  // move #8,r1
                 0x240500,  // move #5,x0 (top byte)
                 0x44d800,  // move x:(r0)+,x0
                 0x4c5900,  // move x0,y:(r1)+
                 0x209200,  // move x0,r2
                 0x548500,  // move x:<5,a1
                 0x0503a0,  // move #3,m0 (modulo 4)
                 0x300700,  // move #7,r0
                 0x205800,  // (r0)+ with m0
                 DEBUG,
             });
  emu_chip_mem_write(&chip, EMU_SP_X, 4, 0x123456);
  emu_chip_mem_write(&chip, EMU_SP_X, 5, 0x000777);
  set(M0, 0xffff);
  set(EMU_REG_SR, 0);
  for (int i = 1; i < 8; i++) set(M0 + i, 0xffff);
  go();
  EXPECT_EQ(reg(X0), 0x123456u);
  EXPECT_EQ(emu_chip_mem_read(&chip, EMU_SP_Y, 8), 0x123456u);
  EXPECT_EQ(reg(R1), 9u);
  EXPECT_EQ(reg(R2), 0x3456u);  // 16-bit register
  EXPECT_EQ(reg(A1), 0x777u);
  EXPECT_EQ(reg(M0), 3u);
  EXPECT_EQ(reg(R0), 4u);  // 5 + 1 wraps in the buffer 4..7
}

TEST_F(ExecTest, RepAndDoLoops) {
  program(0, {
                 0x300000,  // move #0,r0
                 0x0603a0,  // rep #3
                 0x205800,  // (r0)+
                 0x060280, 5,  // do #2,$5
                 0x205800,  // (r0)+  (the loop body ends here, at $5)
                 DEBUG,
             });
  for (int i = 0; i < 8; i++) set(M0 + i, 0xffff);
  go();
  EXPECT_EQ(reg(R0), 5u);
  EXPECT_EQ(reg(EMU_REG_SP), 0u);
  EXPECT_EQ(reg(EMU_REG_SR) & 0x8000, 0u);
  EXPECT_EQ(reg(LC), 0u);
  EXPECT_EQ(chip.tesk[EMU_TESK_OPABF0], 6u);
}

// Data-ALU work runs like any other instruction: the chip goes on to the
// debug instruction behind it.
TEST_F(ExecTest, ArithmeticExecutes) {
  program(0, {NOP, 0x200010, DEBUG});  // add b,a
  for (int r : {A2, A0, B2, B0}) set(r, 0);
  set(A1, 0x100000);
  set(B1, 0x234567);
  go();
  EXPECT_EQ(oscr() & EMU_OSCR_STOP_BITS, EMU_OSCR_DEBUG_STOP);
  EXPECT_EQ(chip.tesk[EMU_TESK_OPABF0], 2u);
  EXPECT_EQ(reg(A1), 0x334567u);
  EXPECT_EQ(reg(B1), 0x234567u);
}

TEST_F(ExecTest, HardwareBreakpointComparators) {
  // Program fetch in $3..$4 on its second occurrence.
  program(0, {NOP, NOP, NOP, NOP, jmp_short(0)});
  chip.tesk[EMU_TESK_OSCR] = 0x01;
  chip.tesk[EMU_TESK_OMLLR] = 3;
  chip.tesk[EMU_TESK_OMULR] = 4;
  chip.tesk[EMU_TESK_OMBC] = 1;
  emu_cc_chip_go(&chip, JMP_ABS, 0);
  emu_exec_run(&chip, 100);
  EXPECT_EQ(oscr() & EMU_OSCR_STOP_BITS, EMU_OSCR_HW_BREAK);
  EXPECT_EQ(pc(), 4u);  // before the instruction executes
  // Resuming there does not stop at once.
  chip.tesk[EMU_TESK_OMBC] = 0;
  emu_cc_chip_go(&chip, 0, 0);
  emu_exec_run(&chip, 100);
  EXPECT_EQ(pc(), 3u);

  // A Y read: kind ya (select 3) with access r; writes pass.
  // move #6,r0; move y:(r0),x0; move x0,y:(r0); debug
  program(0, {0x300600, 0x4ce000, 0x4c6000, DEBUG});
  chip.tesk[EMU_TESK_OSCR] = 0x0e;
  chip.tesk[EMU_TESK_OMLLR] = 6;
  chip.tesk[EMU_TESK_OMULR] = 6;
  chip.tesk[EMU_TESK_OMBC] = 0;
  emu_cc_chip_go(&chip, JMP_ABS, 0);
  emu_exec_run(&chip, 100);
  EXPECT_EQ(oscr() & EMU_OSCR_STOP_BITS, EMU_OSCR_HW_BREAK);
  EXPECT_EQ(chip.tesk[EMU_TESK_OPABF0], 1u);  // after the reading instruction
  chip.tesk[EMU_TESK_OSCR] = 0x0d;  // write access only
  emu_cc_chip_go(&chip, JMP_ABS, 0);
  emu_exec_run(&chip, 100);
  EXPECT_EQ(chip.tesk[EMU_TESK_OPABF0], 2u);
  EXPECT_EQ(oscr() & EMU_OSCR_STOP_BITS, EMU_OSCR_HW_BREAK);
}

}  // namespace
