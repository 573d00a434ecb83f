// The break command: sets, modifies, lists, enables, disables and removes
// the breakpoints of each listed device.
#include <cstdlib>
#include <cstring>

#include "base/fe.h"
#include "cdb/cdb.h"
#include "core/brk.h"
#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "cmd/cmd_recognisers.h"
#include "core/expr.h"
#include "model/device.h"

namespace DSP_NS {

namespace {

// Turns the words of a break line into token kinds and values in cmd_ps, then runs one of six
// actions on the current device's breakpoint list. The recogniser calls definition and tail to
// mark the tokens in place, and the chosen action reads the same tokens back, so a kind marked in
// the first stage needs a matching case in cmd_break_set. Modify is a removal followed by a fresh
// set. Setting and enabling also keep the rule that at most one hardware breakpoint number is
// active, through disable_other_hw.
void cmd_break_set(char* line);
void cmd_break_modify(char* line);
void cmd_break_off(char* line);
void cmd_break_list(char* line);
void cmd_break_enable(char* line);
void cmd_break_disable(char* line);

const cmd_action break_actions[] = {{cmd_break_set, 0},  {cmd_break_modify, 0},
                                    {cmd_break_off, 0},  {cmd_break_list, 0},
                                    {cmd_break_enable, 0}, {cmd_break_disable, 0}};
// These values index break_actions, so both lists must keep the same order.
enum { A_SET, A_MODIFY, A_OFF, A_LIST, A_ENABLE, A_DISABLE };

// Hardware kinds: keyword, type word before the access is added, and
// whether the access is forced to none.
struct hw_kind {
  const char* name;
  uint32_t type;
  bool no_access;
};
// The order matters: TOK_HW_PORT stores an index into this table, and cmd_break_set picks entries
// 0, 5 and 6 by number when the line names no kind.
const hw_kind hw_kinds[7] = {
    {"pcf", 0x80100100u, true}, {"pcm", 0x80100201u, false}, {"pcfm", 0x80100302u, false},
    {"pce", 0x80100403u, true}, {"pa", 0x80100404u, false},  {"xa", 0x80800805u, false},
    {"ya", 0x80400c06u, false},
};
// Indexed by the position of the word in the access keyword table, so "r" at 0 gives 2 and "w" at
// 2 gives 1.
const int access_codes[3] = {2, 3, 1};  // r, rw, w

bool present(int i) {
  // The bounds are tested before the kind is read, so an index past the token array is simply
  // absent.
  return i >= 1 && i < CMD_MAX_TOKENS && i <= cmd_ps.count && cmd_ps.kind[i] != TOK_END;
}

int word_index(int i, const char* const* words, int count) {
  if (!present(i)) return -1;
  for (int k = 0; k < count; k++)
    if (strcmp(cmd_tok(i), words[k]) == 0) return k;
  return -1;
}
int table_index(int i, const kw_table& t) { return word_index(i, t.words, t.count); }
int hw_kind_index(int i) {
  // The core's own keyword table decides whether the word is allowed, but the result is the index
  // in hw_kinds, because that is what cmd_break_set looks up.
  if (table_index(i, kw_hwbp_types_for(expr_env->core_flags())) < 0) return -1;
  for (int k = 0; k < 7; k++)
    if (strcmp(cmd_tok(i), hw_kinds[k].name) == 0) return k;
  return -1;
}

void mark(int i, char kind, uint32_t v) {
  cmd_ps.kind[i] = kind;
  cmd_ps.val[i].lo = v;
}

bool is_word(int i, const char* w) { return present(i) && strcmp(cmd_tok(i), w) == 0; }

// Condition, count and action after the address; the line may end after any.
bool tail(int q) {
  if (!present(q)) return cmd_arg_end(q);
  const char* t = cmd_tok(q);
  if (t[0] == 't' && t[1] == '(') {
    if (!cmd_arg_condition(q)) return false;
    q++;
    if (!present(q)) return cmd_arg_end(q);
  }
  // A word that is no action has to be the count, which is why the action table is consulted
  // before the count is parsed.
  if (table_index(q, kw_break_action) < 0) {
    if (!cmd_arg_count(q)) return false;
    q++;
    if (!present(q)) return cmd_arg_end(q);
  }
  int a = table_index(q, kw_break_action);
  if (a < 0) return cmd_arg_keyword_table(q, kw_break_action) >= 0;
  mark(q, TOK_BREAK_ACTION, uint32_t(a));
  if (a == BRK_ACT_X) {
    if (!cmd_arg_need(q + 1)) return false;
    // One token is marked for the whole command; cmd_break_set copies from its start to the end of
    // the line, so later words are not checked here.
    cmd_ps.kind[q + 1] = TOK_COMMAND_TEXT;
    return true;  // the rest of the line is the command text
  }
  return cmd_arg_end(q + 1);
}

bool address_then_tail(int q, bool block) {
  if (!(block ? cmd_arg_address_block(q) : cmd_arg_address(q))) return false;
  // The general address kind is replaced so that cmd_break_set knows whether val.mid may hold the
  // end of a range.
  cmd_ps.kind[q] = block ? TOK_BREAK_BLOCK : TOK_BREAK_ADDRESS;
  return tail(q + 1);
}

bool definition(int q) {
  // Tried in order: eof, the tmp and access prefixes, a hardware kind, a condition word, and last
  // a plain address.
  if (is_word(q, "eof")) {
    mark(q, TOK_EOF, 0);
    q++;
    if (present(q) && cmd_tok(q)[0] == '#') {
      if (!cmd_arg_frame_number(q)) return false;
      cmd_ps.kind[q] = TOK_EOF_FILE;
      q++;
    }
    return tail(q);
  }
  bool after_prefix = false;
  if (is_word(q, "tmp")) {
    mark(q, TOK_TMP, 0);
    q++;
    if (!present(q)) return cmd_arg_end(q);
    after_prefix = true;
  }
  int k;
  if ((k = table_index(q, kw_access)) >= 0 || (k = table_index(q, kw_data_access)) >= 0) {
    mark(q, table_index(q, kw_access) >= 0 ? TOK_ACCESS : TOK_DATA_ACCESS, uint32_t(k));
    q++;
    after_prefix = true;
  }
  if ((k = hw_kind_index(q)) >= 0) {
    mark(q, TOK_HW_PORT, uint32_t(k));
    return address_then_tail(q + 1, true);
  }
  // A condition word is accepted only without a prefix; after tmp or an access word the token must
  // be a hardware kind or an address.
  if (!after_prefix) {
    const kw_table& conds = kw_conditions_for(expr_env->core_flags());
    if ((k = table_index(q, conds)) >= 0) {
      // The index in the core's table is swapped for the one in brk_condition_names, since
      // cmd_break_set adds it to BRK_TYPE_SW and passes it to brk_condition_word.
      int idx = word_index(q, brk_condition_names, 17);
      mark(q, TOK_SW_PORT, uint32_t(idx < 0 ? 0 : idx));
      return address_then_tail(q + 1, false);
    }
  }
  return address_then_tail(q, true);
}

int on_off_index(int i) {
  static const char* const words[3] = {"off", "e", "d"};
  return word_index(i, words, 3);
}
// Parallel to the words in on_off_index: "off", "e", "d".
const int on_off_action[3] = {A_OFF, A_ENABLE, A_DISABLE};

}  // namespace

const cmd_action* cmd_break_recognise() {
  if (!present(2)) {
    cmd_arg_end(2);
    return &break_actions[A_LIST];
  }
  int k = on_off_index(2);
  if (k >= 0) {
    // Position 2 does not become TOK_HASH here, so line_number returns 0 and the action covers all
    // breakpoints.
    mark(2, TOK_ENABLE, uint32_t(k));
    return cmd_arg_end(3) ? &break_actions[on_off_action[k]] : nullptr;
  }
  // With a number first, the word after it decides: nothing lists that breakpoint, off, e or d
  // switch it, and anything else is a new definition for it.
  if (cmd_tok(2)[0] == '#') {
    // A number list followed by off.
    if (cmd_ps.count == 3 && is_word(3, "off") &&
        (strchr(cmd_tok(2), ',') || strstr(cmd_tok(2), ".."))) {
      if (!cmd_arg_hash_list(2)) return nullptr;
      return &break_actions[A_OFF];
    }
    if (!cmd_arg_hash_number(2)) return nullptr;
    if (!present(3)) {
      cmd_arg_end(3);
      return &break_actions[A_LIST];
    }
    k = on_off_index(3);
    if (k >= 0) {
      mark(3, TOK_ENABLE, uint32_t(k));
      return cmd_arg_end(4) ? &break_actions[on_off_action[k]] : nullptr;
    }
    return definition(3) ? &break_actions[A_MODIFY] : nullptr;
  }
  return definition(2) ? &break_actions[A_SET] : nullptr;
}

bool brk_refuse_running() {
  // Without a current state nothing counts as running, so the caller goes on.
  if (cur_state && cur_state->running) {
    fe_report_error("Device is not in debug mode");
    return true;
  }
  return false;
}

namespace {

bool refuse_running() { return brk_refuse_running(); }

// The breakpoint number of the line ("#bn" at position 2), or 0.
int32_t line_number() { return cmd_ps.kind[2] == TOK_HASH ? int32_t(cmd_ps.val[2].lo) : 0; }

int block_space(const dsp_value& v) {
  expr_block_info b{};
  if (!expr_env->block_get(v.blk, &b)) return SP_P;
  return b.space;
}

void disable_other_hw(const break_rec* keep) {
  // Numbers are compared as well as pointers, so records sharing the kept number stay enabled.
  for (break_rec* b = cur_state->break_head; b; b = b->next)
    if (b != keep && brk_is_hw(b) && b->number != keep->number) b->enabled = 0;
}

void cmd_break_set(char* line) {
  if (refuse_running()) return;
  break_rec* r = static_cast<break_rec*>(calloc(1, sizeof(break_rec)));
  if (!r) return;
  // Defaults for whatever the line leaves out; the rest is zero from calloc, including number,
  // which means not yet assigned.
  r->action = BRK_ACT_H;
  r->enabled = 1;
  r->scope_function = r->scope_block = -1;
  r->count = r->reload = 1;
  r->compare1 = r->compare2 = 1;
  int space = SP_P;
  bool typed = false;
  for (int i = 2; i <= cmd_ps.count && i < CMD_MAX_TOKENS && cmd_ps.kind[i] != TOK_END; i++) {
    const dsp_value& v = cmd_ps.val[i];
    switch (cmd_ps.kind[i]) {
      case TOK_HASH: r->number = int32_t(v.lo); break;
      case TOK_BREAK_ACTION: r->action = int32_t(v.lo); break;
      case TOK_HW_PORT:
        r->type = hw_kinds[v.lo].type;
        // The access word comes before the kind on the line, so one already stored has to be
        // cleared here.
        if (hw_kinds[v.lo].no_access) r->access = 0;
        typed = true;
        break;
      case TOK_ACCESS: r->access = access_codes[v.lo % 3]; break;
      case TOK_SW_PORT:
        r->type = BRK_TYPE_SW + v.lo;
        r->debug_word = brk_condition_word(int(v.lo));
        typed = true;
        break;
      case TOK_EOF:
        r->type = BRK_TYPE_EOF;
        r->access = 0;
        typed = true;
        break;
      case TOK_EOF_FILE: r->eof_file = int32_t(v.lo); break;
      case TOK_COUNT: r->count = r->reload = int32_t(v.lo); break;
      case TOK_BREAK_BLOCK: case TOK_BREAK_ADDRESS:
        r->start = v.lo;
        // A zero mid counts as no range end, and the breakpoint then covers the single address in
        // lo.
        r->end = cmd_ps.kind[i] == TOK_BREAK_BLOCK && v.mid ? v.mid : v.lo;
        space = block_space(v);
        // With no kind named, X or L space gives xa (5), Y space gives ya (6) and other spaces
        // give pcf (0).
        if (!typed) {
          // The kind follows the memory block the address lies in.
          int k = space == SP_X || space == SP_L ? 5 : space == SP_Y ? 6 : 0;
          r->type = hw_kinds[k].type;
          if (hw_kinds[k].no_access) r->access = 0;
          typed = true;
        }
        break;
      case TOK_CONDITION: case TOK_C_CONDITION: {
        const char* t = cmd_tok_typed(i);
        size_t n = strlen(t);
        // Strips the leading "t(" and the closing parenthesis: "t(x0>1)" has 7 characters, so 4
        // are copied from offset 2, giving "x0>1". Longer text is cut to the field.
        size_t len = n >= 3 ? n - 3 : 0;
        if (len >= sizeof r->condition) len = sizeof r->condition - 1;
        memcpy(r->condition, t + 2, len);
        r->condition[len] = 0;
        if (cmd_ps.kind[i] == TOK_CONDITION) {
          r->condition_token = v;
        } else {
          // Compiled now, in the scope current at this moment.
          r->c_condition = cdb_parse_expression(r->condition);
          // Read straight after the parse, because these globals describe the last expression
          // parsed.
          r->scope_function = cdb_last_scope_function;
          r->scope_block = cdb_last_scope_block;
        }
        break;
      }
      case TOK_COMMAND_TEXT:
        snprintf(r->command, sizeof r->command, "%s", line + cmd_ps.start[i]);
        i = CMD_MAX_TOKENS;  // the command runs to the end of the line
        break;
      default: break;
    }
  }
  if (brk_is_hw(r)) {
    // Outside P space a missing access becomes 3, read and write. For xa the type is then
    // 0x80800805 | 0x300 = 0x80800b05.
    if (space != SP_P && r->access == 0) r->access = 3;
    r->type |= uint32_t(r->access) << 8;
  }
  // Chosen before the insert, so the new record's own zero is not in the list being searched.
  // After modify the number is already set from the "#" token.
  if (r->number == 0) r->number = brk_lowest_free(cur_state->break_head);
  brk_insert(cur_state, r);
  // One hardware breakpoint at most is enabled at a time.
  if (brk_is_hw(r)) disable_other_hw(r);
}

void cmd_break_modify(char* line) {
  if (refuse_running()) return;
  // Nothing is merged from the old record: fields absent from the new line return to their
  // defaults, while the number survives through the TOK_HASH token.
  brk_remove_numbers(cur_state, line_number(), line_number());
  cmd_break_set(line);
}

void cmd_break_off(char*) {
  if (refuse_running()) return;
  if (cmd_ps.kind[2] != TOK_HASH) {
    brk_free_all();
    return;
  }
  // Each hash token carries a range from lo to mid; the loop ends at the first other kind, such as
  // the word off.
  for (int i = 2; i < CMD_MAX_TOKENS && cmd_ps.kind[i] == TOK_HASH; i++)
    brk_remove_numbers(cur_state, int32_t(cmd_ps.val[i].lo), int32_t(cmd_ps.val[i].mid));
}

void cmd_break_list(char*) {
  cur_state->view_mode = VIEW_SESSION;
  int32_t n = line_number();
  char text[1024];
  for (const break_rec* b = cur_state->break_head; b; b = b->next) {
    if (n && b->number != n) continue;
    brk_list_line(b, text, sizeof text);
    fe_print_raw(text, 1);
  }
}

void cmd_break_enable(char*) {
  if (refuse_running()) return;
  int32_t n = line_number();
  bool hw_seen = false;
  for (break_rec* b = cur_state->break_head; b; b = b->next) {
    if (n) {
      if (b->number != n) continue;
      b->enabled = 1;
      if (brk_is_hw(b)) disable_other_hw(b);
      continue;
    }
    if (!brk_is_hw(b)) {
      b->enabled = 1;
    } else {
      // Without a number, the first hardware record in list order is enabled and later ones are
      // switched off.
      b->enabled = !hw_seen;
      hw_seen = true;
    }
  }
}

void cmd_break_disable(char*) {
  if (refuse_running()) return;
  int32_t n = line_number();
  for (break_rec* b = cur_state->break_head; b; b = b->next)
    if (!n || b->number == n) b->enabled = 0;
}

}  // namespace

}  // namespace DSP_NS
