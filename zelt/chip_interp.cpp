// The chip that executes with the instruction-set tables: a small
// interpreter of the forms a debugger session needs to see a program run
// (flow control, loops, moves, the debug instructions and the hardware
// stack). Any other instruction stops the chip as an illegal instruction
// would. It keeps P, X and Y memory, the core registers by debug-path index
// and the hardware stack; the debug port's rules are not here.
#include <cstdlib>
#include <cstring>

#include "isa/dis.h"
#include "isa/isa_tables.h"
#include "zelt/chip.h"
#include "zelt/emu_chip.h"

namespace plat {

namespace {

// The forms executed, by the class of the instruction set's encoding rows.
enum exec_form : int {
  F_NONE, F_XYMEM, F_IMM, F_REGREG, F_UPDATE, F_JCC_SHORT, F_JSCC_SHORT, F_JSR_SHORT,
  F_JMP_SHORT, F_JSCC_EA, F_JSR_EA, F_JCC_EA, F_JMP_EA, F_BITJUMP, F_LOOP, F_MOVEC, F_DEBUGCC,
  F_DEBUG, F_RTS, F_RTI, F_NOP,
};
struct class_form {
  uint8_t first, last;  // classes (encoding rows) first..last
  exec_form form;
};
constexpr class_form class_forms[] = {
    {1, 8, F_XYMEM},        {11, 14, F_IMM},        {15, 17, F_REGREG},     {18, 18, F_UPDATE},
    {22, 22, F_JSCC_SHORT}, {23, 23, F_JCC_SHORT},  {24, 24, F_JSR_SHORT},  {25, 25, F_JMP_SHORT},
    {26, 26, F_JSCC_EA},    {27, 27, F_JSR_EA},     {30, 33, F_BITJUMP},    {36, 37, F_BITJUMP},
    {40, 41, F_BITJUMP},    {44, 44, F_JCC_EA},     {45, 45, F_JMP_EA},     {48, 51, F_BITJUMP},
    {54, 55, F_BITJUMP},    {58, 59, F_BITJUMP},    {71, 78, F_LOOP},       {79, 86, F_MOVEC},
    {93, 93, F_DEBUGCC},    {94, 94, F_DEBUG},      {101, 101, F_RTS},      {106, 106, F_RTI},
    {107, 107, F_NOP},
};

struct form_table {
  uint8_t by_class[hw::ISA_CLASS_COUNT] = {};
  form_table() {
    for (const class_form& f : class_forms)
      for (int c = f.first; c <= f.last; c++) by_class[c] = uint8_t(f.form);
  }
};
const form_table forms;

int form_of(uint32_t w) {
  uint32_t cls = hw::dis_class_scan(w, 1);
  return cls < uint32_t(hw::ISA_CLASS_COUNT) ? int(forms.by_class[cls]) : int(F_NONE);
}

// Widths of the core registers by debug-path index: the chip keeps only the
// bits that exist, as the hardware does.
uint32_t core_mask(int index) {
  switch (index) {
    case 3: case 7: return 0xff;                 // a2, b2
    case EMU_REG_OMR: return 0xff;
    case EMU_REG_SP: return 0x3f;
    default: break;
  }
  if (index >= 10 && index <= 41) return 0xffff;  // la .. ssl
  return 0xffffff;
}

// A space's memory comes into being on its first write: until then it reads
// 0 everywhere, as after power-on, and costs nothing. Likewise a space
// without a map has every address mapped.
struct interp {
  uint32_t* mem[EMU_SPACES];     // EMU_MEM_WORDS words each, or null: all 0
  uint8_t* mapped[EMU_SPACES];   // 1 where a block of the model lies; null: all
  uint32_t core[EMU_CORE_REGS];  // by debug-path index; sp lives here too
  uint32_t stack_hi[EMU_STACK_DEPTH];
  uint32_t stack_lo[EMU_STACK_DEPTH];

