// The counter group ("count"): the simulator's own counters and flags shown
// as registers. Its shown words follow their sources in every clock, so
// that windows, breakpoints and register output streams see them like any
// register; reads take the sources themselves.
#include "sim/engine/count.h"

namespace DSP_NS {

namespace {

enum : int {
  ROW_CNT1 = COUNT_ROW_CNT1, ROW_CYC = COUNT_ROW_CYC, ROW_EOF = 5, ROW_ICTR = COUNT_ROW_ICTR,
  ROW_JUMP = 7, ROW_STOP = 8, ROWS = 9,
};

uint32_t source(const sim_device& d, int row) {
  switch (row) {
    case ROW_CYC: return d.inst->cyc;
    case ROW_EOF: return uint32_t(d.st->input_eof);
    case ROW_ICTR: return d.inst->ictr;
    case ROW_JUMP: return uint32_t(d.st->jump_taken);
    case ROW_STOP: return d.sig[SIG_STOP];
    default: return d.st->cnt[row];
  }
}

// The change of a row: marks and its output streams (the rows are not
// memory-mapped, so no access is recorded).
inline void note(sim_device& d, sim_group& g, int row) {
  g.attr[row] |= ATTR_CHANGE;
  g.regs[row] &= g.desc->rows[row].mask;
  if (g.attr[row] & ATTR_OUT) stream_output_reg(d, sim_index(d, g), row);
}

}  // namespace

int count_get_reg(sim_device& d, sim_group& g, int row, uint32_t* value) {
  if (row < 0 || row >= ROWS || row >= sim_rows(g) || !value) return 0;
  *value = source(d, row) & g.desc->rows[row].mask;
  return 1;
}

void count_state_words(sim_device& d, sim_group& g, int loaded) {
  if (sim_rows(g) <= ROW_JUMP) return;
  if (loaded) d.st->jump_taken = g.regs[ROW_JUMP] != 0;
  else g.regs[ROW_JUMP] = uint32_t(d.st->jump_taken);
}

int count_set_reg(sim_device& d, sim_group& g, int row, uint32_t* value) {
  if (row < 0 || row >= ROWS || row >= sim_rows(g) || !value) return 0;
  uint32_t v = value[0] | value[1] << 24;
  g.regs[row] = v;
  switch (row) {
    case ROW_CYC: d.inst->cyc = v; break;
    case ROW_ICTR: d.inst->ictr = v; break;
    case ROW_EOF: case ROW_JUMP: case ROW_STOP: break;  // shown, never written back
    default: d.st->cnt[row] = v; break;
  }
  note(d, g, row);
  return 1;
}

// The update of the counter group when a mark or a value moved: out of the
// usual clock's way, so that it needs no saved registers.
__attribute__((noinline)) void count_update_slow(sim_device& d, sim_group& g) {
  uint32_t* shown = g.regs;
  const uint32_t* cnt = d.st->cnt;
  note(d, g, ROW_CYC);
  if (d.inst->ictr != shown[ROW_ICTR]) {
    shown[ROW_ICTR] = d.inst->ictr;
    note(d, g, ROW_ICTR);
  }
  for (int i = 0; i < 4; i++)
    if (cnt[i] != shown[ROW_CNT1 + i]) {
      shown[ROW_CNT1 + i] = cnt[i];
      note(d, g, ROW_CNT1 + i);
    }
}

}  // namespace DSP_NS
