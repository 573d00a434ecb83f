// The chip interface of the emulated hardware over the simulator engine. The
// debug port's rules stay on the hardware's side (zelt/debug_port.cpp); this
// file maps the chip interface onto the engine: attach defines a simulated
// device of the model, memory and register transfers are the engine's own
// memory operations and register-group slots, and a run clocks the device
// alone through the run driver, reporting instruction boundaries and the
// core's memory accesses to the port through the engine's chip hooks.
//
// A stop never changes what the program computes: the device keeps its
// pipeline and the sequences in flight (REP, the loop end, an interrupt's
// vector words) across a stop and across the debug path's transfers, and a
// debug instruction halts the core before it runs (the engine's
// debug_halts), as the simulator's own breakpoints stop it, so that a debug
// word planted at a loop end or behind a rep does not count as a pass.
#include "sim/chip/sim_chip.h"

#include <new>

#include <cstring>

#include "base/alloc.h"
#include "base/dbg_state.h"
#include "model/device.h"
#include "sim/core/core_regs.h"
#include "sim/core/flow.h"
#include "sim/core/memory.h"
#include "sim/engine/engine.h"
#include "zelt/emu_chip.h"
#include "core/dev_life.h"

namespace DSP_NS {

namespace {

// The model a chip is before the link names one: the debugger's default.
constexpr const char* CHIP_DEFAULT_MODEL = "81022";
// Clocks a run may go beyond its budget to end at an instruction boundary
// (a contention hold on a bus that never frees gives up there).
constexpr int CHIP_FINISH_CLOCKS = 256;
// Where the peripherals' registers begin in X.
constexpr uint32_t CHIP_IO_BASE = 0xffc0;

class engine_chip;
engine_chip* slot_owner[DEV_LIMIT];
// The chip whose run the hooks report to; the emulated system runs one chip
// at a time.
engine_chip* running_chip = nullptr;

void hook_boundary(sim_device& d);
void hook_mem_ref(sim_device& d, int space, uint32_t address, int write);
const sim_chip_hook_record chip_hooks = {hook_boundary};

// The debug port's memory spaces for a concrete space of the core; -1 for
// the spaces the port does not watch.
int port_space(int space) {
  switch (space) {
    case SP_PE: case SP_PI: case SP_PR: return zelt::EMU_SP_P;
    case SP_XE: case SP_XI: case SP_XR: return zelt::EMU_SP_X;
    case SP_YE: case SP_YI: case SP_YR: return zelt::EMU_SP_Y;
    default: return -1;
  }
}

class engine_chip final : public zelt::chip {
 public:
  explicit engine_chip(int n) : n_(n) { slot_owner[n] = this; }
  ~engine_chip() override {
    if (running_chip == this) running_chip = nullptr;
    dev_free(n_);
    slot_owner[n_] = nullptr;
  }

  // The link names the model; the model's own blocks map the memory, so the
  // link's list of blocks adds nothing. Memory contents are kept when the
  // model changes, as the silicon keeps them.
  void attach(const char* model, const zelt::emu_region*, int) override {
    if (!model || dev_type_find(model) < 0) return;
    if (strcmp(model, model_) == 0) return;
    model_ = device_type_table[dev_type_find(model)]->name;
    if (!dev_defined(n_)) return;
    // The words of the old device, moved into the new one; X:$FFC0 up are
    // the peripherals' registers, not memory.
    static uint32_t keep[zelt::EMU_SPACES][zelt::EMU_MEM_WORDS];
    sim_device& old = device();
    for (int s = 0; s < zelt::EMU_SPACES; s++)
      for (uint32_t a = 0; a < zelt::EMU_MEM_WORDS; a += 1u << SIM_MAP_PAGE_BITS)
        sim_mem_read_page(old, s, a >> SIM_MAP_PAGE_BITS, &keep[s][a]);
    for (uint32_t a = CHIP_IO_BASE; a < zelt::EMU_MEM_WORDS; a++) keep[zelt::EMU_SP_X][a] = 0;
    define();
    sim_device& d = device();
    for (int s = 0; s < zelt::EMU_SPACES; s++)
      for (uint32_t a = 0; a < zelt::EMU_MEM_WORDS; a++)
        if (keep[s][a]) sim_mem_write_word(d, s, a, keep[s][a]);
  }

