// The chip interface of the emulated hardware. The board, the converters'
// packet face and the TCP face reach a chip only through its debug port
// (emu_chip.h), and the debug port reaches the chip only through this
// interface: attach it to a model, reset it, read and write its memory and
// registers on the debug path, and run it for a clock budget. The debug
// port's rules (trace counter, hardware-breakpoint comparators, start pair,
// latches, stop status bits, ssh pop) live on the port's side; a chip only
// reports what it does while it runs.
#pragma once
#include <cstdint>

namespace plat {

// One memory block of the chip's model, as the link hands it over.
struct emu_region {
  int space;      // EMU_SP_P, EMU_SP_X or EMU_SP_Y
  uint32_t low;   // inclusive
  uint32_t high;  // inclusive
};

// What a running chip tells its debug port, and the port's answers.
class chip_port {
 public:
  // Before the instruction at pc: 1 stops the chip before it.
  virtual int fetch(uint32_t pc) = 0;
  // A data access of the instruction in flight.
  virtual void data(int space, uint32_t address, int write) = 0;
  // The instruction at pc is done; debug_stop is 1 when it was a debug
  // instruction that asks to stop. 1 stops the chip after it.
  virtual int done(uint32_t pc, int debug_stop) = 0;

 protected:
  ~chip_port() = default;
};

class chip {
 public:
  virtual ~chip() = default;
  // Becomes a chip of the named model with the given memory blocks (a null
  // or empty list maps every address); memory contents are kept.
  virtual void attach(const char* model, const emu_region* map, int count) = 0;
  // Power-on: memory cleared, every address mapped; then a reset.
  virtual void power_on() = 0;
  // The reset pin: registers and the hardware stack as at reset.
  virtual void reset() = 0;
  // Memory by space (EMU_SP_*) and 16-bit address; a word the chip does not
  // hold reads as the chip answers it (0 on the interpreting chip).
  virtual uint32_t mem_read(int space, uint32_t address) = 0;
  virtual void mem_write(int space, uint32_t address, uint32_t word) = 0;
  // Core registers by debug-path index (EMU_REG_*). ssh and ssl are the
  // entry sp points at: reading does not pop, writing does not push.
  virtual uint32_t reg_read(int index) = 0;
  virtual void reg_write(int index, uint32_t value) = 0;
  // Runs from pc for at most budget clocks, reporting to port; returns the
  // clocks used. *halted becomes 1 when the chip stopped: the port asked
  // for it, or the chip met an instruction it does not execute.
  virtual int run(int budget, chip_port& port, int* halted) = 0;
};

// The chip every emulated converter is made with: the interpreting chip,
// unless the program installed another maker before the board powers on
// (the simulator engine, sim/chip/).
typedef chip* (*chip_maker)();
void chip_set_maker(chip_maker make);
chip* chip_make();

// The chip that executes with the instruction-set tables (chip_interp.cpp).
chip* chip_interp_create();
// Its storage, for tests that look into it: false for another chip. A
// space's memory is null until written, a space without a map is mapped
// whole.
struct chip_interp_view {
  uint32_t** mem;
  uint8_t** mapped;
  uint32_t* core;
  uint32_t* stack_hi;
  uint32_t* stack_lo;
};
bool chip_interp_storage(chip* c, chip_interp_view* view);
// The words of one space, brought into being (all 0); null for another chip.
uint32_t* chip_interp_words(chip* c, int space);
// Power-off of the memories: they read 0 again.
void chip_interp_clear_memory(chip* c);

}  // namespace plat
