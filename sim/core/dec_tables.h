// Decode attributes of the core model. The pipeline carries no code per
// instruction: in every instruction cycle it looks up, for the class of the
// instruction in decode and the cycle's kinds, a control record (buses and
// register transfers), a move record (program control), a class value (the
// address unit's routing) and the class attribute flags, and lets their
// fields drive the cycle. Together the tables are the timing and bus usage of
// the simulated core.
//
// The class of an opcode is the disassembler's class lookup for the device's
// core (sim_class_of); everything here depends only on the opcode, the model
// bits and the kinds, so the pipeline memoises it per opcode (sim_dec_memo).
#pragma once
#include <cstdint>

#include "core/config.h"
#include "sim/core/core_state.h"

namespace DSP_NS {

constexpr int SIM_DEC_CLASSES = 110;
constexpr int SIM_DEC_CTL_RECORDS = 86;
constexpr int SIM_DEC_MOVE_RECORDS = 46;

// ---- class attribute flags ---------------------------------------------------
// One word per class (A), and a second one (B) used while the words of an
// interrupt vector execute.
enum : uint32_t {
  DEC_A_STOP = 0x0001,
  DEC_A_WAIT = 0x0002,
  DEC_A_JUMP_EA = 0x0004,      // jmp, jsr, jcc, jscc with an effective address
  DEC_A_TCC_ADDR = 0x0008,     // tcc that also moves an address register
  DEC_A_RESET = 0x0010,        // RESET instruction
  DEC_A_ORI = 0x0020,          // OR the immediate with the register
  DEC_A_ANDI = 0x0040,         // AND the immediate with the register
  DEC_A_SWI = 0x0080,          // software interrupt request
  DEC_A_ENDDO = 0x0100,
  DEC_A_COND = 0x0200,         // conditional transfer (tcc): test the condition
  DEC_A_TEST_ONLY = 0x0400,    // btst of a memory operand: nothing is written back
  DEC_A_NORM = 0x0800,
  DEC_A_SHORT_IO_LOW = 0x1000,   // short address (op AND $3F) OR $FFC0
  DEC_A_SHORT_12 = 0x2000,       // short address op AND $FFF
  DEC_A_SHORT_IO_HIGH = 0x4000,  // short address ((op >> 8) AND $3F) OR $FFC0
  DEC_A_ILLEGAL = 0x8000,        // with DEC_A_SWI: the illegal-instruction interrupt
};

// The short address of an opcode by the format bits of its attribute word;
// without one of them it is (op >> 8) AND $3F. Decode puts it into both
// absolute-address latches.
inline uint32_t sim_dec_short_address(uint32_t op, uint32_t attr) {
  if (attr & DEC_A_SHORT_IO_LOW) return (op & 0x3F) | 0xFFC0;
  if (attr & DEC_A_SHORT_12) return op & 0xFFF;
  if (attr & DEC_A_SHORT_IO_HIGH) return ((op >> 8) & 0x3F) | 0xFFC0;
  return (op >> 8) & 0x3F;
}

// ---- control records -------------------------------------------------------
// Bus selectors: the X-bus fields hold a register code in bits 0-5 when bit 7
// is clear, else bits 0-6 say how the code is taken from the opcode (see
// sim_dec_x_src and sim_dec_x_dst); the Y-bus fields hold a register code in
// bits 0-3 when bit 4 is clear (0: none), else bits 0-2 say how.
struct sim_ctl_record {
  uint8_t x_src;      // X-bus source selector
  uint8_t x_dst;      // X-bus destination selector
  uint8_t y_src;      // Y-bus source selector
  uint8_t y_dst;      // Y-bus destination selector
  uint8_t bus;        // DEC_BUS_*: the memory accesses of the cycle
  uint8_t imm;        // DEC_IMM_*: an immediate and its format
  uint8_t next_kind;  // control kind (0-3) of the next cycle
  uint8_t clear_b13;  // nonzero: clear bit 13 of the control copy for the next cycle
};
enum : uint32_t {
  DEC_BUS_P_WRITE = 0x01,
  DEC_BUS_P_READ = 0x02,
  DEC_BUS_Y_WRITE = 0x04,
  DEC_BUS_Y_READ = 0x08,
  DEC_BUS_X_WRITE = 0x10,
  DEC_BUS_X_READ = 0x20,
};
enum : uint32_t {
  DEC_IMM_PRESENT = 0x01,
  DEC_IMM_BYTE_PLACED = 0x02,  // ori, andi: bits 8-15 placed by the register
  DEC_IMM_12 = 0x04,           // opcode bits 8-15 and 0-3 (rep, do counts)
  DEC_IMM_EXT = 0x08,          // the extension word
  DEC_IMM_HIGH_BYTE = 0x10,    // opcode bits 8-15 as bits 16-23
  DEC_IMM_LOW_BYTE = 0x20,     // opcode bits 8-15 as the low byte
};
extern const sim_ctl_record sim_dec_ctl_records[SIM_DEC_CTL_RECORDS];

// Register codes the selectors of a record give for an opcode: the six-bit
// register codes of the instruction set, 0 for none.
uint32_t sim_dec_x_src(uint32_t sel, uint32_t op);
uint32_t sim_dec_x_dst(uint32_t sel, uint32_t x_src_sel, uint32_t op);
uint32_t sim_dec_y_src(uint32_t sel, uint32_t op);
uint32_t sim_dec_y_dst(uint32_t sel, uint32_t op);
// The immediate of a record's immediate field; ext is the extension word.
uint32_t sim_dec_immediate(uint32_t imm, uint32_t op, uint32_t ext);

// ---- move records ----------------------------------------------------------
struct sim_move_record {
  uint16_t w1;  // DEC_MV1_*: move and program-control flags
  uint16_t w2;  // DEC_MV2_*: fetch and program-counter flags
  uint8_t w3;   // DEC_MV3_*: next move kind, bit-13 clear
};
enum : uint32_t {
  DEC_MV1_DO = 0x0001,          // push and set up the loop
  DEC_MV1_ALU = 0x0008,         // a data-ALU operation in this cycle
  DEC_MV1_TAKEN = 0x0020,       // condition taken (the run time sets it too)
  DEC_MV1_LOOP_TEST = 0x0040,   // loop-end test
  DEC_MV1_ALWAYS = 0x0080,      // the condition is always true
  DEC_MV1_CC_HIGH = 0x0100,     // condition field in opcode bits 12-15 (else 0-3)
  DEC_MV1_EVAL_CC = 0x0200,     // evaluate the condition in this cycle
  DEC_MV1_BIT_TEST = 0x0400,    // the condition is a bit test (jset, jclr)
  DEC_MV1_BIT_OP = 0x0800,      // a bit operation on the data read
  DEC_MV1_VECTOR = 0x1000,      // interrupt-vector fetch control
  DEC_MV1_NO_INT = 0x2000,      // the instruction cannot be interrupted in this cycle
  DEC_MV1_LOOP_STATE = 0x4000,  // loop-state control
};
enum : uint32_t {
  DEC_MV2_FETCH = 0x0008,        // program fetch in this cycle
  DEC_MV2_ALT_NEXT = 0x0020,     // take the alternate next-address latch
  DEC_MV2_REP = 0x0040,          // start of REP
  DEC_MV2_JUMP = 0x0080,         // jump to the computed address
  DEC_MV2_RETURN = 0x0100,       // form the return address pc+1 when the condition holds
  DEC_MV2_WRITE_PC = 0x0200,
  DEC_MV2_COPY_P = 0x0400,       // copy the P address
  // sp decrement now, stack read in the second clock. RTS and RTI read the
  // top entry, so the read takes the entry at the pointer before this decrement.
  DEC_MV2_POP = 0x2000,
  DEC_MV2_PUSH_LOOP = 0x4000,    // push la and lc
};
enum : uint32_t {
  DEC_MV3_KIND = 0x0F,       // next move kind
  DEC_MV3_CLEAR_B13 = 0x10,  // clear bit 13 of the move copy for the next cycle
};
extern const sim_move_record sim_dec_move_records[SIM_DEC_MOVE_RECORDS];

// ---- class values ----------------------------------------------------------
enum : uint32_t {
  DEC_CV_CLEAR_B13 = 0x0001,     // clear bit 13 of the value copy for the next cycle
  DEC_CV_KIND = 0x0006,          // value kind of the next cycle (bits 1-2)
  DEC_CV_WRITE_BACK = 0x0008,    // write back the updated address registers
  DEC_CV_LO_FROM_P = 0x0010,     // lower absolute-address latch from the P data word
  DEC_CV_HI_FROM_P = 0x0020,     // upper one
  DEC_CV_LO_FROM_OUT = 0x0040,   // lower absolute-address latch from the lower output latch
  DEC_CV_HI_FROM_OUT = 0x0080,   // upper from upper
  DEC_CV_LO_TO_P = 0x0100,       // route the lower address register value to the P address
  DEC_CV_LO_TO_Y = 0x0200,
  DEC_CV_LO_TO_X = 0x0400,
  DEC_CV_HI_TO_P = 0x0800,       // route the upper one
  DEC_CV_HI_TO_Y = 0x1000,
  DEC_CV_HI_TO_X = 0x2000,
};
inline uint32_t sim_dec_value_kind(uint32_t value) { return (value & DEC_CV_KIND) >> 1; }

// ---- classes and their selectors -----------------------------------------------
// A selector answers a record index (control, move) or a class value for an
// opcode. k is the cycle's kind, s the vector-fetch flag, t the opcode's
// effective-address mode (bits 11-13).
typedef uint32_t (*sim_dec_ctl_sel)(uint32_t op, uint32_t model, uint32_t s, uint32_t k);
typedef uint32_t (*sim_dec_move_sel)(uint32_t op, uint32_t model, uint32_t t, uint32_t s);
typedef uint32_t (*sim_dec_value_sel)(uint32_t op, uint32_t model, uint32_t s, uint32_t k);

struct sim_dec_class {
  sim_dec_ctl_sel ctl;
  sim_dec_move_sel move;
  sim_dec_value_sel value;
  uint16_t attr_a;  // class attribute flags
  uint16_t attr_b;  // the same while the vector-fetch flag is set
};
extern const sim_dec_class sim_dec_classes[SIM_DEC_CLASSES];

// Move records of the kinds that do not depend on the opcode (kinds 2-15;
// 0 and 1 are answered by the lookup).
extern const uint8_t sim_dec_move_of_kind[16];

// ---- the four lookups ------------------------------------------------------------
// op is the lookup's own copy of the opcode (bit 13 may have been cleared),
// model the device type's model bits, kind the cycle's kind of that lookup and
// s the vector-fetch flag. Each finds the class of op first; the pipeline
// reads the same answers from a memo entry (below).
uint32_t sim_dec_ctl_index(uint32_t op, uint32_t model, uint32_t kind, uint32_t s);
uint32_t sim_dec_move_index(uint32_t op, uint32_t model, uint32_t kind, uint32_t s);
const sim_ctl_record& sim_dec_ctl_record(uint32_t op, uint32_t model, uint32_t kind, uint32_t s);
const sim_move_record& sim_dec_move_record(uint32_t op, uint32_t model, uint32_t kind, uint32_t s);
uint32_t sim_dec_class_value(uint32_t op, uint32_t model, uint32_t kind, uint32_t s);
uint32_t sim_dec_class_pair(uint32_t op, uint32_t model, uint32_t s);

// ---- memo per opcode and core ----------------------------------------------------
// Everything the decode stage and the cycles ask of one opcode on one core,
// worked out once. The copies of the three lookups differ from the opcode at
// most by a cleared bit 13: index [0] is the opcode as decoded, [1] the copy
// with bit 13 cleared. Clearing bit 13 never changes the class of an opcode
// that reaches a clearing record (the tests walk this), so the class is kept
// once.
struct sim_dec_entry {
  uint32_t key;         // opcode, core and a valid mark; see sim_dec_lookup
  uint8_t cls;          // class of the opcode on this core
  uint8_t legal;        // sim_dec_check_legal's answer
  uint8_t move_k1;      // move record of move kind 1
  uint8_t words;        // 1, or 2 with an extension word
  uint8_t cycles;       // instruction cycles (the move-kind chain from kind 0)
  uint8_t fetches;      // bit i: cycle i fetches a program word
  uint16_t pad;
  uint16_t attr[2];        // class attribute flags: [0] A, [1] B (vector fetch)
  uint16_t short_addr[2];  // short address by the format of A and of B
  uint8_t ctl[2][4];    // control record: kind 0 with s 0, kind 0 with s 1, kind 1, kind 2
  uint8_t move[2][2];   // move record of kind 0 with s 0 and s 1
  uint16_t value[2][3]; // class value: kind 0 with s 0, kind 0 with s 1, kind 1
};

// Direct-mapped by opcode: the entries of a loop body stay put. The answers
// depend only on the opcode and the core, so one memo may serve every device;
// an entry reference is good until the next lookup in the same memo.
constexpr uint32_t SIM_DEC_MEMO_BITS = 10;
constexpr uint32_t SIM_DEC_MEMO_SIZE = 1u << SIM_DEC_MEMO_BITS;
struct sim_dec_memo {
  sim_dec_entry e[SIM_DEC_MEMO_SIZE] = {};
};

// Words of an instruction of the class: 2 with an extension word.
uint32_t sim_dec_words(uint32_t op, uint32_t cls);

// Fills a memo entry for an opcode on the core of these model bits.
void sim_dec_fill(sim_dec_entry& e, uint32_t op, uint32_t model);

// The answers depend on the model only through its core: the key is the
// opcode, the core and a mark that no zeroed entry has.
inline uint32_t sim_dec_key(uint32_t op, uint32_t model) {
  return op | (core_model_is_v1(model) ? 0 : 0x1000000u) | 0x80000000u;
}

inline const sim_dec_entry& sim_dec_lookup(sim_dec_memo& m, uint32_t op, uint32_t model) {
  op &= 0xFFFFFF;
  const uint32_t key = sim_dec_key(op, model);
  sim_dec_entry& e = m.e[(op * 0x9E3779B1u) >> (32 - SIM_DEC_MEMO_BITS)];
  if (e.key != key) sim_dec_fill(e, op, model);
  return e;
}

// The per-cycle answers from an entry; b13 says whether that lookup's copy
// has bit 13 cleared.
inline uint32_t sim_dec_entry_ctl(const sim_dec_entry& e, uint32_t b13, uint32_t kind, uint32_t s) {
  if (kind == 0) return e.ctl[b13][s & 1];
  if (kind <= 2) return e.ctl[b13][kind + 1];
  return kind == 3 ? 4 : 0;
}
inline uint32_t sim_dec_entry_move(const sim_dec_entry& e, uint32_t b13, uint32_t kind, uint32_t s) {
  if (kind == 0) return e.move[b13][s & 1];
  if (kind == 1) return e.move_k1;
  return sim_dec_move_of_kind[kind & 15];
}
inline uint32_t sim_dec_entry_value(const sim_dec_entry& e, uint32_t b13, uint32_t kind, uint32_t s) {
  if (kind == 0) return e.value[b13][s & 1];
  if (kind == 1) return e.value[b13][2];
  return kind == 3 ? 6 : 0;
}

}  // namespace DSP_NS
