// Per-instruction collection: the clock calls prof_boundary at every
// instruction boundary of a profiling device and the core's memory path
// notes every data access; here they become the counts of the instruction
// records and the statistics of the profiler area.
#include <cstring>

#include "model/device.h"
#include "sim/device/core_state.h"
#include "sim/core/memory.h"
#include "sim/engine/engine.h"
#include "sim/prof/prof.h"

namespace DSP_NS {

namespace {

int read_word(void* user, int space, uint32_t address, uint32_t* word) {
  return sim_mem_read_word(*static_cast<sim_device*>(user), space, address, word) ? 1 : 0;
}

// How the boundary decodes the device's words: with the sr/omr sample of
// the clock that began the instruction when there is one.
isa_env boundary_env(sim_device& d, const prof_state& s) {
  isa_env env{};
  env.read = read_word;
  env.user = &d;
  env.model_bits = d.model;
  env.sr = s.sample_valid ? s.sr_sample : d.core[CS_SR];
  env.omr = s.sample_valid ? s.omr_sample : d.core[CS_OMR];
  return env;
}

// Counters of a class, bounded to the 200 slots.
inline int cls_of(const isa_decoded* d) {
  int32_t c = isa_count_class(d);
  return c >= 0 && c < PROF_CLASSES ? c : 0;
}

}  // namespace

void prof_decode(int space, uint32_t address, uint32_t next_pc, isa_decoded* d) {
  if (!cur_inst || !cur_inst->engine) {
    d->mnemonic = ISA_MN_NONE;
    return;
  }
  sim_device& dev = *cur_inst->engine;
  isa_env env{};
  env.read = read_word;
  env.user = &dev;
  env.space = space;
  env.model_bits = dev.model;
  bool sampled = prof_st && prof_st->sample_valid;
  env.sr = sampled ? prof_st->sr_sample : dev.core[CS_SR];
  env.omr = sampled ? prof_st->omr_sample : dev.core[CS_OMR];
  isa_decode_at(&env, address, next_pc, d);
}

void prof_mem_region(int space, int32_t* mem_class, int32_t* region) {
  int32_t c = 0, r = 1;
  switch (space) {
    case SP_P: case SP_PE: c = 3; break;
    case SP_PI: c = 3; r = 0; break;
    case SP_PR: c = 3; r = 2; break;
    case SP_X: case SP_XE: c = 1; break;
    case SP_XI: case 290: c = 1; r = 0; break;
    case SP_XR: c = 1; r = 2; break;
    case SP_Y: case SP_YE: c = 2; break;
    case SP_YI: case 291: c = 2; r = 0; break;
    case SP_YR: c = 2; r = 2; break;
    case SP_L: case SP_LE: c = 4; break;
    case SP_LI: c = 4; r = 0; break;
    default: break;
  }
  *mem_class = c;
  *region = r;
}

namespace {

// prof_mem_region of every space code below the table's end, as class and
// region in one byte each: the memory path notes every access.
constexpr int REGION_CODES = 320;
struct region_table {
  uint8_t c[REGION_CODES], r[REGION_CODES];
  region_table() {
    for (int k = 0; k < REGION_CODES; k++) {
      int32_t mc, mr;
      prof_mem_region(k, &mc, &mr);
      c[k] = uint8_t(mc);
      r[k] = uint8_t(mr);
    }
  }
};
const region_table regions;

}  // namespace

namespace {

// A reference into the first free slot of the current list, which is looked
// at whole from here on (kept out of the way of the noting by count).
[[gnu::noinline]] void note_in_full(prof_state& s, int space, uint32_t address, uint32_t value, int kind) {
  int32_t c, r;
  prof_mem_region(space, &c, &r);
  prof_refs_settle(s);
  s.refs_exact = 0;
  for (isa_mem_ref& e : s.lists[s.cur_list]) {
    if (e.mem_class) continue;
    e = isa_mem_ref{uint32_t(c), uint32_t(r), address, value, uint32_t(kind)};
    return;
  }
}

}  // namespace

void prof_note_mem_ref(int space, uint32_t address, uint32_t value, int kind) {
  if (!cur_state) return;
  auto a = static_cast<prof_area*>(cur_state->profiler_area);
  if (!a || !a->st.active) return;
  prof_state& s = a->st;
  if (s.refs_exact && (sim_fast & SIM_FAST_PROF_LEAN) && unsigned(space) < unsigned(REGION_CODES)) {
    const uint32_t c = regions.c[space], r = regions.r[space];
    // The first free slot is the one after the entries; one with no class
    // stays free, for the next to take.
    const uint32_t used = s.cur_used;
    if (used == PROF_REFS) return;
    isa_mem_ref& e = s.lists[s.cur_list][used];
    e.mem_class = c;
    e.region = r;
    e.address = address;
    e.value = value;
    e.direction = uint32_t(kind);
    if (s.cur_bound == used) s.cur_bound = uint8_t(used + 1);
    s.cur_used = uint8_t(used + (c != 0));
    return;
  }
  note_in_full(s, space, address, value, kind);
}

void prof_refs_settle(prof_state& s) {
  if (!s.refs_exact) return;
  const int cur = s.cur_list, held = cur ^ 1;
  if (s.dirty[cur] > s.cur_bound)
    memset(&s.lists[cur][s.cur_bound], 0, sizeof(isa_mem_ref) * size_t(s.dirty[cur] - s.cur_bound));
  if (s.dirty[held] > s.held_bound)
    memset(&s.lists[held][s.held_bound], 0, sizeof(isa_mem_ref) * size_t(s.dirty[held] - s.held_bound));
  s.dirty[cur] = s.cur_bound;
  s.dirty[held] = s.held_bound;
}

void prof_sample(sim_device& d) {
  auto a = static_cast<prof_area*>(d.st->profiler_area);
  if (!a || !a->st.active || !a->st.sample_request) return;
  a->st.sr_sample = d.core[CS_SR];
  a->st.omr_sample = d.core[CS_OMR];
  a->st.sample_request = 0;
  a->st.sample_valid = 1;
}

void prof_stall(sim_device& d) {
  auto a = static_cast<prof_area*>(d.st->profiler_area);
  if (a && a->st.active) a->st.stalls++;
}

// Instruction fetches are not data references: program-memory reads go
// unless the instruction moves data to or from program memory. A jump's
// target lies in program memory too, but nothing is read there.
namespace {

bool keeps_code_reads(const isa_decoded* d) {
  bool p_data = d->mnemonic == ISA_MN_MOVEM || d->mnemonic == ISA_MN_MOVEP || d->mnemonic == ISA_MN_MOVE;
  if (p_data)
    for (const isa_operand& o : d->ops)
      if (o.space == ISA_SP_P) return true;
  for (const isa_move_node* m = d->moves; m; m = m->next)
    for (int i = 0; i < 2; i++)
      if (m->ops && m->ops[i].space == ISA_SP_P) return true;
  return false;
}

}  // namespace

void prof_drop_code_reads(const isa_decoded* d) {
  if (keeps_code_reads(d)) return;
  prof_refs_settle(*prof_st);
  for (isa_mem_ref* list : {prof_st->current(), prof_st->held()})
    for (int i = 0; i < PROF_REFS; i++)
      if (list[i].mem_class == 3 && list[i].direction == 0) list[i] = isa_mem_ref{};
}

void prof_count_static(prof_instr* r) {
  uint32_t* k = prof_cur->counters;
  int c = cls_of(&r->dec);
  uint32_t op = r->dec.opcode;
  uint32_t m = op & 0xfc000;
  if ((op & 0xf00000) || m == 0x80000 || m == 0x88000 || m == 0x90000 || m == 0x98000) {
    // The executions kept pending counted their moves by the flag as it was.
    if (!k[PC_ALLOWS_MOVES + c]) prof_flush_counts(*prof_cur);
    k[PC_ALLOWS_MOVES + c] = 1;
  }
  k[PC_STATIC_MOVES0 + PROF_CLASSES * int(r->moves) + c]++;
  k[PC_STATIC_OCC + c]++;
  k[PC_STATIC_INSTRS]++;
  k[PC_STATIC_WORDS] += (r->dec.flags & PI_TWO_WORDS) ? 2 : 1;
}

namespace {

// A write of the counted instruction beyond its counts: the first one to a
// location the object file did not define, code copied into place.
[[gnu::noinline]] void count_write(const isa_mem_ref& e, prof_memref* m, uint32_t* k) {
  if (m->flags & PM_NEW) {
    if (e.mem_class >= 1 && e.mem_class <= 3) k[PC_UNDEF_WRITE + int(e.mem_class)]++;
    m->flags &= ~PM_NEW;
  }
  if (e.mem_class == 3) {
    // Code copied into place: the overlay record whose load location
    // was read last is the one that runs here next.
    prof_instr key{};
    key.dec.address = e.address;
    bool done = false;
    for (int n = 1; n <= 8 && !done; n++) {
      const uint32_t* rd = prof_cur->recent[(prof_cur->recent_next - n) & 7];
      if (!rd[0]) continue;
      prof_iter<prof_instr> it;
      if (!prof_iter_begin(&it, prof_cur->instrs, &key, &key)) break;
      while (auto r = prof_iter_step(&it)) {
        if (r->load_class == rd[0] && r->load_address == rd[1]) {
          r->last_cycle = prof_cur->start_cycle;
          done = true;
          break;
        }
      }
    }
  }
}

// One data reference of the counted instruction on its record.
inline void count_ref(const isa_mem_ref& e, prof_memref* m) {
  uint32_t* k = prof_cur->counters;
  k[PC_DATA_REFS + 4 * int(e.direction & 1) + int(e.region & 3)]++;
  if (!e.direction) {
    m->reads++;
    prof_data* p = prof_cur;
    p->recent[p->recent_next][0] = e.mem_class;
    p->recent[p->recent_next][1] = e.address;
    p->recent_next = (p->recent_next + 1) & 7;
  } else {
    m->writes++;
    if ((m->flags & PM_NEW) || e.mem_class == 3) count_write(e, m, k);
  }
}

}  // namespace

void prof_count_mem(isa_decoded* d) {
  for (isa_mem_ref& e : d->refs) {
    if (!e.mem_class) continue;
    prof_memref* m = prof_memref_find(int32_t(e.mem_class), e.address);
    if (!m) m = prof_memref_new(int32_t(e.mem_class), e.address);
    count_ref(e, m);
    e = isa_mem_ref{};
  }
}

namespace {

// What n executions of the entry add to the counters: its class, its words,
// its operands' kinds and parallel moves.
void fast_add(const prof_fast_instr& e, uint32_t* k, uint32_t n) {
  k[PC_DYN_OCC + e.cls] += n;
  k[PC_EXEC_INSTRS] += n;
  k[PC_EXEC_WORDS] += e.length * n;
  if (k[e.allow])
    for (int i = 0; i < e.move_adds; i++) k[e.moves[i].index] += e.moves[i].delta * n;
  for (int i = 0; i < e.kind_adds; i++) k[e.kinds[i].index] += e.kinds[i].delta * n;
}

// What counting an instruction reads of it, from its full decoding (the
// decoded view) or from what was worked out of its words before (the fast
// view): the counting itself is one.
struct decoded_view {
  isa_decoded* d;
  uint32_t address() const { return d->address; }
  uint32_t opcode() const { return d->opcode; }
  uint32_t second() const { return d->second; }
  bool two_words() const { return d->flags & PI_TWO_WORDS; }
  const isa_decoded* decoded() const { return d; }
  uint32_t sr() const { return d->sr; }
  uint32_t omr() const { return d->omr; }
  int conditional() const { return isa_is_conditional(d); }
  int taken() const { return d->taken ? 1 : 0; }
  uint32_t cycles() const { return d->cycles; }
  uint32_t cycle_count() const { return d->cycle_count; }
  uint32_t stalls() const { return d->stalls; }
  int cls() const { return cls_of(d); }
  void count_fixed(uint32_t* k) const {
    k[PC_DYN_OCC + cls()]++;
    k[PC_EXEC_INSTRS]++;
    k[PC_EXEC_WORDS] += two_words() ? 2 : 1;
    isa_count_parallel_moves(d, k);
    isa_count_operand_kinds(d, k);
  }
  void count_mem() const { prof_count_mem(d); }
  const void* repeat() const { return d->repeat; }
};

struct fast_view {
  prof_fast_instr* e;
  uint32_t sr_, omr_;
  int taken_;
  uint32_t cycles_, cycle_count_, stalls_;
  const void* repeat_;
  const isa_mem_ref* held;  // the references to count, in [0, refs)
  int refs;
  bool drop_code_reads;     // program-memory reads are not the instruction's data
  mutable isa_decoded key;  // only the opcode words and flags, for a record lookup

