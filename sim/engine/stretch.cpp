// Stretches: devices that cannot see each other run the passes of their
// batch one device after the other, each alone through the lone device's
// loop, since nothing one of them does shows before the passes end. Where a
// device would show something (a stop, a breakpoint's hit, the user's
// stop), it pauses before it; every device run is then taken back to where
// the passes began, and the passes are made in clock order after all
// (sim_run_apart), which serves the stop as the clock-by-clock engine does.
// A stop ends the run, so a take-back costs one batch's passes per run.
//
// What a take-back puts back is kept when the device's stretch begins: one
// walk (keep_walk) names every field of it, as a save-state does, and
// serves keeping, putting back and sizing alike. Its memory is kept a page
// at a time on the first store to the page, in the one gate that every
// store goes through (sim_store, sim_store_image). What the engine worked
// out of that state (the memory map, the instruction records, the
// arbitration's and the batch's plans) is dropped and worked out again.
// Short of memory for the keeping, a stretch gives way to the interleaved
// passes, which need none.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "base/alloc.h"
#include "core/brk.h"
#include "sim/engine/engine.h"

namespace DSP_NS {

namespace {

// One page of memory as it was before its first store in the stretch.
struct keep_page {
  uint32_t* at;        // contents: where its words go back; null: a page of an image
  mem_image* image;
  uint32_t count;
  mem_page_undo undo;  // the contents' words, or how the image's page goes back
};

}  // namespace

struct sim_keep {
  bool made = false;
  std::vector<uint32_t> words;  // what keep_walk names, in its order
  // Memory: a stretch's stamp; per block, the stamp of each page of its
  // contents kept in it, and the storage the stamps are of.
  uint32_t epoch = 0;
  std::vector<std::vector<uint32_t>> stamps;
  std::vector<const uint32_t*> stamped;
  // The pages kept, in order (the first `used`); each allocated once and
  // kept for the next stretches.
  std::vector<keep_page*> pages;
  size_t used = 0;
  // The pages the stretch may keep (a long one's few: sim_run_stretch), and
  // whether a store came to one more.
  size_t limit = SIZE_MAX;
  bool over = false;
  bool paused = false;
  bool short_of_memory = false;  // a keep failed: the stretch is taken back
  // sim_keep_check: the records' bytes and the memory where the stretch began.
  std::vector<uint8_t> check_engine;
  device_inst check_inst;
  dbg_state check_state;
  std::vector<std::vector<uint32_t>> check_contents;
  std::vector<std::string> check_images;
  ~sim_keep() {
    for (keep_page* p : pages) free(p);
  }
};

void sim_keep_free::operator()(sim_keep* k) const { delete k; }

uint32_t sim_keep_parts = SIM_KEEP_ALL;
uint32_t sim_keep_skip = 0;
uint32_t sim_keep_seen = 0;
const char* const sim_store_site_names[SIM_STORE_SITES] = {
    "debugger cell", "debugger image", "layout", "core external", "core X", "core P or Y", "port read",
    "mapped",        "lean",           "lean mapped", "hooked", "EMI input", "EMI write"};
bool sim_keep_check = false;
uint64_t sim_keep_mismatches = 0;
uint64_t sim_keep_takebacks = 0;
uint64_t sim_keep_short = 0;
uint64_t sim_keep_long_refused = 0;
bool (*sim_keep_alloc_fail)() = nullptr;

namespace {

// The one description of what a take-back keeps of a device: every field,
// in one order, with the part (SIM_KEEP_*) it belongs to. A visitor takes
//   words(w, n, part)  n words in place;
//   field(v, part)     a field of at most one word (wider ones are refused
//                      when compiled: a word would cut them);
//   wide(v, part)      a field of more than one word, kept whole;
//   many(v, n, part)   n such fields in a row.
template <class V>
void keep_walk(sim_device& d, V& v) {
  dbg_state* st = d.st;
  for (int g = 0; g < d.group_count; g++) {
    sim_group& gi = d.groups[g];
    v.words(gi.regs, size_t(sim_words(gi)), g == 0 ? SIM_KEEP_CORE : SIM_KEEP_GROUPS);
    v.words(gi.attr, size_t(sim_rows(gi)), SIM_KEEP_GROUPS);
    v.field(st->group_marks_[g].attr, SIM_KEEP_GROUPS);
  }
  device_inst* inst = d.inst;
  v.field(inst->flags, SIM_KEEP_COUNTS);
  v.field(inst->abort, SIM_KEEP_COUNTS);
  v.field(inst->pc, SIM_KEEP_COUNTS);
  v.field(inst->cyc, SIM_KEEP_COUNTS);
  v.field(inst->ictr, SIM_KEEP_COUNTS);
  v.words(inst->signals, DEV_GLOBAL_SIGNALS, SIM_KEEP_COUNTS);
  v.field(st->running, SIM_KEEP_RUN);
  v.field(st->jump_taken, SIM_KEEP_RUN);
  v.field(st->input_eof, SIM_KEEP_RUN);
  v.field(st->run_mode, SIM_KEEP_RUN);
  v.field(st->run_count, SIM_KEEP_RUN);
  v.words(st->cnt, std::size(st->cnt), SIM_KEEP_RUN);
  v.field(st->dis_continue, SIM_KEEP_RUN);
  v.field(st->history_size, SIM_KEEP_HISTORY);
  v.field(st->history_index, SIM_KEEP_HISTORY);
  if (d.pins) v.words(d.pins, size_t(PIN_STATE_WORDS) * size_t(d.pin_groups), SIM_KEEP_PINS);
  if (st->history) v.words(st->history, size_t(HIST_SIZE) * HIST_ENTRY_WORDS, SIM_KEEP_HISTORY);
  const int blocks = d.type->block_count;
  if (st->block_marks) v.many(st->block_marks, size_t(blocks), SIM_KEEP_RINGS);
  for (int b = 0; b < blocks; b++) {
    device_inst::block_rec& br = inst->blocks[b];
    v.wide(br.contents, SIM_KEEP_MEMORY);
    v.field(br.switched_out, SIM_KEEP_MEMORY);
  }
  // The engine's own words that a clock moves: naps, sleepers, its clocks.
  v.wide(d.ticks, SIM_KEEP_ENGINE);
  v.wide(d.wake_tick, SIM_KEEP_ENGINE);
  v.field(d.asleep, SIM_KEEP_ENGINE);
  v.field(d.pins_dirty, SIM_KEEP_ENGINE);
  v.field(d.count_stale, SIM_KEEP_ENGINE);
  v.wide(d.lazy_marks, SIM_KEEP_ENGINE);
  v.field(d.pin_sleepers, SIM_KEEP_ENGINE);
  v.field(d.nappers, SIM_KEEP_ENGINE);
  v.field(d.napped, SIM_KEEP_ENGINE);
  v.field(d.late_nappers, SIM_KEEP_ENGINE);
  v.field(d.late_pins, SIM_KEEP_ENGINE);
  v.field(d.step_at, SIM_KEEP_ENGINE);
  v.field(d.nap_clock, SIM_KEEP_ENGINE);
  v.field(d.quiet_requests, SIM_KEEP_ENGINE);
  v.field(d.debug_pass_pc, SIM_KEEP_ENGINE);
  v.field(d.brk.hit, SIM_KEEP_ENGINE);
  v.wide(d.nap_from, SIM_KEEP_ENGINE);
  v.words(d.pin_watchers, std::size(d.pin_watchers), SIM_KEEP_ENGINE);
}

template <class T>
constexpr size_t words_of() {
  static_assert(std::is_trivially_copyable_v<T>, "a kept field is copied as it lies");
  return (sizeof(T) + sizeof(uint32_t) - 1) / sizeof(uint32_t);
}
template <class T>
constexpr void one_word() {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(uint32_t),
                "a field wider than a word is kept with wide()");
}

// The words the walk names.
struct keep_sizer {
  size_t n = 0;
  void words(const uint32_t*, size_t count, uint32_t) { n += count; }
  template <class T>
  void field(T&, uint32_t) {
    one_word<T>();
    n++;
  }
  template <class T>
  void wide(T&, uint32_t) {
    n += words_of<T>();
  }
  template <class T>
  void many(T*, size_t count, uint32_t) {
    n += (sizeof(T) * count + sizeof(uint32_t) - 1) / sizeof(uint32_t);
  }
};

// The walk's fields copied to the kept words (SAVE) or back from them, the
// latter only for the parts asked for.
template <bool SAVE>
struct keep_mover {
  uint32_t* at;
  uint32_t parts;
  void words(uint32_t* w, size_t count, uint32_t part) {
    if (SAVE) memcpy(at, w, count * sizeof(uint32_t));
    else if (parts & part) memcpy(w, at, count * sizeof(uint32_t));
    at += count;
  }
  template <class T>
  void field(T& v, uint32_t part) {
    one_word<T>();
    if (SAVE) memcpy(at, &v, sizeof(T));
    else if (parts & part) memcpy(&v, at, sizeof(T));
    at++;
  }
  template <class T>
  void wide(T& v, uint32_t part) {
    if (SAVE) memcpy(at, &v, sizeof(T));
    else if (parts & part) memcpy(&v, at, sizeof(T));
    at += words_of<T>();
  }
  template <class T>
  void many(T* v, size_t count, uint32_t part) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (SAVE) memcpy(at, v, sizeof(T) * count);
    else if (parts & part) memcpy(v, at, sizeof(T) * count);
    at += (sizeof(T) * count + sizeof(uint32_t) - 1) / sizeof(uint32_t);
  }
};

