// The simulator's breakpoints: memory and register accesses of every clock,
// register comparisons, DSP and C expressions, program addresses; their
// command (sim_break_cmd.cpp) and their evaluation in the clock, which also
// turns the run request into a stop (sim_break.cpp).
#pragma once
#include <cstdint>

#include "core/brk.h"
#include "sim/engine/engine.h"

namespace DSP_NS {

// Kinds of the simulator's records (break_rec::type).
enum : uint32_t {
  SBK_MEM_R = 0, SBK_MEM_RW = 1, SBK_MEM_W = 2,
  SBK_REG_R = 3, SBK_REG_RW = 4, SBK_REG_W = 5,
  SBK_EXPR = 6, SBK_REG_CMP = 7, SBK_PC = 8,
  SBK_DMA_R = 9, SBK_DMA_RW = 10, SBK_DMA_W = 11,
  SBK_C = 12,
};
// Evaluation flags (break_rec::flags): the location names cyc (every clock)
// or pc (also in a clock that wrote pc).
enum : int32_t { SBK_EVERY_CLOCK = 1, SBK_ON_PC_WRITE = 2 };

// Performs a hit of b on the current device: counts, notes, shows, runs the
// command of x, and decides whether the run stops.
void sim_break_hit(sim_device& d, break_rec* b, int* stop, int* show);
// A list of some device changed (or may have, after a command of x): the
// summary the clock keeps of each list is made again.
void sim_break_list_changed();
// The clock skips the walk over the breakpoints when its summary of the
// list shows that none can hit (true); false walks in every clock, as a
// reference to compare with.
extern bool sim_break_fast;
// The clocks in which the breakpoints of a device were asked about (its
// list tested, walked or summed up), since the program began: what the
// tests look at.
extern uint64_t sim_break_asks;
// No breakpoint of the device evaluates anything in a clock that is not an
// instruction boundary: none over cyc or pc, and the summary of its list is
// exact (or there is no list).
bool sim_break_boundary_only(sim_device& d);
// The stop evaluation of a clock (the engine's break_check service).
int sim_break_clock_check(sim_device& d);
// A quiet batch with breakpoints (the engine's break_prepare and
// break_boundary services): whether every breakpoint of the device's list
// is one that only boundaries evaluate and that a boundary can test from
// the device's marks (sim_break_marks, made with the list's summary) or
// its prepared form; at a boundary of the batch where the marks ask, that
// none of the prepared ones hits (what the full evaluation then leaves is
// done: their register marks start anew).
bool sim_break_prepare(sim_device& d);
bool sim_break_boundary(sim_device& d);
// At a boundary whose full evaluation is due (the engine's
// break_only_counts): whether it can do no more than count hits.
bool sim_break_only_counts(sim_device& d);
// Frees every breakpoint of the current device.
void sim_break_free_all();
// The listing line of one record, "Break #n ..." or "n. ..." (by_number).
void sim_break_line(const break_rec* b, bool by_number, char* out, size_t size);
// The texts of a record's kind and action in its lines.
const char* sim_break_kind_text(uint32_t kind);
const char* sim_break_action_text(int32_t action);

struct cmd_action;
// The simulator's break command (its own kinds and record use), named by
// its command table.
const cmd_action* sim_cmd_break();

}  // namespace DSP_NS
