/*
 * Sends each allocation, resize and free to the front end's allocator while fe_mode is nonzero,
 * and to the C heap otherwise.
 */
#include "core/alloc.h"

#include <cstdlib>
#include <cstring>

#include "core/fe.h"

namespace DSP_NS {

void* dsp_alloc(size_t size, int zero) {
  if (fe_mode) return fe_alloc(size, zero);
  // malloc(0) may return null, which would look like failure.
  if (size == 0) size = 1;
  void* p = zero ? calloc(1, size) : malloc(size);
  return p;
}

void* dsp_realloc(void* block, size_t size) {
  if (fe_mode) return fe_realloc(block, size);
  if (size == 0) size = 1;
  return realloc(block, size);
}

void dsp_free(void* block) {
  if (fe_mode) {
    fe_free(block);
    return;
  }
  free(block);
}

}  // namespace DSP_NS
