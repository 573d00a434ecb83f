// The instruction-set analysis descriptor of the simulated core family: the
// profiler learns the instruction mix only through it. It classifies words
// with the disassembler's class table and fills an analysis record
// (mnemonic, operands, parallel moves) instead of driving the pipeline.
//
// The decoder reads memory through a read function and takes sr and omr
// from its caller (the profiler's sample or the live registers), and the
// counting operations write into the counter array they are given, so the
// profiler and tests drive it alike.
#pragma once
#include <cstdint>

#include "base/config.h"
#include "sim/device/mem_ref.h"

namespace DSP_NS {

constexpr int ISA_CATEGORIES = 9;
constexpr int ISA_MNEMONICS = 102;
constexpr int ISA_KIND_CLASSES = 16;
// Counters written here: 13 + class (marks, only read), 2413/2613/2813 +
// class, 3021-3026, and 3027 + 16 x category + kind class.
constexpr int ISA_COUNTER_FIRST_KIND = 3027;
constexpr int ISA_COUNTERS_USED = ISA_COUNTER_FIRST_KIND + ISA_CATEGORIES * ISA_KIND_CLASSES;

// Mnemonic indexes this code names (the full list is isa_mnemonic_name's).
enum : int32_t {
  ISA_MN_NONE = -1,  // no instruction
  ISA_MN_MOVE = 0,   // plain moves and what the decoder leaves without a mnemonic
  ISA_MN_DO = 8,
  ISA_MN_JMP = 16,
  ISA_MN_JCLR = 17,
  ISA_MN_JSR = 20,
  ISA_MN_NOP = 25,
  ISA_MN_REP = 35,
  ISA_MN_STOP = 39,
  ISA_MN_TCC = 40,
  ISA_MN_WAIT = 41,
  ISA_MN_MOVEC = 99,
  ISA_MN_MOVEM = 100,
  ISA_MN_MOVEP = 101,
};

// Operand kinds: 1-6 and 8 the register-indirect modes (effective-address
// mode + 1), 9 absolute address, 10 immediate, 12 register.
enum : int32_t {
  ISA_K_NONE = 0,
  ISA_K_ABS = 9,
  ISA_K_IMM = 10,
  ISA_K_REG = 12,
};
// Spaces of an operand.
enum : int32_t { ISA_SP_NONE = 0, ISA_SP_X = 1, ISA_SP_Y = 2, ISA_SP_P = 3 };

// Record flags.
enum : uint32_t {
  ISA_F_STOP_WAIT = 0x2,
  ISA_F_TWO_WORDS = 0x4,
  ISA_F_NEGATED = 0x20,     // the product is negated
  ISA_F_ALU_FORMAT = 0x100, // data-ALU format (or no mnemonic of its own)
  ISA_F_ALU_OP = 0x200,     // a data-ALU operation
};

struct isa_operand {
  int32_t kind;
  int32_t reg;      // register number, or the address register of an indirect kind
  uint32_t value;   // address, immediate or bit number
  int32_t space;
  uint32_t more[3];  // the profiler's
};
static_assert(sizeof(isa_operand) == 7 * 4);

// One parallel move: its operands are source then destination. The decoder
// owns the nodes; a record's list is valid until the next decode.
struct isa_move_node {
  uint32_t first;
  isa_move_node* next;
  isa_operand* ops;
};

// The analysis record; the caller clears it before each decode.
struct isa_decoded {
  uint32_t address;
  uint32_t opcode;
  uint32_t second;        // the word after the opcode
  uint32_t flags;         // ISA_F_*
  int32_t mnemonic;
  isa_operand ops[4];
  isa_move_node* moves;
  int32_t condition;      // 0-15, 16 always
  uint32_t sr, omr;
  // The profiler's: cycles of the instruction, cycle count, stalls.
  uint32_t cycles, cycle_count, stalls;
  int32_t taken;          // the condition held (bit jumps: execution left the next word)
  // The profiler's: pc after it, repeat link, memory references.
  uint32_t next_pc;
  void* repeat;
  isa_mem_ref refs[20];
};

// Where and how the decoder reads the instruction.
typedef int (*isa_read_fn)(void* user, int space, uint32_t address, uint32_t* word);
struct isa_env {
  isa_read_fn read;
  void* user;
  int space;             // 0: program memory
  uint32_t model_bits;   // the device type's, for the legality of a word
  uint32_t sr, omr;      // the profiler's sample when valid, else the registers
  bool halves;           // the block holds 16-bit halves of 24-bit words
  uint32_t* rep_flag;    // the profiler's REP flag, set when a rep is decoded
};

struct isa_desc {
  int32_t category_count;
  int32_t mnemonic_count;
  const char* const* category_names;
  const char* const* category_members;
  int32_t (*count_class)(const isa_decoded* r);
  const char* (*mnemonic_name)(int32_t index);
  void (*mode_names)(const char** names);
  void (*count_operand_kinds)(const isa_decoded* r, uint32_t* counters);
  void (*count_parallel_moves)(const isa_decoded* r, uint32_t* counters);
  int (*is_conditional)(const isa_decoded* r);
  int (*is_call)(const isa_decoded* r);
  int (*call_allowed)(const isa_decoded* r);
  int (*is_return)(const isa_decoded* r);
  int (*loop_kind)(const isa_decoded* r);
  const char* (*listing_line)(const isa_decoded* r);
  void (*decode_at)(const isa_env* env, uint32_t address, uint32_t next_pc, isa_decoded* r);
};

// The descriptor every simulated device type points to.
extern const isa_desc isa_family;

int32_t isa_count_class(const isa_decoded* r);
const char* isa_mnemonic_name(int32_t index);
// names: ISA_CATEGORIES x ISA_KIND_CLASSES texts, cleared by the caller.
void isa_mode_names(const char** names);
// counters: at least ISA_COUNTERS_USED of them.
void isa_count_operand_kinds(const isa_decoded* r, uint32_t* counters);
void isa_count_parallel_moves(const isa_decoded* r, uint32_t* counters);
int isa_is_conditional(const isa_decoded* r);
int isa_is_call(const isa_decoded* r);
int isa_call_allowed(const isa_decoded* r);
int isa_is_return(const isa_decoded* r);
int isa_loop_kind(const isa_decoded* r);
// Eight blanks, the disassembly by the current device's disassembler (the
// base core's without a device), "\r\n"; one buffer, overwritten by the
// next call.
const char* isa_listing_line(const isa_decoded* r);
// Fills the record for the instruction at the address. A null env (no
// profiler) writes nothing.
void isa_decode_at(const isa_env* env, uint32_t address, uint32_t next_pc, isa_decoded* r);
// Condition 0-15 on sr, 16 always.
int isa_condition_true(uint32_t sr, int32_t condition);

}  // namespace DSP_NS
