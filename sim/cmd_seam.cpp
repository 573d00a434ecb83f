// STAND-IN until the simulator's history and reset exist: their commands are
// in the simulator's command table and answer "Command not available".
#include "core/cmd_recognisers.h"

namespace DSP_NS {

const cmd_action* cmd_history_recognise() { return &cmd_not_available; }
const cmd_action* cmd_reset_recognise() { return &cmd_not_available; }

}  // namespace DSP_NS
