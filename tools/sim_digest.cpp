// The devices' state as lines of hashes (sim_digest.h).
#include "tools/sim_digest.h"

#include <cstdint>

#include "model/device.h"
#include "sim/engine/engine.h"
#include "sim/prof/prof.h"

namespace sim {

namespace {

struct hasher {
  uint64_t h = 1469598103934665603ull;
  // (a word at a time: the digest walks whole memories after every batch)
  void add(uint32_t w) {
    h ^= w;
    h *= 1099511628211ull;
  }
  void add(const uint32_t* w, size_t n) {
    for (size_t i = 0; i < n; i++) add(w[i]);
  }
  void add(const access_ring& r) {
    add(access_ring_shown(r));
    add(access_ring_pos(r));
    add(access_ring_recent(r));
    for (const access_entry& e : r.entry) add(e.address);
    for (const access_entry& e : r.entry) add(e.value);
  }
};

// Memory images larger than this are left out: walking them word by word
// after every batch costs more than the test may.
constexpr uint32_t IMAGE_WORDS = 0x10000;

// The words low..high of a paged image as runs of equal words (its value
// and length), so that the zeros of a large image cost a step per page run
// and the digest rests on the contents alone, however the image cut them
// into pages; a page on disk is read the image's own way.
void image_words(mem_image& im, uint32_t low, uint32_t high, hasher& out) {
  if (!im.last) return;
  mem_page_view p = mem_page_read(im.last);
  uint32_t value = 0;
  uint64_t length = 0;
  const auto run = [&](uint32_t w, uint64_t n) {
    if (length && w == value) {
      length += n;
      return;
    }
    if (length) out.add(value), out.add(uint32_t(length));
    value = w;
    length = n;
  };
  while (low < p.start) p = mem_page_read(p.prev);
  for (uint64_t a = low; a <= high;) {
    for (mem_page_view next = mem_page_read(p.next); next.start != 0 && a >= next.start; next = mem_page_read(p.next))
      p = next;
    // the last word of this page run within the range
    uint32_t next_start = mem_page_read(p.next).start;
    uint64_t last = next_start != 0 && next_start > p.start ? next_start - 1ull : 0xFFFFFFFFull;
    if (last > high) last = high;
    if (p.state == MP_UNIFORM) {
      run(p.value, last - a + 1);
      a = last + 1;
      continue;
    }
    uint32_t w = 0;
    if (p.state == MP_BUFFER) w = p.words[a & 0xff];
    else mem_image_get(&im, uint32_t(a), &w);
    run(w, 1);
    a++;
  }
  if (length) out.add(value), out.add(uint32_t(length));
}

void device_lines(int n, std::string& out) {
  device_inst* inst = device_inst_table[n];
  dbg_state* st = dbg_state_table[n];
  if (!inst || !inst->engine || !st) return;
  sim_device& d = *inst->engine;
  char line[256];
  snprintf(line, sizeof line, "dev %d cyc %lu ictr %lu pc %04lx flags %lx abort %d running %d mode %d count %ld\n",
           n, (unsigned long)inst->cyc, (unsigned long)inst->ictr, (unsigned long)inst->pc,
           (unsigned long)inst->flags, int(inst->abort), int(st->running), int(st->run_mode),
           long(st->run_count));
  out += line;
  hasher core, groups, pins, mem, dbg;
  core.add(d.core, CORE_STATE_WORDS);
  for (int g = 0; g < d.group_count; g++) {
    sim_group& gi = d.groups[g];
    // A napping model takes the clocks it slept when its registers are read.
    uint32_t v[4] = {};
    if (g > 0 && gi.ops->get_reg && sim_rows(gi) > 0) gi.ops->get_reg(d, gi, 0, v);
    groups.add(gi.regs, size_t(sim_words(gi)));
    groups.add(gi.attr, size_t(sim_rows(gi)));
    groups.add(st->group_marks_[g].attr);
    groups.add(gi.ops->pending_vector ? uint32_t(gi.ops->pending_vector(d, gi)) : 0xffffffffu);
  }
  pins.add(d.sig, DEV_GLOBAL_SIGNALS);
  pins.add(d.pins, size_t(PIN_STATE_WORDS) * size_t(d.pin_groups));
  for (int b = 0; b < d.type->block_count; b++) {
    const mem_block& mb = d.type->blocks[b];
    device_inst::block_rec& br = inst->blocks[b];
    mem.add(uint32_t(br.switched_out));
    if (br.contents && mb.contents_size) {
      mem.add(br.contents, mb.contents_size);
    } else if ((mb.attributes & MB_PAGED) && mb.high - mb.low < IMAGE_WORDS) {
      image_words(br.image, mb.low, mb.high, mem);
    }
  }
  dbg.add(st->cnt, 4);
  dbg.add(uint32_t(st->jump_taken));
  dbg.add(uint32_t(st->input_eof));
  dbg.add(uint32_t(st->history_size));
  dbg.add(uint32_t(st->history_index));
  if (st->history) dbg.add(st->history, size_t(HIST_SIZE) * HIST_ENTRY_WORDS);
  if (st->block_marks)
    for (int b = 0; b < d.type->block_count; b++) {
      dbg.add(st->block_marks[b].change, 2);
      dbg.add(st->block_marks[b].reads);
      dbg.add(st->block_marks[b].writes);
    }
  if (auto* a = static_cast<prof_area*>(st->profiler_area)) {
    prof_flush_counts(a->data);  // with what the boundary keeps pending
    dbg.add(a->data.counters, PROF_COUNTERS);
  }
  snprintf(line, sizeof line, "dev %d core %016llx groups %016llx pins %016llx mem %016llx dbg %016llx\n", n,
           (unsigned long long)core.h, (unsigned long long)groups.h, (unsigned long long)pins.h,
           (unsigned long long)mem.h, (unsigned long long)dbg.h);
  out += line;
}

FILE* digest_out = nullptr;
long batches = 0;

void observe(int stopped) {
  if (!digest_out) return;
  fprintf(digest_out, "batch %ld%s\n%s", ++batches, stopped ? " stopped" : "", sim_digest_lines().c_str());
  fflush(digest_out);
}

}  // namespace

std::string sim_digest_lines() {
  std::string out;
  for (int n = 0; n < DEV_LIMIT; n++) device_lines(n, out);
  return out;
}

void sim_digest_install(FILE* out) {
  digest_out = out;
  batches = 0;
  sim_batch_observer = out ? observe : nullptr;
}

}  // namespace sim
