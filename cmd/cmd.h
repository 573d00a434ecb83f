// Command table, tokenizer, parse state and dispatch.
#pragma once
#include "base/config.h"
#include "base/dsp_value.h"
#include "base/status.h"

namespace DSP_NS {

// A handler and its flags; bit 0 marks an interactive action, which the
// command-file reader skips.
struct cmd_action {
  void (*handler)(char* line);
  int flags;
};
constexpr int CMD_INTERACTIVE = 1;

struct cmd_record {
  const char* name;          // lower-case full name
  const char* abbrev;        // lower-case shortest accepted form
  const char* topic;         // help topic
  const char* const* syntax; // null-terminated syntax lines (with markup)
  const char* const* help;   // null-terminated help page (with markup)
  const cmd_action* (*recogniser)();
  int dev_prefix;            // 0 none, 1 one device, 2 a device list
  int run_ok;                // 1 when allowed while the device runs
};

constexpr int CMD_MAX_TOKENS = 128;   // positions 0..127; at most 126 tokens
constexpr int CMD_MAX_DEVICES = 8;

// The token table of the line being parsed.
struct cmd_parse_state {
  char work[256];             // lower-cased working copy, separators -> NUL
  char typed[256];            // the same with the case kept
  char kind[CMD_MAX_TOKENS];  // kind letter per token position
  int count;                  // tokens before the end marker
  int start[CMD_MAX_TOKENS];  // offsets of the tokens in both copies
  dsp_value val[CMD_MAX_TOKENS];
  char* line;                 // the line being parsed; null for comments and command files
  int err_col;                // where the failing token starts
  char saved[256];            // the line as typed, with its device prefix
  int dev_count;
  int dev_list[CMD_MAX_DEVICES];
};

extern cmd_parse_state cmd_ps;
// The command language's name for the status's text (base/status.h): the
// error a recogniser or a service left for the error line.
inline const char*& cmd_error_text = dsp_status.text;

// The command table in force: the configuration's own (CMD_TABLE), or the
// one a front end installs at start-up (the GUI adds its window commands).
extern const cmd_record* const* cmd_table;
extern int cmd_table_count;
// Installs a table of count records (it must live as long as the program).
void cmd_table_install(const cmd_record* const* table, int count);
// The configuration's own table, whatever is installed.
extern const cmd_record* const cmd_table_config[];
extern const int cmd_table_config_count;

// The two actions of lines that name no command.
extern const cmd_action cmd_comment_action;
extern const cmd_action cmd_macro_action;

void cmd_tokenize(const char* line);
int cmd_lookup(int pos);
const cmd_action* cmd_parse_line(char* line, int check_devices);
void cmd_execute(int dev, char* line);
// Runs a command text (a breakpoint's x action) as a command line of the
// device, keeping the parse state of the line that started the run.
void cmd_run_nested(int dev, const char* command);
inline void cmd_set_error(const char* text) { status_fail(text); }

// Text of token i in the working (lower-case) or as-typed copy.
inline char* cmd_tok(int i) { return cmd_ps.work + cmd_ps.start[i]; }
inline char* cmd_tok_typed(int i) { return cmd_ps.typed + cmd_ps.start[i]; }

}  // namespace DSP_NS
