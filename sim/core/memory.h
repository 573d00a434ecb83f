// Simulated memory: the memory operations every simulated model points its
// mem_ops at (the debugger's window on memory: no side effect, no stream, no
// history, no clock), where each space code keeps its words, and the core's
// own accesses, which reach the same storage with the side effects of a real
// bus cycle.
#pragma once
#include <cstdint>

#include "base/dsp_value.h"
#include "base/mem_page.h"
#include "model/devtype.h"
#include "sim/engine/engine.h"

namespace DSP_NS {

// The four rows: the common one and those with the operating-mode hooks of
// 81099, 81111 and 81122.
extern const mem_ops sim_mem_ops[4];

// Slots of the rows, on the current device. Read and write give 1 (or the
// address step of a layout space) on success, 0 when an address lies outside
// every block of its space; words of a long space come two to an address,
// Y first; a layout space's words lie a step apart.
int sim_mem_read(int space, uint32_t address, int count, uint32_t* words);
int sim_mem_write(int space, uint32_t address, int count, const uint32_t* words);
int sim_mem_fill(int space, uint32_t address, int count, const uint32_t* value);
int sim_space_of_address(int space, uint32_t address);
int sim_mem_read_bytewide(int space, uint32_t address, uint32_t* word, int flag);
int sim_mem_write_bytewide(int space, uint32_t address, const uint32_t* word, int flag);

// The same on a given device.
int sim_space_of(sim_device& d, int space, uint32_t address);
int sim_mem_read_word(sim_device& d, int space, uint32_t address, uint32_t* out);
// Where sim_mem_read_word keeps the word that it reads as stored, under the
// map as it stands: a block's cell (*cell), or an address of a paged image
// (*image, *image_address), each of which only the store gate writes;
// false for any other (an I/O register, a floating external bus).
bool sim_mem_word_place(sim_device& d, int space, uint32_t address, const uint32_t** cell,
                        const void** image, uint32_t* image_address);
int sim_mem_write_word(sim_device& d, int space, uint32_t address, uint32_t value);
// The words of one page of the map of a generic space (SP_P, SP_X, SP_Y) as
// sim_mem_read_word reads them one by one, 0 where it reads none: in one
// pass where the page lies in one block.
void sim_mem_read_page(sim_device& d, int g, uint32_t page, uint32_t out[1u << SIM_MAP_PAGE_BITS]);

// The interface layout spaces (codes 29 to 284) of the external memory
// interface: a DSP word is kept as several parts in space em.
struct sim_layout {
  int width;       // bits of a part: 4 or 8
  int parts;
  uint32_t mask;   // address mask
  int step;        // addresses of one DSP word
};
// 1 with the layout of the code; 0 for a code beyond the layouts.
int sim_layout_of(int code, sim_layout* out);
// em address of part j of the word at address a of the layout code.
uint32_t sim_mem_part_address(int code, uint32_t a, int j);

// The core's bus cycles, with their side effects: I/O registers with the
// side-effect flag, the data-bus pins and port streams of external spaces,
// the host-memory window of 74711, memory streams, the access history.
// The pipeline takes care of its own latches around them.
uint32_t core_mem_read(sim_device& d, int space, uint32_t address);
void core_mem_write(sim_device& d, int space, uint32_t address, uint32_t value);

// The same for a generic space (SP_P, SP_X, SP_Y) at a 16-bit address, on
// a page of the memory map that lies in one plain internal block: the word
// read or written in place with the access history, the memory streams, the
// profiler and the chip's hook as above. False (nothing done) when the
// address needs the full path: address decoding, then the calls above.
inline bool core_mem_read_mapped(sim_device& d, int g, uint32_t a, uint32_t* value);
inline bool core_mem_write_mapped(sim_device& d, int g, uint32_t a, uint32_t value);

// The page of the map, worked out first when the map changed or the page was
// not reached before; null when the page takes the full path.
const sim_mem_page* sim_map_page_make(sim_device& d, int g, uint32_t a);
inline const sim_mem_page* sim_map_page(sim_device& d, int g, uint32_t a) {
  const sim_mem_page* p = &d.map[g][a >> SIM_MAP_PAGE_BITS];
  if (__builtin_expect(d.map_omr == d.core[CS_PIPE_OMR_APPLIED] &&
                           !(p->flags & (SIM_PAGE_UNMADE | SIM_PAGE_SLOW)), 1))
    return p;
  return sim_map_page_make(d, g, a);
}

// The profiler's and the chip's view of a mapped access (either is on).
void sim_map_note_hooks(sim_device& d, int space, uint32_t a, uint32_t value, int write);
// The same for an access of a lean page: into the profiler's current list
// in place where it alone watches and keeps its references by count.
void sim_page_note_hooks(sim_device& d, const sim_mem_page* p, uint32_t a, uint32_t value, int write);

// What the profiler's note does while it keeps its references by count, for
// the current device, with the page's class and region (never 0: made only
// for the internal spaces); fast is sim_fast, with SIM_FAST_PROF_PAGE.
[[gnu::always_inline]] inline void core_page_note(sim_device& d, const sim_mem_page* p, uint32_t a, uint32_t value,
                                                  int write, uint32_t fast) {
  sim_prof_refs* r = d.prof_refs;
  if (__builtin_expect(!r || !r->refs_exact || !p->prof_class || !(fast & SIM_FAST_PROF_LEAN) ||
                           d.st != cur_state,
                       0)) {
    sim_map_note_hooks(d, p->space, a, value, write);
    return;
  }
  const uint32_t used = r->cur_used;
  if (used == SIM_PROF_REFS) return;
  r->lists[r->cur_list][used] = isa_mem_ref{p->prof_class, p->prof_region, a, value, uint32_t(write)};
  if (r->cur_bound == used) r->cur_bound = uint8_t(used + 1);
  r->cur_used = uint8_t(used + 1);
}

// An access of a lean page noted in its rings: the reads ring of each
// block it enters, or the writes ring after it (WRITES). Two, the count of
// the internal memories' pages on the models, are noted without the loop's
// tests between them.
template <bool WRITES>
[[gnu::always_inline]] inline void page_rings_note(const sim_mem_page* p, uint32_t a, uint32_t v) {
  const int n = p->rings;
  if (n == 2) {
    access_ring_note(p->ring_reads[0][WRITES], a, v);
    access_ring_note(p->ring_reads[1][WRITES], a, v);
    return;
  }
  for (int i = 0; i < n; i++) access_ring_note(p->ring_reads[i][WRITES], a, v);
}

// A word of a lean page (under the applied map) read in place, with its
// access rings noted: the word as stored.
[[gnu::always_inline]] inline uint32_t page_read_in_place(const sim_mem_page* p, uint32_t a) {
  const uint32_t v = static_cast<const uint32_t*>(p->words)[a & ((1u << SIM_MAP_PAGE_BITS) - 1)];
  page_rings_note<false>(p, a, v);
  return v;
}

// A word written in place on a page that takes writes in place, with its
// access rings noted and a bit operation's pending write given up: the
// word as stored. SITE: the caller (sim_store_site); a lean one found the
// page's keep mark clear, the hooked one has the gate look at it.
template <uint32_t SITE>
[[gnu::always_inline]] inline uint32_t page_write_in_place(sim_device& d, const sim_mem_page* p, uint32_t a,
                                                           uint32_t value) {
  value &= WORD24_MASK;
  sim_store<SITE>(d, p, p->block, a, value);
  page_rings_note<true>(p, a, value);
  d.core[CS_PIPE_BIT_PENDING] = 0;
  return value;
}

// A lean access of a lean page (under the applied map) that the hooks
// watch, as core_mem_read_lean and core_mem_write_lean do it with the hooks'
// note (SIM_FAST_PROF_PAGE); false (nothing done) otherwise.
[[gnu::always_inline]] inline bool core_mem_read_hooked(sim_device& d, const sim_mem_page* p, uint32_t a,
                                                        uint32_t* value) {
  const uint32_t fast = sim_fast;
  if (!(fast & SIM_FAST_PROF_PAGE)) return false;
  const uint32_t v = page_read_in_place(p, a);
  core_page_note(d, p, a, v, 0, fast);
  *value = v & WORD24_MASK;
  return true;
}

[[gnu::always_inline]] inline bool core_mem_write_hooked(sim_device& d, const sim_mem_page* p, uint32_t a,
                                                         uint32_t value) {
  const uint32_t fast = sim_fast;
  if (!(fast & SIM_FAST_PROF_PAGE)) return false;
  value = page_write_in_place<SIM_STORE_HOOKED>(d, p, a, value);
  core_page_note(d, p, a, value, 1, fast);
  return true;
}

// The access where the page is not lean: the block's storage, its streams
// and the hooks looked up at the access (out of line, so that the lean path
// keeps its registers).
bool core_mem_read_mapped_full(sim_device& d, int g, uint32_t a, uint32_t* value);
bool core_mem_write_mapped_full(sim_device& d, int g, uint32_t a, uint32_t value);

// A word of a lean page, read in place with its access rings noted (g a
// memory, a within it); false: the mapped or full path decides. A page the
// hooks watch is read out of line.
[[gnu::always_inline]] inline bool core_mem_read_lean(sim_device& d, int g, uint32_t a, uint32_t* value) {
  const sim_mem_page* p = &d.map[g][a >> SIM_MAP_PAGE_BITS];
  if (__builtin_expect(d.map_omr != d.core[CS_PIPE_OMR_APPLIED] ||
                           (p->flags & (SIM_PAGE_LEAN_READ | SIM_PAGE_HOOKS)) != SIM_PAGE_LEAN_READ,
                       0))
    return d.map_omr == d.core[CS_PIPE_OMR_APPLIED] &&
           (p->flags & (SIM_PAGE_LEAN_READ | SIM_PAGE_HOOKS)) == (SIM_PAGE_LEAN_READ | SIM_PAGE_HOOKS) &&
           core_mem_read_hooked(d, p, a, value);
  *value = page_read_in_place(p, a) & WORD24_MASK;
  return true;
}

// Whether core_mem_read_lean would read the word at a in place, with
// nothing else to do than its rings.
[[gnu::always_inline]] inline bool core_mem_lean_readable(const sim_device& d, int g, uint32_t a) {
  return d.map_omr == d.core[CS_PIPE_OMR_APPLIED] &&
         (d.map[g][a >> SIM_MAP_PAGE_BITS].flags & (SIM_PAGE_LEAN_READ | SIM_PAGE_HOOKS)) == SIM_PAGE_LEAN_READ;
}

// The same for a write (the page takes writes in place); a page still to
// be kept goes the mapped way.
[[gnu::always_inline]] inline bool core_mem_write_lean(sim_device& d, int g, uint32_t a, uint32_t value) {
  const sim_mem_page* p = &d.map[g][a >> SIM_MAP_PAGE_BITS];
  if (__builtin_expect(d.map_omr != d.core[CS_PIPE_OMR_APPLIED] ||
                           (p->flags & (SIM_PAGE_LEAN_WRITE | SIM_PAGE_HOOKS | SIM_PAGE_KEEP_LEAN)) !=
                               SIM_PAGE_LEAN_WRITE,
                       0))
    return d.map_omr == d.core[CS_PIPE_OMR_APPLIED] &&
           (p->flags & (SIM_PAGE_LEAN_WRITE | SIM_PAGE_HOOKS)) == (SIM_PAGE_LEAN_WRITE | SIM_PAGE_HOOKS) &&
           core_mem_write_hooked(d, p, a, value);
  page_write_in_place<SIM_STORE_LEAN>(d, p, a, value);
  return true;
}

inline bool core_mem_read_mapped(sim_device& d, int g, uint32_t a, uint32_t* value) {
  if (unsigned(g) > SP_Y || a > 0xffff) return false;
  const sim_mem_page* p = &d.map[g][a >> SIM_MAP_PAGE_BITS];
  if (__builtin_expect(d.map_omr == d.core[CS_PIPE_OMR_APPLIED] && (p->flags & SIM_PAGE_LEAN_READ), 1)) {
    const uint32_t v = page_read_in_place(p, a);
    if (__builtin_expect(p->flags & SIM_PAGE_HOOKS, 0)) sim_page_note_hooks(d, p, a, v, 0);
    *value = v & WORD24_MASK;
    return true;
  }
  return core_mem_read_mapped_full(d, g, a, value);
}

inline bool core_mem_write_mapped(sim_device& d, int g, uint32_t a, uint32_t value) {
  if (unsigned(g) > SP_Y || a > 0xffff) return false;
  const sim_mem_page* p = &d.map[g][a >> SIM_MAP_PAGE_BITS];
  if (__builtin_expect(d.map_omr == d.core[CS_PIPE_OMR_APPLIED] &&
                           (p->flags & (SIM_PAGE_LEAN_WRITE | SIM_PAGE_KEEP_MAPPED)) == SIM_PAGE_LEAN_WRITE,
                       1)) {
    value = page_write_in_place<SIM_STORE_LEAN_MAPPED>(d, p, a, value);
    if (__builtin_expect(p->flags & SIM_PAGE_HOOKS, 0)) sim_page_note_hooks(d, p, a, value, 1);
    return true;
  }
  return core_mem_write_mapped_full(d, g, a, value);
}

// Every device's map to be worked out again: what a lean page holds (the
// storage, the streams, whether the hooks watch) changed.
void sim_map_drop_all();

// 74711: whether an external X or Y address falls into the host-memory
// window, and the 24-bit window address it reaches.
bool core_in_dsp_window(const sim_device& d, int space, uint32_t address);
uint32_t core_ext_address(const sim_device& d, uint32_t address);


}  // namespace DSP_NS
