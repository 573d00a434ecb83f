// STAND-IN until the call stack exists: its commands are in the command
// table and answer "Command not available".
#include "core/cmd_recognisers.h"

namespace DSP_NS {

const cmd_action* cmd_down_recognise() { return &cmd_not_available; }
const cmd_action* cmd_frame_recognise() { return &cmd_not_available; }
const cmd_action* cmd_up_recognise() { return &cmd_not_available; }

}  // namespace DSP_NS
