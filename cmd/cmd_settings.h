// Session settings commands: log, more, radix, path, redirect, streams,
// system and quit. Each recogniser reads the parse state and returns one of
// its command's actions, or null with the error text and column set.
#pragma once
#include "cmd/cmd.h"

namespace DSP_NS {

const cmd_action* cmd_log_recognise();
const cmd_action* cmd_more_recognise();
const cmd_action* cmd_radix_recognise();
const cmd_action* cmd_path_recognise();
const cmd_action* cmd_redirect_recognise();
const cmd_action* cmd_streams_recognise();
const cmd_action* cmd_system_recognise();
const cmd_action* cmd_quit_recognise();

// Closes the command log and every device's session log (quit, and before
// the program ends for any other reason).
void cmd_logs_close_all();

}  // namespace DSP_NS
