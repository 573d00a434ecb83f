/*
 * Keeps a state's breakpoints as a singly linked list in ascending number order, tests their
 * condition codes, and formats them for listing. Insertion maintains the order that the search for
 * a free number relies on. Removal unlinks a record and then hands it to a shared release step,
 * which frees it at once or, while a walk is open, parks it on a file-wide deferred list until the
 * outermost walk ends.
 */
#include "core/brk.h"

#include <cstdio>
#include <cstdlib>

#include "cdb/cdb.h"
#include "isa/isa_cond.h"
#include "model/device.h"

namespace DSP_NS {

static const uint32_t condition_words[17] = {0x200, 0x300, 0x308, 0x305, 0x30a, 0x30d,
                                             0x301, 0x307, 0x306, 0x30f, 0x30e, 0x309,
                                             0x30b, 0x302, 0x303, 0x30c, 0x304};

uint32_t brk_condition_word(int k) { return k >= 0 && k < 17 ? condition_words[k] : 0x200; }

int brk_condition_holds(const break_rec* b, uint32_t sr) {
  // The subtraction is unsigned, so a type below BRK_TYPE_SW wraps to a large k and counts as
  // unconditional, like k == 0. For k = 4 the word is 0x30a, and its low four bits, 0xa, are the
  // code tested against sr.
  uint32_t k = b->type - BRK_TYPE_SW;
  if (k == 0 || k >= 17) return 1;
  return isa_cc_holds(condition_words[k] & 0xf, sr);
}

// Needs ascending order: numbers 1, 2, 4 raise n to 3, then 4 ends the scan and 3 is returned.
// Duplicates are harmless, and an empty list gives 1.
int32_t brk_lowest_free(const break_rec* head) {
  int32_t n = 1;
  for (const break_rec* b = head; b; b = b->next) {
    if (b->number == n) n++;
    else if (b->number > n) break;
  }
  return n;
}

void brk_insert(dbg_state* st, break_rec* rec) {
  // Holding the address of the link lets the head be handled like any other position; <= puts a
  // record after those with an equal number.
  break_rec** at = &st->break_head;
  while (*at && (*at)->number <= rec->number) at = &(*at)->next;
  rec->next = *at;
  *at = rec;
}

// Records taken out while a walk over the list runs (a command of a
// breakpoint may remove the one being applied): freed when the walk ends.
static int walk_depth = 0;
static break_rec* deferred = nullptr;

static void release(break_rec* b) {
  if (walk_depth > 0) {
    // Reuses the next link, so callers must unlink the record and read its successor first.
    b->next = deferred;
    deferred = b;
    return;
  }
  if (b->c_condition) cdb_free_tree(b->c_condition);
  free(b->parsed);
  free(b);
}

void brk_walk_begin() { walk_depth++; }

void brk_walk_end() {
  // Walks nest: only the end that brings the depth to zero drains the list, so release then really
  // frees.
  if (walk_depth > 0 && --walk_depth > 0) return;
  while (break_rec* b = deferred) {
    deferred = b->next;
    release(b);
  }
}

int brk_remove_numbers(dbg_state* st, int32_t first, int32_t last) {
  int n = 0;
  for (break_rec** at = &st->break_head; *at;) {
    break_rec* b = *at;
    if (b->number >= first && b->number <= last) {
      *at = b->next;
      release(b);
      n++;
    } else {
      // Advances only when nothing was removed; after a removal, at already points to the
      // following record.
      at = &b->next;
    }
  }
  return n;
}

void brk_free_list(dbg_state* st) {
  while (st->break_head) {
    break_rec* b = st->break_head;
    st->break_head = b->next;
    release(b);
  }
}

void brk_free_all() {
  if (cur_state) brk_free_list(cur_state);
}

namespace {
const char* const action_names[8] = {"h", "i1", "i2", "i3", "i4", "n", "s", "x "};
const char* const access_texts[4] = {"   ", "w  ", "r  ", "rw "};

const char* space_prefix(uint32_t type) {
  switch (type & 0xf00000) {
    case 0x800000: return "x:";
    case 0x400000: return "y:";
    case 0x200000: return "l:";
    default: return "p:";
  }
}
}  // namespace

void brk_list_line(const break_rec* b, char* out, size_t size) {
  char cond[270] = "";
  if (b->condition[0]) snprintf(cond, sizeof cond, "t(%s)", b->condition);
  const char* act = action_names[b->action >= 0 && b->action < 8 ? b->action : 0];
  const char* mark = b->enabled ? "" : " disabled";
  if (brk_is_eof(b)) {
    snprintf(out, size, "Break #%d eof #%ld %s %ld %s%s %s", b->number, long(b->eof_file), cond,
             long(b->count), act, b->command, mark);
    return;
  }
  char addr[48];
  // An end of zero or equal to start means a single address, printed without a range.
  if (b->end != 0 && b->end != b->start)
    snprintf(addr, sizeof addr, "%s$%lx..$%lx", space_prefix(b->type), (unsigned long)b->start,
             (unsigned long)b->end);
  else
    snprintf(addr, sizeof addr, "%s$%lx", space_prefix(b->type), (unsigned long)b->start);
  if (brk_is_hw(b)) {
    uint32_t k = b->type & 0xff;
    snprintf(out, size, "Break #%d %s %s %s %s %ld %s%s %s", b->number, access_texts[b->access & 3],
             BRK_KINDS[BRK_PORT_STD].hw.at(k), addr, cond, long(b->count), act, b->command, mark);
    return;
  }
  uint32_t k = b->type & 0xff;
  snprintf(out, size, "Break #%d %s %s %s %ld %s%s %s", b->number,
           BRK_KINDS[BRK_PORT_STD].sw.at(k), addr, cond, long(b->count), act, b->command, mark);
}

}  // namespace DSP_NS
