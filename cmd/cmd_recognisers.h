// Recognisers of every command: each reads the parse state and returns one of
// its command's actions, or null with the error text and column set.
#pragma once
#include "cmd/cmd.h"

namespace DSP_NS {
const cmd_action* cmd_asm_recognise();
const cmd_action* cmd_break_recognise();
const cmd_action* cmd_cchange_recognise();
const cmd_action* cmd_cdisplay_recognise();
const cmd_action* cmd_cforce_recognise();
const cmd_action* cmd_cgo_recognise();
const cmd_action* cmd_change_recognise();
const cmd_action* cmd_cload_recognise();
const cmd_action* cmd_copy_recognise();
const cmd_action* cmd_csave_recognise();
const cmd_action* cmd_cstep_recognise();
const cmd_action* cmd_ctrace_recognise();
const cmd_action* cmd_device_recognise();
const cmd_action* cmd_disassemble_recognise();
const cmd_action* cmd_display_recognise();
const cmd_action* cmd_down_recognise();
const cmd_action* cmd_evaluate_recognise();
const cmd_action* cmd_finish_recognise();
const cmd_action* cmd_force_recognise();
const cmd_action* cmd_frame_recognise();
const cmd_action* cmd_go_recognise();
const cmd_action* cmd_help_recognise();
const cmd_action* cmd_history_recognise();
const cmd_action* cmd_host_recognise();
const cmd_action* cmd_input_recognise();
const cmd_action* cmd_list_recognise();
const cmd_action* cmd_load_recognise();
const cmd_action* cmd_log_recognise();
const cmd_action* cmd_more_recognise();
const cmd_action* cmd_next_recognise();
const cmd_action* cmd_output_recognise();
const cmd_action* cmd_path_recognise();
const cmd_action* cmd_quit_recognise();
const cmd_action* cmd_radix_recognise();
const cmd_action* cmd_redirect_recognise();
const cmd_action* cmd_reset_recognise();
const cmd_action* cmd_save_recognise();
const cmd_action* cmd_step_recognise();
const cmd_action* cmd_streams_recognise();
const cmd_action* cmd_system_recognise();
const cmd_action* cmd_trace_recognise();
const cmd_action* cmd_type_recognise();
const cmd_action* cmd_until_recognise();
const cmd_action* cmd_up_recognise();
const cmd_action* cmd_view_recognise();
const cmd_action* cmd_wait_recognise();
const cmd_action* cmd_watch_recognise();
const cmd_action* cmd_where_recognise();

// A configuration's command table is one list of rows X(name, abbrev, topic,
// dev_prefix, run_ok), with the syntax lines syn_NAME beside it: CMD_TABLE
// builds each command's record and the table (in the rows' order) from it.
// A row XR(name, abbrev, topic, dev_prefix, run_ok, recogniser) names a
// configuration's own recogniser in place of the shared cmd_NAME_recognise.
#define CMD_RECORD_ROW_R_(name, abbrev, topic, kind, run_ok, recogniser)                         \
  static const cmd_record rec_##name = {#name, abbrev, topic, syn_##name, help_##name,        \
                                        recogniser, kind, run_ok, cmd_needs_device(#name)};
#define CMD_RECORD_ROW_(name, abbrev, topic, kind, run_ok) \
  CMD_RECORD_ROW_R_(name, abbrev, topic, kind, run_ok, cmd_##name##_recognise)
#define CMD_TABLE_ENTRY_(name, ...) &rec_##name,
#define CMD_TABLE(ROWS)                                                                   \
  ROWS(CMD_RECORD_ROW_, CMD_RECORD_ROW_R_)                                                \
  const cmd_record* const cmd_table_config[] = {ROWS(CMD_TABLE_ENTRY_, CMD_TABLE_ENTRY_) nullptr}; \
  const int cmd_table_config_count =                                                      \
      int(sizeof cmd_table_config / sizeof cmd_table_config[0]) - 1;                      \
  const cmd_record* const* cmd_table = cmd_table_config;                                  \
  int cmd_table_count = cmd_table_config_count;

}  // namespace DSP_NS
