#include "base/alloc.h"

#include <cstdlib>
#include <cstring>

#include "base/fe.h"
#include "base/mem_page.h"

namespace DSP_NS {

int (*dsp_alloc_fail_hook)(size_t size) = nullptr;

static void print_out_of_memory(const char* text) { fe_print(text, 1); }
void (*mem_out_of_memory)(const char* text) = print_out_of_memory;

// One heap request; the test hook may refuse it as an exhausted heap would.
static void* heap_request(void* block, size_t size, int zero) {
  if (dsp_alloc_fail_hook && dsp_alloc_fail_hook(size)) return nullptr;
  if (block) return realloc(block, size);
  return zero ? calloc(1, size) : malloc(size);
}

void* dsp_alloc(size_t size, int zero) {
  if (fe_mode || fe_owns_alloc) return fe_alloc(size, zero);
  if (size == 0) size = 1;
  for (;;) {
    void* p = heap_request(nullptr, size, zero);
    if (p) return p;
    if (!mem_page_out()) break;
  }
  mem_out_of_memory("Insufficient memory: dsp_alloc");
  return nullptr;
}

void* dsp_realloc(void* block, size_t size) {
  if (fe_mode || fe_owns_alloc) return fe_realloc(block, size);
  if (size == 0) size = 1;
  for (;;) {
    void* p = heap_request(block, size, 0);
    if (p) return p;
    if (!mem_page_out()) break;
  }
  mem_out_of_memory("Insufficient memory: dsp_realloc");
  return nullptr;
}

void dsp_free(void* block) {
  if (fe_mode || fe_owns_alloc) {
    fe_free(block);
    return;
  }
  free(block);
}

}  // namespace DSP_NS
