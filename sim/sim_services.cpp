// The debugger's services and the profiler as the simulator's engine reaches
// them (sim_service_record): the engine and the core include nothing of
// sim/debug or sim/prof; this record puts them together.
#include "sim/debug/sim_break.h"
#include "sim/debug/streams.h"
#include "sim/engine/engine.h"
#include "sim/prof/prof.h"

namespace DSP_NS {

const sim_service_record sim_services = {
    sim_break_clock_check,
    sim_break_boundary_only,
    sim_break_prepare,
    sim_break_boundary,
    sim_break_only_counts,
    streams_service_inputs,
    streams_output_pins,
    streams_output_reg,
    streams_read_reg,
    streams_output_mem,
    streams_read_mem,
    streams_output_port,
    streams_read_port,
    streams_read_periph,
    streams_read_periph_timed,
    streams_output_periph,
    streams_refresh_marks,
    stream_flush_outputs,
    stream_output_event,
    stream_output_history,
    prof_sample,
    prof_boundary,
    prof_note_mem_ref,
    prof_mem_region,
    prof_stall,
};

}  // namespace DSP_NS
