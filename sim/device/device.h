// The simulator engine's record of one device and of each of its register
// groups, and the contract every model follows: the operations of a group
// work on the device and group instance they are given, never through the
// current-device globals. The eight slots of a group's descriptor are thin
// wrappers that find the current device's instance and call these.
//
// The record is made when the device is defined (tgt_device_attach) and holds
// what the clock needs ready: the group instances, the list of peripheral
// steps in group order, the pin states and the signal words. Nothing on the
// clock's path looks anything up by name or allocates. It lies below the
// engine and the core, which both work on it (sim/engine/engine.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/config.h"
#include "base/dbg_state.h"
#include "base/dsp_value.h"
#include "base/session.h"
#include "model/device.h"
#include "model/devtype.h"
#include "sim/device/core_state.h"
#include "sim/device/mem_ref.h"

namespace DSP_NS {

// sim_status, the instance's status word.
enum : uint32_t {
  SIM_ST_DONE = 0x01,     // an instruction completed in this clock
  SIM_ST_REP = 0x02,      // an iteration of a repeated instruction completed
  SIM_ST_ILLEGAL = 0x04,  // an illegal opcode was decoded
  SIM_ST_PC = 0x08,       // pc was written
  SIM_ST_STOP = 0x10,     // stop requested
  SIM_ST_HELD = 0x20,     // the run driver does not clock the device
  SIM_ST_MESSAGE = 0x40,  // a model posted a message
  SIM_ST_HALT = 0x80,     // a chip's debug instruction halted the core before it ran
  SIM_ST_BOUNDARY = SIM_ST_DONE | SIM_ST_REP,
};
static_assert(SIM_ST_HELD == DEV_SWITCHED_OFF);

// Global signal words.
enum : int {
  SIG_MODE = 0,    // the mode pins (0 to 8), read by a hardware reset
  SIG_CLOCK = 1,   // inverted every clock by the counter group
  SIG_RESET = 2,   // 1 while the reset pin holds the device
  SIG_STOP = 3,    // nonzero while the core executes STOP
  SIG_PHASE = 4,   // the core's phase state
};
// Phase states of the core.
enum : uint32_t {
  PHASE_FIRST = 0x101,     // first clock of an instruction cycle
  PHASE_CONTEND = 0x102,   // contention hold
  PHASE_SECOND = 0x108,    // second clock
  PHASE_WAIT = 0x118,      // wait-state hold
};

// reg_attr: the attribute word beside every simulated register (ATTR_*):
// sim/device/core_state.h.

// reset_kind of group_reset.
enum : int { RESET_STOP = 0, RESET_HARDWARE = 1, RESET_INSTRUCTION = 2 };

// The mode every built-in model starts in: mode 0, the single-chip mode.
constexpr int SIM_DEFAULT_MODE = 0;

struct sim_device;
struct sim_chip_quiet;
struct sim_group;

// The clocks a napping group slept since its nap began or was last taken,
// and how many of them had the half-rate phase set (sim_step_nap).
struct sim_nap_taken {
  uint64_t clocks, counting;
  bool last_counting = false;  // the last clock slept had the half-rate phase set
};

// A model's operations on a device and group instance, slot for slot the
// eight of reg_group_desc (Part of the descriptor through engine_ops), and
// for a model that naps the catch-up that applies the clocks it slept: the
// engine's dispatch calls it before any other operation of a napping group
// (sim_nap_dispatch), so that a model never catches up by itself.
struct sim_group_ops {
  int (*get_reg)(sim_device& d, sim_group& g, int row, uint32_t* value);
  int (*set_reg)(sim_device& d, sim_group& g, int row, uint32_t* value);
  void (*bus_read)(sim_device& d, sim_group& g, uint32_t address, uint32_t* value, int flag);
  int (*bus_write)(sim_device& d, sim_group& g, uint32_t address, uint32_t value, int flag);
  void (*clock_step)(sim_device& d, sim_group& g);
  void (*group_reset)(sim_device& d, sim_group& g, int kind, int mode);
  int (*pending_vector)(sim_device& d, sim_group& g);
  void (*ack_vector)(sim_device& d, sim_group& g, int vector);
  void (*catch_up)(sim_device& d, sim_group& g, sim_nap_taken slept) = nullptr;
  // A state file is about to write the group's words (loaded 0), or has put
  // them back (1): what the model keeps outside them goes into them, or
  // takes their values (tgt_state_words).
  void (*state_words)(sim_device& d, sim_group& g, int loaded) = nullptr;
  // What a napping model answers without being brought up to date (the
  // dispatch asks while the group naps): nap_apart, that its bus operations
  // do nothing at the address (no catch-up, no call), whether it naps or
  // not, from the type's data alone (the bus routes are made of it: a group
  // without one is offered every cycle); nap_read, the value a
  // bus read of the address returns now, worked out from the nap (its state
  // at this clock), where the read changes none of the model's words and
  // so need not end the nap: true when answered, else the model catches up
  // and reads the usual way.
  bool (*nap_apart)(const sim_device& d, const sim_group& g, uint32_t address) = nullptr;
  bool (*nap_read)(sim_device& d, sim_group& g, uint32_t address, uint32_t* value, int flag) = nullptr;
};

// One register group of one device: half a cache line, so that the
// groups the clock steps share few lines. The group number, row count and
// array size come from where they are kept (sim_index, sim_rows, sim_words).
struct sim_group {
  uint32_t* regs;               // register array: rows, then the model's own words
  uint32_t* attr;               // reg_attr word of each row
  const sim_group_ops* ops;
  const reg_group_desc* desc;
};
static_assert(sizeof(sim_group) == 32);
inline int sim_rows(const sim_group& g) { return g.desc->row_count; }
inline int sim_words(const sim_group& g) { return g.desc->value_slots; }

// One entry of the clock's list of peripheral steps.
typedef void (*sim_step_fn)(sim_device& d, sim_group& g);
struct sim_step {
  sim_step_fn fn;
  sim_group* g;
  uint32_t bit;  // the group's bit in the asleep word
};

constexpr int SIM_MAX_GROUPS = 16;

// One page of 256 words of a generic space (p, x, y) as the core's accesses
// reach it under the applied memory-map omr: a page that lies wholly in one
// plain internal block is read and written in place, with the access
// history's rings worked out beforehand; every other page takes the full
// path (sim/core/memory.cpp).
constexpr int SIM_MAP_PAGE_BITS = 8;
constexpr int SIM_MAP_PAGES = 0x10000 >> SIM_MAP_PAGE_BITS;
constexpr int SIM_MAP_RINGS = 4;
enum : uint16_t {
  SIM_PAGE_UNMADE = 0x01,   // not worked out since the map changed
  SIM_PAGE_SLOW = 0x02,     // the full path
  SIM_PAGE_DROP = 0x04,     // writes are dropped (ROM)
  // The debugger's accesses, on a page of the full path: every address
  // decodes to `space` and lies in `block` (-1: none), or the page
  // decodes address by address.
  SIM_PAGE_DECODED = 0x08,
  SIM_PAGE_MIXED = 0x10,
  // Made with SIM_FAST_MEM_PAGE: words and ring_reads hold, and a read
  // (write) needs nothing else but the hooks: no stream of the block in its
  // direction, storage that takes the write.
  SIM_PAGE_LEAN_READ = 0x20,
  SIM_PAGE_LEAN_WRITE = 0x40,
  SIM_PAGE_HOOKS = 0x80,    // the profiler or the chip watches (lean pages)
  // A lean write page whose storage a stretch (sim_run_stretch) has not
  // kept yet: its writes go the mapped way, which keeps it first and clears
  // the marks (sim_keep_page). One mark per place that writes in place, the
  // one its caller looks at: a record's move (core_mem_write_lean) and the
  // general path (core_mem_write_mapped).
  SIM_PAGE_KEEP_LEAN = 0x100,
  SIM_PAGE_KEEP_MAPPED = 0x200,
  SIM_PAGE_KEEP = SIM_PAGE_KEEP_LEAN | SIM_PAGE_KEEP_MAPPED,
  // A breakpoint watches an address of the page (sim_break_marks): its
  // accesses in that direction take the mapped way, which tells the watch.
  SIM_PAGE_WATCH = 0x400,
};
struct alignas(64) sim_mem_page {
  // SIM_PAGE_LEAN_*: the page's words in place (a & 0xff) and the reads
  // ring of each block whose history an access enters (its writes ring
  // follows), good until the map is dropped.
  const uint32_t* words;
  access_ring* ring_reads[SIM_MAP_RINGS];
  uint32_t low;             // first address of the block
  int16_t block;
  uint8_t space;            // the concrete space
  uint8_t rings;            // blocks whose access history an access enters
  uint16_t flags;
  uint8_t ring[SIM_MAP_RINGS];
  // The profiler's class and region of `space` where it alone watches the
  // page (0: the hooks' path notes).
  uint8_t prof_class, prof_region;
};

// What the engine reaches of a profiling device's collection in place (the
// profiler's, sim/prof): its data references, which the lean pages note
// into the current list while it keeps them by count, and the sr/omr sample
// of the clock that begins an instruction.
constexpr int SIM_PROF_REFS = 10;
struct sim_prof_refs {
  uint32_t sr_sample, omr_sample;
  int32_t sample_request;  // asks clock phase 0 for a new sample
  int32_t sample_valid;
  // The references noted since the previous boundary (current; class 0 =
  // free) and the current ones as they stood at the previous boundary
  // (held): two lists whose roles swap at a boundary (cur_list).
  isa_mem_ref lists[2][SIM_PROF_REFS];
  // The references kept by count (SIM_FAST_PROF_LEAN), while refs_exact:
  // current holds its entries in [0, cur_used), one noted with no class
  // possibly at cur_used (cur_bound bounds what was written), held none
  // beyond held_bound; else both are looked at whole.
  uint8_t refs_exact;
  uint8_t cur_used, cur_bound, held_bound;
  // Which list is current; per list, the slots at and past which all are
  // clear: a swap at a lean boundary (SIM_FAST_PROF_QUICK) leaves the
  // slots past the entries as they were, until prof_refs_settle clears them.
  uint8_t cur_list;
  uint8_t dirty[2];
  isa_mem_ref* current() { return lists[cur_list]; }
  isa_mem_ref* held() { return lists[cur_list ^ 1]; }
};

// How quiet a run driver's batch is for a device (sim_device::check_quiet).
enum : uint8_t {
  SIM_QUIET_NONE = 0,   // every clock's stop evaluation goes the full way
  SIM_QUIET_ALL = 1,    // no breakpoint: a clock that asks for nothing clears its flags
  // The same, but the breakpoints, each prepared for the batch, are tested
  // at every instruction boundary (sim_service_record::break_boundary).
  SIM_QUIET_BREAK = 2,
};

// What a boundary of a quiet batch tests of the device's breakpoints by
// itself, so that one that cannot hit there costs a few tests: made by the
// breakpoint service from its list whenever the list changed (sim/debug).
// Program addresses are listed where they are few, else marked by page;
// the memory a breakpoint watches is its range in a block and direction,
// whose accesses (on the map's pages marked SIM_PAGE_WATCH, or on the full
// path) raise `hit` until the next boundary. Whatever else the list holds
// (expressions, comparisons, registers) is asked of the service at every
// boundary (ask).
constexpr int SIM_BREAK_PCS = 8;
constexpr int SIM_BREAK_BLOCKS = 16;
constexpr int SIM_BREAK_WATCHES = 16;
constexpr int SIM_BREAK_TESTS = 8;
constexpr int SIM_BREAK_CMPS = 24;
constexpr int SIM_BREAK_REGS = 8;
constexpr int SIM_BREAK_WORDS = 16;
struct sim_break_watch {
  uint32_t lo, hi;  // the addresses as the rings note them
  uint8_t blk, write;
};
// A comparison of two sums of registers' words and numbers (at most
// SIM_BREAK_CMP_WORDS words in all) with its relation folded in: the right
// side taken from the left, less the relation's bound, lies within
// 0..span in 64-bit arithmetic that wraps (exact: the sums stay far from
// 2^63), so that no relation code is looked at. A word is added as it is
// (flip 0) or as its complement (flip ~0: subtracted, with the 1 that owes
// in base); a slot left over adds the zero word. In the marks' list of
// tests, each a conjunction of comparisons: where the list goes on when
// this one fails (the next test's first), as its distance in bytes from
// the list's first, and whether it is its test's last. A cache line each.
constexpr int SIM_BREAK_CMP_WORDS = 2;
inline constexpr uint32_t sim_break_zero_word = 0;
// A comparison of one word with numbers (one: the other slot adds a
// number) is the interval of that word where it holds, when that is one
// interval of 32-bit words: lo and width wide, tested in 32-bit arithmetic
// that wraps.
struct alignas(64) sim_break_cmp {
  const uint32_t* word[SIM_BREAK_CMP_WORDS];
  uint64_t flip[SIM_BREAK_CMP_WORDS];
  uint64_t base;
  uint64_t span;
  uint32_t lo, width;  // one: word[0]'s interval
  uint16_t fail;
  bool last;
  bool one;
};
static_assert(sizeof(sim_break_cmp) == 64 && SIM_BREAK_CMPS * sizeof(sim_break_cmp) <= 0xFFFF);
// What a boundary's test of the marks has beyond pc[0], hit and ring0
// (sim_break_marks::more).
enum : uint8_t {
  SIM_BREAK_MORE_PCS = 1,    // more addresses than pc[0]
  SIM_BREAK_MORE_REGS = 2,   // registers' marks
  SIM_BREAK_MORE_TESTS = 4,  // tests of comparisons
  SIM_BREAK_MORE_ASK = 8,    // the service's
  SIM_BREAK_MORE_RINGS = 16, // rings to start anew
};
struct sim_break_marks {
  bool hit = false;
  bool ask = false;
  // Anything beyond pc[0], hit and ring0 to test or do (SIM_BREAK_MORE_*),
  // so that a boundary looks only at what there is.
  uint8_t more = 0;
  block_display* ring0 = nullptr;  // the one ring to start anew, where there is no more
  // The addresses (pc[0] ~0 where there is none); more than SIM_BREAK_PCS:
  // their pages alone, of 256 words each.
  int pc_count = 0;
  uint32_t pc[SIM_BREAK_PCS] = {~0u};
  uint64_t pc_pages[4] = {};
  uint64_t watched = 0;           // the blocks (bit k) with a watched range
  int watches = 0;
  sim_break_watch watch[SIM_BREAK_WATCHES] = {};
  // The memory kinds' blocks, whose access rings' counts since the
  // boundary start anew at every boundary.
  int rings = 0;
  block_display* ring[SIM_BREAK_BLOCKS] = {};
  // The tests of expressions and comparisons that a quiet batch prepares
  // here (the others it leaves to the service: ask), each a conjunction of
  // comparisons, one after the other in cmp[0 .. cmps): the breakpoints'
  // own, allocated to the number the list holds (at most SIM_BREAK_CMPS),
  // so that a device without them keeps no room for them.
  int tests = 0;
  int cmps = 0;
  const sim_break_cmp* cmp = nullptr;
  // The core rows (bit r) whose words the tests read; all bits where one
  // reads a word of anything else. What a REP's passes in a row must leave
  // alone for the tests to stand from pass to pass.
  uint64_t test_rows = 0;
  // Of each test: its first comparison in cmp, and the core rows it reads
  // (as test_rows), so that a REP's row tests only those the passes may
  // change; the others fail from pass to pass as at the boundary before.
  // And its comparison of one word of x0-y1 (else of an accumulator's
  // part), with the row of the word (~0: none), which a row can test on
  // the value it holds of the word before the test in full.
  uint8_t test_first[SIM_BREAK_TESTS] = {};
  uint8_t test_guard[SIM_BREAK_TESTS] = {};
  uint8_t test_guard_row[SIM_BREAK_TESTS] = {};
  uint64_t test_reads[SIM_BREAK_TESTS] = {};
  // The core rows the register kinds watch, where every one of the list is
  // such a row: by the batch's gathered marks (bit r of reads, writes) and
  // by their attribute words (what was marked before the batch, the rows
  // with streams), so that a boundary asks nobody while none is touched.
  uint64_t reg_reads = 0, reg_writes = 0;
  int regs = 0;
  const uint32_t* reg_attr[SIM_BREAK_REGS] = {};
  uint32_t reg_want[SIM_BREAK_REGS] = {};
  // The memory words that the C conditions of a quiet batch read, each
  // false where the batch began (or where it was evaluated last): a block's
  // cell, or an address of a paged image. A store into one, by any path
  // (the store gate's), raises hit until the boundary, whose full
  // evaluation evaluates the conditions again; a page that holds a cell
  // takes no writes in place. Nothing else is tested for them at a
  // boundary.
  int words = 0;
  const uint32_t* word_cell[SIM_BREAK_WORDS] = {};
  const void* word_image[SIM_BREAK_WORDS] = {};
  uint32_t word_address[SIM_BREAK_WORDS] = {};
};

// The core's instruction records of a device (sim/core/records.cpp).
struct core_records;
struct core_records_free {
  void operator()(core_records* r) const;
};
// What a stretch keeps of a device to take it back (sim/engine/stretch.cpp).
struct sim_keep;
struct sim_keep_free {
  void operator()(sim_keep* k) const;
};

// Laid out for the clock: the first lines hold what every clock and every
// fused instruction of the device reads or writes (with several devices
// clocked in turn, each comes back to its lines after all the others), the
// step list, the tables and what only commands and set-up read follow.
struct alignas(64) sim_device {
  // ---- hot: line 0 ----
  device_inst* inst;
  dbg_state* st;
  uint32_t* sig;                // inst->signals
  uint32_t* core;               // the core state (register array of group 0)
  // The core's instruction records by program page (SIM_FAST_RECORDS),
  // made when first reached.
  std::unique_ptr<core_records, core_records_free> records;
  uint64_t ticks;               // the device's clocks, for naps (never reset)
  uint64_t wake_tick;           // the earliest tick at which a napper wakes
  uint32_t asleep;              // groups whose step provably changes nothing: not stepped
  uint32_t model;               // MODEL_* of the type
  // ---- hot: line 1 ----
  uint32_t pins_dirty;          // pin-state groups written since their last copy
  // The steps that must sleep through a fused instruction (see
  // clock_needs), and the counter group, whose step it makes itself.
  uint32_t fuse_sleepers;
  sim_group* count_group;
  // For a batch of a run driver: no breakpoint, a go with its count left
  // (or a quiet step, quiet_step), no status line: a clock's stop
  // evaluation comes to clearing its flags unless the clock asks for more
  // (sim_stop_quiet), or the C I/O service answers at pc (its addresses,
  // 0x10000 for none).
  uint32_t cio_at[2];
  uint8_t check_quiet;          // SIM_QUIET_*
  // The quiet batch is a step's (sim_step_passes): its clocks pass untold
  // only where its mode lets them.
  bool quiet_step;
  // Fused instructions leave the counter group's shown words and marks to
  // be brought up to date (sim_device_sync).
  bool count_stale;
  // The streams need a turn in every clock: inputs that are not taken by
  // their accesses or models (pins, ports, links, timed values), and pin or
  // analog outputs. Made with periph_streams.
  bool clock_inputs;
  bool pin_outputs;
  bool history_outputs;  // history streams, written at every instruction
  bool no_ext_bus;              // pe, xe, ye and dm have no storage: they read 5
  // A chip behind the emulated hardware (sim/chip/): a debug instruction
  // whose stop is due halts the core before it runs, in the clock that would
  // begin it, which is then not made (SIM_ST_HALT); the core stays as it was
  // at the boundary before, with the sequences in flight (REP, the loop end,
  // an interrupt's vector). debug_pass_pc names the pc of a halted debug
  // instruction that the next begin runs as an instruction, without halting
  // (the host resumed the chip there; the chip withdraws the stop it asks
  // for); -1 for none. Off in the simulator.
  bool debug_halts = false;
  bool map_usable;              // false: the type's map follows more than omr
  // Something the lean loop's boundary seldom finds may stand: an interrupt
  // request or level word, a service, a trace request or an abort was
  // raised since that boundary last found them all clear. Whatever raises
  // one sets it; the lean loop sets it where it starts and after anything
  // it does not follow, and clears it.
  uint8_t attention = 1;
  // The core's memory map by page (p, x, y) is made for this omr (map, at
  // the end).
  uint32_t map_omr = ~0u;
  int pin_groups;
  uint32_t* pins;               // PIN_STATE_WORDS per pin-state group
  // The core's marks of the batch (cc.lazy points here while it runs).
  core_lazy_marks lazy_marks;
  // ---- hot: line 2 (the context's first 56 bytes) ----
  // The core's pieces work through this context.
  core_ctx cc;
  // ---- the rest ----
  int32_t debug_pass_pc = -1;
  // The running chip's quiet boundaries (sim_chip_quiet); null elsewhere.
  sim_chip_quiet* chip_quiet = nullptr;
  uint32_t core_flags;
  // What needs every clock of the device (SIM_NEED_*), for fused
  // instructions, which run only while it is 0. Worked out by
  // sim_clock_needs for a batch.
  uint32_t clock_needs;
  // Groups whose input streams need them awake in every clock.
  uint32_t stream_wakers;
  const device_type* type;
  const device_type_ext* ext;
  uint64_t serial;              // unique per definition: tells a redefined device apart
  sim_step_fn core_step;        // the core group's step
  sim_group* core_group;
  int step_count;               // peripheral steps, in group order
  int number;
  uint32_t pin_sleepers;        // pin-state groups that a sleeping group watches
  uint32_t nappers;             // groups asleep until wake_tick at the latest
  uint32_t napped;              // groups with clocks slept that they have not taken
  // Groups napping with their pins left behind (sim_step_nap_late), and the
  // pin-state groups they drive.
  uint32_t late_nappers;
  uint32_t late_pins;
  // The bit of the group whose step the clock is making (0 outside the
  // steps): a late napper caught up by a later group's step had its own
  // step of this clock already due.
  uint32_t step_at;
  uint32_t early_steps;         // the bits of every step but the last
  sim_step steps[SIM_MAX_GROUPS];
  core_mark_row core_marks[CS_REG_ROWS];  // what a mark of each core row reaches
  bool has_pctl;                // the core answers X:$FFFD
  int group_count;
  sim_group groups[SIM_MAX_GROUPS];
  // Groups with peripheral streams, so that a model without one pays a bit
  // test per word: inputs in bits 0-15, outputs in bits 16-31.
  uint32_t periph_streams;
  void* allocation;             // what dsp_alloc gave for the record
  uint64_t nap_from[SIM_MAX_GROUPS];  // tick of the last step a nap counts from
  uint32_t nap_clock;           // per group: the half-rate phase of that step
  uint32_t pin_watchers[32];    // per pin-state group: the sleeping groups that watch it
  // The peripheral groups that can interrupt under the ipr value arb_ipr
  // (made for the device type arb_type): highest level first, group order
  // within a level, so the first one with a request wins (core_irq_arbitrate).
  uint32_t arb_ipr;
  const void* arb_type;
  int arb_count;
  uint8_t arb_group[SIM_MAX_GROUPS];
  uint8_t arb_level[SIM_MAX_GROUPS];
  uint32_t arb_mask;            // the bits of those groups
  // Groups whose last step left no request: while such a group sleeps its
  // requests stay as they are (whatever changes them wakes it first), so the
  // boundary needs not ask it (core_irq_asleep_quiet). Trusted only for the
  // bits of d.asleep; set by the models that keep it.
  uint32_t quiet_requests;
  // The core's memory map by page (p, x, y), for the omr it was made for;
  // made page by page when first reached.
  sim_mem_page map[3][SIM_MAP_PAGES];
  // The profiler's collection while it is active on the device, and its
  // whole area (set by the profiler, null otherwise).
  sim_prof_refs* prof_refs;
  void* prof_area;
  // What a quiet boundary tests of the breakpoints (made by their service).
  sim_break_marks brk;
  // While the device runs its stretch: what it keeps for a take-back (its
  // memory pages are kept on their first write); null otherwise.
  sim_keep* keep = nullptr;
  std::unique_ptr<sim_keep, sim_keep_free> keep_store;
  // Stopped in this run for want of memory, not by a stop of its own: its
  // run request stands for the next run (end_run), where it meets the
  // shortage again or goes on.
  bool stopped_short = false;
  // The pages of the map (g * SIM_MAP_PAGES + page) whose SIM_PAGE_KEEP was
  // cleared: the next stretch marks them again.
  uint64_t keep_cleared[3 * SIM_MAP_PAGES / 64] = {};
  // The decoding of the top page of each generic space (p, x, y), where the
  // I/O registers lie and blocks end inside the page: per address, the
  // concrete space and the block holding it (SIM_TOP_*), worked out at the
  // first access under the map's omr and dropped with the map.
  uint32_t top_decode[3][1u << SIM_MAP_PAGE_BITS] = {};
  // Beside a word of top_decode made with SIM_TOP_RINGS: the blocks whose
  // access history an access of the address enters (bit k: block k).
  uint64_t top_rings[3][1u << SIM_MAP_PAGE_BITS] = {};
  // The routes of X I/O bus cycles (sim_bus_read, sim_bus_write): per
  // address of one page (the page of the first cycle, io_page), the groups
  // whose bus operations act on it (bit g); per pin-state group, the groups
  // that share its port. Made at the first cycle from the groups'
  // nap_apart, which depends on the type alone.
  bool io_routed = false;
  uint32_t io_page = 0;
  uint32_t io_sharers[32] = {};
  uint16_t io_route[1u << SIM_MAP_PAGE_BITS] = {};
};
// A word of top_decode: made, the concrete space, the block plus one (0: none).
constexpr uint32_t SIM_TOP_MADE = 0x80000000u;
constexpr uint32_t SIM_TOP_RINGS = 0x40000000u;  // top_rings holds the address's blocks
constexpr uint32_t SIM_TOP_IO = 0x20000000u;     // an I/O register (with SIM_TOP_RINGS)
constexpr int SIM_TOP_SPACE_SHIFT = 16;

inline int sim_index(const sim_device& d, const sim_group& g) { return int(&g - d.groups); }

// The engine record of the current device (set up whenever a device is).
inline sim_device& sim_cur() { return *cur_inst->engine; }
// Counts every definition and release of a device: the run driver's list of
// devices to clock is stale once it moved.
extern uint64_t sim_device_generation;
// The record of device n, or null when n is not a defined device.
sim_device* sim_dev(int n);

}  // namespace DSP_NS
