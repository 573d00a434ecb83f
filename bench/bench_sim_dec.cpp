// Cost of the decode attributes per instruction: the class and the four
// lookups of every cycle, once straight from the tables and once from the
// memo per opcode, over the words of an FIR loop body and over a program
// that touches many opcodes (memo misses and collisions).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "sim/core/dec_tables.h"

using namespace sim;

namespace {

constexpr uint32_t MODEL_81022 = 0x4;

// mac and macr with both parallel reads, rep #8, clr, a long immediate, a jump.
const std::vector<uint32_t> fir_body = {0xF098D2, 0xF098D2, 0xF098D3, 0x0608A0,
                                        0x200013, 0x44F400, 0x0C0100};

std::vector<uint32_t> wide_program() {
  std::vector<uint32_t> p(4096);
  uint64_t s = 81022;
  for (auto& w : p) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    w = uint32_t(s >> 40) & 0xFFFFFF;
  }
  return p;
}

// Every cycle of one instruction, straight from the tables: the kinds follow
// the records until the control kind settles (at most four cycles).
uint32_t cycles_direct(uint32_t op) {
  uint32_t sum = sim_dec_class_pair(op, MODEL_81022, 0);
  uint32_t ck = 0, mk = 0, vk = 0, co = op, mo = op, vo = op;
  for (int cyc = 0; cyc < 4 && ck != 3; ++cyc) {
    const sim_ctl_record& c = sim_dec_ctl_record(co, MODEL_81022, ck, 0);
    const sim_move_record& m = sim_dec_move_record(mo, MODEL_81022, mk, 0);
    const uint32_t v = sim_dec_class_value(vo, MODEL_81022, vk, 0);
    sum += c.bus + m.w2 + v;
    if (c.clear_b13) co &= ~0x2000u;
    if (m.w3 & DEC_MV3_CLEAR_B13) mo &= ~0x2000u;
    if (v & DEC_CV_CLEAR_B13) vo &= ~0x2000u;
    ck = c.next_kind, mk = m.w3 & DEC_MV3_KIND, vk = sim_dec_value_kind(v);
  }
  return sum;
}

// The same through the memo: one probe at decode, then array reads.
uint32_t cycles_memo(sim_dec_memo& memo, uint32_t op) {
  const sim_dec_entry& e = sim_dec_lookup(memo, op, MODEL_81022);
  uint32_t sum = e.attr[0];
  uint32_t ck = 0, mk = 0, vk = 0, cb = 0, mb = 0, vb = 0;
  for (int cyc = 0; cyc < 4 && ck != 3; ++cyc) {
    const sim_ctl_record& c = sim_dec_ctl_records[sim_dec_entry_ctl(e, cb, ck, 0)];
    const sim_move_record& m = sim_dec_move_records[sim_dec_entry_move(e, mb, mk, 0)];
    const uint32_t v = sim_dec_entry_value(e, vb, vk, 0);
    sum += c.bus + m.w2 + v;
    cb |= c.clear_b13 != 0, mb |= (m.w3 & DEC_MV3_CLEAR_B13) != 0, vb |= v & DEC_CV_CLEAR_B13;
    ck = c.next_kind, mk = m.w3 & DEC_MV3_KIND, vk = sim_dec_value_kind(v);
  }
  return sum;
}

void run_direct(benchmark::State& st, const std::vector<uint32_t>& prog) {
  size_t i = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(cycles_direct(prog[i]));
    if (++i == prog.size()) i = 0;
  }
  st.SetItemsProcessed(st.iterations());
}

void run_memo(benchmark::State& st, const std::vector<uint32_t>& prog) {
  auto memo = std::make_unique<sim_dec_memo>();
  size_t i = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(cycles_memo(*memo, prog[i]));
    if (++i == prog.size()) i = 0;
  }
  st.SetItemsProcessed(st.iterations());
}

void BM_dec_fir_direct(benchmark::State& st) { run_direct(st, fir_body); }
void BM_dec_fir_memo(benchmark::State& st) { run_memo(st, fir_body); }
void BM_dec_wide_direct(benchmark::State& st) { run_direct(st, wide_program()); }
void BM_dec_wide_memo(benchmark::State& st) { run_memo(st, wide_program()); }

}  // namespace

BENCHMARK(BM_dec_fir_direct);
BENCHMARK(BM_dec_fir_memo);
BENCHMARK(BM_dec_wide_direct);
BENCHMARK(BM_dec_wide_memo);
BENCHMARK_MAIN();
