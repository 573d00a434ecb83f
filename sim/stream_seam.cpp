// STAND-IN until the simulator's data streams exist: no stream can be
// attached yet (the input and output commands answer "Command not
// available"), so the clock and the models never find one to serve.
#include "sim/engine.h"

namespace DSP_NS {

void stream_service_inputs(sim_device&) {}
void stream_output_pins(sim_device&) {}
void stream_output_reg(sim_device&, int, int) {}
int stream_read_reg(sim_device&, int, int, uint32_t*) { return 0; }
void stream_output_mem(sim_device&, int, uint32_t, uint32_t) {}
int stream_read_mem(sim_device&, int, uint32_t, uint32_t*) { return 0; }
void stream_output_port(sim_device&, uint32_t) {}
int stream_read_port(sim_device&, uint32_t*) { return 0; }

}  // namespace DSP_NS
