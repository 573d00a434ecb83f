// Grammar of one assembly line and the instruction records its rules build.
// The parser is a recursive descent over the line's tokens; a rule that does
// not match frees what it built and restores the position, so a line that
// fails to parse leaves nothing behind.
#include "kiv/kiv.h"

namespace kiv {

namespace {

// Deepest nesting of parentheses in an expression; a deeper line fails like
// a syntax error instead of exhausting the stack.
constexpr int MAX_DEPTH = 1000;
// Most operators in one line: expression trees are printed, copied and
// freed recursively, so a line of endless sums is kept verbatim instead.
constexpr int MAX_OPERATORS = 2000;

struct parser {
  const std::vector<kiv_token>* toks;
  int pos;
  int depth;
  int operators;
  bool overflow;  // an operation ran out of operand slots
};

int tk(const parser& P, int ahead = 0) {
  size_t i = static_cast<size_t>(P.pos + ahead);
  if (i >= P.toks->size()) return T_END;
  return (*P.toks)[i].cls;
}
const kiv_token& tok(const parser& P, int ahead = 0) { return (*P.toks)[P.pos + ahead]; }
bool accept(parser& P, int cls) {
  if (tk(P) != cls) return false;
  ++P.pos;
  return true;
}
bool at_line_end(const parser& P) { return tk(P) == T_END || tk(P) == T_COMMENT; }

bool is_reg_tok(int c) {
  return c == T_ACC || c == T_XY_REG || c == T_ACC_PART || c == T_XY_PAIR || c == T_R_REG ||
         c == T_N_REG || c == T_M_REG || c == T_CTRL_REG;
}
bool is_data_reg_tok(int c) { return c == T_ACC || c == T_XY_REG; }

kiv_operand* reg_from_tok(const kiv_token& t) {
  if (t.cls == T_CTRL_REG) return kiv_ctrl_operand(t.regno);
  return kiv_reg_operand(t.regno, t.rcls);
}

// Takes a register token of one of the given classes.
kiv_operand* p_reg(parser& P, bool (*ok)(int)) {
  if (!ok(tk(P))) return nullptr;
  return reg_from_tok((*P.toks)[P.pos++]);
}
bool tok_acc(int c) { return c == T_ACC; }
bool tok_xy_reg(int c) { return c == T_XY_REG; }
bool tok_xy_pair(int c) { return c == T_XY_PAIR; }
bool tok_r_reg(int c) { return c == T_R_REG; }
bool tok_acc_or_xy(int c) { return c == T_ACC || c == T_XY_REG; }
bool tok_add_src(int c) { return c == T_ACC || c == T_XY_REG || c == T_XY_PAIR; }

// Overflow of the operand slots while address registers are added (no
// parser at hand there); checked by the line parser.
bool ea_overflow = false;

void add_in(parser* P, kiv_operation* op, kiv_operand* o) {
  if (op->n_in >= KIV_MAX_OPERANDS) {
    if (P) P->overflow = true;
    else ea_overflow = true;
    kiv_operand_free(o);
    return;
  }
  op->in[op->n_in++] = o;
}
void add_out(parser* P, kiv_operation* op, kiv_operand* o) {
  if (op->n_out >= KIV_MAX_OPERANDS) {
    if (P) P->overflow = true;
    else ea_overflow = true;
    kiv_operand_free(o);
    return;
  }
  op->out[op->n_out++] = o;
}

// ---------------------------------------------------------------- expressions

kiv_expr* p_bits(parser& P);

kiv_expr* wrap(int type, kiv_expr* a, kiv_expr* b = nullptr) {
  kiv_expr* e = kiv_expr_new(type);
  e->left = a;
  e->right = b;
  return e;
}

kiv_expr* p_expr(parser& P) {
  int save = P.pos;
  int type = 0;
  if (accept(P, '>')) {
    type = EX_PFX_GT;
  } else if (accept(P, '<')) {
    type = accept(P, '<') ? EX_PFX_LTLT : EX_PFX_LT;
  }
  kiv_expr* e = p_bits(P);
  if (!e) {
    P.pos = save;
    return nullptr;
  }
  return type ? wrap(type, e) : e;
}

kiv_expr* p_primary(parser& P) {
  int c = tk(P);
  if (c == T_IDENT) {
    kiv_expr* e = kiv_expr_new(EX_SYM);
    e->sym = tok(P).ident;
    ++P.pos;
    return e;
  }
  if (c == T_NUMBER) {
    kiv_expr* e = kiv_expr_new(EX_INT);
    e->value = tok(P).num;
    ++P.pos;
    return e;
  }
  if (c == '(') {
    if (P.depth >= MAX_DEPTH) return nullptr;
    int save = P.pos++;
    ++P.depth;
    kiv_expr* e = p_expr(P);
    --P.depth;
    if (e && accept(P, ')')) return e;
    kiv_expr_free(e);
    P.pos = save;
  }
  return nullptr;
}

kiv_expr* p_unary(parser& P) {
  int save = P.pos;
  int type = 0;
  switch (tk(P)) {
    case '+': type = -1; break;
    case '-': type = EX_NEG; break;
    case '~': type = EX_NOT; break;
    case '!': type = EX_LNOT; break;
  }
  if (type) ++P.pos;
  if (type > 0 && ++P.operators > MAX_OPERATORS) return nullptr;
  kiv_expr* e = p_primary(P);
  if (!e) {
    P.pos = save;
    return nullptr;
  }
  return type > 0 ? wrap(type, e) : e;
}

int binop_type(int c, int level) {
  switch (level) {
    case 0: return c == '&' ? EX_AND : c == '|' ? EX_OR : c == '^' ? EX_XOR : 0;
    case 1: return c == '<' ? EX_LT : c == '>' ? EX_GT : 0;
    case 2: return c == '+' ? EX_ADD : c == '-' ? EX_SUB : 0;
    default: return c == '*' ? EX_MUL : c == '/' ? EX_DIV : c == '%' ? EX_MOD : 0;
  }
}

// bits, rel, sum and product: left-associative binary levels.
kiv_expr* p_level(parser& P, int level) {
  int save = P.pos;
  kiv_expr* l = level == 3 ? p_unary(P) : p_level(P, level + 1);
  if (!l) return nullptr;
  for (;;) {
    int type = binop_type(tk(P), level);
    if (!type) return l;
    if (++P.operators > MAX_OPERATORS) {
      kiv_expr_free(l);
      P.pos = save;
      return nullptr;
    }
    ++P.pos;
    kiv_expr* r = level == 3 ? p_unary(P) : p_level(P, level + 1);
    if (!r) {
      kiv_expr_free(l);
      P.pos = save;
      return nullptr;
    }
    l = wrap(type, l, r);
  }
}

kiv_expr* p_bits(parser& P) { return p_level(P, 0); }

kiv_operand* expr_operand(kiv_expr* e) {
  kiv_operand* o = kiv_operand_alloc();
  o->kind = KIND_EXPR;
  o->cls = 1;
  o->expr = e;
  return o;
}

kiv_operand* p_expr_operand(parser& P) {
  kiv_expr* e = p_expr(P);
  return e ? expr_operand(e) : nullptr;
}

// ---------------------------------------------------------------- addresses

kiv_operand* ea_operand(int mode, kiv_operand* reg) {
  kiv_expr* e = kiv_expr_new(EX_REG);
  e->reg = reg;
  kiv_operand* o = kiv_operand_alloc();
  o->kind = KIND_EA;
  o->cls = mode;
  o->expr = e;
  return o;
}

// The offset register of modes 12-14 must be the n register of the address
// register's own index; anything else is not rewritten.
bool offset_matches(const kiv_token& rn, const kiv_token& nn) {
  return rn.cls == T_R_REG && nn.cls == T_N_REG && nn.regno == rn.regno + 1;
}

kiv_operand* p_ea(parser& P) {
  int save = P.pos;
  if (tk(P) == '(' && is_reg_tok(tk(P, 1))) {
    const kiv_token& rt = tok(P, 1);
    if (tk(P, 2) == ')') {
      P.pos += 3;
      int mode = AM_IND;
      if (tk(P) == '+' || tk(P) == '-') {
        bool plus = tk(P) == '+';
        if (tk(P, 1) == T_N_REG) {
          if (!offset_matches(rt, tok(P, 1))) {
            P.pos = save;
            return nullptr;
          }
          mode = plus ? AM_POSTINC_N : AM_POSTDEC_N;
          P.pos += 2;
        } else {
          mode = plus ? AM_POSTINC : AM_POSTDEC;
          P.pos += 1;
        }
      }
      return ea_operand(mode, reg_from_tok(rt));
    }
    if (tk(P, 2) == '+' && is_reg_tok(tk(P, 3)) && tk(P, 4) == ')') {
      if (!offset_matches(rt, tok(P, 3))) return nullptr;
      P.pos += 5;
      return ea_operand(AM_INDEX_N, reg_from_tok(rt));
    }
    return nullptr;
  }
  if (tk(P) == '-' && tk(P, 1) == '(' && is_reg_tok(tk(P, 2)) && tk(P, 3) == ')') {
    kiv_operand* r = reg_from_tok(tok(P, 2));
    P.pos += 4;
    return ea_operand(AM_PREDEC, r);
  }
  kiv_expr* e = p_expr(P);
  if (!e) {
    P.pos = save;
    return nullptr;
  }
  kiv_operand* o = expr_operand(e);
  o->kind = KIND_EA;
  o->cls = AM_ABS;
  return o;
}

// x:, y:, l: or p: followed by an address.
kiv_operand* p_mem(parser& P) {
  int kind = 0;
  switch (tk(P)) {
    case T_XMEM: kind = KIND_XMEM; break;
    case T_YMEM: kind = KIND_YMEM; break;
    case T_LMEM: kind = KIND_LMEM; break;
    case T_PMEM: kind = KIND_PMEM; break;
    default: return nullptr;
  }
  int save = P.pos++;
  kiv_operand* o = p_ea(P);
  if (!o) {
    P.pos = save;
    return nullptr;
  }
  o->kind = kind;
  return o;
}

// An operand of a move: a register, a memory operand or an expression; the
// form tag tells the rules apart.
enum { F_REG = 1, F_DREG = 2, F_X = 4, F_Y = 8, F_L = 16, F_P = 32, F_E = 64 };

kiv_operand* p_move_operand(parser& P, int* form) {
  int c = tk(P);
  if (is_reg_tok(c)) {
    *form = F_REG | (is_data_reg_tok(c) ? F_DREG : 0);
    return reg_from_tok((*P.toks)[P.pos++]);
  }
  if (c == T_XMEM || c == T_YMEM || c == T_LMEM || c == T_PMEM) {
    *form = c == T_XMEM ? F_X : c == T_YMEM ? F_Y : c == T_LMEM ? F_L : F_P;
    return p_mem(P);
  }
  *form = F_E;
  return p_expr_operand(P);
}

// x:, y: or a register (the operand of the bit and loop instructions).
kiv_operand* p_xy_or_reg(parser& P, bool allow_expr) {
  int c = tk(P);
  if (c == T_XMEM || c == T_YMEM) return p_mem(P);
  if (is_reg_tok(c)) return reg_from_tok((*P.toks)[P.pos++]);
  if (allow_expr) return p_expr_operand(P);
  return nullptr;
}

// ---------------------------------------------------------------- moves

bool form_is_x_move(int a, int b) {
  return ((a & F_REG) && b == F_X) || (a == F_X && (b & F_REG)) || (a == F_E && (b & F_REG));
}
bool form_is_y_move(int a, int b) { return ((a & F_REG) && b == F_Y) || (a == F_Y && (b & F_REG)); }
bool form_is_r_move(int a, int b) { return (a & F_REG) && (b & F_REG); }
bool form_is_single(int a, int b) {
  if (form_is_r_move(a, b) || form_is_x_move(a, b) || form_is_y_move(a, b)) return true;
  if (((a & F_REG) && (b == F_L || b == F_P)) || ((a == F_L || a == F_P) && (b & F_REG))) return true;
  bool xy_a = a == F_X || a == F_Y, xy_b = b == F_X || b == F_Y;
  if (xy_a && (xy_b || b == F_P)) return true;  // memory to memory
  if (a == F_P && xy_b) return true;
  if (a == F_E && xy_b) return true;  // immediate to memory
  return false;
}
bool form_is_r_move_data(int a, int b) { return (a & F_DREG) && (b & F_REG); }
bool form_is_y_move_data(int a, int b) { return ((a & F_DREG) && b == F_Y) || (a == F_Y && (b & F_DREG)); }
bool form_is_pair(int a1, int b1, int a2, int b2) {
  // An immediate move is written first (kiv_print_instruction), where only
  // a register move from a data register may follow it.
  bool x_after_r = form_is_x_move(a2, b2) && (a2 != F_E || form_is_r_move_data(a1, b1));
  if (form_is_r_move(a1, b1) && (x_after_r || form_is_y_move(a2, b2))) return true;
  if (form_is_x_move(a1, b1) && (form_is_r_move_data(a2, b2) || form_is_y_move_data(a2, b2))) return true;
  if (form_is_y_move(a1, b1) && form_is_r_move_data(a2, b2)) return true;
  return false;
}

kiv_operation* new_op(int opcode, int subop, uint32_t cls) {
  kiv_operation* op = kiv_operation_alloc();
  op->opcode = opcode;
  op->subop = subop;
  op->cls = cls;
  return op;
}

kiv_operation* p_move_pair(parser& P, int* fa, int* fb) {
  int save = P.pos;
  kiv_operand* a = p_move_operand(P, fa);
  // A source written without '#' is an address to the assembler, not an
  // immediate: kiv would print it as one.
  if (a && *fa == F_E && !(*P.toks)[save].hash) {
    kiv_operand_free(a);
    a = nullptr;
  }
  if (!a) {
    P.pos = save;
    return nullptr;
  }
  kiv_operand* b = nullptr;
  if (accept(P, ',')) b = p_move_operand(P, fb);
  if (!b || *fb == F_E) {
    kiv_operand_free(a);
    kiv_operand_free(b);
    P.pos = save;
    return nullptr;
  }
  kiv_operation* op = new_op(OP_MOVE, NO_SUB_OPR, CL_R);
  add_in(&P, op, a);
  add_out(&P, op, b);
  return op;
}

bool append_op(kiv_instruction* ins, kiv_operation* op) {
  if (ins->n_ops >= KIV_MAX_OPS) {
    kiv_operation_free(op);
    return false;
  }
  ins->ops[ins->n_ops++] = op;
  return true;
}

// An immediate beside a register move is a whole word of data; alone, or
// beside a data-ALU operation, the assembler takes a small immediate for a
// data register as the short form, whose 8 bits land at the top. Written
// with the long-form prefix, the immediate means the same in any word kiv
// puts it in.
void mark_long_immediate(kiv_operation* m, const kiv_operation* other) {
  if (!(other->cls & CL_R) || !(m->cls & (CL_X | CL_Y)) || m->in[0]->kind != KIND_EXPR) return;
  kiv_expr* e = m->in[0]->expr;
  if (e->type == EX_PFX_GT || e->type == EX_PFX_LT || e->type == EX_PFX_LTLT) return;
  kiv_expr* p = kiv_expr_new(EX_PFX_GT);
  p->left = e;
  m->in[0]->expr = p;
}

// moves: one or two moves, or an address update alone; appended to ins.
bool p_moves(parser& P, kiv_instruction* ins) {
  int save = P.pos;
  int fa1, fb1, fa2, fb2;
  if (kiv_operation* m1 = p_move_pair(P, &fa1, &fb1)) {
    if (at_line_end(P) && form_is_single(fa1, fb1)) {
      kiv_instruction tmp{};
      append_op(&tmp, m1);
      kiv_classify_moves(&tmp);
      return append_op(ins, m1);
    }
    if (kiv_operation* m2 = p_move_pair(P, &fa2, &fb2)) {
      if (at_line_end(P) && form_is_pair(fa1, fb1, fa2, fb2)) {
        kiv_instruction tmp{};
        append_op(&tmp, m1);
        append_op(&tmp, m2);
        kiv_classify_moves(&tmp);
        mark_long_immediate(m1, m2);
        mark_long_immediate(m2, m1);
        bool ok = append_op(ins, m1);
        return append_op(ins, m2) && ok;
      }
      kiv_operation_free(m2);
    }
    kiv_operation_free(m1);
    P.pos = save;
  }
  if (kiv_operand* ea = p_ea(P)) {
    // Only an address register's mode updates one: "move label" is no
    // instruction (and would print without the '#' it may have had).
    if (ea->cls != AM_ABS && at_line_end(P)) {
      kiv_operation* op = new_op(OP_UPDATE, NO_SUB_OPR, CL_UPDATE);
      add_in(&P, op, ea);
      kiv_add_ea_registers(op, true);
      return append_op(ins, op);
    }
    kiv_operand_free(ea);
  }
  P.pos = save;
  return false;
}

// ---------------------------------------------------------------- data-ALU operations

// Parses "first ',' second" with register tokens of the given kinds.
bool p_two_regs(parser& P, bool (*k1)(int), bool (*k2)(int), kiv_operand** a, kiv_operand** b) {
  if (!k1(tk(P)) || tk(P, 1) != ',' || !k2(tk(P, 2))) return false;
  *a = reg_from_tok(tok(P));
  *b = reg_from_tok(tok(P, 2));
  P.pos += 3;
  return true;
}

// The flags an operation reads beside its operands. Every data-ALU
// operation that sets flags computes E and U (and rounds) by the scaling
// mode in mr; one that leaves some condition bits as they were (the carry,
// or E and U) reads ccr, since what it leaves there is the old value.
// Only add, adc, sub, sbc, their shifted forms, cmp, cmpm, asl, asr, inc and
// dec set every bit.
void add_flag_inputs(parser* P, kiv_operation* op) {
  add_in(P, op, kiv_ctrl_operand(REG_MR));
  switch (op->opcode) {
    case OP_ABS: case OP_NEG: case OP_CLR: case OP_TST: case OP_RND: case OP_MPY: case OP_MPYR:
    case OP_MAC: case OP_MACR: case OP_AND: case OP_OR: case OP_EOR: case OP_NOT: case OP_LSL:
    case OP_LSR: case OP_DIV:
      add_in(P, op, &kiv_ccr_operand);
      break;
    default:
      break;
  }
}

kiv_operation* p_alu(parser& P) {
  const kiv_token& t = tok(P);
  int cls = t.cls, opc = t.opcode, sub = t.subop;
  int save = P.pos++;
  kiv_operand *s = nullptr, *d = nullptr;
  kiv_operation* op = nullptr;
  switch (cls) {
    case T_ADD_OP:
    case T_ADC_OP:
    case T_ADDL_OP: {  // build_binary
      bool (*src)(int) = cls == T_ADD_OP ? tok_add_src : cls == T_ADC_OP ? tok_xy_pair : tok_acc;
      if (!p_two_regs(P, src, tok_acc, &s, &d)) break;
      op = new_op(opc, sub, CL_ALU);
      add_in(&P, op, s);
      add_in(&P, op, d);
      if (sub == CC_AS_INPUT) add_in(&P, op, &kiv_ccr_operand);
      add_in(&P, op, kiv_ctrl_operand(REG_MR));
      add_out(&P, op, kiv_operand_copy(d));
      add_out(&P, op, &kiv_ccr_operand);
      break;
    }
    case T_UNARY_OP: {  // build_unary
      if (!(d = p_reg(P, tok_acc))) break;
      op = new_op(opc, sub, (opc == OP_INC || opc == OP_DEC) ? CL_WHOLE : CL_ALU);
      if (opc == OP_CLR) {
        add_out(&P, op, d);
      } else {
        if (sub == LOGIC_SHIFT || sub == ROTATE) {
          // Shifts and rotations work on the middle register only.
          d->regno += 1;
          d->cls = RC_SINGLE;
        }
        add_in(&P, op, d);
        if (sub == ROTATE) add_in(&P, op, &kiv_ccr_operand);
        add_out(&P, op, kiv_operand_copy(d));
      }
      add_flag_inputs(&P, op);
      add_out(&P, op, &kiv_ccr_operand);
      break;
    }
    case T_TST_OP:
      if (!(d = p_reg(P, tok_acc))) break;
      op = new_op(opc, sub, CL_ALU);
      add_in(&P, op, d);
      add_flag_inputs(&P, op);
      add_out(&P, op, &kiv_ccr_operand);
      break;
    case T_CMP_OP:
      if (!p_two_regs(P, tok_acc_or_xy, tok_acc, &s, &d)) break;
      op = new_op(opc, sub, CL_ALU);
      add_in(&P, op, s);
      add_in(&P, op, d);
      add_in(&P, op, kiv_ctrl_operand(REG_MR));
      add_out(&P, op, &kiv_ccr_operand);
      break;
    case T_DIV_OP:
      if (!p_two_regs(P, tok_xy_reg, tok_acc, &s, &d)) break;
      op = new_op(opc, sub, CL_WHOLE);
      add_in(&P, op, s);
      add_in(&P, op, d);
      // The quotient bit of the step before comes in through the carry.
      add_flag_inputs(&P, op);
      add_out(&P, op, kiv_operand_copy(d));
      add_out(&P, op, &kiv_ccr_operand);
      break;
    case T_NOT_OP:
      if (!(d = p_reg(P, tok_acc))) break;
      d->cls = RC_ACC;
      op = new_op(opc, sub, CL_ALU);
      add_in(&P, op, d);
      add_flag_inputs(&P, op);
      add_out(&P, op, kiv_operand_copy(d));
      add_out(&P, op, &kiv_ccr_operand);
      break;
    case T_LOGIC_OP:
      if (!p_two_regs(P, tok_xy_reg, tok_acc, &s, &d)) break;
      s->cls = RC_SINGLE;
      d->cls = RC_ACC;
      op = new_op(opc, sub, CL_ALU);
      add_in(&P, op, s);
      add_in(&P, op, d);
      add_flag_inputs(&P, op);
      add_out(&P, op, kiv_operand_copy(d));
      add_out(&P, op, &kiv_ccr_operand);
      break;
    case T_MULT_OP: {  // build_mult
      bool neg = false;
      if (accept(P, '-')) neg = true;
      else accept(P, '+');
      if (tk(P) != T_XY_REG || tk(P, 1) != ',') break;
      kiv_operand* s1 = reg_from_tok(tok(P));
      P.pos += 2;
      kiv_operand* s2 = nullptr;
      if (tk(P) == T_XY_REG) s2 = reg_from_tok((*P.toks)[P.pos++]);
      else s2 = p_expr_operand(P);
      if (!s2 || tk(P) != ',' || tk(P, 1) != T_ACC) {
        kiv_operand_free(s1);
        kiv_operand_free(s2);
        break;
      }
      d = reg_from_tok(tok(P, 1));
      P.pos += 2;
      op = new_op(opc, neg ? NEGATE_MULT : NO_SUB_OPR, s2->kind == KIND_REG ? CL_ALU : CL_WHOLE);
      add_in(&P, op, s1);
      add_in(&P, op, s2);
      bool acc_in = opc == OP_MAC || opc == OP_MACR;
      if (acc_in) {
        add_in(&P, op, d);
        add_out(&P, op, kiv_operand_copy(d));
      } else {
        add_out(&P, op, d);
      }
      add_flag_inputs(&P, op);
      add_out(&P, op, &kiv_ccr_operand);
      break;
    }
    case T_TFR_OP:
      if (!p_two_regs(P, tok_acc_or_xy, tok_acc, &s, &d)) break;
      op = new_op(opc, sub, CL_ALU);
      add_in(&P, op, s);
      add_out(&P, op, d);
      break;
  }
  // "ab" and "ba" name both accumulators: operands of moves only. As an
  // arithmetic operand the assembler refuses them, and the printer would
  // put "a" in their place.
  for (int i = save; op && i < P.pos; ++i) {
    const kiv_token& k = (*P.toks)[i];
    if (k.cls == T_ACC && k.rcls != RC_ACC) {
      kiv_operation_free(op);
      op = nullptr;
    }
  }
  if (!op) P.pos = save;
  return op;
}

bool is_alu_tok(int c) {
  return c == T_ADD_OP || c == T_ADC_OP || c == T_UNARY_OP || c == T_TST_OP || c == T_CMP_OP ||
         c == T_DIV_OP || c == T_NOT_OP || c == T_LOGIC_OP || c == T_MULT_OP || c == T_ADDL_OP ||
         c == T_TFR_OP;
}

// ---------------------------------------------------------------- control operations

// The sticky bits of ccr (scaling and limit) are set by every move that
// reads an accumulator, in any order: such moves only use the resource that
// stands for them, and an operation that reads those bits as they stand
// (or clears them) defines it, which keeps each setter on its side.
void add_sticky_reader(parser* P, kiv_operation* op) {
  add_in(P, op, &kiv_sticky_operand);
  add_out(P, op, &kiv_sticky_operand);
}

kiv_operation* p_control(parser& P) {
  const kiv_token& t = tok(P);
  int cls = t.cls, opc = t.opcode, sub = t.subop;
  int save = P.pos++;
  kiv_operation* op = nullptr;
  kiv_operand *a = nullptr, *b = nullptr, *c = nullptr;
  auto fail = [&]() {
    kiv_operand_free(a);
    kiv_operand_free(b);
    kiv_operand_free(c);
    P.pos = save;
    return nullptr;
  };
  switch (cls) {
    case T_BITJUMP_OP:
      if (!(a = p_expr_operand(P)) || !accept(P, ',') || !(b = p_xy_or_reg(P, false)) ||
          !accept(P, ',') || !(c = p_ea(P)))
        return fail();
      op = new_op(opc, sub, CL_BARRIER | CL_WHOLE);
      add_in(&P, op, a);
      add_in(&P, op, b);
      add_in(&P, op, c);
      break;
    case T_BTST_OP:
    case T_BITOP_OP:
      if (!(a = p_expr_operand(P)) || !accept(P, ',') || !(b = p_xy_or_reg(P, false))) return fail();
      op = new_op(opc, sub, CL_WHOLE);
      add_in(&P, op, a);
      add_in(&P, op, b);
      // Only the carry takes the bit: the other flags stay as they were.
      add_in(&P, op, &kiv_ccr_operand);
      if (cls == T_BITOP_OP) add_out(&P, op, kiv_operand_copy(b));
      add_out(&P, op, &kiv_ccr_operand);
      if (b->kind != KIND_REG) kiv_add_ea_registers(op, true);
      break;
    case T_DO_OP:
      if (!(a = p_xy_or_reg(P, true)) || !accept(P, ',') || !(b = p_ea(P))) return fail();
      op = new_op(opc, sub, CL_BARRIER | CL_WHOLE);
      add_in(&P, op, a);
      add_in(&P, op, b);
      break;
    case T_JUMP_OP:
      if (!(a = p_ea(P))) return fail();
      op = new_op(opc, sub, CL_BARRIER | CL_WHOLE);
      add_in(&P, op, a);
      add_in(&P, op, &kiv_ccr_operand);
      break;
    case T_LUA_OP:
      if (!(a = p_ea(P)) || !accept(P, ',') || !(b = p_reg(P, is_reg_tok))) return fail();
      op = new_op(opc, sub, CL_WHOLE);
      add_in(&P, op, a);
      add_out(&P, op, b);
      // No flag changes: listed as a write of ccr, lua would end a run of
      // flag writes and free the writes before it to trade places.
      kiv_add_ea_registers(op, false);
      break;
    case T_IMMLOGIC_OP:
      if (!(a = p_expr_operand(P)) || !accept(P, ',') || !(b = p_reg(P, is_reg_tok))) return fail();
      op = new_op(opc, sub, CL_WHOLE);
      add_in(&P, op, a);
      add_in(&P, op, b);
      add_out(&P, op, kiv_operand_copy(b));
      if (b->regno == REG_CCR) add_sticky_reader(&P, op);
      break;
    case T_NORM_OP:
      if (!p_two_regs(P, tok_r_reg, tok_acc, &a, &b)) return fail();
      op = new_op(opc, sub, CL_WHOLE);
      add_in(&P, op, a);
      add_in(&P, op, b);
      // The step it takes (shift and count, or none) is decided by the
      // flags the instruction before it left.
      add_in(&P, op, &kiv_ccr_operand);
      add_in(&P, op, kiv_ctrl_operand(REG_MR));  // E and U by the scaling mode
      add_out(&P, op, kiv_operand_copy(a));
      add_out(&P, op, kiv_operand_copy(b));
      add_out(&P, op, &kiv_ccr_operand);
      break;
    case T_REP_OP:
      if (!(a = p_xy_or_reg(P, true))) return fail();
      op = new_op(opc, sub, CL_BARRIER | CL_WHOLE);
      add_in(&P, op, a);
      break;
    case T_NOOPERAND_OP:
      op = new_op(opc, sub, CL_BARRIER | CL_WHOLE);
      add_in(&P, op, &kiv_ccr_operand);
      break;
    case T_TCC_OP: {
      if (!p_two_regs(P, tok_acc_or_xy, tok_acc, &a, &b)) return fail();
      kiv_operand *rs = nullptr, *rd = nullptr;
      if (tk(P) == T_R_REG) {
        if (!p_two_regs(P, tok_r_reg, tok_r_reg, &rs, &rd)) return fail();
      }
      op = new_op(opc, sub, CL_WHOLE);
      add_in(&P, op, a);
      if (rs) add_in(&P, op, rs);
      add_in(&P, op, &kiv_ccr_operand);
      // A transfer whose condition is false leaves its destinations as they
      // were: what it leaves there is read too.
      add_in(&P, op, kiv_operand_copy(b));
      if (rd) add_in(&P, op, kiv_operand_copy(rd));
      add_out(&P, op, b);
      if (rd) add_out(&P, op, rd);
      if (sub == CC_LC || sub == CC_LS) add_sticky_reader(&P, op);
      break;
    }
    default:
      P.pos = save;
      return nullptr;
  }
  return op;
}

// The printer puts each operation of a word into one of four slots; a word
// whose operations would share a slot could not be written back whole.
bool slots_distinct(const kiv_instruction* ins) {
  int used = 0;
  for (int k = 0; k < ins->n_ops; ++k) {
    const kiv_operation* op = ins->ops[k];
    int slot;
    bool move = op->opcode == OP_MOVE || op->opcode == OP_UPDATE;
    if (!move && (op->cls & (CL_WHOLE | CL_ALU))) slot = 0;
    else if (op->opcode == OP_MOVE && (op->cls & (CL_R | CL_WHOLE))) slot = 1;
    else if (op->cls & (CL_UPDATE | CL_X | CL_L)) slot = 2;
    else if (op->cls & CL_Y) slot = 3;
    else return false;
    if (used & (1 << slot)) return false;
    used |= 1 << slot;
  }
  return true;
}

// Two operations of one word that write one register, or a part of one:
// the assembler refuses the word, and what it would leave is not defined.
bool duplicate_destination(const kiv_instruction* ins) {
  uint64_t written = 0;
  for (int k = 0; k < ins->n_ops; ++k) {
    uint64_t mine = kiv_written_registers(ins->ops[k]);
    if (written & mine) return true;
    written |= mine;
  }
  return false;
}

kiv_instruction* p_instruction(parser& P) {
  int c = tk(P);
  kiv_instruction* ins = kiv_instruction_alloc();
  bool ok = false;
  if (c == T_MOVE) {
    ++P.pos;
    ok = p_moves(P, ins);
  } else if (is_alu_tok(c)) {
    if (kiv_operation* op = p_alu(P)) {
      append_op(ins, op);
      ok = at_line_end(P) || p_moves(P, ins);
    }
  } else if (kiv_operation* op = p_control(P)) {
    append_op(ins, op);
    ok = true;
  }
  if (!ok) {
    kiv_instruction_free(ins);
    return nullptr;
  }
  return ins;
}

}  // namespace

// ---------------------------------------------------------------- address registers

void kiv_add_ea_register(kiv_operation* op, kiv_operand* o, bool modifying) {
  if (!o || o->kind == KIND_REG || o->kind == KIND_EXPR) return;
  int mode = o->cls;
  if (mode < AM_IND || mode > AM_INDEX_N || !o->expr || o->expr->type != EX_REG) return;
  kiv_operand* rn = o->expr->reg;
  auto nn = [&]() { return kiv_reg_operand(rn->regno + 1, RC_SINGLE); };
  auto modified = [&]() {
    kiv_operand* c = kiv_operand_copy(rn);
    if (c != rn) c->flags |= OPF_MODIFIED;
    return c;
  };
  switch (mode) {
    case AM_IND:
      add_in(nullptr, op, kiv_operand_copy(rn));
      break;
    case AM_POSTINC:
    case AM_POSTDEC:
    case AM_PREDEC:
      add_in(nullptr, op, kiv_operand_copy(rn));
      if (modifying) add_out(nullptr, op, modified());
      break;
    case AM_POSTINC_N:
    case AM_POSTDEC_N:
      if (modifying) add_out(nullptr, op, modified());
      add_in(nullptr, op, kiv_operand_copy(rn));
      add_in(nullptr, op, nn());
      break;
    case AM_INDEX_N:
      add_in(nullptr, op, kiv_operand_copy(rn));
      add_in(nullptr, op, nn());
      break;
  }
}

void kiv_add_ea_registers(kiv_operation* op, bool modifying) {
  // Only the operands present before the call are visited; the registers
  // appended here carry no address of their own.
  int n_in = op->n_in, n_out = op->n_out;
  for (int i = 0; i < n_in; ++i) kiv_add_ea_register(op, op->in[i], modifying);
  for (int i = 0; i < n_out; ++i) kiv_add_ea_register(op, op->out[i], modifying);
}

void kiv_classify_moves(kiv_instruction* ins) {
  for (int k = 0; k < ins->n_ops; ++k) {
    kiv_operation* op = ins->ops[k];
    if (op->opcode != OP_MOVE || op->n_in < 1 || op->n_out < 1) continue;
    kiv_operand* s = op->in[0];
    kiv_operand* d = op->out[0];
    bool s_reg = s->kind == KIND_REG, d_reg = d->kind == KIND_REG;
    bool mem = (s->kind >= KIND_XMEM && s->kind <= KIND_PMEM) ||
               (d->kind >= KIND_XMEM && d->kind <= KIND_PMEM);
    if (d_reg && kiv_is_mreg(d->regno)) {
      // Loading a modifier register also changes how its r register
      // addresses. The r register keeps its value: it is read too, or an
      // earlier load of it could trade places with a later one.
      op->cls = CL_WHOLE;
      kiv_operand* r = kiv_operand_copy(d);
      if (r == d) r = kiv_reg_operand(d->regno, d->cls);
      r->regno = d->regno - 2;
      add_out(nullptr, op, r);
      add_in(nullptr, op, kiv_operand_copy(r));
    } else if ((s_reg && (kiv_is_ctrl(s->regno) || kiv_is_mreg(s->regno))) ||
               (d_reg && kiv_is_ctrl(d->regno))) {
      op->cls = CL_BARRIER | CL_WHOLE;
    } else if (s_reg && d_reg) {
      op->cls = CL_R;
    } else if (s_reg || d_reg) {
      int mk = s_reg ? d->kind : s->kind;
      op->cls = mk == KIND_XMEM ? CL_X : mk == KIND_YMEM ? CL_Y : mk == KIND_LMEM ? CL_L : CL_WHOLE;
      if (mk == KIND_EXPR) op->cls = CL_X;  // an immediate to a register
    } else {
      op->cls = CL_X;  // immediate to memory, memory to memory
    }
    // Every move that addresses memory reads (and may modify) its address
    // registers, whatever its class; without them listed it could be
    // scheduled across a write of its address register.
    if (mem) kiv_add_ea_registers(op, true);
    // An accumulator read onto the bus is scaled by the mode in mr, and may
    // set the sticky scaling and limit bits.
    if (s_reg && (s->regno == REG_A0 || s->regno == REG_B0) && s->cls != RC_SINGLE) {
      add_in(nullptr, op, kiv_ctrl_operand(REG_MR));
      add_in(nullptr, op, &kiv_sticky_operand);
    }
  }
}

void kiv_parse_line(const char* line, size_t len, kiv_line* out) {
  static std::vector<kiv_token> toks;
  int n = 0;
  out->ok = 1;
  out->kind = LINE_TEXT;
  out->text.clear();
  out->instr = nullptr;
  ea_overflow = false;
  if (!kiv_scan_line(line, len, toks, &n)) {
    out->ok = 0;
    return;
  }
  parser P{&toks, 0, 0, 0, false};
  while (tk(P) == T_EOL) ++P.pos;
  int c = tk(P);
  if (c == T_END) {
    out->text.assign(1, '\n');
    return;
  }
  if ((c == T_COMMENT || c == T_DIRECTIVE) && tk(P, 1) == T_END) {
    out->kind = c == T_COMMENT ? LINE_TEXT : LINE_DIRECTIVE;
    out->text = tok(P).text;
    return;
  }
  kiv_instruction* ins = p_instruction(P);
  if (ins && tk(P) == T_COMMENT) {
    out->text = tok(P).text;
    ++P.pos;
  }
  bool ok = ins && tk(P) == T_END && !P.overflow && !ea_overflow && slots_distinct(ins) &&
            !duplicate_destination(ins);
  for (int k = 0; ok && ins && k < ins->n_ops; ++k)
    if (ins->ops[k]->n_in > KIV_MAX_OPERANDS || ins->ops[k]->n_out > KIV_MAX_OPERANDS) ok = false;
  if (!ok) {
    kiv_instruction_free(ins);
    out->ok = 0;
    out->text.clear();
    return;
  }
  out->kind = LINE_INSTR;
  out->instr = ins;
}

}  // namespace kiv
