// Allocation of the shared core.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/config.h"

namespace DSP_NS {

// All allocation of the core goes through these. When the heap is exhausted
// they write pages of the paged images out to the swap files and retry; only
// when nothing is left to write out do they report and return null. The
// standard library's requests (operator new) page out the same way before
// they throw std::bad_alloc.
void* dsp_alloc(size_t size, int zero);
void* dsp_realloc(void* block, size_t size);
void dsp_free(void* block);

// Tests: when set and it answers nonzero, the request counts as failed by
// the heap, so page-out can be exercised without exhausting the real heap.
extern int (*dsp_alloc_fail_hook)(size_t size);

// Where a failed request is reported; the device records point it at the
// current device's session (default: printed).
extern void (*mem_out_of_memory)(const char* text);
// The requests refused since the program began, whether reported or not
// (what a caller that cannot tell a refusal from its own failure compares).
extern uint64_t dsp_alloc_refusals;
// While set, a refused request is not reported: the simulator's stretches
// set it, whose shortage is taken back and met again in clock order, where
// it shows.
extern bool dsp_alloc_quiet;

}  // namespace DSP_NS
