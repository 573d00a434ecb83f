// Block reader and printer. Every instruction goes through the printer, so
// the output always has the canonical spelling.
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "kiv/kiv.h"

namespace kiv {

// ---------------------------------------------------------------- reader

void kiv_reader_init(kiv_reader* r, FILE* in) {
  *r = kiv_reader{};
  r->in = in;
}

namespace {

// Reads one whole line of up to KIV_LINE_MAX characters. Returns false at
// the end of the input, or at a longer line (too_long). *had_nl tells
// whether the line ended in a newline; the CR of a CR LF end is removed
// from the text and reported in *had_cr.
bool read_line(kiv_reader* r, std::string& line, bool* had_nl, bool* had_cr) {
  line.clear();
  *had_nl = *had_cr = false;
  if (r->too_long) return false;
  int c;
  bool over = false;
  while ((c = getc(r->in)) != EOF) {
    if (c == '\n') {
      *had_nl = true;
      break;
    }
    // One more than the limit: the CR of a CR LF end.
    if (line.size() > KIV_LINE_MAX) {
      over = true;
      break;
    }
    line.push_back(static_cast<char>(c));
  }
  if (over || (line.size() > KIV_LINE_MAX && line.back() != '\r')) {
    r->too_long = true;
    ++r->line;
    return false;
  }
  if (c == EOF && ferror(r->in)) r->read_error = true;
  if (!*had_nl && line.empty()) return false;
  ++r->line;
  // A CR that ends the text ends its last line as a CR LF would: kept in
  // the line, it would become the CR of the line end kiv writes.
  if (!line.empty() && line.back() == '\r') {
    line.pop_back();
    *had_cr = true;
  }
  if ((*had_nl || *had_cr) && !r->crlf_known) {
    r->crlf_known = true;
    r->crlf = *had_cr;
  }
  return true;
}

}  // namespace

kiv_block* kiv_read_block(kiv_reader* r) {
  kiv_block* b = kiv_block_new();
  static std::string line;
  kiv_line parsed;
  bool had_nl, had_cr;
  while (read_line(r, line, &had_nl, &had_cr)) {
    kiv_parse_line(line.data(), line.size(), &parsed);
    if (!parsed.ok) {
      // Kept verbatim, with its own line end.
      b->has_stop = true;
      b->stop = line;
      if (had_cr) b->stop += "\r\n";
      else if (had_nl) b->stop += "\n";
      else b->stop += r->crlf ? "\r\n" : "\n";  // the last line had no line end
      b->flags_live = true;
      return b;
    }
    if (parsed.kind != LINE_INSTR) {
      b->text += parsed.text;
      // A long run of lines without an instruction (empty or comment lines)
      // goes out as it comes, as code does, instead of being held whole:
      // the block ends there (the text goes out before its instructions
      // either way).
      if (b->text.size() >= KIV_TEXT_HELD) {
        b->flags_live = true;
        return b;
      }
      continue;
    }
    kiv_instruction* ins = parsed.instr;
    b->loop = kiv_loop_flag;
    b->ins[b->count++] = ins;
    if (!parsed.text.empty()) b->text += parsed.text;
    const kiv_operation* first = ins->ops[0];
    bool after_rep = r->prev_rep;
    r->prev_rep = first->opcode == OP_REP;
    // The instruction a rep repeats stands alone.
    if (after_rep) {
      b->flags_live = true;
      return b;
    }
    if (b->count == KIV_MAX_WORDS) {
      b->flags_live = true;
      return b;
    }
    // Any barrier ends the block, not only a leading one: the scheduler
    // places a barrier after everything else, which is right only when it
    // is the block's last instruction.
    for (int k = 0; k < ins->n_ops; ++k) {
      const kiv_operation* op = ins->ops[k];
      if (!(op->cls & CL_BARRIER)) continue;
      // The flags stay live past a barrier that does not read them itself
      // (a bit jump, do, rep, a move to a control register): the code
      // after it may test them.
      b->flags_live = true;
      for (int i = 0; i < op->n_in; ++i)
        if (op->in[i]->kind == KIND_REG && op->in[i]->regno == REG_CCR) b->flags_live = false;
      return b;
    }
  }
  if (b->count || !b->text.empty()) {
    b->flags_live = true;
    return b;
  }
  kiv_block_free(b);
  return nullptr;
}

// ---------------------------------------------------------------- printer

namespace {

[[noreturn]] void bad_record(const char* what) { kiv_internal_error(what); }

const char* const ctrl_names[] = {"sr", "omr", "sp", "ssh", "ssl", "la", "lc", "ccr", "er", "ier", "mr"};
const char* const data_names[] = {"a0", "a1", "a2", "b0", "b1", "b2", "x0", "x1", "y0", "y1"};

void print_register(const kiv_operand* o, std::string& out) {
  int n = o->regno;
  if ((n == REG_X0 || n == REG_Y0) && o->cls == RC_PAIR) {
    out += n == REG_X0 ? "x" : "y";
  } else if (n >= REG_X0 && n <= REG_Y1) {
    out += data_names[n];
  } else if (kiv_is_areg(n)) {
    out += "rnm"[(n - 10) % 3];
    out += static_cast<char>('0' + (n - 10) / 3);
  } else if (kiv_is_ctrl(n)) {
    out += ctrl_names[n - REG_SR];
  } else if (n >= REG_A0 && n <= REG_B2) {
    switch (o->cls) {
      case RC_ACC: out += n == REG_A0 ? "a" : "b"; break;
      case RC_SINGLE: out += data_names[n]; break;
      case RC_PAIR: out += n == REG_A0 ? "a10" : "b10"; break;
      case RC_AB: out += "ab"; break;
      case RC_BA: out += "ba"; break;
      default: bad_record("register class");
    }
  } else {
    bad_record("register number");
  }
}

void print_expr(const kiv_expr* e, std::string& out) {
  if (!e) bad_record("expression");
  char buf[16];
  switch (e->type) {
    case EX_REG: print_register(e->reg, out); return;
    case EX_SYM: out += e->sym; return;
    case EX_INT:
      snprintf(buf, sizeof buf, "%" PRId32, e->value);
      out += buf;
      return;
    case EX_AND: case EX_OR: case EX_XOR: case EX_LT: case EX_GT: case EX_ADD: case EX_SUB:
    case EX_MUL: case EX_DIV: case EX_MOD: {
      static const char ops[] = {0, 0, 0, 0, 0, 0, 0, '&', '|', '^', 0, 0, '<', 0, '>', 0, 0, 0,
                                 '+', '-', '*', '/', '%'};
      out += '(';
      print_expr(e->left, out);
      out += ops[e->type];
      print_expr(e->right, out);
      out += ')';
      return;
    }
    case EX_NEG: case EX_NOT: case EX_LNOT:
      out += '(';
      out += e->type == EX_NEG ? '-' : e->type == EX_NOT ? '~' : '!';
      print_expr(e->left, out);
      out += ')';
      return;
    case EX_PFX_GT: case EX_PFX_LT: case EX_PFX_LTLT:
      out += e->type == EX_PFX_GT ? ">" : e->type == EX_PFX_LT ? "<" : "<<";
      print_expr(e->left, out);
      return;
  }
  bad_record("expression type");
}

void print_ea(const kiv_operand* o, std::string& out) {
  if (o->cls == AM_ABS) {
    print_expr(o->expr, out);
    return;
  }
  if (!o->expr || o->expr->type != EX_REG) bad_record("address");
  const kiv_operand* rn = o->expr->reg;
  std::string r;
  print_register(rn, r);
  char nn[4] = {'n', static_cast<char>('0' + (rn->regno - 10) / 3), 0, 0};
  switch (o->cls) {
    case AM_IND: out += "(" + r + ")"; break;
    case AM_POSTINC: out += "(" + r + ")+"; break;
    case AM_POSTDEC: out += "(" + r + ")-"; break;
    case AM_PREDEC: out += "-(" + r + ")"; break;
    case AM_POSTINC_N: out += "(" + r + ")+" + nn; break;
    case AM_POSTDEC_N: out += "(" + r + ")-" + nn; break;
    case AM_INDEX_N: out += "(" + r + "+" + nn + ")"; break;
    default: bad_record("addressing mode");
  }
}

char acc_letter(const kiv_operand* o) { return o->regno < 3 ? 'a' : 'b'; }

void need(const kiv_operation* op, int n_in, int n_out) {
  if (op->n_in < n_in || op->n_out < n_out) bad_record("operation operands");
}

void print_operation(const kiv_operation* op, std::string& out) {
  const char* name = kiv_opcode_names[op->opcode];
  const char* cond = kiv_is_condition(op->subop) ? kiv_sub_op_names[op->subop] : "";
  switch (op->opcode) {
    case OP_ABS: case OP_ASL: case OP_ASR: case OP_CLR: case OP_DEC: case OP_INC: case OP_LSL:
    case OP_LSR: case OP_NEG: case OP_RND: case OP_ROL: case OP_ROR: case OP_TST:
      if (op->opcode == OP_TST) need(op, 1, 0);
      else need(op, 0, 1);
      out += name;
      out += '\t';
      out += acc_letter(op->opcode == OP_TST ? op->in[0] : op->out[0]);
      return;
    case OP_ADC: case OP_ADD: case OP_ADDL: case OP_ADDR: case OP_CMP: case OP_CMPM: case OP_DIV:
    case OP_SBC: case OP_SUB: case OP_SUBL: case OP_SUBR: case OP_TFR:
      need(op, op->opcode == OP_TFR ? 1 : 2, op->opcode == OP_TFR ? 1 : 0);
      out += name;
      out += '\t';
      kiv_print_operand(op->in[0], out);
      out += ',';
      kiv_print_operand(op->opcode == OP_TFR ? op->out[0] : op->in[1], out);
      return;
    case OP_NOT:
      need(op, 1, 0);
      out += name;
      out += '\t';
      out += op->in[0]->regno == 0 ? 'a' : 'b';
      return;
    case OP_AND: case OP_EOR: case OP_OR:
      need(op, 2, 0);
      out += name;
      out += '\t';
      kiv_print_operand(op->in[0], out);
      out += ',';
      out += op->in[1]->regno == 0 ? 'a' : 'b';
      return;
    case OP_ANDI: case OP_ORI: case OP_NORM:
      need(op, 2, 0);
      out += name;
      out += '\t';
      kiv_print_operand(op->in[0], out);
      out += ',';
      kiv_print_operand(op->in[1], out);
      return;
    case OP_T:
      need(op, 2, 1);
      out += 't';
      out += cond;
      out += '\t';
      kiv_print_operand(op->in[0], out);
      out += ',';
      kiv_print_operand(op->out[0], out);
      out += '\t';
      if (op->n_out >= 2 && op->out[1]->kind == KIND_REG && kiv_is_rreg(op->out[1]->regno)) {
        need(op, 2, 2);
        kiv_print_operand(op->in[1], out);
        out += ',';
        kiv_print_operand(op->out[1], out);
      }
      return;
    case OP_MAC: case OP_MACR: case OP_MPY: case OP_MPYR: {
      need(op, 2, 1);
      auto dname = [&](const kiv_operand* o) -> const char* {
        if (o->kind != KIND_REG || o->regno < 0 || o->regno > REG_Y1) bad_record("multiplier source");
        return data_names[o->regno];
      };
      out += name;
      out += '\t';
      out += op->subop == NEGATE_MULT ? '-' : '+';
      out += dname(op->in[0]);
      out += ',';
      if (op->in[1]->kind == KIND_REG) out += dname(op->in[1]);
      else kiv_print_operand(op->in[1], out);
      out += ',';
      out += op->out[0]->regno == 0 ? 'a' : 'b';
      return;
    }
    case OP_DEBUG: case OP_ENDDO: case OP_ILLEGAL: case OP_NOP: case OP_RESET: case OP_RTI:
    case OP_RTS: case OP_STOP: case OP_SWI: case OP_WAIT:
      out += name;
      out += cond;
      return;
    case OP_DO: case OP_REP:
      need(op, op->opcode == OP_DO ? 2 : 1, 0);
      out += name;
      out += '\t';
      kiv_print_operand(op->in[0], out);
      if (op->opcode == OP_DO) {
        out += ',';
        print_ea(op->in[1], out);
      }
      return;
    case OP_J: case OP_JS: case OP_JMP: case OP_JSR: case OP_JCLR: case OP_JSCLR: case OP_JSET:
    case OP_JSSET:
      need(op, 1, 0);
      out += name;
      out += cond;
      out += '\t';
      if (op->opcode == OP_JCLR || op->opcode == OP_JSCLR || op->opcode == OP_JSET ||
          op->opcode == OP_JSSET) {
        need(op, 3, 0);
        kiv_print_operand(op->in[0], out);
        out += ',';
        kiv_print_operand(op->in[1], out);
        out += ',';
        print_ea(op->in[op->n_in - 1], out);
      } else {
        print_ea(op->in[0], out);
      }
      return;
    case OP_LUA:
      need(op, 1, 1);
      out += name;
      out += '\t';
      kiv_print_operand(op->in[0], out);
      out += ',';
      kiv_print_operand(op->out[0], out);
      return;
    case OP_MOVE:
      need(op, 1, 1);
      kiv_print_operand(op->in[0], out);
      out += ',';
      kiv_print_operand(op->out[0], out);
      return;
    case OP_BCHG: case OP_BCLR: case OP_BSET: case OP_BTST:
      need(op, 2, 0);
      out += name;
      out += '\t';
      kiv_print_operand(op->in[0], out);
      out += ',';
      kiv_print_operand(op->in[1], out);
      return;
    case OP_UPDATE:
      need(op, 1, 0);
      kiv_print_operand(op->in[0], out);
      return;
  }
  bad_record("opcode");
}

}  // namespace

void kiv_print_operand(const kiv_operand* o, std::string& out) {
  switch (o->kind) {
    case KIND_EXPR:
      out += '#';
      print_expr(o->expr, out);
      return;
    case KIND_EA: print_ea(o, out); return;
    case KIND_REG: print_register(o, out); return;
    case KIND_XMEM: case KIND_YMEM: case KIND_LMEM: case KIND_PMEM:
      out += "xylp"[o->kind - KIND_XMEM];
      out += ':';
      print_ea(o, out);
      return;
  }
  bad_record("operand kind");
}

void kiv_print_instruction(const kiv_instruction* ins, std::string& out) {
  const kiv_operation* slot[4] = {};
  for (int k = 0; k < ins->n_ops; ++k) {
    const kiv_operation* op = ins->ops[k];
    bool move = op->opcode == OP_MOVE || op->opcode == OP_UPDATE;
    int s;
    if (!move && (op->cls & (CL_WHOLE | CL_ALU))) s = 0;
    else if (op->opcode == OP_MOVE && (op->cls & (CL_R | CL_WHOLE))) s = 1;
    else if (op->cls & (CL_UPDATE | CL_X | CL_L)) s = 2;
    else if (op->cls & CL_Y) s = 3;
    else bad_record("operation class");
    if (slot[s]) bad_record("two operations in one slot");
    slot[s] = op;
  }
  // The assembler takes an immediate move only in the first move field;
  // memory moves it reads in either order.
  if (slot[1] && slot[2] && slot[2]->opcode == OP_MOVE && slot[2]->n_in > 0 &&
      slot[2]->in[0]->kind == KIND_EXPR)
    std::swap(slot[1], slot[2]);
  if (!slot[0]) out += "\tmove";
  for (const kiv_operation* op : slot) {
    if (!op) continue;
    out += '\t';
    print_operation(op, out);
  }
  out += '\n';
}

void kiv_format_block(const kiv_block* b, std::string& out, bool crlf) {
  size_t start = out.size();
  out += b->text;
  for (int k = 0; k < b->count; ++k) kiv_print_instruction(b->ins[k], out);
  if (crlf) {
    std::string conv;
    conv.reserve((out.size() - start) * 11 / 10);
    for (size_t i = start; i < out.size(); ++i) {
      if (out[i] == '\n') conv += '\r';
      conv += out[i];
    }
    out.resize(start);
    out += conv;
  }
  if (b->has_stop) out += b->stop;
}

}  // namespace kiv
