// The core's pipeline: the phase state machine of the two-clock instruction
// cycle, the decode stage (fetch, legality, history, the decode memo), the
// external bus with its wait states and contention, and the execution of
// each class of instruction through the register transfers, the address
// unit and the data ALU: one handler per class, bound to it by the class list
// (isa/isa_classes.h), taking its fields from the class's pattern.
//
// How the sequencing is organised here: an instruction's architectural
// effect is worked out when it enters decode (registers, memory, stack,
// flow), and its instruction cycles then run out on the clock. The number of
// cycles and which of them fetch a program word come from the decode tables
// (the move-kind chain of the class, sim_dec_fill); the data accesses of an
// instruction take the bus in its last cycle. Each cycle with external
// accesses makes them one after the other (X, then Y, then P): every access
// beyond the first repeats the cycle (contention), and each loads its wait
// states from bcr into the second clock. A restart (reset, a write of pc by
// the debugger) runs two refill cycles that complete nothing.
//
// Where the tables and the program-control rules leave a choice:
// - The exchange forms with an absolute address (mode 6) take their
//   extension word as their address and count two words, though their class
//   has no cycle of its own for it (sim_dec_words).
// - RTS and RTI read the top entry, then decrement sp.
// - The vector-fetch flag covers the whole of each instruction taken from
//   the vector: its attribute word B applies (STOP, WAIT and RESET do
//   nothing there), and a call there is the long interrupt, which stacks the
//   interrupted program's return address and sr.
// - The move records only sequence cycles here (their chain gives the cycle
//   count and the fetching cycles); a record no kind reaches plays no part.
#include <cstring>

#include "base/dsp_value.h"
#include "isa/isa_classes.h"
#include "sim/core/agu.h"
#include "sim/core/alu.h"
#include "sim/core/alu_mul.h"
#include "sim/core/cond.h"
#include "sim/core/core_regs.h"
#include "sim/core/dec_tables.h"
#include "sim/core/flow.h"
#include "sim/core/memory.h"

