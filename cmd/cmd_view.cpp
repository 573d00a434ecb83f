// The view and list commands: view switches a device between its session,
// assembly and source displays; list shows the view at the program counter,
// a screen back or forward, at an address, or at a line of a source file.
#include <cstdio>
#include <cstring>

#include "base/dbg_state.h"
#include "base/fe.h"
#include "base/session.h"
#include "cdb/cdb.h"
#include "cdb/cdb_view.h"
#include "cdb/coff.h"
#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "cmd/cmd_recognisers.h"
#include "model/device.h"

namespace DSP_NS {

namespace {


// The file@line operand refused: its own text, whatever was tried after it.
int invalid_line(int pos) {
  cmd_set_error("Invalid line number");
  cmd_ps.err_col = cmd_ps.start[pos];
  return 0;
}

// The first source-file entry of a source-file number; -1 when none.
int first_file_entry(const coff_info* ci, int file) {
  for (int i = 0; i < ci->sym_count; i = coff_next(ci, i)) {
    int32_t c = ci->sym_table[i].sclass;
    if ((c == C_FILE || c == C_ASMFILE) && int32_t(ci->sym_table[i].type) == file) return i;
  }
  return -1;
}

// ------------------------------------------------------------------ view

void view_select(char*) {
  if (!cur_state) return;
  int mode;
  if (cmd_ps.kind[2] == TOK_VIEW) {
    static const int by_keyword[] = {VIEW_ASM, VIEW_SOURCE, VIEW_SESSION};
    mode = by_keyword[cmd_ps.val[2].lo];
  } else {
    int m = cur_state->view_mode;
    mode = m == VIEW_SESSION ? (symbol_count() ? VIEW_SOURCE : VIEW_ASM) : m == VIEW_SOURCE ? VIEW_ASM : VIEW_SESSION;
  }
  cur_state->view_mode = mode;
  if (mode == VIEW_SESSION)
    fe_select_session(cur_device);
  else
    src_refresh_view(SRC_VIEW_FOLLOW);
}

const cmd_action act_view = {view_select, 0};

const char* const view_words[] = {"a", "s", "r"};
const kw_table kw_view = {view_words, 3, TOK_VIEW};

// ------------------------------------------------------------------ list

// A device showing its session is switched to a view first.
void to_view() {
  if (cur_state->view_mode == VIEW_SESSION) cur_state->view_mode = symbol_count() ? VIEW_SOURCE : VIEW_ASM;
}

void list_here(char*) {
  if (!cur_state) return;
  to_view();
  src_refresh_view(SRC_VIEW_FOLLOW);
}

void list_back(char*) {
  if (!cur_state) return;
  to_view();
  src_refresh_view(1 - ses_rows());
}

void list_forward(char*) {
  if (!cur_state) return;
  to_view();
  src_refresh_view(ses_rows() - 1);
}

void list_address(char*) {
  if (!cur_state) return;
  to_view();
  const dsp_value& v = cmd_ps.val[2];
  int space = v.blk < cur_type->block_count ? cur_type->blocks[v.blk].space : int(v.space);
  src_show_at(v.lo, space);
}

void list_file(char*) {
  if (!cur_state) return;
  to_view();
  coff_info* ci = coff_current();
  if (!ci) return;
  int line = int(cmd_ps.val[2].lo), file = int(cmd_ps.val[2].hi);
  ci->view_file = file;
  cur_state->view_first_line = line;
  if (cur_state->view_mode == VIEW_ASM) {
    // The assembly view starts at the line's code, or the next line's.
    uint32_t address;
    int space;
    if (src_line_address(file, line, &address, &space)) {
      cur_state->view_address = address;
      cur_state->view_space = uint32_t(space);
    }
  }
  src_refresh_view(0);
}

const cmd_action act_here = {list_here, 0}, act_back = {list_back, 0}, act_forward = {list_forward, 0},
                 act_address = {list_address, 0}, act_file = {list_file, 0};

}  // namespace

int src_parse_list_file(int pos) {
  coff_info* ci = coff_current();
  if (!ci || ci->sym_count == 0 || ci->src_file_count == 0) return invalid_line(pos);
  const char* text = cmd_tok_typed(pos);
  if (*text == '@') text++;
  const char* at = strchr(text, '@');
  char name[LINE_MAX_CHARS];
  snprintf(name, sizeof name, "%.*s", int(at ? at - text : int(strlen(text))), text);
  int file = src_find_file(name);
  const char* line_part = text;
  if (file >= 0)
    line_part = at ? at + 1 : "";
  else
    file = ci->view_file;
  if (file < 0 || file >= ci->src_file_count) return invalid_line(pos);
  int line = 1;
  if (*line_part && !src_decimal(line_part, &line)) return invalid_line(pos);
  if (line < 1) line = 1;
  int32_t slots = ci->src_files[file].line_slots;
  if (line > slots) line = slots > 0 ? slots : 1;
  cmd_ps.kind[pos] = TOK_LIST_FILE;
  cmd_ps.val[pos].lo = uint32_t(line);
  cmd_ps.val[pos].mid = uint32_t(first_file_entry(ci, file));
  cmd_ps.val[pos].hi = uint32_t(file);
  return 1;
}

const cmd_action* cmd_view_recognise() {
  if (cmd_arg_end(2)) return &act_view;
  if (cmd_arg_keyword_table(2, kw_view) < 0 || !cmd_arg_end(3)) return nullptr;
  return &act_view;
}

const cmd_action* cmd_list_recognise() {
  if (cmd_arg_end(2)) return &act_here;
  if (!cmd_arg_end(3)) return nullptr;
  const char* t = cmd_tok(2);
  if (strcmp(t, ".") == 0) return &act_here;
  if (strcmp(t, "-") == 0) return &act_back;
  if (strcmp(t, "+") == 0) return &act_forward;
  if (src_parse_list_file(2)) return &act_file;
  if (cmd_arg_address(2)) return &act_address;
  // Neither a file line nor an address: the file line's text is the one shown.
  invalid_line(2);
  return nullptr;
}

}  // namespace DSP_NS
