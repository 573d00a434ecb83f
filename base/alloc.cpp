#include "base/alloc.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include <sys/mman.h>
#include <sys/resource.h>

#include "base/fe.h"
#include "base/mem_page.h"

namespace DSP_NS {

int (*dsp_alloc_fail_hook)(size_t size) = nullptr;

namespace {

mem_image* (*device_images)(int index) = nullptr;
void print_out_of_memory(const char* text) { fe_print(text, 1); }
void (*out_of_memory)(const char* text) = print_out_of_memory;
// (a default id: no program installed its images yet)
std::thread::id owner;

uint64_t refusals = 0;
bool quiet_now = false;

size_t room = 0;
// Who keeps the room now: nobody, the GUI's loop (lasting requests) or a
// run (every request).
int keeper = DSP_ROOM_NONE;

void refused(const char* text) {
  refusals++;
  dsp_alloc_report(text);
}

// One heap request; the test hook may refuse it as an exhausted heap would.
void* heap_request(void* block, size_t size, int zero) {
  if (dsp_alloc_fail_hook && dsp_alloc_fail_hook(size)) return nullptr;
  if (block) return realloc(block, size);
  return zero ? calloc(1, size) : malloc(size);
}

// The standard library's requests (containers, strings) page out as
// dsp_alloc does before they give up with std::bad_alloc; on another
// thread than the images' page-out finds nothing.
void page_out_or_throw() {
  if (!mem_page_out()) throw std::bad_alloc();
}

}  // namespace

void dsp_alloc_install(mem_image* (*images)(int), void (*report)(const char*)) {
  device_images = images;
  dsp_alloc_set_report(report);
  owner = std::this_thread::get_id();
  std::set_new_handler(page_out_or_throw);
}

void dsp_alloc_set_report(void (*report)(const char*)) { out_of_memory = report ? report : print_out_of_memory; }

void dsp_alloc_keep_room(size_t bytes) {
  rlimit limit{};
  // Without a limit the address space is not what runs out first, and the
  // look costs two system calls a request.
  const bool limited = getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
  room = limited ? bytes : 0;
}

bool dsp_alloc_room_short(size_t more) {
  if (room == 0 || keeper == DSP_ROOM_NONE) return false;
  const size_t keep = room + more;
  // A mapping that reserves nothing still counts against the limit: whether
  // the room could be mapped is whether it is there.
  void* p = mmap(nullptr, keep, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return true;
  munmap(p, keep);
  return false;
}

bool dsp_alloc_room_refuses(size_t size, int (*page_out)()) {
  if (!dsp_alloc_room_short()) return false;
  if (size > size_t(MEM_PAGE_BYTES)) return true;
  // (a page written out makes room for a small request, wherever it is)
  return !page_out() && keeper == DSP_ROOM_RUN;
}

dsp_alloc_room::dsp_alloc_room(dsp_room_keeper k) : was_(keeper) {
  if (k != DSP_ROOM_LOOP || keeper == DSP_ROOM_NONE) keeper = k;
}
dsp_alloc_room::~dsp_alloc_room() { keeper = was_; }

bool dsp_alloc_owner_thread() { return owner == std::thread::id() || owner == std::this_thread::get_id(); }

mem_image* dsp_alloc_image(int index) { return device_images ? device_images(index) : nullptr; }

void dsp_alloc_report(const char* text) {
  if (!quiet_now) out_of_memory(text);
}

void dsp_alloc_refused_new() { refused("Insufficient memory: dsp_alloc"); }

dsp_alloc_watch::dsp_alloc_watch(bool quiet) : refusals_(refusals), was_quiet_(quiet_now) {
  if (quiet) quiet_now = true;
}
dsp_alloc_watch::~dsp_alloc_watch() { quiet_now = was_quiet_; }
bool dsp_alloc_watch::refused() const { return refusals != refusals_; }
bool dsp_alloc_watch::quiet() { return quiet_now; }

void* dsp_alloc(size_t size, int zero) {
  if (fe_mode || fe_owns_alloc) {
    void* p = fe_alloc(size, zero);
    if (!p) refusals++;
    return p;
  }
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
  if (fe_mode || fe_owns_alloc) {
    void* p = fe_realloc(block, size);
    if (!p) refusals++;
    return p;
  }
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