  uint32_t address() const { return e->address; }
  uint32_t opcode() const { return e->opcode; }
  uint32_t second() const { return e->second; }
  bool two_words() const { return e->flags & PI_TWO_WORDS; }
  const isa_decoded* decoded() const {
    key.address = e->address;
    key.opcode = e->opcode;
    key.second = e->second;
    key.flags = e->flags;
    return &key;
  }
  uint32_t sr() const { return sr_; }
  uint32_t omr() const { return omr_; }
  int conditional() const { return e->conditional; }
  int taken() const { return taken_; }
  uint32_t cycles() const { return cycles_; }
  uint32_t cycle_count() const { return cycle_count_; }
  uint32_t stalls() const { return stalls_; }
  int cls() const { return e->cls; }
  void count_fixed(uint32_t* k) const {
    // Kept on the entry where nothing but a new record's static count
    // changes what an execution adds (its class allows moves or not).
    if ((sim_fast & SIM_FAST_PROF_QUICK) && e->allow < PC_STATIC_OCC) {
      if (!e->pending++) prof_cur->pending_any = 1;
    } else {
      fast_add(*e, k, 1);
    }
  }
  void count_mem() const;
  const void* repeat() const { return repeat_; }
};

// The latest executed (or plain object-file) record at the address
// (prof_instr_find's mode 0), through the cache of records by address while
// every address has one record.
prof_instr* latest_at(prof_data& p, uint32_t address) {
  if (!(sim_fast & SIM_FAST_PROF_LEAN) || p.shared_address) return prof_instr_find(address, nullptr, 0);
  prof_instr* r = p.recent_instr[address & (PROF_INSTR_CACHE - 1)];
  if (!r || r->dec.address != address) return prof_instr_find(address, nullptr, 0);
  bool plain = r->load_class == 0 && !(r->dec.flags & PI_CREATED);
  return r->last_cycle > 0 || plain ? r : nullptr;
}

// The subroutine tracker, which at most instructions has only to remember
// the instruction: none entered or left a routine (no call pending, no
// entry, no inline routine of a macro line, no return before it).
inline void track_sub(prof_data* p, prof_instr* r, int conditional, int taken, uint32_t start) {
  const prof_instr* prev = p->prev_instr;
  if ((sim_fast & SIM_FAST_PROF_QUICK) && p->session != PSS_FIRST && !p->pending_entry && !p->last_inline &&
      !r->stmt_label && !(r->sub_flags & (PS_ENTER_ANY | PS_CALL)) && !(prev && (prev->sub_flags & PS_RETURN)) &&
      (p->flags & PF_DIRECTIVE) != PF_OVERFLOW) {
    p->prev_instr = r;
    return;
  }
  prof_track_sub(r, conditional, taken, start);
}

// Inlined into the boundary's fast path, whose view then lives in registers.
template <class V>
[[gnu::always_inline]] inline int count_instr(const V& v) {
  try {
    prof_data* p = prof_cur;
    if (p->flags & PF_NO_MEMORY) return 1;
    if (p->session == PSS_STARTED) p->session = PSS_FIRST;
    uint32_t address = v.address();
    // While every address has one record, the record found last at an
    // address is the one to count.
    prof_instr*& cached = p->recent_instr[address & (PROF_INSTR_CACHE - 1)];
    prof_instr* r = cached;
    if (p->shared_address || !r || r->dec.address != address) r = prof_instr_find(address, nullptr, 0);
    if (!r || r->dec.opcode != v.opcode() || (v.two_words() && r->dec.second != v.second()))
      r = prof_instr_find(address, v.decoded(), 1);
    if (!r) r = prof_instr_new(address, 3, address, nullptr);
    if (!r) return 0;
    cached = r;
    if (!r->passes) {
      r->dec.sr = v.sr();
      r->dec.omr = v.omr();
    }
    int conditional = v.conditional();
    int taken = v.taken();
    uint32_t cycles = v.cycles(), cycle_count = v.cycle_count(), stalls = v.stalls();
    uint32_t start = cycle_count - cycles;
    p->start_cycle = start;
    track_sub(p, r, conditional, taken, start);
    p->start_cycle = cycle_count;
    r->last_cycle = cycle_count;
    r->passes++;
    if (conditional && taken) r->taken++;
    r->cycles += cycles;
    r->stalls += stalls;
    uint32_t* k = p->counters;
    int c = v.cls();
    if (prof_st->loop_flag) {
      r->in_loop++;
      uint32_t nest = uint32_t(prof_st->nesting);
      if (nest > k[PC_DYN_MAX_NEST + c]) {
        k[PC_DYN_MAX_NEST + c] = nest;
        k[PC_DYN_AT_MAX + c] = 1;
      } else if (nest == k[PC_DYN_MAX_NEST + c]) {
        k[PC_DYN_AT_MAX + c]++;
      }
    } else {
      k[PC_DYN_OUTSIDE + c]++;
    }
    k[PC_STALLS] += stalls;
    v.count_fixed(k);
    v.count_mem();
    if (const void* rp = v.repeat()) {
      auto rep = static_cast<const prof_repeat*>(rp);
      if (prof_instr* rr = latest_at(*p, rep->address)) rr->rep_cycles += rep->cycles;
    }
    p->session = PSS_COUNTING;
    return 1;
  } catch (const prof_abort&) {
    return 0;
  }
}

// The held references, each on its record found through the cache of
// records by address.
void fast_view::count_mem() const {
  prof_data* p = prof_cur;
  for (int i = 0; i < refs; i++) {
    const isa_mem_ref& e = held[i];
    if (!e.mem_class || (drop_code_reads && e.mem_class == 3 && e.direction == 0)) continue;
    prof_memref*& slot = p->fast.memrefs[(e.address ^ (e.mem_class << 6)) & (PROF_FAST_MEMREFS - 1)];
    prof_memref* m = slot;
    if (!m || m->address != e.address || m->mem_class != int32_t(e.mem_class)) {
      m = prof_memref_find(int32_t(e.mem_class), e.address);
      if (!m) m = prof_memref_new(int32_t(e.mem_class), e.address);
      slot = m;
    }
    count_ref(e, m);
  }
}

}  // namespace

int prof_count_instr(isa_decoded* d) { return count_instr(decoded_view{d}); }

void prof_flush_counts(prof_data& p) {
  if (!p.pending_any) return;
  for (prof_fast_instr& e : p.fast.instrs)
    if (e.pending) {
      fast_add(e, p.counters, e.pending);
      e.pending = 0;
    }
  p.pending_any = 0;
}

namespace {

// The counter increments a counting operation makes for the instruction:
// it counts into a zeroed array and the increments are read back from the
// counters it may write (ISA_COUNTER_FIRST_KIND on, and the move counters
// of its class), which are then zeroed again.
uint32_t scratch[ISA_COUNTERS_USED];

template <int N>
bool take_adds(prof_fast_add (&adds)[N], uint8_t* count, std::initializer_list<std::pair<int, int>> ranges) {
  int n = 0;
  bool fits = true;
  for (auto [from, to] : ranges)
    for (int i = from; i < to; i++) {
      if (!scratch[i]) continue;
      if (n < N) adds[n++] = prof_fast_add{uint16_t(i), uint16_t(scratch[i])};
      else fits = false;
      scratch[i] = 0;
    }
  *count = uint8_t(n);
  return fits;
}

// Works out the entry for the instruction at the address; false when it
// is not one to count this way (a word that does not decode).
bool fast_fill(prof_fast_instr& e, prof_data& p, sim_device& d, const prof_state& s, uint32_t address) {
  if (e.pending) {
    fast_add(e, p.counters, e.pending);
    e.pending = 0;
  }
  e.valid = 0;
  isa_decoded r;
  memset(&r, 0, sizeof r);
  isa_env env = boundary_env(d, s);
  // Decoded as at its own pc, a word that does not decode has no mnemonic.
  isa_decode_at(&env, address, address, &r);
  if (r.mnemonic < 0) return false;
  uint32_t words[2];
  for (uint32_t i = 0; i < 2; i++)
    if (!read_word(&d, 0, address + i, &words[i])) words[i] = 0;
  e.address = address;
  e.word = words[0] & 0xFFFFFF;
  e.second_word = words[1] & 0xFFFFFF;
  e.model = d.model;
  e.opcode = r.opcode;
  e.second = r.second;
  e.flags = r.flags;
  e.condition = r.condition;
  e.cls = cls_of(&r);
  int32_t raw = isa_count_class(&r);
  if (raw < 0 || PC_ALLOWS_MOVES + raw >= ISA_COUNTERS_USED) return false;
  e.allow = uint16_t(PC_ALLOWS_MOVES + raw);
  e.length = (r.flags & PI_TWO_WORDS) ? 2 : 1;
  e.conditional = uint8_t(isa_is_conditional(&r));
  // A bit jump's condition is always: whether it jumped is told by the pc.
  e.bit_jump = e.conditional && r.condition == 16;
  e.rep = r.mnemonic == ISA_MN_REP;
  e.loop_kind = uint8_t(isa_loop_kind(&r));
  e.keeps_code_reads = keeps_code_reads(&r);
  isa_count_operand_kinds(&r, scratch);
  bool fits = take_adds(e.kinds, &e.kind_adds, {{ISA_COUNTER_FIRST_KIND, ISA_COUNTERS_USED}});
  scratch[e.allow] = 1;
  isa_count_parallel_moves(&r, scratch);
  scratch[e.allow] = 0;
  fits &= take_adds(e.moves, &e.move_adds,
                    {{PC_DYN_MOVES0 + raw, PC_DYN_MOVES0 + raw + 1},
                     {PC_DYN_MOVES0 + PROF_CLASSES + raw, PC_DYN_MOVES0 + PROF_CLASSES + raw + 1},
                     {PC_DYN_MOVES0 + 2 * PROF_CLASSES + raw, PC_DYN_MOVES0 + 2 * PROF_CLASSES + raw + 1},
                     {PC_MOVES, PC_MOVES + 6}});
  e.valid = fits;
  return fits;
}

// The entry of the instruction that completed at the address, made when
// its words are not those it was made from; null when it cannot be made.
// A program word as read_word reads it, from its page of the core's map
// where that page lies in one plain internal block; false where the full
// path decides.
inline bool mapped_word(sim_device& d, uint32_t address, uint32_t* word) {
  if (!(sim_fast & SIM_FAST_PROF_LEAN) || address > 0xffff) return false;
  // A page the core reads in place holds its words where the core reads them.
  const sim_mem_page& lean = d.map[SP_P][address >> SIM_MAP_PAGE_BITS];
  if ((sim_fast & SIM_FAST_PROF_QUICK) && d.map_omr == d.core[CS_PIPE_OMR_APPLIED] &&
      (lean.flags & SIM_PAGE_LEAN_READ)) {
    *word = lean.words[address & ((1u << SIM_MAP_PAGE_BITS) - 1)];
    return true;
  }
  if (d.model == MODEL_81099 ||
      d.model == MODEL_81111 || d.model == MODEL_81122)
    return false;
  const sim_mem_page* p = sim_map_page(d, SP_P, address);
  if (!p || (d.type->blocks[p->block].attributes & MB_PAGED)) return false;
  const uint32_t* c = d.inst->blocks[p->block].contents;
  if (!c) return false;
  *word = c[address - p->low];
  return true;
}

inline uint32_t program_word(sim_device& d, uint32_t address) {
  uint32_t w;
  if (mapped_word(d, address, &w) || read_word(&d, 0, address, &w)) return w & 0xFFFFFF;
  return 0;
}

prof_fast_instr* fast_entry(prof_data& p, sim_device& d, const prof_state& s, uint32_t address) {
  prof_fast_instr& e = p.fast.instrs[address & (PROF_FAST_INSTRS - 1)];
  if (e.valid && e.address == address && e.word == program_word(d, address) && e.model == d.model) {
    if (e.length == 1) return &e;
    if (e.second_word == program_word(d, address + 1)) return &e;
  }
  return fast_fill(e, p, d, s, address) ? &e : nullptr;
}

// Repetitions of the instruction after a REP: the record of the completed
// instruction gets the repeat link when its repetitions end.
void track_repeat(prof_state& s, device_inst* inst, uint32_t address, uint32_t cycles, void** link) {
  if (s.repeat.state == 1) {
    s.repeat.address = address;
    s.repeat.cycles = s.repeat.steps = 0;
    s.repeat.state = 2;
  }
  if (s.repeat.state == 2) {
    s.repeat.cycles += cycles;
    s.repeat.steps++;
    if (!(inst->flags & SIM_ST_REP)) {
      s.repeat.state = 3;
      *link = &s.repeat;
    }
  }
}

// After the count: the boundary's marks and the DO-loop nesting, for an
// instruction of n words (0: none) at the address.
[[gnu::always_inline]] inline void boundary_tail(prof_state& s, device_inst* inst, sim_device& d, uint32_t address,
                                                 int n, int loop_kind) {
  if (s.repeat.state == 3) s.repeat.state = 0;
  s.prev_pc = inst->pc;
  s.prev_cycle = inst->cyc;
  s.stalls = 0;
  s.sample_request = 1;

  // DO-loop nesting.
  uint32_t sr = d.core[CS_SR];
  s.loop_flag = (sr >> 15) & 1;
  s.sr.found = s.la.found = s.lc.found = 1;
  s.sr.value = sr;
  // la is read at every boundary, a DO's included: a loop of one pass ends
  // at the next boundary, and its end is found with the la the DO set.
  uint32_t prev_la = s.la.value;
  s.la.previous = prev_la;
  s.la.value = d.core[CS_LA];
  if (n) {
    if (loop_kind) {
      s.nesting++;
    } else {
      bool quiet_rep = s.repeat.state == 0 && s.prev_repeat_state == 0;
      if (s.lc.previous == 1 && address == prev_la - uint32_t(n) + 1 &&
          (quiet_rep || s.la.value != prev_la) && s.nesting > 0) {
        if (s.max_nesting < s.nesting) s.max_nesting = s.nesting;
        s.nesting--;
      }
    }
  }
  s.lc.previous = d.core[CS_LC];
  s.lc.value = s.lc.previous;
  s.prev_repeat_state = s.repeat.state;
}

// The boundary counted from the instruction's entry; false when it has
// none (the full decoding counts it then).
bool collect_fast(prof_state& s, prof_data& p, device_inst* inst, sim_device& d) {
  uint32_t address = d.core[CS_PIPE_INSTR_PC] & 0xFFFF;
  prof_fast_instr* e = fast_entry(p, d, s, address);
  if (!e) return false;
  fast_view v;
  v.e = e;
  v.sr_ = s.sample_valid ? s.sr_sample : d.core[CS_SR];
  v.omr_ = s.sample_valid ? s.omr_sample : d.core[CS_OMR];
  if (s.prev_cycle > inst->cyc) s.prev_cycle = inst->cyc;
  v.cycles_ = inst->cyc - s.prev_cycle;
  s.clock += v.cycles_;
  v.cycle_count_ = s.clock;
  v.stalls_ = s.stalls;
  v.taken_ = isa_condition_true(v.sr_, e->condition) ? 1 : 0;
  if (e->bit_jump && inst->pc == address + e->length) v.taken_ = 0;
  void* link = nullptr;
  track_repeat(s, inst, address, v.cycles_, &link);
  v.repeat_ = link;
  if (e->rep) s.repeat.state = 1;

  // The references noted before the previous boundary are this
  // instruction's; those noted since, the next one's.
  v.held = s.held();
  if (s.refs_exact && (sim_fast & SIM_FAST_PROF_LEAN)) {
    v.refs = s.held_bound;
    v.drop_code_reads = !e->keeps_code_reads;
    count_instr(v);
    const int n = s.cur_bound;
    if (sim_fast & SIM_FAST_PROF_QUICK) {
      // The lists swap roles; what lies past their entries is cleared
      // only where someone reads them whole.
      uint8_t& dirty = s.dirty[s.cur_list];
      if (dirty < n) dirty = uint8_t(n);
      s.cur_list ^= 1;
    } else {
      // Only the slots written are moved and cleared.
      prof_refs_settle(s);
      int old = s.held_bound;
      isa_mem_ref* held = s.held();
      isa_mem_ref* current = s.current();
      memcpy(held, current, sizeof(isa_mem_ref) * size_t(n));
      if (old > n) memset(held + n, 0, sizeof(isa_mem_ref) * size_t(old - n));
      memset(current, 0, sizeof(isa_mem_ref) * size_t(n));
      s.dirty[s.cur_list] = 0;
      s.dirty[s.cur_list ^ 1] = uint8_t(n);
    }
    s.held_bound = uint8_t(n);
    s.cur_used = s.cur_bound = 0;
  } else {
    prof_refs_settle(s);
    if (!e->keeps_code_reads)
      for (isa_mem_ref& ref : s.lists[s.cur_list ^ 1])
        if (ref.mem_class == 3 && ref.direction == 0) ref = isa_mem_ref{};
    v.refs = PROF_REFS;
    v.drop_code_reads = false;
    count_instr(v);
    memcpy(s.held(), s.current(), sizeof s.lists[0]);
    memset(s.current(), 0, sizeof s.lists[0]);
    // From here on by count: current is empty, held may hold anything.
    s.refs_exact = (sim_fast & SIM_FAST_PROF_LEAN) ? 1 : 0;
    s.cur_used = s.cur_bound = 0;
    s.held_bound = PROF_REFS;
    s.dirty[s.cur_list] = 0;
    s.dirty[s.cur_list ^ 1] = PROF_REFS;
  }
  boundary_tail(s, inst, d, address, e->length, e->loop_kind);
  return true;
}

}  // namespace

namespace {

// The boundary of the device with the active area a (session begun).
[[gnu::noinline]] void collect(prof_area* a, device_inst* inst, sim_device& d) {
  prof_cur_area = a;
  prof_st = &a->st;
  prof_cur = &a->data;
  prof_state& s = a->st;
  if ((sim_fast & SIM_FAST_PROF) && collect_fast(s, a->data, inst, d)) return;

  prof_refs_settle(s);
  isa_decoded r;
  memset(&r, 0, sizeof r);
  if (s.prev_cycle > inst->cyc) s.prev_cycle = inst->cyc;
  r.cycles = inst->cyc - s.prev_cycle;
  s.clock += r.cycles;
  r.cycle_count = s.clock;
  r.stalls = s.stalls;
  r.next_pc = inst->pc;
  uint32_t rep_decoded = 0;
  {
    isa_env env = boundary_env(d, s);
    env.rep_flag = &rep_decoded;
    // The instruction that completed, which is not always the one at the
    // previous boundary's pc: an interrupt runs its vector's words in its
    // place.
    isa_decode_at(&env, d.core[CS_PIPE_INSTR_PC] & 0xFFFF, inst->pc, &r);
  }
  void* link = nullptr;
  track_repeat(s, inst, r.address, r.cycles, &link);
  r.repeat = link;
  if (rep_decoded) s.repeat.state = 1;

  // The references noted before one boundary belong to the instruction
  // completed at the next one.
  isa_mem_ref copy[PROF_REFS];
  memcpy(copy, s.current(), sizeof copy);
  prof_drop_code_reads(&r);
  memcpy(r.refs, s.held(), sizeof s.lists[0]);
  memset(s.lists, 0, sizeof s.lists);
  if (r.mnemonic >= 0) prof_count_instr(&r);
  memcpy(s.held(), copy, sizeof copy);
  s.refs_exact = 0;

  int n = r.mnemonic < 0 ? 0 : (r.flags & PI_TWO_WORDS) ? 2 : 1;
  boundary_tail(s, inst, d, r.address, n, isa_loop_kind(&r));
}

// The same where the device's record does not point at its area: the area
// looked up by number.
void prof_collect(int dev) {
  if (dev < 0 || dev >= DEV_LIMIT) return;
  device_inst* inst = device_inst_table[dev];
  dbg_state* st = dbg_state_table[dev];
  if (!inst || !st || !inst->engine) return;
  auto a = static_cast<prof_area*>(st->profiler_area);
  if (!a || !a->st.active || a->data.session == PSS_NONE) return;
  collect(a, inst, *inst->engine);
}

}  // namespace

// The device's area is the one its record points at while it is active.
void prof_boundary(sim_device& d, int dev) {
  if (!d.prof_area || !(sim_fast & SIM_FAST_PROF_PAGE)) {
    prof_collect(dev);
    return;
  }
  auto a = static_cast<prof_area*>(d.prof_area);
  if (a->data.session == PSS_NONE) return;
  collect(a, d.inst, d);
}

}  // namespace DSP_NS
