// Symbolic debugging for a device with no object file loaded: no symbols, no
// line numbers, no frames. Object-file reading replaces this file.
#include <cstdio>

#include "cdb/cdb.h"
#include "core/cmd.h"
#include "core/dbg_state.h"
#include "core/fe.h"
#include "core/session.h"
#include "target/device.h"

namespace DSP_NS {

int cdb_last_scope_function = -1;
int cdb_last_scope_block = -1;

int coff_load_debug_info(int, const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) return -1;
  fclose(f);
  // Without a reader of debug information there is nothing to take from it.
  return -1;
}
int symbol_count() { return 0; }
int coff_lookup_label(const char*, dsp_value*) { return 0; }
int src_file_line_value(const char*, dsp_value*, int* code) {
  if (code) *code = -1;
  return 0;
}
int src_parse_file_line(int pos) {
  cmd_set_error("Invalid line number");
  cmd_ps.err_col = cmd_ps.start[pos];
  return 0;
}
const char* coff_address_text(int, uint32_t) { return ""; }
int coff_line_number_at(uint32_t, int) { return 0; }
int coff_source_file_at(uint32_t, int) { return -1; }
int src_label_line(int, char* out, int out_size) {
  if (out && out_size > 0) out[0] = 0;
  return 0;
}
void src_refresh_view(int) {}
cdb_node* cdb_parse_expression(const char*) {
  cdb_user_error("c expressions need debug information");
  return nullptr;
}
int cdb_expr_error_column() { return 0; }
static int cdb_quiet = 0;
void cdb_user_error(const char* text) {
  if (cdb_quiet) return;
  static char buf[256];
  snprintf(buf, sizeof buf, "%s", text);
  if (buf[0] >= 'a' && buf[0] <= 'z') buf[0] = char(buf[0] - 'a' + 'A');
  cmd_set_error(buf);
}
int cdb_tree_has_call(const cdb_node*) { return 0; }
void cdb_free_tree(cdb_node*) {}
void cdb_set_quiet(int flag) { cdb_quiet = flag; }
int cdb_eval(cdb_node*) { return 0; }
int cdb_eval_resume() { return 0; }
cdb_node* cdb_stack_pop() { return nullptr; }
int cdb_value_is_zero(cdb_node*) { return 0; }
const char* cdb_value_text(const cdb_value*, int) { return ""; }
void cdb_print_value(int, const cdb_value*) {}
int cdb_call_begin(int) { return 1; }
int cdb_call_run() { return 0; }
void cdb_call_end(cdb_node*) {}
int cdb_pc_in_scope(int function, int block) { return function == -1 && block == -1; }
int cdb_is_line_start(uint32_t) { return 1; }
uint32_t cdb_function_body_address(uint32_t) { return 0; }
void cdb_build_backtrace() {}
// No backtrace is built here, so a device's list stays as it is: empty.
cdb_frame* cdb_frame_first() { return cur_state ? cur_state->frames : nullptr; }
cdb_frame* cdb_frame_last() { return cur_state ? cur_state->frames_last : nullptr; }
cdb_frame* cdb_frame_selected() { return cur_state ? cur_state->frame_selected : nullptr; }
void cdb_frame_refresh_args(cdb_frame*) {}
void cdb_frames_free() {
  if (!cur_state) return;
  cur_state->frames = nullptr;
  cur_state->frames_last = nullptr;
  cur_state->frame_selected = nullptr;
}
void cdb_print_lines(const char* text, const char* first_prefix, const char* cont_prefix,
                     int indent, int) {
  if (!text) text = "";
  int width = scr_cols > 0 ? scr_cols : 80;
  if (width > SES_LINE_WIDTH - 1) width = SES_LINE_WIDTH - 1;
  const char* p = text;
  for (bool first = true;; first = false) {
    char line[SES_LINE_WIDTH];
    int n = snprintf(line, sizeof line, "%s", first ? first_prefix : cont_prefix);
    if (n < 0) n = 0;
    if (n > width - 1) n = width - 1;
    while (!first && n < indent && n < width - 1) line[n++] = ' ';
    // Every line takes at least one character, so the loop ends.
    while (*p && *p != '\n' && n < width) line[n++] = *p++;
    line[n] = 0;
    // The text may come from the user (C expressions): print it as it is.
    fe_print_raw(line, 1);
    if (*p == '\n') p++;
    if (!*p) break;
  }
}
void cdb_set_default_space() {
  // No object file: the memory-model word is absent (0xffff), which gives the
  // default for the family.
  if (cur_state) cur_state->default_data_space = 2;
}
void cdb_set_family() {}
int cio_service() { return 0; }
void cio_buffer_free(uint32_t*) {}

}  // namespace DSP_NS
