// Allocation of the shared core and the paged memory image.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/config.h"

namespace DSP_NS {

void* dsp_alloc(size_t size, int zero);
void* dsp_realloc(void* block, size_t size);
void dsp_free(void* block);

// One run of pages of a paged memory block.
struct mem_page {
  mem_page* next;
  mem_page* prev;
  uint32_t start;
  int state;  // MP_DISK, MP_UNIFORM, MP_BUFFER
  union {
    uint32_t value;    // uniform run
    uint32_t* buffer;  // 256 words
    long offset;       // byte offset in the swap file
  } data;
};
enum { MP_DISK = 1, MP_UNIFORM = 2, MP_BUFFER = 4 };

// The two page pointers a paged block keeps in its instance block record.
struct mem_image {
  mem_page* last;  // the page used last
  mem_page* prev;  // the page used before it
};

struct swap_slot {
  swap_slot* next;
  long offset;
};

int mem_image_init();
void mem_image_free(int dev);
void mem_image_close(int dev);
int mem_image_read(int dev, int space, uint32_t address, uint32_t* out);
void mem_image_write(int dev, int space, uint32_t address, uint32_t value);
int mem_image_save(mem_image* image, FILE* f);
int mem_image_load(mem_image* image, FILE* f);
int mem_image_save_device(int dev, FILE* f);
int mem_image_load_device(int dev, FILE* f);
int mem_page_out();

}  // namespace DSP_NS
