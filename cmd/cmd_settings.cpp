// Session settings commands: the logs, paging, radixes, paths, the C library
// service's streams, the shell and quit.
#include "cmd/cmd_settings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/alloc.h"
#include "cmd/cmd_args.h"
#include "base/rmap.h"
#include "base/fe.h"
#include "core/prof_hooks.h"
#include "base/session.h"
#include "model/device.h"
#include "model/devtype.h"
#include "base/paths.h"
#include "cmd/file_mode.h"
#include "core/dev_life.h"

namespace DSP_NS {

// Handles the settings commands, each as a recogniser paired with small handlers. The recogniser
// checks the tokens in cmd_ps and picks a cmd_action, and the handler then reads the operands from
// cmd_ps by position, with keywords arriving as table indexes in val[].lo. Settings live partly in
// session globals, such as the command log, paging and the alternate path list, and partly in
// cur_state or cur_inst, which can be null when no device is selected. Profiler work goes through
// prof_hooks, whose entries are null when there is no profiler.
static void show_session() {
  if (cur_state) cur_state->view_mode = VIEW_SESSION;
}

// Relative log and redirect names are resolved against this, so opening and closing by name agree
// as long as the directory stays the same.
static const char* working_dir() { return cur_inst ? cur_inst->workdir : "./"; }

// ---------------------------------------------------------------------------
// log

static const char* const log_kind_words[] = {"c", "s", "v", "p"};
// The p forms belong to the profiler.
static const kw_table kw_log_kind = {log_kind_words, cfg_rules.profiler_log ? 4 : 3, TOK_KEYWORD};
// Must follow the order of log_kind_words, because the keyword index is compared with these values
// directly.
enum { LOG_C, LOG_S, LOG_V, LOG_P };

static const char* const no_profiler = "Profiler not available in this simulator";

// Clearing both the pointer and the path lets a second call do nothing and makes log_show treat
// the log as closed.
static void close_cmd_log() {
  if (ses_cmd_log) fclose(ses_cmd_log);
  ses_cmd_log = nullptr;
  ses_cmd_log_path[0] = 0;
}

static void close_session_log(dbg_state* st) {
  if (!st) return;
  if (st->session_log) fclose(st->session_log);
  st->session_log = nullptr;
  st->session_log_path[0] = 0;
}

void cmd_logs_close_all() {
  close_cmd_log();
  // Slots without a device hold null, which close_session_log accepts.
  for (int d = 0; d < DEV_LIMIT; d++) close_session_log(dbg_state_table[d]);
}

static void log_show(char*) {
  show_session();
  int named = cmd_ps.count >= 2 ? int(cmd_ps.val[2].lo) : -1;
  // The tests exclude the other kind instead of asking for this one, so that -1, no kind named,
  // shows both logs.
  if (ses_cmd_log && named != LOG_S)
    fe_printf(1, "Logging commands to:{%s}", ses_literal(ses_cmd_log_path).c_str());
  if (cur_state && cur_state->session_log && named != LOG_C)
    fe_printf(1, "Logging session to:{%s}", ses_literal(cur_state->session_log_path).c_str());
  if (prof_hooks.show_log && named != LOG_C && named != LOG_S) prof_hooks.show_log();
}

static void log_off(char*) {
  // The kind follows the word off, so it is token 3 here and token 2 in log_show.
  int named = cmd_ps.count >= 3 ? int(cmd_ps.val[3].lo) : -1;
  // Every form of log off ends a profiling run.
  if (prof_hooks.log_profile_off) prof_hooks.log_profile_off();
  // Only the status line flag changes; open log files stay open.
  if (named == LOG_V) {
    if (cur_state) cur_state->log_status_line = 0;
    return;
  }
  if (named == LOG_P) {
    // The hook has already run above, so all that is left is to report that there is none.
    if (!prof_hooks.log_profile_off) fe_report_error(no_profiler);
    return;
  }
  const char* name = cmd_ps.count >= 4 ? cmd_tok_typed(4) : nullptr;
  char cmd_path[LINE_MAX_CHARS] = "";
  char log_path[LINE_MAX_CHARS] = "";
  // Built in the same way as in log_open, since the names are compared as whole strings: log off c
  // run closes the log that log c run opened, and leaves one with another name open.
  if (name) {
    path_make(working_dir(), name, ".cmd", cmd_path);
    path_make(working_dir(), name, ".log", log_path);
  }
  // With neither a kind nor a name, this test and the next one close both logs.
  if (named != LOG_S && ses_cmd_log && (!name || strcmp(cmd_path, ses_cmd_log_path) == 0))
    close_cmd_log();
  if (named != LOG_C && cur_state && cur_state->session_log &&
      (!name || strcmp(log_path, cur_state->session_log_path) == 0))
    close_session_log(cur_state);
}

static void log_open(char*) {
  int kind = int(cmd_ps.val[2].lo);
  // Zero means no open option was typed; otherwise it is the keyword index plus 1, the form
  // cmd_ask_file_mode takes.
  int mode = cmd_ps.count >= 4 ? int(cmd_ps.val[4].lo) + 1 : 0;
  char path[LINE_MAX_CHARS];
  path_make(working_dir(), cmd_tok_typed(3), kind == LOG_C ? ".cmd" : ".log", path);
  fe_printf_raw(1, "Output log file:%s", path);
  // The old log is closed before the question is asked, because the new path may name the same
  // file and buffered text must reach it first. As a result a refusal or a failed open leaves no
  // log of this kind running.
  if (kind == LOG_C) {
    close_cmd_log();
  } else {
    close_session_log(cur_state);
  }
  int how = cmd_ask_file_mode(path, mode);
  if (how < 0) return;
  // Mode r+ keeps the contents but starts at the beginning, hence the seek to the end below; w
  // empties the file.
  FILE* f = fopen(path, how == 1 ? "r+" : "w");
  // Saved at once because later calls, such as the fclose below, can change errno.
  int err = errno;
  if (f && how == 1 && fseek(f, 0, SEEK_END) != 0) {
    err = errno;
    fclose(f);
    f = nullptr;
  }
  if (!f) {
    path_report_unwritable(path, err);
    return;
  }
  if (kind == LOG_C) {
    ses_cmd_log = f;
    snprintf(ses_cmd_log_path, sizeof ses_cmd_log_path, "%s", path);
  } else if (cur_state) {
    cur_state->session_log = f;
    snprintf(cur_state->session_log_path, sizeof cur_state->session_log_path, "%s", path);
  } else {
    // A session log belongs to a device state, so without one there is nowhere to keep the stream.
    fclose(f);
  }
}

static void log_status_on(char*) {
  if (cur_state) cur_state->log_status_line = 1;
}

static void log_profile_on(char*) {
  // An empty hook means no profiler is present, so the user gets a message instead of a call
  // through null.
  if (!prof_hooks.log_profile_on) {
    fe_report_error(no_profiler);
    return;
  }
  prof_hooks.log_profile_on(cmd_tok_typed(3), cmd_ps.count >= 4 ? int(cmd_ps.val[4].lo) + 1 : 0);
}

static const cmd_action log_show_action = {log_show, 0};
static const cmd_action log_off_action = {log_off, 0};
static const cmd_action log_open_action = {log_open, 0};
static const cmd_action log_status_action = {log_status_on, 0};
static const cmd_action log_profile_action = {log_profile_on, 0};

// A file name, an optional open mode, and the end of the line.
static bool file_and_mode(int i) {
  if (!cmd_arg_name(i)) return false;
  // The end is tried before the open mode, so a bare file name is accepted.
  if (cmd_arg_end(i + 1)) return true;
  return cmd_arg_keyword_table(i + 1, kw_open_mode) >= 0 && cmd_arg_end(i + 2);
}

const cmd_action* cmd_log_recognise() {
  if (cmd_arg_end(2)) return &log_show_action;
  if (strcmp(cmd_tok(2), "off") == 0) {
    cmd_arg_keyword(2, "off");
    if (cmd_arg_end(3)) return &log_off_action;
    int k = cmd_arg_keyword_table(3, kw_log_kind);
    if (k < 0) return nullptr;
    if (cmd_arg_end(4)) return &log_off_action;
    // Only the command and session logs can be closed by name; a name after v or p is refused.
    if (k == LOG_C || k == LOG_S) {
      if (cmd_arg_name(4) && cmd_arg_end(5)) return &log_off_action;
    }
    return nullptr;
  }
  int k = cmd_arg_keyword_table(2, kw_log_kind);
  if (k < 0) return nullptr;
  if (k == LOG_V) return cmd_arg_end(3) ? &log_status_action : nullptr;
  // For c and s a bare kind shows the log. A bare p has nothing to show and goes on to fail for
  // lack of a file name.
  if (k != LOG_P && cmd_arg_end(3)) return &log_show_action;
  if (!file_and_mode(3)) return nullptr;
  return k == LOG_P ? &log_profile_action : &log_open_action;
}

// ---------------------------------------------------------------------------
// more

static void more_on(char*) { ses_paging = 1; }
static void more_off(char*) { ses_paging = 0; }
static const cmd_action more_on_action = {more_on, 0};
static const cmd_action more_off_action = {more_off, 0};

const cmd_action* cmd_more_recognise() {
  if (cmd_arg_end(2)) return &more_on_action;
  if (!cmd_arg_keyword(2, "off") || !cmd_arg_end(3)) return nullptr;
  return &more_off_action;
}

// ---------------------------------------------------------------------------
// radix

static const char* const radix_names[] = {"binary", "decimal", "fractional", "hexadecimal",
                                          "unsigned"};
// Default input radix chosen by each radix keyword: a fraction cannot be
// typed as a plain number, so f makes decimal the default.
static const int radix_default_for[] = {0, 1, 1, 3, 4};

static void radix_show(char*) {
  show_session();
  int r = cur_state ? cur_state->default_radix : 3;
  // Keeps the index inside radix_names; a value out of range is shown as hexadecimal, as is a
  // missing device.
  if (r < 0 || r > 4) r = 3;
  fe_printf(1, "The current default radix is {%s}.", radix_names[r]);
}

static void radix_set_default(char*) {
  // The keyword index is used unchecked, so kw_radix_cmd must keep to the order of radix_names and
  // have no more entries than this table.
  if (cur_state) cur_state->default_radix = radix_default_for[cmd_ps.val[2].lo];
}

// Display radix per keyword (b counts as h): register display bits and the
// radix code that tags memory ranges.
static const uint32_t radix_reg_bits[] = {0x4000, 0x1000, 0x2000, 0x4000, 0x8000};
static const uint32_t radix_mem_tag[] = {3, 1, 2, 3, 4};
// Covers the bits used in radix_reg_bits, so setting one radix removes the one before it.
constexpr uint32_t RADIX_REG_MASK = 0xf000;

static void radix_reg_set(int g, int r, uint32_t bits) {
  // Groups without row flags are passed over. The caller has already checked cur_state.
  if (!cur_state->group_marks_ || !cur_state->group_marks_[g].row_flags) return;
  uint32_t& f = cur_state->group_marks_[g].row_flags[r];
  // Flags of 0x1003 with bits 0x2000 become 0x2003: the radix changes and the low flags survive.
  f = (f & ~RADIX_REG_MASK) | bits;
}

static int group_rows(int g) {
  const reg_group_desc* d = cur_type->groups[g].desc;
  // A group without a description counts as empty, which lets the range walk step over it.
  return d ? d->row_count : 0;
}

// Every register from the first to the second, crossing group boundaries
// in group order, towards the second.
static void radix_reg_range(int g1, int r1, int g2, int r2, uint32_t bits) {
  // Take groups of 3 and 2 rows. From group 0 row 1 to group 1 row 0 the walk sets rows 1 and 2,
  // moves to group 1 and stops at row 0. With the ends swapped it steps down from group 1 row 0 to
  // group 0 row 2 and on to row 1.
  int step = (g2 > g1 || (g2 == g1 && r2 >= r1)) ? 1 : -1;
  int g = g1, r = r1;
  for (;;) {
    // Ends the walk if the second register is not met before the groups run out.
    if (g < 0 || g >= cur_type->group_count) return;
    // In an empty group r is 0 on the way up and -1 on the way down, so nothing is set and the
    // walk moves on.
    if (r >= 0 && r < group_rows(g)) radix_reg_set(g, r, bits);
    if (g == g2 && r == r2) return;
    r += step;
    if (r >= group_rows(g) && step > 0) {
      g++;
      r = 0;
    } else if (r < 0) {
      g--;
      if (g >= 0) r = group_rows(g) - 1;
    }
  }
}

// The range gets the tag in every block of the same class: the blocks whose
// class flags lie within the named block's and agree in their low byte.
static void radix_mem_range(int b, uint32_t first, uint32_t last, uint32_t tag) {
  if (!cur_state->block_marks || b < 0 || b >= cur_type->block_count) return;
  uint32_t cls = cur_type->blocks[b].class_flags;
  for (int k = 0; k < cur_type->block_count; k++) {
    uint32_t c = cur_type->blocks[k].class_flags;
    // For class flags 0x103, a block with 0x003 matches. One with 0x203 has a flag outside the
    // class, and one with 0x101 differs in the low byte, so both are skipped.
    if ((c & ~cls) || ((c ^ cls) & 0xff)) continue;
    // Each block passes its own high address, since blocks of one class may differ in size.
    rmap_set(&cur_state->block_marks[k].radix_map, first, last, cur_type->blocks[k].high, tag);
  }
}

static void radix_set_display(char*) {
  if (!cur_state || !cur_type) return;
  int k = int(cmd_ps.val[2].lo);
  for (int i = 3; i <= cmd_ps.count; i++) {
    const dsp_value& v = cmd_ps.val[i];
    switch (cmd_ps.kind[i]) {
      case TOK_REGISTER:
        radix_reg_set(v.blk, v.row, radix_reg_bits[k]);
        break;
      case TOK_REG_RANGE:
        // A register range keeps its first register in blk and row, and its second as group in hi
        // and row in lo.
        radix_reg_range(v.blk, v.row, int(v.hi), int(v.lo), radix_reg_bits[k]);
        break;
      case TOK_ADDRESS:
        radix_mem_range(v.blk, v.addr, v.addr, radix_mem_tag[k]);
        break;
      case TOK_ADDR_RANGE:
      case TOK_ADDR_COUNT:
        radix_mem_range(v.blk, v.lo, v.mid, radix_mem_tag[k]);
        break;
      default:
        break;
    }
  }
  // No register or memory value has changed, but the way they are displayed has, so the front end
  // is told to treat the data as changed.
  fe_data_changed(FE_EVERY_DEVICE, 1);
}

static const cmd_action radix_show_action = {radix_show, 0};
static const cmd_action radix_default_action = {radix_set_default, 0};
static const cmd_action radix_display_action = {radix_set_display, 0};

const cmd_action* cmd_radix_recognise() {
  if (cmd_arg_end(2)) return &radix_show_action;
  if (cmd_arg_keyword_table(2, kw_radix_cmd) < 0) return nullptr;
  // The radix word alone sets the input default; with operands after it only their display
  // changes.
  if (cmd_arg_end(3)) return &radix_default_action;
  return cmd_arg_radix_run(3) ? &radix_display_action : nullptr;
}

// ---------------------------------------------------------------------------
// path

static bool is_directory(const char* path) {
  struct stat st;
  // stat follows symbolic links, so a link to a directory passes. A path that does not exist fails
  // the first test.
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

static void path_show(char*) {
  show_session();
  fe_printf(1, "Device Working Directory: {%s}", ses_literal(working_dir()).c_str());
  // A null list and an empty one both mean that there are no alternate paths.
  if (!path_alt_list || !path_alt_list[0]) {
    fe_printf(1, "No Alternate Source Paths:");
    return;
  }
  fe_printf(1, "Alternate Source Paths:");
  // The list is one string separated by commas: src,lib prints src and then lib. An entry too long
  // for the buffer is cut, but p still moves on to the comma, so the next entry starts in the
  // right place.
  for (const char* p = path_alt_list; *p;) {
    char dir[LINE_MAX_CHARS];
    size_t n = 0;
    for (; *p && *p != ','; p++)
      if (n < sizeof dir - 1) dir[n++] = *p;
    dir[n] = 0;
    if (*p == ',') p++;
    fe_print_raw(dir, 1);
  }
}

static void path_set(char*) {
  const char* dir = cmd_tok_typed(2);
  // sizeof does not evaluate its operand, so this holds with a null cur_inst too. A length equal
  // to the size is refused because the terminating zero needs a byte.
  if (!is_directory(dir) || strlen(dir) >= sizeof cur_inst->workdir) {
    fe_report_error("Error in Path Specification.");
    return;
  }
  if (cur_inst) snprintf(cur_inst->workdir, sizeof cur_inst->workdir, "%s", dir);
}

static void path_append(char*) {
  const char* dir = cmd_tok_typed(3);
  if (!is_directory(dir)) {
    fe_report_error("Error in Path Specification.");
    return;
  }
  size_t old = path_alt_list ? strlen(path_alt_list) : 0;
  size_t add = strlen(dir);
  // The 2 extra bytes are for the comma and the terminating zero: adding lib to src needs 3 + 3 +
  // 2 = 8 bytes. For an empty list the comma's byte stays unused.
  auto* list = static_cast<char*>(dsp_realloc(path_alt_list, old + add + 2));
  // path_alt_list is assigned only after success, so a failed allocation leaves it as it was.
  if (!list) return;
  // The increment moves the write position past the comma, where the new directory goes.
  if (old) list[old++] = ',';
  memcpy(list + old, dir, add + 1);
  path_alt_list = list;
}

static void path_clear(char*) {
  dsp_free(path_alt_list);
  path_alt_list = nullptr;
}

static const cmd_action path_show_action = {path_show, 0};
static const cmd_action path_set_action = {path_set, 0};
static const cmd_action path_append_action = {path_append, 0};
static const cmd_action path_clear_action = {path_clear, 0};

const cmd_action* cmd_path_recognise() {
  if (cmd_arg_end(2)) return &path_show_action;
  const char* t = cmd_tok(2);
  // A minus clears the list only when it stands alone; with more tokens the line is refused at the
  // end of this method.
  if (strcmp(t, "-") == 0 && cmd_arg_end(3)) {
    cmd_arg_keyword(2, "-");
    return &path_clear_action;
  }
  if (strcmp(t, "+") == 0) {
    cmd_arg_keyword(2, "+");
    return cmd_arg_name(3) ? &path_append_action : nullptr;  // later tokens are ignored
  }
  if (!cmd_arg_name(2) || !cmd_arg_end(3)) return nullptr;
  return &path_set_action;
}

// ---------------------------------------------------------------------------
// redirect

static const char* const stream_names[] = {"stdin", "stdout", "stderr"};

// Resets the stream whether or not it was redirected; st must not be null.
static void redirect_stop(dbg_state* st, int s) {
  st->redirect_flag[s] = 0;
  if (st->redirect_file[s]) fclose(st->redirect_file[s]);
  st->redirect_file[s] = nullptr;
  st->redirect_path[s][0] = 0;
}

static void redirect_show_one(int s) {
  // The raw printer is used because a path is user text; the fe_printf calls elsewhere pass paths
  // through ses_literal.
  if (cur_state->redirect_flag[s])
    fe_printf_raw(1, "%s %s %s", stream_names[s], s == 0 ? "from" : "to", cur_state->redirect_path[s]);
  else
    fe_printf(1, "%s off", stream_names[s]);
}

static void redirect_show(char*) {
  if (!cur_state) return;
  show_session();
  if (cmd_ps.count >= 2) {
    redirect_show_one(int(cmd_ps.val[2].lo));
  } else {
    for (int s = 0; s < 3; s++) redirect_show_one(s);
  }
}

static void redirect_off(char*) {
  if (!cur_state) return;
  // Two forms arrive here. After redirect stdout off, token 2 is a stream and only that one stops;
  // after redirect off it is a plain keyword and all three stop.
  if (cmd_ps.kind[2] == TOK_STD_STREAM) {
    redirect_stop(cur_state, int(cmd_ps.val[2].lo));
  } else {
    for (int s = 0; s < 3; s++) redirect_stop(cur_state, s);
  }
}

static void redirect_file(char*) {
  if (!cur_state) return;
  int s = int(cmd_ps.val[2].lo);
  char path[LINE_MAX_CHARS];
  path_make(working_dir(), cmd_tok_typed(3), ".cio", path);
  FILE* f;
  // Redirect files serve the target's C library: close-on-exec, as its
  // host files are.
  if (s == 0) {
    // Opening a directory for reading can succeed, so the kind of file is checked before fopen.
    if (path_refuse_non_file(path)) return;
    f = fopen(path, "re");
  } else {
    int mode = cmd_ps.count >= 4 ? int(cmd_ps.val[4].lo) + 1 : 0;
    int how = cmd_ask_file_mode(path, mode);
    if (how < 0) return;
    // Mode a creates a missing file and sends each write to its end, so no seek is needed as in
    // log_open.
    f = fopen(path, how == 1 ? "ae" : "we");
  }
  if (!f) {
    ses_report_file_errno("Error opening:", path, errno);
    return;
  }
  // The earlier redirection ends only once the new file is open, so a refusal or a failed open
  // leaves it in force.
  redirect_stop(cur_state, s);
  cur_state->redirect_file[s] = f;
  snprintf(cur_state->redirect_path[s], sizeof cur_state->redirect_path[s], "%s", path);
  cur_state->redirect_flag[s] = 1;
}

static const cmd_action redirect_show_action = {redirect_show, 0};
static const cmd_action redirect_off_action = {redirect_off, 0};
static const cmd_action redirect_file_action = {redirect_file, 0};

const cmd_action* cmd_redirect_recognise() {
  if (cmd_arg_end(2)) return &redirect_show_action;
  if (strcmp(cmd_tok(2), "off") == 0) {
    cmd_arg_keyword(2, "off");
    return cmd_arg_end(3) ? &redirect_off_action : nullptr;
  }
  int s = cmd_arg_keyword_table(2, kw_std_stream);
  if (s < 0) return nullptr;
  if (cmd_arg_end(3)) return &redirect_show_action;
  if (!cmd_arg_name(3)) return nullptr;
  // Tested before the file forms, so off in this place is not taken as a file name.
  if (strcmp(cmd_tok(3), "off") == 0) {
    cmd_arg_keyword(3, "off");
    return cmd_arg_end(4) ? &redirect_off_action : nullptr;
  }
  // stdin is only read, so an open mode after its file name is refused.
  if (s == 0) return cmd_arg_end(4) ? &redirect_file_action : nullptr;
  return file_and_mode(3) ? &redirect_file_action : nullptr;
}

// ---------------------------------------------------------------------------
// streams

static const char* const streams_words[] = {"enable", "e", "disable", "d"};
static const kw_table kw_streams = {streams_words, 4, TOK_KEYWORD};

static void streams_show(char*) {
  if (!cur_state) return;
  show_session();
  fe_printf(1, "streams %s", cur_state->cio_enabled ? "enabled" : "disabled");
}

static void streams_set(char*) {
  // Indexes 0 and 1 are enable and its short form, 2 and 3 are disable and its short form, so the
  // order of streams_words decides the result.
  if (cur_state) cur_state->cio_enabled = cmd_ps.val[2].lo < 2 ? 1 : 0;
}

static const cmd_action streams_show_action = {streams_show, 0};
static const cmd_action streams_set_action = {streams_set, 0};

const cmd_action* cmd_streams_recognise() {
  if (cmd_arg_end(2)) return &streams_show_action;
  if (cmd_arg_keyword_table(2, kw_streams) < 0 || !cmd_arg_end(3)) return nullptr;
  return &streams_set_action;
}

// ---------------------------------------------------------------------------
// system

static const char* system_text(char* line, int i) {
  size_t len = strlen(line);
  size_t at = size_t(cmd_ps.start[i]);
  // Returns the rest of the typed line rather than a token, so spaces and later words reach the
  // shell as they were typed. An offset equal to the length gives an empty string.
  return at <= len ? line + at : "";
}

// The front end runs the shell: the console gives its terminal to it, a GUI
// runs the command beside its windows.
static void system_shell(char*) { fe_system(nullptr, 1); }
static void system_command(char* line) { fe_system(system_text(line, 2), 1); }
// The command starts at token 3, after -c, and the 0 asks the front end not to wait for it.
static void system_no_wait(char* line) { fe_system(system_text(line, 3), 0); }

static const cmd_action system_shell_action = {system_shell, 0};
static const cmd_action system_command_action = {system_command, 0};
static const cmd_action system_no_wait_action = {system_no_wait, 0};

const cmd_action* cmd_system_recognise() {
  if (cmd_arg_end(2)) return &system_shell_action;
  if (strcmp(cmd_tok(2), "-c") == 0) {
    cmd_arg_keyword(2, "-c");
    return cmd_arg_need(3) ? &system_no_wait_action : nullptr;
  }
  // The result is ignored on purpose, since whatever text follows is accepted as a command.
  cmd_arg_name(2);
  return &system_command_action;
}

// ---------------------------------------------------------------------------
// quit

static const char* const quit_words[] = {"e", "d"};
static const kw_table kw_quit = {quit_words, 2, TOK_KEYWORD};

static void quit_now(char*) {
  if (prof_hooks.log_profile_off) {
    // Profiling runs end with their reports written ("log off p" on each
    // device, without echoing a line the user did not type).
    for (int d = 0; d < DEV_LIMIT; d++) {
      // Empty slots and devices that are switched off are passed over.
      if (!device_inst_table[d] || (device_inst_table[d]->flags & DEV_SWITCHED_OFF)) continue;
      // The hook takes no device argument, so each device is made current before the call. The
      // earlier selection is not restored, as the program is about to end.
      dev_select(d);
      prof_hooks.log_profile_off();
    }
  }
  // The console ends the process here; a GUI closes its windows first.
  fe_quit();
}

// Index 0 is e and turns the setting on; d turns it off.
static void quit_on_error(char*) { ses_quit_on_error = cmd_ps.val[2].lo == 0 ? 1 : 0; }

static const cmd_action quit_action = {quit_now, 0};
static const cmd_action quit_on_error_action = {quit_on_error, 0};

const cmd_action* cmd_quit_recognise() {
  if (cmd_arg_end(2)) return &quit_action;
  if (cmd_arg_keyword_table(2, kw_quit) < 0 || !cmd_arg_end(3)) return nullptr;
  return &quit_on_error_action;
}

}  // namespace DSP_NS
