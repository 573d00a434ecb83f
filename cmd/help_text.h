// Help pages of the commands (null-terminated lists of lines with markup).
// A page is written once for both configurations: two mark lines stand for
// what a configuration has of its own (help_page in cmd/help.h replaces them).
#pragma once
#include "base/config.h"

namespace DSP_NS {

// Stands for the command's syntax lines, as its table row gives them,
// indented by two blanks.
extern const char help_mark_syntax[];
// Stands for the configuration's own lines of a shared page: those that
// help_own gives for the page, or none.
extern const char help_mark_own[];

// The configuration's own lines of the shared pages, beside its command
// table (link/help_text_hw.cpp, sim/help_text_sim.cpp).
struct help_own_lines {
  const char* const* page;
  const char* const* lines;
};
extern const help_own_lines help_own[];
extern const int help_own_count;

extern const char* const help_asm[];
extern const char* const help_break[];
extern const char* const help_cchange[];
extern const char* const help_cdisplay[];
extern const char* const help_cforce[];
extern const char* const help_cgo[];
extern const char* const help_change[];
extern const char* const help_cload[];
extern const char* const help_copy[];
extern const char* const help_csave[];
extern const char* const help_cstep[];
extern const char* const help_ctrace[];
extern const char* const help_device[];
extern const char* const help_disassemble[];
extern const char* const help_display[];
extern const char* const help_down[];
extern const char* const help_evaluate[];
extern const char* const help_finish[];
extern const char* const help_force[];
extern const char* const help_frame[];
extern const char* const help_go[];
extern const char* const help_help[];
extern const char* const help_history[];
extern const char* const help_host[];
extern const char* const help_input[];
extern const char* const help_list[];
extern const char* const help_load[];
extern const char* const help_log[];
extern const char* const help_more[];
extern const char* const help_next[];
extern const char* const help_output[];
extern const char* const help_path[];
extern const char* const help_quit[];
extern const char* const help_radix[];
extern const char* const help_redirect[];
extern const char* const help_reset[];
extern const char* const help_save[];
extern const char* const help_step[];
extern const char* const help_streams[];
extern const char* const help_system[];
extern const char* const help_trace[];
extern const char* const help_type[];
extern const char* const help_until[];
extern const char* const help_up[];
extern const char* const help_view[];
extern const char* const help_wait[];
extern const char* const help_watch[];
extern const char* const help_where[];
}  // namespace DSP_NS
