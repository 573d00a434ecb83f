// STAND-IN until the simulator's memory models exist: the words of each
// device's P, X and Y spaces are kept in a store of this process.
#include <vector>

#include "model/access.h"
#include "model/target.h"

namespace DSP_NS {

namespace {

std::vector<uint32_t> store[DEV_LIMIT][3];

uint32_t* store_word(int dev, int kind, uint32_t a) {
  if (dev < 0 || dev >= DEV_LIMIT || kind < 0 || kind > 2 || a > 0xffffff) return nullptr;
  std::vector<uint32_t>& s = store[dev][kind];
  if (a >= s.size()) s.resize(a < 0x10000 ? 0x10000 : size_t(a) + 1, 0);
  return &s[a];
}

}  // namespace

uint32_t tgt_address_reach() { return 0xffffffu; }

int tgt_mem_read(int n, int kind, uint32_t address, uint32_t count, uint32_t* words) {
  for (uint32_t i = 0; i < count; i++) {
    uint32_t* p = store_word(n, kind, address + i);
    if (!p) return 0;
    words[i] = *p;
  }
  return 1;
}

int tgt_mem_write(int n, int kind, uint32_t address, uint32_t count, const uint32_t* words) {
  for (uint32_t i = 0; i < count; i++) {
    uint32_t* p = store_word(n, kind, address + i);
    if (!p) return 0;
    *p = words[i] & 0xffffff;
  }
  return 1;
}

int tgt_mem_fill(int n, int kind, uint32_t address, uint32_t count, uint32_t word) {
  for (uint32_t i = 0; i < count; i++)
    if (!tgt_mem_write(n, kind, address + i, 1, &word)) return 0;
  return 1;
}

}  // namespace DSP_NS
