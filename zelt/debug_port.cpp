// The debug port's rules, the same whatever chip stands behind it: the
// program-address and data comparators of the hardware breakpoint with
// their count, the trace counter, the start pair after a pc write, the
// latches the host reads when the chip halts, and the status bits that say
// why it stopped.
#include <chrono>

#include "platform/clock.h"
#include "zelt/emu_chip.h"
#include "zelt/debug_port.h"

namespace zelt {

namespace {

bool real_time = false;

// The wall clock itself: the program's clock may be the virtual one.
uint64_t steady_ns() {
  return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}
uint64_t (*real_ns)() = steady_ns;

// One catch-up budget for all the running chips. They run for the time the
// host spent since the last poll of any chip, not of each: counted per chip,
// each one's time would include the others' runs, and with several running
// every poll would climb to the cap for each of them.
uint64_t poll_end_ns;  // real time the last poll of any chip ended
unsigned poll_next;    // where the next poll's turn starts among its chips

void budget_reset() {
  poll_end_ns = real_ns();
  poll_next = 0;
}

// Counts one executed instruction on the trace counter; 1 when it ran out.
int trace_count(emu_chip* c) {
  if (!(c->tesk[EMU_TESK_OSCR] & 0x10)) return 0;
  if (c->exec_trace_left == 0) return 1;
  c->exec_trace_left--;
  return 0;
}

// The pipeline registers as the host reads them in debug mode: opabdr the
// address the chip goes on at, opilr and opdbr the words there.
void latch(emu_chip* c, uint32_t pc) {
  pc &= 0xffff;
  c->tesk[EMU_TESK_OPABDR] = pc;
  c->tesk[EMU_TESK_OPABFR] = (pc + 1) & 0xffff;
  c->tesk[EMU_TESK_OPILR] = emu_chip_mem_read(c, EMU_SP_P, pc);
  c->tesk[EMU_TESK_OPDBR] = emu_chip_mem_read(c, EMU_SP_P, (pc + 1) & 0xffff);
  c->exec_latched = 1;
  c->exec_latch[0] = c->tesk[EMU_TESK_OPILR];
  c->exec_latch[1] = c->tesk[EMU_TESK_OPDBR];
}

// Whether the program comparator watches fetches now.
bool watches_fetches(const emu_chip* c) {
  uint32_t ctl = c->tesk[EMU_TESK_OSCR] & 0x0f;
  return ctl && (ctl >> 2) < 2;
}

// at: the address the chip goes on at. Before a debug instruction its
// pipeline went on past it, so the host sees where the run goes on behind
// it, as after any instruction.
void stop_chip(emu_chip* c, uint32_t bits, uint32_t at, bool before_debug = false) {
  c->tesk[EMU_TESK_OSCR] |= bits;
  c->exec_before_debug = before_debug ? 1 : 0;
  c->exec_debug_written = 0;
  if (before_debug) c->exec_debug_pc = c->impl->reg_read(EMU_REG_PC) & 0xffff;
  // The host reads what is left of a trace where it stopped before its
  // count ran out (a debug instruction inside a step of several).
  c->tesk[EMU_TESK_OTC] = c->exec_trace_left;
  latch(c, at);
  emu_chip_raise_service(c);
}

// A comparator hit: the breakpoint fires when its count is used up, else
// the count goes down.
bool comparator_fires(emu_chip* c) {
  if (c->tesk[EMU_TESK_OMBC] == 0) return true;
  c->tesk[EMU_TESK_OMBC]--;
  return false;
}

bool in_range(const emu_chip* c, uint32_t address) {
  return address >= c->tesk[EMU_TESK_OMLLR] && address <= c->tesk[EMU_TESK_OMULR];
}

// The port during one run: the control byte of oscr selects the comparator
// (bits 2-3: program fetch below 2, X 2, Y 3; bits 0-1 the access, 1 write
// and 2 read, 0 either), and the status bits gather until the chip stops.
class run_port final : public chip_port {
 public:
  explicit run_port(emu_chip* c) : c_(c) {}

  // Every fetch the chip tells is compared: one at a boundary where the
  // chip stops after an instruction (a step's end, a data hit) with that
  // stop, as the comparator is then; a go that goes on from there leaves
  // that pc before a comparator it programmed since sees it, as a go of the
  // simulator leaves the pc it starts at.
  int fetch(uint32_t pc) override {
    if (watches_fetches(c_) && in_range(c_, pc) && comparator_fires(c_)) {
      bits_ |= EMU_OSCR_HW_BREAK;
      return 1;
    }
    return 0;
  }

