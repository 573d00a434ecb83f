// STAND-IN for C expressions (scanner, parser, evaluator, C values and their
// text): every C expression is refused, as on a device without debug
// information. The C expression subsystem replaces this file.
#include <cstdio>

#include "cdb/cdb.h"
#include "core/cmd.h"
#include "core/fe.h"
#include "core/session.h"

namespace DSP_NS {

cdb_node* cdb_parse_expression(const char*) {
  cdb_last_scope_function = -1;
  cdb_last_scope_block = -1;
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
const cdb_value* cdb_node_value(const cdb_node*) { return nullptr; }
int cdb_value_is_zero(cdb_node*) { return 0; }
const char* cdb_value_text(const cdb_value*, int) { return ""; }
void cdb_print_value(int, const cdb_value*) {}
int cdb_call_begin(int) { return 1; }
int cdb_call_run() { return 0; }
void cdb_call_end(cdb_node*) {}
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
void cdb_set_family() {}

}  // namespace DSP_NS