// The walk's fields compared with the kept words, whatever parts a
// take-back put back.
struct keep_comparer {
  const uint32_t* at;
  bool same = true;
  void words(const uint32_t* w, size_t count, uint32_t) {
    same = same && memcmp(at, w, count * sizeof(uint32_t)) == 0;
    at += count;
  }
  template <class T>
  void field(T& v, uint32_t) {
    one_word<T>();
    same = same && memcmp(at, &v, sizeof(T)) == 0;
    at++;
  }
  template <class T>
  void wide(T& v, uint32_t) {
    same = same && memcmp(at, &v, sizeof(T)) == 0;
    at += words_of<T>();
  }
  template <class T>
  void many(T* v, size_t count, uint32_t) {
    same = same && memcmp(at, v, sizeof(T) * count) == 0;
    at += (sizeof(T) * count + sizeof(uint32_t) - 1) / sizeof(uint32_t);
  }
};

// What the engine's record holds that a take-back does not put back: the
// caches it drops and works out again, and the keeping's own. Every other
// byte of the record is compared.
template <class F>
void dropped_caches(sim_device& d, F&& field) {
  field(&d.records, sizeof d.records);
  field(&d.map_omr, sizeof d.map_omr);
  field(&d.map_usable, sizeof d.map_usable);
  field(&d.map, sizeof d.map);
  field(&d.top_decode, sizeof d.top_decode);
  field(&d.top_rings, sizeof d.top_rings);
  field(&d.io_routed, sizeof d.io_routed);
  field(&d.io_page, sizeof d.io_page);
  field(&d.io_route, sizeof d.io_route);
  field(&d.arb_ipr, sizeof d.arb_ipr);
  field(&d.arb_type, sizeof d.arb_type);
  field(&d.arb_count, sizeof d.arb_count);
  field(&d.arb_group, sizeof d.arb_group);
  field(&d.arb_level, sizeof d.arb_level);
  field(&d.arb_mask, sizeof d.arb_mask);
  field(&d.keep, sizeof d.keep);
  field(&d.keep_cleared, sizeof d.keep_cleared);
  field(&d.attention, sizeof d.attention);
}

