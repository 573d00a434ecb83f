// C operators: the node builders the parser calls and one routine per
// operator. With evaluate 0 a routine checks its operands' types, inserts
// the implicit conversions and gives the node its type while the tree is
// built; with evaluate 1 it computes the node's value during the walk (the
// arithmetic itself, in the target's word formats, is cdb_arith's).
#include <bit>
#include <cstring>

#include "base/dsp_value.h"
#include "cdb/cdb.h"
#include "cdb/cdb_expr.h"
#include "cdb/cdb_scope.h"
#include "cdb/coff.h"
#include "base/alloc.h"

namespace DSP_NS {

namespace {

cdb_value* V(cdb_node* n) { return n->value; }
bool lvalue(cdb_node* n) { return n->value->lvalue == 1; }
uint32_t T(cdb_node* n) { return n->value->type; }
bool void_pointer(uint32_t t) { return cdb_is_ptr(t) && cdb_decref(t) == T_VOID; }
bool memory_location(uint32_t l) { return l == L_EXT || l == L_STAT || l == L_ARG_BLOCK; }
bool frame_location(uint32_t l) { return l == L_AUTO || l == L_ARG; }

// Returns 0 so that a caller can report and fail in one statement.
int too_deep() {
  cdb_user_error("C expression too deeply nested");
  return 0;
}

// The value of a binary operator from its two operands' values.
int binary_value(cdb_node* l, int32_t token, cdb_node* r, cdb_node* n) {
  // The operands are fetched at evaluation, not earlier, so they show the target as it is then. n
  // already has its type from the build step.
  if (!cdb_fetch_value(V(l)) || !cdb_fetch_value(V(r))) return 0;
  return cdb_arith_binary(token, V(l), V(r), n->value);
}

// Whether evaluating a tree changes the target: assignments, increments and
// decrements, calls.
bool has_side_effects(const cdb_node* n) {
  if (!n) return false;
  switch (n->token) {
    case '=': case TK_MULEQ: case TK_DIVEQ: case TK_MODEQ: case TK_ADDEQ: case TK_SUBEQ: case TK_SHLEQ:
    case TK_SHREQ: case TK_ANDEQ: case TK_XOREQ: case TK_OREQ: case TK_POSTINC: case TK_PREINC:
    case TK_POSTDEC: case TK_PREDEC: case TK_CALL:
      return true;
    default: break;
  }
  for (const cdb_node* c : n->child)
    if (has_side_effects(c)) return true;
  for (const cdb_arg* a = n->args; a; a = a->next)
    if (has_side_effects(a->expr)) return true;
  return false;
}

// Where an lvalue lives in memory: its frame address for locals and
// arguments, else its own address.
int object_place(cdb_value* v, uint32_t* space, uint32_t* address) {
  // Registers and bit fields have no place of this kind and end in the internal error; op_address
  // and decay turn them away while the tree is built.
  if (frame_location(v->location)) return cdb_frame_address(v->address, v->space, space, address);
  if (memory_location(v->location)) {
    *space = v->space;
    *address = v->address;
    return 1;
  }
  CDB_INTERNAL();
  return 0;
}

// The value words, address and space of one record copied into another.
void copy_words(cdb_value* to, const cdb_value* from) {
  // Just dval, fval and the words are copied, never the place. op_assign and op_step depend on
  // this: they put a new value into the left side's record and then store it where that record
  // already points. op_comma copies address and space itself.
  to->dval = from->dval;
  to->fval = from->fval;
  memcpy(to->words, from->words, sizeof to->words);
}

// ------------------------------------------------------ conversions

cdb_node* new_typed(int32_t token, uint32_t type) {
  // Dimensions start at 1, not 0, as for a register operand; callers overwrite them when the type
  // has real ones.
  cdb_node* n = cdb_new_node();
  if (!n) return nullptr;
  n->token = token;
  n->value->type = type;
  for (uint32_t& d : n->value->dims) d = 1;
  return n;
}

// Wraps *operand in a cast to the type (nothing when it has it already).
int make_cast(cdb_node** operand, uint32_t type, uint32_t tag = 0, const uint32_t* dims = nullptr) {
  // Builds the shape that op_cast evaluates: a type leaf in child[0] and the operand in child[2].
  // *operand is replaced only after the depth check, so on failure the caller's tree is as before.
  if (T(*operand) == type) return 1;
  cdb_node* tn = cdb_leaf_node(type);
  cdb_node* c = new_typed(TK_CAST, type);
  if (!tn || !c) return 0;
  tn->value->tag = tag;
  if (dims) memcpy(tn->value->dims, dims, sizeof tn->value->dims);
  c->child[0] = tn;
  c->child[2] = *operand;
  cdb_copy_type(c->value, tn->value);
  if (!cdb_node_fix_depth(c)) return too_deep();
  *operand = c;
  return 1;
}

// The small unsigned types go to T_UINT and not to T_INT, whatever the word sizes.
int promote(cdb_node** operand) {
  uint32_t t = T(*operand);
  if (t == T_CHAR || t == T_SHORT) return make_cast(operand, T_INT);
  if (t == T_UCHAR || t == T_USHORT) return make_cast(operand, T_UINT);
  return 1;
}

int usual_conversions(cdb_node** l, cdb_node** r, uint32_t* common) {
  if (!promote(l) || !promote(r)) return 0;
  // The types are read after promotion, because promote may have put a cast in place of either
  // operand.
  uint32_t a = T(*l), b = T(*r);
  auto either = [&](uint32_t t) { return a == t || b == t; };
  uint32_t c;
  // The order of the tests is the ranking: fixed-point types come before floating ones, and those
  // before integers, so T_FRAC with T_DOUBLE gives T_FRAC. A long with an unsigned int becomes
  // T_ULONG on 710, where a long is one word and cannot hold every unsigned int, and T_LONG on
  // families with a two-word long.
  if (either(T_LACCUM)) c = T_LACCUM;
  else if (either(T_ACCUM)) c = T_ACCUM;
  else if (either(T_ULFRAC)) c = T_ULFRAC;
  else if (either(T_LFRAC)) c = T_LFRAC;
  else if (either(T_UFRAC)) c = T_UFRAC;
  else if (either(T_FRAC)) c = T_FRAC;
  else if (either(T_DOUBLE)) c = T_DOUBLE;
  else if (either(T_FLOAT)) c = T_FLOAT;
  else if (either(T_ULONG)) c = T_ULONG;
  else if ((a == T_LONG && b == T_UINT) || (a == T_UINT && b == T_LONG)) c = cdb_fam_is(710) ? T_ULONG : T_LONG;
  else if (either(T_LONG)) c = T_LONG;
  else if (either(T_UINT)) c = T_UINT;
  else c = T_INT;
  *common = c;
  return make_cast(l, c) && make_cast(r, c);
}

// An array or function lvalue becomes a pointer to its first element or to
// the function.
int decay(cdb_node** operand) {
  cdb_node* o = *operand;
  uint32_t t = T(o);
  // Other operands are left as they are, so calling this on a node that has already decayed does
  // nothing.
  if (!lvalue(o) || (!cdb_is_ary(t) && !cdb_is_fcn(t))) return 1;
  if (!frame_location(V(o)->location) && !memory_location(V(o)->location)) {
    CDB_INTERNAL();
    return 0;
  }
  cdb_node* n;
  if (cdb_is_ary(t)) {
    // Bits 4 and 5 of a type hold its outermost derivation: both set mean array, as op_view makes
    // it, and 0x10 means pointer. The element type above them is unchanged.
    n = new_typed(TK_ARY2PTR, (t & ~0x30u) | 0x10u);
    if (!n) return 0;
    const uint32_t* d = V(o)->dims;
    uint32_t* nd = n->value->dims;
    // The outermost dimension goes away and the rest move up: an array with dimensions 4, 3
    // becomes a pointer to arrays of 3, and dims[0] is then 3. op_index needs this to find the
    // size of an element.
    nd[0] = d[1];
    nd[1] = d[2];
    nd[2] = d[3];
    nd[3] = 1;
  } else {
    // A function gains a derivation where an array merely exchanges one, so there must be room for
    // it in the type.
    if (cdb_derivations_full(t)) {
      CDB_INTERNAL();
      return 0;
    }
    n = new_typed(TK_FCN2PTR, cdb_incref(t));
    if (!n) return 0;
    memcpy(n->value->dims, V(o)->dims, sizeof n->value->dims);
  }
  n->value->tag = V(o)->tag;
  n->value->location = L_EXT;
  n->child[1] = o;
  if (!cdb_node_fix_depth(n)) return too_deep();
  *operand = n;
  return 1;
}

// --------------------------------------------------- unary operators

int op_address(cdb_node** a, cdb_node* n, int eval) {
  cdb_value* v = V(*a);
  if (eval) {
    uint32_t space, address;
    if (!object_place(v, &space, &address)) return 0;
    // The same form as a fetched pointer, address in words[0] and space in words[1], so that
    // op_indirect can use either.
    n->value->words[0] = address & cdb_fam.addr_mask;
    n->value->words[1] = space;
    return 1;
  }
  // A function has an address without being an lvalue, so it skips the checks on storage.
  // cdb_apply_unary does not decay the operand of &, so arrays and functions arrive here with
  // their own type.
  if (!cdb_is_fcn(v->type)) {
    if (!lvalue(*a)) {
      cdb_user_error("operand of unary & invalid");
      return 0;
    }
    if (v->location == L_REG || v->location == L_REGPARM) {
      cdb_user_error("operand of unary & invalid since it is in a register");
      return 0;
    }
    if (v->location == L_FIELD || v->location == L_HWREG) {
      cdb_user_error("operand of unary & invalid");
      return 0;
    }
  }
  // Another pointer level must still fit in the type before cdb_incref adds it.
  if (cdb_derivations_full(v->type)) {
    cdb_user_error("operand of unary & invalid");
    return 0;
  }
  cdb_copy_type(n->value, v);
  n->value->type = cdb_incref(v->type);
  return 1;
}

int op_indirect(cdb_node** a, cdb_node* n, int eval) {
  cdb_value* v = V(*a);
  if (eval) {
    if (!cdb_fetch_value(v)) return 0;
    // Evaluation sets the place alone and reads nothing. The object is fetched later by whoever
    // needs its value, so the same node can also serve as the left side of an assignment.
    n->value->address = v->words[0];
    n->value->space = v->words[1];
    return 1;
  }
  if (!cdb_is_ptr(v->type) || void_pointer(v->type)) {
    cdb_user_error("operand of unary * invalid");
    return 0;
  }
  cdb_copy_type(n->value, v);
  n->value->type = cdb_decref(v->type);
  // These must follow cdb_copy_type, which marks the result as a temporary that is no lvalue.
  n->value->location = L_EXT;
  n->value->lvalue = 1;
  return 1;
}

int op_plus_minus(cdb_node** a, int32_t token, cdb_node* n, int eval) {
  cdb_value* v = V(*a);
  if (eval) {
    if (!cdb_fetch_value(v)) return 0;
    if (token == '+') {
      copy_words(n->value, v);
      return 1;
    }
    // cdb_negate works on a copy that has the operand's type; only the value goes back, so the
    // node's own type and place stay as built.
    cdb_value r = *n->value;
    r.type = v->type;
    if (!cdb_negate(v, &r)) return 0;
    copy_words(n->value, &r);
    return 1;
  }
  if (!cdb_is_arith(v->type)) {
    cdb_user_error(token == '+' ? "operand of unary + invalid" : "operand of unary - invalid");
    return 0;
  }
  if (!promote(a)) return 0;
  // *a is read again because promote may have replaced the operand by a cast; v still points to
  // the operand before promotion.
  cdb_copy_type(n->value, V(*a));
  return 1;
}

int op_complement(cdb_node** a, cdb_node* n, int eval) {
  cdb_value* v = V(*a);
  if (eval) {
    if (!cdb_fetch_value(v)) return 0;
    // The mask keeps the result within the target word: with 24-bit words ~0x0000ff is 0xffff00,
    // not 0xffffff00. The second word is complemented for the long types and cleared for the rest.
    uint32_t m = cdb_fam.data_mask;
    n->value->words[0] = ~v->words[0] & m;
    n->value->words[1] = cdb_is_long_kind(v->type) ? ~v->words[1] & m : 0;
    return 1;
  }
  if (!cdb_is_integral(v->type)) {
    cdb_user_error("operand of unary ~ invalid");
    return 0;
  }
  if (!promote(a)) return 0;
  cdb_copy_type(n->value, V(*a));
  return 1;
}

int op_not(cdb_node** a, cdb_node* n, int eval) {
  if (eval) {
    n->value->words[0] = uint32_t(cdb_value_zero(V(*a)));
    n->value->words[1] = 0;
    return 1;
  }
  if (!cdb_is_scalar(T(*a))) {
    cdb_user_error("operand of unary ! invalid");
    return 0;
  }
  n->value->type = T_INT;
  return 1;
}

int op_sizeof(cdb_node** a, cdb_node* n, int eval) {
  cdb_value* v = V(*a);
  if (eval) return cdb_sizeof(v, n->value);
  // cdb_apply_unary does not decay this operand, so an array reaches cdb_sizeof as an array and
  // not as a pointer. A bit field is refused, as it need not fill whole words.
  if (cdb_is_fcn(v->type) || v->type == T_VOID || v->location == L_FIELD) {
    cdb_user_error("operand of sizeof invalid");
    return 0;
  }
  n->value->type = T_INT;
  return 1;
}

int op_step(cdb_node** a, int32_t token, cdb_node* n, int eval) {
  if (eval) {
    // Post forms give the value before the store, pre forms the value the
    // target holds after it.
    cdb_value* v = V(*a);
    if (!cdb_fetch_value(v)) return 0;
    cdb_value old = *v, sum = *v;
    if (!cdb_step_value(&old, token == TK_PREDEC || token == TK_POSTDEC, &sum)) return 0;
    // The new value goes into the operand's own record, whose place is unchanged, and the store
    // follows from there.
    copy_words(v, &sum);
    if (!cdb_store_value(v)) return 0;
    if (token == TK_POSTINC || token == TK_POSTDEC) {
      copy_words(n->value, &old);
      return 1;
    }
    // Fetched again because the store may have cut the value. If an unsigned field of 5 bits holds
    // 31, ++ stores 32, which the field keeps as 0: the pre form gives 0 and the post form gives
    // the old 31.
    if (!cdb_fetch_value(v)) return 0;
    copy_words(n->value, v);
    return 1;
  }
  const char* what = token == TK_PREINC ? "pre-increment" : token == TK_POSTINC ? "post-increment"
                     : token == TK_PREDEC ? "pre-decrement" : "post-decrement";
  cdb_value* v = V(*a);
  if (!lvalue(*a) || cdb_is_ary(v->type)) {
    cdb_user_errorf("operand to %s not an lvalue", what);
    return 0;
  }
  if (!cdb_is_scalar(v->type)) {
    cdb_user_errorf("operand to %s not scalar type", what);
    return 0;
  }
  cdb_copy_type(n->value, v);
  return 1;
}

int op_call(cdb_node** a, cdb_node* n, int eval) {
  if (eval) return cdb_call_stage(n);
  uint32_t t = T(*a);
  // Reduces the callee's type to the type it returns. A function loses one derivation and a
  // pointer to function two; cdb_apply_unary does not decay the callee, so both forms can arrive.
  if (cdb_is_fcn(t)) {
    t = cdb_decref(t);
  } else if (cdb_is_ptr(t) && cdb_is_fcn(cdb_decref(t))) {
    t = cdb_decref(cdb_decref(t));
  } else {
    cdb_user_error("attempting function call on non-function object");
    return 0;
  }
  // The arguments hang on the callee's node, where cdb_call_node put them, and not on the call
  // node n.
  for (cdb_arg* g = (*a)->args; g; g = g->next)
    if (T(g->expr) == T_VOID) {
      cdb_user_error("attempting to pass void value to function as argument");
      return 0;
    }
  cdb_copy_type(n->value, V(*a));
  n->value->type = t;
  return 1;
}

int op_decay(cdb_node** a, cdb_node* n, int eval) {
  // decay has already given the node its type and dimensions, so there is nothing to do at build
  // time. Evaluation turns the operand's place into a pointer value.
  if (!eval) return 1;
  uint32_t space, address;
  cdb_value* v = V(*a);
  if (!object_place(v, &space, &address)) return 0;
  n->value->words[0] = address & cdb_fam.addr_mask;
  n->value->words[1] = space;
  return 1;
}

// -------------------------------------------------- binary operators

const char* op_text(int32_t token) {
  switch (token) {
    case TK_SHL: return "<<";
    case TK_SHR: return ">>";
    case TK_LE: return "<=";
    case TK_GE: return ">=";
    case TK_EQ: return "==";
    case TK_NE: return "!=";
    case TK_ANDAND: return "&&";
    case TK_OROR: return "||";
    case TK_MULEQ: return "*=";
    case TK_DIVEQ: return "/=";
    case TK_MODEQ: return "%=";
    case TK_ADDEQ: return "+=";
    case TK_SUBEQ: return "-=";
    case TK_SHLEQ: return "<<=";
    case TK_SHREQ: return ">>=";
    case TK_ANDEQ: return "&=";
    case TK_XOREQ: return "^=";
    case TK_OREQ: return "|=";
    default: {
      // Text for a token of one character lives in this static buffer and is overwritten by the
      // next such call, so it has to be used at once.
      static char one[2];
      one[0] = char(token);
      one[1] = 0;
      return one;
    }
  }
}

// The base operator of a compound assignment.
int32_t base_operator(int32_t token) {
  switch (token) {
    case TK_MULEQ: return '*';
    case TK_DIVEQ: return '/';
    case TK_MODEQ: return '%';
    case TK_ADDEQ: return '+';
    case TK_SUBEQ: return '-';
    case TK_SHLEQ: return TK_SHL;
    case TK_SHREQ: return TK_SHR;
    case TK_ANDEQ: return '&';
    case TK_XOREQ: return '^';
    // Reached for TK_OREQ. Other tokens would also land here, so callers must pass compound
    // assignments only.
    default: return '|';
  }
}

int op_multiplicative(cdb_node** l, int32_t token, cdb_node** r, cdb_node* n, int eval) {
  if (eval) return binary_value(*l, token, *r, n);
  uint32_t c;
  // Only * and / accept floating and fixed-point operands; %, the shifts and the bitwise operators
  // need integers. Shifts go through the usual conversions as well, so unlike standard C their
  // result has the common type and not that of the left operand.
  bool integral = token != '*' && token != '/';
  if (integral ? !(cdb_is_integral(T(*l)) && cdb_is_integral(T(*r)))
               : !(cdb_is_arith(T(*l)) && cdb_is_arith(T(*r)))) {
    cdb_user_errorf("operands of binary %s are not both %s types", op_text(token), integral ? "integral" : "arithmetic");
    return 0;
  }
  if (!usual_conversions(l, r, &c)) return 0;
  n->value->type = c;
  return 1;
}

int op_add(cdb_node** l, cdb_node** r, cdb_node* n, int eval) {
  if (eval) return binary_value(*l, '+', *r, n);
  uint32_t a = T(*l), b = T(*r), c;
  if (!cdb_is_arith(a) && !cdb_is_ptr(a)) {
    cdb_user_error("left operand of binary + is not arithmetic or pointer type");
    return 0;
  }
  if (!cdb_is_arith(b) && !cdb_is_ptr(b)) {
    cdb_user_error("right operand of binary + is not arithmetic or pointer type");
    return 0;
  }
  if (cdb_is_arith(a) && cdb_is_arith(b)) {
    if (!usual_conversions(l, r, &c)) return 0;
    n->value->type = c;
    return 1;
  }
  // The pointer may stand on either side. With two pointers p is the left one and i the right one,
  // which then fails the integer test.
  cdb_node* p = cdb_is_ptr(a) ? *l : *r;
  cdb_node* i = cdb_is_ptr(a) ? *r : *l;
  if (!cdb_is_integral(T(i))) {
    cdb_user_error("operands of binary + invalid");
    return 0;
  }
  if (void_pointer(T(p))) {
    cdb_user_error("pointer arithmetic with void pointers is not allowed");
    return 0;
  }
  cdb_copy_type(n->value, V(p));
  return 1;
}

int op_subtract(cdb_node** l, cdb_node** r, cdb_node* n, int eval) {
  if (eval) return binary_value(*l, '-', *r, n);
  uint32_t a = T(*l), b = T(*r), c;
  if (cdb_is_arith(a) && cdb_is_arith(b)) {
    if (!usual_conversions(l, r, &c)) return 0;
    n->value->type = c;
    return 1;
  }
  if (!cdb_is_ptr(a)) {
    cdb_user_error("operands of binary - invalid");
    return 0;
  }
  // Two pointers give T_INT. Past this point the right operand must be an integer and the result
  // keeps the left pointer's type; an integer minus a pointer was refused just above.
  if (cdb_is_ptr(b)) {
    n->value->type = T_INT;
    return 1;
  }
  if (!cdb_is_integral(b)) {
    cdb_user_error("right operand of binary - is not arithmetic or pointer type");
    return 0;
  }
  cdb_copy_type(n->value, V(*l));
  return 1;
}

int op_compare(cdb_node** l, int32_t token, cdb_node** r, cdb_node* n, int eval) {
  if (eval) {
    if (!cdb_fetch_value(V(*l)) || !cdb_fetch_value(V(*r))) return 0;
    int truth = cdb_compare_values(token, V(*l), V(*r));
    // A negative result reports a failed comparison, so it must not be stored as a truth value.
    if (truth < 0) return 0;
    n->value->words[0] = uint32_t(truth);
    n->value->words[1] = n->value->words[2] = 0;
    return 1;
  }
  uint32_t a = T(*l), b = T(*r), c;
  // The usual conversions bring arithmetic operands to one type for the comparison. A pointer can
  // be compared only with another pointer, so a pointer against an integer is refused unless one
  // side is cast.
  if (cdb_is_arith(a) && cdb_is_arith(b)) {
    if (!usual_conversions(l, r, &c)) return 0;
  } else if (!(cdb_is_ptr(a) && cdb_is_ptr(b))) {
    cdb_user_errorf("operands of binary %s invalid", op_text(token));
    return 0;
  }
  n->value->type = T_INT;
  return 1;
}

int op_logical(cdb_node** l, int32_t token, cdb_node** r, cdb_node* n, int eval) {
  if (eval) {
    int left_zero = cdb_value_zero(V(*l));
    int result;
    // The right operand is tested only when the left one does not settle the result. The negation
    // makes the outcome exactly 0 or 1.
    if (token == TK_ANDAND)
      result = left_zero ? 0 : !cdb_value_zero(V(*r));
    else
      result = !left_zero ? 1 : !cdb_value_zero(V(*r));
    n->value->words[0] = uint32_t(result);
    n->value->words[1] = 0;
    return 1;
  }
  if (!cdb_is_scalar(T(*l)) || !cdb_is_scalar(T(*r))) {
    cdb_user_errorf("operands of binary %s invalid", op_text(token));
    return 0;
  }
  n->value->type = T_INT;
  return 1;
}

int op_index(cdb_node** l, cdb_node** r, cdb_node* n, int eval) {
  // Either operand may be the pointer, so 3[a] works like a[3]. The choice rests on the types
  // alone and comes out the same at build and at evaluation.
  cdb_node* p = cdb_is_ptr(T(*l)) ? *l : *r;
  cdb_node* i = p == *l ? *r : *l;
  if (eval) {
    if (!cdb_fetch_value(V(p)) || !cdb_fetch_value(V(i))) return 0;
    uint32_t size;
    if (!cdb_type_size(n->value->type, int(n->value->tag), n->value->dims, &size)) return 0;
    // The index counts elements: pointer 0x100, index 3 and an element size of 2 give 0x106. Index
    // -1 wraps through the unsigned arithmetic and the cut to 32 bits to 0xfe.
    uint64_t offset = uint64_t(cdb_integral_value(V(i))) * size;
    n->value->address = uint32_t(V(p)->words[0] + offset) & cdb_fam.addr_mask;
    n->value->space = V(p)->words[1];
    return 1;
  }
  if (!cdb_is_ptr(T(*l)) && !cdb_is_ptr(T(*r))) {
    cdb_user_error("trying to subscript something which isn't an array");
    return 0;
  }
  if (!cdb_is_integral(T(i))) {
    cdb_user_error("array subscript is not an integer");
    return 0;
  }
  // The element keeps the pointer's tag and dimensions, and losing one derivation makes it the
  // object pointed to. The result is an lvalue in memory, so a[i] can be assigned or indexed
  // again.
  cdb_copy_type(n->value, V(p));
  n->value->type = cdb_decref(T(p));
  n->value->location = L_EXT;
  n->value->lvalue = 1;
  return 1;
}

int op_view(cdb_node** l, cdb_node** r, cdb_node* n, int eval) {
  cdb_value* p = V(*l);
  if (eval) {
    if (!cdb_fetch_value(p)) return 0;
    n->value->address = p->words[0];
    n->value->space = p->words[1];
    return 1;
  }
  if (!cdb_is_ptr(p->type) || !cdb_is_integral(T(*r))) {
    cdb_user_error("left operand of # is not a pointer");
    return 0;
  }
  if (void_pointer(p->type)) {
    cdb_user_error("the # operator can not be used on void pointers");
    return 0;
  }
  cdb_copy_type(n->value, p);
  // p # n shows the memory at p as an array of n elements. Setting bits 4 and 5 turns the outer
  // pointer into an array, the reverse of what decay does.
  n->value->type = p->type | 0x30u;
  uint32_t* d = n->value->dims;
  // The dimensions move one place down, last one first so that none is overwritten, to free
  // dims[0] for the count. A pointer to arrays of 3 viewed with count 4 goes from 3, 1, 1, 1 to 4,
  // 3, 1, 1.
  d[3] = d[2];
  d[2] = d[1];
  d[1] = d[0];
  // The count is the constant's value as compiled.
  d[0] = V(*r)->words[0];
  n->value->location = L_EXT;
  n->value->lvalue = 1;
  return 1;
}

int op_member(cdb_node** l, int32_t token, cdb_node** r, cdb_node* n, int eval) {
  if (!eval) return 1;  // typed by the parser's member access
  cdb_value* s = V(*l);
  // For a structure the fetch gives its place and for -> the pointer's value; in both cases
  // words[0] is the base address to which the member's offset is added.
  if (!cdb_fetch_value(s)) return 0;
  // A field's position is a bit offset, which field_of resolves against the structure's address.
  // Adding it here would count it twice and in the wrong unit.
  uint32_t offset = V(*r)->location == L_FIELD ? 0 : V(*r)->words[0];
  if (token == '.') {
    n->value->address = (s->words[0] + offset) & cdb_fam.addr_mask;
    n->value->space = s->words[1];
  } else {
    n->value->address = (s->words[0] + offset) & cdb_fam.addr_mask;
    n->value->space = uint32_t(cdb_default_space());
  }
  return 1;
}

int op_cast(cdb_node** l, cdb_node** r, cdb_node* n, int eval) {
  // The left child is a type leaf made just to carry the target type, tag and dimensions; its
  // value is never fetched.
  uint32_t to = T(*l);
  if (eval) {
    cdb_value* v = V(*r);
    if (!cdb_fetch_value(v)) return 0;
    return cdb_convert(v, n->value, to);
  }
  uint32_t from = T(*r);
  if (!cdb_is_scalar(to) && to != T_VOID) {
    cdb_user_error("conversion to non-scalar type attempted");
    return 0;
  }
  if (!cdb_is_scalar(from)) {
    cdb_user_error("conversion of non-scalar to scalar requested");
    return 0;
  }
  if (cdb_is_floating(from) && cdb_is_ptr(to)) {
    cdb_user_error("cannot cast from float to pointer");
    return 0;
  }
  if (cdb_is_ptr(from) && cdb_is_floating(to)) {
    cdb_user_error("cannot cast from pointer to float");
    return 0;
  }
  // Small integers are widened before the cast, so cdb_convert sees a char or short operand as
  // T_INT or T_UINT.
  if (!promote(r)) return 0;
  cdb_copy_type(n->value, V(*l));
  return 1;
}

int op_comma(cdb_node** r, cdb_node* n, int eval) {
  // This routine uses only the right operand; the left one is not even passed in. The result is a
  // plain value and cannot be assigned to.
  cdb_value* v = V(*r);
  if (eval) {
    if (!cdb_fetch_value(v)) return 0;
    copy_words(n->value, v);
    n->value->address = v->address;
    n->value->space = v->space;
    return 1;
  }
  cdb_copy_type(n->value, v);
  n->value->location = v->location;
  return 1;
}

// Type rule of a = b: the pairs that may be assigned.
int assignable(cdb_node** l, cdb_node** r) {
  cdb_value* a = V(*l);
  uint32_t at = a->type, bt = T(*r);
  // An arithmetic right side is wrapped in a cast to the left type, so op_assign can copy value
  // words without converting them.
  if (cdb_is_arith(at) && cdb_is_arith(bt)) return make_cast(r, at, a->tag, a->dims);
  if (cdb_is_aggregate(at) && at == bt) {
    const char* kind = at == T_STRUCT ? "structure" : "union";
    // 715 keeps no structure contents to copy.
    if (a->tag == 0 || V(*r)->tag == 0 || cdb_fam_is(715)) {
      cdb_user_errorf("%s type and contents not available", kind);
      return 0;
    }
    // Equal base types are not enough for structures and unions; their tags must describe
    // compatible contents.
    if (!cdb_types_compatible(at, int(a->tag), bt, int(V(*r)->tag))) {
      cdb_user_errorf("incompatible %s types in assignment", kind);
      return 0;
    }
    return 1;
  }
  // No cast is made for pointers: the right side's words are taken as they are, and store_memory
  // writes only the address word.
  if (cdb_is_ptr(at) && (cdb_is_ptr(bt) || cdb_is_integral(bt))) return 1;
  cdb_user_error("incompatible types in assignment");
  return 0;
}

int op_assign(cdb_node** l, cdb_node** r, cdb_node* n, int eval) {
  cdb_value* a = V(*l);
  if (eval) {
    cdb_value* b = V(*r);
    if (!cdb_fetch_value(b)) return 0;
    // The value moves into the left side's record, which keeps its own type and place, so the
    // store knows format and destination. An assigned structure travels as its source place, and
    // store_memory copies the contents.
    copy_words(a, b);
    if (cdb_fam_is(710) && a->type == T_DOUBLE)
      a->dval = std::bit_cast<double>(std::bit_cast<uint64_t>(a->dval) & ~uint64_t{0x1fffff});
    if (!cdb_store_value(a)) return 0;
    // The result is the record after the store. Bit fields and hardware registers have been read
    // back by then, so storing 0x23 in an unsigned field of 5 bits gives 3.
    copy_words(n->value, a);
    return 1;
  }
  if (!lvalue(*l) || cdb_is_ary(a->type)) {
    cdb_user_error("left side is not an lvalue in assignment");
    return 0;
  }
  if (!assignable(l, r)) return 0;
  cdb_copy_type(n->value, a);
  return 1;
}

// a op= b becomes a = (T)(a' op b), a' a copy of a's tree. The copy is
// evaluated too, so a left side with side effects (a[i++] += 1) is refused
// rather than run twice.
int op_compound(cdb_node** l, int32_t token, cdb_node** r, cdb_node* n, int eval) {
  if (eval) {
    // Rewritten while compiled: never evaluated as such.
    CDB_INTERNAL();
    return 0;
  }
  cdb_value* a = V(*l);
  uint32_t at = a->type, bt = T(*r);
  if (!lvalue(*l)) {
    cdb_user_error("left side is not an lvalue in assignment");
    return 0;
  }
  if (has_side_effects(*l)) {
    cdb_user_errorf("left side of %s has side effects", op_text(token));
    return 0;
  }
  int32_t op = base_operator(token);
  // A pointer plus or minus an integer already has the pointer's type, so the cast back to the
  // left type is skipped for it.
  bool pointer_step = false;
  if (op == '*' || op == '/') {
    if (!cdb_is_arith(at) || !cdb_is_arith(bt)) {
      cdb_user_errorf("operands of binary %s are not both arithmetic types", op_text(token));
      return 0;
    }
  } else if (op == '+') {
    if (!(cdb_is_arith(at) && cdb_is_arith(bt))) {
      if (!cdb_is_arith(at) && !cdb_is_ptr(at)) {
        cdb_user_error("left operand of += is not arithmetic or pointer type");
        return 0;
      }
      if (!cdb_is_ptr(at) || !cdb_is_integral(bt)) {
        cdb_user_error("operands of += invalid");
        return 0;
      }
      if (void_pointer(at)) {
        cdb_user_error("pointer arithmetic with void pointers is not allowed");
        return 0;
      }
      pointer_step = true;
    }
  } else if (op == '-') {
    if (!(cdb_is_arith(at) && cdb_is_arith(bt))) {
      if (!cdb_is_ptr(at)) {
        cdb_user_error("operands of binary -= invalid");
        return 0;
      }
      if (!cdb_is_integral(bt)) {
        cdb_user_error("right operand of binary -= is not arithmetic or pointer type");
        return 0;
      }
      pointer_step = true;
    }
  } else if (!cdb_is_integral(at) || !cdb_is_integral(bt)) {
    cdb_user_errorf("operands of binary %s are not both integral types", op_text(token));
    return 0;
  }
  // The left side appears twice in the rewritten tree, as destination and as operand. It is copied
  // because cdb_free_tree would free a shared subtree twice.
  cdb_node* copy = cdb_copy_tree(*l);
  if (!copy) return 0;
  cdb_node* inner = new_typed(op, 0);
  if (!inner) return 0;
  inner->child[0] = copy;
  inner->child[2] = *r;
  // Runs the build step of the plain operator on the inner node, which checks the types and
  // inserts conversions. For a char c, c += 1 becomes c = (char)((int)c + 1).
  if (!cdb_apply_binary(&inner->child[0], op, &inner->child[2], inner, 0)) return 0;
  if (!cdb_node_fix_depth(inner)) return too_deep();
  *r = inner;
  if (!pointer_step && !make_cast(r, at, a->tag, a->dims)) return 0;
  // With the token changed, the walk reaches op_assign. The left operand stays where it was, and r
  // is the caller's child slot, so the inner tree is already in place.
  n->token = '=';
  cdb_copy_type(n->value, a);
  return 1;
}

}  // namespace

// The result counts as a computed value: a temporary, no lvalue. An operator that yields an object
// must set location and lvalue after this call, as op_indirect, op_index and op_view do.
void cdb_copy_type(cdb_value* to, const cdb_value* from) {
  to->type = from->type;
  to->tag = from->tag;
  memcpy(to->dims, from->dims, sizeof to->dims);
  to->location = L_TEMP;
  to->lvalue = 0;
}

// ---------------------------------------------------------- dispatch

int cdb_apply_unary(cdb_node** operand, int32_t token, cdb_node* node, int evaluate) {
  // Decay happens only while the tree is built, where it adds a node. The operands of &, sizeof
  // and a call are exempt because those operators need to see the array or function itself.
  if (!evaluate && token != '&' && token != TK_SIZEOF && token != TK_CALL && !decay(operand)) return 0;
  switch (token) {
    case '&': return op_address(operand, node, evaluate);
    case '*': return op_indirect(operand, node, evaluate);
    case '+': case '-': return op_plus_minus(operand, token, node, evaluate);
    case '~': return op_complement(operand, node, evaluate);
    case '!': return op_not(operand, node, evaluate);
    case TK_SIZEOF: return op_sizeof(operand, node, evaluate);
    case TK_POSTINC: case TK_PREINC: case TK_POSTDEC: case TK_PREDEC:
      return op_step(operand, token, node, evaluate);
    case TK_CALL: return op_call(operand, node, evaluate);
    case TK_ARY2PTR: case TK_FCN2PTR: return op_decay(operand, node, evaluate);
    default:
      CDB_INTERNAL();
      return 0;
  }
}

int cdb_apply_binary(cdb_node** left, int32_t token, cdb_node** right, cdb_node* node, int evaluate) {
  // The operands are passed as pointers to child slots so that decay and the conversions can put
  // new nodes in their place. At evaluation the tree is left unchanged.
  if (!evaluate && (!decay(left) || !decay(right))) return 0;
  switch (token) {
    case '*': case '/': case '%': case TK_SHL: case TK_SHR: case '&': case '^': case '|':
      return op_multiplicative(left, token, right, node, evaluate);
    case '+': return op_add(left, right, node, evaluate);
    case '-': return op_subtract(left, right, node, evaluate);
    case '<': case '>': case TK_LE: case TK_GE: case TK_EQ: case TK_NE:
      return op_compare(left, token, right, node, evaluate);
    case TK_ANDAND: case TK_OROR: return op_logical(left, token, right, node, evaluate);
    case TK_INDEX: return op_index(left, right, node, evaluate);
    case '#': return op_view(left, right, node, evaluate);
    case '.': case TK_ARROW: return op_member(left, token, right, node, evaluate);
    case TK_CAST: return op_cast(left, right, node, evaluate);
    case TK_COMMA: return op_comma(right, node, evaluate);
    case '=': return op_assign(left, right, node, evaluate);
    case TK_MULEQ: case TK_DIVEQ: case TK_MODEQ: case TK_ADDEQ: case TK_SUBEQ: case TK_SHLEQ:
    case TK_SHREQ: case TK_ANDEQ: case TK_XOREQ: case TK_OREQ:
      return op_compound(left, token, right, node, evaluate);
    default:
      CDB_INTERNAL();
      return 0;
  }
}

int cdb_op_conditional(cdb_node** cond, cdb_node** second, cdb_node** third, cdb_node* node, int evaluate) {
  if (evaluate) {
    // Only the chosen operand is fetched here, so a value that cannot be read on the other side
    // does no harm.
    cdb_value* chosen = V(cdb_value_zero(V(*cond)) ? *third : *second);
    if (!cdb_fetch_value(chosen)) return 0;
    copy_words(node->value, chosen);
    return 1;
  }
  if (!decay(cond) || !decay(second) || !decay(third)) return 0;
  if (!cdb_is_scalar(T(*cond))) {
    cdb_user_error("first operand to ?: must have scalar type");
    return 0;
  }
  uint32_t a = T(*second), b = T(*third), c;
  cdb_value *va = V(*second), *vb = V(*third);
  if (cdb_is_arith(a) && cdb_is_arith(b)) {
    if (!usual_conversions(second, third, &c)) return 0;
  } else if ((cdb_is_aggregate(a) && a == b) || (cdb_is_ptr(a) && cdb_is_ptr(b))) {
    // Aggregates need compatible tags; two pointers are also accepted when either is a void
    // pointer.
    bool ok = cdb_types_compatible(a, int(va->tag), b, int(vb->tag)) || void_pointer(a) || void_pointer(b);
    if (!ok) {
      cdb_user_error("incompatible types in ?:");
      return 0;
    }
  } else {
    cdb_user_error("invalid types in ?:");
    return 0;
  }
  // *second is read again, since the usual conversions may have replaced it by a cast to the
  // common type; va would give the type from before.
  cdb_copy_type(node->value, V(*second));
  return 1;
}

// ----------------------------------------------------------- builders

cdb_node* cdb_leaf_node(uint32_t type) { return new_typed(0, type); }

namespace {
// The last step of the builders: the depth can be set only once the operator's build step has
// added its casts and decay nodes.
cdb_node* finish(cdb_node* n) {
  if (!cdb_node_fix_depth(n)) {
    too_deep();
    return nullptr;
  }
  return n;
}
}  // namespace

// A null operand gives null, so one failed subexpression fails the whole parse without a second
// message. Operands of a binary operator sit in the outer slots 0 and 2, the shape cdb_tree_build
// checks for.
cdb_node* cdb_binary_node(cdb_node* left, int32_t token, cdb_node* right) {
  if (!left || !right) return nullptr;
  cdb_node* n = cdb_new_node();
  if (!n) return nullptr;
  n->token = token;
  n->child[0] = left;
  n->child[2] = right;
  if (!cdb_apply_binary(&n->child[0], token, &n->child[2], n, 0)) return nullptr;
  return finish(n);
}

cdb_node* cdb_unary_node(int32_t token, cdb_node* operand) {
  if (!operand) return nullptr;
  cdb_node* n = cdb_new_node();
  if (!n) return nullptr;
  n->token = token;
  // A unary operator uses the middle slot and leaves the outer two empty.
  n->child[1] = operand;
  if (!cdb_apply_unary(&n->child[1], token, n, 0)) return nullptr;
  return finish(n);
}

cdb_node* cdb_conditional_node(cdb_node* cond, cdb_node* second, cdb_node* third) {
  if (!cond || !second || !third) return nullptr;
  cdb_node* n = cdb_new_node();
  if (!n) return nullptr;
  n->token = TK_COND;
  n->child[0] = cond;
  n->child[1] = second;
  n->child[2] = third;
  if (!cdb_op_conditional(&n->child[0], &n->child[1], &n->child[2], n, 0)) return nullptr;
  return finish(n);
}

cdb_node* cdb_call_node(cdb_node* callee, cdb_arg* args) {
  if (!callee) return nullptr;
  // The arguments have to be attached before cdb_unary_node runs, because op_call checks their
  // types through the callee. The callee's depth is set again because it now counts the argument
  // trees.
  callee->args = args;
  if (!cdb_node_fix_depth(callee)) {
    too_deep();
    return nullptr;
  }
  cdb_node* n = cdb_unary_node(TK_CALL, callee);
  if (!n) return nullptr;
  dsp_value label{};
  // A call can be made only if the loaded program defines this label, so a program without it is
  // refused while the expression is built and not in the middle of a call.
  if (!coff_lookup_label("dummy_call", &label)) {
    cdb_user_error("command-line function calls aren't supported in your crt0 file");
    return nullptr;
  }
  return n;
}

cdb_arg* cdb_arg_list_new(cdb_node* expr) { return cdb_arg_list_add(nullptr, expr); }

cdb_arg* cdb_arg_list_add(cdb_arg* list, cdb_node* expr) {
  if (!expr) return nullptr;
  cdb_arg* a = static_cast<cdb_arg*>(dsp_alloc(sizeof(cdb_arg), 1));
  if (!a) return nullptr;
  a->expr = expr;
  // New arguments go to the front, so adding a, b and c in turn leaves the list as c, b, a.
  a->next = list;
  return a;
}

namespace {

cdb_node* member_access(cdb_node* s, int32_t token, const char* name, uint32_t type, uint32_t tag) {
  // For an aggregate the tag identifies the structure or union whose members are searched; a
  // negative result means that no member has this name.
  int m = cdb_find_member(int(tag), name);
  if (m < 0) {
    cdb_user_errorf("`%s' is not a member of the %s", name, type == T_STRUCT ? "structure" : "union");
    return nullptr;
  }
  cdb_value sv{};
  cdb_symbol_value(&sv, m);
  cdb_node* member = cdb_leaf_node(sv.type);
  cdb_node* n = cdb_new_node();
  if (!member || !n) return nullptr;
  cdb_value* mv = member->value;
  // The member leaf carries the offset in words[0], where op_member looks for it. Its location
  // tells op_member whether the member is a bit field.
  mv->words[0] = sv.address;
  mv->location = uint32_t(cdb_symbol_class(m));
  mv->tag = sv.tag;
  if (cdb_is_ary(sv.type))
    memcpy(mv->dims, sv.dims, sizeof mv->dims);
  n->token = token;
  n->child[0] = s;
  n->child[2] = member;
  *n->value = *mv;
  bool field = mv->location == L_FIELD;
  n->value->location = field ? L_FIELD : L_EXT;
  // For a bit field the tag becomes the member's symbol index, from which field_of gets bit offset
  // and width. For other members it stays the member's own tag, so a nested structure can be
  // searched in turn.
  n->value->tag = field ? uint32_t(m) : mv->tag;
  n->value->lvalue = 1;
  return finish(n);
}

}  // namespace

cdb_node* cdb_member_access(cdb_node* s, const char* name) {
  if (!s) return nullptr;
  uint32_t t = T(s);
  if (t != T_STRUCT && t != T_UNION) {
    cdb_user_errorf("requesting member `%s' in item that is not structure or union", name);
    return nullptr;
  }
  // The structure's tag and type go along so that the lookup searches the right members and the
  // message names the right kind.
  return member_access(s, '.', name, t, V(s)->tag);
}

cdb_node* cdb_member_access_pointer(cdb_node* p, const char* name) {
  if (!p) return nullptr;
  uint32_t t = T(p);
  if (!cdb_is_ptr(t) || !cdb_is_aggregate(cdb_decref(t))) {
    cdb_user_error("attempting to use -> operator on item that is not pointer");
    return nullptr;
  }
  // The tag of a pointer is that of the structure it points to, so it serves the lookup directly.
  return member_access(p, TK_ARROW, name, cdb_decref(t), V(p)->tag);
}

// The copy's nodes come from cdb_new_node and belong to the pool, so a copy that fails halfway
// needs no cleanup here.
cdb_node* cdb_copy_tree(const cdb_node* node) {
  if (!node) return nullptr;
  cdb_node* n = cdb_new_node();
  if (!n) return nullptr;
  n->token = node->token;
  *n->value = *node->value;
  n->depth = node->depth;
  for (int k = 0; k < 3; k++) {
    if (!node->child[k]) continue;
    n->child[k] = cdb_copy_tree(node->child[k]);
    if (!n->child[k]) return nullptr;
  }
  // The tail pointer keeps the argument order. Building the list with cdb_arg_list_add on the
  // growing list would reverse it, as that adds at the front.
  cdb_arg** tail = &n->args;
  for (const cdb_arg* a = node->args; a; a = a->next) {
    cdb_node* e = cdb_copy_tree(a->expr);
    cdb_arg* cell = e ? cdb_arg_list_new(e) : nullptr;
    if (!cell) return nullptr;
    *tail = cell;
    tail = &cell->next;
  }
  return n;
}

}  // namespace DSP_NS
