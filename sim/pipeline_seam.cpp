// STAND-IN until the pipeline exists: the core's instruction stage. An
// "instruction" completes every second clock (the first and second clock
// of an instruction cycle), so that the clock's boundaries, ictr and the
// stops of the run driver work; the pipeline with its decode stage, bus
// cycles and wait states replaces both functions of this file.
#include "sim/engine.h"

namespace DSP_NS {

void core_clock(sim_device& d) {
  uint32_t* phase = &d.sig[SIG_PHASE];
  if (*phase != PHASE_SECOND) {
    *phase = PHASE_SECOND;
    return;
  }
  *phase = PHASE_FIRST;
  d.inst->flags |= SIM_ST_DONE;
  d.inst->ictr++;
}

// What a restart means to the rest of the engine: fetch from pc on, nothing
// in flight, the counters and the history count back to zero.
void core_restart_pipeline(sim_device& d) {
  uint32_t* w = d.core;
  w[CS_PIPE_EXT_PEND_P] = w[CS_PIPE_EXT_PEND_X] = w[CS_PIPE_EXT_PEND_Y] = 0;
  w[CS_PIPE_EXT_NOW] = w[CS_PIPE_CONTENTION] = w[CS_PIPE_CONT_HOLD] = 0;
  w[CS_SVC_ACTIVE] = w[CS_SVC_STATE] = w[CS_SVC_PREV_STATE] = w[CS_SVC_BOUNDARIES] = 0;
  w[CS_REP_ACTIVE] = 0;
  w[CS_PC] = w[CS_PIPE_FETCH] & 0xffff;
  d.inst->pc = w[CS_PC];
  w[CS_PIPE_NEW_INSTR] = 1;
  w[CS_PIPE_SWALLOW] = 2;
  d.sig[SIG_PHASE] = PHASE_FIRST;
  d.inst->cyc = 0;
  d.inst->ictr = 0;
  d.st->history_size = 0;
}

}  // namespace DSP_NS
