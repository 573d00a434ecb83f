// The simulator's break command: the definition of a breakpoint with the
// simulator's kinds (memory and register accesses, register comparisons,
// DSP and C expressions, program addresses), its changes, and the listing
// lines. The evaluation in every clock is sim_break.cpp's.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/fe.h"
#include "cdb/cdb.h"
#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "core/expr.h"
#include "model/device.h"
#include "sim/debug/sim_break.h"

namespace DSP_NS {

namespace {

const char* const kind_texts[13] = {"r ", "rw ", "w ", "r ", "rw ", "w ", "", "", "",
                                    "dr ", "drw ", "dw ", ""};
const char* const action_texts[8] = {"h", "i1", "i2", "i3", "i4", "n", "s", "x "};

// ---------------------------------------------------------------- the command

void sbk_set(char* line);
void sbk_modify(char* line);
void sbk_off(char* line);
void sbk_list(char* line);
void sbk_enable(char* line);
void sbk_disable(char* line);
const cmd_action actions[6] = {{sbk_set, 0},  {sbk_modify, 0}, {sbk_off, 0},
                               {sbk_list, 0}, {sbk_enable, 0}, {sbk_disable, 0}};
enum { A_SET, A_MODIFY, A_OFF, A_LIST, A_ENABLE, A_DISABLE };

bool present(int i) { return cmd_arg_present(i); }
bool is_word(int i, const char* w) { return cmd_arg_is(i, w); }
int index_in(int i, const kw_table& t) { return cmd_arg_index(i, t); }
int on_off(int i) {
  static const char* const words[3] = {"off", "e", "d"};
  for (int k = 0; k < 3; k++)
    if (is_word(i, words[k])) return k;
  return -1;
}
const int on_off_action[3] = {A_OFF, A_ENABLE, A_DISABLE};

// An action at q (h, i1-i4, n, s, or x with the rest of the line), then the
// end of the line.
bool action_tail(int q) {
  if (!present(q)) return cmd_arg_end(q);
  int a = cmd_arg_keyword_table(q, kw_break_action);
  if (a < 0) return false;
  cmd_ps.kind[q] = TOK_BREAK_ACTION;
  cmd_ps.val[q].lo = uint32_t(a);
  if (a == BRK_ACT_X) {
    if (!cmd_arg_need(q + 1)) return false;
    cmd_ps.kind[q + 1] = TOK_COMMAND_TEXT;
    return true;
  }
  return cmd_arg_end(q + 1);
}

// The location of a definition: an access keyword with a register or an
// address block, a C expression in braces, or an expression.
bool definition(int q) {
  int k;
  if ((k = index_in(q, kw_access)) >= 0 || (k = index_in(q, kw_data_access)) >= 0) {
    char kind = index_in(q, kw_access) >= 0 ? TOK_ACCESS : TOK_DATA_ACCESS;
    cmd_ps.kind[q] = kind;
    cmd_ps.val[q].lo = uint32_t(k);
    q++;
    if (!cmd_arg_need(q)) return false;
    // DMA accesses name memory only.
    if (kind == TOK_ACCESS && cmd_arg_register(q)) {
      cmd_ps.kind[q] = TOK_REGISTER;
    } else if (cmd_arg_address_block(q)) {
      // A single address is the range of one word.
      if (cmd_ps.kind[q] == TOK_ADDRESS) cmd_ps.val[q].mid = cmd_ps.val[q].lo;
      cmd_ps.kind[q] = TOK_BREAK_BLOCK;
    } else {
      return false;
    }
    return action_tail(q + 1);
  }
  if (!cmd_arg_need(q)) return false;
  if (cmd_tok_typed(q)[0] == '{') {
    if (!cmd_arg_break_cexpr(q)) return false;
    cmd_ps.kind[q] = TOK_CEXPR;
    return action_tail(q + 1);
  }
  if (cmd_arg_compare(q)) {
    // 'Y' register compare; an address of a program memory block is a
    // program address; anything else an expression.
    if (cmd_ps.kind[q] != TOK_REG_COMPARE) {
      dsp_value keep = cmd_ps.val[q];
      expr_block_info b{};
      if (cmd_arg_address(q) && expr_env->block_get(cmd_ps.val[q].blk, &b) && b.space == SP_P) {
        cmd_ps.kind[q] = TOK_PC_COMPARE;
      } else {
        cmd_ps.val[q] = keep;
        cmd_ps.kind[q] = TOK_BREAK_EXPR;
      }
    }
  } else {
    // The comparison's refusal stands when the text is no expression either.
    static char error[LINE_MAX_CHARS];
    snprintf(error, sizeof error, "%s", cmd_error_text);
    int col = cmd_ps.err_col;
    if (!cmd_arg_expression(q)) {
      cmd_set_error(error);
      cmd_ps.err_col = col;
      // A source line reference says what is wrong with it.
      if (strchr(cmd_tok(q), '@')) cmd_arg_address(q);
      return false;
    }
    cmd_ps.kind[q] = TOK_BREAK_EXPR;
  }
  return action_tail(q + 1);
}

}  // namespace

const cmd_action* sim_cmd_break() {
  if (!present(2)) {
    cmd_arg_end(2);
    return &actions[A_LIST];
  }
  int k = on_off(2);
  if (k >= 0) {
    cmd_ps.kind[2] = TOK_ENABLE;
    return cmd_arg_end(3) ? &actions[on_off_action[k]] : nullptr;
  }
  if (cmd_tok(2)[0] == '#') {
    // A number list: single numbers, ranges and comma lists, then off, e or d.
    if (strchr(cmd_tok(2), ',') || strstr(cmd_tok(2), "..")) {
      k = on_off(3);
      if (k < 0 || present(4)) {
        cmd_set_error(k >= 0 ? ERR_TOO_MANY : present(3) ? ERR_INVALID : ERR_NEED_MORE);
        cmd_ps.err_col = cmd_ps.start[k >= 0 ? 4 : present(3) ? 3 : 2];
        return nullptr;
      }
      if (!cmd_arg_hash_list(2)) return nullptr;
      return &actions[on_off_action[k]];
    }
    if (!cmd_arg_hash_number(2)) return nullptr;
    if (!present(3)) {
      cmd_arg_end(3);
      return &actions[A_LIST];
    }
    k = on_off(3);
    if (k >= 0) {
      cmd_ps.kind[3] = TOK_ENABLE;
      return cmd_arg_end(4) ? &actions[on_off_action[k]] : nullptr;
    }
    if (index_in(3, kw_break_action) >= 0) return action_tail(3) ? &actions[A_MODIFY] : nullptr;
    return definition(3) ? &actions[A_MODIFY] : nullptr;
  }
  return definition(2) ? &actions[A_SET] : nullptr;
}

namespace {

bool refuse_running() { return brk_refuse_running(); }

// The number lists of off, enable and disable: ranges at positions 2 up.
bool in_lists(int32_t n) {
  for (int i = 2; i < CMD_MAX_TOKENS && cmd_ps.kind[i] == TOK_HASH; i++)
    if (n >= int32_t(cmd_ps.val[i].lo) && n <= int32_t(cmd_ps.val[i].mid)) return true;
  return false;
}
bool has_lists() { return cmd_ps.kind[2] == TOK_HASH; }

void clear_reg_marks(const break_rec* b) {
  if (!cur_inst || !cur_inst->engine) return;
  sim_device& d = *cur_inst->engine;
  int g = b->condition_token.blk, r = b->condition_token.row;
  if (g < d.group_count && r < sim_rows(d.groups[g])) d.groups[g].attr[r] &= ~(ATTR_READ | ATTR_WRITTEN);
}

// Accesses made before a memory breakpoint existed are none of its business.
void reset_ring_counts() {
  if (!cur_state || !cur_state->block_marks || !cur_type) return;
  for (int b = 0; b < cur_type->block_count; b++) {
    access_ring_restart(cur_state->block_marks[b].reads);
    access_ring_restart(cur_state->block_marks[b].writes);
  }
}

void eval_flags(break_rec* r) {
  char low[sizeof r->condition];
  size_t n = 0;
  for (; r->condition[n] && n + 1 < sizeof low; n++)
    low[n] = char(tolower(static_cast<unsigned char>(r->condition[n])));
  low[n] = 0;
  r->flags = (strstr(low, "cyc") ? SBK_EVERY_CLOCK : 0) | (strstr(low, "pc") ? SBK_ON_PC_WRITE : 0);
}

// Copies a text into a record's fixed field; an over-long one is refused.
bool copy_text(char* to, size_t size, const char* from) {
  size_t n = strlen(from);
  if (n >= size) {
    fe_report_error(ERR_INVALID);
    return false;
  }
  memcpy(to, from, n + 1);
  return true;
}

// Applies the tokens of the line from position 2 to the record: number,
// action, command, location with its kind and operand. false when a text
// does not fit (nothing of the record is then to be kept).
bool apply_tokens(break_rec* r, char* line) {
  int access = -1;
  char access_kind = 0;
  for (int i = 2; i <= cmd_ps.count && i < CMD_MAX_TOKENS && cmd_ps.kind[i] != TOK_END; i++) {
    const dsp_value& v = cmd_ps.val[i];
    switch (cmd_ps.kind[i]) {
      case TOK_HASH: r->number = int32_t(v.lo); break;
      case TOK_BREAK_ACTION:
        r->action = int32_t(v.lo);
        if (r->action != BRK_ACT_X) r->command[0] = 0;
        break;
      case TOK_COMMAND_TEXT:
        if (!copy_text(r->command, sizeof r->command, line + cmd_ps.start[i])) return false;
        i = CMD_MAX_TOKENS;
        break;
      case TOK_ACCESS: case TOK_DATA_ACCESS:
        access = int(v.lo);
        access_kind = cmd_ps.kind[i];
        break;
      case TOK_REGISTER: case TOK_BREAK_BLOCK: case TOK_CEXPR: case TOK_REG_COMPARE: case TOK_PC_COMPARE: case TOK_BREAK_EXPR: {
        char kind = cmd_ps.kind[i];
        if (!copy_text(r->condition, sizeof r->condition, cmd_tok_typed(i))) return false;
        eval_flags(r);
        free(r->parsed);
        r->parsed = nullptr;
        if (r->c_condition) {
          cdb_free_tree(r->c_condition);
          r->c_condition = nullptr;
        }
        r->scope_function = r->scope_block = -1;
        r->condition_token = v;
        if (kind == TOK_REGISTER || kind == TOK_BREAK_BLOCK) {
          uint32_t base = access_kind == TOK_DATA_ACCESS ? SBK_DMA_R : SBK_MEM_R;
          r->type = base + uint32_t(access) + (kind == TOK_REGISTER ? 3 : 0);
        } else if (kind == TOK_CEXPR) {
          r->type = SBK_C;
          r->c_condition = cdb_parse_expression(r->condition);
          r->scope_function = cdb_last_scope_function;
          r->scope_block = cdb_last_scope_block;
        } else {
          r->type = kind == TOK_REG_COMPARE ? SBK_REG_CMP : kind == TOK_PC_COMPARE ? SBK_PC : SBK_EXPR;
        }
        break;
      }
      default: break;
    }
  }
  return true;
}

void fix_single_address(break_rec* r) {
  if (r->type <= SBK_MEM_W || (r->type >= SBK_DMA_R && r->type <= SBK_DMA_W)) {
    dsp_value& o = r->condition_token;
    if (o.mid < o.lo) o.mid = o.lo;
  }
}

break_rec* new_record() {
  auto* r = static_cast<break_rec*>(calloc(1, sizeof(break_rec)));
  if (!r) return nullptr;
  r->enabled = 1;
  r->action = BRK_ACT_H;
  r->type = SBK_EXPR;
  r->scope_function = r->scope_block = -1;
  r->count = r->reload = 1;
  return r;
}

void free_record(break_rec* r) {
  if (r->c_condition) cdb_free_tree(r->c_condition);
  free(r->parsed);
  free(r);
}

void sbk_set(char* line) {
  if (refuse_running()) return;
  sim_break_list_changed();
  break_rec* r = new_record();
  if (!r) return;
  if (!apply_tokens(r, line)) {
    free_record(r);
    return;
  }
  fix_single_address(r);
  if (r->type >= SBK_REG_R && r->type <= SBK_REG_W) clear_reg_marks(r);
  if (r->number == 0) r->number = brk_lowest_free(cur_state->break_head);
  brk_insert(cur_state, r);
  reset_ring_counts();
}

void sbk_modify(char* line) {
  if (refuse_running()) return;
  sim_break_list_changed();
  int32_t n = int32_t(cmd_ps.val[2].lo);
  break_rec* b = cur_state->break_head;
  while (b && b->number != n) b = b->next;
  if (!b) {
    // Only an action for a breakpoint that does not exist: nothing.
    if (cmd_ps.kind[3] == TOK_BREAK_ACTION) return;
    sbk_set(line);
    return;
  }
  // Applied to a copy, so that a refused text leaves the record as it was.
  break_rec work = *b;
  work.c_condition = nullptr;
  work.parsed = nullptr;
  if (!apply_tokens(&work, line)) {
    if (work.c_condition) cdb_free_tree(work.c_condition);
    free(work.parsed);
    return;
  }
  fix_single_address(&work);
  bool relocated = cmd_ps.kind[3] != TOK_BREAK_ACTION;
  if (relocated) {
    if (b->c_condition) cdb_free_tree(b->c_condition);
    free(b->parsed);
  } else {
    work.c_condition = b->c_condition;
    work.parsed = b->parsed;
  }
  work.next = b->next;
  *b = work;
  if (relocated && b->type >= SBK_REG_R && b->type <= SBK_REG_W) clear_reg_marks(b);
  reset_ring_counts();
}

void sbk_off(char*) {
  if (refuse_running()) return;
  sim_break_list_changed();
  if (!has_lists()) {
    sim_break_free_all();
    return;
  }
  for (int i = 2; i < CMD_MAX_TOKENS && cmd_ps.kind[i] == TOK_HASH; i++)
    brk_remove_numbers(cur_state, int32_t(cmd_ps.val[i].lo), int32_t(cmd_ps.val[i].mid));
}

void sbk_enable(char*) {
  if (refuse_running()) return;
  sim_break_list_changed();
  for (break_rec* b = cur_state->break_head; b; b = b->next)
    if (!has_lists() || in_lists(b->number)) b->enabled = 1;
  reset_ring_counts();
}

void sbk_disable(char*) {
  if (refuse_running()) return;
  sim_break_list_changed();
  for (break_rec* b = cur_state->break_head; b; b = b->next)
    if (!has_lists() || in_lists(b->number)) b->enabled = 0;
}

void sbk_list(char*) {
  cur_state->view_mode = VIEW_SESSION;
  bool one = cmd_ps.kind[2] == TOK_HASH;
  int32_t n = one ? int32_t(cmd_ps.val[2].lo) : 0;
  char text[700];
  for (const break_rec* b = cur_state->break_head; b; b = b->next) {
    if (one && b->number != n) continue;
    sim_break_line(b, one, text, sizeof text);
    fe_print_raw(text, 1);
  }
}

}  // namespace

const char* sim_break_kind_text(uint32_t k) { return k < 13 ? kind_texts[k] : ""; }
const char* sim_break_action_text(int32_t a) { return a >= 0 && a < 8 ? action_texts[a] : ""; }

void sim_break_line(const break_rec* b, bool by_number, char* out, size_t size) {
  snprintf(out, size, by_number ? "%d. %s%s %s%s%s" : "Break #%d %s%s %s%s%s", int(b->number),
           sim_break_kind_text(b->type), b->condition, sim_break_action_text(b->action), b->command,
           b->enabled ? "" : " disabled");
}

void sim_break_free_all() {
  sim_break_list_changed();
  if (cur_state) brk_free_list(cur_state);
}

}  // namespace DSP_NS
