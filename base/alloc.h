// Allocation of the shared core.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/config.h"

namespace DSP_NS {

struct mem_image;

// All allocation of the core goes through these. When the heap is exhausted
// they write pages of the paged images out to the swap files and retry; only
// when nothing is left to write out do they report and return null. The
// standard library's requests (operator new) page out the same way before
// they throw std::bad_alloc.
void* dsp_alloc(size_t size, int zero);
void* dsp_realloc(void* block, size_t size);
void dsp_free(void* block);

// Memory pressure, wired once by a program's start-up (mem_pressure_install,
// core/mem_image.h, calls this): images walks the devices' paged images for
// page-out (index 0, 1, ... in device and block order, null after the
// last), report says a refused request where the user sees it. The calling
// thread owns the images: only its requests page out. Any other thread's
// (the toolkit's, the converter's TCP face) would walk the page lists while
// this one works on them, so its operator new gives up at once.
void dsp_alloc_install(mem_image* (*images)(int index), void (*report)(const char* text));
// Says a refused request through report from now on, and nothing more:
// for the simulated chips behind a GUI debugger, whose refusals are its
// session's to say, while their images are none of its page-out's.
void dsp_alloc_set_report(void (*report)(const char* text));
// Whether page-out may run here: on the images' thread, or anywhere before
// a program installed its images (tests).
bool dsp_alloc_owner_thread();
// The devices' images as installed (null: none).
mem_image* dsp_alloc_image(int index);

// Room the core leaves to a front end whose toolkit cannot survive a
// request of its own refused (the GUI programs: a refused paint or event
// aborts in the toolkit): under an address-space limit, while less than
// bytes more could be mapped, the core's requests take only what its pages
// give back as they go out. A run keeps it (dsp_alloc_room, DSP_ROOM_RUN): it goes on
// for as long as it finds memory. A GUI's event loop keeps it from the
// lasting requests, those larger than a page (DSP_ROOM_LOOP): a
// device or a block defined between runs took the last of it, where a
// command's small requests come and go with it. The start-up takes what it
// needs and looks for the room once, before the first paint. 0 (the
// default): no room kept.
void dsp_alloc_keep_room(size_t bytes);
// Whether the room is short now (never without a limit, nor where nothing
// keeps it); with more, whether the room and more besides are short (what
// the front end is about to take from the toolkit's side: a window).
bool dsp_alloc_room_short(size_t more = 0);
// Whether a request of size bytes must be refused for the room, once
// page-out was asked for room of its own (page_out: writes a page out,
// nonzero if it did): while the room is short, one larger than a page, and in
// a run one that no page written out makes up for.
bool dsp_alloc_room_refuses(size_t size, int (*page_out)());
// Who keeps the room while a dsp_alloc_room lives:
//   DSP_ROOM_RUN   the core's requests keep it (a run's clocks);
//   DSP_ROOM_LOOP  a GUI program's event loop: the core's lasting requests
//                  keep it outside the runs (a run's keeper stays);
//   DSP_ROOM_NONE  nothing keeps it: requests that take back what was just
//                  given back (a device made again as it was) leave the
//                  room as it was.
enum dsp_room_keeper { DSP_ROOM_NONE, DSP_ROOM_LOOP, DSP_ROOM_RUN };
struct dsp_alloc_room {
  explicit dsp_alloc_room(dsp_room_keeper keeper);
  ~dsp_alloc_room();
  dsp_alloc_room(const dsp_alloc_room&) = delete;
  dsp_alloc_room& operator=(const dsp_alloc_room&) = delete;
  int was_;
};

// The front end that allocates for the core (fe_alloc) says a refused
// request through this, unless a quiet watch is open.
void dsp_alloc_report(const char* text);
// A request of the standard library's refused (std::bad_alloc, caught
// where the core can still go on): counted as a refusal of dsp_alloc's and
// said in the same words.
void dsp_alloc_refused_new();

// Watches the requests refused while it lives, whether reported or not
// (what a caller that cannot tell a refusal from its own failure asks). A
// quiet watch keeps them, and the swap files' failures, unreported: the
// simulator's stretches are quiet, whose shortage is taken back and met
// again in clock order, where it shows.
class dsp_alloc_watch {
 public:
  explicit dsp_alloc_watch(bool quiet = false);
  ~dsp_alloc_watch();
  dsp_alloc_watch(const dsp_alloc_watch&) = delete;
  dsp_alloc_watch& operator=(const dsp_alloc_watch&) = delete;
  bool refused() const;
  // Whether a quiet watch is open.
  static bool quiet();

 private:
  uint64_t refusals_;
  bool was_quiet_;
};

// Tests: when set and it answers nonzero, the request counts as failed by
// the heap, so page-out can be exercised without exhausting the real heap.
extern int (*dsp_alloc_fail_hook)(size_t size);

}  // namespace DSP_NS
