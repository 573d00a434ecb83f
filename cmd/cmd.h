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
  int needs_device;          // 1 when it works on the current device
};

// Whether a command of this name runs with no device current: the device
// command (which defines one again), system, quit and host (the link's
// settings), and the session's settings (log, more, radix, path, redirect,
// streams), which keep to what there is. Every other command reads or
// writes the current device's records.
constexpr int cmd_needs_device(const char* name) {
  auto same = [](const char* a, const char* b) {
    while (*a && *a == *b) a++, b++;
    return *a == *b;
  };
  const char* const free_of_device[] = {"device", "system", "quit",     "host",    "log",
                                        "more",   "radix",  "path",     "redirect", "streams"};
  for (const char* f : free_of_device)
    if (same(name, f)) return 0;
  return 1;
}

constexpr int CMD_MAX_TOKENS = 128;   // positions 0..127; at most 126 tokens
constexpr int CMD_MAX_DEVICES = 8;

// The token table of the line being parsed.
struct cmd_parse_state {
  char work[CMD_LINE_BYTES];   // lower-cased working copy, separators -> NUL
  char typed[CMD_LINE_BYTES];  // the same with the case kept
  char kind[CMD_MAX_TOKENS];  // kind letter per token position
  int count;                  // tokens before the end marker
  int start[CMD_MAX_TOKENS];  // offsets of the tokens in both copies
  dsp_value val[CMD_MAX_TOKENS];
  char* line;                 // the line being parsed; null for comments and command files
  int err_col;                // where the failing token starts
  char saved[CMD_LINE_BYTES];  // the line as typed, with its device prefix
  int dev_count;
  int dev_list[CMD_MAX_DEVICES];
};

// Kind letters of cmd_parse_state::kind. The tokenizer and the lookup give
// the first four; each recogniser marks the tokens it takes. A letter may
// stand for more than one thing where no command meets both.
constexpr char TOK_TEXT = 'u';          // a token no recogniser has taken
constexpr char TOK_END = 'e';           // the end marker after the last token
constexpr char TOK_COMMENT = ';';       // a line that is a comment
constexpr char TOK_COMMAND = 'c';       // the command's name (val.lo: its table index)
// The shared recognisers (cmd/cmd_args.h).
constexpr char TOK_GIVEN = 'K';         // a token that must be there, taken as it is
constexpr char TOK_NAME = 'N';          // a file or symbol name
constexpr char TOK_KEYWORD = 'j';
constexpr char TOK_HASH = '#';          // #n: a number, or an entry of a #list
constexpr char TOK_DEV_NUM = 'n';
constexpr char TOK_DEV_LIST = 'k';
constexpr char TOK_CC_NUM = 'J';
constexpr char TOK_TMS_NUM = 'L';
constexpr char TOK_CHAIN_POS = 'Q';
constexpr char TOK_DEV_TYPE = 't';
constexpr char TOK_WIN_NUM = 'W';
constexpr char TOK_BLOCK = 'm';         // a memory block's name
constexpr char TOK_CEXPR = 'C';         // a C expression in braces
constexpr char TOK_ADDRESS = 'p';
constexpr char TOK_ADDR_RANGE = 'P';    // an address block a..b
constexpr char TOK_ADDR_COUNT = 'X';    // an address block a#n
constexpr char TOK_PIN = 's';
constexpr char TOK_PIN_RANGE = 'S';
constexpr char TOK_INTEGER = 'I';
constexpr char TOK_FLOAT = 'F';
constexpr char TOK_COUNT = 'i';         // a count or another number above 0
constexpr char TOK_WATCH_NUM = 'w';
constexpr char TOK_REGISTER = 'g';
constexpr char TOK_REG_RANGE = 'G';
constexpr char TOK_REG_NO_FLAG = 'U';   // a register without the display flag asked for
constexpr char TOK_PERIPHERAL = 't';
constexpr char TOK_GROUP = 'v';         // a register group, or all of them
constexpr char TOK_PORT = 'U';
constexpr char TOK_REG_COMPARE = 'Y';   // register, comparison, number
constexpr char TOK_PC_COMPARE = 'E';    // an address of a block marked for comparison
constexpr char TOK_CONDITION = 'a';     // t(comparison)
constexpr char TOK_C_CONDITION = 'D';   // t({C expression})
constexpr char TOK_ASM = 'm';           // the assembly text to the end of the line
// The keyword tables (cmd/cmd_args.h).
constexpr char TOK_BREAK_ACTION = 'A';
constexpr char TOK_ACCESS = 'M';
constexpr char TOK_DATA_ACCESS = 'N';
constexpr char TOK_COMPARISON = 'H';
constexpr char TOK_CONJUNCTION = 'O';
constexpr char TOK_ON_OFF = 'd';
constexpr char TOK_RADIX = 'r';
constexpr char TOK_RADIX_CMD = 'R';
constexpr char TOK_PULLUP = 'u';
constexpr char TOK_OPEN_MODE = 'o';
constexpr char TOK_STD_STREAM = 'h';
constexpr char TOK_OP_MODE = 'm';
constexpr char TOK_CC_ITEM = 'Z';
constexpr char TOK_CC_SPACE = 'p';
constexpr char TOK_SW_PORT = 'b';
constexpr char TOK_HW_PORT = 'B';
constexpr char TOK_VIEW = 'v';
// Single commands' own.
constexpr char TOK_COMMAND_TEXT = 'x';  // break: the x action's command
constexpr char TOK_BREAK_BLOCK = 'Q';   // break: the address block watched
constexpr char TOK_BREAK_ADDRESS = 'q'; // break: the address watched
constexpr char TOK_BREAK_EXPR = 'Z';    // break: an expression
constexpr char TOK_EOF = 'F';           // break: "eof"
constexpr char TOK_EOF_FILE = 'f';      // break: the file of "eof"
constexpr char TOK_TMP = 'T';           // break: "tmp"
constexpr char TOK_ENABLE = 'o';        // break: on or off
constexpr char TOK_RESET = 'r';         // go: "r"
constexpr char TOK_HALT = 'h';          // the "h" of the run commands
constexpr char TOK_DISPLAY_MODE = 'd';  // display: a mode
constexpr char TOK_LIST_FILE = 'S';     // list: file[@line]
constexpr char TOK_WAIT_LIST = 'L';     // wait: the devices waited for
constexpr char TOK_TIMED = 'T';         // input, output: "t"
constexpr char TOK_HISTORY = 'H';       // output: a history word
constexpr char TOK_LINK_SOURCE = 'L';   // input: another device's address or pin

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
