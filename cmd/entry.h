// Entry points of a session, shared by every front end (the console, the
// quiet one, a GUI) and by the tests: the start-up of the link and of device
// 0, running a checked command line on the devices it lists, and the reset
// of process state between sessions of one process.
//
// A front end starts as the console does:
//   if (!ses_start_link(address)) { say so in its own words; exit(1); }
//   set itself up (screen, windows);
//   ses_start_device0(default_type, "...no device text...");
// and runs each line it reads or composes:
//   if (cmd_parse_line(line, 1)) ses_run_checked_line(line, run);
#pragma once
#include "base/config.h"

namespace DSP_NS {

// Start-up, first step: opens the link named by the address text and builds
// the device types' tables. 0 when the link cannot be opened; nothing is
// reported then, so that the front end says so itself and ends with status
// 1.
int ses_start_link(const char* address);

// Start-up, second step, once the front end can show errors: defines device
// 0 of the named type and selects it, connects it and asks whether it is in
// debug mode. A device that runs is marked running; one in debug mode has its
// registers read. A failure is reported through fe_report_error
// (no_device_text when the device does not answer, "Error reading
// registers") and the session goes on. Last, the banner is printed into
// device 0's session. 0 when no device of that type can be defined (nothing
// else done).
int ses_start_device0(const char* default_type, const char* no_device_text);

// Puts the process back as it was before the start-up, for a process that
// runs many sessions one after the other (tests): command files abandoned,
// logs closed, every device freed and none current, the link closed, the
// parse state, the line editor's history and hints, the session's settings
// and the search path as at the start. The hardware behind the link keeps
// its own state (the emulated hardware has zelt::emu_reset).
void ses_reset_process();

// The shell and the end of the process on the terminal: the console's
// fe_system and fe_quit (and the quiet front end's, whose screen hooks do
// nothing). The screen is given back while the shell runs: an interactive
// shell without a text (after the line saying how to come back), else the
// command, then "Type return to continue:" and a key when wait is set and
// the shell ran. The session is shown again afterwards; a shell that could
// not be started is reported there.
void ses_terminal_system(const char* text, int wait);
// Command files abandoned, the screen given back, the link, the logs, the
// lod blocks and swap files closed, and the process ended: with the status
// of the failed line when quitting on an error is on, else 0.
[[noreturn]] void ses_terminal_quit();

// How a front end runs a line on one device, that device selected:
// cmd_execute, or the front end's own step around it.
typedef void (*ses_line_runner)(int dev, char* line);

// How a front end walks the devices of a line. The defaults are the
// console's; a GUI has one session window for all devices and goes on
// after a quit (its windows close first), and the simulator's GUI runs
// every line whatever its devices do.
struct ses_walk_rules {
  // A device that runs refuses a command that needs it stopped.
  bool refuse_running = true;
  // After a device list, the kept device's session is shown again.
  bool show_session = true;
  // Read before each device: once it is nonzero the walk ends where it is
  // and selects nothing again. Null: the walk always goes to its end.
  const int* stop = nullptr;
};

// Whether the current device runs for the commands: its run flag is set,
// or its chip runs as far as the target knows (while a GUI's modal dialog
// holds the run flags down, the chips go on).
bool ses_device_runs();

// 1 when the command that the last check found may not run while a device
// runs, and the current device runs: "Device is not in debug mode" has been
// reported.
int ses_refuse_while_running();

// Runs a line that cmd_parse_line (line, 1) has just accepted, as the
// console does with each line typed or read from a command file: a command
// that takes a device list runs on each listed device in turn, that device
// selected; any other on the current device. A device that runs refuses a
// command that needs it stopped ("Device is not in debug mode"). After a
// device list the device that was current is selected again, and its
// session shown again (fe_select_session) unless it runs with a source or
// assembly view on the screen. A line the check kept no text for (a
// comment, a command file's name) runs as it is on the current device.
// The rules leave out the refusal or the session, or stop the walk.
void ses_run_checked_line(char* line, ses_line_runner run, const ses_walk_rules& rules = {});

// Checks the text as a command line (cmd_parse_line (line, 1)) and runs it
// with ses_run_checked_line: 1 when it ran, 0 when the check refused it (its
// error text in cmd_error_text, not reported).
int ses_run_command(const char* text, ses_line_runner run, const ses_walk_rules& rules = {});

}  // namespace DSP_NS
