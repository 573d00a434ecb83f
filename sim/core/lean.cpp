// The lean loop: a lone device's plain instructions one after the other in
// the core, each begun, run, completed and its boundary made in one go while
// what stands over the batch holds (SIM_FAST_LEAN), with the words of the
// instruction in flight owed until anyone may look (SIM_FAST_LAZY_WORDS).
// It leaves the same state as the clock-by-clock pipeline (pipeline.cpp)
// and hands any instruction that is not plain to it.
#include <algorithm>

#include "sim/core/alu_mul.h"
#include "sim/core/exec.h"

namespace DSP_NS {

using namespace core_exec;

namespace {

// Whether the IRQ and NMI lines stand as the core last saw them, so that
// core_end_cycle_pins would change nothing until a pin is written.
inline bool pins_settled(const sim_device& d) {
  if (d.pin_groups <= 0) return true;
  const uint32_t* w = d.core;
  const uint32_t* p = sim_pins(d, 0);
  return p[0] == w[CS_PIN_LAST_LEVELS] && p[1] == w[CS_PIN_LAST_DRIVEN] && w[CS_PIN_SEEN] &&
         d.model != MODEL_81055;
}

// The history ring's entry of an instruction (sim_history_note, with no
// history stream).
inline void history_lean(dbg_state* st, uint32_t pc, uint32_t op, uint32_t ext, uint32_t len) {
  if (!st->history) return;
  st->history_index = int((uint32_t(st->history_index) + 1) % HIST_SIZE);
  if (st->history_size < INT32_MAX) st->history_size++;
  uint32_t* e = st->history + st->history_index * HIST_ENTRY_WORDS;
  e[0] = pc;
  e[1] = op;
  e[2] = len > 1 ? ext : 0;
  memset(e + 3, 0, sizeof(uint32_t) * (HIST_ENTRY_WORDS - 3));
}

// A boundary where the interrupts have nothing to do but under ipr: no REP
// or service under way, trace off, no request, level word or trace request
// (interruptible, trace_boundary and core_irq_words at once). The words
// from the requests to the REP's lie together; one pass over them, two a
// load, stands for the three tests of the usual boundary.
inline bool boundary_idle(const uint32_t* w) {
  static_assert(CS_IRQ_LEVEL_D + 1 == CS_SVC_ACTIVE && CS_SVC_ACTIVE + 1 == CS_REP_ACTIVE &&
                    (CS_REP_ACTIVE - CS_IRQ_NMI) % 2 == 0 && CS_TRACE_REQUEST == CS_REP_ACTIVE + 2,
                "the words of a boundary's interrupt tests");
  uint64_t any = w[CS_PIPE_REPEAT] | (w[CS_SR] & SR_T) | w[CS_REP_ACTIVE] | w[CS_TRACE_REQUEST];
  for (int q = CS_IRQ_NMI; q < CS_REP_ACTIVE; q += 2) {
    uint64_t two;
    memcpy(&two, w + q, sizeof two);
    any |= two;
  }
  return any == 0;
}

// Where the lean loop may begin an instruction: nothing that
// begin_instruction would do beyond the fetch and the decode (a refill, a
// new map, an arbitration, a service's words), a go, and no request of the
// user.
inline bool lean_may_begin(const sim_device& d) {
  const uint32_t* w = d.core;
  return core_before_instruction(d) && !(w[CS_PIPE_SWALLOW] | w[CS_SVC_ACTIVE] | w[CS_PIPE_VECTOR]) &&
         (w[CS_PIPE_ARBITRATED] == 1 || w[CS_PIPE_REPEAT] || w[CS_REP_ACTIVE]) &&
         w[CS_OMR] == w[CS_PIPE_OMR_APPLIED] && (d.st->run_mode == RUN_GO || d.quiet_step) &&
         !ses_interrupt_request.load(std::memory_order_relaxed);
}

// A lean instruction between its begin and its completion.
struct lean_instr {
  int L;           // its clocks
  bool rep_start;  // a REP
  bool jumped;     // it changed the flow, to next
  uint32_t next;
};

// The words of the instruction in flight that the lean loop owes
// (SIM_FAST_LAZY_WORDS). Every instruction rewrites them, and nothing inside
// a stretch of lean instructions reads them: not the handlers, the memory,
// the models a bus access reaches, the arbitration or the quiet stop
// evaluation. So the loop keeps the last instruction's record and the few
// values they derive from, and writes them (lean_pay) before anything else
// may look: at every exit of the loop, before an instruction goes on the
// general way, before a stop evaluation in full (breakpoints, their
// commands, the state file, the displays), before an interrupt's service
// starts; the run driver, the commands, the chip and the state file thus
// find them exact. CS_PIPE_INSTR_PC is written at every fetch all the same:
// the profiler reads it at every boundary.
//   CS_PIPE_NEW_INSTR, CS_PIPE_CYCLE, CS_PIPE_DATA_EXT, CS_PIPE_ARBITRATED,
//   CS_PIPE_OPCODE, CS_PIPE_EXT, CS_PIPE_PC_EXT, CS_PIPE_CLASS,
//   CS_PIPE_CLASS_FLAGS, CS_PIPE_CYCLES, CS_PIPE_FETCHES, CS_PIPE_WORDS,
//   CS_PIPE_SEQUENTIAL, CS_PIPE_NEXT_PC, CS_PIPE_EXT_PEND_P/X/Y,
//   CS_PIPE_EXT_NOW, CS_PIPE_WAIT_COUNT, CS_PIPE_CONTENTION, CS_PIPE_FETCH.
// An instruction's history entry as the lean loop keeps it: its address,
// its word and its extension word (0 for a one-word instruction).
struct hist_word {
  uint32_t pc, op, ext;
};

struct lean_owed {
  const core_record* rec = nullptr;  // the last instruction completed; null: nothing owed
  // Each instruction begun since the stretch began as its history entry,
  // the newest HIST_SIZE of them (the k-th in hist[k % HIST_SIZE]), the
  // first one the words the stretch began with. The last one's words and
  // address are the latched ones, which a REP's passes run again. Those
  // before hist_paid are in the history ring (the first was there before).
  uint32_t hist_n = 0, hist_paid = 0;
  hist_word hist[HIST_SIZE];
  // The words the stretch began with are external (every word the loop
  // fetches itself is internal).
  bool pext0;
  uint32_t next, fetch;  // where the last one went on, and the next fetch
  bool jumped;
  uint32_t arbitrated;   // its boundary made the interrupt decision
  alu_arith::mul_owed mul;  // a multiply's work words (exec_ctx::owed_mul)

