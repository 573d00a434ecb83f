// Help pages of the commands. Each page is written with its command.
#include "core/help_text.h"

namespace DSP_NS {

// Defines one constant array of C strings per command name, each holding a single null pointer, so
// every page here has zero lines. The null marks the end, as in the syntax lists that
// help_list_commands walks, and a loop testing each entry before use stops at once. The arrays
// share no state and need no set-up call.
const char* const help_asm[] = {nullptr};
// A const array at namespace scope has internal linkage in C++ unless an extern declaration comes
// first, so a name other files use must be declared before its definition.
const char* const help_break[] = {nullptr};
const char* const help_cchange[] = {nullptr};
const char* const help_cdisplay[] = {nullptr};
const char* const help_cforce[] = {nullptr};
const char* const help_cgo[] = {nullptr};
const char* const help_change[] = {nullptr};
const char* const help_cload[] = {nullptr};
const char* const help_copy[] = {nullptr};
const char* const help_csave[] = {nullptr};
const char* const help_cstep[] = {nullptr};
const char* const help_ctrace[] = {nullptr};
const char* const help_device[] = {nullptr};
const char* const help_disassemble[] = {nullptr};
const char* const help_display[] = {nullptr};
const char* const help_down[] = {nullptr};
const char* const help_evaluate[] = {nullptr};
const char* const help_finish[] = {nullptr};
const char* const help_force[] = {nullptr};
const char* const help_frame[] = {nullptr};
const char* const help_go[] = {nullptr};
// The initializer sets the length: two text lines before the nullptr make three elements, and the
// nullptr must stay last.
const char* const help_help[] = {nullptr};
const char* const help_history[] = {nullptr};
const char* const help_host[] = {nullptr};
const char* const help_input[] = {nullptr};
const char* const help_list[] = {nullptr};
const char* const help_load[] = {nullptr};
const char* const help_log[] = {nullptr};
const char* const help_more[] = {nullptr};
const char* const help_next[] = {nullptr};
const char* const help_output[] = {nullptr};
const char* const help_path[] = {nullptr};
const char* const help_quit[] = {nullptr};
const char* const help_radix[] = {nullptr};
const char* const help_redirect[] = {nullptr};
const char* const help_reset[] = {nullptr};
const char* const help_save[] = {nullptr};
const char* const help_step[] = {nullptr};
const char* const help_streams[] = {nullptr};
const char* const help_system[] = {nullptr};
const char* const help_trace[] = {nullptr};
const char* const help_type[] = {nullptr};
const char* const help_until[] = {nullptr};
const char* const help_up[] = {nullptr};
const char* const help_view[] = {nullptr};
const char* const help_wait[] = {nullptr};
const char* const help_watch[] = {nullptr};
// Constant initialization fills these arrays before any dynamic initializer runs.
const char* const help_where[] = {nullptr};

}  // namespace DSP_NS
