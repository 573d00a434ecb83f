// Pieces shared by the memory-file readers and writers: the blocks behind a
// space code and the progress line.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/config.h"

namespace DSP_NS {

// Chunk of addresses per target transfer and progress line.
constexpr int LOD_CHUNK = 256;

// The first block of a space code on the current device type.
struct lod_space {
  int space;
  int block;
  int is_long;         // two words per address (value format of two words)
  uint32_t mask;       // the block's address mask
  const char* name;
};
// 1 with the record filled, 0 when the current type has no block of that space.
int lod_space_info(int space, lod_space* out);

// "<lead> Dv#<n> <prep> <block>:$<address>\t" on the help line, and a refresh
// outside front-end mode; nothing in the simulator configuration.
void lod_progress(const char* lead, const char* prep, const char* block, uint32_t address);

// The contiguous runs of the saved range first..last in a block whose
// addresses wrap at mask: one, or two when the range wraps past the end of
// the block to 0 (a last address just below the first is the whole block).
// A file gets one record or section per run, so that it loads back.
struct lod_run {
  uint32_t first;
  uint64_t count;
};
int lod_split_range(uint32_t first, uint32_t last, uint32_t mask, lod_run runs[2]);

// Register pc of device n gets address (high word 0); 1 / 0.
int lod_write_pc(int n, uint32_t address);


}  // namespace DSP_NS
