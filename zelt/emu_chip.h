// The DSP chip behind one emulated command converter as the converter sees
// it: its debug port (the tesk registers, debug mode, the service request,
// the family the converter selected) in front of the chip itself, which it
// reaches only through the chip interface (chip.h). Every face of the
// emulated hardware goes through these functions.
#pragma once
#include <cstdint>

#include "zelt/chip.h"

namespace zelt {

// Memory spaces as the board's frames name them.
enum : int {
  EMU_SP_P = int(plat::PORT_SP_P),
  EMU_SP_X = int(plat::PORT_SP_X),
  EMU_SP_Y = int(plat::PORT_SP_Y),
  EMU_SPACES = 3
};
constexpr uint32_t EMU_MEM_WORDS = 0x10000;  // frames carry 16-bit addresses

// Board indexes of the core registers the chip itself treats specially.
// bcr and ipr are the chip's memory-mapped registers at X:$fffe and X:$ffff.
enum : int {
  EMU_REG_BCR = 8,
  EMU_REG_IPR = 9,
  EMU_REG_M0 = 12,
  EMU_REG_OMR = 28,
  EMU_REG_PC = 29,
  EMU_REG_SP = 38,
  EMU_REG_SR = 39,
  EMU_REG_SSH = 40,
  EMU_REG_SSL = 41,
  EMU_CORE_REGS = 64,
};
constexpr int EMU_STACK_DEPTH = 16;

// Debug-port registers by index.
enum : int {
  EMU_TESK_OSCR = 0,
  EMU_TESK_OMBC = 1,
  EMU_TESK_OTC = 2,
  EMU_TESK_OMULR = 3,
  EMU_TESK_OMLLR = 4,
  EMU_TESK_OGDBR = 5,
  EMU_TESK_OPDBR = 6,
  EMU_TESK_OPABFR = 7,
  EMU_TESK_OPILR = 8,
  EMU_TESK_OPABF4 = 9,
  EMU_TESK_OPABF0 = 13,
  EMU_TESK_OPABDR = 14,
  EMU_TESK_REGS = 15,
};

struct emu_chip {
  chip* impl;                    // the chip behind the port
  uint32_t tesk[EMU_TESK_REGS];
  int debug_mode;                // 1 while the chip is halted in debug mode
  int service_request;           // the chip asks the host for attention
  uint32_t family;               // family code selected by the converter
  int exec_latched;              // the pair below was latched at the last stop
  uint32_t exec_latch[2];        // opilr and opdbr as latched then
  int exec_before_debug;         // the last stop came before a debug instruction
  uint32_t exec_debug_pc;        // its address
  int exec_debug_written;        // the host wrote that word since
  uint32_t exec_trace_left;      // instructions of a trace still to run
};

// A port with a chip of the installed maker behind it (chip.h); 0 when
// there is none.
int emu_chip_init(emu_chip* chip);
void emu_chip_free(emu_chip* chip);
// The chip becomes one of the named model with the given memory blocks
// (chip::attach). Contents are kept.
void emu_chip_attach(emu_chip* chip, const char* model, const emu_region* regions, int count);
// Power-on: memory cleared, then a reset into debug mode.
void emu_chip_power_on(emu_chip* chip);
// Power-on or reset pin: registers and stack cleared; mode 1 halts the chip
// in debug mode, mode 0 lets it run.
void emu_chip_reset(emu_chip* chip, int debug_mode);

uint32_t emu_chip_mem_read(const emu_chip* chip, int space, uint32_t address);
void emu_chip_mem_write(emu_chip* chip, int space, uint32_t address, uint32_t word);

// Core registers by debug-path index. Reading ssh pops the stack, writing
// ssh pushes it; ssl is the low word of the entry sp points at.
uint32_t emu_chip_reg_read(emu_chip* chip, int index);
// count registers from first into words, in that order, as many
// emu_chip_reg_read calls would give them (ssh pops as it is read).
void emu_chip_reg_read_block(emu_chip* chip, int first, int count, uint32_t* words);
void emu_chip_reg_write(emu_chip* chip, int index, uint32_t value);

// Debug-port registers; the read-only ones ignore writes.
uint32_t emu_chip_tesk_read(const emu_chip* chip, int index);
void emu_chip_tesk_write(emu_chip* chip, int index, uint32_t value);
// The registers that are 16 bits wide on the debug port, a bit each by
// index (oscr, omulr, omllr, ogdbr, opabfr, the fetch addresses, opabdr).
constexpr uint32_t EMU_TESK_16BIT = 0x7eb9;
// 1 for those registers.
inline int emu_tesk_is_16bit(int index) {
  return index >= 0 && index < EMU_TESK_REGS && (EMU_TESK_16BIT >> index & 1);
}

// Run control: go loads the instruction latch and data register and leaves
// debug mode; stop enters debug mode.
void emu_chip_go(emu_chip* chip, uint32_t opilr, uint32_t opdbr);
void emu_chip_stop(emu_chip* chip);
// The chip stops by itself and raises its service request.
void emu_chip_raise_service(emu_chip* chip);

}  // namespace zelt