  // Memory cleared, registers as at reset: a fresh device. One made
  // already is renewed in its records (a debugger powers the board on at
  // every start-up and reset), else it is made when the chip is next used.
  void power_on() override {
    if (dev_defined(n_) && dev_renew(n_))
      prepare();
    else
      dev_free(n_);
    restart();
  }

  // The reset pin: a hardware reset of every register group; memory stays.
  // A device not made yet, or not used since it was made, is at its reset
  // already.
  void reset() override {
    restart();
    if (!dev_defined(n_) || pristine_) return;
    sim_device& d = device();
    d.debug_pass_pc = -1;
    passing_ = false;
    sim_reset_groups(d, RESET_HARDWARE, -1);
  }

  uint32_t mem_read(int space, uint32_t address) override {
    if (space < 0 || space >= zelt::EMU_SPACES || address >= zelt::EMU_MEM_WORDS) return 0;
    return word(device(), space, address);
  }

  void mem_write(int space, uint32_t address, uint32_t word) override {
    if (space < 0 || space >= zelt::EMU_SPACES || address >= zelt::EMU_MEM_WORDS) return;
    sim_mem_write_word(device(), space, address, word & WORD24_MASK);
  }

  // Debug-path indexes are the core group's rows; a row the model does not
  // have reads 0 and ignores writes.
  uint32_t reg_read(int index) override {
    sim_device& d = device();
    if (index < 0 || index >= sim_rows(*d.core_group)) return 0;
    uint32_t v[4] = {0, 0, 0, 0};
    core_get_reg(d, *d.core_group, index, v);
    return v[0];
  }

  void reg_read_block(int first, int count, uint32_t* words) override {
    sim_device& d = device();
    core_get_rows(d, *d.core_group, first, count, words);
  }

  // Between two instructions the core has fetched nothing yet (but the
  // instruction a rep repeats, which stays in its latch): what the host
  // writes is what the next instruction sees. A write of the pc the core
  // shows keeps the pipeline, the interrupt it took and an instruction it
  // holds in (WAIT, STOP); another pc restarts it there.
  void reg_write(int index, uint32_t value) override {
    sim_device& d = device();
    if (index < 0 || index >= sim_rows(*d.core_group)) return;
    if (index == zelt::EMU_REG_PC) {
      // A debug instruction the chip halted at begins afresh from a pc written there.
      d.debug_pass_pc = -1;
      passing_ = false;
      if ((value & 0xffff) == d.inst->pc) return;
      restart();
    }
    core_write_row(d, index, value);
  }

  // The memory map's lean pages know whether the chip watches the accesses.
  static void set_mem_ref(void (*ref)(sim_device&, int, uint32_t, int)) {
    if (ref == sim_chip_mem_ref) return;
    sim_chip_mem_ref = ref;
    dev_mem_note_changed();
  }

  int run(int budget, zelt::chip_port& port, int* halted) override {
    *halted = 0;
    sim_device& d = device();
    dbg_state* st = d.st;
    port_ = &port;
    running_chip = this;
    set_mem_ref(port.watches_data() ? hook_mem_ref : nullptr);
    int done = 0;
    if (restarted_) {
      restarted_ = false;
      q_.last_pc = d.inst->pc;
    }
    plan();
    d.chip_quiet = &q_;
    bool refused;
    {
      // A request the heap refuses stops the chip at its next boundary
      // (the engine's abort); a run that cannot be fed stops while a GUI
      // debugger's toolkit still has room to show why, and says so once,
      // at its end, where each word it met without memory said it again.
      const dsp_alloc_room room(DSP_ROOM_RUN);
      const dsp_alloc_watch watch(true);
      watch_ = &watch;
      while (!*halted && budget > 0) {
        // The budget, then single clocks to the end of the instruction.
        int chunk = done < budget ? budget - done : 1;
        q_.seen = false;
        done += sim_run_alone(n_, chunk);
        if (!st->running) *halted = 1;
        else if (done >= budget && q_.seen && q_.cyc == d.inst->cyc) break;
        else if (done >= budget + CHIP_FINISH_CLOCKS) break;
      }
      refused = watch.refused();
      watch_ = nullptr;
    }
    d.chip_quiet = nullptr;
    tell_passed();
    st->running = 0;
    running_chip = nullptr;
    set_mem_ref(nullptr);
    port_ = nullptr;
    if (refused) dsp_alloc_report("Insufficient memory: dsp_alloc");
    return done;
  }

