/*
 * Interprets a subset of the DSP chip's instructions out of P memory and keeps the debug port's
 * stop state in step with them. emu_exec_start prepares a run, emu_exec_run calls step until the
 * budget is spent or debug mode is set, and step fetches, executes and stores the new pc one
 * instruction at a time. exec_one finds the form of a word in a pattern table and hands it to the
 * move, jump or loop code, all sharing one exec_ctx that collects the next address and the stop
 * bits. Stops raised by step and by the start jump go through stop_chip, which records the reason,
 * latches the pipeline registers and raises the service request. An instruction outside the subset
 * also stops the chip, but with no reason bit.
 */
#include "zelt/emu_exec.h"

namespace plat {

namespace {

// The forms executed, as the encoding rows write them (bit 23 first; 0/1
// fixed, anything else a field bit). Mask and value come from the fixed bits.
enum exec_form : int {
  F_XYMEM, F_IMM, F_REGREG, F_UPDATE, F_JCC_SHORT, F_JSCC_SHORT, F_JSR_SHORT, F_JMP_SHORT,
  F_JSCC_EA, F_JSR_EA, F_JCC_EA, F_JMP_EA, F_BITJUMP, F_LOOP, F_MOVEC, F_DEBUGCC, F_DEBUG,
  F_RTS, F_RTI, F_NOP,
};
struct exec_row {
  const char* pattern;
  exec_form form;
};
// form_of takes the first row that matches. The letters only mark field positions for the reader;
// the handlers pick the fields out again by bit number, so a new row may share a form only if its
// fields sit where that form's handler looks for them.
const exec_row exec_rows[] = {
    {"0111 sddd W1MM MRRR oooo oooo", F_XYMEM},
    {"0111 sddd W0aa aaaa oooo oooo", F_XYMEM},
    {"0110 sddd W1MM MRRR oooo oooo", F_XYMEM},
    {"0110 sddd W0aa aaaa oooo oooo", F_XYMEM},
    {"0101 sddd W1MM MRRR oooo oooo", F_XYMEM},
    {"0101 sddd W0aa aaaa oooo oooo", F_XYMEM},
    {"0100 s1dd W1MM MRRR oooo oooo", F_XYMEM},
    {"0100 s1dd W0aa aaaa oooo oooo", F_XYMEM},
    {"0011 1ddd iiii iiii oooo oooo", F_IMM},
    {"0011 0ddd iiii iiii oooo oooo", F_IMM},
    {"0010 1ddd iiii iiii oooo oooo", F_IMM},
    {"0010 01dd iiii iiii oooo oooo", F_IMM},
    {"0010 001e eeed dddd oooo oooo", F_REGREG},
    {"0010 00e1 eeed dddd oooo oooo", F_REGREG},
    {"0010 00ee 1eed dddd oooo oooo", F_REGREG},
    {"0010 0000 010M MRRR oooo oooo", F_UPDATE},
    {"0000 1111 CCCC aaaa aaaa aaaa", F_JSCC_SHORT},
    {"0000 1110 CCCC aaaa aaaa aaaa", F_JCC_SHORT},
    {"0000 1101 .... aaaa aaaa aaaa", F_JSR_SHORT},
    {"0000 1100 .... aaaa aaaa aaaa", F_JMP_SHORT},
    {"0000 1011 11MM MRRR 1.1. CCCC", F_JSCC_EA},
    {"0000 1011 11MM MRRR 1.0. ....", F_JSR_EA},
    {"0000 1011 11dd dddd 001b bbbb", F_BITJUMP},
    {"0000 1011 11dd dddd 000b bbbb", F_BITJUMP},
    {"0000 1011 10pp pppp 1S1b bbbb", F_BITJUMP},
    {"0000 1011 10pp pppp 1S0b bbbb", F_BITJUMP},
    {"0000 1011 01MM MRRR 1S1b bbbb", F_BITJUMP},
    {"0000 1011 01MM MRRR 1S0b bbbb", F_BITJUMP},
    {"0000 1011 00aa aaaa 1S1b bbbb", F_BITJUMP},
    {"0000 1011 00aa aaaa 1S0b bbbb", F_BITJUMP},
    {"0000 1010 11MM MRRR 1.1. CCCC", F_JCC_EA},
    {"0000 1010 11MM MRRR 1.0. ....", F_JMP_EA},
    {"0000 1010 11dd dddd 001b bbbb", F_BITJUMP},
    {"0000 1010 11dd dddd 000b bbbb", F_BITJUMP},
    {"0000 1010 10pp pppp 1S1b bbbb", F_BITJUMP},
    {"0000 1010 10pp pppp 1S0b bbbb", F_BITJUMP},
    {"0000 1010 01MM MRRR 1S1b bbbb", F_BITJUMP},
    {"0000 1010 01MM MRRR 1S0b bbbb", F_BITJUMP},
    {"0000 1010 00aa aaaa 1S1b bbbb", F_BITJUMP},
    {"0000 1010 00aa aaaa 1S0b bbbb", F_BITJUMP},
    {"0000 0110 11dd dddd 0.1. ....", F_LOOP},
    {"0000 0110 11dd dddd 0.0. ....", F_LOOP},
    {"0000 0110 01MM MRRR 0S1. ....", F_LOOP},
    {"0000 0110 01MM MRRR 0S0. ....", F_LOOP},
    {"0000 0110 iiii iiii 1.1. hhhh", F_LOOP},
    {"0000 0110 iiii iiii 1.0. hhhh", F_LOOP},
    {"0000 0110 00aa aaaa 0S1. ....", F_LOOP},
    {"0000 0110 00aa aaaa 0S0. ....", F_LOOP},
    {"0000 0101 W1MM MRRR 0S11 1ccc", F_MOVEC},
    {"0000 0101 W1MM MRRR 0S10 0nnn", F_MOVEC},
    {"0000 0101 iiii iiii 1.11 1ccc", F_MOVEC},
    {"0000 0101 iiii iiii 1.10 0nnn", F_MOVEC},
    {"0000 0101 W0aa aaaa 0S11 1ccc", F_MOVEC},
    {"0000 0101 W0aa aaaa 0S10 0nnn", F_MOVEC},
    {"0000 0100 W1ee eeee 1.11 1ccc", F_MOVEC},
    {"0000 0100 W1ee eeee 1.10 0nnn", F_MOVEC},
    {"0000 0000 0000 0011 0000 CCCC", F_DEBUGCC},
    {"0000 0000 0000 0010 0000 0000", F_DEBUG},
    {"0000 0000 0000 0000 0000 1100", F_RTS},
    {"0000 0000 0000 0000 0000 0100", F_RTI},
    {"0000 0000 0000 0000 0000 0000", F_NOP},
};
constexpr int EXEC_ROWS = int(sizeof exec_rows / sizeof exec_rows[0]);

// Called twice per row: with ones false it gives the mask of all fixed bits, with ones true the
// value they must have. Spaces take no bit. The debugcc row "0000 0000 0000 0011 0000 CCCC" gives
// mask 0xfffff0 and value 0x000300, so any condition code matches.
constexpr uint32_t pattern_bits(const char* p, bool ones) {
  uint32_t m = 0;
  int bit = 23;
  for (; *p && bit >= 0; ++p) {
    if (*p == ' ') continue;
    if (*p == '1' || (!ones && *p == '0')) m |= 1u << bit;
    --bit;
  }
  return m;
}

struct exec_match {
  uint32_t mask, value;
};
// Entry i belongs to exec_rows[i]; filled on the first lookup.
exec_match row_match[EXEC_ROWS];
bool rows_ready = false;

void prepare_rows() {
  for (int i = 0; i < EXEC_ROWS; i++)
    row_match[i] = {pattern_bits(exec_rows[i].pattern, false), pattern_bits(exec_rows[i].pattern, true)};
  rows_ready = true;
}

// Returns the exec_form of the word, or -1 when no row matches, which exec_one turns into a
// refusal through its default case.
int form_of(uint32_t w) {
  if (!rows_ready) prepare_rows();
  for (int i = 0; i < EXEC_ROWS; i++)
    if ((w & row_match[i].mask) == row_match[i].value) return exec_rows[i].form;
  return -1;
}

// Bits hi down to lo, both included, moved to the bottom: bits(0x062ca1, 15, 8) is 0x2c.
inline uint32_t bits(uint32_t w, int hi, int lo) { return (w >> lo) & ((1u << (hi - lo + 1)) - 1); }

// Board indexes of the registers the interpreter touches.
enum : int {
  R_A0 = 1, R_A1 = 2, R_A2 = 3, R_B0 = 5, R_B1 = 6, R_B2 = 7, R_LA = 10, R_LC = 11, R_M0 = 12,
  R_N0 = 20, R_R0 = 30, R_X0 = 43, R_X1 = 44, R_Y0 = 46, R_Y1 = 47,
};
// Bit 15 of sr, set while a do loop is active; loop_end does nothing without it.
constexpr uint32_t SR_LF = 0x8000;

// One instruction in flight: its address, words, and what it did.
struct exec_ctx {
  // The chip's own state changes as the instruction executes, but pc is only taken over from next
  // by step, once the instruction has succeeded.
  emu_chip* chip;
  uint32_t pc, w0, w1;
  uint32_t next;     // address of the next instruction
  int illegal;
  int stop_bits;     // status bits to stop with after this instruction
  // Set when w1 belongs to the instruction. step needs it to know the address of the last word for
  // the loop-end test, and exec_rep refuses an instruction that sets it.
  int uses_ext;
};

// Direct access to the stored register, without the stack movement that emu_chip_reg_read and
// emu_chip_reg_write do for ssh. It returns a reference so that ea_address can update rn in place.
uint32_t& reg(emu_chip* c, int index) { return c->core[index]; }

// The six-bit register codes, read and written as moves see them.
int code_ok(uint32_t code) {
  // Codes 4 to 39 are the data, accumulator, r, n and m registers, 57 to 63 the control registers
  // from sr to lc. Code 56 and the other gaps name no register here.
  return (code >= 4 && code < 40) || (code >= 57 && code <= 63);
}

// A whole accumulator read as 24 bits. If the extension byte is just the sign of the middle word,
// that word is returned; otherwise the value does not fit and the nearest limit is. With a2 = 0
// and a1 = 0x800000 the sign extension would be 0xff, so the result is 0x7fffff.
uint32_t acc_read(emu_chip* c, int a) {
  uint32_t x2 = reg(c, a ? R_B2 : R_A2) & 0xff, x1 = reg(c, a ? R_B1 : R_A1);
  uint32_t ext = (x1 & 0x800000) ? 0xff : 0;
  if (x2 == ext) return x1;
  return (x2 & 0x80) ? 0x800000 : 0x7fffff;  // limited on a move out
}

uint32_t code_read(emu_chip* c, uint32_t code) {
  // Indexed by code - 4 and giving board indexes, which are numbered differently: code 4 is x0,
  // stored at index 43.
  static const int data_index[12] = {R_X0, R_X1, R_Y0, R_Y1, R_A0, R_B0, R_A2, R_B2, R_A1, R_B1, 0, 0};
  if (code >= 4 && code < 14) return reg(c, data_index[code - 4]);
  if (code == 14 || code == 15) return acc_read(c, code - 14);
  if (code >= 16 && code < 24) return reg(c, R_R0 + int(code - 16));
  if (code >= 24 && code < 32) return reg(c, R_N0 + int(code - 24));
  if (code >= 32 && code < 40) return reg(c, R_M0 + int(code - 32));
  static const int pc_index[7] = {EMU_REG_SR, EMU_REG_OMR, EMU_REG_SP, EMU_REG_SSH,
                                  EMU_REG_SSL, R_LA, R_LC};
  // Control registers go through the debug-path accessor because reading ssh, code 60, has to pop
  // the stack.
  if (code >= 57 && code <= 63) return emu_chip_reg_read(c, pc_index[code - 57]);
  return 0;
}

void code_write(emu_chip* c, uint32_t code, uint32_t v) {
  static const int data_index[10] = {R_X0, R_X1, R_Y0, R_Y1, R_A0, R_B0, R_A2, R_B2, R_A1, R_B1};
  v &= 0xffffff;
  if (code >= 4 && code < 14) {
    emu_chip_reg_write(c, data_index[code - 4], v);
    return;
  }
  if (code == 14 || code == 15) {
    int b = code == 15;
    // Writing a whole accumulator fills all three parts: the value in the middle, zero below, and
    // the sign copied into the extension. Writing 0x800000 to code 14 leaves a2 = 0xff, a1 =
    // 0x800000, a0 = 0, which acc_read gives back unlimited.
    reg(c, b ? R_B1 : R_A1) = v;
    reg(c, b ? R_B0 : R_A0) = 0;
    reg(c, b ? R_B2 : R_A2) = (v & 0x800000) ? 0xff : 0;
    return;
  }
  if (code >= 16 && code < 24) return emu_chip_reg_write(c, R_R0 + int(code - 16), v);
  if (code >= 24 && code < 32) return emu_chip_reg_write(c, R_N0 + int(code - 24), v);
  if (code >= 32 && code < 40) return emu_chip_reg_write(c, R_M0 + int(code - 32), v);
  static const int pc_index[7] = {EMU_REG_SR, EMU_REG_OMR, EMU_REG_SP, EMU_REG_SSH,
                                  EMU_REG_SSL, R_LA, R_LC};
  if (code >= 57 && code <= 63) emu_chip_reg_write(c, pc_index[code - 57], v);
}

// Address arithmetic of an address-register update: linear (m = $ffff),
// modulo (m + 1 the buffer size), or reverse carry (m = 0).
uint32_t modifier_add(uint32_t r, uint32_t o, int subtract, uint32_t m) {
  r &= 0xffff;
  o &= 0xffff;
  m &= 0xffff;
  uint32_t carry_in = 0;
  // Subtraction adds the complement plus one, so every mode below handles a single addition and
  // tells the direction from bit 15 of o.
  if (subtract) {
    o ^= 0xffff;
    carry_in = 1;
  }
  uint32_t s = (r + o + carry_in) & 0xffff;
  // With the top bits of m at 10, the low bits of m are a mask for a buffer of a power-of-two
  // size. For m = 0x8007, stepping 0x1006 by 3 gives 0x1009, and keeping the upper bits of r makes
  // it 0x1001.
  bool wrap = (m & 0xc000) == 0x8000;
  if ((m & 0x8000) && !wrap) return s;
  if (m == 0) {
    auto rev = [](uint32_t v) {
      uint32_t x = 0;
      for (int i = 0; i < 16; ++i) x |= ((v >> i) & 1) << (15 - i);
      return x;
    };
    // Adding the mirrored values lets the carry run from high bits to low. Stepping from 0 by 4
    // visits 0, 4, 2, 6, 1.
    return rev((rev(r) + rev(o) + carry_in) & 0xffff);
  }
  if (wrap) {
    uint32_t k = m & 0x7fff;
    return ((s & k) | (r & ~k)) & 0xffff;
  }
  // e becomes the smallest all-ones mask that covers m; the buffer starts where those bits of r
  // are zero. For m = 20, e is 31 and a buffer holding r = 0x33 runs from 0x20 to 0x34.
  uint32_t e = 0;
  for (int b = 14; b >= 0; --b)
    if (m & (1u << b)) {
      e = (2u << b) - 1;
      break;
    }
  bool carry = (r & e) + (o & e) + carry_in > e;
  if (!(o & 0x8000)) {
    // Moving up: past the last entry, or out of the masked block, the buffer size is taken off.
    // With m = 20, 0x33 + 3 = 0x36 has low bits 22, more than 20, so the result is 0x36 - 21 =
    // 0x21.
    if ((s & e) > m || carry) return (s - (m + 1)) & 0xffff;
    return s;
  }
  // Moving down: a carry out of the masked bits means no borrow, so the address is still inside
  // the buffer. With m = 20, 0x21 - 3 has none; 0x1e + 21 brings it round to 0x33.
  if (carry) return s;
  return (s + m + 1) & 0xffff;
}

// The address of an effective address MMMRRR, updating rn as the mode says.
// 0 when the mode is not an address (immediate or undefined).
int ea_address(exec_ctx& x, uint32_t ea, uint32_t* address) {
  emu_chip* c = x.chip;
  uint32_t mode = ea >> 3, n = ea & 7;
  if (mode == 6) {
    // Of mode 6 only 0x30, the absolute address in the second word, is an address. The immediate
    // 0x34 is refused here, so move_memory handles it before calling.
    if (ea != 0x30) return 0;
    x.uses_ext = 1;
    x.next = (x.pc + 2) & 0xffff;
    *address = x.w1 & 0xffff;
    return 1;
  }
  uint32_t& r = reg(c, R_R0 + int(n));
  uint32_t nn = reg(c, R_N0 + int(n)), m = reg(c, R_M0 + int(n));
  switch (mode) {
    // Modes 0 to 3 use the old rn and update it afterwards, mode 4 leaves it alone, mode 5 adds nn
    // without storing the sum, and mode 7 decrements first and uses the result.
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
  // Bit 3 of the code inverts the test: code 2 is true with z clear, code 10 with z set.
  return (cc & 8) ? !t : t;
}

// The hardware stack: sp counts entries; ssh/ssl of the entry sp points at.
void push(emu_chip* c, uint32_t hi, uint32_t lo) {
  // sp moves before the store, so it names the top entry afterwards, and pop reads before it moves
  // sp back. loop_end counts on this when it looks at the top entry without popping. The entry is
  // picked by the low four bits of sp.
  uint32_t sp = (c->core[EMU_REG_SP] + 1) & 0x3f;
  c->core[EMU_REG_SP] = sp;
  c->stack_hi[sp % EMU_STACK_DEPTH] = hi & 0xffff;
  c->stack_lo[sp % EMU_STACK_DEPTH] = lo & 0xffff;
}
void pop(emu_chip* c, uint32_t* hi, uint32_t* lo) {
  uint32_t sp = c->core[EMU_REG_SP];
  *hi = c->stack_hi[sp % EMU_STACK_DEPTH];
  *lo = c->stack_lo[sp % EMU_STACK_DEPTH];
  c->core[EMU_REG_SP] = (sp - 1) & 0x3f;
}

// The comparator of the hardware breakpoint on a data access; the control
// byte's bits 2-3 select X (2) or Y (3), bits 0-1 the access (1 w, 2 r).
void data_compare(exec_ctx& x, int space, uint32_t address, int write) {
  emu_chip* c = x.chip;
  uint32_t ctl = c->tesk[EMU_TESK_OSCR] & 0x0f;
  uint32_t sel = ctl >> 2;
  if (sel != 2 && sel != 3) return;
  if ((sel == 2) != (space == EMU_SP_X)) return;
  uint32_t acc = ctl & 3;
  // An access field of 0 filters nothing: reads and writes both count.
  if (acc && !(acc & (write ? 1u : 2u))) return;
  if (address < c->tesk[EMU_TESK_OMLLR] || address > c->tesk[EMU_TESK_OMULR]) return;
  // The counter gives the number of matches to let pass: with ombc = 2 the third match fires. Only
  // a stop bit is set, so the instruction finishes before step halts the chip.
  if (c->tesk[EMU_TESK_OMBC] == 0) x.stop_bits |= int(EMU_OSCR_HW_BREAK);
  else c->tesk[EMU_TESK_OMBC]--;
}

// Operand reads come through here to reach the data comparator. Instruction words are fetched with
// emu_chip_mem_read directly, so a fetch does not count as a data access.
uint32_t mem_read(exec_ctx& x, int space, uint32_t address) {
  data_compare(x, space, address & 0xffff, 0);
  return emu_chip_mem_read(x.chip, space, address & 0xffff);
}
void mem_write(exec_ctx& x, int space, uint32_t address, uint32_t v) {
  data_compare(x, space, address & 0xffff, 1);
  emu_chip_mem_write(x.chip, space, address & 0xffff, v);
}

void jump_to_sub(exec_ctx& x, uint32_t target) {
  // x.next must already point past the whole instruction, second word included, because it is the
  // return address pushed here.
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
  emu_chip* c = x.chip;
  int sub = bits(w, 16, 16);
  uint32_t form = bits(w, 15, 14), b = bits(w, 4, 0);
  // The field can hold 0 to 31 but a word has 24 bits; higher numbers are refused.
  if (b >= 24) return 0;
  int set = bits(w, 5, 5), y = bits(w, 6, 6);
  int space = y ? EMU_SP_Y : EMU_SP_X;
  uint32_t operand;
  x.uses_ext = 1;
  switch (form) {
    case 0: operand = mem_read(x, space, bits(w, 13, 8)); break;
    case 1: {
      uint32_t ea = bits(w, 13, 8), address;
      // The absolute form is refused because the second word is already taken as the jump target.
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
  // Set before the test, so that a subroutine jump pushes the address after both words and an
  // untaken jump goes on there.
  x.next = x.pc + 2;
  if (int((operand >> b) & 1) == set) {
    if (sub) jump_to_sub(x, x.w1);
    else x.next = x.w1 & 0xffff;
  }
  return 1;
}

// Declared ahead because exec_rep calls it while it reaches exec_rep through exec_loop. The
// nesting ends there, since a loop instruction is not among the forms that may be repeated.
int exec_one(exec_ctx& x);

// rep: the next instruction runs count times (0 counts as 65536); only a
// one-word instruction that does not change the flow may be repeated.
int exec_rep(exec_ctx& x, uint32_t count) {
  emu_chip* c = x.chip;
  uint32_t address = x.next;
  uint32_t w = emu_chip_mem_read(c, EMU_SP_P, address);
  int f = form_of(w);
  if (f != F_XYMEM && f != F_IMM && f != F_REGREG && f != F_UPDATE && f != F_NOP) return 0;
  uint32_t n = count & 0xffff ? count & 0xffff : 0x10000;
  for (uint32_t i = 0; i < n; i++) {
    exec_ctx r{c, address, w, emu_chip_mem_read(c, EMU_SP_P, address + 1), address + 1, 0, 0, 0};
    if (!exec_one(r) || r.uses_ext) return 0;
    // Stop bits are gathered over the repeats, so a breakpoint hit in one of them halts the chip
    // only after the last. The whole repeat is one step for the trace counter and the budget.
    x.stop_bits |= r.stop_bits;
  }
  c->core[R_LC] = 0;
  x.next = address + 1;
  return 1;
}

int exec_loop(exec_ctx& x, uint32_t w) {
  emu_chip* c = x.chip;
  int rep = bits(w, 5, 5);
  int space = bits(w, 6, 6) ? EMU_SP_Y : EMU_SP_X;
  uint32_t count;
  if (bits(w, 7, 7)) {
    // The 12-bit count is split, with its high four bits at the bottom of the word: 0x062ca1 has
    // 0x2c and 1, a rep of 0x12c = 300.
    count = bits(w, 3, 0) << 8 | bits(w, 15, 8);
  } else {
    switch (bits(w, 15, 14)) {
      case 0: count = mem_read(x, space, bits(w, 13, 8)); break;
      case 1: {
        uint32_t ea = bits(w, 13, 8), address;
        // For a do the second word is the loop's end address, and a rep has no second word, so the
        // absolute form is refused.
        if (ea == 0x30 || !ea_address(x, ea, &address)) return 0;
        count = mem_read(x, space, address);
        break;
      }
      case 3: {
        uint32_t code = bits(w, 13, 8);
        // Code 60 is ssh, whose read would pop the stack just before do pushes onto it.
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
  // The order matters to loop_end: the start address must be on top, where it is read on every
  // pass, with the outer la and lc below it. sr is pushed before the loop flag is set, so the
  // saved copy tells whether an outer loop was active.
  push(c, c->core[R_LA], c->core[R_LC]);
  x.next = x.pc + 2;
  push(c, x.next, c->core[EMU_REG_SR]);
  c->core[R_LA] = x.w1 & 0xffff;
  // loop_end leaves the loop when lc is 1, so a count of 0 is stored as 65536 to give that many
  // passes.
  c->core[R_LC] = count ? count : 0x10000;
  c->core[EMU_REG_SR] |= SR_LF;
  return 1;
}

int exec_movec(exec_ctx& x, uint32_t w) {
  emu_chip* c = x.chip;
  uint32_t dc = bits(w, 5, 0);
  int rd = bits(w, 15, 15);
  int space = bits(w, 6, 6) ? EMU_SP_Y : EMU_SP_X;
  // The register form has to be told apart first: its words have bit 7 set too and would otherwise
  // be taken for the immediate form below.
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
  emu_chip* c = x.chip;
  uint32_t w = x.w0;
  int f = form_of(w);
  uint32_t sr = c->core[EMU_REG_SR];
  // Every parallel-move form here moves only: a data-ALU operation is not executed.
  if ((f == F_XYMEM || f == F_IMM || f == F_REGREG || f == F_UPDATE) && (w & 0xff) != 0) return 0;
  switch (f) {
    case F_XYMEM: {
      // The register code is split around the space bit, bit 19. For 0x60f400 it is 2 << 3 | 0 =
      // 16, r0; bit 15 is set and the address field is 0x34, so the second word is loaded into r0.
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
      // The three patterns of this form each fix a different high bit of the source field, so
      // together they admit source codes 4 to 31.
      uint32_t s = bits(w, 17, 13), d = bits(w, 12, 8);
      if (!code_ok(s) || !code_ok(d)) return 0;
      code_write(c, d, code_read(c, s));
      return 1;
    }
    case F_UPDATE: {
      // Only the update of rn is wanted; the address is dropped. The five-bit field leaves the top
      // mode bit zero, so only modes 0 to 3, the post-updates, get here.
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
      // Tested after ea_address on purpose: an untaken jump still updates rn, and with an absolute
      // target x.next already skips the second word.
      if (cond && !cond_true(sr, bits(w, 3, 0))) return 1;
      if (f == F_JSCC_EA || f == F_JSR_EA) jump_to_sub(x, target);
      else x.next = target & 0xffff;
      return 1;
    }
    case F_BITJUMP: return exec_bitjump(x, w);
    case F_LOOP: return exec_loop(x, w);
    case F_MOVEC: return exec_movec(x, w);
    case F_DEBUGCC:
      if (cond_true(sr, bits(w, 3, 0))) x.stop_bits |= int(EMU_OSCR_DEBUG_STOP);
      return 1;
    case F_DEBUG: x.stop_bits |= int(EMU_OSCR_DEBUG_STOP); return 1;
    case F_RTS: {
      uint32_t hi, lo;
      // The saved sr in lo is dropped; only rti puts it back.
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

// The reason bits are added to those already in oscr, so one stop can report several. Raising the
// service request sets debug mode, which is what ends the loop in emu_exec_run.
void stop_chip(emu_chip* c, uint32_t bits_) {
  c->tesk[EMU_TESK_OSCR] |= bits_;
  emu_exec_halt(c);
  emu_chip_raise_service(c);
}

// After the instruction at address: the end of a do loop's body.
void loop_end(emu_chip* c, uint32_t address, uint32_t* next) {
  // la holds the address of the last word of the body, so for a two-word instruction step passes
  // the address of its second word.
  if (!(c->core[EMU_REG_SR] & SR_LF) || address != c->core[R_LA]) return;
  // A count of 3 goes 3, 2, 1 and leaves at 1, after three passes. Until then the start address is
  // read from the top entry, which stays on the stack.
  if (c->core[R_LC] > 1) {
    c->core[R_LC]--;
    *next = c->stack_hi[c->core[EMU_REG_SP] % EMU_STACK_DEPTH];
    return;
  }
  uint32_t hi, lo;
  pop(c, &hi, &lo);
  // Only the loop flag comes back from the saved sr, so condition bits changed in the body
  // survive. It stays set if the loop was nested in another, whose la and lc are restored next.
  c->core[EMU_REG_SR] = (c->core[EMU_REG_SR] & ~SR_LF) | (lo & SR_LF);
  pop(c, &hi, &lo);
  c->core[R_LA] = hi;
  c->core[R_LC] = lo;
}

// Counts one executed instruction on the trace counter; 1 when it ran out.
int trace_count(emu_chip* c) {
  // Bit 4 of oscr enables the trace. The run ends on the instruction that finds the count at 0, so
  // a count of 2 lets three instructions run.
  if (!(c->tesk[EMU_TESK_OSCR] & 0x10)) return 0;
  if (c->exec_trace_left == 0) return 1;
  c->exec_trace_left--;
  return 0;
}

// One instruction from P memory at the chip's pc; 0 when the chip stopped.
int step(emu_chip* c) {
  uint32_t pc = c->core[EMU_REG_PC] & 0xffff;
  uint32_t ctl = c->tesk[EMU_TESK_OSCR] & 0x0f;
  // Selector values 0 and 1 watch instruction fetches; 2 and 3 are left to data_compare. A hit
  // stops before the instruction executes, with pc still on it.
  if (ctl && (ctl >> 2) < 2 && !c->exec_fresh && pc >= c->tesk[EMU_TESK_OMLLR] &&
      pc <= c->tesk[EMU_TESK_OMULR]) {
    if (c->tesk[EMU_TESK_OMBC] == 0) {
      stop_chip(c, EMU_OSCR_HW_BREAK);
      return 0;
    }
    c->tesk[EMU_TESK_OMBC]--;
  }
  c->exec_fresh = 0;
  exec_ctx x{c, pc, emu_chip_mem_read(c, EMU_SP_P, pc), emu_chip_mem_read(c, EMU_SP_P, pc + 1),
             (pc + 1) & 0xffff, 0, 0, 0};
  // pc has not been stored yet, so the halt latches this instruction's own address and words for
  // the host.
  if (!exec_one(x)) {
    // Not executed: the chip stops before it, with no status bit set.
    stop_chip(c, 0);
    return 0;
  }
  uint32_t last = x.uses_ext ? pc + 1 : pc;
  loop_end(c, last & 0xffff, &x.next);
  // Must come before any stop below, because emu_exec_halt latches the words at the stored pc,
  // which should be the next instruction.
  c->core[EMU_REG_PC] = x.next & 0xffff;
  c->tesk[EMU_TESK_OPABF0] = pc;
  uint32_t stop = uint32_t(x.stop_bits);
  if (trace_count(c)) stop |= EMU_OSCR_TRACE_DONE;
  if (stop) {
    stop_chip(c, stop);
    return 0;
  }
  return 1;
}

}  // namespace

// Null outside the table, so a caller can walk the patterns from 0 until it gets null.
const char* emu_exec_pattern(int i) { return i >= 0 && i < EXEC_ROWS ? exec_rows[i].pattern : nullptr; }

void emu_exec_halt(emu_chip* c) {
  uint32_t pc = c->core[EMU_REG_PC] & 0xffff;
  c->tesk[EMU_TESK_OPABDR] = pc;
  c->tesk[EMU_TESK_OPABFR] = (pc + 1) & 0xffff;
  c->tesk[EMU_TESK_OPILR] = emu_chip_mem_read(c, EMU_SP_P, pc);
  c->tesk[EMU_TESK_OPDBR] = emu_chip_mem_read(c, EMU_SP_P, pc + 1);
}

void emu_exec_start(emu_chip* c) {
  c->exec_fresh = 1;
  // The trace counter keeps the count it was loaded with; the chip counts
  // down a copy of it.
  c->exec_trace_left = c->tesk[EMU_TESK_OTC];
  // The start pair after a pc write: jmp to the address in opdbr.
  if (c->tesk[EMU_TESK_OPILR] == 0x0af080) {
    // Done here and not by step, so no breakpoint is compared and exec_fresh still covers the
    // fetch at the target. The jump does count for the trace: with a count of 0 the chip halts at
    // the target before running anything there.
    c->core[EMU_REG_PC] = c->tesk[EMU_TESK_OPDBR] & 0xffff;
    if (trace_count(c)) stop_chip(c, EMU_OSCR_TRACE_DONE);
  }
}

int emu_exec_run(emu_chip* c, int budget) {
  int done = 0;
  while (!c->debug_mode && done < budget) {
    // The result can be ignored because a stop sets debug_mode, which the loop tests. A step that
    // stops before executing still counts as done.
    step(c);
    done++;
  }
  return done;
}

}  // namespace plat
