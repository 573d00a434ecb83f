// Value formatting and the display lines: register values in the display
// radixes, floating text, the disassembly line of one location, the register
// grid and memory lines of a device's display, and the register walk.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/config.h"

namespace DSP_NS {

struct dis_snapshot;

// Register flag word bits of the displays (the change marks are the
// device's: RF_CHANGED and the accessed mark).
enum : uint32_t {
  RFL_MODE_ON = 0x10,
  RFL_MODE_READ = 0x20,
  RFL_MODE_WRITE = 0x40,
  RFL_MODES = 0x70,
  RFL_SHOWN = 0x800,
  RFL_DEC = 0x1000,
  RFL_FRAC = 0x2000,
  RFL_HEX = 0x4000,
  RFL_UNS = 0x8000,
  RFL_RADIX = 0xf000,
  RFL_ACCESSED = 0x40000,
  RFL_CHANGED = 0x80000,
};
// Row value_format bits read by the displays.
enum : uint32_t { VFMT_HIDDEN = 0x10, VFMT_ONE_WORD32 = 0x2000 };

// Text of a register's current value on the current device; 0 after
// reporting "Error reading register".
int fmt_register_value(int group, int row, int radix, char* text, size_t size);
// A floating value in exactly the precision of the format ("%12.12s",
// "%14.14s", "%22.22s" or "%25.25s"); one static buffer.
const char* fmt_float_text(const char* format, double d);
// Disassembly line of one location of the current device; the number of
// words of the instruction, or -1 after reporting an error.
int fmt_disasm_line(int space, uint32_t address, char* text, size_t size, int bytewide);
// Prints a line, in two pieces when it is wider than width columns (0:
// never split): the first width characters, then the rest. markup: through
// fe_print, which reads the line's markup; else as it is.
void fmt_print_wide(const char* text, int width, bool markup = false);
// The command prompt of a device, "%d>"; the end of the text.
char* fmt_prompt(char* out, int dev);
// Next and previous register row across groups (wrapping, skipping groups
// without rows).
void reg_next(int* row, int* group);
void reg_prev(int* row, int* group);

// The display of the current device: choose the registers by their modes
// and marks, rebuild the shown maps, print.
void fmt_display_refresh(int with_watches);
// Rebuilds every block's shown map from the mode maps (and, in blocks that
// record accesses, the recent accesses).
void fmt_mark_memory();
// Prints the register grid, the memory lines, the watch list when asked and
// the disassembly line at the program counter.
void fmt_display_enabled(int with_watches);
// The watch list printer, set by the watch command's module; null prints
// nothing.
extern void (*fmt_watch_printer)();

}  // namespace DSP_NS
