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

long lod_blocks_looked_at = 0;

void lod_blocks_add(int dev, int space, uint32_t start, uint32_t count, int fill,
                    const uint32_t* words) {
  if (!count || !words) return;
  bool run = !fill || count == 1;
  // Only the last block takes more words: a load's chunks and sections in a
  // row follow it, and a block further back would let the words of a later
  // block over the same addresses win over these (the last block holding an
  // address wins). A search of the list made a file of many sections at one
  // address load in quadratic time.
  if (lod_block* b = blocks_tail; run && b) {
    lod_blocks_looked_at++;
    if (b->dev == dev && b->space == space && uint64_t(b->start) + b->count == start &&
        !(b->fill && b->count > 1)) {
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
