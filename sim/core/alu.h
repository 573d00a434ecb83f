// The data ALU of the simulated core: the operations of the data-ALU field on
// the 56-bit accumulators a and b and the 24-bit inputs x0, x1, y0, y1, with
// the condition bits of sr. The pipeline decodes the field into the operand
// descriptor (CS_ALU_* words), calls sim_alu_execute once to fetch the
// operands (phase 1) and once more, a clock later, to compute and write back
// (phase 2).
#pragma once
#include <array>
#include <cstdint>

#include "sim/device/core_state.h"

namespace DSP_NS {

// Operation indexes of the descriptor and of the handler table.
enum : uint32_t {
  SIM_ALU_NONE = 0,
  SIM_ALU_ABS = 1,
  SIM_ALU_ADC = 2,
  SIM_ALU_ADD = 3,
  SIM_ALU_ADDL = 4,
  SIM_ALU_ADDR = 5,
  SIM_ALU_AND = 6,
  SIM_ALU_ASL = 7,
  SIM_ALU_ASR = 8,
  SIM_ALU_CLR = 9,
  SIM_ALU_CMP = 10,
  SIM_ALU_CMPM = 11,
  SIM_ALU_DIV = 12,
  SIM_ALU_EOR = 13,
  SIM_ALU_LSL = 14,
  SIM_ALU_LSR = 15,
  SIM_ALU_MAC = 16,
  SIM_ALU_MACR = 17,
  SIM_ALU_MOVE = 18,
  SIM_ALU_MPY = 19,
  SIM_ALU_MPYR = 20,
  SIM_ALU_NEG = 21,
  SIM_ALU_NORM = 22,
  SIM_ALU_NOT = 23,
  SIM_ALU_OR = 24,
  SIM_ALU_RND = 25,
  SIM_ALU_ROL = 26,
  SIM_ALU_ROR = 27,
  SIM_ALU_SBC = 28,
  SIM_ALU_SUB = 29,
  SIM_ALU_SUBL = 30,
  SIM_ALU_SUBR = 31,
  SIM_ALU_TFR = 32,
  SIM_ALU_TST = 33,
  SIM_ALU_INC = 34,
  SIM_ALU_DEC = 35,
  SIM_ALU_MPYI = 36,
  SIM_ALU_MPYRI = 37,
  SIM_ALU_MACI = 38,
  SIM_ALU_MACRI = 39,
  SIM_ALU_OPS = 40,
};

// Builds the operand descriptor of an instruction word into desc (the six
// words from CS_ALU_OP: operation, phase, first and second source,
// destination, product sign) with the phase 1. v1: the 81000/81011 core,
// which has no inc and dec.
constexpr int SIM_ALU_DESC_WORDS = 6;
void sim_alu_decode_parallel(uint32_t word, uint32_t* desc, bool v1);

// Runs the operation of the descriptor: phase 1 fetches the operands (and
// marks their registers read), phase 2 computes, writes the destination and
// the condition bits of sr.
void sim_alu_execute(core_ctx& c);
// Both phases of the descriptor's operation in one call: what two calls of
// sim_alu_execute with nothing between them do.
void sim_alu_execute_joined(core_ctx& c);
// The same in a batch that gathers the marks, where every row the operation
// reads or writes is plain and without a stream (norm excepted): the marks
// or-ed in as the fast marks do.
void sim_alu_execute_joined_gathered(core_ctx& c);
// The same by operation (a SIM_ALU_* code, neither none nor norm), for a
// caller that knows it when its record is made: both phases of the
// descriptor's words already in place (its phase 1), without the dispatch.
typedef void (*sim_alu_joined_fn)(core_ctx& c);
extern const std::array<sim_alu_joined_fn, SIM_ALU_OPS> sim_alu_joined_gathered_ops;
// The same for a multiply of two of x0-y1 into a or b (mpy, mpyr, mac,
// macr) that takes no marks: the caller found its rows, sr among them,
// without streams and sees to their marks itself.
void sim_alu_execute_gathered(core_ctx& c);
// Such a multiply in one step, its descriptor desc (sim_alu_decode_parallel)
// fetched and computed at once: every work word and sr as the descriptor's
// copy and the two calls of sim_alu_execute_gathered leave them. For a
// caller whose moves between the two phases change no register the
// operation reads.
void sim_alu_mul_gathered(core_ctx& c, const uint32_t* desc);

// One normalization step of NORM Rn,D: the register number and D come from
// the ALU field word of the pipeline (CS_PIPE_ALU_WORD: bits 8-10 and 3), Rn
// is counted in its half's address work word. Writes D, Rn and sr.
void sim_alu_norm(core_ctx& c);

// An accumulator read onto a bus through the scaler and the limiter.
// acc: low, middle, extension words. pair: both words (a10, b10) are read.
// set_s: the move may set the scaling bit S (a or b to the X or Y bus on
// every core but 81000/81011). Result: the high word (the only one of a
// single read), the low word of a pair, and sr with L (limited) and S.
struct acc_bus_value {
  uint32_t hi, lo, sr;
};
acc_bus_value core_acc_readout(const uint32_t* acc, uint32_t sr, bool pair, bool set_s);

}  // namespace DSP_NS
