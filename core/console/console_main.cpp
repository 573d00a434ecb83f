// Entry of the console hardware debugger: command line, start-up, and the
// loop that reads one line at a time and runs it on each listed device.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cmd.h"
#include "core/console/console.h"
#include "core/editor.h"
#include "core/fe.h"
#include "core/session.h"
#include "model/device.h"
#include "model/devtype.h"
#include "model/target.h"

namespace DSP_NS {

int fe_mode = 0;
const int fe_owns_alloc = 0;

void dev_init_types();
void console_end_of_input();


// Leaves as the quit command does, without echoing it: logs and streams are
// written out and closed, and the process ends with the status.
[[noreturn]] static void end_session(int status) {
  cmd_macro_abort_all();
  ses_quit_on_error = status != 0;
  ses_exit_status = status;
  char quit[] = "quit";
  const cmd_action* act = cmd_parse_line(quit, 0);
  if (act && act->handler) act->handler(quit);
  fe_screen_restore();
  exit(status);
}

void console_end_of_input() { end_session(0); }

void console_output_closed() { end_session(1); }

// Runs a checked line on each device of its list, one after the other.
static void run_line(char* line) {
  if (!cmd_ps.line) {
    cmd_execute(cur_device, line);
    return;
  }
  const cmd_record* rec = cmd_table[cmd_ps.val[1].lo];
  char* text = cmd_ps.line;
  if (rec->dev_prefix == 1 || rec->dev_prefix == 2) {
    int keep = cur_device;
    int count = cmd_ps.dev_count;
    int list[CMD_MAX_DEVICES];
    memcpy(list, cmd_ps.dev_list, sizeof list);
    for (int k = 0; k < count; k++) {
      dev_select(list[k]);
      if (!rec->run_ok && cur_state && cur_state->running)
        fe_report_error("Device is not in debug mode");
      else
        cmd_execute(list[k], text);
      // A command may re-parse other lines; keep this line's device list.
      cmd_ps.dev_count = count;
      memcpy(cmd_ps.dev_list, list, sizeof list);
    }
    dev_select(keep);
    if (!(cur_state && cur_state->running && cur_state->view_mode != 0))
      fe_select_session(keep);
  } else if (!rec->run_ok && cur_state && cur_state->running) {
    fe_report_error("Device is not in debug mode");
  } else {
    cmd_execute(cur_device, text);
  }
}

[[noreturn]] void console_main(int argc, char** argv) {
  const char* env = getenv("BORVADDR");
  const char* address = env ? env : "100";
  const char* command_file = nullptr;
  int args = argc - 1;
  if (args == 1) {
    command_file = argv[1];
  } else if (args >= 2 && strcmp(argv[1], "-d") == 0) {
    address = argv[2];
    if (args == 3) command_file = argv[3];
  }

  if (!tgt_open_link(address)) {
    printf("Unable to locate host interface board\n");
    fflush(stdout);
    exit(1);
  }
  // The console is set up before the device types' space maps are built.
  fe_screen_init();
  dev_init_types();
  fe_mode = 0;
  dev_define(0, dev_startup_model);
  dev_select(0);
  cur_state->running = 0;
  int in_debug = 0;
  if (!tgt_connect(0) || !tgt_in_debug_mode(0, &in_debug)) {
    fe_report_error("Unable to communicate with default target device");
  } else if (!in_debug) {
    cur_state->running = 1;
  } else if (!dev_read_all_regs(0)) {
    fe_report_error("Error reading registers");
  }
  fe_print(dev_banner, 1);

  static char line[LINE_MAX_CHARS];
  if (command_file) {
    snprintf(line, sizeof line, "%s", command_file);
    cmd_execute(0, line);
  } else {
    char path[LINE_MAX_CHARS];
    if (path_find_file("startup", ".cmd", path)) {
      snprintf(line, sizeof line, "%s", path);
      cmd_execute(0, line);
    }
  }

  for (;;) {
    if (con_output_closed()) console_output_closed();
    bool have = false;
    if (macro_running) {
      ses_show_prompt();
      have = cmd_macro_run(cur_device, line) && macro_running;
    }
    if (!have) ses_edit_command_line(cur_device, line);
    run_line(line);
  }
}

}  // namespace DSP_NS