  // An instruction boundary of the device: the instruction in flight is
  // done, the next one is about to run. The port decides whether it stops;
  // the stop request of the engine means a debug instruction here (nothing
  // else of the simulator's stops is set up on these devices), and an
  // illegal opcode does not stop the chip: it runs on as the engine
  // executes it.
  void boundary(sim_device& d) {
    device_inst* inst = d.inst;
    const uint32_t pc = inst->pc;
    // A boundary the port's quiet span covers passes untold.
    if (__builtin_expect(!(inst->flags & (SIM_ST_HALT | SIM_ST_STOP)) && q_.pass(pc, inst->cyc), 1)) return;
    boundary_told(d);
  }

  __attribute__((noinline)) void boundary_told(sim_device& d) {
    uint32_t f = d.inst->flags;
    tell_passed();
    if (__builtin_expect(passing_ || (f & SIM_ST_HALT), 0) && debug_boundary(d, f)) return;
    // A refusal of the heap stops the chip too (the engine's abort): that
    // stop is no debug instruction, which the host would step over, and the
    // step meet the shortage again and say so a second time.
    if (__builtin_expect((f & SIM_ST_STOP) && watch_ && watch_->refused(), 0)) {
      settle(d, f, port_->boundary(q_.last_pc, 0, d.inst->pc));  // (f keeps the stop)
      return;
    }
    int debug_stop = (f & SIM_ST_STOP) && !(f & SIM_ST_ILLEGAL);
    f &= ~SIM_ST_STOP;
    settle(d, f, port_->boundary(q_.last_pc, debug_stop, d.inst->pc));
  }

  // The core halted before a debug instruction at pc; if the host resumes
  // it without a new pc, the engine runs it (only as the first instruction
  // it begins), and to the port it is an instruction done there like any
  // other: counted on the trace counter (a step of one runs it alone), the
  // fetch behind it told. 1 when the boundary was one of these.
  __attribute__((noinline)) bool debug_boundary(sim_device& d, uint32_t f) {
    // Else the engine began something else first (an interrupt's vector):
    // the debug instruction halts the chip again when it comes.
    bool passed = passing_ && d.debug_pass_pc < 0;
    passing_ = false;
    d.debug_pass_pc = -1;
    if (f & SIM_ST_HALT) {
      // An interrupt this begin took runs its vector from here.
      q_.last_pc = d.inst->pc;
      port_->debug(q_.last_pc, core_next_in_sequence(d, q_.last_pc));
      d.debug_pass_pc = int32_t(q_.last_pc);
      passing_ = true;
      return true;
    }
    if (!passed) return false;
    settle(d, f & ~SIM_ST_STOP, port_->boundary(q_.last_pc, 0, d.inst->pc));
    return true;
  }

  // The boundary told (zelt::CHIP_*), its fetch with it: the instruction at
  // pc is the one in flight now.
  void settle(sim_device& d, uint32_t f, int told) {
    q_.last_pc = d.inst->pc;
    if (told != zelt::CHIP_GO_ON) f |= SIM_ST_STOP;
    d.inst->flags = f;
    q_.seen = true;
    q_.cyc = d.inst->cyc;
    plan();
  }

  // A data hit stops the chip at the boundary that ends its instruction:
  // that one is told.
  void mem_ref(int space, uint32_t address, int write) {
    int s = port_space(space);
    if (s < 0) return;
    tell_passed();
    port_->data(s, address & 0xffff, write);
    q_.left = quiet_count_ = 0;
  }

  int number() const { return n_; }

 private:
  // The simulated device, defined when first needed, and current for the
  // engine's operations.
  sim_device& device() {
    if (!dev_defined(n_)) define();
    pristine_ = false;
    device_inst* inst = device_inst_table[n_];
    if (cur_inst != inst) dev_make_current(n_);
    return *inst->engine;
  }

