// Simulated memory: where each space code keeps its words, the memory
// operations of the simulated models, address decoding by the applied
// memory-map omr, and the core's own bus cycles.
#include "sim/core/memory.h"

#include <cstring>
#include <vector>

#include "base/dsp_value.h"
#include "base/mem_page.h"
#include "model/access.h"
#include "sim/core/core_regs.h"

namespace DSP_NS {

namespace {

bool long_space(int space) { return space == SP_L || space == SP_LE || space == SP_LI; }
bool layout_space(int space) { return space >= SP_E0 && space < SP_E0 + 256; }
bool external_space(int space) {
  return space == SP_PE || space == SP_XE || space == SP_YE || space == SP_DM;
}

// Block of a concrete space that holds the address, -1 when none does.
int holding(const sim_device& d, int space, uint32_t a) {
  const device_type* t = d.type;
  if (space >= 0 && space < DEV_SPACE_MAP_SIZE) {
    // The first block of the space answers most accesses (as dev_block_in
    // would).
    int first = t->space_map[space];
    if (first >= 0 && first < t->block_count) {
      const mem_block& mb = t->blocks[first];
      uint32_t m = (d.core_flags & CF_ADDR16) ? 0xffffu : 0xffffffffu;
      if ((a & m) >= (mb.low & m) && (a & m) <= (mb.high & m))
        return mb.space == space && a >= mb.low && a <= mb.high ? first : -1;
    }
  }
  int b = dev_block_in(t, space, a);
  if (b < 0) return -1;
  const mem_block& mb = d.type->blocks[b];
  return mb.space == space && a >= mb.low && a <= mb.high ? b : -1;
}
// The word of an internal block for reading, null when the block has no
// storage (a store goes through sim_store).
const uint32_t* cell(const sim_device& d, int b, uint32_t a) {
  const uint32_t* c = d.inst->blocks[b].contents;
  return c ? c + (a - d.type->blocks[b].low) : nullptr;
}

mem_image* image(const sim_device& d, int b) {
  return (d.type->blocks[b].attributes & MB_PAGED) ? &d.inst->blocks[b].image : nullptr;
}

uint32_t address_mask(int space) {
  return space == SP_DM ? 0xffffffu : space == SP_EM ? 0x7fffffu : 0xffffu;
}

// The pair a long space is made of: Y first.
void long_parts(int space, int* y, int* x) {
  *y = space == SP_LE ? SP_YE : space == SP_LI ? SP_YI : SP_Y;
  *x = space == SP_LE ? SP_XE : space == SP_LI ? SP_XI : SP_X;
}

// ---- the layout spaces ----

constexpr int plain_parts[8] = {2, 1, 4, 2, 6, 3, 4, 2};
constexpr int wide_parts[4] = {5, 3, 3, 2};

struct layout_access {
  sim_layout l;
  int code;
  bool shifted;    // 8-bit parts of a wide layout carry a half byte first
  mem_image* em;
};

bool layout_begin(const sim_device& d, int code, layout_access* la) {
  if (!sim_layout_of(code, &la->l)) return false;
  int b = d.type->space_map[SP_EM];
  la->em = b >= 0 ? image(d, b) : nullptr;
  la->code = code;
  la->shifted = la->l.width == 8 && code - SP_E0 >= 128;
  return la->em != nullptr;
}

uint32_t layout_get(const layout_access& la, uint32_t a) {
  uint32_t v = 0, pmask = (1u << la.l.width) - 1;
  a &= la.l.mask;
  for (int j = 0; j < la.l.parts; j++) {
    uint32_t p = 0;
    mem_image_get(la.em, sim_mem_part_address(la.code, a, j) & 0x7fffffu, &p);
    v |= (p & pmask) << (j * la.l.width);
  }
  if (la.shifted) v >>= 4;
  return v & WORD24_MASK;
}

// 1, or 0 when a part could not be kept.
int layout_put(sim_device& d, const layout_access& la, uint32_t a, uint32_t value) {
  uint32_t v = value & WORD24_MASK, pmask = (1u << la.l.width) - 1;
  if (la.shifted) v <<= 4;
  a &= la.l.mask;
  int kept = 1;
  for (int j = 0; j < la.l.parts; j++)
    kept &= sim_store_image<SIM_STORE_LAYOUT>(d, la.em, sim_mem_part_address(la.code, a, j) & 0x7fffffu,
                            (v >> (j * la.l.width)) & pmask);
  return kept;
}

// Bits one layout word carries.
int layout_bits(const layout_access& la) {
  int bits = la.l.parts * la.l.width - (la.shifted ? 4 : 0);
  return bits > 24 ? 24 : bits;
}

// ---- one word ----

void map_reset(sim_device& d);
void map_make(sim_device& d, int g, int page);

// The decoding of a page of the full path, for the debugger's accesses.
// Decoding asks which blocks hold an address (and, on 81077, compares it
// with page bounds), so when no block begins or ends inside the page every
// address of it decodes as its first does: the page keeps that concrete
// space and block. Else it decodes address by address.
void decode_page(sim_device& d, int g, int page, sim_mem_page& p) {
  uint32_t a0 = uint32_t(page) << SIM_MAP_PAGE_BITS, a1 = a0 + (1u << SIM_MAP_PAGE_BITS) - 1;
  uint32_t m = (d.core_flags & CF_ADDR16) ? 0xffffu : 0xffffffffu;
  auto splits = [&](uint32_t lo, uint32_t hi) {
    return !(lo <= a0 && a1 <= hi) && !(a1 < lo || a0 > hi);
  };
  for (int k = 0; k < d.type->block_count; k++) {
    const mem_block& mb = d.type->blocks[k];
    if (splits(mb.low & m, mb.high & m) || splits(mb.low, mb.high)) {
      p.flags |= SIM_PAGE_MIXED;
      return;
    }
  }
  int s = sim_space_of(d, g, a0);
  p.space = uint8_t(s);
  p.block = int16_t(holding(d, s, a0));
  p.flags |= SIM_PAGE_DECODED;
}

// Where a debugger access of a concrete or generic space lands: the
// concrete space, and in *b the block holding the address (-1: none). The
// map's pages keep the decoding of a generic space; the core's own path
// uses only those that lie in one internal block. The 81099 family decodes
// by more than omr and is worked out address by address.
int locate(sim_device& d, int space, uint32_t a, int* b) {
  if (space != SP_P && space != SP_X && space != SP_Y && space != 4) {
    *b = holding(d, space, a);
    return space;
  }
  if (space == 4 || a > 0xffff || d.model == MODEL_81099 || d.model == MODEL_81111 ||
      d.model == MODEL_81122) {
    space = sim_space_of(d, space, a);
    *b = holding(d, space, a);
    return space;
  }
  if (d.map_omr != d.core[CS_PIPE_OMR_APPLIED]) map_reset(d);
  int page = int(a >> SIM_MAP_PAGE_BITS);
  sim_mem_page& p = d.map[space][page];
  if (p.flags & SIM_PAGE_UNMADE) map_make(d, space, page);
  if ((p.flags & SIM_PAGE_SLOW) && !(p.flags & (SIM_PAGE_DECODED | SIM_PAGE_MIXED)))
    decode_page(d, space, page, p);
  if (!(p.flags & SIM_PAGE_SLOW) || (p.flags & SIM_PAGE_DECODED)) {
    *b = p.block;
    return p.space;
  }
  space = sim_space_of(d, space, a);
  *b = holding(d, space, a);
  return space;
}

// Read of a concrete or generic one-word space.
int read_one(sim_device& d, int space, uint32_t a, uint32_t* out) {
  *out = 0;
  int b;
  space = locate(d, space, a, &b);
  if (external_space(space) && d.no_ext_bus) {
    *out = 5;  // no external bus: the data lines float
    return 1;
  }
  if (b < 0) return 0;
  const mem_block& mb = d.type->blocks[b];
  if (mem_image* im = image(d, b)) return mem_image_get(im, a, out) ? 1 : 0;
  if (space == SP_XI && (mb.attributes & 0x10000)) {
    sim_bus_read(d, a, out, 0);
    return 1;
  }
  const uint32_t* c = cell(d, b, a);
  if (!c) return 0;
  *out = *c;
  return 1;
}

int write_one(sim_device& d, int space, uint32_t a, uint32_t value) {
  value &= WORD24_MASK;
  int b;
  space = locate(d, space, a, &b);
  if (external_space(space) && d.no_ext_bus) return 1;  // dropped: nothing holds it
  if (b < 0) return 0;
  const mem_block& mb = d.type->blocks[b];
  if (mem_image* im = image(d, b)) return sim_store_image<SIM_STORE_DEBUG_IMAGE>(d, im, a, value);
  if (space == SP_XI && (mb.attributes & 0x10000)) {
    sim_bus_write(d, a, value, 0);
    return 1;
  }
  if (mb.attributes & 0x800000) return 1;  // write-protected ROM: dropped
  if (!cell(d, b, a)) return 0;
  sim_store<SIM_STORE_DEBUG_CELL>(d, nullptr, b, a, value);
  return 1;
}

// One address of any space: 1 or 2 words (long spaces), or a layout word.
int read_at(sim_device& d, int space, uint32_t a, uint32_t* out) {
  if (layout_space(space)) {
    layout_access la;
    if (!layout_begin(d, space, &la)) return 0;
    *out = layout_get(la, a);
    return la.l.step;
  }
  a &= address_mask(space);
  if (long_space(space)) {
    int y, x;
    long_parts(space, &y, &x);
    int ry = read_one(d, y, a, &out[0]);
    int rx = read_one(d, x, a, &out[1]);
    return ry & rx;
  }
  return read_one(d, space, a, out);
}

int write_at(sim_device& d, int space, uint32_t a, const uint32_t* value) {
  if (layout_space(space)) {
    layout_access la;
    if (!layout_begin(d, space, &la)) return 0;
    return layout_put(d, la, a, *value) ? la.l.step : 0;
  }
  a &= address_mask(space);
  if (long_space(space)) {
    int y, x;
    long_parts(space, &y, &x);
    int ry = write_one(d, y, a, value[0]);
    int rx = write_one(d, x, a, value[1]);
    return ry & rx;
  }
  return write_one(d, space, a, *value);
}

}  // namespace

// ---- layouts ----

int sim_layout_of(int code, sim_layout* out) {
  int f = code - SP_E0;
  if (f < 0 || f > 255) return 0;
  out->width = (code & 1) ? 4 : 8;
  out->parts = f < 128 ? plain_parts[f & 7] : wide_parts[f & 3];
  if (f & 64) {
    static constexpr uint32_t masks[4] = {0xffff, 0x3ffff, 0xfffff, 0x3fffff};
    out->mask = masks[((code + 3) / 8) & 3];
    out->step = out->parts;
  } else {
    // Where the interface's cycles of the mode put the lanes.
    out->mask = emi_address_mask(f & 63);
    out->step = (f & 63) <= 7 ? out->parts : 1;
  }
  return 1;
}

uint32_t sim_mem_part_address(int code, uint32_t a, int j) {
  int f = code - SP_E0;
  if (!(f & 64)) {
    // Part j is lane first + j of the interface's mode; with no address
    // mode bits each lane has an address of its own.
    int lane = emi_lanes_of((f & 7) + (f >= 128 ? 8 : 0)).first + j;
    return emi_lane_index(f, (f & 0x38) == 0 ? a + uint32_t(j) : a, lane);
  }
  static constexpr uint32_t keep[4] = {0xff, 0x1ff, 0x3ff, 0x7ff};
  int k = ((code + 3) / 8) & 3;
  uint32_t at = a + uint32_t(j);
  return (at & keep[k]) | ((at << (3 - k)) & ~0x7ffu);
}

// ---- address decoding ----

int sim_space_of(sim_device& d, int g, uint32_t a) {
  return dev_space_at(d.type, d.inst, d.core[CS_PIPE_OMR_APPLIED], g, a & 0xffff);
}

int sim_mem_read_word(sim_device& d, int space, uint32_t address, uint32_t* out) {
  return read_at(d, space, address, out);
}

bool sim_mem_word_place(sim_device& d, int space, uint32_t address, const uint32_t** cell_out,
                        const void** image_out, uint32_t* image_address) {
  *cell_out = nullptr;
  *image_out = nullptr;
  *image_address = 0;
  if (layout_space(space) || long_space(space)) return false;
  const uint32_t a = address & address_mask(space);
  int b;
  const int s = locate(d, space, a, &b);
  // (read_one's way to the word)
  if (b < 0 || (external_space(s) && d.no_ext_bus)) return false;
  if (mem_image* im = image(d, b)) {
    *image_out = im;
    *image_address = a;
    return true;
  }
  if (s == SP_XI && (d.type->blocks[b].attributes & 0x10000)) return false;
  *cell_out = cell(d, b, a);
  return *cell_out != nullptr;
}

void sim_break_word_stored(sim_device& d, const uint32_t* w, const void* image, uint32_t a) {
  sim_break_marks& m = d.brk;
  for (int i = 0; i < m.words; i++)
    if (w ? m.word_cell[i] == w : m.word_image[i] == image && m.word_address[i] == a) m.hit = true;
}

int sim_mem_write_word(sim_device& d, int space, uint32_t address, uint32_t value) {
  uint32_t w[2] = {value, 0};
  return write_at(d, space, address, w);
}

void sim_mem_read_page(sim_device& d, int g, uint32_t page, uint32_t out[1u << SIM_MAP_PAGE_BITS]) {
  constexpr uint32_t n = 1u << SIM_MAP_PAGE_BITS;
  uint32_t a0 = (page << SIM_MAP_PAGE_BITS) & 0xffff;
  int b;
  int s = locate(d, g, a0, &b);
  // Where locate kept the page's decoding, the block holds the whole page.
  const sim_mem_page& p = d.map[g][a0 >> SIM_MAP_PAGE_BITS];
  bool whole = unsigned(g) <= SP_Y && d.map_omr == d.core[CS_PIPE_OMR_APPLIED] &&
               (!(p.flags & SIM_PAGE_SLOW) || (p.flags & SIM_PAGE_DECODED));
  if (whole && b >= 0 && !(external_space(s) && d.no_ext_bus) &&
      !(s == SP_XI && (d.type->blocks[b].attributes & 0x10000))) {
    if (mem_image* im = image(d, b)) {
      for (uint32_t i = 0; i < n; i++) {
        uint32_t w = 0;
        out[i] = mem_image_get(im, a0 + i, &w) ? w & WORD24_MASK : 0;
      }
      return;
    }
    if (const uint32_t* c = cell(d, b, a0)) {
      for (uint32_t i = 0; i < n; i++) out[i] = c[i] & WORD24_MASK;
      return;
    }
  }
  for (uint32_t i = 0; i < n; i++) {
    uint32_t w[2] = {0, 0};
    out[i] = read_at(d, g, a0 + i, w) ? w[0] & WORD24_MASK : 0;
  }
}

// ---- the memory operations ----

namespace {

// count words from the address into out, or from in: a layout space's words
// lie a step apart.
int transfer(int space, uint32_t address, int count, uint32_t* out, const uint32_t* in) {
  if (!cur_inst || !cur_inst->engine || count < 0 || (!out && !in)) return 0;
  sim_device& d = sim_cur();
  int per = long_space(space) ? 2 : 1;
  int r = 1;
  uint32_t a = address;
  for (int i = 0; i < count; i++) {
    r = in ? write_at(d, space, a, in + i * per) : read_at(d, space, a, out + i * per);
    if (!r) return 0;
    a += uint32_t(r > 1 ? r : 1);
  }
  return r;
}

}  // namespace

int sim_mem_read(int space, uint32_t address, int count, uint32_t* words) {
  return transfer(space, address, count, words, nullptr);
}

int sim_mem_write(int space, uint32_t address, int count, const uint32_t* words) {
  return transfer(space, address, count, nullptr, words);
}

int sim_mem_fill(int space, uint32_t address, int count, const uint32_t* value) {
  if (!cur_inst || !cur_inst->engine || count < 0 || !value) return 0;
  sim_device& d = sim_cur();
  // The count is in addresses; the layouts e0-e7 advance by their part count
  // per word.
  int step = space >= SP_E0 && space <= SP_E0 + 7 ? plain_parts[space - SP_E0] : 1;
  uint32_t a = address;
  for (int done = 0; done < count; done += step, a += uint32_t(step))
    if (!write_at(d, space, a, value)) return 0;
  return step;
}

int sim_space_of_address(int space, uint32_t address) {
  if (!cur_inst || !cur_inst->engine) return space;
  return sim_space_of(sim_cur(), space, address);
}

int sim_mem_read_bytewide(int space, uint32_t address, uint32_t* word, int flag) {
  if (!flag) return sim_mem_read(space, address, 1, word);
  if (!cur_inst || !cur_inst->engine || !word) return 0;
  sim_device& d = sim_cur();
  if (layout_space(space)) {
    layout_access la;
    if (!layout_begin(d, space, &la)) return 0;
    int bits = layout_bits(la), have = 0, total = 0;
    uint32_t w = 0, a = address;
    while (have < 24) {
      w |= (layout_get(la, a) & ((1u << bits) - 1)) << have;
      have += bits;
      total += la.l.step;
      a += uint32_t(la.l.step);
    }
    *word = w & WORD24_MASK;
    return total;
  }
  uint32_t b[3][2] = {};
  for (uint32_t i = 0; i < 3; i++)
    if (!read_at(d, space, address + i, b[i])) return 0;
  *word = (b[2][0] & 0xff) << 16 | (b[1][0] & 0xff) << 8 | (b[0][0] & 0xff);
  return 3;
}

int sim_mem_write_bytewide(int space, uint32_t address, const uint32_t* word, int flag) {
  if (!flag) return sim_mem_write(space, address, 1, word);
  if (!cur_inst || !cur_inst->engine || !word) return 0;
  sim_device& d = sim_cur();
  uint32_t w = *word & WORD24_MASK;
  if (layout_space(space)) {
    layout_access la;
    if (!layout_begin(d, space, &la)) return 0;
    int bits = layout_bits(la), have = 0, total = 0;
    uint32_t a = address;
    while (have < 24) {
      if (!layout_put(d, la, a, (w >> have) & ((1u << bits) - 1))) return 0;
      have += bits;
      total += la.l.step;
      a += uint32_t(la.l.step);
    }
    return total;
  }
  for (uint32_t i = 0; i < 3; i++) {
    uint32_t v[2] = {(w >> (8 * i)) & 0xff, 0};
    if (!write_at(d, space, address + i, v)) return 0;
  }
  return 3;
}

#define SIM_MEM_OPS(hook)                                                                     \
  {sim_mem_read, sim_mem_write, sim_mem_fill, sim_space_of_address, hook,                   \
   sim_mem_read_bytewide, sim_mem_write_bytewide, {}}
const mem_ops sim_mem_ops[4] = {SIM_MEM_OPS(nullptr), SIM_MEM_OPS(dev_omr_blocks_a),
                                SIM_MEM_OPS(dev_omr_blocks_b), SIM_MEM_OPS(dev_omr_blocks_c)};

// ---- the core's bus cycles ----

bool core_in_dsp_window(const sim_device& d, int space, uint32_t a) {
  uint32_t acr = d.core[CS_DSPACR];
  if (!(acr & 1)) return false;
  if ((acr & 0x20) && !(space == SP_XE ? (acr & 0x2000) != 0 : space == SP_YE && !(acr & 0x2000)))
    return false;
  uint32_t m = (acr >> 1) & 0xf;
  return ((a >> 12) & m) == ((acr >> 9) & m);
}

uint32_t core_ext_address(const sim_device& d, uint32_t a) {
  return ((d.core[CS_DSPBAR] >> 8) & 0xff) << 16 | (a & 0xffff);
}

namespace {

// The access history of a type with more blocks than a mask holds (the
// layout spaces of the external memory interface): the blocks that an
// access of each block enters, as lists worked out once per type, so that an
// access in internal memory does not look at every layout space.
struct history_lists {
  const device_type* type = nullptr;
  std::vector<uint16_t> start;  // per block: its first entry in `list`; one more at the end
  std::vector<uint16_t> list;
};
history_lists history_long[DEV_TYPE_SLOTS + 4];

const history_lists* lists_of(const device_type* t) {
  for (history_lists& h : history_long) {
    if (h.type == t) return &h;
    if (h.type) continue;
    h.start.reserve(size_t(t->block_count) + 1);
    for (int own = 0; own < t->block_count; own++) {
      h.start.push_back(uint16_t(h.list.size()));
      uint32_t cls = t->blocks[own].class_flags;
      for (int b = 0; b < t->block_count; b++) {
        uint32_t c = t->blocks[b].class_flags;
        if ((c & cls) == cls && (c & 0xff) == (cls & 0xff)) h.list.push_back(uint16_t(b));
      }
    }
    h.start.push_back(uint16_t(h.list.size()));
    h.type = t;
    return &h;
  }
  return nullptr;
}

}  // namespace

namespace {
bool note_top(sim_device& d, int space, uint32_t address, int write, uint32_t value);
}  // namespace

void sim_note_access(sim_device& d, int space, uint32_t address, int write, uint32_t value) {
  const device_type* t = d.type;
  dbg_state* st = d.st;
  // (an I/O register's own note, at every change of it: its block by the table)
  if ((address >> SIM_MAP_PAGE_BITS) == SIM_MAP_PAGES - 1 && note_top(d, space, address, write, value)) return;
  const history_lists* h = t && t->block_count <= 0xffff ? lists_of(t) : nullptr;
  if (!h || !st || !st->block_marks) {
    dev_note_access_in(t, st, space, address, write, value);
    return;
  }
  int own = dev_block_in(t, space, address);
  if (own < 0) return;
  bool a16 = (dev_core_flags(t) & CF_ADDR16) != 0;
  uint32_t a = a16 ? address & 0xffff : address;
  for (int i = h->start[own]; i < h->start[own + 1]; i++) {
    const mem_block& mb = t->blocks[h->list[i]];
    uint32_t lo = a16 ? mb.low & 0xffff : mb.low, hi = a16 ? mb.high & 0xffff : mb.high;
    if (a < lo || a > hi) continue;
    access_ring& r = write ? st->block_marks[h->list[i]].writes : st->block_marks[h->list[i]].reads;
    access_ring_note(r, address, value);
    sim_break_watch_note(d, h->list[i], address, write);
  }
}

namespace {

// 74711: an external X or Y access inside the window goes to the host memory
// dm, one access late; a ready window (dspacr bit 8) starts the delay.
bool window_access(sim_device& d, int* space, uint32_t* a, bool write) {
  if (d.model != MODEL_74711 || (*space != SP_XE && *space != SP_YE) ||
      !core_in_dsp_window(d, *space, *a))
    return false;
  *a = core_ext_address(d, *a);
  *space = SP_DM;
  uint32_t* w = d.core;
  if (w[CS_DSPACR] & 0x100) {
    uint32_t delay = write ? w[CS_WTIME] : w[CS_RTIME];
    if (write) {
      w[CS_PIPE_WIN_DELAY1] = delay;
      if (!delay) w[CS_PIPE_WIN_DELAY0] = 1;
    } else {
      w[CS_PIPE_WIN_DELAY0] = delay;
    }
    w[CS_DSPACR] &= ~0x100u;
    core_mark_changed(d, CS_DSPACR);
    core_mark_read(d, CS_DSPBAR);
    core_mark_read(d, write ? CS_WTIME : CS_RTIME);
  }
  return true;
}

// Memory streams of an address in block b: the ranges registered in its lists.
bool mem_streams(const sim_device& d, int b, int list) {
  return b >= 0 && d.st->block_marks && d.st->block_marks[b].access_map[list];
}

// The blocks whose access history an access in block b enters: what decides
// it besides the address depends only on the blocks, so it is worked out once
// per device type with the bounds it compares with (a type with more blocks
// than fit a mask takes the long way).
struct history_targets {
  const device_type* type = nullptr;
  bool a16;
  uint64_t mask[64];
  uint32_t low[64], high[64];
};
history_targets history_cache[DEV_TYPE_SLOTS + 4];
const history_targets* history_last = nullptr;

const history_targets* targets_of(const device_type* t) {
  if (history_last && history_last->type == t) return history_last;
  if (t->block_count > 64) return nullptr;
  for (history_targets& h : history_cache) {
    if (h.type == t) return history_last = &h;
    if (h.type) continue;
    h.a16 = (dev_core_flags(t) & CF_ADDR16) != 0;
    for (int own = 0; own < t->block_count; own++) {
      uint32_t cls = t->blocks[own].class_flags;
      uint64_t m = 0;
      for (int b = 0; b < t->block_count; b++) {
        uint32_t c = t->blocks[b].class_flags;
        if ((c & cls) == cls && (c & 0xff) == (cls & 0xff)) m |= uint64_t(1) << b;
      }
      h.mask[own] = m;
      const mem_block& mb = t->blocks[own];
      h.low[own] = h.a16 ? mb.low & 0xffff : mb.low;
      h.high[own] = h.a16 ? mb.high & 0xffff : mb.high;
    }
    h.type = t;
    return history_last = &h;
  }
  return nullptr;
}

// sim_note_access for an address of block b, which holds it, by h.
// The blocks whose history address a of block b enters (bit k: block k).
inline uint64_t target_rings(const history_targets* h, int b, uint32_t a) {
  const uint32_t am = h->a16 ? a & 0xffff : a;
  uint64_t rings = 0;
  for (uint64_t m = h->mask[b]; m; m &= m - 1) {
    const int k = __builtin_ctzll(m);
    if (am >= h->low[k] && am <= h->high[k]) rings |= uint64_t(1) << k;
  }
  return rings;
}

// An entry appended to the ring of each block of rings (target_rings).
inline void note_rings(sim_device& d, uint64_t rings, uint32_t a, int write, uint32_t value) {
  sim_note_rings(d, rings, a, write, value);
}

void note_targets(sim_device& d, const history_targets* h, int b, uint32_t a, int write, uint32_t value) {
  note_rings(d, target_rings(h, b, a), a, write, value);
}

// sim_note_access for an address of a block that holds it (b < 0: unknown).
void note_access(sim_device& d, int b, int space, uint32_t a, int write, uint32_t value) {
  if (!d.st->block_marks) return;
  const history_targets* h = b >= 0 ? targets_of(d.type) : nullptr;
  if (!h) {
    sim_note_access(d, space, a, write, value);
    return;
  }
  note_targets(d, h, b, a, write, value);
}

constexpr int PINS_DATA = 4;   // pin-state group of the data bus
constexpr int PIN_LEVELS = 2;  // output levels of a half

bool external_class(uint32_t cls) {
  return (cls & (MB_PE_CLASS | MB_XE_CLASS | MB_YE_CLASS)) != 0 && !(cls & MB_LONG);
}

}  // namespace

namespace {

// core_mem_write of concrete space `space` at a, with b the block holding
// it (-1: none) and windowed whether the 74711 window took it.
void write_decoded(sim_device& d, int space, uint32_t a, int b, bool windowed, uint32_t value,
                   const uint64_t* rings = nullptr) {
  if (external_space(space)) {
    if (d.no_ext_bus) return;  // nothing holds it
    if (b >= 0 && image(d, b)) sim_store_image<SIM_STORE_CORE_EXT>(d, image(d, b), a, value);
    if (!windowed && d.pin_groups > PINS_DATA) {
      sim_pins_write(d, PINS_DATA)[PIN_LEVELS] = value;
      stream_output_port(d, value);
    }
  } else if (space == SP_XI) {
    if (b >= 0 && (d.type->blocks[b].attributes & 0x10000)) {
      sim_bus_write(d, a, value, 1);
    } else if (b >= 0 && !(d.type->blocks[b].attributes & 0x8)) {
      if (cell(d, b, a)) sim_store<SIM_STORE_CORE_XI>(d, nullptr, b, a, value);
    }
  } else if (space == SP_PI || space == SP_YI) {
    if (b >= 0 && !(d.type->blocks[b].attributes & 0x8))
      if (cell(d, b, a)) sim_store<SIM_STORE_CORE_PY>(d, nullptr, b, a, value);
  }
  if (rings) note_rings(d, *rings, a, 1, value);
  else note_access(d, b, space, a, 1, value);
  d.core[CS_PIPE_BIT_PENDING] = 0;
  if (mem_streams(d, b, 1)) stream_output_mem(d, space, a, value);
  if (prof_live) sim_services.prof_note_mem_ref(space, a, value, 1);
  if (sim_chip_mem_ref) sim_chip_mem_ref(d, space, a, 1);
}

// core_mem_read of concrete space `space` at a, b and windowed as above.
uint32_t read_decoded(sim_device& d, int space, uint32_t a, int b, bool windowed,
                      const uint64_t* rings = nullptr) {
  uint32_t v = 0;
  if (external_space(space)) {
    if (d.no_ext_bus) {
      v = 5;
    } else {
      if (d.pin_groups > PINS_DATA) v = sim_pins(d, PINS_DATA)[PIN_LEVELS];
      // (a page on disk that cannot come back for want of memory stops the run)
      if (b >= 0 && image(d, b) && !mem_image_get(image(d, b), a, &v)) sim_short_of_memory(d);
      if (!windowed && stream_read_port(d, &v) && b >= 0 && image(d, b))
        sim_store_image<SIM_STORE_PORT_READ>(d, image(d, b), a, v);
    }
    if (windowed) {
      // the window answers with the value of the access before
      uint32_t fresh = v;
      v = d.core[CS_WIN_LATCH];
      d.core[CS_WIN_LATCH] = fresh;
    }
  } else if (b >= 0 && space == SP_XI && (d.type->blocks[b].attributes & 0x10000)) {
    sim_bus_read(d, a, &v, 1);
  } else if (b >= 0) {
    if (const uint32_t* c = cell(d, b, a)) v = *c;
  }
  if (mem_streams(d, b, 0) && stream_read_mem(d, space, a, &v)) {
    uint32_t w[2] = {v, 0};
    write_at(d, space, a, w);
  }
  if (!d.no_ext_bus && !windowed && b >= 0 && external_class(d.type->blocks[b].class_flags) &&
      d.pin_groups > PINS_DATA)
    sim_pins_write(d, PINS_DATA)[PIN_LEVELS] = v;
  if (rings) note_rings(d, *rings, a, 0, v);
  else note_access(d, b, space, a, 0, v);
  if (prof_live) sim_services.prof_note_mem_ref(space, a, v, 0);
  if (sim_chip_mem_ref) sim_chip_mem_ref(d, space, a, 0);
  return v & WORD24_MASK;
}

}  // namespace

void core_mem_write(sim_device& d, int space, uint32_t address, uint32_t value) {
  uint32_t a = address & 0xffff;
  bool windowed = window_access(d, &space, &a, true);
  write_decoded(d, space, a, holding(d, space, a), windowed, value & WORD24_MASK);
}

uint32_t core_mem_read(sim_device& d, int space, uint32_t address) {
  uint32_t a = address & 0xffff;
  bool windowed = window_access(d, &space, &a, false);
  return read_decoded(d, space, a, holding(d, space, a), windowed);
}

// ---- the memory map by page ----

namespace {

// Every page to be worked out again: the map follows the applied omr. Types
// whose blocks the operating mode switches (their hooks) decode by more than
// omr and always take the full path.
void map_reset(sim_device& d) {
  uint32_t omr = d.core[CS_PIPE_OMR_APPLIED];
  d.map_omr = omr;
  d.map_usable = !(d.type->ops && d.type->ops->omr_hook) && d.type->block_count <= 64 &&
                 d.model != MODEL_81099 && d.model != MODEL_81111 && d.model != MODEL_81122;
  uint8_t flags = d.map_usable ? SIM_PAGE_UNMADE : SIM_PAGE_SLOW;
  for (auto& space : d.map)
    for (sim_mem_page& p : space) p.flags = flags;
  memset(d.top_decode, 0, sizeof d.top_decode);
}

// Works out page `page` of generic space g: fast only when every address
// decodes to the same internal block with its own storage, and every block
// whose history an access enters holds the whole page.
void map_make(sim_device& d, int g, int page) {
  sim_mem_page& p = d.map[g][page];
  p.flags = SIM_PAGE_SLOW;
  p.rings = 0;
  p.prof_class = p.prof_region = 0;
  uint32_t a0 = uint32_t(page) << SIM_MAP_PAGE_BITS, a1 = a0 + (1u << SIM_MAP_PAGE_BITS) - 1;
  int s = sim_space_of(d, g, a0);
  if (s != SP_PI && s != SP_XI && s != SP_YI) return;
  for (uint32_t a = a0 + 1; a <= a1; a++)
    if (sim_space_of(d, g, a) != s) return;
  int b = holding(d, s, a0);
  if (b < 0 || holding(d, s, a1) != b) return;
  const mem_block& mb = d.type->blocks[b];
  if (mb.low > a0 || mb.high < a1 || (mb.attributes & MB_PAGED) || external_class(mb.class_flags))
    return;
  if (s == SP_XI && (mb.attributes & 0x10000)) return;  // I/O registers
  const history_targets* h = targets_of(d.type);
  if (!h) return;
  for (uint64_t m = h->mask[b]; m; m &= m - 1) {
    int k = __builtin_ctzll(m);
    uint32_t lo = h->low[k], hi = h->high[k];
    uint32_t c0 = h->a16 ? a0 & 0xffff : a0, c1 = h->a16 ? a1 & 0xffff : a1;
    if (c1 < lo || c0 > hi) continue;
    if (c0 < lo || c1 > hi || p.rings == SIM_MAP_RINGS) return;
    p.ring[p.rings++] = uint8_t(k);
  }
  p.low = mb.low;
  p.block = int16_t(b);
  p.space = uint8_t(s);
  p.flags = (mb.attributes & 0x8) ? SIM_PAGE_DROP : 0;
  // What the lean accesses need, looked up once: they go on until the map is
  // dropped, which whatever changes any of this does.
  const uint32_t* c = d.inst->blocks[b].contents;
  block_display* marks = d.st->block_marks;
  if (!(sim_fast & SIM_FAST_MEM_PAGE) || !c) return;
  p.words = c + (a0 - mb.low);
  if (!marks && p.rings) return;
  for (int i = 0; i < p.rings; i++) p.ring_reads[i] = &marks[p.ring[i]].reads;
  // An address a breakpoint watches takes the mapped way, which tells it.
  bool watch[2] = {false, false};
  for (int i = 0; i < p.rings; i++) {
    const int k = p.ring[i];
    if (!((d.brk.watched >> k) & 1)) continue;
    for (int j = 0; j < d.brk.watches; j++) {
      const sim_break_watch& w = d.brk.watch[j];
      if (w.blk == k && w.lo <= a1 && w.hi >= a0) watch[w.write] = true;
    }
  }
  if (watch[0] || watch[1]) p.flags |= SIM_PAGE_WATCH;
  // A word a C condition reads is stored through the gate, which tells it.
  for (int i = 0; i < d.brk.words; i++)
    if (d.brk.word_cell[i] >= p.words && d.brk.word_cell[i] < p.words + (1u << SIM_MAP_PAGE_BITS)) watch[1] = true;
  if ((!marks || !marks[b].access_map[0]) && !watch[0]) p.flags |= SIM_PAGE_LEAN_READ;
  // (a page made anew has not been kept in a stretch)
  if ((!marks || !marks[b].access_map[1]) && !(p.flags & SIM_PAGE_DROP) && !watch[1])
    p.flags |= SIM_PAGE_LEAN_WRITE | sim_keep_marks();
  if (prof_live || sim_chip_mem_ref) p.flags |= SIM_PAGE_HOOKS;
  if (prof_live && !sim_chip_mem_ref) {
    int32_t c, r;
    sim_services.prof_mem_region(s, &c, &r);
    p.prof_class = uint8_t(c);
    p.prof_region = uint8_t(r);
  }
}

// A lean write enters the writes ring as the one after the reads ring.
static_assert(offsetof(block_display, writes) == offsetof(block_display, reads) + sizeof(access_ring));

}  // namespace

const sim_mem_page* sim_map_page_make(sim_device& d, int g, uint32_t a) {
  if (d.map_omr != d.core[CS_PIPE_OMR_APPLIED]) map_reset(d);
  int page = int(a >> SIM_MAP_PAGE_BITS);
  sim_mem_page* p = &d.map[g][page];
  if (p->flags & SIM_PAGE_UNMADE) map_make(d, g, page);
  return p->flags & SIM_PAGE_SLOW ? nullptr : p;
}

namespace {

constexpr uint32_t TOP_PAGE = SIM_MAP_PAGES - 1;

// The concrete space and block of generic address a of the top page, as
// sim_space_of and holding work them out, kept in the device's table for
// the map's omr (which the caller found current and usable).
[[gnu::noinline]] uint32_t top_make(sim_device& d, int g, uint32_t a) {
  uint32_t& w = d.top_decode[g][a & ((1u << SIM_MAP_PAGE_BITS) - 1)];
  const int s = sim_space_of(d, g, a);
  const int b = unsigned(s) <= 0xff ? holding(d, s, a) : -1;
  // (a space code or block past the word's fields is never kept)
  if (unsigned(s) > 0xff || b >= 0xffff) return 0;
  w = SIM_TOP_MADE | uint32_t(s) << SIM_TOP_SPACE_SHIFT | uint32_t(b + 1);
  // The blocks whose history the address enters.
  if (const history_targets* h = b >= 0 ? targets_of(d.type) : nullptr) {
    d.top_rings[g][a & ((1u << SIM_MAP_PAGE_BITS) - 1)] = target_rings(h, b, a);
    w |= SIM_TOP_RINGS;
    // An I/O register of the internal X space, on no external bus.
    const mem_block& mb = d.type->blocks[b];
    if (s == SP_XI && (mb.attributes & 0x10000) && !external_class(mb.class_flags)) w |= SIM_TOP_IO;
  }
  return w;
}
[[gnu::always_inline]] inline uint32_t top_decode(sim_device& d, int g, uint32_t a) {
  const uint32_t w = d.top_decode[g][a & ((1u << SIM_MAP_PAGE_BITS) - 1)];
  return __builtin_expect(w & SIM_TOP_MADE, 1) ? w : top_make(d, g, a);
}
// The rings of a made word of top_decode, or null.
inline const uint64_t* top_rings(const sim_device& d, int g, uint32_t a, uint32_t w) {
  return (w & SIM_TOP_RINGS) ? &d.top_rings[g][a & ((1u << SIM_MAP_PAGE_BITS) - 1)] : nullptr;
}
inline int top_space(uint32_t w) { return int((w >> SIM_TOP_SPACE_SHIFT) & 0xff); }
inline int top_block(uint32_t w) { return int(w & 0xffff) - 1; }

// An access of the top page's internal spaces (the I/O registers among
// them) by the table: the full path's without its search of the blocks.
// false where the map is not usable or the address is external (the caller
// tells the external bus).
[[gnu::noinline]] bool top_read(sim_device& d, int g, uint32_t a, uint32_t* value) {
  if (!d.map_usable || !(sim_fast & SIM_FAST_IO_DECODE)) return false;
  const uint32_t w = top_decode(d, g, a);
  if (!w || external_space(top_space(w))) return false;
  // An I/O register with nothing but its history watching: the bus cycle
  // and the history's entries.
  if ((w & SIM_TOP_IO) && !prof_live && !sim_chip_mem_ref && !mem_streams(d, top_block(w), 0)) {
    uint32_t v;
    sim_bus_read(d, a, &v, 1);
    note_rings(d, d.top_rings[g][a & ((1u << SIM_MAP_PAGE_BITS) - 1)], a, 0, v);
    *value = v & WORD24_MASK;
    return true;
  }
  *value = read_decoded(d, top_space(w), a, top_block(w), false, top_rings(d, g, a, w)) & WORD24_MASK;
  return true;
}
[[gnu::noinline]] bool top_write(sim_device& d, int g, uint32_t a, uint32_t value) {
  if (!d.map_usable || !(sim_fast & SIM_FAST_IO_DECODE)) return false;
  const uint32_t w = top_decode(d, g, a);
  if (!w || external_space(top_space(w))) return false;
  if ((w & SIM_TOP_IO) && !prof_live && !sim_chip_mem_ref && !mem_streams(d, top_block(w), 1)) {
    value &= WORD24_MASK;
    sim_bus_write(d, a, value, 1);
    note_rings(d, d.top_rings[g][a & ((1u << SIM_MAP_PAGE_BITS) - 1)], a, 1, value);
    d.core[CS_PIPE_BIT_PENDING] = 0;
    return true;
  }
  write_decoded(d, top_space(w), a, top_block(w), false, value & WORD24_MASK, top_rings(d, g, a, w));
  return true;
}

// sim_note_access of an internal address of the top page by the table,
// where the map is current: false leaves it to the search.
bool note_top(sim_device& d, int space, uint32_t address, int write, uint32_t value) {
  if (!(sim_fast & SIM_FAST_IO_DECODE) || !d.st || !d.st->block_marks || !d.map_usable ||
      d.map_omr != d.core[CS_PIPE_OMR_APPLIED])
    return false;
  const int g = space == SP_XI ? SP_X : space == SP_YI ? SP_Y : space == SP_PI ? SP_P : -1;
  if (g < 0) return false;
  const uint32_t w = top_decode(d, g, address);
  if (!w || top_space(w) != space || top_block(w) < 0) return false;
  if (const uint64_t* rings = top_rings(d, g, address, w)) {
    note_rings(d, *rings, address, write, value);
    return true;
  }
  const history_targets* h = targets_of(d.type);
  if (!h) return false;
  note_targets(d, h, top_block(w), address, write, value);
  return true;
}

// The top page under the applied map, where it takes the full path: its
// accesses go by its table at once.
inline bool top_page_now(const sim_device& d, int g, uint32_t a) {
  return (a >> SIM_MAP_PAGE_BITS) == TOP_PAGE && (sim_fast & SIM_FAST_IO_DECODE) &&
         d.map_omr == d.core[CS_PIPE_OMR_APPLIED] && (d.map[g][TOP_PAGE].flags & SIM_PAGE_SLOW);
}

// The mapped access of a page by the map (the top page's when the map is
// not current or the page not made).
[[gnu::noinline]] bool read_by_page(sim_device& d, int g, uint32_t a, uint32_t* value) {
  const sim_mem_page* p = sim_map_page(d, g, a);
  if (!p) return (a >> SIM_MAP_PAGE_BITS) == TOP_PAGE && top_read(d, g, a, value);
  const uint32_t* c = d.inst->blocks[p->block].contents;
  block_display* marks = d.st->block_marks;
  // Memory streams of the block take the full path.
  if (!c || (marks && marks[p->block].access_map[0])) return false;
  uint32_t v = c[a - p->low];
  if (marks)
    for (int i = 0; i < p->rings; i++) access_ring_note(marks[p->ring[i]].reads, a, v);
  if (__builtin_expect(p->flags & SIM_PAGE_WATCH, 0))
    for (int i = 0; i < p->rings; i++) sim_break_watch_note(d, p->ring[i], a, 0);
  if (__builtin_expect(prof_live || sim_chip_mem_ref, 0)) sim_map_note_hooks(d, p->space, a, v, 0);
  *value = v & WORD24_MASK;
  return true;
}

[[gnu::noinline]] bool write_by_page(sim_device& d, int g, uint32_t a, uint32_t value) {
  const sim_mem_page* p = sim_map_page(d, g, a);
  if (!p) return (a >> SIM_MAP_PAGE_BITS) == TOP_PAGE && top_write(d, g, a, value);
  const uint32_t* c = d.inst->blocks[p->block].contents;
  block_display* marks = d.st->block_marks;
  if (!c || (marks && marks[p->block].access_map[1])) return false;
  value &= WORD24_MASK;
  // (a page still to be kept is lean: its words stand)
  if (!(p->flags & SIM_PAGE_DROP))
    sim_store<SIM_STORE_MAPPED>(d, (p->flags & SIM_PAGE_KEEP) ? p : nullptr, p->block, a, value);
  if (marks)
    for (int i = 0; i < p->rings; i++) access_ring_note(marks[p->ring[i]].writes, a, value);
  if (__builtin_expect(p->flags & SIM_PAGE_WATCH, 0))
    for (int i = 0; i < p->rings; i++) sim_break_watch_note(d, p->ring[i], a, 1);
  d.core[CS_PIPE_BIT_PENDING] = 0;
  if (__builtin_expect(prof_live || sim_chip_mem_ref, 0)) sim_map_note_hooks(d, p->space, a, value, 1);
  return true;
}

}  // namespace

// (each a tail call: the top page's I/O registers reach their short way
// without the page's frame)
[[gnu::noinline]] bool core_mem_read_mapped_full(sim_device& d, int g, uint32_t a, uint32_t* value) {
  if (top_page_now(d, g, a)) return top_read(d, g, a, value);
  return read_by_page(d, g, a, value);
}

[[gnu::noinline]] bool core_mem_write_mapped_full(sim_device& d, int g, uint32_t a, uint32_t value) {
  if (top_page_now(d, g, a)) return top_write(d, g, a, value);
  return write_by_page(d, g, a, value);
}


void sim_map_drop_all() {
  for (int n = 0; n < DEV_LIMIT; n++)
    if (device_inst_table[n] && device_inst_table[n]->engine) device_inst_table[n]->engine->map_omr = ~0u;
}

namespace {
const bool map_drop_hooked = (dev_mem_changed = sim_map_drop_all, true);
}  // namespace

void sim_map_note_hooks(sim_device& d, int space, uint32_t a, uint32_t value, int write) {
  if (prof_live) sim_services.prof_note_mem_ref(space, a, value, write);
  if (sim_chip_mem_ref) sim_chip_mem_ref(d, space, a, write);
}

void sim_page_note_hooks(sim_device& d, const sim_mem_page* p, uint32_t a, uint32_t value, int write) {
  const uint32_t fast = sim_fast;
  if (fast & SIM_FAST_PROF_PAGE) core_page_note(d, p, a, value, write, fast);
  else sim_map_note_hooks(d, p->space, a, value, write);
}

}  // namespace DSP_NS