  uint32_t* words(int space) {
    uint32_t*& w = mem[space];
    if (!w) {
      w = static_cast<uint32_t*>(calloc(EMU_MEM_WORDS, sizeof(uint32_t)));
      if (!w) abort();  // no memory for the emulated system at all
    }
    return w;
  }
  uint32_t mread(int space, uint32_t address) const {
    if (space < 0 || space >= EMU_SPACES || address >= EMU_MEM_WORDS) return 0;
    const uint8_t* m = mapped[space];
    const uint32_t* w = mem[space];
    return w && (!m || m[address]) ? w[address] : 0;
  }
  void mwrite(int space, uint32_t address, uint32_t word) {
    if (space < 0 || space >= EMU_SPACES || address >= EMU_MEM_WORDS) return;
    const uint8_t* m = mapped[space];
    if (!m || m[address]) words(space)[address] = word & 0xffffff;
  }
  // The registers as an instruction sees them: a move from ssh pops the
  // stack and a move to it pushes; bcr and ipr are X:$fffe and X:$ffff.
  uint32_t ireg_read(int index) {
    if (index < 0 || index >= EMU_CORE_REGS) return 0;
    if (index == EMU_REG_SSH) {
      uint32_t v = plain_read(index);
      core[EMU_REG_SP] = (core[EMU_REG_SP] - 1) & 0x3f;
      return v;
    }
    return plain_read(index);
  }
  void ireg_write(int index, uint32_t value) {
    if (index < 0 || index >= EMU_CORE_REGS) return;
    if (index == EMU_REG_SSH) core[EMU_REG_SP] = (core[EMU_REG_SP] + 1) & 0x3f;
    plain_write(index, value);
  }
  // The stack pointer's low four bits index the stack.
  uint32_t plain_read(int index) const {
    uint32_t sp = core[EMU_REG_SP];
    switch (index) {
      case EMU_REG_SSH: return stack_hi[sp % EMU_STACK_DEPTH];
      case EMU_REG_SSL: return stack_lo[sp % EMU_STACK_DEPTH];
      case EMU_REG_BCR: return mread(EMU_SP_X, 0xfffe);
      case EMU_REG_IPR: return mread(EMU_SP_X, 0xffff);
      default: return core[index];
    }
  }
  void plain_write(int index, uint32_t value) {
    value &= core_mask(index);
    uint32_t sp = core[EMU_REG_SP];
    switch (index) {
      case EMU_REG_SSH: stack_hi[sp % EMU_STACK_DEPTH] = value; break;
      case EMU_REG_SSL: stack_lo[sp % EMU_STACK_DEPTH] = value; break;
      case EMU_REG_BCR: mwrite(EMU_SP_X, 0xfffe, value); break;
      case EMU_REG_IPR: mwrite(EMU_SP_X, 0xffff, value); break;
      default: core[index] = value; break;
    }
  }
};

inline uint32_t bits(uint32_t w, int hi, int lo) { return (w >> lo) & ((1u << (hi - lo + 1)) - 1); }

// Board indexes of the registers the interpreter touches.
enum : int {
  R_A0 = 1, R_A1 = 2, R_A2 = 3, R_B0 = 5, R_B1 = 6, R_B2 = 7, R_LA = 10, R_LC = 11, R_M0 = 12,
  R_N0 = 20, R_R0 = 30, R_X0 = 43, R_X1 = 44, R_Y0 = 46, R_Y1 = 47,
};
constexpr uint32_t SR_LF = 0x8000;

// One instruction in flight: its address, words, and what it did.
struct exec_ctx {
  interp* chip;
  chip_port* port;
  uint32_t pc, w0, w1;
  uint32_t next;     // address of the next instruction
  int illegal;
  int stop_bits;     // 1: a debug instruction asks to stop after it
  int uses_ext;
};

uint32_t& reg(interp* c, int index) { return c->core[index]; }

// The six-bit register codes, read and written as moves see them.
int code_ok(uint32_t code) {
  return (code >= 4 && code < 40) || (code >= 57 && code <= 63);
}

uint32_t acc_read(interp* c, int a) {
  uint32_t x2 = reg(c, a ? R_B2 : R_A2) & 0xff, x1 = reg(c, a ? R_B1 : R_A1);
  uint32_t ext = (x1 & 0x800000) ? 0xff : 0;
  if (x2 == ext) return x1;
  return (x2 & 0x80) ? 0x800000 : 0x7fffff;  // limited on a move out
}

uint32_t code_read(interp* c, uint32_t code) {
  static const int data_index[12] = {R_X0, R_X1, R_Y0, R_Y1, R_A0, R_B0, R_A2, R_B2, R_A1, R_B1, 0, 0};
  if (code >= 4 && code < 14) return reg(c, data_index[code - 4]);
  if (code == 14 || code == 15) return acc_read(c, code - 14);
  if (code >= 16 && code < 24) return reg(c, R_R0 + int(code - 16));
  if (code >= 24 && code < 32) return reg(c, R_N0 + int(code - 24));
  if (code >= 32 && code < 40) return reg(c, R_M0 + int(code - 32));
  static const int pc_index[7] = {EMU_REG_SR, EMU_REG_OMR, EMU_REG_SP, EMU_REG_SSH,
                                  EMU_REG_SSL, R_LA, R_LC};
  if (code >= 57 && code <= 63) return c->ireg_read(pc_index[code - 57]);
  return 0;
}

void code_write(interp* c, uint32_t code, uint32_t v) {
  static const int data_index[10] = {R_X0, R_X1, R_Y0, R_Y1, R_A0, R_B0, R_A2, R_B2, R_A1, R_B1};
  v &= 0xffffff;
  if (code >= 4 && code < 14) {
    c->ireg_write(data_index[code - 4], v);
    return;
  }
  if (code == 14 || code == 15) {
    int b = code == 15;
    reg(c, b ? R_B1 : R_A1) = v;
    reg(c, b ? R_B0 : R_A0) = 0;
    reg(c, b ? R_B2 : R_A2) = (v & 0x800000) ? 0xff : 0;
    return;
  }
  if (code >= 16 && code < 24) return c->ireg_write(R_R0 + int(code - 16), v);
  if (code >= 24 && code < 32) return c->ireg_write(R_N0 + int(code - 24), v);
  if (code >= 32 && code < 40) return c->ireg_write(R_M0 + int(code - 32), v);
  static const int pc_index[7] = {EMU_REG_SR, EMU_REG_OMR, EMU_REG_SP, EMU_REG_SSH,
                                  EMU_REG_SSL, R_LA, R_LC};
  if (code >= 57 && code <= 63) c->ireg_write(pc_index[code - 57], v);
}

// Address arithmetic of an address-register update, as the instruction
// set's address prediction does it for the extended cores.
uint32_t modifier_add(uint32_t r, uint32_t o, int subtract, uint32_t m) {
  return hw::dis_modifier_add(r, o, subtract, m, 4);
}

// The address of an effective address MMMRRR, updating rn as the mode says.
// 0 when the mode is not an address (immediate or undefined).
int ea_address(exec_ctx& x, uint32_t ea, uint32_t* address) {
  interp* c = x.chip;
  uint32_t mode = ea >> 3, n = ea & 7;
  if (mode == 6) {
    if (ea != 0x30) return 0;
    x.uses_ext = 1;
    x.next = (x.pc + 2) & 0xffff;
    *address = x.w1 & 0xffff;
    return 1;
  }
  uint32_t& r = reg(c, R_R0 + int(n));
  uint32_t nn = reg(c, R_N0 + int(n)), m = reg(c, R_M0 + int(n));
  switch (mode) {
    case 0: *address = r; r = modifier_add(r, nn, 1, m); break;
    case 1: *address = r; r = modifier_add(r, nn, 0, m); break;
    case 2: *address = r; r = modifier_add(r, 1, 1, m); break;
    case 3: *address = r; r = modifier_add(r, 1, 0, m); break;
    case 4: *address = r; break;
    case 5: *address = modifier_add(r, nn, 0, m); break;
    default: r = modifier_add(r, 1, 1, m); *address = r; break;
  }
  return 1;
}

int cond_true(uint32_t sr, uint32_t cc) {
  int c = sr & 1, v = (sr >> 1) & 1, z = (sr >> 2) & 1, n = (sr >> 3) & 1, u = (sr >> 4) & 1,
      e = (sr >> 5) & 1, l = (sr >> 6) & 1;
  int t;
  switch (cc & 7) {
    case 0: t = !c; break;
    case 1: t = !(n ^ v); break;
    case 2: t = !z; break;
    case 3: t = !n; break;
    case 4: t = !(z | (!u & !e)); break;
    case 5: t = !e; break;
    case 6: t = !l; break;
    default: t = !(z | (n ^ v)); break;
  }
  return (cc & 8) ? !t : t;
}

// The hardware stack: sp counts entries; ssh/ssl of the entry sp points at.
void push(interp* c, uint32_t hi, uint32_t lo) {
  uint32_t sp = (c->core[EMU_REG_SP] + 1) & 0x3f;
  c->core[EMU_REG_SP] = sp;
  c->stack_hi[sp % EMU_STACK_DEPTH] = hi & 0xffff;
  c->stack_lo[sp % EMU_STACK_DEPTH] = lo & 0xffff;
}
void pop(interp* c, uint32_t* hi, uint32_t* lo) {
  uint32_t sp = c->core[EMU_REG_SP];
  *hi = c->stack_hi[sp % EMU_STACK_DEPTH];
  *lo = c->stack_lo[sp % EMU_STACK_DEPTH];
  c->core[EMU_REG_SP] = (sp - 1) & 0x3f;
}

uint32_t mem_read(exec_ctx& x, int space, uint32_t address) {
  x.port->data(space, address & 0xffff, 0);
  return x.chip->mread(space, address & 0xffff);
}
void mem_write(exec_ctx& x, int space, uint32_t address, uint32_t v) {
  x.port->data(space, address & 0xffff, 1);
  x.chip->mwrite(space, address & 0xffff, v);
}

void jump_to_sub(exec_ctx& x, uint32_t target) {
  push(x.chip, x.next, x.chip->core[EMU_REG_SR]);
  x.next = target & 0xffff;
}

// Memory operand of the move forms: ea form (bit 14) or short address.
int move_memory(exec_ctx& x, uint32_t w, int space, int rd, uint32_t code) {
  uint32_t address;
  if (bits(w, 14, 14)) {
    uint32_t ea = bits(w, 13, 8);
    if (ea == 0x34) {  // immediate: only as a source
      if (!rd) return 0;
      x.uses_ext = 1;
      x.next = (x.pc + 2) & 0xffff;
      code_write(x.chip, code, x.w1);
      return 1;
    }
    if (!ea_address(x, ea, &address)) return 0;
  } else {
    address = bits(w, 13, 8);
  }
  if (rd) code_write(x.chip, code, mem_read(x, space, address));
  else mem_write(x, space, address, code_read(x.chip, code));
  return 1;
}

int exec_bitjump(exec_ctx& x, uint32_t w) {
  interp* c = x.chip;
  int sub = bits(w, 16, 16);
  uint32_t form = bits(w, 15, 14), b = bits(w, 4, 0);
  if (b >= 24) return 0;
  int set = bits(w, 5, 5), y = bits(w, 6, 6);
  int space = y ? EMU_SP_Y : EMU_SP_X;
  uint32_t operand;
  x.uses_ext = 1;
  switch (form) {
    case 0: operand = mem_read(x, space, bits(w, 13, 8)); break;
    case 1: {
      uint32_t ea = bits(w, 13, 8), address;
      if (ea == 0x30 || !ea_address(x, ea, &address)) return 0;
      operand = mem_read(x, space, address);
      break;
    }
    case 2: operand = mem_read(x, space, 0xffc0 + bits(w, 13, 8)); break;
    default: {
      uint32_t code = bits(w, 13, 8);
      if (!code_ok(code)) return 0;
      operand = code_read(c, code);
      break;
    }
  }
  x.next = x.pc + 2;
  if (int((operand >> b) & 1) == set) {
    if (sub) jump_to_sub(x, x.w1);
    else x.next = x.w1 & 0xffff;
  }
  return 1;
}

int exec_one(exec_ctx& x);

// rep: the next instruction runs count times (0 counts as 65536); only a
// one-word instruction that does not change the flow may be repeated.
int exec_rep(exec_ctx& x, uint32_t count) {
  interp* c = x.chip;
  uint32_t address = x.next;
  uint32_t w = c->mread(EMU_SP_P, address);
  int f = form_of(w);
  if (f != F_XYMEM && f != F_IMM && f != F_REGREG && f != F_UPDATE && f != F_NOP) return 0;
  uint32_t n = count & 0xffff ? count & 0xffff : 0x10000;
  for (uint32_t i = 0; i < n; i++) {
    exec_ctx r{c, x.port, address, w, c->mread(EMU_SP_P, address + 1), address + 1, 0, 0, 0};
    if (!exec_one(r) || r.uses_ext) return 0;
    x.stop_bits |= r.stop_bits;
  }
  c->core[R_LC] = 0;
  x.next = address + 1;
  return 1;
}

int exec_loop(exec_ctx& x, uint32_t w) {
  interp* c = x.chip;
  int rep = bits(w, 5, 5);
  int space = bits(w, 6, 6) ? EMU_SP_Y : EMU_SP_X;
  uint32_t count;
  if (bits(w, 7, 7)) {
    count = bits(w, 3, 0) << 8 | bits(w, 15, 8);
  } else {
    switch (bits(w, 15, 14)) {
      case 0: count = mem_read(x, space, bits(w, 13, 8)); break;
      case 1: {
        uint32_t ea = bits(w, 13, 8), address;
        if (ea == 0x30 || !ea_address(x, ea, &address)) return 0;
        count = mem_read(x, space, address);
        break;
      }
      case 3: {
        uint32_t code = bits(w, 13, 8);
        if (!code_ok(code) || (!rep && code == 60)) return 0;
        count = code_read(c, code);
        break;
      }
      default: return 0;
    }
  }
  count &= 0xffff;
  if (rep) {
    x.next = x.pc + 1;
    return exec_rep(x, count);
  }
  // do: the loop's la/lc, then its start and sr, go on the stack.
  x.uses_ext = 1;
  push(c, c->core[R_LA], c->core[R_LC]);
  x.next = x.pc + 2;
  push(c, x.next, c->core[EMU_REG_SR]);
  c->core[R_LA] = x.w1 & 0xffff;
  c->core[R_LC] = count ? count : 0x10000;
  c->core[EMU_REG_SR] |= SR_LF;
  return 1;
}

int exec_movec(exec_ctx& x, uint32_t w) {
  interp* c = x.chip;
  uint32_t dc = bits(w, 5, 0);
  int rd = bits(w, 15, 15);
  int space = bits(w, 6, 6) ? EMU_SP_Y : EMU_SP_X;
  if (bits(w, 19, 16) == 4) {
    uint32_t other = bits(w, 13, 8);
    if (!code_ok(other)) return 0;
    if (rd) code_write(c, dc, code_read(c, other));
    else code_write(c, other, code_read(c, dc));
    return 1;
  }
  if (bits(w, 7, 7)) {
    code_write(c, dc, bits(w, 15, 8));
    return 1;
  }
  return move_memory(x, w, space, rd, dc);
}

// Executes the instruction of x; 0 when it is not one the chip executes.
int exec_one(exec_ctx& x) {
  interp* c = x.chip;
  uint32_t w = x.w0;
  int f = form_of(w);
  uint32_t sr = c->core[EMU_REG_SR];
  // Every parallel-move form here moves only: a data-ALU operation is not executed.
  if ((f == F_XYMEM || f == F_IMM || f == F_REGREG || f == F_UPDATE) && (w & 0xff) != 0) return 0;
  switch (f) {
    case F_XYMEM: {
      uint32_t code = bits(w, 21, 20) << 3 | bits(w, 18, 16);
      if (!code_ok(code)) return 0;
      return move_memory(x, w, bits(w, 19, 19) ? EMU_SP_Y : EMU_SP_X, bits(w, 15, 15), code);
    }
    case F_IMM: {
      uint32_t code = bits(w, 20, 16), v = bits(w, 15, 8);
      // A short immediate lands in the top byte of a data register.
      code_write(c, code, code < 16 ? v << 16 : v);
      return 1;
    }
    case F_REGREG: {
      uint32_t s = bits(w, 17, 13), d = bits(w, 12, 8);
      if (!code_ok(s) || !code_ok(d)) return 0;
      code_write(c, d, code_read(c, s));
      return 1;
    }
    case F_UPDATE: {
      uint32_t a;
      return ea_address(x, bits(w, 12, 8), &a);
    }
    case F_JSCC_SHORT:
      if (cond_true(sr, bits(w, 15, 12))) jump_to_sub(x, bits(w, 11, 0));
      return 1;
    case F_JCC_SHORT:
      if (cond_true(sr, bits(w, 15, 12))) x.next = bits(w, 11, 0);
      return 1;
    case F_JSR_SHORT: jump_to_sub(x, bits(w, 11, 0)); return 1;
    case F_JMP_SHORT: x.next = bits(w, 11, 0); return 1;
    case F_JSCC_EA: case F_JSR_EA: case F_JCC_EA: case F_JMP_EA: {
      uint32_t target;
      if (!ea_address(x, bits(w, 13, 8), &target)) return 0;
      bool cond = f == F_JSCC_EA || f == F_JCC_EA;
      if (cond && !cond_true(sr, bits(w, 3, 0))) return 1;
      if (f == F_JSCC_EA || f == F_JSR_EA) jump_to_sub(x, target);
      else x.next = target & 0xffff;
      return 1;
    }
    case F_BITJUMP: return exec_bitjump(x, w);
    case F_LOOP: return exec_loop(x, w);
    case F_MOVEC: return exec_movec(x, w);
    case F_DEBUGCC:
      if (cond_true(sr, bits(w, 3, 0))) x.stop_bits = 1;
      return 1;
    case F_DEBUG: x.stop_bits = 1; return 1;
    case F_RTS: {
      uint32_t hi, lo;
      pop(c, &hi, &lo);
      x.next = hi;
      return 1;
    }
    case F_RTI: {
      uint32_t hi, lo;
      pop(c, &hi, &lo);
      x.next = hi;
      c->core[EMU_REG_SR] = lo;
      return 1;
    }
    case F_NOP: return 1;
    default: return 0;
  }
}

// After the instruction at address: the end of a do loop's body.
void loop_end(interp* c, uint32_t address, uint32_t* next) {
  if (!(c->core[EMU_REG_SR] & SR_LF) || address != c->core[R_LA]) return;
  if (c->core[R_LC] > 1) {
    c->core[R_LC]--;
    *next = c->stack_hi[c->core[EMU_REG_SP] % EMU_STACK_DEPTH];
    return;
  }
  uint32_t hi, lo;
  pop(c, &hi, &lo);
  c->core[EMU_REG_SR] = (c->core[EMU_REG_SR] & ~SR_LF) | (lo & SR_LF);
  pop(c, &hi, &lo);
  c->core[R_LA] = hi;
  c->core[R_LC] = lo;
}

// One instruction from P memory at pc; 0 when the chip stopped.
int step(interp* c, chip_port& port) {
  uint32_t pc = c->core[EMU_REG_PC] & 0xffff;
  if (port.fetch(pc)) return 0;
  exec_ctx x{c, &port, pc, c->mread(EMU_SP_P, pc), c->mread(EMU_SP_P, pc + 1),
             (pc + 1) & 0xffff, 0, 0, 0};
  // Not executed: the chip stops before it.
  if (!exec_one(x)) return 0;
  uint32_t last = x.uses_ext ? pc + 1 : pc;
  loop_end(c, last & 0xffff, &x.next);
  c->core[EMU_REG_PC] = x.next & 0xffff;
  return !port.done(pc, x.stop_bits != 0);
}

// 1 when the regions of the space leave no address out.
bool covers_space(const emu_region* regions, int count, int space) {
  uint64_t next = 0;  // the first address not yet known to be covered
  for (bool grew = true; grew && next < EMU_MEM_WORDS;) {
    grew = false;
    for (int i = 0; i < count; i++) {
      const emu_region& r = regions[i];
      if (r.space == space && r.low <= next && r.high >= next) {
        next = uint64_t(r.high) + 1;
        grew = true;
      }
    }
  }
  return next >= EMU_MEM_WORDS;
}

class interp_chip final : public chip {
 public:
  interp_chip() : s_(static_cast<interp*>(calloc(1, sizeof(interp)))) {
    if (!s_) abort();  // no memory for the emulated system at all
    power_on();
  }
  ~interp_chip() override {
    clear_memory();
    attach(nullptr, nullptr, 0);
    free(s_);
  }