// Memory as the check sees it: every block's contents, every paged image
// in its text form.
void memory_now(sim_device& d, std::vector<std::vector<uint32_t>>& contents, std::vector<std::string>& images) {
  const int blocks = d.type->block_count;
  contents.assign(size_t(blocks), {});
  images.assign(size_t(blocks), {});
  for (int b = 0; b < blocks; b++) {
    const device_inst::block_rec& br = d.inst->blocks[b];
    const mem_block& mb = d.type->blocks[b];
    if (br.contents) contents[size_t(b)].assign(br.contents, br.contents + mb.contents_size);
    if (mb.attributes & MB_PAGED) {
      char* text = nullptr;
      size_t size = 0;
      if (FILE* f = open_memstream(&text, &size)) {
        mem_image_save(&d.inst->blocks[b].image, f);
        fclose(f);
        images[size_t(b)].assign(text, size);
      }
      free(text);
    }
  }
}

// The device's stretch begins: what a take-back needs is kept, and the
// pages of the map that an earlier store cleared are marked to be kept
// again. False when there was no memory for it.
bool keep_take(sim_device& d, size_t limit) {
  // A nap through its pins rests on a plan that the model worked out from
  // its state (the SSI's word plan) and that the stretch may make anew:
  // brought up to date here, the state kept needs no plan.
  if (d.late_nappers) sim_late_settle(d);
  try {
    if (!d.keep_store) d.keep_store.reset(new sim_keep);
    sim_keep& k = *d.keep_store;
    if (!k.made) {
      k.stamps.resize(size_t(d.type->block_count));
      k.stamped.assign(size_t(d.type->block_count), nullptr);
      k.made = true;
    }
    // (what the walk names grows when the history or the access rings are
    // made after the first stretch)
    keep_sizer size;
    keep_walk(d, size);
    if (k.words.size() != size.n) k.words.assign(size.n, 0);
    keep_mover<true> save{k.words.data(), SIM_KEEP_ALL};
    keep_walk(d, save);
    if (sim_keep_check) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(&d);
      k.check_engine.assign(bytes, bytes + sizeof(sim_device));
      k.check_inst = *d.inst;
      k.check_state = *d.st;
      memory_now(d, k.check_contents, k.check_images);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  sim_keep& k = *d.keep_store;
  const uint16_t marks = sim_keep_marks();
  for (int w = 0; w < int(std::size(d.keep_cleared)); w++)
    for (uint64_t m = d.keep_cleared[w]; m; m &= m - 1) {
      const int i = w * 64 + __builtin_ctzll(m);
      d.map[i / SIM_MAP_PAGES][i % SIM_MAP_PAGES].flags |= marks;
    }
  memset(d.keep_cleared, 0, sizeof d.keep_cleared);
  if (++k.epoch == 0) {
    for (auto& s : k.stamps) std::fill(s.begin(), s.end(), 0u);
    k.epoch = 1;
  }
  k.used = 0;
  k.limit = limit;
  k.over = false;
  k.paused = false;
  k.short_of_memory = false;
  d.keep = &k;
  return true;
}

// A page to keep into, null when there is no memory for one.
keep_page* next_page(sim_keep& k) {
  if (k.used >= k.limit) {
    k.over = true;
    return nullptr;
  }
  if (k.used == k.pages.size()) {
    // (not dsp_alloc: the interleaved passes need no keeping, so a
    // shortage here is no one's to hear of)
    if (sim_keep_alloc_fail && sim_keep_alloc_fail()) return nullptr;
    auto* p = static_cast<keep_page*>(malloc(sizeof(keep_page)));
    if (!p) return nullptr;
    try {
      k.pages.push_back(p);
    } catch (const std::bad_alloc&) {
      free(p);
      return nullptr;
    }
  }
  return k.pages[k.used++];
}

// A keep that found no memory, or no room left in the stretch's pages: its
// store is left out, and the device pauses to be taken back (its abort asks
// for the stop evaluation in full at once, where the stretch pauses); what
// it did since the stretch began is undone, so the store left out is never
// seen. False, for the gate.
bool keep_failed(sim_device& d) {
  if (!d.keep->over) d.keep->short_of_memory = true;
  d.keep->paused = true;
  d.inst->abort = 1;
  d.attention = 1;
  return false;
}

// Whether what the walk names, the records and the memory stand as they
// stood where the stretch began, but for the caches a take-back drops.
bool keep_matches(sim_device& d, sim_keep& k) {
  keep_comparer walked{k.words.data()};
  keep_walk(d, walked);
  dropped_caches(d, [&](const void* field, size_t size) {
    const size_t at = size_t(static_cast<const char*>(field) - reinterpret_cast<const char*>(&d));
    memcpy(k.check_engine.data() + at, field, size);
  });
  std::vector<std::vector<uint32_t>> contents;
  std::vector<std::string> images;
  memory_now(d, contents, images);
  return walked.same && memcmp(k.check_engine.data(), &d, sizeof(sim_device)) == 0 &&
         memcmp(&k.check_inst, d.inst, sizeof(device_inst)) == 0 &&
         memcmp(&k.check_state, d.st, sizeof(dbg_state)) == 0 && contents == k.check_contents &&
         images == k.check_images;
}

// The device back where its stretch began.
void keep_restore(sim_device& d) {
  sim_keep& k = *d.keep_store;
  const uint32_t parts = sim_keep_parts;
  if (parts & SIM_KEEP_MEMORY)
    for (size_t i = k.used; i-- > 0;) {
      keep_page& p = *k.pages[i];
      if (p.at) memcpy(p.at, p.undo.words, sizeof(uint32_t) * p.count);
      else mem_image_undo(p.image, p.undo);
    }
  k.used = 0;
  keep_mover<false> put{k.words.data(), parts};
  keep_walk(d, put);
  // What was worked out of the state is worked out again.
  d.map_omr = ~0u;
  core_records_forget(d);
  d.arb_type = nullptr;
  d.attention = 1;
  sim_periph_drop_plans(d);
  if (sim_keep_check && !keep_matches(d, k)) sim_keep_mismatches++;
}

}  // namespace

