/*
 * Brings a session up, runs command lines on its devices and takes it down again for a front end.
 * A text goes through cmd_parse_line into the shared parse state cmd_ps; ses_run_checked_line
 * reads the command and the device list from there and hands the line to the front end's runner.
 * Since cmd_ps describes the last check, no other line may be checked between a line's own check
 * and its run. The link has to be open before device 0 is started.
 */
#include "cmd/entry.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/dbg_state.h"
#include "base/fe.h"
#include "base/paths.h"
#include "base/session.h"
#include "base/alloc.h"
#include "base/mem_page.h"
#include "cmd/cmd.h"
#include "cmd/cmd_settings.h"
#include "cmd/editor.h"
#include "core/lod.h"
#include "model/device.h"
#include "model/devtype.h"
#include "model/target.h"
#include "core/dev_life.h"
#include "cmd/macro.h"

extern char** environ;

namespace DSP_NS {

// Command files and logs go first, while the devices still exist. The cur_ pointers are cleared
// right after the devices are freed, so that no later step reaches a freed device through them.
void ses_reset_process() {
  cmd_macro_abort_all();
  cmd_logs_close_all();
  for (int n = 0; n < DEV_LIMIT; n++) dev_free(n);
  cur_inst = nullptr;
  cur_state = nullptr;
  cur_type = nullptr;
  cur_ext = nullptr;
  cur_device = 0;
  lod_blocks_clear();
  mem_swap_remove_all();
  tgt_close_link();
  ses_ring_destroy(ses_shared_ring);
  ses_shared_ring = nullptr;
  cmd_ps = cmd_parse_state{};
  cmd_error_text = "";
  ses_edit_reset();
  dsp_free(path_alt_list);
  path_alt_list = nullptr;
  scr_rows = 24;
  scr_cols = 80;
  ses_last_error[0] = 0;
  ses_quit_on_error = 0;
  ses_exit_status = 0;
  ses_paging = 0;
  ses_paging_count = 0;
  ses_interrupt_request = 0;
  ses_last_printing_device = 0;
}

// Runs the shell named by ComSpec, or /bin/sh, with the command text (none:
// an interactive shell), and waits for it; 0, or the error number when the
// shell could not be started. The text goes to the shell as one argument:
// running it is the command's purpose.
static int shell_run(const char* text) {
  const char* shell = getenv("ComSpec");
  if (!shell || !shell[0]) shell = "/bin/sh";
  char* argv[4];
  argv[0] = const_cast<char*>(shell);
  int n = 1;
  char command[CMD_LINE_BYTES + 1];
  if (text) {
    // The precision leaves room for the newline and the terminator: CMD_LINE_BYTES - 1 characters
    // plus these two fill the buffer exactly.
    snprintf(command, sizeof command, "%.*s\n", CMD_LINE_BYTES - 1, text);
    argv[n++] = const_cast<char*>("-c");
    argv[n++] = command;
  }
  argv[n] = nullptr;
  fflush(stdout);
  pid_t pid;
  int err = posix_spawnp(&pid, shell, nullptr, nullptr, argv, environ);
  if (err != 0) return err;
  int status;
  // A signal can break the wait while the shell still runs, so EINTR waits again. The shell's own
  // exit status is dropped.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return 0;
}

void ses_terminal_system(const char* text, int wait) {
  fe_screen_restore();
  if (!text) fputs(cfg_rules.shell_return_text, stdout);
  int err = shell_run(text);
  if (text && wait && !err) {
    fputs("Type return to continue:\n", stdout);
    fflush(stdout);
    fe_wait_key();
  }
  fe_screen_init();
  fe_select_session(cur_device);
  if (err) fe_report_error(strerror(err));
}

void ses_terminal_quit() {
  cmd_macro_abort_all();
  fe_screen_restore();
  tgt_close_link();
  cmd_logs_close_all();
  lod_blocks_clear();
  mem_swap_remove_all();
  exit(ses_quit_on_error ? ses_exit_status : 0);
}

int ses_start_link(const char* address) {
  if (!tgt_open_link(address)) return 0;
  dev_init_types();
  return 1;
}

int ses_start_device0(const char* default_type, const char* no_device_text) {
  if (dev_define(0, default_type) != 1) return 0;
  dev_select(0);
  cur_state->running = 0;
  int in_debug = 0;
  if (!tgt_connect(0) || !tgt_in_debug_mode(0, &in_debug)) {
    fe_report_error(no_device_text);
  } else if (!in_debug) {
    cur_state->running = 1;
  } else if (!dev_read_all_regs(0)) {
    fe_report_error("Error reading registers");
  }
  fe_print(dev_banner, 1);
  return 1;
}

bool ses_device_runs() { return cur_state && (cur_state->running || tgt_device_runs(cur_device)); }

namespace {

int refuse_while_running(const cmd_record* rec) {
  if (rec->run_ok || !ses_device_runs()) return 0;
  fe_report_error("Device is not in debug mode");
  return 1;
}

}  // namespace

int ses_refuse_while_running() {
  // A refused check leaves its line without a command in the parse state.
  return cmd_ps.line && cmd_ps.kind[1] == TOK_COMMAND && refuse_while_running(cmd_table[cmd_ps.val[1].lo]);
}

void ses_run_checked_line(char* line, ses_line_runner run, const ses_walk_rules& rules) {
  if (!cmd_ps.line) {
    run(cur_device, line);
    return;
  }
  // Taken before the first run: a command may check other lines.
  const cmd_record* rec = cmd_table[cmd_ps.val[1].lo];
  char* text = cmd_ps.line;
  // Evaluated anew after each dev_select, since ses_device_runs looks at the current device: a
  // running device in the list is passed over with an error and the walk goes on to the next.
  auto refused = [&] { return rules.refuse_running && refuse_while_running(rec); };
  if (rec->dev_prefix != 1 && rec->dev_prefix != 2) {
    if (!refused()) run(cur_device, text);
    return;
  }
  auto stopped = [&] { return rules.stop && *rules.stop; };
  int keep = cur_device;
  int count = cmd_ps.dev_count;
  // A private copy, because a command run in the loop may check another line and overwrite
  // dev_list. With devices 0 and 2 listed, the second round still selects 2 whatever the first run
  // checked.
  int list[CMD_MAX_DEVICES];
  memcpy(list, cmd_ps.dev_list, sizeof list);
  for (int k = 0; k < count && !stopped(); k++) {
    dev_select(list[k]);
    if (!refused()) run(list[k], text);
    // This line keeps its device list whatever the command checked.
    cmd_ps.dev_count = count;
    memcpy(cmd_ps.dev_list, list, sizeof list);
  }
  if (stopped()) return;
  dev_select(keep);
  if (rules.show_session && !(cur_state && cur_state->running && cur_state->view_mode != VIEW_SESSION))
    fe_select_session(keep);
}

int ses_run_command(const char* text, ses_line_runner run, const ses_walk_rules& rules) {
  char line[CMD_LINE_BYTES];
  // The copy gives the runner a writable line; a text longer than CMD_LINE_BYTES - 1 characters is
  // cut.
  snprintf(line, sizeof line, "%s", text);
  if (!cmd_parse_line(line, 1)) return 0;
  ses_run_checked_line(line, run, rules);
  return 1;
}

}  // namespace DSP_NS