  // A word on a page that lies in one plain block under the map as applied
  // is that block's cell, which the page holds in place: read there, as the
  // memory operations would find it, and noted nowhere (the debug path is
  // no access of the program's). Every stop reads several of them.
  static uint32_t word(sim_device& d, int space, uint32_t address) {
    static_assert(int(zelt::EMU_SP_P) == int(SP_P) && int(zelt::EMU_SP_X) == int(SP_X) &&
                      int(zelt::EMU_SP_Y) == int(SP_Y),
                  "the port's spaces are the engine's generic ones");
    if (__builtin_expect(d.map_omr == d.core[CS_PIPE_OMR_APPLIED], 1)) {
      const sim_mem_page& p = d.map[space][address >> SIM_MAP_PAGE_BITS];
      if (__builtin_expect(p.flags & SIM_PAGE_LEAN_READ, 1))
        return p.words[address & ((1u << SIM_MAP_PAGE_BITS) - 1)] & WORD24_MASK;
    }
    uint32_t w[2] = {0, 0};
    if (!sim_mem_read_word(d, space, address, w)) return 0;
    return w[0] & WORD24_MASK;
  }

  // A device the heap refused is a request refused as the standard
  // library's are: the program's new handler hears of it (a start-up ends
  // there with the reason) and the operation that needed the chip is
  // refused, its command with it, instead of an abort.
  void define() {
    if (!dev_define(n_, model_)) {
      if (std::new_handler h = std::get_new_handler()) h();
      throw std::bad_alloc();
    }
    prepare();
  }

  // A fresh device made a chip.
  void prepare() {
    device_inst_table[n_]->engine->debug_halts = true;
    passing_ = false;
    pristine_ = true;
    dbg_state* st = dbg_state_table[n_];
    // A free run: the engine's own stop evaluation never ends it; the port
    // does, through the boundary hook.
    st->run_mode = RUN_GO;
    st->run_count = 1;
    st->running = 0;
    restart();
  }

  // The boundaries the port lets pass untold from here (chip_port::quiet).
  // None while a debug instruction the chip halted at may be passed, or
  // where every boundary is to be told (the engine's fast paths off).
  void plan() {
    zelt::chip_port::quiet_span q = port_->quiet();
    q_.left = quiet_count_ = passing_ || !(sim_fast & SIM_FAST_CHIP_LEAN) ? 0 : q.count;
    q_.lo = q.lo;
    q_.width = q.width;
  }

  // The boundaries passed untold, told before anything else reaches the port.
  void tell_passed() {
    if (quiet_count_ == q_.left) return;
    port_->passed(q_.untold_pc, quiet_count_ - q_.left);
    quiet_count_ = q_.left;
  }

  // The pipeline begins afresh at pc: the fetch there is not told, as the
  // simulator's breakpoints do not see the first instruction after a pc
  // write either.
  void restart() {
    restarted_ = true;
  }

  int n_;
  const char* model_ = CHIP_DEFAULT_MODEL;
  zelt::chip_port* port_ = nullptr;
  bool restarted_ = true;      // it begins afresh: q_.last_pc is to be taken
  const dsp_alloc_watch* watch_ = nullptr;  // the run's, while it runs
  bool passing_ = false;       // halted at a debug instruction the engine may pass
  bool pristine_ = false;      // made and not used since
  // The instruction in flight (last_pc), the last boundary's cyc and
  // whether a boundary was seen, and the port's quiet span in this run
  // (chip_port::quiet): what is left of it, and the boundaries passed untold
  // since the port was last told are quiet_count_ - q_.left, the last of
  // them done at q_.untold_pc. The lean loop passes the quiet ones itself.
  sim_chip_quiet q_;
  uint32_t quiet_count_ = 0;
};

void hook_boundary(sim_device& d) {
  if (running_chip && d.number == running_chip->number()) running_chip->boundary(d);
}

void hook_mem_ref(sim_device& d, int space, uint32_t address, int write) {
  if (running_chip && d.number == running_chip->number()) running_chip->mem_ref(space, address, write);
}

zelt::chip* make_chip() { return sim_chip_create(); }

}  // namespace

zelt::chip* sim_chip_create() {
  static bool ready = false;
  if (!ready) {
    dev_init_types();
    sim_chip_hooks = &chip_hooks;
    ready = true;
  }
  for (int n = 0; n < DEV_LIMIT; n++)
    if (!slot_owner[n]) return new engine_chip(n);
  return nullptr;
}

void sim_chip_install() { zelt::chip_set_maker(make_chip); }

int sim_chip_device(zelt::chip* chip) {
  auto* c = dynamic_cast<engine_chip*>(chip);
  return c && dev_defined(c->number()) ? c->number() : -1;
}

}  // namespace DSP_NS
