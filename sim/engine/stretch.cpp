// Stretches: devices that cannot see each other run the passes of their
// batch one device after the other, each alone through the lone device's
// loop, since nothing one of them does shows before the passes end. Where a
// device would show something (a stop, a breakpoint's hit, the user's
// stop), it pauses before it; every device run is then taken back to where
// the passes began, and the passes are made in clock order after all
// (sim_run_apart), which serves the stop as the clock-by-clock engine does.
// A stop ends the run, so a take-back costs one batch's passes per run.
//
// What a take-back puts back is kept when the device's stretch begins: its
// registers and marks, counters, pins, run state, history and access rings,
// and the engine's record of it; its memory is kept a page at a time on
// the first write of the page (the write paths ask sim_keep_cell, a lean
// page its SIM_PAGE_KEEP mark). What the engine worked out of that state
// (the memory map, the instruction records, the arbitration's and the
// batch's plans) is dropped and worked out again.
#include <cstring>
#include <iterator>
#include <type_traits>
#include <vector>

#include "core/brk.h"
#include "sim/engine/engine.h"

namespace DSP_NS {

namespace {

// The engine's own words that a clock moves (naps, sleepers, its clocks).
struct keep_engine {
  uint64_t ticks, wake_tick;
  uint32_t asleep, pins_dirty;
  bool count_stale;
  core_lazy_marks lazy_marks;
  uint32_t pin_sleepers, nappers, napped, late_nappers, late_pins, step_at, nap_clock, quiet_requests;
  int32_t debug_pass_pc;
  uint64_t nap_from[SIM_MAX_GROUPS];
  uint32_t pin_watchers[32];
};

// One page of memory as it was before its first write in the stretch.
struct keep_page {
  uint32_t* at;        // contents: where its words go back; null: a page of an image
  mem_image* image;
  uint32_t count;
  mem_page_undo undo;  // the contents' words, or how the image's page goes back
};

// The instance's and the debugger's words a clock moves, in this order in
// sim_keep::words after the groups'.
constexpr int INST_WORDS = 5 + DEV_GLOBAL_SIGNALS;
constexpr int RUN_WORDS = 12;

}  // namespace

struct sim_keep {
  bool made = false;
  // The groups' words, rows' marks and marks word, then INST_WORDS,
  // RUN_WORDS, the pins and the history.
  std::vector<uint32_t> words;
  std::vector<block_display> rings;  // every block's access display
  std::vector<uint32_t*> contents;   // every block's contents and whether
  std::vector<int32_t> switched;     // the operating mode maps it out
  keep_engine engine;
  // Memory: a stretch's stamp; per block, the stamp of each page of its
  // contents kept in it, and the storage the stamps are of.
  uint32_t epoch = 0;
  std::vector<std::vector<uint32_t>> stamps;
  std::vector<uint32_t*> stamped;
  std::vector<keep_page> pages;  // the pages kept, in order (the first `used`)
  size_t used = 0;
  bool paused = false;
  // Every enabled breakpoint of the device only counts its hits, and none
  // is the one a go waits for: a hit is served in the stretch.
  bool counts_only = false;
  // sim_keep_check: the records' bytes where the stretch began.
  std::vector<uint8_t> check_engine;
  device_inst check_inst;
  dbg_state check_state;
};

void sim_keep_free::operator()(sim_keep* k) const { delete k; }

uint32_t sim_keep_parts = SIM_KEEP_ALL;
bool sim_keep_check = false;
uint64_t sim_keep_mismatches = 0;
uint64_t sim_keep_takebacks = 0;

namespace {

size_t group_words(const sim_device& d) {
  size_t n = 0;
  for (int g = 0; g < d.group_count; g++) n += size_t(sim_words(d.groups[g])) + size_t(sim_rows(d.groups[g])) + 1;
  return n;
}

void keep_make(sim_device& d, sim_keep& k) {
  const int blocks = d.type->block_count;
  const size_t pins = d.pins ? size_t(PIN_STATE_WORDS) * size_t(d.pin_groups) : 0;
  k.words.assign(group_words(d) + INST_WORDS + RUN_WORDS + pins + size_t(HIST_SIZE) * HIST_ENTRY_WORDS, 0);
  k.rings.resize(size_t(blocks));
  k.contents.assign(size_t(blocks), nullptr);
  k.switched.assign(size_t(blocks), 0);
  k.stamps.resize(size_t(blocks));
  k.stamped.assign(size_t(blocks), nullptr);
  k.made = true;
}

// The words of the device that a clock moves, copied to (save) or from the
// kept ones.
template <bool SAVE>
void keep_words(sim_device& d, sim_keep& k, uint32_t parts) {
  uint32_t* at = k.words.data();
  const auto move = [&at](uint32_t* w, size_t n, bool on) {
    if (SAVE) memcpy(at, w, n * sizeof(uint32_t));
    else if (on) memcpy(w, at, n * sizeof(uint32_t));
    at += n;
  };
  const auto one = [&at](auto& v, bool on) {
    if (SAVE) *at = uint32_t(v);
    else if (on) v = static_cast<std::remove_reference_t<decltype(v)>>(*at);
    at++;
  };
  dbg_state* st = d.st;
  for (int g = 0; g < d.group_count; g++) {
    sim_group& gi = d.groups[g];
    const bool regs = (parts & (g == 0 ? SIM_KEEP_CORE : SIM_KEEP_GROUPS)) != 0;
    move(gi.regs, size_t(sim_words(gi)), regs);
    move(gi.attr, size_t(sim_rows(gi)), parts & SIM_KEEP_GROUPS);
    one(st->group_marks_[g].attr, parts & SIM_KEEP_GROUPS);
  }
  device_inst* inst = d.inst;
  const bool counts = parts & SIM_KEEP_COUNTS;
  one(inst->flags, counts);
  one(inst->abort, counts);
  one(inst->pc, counts);
  one(inst->cyc, counts);
  one(inst->ictr, counts);
  move(inst->signals, DEV_GLOBAL_SIGNALS, counts);
  const bool run = parts & SIM_KEEP_RUN;
  one(st->running, run);
  one(st->jump_taken, run);
  one(st->input_eof, run);
  one(st->run_mode, run);
  one(st->run_count, run);
  move(st->cnt, 4, run);
  one(st->dis_continue, run);
  one(st->history_size, parts & SIM_KEEP_HISTORY);
  one(st->history_index, parts & SIM_KEEP_HISTORY);
  if (d.pins) move(d.pins, size_t(PIN_STATE_WORDS) * size_t(d.pin_groups), parts & SIM_KEEP_PINS);
  if (st->history) move(st->history, size_t(HIST_SIZE) * HIST_ENTRY_WORDS, parts & SIM_KEEP_HISTORY);
  const int blocks = d.type->block_count;
  if (st->block_marks && (SAVE || (parts & SIM_KEEP_RINGS))) {
    if (SAVE) memcpy(k.rings.data(), st->block_marks, sizeof(block_display) * size_t(blocks));
    else memcpy(st->block_marks, k.rings.data(), sizeof(block_display) * size_t(blocks));
  }
  for (int b = 0; b < blocks; b++) {
    device_inst::block_rec& br = inst->blocks[b];
    if (SAVE) {
      k.contents[size_t(b)] = br.contents;
      k.switched[size_t(b)] = br.switched_out;
    } else if (parts & SIM_KEEP_MEMORY) {
      br.contents = k.contents[size_t(b)];
      br.switched_out = k.switched[size_t(b)];
    }
  }
}

template <bool SAVE>
void keep_engine_words(sim_device& d, keep_engine& e) {
  const auto move = [](auto& kept, auto& in_d) {
    if (SAVE) kept = in_d;
    else in_d = kept;
  };
  move(e.ticks, d.ticks);
  move(e.wake_tick, d.wake_tick);
  move(e.asleep, d.asleep);
  move(e.pins_dirty, d.pins_dirty);
  move(e.count_stale, d.count_stale);
  move(e.lazy_marks, d.lazy_marks);
  move(e.pin_sleepers, d.pin_sleepers);
  move(e.nappers, d.nappers);
  move(e.napped, d.napped);
  move(e.late_nappers, d.late_nappers);
  move(e.late_pins, d.late_pins);
  move(e.step_at, d.step_at);
  move(e.nap_clock, d.nap_clock);
  move(e.quiet_requests, d.quiet_requests);
  move(e.debug_pass_pc, d.debug_pass_pc);
  if (SAVE) {
    memcpy(e.nap_from, d.nap_from, sizeof e.nap_from);
    memcpy(e.pin_watchers, d.pin_watchers, sizeof e.pin_watchers);
  } else {
    memcpy(d.nap_from, e.nap_from, sizeof e.nap_from);
    memcpy(d.pin_watchers, e.pin_watchers, sizeof e.pin_watchers);
  }
}

// The bytes of the engine's record up to its memory map (what follows is
// the map and the profiler's and the keeping's own).
size_t engine_bytes(const sim_device& d) {
  return size_t(reinterpret_cast<const char*>(&d.map) - reinterpret_cast<const char*>(&d));
}

bool counts_only(const dbg_state& st) {
  bool any = false;
  for (const break_rec* b = st.break_head; b; b = b->next) {
    if (!b->enabled) continue;
    if (b->action < BRK_ACT_I1 || b->action > BRK_ACT_I4 || b->number == st.run_stop_break) return false;
    any = true;
  }
  return any;
}

// The device's stretch begins: what a take-back needs is kept, and the
// pages of the map that an earlier write cleared are marked to be kept
// again.
void keep_take(sim_device& d) {
  // A nap through its pins rests on a plan that the model worked out from
  // its state (the SSI's word plan) and that the stretch may make anew:
  // brought up to date here, the state kept needs no plan.
  if (d.late_nappers) sim_late_settle(d);
  if (!d.keep_store) d.keep_store.reset(new sim_keep);
  sim_keep& k = *d.keep_store;
  if (!k.made) keep_make(d, k);
  keep_words<true>(d, k, SIM_KEEP_ALL);
  keep_engine_words<true>(d, k.engine);
  if (sim_keep_check) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&d);
    k.check_engine.assign(bytes, bytes + engine_bytes(d));
    k.check_inst = *d.inst;
    k.check_state = *d.st;
  }
  for (int w = 0; w < int(std::size(d.keep_cleared)); w++)
    for (uint64_t m = d.keep_cleared[w]; m; m &= m - 1) {
      const int i = w * 64 + __builtin_ctzll(m);
      d.map[i / SIM_MAP_PAGES][i % SIM_MAP_PAGES].flags |= SIM_PAGE_KEEP;
    }
  memset(d.keep_cleared, 0, sizeof d.keep_cleared);
  if (++k.epoch == 0) {
    for (auto& s : k.stamps) std::fill(s.begin(), s.end(), 0u);
    k.epoch = 1;
  }
  k.used = 0;
  k.paused = false;
  k.counts_only = counts_only(*d.st);
  d.keep = &k;
}

