// The paged memory image: a sparse, circular list of page runs per memory
// block, and the swap files its pages are written out to.
#pragma once
#include <cstdint>
#include <cstdio>

#include "base/config.h"

namespace DSP_NS {

constexpr int MEM_PAGE_WORDS = 256;
constexpr long MEM_PAGE_BYTES = MEM_PAGE_WORDS * 4;

// One run of pages of a paged memory block (defined in base/mem_page.cpp,
// the one place that changes a page: everything else stores through
// mem_image_put, which the store gate calls). The list is circular in
// address order; a page covers its start up to the next page's start (the
// last page up to the end of the 32-bit address space).
struct mem_page;

// What one page holds, for those that walk an image page by page to read it.
struct mem_page_view {
  const mem_page* next;
  const mem_page* prev;
  uint32_t start;
  int state;               // MP_DISK, MP_UNIFORM, MP_BUFFER
  uint32_t value;          // MP_UNIFORM: the run's value
  const uint32_t* words;   // MP_BUFFER: its 256 words, else null
  long offset;             // MP_DISK: byte offset in the swap file
};
mem_page_view mem_page_read(const mem_page* page);
enum { MP_DISK = 1, MP_UNIFORM = 2, MP_BUFFER = 4 };

// A free page slot of a swap file (freed by a page-in).
struct swap_slot {
  swap_slot* next;
  long offset;
};

// Where a device's pages go when they are written out. The file is created
// on the first page-out, in dir, with a unique name built from name, the
// device number and ".MEM"; it is removed when closed and at exit. Pages go
// in and out by plain descriptor calls, which ask the heap for nothing: a
// page-out runs when the heap has nothing left.
struct mem_swap {
  int fd = -1;             // the open file, -1 while none
  long end;                // its size: where a page without a free slot goes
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
  int buffers;  // its pages in memory (MP_BUFFER): page-out walks no image without one to give
};

// One block's image.
int mem_image_create(mem_image* image, mem_swap* swap);  // 1, or 0 when out of memory
void mem_image_destroy(mem_image* image);                // frees every page and buffer
void mem_image_reset(mem_image* image);                  // back to one run of 0
int mem_image_get(mem_image* image, uint32_t address, uint32_t* out);
// 1 stored, 0 when the word could not be kept (no memory for its page).
int mem_image_put(mem_image* image, uint32_t address, uint32_t value);
int mem_image_save(mem_image* image, FILE* f);

// What the 256-word page of an address held before a write, to put it back
// later as it was: its words where it had a buffer of its own, else the
// uniform run it lay in, which the first write cuts around it.
struct mem_page_undo {
  uint32_t base;            // the page's first address
  int32_t kind;             // MEM_UNDO_*
  uint32_t value;           // MEM_UNDO_RUN: the run's value
  bool run_before;          // the run began before the page
  bool run_after;           // and went on after it
  uint32_t words[MEM_PAGE_WORDS];  // MEM_UNDO_WORDS
};
enum : int32_t { MEM_UNDO_NONE = 0, MEM_UNDO_WORDS = 1, MEM_UNDO_RUN = 2 };
// Before the first write to the page of address: what puts it back (0 when
// the image has no pages or a page could not be read back from disk).
int mem_image_keep(mem_image* image, uint32_t address, mem_page_undo* out);
// The page back as mem_image_keep found it, structure included (the state
// file shows the runs); the undos of an image are made newest first.
void mem_image_undo(mem_image* image, const mem_page_undo& undo);
int mem_image_load(mem_image* image, FILE* f);

// Page-in and page-out of one page through its image's swap file. A failed
// page-in ends the program with status 1 (the page's words are gone); a
// failed page-out leaves the page in memory: 0. The first that fails after
// mem_swap_report_again reports on the error stream and stops what runs.
int m_gdisk(mem_page* page, mem_swap* swap);
int m_pdisk(mem_page* page, mem_swap* swap);
// A run is over: its page-outs that fail from now on are reported again.
void mem_swap_report_again();

// Writes one buffer page of some device out; 1 when a page was written
// (never on another thread than the images' own: dsp_alloc_install).
int mem_page_out();
// Tests: when set, page-out walks the images this gives (index 0, 1, ... in
// device and block order, null after the last) instead of the devices'.
extern mem_image* (*mem_page_out_source)(int index);

// Closes a swap file and removes it; frees its free-slot list.
void mem_swap_close(mem_swap* swap);
// Closes and removes every swap file (quit, and at exit).
void mem_swap_remove_all();

}  // namespace DSP_NS
