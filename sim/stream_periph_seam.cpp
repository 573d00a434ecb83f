// STAND-IN until the data streams serve whole peripherals: no stream can be
// attached to a peripheral yet, so a model that takes its own input values
// finds none and the values it produces go nowhere. The streams' service of
// peripheral targets replaces this file.
#include "sim/engine.h"

namespace DSP_NS {

int stream_read_periph(sim_device&, int, dsp_value*) { return 0; }
int stream_read_periph_timed(sim_device&, int, dsp_value*) { return 0; }
void stream_output_periph(sim_device&, int, const dsp_value*, int) {}

}  // namespace DSP_NS
