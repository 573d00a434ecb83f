// Cost of the decode attributes per instruction: the class, its attribute
// word and the move records of its cycles, once straight from the tables and
// once from the memo per opcode, over the words of an FIR loop body and over
// a program that touches many opcodes (memo misses and collisions).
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
// the move records until the chain returns to kind 0 (at most eight cycles).
uint32_t cycles_direct(uint32_t op) {
  uint32_t sum = sim_dec_class_pair(op, MODEL_81022, 0);
  uint32_t mk = 0, mo = op;
  for (int cyc = 0; cyc < 8; ++cyc) {
    const sim_move_record& m = sim_dec_move_record(mo, MODEL_81022, mk, 0);
    sum += m.w2;
    if (m.w3 & DEC_MV3_CLEAR_B13) mo &= ~0x2000u;
    mk = m.w3 & DEC_MV3_KIND;
    if (mk == 0) break;
  }
  return sum;
}

// The same through the memo: one probe at decode, then array reads.
uint32_t cycles_memo(sim_dec_memo& memo, uint32_t op) {
  const sim_dec_entry& e = sim_dec_lookup(memo, op, MODEL_81022);
  uint32_t sum = e.attr[0];
  uint32_t mk = 0, mb = 0;
  for (int cyc = 0; cyc < 8; ++cyc) {
    const sim_move_record& m = sim_dec_move_records[sim_dec_entry_move(e, mb, mk, 0)];
    sum += m.w2;
    mb |= (m.w3 & DEC_MV3_CLEAR_B13) != 0;
    mk = m.w3 & DEC_MV3_KIND;
    if (mk == 0) break;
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
