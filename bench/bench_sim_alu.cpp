// Speed of the data ALU and the address unit on the engine's per-instruction
// path: a mixed stream of data-ALU operations (decode and both clocks, and
// both clocks of an already decoded descriptor, as a memoised decode gives
// it) and address-register updates of mixed modes and modifiers.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "sim/core/agu.h"
#include "sim/core/alu.h"
#include "sim/device/core_state.h"

using namespace sim;

namespace {

constexpr int STREAM = 4096;

struct rng {
  uint64_t s = 12345;
  uint32_t next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t(s >> 33);
  }
};

// A mix of the parallel operation bytes: multiplies, additions, logic,
// shifts, rounding, compares (no-move form), plus division steps.
std::vector<uint32_t> alu_stream() {
  static const uint32_t bytes[] = {0xD2, 0xD3, 0xC2, 0xF6, 0x80, 0xD0, 0x20, 0x38, 0x10, 0x44, 0x54,
                                   0x46, 0x63, 0x32, 0x22, 0x11, 0x03, 0x05, 0x47, 0x36, 0x26, 0x13,
                                   0x01, 0x41, 0x21, 0x25, 0x33, 0x37, 0x17, 0x12, 0x16};
  rng g;
  std::vector<uint32_t> s(STREAM);
  for (auto& w : s) {
    uint32_t k = g.next() % (sizeof bytes / sizeof bytes[0] + 2);
    w = k < sizeof bytes / sizeof bytes[0] ? 0x200000 | bytes[k] : 0x018040 | (g.next() & 0x38);
  }
  return s;
}

struct core {
  uint32_t w[CORE_STATE_WORDS];
  core_ctx c;
  core() {
    std::memset(w, 0, sizeof w);
    c.w = w;
    w[CS_X0] = 0x123456;
    w[CS_X1] = 0x654321;
    w[CS_Y0] = 0x7ABCDE;
    w[CS_Y1] = 0x800001;
    w[CS_A1] = 0x100000;
    w[CS_B1] = 0xF00000;
    w[CS_B2] = 0xFF;
  }
};

void bench_alu_decode_and_execute(benchmark::State& state) {
  std::vector<uint32_t> s = alu_stream();
  core k;
  for (auto _ : state) {
    for (uint32_t word : s) {
      sim_alu_decode_parallel(word, &k.w[CS_ALU_OP], false);
      sim_alu_execute(k.c);
      sim_alu_execute(k.c);
    }
    benchmark::DoNotOptimize(k.w[CS_A0]);
  }
  state.counters["ops/s"] = benchmark::Counter(double(state.iterations()) * STREAM, benchmark::Counter::kIsRate);
}
BENCHMARK(bench_alu_decode_and_execute);

void bench_alu_execute_decoded(benchmark::State& state) {
  std::vector<uint32_t> s = alu_stream();
  std::vector<uint32_t> desc(6 * STREAM);
  for (int i = 0; i < STREAM; ++i) sim_alu_decode_parallel(s[size_t(i)], &desc[size_t(6 * i)], false);
  core k;
  for (auto _ : state) {
    for (int i = 0; i < STREAM; ++i) {
      std::memcpy(&k.w[CS_ALU_OP], &desc[size_t(6 * i)], 6 * sizeof(uint32_t));
      sim_alu_execute(k.c);
      sim_alu_execute(k.c);
    }
    benchmark::DoNotOptimize(k.w[CS_A0]);
  }
  state.counters["ops/s"] = benchmark::Counter(double(state.iterations()) * STREAM, benchmark::Counter::kIsRate);
}
BENCHMARK(bench_alu_execute_decoded);

// Update and write-back of effective-address fields over registers set up
// with linear, modulo, multiple-wrap and reverse-carry modifiers.
void bench_agu_update(benchmark::State& state) {
  core k;
  const uint32_t mods[8] = {0xFFFF, 9, 0xFF, 0, 0x8007, 0x3FF, 0xFFFF, 0x1F};
  for (int r = 0; r < 8; ++r) {
    k.w[CS_M0 + r] = mods[r];
    k.w[CS_N0 + r] = uint32_t(r + 1);
    k.w[CS_R0 + r] = uint32_t(r * 0x100);
  }
  rng g;
  std::vector<uint32_t> fields(STREAM);
  for (auto& f : fields) {
    uint32_t mode = g.next() % 7;
    f = (mode == 6 ? 7 : mode) << 3 | (g.next() & 7);
  }
  for (auto _ : state) {
    for (uint32_t f : fields) {
      core_agu_update(k.c, f, true);
      core_agu_operand(k.c, f, true);
    }
    benchmark::DoNotOptimize(k.w[CS_R0]);
  }
  state.counters["updates/s"] =
      benchmark::Counter(double(state.iterations()) * STREAM, benchmark::Counter::kIsRate);
}
BENCHMARK(bench_agu_update);

}  // namespace

BENCHMARK_MAIN();