bool sim_keep_cell_now(sim_device& d, int b, uint32_t a, uint32_t site) {
  sim_keep& k = *d.keep;
  const device_inst::block_rec& br = d.inst->blocks[b];
  const mem_block& mb = d.type->blocks[b];
  sim_keep_seen |= 1u << site;
  if (!br.contents || a < mb.low || a > mb.high || (sim_keep_skip & (1u << site))) return true;
  std::vector<uint32_t>& stamps = k.stamps[size_t(b)];
  // (made at the block's first store; storage that a reset gave the block
  // in the stretch has pages of its own)
  if (k.stamped[size_t(b)] != br.contents) {
    try {
      stamps.assign(size_t(((mb.high - mb.low) >> 8) + 1), 0u);
    } catch (const std::bad_alloc&) {
      k.stamped[size_t(b)] = nullptr;
      stamps.clear();
      return keep_failed(d);
    }
    k.stamped[size_t(b)] = br.contents;
  }
  const uint32_t page = (a - mb.low) >> 8;
  if (page >= stamps.size() || stamps[page] == k.epoch) return true;
  keep_page* p = next_page(k);
  if (!p) return keep_failed(d);
  stamps[page] = k.epoch;
  p->at = dev_block_storage(d.inst, b) + (page << 8);
  p->image = nullptr;
  const uint32_t left = mb.high - mb.low - (page << 8) + 1;
  p->count = left < 256 ? left : 256;
  memcpy(p->undo.words, p->at, sizeof(uint32_t) * p->count);
  return true;
}

