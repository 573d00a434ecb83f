// The console's line editor on the terminal (or on standard input in plain
// mode): the keys of the command line (insert and overwrite, history,
// completion, hints, help on '?', session scrolling), the field editor, the
// existing-file question, and the drawing of the prompt, the error line and
// the help line. The prompt's text, the hints, completion and the history
// are the command language's (cmd/editor.cpp).
#include "cmd/editor.h"

#include <cstdio>
#include <cstring>

#include "base/dbg_state.h"
#include "base/fe.h"
#include "base/session.h"
#include "cdb/cdb.h"
#include "cmd/cmd.h"
#include "cmd/console/console.h"
#include "cmd/help.h"
#include "model/device.h"
#include "cmd/macro.h"
#include "platform/term.h"

namespace DSP_NS {

int ses_overwrite = 0;

namespace {

constexpr int HELP_LINE_MAX = 99;

const char* const field_hints[] = {
    "{?}=help {^T}=pg-up    {^V}=pg-dn    {^R}=right    {^L}=left",
    "{ESC}=terminate  {^H}=del-lft    {^K}=del-rt    {^O}=overwrite/insert  ",
    "{^I}=tab-rt    {^E}=eol    {^Z}=del-eol  ",
    nullptr,
};

void append(char* dst, size_t size, const char* src) {
  size_t n = strlen(dst);
  if (n + 1 >= size) return;
  snprintf(dst + n, size - n, "%s", src);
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

// The text being edited and its cursor.
struct edit_buf {
  char text[LINE_MAX_CHARS];
  int len;
  int cur;
  int first;  // nothing left of it can be changed (field editing)
};

void eb_set(edit_buf& e, const char* s) {
  snprintf(e.text, sizeof e.text, "%s", s);
  int w = ses_edit_width();
  if (int(strlen(e.text)) > w) e.text[w] = 0;
  e.len = int(strlen(e.text));
  if (e.cur > e.len) e.cur = e.len;
}

void eb_insert(edit_buf& e, int c) {
  int w = ses_edit_width();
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
  if (con_plain) return;
  fe_put_text_at(con_command_row(), ses_prompt_length(), e.text, 0);
  fe_set_cursor(con_command_row(), ses_prompt_length() + e.cur);
}

// Page and line keys move the session, or the source or assembly view.
void scroll_view(int lines, int page) {
  int s = ses_rows();
  if (!cur_state || cur_state->view_mode == VIEW_SESSION)
    fe_scroll(page ? lines * s : lines);
  else
    src_refresh_view(page ? lines * (s - 1) : lines);
}

int scroll_key(int k) {
  switch (k) {
    case plat::TERM_KEY_LINE_DOWN: scroll_view(1, 0); return 1;
    case plat::TERM_KEY_LINE_UP: scroll_view(-1, 0); return 1;
    case plat::TERM_KEY_PAGE_DOWN: scroll_view(1, 1); return 1;
    case plat::TERM_KEY_PAGE_UP: scroll_view(-1, 1); return 1;
  }
  return 0;
}

void clear_interrupt() {
  ses_interrupt_request = 0;
  if (cur_inst) cur_inst->abort = 0;
}

}  // namespace

// ---- prompt, error line, help line ----

const char* const fe_key_hints[] = {
    "{^U}=ln-up    {^N}=ln-dn    {^T}=pg-up    {^V}=pg-dn    {^R}=right    {^L}=left",
    "{^H}=del-lft    {^K}=del-rt    {^O}=overwrite/insert    {Esc}=clear command line",
    "{^I}=tab-rt    {^E}=eol    {^Z}=del-eol    {CR}=execute    {?}=more help",
    "{^B}=back in command stack   {^F}=forward in command stack {^W}=toggle window",
    nullptr,
};

int fe_set_error_line(const char* text) {
  if (con_plain) {
    // The last error is in the session already.
    if (text && *text && text != ses_last_error) plain_markup_line(text);
    return 1;
  }
  fe_put_text_at(con_error_row(), 0, text ? ses_last_error : "", 3);
  return 1;
}

int fe_set_help_line(const char* text) {
  if (con_plain) return 1;  // hints and progress have no place in a plain session
  char line[HELP_LINE_MAX + 1];
  snprintf(line, sizeof line, "%s", text ? text : "");
  fe_put_text_at(con_help_row(), 0, line, 3);
  return 1;
}

void fe_show_prompt() {
  if (!con_plain) fe_put_text_at(con_command_row(), 0, ses_prompt(), 0);
}

// ---- the line editor ----

namespace {

// Plain mode: a command line is one whole line of standard input, cut as a
// command file's line is, and blank lines are passed over as there; a line
// that does not parse is shown with its error and the next one is read.
void plain_command_line(char* line) {
  con_plain_text(ses_prompt());
  for (;;) {
    char text[CMD_LINE_BYTES];
    const char* refusal = nullptr;
    if (con_read_line(text, sizeof text, &refusal) == 0) {
      // every running device stopped while the line was awaited
      clear_interrupt();
      continue;
    }
    if (!text[0]) continue;
    snprintf(line, CMD_LINE_BYTES, "%s", text);
    if (!refusal && cmd_parse_line(line, 1)) {
      cmd_history_push();
      clear_interrupt();
      return;
    }
    con_plain_text(text);
    con_plain_text("\n");
    if (refusal)
      ses_set_error_line(refusal);
    else
      cmd_show_parse_error(text);
    ses_show_prompt();
    con_plain_text(ses_prompt());
  }
}

// Plain mode: one whole line is the field's new text, Enter ending the
// edit. A line whose first key is Escape, Ctrl-N or Ctrl-U (or Page Down,
// Page Up) ends it with that key instead, and an empty line is Enter with
// the field as it was.
int plain_edit_field(char* text, int first_column) {
  con_plain_text(ses_prompt());
  con_plain_text(text);
  char typed[LINE_MAX_CHARS];
  int k;
  while ((k = con_read_line(typed, sizeof typed)) == 0) {
  }
  con_plain_text("\n");
  if (k == plat::TERM_KEY_ESCAPE) {
    ses_show_prompt();
    return plat::TERM_KEY_ESCAPE;
  }
  if (k == plat::TERM_KEY_LINE_DOWN || k == plat::TERM_KEY_LINE_UP) return k;
  if (typed[0]) {
    int len = int(strlen(text));
    int first = first_column < 0 ? 0 : first_column > len ? len : first_column;
    snprintf(text + first, size_t(LINE_MAX_CHARS - first), "%s", typed);
  }
  return plat::TERM_KEY_ENTER;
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
    snprintf(replay_text, sizeof replay_text, "%s", cmd_history_entry(idx));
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
      case plat::TERM_KEY_DEL_EOL:
        e.len = e.cur;
        e.text[e.len] = 0;
        break;
      case plat::TERM_KEY_HISTORY_BACK: {
        int tries = 0;
        while (!cmd_history_entry(hist_index)[0] && tries++ < CMD_HISTORY)
          hist_index = (hist_index + 1) % CMD_HISTORY;
        if (!cmd_history_entry(hist_index)[0]) break;
        int idx = hist_index;
        hist_index = (hist_index + 1) % CMD_HISTORY;
        recall(idx);
        break;
      }
      case plat::TERM_KEY_HISTORY_FWD: {
        hist_index = (hist_index + CMD_HISTORY - 1) % CMD_HISTORY;
        int tries = 0;
        while (!cmd_history_entry(hist_index)[0] && tries++ < CMD_HISTORY)
          hist_index = (hist_index + CMD_HISTORY - 1) % CMD_HISTORY;
        if (cmd_history_entry(hist_index)[0]) recall(hist_index);
        break;
      }
      case plat::TERM_KEY_EOL:
        e.cur = e.len;
        break;
      case plat::TERM_KEY_DEL_LEFT:
      case plat::TERM_KEY_DEL:
        if (in_name()) {
          reset();
        } else if (e.cur > 0) {
          eb_delete_at(e, e.cur - 1);
          e.cur--;
        }
        break;
      case plat::TERM_KEY_TAB:
        eb_tab(e);
        break;
      case plat::TERM_KEY_DEL_RIGHT:
        eb_delete_at(e, e.cur);
        break;
      case plat::TERM_KEY_LEFT:
        if (in_name())
          reset();
        else if (e.cur > 0)
          e.cur--;
        break;
      case plat::TERM_KEY_OVERWRITE:
        ses_overwrite = !ses_overwrite;
        break;
      case plat::TERM_KEY_RIGHT:
        if (e.cur < e.len) e.cur++;
        break;
      case plat::TERM_KEY_VIEW:
        if (cur_state) {
          int v = cur_state->view_mode;
          v = v == VIEW_SESSION ? (cur_state->has_source_lines ? VIEW_SOURCE : VIEW_ASM)
              : v == VIEW_SOURCE ? VIEW_ASM
                                 : VIEW_SESSION;
          cur_state->view_mode = v;
          if (v == VIEW_SESSION)
            con_redraw_session();
          else
            src_refresh_view(SRC_VIEW_FOLLOW);
        }
        break;
      case plat::TERM_KEY_ESCAPE:
        reset();
        break;
      case ' ':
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
          name_len = cmd_completed_command() >= 0 ? e.cur + 1 : 0;
        }
        eb_insert(e, ' ');
        break;
      case '?': {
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
      case plat::TERM_KEY_ENTER: {
        if (!completed) {
          if (e.len > 0) {
            char word[LINE_MAX_CHARS];
            snprintf(word, sizeof word, "%s", e.text);
            topic = cmd_complete_name(word);
            completed = 1;
            eb_set(e, word);
          } else {
            eb_set(e, cmd_history_entry(0));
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
  if (con_plain) return plain_edit_field(text, first_column);
  edit_buf e{};
  e.first = first_column < 0 ? 0 : first_column;
  eb_set(e, text);
  if (e.first > e.len) e.first = e.len;
  e.cur = cursor < e.first ? e.first : cursor > e.len ? e.len : cursor;
  // The help line goes on showing the calling mode's keys.
  ses_set_hints(field_hints, field_hints, false);
  auto done = [&](int k) {
    snprintf(text, LINE_MAX_CHARS, "%s", e.text);
    return k;
  };
  for (;;) {
    eb_draw(e);
    int k = con_read_key();
    switch (k) {
      case plat::TERM_KEY_ENTER:
      case plat::TERM_KEY_LINE_DOWN:
      case plat::TERM_KEY_LINE_UP:
        return done(k);
      case plat::TERM_KEY_ESCAPE:
        ses_show_prompt();
        return done(plat::TERM_KEY_ESCAPE);
      case plat::TERM_KEY_PAGE_UP:
      case plat::TERM_KEY_PAGE_DOWN:
        scroll_key(k);
        break;
      case '?':
        help_show_topic(topic ? topic : "");
        break;
      case plat::TERM_KEY_DEL_EOL:
        e.len = e.cur;
        e.text[e.len] = 0;
        break;
      case plat::TERM_KEY_EOL:
        e.cur = e.len;
        break;
      case plat::TERM_KEY_DEL_LEFT:
      case plat::TERM_KEY_DEL:
        if (e.cur > e.first) {
          eb_delete_at(e, e.cur - 1);
          e.cur--;
        }
        break;
      case plat::TERM_KEY_TAB:
        eb_tab(e);
        break;
      case plat::TERM_KEY_DEL_RIGHT:
        eb_delete_at(e, e.cur);
        break;
      case plat::TERM_KEY_LEFT:
        if (e.cur > e.first) e.cur--;
        break;
      case plat::TERM_KEY_OVERWRITE:
        ses_overwrite = !ses_overwrite;
        break;
      case plat::TERM_KEY_RIGHT:
        if (e.cur < e.len) e.cur++;
        break;
      case ' ':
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

// The console asks on its error and help lines.
int fe_ask_overwrite() {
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
