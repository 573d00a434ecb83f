// Range maps of the memory display state.
#include "base/rmap.h"

#include "base/alloc.h"
#include "base/dbg_state.h"

namespace DSP_NS {

void (*dev_mem_changed)() = nullptr;

static rmap_node* rmap_new(uint32_t value, uint32_t first, uint32_t last) {
  rmap_node* n = static_cast<rmap_node*>(dsp_alloc(sizeof(rmap_node), 1));
  if (!n) return nullptr;
  n->value = value;
  n->first = first;
  n->last = last;
  n->next = nullptr;
  return n;
}

// True when the range has the value already inside one node whose
// neighbours differ from it: setting it would change nothing. Every display
// resets the shown maps of all blocks, most of them hidden already.
static bool rmap_holds(const rmap_node* n, uint32_t first, uint32_t last, uint32_t value) {
  const rmap_node* prev = nullptr;
  while (n && n->last < first) {
    prev = n;
    n = n->next;
  }
  if (!n || n->value != value || n->first > first || n->last < last) return false;
  if (prev && prev->value == value && prev->last + 1 == n->first) return false;
  const rmap_node* p = n->next;
  return !(p && p->value == value && p->first == n->last + 1);
}

// One non-wrapping range. Up to two nodes are taken before the map changes,
// so a failed allocation changes nothing.
static void rmap_set_range(rmap_node** map, uint32_t first, uint32_t last, uint32_t top,
                           uint32_t value) {
  if (!*map) {
    *map = rmap_new(0, 0, top);
    if (!*map) return;
  }
  if (rmap_holds(*map, first, last, value)) return;
  rmap_node* spare[2] = {rmap_new(0, 0, 0), rmap_new(0, 0, 0)};
  if (!spare[0] || !spare[1]) {
    dsp_free(spare[0]);
    dsp_free(spare[1]);
    return;
  }
  int used = 0;
  auto take = [&](uint32_t v, uint32_t f, uint32_t l) {
    rmap_node* n = spare[used++];
    n->value = v;
    n->first = f;
    n->last = l;
    n->next = nullptr;
    return n;
  };

  rmap_node* prev = nullptr;
  rmap_node* n = *map;
  while (n && n->last < first) {
    prev = n;
    n = n->next;
  }
  rmap_node* cur;
  if (!n) {
    // Beyond the map's end: append, closing any gap with value 0.
    uint32_t from = prev->last + 1;
    if (from < first) {
      prev->next = take(0, from, first - 1);
      prev = prev->next;
    }
    cur = take(value, first, last);
    prev->next = cur;
  } else if (n->value == value) {
    if (n->first > first) n->first = first;
    if (last > n->last) n->last = last;
    cur = n;
  } else if (n->first < first) {
    // Cut: the head keeps its value, the tail (if any) too.
    cur = take(value, first, last);
    if (n->last > last) {
      rmap_node* tail = take(n->value, last + 1, n->last);
      tail->next = n->next;
      cur->next = tail;
    } else {
      cur->next = n->next;
    }
    n->last = first - 1;
    n->next = cur;
    prev = n;
  } else {
    if (n->last > last) {
      rmap_node* tail = take(n->value, last + 1, n->last);
      tail->next = n->next;
      n->next = tail;
      n->last = last;
    } else {
      n->last = last;
    }
    n->first = first;
    n->value = value;
    cur = n;
  }
  // Following nodes: swallow those inside, cut the one overlapping the end,
  // merge an equal neighbour.
  rmap_node* p = cur->next;
  while (p && p->first <= cur->last) {
    if (p->last <= cur->last) {
      cur->next = p->next;
      dsp_free(p);
      p = cur->next;
    } else {
      p->first = cur->last + 1;
      break;
    }
  }
  if (p && p->value == cur->value && p->first == cur->last + 1) {
    cur->last = p->last;
    cur->next = p->next;
    dsp_free(p);
  }
  if (prev && prev->next == cur && prev->value == cur->value && prev->last + 1 == cur->first) {
    prev->last = cur->last;
    prev->next = cur->next;
    dsp_free(cur);
  }
  for (int k = used; k < 2; k++) dsp_free(spare[k]);
}

void rmap_set(rmap_node** map, uint32_t first, uint32_t last, uint32_t top, uint32_t value) {
  if (!map) return;
  if (last < first) {
    rmap_set_range(map, first, top, top, value);
    rmap_set_range(map, 0, last, top, value);
    return;
  }
  rmap_set_range(map, first, last, top, value);
}

uint32_t rmap_get(const rmap_node* map, uint32_t address) {
  for (; map; map = map->next)
    if (address >= map->first && address <= map->last) return map->value;
  return 0;
}

void rmap_free(rmap_node** map) {
  if (!map) return;
  while (*map) {
    rmap_node* next = (*map)->next;
    dsp_free(*map);
    *map = next;
  }
}

}  // namespace DSP_NS
