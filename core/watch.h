// Watch items of a device: a numbered list of expressions whose values the
// watch command (and the GUI's watch window) prints.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/config.h"
#include "base/dbg_state.h"

namespace DSP_NS {

struct cdb_node;

enum : int32_t {
  WATCH_C = 0,      // C expression (compiled tree)
  WATCH_REG = 1,    // register
  WATCH_EXPR = 2,   // address or DSP expression
  WATCH_FLOAT = 3,  // floating DSP expression
};

struct watch_item {
  int32_t number;      // 1 or more
  char text[256];      // as typed, from the expression to the end of the line
  int32_t kind;        // WATCH_*
  int32_t radix;       // -1 default, else 0 b, 1 d, 2 f, 3 h, 4 u
  int32_t spare1, spare2;
  cdb_node* c_expression;
  int32_t scope_block, scope_function;
  watch_item* next;    // next item, higher number
};

// Lowest number not taken, walking the sorted list from 1.
int32_t watch_next_number(const watch_item* head);
watch_item* watch_find(watch_item* head, int32_t number);
// Inserts before the first item with a higher number, else at the end.
void watch_insert(dbg_state* st, watch_item* item);
// Removes (and frees) the item of that number; 1 when one was removed.
int watch_remove(dbg_state* st, int32_t number);
// Frees every item of the state.
void watch_clear(dbg_state* st);
// The same on a list of its own (a GUI watch window's), from its first link.
void watch_insert_at(watch_item** first, watch_item* item);
int watch_remove_at(watch_item** first, int32_t number);
void watch_clear_at(watch_item** first);

}  // namespace DSP_NS
