// STAND-IN until the simulator's breakpoints exist: the stop evaluation of
// the clock without breakpoints. It takes the user's interrupt, stops on an
// abort, an illegal opcode or a requested stop, and runs the run request of
// the run commands (counted traces and steps by instructions or clocks, go,
// and the step engine's modes); the breakpoint module replaces it whole.
#include <cstdio>

#include "core/fe.h"
#include "core/run.h"
#include "core/session.h"
#include "core/step.h"
#include "sim/engine.h"

namespace DSP_NS {

int sim_break_check(sim_device& d) {
  device_inst* inst = d.inst;
  dbg_state* st = d.st;
  // The request of Ctrl-C becomes the abort of the device in its clock.
  if (ses_interrupt_request.load(std::memory_order_relaxed)) fe_check_interrupt();
  uint32_t status = inst->flags;
  bool boundary = (status & SIM_ST_BOUNDARY) != 0;
  int stop = 0, show = 0;
  if (boundary) {
    if (inst->abort) {
      inst->abort = 0;
      fe_print("{SIMULATION ABORTED}", 1);
      stop = show = 1;
    }
    if (status & SIM_ST_ILLEGAL) {
      fe_print("{Illegal Op-Code Encountered}", 1);
      stop = show = 1;
    }
    if (status & SIM_ST_STOP) stop = show = 1;
    st->jump_taken = 0;
    st->input_eof = 0;
  }
  inst->flags &= ~SIM_ST_PC;
  switch (st->run_mode) {
    case RUN_GO:
      if (boundary && st->run_count == 0) stop = show = 1;
      break;
    case RUN_TRACE:
      if (!boundary) break;
      show = 1;
      if (--st->run_count <= 0) stop = 1;
      break;
    case RUN_TRACE_CYCLES: {
      show = 1;
      if (st->run_count > 0) st->run_count--;
      if (boundary && st->run_count == 0) stop = 1;
      char text[48];
      snprintf(text, sizeof text, "{Trace cycle count=%lu}", static_cast<unsigned long>(st->run_count));
      fe_print(text, 1);
      break;
    }
    case RUN_STEP:
      if (boundary && --st->run_count <= 0) stop = show = 1;
      break;
    case RUN_STEP_CYCLES:
      if (st->run_count > 0) st->run_count--;
      if (boundary && st->run_count == 0) stop = show = 1;
      break;
    default:
      if (boundary && st->run_mode > RUN_STEP_CYCLES) {
        int s = 0, h = 0;
        run_step_decide(&s, &h);
        show |= s;
        stop |= h;
      }
      break;
  }
  if (show) run_show_stop(d.number, 0);
  return stop;
}

}  // namespace DSP_NS
