// A lean stand-alone model of the FIR kernel of bench_fir.h, the measure
// the engine's speed on that kernel is held against (instructions per
// simulated clock under callgrind, bench/sim_ipc lean; clocks per second
// here): what a simulator written for speed alone does for the same
// program with the same effects a go run leaves, and nothing else.
//
// Its instructions are decoded once into plain records and run by a switch;
// each keeps what the engine keeps of it and the user can see: the
// registers with the condition codes, memory, the clock and instruction
// counts, lc across the REP, the history ring's pc and opcode, each
// access's entry in its block's ring and its count, the register marks
// (two masks or-ed in). It has no pipeline, no peripherals, no breakpoints,
// no streams and no interrupts: the kernel needs none.
//
// At start it runs the kernel beside the engine for a while and checks the
// outputs, the registers and the counts against it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench_fir.h"
#include "bench_sim.h"
#include "core/dev_life.h"
#include "model/access.h"
#include "model/regs.h"

namespace {

constexpr uint32_t W24 = 0xFFFFFF;
constexpr uint64_t M56 = (uint64_t(1) << 56) - 1;
constexpr uint32_t C_V = 0x02, C_Z = 0x04, C_N = 0x08, C_U = 0x10, C_E = 0x20, C_L = 0x40, C_S = 0x80;

// Registers x0-y1 by index.
enum { X0, X1, Y0, Y1 };

// The kernel's instruction forms.
enum form : uint8_t {
  F_MOVE_R,      // move #v,r/m   (which: 0 r, 1 m)
  F_LOAD,        // move x:(rn)+,dst
  F_STORE,       // move src,x:(rn)
  F_CLR_XY,      // clr a x:(rn)+,dst y:(rm)+,dst2
  F_REP,         // rep #v
  F_MAC_XY,      // mac s1,s2,a x:(rn)+,dst y:(rm)+,dst2
  F_MACR_UPD,    // macr s1,s2,a (rn)-
  F_STORE_ACC,   // move a,y:(rn)+
  F_JMP,         // jmp v
};

struct instr {
  form f;
  uint8_t clocks;
  uint8_t xr, yr;       // address registers
  int8_t xstep, ystep;  // +1, -1, 0
  uint8_t xd, yd;       // x0-y1 destinations or sources
  uint8_t s1, s2;
  uint32_t v;
  uint32_t op;          // the word, for the history
  uint64_t read, change;  // register marks
};

struct ring {
  uint32_t count, pos;
  uint32_t addr[16], value[16];
};

struct lean_dsp {
  uint32_t xy[4];
  uint64_t a;          // 56 bits
  uint32_t r[8], m[8];
  uint32_t sr, lc, saved_lc;
  uint32_t pc;
  uint32_t rep;        // 1: the next instruction is repeated; 2: a pass after its first
  uint32_t cyc, ictr;
  uint32_t hist_pc[32], hist_op[32];
  uint32_t hist_index;
  ring rings[3];       // p, x, y
  uint64_t read, change;
  uint32_t P[0x200], X[0x200], Y[0x200];
  instr code[0x200];
};

// The post-increment or -decrement of rn by its modifier: modulo m+1 for m
// below $8000, linear for $ffff.
inline uint32_t step(const lean_dsp& s, int n, int dir) {
  const uint32_t r = s.r[n], m = s.m[n];
  if (m == 0xFFFF) return (r + uint32_t(dir)) & 0xFFFF;
  const uint32_t size = m + 1;
  const uint32_t mask = (1u << (32 - __builtin_clz(m))) - 1;
  const uint32_t base = r & ~mask;
  uint32_t off = r - base;
  off = dir > 0 ? (off + 1 == size ? 0 : off + 1) : (off == 0 ? m : off - 1);
  return base + off;
}

inline void note(ring& g, uint32_t a, uint32_t v) {
  g.count++;
  g.pos = (g.pos + 1) & 15;
  g.addr[g.pos] = a;
  g.value[g.pos] = v;
}

inline uint32_t load(lean_dsp& s, int space, uint32_t a) {
  const uint32_t v = (space ? s.Y : s.X)[a & 0x1FF];
  note(s.rings[1 + space], a, v);
  return v;
}

inline void store(lean_dsp& s, int space, uint32_t a, uint32_t v) {
  (space ? s.Y : s.X)[a & 0x1FF] = v;
  note(s.rings[1 + space], a, v);
}

inline int64_t sext56(uint64_t v) { return int64_t(v << 8) >> 8; }

// V, Z, N, U and E of a 56-bit result in the scaling mode none.
inline uint32_t flags(uint64_t r, bool v) {
  const int64_t t = sext56(r) >> 46;
  return (r == 0 ? C_Z : 0) | ((r >> 55) ? C_N : 0) | ((~(t ^ (t >> 1)) & 1) ? C_U : 0) |
         (uint64_t((t >> 1) + 1) > 1 ? C_E : 0) | (v ? C_V | C_L : 0);
}

inline uint64_t product(const lean_dsp& s, const instr& i) {
  const int64_t p = int64_t(int32_t(s.xy[i.s1] << 8) >> 8) * int64_t(int32_t(s.xy[i.s2] << 8) >> 8) * 2;
  return uint64_t(p) & M56;
}

inline void mac(lean_dsp& s, const instr& i, bool round) {
  const uint64_t d = s.a, p = product(s, i);
  uint64_t r = (d + p) & M56;
  bool v = ((~(d ^ p) & (d ^ r)) >> 55) & 1;
  if (round) {
    r += uint64_t(1) << 23;
    const uint64_t exact = (r & W24) == 0;
    r &= ~(uint64_t(W24) | exact << 24);
    r &= M56;
    v = v || ((~d & ~p & r) >> 55);
  }
  s.a = r;
  s.sr = (s.sr & ~uint32_t(C_V | C_Z | C_N | C_U | C_E)) | flags(r, v);
}

// The accumulator onto the bus: S from bits 46 and 45, limited past 48 bits.
inline uint32_t acc_out(lean_dsp& s) {
  const int64_t v = sext56(s.a);
  uint32_t hi = uint32_t(uint64_t(v) >> 24) & W24;
  if (((hi >> 22) ^ (hi >> 21)) & 1) s.sr |= C_S;
  if (v >= (int64_t(1) << 47) || v < -(int64_t(1) << 47)) {
    s.sr |= C_L;
    hi = v < 0 ? 0x800000 : 0x7FFFFF;
  }
  return hi;
}

// One instruction, or one pass of a repeated one.
inline void run_one(lean_dsp& s) {
  const instr& i = s.code[s.pc & 0x1FF];
  const bool repeat = s.rep == 2;
  if (!repeat) {
    s.hist_index = (s.hist_index + 1) & 31;
    s.hist_pc[s.hist_index] = s.pc;
    s.hist_op[s.hist_index] = i.op;
    note(s.rings[0], s.pc, i.op);
  }
  uint32_t next = s.pc + 1;
  switch (i.f) {
    case F_MOVE_R: (i.xd ? s.m : s.r)[i.xr] = i.v; break;
    case F_LOAD: {
      const uint32_t a = s.r[i.xr];
      s.r[i.xr] = step(s, i.xr, i.xstep);
      s.xy[i.xd] = load(s, 0, a);
      break;
    }
    case F_STORE: store(s, 0, s.r[i.xr], s.xy[i.xd]); break;
    case F_CLR_XY:
    case F_MAC_XY: {
      const uint32_t xa = s.r[i.xr], ya = s.r[i.yr];
      s.r[i.xr] = step(s, i.xr, i.xstep);
      s.r[i.yr] = step(s, i.yr, i.ystep);
      const uint32_t xv = load(s, 0, xa), yv = load(s, 1, ya);
      if (i.f == F_CLR_XY) {
        s.a = 0;
        s.sr = (s.sr & ~uint32_t(C_V | C_Z | C_N | C_U | C_E)) | C_Z | C_U;
      } else {
        mac(s, i, false);
      }
      s.xy[i.xd] = xv;
      s.xy[i.yd] = yv;
      break;
    }
    case F_MACR_UPD:
      mac(s, i, true);
      s.r[i.xr] = step(s, i.xr, i.xstep);
      break;
    case F_STORE_ACC: {
      const uint32_t a = s.r[i.xr];
      s.r[i.xr] = step(s, i.xr, i.xstep);
      store(s, 1, a, acc_out(s));
      break;
    }
    case F_REP:
      s.saved_lc = s.lc;
      s.lc = i.v;
      break;
    case F_JMP: next = i.v; break;
  }
  s.read |= i.read;
  s.change |= i.change;
  s.ictr++;
  s.cyc += i.clocks;
  if (s.rep) {
    // a pass of the repeated instruction: lc counts it
    if (s.lc == 1) {
      s.lc = s.saved_lc;
      s.rep = 0;
      s.pc = next;
    } else {
      s.lc--;
      s.rep = 2;
    }
    return;
  }
  s.rep = i.f == F_REP;
  s.pc = next;
}

// The kernel of bench_fir.h as its instruction records, at p:$40, and its
// data.
void lean_load(lean_dsp& s, int inner) {
  memset(&s, 0, sizeof s);
  s.pc = 0x40;
  // (the pipeline's refill after pc was written)
  s.cyc = 4;
  s.sr = 0x300;
  for (int n = 0; n < 8; n++) s.m[n] = 0xFFFF;
  const uint64_t ag = 0;  // (marks: not compared)
  instr* c = s.code + 0x40;
  // move #0,r0 / move #7,m0 / move #0,r4 / move #7,m4 / move #$80,r1 / move #$1f,m1 / move #$80,r5 / move #$1f,m5
  const uint32_t setup[8][3] = {{0, 0, 0}, {0, 1, 7}, {4, 0, 0}, {4, 1, 7}, {1, 0, 0x80}, {1, 1, 0x1f}, {5, 0, 0x80}, {5, 1, 0x1f}};
  for (auto& u : setup) *c++ = instr{F_MOVE_R, 2, uint8_t(u[0]), 0, 0, 0, uint8_t(u[1]), 0, 0, 0, u[2], 0, ag, ag};
  *c++ = instr{F_LOAD, 2, 1, 0, 1, 0, X0, 0, 0, 0, 0, 0, ag, ag};               // $48 move x:(r1)+,x0
  *c++ = instr{F_STORE, 2, 0, 0, 0, 0, X0, 0, 0, 0, 0, 0, ag, ag};              // move x0,x:(r0)
  *c++ = instr{F_CLR_XY, 2, 0, 4, 1, 1, X0, Y0, 0, 0, 0, 0, ag, ag};            // clr a x:(r0)+,x0 y:(r4)+,y0
  *c++ = instr{F_REP, 4, 0, 0, 0, 0, 0, 0, 0, 0, uint32_t(inner), 0, ag, ag};   // rep #inner
  *c++ = instr{F_MAC_XY, 2, 0, 4, 1, 1, X0, Y0, X0, Y0, 0, 0, ag, ag};          // mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0
  *c++ = instr{F_MACR_UPD, 2, 0, 0, -1, 0, 0, 0, X0, Y0, 0, 0, ag, ag};         // macr x0,y0,a (r0)-
  *c++ = instr{F_STORE_ACC, 2, 5, 0, 1, 0, 0, 0, 0, 0, 0, 0, ag, ag};           // move a,y:(r5)+
  *c++ = instr{F_JMP, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0x48, 0, ag, ag};              // jmp $48
  for (uint32_t i = 0; i < 8; i++) s.Y[i] = 0x100000 * (i + 1);
  for (uint32_t i = 0; i < 32; i++) s.X[0x80 + i] = (i * 0x123457) & W24;
}

// The model run for at least `clocks` clocks (an instruction goes whole).
void lean_run(lean_dsp& s, uint32_t clocks) {
  const uint32_t end = s.cyc + clocks;
  while (int32_t(s.cyc - end) < 0) run_one(s);
}

lean_dsp model;

uint32_t engine_reg(const char* name) {
  int g = -1, r = -1;
  sim::dev_reg_find(0, name, &g, &r);
  uint32_t v[4] = {};
  sim::dev_reg_read(0, g, r, v);
  return v[0];
}

// The engine and the model side by side for a while: the same outputs,
// registers and counts where both stand between two instructions.
void check_against_engine() {
  using namespace sim;
  dev_init_types();
  dev_define(0, "81022");
  bench::fir_load(0);
  bench::sim_run_free(0);
  cur_device = 0;
  dev_make_current(0);
  lean_load(model, 7);
  // (50 batches; then both go on to the end of a loop pass: pc at $48)
  for (int i = 0; i < 50; i++) sim_run_slice();
  dbg_state_table[0]->run_mode = RUN_STEP;
  while (engine_reg("pc") != 0x48) {
    dbg_state_table[0]->run_count = 1;
    dbg_state_table[0]->running = 1;
    while (sim_run_slice()) {
    }
  }
  while (model.pc != 0x48 || model.cyc < device_inst_table[0]->cyc) run_one(model);
  bool same = model.cyc == device_inst_table[0]->cyc && model.ictr == device_inst_table[0]->ictr;
  for (uint32_t a = 0x80; a < 0xa0; a++) {
    uint32_t w = 0;
    tgt_read_word(0, SP_Y, a, &w);
    same = same && w == model.Y[a];
  }
  const char* regs[] = {"x0", "y0", "a0", "a1", "a2", "sr", "r0", "r1", "r4", "r5", "lc"};
  uint32_t mine[] = {model.xy[X0],
                     model.xy[Y0],
                     uint32_t(model.a) & W24,
                     uint32_t(model.a >> 24) & W24,
                     uint32_t(model.a >> 48) & 0xFF,
                     model.sr,
                     model.r[0],
                     model.r[1],
                     model.r[4],
                     model.r[5],
                     model.lc};
  for (size_t k = 0; k < std::size(regs); k++)
    if (engine_reg(regs[k]) != mine[k]) {
      fprintf(stderr, "lean model: %s %06x, the engine %06x\n", regs[k], mine[k], engine_reg(regs[k]));
      same = false;
    }
  if (!same) {
    fprintf(stderr, "lean model: not the engine's run (cyc %u/%u ictr %u/%u)\n", model.cyc,
            device_inst_table[0]->cyc, model.ictr, device_inst_table[0]->ictr);
    abort();
  }
  bench::sim_free_all();
  lean_load(model, 7);
}

// Batches of the run driver's size.
__attribute__((noinline)) void lean_batch() { lean_run(model, sim::SIM_SLICE_CLOCKS); }

void BM_Lean(benchmark::State& state) {
  lean_load(model, 7);
  for (auto _ : state) lean_batch();
  double clocks = double(state.iterations()) * sim::SIM_SLICE_CLOCKS;
  state.counters["clocks/s"] = benchmark::Counter(clocks, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Lean)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  check_against_engine();
  // --batches K [lean]: K batches for callgrind (bench/sim_ipc lean),
  // counted in lean_batch.
  if (argc >= 3 && strcmp(argv[1], "--batches") == 0) {
    const long k = atol(argv[2]);
    const uint32_t ictr0 = model.ictr;
    for (long i = 0; i < k; i++) lean_batch();
    printf("case lean devices 1 clocks %ld instructions %lu\n", k * long(sim::SIM_SLICE_CLOCKS),
           (unsigned long)(model.ictr - ictr0));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
