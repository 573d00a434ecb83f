// Decode attributes of the core model: what the pipeline takes from tables
// besides the instruction's fields. The pipeline works out an instruction's
// effect when it enters decode, by the class's handler (sim/core/pipeline.cpp),
// and then runs out its cycles; the tables give those cycles and what the
// class does as a whole:
// - the move records: the chain of move kinds from kind 0 gives the number of
//   instruction cycles and which of them fetch a program word;
// - the class attribute flags: STOP, WAIT, RESET, the software interrupt and
//   the illegal-instruction interrupt, none of which acts while the words of
//   an interrupt vector execute (attribute word B).
//
// The class of an opcode is the disassembler's class lookup for the device's
// core (sim_class_of); everything here depends only on the opcode, the model
// bits and the kinds, so the pipeline memoises it per opcode (sim_dec_memo).
#pragma once
#include <cstdint>

#include "base/config.h"
#include "base/dsp_value.h"
#include "isa/isa_classes.h"
#include "sim/device/core_state.h"

namespace DSP_NS {

constexpr int SIM_DEC_CLASSES = IC_COUNT;
constexpr int SIM_DEC_MOVE_RECORDS = 46;

// ---- class attribute flags ---------------------------------------------------
// One word per class (A), and a second one (B) used while the words of an
// interrupt vector execute. The pipeline acts on STOP, WAIT, RESET, SWI and
// ILLEGAL; the other flags are kept as the table gives them.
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

// ---- classes and their selectors -----------------------------------------------
// A selector answers the move record of kind 0 for an opcode: t is the
// opcode's effective-address mode (bits 11-13), s the vector-fetch flag.
typedef uint32_t (*sim_dec_move_sel)(uint32_t op, uint32_t model, uint32_t t, uint32_t s);

struct sim_dec_class {
  sim_dec_move_sel move;
  uint16_t attr_a;  // class attribute flags
  uint16_t attr_b;  // the same while the vector-fetch flag is set
};
extern const sim_dec_class sim_dec_classes[SIM_DEC_CLASSES];

// Move records of the kinds that do not depend on the opcode (kinds 2-15;
// 0 and 1 are answered by the lookup).
extern const uint8_t sim_dec_move_of_kind[16];

// ---- the lookups --------------------------------------------------------------------
// op is the lookup's own copy of the opcode (bit 13 may have been cleared),
// model the device type's model bits, kind the cycle's move kind and s the
// vector-fetch flag. Each finds the class of op first; the pipeline reads the
// same answers from a memo entry (below).
uint32_t sim_dec_move_index(uint32_t op, uint32_t model, uint32_t kind, uint32_t s);
const sim_move_record& sim_dec_move_record(uint32_t op, uint32_t model, uint32_t kind, uint32_t s);
// The class attribute flags: word A, or B (s).
uint32_t sim_dec_class_pair(uint32_t op, uint32_t model, uint32_t s);

// ---- memo per opcode and core ----------------------------------------------------
// Everything the decode stage asks of one opcode on one core, worked out
// once. The copy of the move lookup differs from the opcode at most by a
// cleared bit 13: index [0] is the opcode as decoded, [1] the copy with bit
// 13 cleared. Clearing bit 13 never changes the class of an opcode that
// reaches a clearing record (the tests walk this), so the class is kept once.
struct sim_dec_entry {
  uint32_t key;         // opcode, core and a valid mark; see sim_dec_lookup
  uint8_t cls;          // class of the opcode on this core
  uint8_t legal;        // sim_dec_check_legal's answer
  uint8_t move_k1;      // move record of move kind 1
  uint8_t words;        // 1, or 2 with an extension word
  uint8_t cycles;       // instruction cycles (the move-kind chain from kind 0)
  uint8_t fetches;      // bit i: cycle i fetches a program word
  uint16_t pad;
  uint16_t attr[2];     // class attribute flags: [0] A, [1] B (vector fetch)
  uint8_t move[2][2];   // move record of kind 0 with s 0 and s 1
};

// Two ways per set, by opcode: the entries of a loop body stay put, and a
// program of a few thousand hot words does not evict its own (a new entry
// goes to the first way, the one there moves to the second). The answers
// depend only on the opcode and the core, so one memo may serve every
// device; an entry reference is good until the next lookup in the same memo.
constexpr uint32_t SIM_DEC_MEMO_BITS = 11;
constexpr uint32_t SIM_DEC_MEMO_SETS = 1u << SIM_DEC_MEMO_BITS;
constexpr uint32_t SIM_DEC_MEMO_WAYS = 2;
struct sim_dec_memo {
  sim_dec_entry e[SIM_DEC_MEMO_SETS][SIM_DEC_MEMO_WAYS] = {};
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
  op &= WORD24_MASK;
  const uint32_t key = sim_dec_key(op, model);
  sim_dec_entry* set = m.e[(op * 0x9E3779B1u) >> (32 - SIM_DEC_MEMO_BITS)];
  if (__builtin_expect(set[0].key == key, 1)) return set[0];
  if (set[1].key == key) return set[1];
  set[1] = set[0];
  sim_dec_fill(set[0], op, model);
  return set[0];
}

// The move record of a kind from an entry; b13 says whether the lookup's
// copy has bit 13 cleared.
inline uint32_t sim_dec_entry_move(const sim_dec_entry& e, uint32_t b13, uint32_t kind, uint32_t s) {
  if (kind == 0) return e.move[b13][s & 1];
  if (kind == 1) return e.move_k1;
  return sim_dec_move_of_kind[kind & 15];
}

}  // namespace DSP_NS