keep_page& next_page(sim_keep& k) {
  if (k.used == k.pages.size()) k.pages.emplace_back();
  return k.pages[k.used++];
}

// Whether the records stand as they stood where the stretch began, but for
// the caches a take-back drops.
bool keep_matches(sim_device& d, sim_keep& k) {
  const auto patch = [&](const void* field, size_t size) {
    const size_t at = size_t(static_cast<const char*>(field) - reinterpret_cast<const char*>(&d));
    memcpy(k.check_engine.data() + at, field, size);
  };
  patch(&d.map_omr, sizeof d.map_omr);
  patch(&d.arb_type, sizeof d.arb_type);
  patch(&d.records, sizeof d.records);
  return memcmp(k.check_engine.data(), &d, engine_bytes(d)) == 0 &&
         memcmp(&k.check_inst, d.inst, sizeof(device_inst)) == 0 &&
         memcmp(&k.check_state, d.st, sizeof(dbg_state)) == 0;
}

// The device back where its stretch began.
void keep_restore(sim_device& d) {
  sim_keep& k = *d.keep_store;
  const uint32_t parts = sim_keep_parts;
  if (parts & SIM_KEEP_MEMORY)
    for (size_t i = k.used; i-- > 0;) {
      keep_page& p = k.pages[i];
      if (p.at) memcpy(p.at, p.undo.words, sizeof(uint32_t) * p.count);
      else mem_image_undo(p.image, p.undo);
    }
  k.used = 0;
  keep_words<false>(d, k, parts);
  if (parts & SIM_KEEP_ENGINE) keep_engine_words<false>(d, k.engine);
  // What was worked out of the state is worked out again.
  d.map_omr = ~0u;
  d.records.reset();
  d.arb_type = nullptr;
  sim_periph_drop_plans(d);
  if (sim_keep_check && !keep_matches(d, k)) sim_keep_mismatches++;
}

}  // namespace

