// What the line editor's GUI half keeps for the Command window and the
// menus: the prompt text and the command history.
#pragma once
#include "core/config.h"

namespace DSP_NS {

const char* gui_prompt_text();
// History entries in use; entry 0 is the newest.
int gui_history_count();
const char* gui_history_entry(int i);
void gui_cmdline_reset();

}  // namespace DSP_NS
