// Tokenizer, command lookup, line parsing with device lists, and execution
// of one line on one device.
#include "cmd/cmd.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/alloc.h"
#include "base/fe.h"
#include "base/session.h"
#include "cmd/cmd_args.h"
#include "core/expr.h"
#include "core/run.h"
#include "model/device.h"
#include "model/regs.h"
#include "core/dev_life.h"
#include "cmd/macro.h"

namespace DSP_NS {

cmd_parse_state cmd_ps;

// Offset of the first token that did not fit the token table, or -1.
static int cmd_overflow_col = -1;

static void cmd_comment(char*) {}

const cmd_action cmd_comment_action = {cmd_comment, 0};
const cmd_action cmd_macro_action = {cmd_macro_start, 0};

// A command that works on a device, where none is current (a definition
// refused for want of memory left none): it runs nothing and says so, on
// the error stream, as no session is there to say it in. The line is not
// a parse error, so that a command file goes on to a line that defines a
// device again.
static void cmd_no_device(char*) {
  fprintf(stderr, "%s\n", ERR_NO_MEMORY);
  fflush(stderr);
}
static const cmd_action cmd_no_device_action = {cmd_no_device, 0};
static bool no_device_for(const cmd_record* rec) {
  return rec->needs_device && (!cur_inst || !cur_state || !cur_type);
}

void cmd_table_install(const cmd_record* const* table, int count) {
  cmd_table = table;
  cmd_table_count = count;
}

static inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The last line whose command was recognised, for the device it was
// recognised on, with the device list its recogniser left (the device,
// force and wait commands read lists among their operands): executing that
// same line there needs no second parse. Any other tokenizing, and every
// command run, forgets it.
static struct {
  bool valid;
  int dev;
  const cmd_action* act;
  char text[CMD_LINE_BYTES];
  int dev_count;
  int dev_list[CMD_MAX_DEVICES];
} parsed;

static void remember_parse(const char* line, int dev, const cmd_action* act) {
  parsed.valid = act != nullptr;
  parsed.dev = dev;
  parsed.act = act;
  size_t n = strnlen(line, sizeof parsed.text - 1);
  memcpy(parsed.text, line, n);
  parsed.text[n] = 0;
  parsed.dev_count = cmd_ps.dev_count;
  memcpy(parsed.dev_list, cmd_ps.dev_list, sizeof parsed.dev_list);
}

void cmd_tokenize(const char* line) {
  parsed.valid = false;
  cmd_parse_state& ps = cmd_ps;
  char* w = ps.work;
  size_t n = 0;
  if (line) {
    while (n < sizeof ps.work - 1 && line[n]) n++;
    memcpy(w, line, n);
  }
  memset(w + n, 0, sizeof ps.work - n);
  int count = 0;
  cmd_overflow_col = -1;
  size_t p = 0;
  while (is_blank(w[p])) p++;
  auto add_token = [&](size_t at, char kind) -> bool {
    if (count + 1 >= CMD_MAX_TOKENS - 1) {
      // Position 127 is reserved for the end marker: a 127th token is refused
      // by the parse ("Too many parameters") instead of being stored.
      if (cmd_overflow_col < 0) cmd_overflow_col = int(at);
      return false;
    }
    count++;
    ps.kind[count] = kind;
    ps.start[count] = int(at);
    memset(&ps.val[count], 0, sizeof(dsp_value));
    return true;
  };
  for (;;) {
    char c = w[p];
    if (c == 0) break;
    if (is_blank(c)) {
      w[p++] = 0;
      while (is_blank(w[p])) p++;
      continue;
    }
    if (c == '"') {
      w[p++] = 0;
      add_token(p, TOK_TEXT);
      while (w[p] && w[p] != '"') p++;
      if (w[p] == '"') w[p++] = 0;
      continue;
    }
    if (c == ';') {
      w[p] = 0;
      if (count == 0) add_token(p, TOK_COMMENT);
      break;
    }
    add_token(p, TOK_TEXT);
    int depth = 0;
    char quote = 0;
    while (w[p]) {
      char d = w[p];
      if (depth > 0) {
        if (d == '\\') {
          // The next character is taken literally; a final backslash ends
          // the token without reading past the line.
          p++;
          if (w[p]) p++;
          continue;
        }
        if (quote) {
          if (d == quote) quote = 0;
        } else if (d == '\'' || d == '"') {
          quote = d;
        } else if (d == '{') {
          depth++;
        } else if (d == '}') {
          depth--;
        }
        p++;
        continue;
      }
      if (is_blank(d) || d == ';') break;
      if (d == '{') depth = 1;
      p++;
    }
  }
  ps.count = count;
  ps.kind[count + 1] = TOK_END;
  ps.start[count + 1] = int(p);
  memset(&ps.val[count + 1], 0, sizeof(dsp_value));
  memcpy(ps.typed, w, p + 1);
  memset(ps.typed + p + 1, 0, sizeof ps.typed - p - 1);
  // past the line's text the copy holds only NULs
  for (size_t i = 0; i < n; i++) w[i] = char(dev_lower(w[i]));
}

int cmd_lookup(int pos) {
  if (pos < 1 || pos > cmd_ps.count || cmd_ps.kind[pos] == TOK_COMMENT) return 0;
  const char* t = cmd_tok(pos);
  int found = -1;
  // Every pass needs the first characters to agree (a word that is not
  // empty never matches a shorter abbreviation of nothing).
  for (int i = 0; i < cmd_table_count && found < 0; i++)
    if (cmd_table[i]->name[0] == t[0] && strcmp(cmd_table[i]->name, t) == 0) found = i;
  for (int i = 0; i < cmd_table_count && found < 0; i++)
    if (cmd_table[i]->abbrev[0] == t[0] && strcmp(cmd_table[i]->abbrev, t) == 0) found = i;
  size_t len = strlen(t);
  for (int i = 0; i < cmd_table_count && found < 0; i++)
    if ((len == 0 || cmd_table[i]->name[0] == t[0]) && len >= strlen(cmd_table[i]->abbrev) &&
        strncmp(cmd_table[i]->name, t, len) == 0)
      found = i;
  if (found < 0) return 0;
  cmd_ps.kind[pos] = TOK_COMMAND;
  cmd_ps.val[pos].lo = uint32_t(found);
  return 1;
}

static void copy_saved(const char* line) {
  size_t n = strnlen(line, sizeof cmd_ps.saved - 1);
  memcpy(cmd_ps.saved, line, n);
  cmd_ps.saved[n] = 0;
}

static const cmd_action* overflow_refusal() {
  cmd_set_error(ERR_TOO_MANY);
  cmd_ps.err_col = cmd_overflow_col;
  return nullptr;
}

namespace {
const cmd_action* parse_line(char* line, int check_devices);
}  // namespace

// A line whose check found no memory is refused for that: whatever its
// recogniser made of the value it could not make would be a wrong reason.
const cmd_action* cmd_parse_line(char* line, int check_devices) {
  const dsp_alloc_watch watch;
  const cmd_action* act = parse_line(line, check_devices);
  if (!act && watch.refused()) {
    cmd_set_error(ERR_NO_MEMORY);
    cmd_ps.err_col = 0;
  }
  return act;
}

namespace {

const cmd_action* parse_line(char* line, int check_devices) {
  cmd_ps.line = line;
  cmd_tokenize(line);
  if (!cmd_lookup(1)) {
    copy_saved(line ? line : "");
    if ((line && line[0] == ';') || (cmd_ps.count >= 1 && cmd_ps.kind[1] == TOK_COMMENT)) {
      cmd_ps.line = nullptr;
      return &cmd_comment_action;
    }
    if (cmd_arg_need(1) && cmd_arg_end(2)) {
      cmd_ps.line = nullptr;
      return &cmd_macro_action;
    }
    return nullptr;
  }
  const cmd_record* rec = cmd_table[cmd_ps.val[1].lo];
  if (cmd_overflow_col >= 0) return overflow_refusal();
  if (!cfg_rules.device_lists || !check_devices) {
    if (check_devices) {
      // Without device lists the line runs on the current device.
      copy_saved(line);
      cmd_ps.dev_count = 1;
      cmd_ps.dev_list[0] = cur_device;
    }
    const cmd_action* act = no_device_for(rec) ? &cmd_no_device_action : rec->recogniser();
    remember_parse(line, cur_device, act);
    return act;
  }
  copy_saved(line);
  int cut = 0;
  bool listed = false;
  if (rec->dev_prefix == 2) {
    listed = cmd_arg_dev_list(2);
    if (cmd_dev_list_overflow) return nullptr;
  }
  if (rec->dev_prefix == 1)
    listed = cmd_arg_dev_num(2);
  if (listed) {
    int s2 = cmd_ps.start[2];
    if (cmd_ps.kind[3] != TOK_END && 3 <= cmd_ps.count) {
      int s3 = cmd_ps.start[3];
      cut = s3 - s2;
      memmove(line + s2, line + s3, strlen(line + s3) + 1);
    } else {
      cut = int(strlen(line + s2));
      line[s2] = 0;
    }
    int saved_count = cmd_ps.dev_count;
    int saved_list[CMD_MAX_DEVICES];
    memcpy(saved_list, cmd_ps.dev_list, sizeof saved_list);
    cmd_tokenize(line);
    cmd_lookup(1);
    cmd_ps.dev_count = saved_count;
    memcpy(cmd_ps.dev_list, saved_list, sizeof saved_list);
    if (cmd_overflow_col >= 0) return overflow_refusal();
  } else {
    cmd_ps.dev_count = 1;
    cmd_ps.dev_list[0] = cur_device;
  }
  // The line's devices, kept apart from the lists a recogniser reads among
  // its own operands (device, force, wait): those name what the command acts
  // on, not the devices the line is checked for.
  int line_count = cmd_ps.dev_count;
  int line_list[CMD_MAX_DEVICES];
  memcpy(line_list, cmd_ps.dev_list, sizeof line_list);
  int keep = cur_device;
  const cmd_action* act = nullptr;
  for (int k = 0; k < line_count; k++) {
    int n = line_list[k];
    if (n != cur_device) dev_select(n);
    if (k > 0) {
      // The recogniser of the previous device may have changed the tokens.
      cmd_tokenize(line);
      cmd_lookup(1);
    }
    act = no_device_for(rec) ? &cmd_no_device_action : rec->recogniser();
    if (!act) {
      cmd_ps.err_col += cut;
      break;
    }
    remember_parse(line, n, act);
  }
  if (!act) parsed.valid = false;
  if (cur_device != keep) dev_select(keep);
  cmd_ps.dev_count = line_count;
  memcpy(cmd_ps.dev_list, line_list, sizeof line_list);
  return act;
}

}  // namespace

void cmd_execute(int dev, char* line) {
  dev_make_current(dev);
  bool fresh = line != cmd_ps.line;
  const cmd_action* act;
  if (!fresh && parsed.valid && parsed.dev == dev && strcmp(parsed.text, line) == 0) {
    act = parsed.act;
    cmd_ps.dev_count = parsed.dev_count;
    memcpy(cmd_ps.dev_list, parsed.dev_list, sizeof cmd_ps.dev_list);
  } else {
    act = cmd_parse_line(line, 0);
  }
  parsed.valid = false;
  if (fresh && cmd_ps.line) copy_saved(line);
  if (cur_state) cur_state->service_failed = 0;
  ses_paging_count = 0;
  fe_screen_hold();
  bool echo = true;
  if (cmd_ps.line && cmd_ps.kind[1] == TOK_COMMAND) {
    const cmd_record* rec = cmd_table[cmd_ps.val[1].lo];
    echo = !cfg_rules.device_lists || rec->dev_prefix == 0 || cmd_ps.dev_list[0] == dev;
  }
  if (echo) fe_print_raw(cmd_ps.saved, macro_running);
  if (act && act->handler) act->handler(line);
  if (macro_running)
    fe_refresh();
  else
    fe_screen_release();
}

// Runs the command text of an x action as a command line of the device; the
// parse state of the line that started the run is kept.
void cmd_run_nested(int dev, const char* command) {
  cmd_parse_state* keep = static_cast<cmd_parse_state*>(malloc(sizeof(cmd_parse_state)));
  if (keep) memcpy(keep, &cmd_ps, sizeof cmd_ps);
  char line[LINE_MAX_CHARS];
  snprintf(line, sizeof line, "%s", command);
  cmd_execute(dev, line);
  if (keep) {
    memcpy(&cmd_ps, keep, sizeof cmd_ps);
    free(keep);
  }
}

// A breakpoint's x action runs its command through the command language.
[[maybe_unused]] static const bool brk_runner_installed = (brk_command_runner = cmd_run_nested, true);

}  // namespace DSP_NS
