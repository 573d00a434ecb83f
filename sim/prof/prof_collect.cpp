// Per-instruction collection: the clock calls prof_collect at every
// instruction boundary of a profiling device and the core's memory path
// notes every data access; here they become the counts of the instruction
// records and the statistics of the profiler area.
#include <cstring>

#include "model/device.h"
#include "sim/core/core_state.h"
#include "sim/core/memory.h"
#include "sim/engine/engine.h"
#include "sim/prof/prof.h"

namespace DSP_NS {

namespace {

int read_word(void* user, int space, uint32_t address, uint32_t* word) {
  return sim_mem_read_word(*static_cast<sim_device*>(user), space, address, word) ? 1 : 0;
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

void prof_note_mem_ref(int space, uint32_t address, uint32_t value, int kind) {
  if (!cur_state) return;
  auto a = static_cast<prof_area*>(cur_state->profiler_area);
  if (!a || !a->st.active) return;
  int32_t c, r;
  prof_mem_region(space, &c, &r);
  for (isa_mem_ref& e : a->st.current) {
    if (e.mem_class) continue;
    e = isa_mem_ref{uint32_t(c), uint32_t(r), address, value, uint32_t(kind)};
    return;
  }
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
void prof_drop_code_reads(const isa_decoded* d) {
  bool p_data = d->mnemonic == ISA_MN_MOVEM || d->mnemonic == ISA_MN_MOVEP || d->mnemonic == ISA_MN_MOVE;
  if (p_data)
    for (const isa_operand& o : d->ops)
      if (o.space == ISA_SP_P) return;
  for (const isa_move_node* m = d->moves; m; m = m->next)
    for (int i = 0; i < 2; i++)
      if (m->ops && m->ops[i].space == ISA_SP_P) return;
  for (isa_mem_ref* list : {prof_st->current, prof_st->held})
    for (int i = 0; i < PROF_REFS; i++)
      if (list[i].mem_class == 3 && list[i].direction == 0) list[i] = isa_mem_ref{};
}

void prof_count_static(prof_instr* r) {
  uint32_t* k = prof_cur->counters;
  int c = cls_of(&r->dec);
  uint32_t op = r->dec.opcode;
  uint32_t m = op & 0xfc000;
  if ((op & 0xf00000) || m == 0x80000 || m == 0x88000 || m == 0x90000 || m == 0x98000)
    k[PC_ALLOWS_MOVES + c] = 1;
  k[PC_STATIC_MOVES0 + PROF_CLASSES * int(r->moves) + c]++;
  k[PC_STATIC_OCC + c]++;
  k[PC_STATIC_INSTRS]++;
  k[PC_STATIC_WORDS] += (r->dec.flags & PI_TWO_WORDS) ? 2 : 1;
}

void prof_count_mem(isa_decoded* d) {
  uint32_t* k = prof_cur->counters;
  for (isa_mem_ref& e : d->refs) {
    if (!e.mem_class) continue;
    prof_memref* m = prof_memref_find(int32_t(e.mem_class), e.address);
    if (!m) m = prof_memref_new(int32_t(e.mem_class), e.address);
    (e.direction ? m->writes : m->reads)++;
    k[PC_DATA_REFS + 4 * int(e.direction & 1) + int(e.region & 3)]++;
    if (!e.direction) {
      prof_cur->recent[prof_cur->recent_next][0] = e.mem_class;
      prof_cur->recent[prof_cur->recent_next][1] = e.address;
      prof_cur->recent_next = (prof_cur->recent_next + 1) & 7;
    } else {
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
    e = isa_mem_ref{};
  }
}

int prof_count_instr(isa_decoded* d) {
  try {
    prof_data* p = prof_cur;
    if (p->flags & PF_NO_MEMORY) return 1;
    if (p->session == PSS_STARTED) p->session = PSS_FIRST;
    // While every address has one record, the record found last at an
    // address is the one to count.
    prof_instr*& cached = p->recent_instr[d->address & (PROF_INSTR_CACHE - 1)];
    prof_instr* r = cached;
    if (p->shared_address || !r || r->dec.address != d->address) r = prof_instr_find(d->address, d, 0);
    if (!r || r->dec.opcode != d->opcode || ((d->flags & PI_TWO_WORDS) && r->dec.second != d->second))
      r = prof_instr_find(d->address, d, 1);
    if (!r) r = prof_instr_new(d->address, 3, d->address, nullptr);
    if (!r) return 0;
    cached = r;
    if (!r->passes) {
      r->dec.sr = d->sr;
      r->dec.omr = d->omr;
    }
    int conditional = isa_is_conditional(d);
    int taken = d->taken ? 1 : 0;
    uint32_t start = d->cycle_count - d->cycles;
    p->start_cycle = start;
    prof_track_sub(r, conditional, taken, start);
    p->start_cycle = d->cycle_count;
    r->last_cycle = d->cycle_count;
    r->passes++;
    if (conditional && taken) r->taken++;
    r->cycles += d->cycles;
    r->stalls += d->stalls;
    uint32_t* k = p->counters;
    int c = cls_of(d);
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
    k[PC_DYN_OCC + c]++;
    k[PC_EXEC_INSTRS]++;
    k[PC_STALLS] += d->stalls;
    k[PC_EXEC_WORDS] += (d->flags & PI_TWO_WORDS) ? 2 : 1;
    isa_count_parallel_moves(d, k);
    isa_count_operand_kinds(d, k);
    prof_count_mem(d);
    if (d->repeat) {
      auto rep = static_cast<const prof_repeat*>(d->repeat);
      if (prof_instr* rr = prof_instr_find(rep->address, nullptr, 0)) rr->rep_cycles += rep->cycles;
    }
    p->session = PSS_COUNTING;
    return 1;
  } catch (const prof_abort&) {
    return 0;
  }
}

void prof_collect(int dev) {
  if (dev < 0 || dev >= DEV_LIMIT) return;
  device_inst* inst = device_inst_table[dev];
  dbg_state* st = dbg_state_table[dev];
  if (!inst || !st || !inst->engine) return;
  auto a = static_cast<prof_area*>(st->profiler_area);
  if (!a || !a->st.active || a->data.session == PSS_NONE) return;
  prof_cur_area = a;
  prof_st = &a->st;
  prof_cur = &a->data;
  prof_state& s = a->st;
  sim_device& d = *inst->engine;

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
    isa_env env{};
    env.read = read_word;
    env.user = &d;
    env.model_bits = d.model;
    env.sr = s.sample_valid ? s.sr_sample : d.core[CS_SR];
    env.omr = s.sample_valid ? s.omr_sample : d.core[CS_OMR];
    env.rep_flag = &rep_decoded;
    // The instruction that completed, which is not always the one at the
    // previous boundary's pc: an interrupt runs its vector's words in its
    // place.
    isa_decode_at(&env, d.core[CS_PIPE_INSTR_PC] & 0xFFFF, inst->pc, &r);
  }

  // Repetitions of the instruction after a REP.
  if (s.repeat.state == 1) {
    s.repeat.address = r.address;
    s.repeat.cycles = s.repeat.steps = 0;
    s.repeat.state = 2;
  }
  if (s.repeat.state == 2) {
    s.repeat.cycles += r.cycles;
    s.repeat.steps++;
    if (!(inst->flags & SIM_ST_REP)) {
      s.repeat.state = 3;
      r.repeat = &s.repeat;
    }
  }
  if (rep_decoded) s.repeat.state = 1;

  // The references noted before one boundary belong to the instruction
  // completed at the next one.
  isa_mem_ref copy[PROF_REFS];
  memcpy(copy, s.current, sizeof copy);
  prof_drop_code_reads(&r);
  memcpy(r.refs, s.held, sizeof s.held);
  memset(s.current, 0, sizeof s.current);
  memset(s.held, 0, sizeof s.held);
  if (r.mnemonic >= 0) prof_count_instr(&r);
  memcpy(s.held, copy, sizeof copy);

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
  int n = r.mnemonic < 0 ? 0 : (r.flags & PI_TWO_WORDS) ? 2 : 1;
  // la is read at every boundary, a DO's included: a loop of one pass ends
  // at the next boundary, and its end is found with the la the DO set.
  uint32_t prev_la = s.la.value;
  s.la.previous = prev_la;
  s.la.value = d.core[CS_LA];
  if (n) {
    if (isa_loop_kind(&r)) {
      s.nesting++;
    } else {
      bool quiet_rep = s.repeat.state == 0 && s.prev_repeat_state == 0;
      if (s.lc.previous == 1 && r.address == prev_la - uint32_t(n) + 1 &&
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

}  // namespace DSP_NS
