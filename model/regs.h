// Register access by (group, row) and lookup by name. These make device n
// current and do not put the previous device back: callers pass the current
// device.
#pragma once
#include <cctype>
#include <cstdint>

#include "base/config.h"

namespace DSP_NS {

struct reg_row;
struct reg_group;

// Finds a register by name (case-blind): first in the groups without a name
// suffix, then by the suffix character in the groups that have one.
int dev_reg_find(int n, const char* name, int* group, int* row);
// A register the program itself names on every use (omr, sr, the debug
// port's latches, the disassembler's address registers): looked up by name
// once per model, as dev_reg_find would find it.
struct dev_reg_name {
  const char* name;
  const void* type;  // the model it was looked up for
  int found, group, row;
};
int dev_reg_find_known(int n, dev_reg_name* reg, int* group, int* row);
int dev_reg_read(int n, int group, int row, uint32_t* value);
// dev_reg_find_known, then dev_reg_read of what it found, the device made
// current once: 0 when the model has no such register or the read fails.
int dev_reg_read_found(int n, dev_reg_name* reg, uint32_t* value);
int dev_reg_write(int n, int group, int row, uint32_t* value);

// A register of the current device by name; a register the device does not
// have reads as 0. 0 when the read fails.
int dev_reg_read_named(const char* name, uint32_t* value);
// The same for a register looked up once per model.
int dev_reg_read_known(dev_reg_name* reg, uint32_t* value);
// The disassembler's address snapshot of the current device: sp, the
// address registers (and a1, b1 on a core without r5); 0 when a register
// cannot be read.
struct dis_snapshot;
int dev_dis_snapshot(dis_snapshot* snap);

// The hardware stack of device n as the stack listings show it (model/
// hw_stack.cpp): sp as it was, and ssh and ssl of each level, read by moving
// sp to the level; level 0 holds nothing and stays zero. sp is written back
// whatever happens, and the change marks of sp, ssh and ssl stay those from
// before the walk. 1 every level read; 0 a transfer failed (the levels from
// 15 down to `lowest` were read); -1 the device lacks sp, ssh or ssl, or sp
// cannot be read.
constexpr int DEV_STACK_LEVELS = 16;
// sp's bits: the level it points at, and the overflow and underflow marks.
constexpr uint32_t DEV_SP_LEVEL = 0xf, DEV_SP_OVERFLOW = 0x10, DEV_SP_UNDERFLOW = 0x20;
struct dev_stack_levels {
  uint32_t sp = 0;
  uint32_t ssh[DEV_STACK_LEVELS] = {}, ssl[DEV_STACK_LEVELS] = {};
  int lowest = DEV_STACK_LEVELS;
};
int dev_stack_walk(int n, dev_stack_levels* s);
// Writes ssh and ssl of every level from 15 down to 0, each selected by
// writing sp, then sp as it was; the marks as dev_stack_walk keeps them.
// 1 every level written; 0 a transfer failed; -1 the device lacks sp, ssh or
// ssl, or sp cannot be read.
int dev_stack_put(int n, const dev_stack_levels& s);
// A row that names the stack's slot at the pointer (ssh, ssl).
bool dev_stack_row(const reg_row& r);
// The debug port's group, whose registers belong to the connection.
bool dev_debug_port_group(const reg_group& g);
// Keeps the change marks of sp, ssh and ssl (of the current debugger state)
// over a scope that moves sp to read the stack: writing sp marks it, and the
// ssh and ssl it selects, changed, which a look at the stack must not leave
// behind. Inactive: keeps nothing.
class dev_stack_marks {
 public:
  explicit dev_stack_marks(int n, bool active = true);
  ~dev_stack_marks();
  dev_stack_marks(const dev_stack_marks&) = delete;
  dev_stack_marks& operator=(const dev_stack_marks&) = delete;

 private:
  uint32_t* flag_[3] = {};
  uint32_t kept_[3] = {};
};

// The hardware's memory-mapped registers that the core can only write (a
// transmit register): reading their address reads another register, so
// their cache keeps the word the debugger wrote last (by the register or at
// its address), and their flag word has RF_WRITTEN from then until the chip
// runs (dev_clear_change_marks) or is reset. Called with the words of every
// X write of the current device through its memory operations: count
// addresses from address, the word of address + i at words[i * step].
void dev_note_register_writes(uint32_t address, uint32_t count, const uint32_t* words, int step);

// Bulk reads after a stop: 0 / -1.
int dev_read_core_regs(int n, int mark);
int dev_read_tesk_regs(int n, int mark);

// pc after a stop: the go start pair's after a pc write, else where the
// debug port latched that the chip goes on; 1 / 0.
int dev_recover_pc(int n, uint32_t* pc);
// Debug clock of the current device: 0, or -1 when it already had that value.
int tgt_set_debug_clock(int on);

// The group operations the hardware's model tables name: the core group, the
// memory-mapped peripherals, the debug port and the breakpoint counters. The
// simulator's tables name its own (sim/engine/engine.h).
int reg_core_get(int group, int row, uint32_t* value);
int reg_core_set(int group, int row, uint32_t* value);
int reg_periph_get(int group, int row, uint32_t* value);
int reg_periph_set(int group, int row, uint32_t* value);
int reg_tesk_get(int group, int row, uint32_t* value);
int reg_tesk_set(int group, int row, uint32_t* value);
int reg_count_get(int group, int row, uint32_t* value);
int reg_count_set(int group, int row, uint32_t* value);
// 1 when the current device has the row and its cache.
int reg_row_ok(int group, int row);
// A row of a memory-mapped peripheral group (its value is the word of X
// memory at its address): 1 with that address, else 0.
struct reg_group;
int reg_x_address(const reg_group& g, int row, uint32_t* address);
// Parts of a composite core register (a, b, x, y) by debug-path index: the
// count, 0 for a plain register.
int reg_core_parts(int index, int* first);

// Lower case of one character as tolower gives it; the library is asked
// only for the characters a locale could change (names and command words
// are lowered on every line).
inline int dev_lower(int c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u < 'A' || (u > 'Z' && u < 0x80)) return u;
  return std::tolower(u);
}
// Case-blind name comparison: the difference of the first differing
// lower-cased characters; the n form stops after n characters.
int dev_name_compare(const char* a, const char* b);
int dev_name_ncompare(const char* a, const char* b, int n);
void dev_lowercase(char* text);

}  // namespace DSP_NS
