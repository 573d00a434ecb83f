// Allocation of the shared core and the paged memory image.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "base/config.h"

namespace DSP_NS {

// All allocation of the core goes through these. When the heap is exhausted
// they write pages of the paged images out to the swap files and retry; only
// when nothing is left to write out do they report and return null.
void* dsp_alloc(size_t size, int zero);
void* dsp_realloc(void* block, size_t size);
void dsp_free(void* block);

// Tests: when set and it answers nonzero, the request counts as failed by
// the heap, so page-out can be exercised without exhausting the real heap.
extern int (*dsp_alloc_fail_hook)(size_t size);

constexpr int MEM_PAGE_WORDS = 256;
constexpr long MEM_PAGE_BYTES = MEM_PAGE_WORDS * 4;

// One run of pages of a paged memory block. The list is circular in address
// order; a page covers its start up to the next page's start (the last page
// up to the end of the 32-bit address space).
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

// A free page slot of a swap file (freed by a page-in).
struct swap_slot {
  swap_slot* next;
  long offset;
};

// Where a device's pages go when they are written out. The file is created
// on the first page-out, in dir, with a unique name built from name, the
// device number and ".MEM"; it is removed when closed and at exit.
struct mem_swap {
  FILE* file;
  swap_slot* free;
  int dev;                 // device number, part of the file name
  const char* dir;         // the device's working directory
  const char* name;        // the device type's paged-image name ("DSPMEM")
  char path[LINE_MAX_CHARS + 32];  // the created file; empty while none
  mem_swap* next_open;     // chain of existing swap files, for removal at exit
};

// The image of one paged block: the page used last, the page used before it,
// and the swap file of the device it belongs to.
struct mem_image {
  mem_page* last;
  mem_page* prev;
  mem_swap* swap;
};

// One block's image.
int mem_image_create(mem_image* image, mem_swap* swap);  // 1, or 0 when out of memory
void mem_image_destroy(mem_image* image);                // frees every page and buffer
void mem_image_reset(mem_image* image);                  // back to one run of 0
int mem_image_get(mem_image* image, uint32_t address, uint32_t* out);
// 1 stored, 0 when the word could not be kept (no memory for its page).
int mem_image_put(mem_image* image, uint32_t address, uint32_t value);
int mem_image_save(mem_image* image, FILE* f);
int mem_image_load(mem_image* image, FILE* f);

// Page-in and page-out of one page through its image's swap file. Swap-file
// failures end the program with status 1.
int m_gdisk(mem_page* page, mem_swap* swap);
void m_pdisk(mem_page* page, mem_swap* swap);

// Writes one buffer page of some device out; 1 when a page was written.
int mem_page_out();
// Tests: when set, page-out walks the images this gives (index 0, 1, ... in
// device and block order, null after the last) instead of the devices.
extern mem_image* (*mem_page_out_source)(int index);

// Closes a swap file and removes it; frees its free-slot list.
void mem_swap_close(mem_swap* swap);
// Closes and removes every swap file (quit, and at exit).
void mem_swap_remove_all();

// Per device, on the blocks that the device type marks as paged.
int mem_image_init();  // the current device; 1, or 0 when out of memory
void mem_image_free(int dev);
void mem_image_close(int dev);
int mem_image_read(int dev, int space, uint32_t address, uint32_t* out);
void mem_image_write(int dev, int space, uint32_t address, uint32_t value);
int mem_image_save_device(int dev, FILE* f);
int mem_image_load_device(int dev, FILE* f);

}  // namespace DSP_NS
