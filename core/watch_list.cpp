// The sorted list of watch items.
#include "cdb/cdb.h"
#include "base/alloc.h"
#include "core/watch.h"

namespace DSP_NS {

// Keeps items in a singly linked list sorted by rising number. The calls taking a state pass the
// address of its head link to the _at forms, so both kinds of list share one walk.
int32_t watch_next_number(const watch_item* head) {
  int32_t n = 1;
  // Stops at the first gap: with 1, 2 and 4 taken, n reaches 3 and item 4 ends the loop.
  for (const watch_item* w = head; w && w->number <= n; w = w->next)
    if (w->number == n) n++;
  return n;
}

watch_item* watch_find(watch_item* head, int32_t number) {
  for (watch_item* w = head; w; w = w->next)
    if (w->number == number) return w;
  return nullptr;
}

void watch_insert(dbg_state* st, watch_item* item) { watch_insert_at(&st->watch_head, item); }

void watch_insert_at(watch_item** first, watch_item* item) {
  // Walking links rather than items lets an insertion at the head need no special case; an equal
  // number goes after those present.
  watch_item** link = first;
  while (*link && (*link)->number <= item->number) link = &(*link)->next;
  item->next = *link;
  *link = item;
}

static void watch_free(watch_item* w) {
  if (w->c_expression) cdb_free_tree(w->c_expression);
  dsp_free(w);
}

int watch_remove(dbg_state* st, int32_t number) { return watch_remove_at(&st->watch_head, number); }

int watch_remove_at(watch_item** first, int32_t number) {
  for (watch_item** link = first; *link; link = &(*link)->next) {
    if ((*link)->number != number) continue;
    watch_item* w = *link;
    *link = w->next;
    watch_free(w);
    return 1;
  }
  return 0;
}

void watch_clear(dbg_state* st) { watch_clear_at(&st->watch_head); }

void watch_clear_at(watch_item** first) {
  while (watch_item* w = *first) {
    *first = w->next;
    watch_free(w);
  }
}

}  // namespace DSP_NS
