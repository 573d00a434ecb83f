// The loader's block list: what the object loader wrote, in load order, as
// runs of words or one-word fill values.
#include <vector>

#include "core/lod.h"

namespace DSP_NS {

namespace {

struct lod_block {
  int dev;
  int space;
  uint32_t start;
  uint32_t count;
  int fill;                      // one value for every address
  std::vector<uint32_t> words;   // count words, or the one fill value
  lod_block* next;
};

lod_block* blocks_head = nullptr;
lod_block* blocks_tail = nullptr;

}  // namespace

void lod_blocks_add(int dev, int space, uint32_t start, uint32_t count, int fill,
                    const uint32_t* words) {
  if (!count || !words) return;
  bool run = !fill || count == 1;
  if (run) {
    for (lod_block* b = blocks_head; b; b = b->next) {
      if (b->dev != dev || b->space != space || uint64_t(b->start) + b->count != start) continue;
      if (b->fill && b->count > 1) continue;
      // A one-word fill followed by more words becomes a run.
      b->fill = 0;
      b->words.insert(b->words.end(), words, words + count);
      b->count += count;
      return;
    }
  }
  lod_block* b = new lod_block{dev, space, start, count, fill ? 1 : 0, {}, nullptr};
  if (fill)
    b->words.assign(words, words + 1);
  else
    b->words.assign(words, words + count);
  if (blocks_tail)
    blocks_tail->next = b;
  else
    blocks_head = b;
  blocks_tail = b;
}

void lod_blocks_clear() {
  while (blocks_head) {
    lod_block* next = blocks_head->next;
    delete blocks_head;
    blocks_head = next;
  }
  blocks_tail = nullptr;
}

int lod_blocks_find_word(int dev, int space, uint32_t address, uint32_t* word) {
  // Later loads cover earlier ones: the last block holding the address wins.
  const lod_block* found = nullptr;
  for (const lod_block* b = blocks_head; b; b = b->next)
    if (b->dev == dev && b->space == space && address >= b->start &&
        uint64_t(address) < uint64_t(b->start) + b->count)
      found = b;
  if (!found) return 0;
  *word = found->fill ? found->words[0] : found->words[address - found->start];
  return 1;
}

}  // namespace DSP_NS