bool sim_keep_page(sim_device& d, const sim_mem_page* page, uint32_t site) {
  const int i = int(page - &d.map[0][0]);
  sim_mem_page& p = d.map[i / SIM_MAP_PAGES][i % SIM_MAP_PAGES];
  if (d.keep) {
    // (the page of the map may straddle two of the block's)
    const uint32_t a0 = uint32_t(i % SIM_MAP_PAGES) << SIM_MAP_PAGE_BITS;
    // (kept only in part: the mark stays)
    if (!sim_keep_cell_now(d, p.block, a0, site) ||
        !sim_keep_cell_now(d, p.block, a0 + (1u << SIM_MAP_PAGE_BITS) - 1, site))
      return false;
  }
  p.flags &= uint16_t(~SIM_PAGE_KEEP);
  d.keep_cleared[i / 64] |= uint64_t(1) << (i % 64);
  return true;
}

bool sim_keep_image_now(sim_device& d, mem_image* image, uint32_t a, uint32_t site) {
  sim_keep& k = *d.keep;
  sim_keep_seen |= 1u << site;
  if (sim_keep_skip & (1u << site)) return true;
  const uint32_t base = a & ~0xffu;
  // (a few pages of images at most are written in a stretch)
  for (size_t i = 0; i < k.used; i++)
    if (k.pages[i]->image == image && k.pages[i]->undo.base == base) return true;
  keep_page* p = next_page(k);
  if (!p) return keep_failed(d);
  p->at = nullptr;
  p->image = image;
  p->count = 0;
  mem_image_keep(image, a, &p->undo);
  return true;
}

