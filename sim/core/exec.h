// What the core's pipeline shares with its fast paths: the execution
// context of one instruction, the register and memory transfers and the
// address unit's inline forms that the class handlers (pipeline.cpp), the
// pre-decoded instruction records with their gathered moves (records.cpp)
// and the lean loop (lean.cpp) all run on, the records themselves, and the
// pieces of the decode stage and of an instruction's end that the lean loop
// makes the way the clock makes them. Inside sim/core only.
#pragma once
#include <cstring>
#include <type_traits>

#include "base/dsp_value.h"
#include "isa/isa_classes.h"
#include "sim/core/agu.h"
#include "sim/core/alu.h"
#include "sim/core/cond.h"
#include "sim/core/core_regs.h"
#include "sim/core/dec_tables.h"
#include "sim/core/flow.h"
#include "sim/core/memory.h"

namespace DSP_NS {
namespace alu_arith {
struct mul_owed;
}
namespace core_exec {

constexpr uint32_t SR_LF = 0x8000;
constexpr uint32_t SR_T = 0x2000;
constexpr uint32_t EXT_P = 1, EXT_X = 2, EXT_Y = 4;
// The external Y access lies in the I/O range $FFC0-$FFFF, which has wait
// states of its own in bcr.
constexpr uint32_t EXT_Y_IO = 8;
constexpr uint32_t Y_IO_FIRST = 0xFFC0;

// One memo serves every device: its answers depend on the opcode and core.
extern sim_dec_memo dec_memo;

// ---- register transfers by six-bit register code ------------------------------

// The row of a plain register code, -1 for the special ones.
constexpr int8_t code_row[64] = {
    -1, -1, -1, -1, CS_X0, CS_X1, CS_Y0, CS_Y1,
    CS_A0, CS_B0, -1, -1, CS_A1, CS_B1, -1, -1,
    CS_R0, CS_R0 + 1, CS_R0 + 2, CS_R0 + 3, CS_R0 + 4, CS_R0 + 5, CS_R0 + 6, CS_R0 + 7,
    CS_N0, CS_N0 + 1, CS_N0 + 2, CS_N0 + 3, CS_N0 + 4, CS_N0 + 5, CS_N0 + 6, CS_N0 + 7,
    CS_M0, CS_M0 + 1, CS_M0 + 2, CS_M0 + 3, CS_M0 + 4, CS_M0 + 5, CS_M0 + 6, CS_M0 + 7,
    -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1,
    -1, CS_SR, CS_OMR, CS_SP, -1, -1, CS_LA, CS_LC,
};

inline uint32_t sext8_24(uint32_t v) { return (v & 0x80) ? (v | 0xFFFF00) : (v & 0xFF); }

// An accumulator read onto a bus: scaled and limited; the L and S bits go to sr.
inline uint32_t acc_read(sim_device& d, int acc, bool set_s) {
  uint32_t* w = d.core;
  core_mark_read(d, acc == CS_A0 ? CS_A : CS_B);
  acc_bus_value r = core_acc_readout(w + acc, w[CS_SR], false, set_s && !d.cc.v1);
  if (r.sr != w[CS_SR]) {
    w[CS_SR] = r.sr;
    core_mark_changed(d, CS_SR);
  }
  return r.hi & WORD24_MASK;
}

// The same onto the X or Y bus where its read mark is gathered by the caller.
// Without scaling, an accumulator whose extension repeats its sign is read
// as its middle word, the limiter and the scaler leaving it as it is (S
// from its bits 22 and 21): in line.
[[gnu::always_inline]] inline uint32_t acc_read_gathered(sim_device& d, int acc) {
  uint32_t* w = d.core;
  const uint32_t sr = w[CS_SR], mid = w[acc + 1] & WORD24_MASK;
  if (__builtin_expect(!(sr & 0xC00) && (w[acc + 2] & 0xFF) == ((mid & 0x800000) ? 0xFFu : 0u), 1)) {
    if (!d.cc.v1 && !(sr & SR_S) && (((mid >> 22) ^ (mid >> 21)) & 1)) {
      w[CS_SR] = sr | SR_S;
      core_mark_changed(d, CS_SR);
    }
    return mid;
  }
  acc_bus_value r = core_acc_readout(w + acc, w[CS_SR], false, !d.cc.v1);
  if (r.sr != w[CS_SR]) {
    w[CS_SR] = r.sr;
    core_mark_changed(d, CS_SR);
  }
  return r.hi & WORD24_MASK;
}

inline void acc_write(sim_device& d, int acc, uint32_t mid, uint32_t low) {
  uint32_t* w = d.core;
  w[acc] = low & WORD24_MASK;
  w[acc + 1] = mid & WORD24_MASK;
  w[acc + 2] = (mid & 0x800000) ? 0xFF : 0;
  core_mark_changed(d, acc == CS_A0 ? CS_A : CS_B);
}

// ---- memory ------------------------------------------------------------------------

// An XY move between x0-y1 and memory, as its record keeps it: the address
// registers with their mode bits, the rows and directions (to_reg: memory
// into the register).
// Its marks, from the device's table of what each mark reaches: the rows it
// reads and changes, those whose input or output stream sends it the
// general way. A multiply of two of x0-y1 into a or b beside it (mul_acc,
// its composite row; NO_MUL: another operation or none) has its own.
// A single X or Y move (classes MEM_* of x0-y1, a and b, and the address
// update) keeps its operand in the same form: its register in xreg, the
// effective-address mode in xmm (or MV_ABSOLUTE, MV_EXT_ADDRESS,
// MV_IMMEDIATE), the row in xrow (or the accumulator in acc), the
// direction in x_to_reg; general: the class's own handler.
struct exec_ctx;
typedef void (*ex_handler)(exec_ctx&);
// Up to k passes of a REP's instruction in a row, from the pass the
// context stands at (last: the k-th is the REP's last): how many ran (the
// last one's multiply owes its work words to the lean loop, as each did).
typedef int (*ex_passes)(exec_ctx&, int k, bool last);
struct xy_form {
  uint8_t xreg, yreg, xmm, ymm, xrow, yrow, x_to_reg, y_to_reg;
  uint8_t mul_acc;
  uint8_t space, acc, alu_field;
  uint16_t addr;
  ex_handler general;
  uint64_t read, change, in, out;
  uint64_t mul_read, mul_change, mul_in;
  // The move's and the multiply's together (ex_xy_mul).
  uint64_t all_in, all_out, all_read, all_change;
  // The data-ALU operation of the word whose rows are all plain (alu_plain):
  // the input streams its reads take, the rows whose output streams its
  // writes reach (alu_gathers).
  uint8_t alu_plain;
  // A single move of a or b to memory whose accumulator is plain: its read
  // mark among the record's (read, in).
  uint8_t acc_gathered;
  // The record's batch of a REP's passes in a row (xy_passes_by_kind, 0:
  // none; in what would be padding, so that the records keep their size).
  uint8_t passes;
  uint64_t alu_in, alu_out;
};
enum : uint8_t { MV_ABSOLUTE = 8, MV_EXT_ADDRESS = 9, MV_IMMEDIATE = 10, MV_UPDATE_ONLY = 0xFF };

constexpr uint8_t NO_MUL = 0xFF;

struct exec_ctx {
  sim_device& d;
  uint32_t* w;
  uint32_t op, ext, pc, len;
  uint32_t attr;     // the class attribute flags that apply (A, or B in a vector)
  uint32_t next;     // address of the next instruction
  bool jumped;       // a change of flow was taken
  uint32_t ext_bus;  // data accesses that went to an external space
  const uint32_t* alu_desc;  // the word's data-ALU descriptor made beforehand (null: decode it)
  const xy_form* xy = nullptr;  // the record's XY move of x0-y1 (ex_xy_plain)
  // Set by a handler where all it did stayed within the core's registers
  // and lean pages of the memory map, with its marks gathered: it woke no
  // model, wrote no pin, held nothing, raised no flag of the clock, left
  // the internal spaces alone (the lean loop then looks at none of them).
  bool pure = false;
  // Where the lean loop that owes the words of the instruction in flight
  // keeps a multiply's work words it owes too (null elsewhere).
  alu_arith::mul_owed* owed_mul = nullptr;
  // That loop's boundaries look at none of sr (nothing tested there, no
  // chip's hook, no profiler): a multiply's flags may be owed with its work
  // words (alu_arith::mul_one_step's LATE).
  bool late_flags = false;
};

inline uint32_t mem_read(exec_ctx& x, int space, uint32_t a) {
  a &= 0xFFFF;
  uint32_t v;
  if (core_mem_read_mapped(x.d, space, a, &v)) return v;
  int s = sim_space_of(x.d, space, a);
  if (s == SP_XE) x.ext_bus |= EXT_X;
  else if (s == SP_YE) x.ext_bus |= a >= Y_IO_FIRST ? EXT_Y | EXT_Y_IO : EXT_Y;
  else if (s == SP_PE) x.ext_bus |= EXT_P;
  return core_mem_read(x.d, s, a) & WORD24_MASK;
}

inline void mem_write(exec_ctx& x, int space, uint32_t a, uint32_t v) {
  a &= 0xFFFF;
  if (core_mem_write_mapped(x.d, space, a, v)) return;
  int s = sim_space_of(x.d, space, a);
  if (s == SP_XE) x.ext_bus |= EXT_X;
  else if (s == SP_YE) x.ext_bus |= a >= Y_IO_FIRST ? EXT_Y | EXT_Y_IO : EXT_Y;
  else if (s == SP_PE) x.ext_bus |= EXT_P;
  core_mem_write(x.d, s, a, v & WORD24_MASK);
}

// ---- effective addresses ---------------------------------------------------------------

// The address of a register field (mode 0-5 or 7) whose r, m or n has a
// stream or is not a plain row: through the address unit's own calls.
__attribute__((noinline)) uint32_t ea_through_agu(exec_ctx& x, uint32_t field);

// The address of register reg in a mode known here, with the update of
// the register. Plain r, m and n without streams: what core_agu_update and
// core_agu_operand do, without their calls and tests, and with the mode's
// offset, direction and result folded away.
// MARKS false: the caller has seen to the marks (no stream on r, m or n;
// the update's mark among those it gathers).
template <uint32_t MODE, bool MARKS = true>
[[gnu::always_inline]] inline uint32_t ea_rn(exec_ctx& x, uint32_t reg) {
  static_assert(MODE < 8 && MODE != AGU_ABSOLUTE);
  constexpr bool write_back = MODE != AGU_NO_UPDATE && MODE != AGU_INDEXED;
  core_ctx& c = x.d.cc;
  const uint32_t r_row = CS_R0 + reg, m_row = CS_M0 + reg, n_row = CS_N0 + reg;
  uint32_t* w = x.w;
  if (MARKS && __builtin_expect(!core_mark_agu_read(c, reg, true), 0))
    return ea_through_agu(x, MODE << 3 | reg);
  uint32_t* half = w + core_agu_word(reg, 0);
  // (m and n lie at fixed distances from r: one address for the three)
  const uint32_t* const rp = w + r_row;
  const uint32_t r = rp[0], m = rp[int(m_row) - int(r_row)], n = rp[int(n_row) - int(r_row)];
  half[CS_AGU_R] = r;
  half[CS_AGU_M] = m;
  half[CS_AGU_N] = n;
  const uint32_t latch = core_agu_calc_mode<MODE>(r, n, m, c.v1);
  half[CS_AGU_LATCH] = latch;
  if constexpr (write_back) {
    if (MARKS) {
      w[r_row] = latch;
      core_mark_agu_changed(c, reg);
    } else {
      w[r_row] = latch & c.marks[r_row].mask;
    }
  }
  return ((MODE == AGU_INDEXED || MODE == AGU_PRE_DEC) ? latch : r) & 0xFFFF;
}

// The address of an X or Y move's register by its two mode bits.
template <bool MARKS = true>
[[gnu::always_inline]] inline uint32_t ea_xy(exec_ctx& x, uint32_t mm, uint32_t reg) {
  switch (mm & 3) {
    case 0: return ea_rn<AGU_NO_UPDATE, MARKS>(x, reg);
    case 1: return ea_rn<AGU_POST_INC_N, MARKS>(x, reg);
    case 2: return ea_rn<AGU_POST_DEC, MARKS>(x, reg);
    default: return ea_rn<AGU_POST_INC, MARKS>(x, reg);
  }
}

constexpr uint8_t xx_code[4] = {D6_X0, D6_X1, D6_A, D6_B};
constexpr uint8_t yy_code[4] = {D6_Y0, D6_Y1, D6_A, D6_B};
constexpr uint8_t xy_mode[4] = {AGU_NO_UPDATE, AGU_POST_INC_N, AGU_POST_DEC, AGU_POST_INC};

inline int space_of(uint32_t y) { return y ? SP_Y : SP_X; }

// The data-ALU operation of the instruction (the field of a parallel move,
// div, inc, dec, the immediate multiplies): its operands fetched now, the
// result computed after the moves have read theirs.
[[gnu::always_inline]] inline bool alu_describe(exec_ctx& x, uint32_t word) {
  uint32_t* w = x.w;
  if (x.alu_desc)
    memcpy(w + CS_ALU_OP, x.alu_desc, sizeof(uint32_t) * SIM_ALU_DESC_WORDS);
  else
    sim_alu_decode_parallel(word, w + CS_ALU_OP, x.d.cc.v1);
  return w[CS_ALU_OP] != SIM_ALU_NONE;
}
[[gnu::always_inline]] inline bool alu_fetch(exec_ctx& x, uint32_t word) {
  if (!alu_describe(x, word)) return false;
  sim_alu_execute(x.d.cc);
  return true;
}

// Whether a record's data-ALU operation takes its marks gathered: in a
// batch that gathers them, no stream on a row it reads or writes.
[[gnu::always_inline]] inline bool alu_gathers(const exec_ctx& x) {
  const core_ctx& c = x.d.cc;
  return (sim_fast & SIM_FAST_ALU_GATHER) && x.xy && x.xy->alu_plain && c.lazy &&
         !((x.xy->alu_in & c.lazy_in) | (x.xy->alu_out & c.lazy_out));
}

// Both phases of the record's operation at once where alu_gathers holds
// (its operation neither none nor norm): the descriptor's words in place
// and the operation's own body, without sim_alu_execute_joined_gathered's
// dispatch.
[[gnu::always_inline]] inline void alu_joined_gathered(exec_ctx& x) {
  memcpy(x.w + CS_ALU_OP, x.alu_desc, sizeof(uint32_t) * SIM_ALU_DESC_WORDS);
  sim_alu_joined_gathered_ops[x.alu_desc[0]](x.d.cc);
}

// The class handler of an XY move, for a record's move outside a batch that
// gathers its marks.
void xy_general(exec_ctx& x);

// ---- instruction records ---------------------------------------------------------------
// What the decode stage works out for a program word, kept per address and
// made at its first execution: the memo's decode, the class's handler (no
// dispatch on the class), the data-ALU descriptor of the word. A record
// holds the word it was made from in its key and is taken only while the
// word fetched (or latched, in a REP) is that word: whatever wrote program
// memory since (the program, the debugger, a load, a fill, a reset, a
// change of the map), the record of an address that now holds another word
// is made again. Illegal words take the memo's path.

// The class handlers by class (the execution column of isa/isa_classes.h).
extern const ex_handler ex_handlers[IC_COUNT];
// The batches of passes by a record's xy_form::passes; the same with the
// breakpoints' tests after each pass (xy_mul_passes, TESTED).
extern const ex_passes xy_passes_by_kind[9];
extern const ex_passes xy_tested_passes_by_kind[9];

constexpr uint32_t REC_PAGE_BITS = 8;
constexpr uint32_t REC_PAGE_WORDS = 1u << REC_PAGE_BITS;
constexpr uint32_t REC_PAGES = 0x10000 >> REC_PAGE_BITS;

struct core_record {
  sim_dec_entry e;  // key 0: not made
  // The instruction may run in the lean loop (core_run_lean): a legal word
  // with a handler whose class neither holds the core, stops, halts, resets
  // nor requests an interrupt of its own.
  bool lean;
  bool rep_start;  // a REP: the repetitions start after it
  // Its handler runs a one-step multiply that may owe its work words to the
  // lean loop (exec_ctx::owed_mul), and pays what an earlier one owes before
  // anything else of it writes them: the lean loop need not pay before it.
  bool owes_mul;
  // Its clocks where it is lean, else more than any budget holds: what the
  // lean loop compares with the clocks it has left.
  uint32_t lean_clocks;
  ex_handler fn;
  uint32_t alu[SIM_ALU_DESC_WORDS];
  xy_form xy;
};

}  // namespace core_exec

// Made with dsp_alloc, zeroed (a record of key 0 is not made), and freed
// with dsp_free (core_records_free).
struct core_records {
  uint32_t core_bits;  // the key's bits of the device's core (sim_dec_key)
  core_exec::core_record* page[core_exec::REC_PAGES];
  // The record the last word replaced had (key 0: none): a word that comes
  // back, as a debug word planted and taken out at every stop, takes it
  // back in place of being made again. A record depends only on its word
  // and the device, not on where the word stands.
  core_exec::core_record kept;
};
static_assert(std::is_trivially_default_constructible_v<core_records> &&
              std::is_trivially_default_constructible_v<core_exec::core_record>);

namespace core_exec {

// The record of the word op at pc made (or made again). Where there is no
// memory for the records, the word runs from a record of the device's own
// that is made anew each time, and the device is stopped: outside a
// stretch with "Insufficient memory" (dsp_alloc's), inside one by its
// take-back (sim_short_of_memory).
const core_record& record_make(sim_device& d, uint32_t pc, uint32_t op);

// The record of the word op at pc (both 16 and 24 bits wide).
[[gnu::always_inline]] inline const core_record& record_of(sim_device& d, uint32_t pc, uint32_t op) {
  if (core_records* rs = d.records.get())
    if (core_record* page = rs->page[pc >> REC_PAGE_BITS]) {
      const core_record& r = page[pc & (REC_PAGE_WORDS - 1)];
      if (__builtin_expect(r.e.key == (op | rs->core_bits), 1)) return r;
    }
  return record_make(d, pc, op);
}

// ---- decode stage ------------------------------------------------------------------------

inline uint32_t fetch_word(sim_device& d, uint32_t a, bool* external) {
  a &= 0xFFFF;
  uint32_t v;
  if (core_mem_read_mapped(d, SP_P, a, &v)) {
    *external = false;
    return v;
  }
  int s = sim_space_of(d, SP_P, a);
  *external = s == SP_PE;
  return core_mem_read(d, s, a) & WORD24_MASK;
}

// The words and address of the instruction a REP repeats, as its first
// pass fetched them.
[[gnu::always_inline]] inline void repeated_words(const uint32_t* w, uint32_t& pc, uint32_t& op, uint32_t& ext,
                                                  bool& pext) {
  op = w[CS_PIPE_OPCODE];
  ext = w[CS_PIPE_EXT];
  pc = w[CS_PIPE_INSTR_PC];
  pext = w[CS_PIPE_PC_EXT] != 0;
}

// The interrupt recorded by the arbitration is taken before the instruction
// at pc: the vector's words run in place of the program's, and pc shows the
// first of them.
void start_service(sim_device& d, uint32_t pc);

// Whether an interrupt may come before the next instruction: not inside a
// REP or a service.
inline bool interruptible(const uint32_t* w) {
  return !w[CS_PIPE_REPEAT] && !w[CS_SVC_ACTIVE] && !w[CS_REP_ACTIVE];
}

// The trace request of a boundary: T set now and in the cycle before.
inline void trace_boundary(uint32_t* w) {
  if ((w[CS_SR] & SR_T) && w[CS_TRACE_T_PREV]) w[CS_TRACE_REQUEST] = 1;
  w[CS_TRACE_T_PREV] = (w[CS_SR] & SR_T) != 0;
}

// The instruction at pc begun the general way from its first word on (the
// decode stage's begin after the fetch): op, and ext and pext where it
// repeats the latched one. false when a chip's debug instruction halted the
// core instead.
bool begin_general(sim_device& d, uint32_t pc, uint32_t op, uint32_t ext, bool pext, bool repeat);
// core_begin_fused after its begin.
int begun_fused(sim_device& d);

// lc's change marks at every pass of a REP or a loop: with the row a
// constant, a plain row's marks fold to a few stores.
__attribute__((always_inline)) inline void mark_lc(sim_device& d) {
  if (!core_mark_changed_fast(d.cc, CS_LC)) core_mark_changed_slow(d, CS_LC, true);
}

// The loop end after an instruction that went on in sequence to next: the
// last word of the loop body went through. Where the program goes on.
__attribute__((always_inline)) inline uint32_t loop_end(sim_device& d, uint32_t next) {
  uint32_t* w = d.core;
  if (!(w[CS_SR] & SR_LF) || ((next - 1) & 0xFFFF) != w[CS_LA]) return next;
  if (w[CS_LC] != 1) {
    uint32_t hi, lo;
    core_stack_pop(d, &hi, &lo);
    w[CS_LC] = (w[CS_LC] - 1) & 0xFFFF;
    mark_lc(d);
    return hi;
  }
  core_loop_exit(d);
  return next;
}

// A pass of a REP's instruction ended: lc counts it; true while the
// repetitions go on, else lc is back and the REP over.
__attribute__((always_inline)) inline bool rep_pass(sim_device& d) {
  uint32_t* w = d.core;
  if (w[CS_LC] == 1) {
    w[CS_LC] = w[CS_REP_SAVED_LC];
    w[CS_REP_ACTIVE] = 0;
    w[CS_REP_ENDED] = 1;
    w[CS_PIPE_REPEAT] = 0;
    mark_lc(d);
    return false;
  }
  w[CS_LC] = (w[CS_LC] - 1) & 0xFFFF;
  mark_lc(d);
  w[CS_PIPE_REPEAT] = 1;
  return true;
}
}  // namespace core_exec
}  // namespace DSP_NS