void sim_keep_cell_now(sim_device& d, int b, uint32_t a) {
  sim_keep& k = *d.keep;
  const device_inst::block_rec& br = d.inst->blocks[b];
  const mem_block& mb = d.type->blocks[b];
  if (!br.contents || a < mb.low || a > mb.high) return;
  std::vector<uint32_t>& stamps = k.stamps[size_t(b)];
  // (made at the block's first write; storage that a reset gave the block
  // in the stretch has pages of its own)
  if (k.stamped[size_t(b)] != br.contents) {
    stamps.assign(size_t(((mb.high - mb.low) >> 8) + 1), 0u);
    k.stamped[size_t(b)] = br.contents;
  }
  const uint32_t page = (a - mb.low) >> 8;
  if (page >= stamps.size() || stamps[page] == k.epoch) return;
  stamps[page] = k.epoch;
  keep_page& p = next_page(k);
  p.at = br.contents + (page << 8);
  p.image = nullptr;
  const uint32_t left = mb.high - mb.low - (page << 8) + 1;
  p.count = left < 256 ? left : 256;
  memcpy(p.undo.words, p.at, sizeof(uint32_t) * p.count);
}

void sim_keep_page(sim_device& d, sim_mem_page* p) {
  const int i = int(p - &d.map[0][0]);
  if (d.keep) {
    // (the page of the map may straddle two of the block's)
    const uint32_t a0 = uint32_t(i % SIM_MAP_PAGES) << SIM_MAP_PAGE_BITS;
    sim_keep_cell_now(d, p->block, a0);
    sim_keep_cell_now(d, p->block, a0 + (1u << SIM_MAP_PAGE_BITS) - 1);
  }
  p->flags &= uint16_t(~SIM_PAGE_KEEP);
  d.keep_cleared[i / 64] |= uint64_t(1) << (i % 64);
}

