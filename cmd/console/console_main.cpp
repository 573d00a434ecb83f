// Entry of the console debugger: command line, start-up, and the loop that
// reads one line at a time and runs it on each listed device.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <unistd.h>

#include "base/alloc.h"
#include "base/fe.h"
#include "base/mem_page.h"
#include "base/session.h"
#include "cmd/cmd.h"
#include "cmd/console/console.h"
#include "cmd/editor.h"
#include "cmd/entry.h"
#include "core/mem_image.h"
#include "model/device.h"
#include "model/devtype.h"
#include "cmd/macro.h"

namespace DSP_NS {

int fe_mode = 0;
const int fe_owns_alloc = 0;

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

// A refusal before device 0 has its session is the start-up's: it goes to
// the error stream, with the start-up's other reasons.
static void say_start_refusal(const char* text) {
  fflush(stdout);
  fprintf(stderr, "%s\n", text);
  fflush(stderr);
}

// Until device 0 has its session, a request of the standard library's that
// finds no memory ends the start-up with status 1 and the reason: thrown,
// std::bad_alloc would find no handler, or, where the memory ends as the
// program begins, no room for itself (the runtime's own pool for it could
// not be made either), and end the program in an abort.
static void start_out_of_memory() {
  if (mem_page_out()) return;
  say_start_refusal("Insufficient memory: dsp_alloc");
  _exit(1);
}

void console_guard_start() { std::set_new_handler(start_out_of_memory); }

[[noreturn]] void console_main(int argc, char** argv) {
  mem_pressure_install();
  dsp_alloc_set_report(say_start_refusal);
  console_guard_start();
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

  if (!ses_start_link(address)) {
    printf("Unable to locate host interface board\n");
    fflush(stdout);
    exit(1);
  }
  fe_screen_init();
  fe_mode = 0;
  // (no memory for device 0: dsp_alloc said so, and no command has a device)
  if (!ses_start_device0(dev_startup_model, "Unable to communicate with default target device")) {
    fe_screen_restore();
    exit(1);
  }
  // (device 0's session says the refusals from here on)
  mem_pressure_install();

  static char line[CMD_LINE_BYTES];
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
    // A request of the standard library's that the heap refuses in a
    // command (one the services do not meet themselves) ends that command,
    // said as dsp_alloc's refusals are, and the session goes on.
    try {
      ses_run_checked_line(line, cmd_execute);
    } catch (const std::bad_alloc&) {
      dsp_alloc_refused_new();
    }
  }
}

}  // namespace DSP_NS
