// The line editor's half that needs no screen: the prompt, the hint lines
// of the help line, the parse error's column, completion of the command
// name and the history. Every front end's line editor (the console's keys,
// a GUI's command window) works through these, and shows their texts
// through its hooks.
#include "cmd/editor.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/fe.h"
#include "base/session.h"
#include "cmd/cmd.h"
#include "core/fmt.h"
#include "model/device.h"

namespace DSP_NS {

namespace {

constexpr int GENERAL_LINES = 7;

char history[CMD_HISTORY][CMD_LINE_BYTES];

char prompt[16] = "0>";
int prompt_len = 2;

const char* const comment_hints[] = {"{;}comment string entry", nullptr};
const char* const macro_hints[] = {"{Macro filename}", nullptr};

// The general hint lines name every command of the table with its
// abbreviation in braces; built from the table in force (a GUI installs
// its own, with its window commands).
char general_text[GENERAL_LINES][160];
const char* general_hints[GENERAL_LINES + 1];
const cmd_record* const* general_built_for = nullptr;

const char* const* hint_primary = general_hints;
const char* const* hint_secondary = fe_key_hints;
int hint_list = 0;
int hint_index = 0;
int completed_command = -1;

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

// ---- prompt, error line, help line, hints ----

void ses_set_hints(const char* const* primary, const char* const* secondary, bool show) {
  hint_primary = primary;
  hint_secondary = secondary;
  if (show) {
    ses_help_hint(-1);
    return;
  }
  // The help line keeps the caller's text until the first step.
  hint_list = 0;
  hint_index = -1;
}

namespace {

void show_hint() {
  if (hint_index < 0) return;
  const char* const* l = hint_list ? hint_secondary : hint_primary;
  ses_set_help_line(l && l[hint_index] ? l[hint_index] : "");
}

}  // namespace

void ses_help_hint(int step) {
  build_general_hints();
  if (step < 0) {
    hint_list = 0;
    hint_index = 0;
  } else if (step > 0 && hint_index < 0) {
    hint_index = 0;
  } else if (step > 0) {
    const char* const* l = hint_list ? hint_secondary : hint_primary;
    if (!l || !l[hint_index] || !l[hint_index + 1]) {
      hint_list ^= 1;
      hint_index = 0;
    } else {
      hint_index++;
    }
  }
  show_hint();
}

void ses_show_prompt() {
  build_general_hints();
  prompt_len = int(fmt_prompt(prompt, cur_device) - prompt);
  hint_primary = general_hints;
  hint_secondary = fe_key_hints;
  fe_show_prompt();
  ses_set_error_line(nullptr);
  // The first general hint, as ses_help_hint (-1) shows it: a prompt is
  // shown for every line of a command file.
  hint_list = 0;
  hint_index = 0;
  show_hint();
}

const char* ses_prompt() { return prompt; }
int ses_prompt_length() { return prompt_len; }

int ses_edit_width() {
  int w = scr_cols - prompt_len - 1;
  if (w > LINE_MAX_CHARS - 1) w = LINE_MAX_CHARS - 1;
  return w < 1 ? 1 : w;
}

int cmd_show_parse_error(char* line) { return cmd_show_parse_error(line, ses_edit_width()); }

int cmd_show_parse_error(char* line, int w) {
  ses_set_error_line(cmd_error_text ? cmd_error_text : "");
  int col = cmd_ps.err_col;
  if (col > w) col = w;
  if (col < 0) col = 0;
  int len = int(strlen(line));
  if (col > len && len < w - 1) {
    line[len] = ' ';
    line[len + 1] = 0;
  }
  return col;
}

// ---- completion and history ----

const char* cmd_complete_name(char* line) {
  build_general_hints();
  char low[LINE_MAX_CHARS];
  snprintf(low, sizeof low, "%s", line);
  for (char* p = low; *p; p++) *p = char(tolower(static_cast<unsigned char>(*p)));
  int hit = -1;
  for (int i = 0; i < cmd_table_count && hit < 0; i++)
    if (strcmp(low, cmd_table[i]->abbrev) == 0) hit = i;
  size_t n = strlen(low);
  for (int i = 0; i < cmd_table_count && hit < 0 && n > 0; i++)
    if (strncmp(cmd_table[i]->name, low, n) == 0) hit = i;
  const char* topic;
  completed_command = hit;
  if (hit >= 0) {
    snprintf(line, LINE_MAX_CHARS, "%s", cmd_table[hit]->name);
    hint_primary = cmd_table[hit]->syntax;
    topic = cmd_table[hit]->topic;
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

int cmd_completed_command() { return completed_command; }

void cmd_history_push() {
  if (strcmp(cmd_ps.saved, history[0]) == 0) return;
  memmove(history[1], history[0], sizeof history[0] * (CMD_HISTORY - 1));
  snprintf(history[0], sizeof history[0], "%s", cmd_ps.saved);
}

void ses_edit_reset() {
  memset(history, 0, sizeof history);
  snprintf(prompt, sizeof prompt, "0>");
  prompt_len = 2;
  hint_primary = general_hints;
  hint_secondary = fe_key_hints;
  hint_list = 0;
  hint_index = 0;
  completed_command = -1;
  general_built_for = nullptr;
}

const char* cmd_history_entry(int i) { return i >= 0 && i < CMD_HISTORY ? history[i] : ""; }

}  // namespace DSP_NS