void sim_short_of_memory(sim_device& d) {
  if (d.keep) {
    keep_failed(d);
  } else if (d.st->running) {
    d.inst->abort = 1;
    d.attention = 1;
    d.stopped_short = true;
  }
}

bool sim_stretch_fits(const sim_device& d) {
  if (d.cio_at[0] <= 0xffff || d.cio_at[1] <= 0xffff || sim_chip_hooks) return false;
  for (const break_rec* b = d.st->break_head; b; b = b->next)
    if (b->enabled && (b->action == BRK_ACT_N || b->action == BRK_ACT_S || b->action == BRK_ACT_X)) return false;
  return true;
}

bool sim_stretch_serves(sim_device& d) {
  const device_inst* inst = d.inst;
  const dbg_state* st = d.st;
  return d.check_quiet == SIM_QUIET_BREAK && !d.quiet_step && (inst->flags & SIM_ST_BOUNDARY) &&
         !(inst->flags & (SIM_ST_ILLEGAL | SIM_ST_STOP)) && !inst->abort && st->run_mode == RUN_GO &&
         st->run_count != 0 && !ses_interrupt_request.load(std::memory_order_relaxed) &&
         sim_services.break_only_counts(d);
}

// A stop evaluation in full is due in the device's stretch: it pauses
// before it (its loop ends as at a stop), to be taken back.
void sim_stretch_pause(sim_device& d) {
  d.keep->paused = true;
  d.st->running = 0;
}

int sim_run_stretch(sim_device* const* engine, const int* dev, int count, int budget, int current,
                    bool thousands, bool* taken_back, bool* too_long) {
  *taken_back = false;
  // The current device's thousandth cycle ends the passes (its status line).
  int end = budget;
  if (thousands && current >= 0) {
    int to = int(1000 - engine[current]->inst->cyc % 1000);
    if (to < end) end = to;
  }
  // A stretch longer than a batch of the GUI's keeps a few pages a device:
  // its record stays about as large as a short one's, whatever the batch.
  const size_t limit = end > SIM_SLICE_CLOCKS ? SIM_STRETCH_LONG_PAGES : SIZE_MAX;
  int k = 0;
  bool paused = false, over = false;
  for (; k < count && !paused; k++) {
    sim_device& d = *engine[k];
    if (!keep_take(d, limit)) {
      // (no memory to keep it: the passes are made in clock order)
      sim_keep_short++;
      paused = true;
      break;
    }
    int made;
    {
      // (quiet: a request the heap refuses here is met again in clock order)
      const dsp_alloc_watch quiet(true);
      made = sim_run_fused(d, dev[k], end, false);
      if (quiet.refused()) d.keep_store->short_of_memory = true;
    }
    d.keep = nullptr;
    paused = d.keep_store->paused || d.keep_store->short_of_memory || made != end || !d.st->running;
    over = d.keep_store->over && !d.keep_store->short_of_memory;
    if (d.keep_store->short_of_memory) sim_keep_short++;
  }
  if (!paused) return end;
  // Every device that ran, the paused one last, back to the passes' start;
  // what the batch counts on is worked out again.
  while (k-- > 0) {
    sim_keep_takebacks++;
    keep_restore(*engine[k]);
    sim_batch_begin(*engine[k]);
  }
  if (over) {
    // A device stored into more pages than a long stretch keeps: the
    // stretches of the run are a GUI batch long from here on (whose pages
    // are not counted), beginning with these passes.
    sim_keep_long_refused++;
    *too_long = true;
    return sim_run_stretch(engine, dev, count, SIM_SLICE_CLOCKS, current, thousands, taken_back, too_long);
  }
  *taken_back = true;
  return sim_run_apart(engine, dev, count, budget, current, thousands);
}

}  // namespace DSP_NS
