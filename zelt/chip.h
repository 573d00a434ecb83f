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

#include "platform/port_io.h"

namespace zelt {

// One memory block of the chip's model, as the link hands it over (space
// EMU_SP_P, EMU_SP_X or EMU_SP_Y).
using emu_region = plat::port_block;

// What a boundary's report did (chip_port::boundary).
enum : int {
  CHIP_GO_ON = 0,
  CHIP_STOP_DONE = 1,   // done stopped the chip (the next fetch told with it)
  CHIP_STOP_FETCH = 2,  // the next fetch stopped it
};

// What a running chip tells its debug port, and the port's answers.
class chip_port {
 public:
  // Before the instruction at pc: 1 stops the chip before it. Told once for
  // every instruction the chip begins, at the boundary before it: where the
  // chip stops after the instruction before it, with that stop (as the
  // simulator's breakpoints see that boundary with the stop), and not again
  // when the run goes on; not for the first after a restart (a reset, or a
  // pc written elsewhere than where the chip stood), which the simulator's
  // breakpoints do not see either.
  virtual int fetch(uint32_t pc) = 0;
  // A data access of the instruction in flight; reported only while the
  // port watches them.
  virtual void data(int space, uint32_t address, int write) = 0;
  virtual int watches_data() { return 1; }
  // The instruction at pc is done; debug_stop is 1 when it was a debug
  // instruction that asks to stop. 1 stops the chip after it.
  virtual int done(uint32_t pc, int debug_stop) = 0;
  // done, then fetch of the next instruction at next_pc: what a chip tells
  // at each instruction boundary, in one call. CHIP_GO_ON, or which of the
  // two stopped the chip (done, when both did).
  virtual int boundary(uint32_t pc, int debug_stop, uint32_t next_pc) {
    int stopped = done(pc, debug_stop);
    int hit = fetch(next_pc);
    return stopped ? CHIP_STOP_DONE : hit ? CHIP_STOP_FETCH : CHIP_GO_ON;
  }
  // The debug instruction at pc asks to stop, and the chip stops before it
  // ran: as it was at the boundary before it, with its sequences in flight.
  // Resumed without a new pc, the chip runs it as an instruction that does
  // not stop again, told done as any other (a step of one runs just it);
  // from a pc written there, it begins there afresh. after
  // is where the run goes on behind it (the loop's start at a DO loop's
  // last word, the interrupted program behind a fast vector's second word).
  virtual void debug(uint32_t pc, uint32_t after) = 0;
  // The boundaries ahead at which the port would do nothing but note the
  // instruction done and count it on the trace counter: at most count of
  // them in a row, each while the next pc lies outside the comparator's
  // range [lo, lo + width) (width 0: no range). A chip may pass them
  // untold and tell them in one call (passed) before anything else it
  // tells the port and before its run ends; after a data access it tells
  // the next boundary whatever the span said. Asked again after every
  // boundary told.
  struct quiet_span {
    uint32_t count, lo, width;
  };
  virtual quiet_span quiet() { return {0, 0, 0}; }
  // count boundaries passed untold; pc the instruction done at the last.
  virtual void passed(uint32_t pc, uint32_t count) {
    (void)pc;
    (void)count;
  }

 protected:
  ~chip_port() = default;
};

class chip {
 public:
  virtual ~chip() = default;
  // Becomes a chip of the named model, with the model's memory blocks as the
  // link lists them (a chip may take them from the model itself); a null
  // model keeps the model. Memory contents are kept.
  virtual void attach(const char* model, const emu_region* map, int count) = 0;
  // Power-on: memory cleared, then a reset.
  virtual void power_on() = 0;
  // The reset pin: registers and the hardware stack as at reset.
  virtual void reset() = 0;
  // Memory by space (EMU_SP_*) and 16-bit address; a word the chip does not
  // hold reads as the chip answers it.
  virtual uint32_t mem_read(int space, uint32_t address) = 0;
  virtual void mem_write(int space, uint32_t address, uint32_t word) = 0;
  // Core registers by debug-path index (EMU_REG_*). ssh and ssl are the
  // entry sp points at: reading does not pop, writing does not push.
  // Neither these nor the memory transfers disturb what the chip has in
  // flight; a write of the pc it is about to run from changes nothing.
  virtual uint32_t reg_read(int index) = 0;
  virtual void reg_write(int index, uint32_t value) = 0;
  // Registers first .. first + count - 1 (all of them the chip's indexes),
  // each as reg_read gives it: a whole block of a frame in one call.
  virtual void reg_read_block(int first, int count, uint32_t* words) {
    for (int i = 0; i < count; i++) words[i] = reg_read(first + i);
  }
  // Runs on from where the chip stopped (or from a pc written since) for at
  // most budget clocks, reporting to port; returns the clocks used. *halted
  // becomes 1 when the chip stopped: the port asked for it, or the chip
  // stopped on its own.
  virtual int run(int budget, chip_port& port, int* halted) = 0;
};

// The chip every emulated converter is made with. The emulated hardware
// has no chip of its own: the program installs the maker before the board
// first powers on (the simulator engine, sim/chip/), so that this library
// does not depend on what stands behind the interface. chip_make gives null
// while no maker is installed.
typedef chip* (*chip_maker)();
void chip_set_maker(chip_maker make);
chip* chip_make();

}  // namespace zelt
