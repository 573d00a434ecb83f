// The line editor of the command line: insert and overwrite, history of ten,
// completion of the command name, hints on the help line, help on '?',
// session scrolling; and the field editor and the existing-file question.
// Under a GUI front end the prompt, the error and help lines, field editing
// and the question go to the front end instead of the console rows.
#include "core/editor.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "cdb/cdb.h"
#include "core/cmd.h"
#include "core/console/console.h"
#include "core/dbg_state.h"
#include "core/fe.h"
#include "core/fmt.h"
#include "core/help.h"
#include "core/session.h"
#include "model/device.h"

namespace DSP_NS {

int ses_overwrite = 0;

namespace {

constexpr int HISTORY = 10;
constexpr int HELP_LINE_MAX = 99;
constexpr int GENERAL_LINES = 7;

char history[HISTORY][LINE_MAX_CHARS];

char prompt[16] = "0>";
int prompt_len = 2;

const char* const key_hints[] = {
    "{^U}=ln-up    {^N}=ln-dn    {^T}=pg-up    {^V}=pg-dn    {^R}=right    {^L}=left",
    "{^H}=del-lft    {^K}=del-rt    {^O}=overwrite/insert    {Esc}=clear command line",
    "{^I}=tab-rt    {^E}=eol    {^Z}=del-eol    {CR}=execute    {?}=more help",
    "{^B}=back in command stack   {^F}=forward in command stack {^W}=toggle window",
    nullptr,
};
const char* const gui_key_hints[] = {"{^A}=sel-ln", nullptr};
const char* const field_hints[] = {
    "{?}=help {^T}=pg-up    {^V}=pg-dn    {^R}=right    {^L}=left",
    "{ESC}=terminate  {^H}=del-lft    {^K}=del-rt    {^O}=overwrite/insert  ",
    "{^I}=tab-rt    {^E}=eol    {^Z}=del-eol  ",
    nullptr,
};
const char* const comment_hints[] = {"{;}comment string entry", nullptr};
const char* const macro_hints[] = {"{Macro filename}", nullptr};

// The general hint lines name every command of the table with its
// abbreviation in braces; built from the table once.
char general_text[GENERAL_LINES][160];
const char* general_hints[GENERAL_LINES + 1];

const char* const* hint_primary = general_hints;
const char* const* hint_secondary = key_hints;
int hint_list = 0;
int hint_index = 0;
int complete_hit = 0;  // the last completion found a command

void append(char* dst, size_t size, const char* src) {
  size_t n = strlen(dst);
  if (n + 1 >= size) return;
  snprintf(dst + n, size - n, "%s", src);
}

void build_general_hints() {
  if (general_hints[0]) return;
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

// Markup rendered as plain text, one line on standard output.
void plain_markup_line(const char* text) {
  char out[LINE_MAX_CHARS + 2];
  int n = 0;
  for (const char* p = text; *p && n < LINE_MAX_CHARS; p++) {
    if (*p == '$' && (p[1] == '{' || p[1] == '}'))
      out[n++] = *++p;
    else if (*p != '{' && *p != '}')
      out[n++] = *p;
  }
  out[n++] = '\n';
  out[n] = 0;
  con_plain_text(out);
}

int edit_width() {
  int w = scr_cols - prompt_len - 1;
  if (w > LINE_MAX_CHARS - 1) w = LINE_MAX_CHARS - 1;
  return w < 1 ? 1 : w;
}

// The text being edited and its cursor.
struct edit_buf {
  char text[LINE_MAX_CHARS];
  int len;
  int cur;
  int first;  // nothing left of it can be changed (field editing)
};

void eb_set(edit_buf& e, const char* s) {
  snprintf(e.text, sizeof e.text, "%s", s);
  int w = edit_width();
  if (int(strlen(e.text)) > w) e.text[w] = 0;
  e.len = int(strlen(e.text));
  if (e.cur > e.len) e.cur = e.len;
}

void eb_insert(edit_buf& e, int c) {
  int w = edit_width();
  if (e.len >= w) {
    // Full: the character replaces the one under the cursor.
    int at = e.cur < e.len ? e.cur : e.len - 1;
    if (at < e.first) return;
    e.text[at] = char(c);
    if (e.cur < e.len) e.cur++;
    return;
  }
  if (ses_overwrite && e.cur < e.len) {
    e.text[e.cur++] = char(c);
    return;
  }
  memmove(e.text + e.cur + 1, e.text + e.cur, size_t(e.len - e.cur + 1));
  e.text[e.cur++] = char(c);
  e.len++;
}

void eb_delete_at(edit_buf& e, int at) {
  if (at < e.first || at >= e.len) return;
  memmove(e.text + at, e.text + at + 1, size_t(e.len - at));
  e.len--;
}

void eb_tab(edit_buf& e) {
  while (e.cur < e.len && e.text[e.cur] != ' ') e.cur++;
  while (e.cur < e.len && e.text[e.cur] == ' ') e.cur++;
}

void eb_draw(const edit_buf& e) {
  if (fe_mode || con_plain) return;
  fe_put_text_at(con_command_row(), prompt_len, e.text, 0);
  fe_set_cursor(con_command_row(), prompt_len + e.cur);
}

// Page and line keys move the session, or the source or assembly view.
void scroll_view(int lines, int page) {
  int s = ses_rows();
  if (!cur_state || cur_state->view_mode == 0)
    fe_scroll(page ? lines * s : lines);
  else
    src_refresh_view(page ? lines * (s - 1) : lines);
}

int scroll_key(int k) {
  switch (k) {
    case 14: scroll_view(1, 0); return 1;
    case 21: scroll_view(-1, 0); return 1;
    case 22: scroll_view(1, 1); return 1;
    case 20: scroll_view(-1, 1); return 1;
  }
  return 0;
}

void clear_interrupt() {
  ses_interrupt_request = 0;
  if (cur_inst) cur_inst->abort = 0;
}

}  // namespace

// ---- prompt, error line, help line, hints ----

void ses_set_error_line(const char* text) {
  if (fe_mode) {
    fe_set_error_line(text);
    return;
  }
  if (text && text != ses_last_error) snprintf(ses_last_error, sizeof ses_last_error, "%s", text);
  if (con_plain) {
    // The last error is in the session already.
    if (text && *text && text != ses_last_error) plain_markup_line(text);
    return;
  }
  fe_put_text_at(con_error_row(), 0, text ? ses_last_error : "", 3);
}

void ses_set_help_line(const char* text) {
  if (fe_mode) {
    fe_set_help_line(text);
    return;
  }
  if (con_plain) return;  // hints and progress have no place in a plain session
  char line[HELP_LINE_MAX + 1];
  snprintf(line, sizeof line, "%s", text ? text : "");
  fe_put_text_at(con_help_row(), 0, line, 3);
}

void ses_help_hint(int step) {
  build_general_hints();
  if (step < 0) {
    hint_list = 0;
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
  const char* const* l = hint_list ? hint_secondary : hint_primary;
  ses_set_help_line(l && l[hint_index] ? l[hint_index] : "");
}

void ses_show_prompt() {
  build_general_hints();
  prompt_len = int(fmt_prompt(prompt, cur_device) - prompt);
  hint_primary = general_hints;
  hint_secondary = fe_mode ? gui_key_hints : key_hints;
  if (fe_mode) {
    fe_show_prompt();
  } else if (!con_plain) {
    fe_put_text_at(con_command_row(), 0, prompt, 0);
  }
  ses_set_error_line(nullptr);
  ses_help_hint(-1);
}

int cmd_show_parse_error(char* line) {
  ses_set_error_line(cmd_error_text ? cmd_error_text : "");
  int w = edit_width();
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
  const cmd_record* hit = nullptr;
  for (int i = 0; i < cmd_table_count && !hit; i++)
    if (strcmp(low, cmd_table[i]->abbrev) == 0) hit = cmd_table[i];
  size_t n = strlen(low);
  for (int i = 0; i < cmd_table_count && !hit && n > 0; i++)
    if (strncmp(cmd_table[i]->name, low, n) == 0) hit = cmd_table[i];
  const char* topic;
  complete_hit = hit != nullptr;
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
  memmove(history[1], history[0], sizeof history[0] * (HISTORY - 1));
  snprintf(history[0], sizeof history[0], "%s", cmd_ps.saved);
}

// ---- the line editor ----

namespace {

// Plain mode: a command line is one whole line of standard input, cut as a
// command file's line is, and blank lines are passed over as there; a line
// that does not parse is shown with its error and the next one is read.
void plain_command_line(char* line) {
  con_plain_text(prompt);
  for (;;) {
    char text[LINE_MAX_CHARS];
    bool too_long = false;
    if (con_read_line(text, sizeof text, &too_long) == 0) {
      // every running device stopped while the line was awaited
      clear_interrupt();
      continue;
    }
    if (!text[0]) continue;
    snprintf(line, LINE_MAX_CHARS, "%s", text);
    if (!too_long && cmd_parse_line(line, 1)) {
      cmd_history_push();
      clear_interrupt();
      return;
    }
    con_plain_text(text);
    con_plain_text("\n");
    if (too_long)
      ses_set_error_line(cmd_line_too_long_text);
    else
      cmd_show_parse_error(text);
    ses_show_prompt();
    con_plain_text(prompt);
  }
}

// Plain mode: one whole line is the field's new text, Enter ending the
// edit. A line whose first key is Escape, Ctrl-N or Ctrl-U (or Page Down,
// Page Up) ends it with that key instead, and an empty line is Enter with
// the field as it was.
int plain_edit_field(char* text, int first_column) {
  con_plain_text(prompt);
  con_plain_text(text);
  char typed[LINE_MAX_CHARS];
  int k;
  while ((k = con_read_line(typed, sizeof typed)) == 0) {
  }
  con_plain_text("\n");
  if (k == 27) {
    ses_show_prompt();
    return 27;
  }
  if (k == 14 || k == 21) return k;
  if (typed[0]) {
    int len = int(strlen(text));
    int first = first_column < 0 ? 0 : first_column > len ? len : first_column;
    snprintf(text + first, size_t(LINE_MAX_CHARS - first), "%s", typed);
  }
  return 13;
}

}  // namespace

void ses_edit_command_line(int dev, char* line) {
  dev_make_current(dev);
  line[0] = 0;
  ses_show_prompt();
  if (con_plain) {
    plain_command_line(line);
    return;
  }

  edit_buf e{};
  int completed = 0;      // the command name was looked up
  int name_len = 0;       // length of a completed name and its blank, 0 if none
  const char* topic = nullptr;
  int hist_index = 0;
  char replay_text[LINE_MAX_CHARS];
  const char* replay = nullptr;

  auto reset = [&]() {
    e.text[0] = 0;
    e.len = e.cur = 0;
    completed = 0;
    name_len = 0;
    topic = nullptr;
  };
  auto recall = [&](int idx) {
    reset();
    snprintf(replay_text, sizeof replay_text, "%s", history[idx]);
    replay = replay_text;
    fe_screen_hold();
  };
  auto in_name = [&]() { return name_len > 0 && e.cur <= name_len; };

  for (;;) {
    if (replay && !*replay) {
      replay = nullptr;
      fe_screen_release();
    }
    if (!replay) eb_draw(e);
    int k = replay ? static_cast<unsigned char>(*replay++) : con_read_key();
    if (scroll_key(k)) continue;
    switch (k) {
      case 1:
        e.len = e.cur;
        e.text[e.len] = 0;
        break;
      case 2: {
        int tries = 0;
        while (!history[hist_index][0] && tries++ < HISTORY) hist_index = (hist_index + 1) % HISTORY;
        if (!history[hist_index][0]) break;
        int idx = hist_index;
        hist_index = (hist_index + 1) % HISTORY;
        recall(idx);
        break;
      }
      case 6: {
        hist_index = (hist_index + HISTORY - 1) % HISTORY;
        int tries = 0;
        while (!history[hist_index][0] && tries++ < HISTORY)
          hist_index = (hist_index + HISTORY - 1) % HISTORY;
        if (history[hist_index][0]) recall(hist_index);
        break;
      }
      case 5:
        e.cur = e.len;
        break;
      case 8:
      case 127:
        if (in_name()) {
          reset();
        } else if (e.cur > 0) {
          eb_delete_at(e, e.cur - 1);
          e.cur--;
        }
        break;
      case 9:
        eb_tab(e);
        break;
      case 11:
        eb_delete_at(e, e.cur);
        break;
      case 12:
        if (in_name())
          reset();
        else if (e.cur > 0)
          e.cur--;
        break;
      case 15:
        ses_overwrite = !ses_overwrite;
        break;
      case 18:
        if (e.cur < e.len) e.cur++;
        break;
      case 23:
        if (cur_state) {
          int v = cur_state->view_mode;
          v = v == 0 ? (cur_state->has_source_lines ? 2 : 1) : v == 2 ? 1 : 0;
          cur_state->view_mode = v;
          if (v == 0)
            con_redraw_session();
          else
            src_refresh_view(0x7fff);
        }
        break;
      case 27:
        reset();
        break;
      case 32:
        if (e.cur == 0 || e.text[e.cur - 1] == ' ') {
          ses_help_hint(1);
          break;
        }
        if (!completed) {
          // The word before the cursor is the command name.
          char word[LINE_MAX_CHARS];
          char rest[LINE_MAX_CHARS];
          snprintf(word, sizeof word, "%.*s", e.cur, e.text);
          snprintf(rest, sizeof rest, "%s", e.text + e.cur);
          topic = cmd_complete_name(word);
          completed = 1;
          char joined[LINE_MAX_CHARS];
          snprintf(joined, sizeof joined, "%s", word);
          append(joined, sizeof joined, rest);
          eb_set(e, joined);
          e.cur = int(strlen(word));
          if (e.cur > e.len) e.cur = e.len;
          // A completed name and its blank are taken back as a whole.
          name_len = complete_hit ? e.cur + 1 : 0;
        }
        eb_insert(e, ' ');
        break;
      case 63: {
        int depth = 0;
        for (int i = 0; i < e.cur; i++) depth += e.text[i] == '{' ? 1 : e.text[i] == '}' ? -1 : 0;
        if (depth != 0) {
          eb_insert(e, '?');
        } else if (completed && topic) {
          help_show_topic(topic);
        } else {
          help_list_commands();
        }
        break;
      }
      case 13: {
        if (!completed) {
          if (e.len > 0) {
            char word[LINE_MAX_CHARS];
            snprintf(word, sizeof word, "%s", e.text);
            topic = cmd_complete_name(word);
            completed = 1;
            eb_set(e, word);
          } else {
            eb_set(e, history[0]);
          }
          e.cur = e.len;
        }
        snprintf(line, LINE_MAX_CHARS, "%s", e.text);
        if (cmd_parse_line(line, 1)) {
          cmd_history_push();
          clear_interrupt();
          return;
        }
        e.cur = cmd_show_parse_error(e.text);
        e.len = int(strlen(e.text));
        if (e.cur > e.len) e.cur = e.len;
        break;
      }
      default:
        if (k < 32) {
          clear_interrupt();
          break;
        }
        eb_insert(e, k);
        break;
    }
  }
}

// ---- field editing ----

int ses_edit_field(char* text, int cursor, int first_column, const char* topic) {
  if (fe_mode) return fe_edit_field(text, first_column);
  if (con_plain) return plain_edit_field(text, first_column);
  edit_buf e{};
  e.first = first_column < 0 ? 0 : first_column;
  eb_set(e, text);
  if (e.first > e.len) e.first = e.len;
  e.cur = cursor < e.first ? e.first : cursor > e.len ? e.len : cursor;
  hint_primary = field_hints;
  hint_secondary = field_hints;
  ses_help_hint(-1);
  auto done = [&](int k) {
    snprintf(text, LINE_MAX_CHARS, "%s", e.text);
    return k;
  };
  for (;;) {
    eb_draw(e);
    int k = con_read_key();
    switch (k) {
      case 13:
      case 14:
      case 21:
        return done(k);
      case 27:
        ses_show_prompt();
        return done(27);
      case 20:
      case 22:
        scroll_key(k);
        break;
      case 63:
        help_show_topic(topic ? topic : "");
        break;
      case 1:
        e.len = e.cur;
        e.text[e.len] = 0;
        break;
      case 5:
        e.cur = e.len;
        break;
      case 8:
      case 127:
        if (e.cur > e.first) {
          eb_delete_at(e, e.cur - 1);
          e.cur--;
        }
        break;
      case 9:
        eb_tab(e);
        break;
      case 11:
        eb_delete_at(e, e.cur);
        break;
      case 12:
        if (e.cur > e.first) e.cur--;
        break;
      case 15:
        ses_overwrite = !ses_overwrite;
        break;
      case 18:
        if (e.cur < e.len) e.cur++;
        break;
      case 32:
        if (e.cur > 0 && e.text[e.cur - 1] == ' ')
          ses_help_hint(1);
        else
          eb_insert(e, ' ');
        break;
      default:
        if (k < 32) {
          clear_interrupt();
          break;
        }
        eb_insert(e, k);
        break;
    }
  }
}

// ---- existing output files ----

// The console asks on its error and help lines; under a GUI front end its
// own question box answers.
int fe_ask_overwrite() {
  if (fe_mode) return 'c';
  const char* question = "A file with the same name currently exists - Enter a character:";
  ses_set_error_line(question);
  ses_set_help_line("{a = append, o = overwrite, c = cancel command :}");
  if (con_plain) plain_markup_line("{a = append, o = overwrite, c = cancel command :}");
  int answer;
  if (con_plain) {
    // A line that is no answer cancels: a script that did not expect the
    // question loses none of its lines.
    while ((answer = con_plain_answer("aoc")) == 0) {
    }
    if (answer < 0) answer = 'c';
  } else {
    do {
      answer = con_read_key();
    } while (answer != 'a' && answer != 'o' && answer != 'c');
  }
  char echo[2] = {char(answer), 0};
  if (con_plain) {
    plain_markup_line(echo);
  } else {
    fe_put_text_at(con_error_row(), int(strlen(question)), echo, 0);
    fe_refresh();
  }
  ses_set_error_line(nullptr);
  ses_set_help_line(nullptr);
  return answer;
}

}  // namespace DSP_NS
