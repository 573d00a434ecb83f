// Compiling and evaluating C expressions: the entry that compiles a braced
// text for the current device, the walk over a compiled tree (iterative,
// over the evaluation stack, so that a target call can suspend it), the
// zero test and the sizes of C types per family.
#include <algorithm>

#include "base/dbg_state.h"
#include "cdb/cdb.h"
#include "cdb/cdb_expr.h"
#include "cdb/cdb_scope.h"
#include "model/devtype.h"

namespace DSP_NS {

cdb_node* cdb_parse_expression(const char* text) {
  cdb_set_family();
  cdb_last_scope_function = -1;
  cdb_last_scope_block = -1;
  if (!cdb_check_expression_text(text)) return nullptr;
  if (cdb_parse() != 0) {
    cdb_pool_free_all();
    return nullptr;
  }
  cdb_node* root = cdb_parse_root();
  cdb_pool_keep();
  return root;
}

// ---------------------------------------------------------------- walk

namespace {

bool is_operator(const cdb_node* n) { return n && n->token != 0; }

void mark(cdb_node* n) {
  if (!n) return;
  n->evaluated = n->token == 0;
  for (cdb_node* c : n->child) mark(c);
  for (cdb_arg* a = n->args; a; a = a->next) mark(a->expr);
}

int apply(cdb_node* n) {
  int r;
  if (n->child[0] && n->child[1])
    r = cdb_op_conditional(&n->child[0], &n->child[1], &n->child[2], n, 1);
  else if (n->child[0])
    r = cdb_apply_binary(&n->child[0], n->token, &n->child[2], n, 1);
  else
    r = cdb_apply_unary(&n->child[1], n->token, n, 1);
  n->evaluated = 1;
  return r;
}

int walk() {
  cdb_node* node = cdb_stack_pop();
  if (!node) return 0;
  for (;;) {
    // Up past finished operators to the first that still has work.
    while (is_operator(node) && node->evaluated) {
      cdb_node* parent = cdb_stack_pop();
      if (!parent) return cdb_stack_push(node);
      node = parent;
    }
    if (node->token == TK_CALL) {
      // The arguments first, each as a walk of its own below the call.
      if (!cdb_stack_push(node)) return 0;
      for (cdb_arg* a = node->child[1]->args; a; a = a->next)
        if (is_operator(a->expr) && !a->expr->evaluated && !cdb_stack_push(a->expr)) return 0;
      cdb_node* next = cdb_stack_pop();
      if (next != node) {
        node = next;
        continue;
      }
    }
    cdb_node *l = node->child[0], *m = node->child[1], *r = node->child[2];
    if (l && (!is_operator(l) || l->evaluated)) {
      if (node->token == TK_ANDAND && r && cdb_value_zero(l->value)) r->evaluated = 1;
      if (node->token == TK_OROR && r && !cdb_value_zero(l->value)) r->evaluated = 1;
      if (node->token == TK_COND) {
        cdb_node* skipped = cdb_value_zero(l->value) ? m : r;
        if (skipped) skipped->evaluated = 1;
      }
    }
    if (node->token == TK_SIZEOF && m) m->evaluated = 1;
    cdb_node* pending = nullptr;
    for (cdb_node* c : node->child)
      if (is_operator(c) && !c->evaluated) {
        pending = c;
        break;
      }
    if (pending) {
      if (!cdb_stack_push(node)) return 0;
      node = pending;
      continue;
    }
    if (!apply(node)) return 0;
    if (node->token == TK_CALL) return cdb_stack_push(node) ? 2 : 0;
    cdb_node* parent = cdb_stack_pop();
    if (!parent) return cdb_stack_push(node);
    node = parent;
  }
}

// A finished walk whose value is an aggregate that no memory could hold
// (only an object file's dimensions make one) fails: its text or copy
// would never end.
int result_fits(int r) {
  if (r != 1) return r;
  cdb_node* top = cdb_stack_pop();
  if (!top) return 0;
  cdb_stack_push(top);
  return cdb_aggregate_fits(top->value) ? 1 : 0;
}

}  // namespace

int cdb_eval(cdb_node* root) {
  if (!root) return 0;
  cdb_set_family();
  mark(root);
  cdb_stack_reset();
  if (!cdb_stack_push(root)) return 0;
  if (root->token == 0) return result_fits(1);
  int r = walk();
  // A call runs on the target: the call record keeps the tree and the walk.
  if (r == 2) cdb_call_suspend(root);
  return result_fits(r);
}

bool cdb_tree_has_effects(const cdb_node* n) {
  if (!n) return false;
  switch (n->token) {
    case '=': case TK_MULEQ: case TK_DIVEQ: case TK_MODEQ: case TK_ADDEQ: case TK_SUBEQ: case TK_SHLEQ:
    case TK_SHREQ: case TK_ANDEQ: case TK_XOREQ: case TK_OREQ: case TK_INC: case TK_DEC: case TK_POSTINC:
    case TK_PREINC: case TK_POSTDEC: case TK_PREDEC: case TK_CALL:
      return true;
    default: break;
  }
  for (const cdb_node* c : n->child)
    if (cdb_tree_has_effects(c)) return true;
  for (const cdb_arg* a = n->args; a; a = a->next)
    if (cdb_tree_has_effects(a->expr)) return true;
  return false;
}

int cdb_eval_resume() {
  cdb_set_family();
  int r = walk();
  if (r == 2) cdb_call_suspend(nullptr);
  return result_fits(r);
}

// ----------------------------------------------------------- zero test

int cdb_value_zero(cdb_value* v) {
  if (!cdb_fetch_value(v)) return 0;
  uint32_t t = v->type;
  const uint32_t* w = v->words;
  if (cdb_is_ptr(t) || (cdb_is_integral(t) && !cdb_is_long_kind(t)) || (cdb_is_long_kind(t) && cdb_fam_is(710)))
    return w[0] == 0;
  switch (t) {
    case T_LONG: case T_ULONG: return w[0] == 0 && w[1] == 0;
    case T_FRAC: case T_UFRAC: return w[0] == 0;
    case T_LFRAC: case T_ULFRAC: case T_ACCUM: return w[0] == 0 && w[1] == 0;
    case T_LACCUM: return w[0] == 0 && w[1] == 0 && w[2] == 0;
    case T_FLOAT: case T_DOUBLE:
      if (cdb_fam_dspfloat()) return w[0] == 0 && w[1] == 0;
      if (cdb_fam_is(710) && t == T_DOUBLE) return v->dval == 0.0;
      return v->fval == 0.0f;
    default:
      CDB_INTERNAL();
      return 0;
  }
}

int cdb_value_is_zero(cdb_node* node) { return node ? cdb_value_zero(node->value) : 0; }

// ---------------------------------------------------------------- sizes

namespace {

// An object file may declare any dimensions: the count is held at 2^32
// (already too large for any memory) so that the products cannot wrap.
constexpr uint64_t SIZE_CAP = uint64_t{1} << 32;

// Size in target words of a type with its tag and dimensions, at most
// SIZE_CAP times the element's size; false when the type has no size.
bool type_words(uint32_t type, int tag, const uint32_t* dims, uint64_t* size) {
  uint64_t count = 1;
  int k = 0;
  // Array levels multiply their dimensions into the element's size.
  while (cdb_is_ary(type)) {
    count = std::min(count * (k < 4 ? dims[k] : 1), SIZE_CAP);
    k++;
    type = cdb_decref(type);
  }
  uint32_t f = cdb_fam.family;
  bool big = f == 709 || f == 712 || f == 714, mid = f == 711 || f == 713 || f == 716;
  bool in_l = cdb_default_space() == SP_L;
  uint32_t one;
  if (cdb_is_ptr(type) || cdb_is_fcn(type)) {
    one = 1;
  } else {
    switch (type) {
      case T_CHAR: case T_UCHAR: one = 1; break;
      case T_SHORT: case T_USHORT: one = f == 715 ? 2 : 1; break;
      case T_INT: case T_ENUM: case T_MOE: case T_UINT: one = f == 715 ? 4 : 1; break;
      case T_LONG: case T_ULONG: one = f == 715 ? 4 : f == 710 ? 1 : in_l ? 1 : 2; break;
      case T_FRAC: case T_UFRAC: one = f == 715 ? 4 : 1; break;
      case T_LFRAC: case T_ULFRAC: one = f == 715 ? 4 : 2; break;
      case T_ACCUM: one = 2; break;
      case T_LACCUM: one = 3; break;
      case T_FLOAT: one = f == 715 ? 4 : f == 710 ? 1 : mid ? 2 : (big && in_l) ? 1 : 2; break;
      case T_DOUBLE: one = f == 715 ? 4 : in_l ? 1 : 2; break;
      case T_STRUCT: case T_UNION: one = f == 715 ? 0 : cdb_struct_size(tag); break;
      default:
        CDB_INTERNAL();
        return false;
    }
  }
  *size = count * one;
  return true;
}

void too_large(uint32_t type) {
  const char* kind = cdb_is_ary(type) ? "array" : type == T_UNION ? "union" : "structure";
  cdb_errorf("%s larger than its memory space", kind);
}

}  // namespace

int cdb_type_size(uint32_t type, int tag, const uint32_t* dims, uint32_t* size) {
  uint64_t total;
  if (!type_words(type, tag, dims, &total)) return 0;
  if (total > 0xffffffffu) {
    too_large(type);
    return 0;
  }
  *size = uint32_t(total);
  return 1;
}

int cdb_aggregate_fits(const cdb_value* v) {
  uint32_t t = v->type;
  if (!cdb_is_ary(t) && !cdb_is_aggregate(t)) return 1;
  uint64_t total;
  if (!type_words(t, int(v->tag), v->dims, &total)) return 0;
  if (total <= uint64_t{cdb_fam.addr_mask} + 1) return 1;
  too_large(t);
  return 0;
}

int cdb_sizeof(const cdb_value* v, cdb_value* result) {
  uint32_t size;
  if (!cdb_type_size(v->type, int(v->tag), v->dims, &size)) return 0;
  result->words[0] = size;
  result->words[1] = 0;
  return 1;
}

}  // namespace DSP_NS
