// The paged memory image: a sparse, circular list of page runs per memory
// block. Long runs of one value cost one node; only 256-word pages that were
// written hold a buffer, and buffers can be written out to the device's swap
// file when the heap runs out.
#include "base/mem_page.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "base/alloc.h"
#include "base/fe.h"
#include "base/session.h"
#include "base/text.h"

namespace DSP_NS {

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

mem_page_view mem_page_read(const mem_page* p) {
  mem_page_view v{p->next, p->prev, p->start, p->state, 0, nullptr, 0};
  if (p->state == MP_UNIFORM) v.value = p->data.value;
  else if (p->state == MP_BUFFER) v.words = p->data.buffer;
  else v.offset = p->data.offset;
  return v;
}

mem_image* (*mem_page_out_source)(int index) = nullptr;

// ---------------------------------------------------------------------------
// Swap files

static mem_swap* swap_open_head = nullptr;
static bool swap_atexit_done = false;

static void swap_unchain(mem_swap* sw) {
  for (mem_swap** p = &swap_open_head; *p; p = &(*p)->next_open) {
    if (*p == sw) {
      *p = sw->next_open;
      break;
    }
  }
  sw->next_open = nullptr;
}

void mem_swap_close(mem_swap* sw) {
  if (!sw) return;
  if (sw->fd >= 0) {
    close(sw->fd);
    sw->fd = -1;
    swap_unchain(sw);
  }
  if (sw->path[0]) {
    unlink(sw->path);
    sw->path[0] = 0;
  }
  while (sw->free) {
    swap_slot* s = sw->free;
    sw->free = s->next;
    dsp_free(s);
  }
}

static bool pdisk_reported = false;

void mem_swap_remove_all() {
  while (swap_open_head) mem_swap_close(swap_open_head);
  pdisk_reported = false;
}

static void swap_remove_at_exit() { mem_swap_remove_all(); }

// Swap-file failures leave the image inconsistent with its file; nothing can
// go on safely.
[[noreturn]] static void swap_fatal(const char* text) {
  fe_put_text_at(scr_rows - 3, 0, text, 0);
  fe_refresh();
  exit(1);
}

// Creates the swap file exclusively under a fresh name, so that no existing
// file is ever emptied or shared: DIR/NAME<dev>_XXXXXX.MEM.
static bool swap_create(mem_swap* sw) {
  const char* dir = sw->dir ? sw->dir : "";
  size_t dl = strlen(dir);
  const char* sep = (dl == 0 || dir[dl - 1] == '/' || dir[dl - 1] == ':') ? "" : "/";
  char tmpl[sizeof sw->path];
  int n = snprintf(tmpl, sizeof tmpl, "%s%s%s%d_XXXXXX.MEM", dir, sep,
                   sw->name ? sw->name : "DSPMEM", sw->dev);
  if (n < 0 || n >= (int)sizeof tmpl) return false;
  int fd = mkstemps(tmpl, 4);
  if (fd < 0) return false;
  memcpy(sw->path, tmpl, sizeof tmpl);
  sw->fd = fd;
  sw->end = 0;
  sw->next_open = swap_open_head;
  swap_open_head = sw;
  if (!swap_atexit_done) {
    swap_atexit_done = true;
    atexit(swap_remove_at_exit);
  }
  return true;
}

int m_gdisk(mem_page* page, mem_swap* sw) {
  auto* buf = static_cast<uint32_t*>(dsp_alloc(MEM_PAGE_BYTES, 0));
  if (!buf) return 0;
  long offset = page->data.offset;
  if (sw->fd < 0) {
    mem_swap_close(sw);
    swap_fatal("Error seeking in m_gdisk");
  }
  if (pread(sw->fd, buf, MEM_PAGE_BYTES, offset) != MEM_PAGE_BYTES) {
    mem_swap_close(sw);
    swap_fatal("Error reading in m_gdisk.");
  }
  // The page is still on disk while the slot node is allocated, so a
  // page-out triggered here cannot pick it.
  auto* slot = static_cast<swap_slot*>(dsp_alloc(sizeof(swap_slot), 0));
  if (slot) {
    slot->offset = offset;
    slot->next = sw->free;
    sw->free = slot;
  }
  page->state = MP_BUFFER;
  page->data.buffer = buf;
  return 1;
}

// A page-out that failed leaves its page in memory as it was, so nothing is
// lost: the report goes to the error stream, and whatever runs is stopped
// (the request Ctrl-C makes), since its allocation fails. Once a run: every
// allocation of the run tries a page-out again.
void mem_swap_report_again() { pdisk_reported = false; }

static int pdisk_failed(const char* text) {
  // (quiet: a stretch of the simulator, taken back for the shortage and
  // made again in clock order, where the page-out fails again)
  if (pdisk_reported || dsp_alloc_watch::quiet()) return 0;
  pdisk_reported = true;
  fprintf(stderr, "%s\n", text);
  fflush(stderr);
  ses_interrupt_request = 1;
  return 0;
}

int m_pdisk(mem_page* page, mem_swap* sw) {
  swap_slot* slot = sw->free;
  if (sw->fd < 0 && !swap_create(sw)) return pdisk_failed("Error opening in m_pdisk");
  const long offset = slot ? slot->offset : sw->end;
  // (a write cut short, the disk full, leaves the page in memory: its slot
  // is written whole again by the next page-out)
  if (pwrite(sw->fd, page->data.buffer, MEM_PAGE_BYTES, offset) != MEM_PAGE_BYTES)
    return pdisk_failed("Error writing block in m_pdisk.");
  if (!slot) sw->end += MEM_PAGE_BYTES;
  dsp_free(page->data.buffer);
  page->state = MP_DISK;
  page->data.offset = offset;
  if (slot) {
    sw->free = slot->next;
    dsp_free(slot);
  }
  return 1;
}

// ---------------------------------------------------------------------------
// One block's image

static mem_page* page_new(uint32_t start, uint32_t value) {
  auto* p = static_cast<mem_page*>(dsp_alloc(sizeof(mem_page), 1));
  if (!p) return nullptr;
  p->next = p->prev = p;
  p->start = start;
  p->state = MP_UNIFORM;
  p->data.value = value;
  return p;
}

static void page_insert_after(mem_page* at, mem_page* p) {
  p->prev = at;
  p->next = at->next;
  at->next->prev = p;
  at->next = p;
}

// Gives up a page's contents; a disk page's slot becomes free for reuse.
// im: the image whose list holds the page, null for a list of no image.
static void page_release(mem_image* im, mem_page* p, mem_swap* sw) {
  if (p->state == MP_BUFFER) {
    dsp_free(p->data.buffer);
    if (im) im->buffers--;
  } else if (p->state == MP_DISK && sw && sw->fd >= 0) {
    auto* slot = static_cast<swap_slot*>(dsp_alloc(sizeof(swap_slot), 0));
    if (slot) {
      slot->offset = p->data.offset;
      slot->next = sw->free;
      sw->free = slot;
    }
  }
  p->state = MP_UNIFORM;
  p->data.value = 0;
}

// Frees a whole circular list given any of its pages.
static void list_free(mem_page* any, mem_swap* sw) {
  if (!any) return;
  mem_page* p = any->next;
  while (p != any) {
    mem_page* n = p->next;
    page_release(nullptr, p, sw);
    dsp_free(p);
    p = n;
  }
  page_release(nullptr, any, sw);
  dsp_free(any);
}

// A page of the image back from the swap file.
static int page_in(mem_image* im, mem_page* p) {
  if (!m_gdisk(p, im->swap)) return 0;
  im->buffers++;
  return 1;
}

int mem_image_create(mem_image* im, mem_swap* swap) {
  im->swap = swap;
  im->buffers = 0;
  im->last = im->prev = page_new(0, 0);
  return im->last ? 1 : 0;
}

void mem_image_destroy(mem_image* im) {
  list_free(im->last, im->swap);
  im->last = im->prev = nullptr;
  im->buffers = 0;
}

void mem_image_reset(mem_image* im) {
  mem_page* keep = im->last;
  if (!keep) {
    mem_image_create(im, im->swap);
    return;
  }
  mem_page* p = keep->next;
  while (p != keep) {
    mem_page* n = p->next;
    page_release(im, p, im->swap);
    dsp_free(p);
    p = n;
  }
  page_release(im, keep, im->swap);
  keep->next = keep->prev = keep;
  keep->start = 0;
  im->prev = keep;
}

static mem_page* page_find(mem_image* im, uint32_t a) {
  mem_page* p = im->last;
  while (a < p->start) p = p->prev;
  while (p->next->start != 0 && a >= p->next->start) p = p->next;
  return p;
}

static void page_used(mem_image* im, mem_page* p) {
  if (p == im->last) return;
  im->prev = im->last;
  im->last = p;
}

int mem_image_get(mem_image* im, uint32_t address, uint32_t* out) {
  if (!im->last) return 0;
  mem_page* p = page_find(im, address);
  if (p->state == MP_UNIFORM) {
    *out = p->data.value;
    return 1;
  }
  if (p->state == MP_DISK && !page_in(im, p)) return 0;
  *out = p->data.buffer[address & 0xff];
  page_used(im, p);
  return 1;
}

int mem_image_put(mem_image* im, uint32_t address, uint32_t value) {
  if (!im->last) return 0;
  mem_page* p = page_find(im, address);
  if (p->state == MP_UNIFORM) {
    uint32_t old = p->data.value;
    if (old == value) return 1;
    uint32_t base = address & ~0xffu;
    uint32_t after = base + MEM_PAGE_WORDS;  // 0 when the page is the last one of the space
    bool need_after = p->next->start != after;
    bool need_split = p->start != base;
    // Everything is allocated before the list changes, so a failure leaves
    // the image as it was (and the word unwritten).
    auto* buf = static_cast<uint32_t*>(dsp_alloc(MEM_PAGE_BYTES, 0));
    mem_page* tail = need_after && buf ? page_new(after, old) : nullptr;
    mem_page* mid = need_split && buf && (tail || !need_after) ? page_new(base, old) : nullptr;
    if (!buf || (need_after && !tail) || (need_split && !mid)) {
      dsp_free(buf);
      dsp_free(tail);
      dsp_free(mid);
      return 0;
    }
    for (int i = 0; i < MEM_PAGE_WORDS; i++) buf[i] = old;
    if (tail) page_insert_after(p, tail);
    if (mid) {
      page_insert_after(p, mid);
      p = mid;
    }
    p->state = MP_BUFFER;
    p->data.buffer = buf;
    im->buffers++;
  } else if (p->state == MP_DISK && !page_in(im, p)) {
    return 0;
  }
  p->data.buffer[address & 0xff] = value;
  page_used(im, p);
  return 1;
}

int mem_image_keep(mem_image* im, uint32_t address, mem_page_undo* out) {
  out->kind = MEM_UNDO_NONE;
  out->base = address & ~0xffu;
  if (!im->last) return 0;
  mem_page* p = page_find(im, out->base);
  if (p->state == MP_UNIFORM) {
    const uint32_t after = out->base + MEM_PAGE_WORDS;  // 0 past the last page
    out->kind = MEM_UNDO_RUN;
    out->value = p->data.value;
    out->run_before = p->start != out->base;
    out->run_after = p->next->start != after;
    return 1;
  }
  if (p->state == MP_DISK && !page_in(im, p)) return 0;
  memcpy(out->words, p->data.buffer, MEM_PAGE_BYTES);
  out->kind = MEM_UNDO_WORDS;
  return 1;
}

// Takes page p out of the list and frees it (never the only page).
static void page_unlink(mem_image* im, mem_page* p) {
  p->prev->next = p->next;
  p->next->prev = p->prev;
  if (im->last == p || im->prev == p) im->last = im->prev = p->prev;
  page_release(im, p, im->swap);
  dsp_free(p);
}

void mem_image_undo(mem_image* im, const mem_page_undo& u) {
  if (u.kind == MEM_UNDO_NONE || !im->last) return;
  mem_page* p = page_find(im, u.base);
  if (u.kind == MEM_UNDO_WORDS) {
    if (p->state == MP_DISK && !page_in(im, p)) return;
    if (p->state == MP_BUFFER) memcpy(p->data.buffer, u.words, MEM_PAGE_BYTES);
    return;
  }
  // A run the write never cut (it failed, or wrote the run's own value).
  if (p->state == MP_UNIFORM) return;
  // The write made the page a buffer at base, with the rest of the run
  // before and after it as pages of their own: the run is made whole again.
  page_release(im, p, im->swap);
  p->data.value = u.value;
  mem_page* after = p->next;
  if (u.run_after && after != p && after->start == u.base + MEM_PAGE_WORDS && after->state == MP_UNIFORM)
    page_unlink(im, after);
  if (u.run_before && p->prev != p && p->prev->state == MP_UNIFORM) page_unlink(im, p);
}

static mem_page* list_first(mem_image* im) {
  mem_page* p = im->last;
  while (p->start != 0) p = p->prev;
  return p;
}

// A buffer page's words as "%lx " each, eight to a line, formatted here and
// written at once: a printf call per word was most of a session's save.
static void save_page_words(const uint32_t* words, FILE* f) {
  char text[MEM_PAGE_WORDS * 10];
  char* end = text;
  for (int i = 0; i < MEM_PAGE_WORDS; i++) {
    if (i && i % 8 == 0) *end++ = '\n';
    end = fmt_hex(end, words[i], 1);
    *end++ = ' ';
  }
  fwrite(text, 1, size_t(end - text), f);
}

int mem_image_save(mem_image* im, FILE* f) {
  if (!im->last) return 0;
  mem_page* first = list_first(im);
  long count = 0;
  mem_page* p = first;
  do {
    count++;
    p = p->next;
  } while (p != first);
  fprintf(f, "\n%ld", count);
  p = first;
  do {
    if (p->state == MP_DISK && !page_in(im, p)) return 0;
    fprintf(f, "\n%lx", (unsigned long)p->start);
    fprintf(f, "\n%d\n", p->state);
    if (p->state == MP_BUFFER) {
      save_page_words(p->data.buffer, f);
    } else {
      fprintf(f, "%lx ", (unsigned long)p->data.value);
    }
    p = p->next;
  } while (p != first);
  fputc('\n', f);
  return ferror(f) ? 0 : 1;
}

static bool read_word(FILE* f, uint32_t* out) {
  unsigned long v;
  if (fscanf(f, "%lx ", &v) != 1 || v > 0xffffffffUL) return false;
  *out = (uint32_t)v;
  return true;
}

// Reads the whole list first and replaces the block only when it is
// complete and consistent, so a bad file leaves the image untouched.
int mem_image_load(mem_image* im, FILE* f) {
  long count;
  if (fscanf(f, "%ld ", &count) != 1 || count < 1) return 0;
  mem_page* head = nullptr;
  mem_page* tail = nullptr;
  int buffers = 0;
  bool ok = true;
  for (long k = 0; k < count && ok; k++) {
    uint32_t start;
    int state;
    ok = read_word(f, &start) && fscanf(f, "%d ", &state) == 1;
    if (!ok) break;
    if (k == 0) {
      ok = start == 0;
    } else if (tail->state == MP_BUFFER) {
      ok = start == tail->start + MEM_PAGE_WORDS;
    } else {
      ok = start > tail->start;
    }
    if (state == MP_BUFFER) {
      ok = ok && (start & 0xff) == 0 && (k < count - 1 || start == 0xffffff00u);
    } else {
      ok = ok && state == MP_UNIFORM;
    }
    if (!ok) break;
    mem_page* p = page_new(start, 0);
    if (!p) {
      ok = false;
      break;
    }
    if (tail) {
      page_insert_after(tail, p);
    } else {
      head = p;
    }
    tail = p;
    if (state == MP_BUFFER) {
      auto* buf = static_cast<uint32_t*>(dsp_alloc(MEM_PAGE_BYTES, 0));
      if (!buf) {
        ok = false;
        break;
      }
      p->state = MP_BUFFER;
      p->data.buffer = buf;
      buffers++;
      for (int i = 0; i < MEM_PAGE_WORDS && ok; i++) ok = read_word(f, &buf[i]);
    } else {
      ok = read_word(f, &p->data.value);
    }
  }
  if (!ok) {
    list_free(head, nullptr);
    return 0;
  }
  list_free(im->last, im->swap);
  im->last = im->prev = head;
  im->buffers = buffers;
  return 1;
}

// ---------------------------------------------------------------------------
// Page-out

// Walks the list backwards from the page before the last-used one and finds
// the first buffer page that is neither of the two recently used pages.
static mem_page* page_out_old(mem_image* im) {
  if (!im->last) return nullptr;
  // (no buffer page but the two recent ones: nothing to find)
  const int recent = (im->last->state == MP_BUFFER) + (im->prev != im->last && im->prev->state == MP_BUFFER);
  if (im->buffers <= recent) return nullptr;
  for (mem_page* q = im->last->prev; q != im->last; q = q->prev)
    if (q->state == MP_BUFFER && q != im->prev) return q;
  return nullptr;
}

static mem_page* page_out_recent(mem_image* im) {
  if (!im->last) return nullptr;
  return im->prev && im->prev->state == MP_BUFFER ? im->prev
         : im->last->state == MP_BUFFER            ? im->last
                                                   : nullptr;
}

int mem_page_out() {
  if (!dsp_alloc_owner_thread()) return 0;
  mem_image* (*source)(int) = mem_page_out_source ? mem_page_out_source : dsp_alloc_image;
  // Recently used pages stay in memory as long as any other page can go.
  // A page that could not be written out ends the search: the heap's
  // shortage is reported as it is.
  for (int pass = 0; pass < 2; pass++) {
    for (int i = 0;; i++) {
      mem_image* im = source(i);
      if (!im) break;
      if (mem_page* q = pass == 0 ? page_out_old(im) : page_out_recent(im)) {
        if (!m_pdisk(q, im->swap)) return 0;
        im->buffers--;
        return 1;
      }
    }
  }
  return 0;
}

}  // namespace DSP_NS
