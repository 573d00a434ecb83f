// Range maps: a sorted list of {value, first, last} nodes covering a block's
// addresses, neighbours of equal value merged. They hold the display modes,
// the shown ranges and the display radixes of memory per address.
#pragma once
#include <cstdint>

#include "base/config.h"
#include "base/dbg_state.h"

namespace DSP_NS {

// Gives first..last the value. last below first wraps: first..top and
// 0..last. An empty map first becomes one node {0, 0, top}. A failed node
// allocation leaves the map as it was.
void rmap_set(rmap_node** map, uint32_t first, uint32_t last, uint32_t top, uint32_t value);
// The value at the address; 0 for an empty map or an address beyond it.
uint32_t rmap_get(const rmap_node* map, uint32_t address);
// Frees every node and empties the map.
void rmap_free(rmap_node** map);

}  // namespace DSP_NS
