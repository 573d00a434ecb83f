// The front-end-free half of the line editor as the GUI uses it: the
// prompt, the hint lines of the help line, command-name completion, the
// parse-error column and the command history. The Command window shows
// what these leave (gui/win_command.cpp).
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/cmd.h"
#include "core/editor.h"
#include "core/fe.h"
#include "core/fmt.h"
#include "core/session.h"
#include "gui/cmdline.h"
#include "model/device.h"

namespace DSP_NS {

// Holds the prompt, recent lines and hint position in static buffers, and hands help and error
// text to the front end. Hints come from a primary and a secondary list sharing one index.
// Completion replaces the primary list according to what was typed, and redrawing the prompt puts
// the general list back. The general lines are rebuilt when a different command table is in force.
int ses_overwrite = 0;

namespace {

constexpr int HISTORY = 10;
constexpr int GENERAL_LINES = 7;

char history[HISTORY][LINE_MAX_CHARS];
char prompt[16] = "0>";

const char* const gui_key_hints[] = {"{^A}=sel-ln", nullptr};
const char* const comment_hints[] = {"{;}comment string entry", nullptr};
const char* const macro_hints[] = {"{Macro filename}", nullptr};

// The general hint lines name every command of the table with its
// abbreviation in braces; built from the table in force.
char general_text[GENERAL_LINES][160];
const char* general_hints[GENERAL_LINES + 1];
// Compared by address with the table in force; null forces a rebuild.
const cmd_record* const* general_built_for = nullptr;

const char* const* hint_primary = general_hints;
const char* const* hint_secondary = gui_key_hints;
int hint_list = 0;
int hint_index = 0;

void append(char* dst, size_t size, const char* src) {
  size_t n = strlen(dst);
  if (n + 1 >= size) return;
  snprintf(dst + n, size - n, "%s", src);
}

void build_general_hints() {
  if (general_built_for == cmd_table) return;
  general_built_for = cmd_table;
  int n = cmd_table_count;
  for (int k = 0; k < GENERAL_LINES; k++) {
    char* line = general_text[k];
    line[0] = 0;
    for (int i = k * n / GENERAL_LINES; i < (k + 1) * n / GENERAL_LINES; i++) {
      const cmd_record* r = cmd_table[i];
      size_t ab = strlen(r->abbrev);
      char entry[64];
      // Relies on the abbreviation being the start of the name: "b" and "break" give "{b}reak".
      snprintf(entry, sizeof entry, "%s{%s}%s", line[0] ? "  " : "", r->abbrev,
               strlen(r->name) > ab ? r->name + ab : "");
      append(line, sizeof general_text[k], entry);
    }
    if (k == 0) append(line, sizeof general_text[k], "    <{space}>=more");
    general_hints[k] = line;
  }
  general_hints[GENERAL_LINES] = nullptr;
}

}  // namespace

void ses_set_error_line(const char* text) { fe_set_error_line(text); }
void ses_set_help_line(const char* text) { fe_set_help_line(text); }

void ses_help_hint(int step) {
  build_general_hints();
  if (step < 0) {
    hint_list = 0;
    hint_index = 0;
  } else if (step > 0) {
    const char* const* l = hint_list ? hint_secondary : hint_primary;
    // At the last entry, the step switches to the other list and starts at its top, so repeated
    // steps cycle through both; a step of 0 only shows the current hint again.
    if (!l || !l[hint_index] || !l[hint_index + 1]) {
      hint_list ^= 1;
      hint_index = 0;
    } else {
      hint_index++;
    }
  }
  const char* const* l = hint_list ? hint_secondary : hint_primary;
  ses_set_help_line(l && l[hint_index] ? l[hint_index] : "");
}

void ses_show_prompt() {
  build_general_hints();
  fmt_prompt(prompt, cur_device);
  // Set before the hint reset at the end, which displays the first entry of whichever list is
  // primary.
  hint_primary = general_hints;
  hint_secondary = gui_key_hints;
  fe_show_prompt();
  ses_set_error_line(nullptr);
  ses_help_hint(-1);
}

const char* gui_prompt_text() { return prompt; }

// The line is only measured: the column is clamped to 0 through its length, so column 9 on a
// 5-character line becomes 5.
int cmd_show_parse_error(char* line) {
  ses_set_error_line(cmd_error_text ? cmd_error_text : "");
  int col = cmd_ps.err_col;
  int len = int(strlen(line));
  if (col > len) col = len;
  if (col < 0) col = 0;
  return col;
}

const char* cmd_complete_name(char* line) {
  build_general_hints();
  char low[LINE_MAX_CHARS];
  snprintf(low, sizeof low, "%s", line);
  for (char* p = low; *p; p++) *p = char(tolower(static_cast<unsigned char>(*p)));
  const cmd_record* hit = nullptr;
  // An exact abbreviation anywhere in the table wins over a name prefix.
  for (int i = 0; i < cmd_table_count && !hit; i++)
    if (strcmp(low, cmd_table[i]->abbrev) == 0) hit = cmd_table[i];
  size_t n = strlen(low);
  // The first prefix match in table order is taken; n > 0 keeps an empty line from matching every
  // name.
  for (int i = 0; i < cmd_table_count && !hit && n > 0; i++)
    if (strncmp(cmd_table[i]->name, low, n) == 0) hit = cmd_table[i];
  const char* topic;
  if (hit) {
    snprintf(line, LINE_MAX_CHARS, "%s", hit->name);
    hint_primary = hit->syntax;
    topic = hit->topic;
  } else if (line[0] == ';') {
    hint_primary = comment_hints;
    topic = "comments";
  } else {
    hint_primary = macro_hints;
    topic = "macros";
  }
  ses_help_hint(-1);
  return topic;
}

void cmd_history_push() {
  if (strcmp(cmd_ps.saved, history[0]) == 0) return;
  // Rows overlap while shifting down one place, hence memmove; the oldest drops out.
  memmove(history[1], history[0], sizeof history[0] * (HISTORY - 1));
  snprintf(history[0], sizeof history[0], "%s", cmd_ps.saved);
}

int gui_history_count() {
  int n = 0;
  while (n < HISTORY && history[n][0]) n++;
  return n;
}

const char* gui_history_entry(int i) { return i >= 0 && i < HISTORY ? history[i] : ""; }

void gui_cmdline_reset() {
  memset(history, 0, sizeof history);
  snprintf(prompt, sizeof prompt, "0>");
  general_built_for = nullptr;
}

}  // namespace DSP_NS
