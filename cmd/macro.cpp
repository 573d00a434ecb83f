// Command files: a stack of open .cmd files read line by line, each line
// checked like a typed one before it runs.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/fe.h"
#include "base/paths.h"
#include "base/session.h"
#include "base/alloc.h"
#include "cmd/cmd.h"
#include "cmd/editor.h"
#include "model/device.h"
#include "cmd/macro.h"

namespace DSP_NS {

int macro_running = 0;

// Deeper nesting than this is taken for a command file that calls itself.
constexpr int MACRO_MAX_DEPTH = 64;

struct macro_frame {
  char path[256];
  long pos;
  macro_frame* next;  // the frame of the file that opened this one
};

static macro_frame* macro_top = nullptr;
static FILE* macro_file = nullptr;
static int macro_depth = 0;

void cmd_macro_abort_all() {
  if (macro_file) fclose(macro_file);
  macro_file = nullptr;
  while (macro_top) {
    macro_frame* f = macro_top;
    macro_top = f->next;
    dsp_free(f);
  }
  macro_depth = 0;
  macro_running = 0;
}

int cmd_macro_push(const char* path) {
  if (macro_file && macro_top) {
    macro_top->pos = ftell(macro_file);
    fclose(macro_file);
    macro_file = nullptr;
  }
  macro_frame* f = nullptr;
  if (macro_depth < MACRO_MAX_DEPTH)
    f = static_cast<macro_frame*>(dsp_alloc(sizeof(macro_frame), 1));
  FILE* file = nullptr;
  if (f && path_refuse_non_file(path)) {
    dsp_free(f);
    cmd_macro_abort_all();
    return 0;
  }
  if (f) file = fopen(path, "rb");
  if (!file) {
    fe_report_error("Error opening macro file");
    dsp_free(f);
    cmd_macro_abort_all();
    return 0;
  }
  snprintf(f->path, sizeof f->path, "%s", path);
  f->next = macro_top;
  macro_top = f;
  macro_file = file;
  macro_depth++;
  macro_running = 1;
  return 1;
}

void cmd_macro_pop() {
  if (macro_file) fclose(macro_file);
  macro_file = nullptr;
  if (macro_top) {
    macro_frame* f = macro_top;
    macro_top = f->next;
    dsp_free(f);
    macro_depth--;
  }
  if (!macro_top) {
    macro_running = 0;
    return;
  }
  macro_file = fopen(macro_top->path, "rb");
  if (!macro_file || fseek(macro_file, macro_top->pos, SEEK_SET) != 0) {
    fe_report_error("Error opening macro file:");
    cmd_macro_abort_all();
  }
}

void cmd_macro_start(char*) {
  char path[256];
  char name[256];
  snprintf(name, sizeof name, "%s", cmd_ps.count >= 1 ? cmd_tok_typed(1) : "");
  path_find_file(name, ".cmd", path);
  if (!macro_running) cmd_history_push();
  cmd_macro_push(path);
}

cmd_line_cut::cmd_line_cut(char* buf, size_t buf_size) : line(buf), size(buf_size) {
  if (size) line[0] = 0;
}

void cmd_line_cut::keep(int c) {
  // (a character counts at its first byte; UTF-8's other bytes are 10xxxxxx)
  if ((c & 0xc0) != 0x80) chars++;
  if (chars < size_t(LINE_MAX_CHARS) && n + 1 < size) {
    line[n++] = char(c);
    line[n] = 0;
  } else {
    too_long = true;
  }
}

void cmd_line_cut::control() {
  if (comment) return;
  if (control_col < 0) control_col = int(n);
  keep('?');
}

void cmd_line_cut::put(int c) {
  if (!started) {
    if (isspace(c)) return;
    started = true;
    comment = c == ';';
  }
  if (cr) {
    cr = false;
    control();  // the CR stood inside the line
  }
  if (c == '\r') {
    cr = true;
  } else if ((c < 32 && c != '\t') || c == 127) {
    control();
  } else {
    keep(c);
  }
}

const char* cmd_line_cut::refusal() const {
  if (too_long) return cmd_line_too_long_text;
  return control_col >= 0 ? cmd_line_control_text : nullptr;
}

const char* const cmd_line_too_long_text = "Line too long: a command line has at most 255 characters";
const char* const cmd_line_control_text = "Line not run: it holds a control character (shown as ?)";

int cmd_macro_run(int dev, char* line) {
  dev_make_current(dev);
  auto interrupted = [] {
    if (!fe_check_interrupt()) return false;
    cmd_macro_abort_all();
    if (cfg_rules.macro_abort_text) fe_report_error(cfg_rules.macro_abort_text);
    return true;
  };
  if (interrupted()) return 0;
  // A file of blank lines, or a line that never ends (a sparse file reads
  // as NULs), runs no command for a long time: Ctrl-C is looked at while it
  // is read, too.
  uint32_t read = 0;
  while (macro_file) {
    cmd_line_cut cut(line, CMD_LINE_BYTES);
    int c;
    bool any = false;
    while ((c = getc(macro_file)) != EOF && c != '\n') {
      cut.put(c);
      any = true;
      if ((++read & 0xffff) == 0 && interrupted()) return 0;
    }
    if ((++read & 0xffff) == 0 && interrupted()) return 0;
    if (c == EOF && !any) {
      // A last line without a newline was taken on the pass before.
      cmd_macro_pop();
      continue;
    }
    if (const char* refusal = cut.refusal()) {
      char echo[CMD_LINE_BYTES];
      snprintf(echo, sizeof echo, "%s", line);
      fe_report_error(refusal);
      fe_print_raw(echo, 1);
      cmd_macro_abort_all();
      return 0;
    }
    if (cut.n == 0) continue;  // a blank line
    const cmd_action* act = cmd_parse_line(line, 1);
    if (!act) {
      char echo[CMD_LINE_BYTES];
      snprintf(echo, sizeof echo, "%s", cmd_ps.saved);
      fe_report_error("Error in Macro");
      fe_print_raw(echo, 1);
      cmd_macro_abort_all();
      return 0;
    }
    if (!(act->flags & CMD_INTERACTIVE)) return 1;
  }
  return 0;
}

}  // namespace DSP_NS
