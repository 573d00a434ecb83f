// A bare core state for the engine's unit tests: the 297 words, a context
// over them, and a deterministic random source.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "sim/device/core_state.h"

namespace DSP_NS {

struct core_fixture {
  uint32_t w[CORE_STATE_WORDS];
  core_ctx c;
  std::vector<int> changed, read;
  explicit core_fixture(bool v1 = false, bool record = false) {
    std::memset(w, 0, sizeof w);
    c.w = w;
    c.v1 = v1;
    c.model_bits = v1 ? 2 : 4;
    c.owner = this;
    if (record) {
      c.note_changed = [](core_ctx& cc, int row) { static_cast<core_fixture*>(cc.owner)->changed.push_back(row); };
      c.note_read = [](core_ctx& cc, int row) { static_cast<core_fixture*>(cc.owner)->read.push_back(row); };
    }
  }
};

// splitmix64: fixed seeds keep every run the same.
struct test_rng {
  uint64_t s;
  explicit test_rng(uint64_t seed) : s(seed) {}
  uint64_t next() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t below(uint32_t n) { return uint32_t(next() % n); }
};

}  // namespace DSP_NS