  // Only the X and Y comparators look at data accesses.
  int watches_data() override {
    uint32_t sel = (c_->tesk[EMU_TESK_OSCR] & 0x0f) >> 2;
    return sel == 2 || sel == 3;
  }

  void data(int space, uint32_t address, int write) override {
    uint32_t ctl = c_->tesk[EMU_TESK_OSCR] & 0x0f;
    uint32_t sel = ctl >> 2;
    // X watches X accesses only, Y only Y: never a program fetch.
    if (space != (sel == 2 ? EMU_SP_X : sel == 3 ? EMU_SP_Y : -1)) return;
    uint32_t acc = ctl & 3;
    if (acc && !(acc & (write ? 1u : 2u))) return;
    if (in_range(c_, address) && comparator_fires(c_)) pending_ |= EMU_OSCR_HW_BREAK;
  }

  int done(uint32_t pc, int debug_stop) override {
    c_->tesk[EMU_TESK_OPABF0] = pc;
    uint32_t stop = pending_ | (debug_stop ? EMU_OSCR_DEBUG_STOP : 0);
    pending_ = 0;
    if (trace_count(c_)) stop |= EMU_OSCR_TRACE_DONE;
    bits_ = stop;
    return stop != 0;
  }

  int boundary(uint32_t pc, int debug_stop, uint32_t next_pc) override {
    int stopped = run_port::done(pc, debug_stop);
    int hit = run_port::fetch(next_pc);
    return stopped ? CHIP_STOP_DONE : hit ? CHIP_STOP_FETCH : CHIP_GO_ON;
  }

  // Not counted on the trace counter: the instruction has not run.
  void debug(uint32_t pc, uint32_t after) override {
    c_->tesk[EMU_TESK_OPABF0] = pc;
    bits_ = pending_ | EMU_OSCR_DEBUG_STOP;
    pending_ = 0;
    before_debug_ = true;
    after_ = after;
  }

  // As many boundaries as the trace counter lets go by, while the next pc
  // stays off the program comparator's range (a data hit is told by the
  // boundary that follows it).
  quiet_span quiet() override {
    uint32_t oscr = c_->tesk[EMU_TESK_OSCR];
    uint32_t count = oscr & 0x10 ? c_->exec_trace_left : ~0u;
    uint32_t ctl = oscr & 0x0f, lo = c_->tesk[EMU_TESK_OMLLR], hi = c_->tesk[EMU_TESK_OMULR];
    // (a range of every 32-bit address: each boundary told)
    if (ctl && (ctl >> 2) < 2 && lo <= hi) return {hi - lo + 1 ? count : 0, lo, hi - lo + 1};
    return {count, 0, 0};
  }

  void passed(uint32_t pc, uint32_t count) override {
    c_->tesk[EMU_TESK_OPABF0] = pc;
    if (c_->tesk[EMU_TESK_OSCR] & 0x10) c_->exec_trace_left -= count;
  }

  // The status bits of the stop; 0 when the chip stopped on its own.
  uint32_t bits() const { return bits_; }
  // The chip stopped before a debug instruction, and goes on at after().
  bool before_debug() const { return before_debug_; }
  uint32_t after() const { return after_; }

