// Reading command lines: the line editor with history and hints. The line
// editor's half that needs no screen is the command language's
// (cmd/editor.cpp); its keys and drawing belong to the front end (the
// console's is cmd/console/editor.cpp), and every front end defines the hooks
// marked below. Command files: cmd/macro.h.
#pragma once
#include "base/config.h"

namespace DSP_NS {

// Line editor (keyboard): front-end hook.
// (line holds CMD_LINE_BYTES)
void ses_edit_command_line(int dev, char* line);

// The prompt of the current device ("0>"), formatted again and shown
// through fe_show_prompt; the help line shows the general hints again and
// the error line is emptied.
void ses_show_prompt();
const char* ses_prompt();
int ses_prompt_length();
// Characters of a command line that fit after the prompt on the screen.
int ses_edit_width();
// The help line's hints: step -1 the first line of the primary list, 1 the
// next line, switching between the two lists at their ends, 0 the line
// again. ses_set_hints gives the two lists (null-terminated) and shows the
// first line; without show the help line keeps what it shows (an
// interactive mode's own keys) until the first step shows the first line.
void ses_help_hint(int step);
void ses_set_hints(const char* const* primary, const char* const* secondary, bool show = true);
// The last check's error on the error line; the column where the failing
// token starts, within the edit width or the width given (a line shorter
// than the column gets a blank, so that the cursor can stand there).
int cmd_show_parse_error(char* line);
int cmd_show_parse_error(char* line, int width);
// Completes the command name the line holds (an abbreviation or the start
// of a name) to the full name, and makes the command's syntax lines the
// hints; the help topic of the command, or of comments or command files
// when the line names no command. cmd_completed_command is the table index
// of the command found, -1 when none.
const char* cmd_complete_name(char* line);
int cmd_completed_command();
// The command history: the line of the last check, kept when it differs
// from the newest; entry 0 is the newest of CMD_HISTORY.
constexpr int CMD_HISTORY = 10;
void cmd_history_push();
const char* cmd_history_entry(int i);
// The history emptied, the prompt and the hints as at the start.
void ses_edit_reset();

}  // namespace DSP_NS