void sim_keep_image_now(sim_device& d, mem_image* image, uint32_t a) {
  sim_keep& k = *d.keep;
  const uint32_t base = a & ~0xffu;
  // (a few pages of images at most are written in a stretch)
  for (size_t i = 0; i < k.used; i++)
    if (k.pages[i].image == image && k.pages[i].undo.base == base) return;
  keep_page& p = next_page(k);
  p.at = nullptr;
  p.image = image;
  p.count = 0;
  mem_image_keep(image, a, &p.undo);
}

bool sim_stretch_fits(const sim_device& d) {
  if (d.cio_at[0] <= 0xffff || d.cio_at[1] <= 0xffff || sim_chip_hooks) return false;
  for (const break_rec* b = d.st->break_head; b; b = b->next)
    if (b->enabled && (b->action == BRK_ACT_N || b->action == BRK_ACT_S || b->action == BRK_ACT_X)) return false;
  return true;
}

bool sim_stretch_serves(const sim_device& d) {
  const device_inst* inst = d.inst;
  const dbg_state* st = d.st;
  return d.keep->counts_only && d.check_quiet == SIM_QUIET_BREAK && !d.quiet_step &&
         (inst->flags & SIM_ST_BOUNDARY) && !(inst->flags & (SIM_ST_ILLEGAL | SIM_ST_STOP)) && !inst->abort &&
         st->run_mode == RUN_GO && st->run_count != 0 && !ses_interrupt_request.load(std::memory_order_relaxed);
}

// A stop evaluation in full is due in the device's stretch: it pauses
// before it (its loop ends as at a stop), to be taken back.
void sim_stretch_pause(sim_device& d) {
  d.keep->paused = true;
  d.st->running = 0;
}

int sim_run_stretch(sim_device* const* engine, const int* dev, int count, int budget, int current,
                    bool thousands, bool* taken_back) {
  *taken_back = false;
  // The current device's thousandth cycle ends the passes (its status line).
  int end = budget;
  if (thousands && current >= 0) {
    int to = int(1000 - engine[current]->inst->cyc % 1000);
    if (to < end) end = to;
  }
  int k = 0;
  bool paused = false;
  for (; k < count && !paused; k++) {
    sim_device& d = *engine[k];
    keep_take(d);
    int made = sim_run_fused(d, dev[k], end, false);
    d.keep = nullptr;
    paused = d.keep_store->paused || made != end || !d.st->running;
  }
  if (!paused) return end;
  // Every device that ran, the paused one last, back to the passes' start;
  // what the batch counts on is worked out again.
  while (k-- > 0) {
    sim_keep_takebacks++;
    keep_restore(*engine[k]);
    sim_batch_begin(*engine[k]);
  }
  *taken_back = true;
  return sim_run_apart(engine, dev, count, budget, current, thousands);
}

}  // namespace DSP_NS
