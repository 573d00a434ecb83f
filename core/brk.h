// Breakpoint records of a device and the operations on its sorted list.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/config.h"
#include "base/dbg_state.h"
#include "base/dsp_value.h"
#include "core/brk_kinds.h"

namespace DSP_NS {

struct cdb_node;

enum : int32_t {
  BRK_ACT_H = 0, BRK_ACT_I1 = 1, BRK_ACT_I4 = 4, BRK_ACT_N = 5, BRK_ACT_S = 6, BRK_ACT_X = 7,
};

constexpr uint32_t BRK_TYPE_EOF = 0x40000011u;
constexpr uint32_t BRK_TYPE_SW = 0x40100000u;  // plus the condition index
constexpr uint32_t BRK_HW_BIT = 0x80000000u;

struct break_rec {
  int32_t number;
  uint32_t type;
  int32_t flags;
  int32_t action;
  char condition[256];
  char command[256];
  int32_t enabled;
  dsp_value condition_token;
  break_rec* next;
  cdb_node* c_condition;
  int32_t scope_function, scope_block;
  int32_t access, access2;
  int32_t compare1, compare2, combine;
  uint32_t start, end;
  int32_t count;
  int32_t reload;
  uint32_t debug_word;
  uint32_t saved_word;
  int32_t spare;
  int32_t eof_file;
  void* parsed;        // simulator: the expression's parsed form (malloc'd), or null
};

inline bool brk_is_eof(const break_rec* b) { return b->type == BRK_TYPE_EOF; }
inline bool brk_is_hw(const break_rec* b) { return (b->type & BRK_HW_BIT) != 0; }
inline bool brk_is_sw(const break_rec* b) { return !brk_is_eof(b) && !brk_is_hw(b); }

// The debug instruction word of software condition index k (al, cc, cs ...).
uint32_t brk_condition_word(int k);
// Whether a software breakpoint's condition keyword holds on sr (al always).
int brk_condition_holds(const break_rec* b, uint32_t sr);
// The software conditions in index order (the standard port's).
inline constexpr const auto& brk_condition_names = BRK_SW_STD;

// The lowest number free counting up from 1 along the list.
int32_t brk_lowest_free(const break_rec* head);
// Inserts after the last record whose number is not greater.
void brk_insert(dbg_state* st, break_rec* rec);
// Removes every record numbered first..last; the count removed.
int brk_remove_numbers(dbg_state* st, int32_t first, int32_t last);
// Frees the whole list of the state.
void brk_free_list(dbg_state* st);
// The current device's list.
void brk_free_all();
// A running device refuses every break action but the list: true after
// "Device is not in debug mode".
bool brk_refuse_running();
// Between these two, records removed from any list stay allocated (a walk
// may still hold one); they are freed by the outermost end. Walks nest.
void brk_walk_begin();
void brk_walk_end();
// The listing line of one record.
void brk_list_line(const break_rec* b, char* out, size_t size);


}  // namespace DSP_NS
