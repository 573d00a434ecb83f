// A functional reference of the DSP81000 instruction set: what each
// instruction does to the registers, the stack and memory, with no timing,
// decoded from the instruction words by their forms and executed one
// instruction at a time. Written apart from the engine: the data-ALU
// arithmetic comes from ref_alu.h, the address arithmetic from ref_agu.h,
// and every move follows the architectural order (all sources are read,
// then the data-ALU operation runs on the old registers, then the
// destinations are written, then the address registers are updated).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/ref_agu.h"
#include "sim/ref_alu.h"

namespace ref {

enum : int { MX = 0, MY = 1, MP = 2 };

// What differs between the cores the reference models.
struct isa_cfg {
  bool base_core;     // 81000, 81011: no extended-core forms, no multiple wrap, no S from moves
  uint32_t sr_mask, omr_mask;
};
constexpr isa_cfg CFG_81022 = {false, 0xEFFF, 0x5F};
constexpr isa_cfg CFG_81011 = {true, 0xAF7F, 0xC7};

struct mem_access {
  uint8_t space;
  bool write;
  uint16_t addr;
  uint32_t old;                     // a write: the word it replaced
};

// Every core register a program can read and the stack.
struct isa_regs {
  state alu;                        // a, b, x0-y1, sr
  uint32_t r[8] = {}, n[8] = {}, m[8] = {};
  uint32_t omr = 0, la = 0, lc = 0, sp = 0, pc = 0;
  uint32_t ssh[16] = {}, ssl[16] = {};
  bool rep_active = false;          // the instruction at pc repeats
  uint32_t rep_saved_lc = 0;
};

// The registers and the three memories, with what the last step did.
struct isa_state : isa_regs {
  std::vector<uint32_t> mem[3];     // X, Y, P: 64K words each
  std::vector<mem_access> log;      // the memory accesses of the last step
  bool jumped = false;              // the last step changed the flow
  // Address registers (bit i: ri, ni, mi) the last step used for an
  // address, and those it wrote other than by an address update.
  uint32_t agu_used = 0, addr_written = 0;
  // An address was computed outside the arithmetic the reference trusts.
  bool agu_outside = false;
  isa_state() {
    for (auto& v : mem) v.assign(0x10000, 0);
  }
};

enum step_result : int { STEP_OK = 0, STEP_ILLEGAL = 1, STEP_UNMODELLED = 2 };

// Executes the instruction at pc (one iteration of it while a REP runs).
int isa_step(isa_state& s, const isa_cfg& c);

// The words of an accumulator.
inline uint32_t acc0(i128 v) { return uint32_t(bits56(v) & 0xFFFFFF); }
inline uint32_t acc1(i128 v) { return uint32_t(bits56(v) >> 24 & 0xFFFFFF); }
inline uint32_t acc2(i128 v) { return uint32_t(bits56(v) >> 48 & 0xFF); }

// The address arithmetic the reference trusts: outside it (a modulo
// buffer stepped by as much as its length, or a register outside its
// buffer) the generator makes no program.
bool agu_in_domain(uint32_t r, uint32_t n, uint32_t m, uint32_t mode, bool base_core);

// The register values as text, for failure messages.
std::string isa_state_text(const isa_state& s);

}  // namespace ref
