// The step engine: at each step stop of next, until, finish and the source
// line steps it decides whether the run stops, whether the stop is shown,
// and which mode the run goes on in.
#include "core/step.h"

#include <cstring>

#include "cdb/cdb.h"
#include "base/fe.h"
#include "core/run.h"
#include "model/access.h"
#include "model/device.h"
#include "isa/dis.h"

namespace DSP_NS {

// Three words are read at the address and disassembled, and the mnemonic is the text up to the
// first blank or tab. On a failed read nothing is written, neither the mnemonic nor *length, so
// callers must test the result first.
int run_mnemonic_at(uint32_t address, char* mnemonic, int size, uint32_t* length) {
  uint32_t w[4] = {0, 0, 0, 0};
  if (!cur_inst || !tgt_read(cur_inst->number, SP_P, address, 3, w)) return 0;
  char text[DIS_TEXT_SIZE + 8] = {};
  dis_snapshot snap{};
  int n = cur_ext && cur_ext->dis_line ? cur_ext->dis_line(w, text, 0, 0, &snap)
                                       : dis_line_v1(w, text, 0, 0, &snap);
  *length = n > 0 ? uint32_t(n) : 1;
  size_t k = strcspn(text, " \t");
  // With no room for text the call still succeeds, having delivered the length alone.
  if (size <= 0) return 1;
  // A mnemonic too long for the buffer is cut to size - 1 characters, which keeps room for the
  // terminating zero.
  if (k >= size_t(size)) k = size_t(size) - 1;
  memcpy(mnemonic, text, k);
  mnemonic[k] = 0;
  return 1;
}

int run_is_subroutine_call(uint32_t address, uint32_t* length) {
  char mn[DIS_TEXT_SIZE];
  if (!run_mnemonic_at(address, mn, sizeof mn, length)) {
    fe_report_error("Error reading memory");
    return -1;
  }
  // Subroutine calls are recognised by their first two letters, so jsr and bsr match along with
  // the conditional forms. The bit tests bset and jset share those letters and have to be excluded
  // by name.
  bool call = (strncmp(mn, "bs", 2) == 0 || strncmp(mn, "js", 2) == 0) && strcmp(mn, "bset") != 0 &&
              strcmp(mn, "jset") != 0;
  return call ? 1 : 0;
}

int run_is_return(uint32_t address) {
  char mn[DIS_TEXT_SIZE];
  uint32_t len = 1;
  if (!run_mnemonic_at(address, mn, sizeof mn, &len)) {
    fe_report_error("Error reading memory");
    return -1;
  }
  // Only an exact rts counts; a return from interrupt gives 0.
  return strcmp(mn, "rts") == 0 ? 1 : 0;
}

namespace {

uint32_t pc_now() { return cur_inst->pc; }

bool has_line(uint32_t pc) { return coff_line_number_at(pc, 0) > 0; }

void set_current_line(uint32_t pc) {
  cur_state->current_line = coff_line_number_at(pc, 0);
  cur_state->current_file = coff_source_file_at(pc, 0);
}

// The source line of the pc is the one the step started from (or none).
bool line_unfinished(uint32_t pc) {
  // Code without line information counts as unfinished, so a line step runs on through it. The
  // file is compared as well, because two files can have the same line number.
  int line = coff_line_number_at(pc, 0);
  return line <= 0 ||
         (line == cur_state->current_line && coff_source_file_at(pc, 0) == cur_state->current_file);
}

// Decrements the count; true when the run is over.
bool count_down(int* show, int* stop) {
  // A count of 3 gives false at the first two stops and true at the third; 0 or 1 ends the run at
  // the first.
  if (--cur_state->run_count > 0) return false;
  *show = *stop = 1;
  return true;
}

bool at_temp(uint32_t pc) { return pc == cur_state->temp_stop_address; }

// The command-line function call returned: the evaluation goes on, and
// either prints its value or starts a further call.
void call_returned(int* stop) {
  int radix = -1;
  int r = cdb_call_end(&radix) ? cdb_eval_resume() : 0;
  // A further call has been started, so the run must go on: the call is not finished and *stop
  // stays 0.
  if (r == 2) return;
  if (r == 1) {
    const cdb_value* value = cdb_node_value(cdb_stack_pop());
    if (value) cdb_print_value(radix, value);
    cdb_frame* frame = cdb_frame_selected();
    if (frame) cdb_frame_refresh_args(frame);
  }
  cdb_call_finish();
  *stop = 1;
}

}  // namespace

bool run_counts_lines() { return cur_state->view_mode == VIEW_SOURCE || cur_state->source_window; }

int run_line_step_mode(int base) {
  uint32_t pc = pc_now();
  // Without a source line the step falls back to the base mode.
  if (!has_line(pc)) return base;
  set_current_line(pc);
  uint32_t len = 1;
  int call = run_is_subroutine_call(pc, &len);
  if (call < 0) return -1;
  if (base == RUN_STEP) return call ? RUN_STEP_LINE_CALL : RUN_STEP_LINE;
  return call ? RUN_TRACE_LINE_CALL : RUN_TRACE_LINE;
}

int run_finish_mode(uint32_t pc) {
  int m = cur_state->run_mode;
  // The finish and call families are laid out alike: base + 1 runs over a nested call, base + 2 is
  // at the return. The order of the mode constants must keep this.
  int base = m >= RUN_CALL && m <= RUN_CALL_RET ? RUN_CALL : RUN_FINISH;
  if (run_is_return(pc) == 1) return base + 2;
  uint32_t len = 1;
  int call = run_is_subroutine_call(pc, &len);
  if (call < 0) return -1;
  if (call) {
    // The stop goes on the word after the call: a two-word call at 0x100 gives 0x102.
    cur_state->temp_stop_address = pc + len;
    cur_state->temp_stop_space = 0;
    return base + 1;
  }
  return base;
}

void run_next_mode() {
  uint32_t pc = pc_now();
  uint32_t len = 1;
  int call = run_is_subroutine_call(pc, &len);
  // An unreadable instruction leaves the mode and the temporary stop as they were.
  if (call < 0) return;
  cur_state->temp_stop_address = pc + len;
  cur_state->temp_stop_space = 0;
  int unit = cur_state->count_unit;
  // Unit 2 asks for source lines, unit 0 leaves it to the view, and other units count
  // instructions. Without a line at the pc, instructions are counted too.
  if ((unit == 2 || (unit == 0 && run_counts_lines())) && has_line(pc)) {
    set_current_line(pc);
    cur_state->run_mode = call ? RUN_NEXT_LINE_OVER : RUN_NEXT_LINE;
  } else {
    cur_state->run_mode = call ? RUN_NEXT_OVER : RUN_NEXT;
  }
}

void run_step_decide(int* show, int* stop) {
  *show = *stop = 0;
  dbg_state* st = cur_state;
  uint32_t pc = pc_now();
  int m = st->run_mode;
  switch (m) {
    case RUN_NEXT_OVER:
      // Still inside the called subroutine: these stops are not counted.
      if (!at_temp(pc)) return;
      [[fallthrough]];
    case RUN_NEXT:
      // The mode is chosen afresh for each instruction, since the next one may be a call and needs
      // its own temporary stop.
      if (!count_down(show, stop)) run_next_mode();
      return;
    case RUN_NEXT_LINE_OVER:
      if (!at_temp(pc)) return;
      [[fallthrough]];
    case RUN_NEXT_LINE:
      // A line of several instructions counts once. Until it is left, only the temporary stop and
      // the over mode are renewed, and the starting line stays.
      if (line_unfinished(pc)) {
        uint32_t len = 1;
        int call = run_is_subroutine_call(pc, &len);
        if (call < 0) return;
        st->temp_stop_address = pc + len;
        st->temp_stop_space = 0;
        st->run_mode = call ? RUN_NEXT_LINE_OVER : RUN_NEXT_LINE;
        return;
      }
      if (!count_down(show, stop)) run_next_mode();
      return;
    case RUN_UNTIL:
      if (at_temp(pc) && st->temp_stop_space == 0) *show = *stop = 1;
      return;
    case RUN_CALL_OVER:
      // Back at the word after the planted call: the call has returned,
      // whatever the start-up code does next (often a debug stop).
      if (at_temp(pc)) call_returned(stop);
      return;
    case RUN_FINISH_OVER:
      if (!at_temp(pc)) return;
      [[fallthrough]];
    case RUN_FINISH: case RUN_CALL:
      // Reaching the return instruction only selects the RET mode; the run ends at the following
      // step stop, once the return has executed.
      st->run_mode = run_finish_mode(pc);
      // An unreadable instruction ends the run instead of stepping forever.
      if (st->run_mode < 0) *stop = 1;
      return;
    case RUN_FINISH_RET:
      *show = *stop = 1;
      return;
    case RUN_CALL_RET:
      call_returned(stop);
      return;
    case RUN_STEP_LINE_CALL: case RUN_TRACE_LINE_CALL: {
      // The call has been executed, so the pc is now in the called function. A body address of 0
      // makes this an ordinary line step, a different address is run to first, and a pc already
      // there counts as a completed step.
      uint32_t body = cdb_function_body_address(pc);
      if (body == 0) {
        st->run_mode = m == RUN_STEP_LINE_CALL ? RUN_STEP_LINE : RUN_TRACE_LINE;
      } else if (body != pc) {
        st->temp_stop_address = body;
        st->temp_stop_space = 0;
        st->run_mode = m == RUN_STEP_LINE_CALL ? RUN_STEP_LINE_BODY : RUN_TRACE_LINE_BODY;
        return;
      } else {
        if (count_down(show, stop)) return;
        *show = m == RUN_TRACE_LINE_CALL;
        st->run_mode = run_line_step_mode(m == RUN_STEP_LINE_CALL ? RUN_STEP : RUN_TRACE);
        return;
      }
      // The shared code below tells step from trace by m, so it must hold the new mode; with the
      // old one a step would be handled as a trace.
      m = st->run_mode;
      [[fallthrough]];
    }
    case RUN_STEP_LINE: case RUN_TRACE_LINE:
      if (line_unfinished(pc)) {
        uint32_t len = 1;
        int call = run_is_subroutine_call(pc, &len);
        // The next stop will be inside the called function, where the CALL mode looks for its
        // body.
        if (call > 0) st->run_mode = m == RUN_STEP_LINE ? RUN_STEP_LINE_CALL : RUN_TRACE_LINE_CALL;
        return;
      }
      // The last stop of the count is shown in both modes; earlier ones are shown only when
      // tracing.
      if (count_down(show, stop)) return;
      *show = m == RUN_TRACE_LINE;
      st->run_mode = run_line_step_mode(m == RUN_STEP_LINE ? RUN_STEP : RUN_TRACE);
      return;
    case RUN_STEP_LINE_BODY: case RUN_TRACE_LINE_BODY:
      // Stops before the body address are passed over without counting.
      if (!at_temp(pc)) return;
      if (count_down(show, stop)) return;
      *show = m == RUN_TRACE_LINE_BODY;
      st->run_mode = run_line_step_mode(m == RUN_STEP_LINE_BODY ? RUN_STEP : RUN_TRACE);
      return;
    default:
      return;
  }
}

}  // namespace DSP_NS
