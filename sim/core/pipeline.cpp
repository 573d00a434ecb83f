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

#include "sim/core/exec.h"

namespace DSP_NS {

namespace core_exec {

sim_dec_memo dec_memo;

}  // namespace core_exec

using namespace core_exec;

namespace {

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

// The same for a move that reads nothing (an immediate short, none): it
// comes between the operation's two phases unseen, and they run in one call.
template <isa_class C, void (*MOVE)(exec_ctx&, pending&)>
void parallel_quiet_move(exec_ctx& x) {
  if (!(sim_fast & SIM_FAST_ALU_JOINED)) return parallel<C, MOVE>(x);
  pending p;
  bool gathered = true;
  if (field<C, 'o'>(x)) {
    if (alu_gathers(x)) alu_joined_gathered(x);
    else if (alu_describe(x, x.op)) sim_alu_execute_joined(x.d.cc), gathered = false;
  }
  MOVE(x, p);
  apply(x.d, p);
  // (no move, and an operation, if any, with its marks gathered: it stayed
  // within the core's registers, exec_ctx::pure)
  if constexpr (MOVE == move_none<C>) x.pure = gathered;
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
  constexpr bool call = C == IC_JSCC_SHORT || C == IC_JSR_SHORT;
  if (condition<C>(x)) jump(x, field<C, 'a'>(x), call);
  // (a jump that pushes nothing: exec_ctx::pure)
  x.pure = !call;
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

template <isa_class C> void ex_rep(exec_ctx& x) {
  start_rep(x, loop_count<C>(x));
  // (an immediate count: nothing but the core's words; exec_ctx::pure)
  if constexpr (!isa_has_field<C, 'd'> && !isa_has_field<C, 'M'> && isa_has_field<C, 'i'>) x.pure = true;
}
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
    x.d.attention = 1;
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

}  // namespace

namespace core_exec {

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

__attribute__((noinline)) void xy_general(exec_ctx& x) { parallel<IC_XY, move_xy<IC_XY>>(x); }

extern const ex_handler ex_handlers[IC_COUNT] = {
#define ISA_CLASS_HANDLER(name, pattern, ext, what, dis, legal, analysis, execution) \
  ex_##execution<IC_##name>,
    ISA_CLASSES(ISA_CLASS_HANDLER)
#undef ISA_CLASS_HANDLER
};

// The interrupt recorded by the arbitration is taken before the instruction
// at pc: the vector's words run in place of the program's, and pc shows the
// first of them.
void start_service(sim_device& d, uint32_t pc) {
  uint32_t* w = d.core;
  w[CS_SVC_ACTIVE] = 1;
  d.attention = 1;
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

}  // namespace core_exec

namespace {

inline void history_note(sim_device& d, uint32_t pc, uint32_t op, uint32_t ext, uint32_t len) {
  // The ring's entry, after the one before went to the history streams.
  uint32_t words[2] = {op, ext};
  sim_history_note(d, pc, words, len > 1 ? 2 : 1);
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

}  // namespace

namespace core_exec {

bool begin_general(sim_device& d, uint32_t pc, uint32_t op, uint32_t ext, bool pext, bool repeat) {
  return begin_fetched(d, pc, op, ext, pext, repeat);
}

}  // namespace core_exec

namespace {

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
inline int begun(sim_device& d) {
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

int core_exec::begun_fused(sim_device& d) { return begun(d); }

int core_begin_fused(sim_device& d) {
  if (!begin_instruction(d)) return -1;
  return begun(d);
}

void core_begin_rest(sim_device& d) { first_clock(d, true); }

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