  const hist_word& latched() const { return hist[(hist_n - 1) % HIST_SIZE]; }
  bool latched_pext() const { return hist_n == 1 && pext0; }
};

// The entries owed entered into the history ring, oldest first, as
// history_lean would have entered each.
void history_pay(dbg_state* st, lean_owed& o) {
  const uint32_t first = o.hist_paid, n = o.hist_n - first;
  o.hist_paid = o.hist_n;
  if (!st->history) return;
  const uint32_t m = std::min(n, uint32_t(HIST_SIZE));
  const uint32_t index = uint32_t(st->history_index);
  for (uint32_t k = n - m; k < n; k++) {
    const hist_word& v = o.hist[(first + k) % HIST_SIZE];
    uint32_t* e = st->history + (index + k + 1) % HIST_SIZE * HIST_ENTRY_WORDS;
    e[0] = v.pc;
    e[1] = v.op;
    e[2] = v.ext;
    memset(e + 3, 0, sizeof(uint32_t) * (HIST_ENTRY_WORDS - 3));
  }
  st->history_index = int((index + n) % HIST_SIZE);
  st->history_size = int32_t(std::min<int64_t>(int64_t(st->history_size) + n, INT32_MAX));
}

// The owed words taken from what the device shows when a stretch starts.
inline void lean_owed_start(const uint32_t* w, lean_owed& o) {
  o.rec = nullptr;
  o.hist[0] = {w[CS_PIPE_INSTR_PC], w[CS_PIPE_OPCODE], w[CS_PIPE_EXT]};
  o.hist_n = o.hist_paid = 1;
  o.pext0 = w[CS_PIPE_PC_EXT] != 0;
  o.fetch = w[CS_PIPE_FETCH];
}

// The owed words written: what the eager loop leaves after the instruction.
__attribute__((noinline)) void lean_pay(sim_device& d, lean_owed& o) {
  if (o.hist_n != o.hist_paid) history_pay(d.st, o);
  if (o.mul.pay) {
    o.mul.pay(d.core, o.mul);
    o.mul.pay = nullptr;
  }
  const core_record* r = o.rec;
  if (!r) return;
  o.rec = nullptr;
  uint32_t* w = d.core;
  // (the counter group's shown words too: fused clocks ran)
  if (d.count_group) d.count_stale = true;
  w[CS_PIPE_NEW_INSTR] = 1;
  w[CS_PIPE_CYCLE] = r->e.cycles;
  w[CS_PIPE_DATA_EXT] = 0;
  w[CS_PIPE_ARBITRATED] = o.arbitrated;
  const hist_word& l = o.latched();
  w[CS_PIPE_OPCODE] = l.op;
  w[CS_PIPE_EXT] = l.ext;
  w[CS_PIPE_PC_EXT] = o.latched_pext();
  w[CS_PIPE_CLASS] = r->e.cls;
  w[CS_PIPE_CLASS_FLAGS] = r->e.attr[0];
  w[CS_PIPE_CYCLES] = r->e.cycles;
  w[CS_PIPE_FETCHES] = r->e.fetches;
  w[CS_PIPE_WORDS] = r->e.words;
  w[CS_PIPE_SEQUENTIAL] = !o.jumped;
  w[CS_PIPE_NEXT_PC] = o.next;
  w[CS_PIPE_EXT_PEND_P] = w[CS_PIPE_EXT_PEND_X] = w[CS_PIPE_EXT_PEND_Y] = 0;
  w[CS_PIPE_EXT_NOW] = w[CS_PIPE_WAIT_COUNT] = w[CS_PIPE_CONTENTION] = 0;
  w[CS_PIPE_FETCH] = o.fetch;
}

// The words of an instruction begun the lean way, after it ran: what the
// general begin leaves (but CS_PIPE_INSTR_PC, written at its fetch).
inline void lean_begun_words(uint32_t* w, const core_record& r, const exec_ctx& x, bool repeat) {
  w[CS_PIPE_NEW_INSTR] = 0;
  w[CS_PIPE_CYCLE] = 0;
  w[CS_PIPE_ARBITRATED] = 0;
  if (!repeat) {
    w[CS_PIPE_OPCODE] = x.op;
    w[CS_PIPE_EXT] = x.ext;
    w[CS_PIPE_PC_EXT] = 0;
  }
  w[CS_PIPE_CLASS] = r.e.cls;
  w[CS_PIPE_CLASS_FLAGS] = x.attr;
  w[CS_PIPE_CYCLES] = r.e.cycles;
  w[CS_PIPE_FETCHES] = r.e.fetches;
  w[CS_PIPE_WORDS] = x.len;
  w[CS_PIPE_DATA_EXT] = x.ext_bus;
  w[CS_PIPE_SEQUENTIAL] = !x.jumped;
  w[CS_PIPE_NEXT_PC] = x.next;
}

// What an instruction the lean loop ran (its record r, its clocks L) may
// have moved: an external access, a hold, the reset line (the general way),
// pins, a model woken, a nap that ends within it, a flag of the clock (on
// from the end of its first clock). One test for the usual case, where none
// of it happened; of a pure instruction (exec_ctx::pure) only the nap,
// which is not its own, where nothing but pure ones ran since the last full
// test (steady). false: the instruction goes on the general way (*begun as
// lean_begin answers it), with what was owed paid.
template <bool OWED>
[[gnu::always_inline]] inline bool lean_ran(sim_device& d, uint32_t* w, device_inst* inst, const core_record& r,
                                            const exec_ctx& x, int L, bool repeat, bool& settled, bool& steady,
                                            int* begun, lean_owed& o) {
  if (__builtin_expect(x.pure && settled && steady ? d.ticks + uint64_t(L) > d.wake_tick
                                         : (x.ext_bus | w[CS_PIPE_HOLD] | d.sig[SIG_RESET] | d.pins_dirty |
                                            inst->flags | !settled) ||
                                               (d.asleep & d.fuse_sleepers) != d.fuse_sleepers ||
                                               d.ticks + uint64_t(L) > d.wake_tick,
                       0)) {
    if (x.ext_bus | w[CS_PIPE_HOLD] | d.sig[SIG_RESET]) {
      if (OWED) lean_pay(d, o), lean_begun_words(w, r, x, repeat);
      *begun = begun_fused(d);
      return false;
    }
    // The lines move only where a pin was written.
    if (!settled || d.pins_dirty) {
      core_end_cycle_pins(d);
      settled = pins_settled(d);
    }
    if (d.pins_dirty | inst->flags || (d.asleep & d.fuse_sleepers) != d.fuse_sleepers ||
        d.ticks + uint64_t(L) > d.wake_tick) {
      if (OWED) lean_pay(d, o), lean_begun_words(w, r, x, repeat);
      *begun = L;
      return false;
    }
  }
  steady = true;
  return true;
}

// The passes of a REP's pure instruction that may run in a row (its
// record's batch, xy_form::passes) from the one about to run on, where the
// test after each would be the nap's alone (the pass before ran here, pure,
// or the REP did and this is the first pass: steady): each one up to the
// REP's last, within room, before the nap's end, where each boundary's
// evaluation is quiet (no chip's hook, no request pending: the caller sees
// to the first once for all, and to what the breakpoints test).
// 0: the pass goes the usual way. *last: the REP's last is among them.
// STEP: the loop may run a quiet step.
template <bool STEP>
inline int rep_batch_room(const sim_device& d, int L, int room, bool* last) {
  const uint32_t* w = d.core;
  if (!w[CS_REP_ACTIVE] || d.inst->abort || ses_interrupt_request.load(std::memory_order_relaxed) ||
      d.ticks > d.wake_tick)
    return 0;
  // (lc 0 repeats 65536 times; a pass that finds lc 1 is the last; a
  // Ctrl-C waits for no more than a batch)
  const uint64_t left = ((w[CS_LC] - 1) & 0xFFFF) + 1;
  uint64_t k = std::min(left, uint64_t(room) / uint64_t(L));
  k = std::min(k, (d.wake_tick - d.ticks) / uint64_t(L));
  k = std::min(k, uint64_t(256));
  // Behind a chip: the boundaries its debug port lets pass untold.
  if (__builtin_expect(sim_chip_hooks != nullptr, 0)) k = std::min(k, sim_chip_row_room(d));
  // A quiet step's boundaries inside the row each pass untold
  // (sim_step_passes): a step by instructions counts one at each, by cycles
  // L; an address the run waits for is pc's at all of them.
  if (STEP && d.quiet_step) {
    const dbg_state* st = d.st;
    const int64_t count = st->run_count;
    if (st->run_mode == RUN_STEP) k = std::min(k, uint64_t(std::max<int64_t>(count, 1)));
    else if (st->run_mode == RUN_STEP_CYCLES) k = std::min(k, count > 0 ? uint64_t(count - 1) / uint64_t(L) + 1 : 1);
    else if (d.inst->pc == st->temp_stop_address) k = std::min(k, uint64_t(1));
  }
  *last = k == left;
  return int(k);
}

// What the boundaries of j passes of a REP's instruction before its last
// leave, each quiet (lean_complete's way for each).
template <bool STEP>
inline void rep_batch_done(sim_device& d, int j, int L) {
  uint32_t* w = d.core;
  device_inst* inst = d.inst;
  inst->ictr += uint32_t(j);
  d.ticks += uint64_t(j) * uint64_t(L);
  // (lc's mark gathered and its mask keeping 16 bits: the passes' marks are
  // one, and their masks one of the difference)
  const core_ctx& c = d.cc;
  const core_mark_row* m = c.marks ? &c.marks[CS_LC] : nullptr;
  if (m && c.lazy && !m->slow && !m->parts && !(m->bits & c.lazy_out) && (m->mask & 0xFFFF) == 0xFFFF) {
    inst->cyc += uint32_t(j) * uint32_t(L);
    w[CS_LC] = (w[CS_LC] - uint32_t(j)) & 0xFFFF;
    mark_lc(d);
  } else {
    // (each pass's mark in its last clock, as its boundary makes it: a
    // stream on lc tells that clock)
    for (int i = 0; i < j; i++) {
      inst->cyc += uint32_t(L) - 1;
      w[CS_LC] = (w[CS_LC] - 1) & 0xFFFF;
      mark_lc(d);
      inst->cyc++;
    }
  }
  w[CS_PIPE_REPEAT] = 1;
  dbg_state* st = d.st;
  st->jump_taken = 0;
  st->input_eof = 0;
  if (__builtin_expect(d.chip_quiet != nullptr, 0)) d.chip_quiet->pass_row(inst->pc, uint32_t(j), inst->cyc);
  // (a quiet step counts their clocks down as their evaluations would)
  if (STEP && d.quiet_step) {
    if (st->run_mode == RUN_STEP) st->run_count -= j;
    else if (st->run_mode == RUN_STEP_CYCLES) st->run_count -= j * L;
  }
}

// Which passes of a REP the lean loop makes in a row (run_lean's ROWS): none,
// where every boundary is quiet with nothing to test, or where the
// breakpoints are tested at the boundaries from the device's marks alone.
enum : int { ROWS_NONE = 0, ROWS_FREE = 1, ROWS_BREAK = 2 };

// Whether a profiler collects at the loop's boundaries. The loops that make
// rows run only where none does (core_run_lean), and only a command starts
// one, after which the loop ends (the epoch moved): they need not ask.
template <int ROWS>
[[gnu::always_inline]] inline bool prof_on() {
  return ROWS == ROWS_NONE && prof_live;
}

// The quiet boundary's test after each of j passes in a row: the access
// rings that the memory kinds watch start anew (sim_break_passes).
inline void rep_rings_restart(sim_device& d) {
  const sim_break_marks& m = d.brk;
  for (int i = 0, n = m.rings; i < n; i++) {
    access_ring_restart(m.ring[i]->reads);
    access_ring_restart(m.ring[i]->writes);
  }
}

// Up to k passes of a batch's instruction (record r) in a row under
// breakpoints, which the boundary after the pass before passed with the
// same record: its pc stands; its marks (the registers the record reads and
// writes, lc) are those every pass leaves; it reads and writes lean pages
// only, where no memory kind watches (the page would not be lean), and the
// rings' entries it leaves are out of every watched range. What may change
// from pass to pass is what the tests read: where none reads a register the
// passes write, they fail as before, and the passes run as where nothing is
// tested (the rings start anew once, after them); else the row tests them
// after each pass as its boundary would, and ends with the pass whose test
// holds, whose boundary, as the row's last one's, is lean_complete's. A
// test of lc, which the boundary counts down before its test, and the
// service's tests keep every pass to the usual way.
inline int rep_batch_watched(sim_device& d, int L, int k, bool last, const core_record& r, exec_ctx& x) {
  const sim_break_marks& m = d.brk;
  const xy_form& f = r.xy;
  constexpr uint64_t lc = uint64_t(1) << CS_LC;
  if (m.more & SIM_BREAK_MORE_ASK) return 0;
  // (both accumulators and x0-y1 whole: more than a pass writes, never less)
  const auto bit = [](int row) { return uint64_t(1) << row; };
  const uint64_t written = bit(CS_SR) | bit(CS_A0) | bit(CS_A1) | bit(CS_A2) | bit(CS_B0) | bit(CS_B1) |
                           bit(CS_B2) | bit(CS_X0) | bit(CS_X1) | bit(CS_Y0) | bit(CS_Y1) | bit(CS_R0 + f.xreg) |
                           bit(CS_R0 + f.yreg) | lc;
  const bool tested = m.tests && (m.test_rows & written);
  if (tested && (m.test_rows & lc)) return 0;
  const int j = (tested ? xy_tested_passes_by_kind : xy_passes_by_kind)[f.passes](x, k, last);
  if (j > 1) rep_batch_done<false>(d, j - 1, L);
  if (j) rep_rings_restart(d);
  return j;
}

// The passes that the record's batch ran in a row where it may, with the
// boundaries of all but the last of them made: how many (0: the pass goes
// the usual way). The last one's boundary is lean_complete's, as after a
// pass that ran alone, which ends the REP where it was its last, or stops
// where a breakpoint's test holds after it.
template <int ROWS, bool STEP>
inline int rep_batch(sim_device& d, int L, int room, const core_record& r, exec_ctx& x) {
  const ex_passes batch = xy_passes_by_kind[r.xy.passes];
  if (!batch) return 0;
  bool last = false;
  const int k = rep_batch_room<STEP>(d, L, room, &last);
  if (!k) return 0;
  if (ROWS == ROWS_BREAK) return rep_batch_watched(d, L, k, last, r, x);
  const int j = batch(x, k, last);
  if (j > 1) rep_batch_done<STEP>(d, j - 1, L);
  return j;
}

// Whether a row may begin with the first pass of the REP's instruction at
// pc under breakpoints: the REP's boundary passed them, and nothing they
// look at differs at the passes' boundaries but what rep_batch_watched
// sees to (no register kind, no program address of pc).
inline bool first_row_unwatched(const sim_device& d, uint32_t pc) {
  const sim_break_marks& m = d.brk;
  if (m.more & (SIM_BREAK_MORE_REGS | SIM_BREAK_MORE_ASK)) return false;
  if (m.pc[0] == pc) return false;
  if (m.more & SIM_BREAK_MORE_PCS) {
    if (m.pc_count > SIM_BREAK_PCS) return !((m.pc_pages[(pc >> 14) & 3] >> ((pc >> 8) & 63)) & 1);
    for (int i = 1; i < m.pc_count; i++)
      if (m.pc[i] == pc) return false;
  }
  return true;
}

// The word of program memory at a where core_mem_read_lean does not read
// it: the mapped way, else the full one, with bit 32 set where it is
// external (out of line, so that the lean fetch's words need no place in
// memory).
__attribute__((noinline)) uint64_t fetch_other(sim_device& d, uint32_t a) {
  uint32_t v;
  if (core_mem_read_mapped(d, SP_P, a, &v)) return v;
  bool external = false;
  v = fetch_word(d, a, &external);
  return v | uint64_t(external) << 32;
}

// Begins the next instruction (lean_may_begin holds) the lean way: true
// when it ran, for lean_complete to complete; else it was begun the general
// way and *begun is core_begin_fused's answer. room: the clocks it may take.
// OWED: the words are owed in o (all written again before it answers false).
// ROWS: the first pass of a REP's instruction starts a row of its passes
// where it may (rep_batch): where nothing is tested at the boundaries, or
// under breakpoints where none can change from the REP's boundary, which
// passed, to the passes' (no register kind, whose marks the passes make
// anew, and no program address at the repeated word); *rowed: the passes
// before the last of the row, whose boundaries are made (0: it ran alone).
template <bool OWED, int ROWS = ROWS_NONE, bool STEP = false>
[[gnu::always_inline]] inline bool lean_begin(sim_device& d, uint32_t* w, device_inst* inst, int room,
                                              bool& settled, bool& steady, lean_instr& li, int* begun,
                                              lean_owed& o, exec_ctx& x, int* rowed = nullptr) {
  if (prof_on<ROWS>()) sim_prof_sample(d);
  // From here on the instruction is begun: where it cannot run here, it
  // goes on the general way (as core_begin_fused leaves it).
  const bool repeat = w[CS_PIPE_REPEAT] != 0;
  uint32_t pc, op, ext = 0;
  bool pext = false;
  const core_record* rp = nullptr;
  if (repeat) {
    if (OWED) {
      const hist_word& l = o.latched();
      pc = l.pc, op = l.op, ext = l.ext, pext = o.latched_pext();
      // A pass after one that ran here: the record it ran with, of the
      // same latched words.
      if (sim_fast & SIM_FAST_REP_PASSES) rp = o.rec;
    } else {
      repeated_words(w, pc, op, ext, pext);
    }
  } else {
    pc = (OWED ? o.fetch : w[CS_PIPE_FETCH]) & 0xFFFF;
    if (!core_mem_read_lean(d, SP_P, pc, &op)) {
      const uint64_t v = fetch_other(d, pc);
      op = uint32_t(v);
      pext = (v >> 32) != 0;
    }
  }
  const core_record& r = rp ? *rp : record_of(d, pc, op & WORD24_MASK);
  const int L = int(r.lean_clocks);
  if (r.lean_clocks > uint32_t(room) || pext) {
    if (OWED) lean_pay(d, o);
    w[CS_PIPE_NEW_INSTR] = 0;
    w[CS_PIPE_CYCLE] = 0;
    w[CS_PIPE_DATA_EXT] = 0;
    w[CS_PIPE_ARBITRATED] = 0;
    *begun = begin_general(d, pc, op, ext, pext, repeat) ? begun_fused(d) : -1;
    return false;
  }
  const uint32_t len = r.e.words;
  if (!repeat) {
    bool x2 = false;
    if (len > 1) {
      const uint32_t a = (pc + 1) & 0xFFFF;
      if (!core_mem_read_lean(d, SP_P, a, &ext)) {
        const uint64_t v = fetch_other(d, a);
        ext = uint32_t(v);
        x2 = (v >> 32) != 0;
      }
    }
    // (an external word's fetch may move pins or hold the core: the test
    // after it is made in full)
    if (x2) steady = false;
    w[CS_PIPE_INSTR_PC] = pc;
    if (pc != w[CS_PC]) {
      w[CS_PC] = pc;
      inst->pc = pc;
    }
    if (OWED) o.hist[o.hist_n++ % HIST_SIZE] = {pc, op, ext};
    else history_lean(d.st, pc, op, ext, len);
  }
  x.op = op;
  x.ext = ext;
  x.pc = pc;
  x.len = len;
  x.attr = r.e.attr[0];
  x.next = (pc + len) & 0xFFFF;
  x.jumped = false;
  x.ext_bus = 0;
  x.alu_desc = r.alu;
  x.xy = &r.xy;
  x.pure = false;
  // (the REP before it ran here and left steady, so that the test after a
  // pure pass is the nap's alone, which the row's room sees to)
  const int j = ROWS != ROWS_NONE && !repeat && r.xy.passes && w[CS_REP_ACTIVE] && settled && steady &&
                        (ROWS == ROWS_FREE || first_row_unwatched(d, pc))
                    ? rep_batch<ROWS, STEP>(d, L, room, r, x)
                    : 0;
  if (ROWS != ROWS_NONE) *rowed = j > 1 ? j - 1 : 0;
  if (!j) {
    // (a multiply's work words owed are paid before a handler that may
    // write some of them)
    if (OWED && o.mul.pay && !r.owes_mul) {
      o.mul.pay(w, o.mul);
      o.mul.pay = nullptr;
    }
    r.fn(x);
    if (!OWED) lean_begun_words(w, r, x, repeat);
    if (!lean_ran<OWED>(d, w, inst, r, x, L, repeat, settled, steady, begun, o)) return false;
  }
  if (OWED) {
    o.rec = &r;
    o.next = x.next;
    o.jumped = x.jumped;
    o.arbitrated = 0;
  }
  li = {L, r.rep_start, x.jumped, x.next};
  return true;
}

// A pass of a REP's instruction after one that ran here and was pure, as
// lean_begin makes it: the record, the latched words and what the context
// took of them stand (lean_owed), and so do prof_live and what the lean
// loop looked at before the pass before (a pure instruction moves neither
// omr nor a service). room holds the pass.
template <bool OWED>
[[gnu::always_inline]] inline bool lean_pass(sim_device& d, uint32_t* w, device_inst* inst, bool& settled,
                                             bool& steady, const lean_instr& li, int* begun, lean_owed& o,
                                             exec_ctx& x) {
  const core_record& r = *o.rec;
  x.next = li.next;
  x.jumped = false;
  x.ext_bus = 0;
  x.pure = false;
  r.fn(x);
  if (!lean_ran<OWED>(d, w, inst, r, x, li.L, true, settled, steady, begun, o)) return false;
  o.next = x.next;
  o.jumped = x.jumped;
  return true;
}

// The breakpoints' test at a quiet boundary (sim_break_passes). Where the
// service is asked, it may fold the counter group's marks, which the
// fused clocks left to be brought up to date as the loop that owes its
// words has not said yet. The breakpoints' rows (ROWS_BREAK) are made
// where it is never asked: the marks that say so are made again only by a
// full evaluation, after which that loop ends where they ask.
template <bool OWED, int ROWS>
[[gnu::always_inline]] inline bool lean_break_passes(sim_device& d) {
  if (OWED && ROWS != ROWS_BREAK && __builtin_expect(d.brk.ask, 0) && d.count_group) d.count_stale = true;
  return sim_break_passes(d);
}

// What a boundary of a batch that is not plain tests besides the
// breakpoints, read where the loop starts and after each stop evaluation
// in full (nothing else changes it: a quiet step's loop ends at its first
// one): whether every evaluation goes the full way, the addresses where it
// does (the C I/O service's and a step's stop address), and a quiet step's
// count (sim_step_passes, sim_step_count_clocks and sim_step_count at once:
// a step by instructions counts one at each boundary, by cycles an
// instruction's clocks L, and passes while its count stays above them).
struct lean_gate {
  bool full = false;      // no quiet evaluation (check_quiet 0)
  bool addresses = false; // one of at is an address
  bool counts = false;    // a quiet step by instructions or cycles
  bool by_cycles = false;
  bool breaks = false;    // the breakpoints are tested (SIM_QUIET_BREAK)
  uint32_t at[3] = {0x10000, 0x10000, 0x10000};
};

inline lean_gate lean_gate_of(const sim_device& d) {
  lean_gate g;
  g.full = !d.check_quiet;
  g.breaks = d.check_quiet == SIM_QUIET_BREAK;
  g.at[0] = d.cio_at[0];
  g.at[1] = d.cio_at[1];
  if (d.quiet_step) {
    const dbg_state* st = d.st;
    if (st->run_mode == RUN_STEP || st->run_mode == RUN_STEP_CYCLES) {
      g.counts = true;
      g.by_cycles = st->run_mode == RUN_STEP_CYCLES;
    } else {
      // (sim_step_passes: the run waits for an address; a quiet step of no
      // other mode, which step_may_be_quiet never makes, goes the full way)
      if (sim_waits_for_address(st->run_mode)) g.at[2] = st->temp_stop_address;
      else g.full = true;
    }
  }
  g.addresses = g.at[0] <= 0xFFFF || g.at[1] <= 0xFFFF || g.at[2] <= 0xFFFF;
  return g;
}

// Whether the instruction that went on in sequence to next was the last
// word of a loop's body (loop_end's test).
inline bool loop_ends(const uint32_t* w, uint32_t next) {
  return (w[CS_SR] & SR_LF) && ((next - 1) & 0xFFFF) == w[CS_LA];
}

// The arbitration of a boundary where the last clock's count is made: it
// and a service it starts see cyc one short, as in that clock's core step.
// Where it takes an interrupt, the caller counts the clock after the start.
inline bool arbitrate_in_step(sim_device& d, device_inst* inst) {
  inst->cyc--;
  if (core_irq_arbitrate(d)) return true;
  inst->cyc++;
  return false;
}

// A lean instruction's cycles run out (core_complete_fused), it completes,
// and its last clock's boundary and stop evaluation are made: 1 where the
// evaluation was quiet, 0 where it went the full way and the device runs
// on, -1 where it stopped or a command ran (epoch moved: then nothing of
// the device is touched any more). OWED: as lean_begin.
// PLAIN: the batch is quiet, not a step's, and no C I/O address is set
// (what stands over a stretch); its breakpoints, if any, are tested at the
// boundary from the device's marks (sim_break_passes). Else g tells what
// the boundary tests. ROWS: as run_lean's (ROWS_FREE: no breakpoint;
// ROWS_BREAK: breakpoints).
template <bool OWED, bool PLAIN, int ROWS>
[[gnu::always_inline]] inline int lean_complete(sim_device& d, uint32_t* w, device_inst* inst, int n,
                                                const lean_instr& li, uint64_t epoch, lean_owed& o, bool& steady,
                                                const lean_gate& g) {
  const int L = li.L;
  if (!OWED) {
    w[CS_PIPE_EXT_PEND_P] = w[CS_PIPE_EXT_PEND_X] = w[CS_PIPE_EXT_PEND_Y] = 0;
    w[CS_PIPE_EXT_NOW] = w[CS_PIPE_WAIT_COUNT] = w[CS_PIPE_CONTENTION] = 0;
    w[CS_PIPE_CYCLE] = uint32_t(L / 2);
    w[CS_PIPE_NEW_INSTR] = 1;
  }
  inst->ictr++;
  if (!OWED && d.count_group) d.count_stale = true;
  // The clocks once, the last one's too: what the boundary calls below that
  // may look at cyc (lc's and the stack's marks, the arbitration, the
  // service's start) sees it one short, as in the clock's core step.
  inst->cyc += uint32_t(L);
  d.ticks += uint64_t(L);
  uint32_t flag = SIM_ST_DONE;
  // Whether the rare words may stand (sim_device::attention), or the REP's,
  // T or the service's, which the boundary looks at each time: the abort
  // too then.
  bool look = true;
  if (w[CS_REP_ACTIVE] && !li.rep_start) {
    inst->cyc--;
    if (rep_pass(d)) flag = SIM_ST_REP;
    inst->cyc++;
  }
  if (flag == SIM_ST_DONE) {
    uint32_t next = li.next;
    if (!li.jumped && loop_ends(w, next)) {
      inst->cyc--;
      next = loop_end(d, next);
      inst->cyc++;
    }
    next &= 0xFFFF;
    if (OWED) o.fetch = next;
    else w[CS_PIPE_FETCH] = next;
    if (w[CS_PC] != next) {
      w[CS_PC] = next;
      inst->pc = next;
    }
    // The boundary (core_boundary). With nothing for the interrupts but an
    // ipr (boundary_idle), trace_boundary leaves T's word clear and the
    // sources are asked under a non-zero ipr alone.
    // (what the arbitration asks may wake a model: the next instruction is
    // looked at in full)
    // Where nothing raised one of the rare words since the boundary that
    // found them clear, they need no look.
    bool idle = true;
    look = (w[CS_PIPE_REPEAT] | (w[CS_SR] & SR_T) | w[CS_REP_ACTIVE] | d.attention) != 0;
    // A boundary that looks and finds them clear leaves T's word of the
    // cycle before clear (trace_boundary's), and one that does not look
    // follows such a one: the word is clear already.
    if (look) {
      idle = boundary_idle(w);
      d.attention = !idle || inst->abort;
      if (idle) w[CS_TRACE_T_PREV] = 0;
    }
    if (idle || interruptible(w)) {
      if (!idle) trace_boundary(w);
      if ((idle ? w[CS_IPR] != 0 : !core_irq_quiet(w)) &&
          (steady = false, look = true, !(idle ? core_irq_groups_asleep(d) : core_irq_asleep_quiet(d))) &&
          arbitrate_in_step(d, inst)) {
        if (OWED) lean_pay(d, o);
        start_service(d, next);
        inst->cyc++;
        w[CS_PIPE_ARBITRATED] = 1;
      } else if (OWED) {
        o.arbitrated = 1;
      } else {
        w[CS_PIPE_ARBITRATED] = 1;
      }
    }
  }
  // The stop evaluation of the last clock, quiet or in full (where
  // breakpoints are tested at boundaries, the clock's own way).
  // A quiet step's count (by cycles, the clocks before the last too, as
  // fused_middle counts them) is taken where the evaluation is quiet, else
  // the full one finds the clocks before the last taken.
  dbg_state* const st = d.st;
  int32_t count = 0, unit = 0;
  bool gate = true;
  if (!PLAIN && !OWED) {
    // (the eager words' loop and a device among others: the tests each
    // time, with no gate kept)
    const bool step = d.quiet_step;
    if (step) sim_step_count_clocks(st, L - 1);
    gate = d.check_quiet && inst->pc != d.cio_at[0] && inst->pc != d.cio_at[1] &&
           (!step || sim_step_passes(d, true));
  } else if (!PLAIN) {
    const uint32_t pc = inst->pc;
    if (g.addresses && (pc == g.at[0] || pc == g.at[1] || pc == g.at[2])) gate = false;
    if (g.counts) {
      count = st->run_count;
      unit = g.by_cycles ? L : 1;
      if (count <= unit) gate = false;
    }
    if (g.full) gate = false;
  }
  const bool breaks = ROWS == ROWS_BREAK ||
                     (ROWS != ROWS_FREE && (PLAIN || !OWED ? d.check_quiet != SIM_QUIET_ALL : g.breaks));
  if (gate && !(look && inst->abort) && !ses_interrupt_request.load(std::memory_order_relaxed) &&
      (!breaks || lean_break_passes<OWED, ROWS>(d))) {
    if (!PLAIN && OWED && g.counts) st->run_count = count - unit;
    if (!PLAIN && !OWED && d.quiet_step) sim_step_count(d, true);
    st->jump_taken = 0;
    st->input_eof = 0;
    const bool prof = prof_on<ROWS>();
    if (prof | (sim_chip_hooks != nullptr)) {
      // A boundary the running chip lets pass untold, as its hook passes it.
      sim_chip_quiet* q = d.chip_quiet;
      if (!prof && q && q->pass(inst->pc, inst->cyc)) return 1;
      // (which look at the boundary's flags; the chip's hook may stop it)
      inst->flags = flag;
      if (prof) sim_services.prof_boundary(d, n);
      if (sim_chip_hooks) {
        steady = false;
        sim_chip_hooks->boundary(d);
        d.attention = 1;
        if (inst->flags & SIM_ST_STOP) {
          inst->flags = 0;
          st->running = 0;
          return -1;
        }
      }
      inst->flags = 0;
    }
    return 1;
  }
  if (!PLAIN && OWED && g.by_cycles) sim_step_count_clocks(st, L - 1);
  if (OWED) lean_pay(d, o);
  inst->flags = flag;
  if (!sim_boundary_stop(d, n) || epoch != sim_world_epoch) return -1;
  return 0;
}

// Whether the boundaries look at none of sr, so that a multiply's flags
// may be owed with its work words (exec_ctx::late_flags): nothing is
// tested there but a quiet step's count and pc, or the breakpoints from
// the device's marks, none of whose tests reads sr (an evaluation in full,
// which may change them, pays first and asks again).
inline bool lean_late_flags(const sim_device& d) {
  if (sim_chip_hooks || prof_live) return false;
  if (d.check_quiet == SIM_QUIET_ALL) return true;
  return d.check_quiet == SIM_QUIET_BREAK && !d.brk.ask && !((d.brk.test_rows >> CS_SR) & 1);
}

// The vectorizer packs neighbouring words of the boundary and of the
// instruction's context into vector registers for one store, which takes
// more instructions than the plain stores it saves: the loop is compiled
// without it where the compiler lets a function say so.
#if defined(__GNUC__) && !defined(__clang__)
#define LEAN_LOOP_UNPACKED __attribute__((optimize("no-tree-slp-vectorize")))
#else
#define LEAN_LOOP_UNPACKED
#endif

// ROWS: where the passes of a batch's instruction run in a row
// (core_run_lean).
template <bool OWED, bool PLAIN, int ROWS>
LEAN_LOOP_UNPACKED int run_lean(sim_device& d, int n, int budget, int* made) {
  uint32_t* w = d.core;
  device_inst* inst = d.inst;
  const uint64_t epoch = sim_world_epoch;
  int done = 0;
  int begun = CORE_LEAN_NONE;
  // What may stop the loop before an instruction is looked at in full here
  // and after a stop evaluation in full; in between only an instruction can
  // move it: a write of omr, an interrupt's service started at a boundary.
  bool again = true;
  bool settled = pins_settled(d), steady = false;
  // (a pass reads li only after lean_begin wrote it; the compiler cannot
  // see that through the loop, and a start of zero costs nothing)
  lean_instr li{};
  lean_owed o;
  if (OWED) lean_owed_start(w, o);
  // (what ran before, or set-up, may have raised the boundary's rare words)
  d.attention = 1;
  exec_ctx x{d, w, 0, 0, 0, 0, 0, 0, false, 0, nullptr};
  if (OWED) x.owed_mul = &o.mul;
  lean_gate g;
  if (!PLAIN && OWED) g = lean_gate_of(d);
  x.late_flags = OWED && lean_late_flags(d);
  // The passes of a REP's pure instruction go the short way (lean_pass).
  const bool passes = OWED && (sim_fast & SIM_FAST_REP_PASSES) && !prof_live;
  bool pass = false;
  // A quiet step's full evaluation ends the loop (sim_run_fused ends there),
  // and so does one that leaves the breakpoints' rows a service to ask.
  while (done < budget) {
    if (pass && li.L <= budget - done) {
      // (a row's last pass is completed below, as one that ran alone)
      const int j = ROWS && settled && steady ? rep_batch<ROWS, !PLAIN>(d, li.L, budget - done, *o.rec, x) : 0;
      if (j) done += (j - 1) * li.L;
      else if (!lean_pass<OWED>(d, w, inst, settled, steady, li, &begun, o, x)) break;
    } else {
      if (again) {
        if (!lean_may_begin(d)) break;
        again = false;
      } else if (w[CS_OMR] != w[CS_PIPE_OMR_APPLIED] || w[CS_SVC_ACTIVE]) {
        break;
      }
      int rowed = 0;
      if (!lean_begin<OWED, ROWS, !PLAIN>(d, w, inst, budget - done, settled, steady, li, &begun, o, x, &rowed))
        break;
      done += rowed * li.L;
    }
    done += li.L;
    int quiet = lean_complete<OWED, PLAIN, ROWS>(d, w, inst, n, li, epoch, o, steady, g);
    if (quiet < 0) break;
    pass = w[CS_PIPE_REPEAT] && passes && quiet && x.pure;
    if (!quiet) {
      if (d.quiet_step || (ROWS == ROWS_BREAK && d.brk.ask)) break;
      // (the full evaluation may have served a request that moved pc)
      again = true;
      d.attention = 1;
      settled = pins_settled(d);
      steady = false;
      if (OWED) lean_owed_start(w, o);
      if (!PLAIN && OWED) g = lean_gate_of(d);
      x.late_flags = OWED && lean_late_flags(d);
    }
  }
  // (after a stop or a command nothing is owed: the full evaluation paid)
  if (OWED) lean_pay(d, o);
  *made = done;
  return begun;
}

}  // namespace

int core_run_lean(sim_device& d, int n, int budget, int* made) {
  // (the run driver makes these again only between two calls)
  const bool plain = d.check_quiet && d.cio_at[0] > 0xFFFF && d.cio_at[1] > 0xFFFF && !d.quiet_step;
  if ((sim_fast & SIM_FAST_LAZY_WORDS) && d.check_quiet) {
    // (a quiet step with nothing else to test makes rows as a free go
    // does, each within the step's count)
    if (!plain)
      return d.quiet_step && d.check_quiet == SIM_QUIET_ALL && d.cio_at[0] > 0xFFFF && d.cio_at[1] > 0xFFFF &&
                     !sim_chip_hooks && (sim_fast & SIM_FAST_REP_PASSES) && !prof_live
                 ? run_lean<true, false, ROWS_FREE>(d, n, budget, made)
                 : run_lean<true, false, ROWS_NONE>(d, n, budget, made);
    // (loops of their own, so that a run whose breakpoints the service
    // tests pays nothing for the rows it cannot make, and a free one nothing
    // for the breakpoints' look at them)
    if ((sim_chip_hooks && !sim_chip_rows(d)) || !(sim_fast & SIM_FAST_REP_PASSES) || prof_live)
      return run_lean<true, true, ROWS_NONE>(d, n, budget, made);
    if (d.check_quiet == SIM_QUIET_ALL) return run_lean<true, true, ROWS_FREE>(d, n, budget, made);
    return d.brk.ask ? run_lean<true, true, ROWS_NONE>(d, n, budget, made)
                     : run_lean<true, true, ROWS_BREAK>(d, n, budget, made);
  }
  return plain ? run_lean<false, true, ROWS_NONE>(d, n, budget, made)
               : run_lean<false, false, ROWS_NONE>(d, n, budget, made);
}

int core_lean_begin(sim_device& d, int room, int* begun) {
  *begun = CORE_LEAN_NONE;
  if (!lean_may_begin(d)) return 0;
  bool settled = pins_settled(d), steady = false;
  // (a pass reads li only after lean_begin wrote it; the compiler cannot
  // see that through the loop, and a start of zero costs nothing)
  lean_instr li{};
  lean_owed o;
  exec_ctx x{d, d.core, 0, 0, 0, 0, 0, 0, false, 0, nullptr};
  return lean_begin<false>(d, d.core, d.inst, room, settled, steady, li, begun, o, x) ? li.L : 0;
}

void core_lean_complete(sim_device& d, int n) {
  const uint32_t* w = d.core;
  const uint32_t cls = w[CS_PIPE_CLASS];
  lean_instr li{int(2 * w[CS_PIPE_CYCLES]),
                cls == IC_REP_REG || cls == IC_REP_EA || cls == IC_REP_IMM || cls == IC_REP_SHORT,
                !w[CS_PIPE_SEQUENTIAL], w[CS_PIPE_NEXT_PC]};
  lean_owed o;
  bool steady = false;
  d.attention = 1;
  lean_complete<false, false, ROWS_NONE>(d, d.core, d.inst, n, li, sim_world_epoch, o, steady, lean_gate{});
}

}  // namespace DSP_NS