 private:
  emu_chip* c_;
  uint32_t pending_ = 0;
  uint32_t bits_ = 0;
  bool before_debug_ = false;
  uint32_t after_ = 0;
};

}  // namespace

void emu_exec_halt(emu_chip* c) { latch(c, c->impl->reg_read(EMU_REG_PC)); }

void emu_exec_set_real_time(int on) {
  real_time = on != 0;
  budget_reset();
}
void emu_exec_set_real_clock(uint64_t (*now_ns)()) {
  real_ns = now_ns ? now_ns : steady_ns;
  budget_reset();
}

void emu_exec_time_from_env() {
  emu_exec_set_real_time(!plat::clock_virtual_wanted());
}

// Slices of the running chip from start until span has passed or it stops.
static int run_span(emu_chip* c, uint64_t start, uint64_t span) {
  int done = 0;
  do {
    done += emu_exec_run(c, EMU_EXEC_SLICE);
  } while (!c->debug_mode && real_ns() - start < span);
  return done;
}

int emu_exec_poll(emu_chip* c) { return emu_exec_poll_chips(&c, 1); }

int emu_exec_poll_chips(emu_chip* const* chips, int n) {
  int done = 0;
  if (!real_time) {
    for (int i = 0; i < n; i++) done += emu_exec_run(chips[i], EMU_EXEC_SLICE);
    return done;
  }
  if (n <= 0) return 0;
  uint64_t start = real_ns();
  uint64_t since = start > poll_end_ns ? start - poll_end_ns : 0;
  uint64_t owed = since < EMU_EXEC_POLL_MAX_NS / EMU_EXEC_CATCH_UP ? since * EMU_EXEC_CATCH_UP
                                                                   : EMU_EXEC_POLL_MAX_NS;
  // Each chip's share of it, one slice at least; a budget smaller than a
  // slice for each goes to the chips in turn, from poll to poll.
  uint64_t share = owed / unsigned(n);
  unsigned first = poll_next % unsigned(n);
  for (int i = 0; i < n; i++) {
    emu_chip* c = chips[(first + unsigned(i)) % unsigned(n)];
    done += run_span(c, i == 0 ? start : real_ns(), share);
    poll_next = first + unsigned(i) + 1;
    if (real_ns() - start >= owed) break;
  }
  poll_end_ns = real_ns();
  return done;
}

int emu_exec_real_time() { return real_time ? 1 : 0; }

int emu_exec_idle(emu_chip* c, unsigned ms) {
  if (!real_time || c->debug_mode) return 0;
  int done = run_span(c, real_ns(), uint64_t(ms) * 1000000);
  poll_end_ns = real_ns();
  return done;
}

void emu_exec_start(emu_chip* c) {
  // The budget counts from a start: the time before it is owed to no chip.
  if (real_time) poll_end_ns = real_ns();
  // The chip counts down a copy of the trace counter, which shows the
  // count left when the chip stops.
  c->exec_trace_left = c->tesk[EMU_TESK_OTC];
  // The start pair after a pc write: jmp to the address in opdbr. The pair
  // latched at the stop, still in memory there, is the instruction the chip
  // stopped before (or, at a debug instruction, the one behind it): the chip
  // runs on from its pipeline, even when that instruction is such a jump.
  uint32_t at = c->tesk[EMU_TESK_OPABDR];
  bool resume = c->exec_latched && c->tesk[EMU_TESK_OPILR] == c->exec_latch[0] &&
                c->tesk[EMU_TESK_OPDBR] == c->exec_latch[1] &&
                emu_chip_mem_read(c, EMU_SP_P, at) == c->exec_latch[0] &&
                emu_chip_mem_read(c, EMU_SP_P, (at + 1) & 0xffff) == c->exec_latch[1];
  bool latched = c->exec_latched;
  c->exec_latched = 0;
  // A debug instruction the chip stopped before that the host has written
  // since is one it planted (and took out, or planted again): the pc the
  // host shows is that word's own, not the address behind it.
  bool planted = c->exec_before_debug && c->exec_debug_written;
  c->exec_before_debug = 0;
  if (c->tesk[EMU_TESK_OPILR] == 0x0af080 && !resume) {
    // A jump to the address latched as the one the chip goes on at keeps
    // what it has in flight: behind a debug instruction it stopped before,
    // the loop's end or the interrupt's return is still to be made. A pc
    // written behind a planted word is a new one: a rep repeating the word
    // ends there, as it does in the simulator.
    uint32_t to = c->tesk[EMU_TESK_OPDBR] & 0xffff;
    if (!latched || to != at || planted) c->impl->reg_write(EMU_REG_PC, to);
    if (trace_count(c)) stop_chip(c, EMU_OSCR_TRACE_DONE, c->impl->reg_read(EMU_REG_PC));
  }
}

int emu_exec_run(emu_chip* c, int budget) {
  if (c->debug_mode || budget <= 0) return 0;
  run_port port(c);
  int halted = 0;
  int done = c->impl->run(budget, port, &halted);
  if (halted)
    stop_chip(c, port.bits(), port.before_debug() ? port.after() : c->impl->reg_read(EMU_REG_PC),
              port.before_debug());
  return done;
}

}  // namespace zelt
