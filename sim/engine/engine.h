// The simulator engine: the clock and the run drivers, the peripherals'
// bookkeeping (changes, pins, sleep and naps, the bus fan-out), the fast
// paths' switches, and the core's entry points the engine calls. The device
// record it works on is sim/device/device.h, below the engine and the core.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/config.h"
#include "base/mem_page.h"
#include "sim/device/device.h"

namespace DSP_NS {

// ---- change bookkeeping of peripheral rows (the core's: sim/core/core_regs.h) ----

// A store of register index r of the group: marks, mask, access history,
// output streams. Indexes at or beyond the row count only keep their word.
void sim_note_change(sim_device& d, sim_group& g, int r);
// A model's read of row r: read marks (the input streams of a register come
// with the streams).
void sim_note_read(sim_device& d, sim_group& g, int r);

// ---- pins ----

// The current half of pin-state group p, for a writer: the group is copied
// into its previous half at the end of the clock.
void sim_late_settle(sim_device& d);
inline uint32_t* sim_pins_write(sim_device& d, int p) {
  d.pins_dirty |= 1u << p;
  // The sleeping models that watch these pins step again; a model that left
  // its pins behind brings them up to date before anyone writes beside it.
  if (d.pin_sleepers & (1u << p)) {
    if (__builtin_expect(d.late_pins & (1u << p), 0)) sim_late_settle(d);
    d.asleep &= ~d.pin_watchers[p];
    d.pin_watchers[p] = 0;
    d.pin_sleepers &= ~(1u << p);
  }
  return d.pins + p * PIN_STATE_WORDS;
}
inline const uint32_t* sim_pins(const sim_device& d, int p) { return d.pins + p * PIN_STATE_WORDS; }
// Every group counts as written (anything outside the clock may have changed
// the pins: commands, a loaded state).
inline void sim_pins_touch_all(sim_device& d) {
  d.pins_dirty = d.pin_groups >= 32 ? ~0u : (1u << d.pin_groups) - 1;
}

// ---- skipping idle steps ----

// A model whose step changed nothing and will change nothing until
// something from outside reaches it (a bus access or register write of its
// own, a reset, an acknowledge, a write of the pins it watches) puts itself
// to sleep; each of those wakes it first. pins is the pin-state group it
// watches, or -1. Off (every step runs) when sim_skip_idle is false.
extern bool sim_skip_idle;
// The sleeping group watches pin-state group `pins` (none when negative).
inline void sim_step_watch(sim_device& d, const sim_group& g, int pins) {
  if (pins < 0 || pins >= 32) return;
  // A new watcher of pins a napping model left behind would miss their
  // changes: the napper catches up and steps again.
  if (__builtin_expect(d.late_pins & (1u << pins), 0)) sim_late_settle(d);
  d.pin_sleepers |= 1u << pins;
  d.pin_watchers[pins] |= 1u << sim_index(d, g);
}
inline void sim_step_sleep(sim_device& d, const sim_group& g, int pins) {
  if (!sim_skip_idle) return;
  d.asleep |= 1u << sim_index(d, g);
  sim_step_watch(d, g, pins);
}
inline void sim_step_wake(sim_device& d, const sim_group& g) {
  d.asleep &= ~(1u << sim_index(d, g));
}

// A model whose steps in the next `clocks` clocks would change nothing but
// words that no row shows (a counter counting down to its event) sleeps
// through them, or until woken as above when clocks is SIM_NAP_FOREVER.
// Before its next step and before any other operation of the group, the
// engine takes the clocks it slept (sim_step_nap_take) and hands them to
// the model's catch_up, which applies them at once. Called at the end of
// the model's step; off like the sleep.
constexpr uint64_t SIM_NAP_FOREVER = ~uint64_t(0);
inline void sim_step_nap(sim_device& d, const sim_group& g, uint64_t clocks, int pins) {
  if (!sim_skip_idle || clocks == 0) return;
  int i = sim_index(d, g);
  uint32_t bit = 1u << i;
  d.asleep |= bit;
  d.napped |= bit;
  d.nap_from[i] = d.ticks;
  d.nap_clock = (d.nap_clock & ~bit) | (d.sig[SIG_CLOCK] ? bit : 0);
  sim_step_watch(d, g, pins);
  if (clocks == SIM_NAP_FOREVER) return;
  d.nappers |= bit;
  if (d.ticks + clocks + 1 < d.wake_tick) d.wake_tick = d.ticks + clocks + 1;
}
// The clocks slept since the nap began or was last taken; the nap goes on
// while the group sleeps.
inline sim_nap_taken sim_step_nap_take(sim_device& d, const sim_group& g) {
  int i = sim_index(d, g);
  uint32_t bit = 1u << i;
  if (!(d.napped & bit)) return {0, 0};
  // Between clocks and before the steps ticks already counts the clock
  // being made; the last step the nap counts from was at nap_from.
  uint64_t j = d.ticks - d.nap_from[i] - 1;
  bool high = (d.nap_clock & bit) != 0;
  uint64_t counting = high ? j / 2 : (j + 1) / 2;
  bool last_counting = j != 0 && (high ? j % 2 == 0 : j % 2 == 1);
  if (d.asleep & bit) {
    d.nap_from[i] = d.ticks - 1;
    if (j & 1) d.nap_clock ^= bit;
  } else {
    d.napped &= ~bit;
  }
  return {j, counting, last_counting};
}
// A nap through clocks in which the model also drives its pins (pin-state
// group `pins`), where nothing but the model itself reads them clock by
// clock: the model's catch-up applies the slept clocks to its words and its
// pins alike, and ends the nap (sim_late_end). Anyone who would see the pins
// or write beside them first brings such nappers up to date
// (sim_late_settle: a write or a new watcher of the pins, the full stop
// evaluation, the end of a batch).
extern bool sim_late_any;  // some device may have a late napper
inline void sim_step_nap_late(sim_device& d, const sim_group& g, uint64_t clocks, int pins) {
  sim_step_nap(d, g, clocks, pins);
  if (!sim_skip_idle || clocks == 0 || pins < 0 || pins >= 32) return;
  d.late_nappers |= 1u << sim_index(d, g);
  d.late_pins |= 1u << pins;
  sim_late_any = true;
}
// The group's late nap ends: it steps again from the next clock.
void sim_late_end(sim_device& d, const sim_group& g);
// Every late napper of every device brought up to date.
void sim_late_settle_all();

// The clock wakes the nappers whose time has come (all of them: each naps
// again for what remains).
inline void sim_step_nap_over(sim_device& d) {
  d.asleep &= ~d.nappers;
  d.nappers = 0;
  d.wake_tick = ~uint64_t(0);
}

// ---- naps: the engine's dispatch of a napping model ----

// The operations of napping model M as the engine reaches them: each brings
// the group up to date (the clocks it slept applied by M's catch_up) and
// then calls M's. A napping model's descriptor names this record
// (sim_nap_dispatch<M>::ops), so the slots, the bus fan-out, the resets,
// the interrupt acknowledge and the clock's steps all reach it this way; a
// model without naps is called directly and pays nothing. The record itself
// has no catch_up: a descriptor that names a model's own record with one is
// refused when a device is defined.
//
// A napping model has all eight operations. The pending vector is asked as
// it is: a nap leaves the requests as they are (a napping model posts none
// before it steps again), and 81055 asks its watchdog in every clock.
extern uint32_t sim_fast;  // the fast paths' switches (SIM_FAST_*, below)
constexpr uint32_t SIM_FAST_NAP_READ_BIT = 0x80000000u;
template <const sim_group_ops& M>
struct sim_nap_dispatch {
  static void settle(sim_device& d, sim_group& g) {
    if (__builtin_expect((d.napped >> sim_index(d, g)) & 1, 0)) M.catch_up(d, g, sim_step_nap_take(d, g));
  }
  static int get_reg(sim_device& d, sim_group& g, int row, uint32_t* value) {
    settle(d, g);
    return M.get_reg(d, g, row, value);
  }
  static int set_reg(sim_device& d, sim_group& g, int row, uint32_t* value) {
    settle(d, g);
    return M.set_reg(d, g, row, value);
  }
  // A bus access of an address the model has nothing to do with leaves it
  // napping; so does a read it answers from the nap (SIM_FAST_NAP_READ).
  static void bus_read(sim_device& d, sim_group& g, uint32_t address, uint32_t* value, int flag) {
    if (__builtin_expect((d.napped >> sim_index(d, g)) & 1, 0)) {
      if (sim_fast & SIM_FAST_NAP_READ_BIT) {
        if (M.nap_apart && M.nap_apart(d, g, address)) return;
        if (M.nap_read && M.nap_read(d, g, address, value, flag)) return;
      }
      M.catch_up(d, g, sim_step_nap_take(d, g));
    }
    M.bus_read(d, g, address, value, flag);
  }
  static int bus_write(sim_device& d, sim_group& g, uint32_t address, uint32_t value, int flag) {
    if (__builtin_expect((d.napped >> sim_index(d, g)) & 1, 0)) {
      if ((sim_fast & SIM_FAST_NAP_READ_BIT) && M.nap_apart && M.nap_apart(d, g, address)) return 0;
      M.catch_up(d, g, sim_step_nap_take(d, g));
    }
    return M.bus_write(d, g, address, value, flag);
  }
  static void clock_step(sim_device& d, sim_group& g) {
    settle(d, g);
    M.clock_step(d, g);
  }
  static void group_reset(sim_device& d, sim_group& g, int kind, int mode) {
    settle(d, g);
    M.group_reset(d, g, kind, mode);
  }
  static void ack_vector(sim_device& d, sim_group& g, int vector) {
    settle(d, g);
    M.ack_vector(d, g, vector);
  }
  static constexpr sim_group_ops ops = {get_reg,     set_reg,        bus_read,   bus_write,
                                        clock_step,  group_reset,    M.pending_vector,
                                        ack_vector,  nullptr,        nullptr,    M.nap_apart};
};

// ---- the bus fan-out and the resets ----

// Bus cycles of an X I/O address to every group 0 up, in group order; the
// read clears the word first.
void sim_bus_read(sim_device& d, uint32_t address, uint32_t* value, int flag);
void sim_bus_write(sim_device& d, uint32_t address, uint32_t value, int flag);
// Port sharing: the groups of pin-state group p with port-control bits of
// their own share the port's pins. A port register write goes to each of
// them (with side effects) and the port keeps the OR of their answers; a
// read of the control or data-direction register is the OR of theirs.
uint32_t sim_port_write(sim_device& d, int p, uint32_t address, uint32_t value);
uint32_t sim_port_read(sim_device& d, int p, uint32_t address);
// Resets every group of the device, core included, in group order.
void sim_reset_groups(sim_device& d, int kind, int mode);

// The same on the current device (the names the core and the commands use).
int sim_reset_periphs(int kind, int mode);
// Everything of device n back to its start-up condition (RESET s); a mode
// of 0 or more is then kept in the mode pins for the next hardware reset.
void sim_reset_device(int n, int mode);

// ---- the external memory's lanes ----

// The external memory interface's lane rule (defined with the interface,
// sim/periph/periph_emi.cpp): the core's accesses of the layout spaces (e0,
// e1, ...) decode through it as the interface's own cycles do. Declared
// with the peripheral interface, so that the core includes no model.
// The lanes of a word mode (EWL1, EWL0, EBW, plus 8 with EWL2): how many,
// the first lane index, and the shift of a written word.
struct emi_lane_row {
  int lanes, first, shift;
};
emi_lane_row emi_lanes_of(int mode);

// Layout f (space 29 + f: the low seven bits of ecsr, plus $80 with EWL2):
// the em index of lane L of the word at address a, as the interface's DRAM
// or SRAM cycles of that mode reach it; and the address bits that matter.
uint32_t emi_lane_index(int f, uint32_t a, int lane);
uint32_t emi_address_mask(int f);

// ---- shared slots ----

// get: the register-array word as it is.
int per_get_reg(sim_device& d, sim_group& g, int row, uint32_t* value);
// set of a model whose register write is a plain store: the word, then its
// change bookkeeping; an index beyond the array is refused.
int per_set_reg(sim_device& d, sim_group& g, int row, uint32_t* value);
void per_nop_bus_read(sim_device& d, sim_group& g, uint32_t address, uint32_t* value, int flag);
int sim_attr_zero(sim_device& d, sim_group& g, uint32_t address, uint32_t value, int flag);
void per_nop_reset(sim_device& d, sim_group& g, int kind, int mode);

// The eight descriptor slots: each finds the current device's instance of
// the group and calls the group's operation.
int sim_slot_get_reg(int group, int row, uint32_t* value);
int sim_slot_set_reg(int group, int row, uint32_t* value);
int sim_slot_bus_read(int group, uint32_t address, uint32_t* value, int flag);
int sim_slot_bus_write(int group, uint32_t address, uint32_t value, int flag);
void sim_slot_clock_step(int group);
void sim_slot_group_reset(int group, int kind, int mode);
int sim_slot_pending_vector(int group);
void sim_slot_ack_vector(int group, int vector);

// A descriptor of the simulator: the slots that the operations fill.
constexpr reg_group_desc sim_desc(const sim_group_ops& ops, uint32_t flags, int32_t words,
                                  int32_t rows, const reg_row* row_table) {
  return {ops.get_reg ? sim_slot_get_reg : nullptr,
          ops.set_reg ? sim_slot_set_reg : nullptr,
          ops.bus_read ? sim_slot_bus_read : nullptr,
          ops.bus_write ? sim_slot_bus_write : nullptr,
          ops.clock_step ? sim_slot_clock_step : nullptr,
          ops.group_reset ? sim_slot_group_reset : nullptr,
          ops.pending_vector ? sim_slot_pending_vector : nullptr,
          ops.ack_vector ? sim_slot_ack_vector : nullptr,
          flags, words, rows, row_table, 0, &ops, nullptr, 0};
}

// ---- the clock and the run driver ----

// One clock of device n; only the run driver calls it.
void sim_clock_device(int n);
// The same for a device the caller resolved (the run driver, once per
// batch): d is device n's engine.
void sim_clock_engine(sim_device& d, int n);
// One batch of the run driver. Before each clock pass: nothing is clocked
// when the current device is not running, and the first defined,
// switched-on device that is not running ends the run (it becomes current
// and its session is shown). A pass gives every defined, switched-on device
// one clock in device-number order. A batch has 1 clock when the current
// device traces by instructions, else up to 1000; a trace by lines ends it
// early when it moves on. status (with data) gets "dev:%d pc:$%04lx cyc:%lu"
// whenever the current device's cycle count reaches a multiple of 1000 in a
// go or a run longer than a step. 1 while the run goes on, 0 when it ended
// (the running flags of the other devices are kept).
// clocks: the batch's clocks where it is not one (a front end that handles
// nothing between batches may ask for longer ones).
int sim_run_slice(void (*status)(void* data, const char* text) = nullptr, void* data = nullptr,
                  int clocks = 1000);
// Clocks in a batch.
constexpr int SIM_SLICE_CLOCKS = 1000;
// Clocks in a batch of the consoles' driver (run_drive_device), which
// shows nothing between batches: devices apart run longer stretches, each
// kept once per batch.
constexpr int SIM_CONSOLE_SLICE_CLOCKS = 8 * SIM_SLICE_CLOCKS;

// What keeps a device from fused instructions for a batch: the fast path is
// off, streams that need every clock (inputs that their accesses do not take,
// pin outputs), a breakpoint evaluated off the boundary (over cyc or pc, or a
// list too long to summarise), a run mode that looks at every clock, a step
// that never sleeps. (No stream attaches to a counter row, whose step the
// fused instruction makes.)
enum : uint32_t {
  SIM_NEED_OFF = 0x1,
  SIM_NEED_STREAMS = 0x2,
  SIM_NEED_BREAK = 0x4,
  SIM_NEED_MODE = 0x8,
  SIM_NEED_STEPS = 0x10,
};
// Works out the device's clock_needs (and what goes with it) and answers it.
uint32_t sim_clock_needs(sim_device& d);
// A run driver's batch begins for a device it clocks: what the batch may
// count on (check_quiet, clock_needs), worked out again whenever a command
// ran in the middle of the batch (sim_world_epoch); and it ends, for every
// device: what fused instructions left behind brought up to date, nothing
// counted on any more.
uint32_t sim_batch_begin(sim_device& d);
void sim_batch_end();
// One clock of device n (engine d), or, where the core begins an internal
// instruction that holds nothing, that nothing but the counters watches and
// that fits into budget clocks, all of that instruction's clocks at once.
// Only while d.clock_needs is 0 (and the device is the only one clocked).
// thousands: a status line is shown at every thousandth cycle, which a
// fused instruction does not pass over. The clocks made.
int sim_clock_fused(sim_device& d, int n, int budget, bool thousands);
// sim_clock_fused over and over, for a device that is the only one defined:
// until budget clocks are made, the device stops, a command ran or a
// thousandth cycle is reached (thousands); the clocks made.
int sim_run_fused(sim_device& d, int n, int budget, bool thousands);
// Whether the device is apart from every other one for a batch: a quiet
// batch (check_quiet) of fused instructions (clock_needs 0) with no stream of
// any kind, through which it could reach another device or share a file
// with one clock by clock.
bool sim_device_apart(const sim_device& d);
// The devices engine[0..count) (device numbers dev, ascending), each apart,
// for up to budget passes of one clock each: every device runs its own
// fused instructions, and whatever one of them shows comes in the order the
// clock-by-clock engine gives it. The passes end early where a device stops,
// a command ran, or (thousands) the device at index current reaches a
// thousandth cycle; then every device stands at that pass. The passes made.
int sim_run_apart(sim_device* const* engine, const int* dev, int count, int budget, int current,
                  bool thousands);
// Whether devices apart (sim_device_apart) may run in stretches: no C I/O
// address, no breakpoint whose hit prints or runs a command (what either
// shows comes in clock order).
bool sim_stretch_fits(const sim_device& d);
// The same devices as sim_run_apart, each run alone through the lone
// device's loop (sim_run_fused) for the passes, where nothing it does can
// show before the passes end: a device that comes to a clock whose stop
// evaluation would go the full way (a debug or illegal word, a breakpoint's
// hit, Ctrl-C, the user's stop) pauses before it, and then every device run
// is taken back to where the passes began and they are made by
// sim_run_apart. The passes made; *taken_back tells whether that happened.
// A stretch of more than SIM_SLICE_CLOCKS passes keeps at most
// SIM_STRETCH_LONG_PAGES pages of memory a device; a device that stores
// into more has every device taken back, and the passes are made in
// stretches of SIM_SLICE_CLOCKS, whose pages are not counted: *too_long is
// set then, for the caller to make its later stretches that short too.
int sim_run_stretch(sim_device* const* engine, const int* dev, int count, int budget, int current,
                    bool thousands, bool* taken_back, bool* too_long);
constexpr size_t SIM_STRETCH_LONG_PAGES = 16;
// The device, in its stretch, comes to a stop evaluation in full: it pauses
// before it (it stops running), to be taken back.
void sim_stretch_pause(sim_device& d);
// Whether that evaluation can only count breakpoints' hits (whatever else
// the device's list holds, nothing of it hits there: the breakpoint
// service's break_only_counts; and the clock asks for nothing else): then it
// is made in the stretch, as it changes nothing but the device's own
// counters.
bool sim_stretch_serves(sim_device& d);
// A take-back put the device back where its stretch began: the models drop
// the plans they worked out from its state since (the SSI's word plan).
void sim_periph_drop_plans(const sim_device& d);
// The keeping of a stretch's writes (sim_run_stretch): where the device
// runs one, the memory a store is about to change is kept first, a page of
// words a time, so that a take-back puts it back. The keeping lives in the
// one gate every store into simulated memory goes through (sim_store,
// sim_store_image); everywhere else the storage is const. Each place that
// stores names itself to the gate (sim_store_site), so that a test can
// leave out the keep of each place in turn (sim_keep_skip). Each is true
// when the store may go on; false when there was no memory to keep it: the
// store is left out and the stretch taken back.
bool sim_keep_cell_now(sim_device& d, int b, uint32_t a, uint32_t site);
bool sim_keep_page(sim_device& d, const sim_mem_page* p, uint32_t site);
bool sim_keep_image_now(sim_device& d, mem_image* image, uint32_t a, uint32_t site);
// A store, a read or a cache of a run found no memory (dsp_alloc reported
// it, but for a stretch's, which are quiet): a device that runs stops at
// its next boundary, as the user's stop stops it; a stretch is taken back
// instead (see sim_run_stretch), whose passes meet the shortage again.
void sim_short_of_memory(sim_device& d);
// The places that store into simulated memory, one each.
enum sim_store_site : uint32_t {
  SIM_STORE_DEBUG_CELL,   // the debugger's and the models' write of a block's word (sim_mem_write_word)
  SIM_STORE_DEBUG_IMAGE,  // the same into a paged image
  SIM_STORE_LAYOUT,       // a part of a word of an interface layout space, the same
  SIM_STORE_CORE_EXT,     // the core's bus cycle into external memory (core_mem_write)
  SIM_STORE_CORE_XI,      // the same into internal X
  SIM_STORE_CORE_PY,      // the same into internal P or Y
  SIM_STORE_PORT_READ,    // the core's external read that a port stream feeds (core_mem_read)
  SIM_STORE_MAPPED,       // the core's write by the map, out of line
  // The core's writes in place on a lean page, of a record's move
  // (core_mem_write_lean) and of the general path (core_mem_write_mapped):
  // their callers send a page that is not kept yet the mapped way, each by
  // its own mark (SIM_PAGE_KEEP_LEAN, SIM_PAGE_KEEP_MAPPED), which is their
  // keep; the gate keeps nothing for them.
  SIM_STORE_LEAN,
  SIM_STORE_LEAN_MAPPED,
  SIM_STORE_HOOKED,       // the same on a lean page the hooks watch (core_mem_write_hooked)
  SIM_STORE_EMI_INPUT,    // the external memory interface's input word into its memory
  SIM_STORE_EMI_WRITE,    // its write from the data pins into its memory
  SIM_STORE_SITES
};
// What each keeps in the gate (the lean ones: nothing).
constexpr bool sim_store_keeps(uint32_t site) { return site != SIM_STORE_LEAN && site != SIM_STORE_LEAN_MAPPED; }
// Their names, for the tests' messages.
extern const char* const sim_store_site_names[SIM_STORE_SITES];
// For the tests only: the places (bit 1 << site) whose keep is left out, so
// that a test shows that a place without its keep is found (0 in use); the
// places that stored inside a stretch since the tests cleared it.
extern uint32_t sim_keep_skip;
extern uint32_t sim_keep_seen;
// The marks of a lean page that a stretch keeps on its first store: every
// in-place writer's but those whose keep a test leaves out.
inline uint16_t sim_keep_marks() {
  uint16_t m = SIM_PAGE_KEEP;
  if (sim_keep_skip & (1u << SIM_STORE_LEAN)) m &= uint16_t(~SIM_PAGE_KEEP_LEAN);
  if (sim_keep_skip & (1u << SIM_STORE_LEAN_MAPPED)) m &= uint16_t(~SIM_PAGE_KEEP_MAPPED);
  return m;
}
// A store into a word that a C condition of a quiet batch reads (a cell w,
// or address a of image): the device's marks hold a hit until the
// boundary (sim_break_marks::words).
void sim_break_word_stored(sim_device& d, const uint32_t* w, const void* image, uint32_t a);
// The gate of a store into a block's storage. p: a lean page of the map
// that holds the word (its SIM_PAGE_KEEP marks tell whether the stretch
// kept it yet; always one for the lean places); null: the contents of
// block b, which holds address a.
template <uint32_t SITE>
[[gnu::always_inline]] inline void sim_store(sim_device& d, const sim_mem_page* p, int b, uint32_t a,
                                             uint32_t value) {
  static_assert(SITE < SIM_STORE_SITES);
  uint32_t* w;
  if (!sim_store_keeps(SITE) || p) {
    if constexpr (sim_store_keeps(SITE))
      if (__builtin_expect(p->flags & SIM_PAGE_KEEP, 0) && !sim_keep_page(d, p, SITE)) return;
    // (the gate is the page's one writer)
    w = const_cast<uint32_t*>(p->words) + (a & ((1u << SIM_MAP_PAGE_BITS) - 1));
  } else {
    if (__builtin_expect(d.keep != nullptr, 0) && !sim_keep_cell_now(d, b, a, SITE)) return;
    w = dev_block_storage(d.inst, b) + (a - d.type->blocks[b].low);
  }
  // (a lean page holds no such word: the map takes its writes the mapped way)
  if constexpr (sim_store_keeps(SITE))
    if (__builtin_expect(d.brk.words != 0, 0)) sim_break_word_stored(d, w, nullptr, a);
  *w = value;
}
// The gate of a store into a paged image: 1 stored, 0 when there was no
// memory for its page (the device is stopped). A store left out for want
// of memory to keep it counts as made: its stretch is taken back.
template <uint32_t SITE>
inline int sim_store_image(sim_device& d, mem_image* image, uint32_t a, uint32_t value) {
  static_assert(SITE < SIM_STORE_SITES && sim_store_keeps(SITE));
  if (__builtin_expect(d.keep != nullptr, 0) && !sim_keep_image_now(d, image, a, SITE)) return 1;
  if (__builtin_expect(d.brk.words != 0, 0)) sim_break_word_stored(d, nullptr, image, a);
  if (__builtin_expect(mem_image_put(image, a, value), 1)) return 1;
  sim_short_of_memory(d);
  return 0;
}
// For the differential test: the parts of a device that a take-back puts
// back (SIM_KEEP_*); a part whose bit is clear here is left as the stretch
// left it, which the comparison with the clock-by-clock engine must find.
enum : uint32_t {
  SIM_KEEP_CORE = 0x1,      // the core's words
  SIM_KEEP_GROUPS = 0x2,    // the other groups' words, every group's marks
  SIM_KEEP_MEMORY = 0x4,    // the memory pages written
  SIM_KEEP_COUNTS = 0x8,    // pc, cyc, ictr, the status word, the signal words
  SIM_KEEP_HISTORY = 0x10,  // the history ring
  SIM_KEEP_RINGS = 0x20,    // the access rings and totals of the blocks
  SIM_KEEP_PINS = 0x40,
  SIM_KEEP_RUN = 0x80,      // the run state of the debugger
  SIM_KEEP_ENGINE = 0x100,  // the engine's record: naps, sleepers, clocks
  SIM_KEEP_ALL = ~0u,
};
extern uint32_t sim_keep_parts;
// For the tests: when set, every take-back also compares the device's
// records (engine, instance, debugger state) byte by byte with what they
// were where the stretch began, the caches it drops aside; the differing
// records are counted here.
extern bool sim_keep_check;
extern uint64_t sim_keep_mismatches;
// The devices taken back since the program began (what the tests look at).
extern uint64_t sim_keep_takebacks;
// The stretches that found no memory to keep a device and were taken back
// to the interleaved passes.
extern uint64_t sim_keep_short;
// The long stretches taken back for a device that stored into more pages
// than they keep (made again as short ones).
extern uint64_t sim_keep_long_refused;
// For the tests: when set and it answers true, the keeping's next page
// counts as found no memory for.
extern bool (*sim_keep_alloc_fail)();

// Device n alone, for a chip behind the emulated hardware: clocks it for up
// to budget clocks or until it stops; the others wait, and its stop stops
// nobody else. The clocks done.
int sim_run_alone(int n, int budget);

// What a chip behind the emulated hardware (sim/chip/) sees of its device,
// like the profiler's hooks: every instruction boundary, after the stop
// evaluation and before the status word is consumed (the hook may request or
// withdraw the stop in inst->flags), a halt before a debug instruction (the
// boundary hook with SIM_ST_HALT set; the device stops), and the core's
// memory accesses while its debug port watches them (sim_chip_mem_ref,
// null while no data comparator is armed). Null in the simulator itself.
struct sim_chip_hook_record {
  void (*boundary)(sim_device& d);
};
// What the running chip's boundary hook does at a boundary its debug port
// lets pass untold (zelt::chip_port::quiet): while left is above 0, one with
// neither halt nor stop at a pc outside [lo, lo + width) counts one off and
// keeps the pc of the one before (untold_pc), its own (last_pc) and cyc.
// The lean loop makes those inline (sim_device::chip_quiet) and calls the
// hook for the others.
struct sim_chip_quiet {
  uint32_t left = 0, lo = 0, width = 0;
  uint32_t untold_pc = 0, last_pc = 0, cyc = 0;
  bool seen = false;
  // Passes the boundary of the instruction at pc untold where the span
  // covers it (the caller has seen neither halt nor stop).
  bool pass(uint32_t pc, uint32_t at_cyc) {
    if (!left || pc - lo < width) return false;
    left--;
    untold_pc = last_pc;
    last_pc = pc;
    seen = true;
    cyc = at_cyc;
    return true;
  }
  // The same for n boundaries in a row, all at pc, the last at at_cyc (the
  // passes of a REP's instruction: sim_chip_row_room covered them).
  void pass_row(uint32_t pc, uint32_t n, uint32_t at_cyc) {
    left -= n;
    untold_pc = n > 1 ? pc : last_pc;
    last_pc = pc;
    seen = true;
    cyc = at_cyc;
  }
};
extern const sim_chip_hook_record* sim_chip_hooks;
// Whoever sets sim_chip_mem_ref calls dev_mem_note_changed(): the memory
// map's pages know whether it watches.
extern void (*sim_chip_mem_ref)(sim_device& d, int space, uint32_t address, int write);

// The engine's fast paths, each on while its bit is set (all by default).
// Each does what the clock-by-clock engine would do, in fewer steps, and
// only where nothing could tell the difference; a differential test runs
// the same programs with them off and compares the state at every batch
// end and stop. The reference is the clock (sim_clock_engine: clock by
// clock, the core's class handlers in sim/core/pipeline.cpp); the runners a
// fast path serves are the clock itself, fused instructions
// (sim_clock_fused, sim_run_fused), the lean loop (core_run_lean,
// sim/core/lean.cpp), the apart runner (sim_run_apart) and a chip's run
// (sim_run_alone). Each flag names them ("serves") and the scenarios of the
// differential tests that stand where it must step aside ("guarded by":
// tests/sim/fast_diff_test.cpp unless named; the simulator's transcripts
// all run through tests/transcripts/fast_diff as well).
enum : uint32_t {
  // An instruction whose clocks nothing but the counters watches is begun,
  // completed and its clocks counted in one step (sim_clock_fused).
  // Serves fused instructions, the lean loop and the apart runner; guarded by
  // "fir", "status", "wait", "stop", "wait states", "timed input", "pin output".
  SIM_FAST_FUSE = 0x1,
  // A clock's stop evaluation made inline where the batch is quiet
  // (sim_stop_quiet).
  // Serves every runner's stop evaluation; guarded by "abort", "c io", "c io
  // plain entry", "counter marks".
  SIM_FAST_QUIET = 0x2,
  // The core's marks of its plain rows gathered as masks while a batch runs
  // (core_lazy_marks), set in the attribute words when someone looks.
  // Serves every runner in a quiet batch; guarded by "register streams",
  // "counter marks", "break plan".
  SIM_FAST_MARKS = 0x4,
  // The core's instructions taken from records made per program word at its
  // first execution (the decode, the class's handler, the data-ALU operand
  // descriptor), each good while the word and the map it was made under
  // stand (sim/core/records.cpp).
  // Serves every runner's decode; the lean loop runs on it; guarded by "self-
  // modifying code", "debugger writes p", "load over", "omr map change",
  // "illegal words", "page ends".
  SIM_FAST_RECORDS = 0x8,
  // Several devices that cannot see each other each run their own fused
  // instructions, in the order of their passes (sim_run_apart).
  // Serves the apart runner; guarded by "32 devices", "32 firs", "linked
  // devices", "break one of three", "break plan devices", "break deletes
  // devices", "break defines a device".
  SIM_FAST_APART = 0x10,
  // A record's XY move of x0-y1 in a batch that gathers the marks: the
  // instruction's marks or-ed in at once where no stream watches its rows.
  // Serves every runner (records); guarded by "xy moves", "xy register streams".
  SIM_FAST_XY = 0x20,
  // That move's multiply of x0-y1 into a or b: its marks gathered with the
  // move's where no stream watches its rows.
  // Serves every runner (records); guarded by "xy multiplies", "xy register
  // streams".
  SIM_FAST_ALU_MARKS = 0x40,
  // That multiply fetched and computed in one step after the moves (which
  // write no register before it), with the plain signed product where
  // double precision is off.
  // Serves every runner (records); guarded by "xy multiplies", "xy multiplies
  // first core".
  SIM_FAST_MUL_ONE = 0x400,
  // A record's single X or Y move of x0-y1, a or b (or its address update)
  // in a batch that gathers the marks: its operand from the record, the
  // marks of x0-y1 and the address unit or-ed in at once where no stream
  // watches their rows.
  // Serves every runner (records); guarded by "single moves", "single move
  // streams", "move marks", "accumulator part streams".
  SIM_FAST_MOVE_REC = 0x800,
  // A data-ALU operation beside a move that reads nothing (an immediate
  // short, no move) runs its two phases in one call.
  // Serves every runner (the class handlers); guarded by "alu operations",
  // "immediate moves".
  SIM_FAST_ALU_JOINED = 0x80000,
  // The profiler counts an instruction it has seen at an address from what
  // it worked out of its words then, and finds its data records through a
  // small cache, instead of decoding the words again at every boundary.
  // Serves every runner with the profiler on; guarded by the FastDiffProf
  // scenarios ("prof fir", "prof interrupts loops calls", "prof illegal words",
  // ...).
  SIM_FAST_PROF = 0x100,
  // A lone device's plain instructions run one after another in the core
  // (core_run_lean), what stands over the batch looked at once.
  // Serves the lean loop, in fused runs and the apart runner; guarded by
  // "interrupts", "trace by sr", "nested loops", "trace from a restart", "jump
  // at a loop end", "rep passes".
  SIM_FAST_LEAN = 0x200,
  // A batch with breakpoints that only instruction boundaries evaluate is
  // quiet: each boundary tests them from the device's marks (program
  // addresses, accesses of the memory they watch, which the map's pages
  // and the full path tell) and their prepared form (registers resolved to
  // their words) without the full evaluation, which runs only where one of
  // them can hit (SIM_QUIET_BREAK, sim_break_passes); the lean loop runs on
  // with the words it owes between such boundaries.
  // Serves every runner's stop evaluation; guarded by "break plan", "break plan
  // devices", "break c", "steps beside breakpoints".
  SIM_FAST_BREAK_PLAN = 0x1000,
  // The profiler's boundary reads the instruction's words through the
  // memory map, keeps the data references it notes by count (no pass over
  // unused slots), and finds a REP's record through its cache.
  // Serves every runner with the profiler on; guarded by the FastDiffProf
  // scenarios.
  SIM_FAST_PROF_LEAN = 0x2000,
  // The arbitration asks only the groups whose ipr field lies above both
  // the core's own request and the interrupt mask, highest level first, from
  // a list kept per ipr value; the core's own sources are skipped where
  // they could only find nothing (core_irq_core_quiet).
  // Serves every runner's boundary; guarded by "arbitration levels masks"
  // (FastDiffArb), "interrupts".
  SIM_FAST_ARB_PLAN = 0x100000,
  // A core access of a page of the memory map that lies in one plain block
  // reads its word and enters the access history through what the page
  // worked out when it was made (its storage, the rings, whether the
  // profiler or the chip watches), where no memory stream of its block does.
  // Serves every runner's core accesses; guarded by "moves writing streams and
  // rom", "xy multiplies map change", "memory streams between runs", "map
  // changed inside a rep", "prof memory streams rom map".
  SIM_FAST_MEM_PAGE = 0x200000,
  // A chip behind the emulated hardware runs the lean loop too: its
  // boundary hook is called at each lean boundary, and a debug instruction
  // leaves the loop for the general begin, which halts before it. The hook
  // passes the boundaries its debug port has nothing to do at untold, and
  // tells them at once later (zelt::chip_port::quiet).
  // Serves a chip's run; guarded by the ChipFastDiff programs
  // (tests/simchip/chip_fast_diff_test.cpp).
  SIM_FAST_CHIP_LEAN = 0x400000,
  // A record's XY move reading both x0-y1 registers from memory beside a
  // multiply of x0-y1 into a or b, where the XY, ALU_MARKS and MUL_ONE
  // paths would all take it: one handler per operation and accumulator,
  // chosen when the record is made, with the multiply and the reads of
  // lean pages inline.
  // Serves every runner (records); guarded by "xy multiplies", "xy multiplies
  // first core", "xy multiplies map change", "xy repeat".
  SIM_FAST_XY_MUL = 0x800000,
  // A record's data-ALU operation beside a move that reads nothing (with
  // ALU_JOINED) in a batch that gathers the marks, where every row it reads
  // or writes is plain and without a stream: its marks or-ed in at once.
  // Serves every runner (records); guarded by "alu operations", "alu operation
  // streams".
  SIM_FAST_ALU_GATHER = 0x1000000,
  // The sending SSI naps from one clock that anyone can see (a word to the
  // streams, a status or request change) to the next, its edges and pins
  // worked out ahead and applied at the catch-up, where nothing watches its
  // pins clock by clock (sim_step_nap_late).
  // Serves every runner in a quiet batch (the SSI's step); guarded by the
  // FastDiffSsi scenarios ("ssi network", "ssi pin output", ...).
  SIM_FAST_SSI_WORD = 0x2000000,
  // The profiler's boundary passes over the subroutine tracker where the
  // instruction can neither enter nor leave a routine (no pending call, no
  // entry, no inline routine, no return before it): it only remembers it.
  // Serves every runner with the profiler on; guarded by "prof directives" and
  // the other FastDiffProf scenarios.
  SIM_FAST_PROF_QUICK = 0x4000000,
  // The lean loop (core_run_lean) writes the words of the instruction in
  // flight that nothing inside it reads once, when it leaves or before
  // anything else may read them, from the last instruction's record and the
  // few values they derive from (sim/core/lean.cpp, lean_owed).
  // Serves the lean loop; guarded by "state at stops", "rep passes", "prof on
  // between runs".
  SIM_FAST_LAZY_WORDS = 0x4000,
  // A record's XY move of x0-y1 beside a data-ALU operation other than a
  // gathered multiply, in a batch that gathers the marks, where every row
  // the operation reads or writes is plain and without a stream: its two
  // phases in one call (the moves between them write only memory and r),
  // its marks or-ed in at once.
  // Serves every runner (records); guarded by "xy operations".
  SIM_FAST_XY_ALU = 0x40000000,
  // A step of instructions or cycles, and a run that waits for an address
  // (next and finish over a call, until, a line step's way into a function
  // body, a call of a target function), is quiet as a go is where nothing
  // needs its clocks (no h option with breakpoints, no profiler, no stream):
  // its clocks pass untold up to the one whose full evaluation would stop
  // it or change its mode (sim_step_passes), in fused instructions and the
  // lean loop.
  // Serves fused instructions, the lean loop and the apart runner; guarded by
  // the FastDiffSteps scenarios, "fir", "state at stops", "rep passes".
  SIM_FAST_QUIET_STEPS = 0x20000,
  // The lean loop with its words owed begins each pass of a REP's
  // instruction after its first lean one from the record the pass before
  // ran with (the latched words are the same), without looking it up again
  // (sim/core/lean.cpp).
  // Serves the lean loop; guarded by "rep passes", "xy repeat".
  SIM_FAST_REP_PASSES = 0x20000000,
  // The boundary takes no interrupt without asking anyone where the core's
  // own sources are quiet and every group the arbitration would ask sleeps
  // with no request left by its last step (core_irq_asleep_quiet).
  // Serves the lean loop's boundary; guarded by "ssi masked then unmasked", "ssi
  // status written between runs", "ssi state loaded", "interrupts".
  SIM_FAST_ARB_ASLEEP = 0x8000000,
  // A lean page the profiler watches is read and written in place too, and
  // the access goes straight into the profiler's current list where it keeps
  // its references by count (sim_prof_refs), without the hook's call.
  // Serves every runner with the profiler on; guarded by "prof memory streams
  // rom map", "prof map changed inside a rep", "prof devices".
  SIM_FAST_PROF_PAGE = 0x8000,
  // Devices apart run their batch's passes one device after the other in
  // stretches, each taken back to the passes' start where one of them would
  // stop or show something (sim_run_stretch).
  SIM_FAST_STRETCH = 0x10000,
  // A napping model is left napping by a bus access of an address it has
  // nothing to do with, and by a read that changes none of its words, which
  // it answers from its nap's arithmetic (its state at the clock of the
  // read: sim_group_ops::nap_apart, nap_read).
  // Serves every runner (the bus fan-out); guarded by "ssi status read
  // napping" and the other FastDiffSsi scenarios.
  SIM_FAST_NAP_READ = SIM_FAST_NAP_READ_BIT,
  // A core access of the top page of p, x or y (where the I/O registers
  // lie and blocks end inside the page) decodes its address by the
  // device's table (sim_device::top_decode: concrete space and block per
  // address, made at the first access under the map's omr) instead of
  // searching the blocks; an access an I/O register notes of itself finds
  // its block the same way.
  // Serves every runner's I/O accesses; guarded by the FastDiffIo scenarios.
  SIM_FAST_IO_DECODE = 0x10000000,
  // An X I/O bus cycle goes only to the groups whose bus operations act on
  // its address, and a port's cycle to the groups that share its pins, by
  // the device's routes (sim_device::io_route, io_sharers) instead of being
  // offered to every group.
  // Serves every runner's I/O accesses; guarded by the FastDiffIo scenarios.
  SIM_FAST_IO_ROUTE = 0x80,
  SIM_FAST_ALL = ~0u,
};
extern uint32_t sim_fast;
// Whether the passes of a REP may run in a row behind the running chip: its
// data comparators watch nothing and its hook is at most a count and an
// address test (its quiet span); sim_chip_row_room: how many boundaries at
// the device's pc the span lets pass untold.
inline bool sim_chip_rows(const sim_device& d) {
  return d.chip_quiet && !sim_chip_mem_ref && (sim_fast & SIM_FAST_CHIP_LEAN);
}
inline uint64_t sim_chip_row_room(const sim_device& d) {
  const sim_chip_quiet* q = d.chip_quiet;
  if (!q || sim_chip_mem_ref || d.inst->pc - q->lo < q->width) return 0;
  return q->left;
}
// Moves whenever a command ran in the middle of a run (a breakpoint's
// command): what a run driver worked out for its batch is worked out again.
extern uint64_t sim_world_epoch;
// Called at the end of every batch of the run drivers (sim_run_slice,
// sim_run_alone) with the devices' state brought up to date; stopped is 1
// when the run ended there. Null: nothing looks. The differential test's
// look at the state.
extern void (*sim_batch_observer)(int stopped);

// The core's part of a clock, and its pipeline's restart (sim/core/).
void core_clock(sim_device& d);
void core_restart_pipeline(sim_device& d);
// The core group's step (core_clock), which the clock tells apart from a
// model's own; the context the core's pieces report through, set up when the
// device is; a recorded access of the device (the access history of its
// blocks).
void core_step(sim_device& d, sim_group& g);
void core_ctx_init(sim_device& d);
void sim_note_access(sim_device& d, int space, uint32_t address, int write, uint32_t value);
// A fused instruction: its clocks made in one step where nothing but the
// counters watches them (sim/engine/clock.cpp). The core stands before an
// instruction it may begin so: first clock of a cycle, no access waiting
// for the bus, no reset. (A refill cycle after a restart is an instruction
// of one cycle that completes nothing.)
inline bool core_before_instruction(const sim_device& d) {
  const uint32_t* w = d.core;
  return d.sig[SIG_PHASE] == PHASE_FIRST && w[CS_PIPE_NEW_INSTR] && !w[CS_PIPE_CONTENTION] &&
         !d.sig[SIG_RESET];
}
// Begins it as the first clock's core step does, up to the lines the clock
// sees at its end: the instruction's clocks when it reads and writes only
// internal memory and holds nothing (no WAIT or STOP), for the caller to
// finish at once (core_complete_fused) or on the clock (core_begin_rest
// first); 0 when the first clock's core step was made in full; -1 when a
// chip's debug instruction halted the core.
int core_begin_fused(sim_device& d);
void core_begin_rest(sim_device& d);
// The instruction's cycles run out and it completes, as its last clock's
// core step leaves it.
void core_complete_fused(sim_device& d);
// Fused instructions of device n one after the other, each begun,
// completed and its boundary made in one go, for up to budget clocks, while
// each is plain (internal words and data, no hold, no service, no flag of
// the clock, nothing woken or written on the pins, no nap ending in it) in
// a go of the only device clocked with nothing that needs its clocks
// (clock_needs 0, no chip). The clocks made go to *made. Answers
// CORE_LEAN_NONE when it stopped before an instruction's begin (or the
// device stopped at a boundary, or a command ran there), else the next
// instruction was begun and goes on the general way: its clocks as
// core_begin_fused answers them.
constexpr int CORE_LEAN_NONE = -1000;
int core_run_lean(sim_device& d, int n, int budget, int* made);
// One such instruction of device n begun, for a driver that makes its
// clocks at their own time: its clocks (at most room), for
// core_lean_complete to complete at the last of them; 0 where it is not
// plain, and *begun is what core_run_lean answers for it.
int core_lean_begin(sim_device& d, int room, int* begun);
void core_lean_complete(sim_device& d, int n);
// The stop evaluation in full at a boundary of device n whose flags are
// set, and what the clock does after it (sim/engine/clock.cpp): true while
// the device, still defined, runs on.
bool sim_boundary_stop(sim_device& d, int n);
// An instruction completed in this clock, and the peripherals have stepped:
// the interrupt decision for the next instruction is made here, so that pc
// already shows a taken interrupt's vector at this boundary.
void core_boundary(sim_device& d);
// The run stopped: commands may change what the boundary's decision rested
// on, so it is made again when the device goes on.
void core_run_stopped(sim_device& d);
// Every instruction record of the device to be made again, as at its first
// execution; the memory they take is kept for them (a take-back, which
// comes again and again under memory pressure, asks for none).
void core_records_forget(sim_device& d);
// What the engine reaches of the debugger's services (breakpoints, streams,
// history) and of the profiler, as it reaches a chip (sim_chip_hooks): one
// constant record, made where the simulator's configuration puts them
// together (sim/sim_services.cpp). The engine tests its early-outs inline
// (prof_live, the stream marks of a device, a quiet batch) and calls only
// where they do real work.
struct sim_service_record {
  // The stop evaluation of a clock (breakpoints, run modes, the stop).
  int (*break_check)(sim_device& d);
  // Whether no breakpoint of the device's list needs a clock off an
  // instruction boundary.
  bool (*break_boundary_only)(sim_device& d);
  // For a quiet batch: whether every breakpoint of the device's list can be
  // tested at the boundaries from the device's marks (sim_break_marks) and
  // what is prepared here for the batch (SIM_QUIET_BREAK); and at a
  // boundary of such a batch where the marks ask, that none of the
  // breakpoints they leave to it hits (their register marks then start
  // anew, as the full evaluation leaves them); false: the full evaluation is
  // due.
  bool (*break_prepare)(sim_device& d);
  bool (*break_boundary)(sim_device& d);
  // At a boundary whose full evaluation is due: whether it can do no more
  // than count hits of breakpoints (each that may hit there counts, i1 to
  // i4, and is not the one the run waits for; every other one is found not
  // to hit by a test that changes nothing).
  bool (*break_only_counts)(sim_device& d);
  void (*service_inputs)(sim_device& d);
  void (*output_pins)(sim_device& d);
  void (*output_reg)(sim_device& d, int group, int row);
  int (*read_reg)(sim_device& d, int group, int row, uint32_t* value);
  void (*output_mem)(sim_device& d, int space, uint32_t address, uint32_t value);
  int (*read_mem)(sim_device& d, int space, uint32_t address, uint32_t* value);
  void (*output_port)(sim_device& d, uint32_t value);
  int (*read_port)(sim_device& d, uint32_t* value);
  int (*read_periph)(sim_device& d, int group, dsp_value* value);
  int (*read_periph_timed)(sim_device& d, int group, dsp_value* value);
  void (*output_periph)(sim_device& d, int group, const dsp_value* value, int repeat);
  void (*refresh_marks)(sim_device& d);
  void (*flush_outputs)();
  int (*output_event)(sim_device& d, const char* name);
  // The history ring's entry at index to the history streams.
  void (*output_history)(sim_device& d, int index);
  // The profiler: the sr/omr sample of clock phase 0, the instruction that
  // completed at a boundary of device d (n its number), a memory reference
  // of the current instruction (kind 1 write, 0 read), a wait-state or
  // contention clock.
  void (*prof_sample)(sim_device& d);
  void (*prof_boundary)(sim_device& d, int n);
  void (*prof_note_mem_ref)(int space, uint32_t address, uint32_t value, int kind);
  // The profiler's memory class and region of a space code.
  void (*prof_mem_region)(int space, int32_t* mem_class, int32_t* region);
  void (*prof_stall)(sim_device& d);
};
extern const sim_service_record sim_services;

// The profiler's sample at the clock that begins an instruction, taken in
// place where the device's collection is reached (SIM_FAST_PROF_PAGE).
inline void sim_prof_sample(sim_device& d) {
  sim_prof_refs* r = d.prof_refs;
  if (r && (sim_fast & SIM_FAST_PROF_PAGE)) {
    if (r->sample_request) {
      r->sr_sample = d.core[CS_SR];
      r->omr_sample = d.core[CS_OMR];
      r->sample_request = 0;
      r->sample_valid = 1;
    }
    return;
  }
  sim_services.prof_sample(d);
}
// Devices whose profiler is active (written by the profiler): the clock and
// memory paths test this one word, so that profiling off costs nothing.
extern int32_t prof_live;

inline int sim_break_check(sim_device& d) { return sim_services.break_check(d); }
// A breakpoint's relation code (0 !=, 1 <=, 2 <, 3 >=, 4 >, 5 or more ==)
// between two values.
inline bool sim_break_relation(int code, int64_t a, int64_t b) {
  switch (code) {
    case 0: return a != b;
    case 1: return a <= b;
    case 2: return a < b;
    case 3: return a >= b;
    case 4: return a > b;
    default: return a == b;
  }
}
inline bool sim_break_holds(const sim_break_cmp& c) {
  static_assert(SIM_BREAK_CMP_WORDS == 2);
  if (c.one) return uint32_t(*c.word[0] - c.lo) <= c.width;
  return c.base + (uint64_t(*c.word[0]) ^ c.flip[0]) + (uint64_t(*c.word[1]) ^ c.flip[1]) <= c.span;
}
// Whether one of the marks' tests holds (there is one at least): each
// ends at its first comparison that fails.
// (cmp..end: the marks' comparisons, for a caller that keeps them at hand)
[[gnu::always_inline]] inline bool sim_break_tests_hold(const sim_break_cmp* const cmp,
                                                        const sim_break_cmp* const end) {
  const sim_break_cmp* c = cmp;
  do {
    // (a failing comparison's next by its distance in bytes: no index to
    // scale)
    if (!sim_break_holds(*c))
      c = reinterpret_cast<const sim_break_cmp*>(reinterpret_cast<const char*>(cmp) + c->fail);
    else if (c->last) return true;
    else c++;
  } while (c != end);
  return false;
}
[[gnu::always_inline]] inline bool sim_break_tests_hold(const sim_break_marks& m) {
  return sim_break_tests_hold(m.cmp, m.cmp + m.cmps);
}
// What sim_break_passes_more leaves to the service and the rings.
[[gnu::noinline]] inline bool sim_break_passes_asked(sim_device& d) {
  sim_break_marks& m = d.brk;
  if ((m.more & SIM_BREAK_MORE_ASK) && !sim_services.break_boundary(d)) return false;
  // (the count read once: a ring's word written could be it, by its type)
  for (int i = 0, n = m.rings; i < n; i++) {
    access_ring_restart(m.ring[i]->reads);
    access_ring_restart(m.ring[i]->writes);
  }
  return true;
}
// At a boundary of a quiet batch with breakpoints (SIM_QUIET_BREAK):
// whether none of them can hit there, from the device's marks (a program
// address, an access the memory kinds watch, a register's marks, the
// tests) and, where the marks leave something to it, the service's
// prepared tests; the access rings of the memory kinds' blocks then start
// their counts since the boundary anew, as the full evaluation leaves
// them. false: the full evaluation is due. What the marks test by
// themselves calls nothing, so that it costs no frame.
[[gnu::noinline]] inline bool sim_break_passes_more(sim_device& d) {
  const sim_break_marks& m = d.brk;
  const uint8_t more = m.more;
  if (more & SIM_BREAK_MORE_PCS) {
    const uint32_t pc = d.core[CS_PC];
    if (m.pc_count > SIM_BREAK_PCS) {
      if ((m.pc_pages[(pc >> 14) & 3] >> ((pc >> 8) & 63)) & 1) return false;
    } else {
      for (int i = 1; i < m.pc_count; i++)
        if (m.pc[i] == pc) return false;
    }
  }
  if (more & SIM_BREAK_MORE_REGS) {
    if ((d.lazy_marks.read & m.reg_reads) | (d.lazy_marks.change & m.reg_writes)) return false;
    for (int i = 0; i < m.regs; i++)
      if (*m.reg_attr[i] & m.reg_want[i]) return false;
  }
  if ((more & SIM_BREAK_MORE_TESTS) && sim_break_tests_hold(m)) return false;
  if (more & (SIM_BREAK_MORE_ASK | SIM_BREAK_MORE_RINGS)) return sim_break_passes_asked(d);
  return true;
}
[[gnu::always_inline]] inline bool sim_break_passes(sim_device& d) {
  const sim_break_marks& m = d.brk;
  // (the usual lists: a program address, memory watched in one block,
  // expressions and comparisons alone)
  if (m.hit || d.core[CS_PC] == m.pc[0]) return false;
  if (__builtin_expect(m.more, 0))
    return m.more == SIM_BREAK_MORE_TESTS ? !sim_break_tests_hold(m) : sim_break_passes_more(d);
  if (block_display* r = m.ring0) {
    access_ring_restart(r->reads);
    access_ring_restart(r->writes);
  }
  return true;
}
// An access of block k noted at address a (as the rings note it): where a
// breakpoint watches it, the device's marks hold a hit until the boundary.
inline void sim_break_watch_note(sim_device& d, int k, uint32_t a, int write) {
  sim_break_marks& m = d.brk;
  if (unsigned(k) >= 64 || !((m.watched >> k) & 1)) return;
  for (int i = 0; i < m.watches; i++) {
    const sim_break_watch& w = m.watch[i];
    if (w.blk == k && w.write == write && a >= w.lo && a <= w.hi) m.hit = true;
  }
}
// An entry appended to the history ring of each block of rings (bit k:
// block k) for an access of address a, with a watching breakpoint's hit.
inline void sim_note_rings(sim_device& d, uint64_t rings, uint32_t a, int write, uint32_t value) {
  block_display* marks = d.st->block_marks;
  if (!marks) return;
  // (the blocks a breakpoint watches are asked once for all the rings)
  const uint64_t watched = rings & d.brk.watched;
  for (; rings; rings &= rings - 1) {
    const int k = __builtin_ctzll(rings);
    access_ring_note(write ? marks[k].writes : marks[k].reads, a, value);
  }
  for (uint64_t m = watched; __builtin_expect(m != 0, 0); m &= m - 1)
    sim_break_watch_note(d, __builtin_ctzll(m), a, write);
}
// An access of X I/O address a noted in the history by the top page's
// table, where it holds the address's blocks under the applied map (what
// sim_note_access finds for it the long way); false leaves the note to
// sim_note_access.
inline bool sim_note_x_top(sim_device& d, uint32_t a, int write, uint32_t value) {
  constexpr uint32_t low = (1u << SIM_MAP_PAGE_BITS) - 1;
  if ((a >> SIM_MAP_PAGE_BITS) != SIM_MAP_PAGES - 1 || !(sim_fast & SIM_FAST_IO_DECODE) || !d.map_usable ||
      d.map_omr != d.core[CS_PIPE_OMR_APPLIED] || !d.st->block_marks)
    return false;
  const uint32_t w = d.top_decode[SP_X][a & low];
  if ((w & (SIM_TOP_MADE | SIM_TOP_RINGS)) != (SIM_TOP_MADE | SIM_TOP_RINGS) ||
      int((w >> SIM_TOP_SPACE_SHIFT) & 0xff) != SP_XI)
    return false;
  sim_note_rings(d, d.top_rings[SP_X][a & low], a, write, value);
  return true;
}
// What fused instructions and a quiet batch leave behind brought up to
// date (which nothing reads but the stop evaluation, the state file and the
// displays): the counter group's shown words and marks (sim_count_sync), the
// core's marks gathered as masks set in its attribute words (sim_marks_fold).
void sim_count_sync(sim_device& d);
void sim_marks_fold(sim_device& d);
inline void sim_device_sync(sim_device& d) {
  if (d.count_stale) sim_count_sync(d);
  if (d.lazy_marks.read | d.lazy_marks.change) sim_marks_fold(d);
}
// The run modes whose full evaluation at a boundary does nothing but where
// pc reaches the temporary stop (temp_stop_address).
inline bool sim_waits_for_address(int mode) {
  return mode == RUN_NEXT_OVER || mode == RUN_NEXT_LINE_OVER || mode == RUN_UNTIL || mode == RUN_FINISH_OVER ||
         mode == RUN_CALL_OVER || mode == RUN_STEP_LINE_BODY || mode == RUN_TRACE_LINE_BODY;
}
// Whether a clock (at a boundary or not) of a quiet step batch passes
// untold: its full evaluation would count the step down and neither stop
// it nor change its mode. The modes without such clocks, and any mode the
// step changed to, go the full way.
inline bool sim_step_passes(const sim_device& d, bool boundary) {
  const dbg_state* st = d.st;
  const int mode = st->run_mode;
  if (mode == RUN_STEP || mode == RUN_STEP_CYCLES) return !boundary || st->run_count > 1;
  return sim_waits_for_address(mode) && (!boundary || d.inst->pc != st->temp_stop_address);
}
// The clocks of a fused instruction before its last, as a step by cycles
// counts them down (their evaluations do nothing else).
inline void sim_step_count_clocks(dbg_state* st, int clocks) {
  if (st->run_mode == RUN_STEP_CYCLES && st->run_count > 0)
    st->run_count = st->run_count > clocks ? st->run_count - clocks : 0;
}
// The count of a step that such a clock takes, as its full evaluation does.
inline void sim_step_count(sim_device& d, bool boundary) {
  dbg_state* st = d.st;
  if (st->run_mode == RUN_STEP_CYCLES ? st->run_count > 0 : st->run_mode == RUN_STEP && boundary) st->run_count--;
}
// The stop evaluation of a clock where the batch is quiet and the clock
// asks for nothing (no stop or illegal opcode, no abort, no Ctrl-C, no C
// I/O request, at a boundary no breakpoint that hits, in a step a clock
// that passes): it comes to clearing the clock's flags, made here; false
// when the full evaluation is due.
__attribute__((always_inline)) inline bool sim_stop_quiet(sim_device& d) {
  device_inst* inst = d.inst;
  if (__builtin_expect(d.check_quiet, 1) && !(inst->flags & (SIM_ST_ILLEGAL | SIM_ST_STOP)) &&
      !inst->abort && inst->pc != d.cio_at[0] && inst->pc != d.cio_at[1] &&
      !ses_interrupt_request.load(std::memory_order_relaxed)) {
    const bool boundary = inst->flags & SIM_ST_BOUNDARY;
    if (__builtin_expect(d.quiet_step, 0) && !sim_step_passes(d, boundary)) return false;
    if (boundary) {
      if (__builtin_expect(d.check_quiet == SIM_QUIET_BREAK, 0) && !sim_break_passes(d)) return false;
      d.st->jump_taken = 0;
      d.st->input_eof = 0;
    }
    if (__builtin_expect(d.quiet_step, 0)) sim_step_count(d, boundary);
    inst->flags &= ~SIM_ST_PC;
    return true;
  }
  return false;
}
// The streams' services of the engine and the models.
inline void stream_service_inputs(sim_device& d) { sim_services.service_inputs(d); }
inline void stream_output_pins(sim_device& d) { sim_services.output_pins(d); }
inline void stream_output_reg(sim_device& d, int group, int row) { sim_services.output_reg(d, group, row); }
// An input stream's next value for the register; 1 when it gave one.
inline int stream_read_reg(sim_device& d, int group, int row, uint32_t* value) {
  return sim_services.read_reg(d, group, row, value);
}
inline void stream_output_mem(sim_device& d, int space, uint32_t address, uint32_t value) {
  sim_services.output_mem(d, space, address, value);
}
inline int stream_read_mem(sim_device& d, int space, uint32_t address, uint32_t* value) {
  return sim_services.read_mem(d, space, address, value);
}
inline void stream_output_port(sim_device& d, uint32_t value) { sim_services.output_port(d, value); }
inline int stream_read_port(sim_device& d, uint32_t* value) { return sim_services.read_port(d, value); }
// A peripheral's input streams, for models that take their values
// themselves: the next value of the group's untimed stream, or the value of
// its timed stream that is due in this clock; 1 when one came. The whole
// value is copied, so a keyword of the group's parser arrives marked.
inline int stream_read_periph(sim_device& d, int group, dsp_value* value) {
  return sim_services.read_periph(d, group, value);
}
inline int stream_read_periph_timed(sim_device& d, int group, dsp_value* value) {
  return sim_services.read_periph_timed(d, group, value);
}
// A value that a peripheral produced (a transmitted word or frame) to the
// group's output streams; repeat -1 asks for the cycles since the stream's
// previous value as its repeat count, 0 for none.
inline void stream_output_periph(sim_device& d, int group, const dsp_value* value, int repeat) {
  sim_services.output_periph(d, group, value, repeat);
}
// Makes periph_streams, stream_wakers, clock_inputs, pin_outputs and
// history_outputs again from the device's stream lists (after anything that
// may have replaced them, such as a loaded state).
inline void stream_refresh_marks(sim_device& d) { sim_services.refresh_marks(d); }
// What the decode stage does for every instruction it decodes: the entry of
// the instruction before goes to the history streams, then the newest entry
// becomes pc and the instruction's words.
void sim_history_note(sim_device& d, uint32_t pc, const uint32_t* words, int count);

// A group's data-file services (group_layout's value_parser and
// value_printer). The parser gives a keyword of the group its value, marked
// with DV_KEYWORD, and answers 1; 0 leaves the token to be read as a number.
// It works on the instance of the stream's own device and group. The printer
// gets the stream's radix code (0 b, 1 d, 2 f, 3 h, 4 u): it writes a special
// value's text and answers 1; 0 lets the value be printed as a number in
// that radix.
constexpr uint32_t DV_KEYWORD = 0x8000;
typedef int (*sim_io_parse_fn)(sim_device& d, int group, const char* text, int radix,
                               dsp_value* value);
typedef int (*sim_io_print_fn)(const dsp_value* value, int radix, char* text, size_t size);

}  // namespace DSP_NS