namespace DSP_NS {

namespace {

constexpr uint32_t SR_LF = 0x8000;
constexpr uint32_t SR_T = 0x2000;
constexpr uint32_t EXT_P = 1, EXT_X = 2, EXT_Y = 4;
// The external Y access lies in the I/O range $FFC0-$FFFF, which has wait
// states of its own in bcr.
constexpr uint32_t EXT_Y_IO = 8;
constexpr uint32_t Y_IO_FIRST = 0xFFC0;

// One memo serves every device: its answers depend on the opcode and core.
sim_dec_memo dec_memo;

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
uint32_t acc_read(sim_device& d, int acc, bool set_s) {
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
[[gnu::always_inline]] inline uint32_t acc_read_gathered(sim_device& d, int acc) {
  uint32_t* w = d.core;
  acc_bus_value r = core_acc_readout(w + acc, w[CS_SR], false, !d.cc.v1);
  if (r.sr != w[CS_SR]) {
    w[CS_SR] = r.sr;
    core_mark_changed(d, CS_SR);
  }
  return r.hi & WORD24_MASK;
}

// A register onto a bus (set_s: the X or Y bus, where a move of a or b may set S).
uint32_t reg_read(sim_device& d, uint32_t code, bool set_s = true) {
  uint32_t* w = d.core;
  code &= 63;
  int row = code_row[code];
  if (row >= 0) {
    core_mark_read(d, row);
    return w[row];
  }
  switch (code) {
    case D6_A2: core_mark_read(d, CS_A2); return sext8_24(w[CS_A2]);
    case D6_B2: core_mark_read(d, CS_B2); return sext8_24(w[CS_B2]);
    case D6_A: return acc_read(d, CS_A0, set_s);
    case D6_B: return acc_read(d, CS_B0, set_s);
    case D6_SSH: {  // ssh pops
      uint32_t hi, lo;
      core_stack_pop(d, &hi, &lo);
      core_sp_dec(d);
      return hi;
    }
    case D6_SSL: {
      uint32_t hi, lo;
      core_stack_pop(d, &hi, &lo);
      return lo;
    }
    default: return 0;
  }
}

void acc_write(sim_device& d, int acc, uint32_t mid, uint32_t low) {
  uint32_t* w = d.core;
  w[acc] = low & WORD24_MASK;
  w[acc + 1] = mid & WORD24_MASK;
  w[acc + 2] = (mid & 0x800000) ? 0xFF : 0;
  core_mark_changed(d, acc == CS_A0 ? CS_A : CS_B);
}

// A bus word into a register (core_reg_transfer).
void reg_write(sim_device& d, uint32_t code, uint32_t v) {
  uint32_t* w = d.core;
  code &= 63;
  v &= WORD24_MASK;
  // The data ALU's inputs, the usual destination of a move, first.
  if (code >= D6_X0 && code <= D6_Y1) {
    const int row = code_row[code];
    w[row] = v;
    core_mark_changed(d, row);
    return;
  }
  switch (code) {
    case D6_A2: w[CS_A2] = v & 0xFF; core_mark_changed(d, CS_A2); return;
    case D6_B2: w[CS_B2] = v & 0xFF; core_mark_changed(d, CS_B2); return;
    case D6_A: acc_write(d, CS_A0, v, 0); return;
    case D6_B: acc_write(d, CS_B0, v, 0); return;
    case D6_SSH: core_stack_push_high(d, v); return;
    case D6_SSL: {
      uint32_t p = w[CS_SP] & 15;
      if (p) w[CS_STACK_LO + p] = v & 0xFFFF;
      core_mark_changed(d, CS_SSL);
      return;
    }
    default: break;
  }
  int row = code_row[code];
  if (row < 0) return;
  if (row >= CS_R0 && row < CS_R0 + 8) {
    // the address unit's output latch follows a program write of its r
    w[core_agu_word(uint32_t(row - CS_R0), CS_AGU_LATCH)] = v & 0xFFFF;
  }
  w[row] = v;
  core_mark_changed(d, row);  // masks the word to the register's width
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
struct xy_form {
  uint8_t xreg, yreg, xmm, ymm, xrow, yrow, x_to_reg, y_to_reg;
  uint8_t mul_acc;
  uint8_t space, acc, alu_field;
  uint16_t addr;
  ex_handler general;
  uint64_t read, change, in, out;
  uint64_t mul_read, mul_change, mul_in;
  // The move's and the multiply's together (ex_xy_mul).
  uint64_t all_in, all_out;
  // The data-ALU operation of the word whose rows are all plain (alu_plain):
  // the input streams its reads take, the rows whose output streams its
  // writes reach (alu_gathers).
  uint8_t alu_plain;
  // A single move of a or b to memory whose accumulator is plain: its read
  // mark among the record's (read, in).
  uint8_t acc_gathered;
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
__attribute__((noinline)) uint32_t ea_through_agu(exec_ctx& x, uint32_t field) {
  const uint32_t mode = field >> 3, reg = field & 7;
  uint32_t old = x.w[CS_R0 + reg];
  core_agu_update(x.d.cc, field, true);
  uint32_t addr = (mode == AGU_INDEXED || mode == AGU_PRE_DEC)
                      ? x.w[core_agu_word(reg, CS_AGU_LATCH)]
                      : old;
  core_agu_operand(x.d.cc, field, true);
  return addr & 0xFFFF;
}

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
  const uint32_t r = w[r_row], m = w[m_row], n = w[n_row];
  half[CS_AGU_R] = r;
  half[CS_AGU_M] = m;
  half[CS_AGU_N] = n;
  const uint32_t latch = core_agu_calc(r, n, m, MODE, c.v1);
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

// The address of a six-bit effective-address field, with the update of its
// register. Mode 6 is the extension word (imm: the immediate form #>).
uint32_t ea_of(exec_ctx& x, uint32_t field, bool* imm = nullptr) {
  field &= 63;
  const uint32_t reg = field & 7;
  if (imm) *imm = field == 0x34;
  switch (field >> 3) {
    case AGU_POST_DEC_N: return ea_rn<AGU_POST_DEC_N>(x, reg);
    case AGU_POST_INC_N: return ea_rn<AGU_POST_INC_N>(x, reg);
    case AGU_POST_DEC: return ea_rn<AGU_POST_DEC>(x, reg);
    case AGU_POST_INC: return ea_rn<AGU_POST_INC>(x, reg);
    case AGU_NO_UPDATE: return ea_rn<AGU_NO_UPDATE>(x, reg);
    case AGU_INDEXED: return ea_rn<AGU_INDEXED>(x, reg);
    case AGU_ABSOLUTE: return field == 0x34 ? x.ext & WORD24_MASK : x.ext & 0xFFFF;
    default: return ea_rn<AGU_PRE_DEC>(x, reg);
  }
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

// The read side of a memory operand: an immediate or a memory word.
inline uint32_t operand_read(exec_ctx& x, int space, uint32_t field) {
  bool imm;
  uint32_t a = ea_of(x, field, &imm);
  return imm ? a : mem_read(x, space, a);
}

// ---- deferred register writes of a parallel move ---------------------------------------
// The moves read their sources and the data ALU its operands before anything
// is written; the destinations take their values after the operation.

enum : uint32_t { PEND_L = 0x100 };  // an L move: code PEND_L + LLL, two values

struct pending {
  int n = 0;
  uint32_t code[4];
  uint32_t v1[4];
  uint32_t v2[4];
  void add(uint32_t c, uint32_t a, uint32_t b = 0) {
    code[n] = c;
    v1[n] = a;
    v2[n] = b;
    n++;
  }
};

// L register pairs: a10 0, b10 1, x 2, y 3, a 4, b 5, ab 6, ba 7.
void l_read(sim_device& d, uint32_t lll, uint32_t* xv, uint32_t* yv) {
  uint32_t* w = d.core;
  switch (lll & 7) {
    case 2: core_mark_read(d, CS_X); *xv = w[CS_X1]; *yv = w[CS_X0]; break;
    case 3: core_mark_read(d, CS_Y); *xv = w[CS_Y1]; *yv = w[CS_Y0]; break;
    case 0: case 1: case 4: case 5: {  // a10, b10, a, b: the limited pair
      int acc = (lll & 3) == 0 ? CS_A0 : CS_B0;
      core_mark_read(d, acc == CS_A0 ? CS_A : CS_B);
      // S comes with a and b, not with a10 and b10
      acc_bus_value r = core_acc_readout(w + acc, w[CS_SR], true, (lll & 4) && !d.cc.v1);
      if (r.sr != w[CS_SR]) {
        w[CS_SR] = r.sr;
        core_mark_changed(d, CS_SR);
      }
      *xv = r.hi & WORD24_MASK;
      *yv = r.lo & WORD24_MASK;
      break;
    }
    case 6: *xv = acc_read(d, CS_A0, true); *yv = acc_read(d, CS_B0, true); break;
    default: *xv = acc_read(d, CS_B0, true); *yv = acc_read(d, CS_A0, true); break;
  }
}

void l_write(sim_device& d, uint32_t lll, uint32_t xv, uint32_t yv) {
  uint32_t* w = d.core;
  switch (lll & 7) {
    case 0: case 4: acc_write(d, CS_A0, xv, yv); break;
    case 1: case 5: acc_write(d, CS_B0, xv, yv); break;
    case 2:
      w[CS_X1] = xv & WORD24_MASK;
      w[CS_X0] = yv & WORD24_MASK;
      core_mark_changed(d, CS_X);
      break;
    case 3:
      w[CS_Y1] = xv & WORD24_MASK;
      w[CS_Y0] = yv & WORD24_MASK;
      core_mark_changed(d, CS_Y);
      break;
    case 6: acc_write(d, CS_A0, xv, 0); acc_write(d, CS_B0, yv, 0); break;
    default: acc_write(d, CS_B0, xv, 0); acc_write(d, CS_A0, yv, 0); break;
  }
}

[[gnu::always_inline]] inline void apply(sim_device& d, const pending& p) {
  for (int i = 0; i < p.n; i++) {
    const uint32_t code = p.code[i];
    if (code >= D6_X0 && code <= D6_Y1) {
      // the data ALU's inputs, the usual destination of a move
      const int row = code_row[code];
      d.core[row] = p.v1[i] & WORD24_MASK;
      core_mark_changed(d, row);
    } else if (code >= PEND_L) {
      l_write(d, code - PEND_L, p.v1[i], p.v2[i]);
    } else {
      reg_write(d, code, p.v1[i]);
    }
  }
}

constexpr uint8_t xx_code[4] = {D6_X0, D6_X1, D6_A, D6_B};
constexpr uint8_t yy_code[4] = {D6_Y0, D6_Y1, D6_A, D6_B};
constexpr uint8_t xy_mode[4] = {AGU_NO_UPDATE, AGU_POST_INC_N, AGU_POST_DEC, AGU_POST_INC};

// An X or Y memory move of a register (to_reg: memory into the register).
void mem_move(exec_ctx& x, pending& p, int space, uint32_t addr_or_field, bool is_field,
              bool to_reg, uint32_t code) {
  if (to_reg) {
    uint32_t v = is_field ? operand_read(x, space, addr_or_field) : mem_read(x, space, addr_or_field);
    p.add(code, v);
  } else {
    uint32_t v = reg_read(x.d, code);
    uint32_t a = is_field ? ea_of(x, addr_or_field) : addr_or_field;
    mem_write(x, space, a, v);
  }
}

// A field of the instruction's class from its opcode (the letters of the
// class's pattern, isa/isa_classes.h).
template <isa_class C, char... L>
inline uint32_t field(const exec_ctx& x) {
  return isa_field<C, L...>(x.op);
}
inline int space_of(uint32_t y) { return y ? SP_Y : SP_X; }

// ---- the parallel moves ---------------------------------------------------------------
// Each reads its sources and leaves the writes of registers pending.

template <isa_class C>
void move_xy(exec_ctx& x, pending& p) {
  uint32_t xreg = field<C, 'R'>(x);
  uint32_t yreg = field<C, 'r'>(x) | ((xreg >> 2) ^ 1) << 2;
  static_assert(xy_mode[0] == AGU_NO_UPDATE && xy_mode[1] == AGU_POST_INC_N &&
                xy_mode[2] == AGU_POST_DEC && xy_mode[3] == AGU_POST_INC);
  uint32_t xa = ea_xy(x, field<C, 'M'>(x), xreg);
  uint32_t ya = ea_xy(x, field<C, 'm'>(x), yreg);
  uint32_t xc = xx_code[field<C, 'e'>(x)], yc = yy_code[field<C, 'f'>(x)];
  bool xr = field<C, 'W'>(x), yr = field<C, 'w'>(x);
  uint32_t xs = xr ? 0 : reg_read(x.d, xc), ys = yr ? 0 : reg_read(x.d, yc);
  if (xr) p.add(xc, mem_read(x, SP_X, xa)); else mem_write(x, SP_X, xa, xs);
  if (yr) p.add(yc, mem_read(x, SP_Y, ya)); else mem_write(x, SP_Y, ya, ys);
}

// X or Y memory and a register whose code counts from the class's base.
template <isa_class C>
void move_mem(exec_ctx& x, pending& p) {
  uint32_t code = isa_register_base(C) + field<C, 'd'>(x);
  int space = space_of(field<C, 's'>(x));
  if constexpr (isa_has_field<C, 'M'>)
    mem_move(x, p, space, field<C, 'M', 'R'>(x), true, field<C, 'W'>(x), code);
  else
    mem_move(x, p, space, field<C, 'a'>(x), false, field<C, 'W'>(x), code);
}

template <isa_class C>
void move_l(exec_ctx& x, pending& p) {
  uint32_t lll = field<C, 'L'>(x);
  uint32_t a;
  if constexpr (isa_has_field<C, 'M'>)
    a = ea_of(x, field<C, 'M', 'R'>(x));
  else
    a = field<C, 'a'>(x);
  if (field<C, 'W'>(x)) {
    uint32_t xv = mem_read(x, SP_X, a), yv = mem_read(x, SP_Y, a);
    p.add(PEND_L + lll, xv, yv);
  } else {
    uint32_t xv, yv;
    l_read(x.d, lll, &xv, &yv);
    mem_write(x, SP_X, a, xv);
    mem_write(x, SP_Y, a, yv);
  }
}

// An immediate short: the byte as bits 16-23 for x0-y1, a and b, else as an
// integer.
template <isa_class C>
void move_imm(exec_ctx& x, pending& p) {
  uint32_t code = isa_register_base(C) + field<C, 'd'>(x), imm = field<C, 'i'>(x);
  bool high = C == IC_IMM_X0Y1 || code == D6_A || code == D6_B;
  p.add(code, high ? imm << 16 : imm);
}

template <isa_class C>
void move_reg(exec_ctx& x, pending& p) {
  p.add(field<C, 'd'>(x), reg_read(x.d, isa_register_base(C) + field<C, 'e'>(x)));
}

template <isa_class C>
void move_update(exec_ctx& x, pending&) {
  ea_of(x, field<C, 'M', 'R'>(x));
}

template <isa_class>
void move_none(exec_ctx&, pending&) {}

// S1,D1 y:ea,D2 / S1,D1 S2,y:ea
template <isa_class C>
void move_reg_y(exec_ctx& x, pending& p) {
  uint32_t s1 = field<C, 'd'>(x) ? D6_B : D6_A, d1 = field<C, 'e'>(x) ? D6_X1 : D6_X0;
  uint32_t v1 = reg_read(x.d, s1);
  mem_move(x, p, SP_Y, field<C, 'M', 'R'>(x), true, field<C, 'W'>(x), yy_code[field<C, 'f'>(x)]);
  p.add(d1, v1);
}

// x:ea,D1 S2,D2 / S1,x:ea S2,D2
template <isa_class C>
void move_x_reg(exec_ctx& x, pending& p) {
  uint32_t s2 = field<C, 'd'>(x) ? D6_B : D6_A, d2 = field<C, 'f'>(x) ? D6_Y1 : D6_Y0;
  uint32_t v2 = reg_read(x.d, s2);
  mem_move(x, p, SP_X, field<C, 'M', 'R'>(x), true, field<C, 'W'>(x), xx_code[field<C, 'e'>(x)]);
  p.add(d2, v2);
}

// The exchanges: the accumulator to memory, y0 (Y side) or x0 (X side)
// into the accumulator.
template <isa_class C>
void exchange(exec_ctx& x, pending& p) {
  constexpr bool y_side = C == IC_Y_EXCHANGE_A || C == IC_Y_EXCHANGE_B;
  constexpr uint32_t acc = C == IC_Y_EXCHANGE_B || C == IC_X_EXCHANGE_B ? D6_B : D6_A;
  uint32_t v = reg_read(x.d, acc), other = reg_read(x.d, y_side ? D6_Y0 : D6_X0);
  mem_write(x, y_side ? SP_Y : SP_X, ea_of(x, field<C, 'M', 'R'>(x)), v);
  p.add(acc, other);
}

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

// The data-ALU byte with its move: the moves read their sources and the data
// ALU its operands before anything is written.
template <isa_class C, void (*MOVE)(exec_ctx&, pending&)>
void parallel(exec_ctx& x) {
  pending p;
  // the whole word: the field alone would read as inc or dec
  bool alu = field<C, 'o'>(x) && alu_fetch(x, x.op);
  MOVE(x, p);
  if (alu) sim_alu_execute(x.d.cc);
  apply(x.d, p);
}

// Whether a record's data-ALU operation takes its marks gathered: in a
// batch that gathers them, no stream on a row it reads or writes.
inline bool alu_gathers(const exec_ctx& x) {
  const core_ctx& c = x.d.cc;
  return (sim_fast & SIM_FAST_ALU_GATHER) && x.xy && x.xy->alu_plain && c.lazy &&
         !((x.xy->alu_in & c.lazy_in) | (x.xy->alu_out & c.lazy_out));
}

// The same for a move that reads nothing (an immediate short, none): it
// comes between the operation's two phases unseen, and they run in one call.
template <isa_class C, void (*MOVE)(exec_ctx&, pending&)>
void parallel_quiet_move(exec_ctx& x) {
  if (!(sim_fast & SIM_FAST_ALU_JOINED)) return parallel<C, MOVE>(x);
  pending p;
  if (field<C, 'o'>(x) && alu_describe(x, x.op)) {
    if (alu_gathers(x)) sim_alu_execute_joined_gathered(x.d.cc);
    else sim_alu_execute_joined(x.d.cc);
  }
  MOVE(x, p);
  apply(x.d, p);
}

__attribute__((noinline)) void xy_general(exec_ctx& x) { parallel<IC_XY, move_xy<IC_XY>>(x); }

// Whether the record's multiply of x0-y1 into a or b takes its marks with
// the move's: no stream on a row it reads or writes.
inline bool mul_gathers(const core_ctx& c, const xy_form& f) {
  return f.mul_acc != NO_MUL && (sim_fast & SIM_FAST_ALU_MARKS) &&
         !((f.mul_in & c.lazy_in) | (f.mul_change & c.lazy_out));
}

// The marks of a gathered multiply: what those of the accumulator's parts
// and of sr do to the words, and the rows or-ed in.
[[gnu::always_inline]] inline void mul_marks(uint32_t* w, const core_mark_row* mk, const xy_form& f,
                                             core_lazy_marks* lazy) {
  const int p0 = mk[f.mul_acc].first;
  w[p0] &= mk[p0].mask;
  w[p0 + 1] &= mk[p0 + 1].mask;
  w[p0 + 2] &= mk[p0 + 2].mask;
  w[CS_SR] &= mk[CS_SR].mask;
  lazy->read |= f.mul_read;
  lazy->change |= f.mul_change;
}

// A read or write of X or Y memory (space, a within it) where the page is
// lean and nothing watches it: the word in place and the rings noted,
// inline; the full path else.
[[gnu::always_inline]] inline uint32_t mem_read_lean(exec_ctx& x, int space, uint32_t a) {
  uint32_t v;
  if (__builtin_expect(core_mem_read_lean(x.d, space, a, &v), 1)) return v;
  return mem_read(x, space, a);
}
[[gnu::always_inline]] inline void mem_write_lean(exec_ctx& x, int space, uint32_t a, uint32_t v) {
  if (__builtin_expect(core_mem_write_lean(x.d, space, a, v), 1)) return;
  mem_write(x, space, a, v);
}

// An XY move of x0-y1 from a record, in a batch that gathers the marks and
// with no stream on a row it reads or writes: the moves and the address
// unit take no mark of their own, and the record's marks are or-ed in once.
template <bool XR, bool YR>
__attribute__((noinline)) void xy_gathered(exec_ctx& x) {
  core_ctx& c = x.d.cc;
  core_lazy_marks* lazy = c.lazy;
  const xy_form& f = *x.xy;
  const core_mark_row* mk = c.marks;
  uint32_t* w = x.w;
  const bool gathered = mul_gathers(c, f);
  bool alu = false;
  const bool one_step = gathered && (sim_fast & SIM_FAST_MUL_ONE);
  // (one step: the whole multiply after the moves, which write no register before it)
  if (gathered && !one_step) {
    memcpy(w + CS_ALU_OP, x.alu_desc, sizeof(uint32_t) * SIM_ALU_DESC_WORDS);
    sim_alu_execute_gathered(c);
  } else if (!gathered && isa_field<IC_XY, 'o'>(x.op)) {
    // The moves here write only memory and r between the operation's two
    // phases, which read and write neither: where its rows take their
    // marks gathered, both phases run at once.
    if ((sim_fast & SIM_FAST_XY_ALU) && alu_gathers(x)) {
      if (alu_describe(x, x.op)) sim_alu_execute_joined_gathered(c);
    } else {
      // the whole word: the field alone would read as inc or dec
      alu = alu_fetch(x, x.op);
    }
  }
  uint32_t xa = ea_xy<false>(x, f.xmm, f.xreg);
  uint32_t ya = ea_xy<false>(x, f.ymm, f.yreg);
  uint32_t xv = 0, yv = 0;
  if (XR) xv = mem_read_lean(x, SP_X, xa); else mem_write_lean(x, SP_X, xa, w[f.xrow]);
  if (YR) yv = mem_read_lean(x, SP_Y, ya); else mem_write_lean(x, SP_Y, ya, w[f.yrow]);
  if (gathered) {
    if (one_step) sim_alu_mul_gathered(c, x.alu_desc);
    else sim_alu_execute_gathered(c);
    mul_marks(w, mk, f, lazy);
  } else if (alu) {
    sim_alu_execute(c);
  }
  if (XR) w[f.xrow] = xv & mk[f.xrow].mask & WORD24_MASK;
  if (YR) w[f.yrow] = yv & mk[f.yrow].mask & WORD24_MASK;
  lazy->read |= f.read;
  lazy->change |= f.change;
}

// Whether a record's move takes its gathered path: its fast path's bit on,
// in a batch that gathers the marks, no stream on a row it reads or writes.
inline bool move_gathers(const exec_ctx& x, uint32_t fast_bit) {
  const core_ctx& c = x.d.cc;
  const xy_form& f = *x.xy;
  return (sim_fast & fast_bit) && c.lazy && !((f.in & c.lazy_in) | (f.out & c.lazy_out));
}

// The handler of those records: the general path outside such a batch, or
// with SIM_FAST_XY off. (Apart, so that the general path pays no more than
// this test.)
template <bool XR, bool YR>
void ex_xy_plain(exec_ctx& x) {
  if (!move_gathers(x, SIM_FAST_XY)) return xy_general(x);
  xy_gathered<XR, YR>(x);
}

// An XY move reading x0-y1 from both memories beside a multiply of x0-y1
// into a or b, both gathered: what xy_gathered<true, true> does in one step,
// the operation known here.
template <bool ACCUMULATE, bool ROUNDING, int ACC>
__attribute__((noinline)) void xy_mul_gathered(exec_ctx& x) {
  core_ctx& c = x.d.cc;
  core_lazy_marks* lazy = c.lazy;
  const xy_form& f = *x.xy;
  const core_mark_row* mk = c.marks;
  uint32_t* w = x.w;
  const uint32_t xa = ea_xy<false>(x, f.xmm, f.xreg);
  const uint32_t ya = ea_xy<false>(x, f.ymm, f.yreg);
  const uint32_t xv = mem_read_lean(x, SP_X, xa);
  const uint32_t yv = mem_read_lean(x, SP_Y, ya);
  // (the accumulator's marks masks applied as it writes: its parts are ACC on)
  alu_arith::mul_one_step<ACCUMULATE, ROUNDING, ACC>(c, x.alu_desc, mk);
  lazy->read |= f.mul_read;
  lazy->change |= f.mul_change;
  w[f.xrow] = xv & mk[f.xrow].mask;
  w[f.yrow] = yv & mk[f.yrow].mask;
  lazy->read |= f.read;
  lazy->change |= f.change;
}

// The handler of those records: ex_xy_plain where a path it folds in is off
// or a stream watches a row of the move or the multiply.
template <bool ACCUMULATE, bool ROUNDING, int ACC>
void ex_xy_mul(exec_ctx& x) {
  constexpr uint32_t need = SIM_FAST_XY_MUL | SIM_FAST_XY | SIM_FAST_ALU_MARKS | SIM_FAST_MUL_ONE;
  const core_ctx& c = x.d.cc;
  const xy_form& f = *x.xy;
  if ((sim_fast & need) != need || !c.lazy || ((f.all_in & c.lazy_in) | (f.all_out & c.lazy_out)))
    return ex_xy_plain<true, true>(x);
  xy_mul_gathered<ACCUMULATE, ROUNDING, ACC>(x);
}

// The address of a single move's operand as its record keeps it, its
// register's marks gathered by the caller.
[[gnu::always_inline]] inline uint32_t mv_address(exec_ctx& x, const xy_form& f) {
  switch (f.xmm) {
    case AGU_POST_DEC_N: return ea_rn<AGU_POST_DEC_N, false>(x, f.xreg);
    case AGU_POST_INC_N: return ea_rn<AGU_POST_INC_N, false>(x, f.xreg);
    case AGU_POST_DEC: return ea_rn<AGU_POST_DEC, false>(x, f.xreg);
    case AGU_POST_INC: return ea_rn<AGU_POST_INC, false>(x, f.xreg);
    case AGU_NO_UPDATE: return ea_rn<AGU_NO_UPDATE, false>(x, f.xreg);
    case AGU_INDEXED: return ea_rn<AGU_INDEXED, false>(x, f.xreg);
    case AGU_PRE_DEC: return ea_rn<AGU_PRE_DEC, false>(x, f.xreg);
    case MV_ABSOLUTE: return f.addr;
    default: return x.ext & 0xFFFF;  // MV_EXT_ADDRESS (MV_IMMEDIATE reads no memory)
  }
}

// A single move (or address update) from its record, in a batch that
// gathers the marks, with no stream on a row of x0-y1 or the address
// register it reaches: in the general path's order (the data ALU's operands,
// the move's source, its address, the operation, the destination), the
// marks of x0-y1 and the address unit or-ed in once; an accumulator takes
// its own. A multiply of x0-y1 into a or b beside it runs in one step after
// the move, which writes no register before it.
__attribute__((noinline)) void mv_gathered(exec_ctx& x) {
  core_ctx& c = x.d.cc;
  core_lazy_marks* lazy = c.lazy;
  const xy_form& f = *x.xy;
  const core_mark_row* mk = c.marks;
  uint32_t* w = x.w;
  const bool mul = mul_gathers(c, f) && (sim_fast & SIM_FAST_MUL_ONE);
  // the whole word: the field alone would read as inc or dec
  const bool alu = !mul && f.alu_field && alu_fetch(x, x.op);
  uint32_t v = 0;
  if (f.space == MV_UPDATE_ONLY) {
    mv_address(x, f);
  } else if (f.x_to_reg) {
    v = f.xmm == MV_IMMEDIATE ? x.ext & WORD24_MASK : mem_read_lean(x, f.space, mv_address(x, f));
  } else {
    const uint32_t s = !f.acc ? w[f.xrow] : f.acc_gathered ? acc_read_gathered(x.d, f.acc) : acc_read(x.d, f.acc, true);
    mem_write_lean(x, f.space, mv_address(x, f), s);
  }
  if (mul) {
    sim_alu_mul_gathered(c, x.alu_desc);
    mul_marks(w, mk, f, lazy);
  } else if (alu) {
    sim_alu_execute(c);
  }
  if (f.x_to_reg) {
    if (f.acc) acc_write(x.d, f.acc, v, 0);
    else w[f.xrow] = v & mk[f.xrow].mask & WORD24_MASK;
  }
  lazy->read |= f.read;
  lazy->change |= f.change;
}

// The handler of single-move records: the class's own outside such a batch.
void ex_mv_plain(exec_ctx& x) {
  if (!move_gathers(x, SIM_FAST_MOVE_REC)) return x.xy->general(x);
  mv_gathered(x);
}

// ---- changes of flow -------------------------------------------------------------------

void jump(exec_ctx& x, uint32_t target, bool call) {
  uint32_t* w = x.w;
  if (call) {
    if (w[CS_SVC_ACTIVE] && w[CS_PIPE_VECTOR]) {
      // a call in an interrupt vector: the long interrupt returns to the
      // interrupted program with sr as it was, and runs at the interrupt's level
      uint32_t sr = w[CS_SR];
      core_stack_push(x.d, w[CS_SVC_RETURN], sr);
      uint32_t level = w[CS_ARB_LEVEL] > 3 ? 3 : w[CS_ARB_LEVEL];
      w[CS_SR] = (sr & 0x7F) | (level << 8);
      core_mark_changed(x.d, CS_SR);
      w[CS_SVC_STATE] = 4;
    } else {
      core_stack_push(x.d, x.pc + x.len, w[CS_SR]);
    }
  }
  x.next = target & 0xFFFF;
  x.jumped = true;
  x.d.st->jump_taken = 1;
}

// The condition of a class that has one (CCCC), else always.
template <isa_class C>
inline bool condition(const exec_ctx& x) {
  if constexpr (isa_has_field<C, 'C'>)
    return core_test_cc(field<C, 'C'>(x), x.w[CS_SR]);
  else
    return true;
}

// ---- bit operations -------------------------------------------------------------------

// The operand of a bit class by its form: a register, an I/O short address,
// an effective address or a short address, in X or Y.
struct bit_operand {
  bool is_reg;
  int space;
  uint32_t addr;
  uint32_t code;
};

template <isa_class C>
bit_operand bit_target(exec_ctx& x) {
  bit_operand b{};
  if constexpr (isa_has_field<C, 'd'>) {
    b.is_reg = true;
    b.code = field<C, 'd'>(x);
    return b;
  } else {
    b.space = space_of(field<C, 'S'>(x));
    if constexpr (isa_has_field<C, 'p'>) b.addr = Y_IO_FIRST | field<C, 'p'>(x);
    else if constexpr (isa_has_field<C, 'M'>) b.addr = ea_of(x, field<C, 'M', 'R'>(x));
    else b.addr = field<C, 'a'>(x);
    return b;
  }
}

uint32_t bit_read(exec_ctx& x, const bit_operand& b) {
  return b.is_reg ? reg_read(x.d, b.code) : mem_read(x, b.space, b.addr);
}

// bclr, bset, bchg, btst: C is the bit before; the changed value is written back.
enum bit_kind { BIT_CLR, BIT_SET, BIT_CHG, BIT_TST };
template <isa_class C, bit_kind K>
void bit_op(exec_ctx& x) {
  bit_operand b = bit_target<C>(x);
  uint32_t v = bit_read(x, b);
  uint32_t bit = 1u << field<C, 'b'>(x);
  uint32_t* w = x.w;
  w[CS_SR] = (w[CS_SR] & ~SR_C) | ((v & bit) ? SR_C : 0);
  core_mark_changed(x.d, CS_SR);
  if constexpr (K == BIT_TST) return;
  v = K == BIT_CLR ? v & ~bit : K == BIT_SET ? v | bit : v ^ bit;
  if (b.is_reg)
    reg_write(x.d, b.code, v);
  else
    mem_write(x, b.space, b.addr, v);
}

// jset, jclr, jsset, jsclr: to the extension word when the bit is as wanted.
template <isa_class C, bool SET, bool CALL>
void bit_jump(exec_ctx& x) {
  bit_operand b = bit_target<C>(x);
  uint32_t v = bit_read(x, b);
  if (((v >> field<C, 'b'>(x)) & 1) == SET) jump(x, x.ext, CALL);
}

// ---- loops ---------------------------------------------------------------------------

// The count of do and rep: a register, an effective address, an immediate
// (hhhh above the byte) or a short address.
template <isa_class C>
uint32_t loop_count(exec_ctx& x) {
  if constexpr (isa_has_field<C, 'd'>)
    return reg_read(x.d, field<C, 'd'>(x));
  else if constexpr (isa_has_field<C, 'M'>)
    return mem_read(x, space_of(field<C, 'S'>(x)), ea_of(x, field<C, 'M', 'R'>(x)));
  else if constexpr (isa_has_field<C, 'i'>)
    return field<C, 'h'>(x) << 8 | field<C, 'i'>(x);
  else
    return mem_read(x, space_of(field<C, 'S'>(x)), field<C, 'a'>(x));
}

void start_do(exec_ctx& x, uint32_t count) {
  uint32_t* w = x.w;
  core_stack_push(x.d, w[CS_LA], w[CS_LC]);
  core_stack_push(x.d, x.pc + 2, w[CS_SR]);
  w[CS_LA] = x.ext & 0xFFFF;
  w[CS_LC] = count & 0xFFFF;
  w[CS_SR] |= SR_LF;
  core_mark_changed(x.d, CS_LA);
  core_mark_changed(x.d, CS_LC);
  core_mark_changed(x.d, CS_SR);
}

void start_rep(exec_ctx& x, uint32_t count) {
  uint32_t* w = x.w;
  w[CS_REP_SAVED_LC] = w[CS_LC];
  w[CS_LC] = count & 0xFFFF;
  w[CS_REP_ACTIVE] = 1;
  w[CS_REP_ENDED] = 0;
  core_mark_changed(x.d, CS_LC);
}

// ---- the class handlers ----------------------------------------------------------------
// One per class, as the class list binds them (the execution column of
// isa/isa_classes.h); each takes its fields from the class's pattern.

template <isa_class C> void ex_move_xy(exec_ctx& x) { parallel<C, move_xy<C>>(x); }
template <isa_class C> void ex_move_mem(exec_ctx& x) { parallel<C, move_mem<C>>(x); }
template <isa_class C> void ex_move_l(exec_ctx& x) { parallel<C, move_l<C>>(x); }
template <isa_class C> void ex_move_imm(exec_ctx& x) { parallel_quiet_move<C, move_imm<C>>(x); }
template <isa_class C> void ex_move_reg(exec_ctx& x) { parallel<C, move_reg<C>>(x); }
template <isa_class C> void ex_move_update(exec_ctx& x) { parallel<C, move_update<C>>(x); }
template <isa_class C> void ex_move_none(exec_ctx& x) { parallel_quiet_move<C, move_none<C>>(x); }
template <isa_class C> void ex_move_reg_y(exec_ctx& x) { parallel<C, move_reg_y<C>>(x); }
template <isa_class C> void ex_move_x_reg(exec_ctx& x) { parallel<C, move_x_reg<C>>(x); }
template <isa_class C> void ex_exchange(exec_ctx& x) { parallel<C, exchange<C>>(x); }

template <isa_class C>
void ex_jump_short(exec_ctx& x) {
  if (condition<C>(x)) jump(x, field<C, 'a'>(x), C == IC_JSCC_SHORT || C == IC_JSR_SHORT);
}

template <isa_class C>
void ex_jump_ea(exec_ctx& x) {
  uint32_t target = ea_of(x, field<C, 'M', 'R'>(x));
  if (condition<C>(x)) jump(x, target, C == IC_JSCC_EA || C == IC_JSR_EA);
}

template <isa_class C> void ex_bclr(exec_ctx& x) { bit_op<C, BIT_CLR>(x); }
template <isa_class C> void ex_bset(exec_ctx& x) { bit_op<C, BIT_SET>(x); }
template <isa_class C> void ex_bchg(exec_ctx& x) { bit_op<C, BIT_CHG>(x); }
template <isa_class C> void ex_btst(exec_ctx& x) { bit_op<C, BIT_TST>(x); }
template <isa_class C> void ex_jclr(exec_ctx& x) { bit_jump<C, false, false>(x); }
template <isa_class C> void ex_jset(exec_ctx& x) { bit_jump<C, true, false>(x); }
template <isa_class C> void ex_jsclr(exec_ctx& x) { bit_jump<C, false, true>(x); }
template <isa_class C> void ex_jsset(exec_ctx& x) { bit_jump<C, true, true>(x); }

// movep: an I/O short address of either space and memory (x, y, p) or a register.
template <isa_class C>
void ex_movep(exec_ctx& x) {
  int pspace = space_of(field<C, 's'>(x));
  uint32_t pa = Y_IO_FIRST | field<C, 'p'>(x);
  bool to_io = field<C, 'W'>(x);
  if constexpr (C == IC_MOVEP_REG) {
    uint32_t code = field<C, 'd'>(x);
    if (to_io)
      mem_write(x, pspace, pa, reg_read(x.d, code));
    else
      reg_write(x.d, code, mem_read(x, pspace, pa));
  } else {
    constexpr bool p_memory = C == IC_MOVEP_P;
    int espace = SP_P;
    if constexpr (!p_memory) espace = space_of(field<C, 'S'>(x));
    uint32_t ea = field<C, 'M', 'R'>(x);
    if (to_io) {
      // the x or y form reads an immediate too (#>)
      uint32_t v = p_memory ? mem_read(x, SP_P, ea_of(x, ea)) : operand_read(x, espace, ea);
      mem_write(x, pspace, pa, v);
    } else {
      uint32_t v = mem_read(x, pspace, pa);
      mem_write(x, espace, ea_of(x, ea), v);
    }
  }
}

// move p:ea / p:<aa <-> D
template <isa_class C>
void ex_movem(exec_ctx& x) {
  uint32_t a;
  if constexpr (isa_has_field<C, 'M'>)
    a = ea_of(x, field<C, 'M', 'R'>(x));
  else
    a = field<C, 'a'>(x);
  uint32_t code = field<C, 'd'>(x);
  if (field<C, 'W'>(x))
    reg_write(x.d, code, mem_read(x, SP_P, a));
  else
    mem_write(x, SP_P, a, reg_read(x.d, code, false));  // S belongs to the X and Y buses
}

template <isa_class C> void ex_rep(exec_ctx& x) { start_rep(x, loop_count<C>(x)); }
template <isa_class C> void ex_do_loop(exec_ctx& x) { start_do(x, loop_count<C>(x)); }

// move with a program-controller or m register: memory, an immediate or
// another register.
template <isa_class C>
void ex_movec(exec_ctx& x) {
  uint32_t dc;
  if constexpr (isa_has_field<C, 'c'>)
    dc = isa_register_base(C) + field<C, 'c'>(x);
  else
    dc = isa_register_base(C) + field<C, 'n'>(x);
  if constexpr (isa_has_field<C, 'i'>) {
    reg_write(x.d, dc, field<C, 'i'>(x));
  } else if constexpr (isa_has_field<C, 'e'>) {
    uint32_t other = field<C, 'e'>(x);
    if (field<C, 'W'>(x))
      reg_write(x.d, dc, reg_read(x.d, other));
    else
      reg_write(x.d, other, reg_read(x.d, dc));
  } else {
    int space = space_of(field<C, 'S'>(x));
    constexpr bool ea = isa_has_field<C, 'M'>;
    uint32_t mem;
    if constexpr (ea) mem = field<C, 'M', 'R'>(x);
    else mem = field<C, 'a'>(x);
    if (field<C, 'W'>(x)) {
      uint32_t v = ea ? operand_read(x, space, mem) : mem_read(x, space, mem);
      reg_write(x.d, dc, v);
    } else {
      uint32_t v = reg_read(x.d, dc);
      mem_write(x, space, ea ? ea_of(x, mem) : mem, v);
    }
  }
}

// lua ea,D: the updated address, the register unchanged.
template <isa_class C>
void ex_lua(exec_ctx& x) {
  core_agu_update(x.d.cc, field<C, 'M', 'R'>(x), true);
  uint32_t v = x.w[core_agu_word(field<C, 'R'>(x), CS_AGU_LATCH)];
  reg_write(x.d, isa_register_base(C) + field<C, 'n'>(x), v);
}

// tcc: the source of the JJJ field into the accumulator (no condition bits),
// and with address registers one r register into another.
template <isa_class C>
void ex_tcc(exec_ctx& x) {
  uint32_t* w = x.w;
  if (!condition<C>(x)) return;
  int dst = field<C, 'D'>(x) ? CS_B0 : CS_A0;
  uint32_t jjj = field<C, 'J'>(x);
  if (jjj == 0) {
    int src = dst == CS_A0 ? CS_B0 : CS_A0;
    core_mark_read(x.d, src == CS_A0 ? CS_A : CS_B);
    w[dst] = w[src];
    w[dst + 1] = w[src + 1];
    w[dst + 2] = w[src + 2];
    core_mark_changed(x.d, dst == CS_A0 ? CS_A : CS_B);
  } else {
    static constexpr uint8_t dxy[4] = {CS_X0, CS_Y0, CS_X1, CS_Y1};
    int src = dxy[jjj & 3];
    core_mark_read(x.d, src);
    acc_write(x.d, dst, w[src], 0);
  }
  if constexpr (C == IC_TCC_R)
    reg_write(x.d, D6_R0 + field<C, 'd'>(x), reg_read(x.d, D6_R0 + field<C, 's'>(x)));
}

// norm: the address unit counts the shifts in its work word of rn.
template <isa_class C>
void ex_norm(exec_ctx& x) {
  uint32_t* w = x.w;
  uint32_t reg = field<C, 'r'>(x);
  core_mark_read(x.d, CS_R0 + int(reg));
  w[core_agu_word(reg, CS_AGU_R)] = w[CS_R0 + reg];
  w[CS_PIPE_ALU_WORD] = x.op;
  sim_alu_norm(x.d.cc);
}

// div, dec, inc, the immediate multiplies: the data ALU alone.
template <isa_class>
void ex_alu(exec_ctx& x) {
  if (alu_fetch(x, x.op)) sim_alu_execute(x.d.cc);
}

template <isa_class C>
void ex_debugcc(exec_ctx& x) {
  if (condition<C>(x)) x.d.inst->flags |= SIM_ST_STOP;
}

template <isa_class>
void ex_debug(exec_ctx& x) {
  x.d.inst->flags |= SIM_ST_STOP;
}

// ori, andi: the byte into mr (bits 8-15), ccr or omr (the low byte).
template <isa_class C>
void ex_ccr(exec_ctx& x) {
  uint32_t* w = x.w;
  uint32_t ee = field<C, 'E'>(x);
  int row = ee == 2 ? CS_OMR : CS_SR;
  uint32_t shift = ee == 0 ? 8 : 0;
  uint32_t byte = field<C, 'i'>(x) << shift, keep = ~(0xFFu << shift);
  w[row] = C == IC_ORI ? w[row] | byte : w[row] & (byte | keep);
  core_mark_changed(x.d, row);
}

template <isa_class>
void ex_enddo(exec_ctx& x) {
  core_loop_exit(x.d);
}

// rts, rti: the return address from the stack, rti also sr.
template <isa_class C>
void ex_ret(exec_ctx& x) {
  uint32_t* w = x.w;
  uint32_t hi, lo;
  core_stack_pop(x.d, &hi, &lo);
  core_sp_dec(x.d);
  if constexpr (C == IC_RTI) {
    w[CS_SR] = lo;
    core_mark_changed(x.d, CS_SR);
  }
  x.next = hi & 0xFFFF;
  x.jumped = true;
  x.d.st->jump_taken = 1;
}

// What the attribute flags alone say: stop, wait, reset, swi, illegal (none
// of it inside an interrupt vector, whose attribute word B has none).
template <isa_class>
void ex_attributes(exec_ctx& x) {
  uint32_t* w = x.w;
  uint32_t attr = x.attr;
  if (attr & DEC_A_RESET) sim_reset_groups(x.d, RESET_INSTRUCTION, -1);
  if (attr & DEC_A_SWI) {
    if (attr & DEC_A_ILLEGAL)
      w[CS_IRQ_ILLEGAL] = 4;
    else
      w[CS_IRQ_SWI] = 4;
  }
  if (attr & DEC_A_WAIT) w[CS_PIPE_HOLD] = 1;
  if (attr & DEC_A_STOP) w[CS_PIPE_HOLD] = 2;
}

// ---- one instruction ---------------------------------------------------------------------

void execute(exec_ctx& x, uint32_t cls) {
  switch (cls) {
#define ISA_CLASS_EXECUTE(name, pattern, ext, what, dis, legal, analysis, execution) \
  case IC_##name:                                                                    \
    return ex_##execution<IC_##name>(x);
    ISA_CLASSES(ISA_CLASS_EXECUTE)
#undef ISA_CLASS_EXECUTE
    default:
      return;
  }
}

// ---- instruction records ---------------------------------------------------------------
// What the decode stage works out for a program word, kept per address and
// made at its first execution: the memo's decode, the class's handler (no
// dispatch on the class), the data-ALU descriptor of the word. A record
// holds the word it was made from in its key and is taken only while the
// word fetched (or latched, in a REP) is that word: whatever wrote program
// memory since (the program, the debugger, a load, a fill, a reset, a
// change of the map), the record of an address that now holds another word
// is made again. Illegal words take the memo's path.

constexpr ex_handler ex_handlers[IC_COUNT] = {
#define ISA_CLASS_HANDLER(name, pattern, ext, what, dis, legal, analysis, execution) \
  ex_##execution<IC_##name>,
    ISA_CLASSES(ISA_CLASS_HANDLER)
#undef ISA_CLASS_HANDLER
};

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
  // Its clocks where it is lean, else more than any budget holds: what the
  // lean loop compares with the clocks it has left.
  uint32_t lean_clocks;
  ex_handler fn;
  uint32_t alu[SIM_ALU_DESC_WORDS];
  xy_form xy;
};

}  // namespace

struct core_records {
  uint32_t core_bits;  // the key's bits of the device's core (sim_dec_key)
  core_record* page[REC_PAGES] = {};
  ~core_records() {
    for (core_record* p : page) delete[] p;
  }
};

void core_records_free::operator()(core_records* r) const { delete r; }

namespace {

void make_mul(xy_form& f, const uint32_t* a, const core_mark_row* mk);

// An XY record of x0-y1 (register fields 0 and 1) takes ex_xy_plain, with
// its marks worked out; the multiply's where its rows are plain ones.
void make_xy(core_record& r, uint32_t op, const core_mark_row* mk) {
  const uint32_t e = isa_field<IC_XY, 'e'>(op), g = isa_field<IC_XY, 'f'>(op);
  if (e >= 2 || g >= 2) return;
  xy_form& f = r.xy;
  const uint32_t xreg = isa_field<IC_XY, 'R'>(op);
  f.xreg = uint8_t(xreg);
  f.yreg = uint8_t(isa_field<IC_XY, 'r'>(op) | ((xreg >> 2) ^ 1) << 2);
  f.xmm = uint8_t(isa_field<IC_XY, 'M'>(op));
  f.ymm = uint8_t(isa_field<IC_XY, 'm'>(op));
  f.xrow = uint8_t(code_row[xx_code[e]]);
  f.yrow = uint8_t(code_row[yy_code[g]]);
  f.x_to_reg = uint8_t(isa_field<IC_XY, 'W'>(op));
  f.y_to_reg = uint8_t(isa_field<IC_XY, 'w'>(op));
  const core_mark_row &mx = mk[f.xrow], &my = mk[f.yrow];
  if (mx.slow || my.slow) return;
  const uint64_t one = 1;
  // The address unit reads r, m and n of both and may write r (the
  // general path takes a stream on r as one an update reaches).
  const uint64_t regs = (one << (CS_R0 + f.xreg)) | (one << (CS_R0 + f.yreg));
  const uint64_t agu = regs | (one << (CS_M0 + f.xreg)) | (one << (CS_M0 + f.yreg)) |
                       (one << (CS_N0 + f.xreg)) | (one << (CS_N0 + f.yreg));
  f.read = agu | (f.x_to_reg ? 0 : mx.bits) | (f.y_to_reg ? 0 : my.bits);
  f.in = agu | (f.x_to_reg ? 0 : mx.in_bits) | (f.y_to_reg ? 0 : my.in_bits);
  f.out = regs | (f.x_to_reg ? mx.bits : 0) | (f.y_to_reg ? my.bits : 0);
  f.change = (f.x_to_reg ? mx.bits : 0) | (f.y_to_reg ? my.bits : 0) |
             (f.xmm ? one << (CS_R0 + f.xreg) : 0) | (f.ymm ? one << (CS_R0 + f.yreg) : 0);
  make_mul(f, r.alu, mk);
  static constexpr ex_handler by_direction[4] = {ex_xy_plain<false, false>, ex_xy_plain<false, true>,
                                                 ex_xy_plain<true, false>, ex_xy_plain<true, true>};
  r.fn = by_direction[f.x_to_reg * 2 + f.y_to_reg];
  if (f.x_to_reg && f.y_to_reg && f.mul_acc != NO_MUL) {
    // by operation (mpy, mpyr, mac, macr) and accumulator
    static constexpr ex_handler by_mul[8] = {
        ex_xy_mul<false, false, CS_A0>, ex_xy_mul<false, false, CS_B0>, ex_xy_mul<false, true, CS_A0>,
        ex_xy_mul<false, true, CS_B0>,  ex_xy_mul<true, false, CS_A0>,  ex_xy_mul<true, false, CS_B0>,
        ex_xy_mul<true, true, CS_A0>,   ex_xy_mul<true, true, CS_B0>};
    const uint32_t op = r.alu[0];
    const int kind = op == SIM_ALU_MPY ? 0 : op == SIM_ALU_MPYR ? 1 : op == SIM_ALU_MAC ? 2 : 3;
    f.all_in = f.in | f.mul_in;
    f.all_out = f.out | f.mul_change;
    r.fn = by_mul[kind * 2 + (f.mul_acc == CS_B)];
  }
}

// The multiply of x0-y1 into a or b beside a move of the record, with its
// marks, where its rows are plain ones (else NO_MUL).
void make_mul(xy_form& f, const uint32_t* a, const core_mark_row* mk) {
  // the descriptor in the order of the CS_ALU_* words
  const uint32_t alu_op = a[0], s1 = a[CS_ALU_SRC1 - CS_ALU_OP], s2 = a[CS_ALU_SRC2 - CS_ALU_OP],
                 dst = a[CS_ALU_DST - CS_ALU_OP];
  const bool mul = alu_op == SIM_ALU_MPY || alu_op == SIM_ALU_MPYR || alu_op == SIM_ALU_MAC ||
                   alu_op == SIM_ALU_MACR;
  const auto xy_row = [](uint32_t v) { return v == CS_X0 || v == CS_X1 || v == CS_Y0 || v == CS_Y1; };
  f.mul_acc = NO_MUL;
  if (mul && xy_row(s1) && xy_row(s2) && (dst == CS_CODE_A || dst == CS_CODE_B)) {
    const int acc = dst == CS_CODE_A ? CS_A : CS_B;
    const core_mark_row &ma = mk[acc], &m1 = mk[s1], &m2 = mk[s2], &ms = mk[CS_SR];
    // (the parts in the order of the one-step multiply's words)
    if (!(ma.slow | m1.slow | m2.slow | ms.slow) && ma.parts == 3 &&
        ma.first == (acc == CS_A ? CS_A0 : CS_B0)) {
      f.mul_acc = uint8_t(acc);
      f.mul_read = ma.bits | m1.bits | m2.bits;
      f.mul_in = ma.in_bits | m1.in_bits | m2.in_bits;
      f.mul_change = ma.bits | ms.bits;
    }
  }
}

// The rows of the record's data-ALU operation (but norm) with the streams
// that could reach them, where all are plain (else alu_plain stays 0).
void make_alu(xy_form& f, const uint32_t* a, const core_mark_row* mk) {
  const uint32_t op = a[0], s1 = a[CS_ALU_SRC1 - CS_ALU_OP], s2 = a[CS_ALU_SRC2 - CS_ALU_OP],
                 dst = a[CS_ALU_DST - CS_ALU_OP];
  f.alu_plain = 0;
  if (op == SIM_ALU_NONE || op >= SIM_ALU_OPS || op == SIM_ALU_NORM) return;
  // a composite code's row, -1 for none (an immediate)
  const auto row_of = [](uint32_t code) {
    switch (code) {
      case CS_X0: case CS_X1: case CS_Y0: case CS_Y1: case CS_A1: case CS_B1: return int(code);
      case CS_CODE_X: return int(CS_X);
      case CS_CODE_Y: return int(CS_Y);
      case CS_CODE_A: return int(CS_A);
      case CS_CODE_B: return int(CS_B);
      default: return -1;
    }
  };
  int reads[3] = {-1, row_of(s1), s2 < uint32_t(CS_REG_ROWS) ? int(s2) : -1};
  if (dst == CS_CODE_A || dst == CS_A1) reads[0] = CS_A;
  else if (dst == CS_CODE_B || dst == CS_B1) reads[0] = CS_B;
  const int changes[2] = {row_of(dst), CS_SR};
  uint64_t in = 0, out = 0;
  for (int row : reads) {
    if (row < 0) continue;
    if (row >= CS_REG_ROWS || mk[row].slow) return;
    in |= mk[row].in_bits;
  }
  for (int row : changes) {
    if (row < 0) continue;
    if (row >= CS_REG_ROWS || mk[row].slow) return;
    out |= mk[row].bits;
  }
  f.alu_in = in;
  f.alu_out = out;
  f.alu_plain = 1;
}

// A single move of x0-y1, a or b with X or Y memory, or an address update,
// takes ex_mv_plain with its marks worked out (those of a and b are their
// own); the multiply's where its rows are plain ones.
template <isa_class C>
void make_mv(core_record& r, uint32_t op, const core_mark_row* mk) {
  xy_form& f = r.xy;
  uint32_t ea;
  if constexpr (C == IC_UPDATE) {
    ea = isa_field<C, 'M', 'R'>(op);
    f.space = MV_UPDATE_ONLY;
    f.x_to_reg = 0;
    f.acc = 0;
    f.xrow = 0;
  } else {
    const uint32_t code = isa_register_base(C) + isa_field<C, 'd'>(op);
    if (code == D6_A || code == D6_B) {
      f.acc = uint8_t(code == D6_A ? CS_A0 : CS_B0);
      f.xrow = 0;
    } else if (code >= D6_X0 && code <= D6_Y1) {
      f.acc = 0;
      f.xrow = uint8_t(code_row[code]);
      if (mk[f.xrow].slow) return;
    } else {
      return;
    }
    f.space = uint8_t(space_of(isa_field<C, 's'>(op)));
    f.x_to_reg = uint8_t(isa_field<C, 'W'>(op));
    if constexpr (isa_has_field<C, 'M'>) ea = isa_field<C, 'M', 'R'>(op);
    else ea = 0x100 | isa_field<C, 'a'>(op);  // a short address
  }
  f.alu_field = isa_field<C, 'o'>(op) != 0;
  const uint64_t one = 1;
  uint64_t agu = 0, rbit = 0;
  bool write_back = false;
  if (ea >= 0x100) {
    f.xmm = MV_ABSOLUTE;
    f.addr = uint16_t(ea & 0xFF);
  } else if (ea >> 3 == AGU_ABSOLUTE) {
    f.xmm = ea == 0x34 ? MV_IMMEDIATE : MV_EXT_ADDRESS;
  } else {
    f.xmm = uint8_t(ea >> 3);
    f.xreg = uint8_t(ea & 7);
    rbit = one << (CS_R0 + f.xreg);
    agu = rbit | one << (CS_M0 + f.xreg) | one << (CS_N0 + f.xreg);
    write_back = f.xmm != AGU_NO_UPDATE && f.xmm != AGU_INDEXED;
  }
  uint64_t bits = f.xrow ? mk[f.xrow].bits : 0, in_bits = f.xrow ? mk[f.xrow].in_bits : 0;
  f.acc_gathered = 0;
  if (f.acc && !f.x_to_reg && !mk[f.acc == CS_A0 ? CS_A : CS_B].slow) {
    const core_mark_row& ma = mk[f.acc == CS_A0 ? CS_A : CS_B];
    bits = ma.bits;
    in_bits = ma.in_bits;
    f.acc_gathered = 1;
  }
  f.read = agu | (f.x_to_reg ? 0 : bits);
  f.in = agu | (f.x_to_reg ? 0 : in_bits);
  f.out = rbit | (f.x_to_reg ? bits : 0);
  f.change = (f.x_to_reg ? bits : 0) | (write_back ? rbit : 0);
  make_mul(f, r.alu, mk);
  f.general = r.fn;
  r.fn = ex_mv_plain;
}

__attribute__((noinline)) const core_record& record_make(sim_device& d, uint32_t pc, uint32_t op) {
  if (!d.records) {
    d.records.reset(new core_records);
    d.records->core_bits = sim_dec_key(0, d.model);
  }
  core_record*& page = d.records->page[pc >> REC_PAGE_BITS];
  if (!page) page = new core_record[REC_PAGE_WORDS]();
  core_record& r = page[pc & (REC_PAGE_WORDS - 1)];
  r.e = sim_dec_lookup(dec_memo, op, d.model);
  r.fn = r.e.cls < IC_COUNT ? ex_handlers[r.e.cls] : nullptr;
  sim_alu_decode_parallel(op, r.alu, d.cc.v1);
  if (!r.e.legal && r.fn && d.cc.marks && d.cc.agu_plain) {
    switch (r.e.cls) {
      case IC_XY: make_xy(r, op, d.cc.marks); break;
      case IC_MEM_X0Y1: make_mv<IC_MEM_X0Y1>(r, op, d.cc.marks); break;
      case IC_MEM_X0Y1_SHORT: make_mv<IC_MEM_X0Y1_SHORT>(r, op, d.cc.marks); break;
      case IC_MEM_ACC: make_mv<IC_MEM_ACC>(r, op, d.cc.marks); break;
      case IC_MEM_ACC_SHORT: make_mv<IC_MEM_ACC_SHORT>(r, op, d.cc.marks); break;
      case IC_UPDATE: make_mv<IC_UPDATE>(r, op, d.cc.marks); break;
      default: break;
    }
  }
  if (d.cc.marks) make_alu(r.xy, r.alu, d.cc.marks);
  const uint32_t c = r.e.cls;
  r.rep_start = c == IC_REP_REG || c == IC_REP_EA || c == IC_REP_IMM || c == IC_REP_SHORT;
  r.lean = r.fn && !r.e.legal && r.e.cycles > 0 &&
           !(r.e.attr[0] & (DEC_A_RESET | DEC_A_SWI | DEC_A_WAIT | DEC_A_STOP | DEC_A_ILLEGAL)) &&
           c != IC_STOP && c != IC_WAIT && c != IC_RESET && c != IC_SWI && c != IC_ILLEGAL &&
           c != IC_NO_FORM && c != IC_DEBUG && c != IC_DEBUGCC;
  r.lean_clocks = r.lean ? 2 * r.e.cycles : ~0u;
  return r;
}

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

inline void history_note(sim_device& d, uint32_t pc, uint32_t op, uint32_t ext, uint32_t len) {
  // The ring's entry, after the one before went to the history streams.
  uint32_t words[2] = {op, ext};
  sim_history_note(d, pc, words, len > 1 ? 2 : 1);
}

// The interrupt recorded by the arbitration is taken before the instruction
// at pc: the vector's words run in place of the program's, and pc shows the
// first of them.
void start_service(sim_device& d, uint32_t pc) {
  uint32_t* w = d.core;
  w[CS_SVC_ACTIVE] = 1;
  w[CS_SVC_STATE] = 1;
  w[CS_SVC_BOUNDARIES] = 0;
  w[CS_SVC_RETURN] = pc;
  w[CS_PIPE_VECTOR] = 1;
  uint32_t vector = w[CS_ARB_VECTOR] & 0xFFFF;
  w[CS_PIPE_FETCH] = vector;
  if (w[CS_PC] != vector) {
    w[CS_PC] = vector;
    d.inst->pc = vector;
  }
  core_irq_ack_periph(d);
}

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

// A chip's debug instruction whose stop is due halts the core before it
// runs (sim_device::debug_halts): the core stays at the boundary before it,
// keeping an interrupt that this begin took, and the clock is not made. 1
// when it halts. The one the host resumed the chip at runs as an
// instruction (the chip withdraws the stop it asks for).
__attribute__((noinline)) bool debug_halt(sim_device& d, uint32_t cls, uint32_t op, uint32_t pc) {
  uint32_t* w = d.core;
  if (int32_t(pc) == d.debug_pass_pc) {
    d.debug_pass_pc = -1;
    return false;
  }
  if (cls == IC_DEBUGCC && !core_test_cc(isa_field<IC_DEBUGCC, 'C'>(op), w[CS_SR])) return false;
  // This begin updated the trace bits, unless it repeats an instruction,
  // runs a vector's word or took an interrupt (whose start stays). The next
  // begin updates them again, which must change no more than this one did:
  // with T set, a trace request that this one did not raise (none is
  // pending) must not be raised then.
  bool again = !w[CS_PIPE_REPEAT] && !w[CS_SVC_ACTIVE] && !w[CS_REP_ACTIVE];
  if (again && (w[CS_SR] & SR_T) && !w[CS_IRQ_TRACE]) w[CS_TRACE_T_PREV] = 0;
  w[CS_PIPE_NEW_INSTR] = 1;
  w[CS_PIPE_FETCH] = pc;
  if (w[CS_PC] != pc) {
    w[CS_PC] = pc;
    d.inst->pc = pc;
  }
  d.inst->flags |= SIM_ST_HALT;
  // The clock notices it where it looks for nappers to wake.
  d.wake_tick = 0;
  return true;
}

// The instruction at pc from its first word on (begin_instruction): op,
// and ext and pext where it repeats the latched one.
[[gnu::always_inline]] inline bool begin_fetched(sim_device& d, uint32_t pc, uint32_t op, uint32_t ext,
                                                 bool pext, bool repeat) {
  uint32_t* w = d.core;
  const uint32_t model = d.model;
  const core_record* rec = nullptr;
  const sim_dec_entry* e;
  if (sim_fast & SIM_FAST_RECORDS) {
    rec = &record_of(d, pc, op & WORD24_MASK);
    e = &rec->e;
  } else {
    e = &sim_dec_lookup(dec_memo, op, model);
  }
  if (__builtin_expect(d.debug_halts, 0) && (e->cls == IC_DEBUGCC || e->cls == IC_DEBUG) &&
      debug_halt(d, e->cls, op, pc))
    return false;
  uint32_t len = e->words;
  if (!repeat) {
    bool x2 = false;
    ext = len > 1 ? fetch_word(d, pc + 1, &x2) : 0;
    if (e->legal) {
      // an illegal opcode stops the run; one of no form requests the
      // illegal-instruction interrupt, the others run as a no-operation
      d.inst->flags |= SIM_ST_ILLEGAL;
      rec = nullptr;
      if (e->legal == 1) {
        op = ext = 0;
        e = &sim_dec_lookup(dec_memo, op, model);
      }
    }
    w[CS_PIPE_OPCODE] = op;
    w[CS_PIPE_EXT] = ext;
    w[CS_PIPE_INSTR_PC] = pc;
    w[CS_PIPE_PC_EXT] = pext;
    if (pc != w[CS_PC]) {
      w[CS_PC] = pc;
      d.inst->pc = pc;
    }
    history_note(d, pc, op, ext, len);
  }
  const sim_dec_entry& f = *e;
  uint32_t cls = f.cls;
  bool vector = w[CS_PIPE_VECTOR] != 0;
  uint32_t attr = f.attr[vector ? 1 : 0];
  w[CS_PIPE_CLASS] = cls;
  w[CS_PIPE_CLASS_FLAGS] = attr;
  w[CS_PIPE_CYCLES] = f.cycles;
  w[CS_PIPE_FETCHES] = f.fetches;
  w[CS_PIPE_WORDS] = len;

  exec_ctx x{d, w, op, ext, pc, len, attr, (pc + len) & 0xFFFF, false, 0, nullptr};
  if (rec && rec->fn) {
    x.alu_desc = rec->alu;
    x.xy = &rec->xy;
    rec->fn(x);
  } else {
    execute(x, cls);
  }
  w[CS_PIPE_DATA_EXT] = x.ext_bus;
  w[CS_PIPE_SEQUENTIAL] = !x.jumped;

  // Where the program goes on: an interrupt's vector words run in the
  // program's flow and then return, unless they changed the flow.
  uint32_t next = x.next;
  if (w[CS_SVC_ACTIVE]) {
    uint32_t state = w[CS_SVC_STATE];
    w[CS_SVC_BOUNDARIES]++;
    if (x.jumped || state != 1 || len > 1 || cls == IC_STOP || cls == IC_WAIT || cls == IC_SWI ||
        cls == IC_ILLEGAL || cls == IC_NO_FORM) {
      if (!x.jumped) next = w[CS_SVC_RETURN];
      w[CS_SVC_ACTIVE] = 0;
      w[CS_SVC_STATE] = 0;
      w[CS_PIPE_VECTOR] = 0;
      w[CS_PIPE_SEQUENTIAL] = 0;
    } else {
      w[CS_SVC_STATE] = 2;
    }
  }
  w[CS_PIPE_NEXT_PC] = next;
  return true;
}

// Starts the instruction at the fetch latch (or from an interrupt vector):
// decodes it, runs its effect, and lays out its cycles. 0 when a chip's
// debug instruction halted the core instead.
bool begin_instruction(sim_device& d) {
  uint32_t* w = d.core;
  w[CS_PIPE_NEW_INSTR] = 0;
  w[CS_PIPE_CYCLE] = 0;
  w[CS_PIPE_DATA_EXT] = 0;
  if (w[CS_PIPE_SWALLOW]) {
    // a refill cycle after a restart
    w[CS_PIPE_CYCLES] = 1;
    w[CS_PIPE_FETCHES] = 0;
    w[CS_PIPE_PC_EXT] = 0;
    w[CS_PIPE_SEQUENTIAL] = 0;
    return true;
  }
  // A program write of omr changes the memory map from the next instruction on.
  if (w[CS_OMR] != w[CS_PIPE_OMR_APPLIED]) core_take_map_omr(d, w[CS_OMR]);
  bool repeat = w[CS_PIPE_REPEAT] != 0;
  // Decided at the boundary before (core_boundary) unless the run stopped
  // there, or there was no such boundary (after a restart or a hold).
  uint32_t decided = w[CS_PIPE_ARBITRATED];
  w[CS_PIPE_ARBITRATED] = 0;
  if (decided != 1 && interruptible(w)) {
    if (!decided) trace_boundary(w);
    if (core_irq_arbitrate(d)) start_service(d, w[CS_PIPE_FETCH] & 0xFFFF);
  }
  uint32_t pc = w[CS_PIPE_FETCH] & 0xFFFF;
  bool pext = false;
  uint32_t op, ext = 0;
  if (repeat) repeated_words(w, pc, op, ext, pext);
  else op = fetch_word(d, pc, &pext);
  return begin_fetched(d, pc, op, ext, pext, repeat);
}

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

// The end of an instruction's last cycle: completion, REP, the loop end.
void complete_instruction(sim_device& d) {
  uint32_t* w = d.core;
  w[CS_PIPE_NEW_INSTR] = 1;
  if (w[CS_PIPE_SWALLOW]) {
    w[CS_PIPE_SWALLOW]--;
    return;
  }
  device_inst* inst = d.inst;
  inst->ictr++;
  uint32_t next = w[CS_PIPE_NEXT_PC];
  uint32_t cls = w[CS_PIPE_CLASS];
  bool rep_start = cls == IC_REP_REG || cls == IC_REP_EA || cls == IC_REP_IMM || cls == IC_REP_SHORT;
  if (w[CS_REP_ACTIVE] && !rep_start && rep_pass(d)) {
    inst->flags |= SIM_ST_REP;
    return;
  }
  inst->flags |= SIM_ST_DONE;
  if (w[CS_PIPE_SEQUENTIAL]) next = loop_end(d, next);
  w[CS_PIPE_FETCH] = next & 0xFFFF;
  if (w[CS_PC] != w[CS_PIPE_FETCH]) {
    w[CS_PC] = w[CS_PIPE_FETCH];
    inst->pc = w[CS_PC];
  }
}

// The wait states of one bus access, from bcr: X bits 12-15, Y bits 8-11
// (the Y I/O range bits 0-3), P bits 4-7.
inline uint32_t wait_states(const uint32_t* w, uint32_t bus) {
  uint32_t bcr = w[CS_BCR];
  switch (bus) {
    case EXT_X: return (bcr >> 12) & 15;
    case EXT_Y: return (w[CS_PIPE_DATA_EXT] & EXT_Y_IO) ? bcr & 15 : (bcr >> 8) & 15;
    default: return (bcr >> 4) & 15;
  }
}

// An event of the bus ("cont", "ws") for the extended history streams; the
// lists are looked at only when the device has a history stream.
inline void bus_event(sim_device& d, const char* name) {
  if (d.history_outputs) sim_services.output_event(d, name);
}

// A held second clock: WAIT until an interrupt would be taken, STOP until
// IRQA goes low. 1 while the hold goes on.
bool hold(sim_device& d) {
  uint32_t* w = d.core;
  if (w[CS_PIPE_HOLD] == 1) {
    if (core_irq_arbitrate(d)) {
      w[CS_PIPE_HOLD] = 0;
      return false;
    }
    d.inst->flags |= SIM_ST_DONE;
    return true;
  }
  if (!d.sig[SIG_STOP]) {
    d.sig[SIG_STOP] = 1;
    sim_reset_groups(d, RESET_STOP, -1);
  }
  if (w[CS_PIN_IRQ_A]) {
    d.inst->flags |= SIM_ST_DONE;
    return true;
  }
  d.sig[SIG_STOP] = 0;
  w[CS_PIPE_HOLD] = 0;
  w[CS_IRQ_B] = w[CS_IRQ_NMI] = w[CS_EDGE_B] = 0;
  w[CS_IRQ_C] = w[CS_IRQ_D] = w[CS_EDGE_C] = w[CS_EDGE_D] = 0;
  return false;
}

}  // namespace

namespace {

// The first clock of an instruction cycle after its begin: the cycle's
// external accesses take the bus one after the other.
void first_clock(sim_device& d, bool begun) {
  uint32_t* w = d.core;
  if (begun) {
    uint32_t i = w[CS_PIPE_CYCLE];
    w[CS_PIPE_EXT_PEND_P] = ((w[CS_PIPE_FETCHES] >> i) & 1) && w[CS_PIPE_PC_EXT];
    bool last = i + 1 >= w[CS_PIPE_CYCLES];
    uint32_t data = last ? w[CS_PIPE_DATA_EXT] : 0;
    w[CS_PIPE_EXT_PEND_X] = (data & EXT_X) != 0;
    w[CS_PIPE_EXT_PEND_Y] = (data & EXT_Y) != 0;
    if (data & EXT_P) w[CS_PIPE_EXT_PEND_P] = 1;
  }
  // The external access of this cycle: X, else Y, else P.
  uint32_t bus = 0;
  if (w[CS_PIPE_EXT_PEND_X]) {
    bus = EXT_X;
    w[CS_PIPE_EXT_PEND_X] = 0;
  } else if (w[CS_PIPE_EXT_PEND_Y]) {
    bus = EXT_Y;
    w[CS_PIPE_EXT_PEND_Y] = 0;
  } else if (w[CS_PIPE_EXT_PEND_P]) {
    bus = EXT_P;
    w[CS_PIPE_EXT_PEND_P] = 0;
  }
  w[CS_PIPE_EXT_NOW] = bus;
  w[CS_PIPE_WAIT_COUNT] = bus ? wait_states(w, bus) : 0;
  w[CS_PIPE_CONTENTION] =
      (w[CS_PIPE_EXT_PEND_X] | w[CS_PIPE_EXT_PEND_Y] | w[CS_PIPE_EXT_PEND_P]) != 0;
  // Another external access waits for the bus: a clock with contention,
  // which the profiler counts as a stall (a wait state is none).
  if (w[CS_PIPE_CONTENTION]) {
    bus_event(d, "cont");
    if (prof_live) sim_services.prof_stall(d);
  }
  d.sig[SIG_PHASE] = PHASE_SECOND;
}

}  // namespace

void core_clock(sim_device& d) {
  uint32_t* w = d.core;
  if (d.sig[SIG_RESET]) {
    sim_reset_groups(d, RESET_HARDWARE, -1);
    core_end_cycle_pins(d);
    d.inst->flags |= SIM_ST_DONE;
    return;
  }
  uint32_t* phase = &d.sig[SIG_PHASE];
  switch (*phase) {
    case PHASE_SECOND:
    case PHASE_WAIT:
      if (w[CS_PIPE_HOLD] && w[CS_PIPE_CYCLE] + 1 >= w[CS_PIPE_CYCLES] && hold(d)) break;
      if (w[CS_PIPE_WAIT_COUNT]) {
        w[CS_PIPE_WAIT_COUNT]--;
        *phase = PHASE_WAIT;
        bus_event(d, "ws");
        break;
      }
      *phase = PHASE_FIRST;
      if (w[CS_PIPE_CONTENTION]) break;  // the cycle repeats for the next access
      if (++w[CS_PIPE_CYCLE] >= w[CS_PIPE_CYCLES]) complete_instruction(d);
      break;
    default: {
      bool begun = !w[CS_PIPE_CONTENTION];
      if (begun && w[CS_PIPE_NEW_INSTR] && !begin_instruction(d)) return;
      first_clock(d, begun);
      break;
    }
  }
  core_end_cycle_pins(d);
}

namespace {

// core_begin_fused after its begin.
inline int begun_fused(sim_device& d) {
  uint32_t* w = d.core;
  // Internal words and data, nothing held: the cycles run out unwatched.
  // The lines are seen as the clock sees them at its end; with them as they
  // are, the later clocks of the instruction see nothing new.
  bool runs_out = !w[CS_PIPE_HOLD] && !w[CS_PIPE_DATA_EXT] && !w[CS_PIPE_PC_EXT];
  if (runs_out) core_end_cycle_pins(d);
  if (runs_out && !d.sig[SIG_RESET]) return int(2 * w[CS_PIPE_CYCLES]);
  first_clock(d, true);
  if (!runs_out) core_end_cycle_pins(d);
  return 0;
}

}  // namespace

int core_begin_fused(sim_device& d) {
  if (!begin_instruction(d)) return -1;
  return begun_fused(d);
}

void core_begin_rest(sim_device& d) { first_clock(d, true); }

namespace {

// Whether the IRQ and NMI lines stand as the core last saw them, so that
// core_end_cycle_pins would change nothing until a pin is written.
inline bool pins_settled(const sim_device& d) {
  if (d.pin_groups <= 0) return true;
  const uint32_t* w = d.core;
  const uint32_t* p = sim_pins(d, 0);
  return p[0] == w[CS_PIN_LAST_LEVELS] && p[1] == w[CS_PIN_LAST_DRIVEN] && w[CS_PIN_SEEN] &&
         d.model != MODEL_81055;
}

// The history ring's entry of an instruction (sim_history_note, with no
// history stream).
inline void history_lean(dbg_state* st, uint32_t pc, uint32_t op, uint32_t ext, uint32_t len) {
  if (!st->history) return;
  st->history_index = int((uint32_t(st->history_index) + 1) % HIST_SIZE);
  if (st->history_size < INT32_MAX) st->history_size++;
  uint32_t* e = st->history + st->history_index * HIST_ENTRY_WORDS;
  e[0] = pc;
  e[1] = op;
  e[2] = len > 1 ? ext : 0;
  memset(e + 3, 0, sizeof(uint32_t) * (HIST_ENTRY_WORDS - 3));
}

// Where the lean loop may begin an instruction: nothing that
// begin_instruction would do beyond the fetch and the decode (a refill, a
// new map, an arbitration, a service's words), a go, and no request of the
// user.
inline bool lean_may_begin(const sim_device& d) {
  const uint32_t* w = d.core;
  return core_before_instruction(d) && !(w[CS_PIPE_SWALLOW] | w[CS_SVC_ACTIVE] | w[CS_PIPE_VECTOR]) &&
         (w[CS_PIPE_ARBITRATED] == 1 || w[CS_PIPE_REPEAT] || w[CS_REP_ACTIVE]) &&
         w[CS_OMR] == w[CS_PIPE_OMR_APPLIED] && d.st->run_mode == RUN_GO &&
         !ses_interrupt_request.load(std::memory_order_relaxed);
}

}  // namespace

namespace {

// A lean instruction between its begin and its completion.
struct lean_instr {
  int L;           // its clocks
  bool rep_start;  // a REP
  bool jumped;     // it changed the flow, to next
  uint32_t next;
};

// The words of the instruction in flight that the lean loop owes
// (SIM_FAST_LAZY_WORDS). Every instruction rewrites them, and nothing inside
// a stretch of lean instructions reads them: not the handlers, the memory,
// the models a bus access reaches, the arbitration or the quiet stop
// evaluation. So the loop keeps the last instruction's record and the few
// values they derive from, and writes them (lean_pay) before anything else
// may look: at every exit of the loop, before an instruction goes on the
// general way, before a stop evaluation in full (breakpoints, their
// commands, the state file, the displays), before an interrupt's service
// starts; the run driver, the commands, the chip and the state file thus
// find them exact. CS_PIPE_INSTR_PC is written at every fetch all the same:
// the profiler reads it at every boundary.
//   CS_PIPE_NEW_INSTR, CS_PIPE_CYCLE, CS_PIPE_DATA_EXT, CS_PIPE_ARBITRATED,
//   CS_PIPE_OPCODE, CS_PIPE_EXT, CS_PIPE_PC_EXT, CS_PIPE_CLASS,
//   CS_PIPE_CLASS_FLAGS, CS_PIPE_CYCLES, CS_PIPE_FETCHES, CS_PIPE_WORDS,
//   CS_PIPE_SEQUENTIAL, CS_PIPE_NEXT_PC, CS_PIPE_EXT_PEND_P/X/Y,
//   CS_PIPE_EXT_NOW, CS_PIPE_WAIT_COUNT, CS_PIPE_CONTENTION, CS_PIPE_FETCH.
struct lean_owed {
  const core_record* rec = nullptr;  // the last instruction completed; null: nothing owed
  // The latched words and address, which a REP's passes run again, and
  // whether they are external (only before the first fetch of the stretch).
  uint32_t op, ext, pc, pext;
  uint32_t next, fetch;  // where the last one went on, and the next fetch
  bool jumped;
  uint32_t arbitrated;   // its boundary made the interrupt decision
};

// The owed words taken from what the device shows when a stretch starts.
inline void lean_owed_start(const uint32_t* w, lean_owed& o) {
  o.rec = nullptr;
  o.op = w[CS_PIPE_OPCODE];
  o.ext = w[CS_PIPE_EXT];
  o.pc = w[CS_PIPE_INSTR_PC];
  o.pext = w[CS_PIPE_PC_EXT];
  o.fetch = w[CS_PIPE_FETCH];
}

// The owed words written: what the eager loop leaves after the instruction.
__attribute__((noinline)) void lean_pay(sim_device& d, lean_owed& o) {
  const core_record* r = o.rec;
  if (!r) return;
  o.rec = nullptr;
  uint32_t* w = d.core;
  // (the counter group's shown words too: fused clocks ran)
  if (d.count_group) d.count_stale = true;
  w[CS_PIPE_NEW_INSTR] = 1;
  w[CS_PIPE_CYCLE] = r->e.cycles;
  w[CS_PIPE_DATA_EXT] = 0;
  w[CS_PIPE_ARBITRATED] = o.arbitrated;
  w[CS_PIPE_OPCODE] = o.op;
  w[CS_PIPE_EXT] = o.ext;
  w[CS_PIPE_PC_EXT] = o.pext;
  w[CS_PIPE_CLASS] = r->e.cls;
  w[CS_PIPE_CLASS_FLAGS] = r->e.attr[0];
  w[CS_PIPE_CYCLES] = r->e.cycles;
  w[CS_PIPE_FETCHES] = r->e.fetches;
  w[CS_PIPE_WORDS] = r->e.words;
  w[CS_PIPE_SEQUENTIAL] = !o.jumped;
  w[CS_PIPE_NEXT_PC] = o.next;
  w[CS_PIPE_EXT_PEND_P] = w[CS_PIPE_EXT_PEND_X] = w[CS_PIPE_EXT_PEND_Y] = 0;
  w[CS_PIPE_EXT_NOW] = w[CS_PIPE_WAIT_COUNT] = w[CS_PIPE_CONTENTION] = 0;
  w[CS_PIPE_FETCH] = o.fetch;
}

// The words of an instruction begun the lean way, after it ran: what the
// general begin leaves (but CS_PIPE_INSTR_PC, written at its fetch).
inline void lean_begun_words(uint32_t* w, const core_record& r, const exec_ctx& x, bool repeat) {
  w[CS_PIPE_NEW_INSTR] = 0;
  w[CS_PIPE_CYCLE] = 0;
  w[CS_PIPE_ARBITRATED] = 0;
  if (!repeat) {
    w[CS_PIPE_OPCODE] = x.op;
    w[CS_PIPE_EXT] = x.ext;
    w[CS_PIPE_PC_EXT] = 0;
  }
  w[CS_PIPE_CLASS] = r.e.cls;
  w[CS_PIPE_CLASS_FLAGS] = x.attr;
  w[CS_PIPE_CYCLES] = r.e.cycles;
  w[CS_PIPE_FETCHES] = r.e.fetches;
  w[CS_PIPE_WORDS] = x.len;
  w[CS_PIPE_DATA_EXT] = x.ext_bus;
  w[CS_PIPE_SEQUENTIAL] = !x.jumped;
  w[CS_PIPE_NEXT_PC] = x.next;
}

// Begins the next instruction (lean_may_begin holds) the lean way: true
// when it ran, for lean_complete to complete; else it was begun the general
// way and *begun is core_begin_fused's answer. room: the clocks it may take.
// OWED: the words are owed in o (all written again before it answers false).
template <bool OWED>
[[gnu::always_inline]] inline bool lean_begin(sim_device& d, int room, bool& settled, lean_instr& li,
                                              int* begun, lean_owed& o, exec_ctx& x) {
  uint32_t* w = d.core;
  device_inst* inst = d.inst;
  if (prof_live) sim_prof_sample(d);
  // From here on the instruction is begun: where it cannot run here, it
  // goes on the general way (as core_begin_fused leaves it).
  const bool repeat = w[CS_PIPE_REPEAT] != 0;
  uint32_t pc, op, ext = 0;
  bool pext = false;
  const core_record* rp = nullptr;
  if (repeat) {
    if (OWED) {
      pc = o.pc, op = o.op, ext = o.ext, pext = o.pext != 0;
      // A pass after one that ran here: the record it ran with, of the
      // same latched words.
      if (sim_fast & SIM_FAST_REP_PASSES) rp = o.rec;
    } else {
      repeated_words(w, pc, op, ext, pext);
    }
  } else {
    pc = (OWED ? o.fetch : w[CS_PIPE_FETCH]) & 0xFFFF;
    if (!core_mem_read_lean(d, SP_P, pc, &op) && !core_mem_read_mapped(d, SP_P, pc, &op)) op = fetch_word(d, pc, &pext);
  }
  const core_record& r = rp ? *rp : record_of(d, pc, op & WORD24_MASK);
  const int L = int(r.lean_clocks);
  if (r.lean_clocks > uint32_t(room) || pext) {
    if (OWED) lean_pay(d, o);
    w[CS_PIPE_NEW_INSTR] = 0;
    w[CS_PIPE_CYCLE] = 0;
    w[CS_PIPE_DATA_EXT] = 0;
    w[CS_PIPE_ARBITRATED] = 0;
    *begun = begin_fetched(d, pc, op, ext, pext, repeat) ? begun_fused(d) : -1;
    return false;
  }
  const uint32_t len = r.e.words;
  if (!repeat) {
    bool x2 = false;
    if (len > 1) ext = fetch_word(d, pc + 1, &x2);
    if (OWED) o.op = op, o.ext = ext, o.pc = pc, o.pext = 0;
    w[CS_PIPE_INSTR_PC] = pc;
    if (pc != w[CS_PC]) {
      w[CS_PC] = pc;
      inst->pc = pc;
    }
    history_lean(d.st, pc, op, ext, len);
  }
  x.op = op;
  x.ext = ext;
  x.pc = pc;
  x.len = len;
  x.attr = r.e.attr[0];
  x.next = (pc + len) & 0xFFFF;
  x.jumped = false;
  x.ext_bus = 0;
  x.alu_desc = r.alu;
  x.xy = &r.xy;
  r.fn(x);
  if (!OWED) lean_begun_words(w, r, x, repeat);
  // What the instruction may have moved: an external access, a hold, the
  // reset line (the general way), pins, a model woken, a nap that ends
  // within it, a flag of the clock (on from the end of its first clock).
  // One test for the usual case, where none of it happened.
  if (__builtin_expect((x.ext_bus | w[CS_PIPE_HOLD] | d.sig[SIG_RESET] | d.pins_dirty | inst->flags | !settled) ||
                           (d.asleep & d.fuse_sleepers) != d.fuse_sleepers || d.ticks + uint64_t(L) > d.wake_tick,
                       0)) {
    if (x.ext_bus | w[CS_PIPE_HOLD] | d.sig[SIG_RESET]) {
      if (OWED) lean_pay(d, o), lean_begun_words(w, r, x, repeat);
      *begun = begun_fused(d);
      return false;
    }
    // The lines move only where a pin was written.
    if (!settled || d.pins_dirty) {
      core_end_cycle_pins(d);
      settled = pins_settled(d);
    }
    if (d.pins_dirty | inst->flags || (d.asleep & d.fuse_sleepers) != d.fuse_sleepers ||
        d.ticks + uint64_t(L) > d.wake_tick) {
      if (OWED) lean_pay(d, o), lean_begun_words(w, r, x, repeat);
      *begun = L;
      return false;
    }
  }
  if (OWED) {
    o.rec = &r;
    o.next = x.next;
    o.jumped = x.jumped;
    o.arbitrated = 0;
  }
  li = {L, r.rep_start, x.jumped, x.next};
  return true;
}

// A lean instruction's cycles run out (core_complete_fused), it completes,
// and its last clock's boundary and stop evaluation are made: 1 where the
// evaluation was quiet, 0 where it went the full way and the device runs
// on, -1 where it stopped or a command ran (epoch moved: then nothing of
// the device is touched any more). OWED: as lean_begin.
// plain: the batch is quiet and no C I/O address is set (what stands over
// a stretch).
template <bool OWED>
[[gnu::always_inline]] inline int lean_complete(sim_device& d, int n, const lean_instr& li, uint64_t epoch,
                                                lean_owed& o, bool plain) {
  uint32_t* w = d.core;
  device_inst* inst = d.inst;
  const int L = li.L;
  if (!OWED) {
    w[CS_PIPE_EXT_PEND_P] = w[CS_PIPE_EXT_PEND_X] = w[CS_PIPE_EXT_PEND_Y] = 0;
    w[CS_PIPE_EXT_NOW] = w[CS_PIPE_WAIT_COUNT] = w[CS_PIPE_CONTENTION] = 0;
    w[CS_PIPE_CYCLE] = uint32_t(L / 2);
    w[CS_PIPE_NEW_INSTR] = 1;
  }
  inst->ictr++;
  if (!OWED && d.count_group) d.count_stale = true;
  inst->cyc += uint32_t(L) - 1;
  d.ticks += uint64_t(L);
  uint32_t flag = SIM_ST_DONE;
  if (w[CS_REP_ACTIVE] && !li.rep_start && rep_pass(d)) flag = SIM_ST_REP;
  if (flag == SIM_ST_DONE) {
    const uint32_t next = (li.jumped ? li.next : loop_end(d, li.next)) & 0xFFFF;
    if (OWED) o.fetch = next;
    else w[CS_PIPE_FETCH] = next;
    if (w[CS_PC] != next) {
      w[CS_PC] = next;
      inst->pc = next;
    }
    // The boundary (core_boundary).
    if (interruptible(w)) {
      trace_boundary(w);
      if (!core_irq_quiet(w) && !core_irq_asleep_quiet(d) && core_irq_arbitrate(d)) {
        if (OWED) lean_pay(d, o);
        start_service(d, next);
        w[CS_PIPE_ARBITRATED] = 1;
      } else if (OWED) {
        o.arbitrated = 1;
      } else {
        w[CS_PIPE_ARBITRATED] = 1;
      }
    }
  }
  inst->cyc++;
  // The stop evaluation of the last clock, quiet or in full (where
  // breakpoints are tested at boundaries, the clock's own way).
  if ((plain || (d.check_quiet == SIM_QUIET_ALL && inst->pc != d.cio_at[0] && inst->pc != d.cio_at[1])) &&
      !inst->abort && !ses_interrupt_request.load(std::memory_order_relaxed)) {
    dbg_state* st = d.st;
    st->jump_taken = 0;
    st->input_eof = 0;
    if (prof_live | (sim_chip_hooks != nullptr)) {
      // A boundary the running chip lets pass untold, as its hook passes it.
      sim_chip_quiet* q = d.chip_quiet;
      if (!prof_live && q && q->pass(inst->pc, inst->cyc)) return 1;
      // (which look at the boundary's flags; the chip's hook may stop it)
      inst->flags = flag;
      if (prof_live) sim_services.prof_boundary(d, n);
      if (sim_chip_hooks) {
        sim_chip_hooks->boundary(d);
        if (inst->flags & SIM_ST_STOP) {
          inst->flags = 0;
          st->running = 0;
          return -1;
        }
      }
      inst->flags = 0;
    }
    return 1;
  }
  if (OWED) lean_pay(d, o);
  inst->flags = flag;
  if (!sim_boundary_stop(d, n) || epoch != sim_world_epoch) return -1;
  return 0;
}

template <bool OWED>
int run_lean(sim_device& d, int n, int budget, int* made) {
  uint32_t* w = d.core;
  const uint64_t epoch = sim_world_epoch;
  int done = 0;
  int begun = CORE_LEAN_NONE;
  // What may stop the loop before an instruction is looked at in full here
  // and after a stop evaluation in full; in between only an instruction can
  // move it: a write of omr, an interrupt's service started at a boundary.
  bool again = true;
  bool settled = pins_settled(d);
  lean_instr li;
  lean_owed o;
  if (OWED) lean_owed_start(w, o);
  exec_ctx x{d, w, 0, 0, 0, 0, 0, 0, false, 0, nullptr};
  // (the run driver makes these again only between two calls)
  const bool plain = d.check_quiet == SIM_QUIET_ALL && d.cio_at[0] > 0xFFFF && d.cio_at[1] > 0xFFFF;
  while (done < budget) {
    if (again) {
      if (!lean_may_begin(d)) break;
      again = false;
    } else if (w[CS_OMR] != w[CS_PIPE_OMR_APPLIED] || w[CS_SVC_ACTIVE]) {
      break;
    }
    if (!lean_begin<OWED>(d, budget - done, settled, li, &begun, o, x)) break;
    done += li.L;
    int quiet = lean_complete<OWED>(d, n, li, epoch, o, plain);
    if (quiet < 0) break;
    if (!quiet) {
      // (the full evaluation may have served a request that moved pc)
      again = true;
      settled = pins_settled(d);
      if (OWED) lean_owed_start(w, o);
    }
  }
  // (after a stop or a command nothing is owed: the full evaluation paid)
  if (OWED) lean_pay(d, o);
  *made = done;
  return begun;
}

}  // namespace

int core_run_lean(sim_device& d, int n, int budget, int* made) {
  // (where breakpoints are tested at every boundary, the words would be
  // paid at every one of them: written as they go)
  if ((sim_fast & SIM_FAST_LAZY_WORDS) && d.check_quiet == SIM_QUIET_ALL) return run_lean<true>(d, n, budget, made);
  return run_lean<false>(d, n, budget, made);
}

int core_lean_begin(sim_device& d, int room, int* begun) {
  *begun = CORE_LEAN_NONE;
  if (!lean_may_begin(d)) return 0;
  bool settled = pins_settled(d);
  lean_instr li;
  lean_owed o;
  exec_ctx x{d, d.core, 0, 0, 0, 0, 0, 0, false, 0, nullptr};
  return lean_begin<false>(d, room, settled, li, begun, o, x) ? li.L : 0;
}

void core_lean_complete(sim_device& d, int n) {
  const uint32_t* w = d.core;
  const uint32_t cls = w[CS_PIPE_CLASS];
  lean_instr li{int(2 * w[CS_PIPE_CYCLES]),
                cls == IC_REP_REG || cls == IC_REP_EA || cls == IC_REP_IMM || cls == IC_REP_SHORT,
                !w[CS_PIPE_SEQUENTIAL], w[CS_PIPE_NEXT_PC]};
  lean_owed o;
  lean_complete<false>(d, n, li, sim_world_epoch, o, false);
}

void core_complete_fused(sim_device& d) {
  uint32_t* w = d.core;
  // What the cycles of an internal instruction leave behind them.
  w[CS_PIPE_EXT_PEND_P] = w[CS_PIPE_EXT_PEND_X] = w[CS_PIPE_EXT_PEND_Y] = 0;
  w[CS_PIPE_EXT_NOW] = w[CS_PIPE_WAIT_COUNT] = w[CS_PIPE_CONTENTION] = 0;
  w[CS_PIPE_CYCLE] = w[CS_PIPE_CYCLES];
  d.sig[SIG_PHASE] = PHASE_FIRST;
  complete_instruction(d);
}

void core_boundary(sim_device& d) {
  uint32_t* w = d.core;
  if (!w[CS_PIPE_NEW_INSTR] || w[CS_PIPE_SWALLOW] || !interruptible(w)) return;
  trace_boundary(w);
  if (!core_irq_quiet(w) && core_irq_arbitrate(d)) start_service(d, w[CS_PIPE_FETCH] & 0xFFFF);
  w[CS_PIPE_ARBITRATED] = 1;
}

void core_run_stopped(sim_device& d) {
  if (d.core[CS_PIPE_ARBITRATED] == 1) d.core[CS_PIPE_ARBITRATED] = 2;
}

// After a reset or a write of pc: nothing in flight, fetch from pc on, two
// refill cycles that complete nothing; the counters and the history count
// start again.
void core_restart_pipeline(sim_device& d) {
  uint32_t* w = d.core;
  w[CS_PIPE_EXT_PEND_P] = w[CS_PIPE_EXT_PEND_X] = w[CS_PIPE_EXT_PEND_Y] = 0;
  w[CS_PIPE_EXT_NOW] = w[CS_PIPE_CONTENTION] = w[CS_PIPE_CONT_HOLD] = 0;
  w[CS_PIPE_WAIT_COUNT] = 0;
  w[CS_SVC_ACTIVE] = w[CS_SVC_STATE] = w[CS_SVC_PREV_STATE] = w[CS_SVC_BOUNDARIES] = 0;
  w[CS_PIPE_VECTOR] = 0;
  w[CS_REP_ACTIVE] = 0;
  w[CS_PIPE_REPEAT] = 0;
  w[CS_PIPE_HOLD] = 0;
  w[CS_PIPE_ARBITRATED] = 0;
  w[CS_PIN_SEEN] = 0;
  d.sig[SIG_STOP] = 0;
  w[CS_PIPE_FETCH] = w[CS_PC] & 0xffff;
  w[CS_PC] = w[CS_PIPE_FETCH];
  d.inst->pc = w[CS_PC];
  w[CS_PIPE_NEW_INSTR] = 1;
  w[CS_PIPE_CYCLE] = w[CS_PIPE_CYCLES] = 0;
  w[CS_PIPE_SWALLOW] = 2;
  d.sig[SIG_PHASE] = PHASE_FIRST;
  d.inst->cyc = 0;
  d.inst->ictr = 0;
  d.st->history_size = 0;
}

void sim_history_note(sim_device& d, uint32_t pc, const uint32_t* words, int count) {
  dbg_state* st = d.st;
  if (!st->history) return;
  if (st->history_size > 0 && d.history_outputs) sim_services.output_history(d, st->history_index);
  // (the index is 0 to HIST_SIZE - 1: unsigned, the remainder is a mask)
  st->history_index = int((uint32_t(st->history_index) + 1) % HIST_SIZE);
  // A count of instructions since the pipeline restarted: it stops at the
  // largest value instead of wrapping negative on a long run.
  if (st->history_size < INT32_MAX) st->history_size++;
  uint32_t* e = st->history + st->history_index * HIST_ENTRY_WORDS;
  memset(e, 0, sizeof(uint32_t) * HIST_ENTRY_WORDS);
  e[0] = pc;
  if (count <= 2) {  // an instruction's one or two words
    if (count > 0) e[1] = words[0];
    if (count > 1) e[2] = words[1];
    return;
  }
  for (int k = 0; k < count && k < HIST_ENTRY_WORDS - 1; k++) e[k + 1] = words[k];
}

}  // namespace DSP_NS