  void attach(const char*, const emu_region* regions, int count) override {
    if (count < 0 || !regions) count = 0;
    for (int sp = 0; sp < EMU_SPACES; sp++) {
      // A space mapped whole keeps no map at all.
      if (count == 0 || covers_space(regions, count, sp)) {
        free(s_->mapped[sp]);
        s_->mapped[sp] = nullptr;
        continue;
      }
      uint8_t*& m = s_->mapped[sp];
      if (!m) {
        m = static_cast<uint8_t*>(malloc(EMU_MEM_WORDS));
        if (!m) abort();
      }
      memset(m, 0, EMU_MEM_WORDS);
      for (int i = 0; i < count; i++) {
        const emu_region& r = regions[i];
        if (r.space != sp || r.low > r.high || r.low >= EMU_MEM_WORDS) continue;
        uint32_t high = r.high < EMU_MEM_WORDS ? r.high : EMU_MEM_WORDS - 1;
        memset(m + r.low, 1, high - r.low + 1);
      }
    }
  }
  // Power-on gives the memories back rather than clearing them.
  void power_on() override {
    clear_memory();
    attach(nullptr, nullptr, 0);
    reset();
  }
  void clear_memory() {
    for (int sp = 0; sp < EMU_SPACES; sp++) {
      free(s_->mem[sp]);
      s_->mem[sp] = nullptr;
    }
  }
  void reset() override {
    memset(s_->core, 0, sizeof s_->core);
    // A reset leaves the modifier registers at $ffff (linear addressing) and
    // sr with the interrupt mask at 3, as the silicon does.
    for (int m = EMU_REG_M0; m < EMU_REG_M0 + 8; m++) s_->core[m] = 0xffff;
    s_->core[EMU_REG_SR] = 0x300;
    memset(s_->stack_hi, 0, sizeof s_->stack_hi);
    memset(s_->stack_lo, 0, sizeof s_->stack_lo);
  }
  uint32_t mem_read(int space, uint32_t address) override { return s_->mread(space, address); }
  void mem_write(int space, uint32_t address, uint32_t word) override {
    s_->mwrite(space, address, word);
  }
  uint32_t reg_read(int index) override {
    return index >= 0 && index < EMU_CORE_REGS ? s_->plain_read(index) : 0;
  }
  void reg_write(int index, uint32_t value) override {
    if (index >= 0 && index < EMU_CORE_REGS) s_->plain_write(index, value);
  }
  int run(int budget, chip_port& port, int* halted) override {
    int done = 0;
    *halted = 0;
    while (done < budget) {
      done++;
      if (!step(s_, port)) {
        *halted = 1;
        break;
      }
    }
    return done;
  }
  interp* state() { return s_; }

 private:
  interp* s_;
};

}  // namespace

chip* chip_interp_create() { return new interp_chip(); }

bool chip_interp_storage(chip* c, chip_interp_view* view) {
  auto* i = dynamic_cast<interp_chip*>(c);
  if (!i) return false;
  interp* s = i->state();
  view->mem = s->mem;
  view->mapped = s->mapped;
  view->core = s->core;
  view->stack_hi = s->stack_hi;
  view->stack_lo = s->stack_lo;
  return true;
}

uint32_t* chip_interp_words(chip* c, int space) {
  auto* i = dynamic_cast<interp_chip*>(c);
  return i && space >= 0 && space < EMU_SPACES ? i->state()->words(space) : nullptr;
}

void chip_interp_clear_memory(chip* c) {
  if (auto* i = dynamic_cast<interp_chip*>(c)) i->clear_memory();
}

}  // namespace plat
