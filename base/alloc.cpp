#include "base/alloc.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/fe.h"
#include "base/mem_page.h"

namespace DSP_NS {

int (*dsp_alloc_fail_hook)(size_t size) = nullptr;

static void print_out_of_memory(const char* text) { fe_print(text, 1); }
void (*mem_out_of_memory)(const char* text) = print_out_of_memory;
uint64_t dsp_alloc_refusals = 0;
bool dsp_alloc_quiet = false;

static void refused(const char* text) {
  dsp_alloc_refusals++;
  if (!dsp_alloc_quiet) mem_out_of_memory(text);
}

// One heap request; the test hook may refuse it as an exhausted heap would.
static void* heap_request(void* block, size_t size, int zero) {
  if (dsp_alloc_fail_hook && dsp_alloc_fail_hook(size)) return nullptr;
  if (block) return realloc(block, size);
  return zero ? calloc(1, size) : malloc(size);
}

// The standard library's requests (containers, strings) page out as
// dsp_alloc does before they give up with std::bad_alloc.
static void page_out_or_throw() {
  if (!mem_page_out()) throw std::bad_alloc();
}
[[maybe_unused]] static const bool new_handler_installed = (std::set_new_handler(page_out_or_throw), true);

void* dsp_alloc(size_t size, int zero) {
  if (fe_mode || fe_owns_alloc) return fe_alloc(size, zero);
  if (size == 0) size = 1;
  for (;;) {
    void* p = heap_request(nullptr, size, zero);
    if (p) return p;
    if (!mem_page_out()) break;
  }
  refused("Insufficient memory: dsp_alloc");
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
  refused("Insufficient memory: dsp_realloc");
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
