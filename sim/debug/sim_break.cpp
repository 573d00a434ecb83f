// The simulator's stop evaluation of every clock: the walk over the enabled
// breakpoints (memory accesses through the regions' access rings, register
// marks, comparisons, expressions, program addresses, C expressions), their
// actions, and the run request of the run commands turned into a stop. The
// break command that defines them is sim_break_cmd.cpp's.
#include "sim/debug/sim_break.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/alloc.h"
#include "base/fe.h"
#include "base/session.h"
#include "cdb/cdb.h"
#include "cmd/cmd.h"
#include "core/arith.h"
#include "core/expr.h"
#include "core/prof_hooks.h"
#include "core/run.h"
#include "core/step.h"
#include "model/access.h"
#include "model/device.h"
#include "model/regs.h"
#include "sim/core/core_regs.h"
#include "sim/core/memory.h"
#include "sim/debug/streams.h"

namespace DSP_NS {

namespace {

constexpr uint32_t ATTR_DMA = 0x80000;  // an access ring entry made by DMA

// ------------------------------------------------- parsed expression forms

// An expression of registers and numbers joined by + and -, comparisons,
// && and || (with parentheses) is kept as a little program, so that one
// evaluated in every clock reads its registers without the evaluator.
// Anything else goes through the evaluator from its text. Its values are
// what the evaluator makes of them: a register's word and a number of at
// most 32 bits are never negative, and sums of a few of them are exact.
enum op_code : uint8_t { OP_CONST, OP_REG, OP_CMP, OP_AND, OP_OR, OP_ADD, OP_SUB };
struct op {
  op_code code;
  uint8_t rel;    // OP_CMP: relation code
  uint16_t group;
  uint32_t value; // OP_CONST: the number; OP_REG: the row
};
constexpr int PROG_MAX = 24;
struct parsed_expr {
  uint64_t serial;     // the device definition it was made for
  int32_t radix;       // the default radix it read its numbers in
  int32_t symbols;     // symbols loaded then (a label may shadow a register)
  int32_t usable;      // 0: the text needs the evaluator
  int32_t count;
  op ops[PROG_MAX];
};

struct expr_parser {
  const char* p;
  sim_device* d;
  int32_t radix;
  parsed_expr* out;
  bool ok = true;

  void emit(op o) {
    if (out->count >= PROG_MAX) {
      ok = false;
      return;
    }
    out->ops[out->count++] = o;
  }
  void blanks() {
    while (*p == ' ' || *p == '\t') p++;
  }
  static int digit(char c, int base) {
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 99;
    return v < base ? v : -1;
  }
  bool number(int base) {
    uint64_t n = 0;
    const char* start = p;
    while (digit(*p, base) >= 0) {
      n = n * uint64_t(base) + uint64_t(digit(*p, base));
      if (n > 0xffffffffu) return false;
      p++;
    }
    if (p == start || isalnum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '.') return false;
    emit({OP_CONST, 0, 0, uint32_t(n)});
    return true;
  }
  bool operand() {
    blanks();
    if (*p == '(') {
      p++;
      if (!disjunction()) return false;
      blanks();
      if (*p != ')') return false;
      p++;
      return true;
    }
    if (*p == '$') return p++, number(16);
    if (*p == '`') return p++, number(10);
    if (*p == '%') return p++, number(2);
    int base = radix == 3 ? 16 : radix == 0 ? 2 : 10;
    if (isdigit(static_cast<unsigned char>(*p))) return number(base);
    if (!isalpha(static_cast<unsigned char>(*p)) && *p != '_') return false;
    const char* start = p;
    char name[32];
    int n = 0;
    bool all_digits = true;
    while (isalnum(static_cast<unsigned char>(*p)) || *p == '_') {
      if (n == int(sizeof name) - 1) return false;
      if (digit(*p, base) < 0) all_digits = false;
      name[n++] = *p++;
    }
    name[n] = 0;
    // (the evaluator's names go on over dots)
    if (*p == '.') return false;
    // As the evaluator reads a name: a register first, so that a1 is the
    // register in the hex radix too; else, with no symbols loaded, a number
    // of the radix where its letters are digits of it.
    int g, r;
    if (dev_reg_find(d->number, name, &g, &r)) {
      if (g >= d->group_count || (d->type->groups[g].desc->rows[r].format & VF_WORDS_MASK) != 1 ||
          expr_reg_reads_fraction(g, r))
        return false;
      emit({OP_REG, 0, uint16_t(g), uint32_t(r)});
      return true;
    }
    if (!all_digits) return false;
    p = start;
    return number(base);
  }
  bool sum() {
    if (!operand()) return false;
    for (;;) {
      blanks();
      if ((p[0] != '+' && p[0] != '-') || p[1] == p[0]) return true;
      op_code code = p[0] == '+' ? OP_ADD : OP_SUB;
      p++;
      if (!operand()) return false;
      emit({code, 0, 0, 0});
    }
  }
  bool comparison() {
    if (!sum()) return false;
    blanks();
    int code = -1, len = 0;
    if (p[0] == '!' && p[1] == '=') code = 0, len = 2;
    else if (p[0] == '<' && p[1] == '=') code = 1, len = 2;
    else if (p[0] == '<' && p[1] != '<') code = 2, len = 1;
    else if (p[0] == '>' && p[1] == '=') code = 3, len = 2;
    else if (p[0] == '>' && p[1] != '>') code = 4, len = 1;
    else if (p[0] == '=' && p[1] == '=') code = 5, len = 2;
    if (code < 0) return true;
    p += len;
    if (!sum()) return false;
    emit({OP_CMP, uint8_t(code), 0, 0});
    return true;
  }
  bool conjunction() {
    if (!comparison()) return false;
    for (;;) {
      blanks();
      if (p[0] != '&' || p[1] != '&') return true;
      p += 2;
      if (!comparison()) return false;
      emit({OP_AND, 0, 0, 0});
    }
  }
  bool disjunction() {
    if (!conjunction()) return false;
    for (;;) {
      blanks();
      if (p[0] != '|' || p[1] != '|') return true;
      p += 2;
      if (!conjunction()) return false;
      emit({OP_OR, 0, 0, 0});
    }
  }
};

// The device made current for a while: the evaluator reads its registers'
// flags from the current device, and a batch prepares every device's list.
struct current_for {
  device_inst* inst = cur_inst;
  const device_type* type = cur_type;
  const device_type_ext* ext = cur_ext;
  dbg_state* st = cur_state;
  explicit current_for(const sim_device& d) {
    cur_inst = d.inst;
    cur_type = d.type;
    cur_ext = d.ext;
    cur_state = d.st;
  }
  ~current_for() {
    cur_inst = inst;
    cur_type = type;
    cur_ext = ext;
    cur_state = st;
  }
  current_for(const current_for&) = delete;
  current_for& operator=(const current_for&) = delete;
};

parsed_expr* parse_expression(sim_device& d, break_rec* b) {
  auto* pe = static_cast<parsed_expr*>(b->parsed);
  int32_t symbols = expr_env->symbol_count();
  if (pe && pe->serial == d.serial && pe->radix == d.st->default_radix && pe->symbols == symbols)
    return pe;
  if (!pe) {
    pe = static_cast<parsed_expr*>(calloc(1, sizeof(parsed_expr)));
    if (!pe) return nullptr;
    b->parsed = pe;
  }
  pe->serial = d.serial;
  pe->radix = d.st->default_radix;
  pe->symbols = symbols;
  pe->count = 0;
  char low[sizeof b->condition];
  size_t n = 0;
  for (; b->condition[n] && n + 1 < sizeof low; n++)
    low[n] = char(tolower(static_cast<unsigned char>(b->condition[n])));
  low[n] = 0;
  current_for current(d);
  expr_parser ps{low, &d, pe->radix, pe};
  bool ok = symbols == 0 && !(d.core_flags & (MODE_FLOAT_CORE | MODE_NO_REGS)) && ps.disjunction();
  ps.blanks();
  pe->usable = ok && ps.ok && *ps.p == 0;
  return pe;
}

bool read_reg(sim_device& d, int g, int r, uint32_t* out) {
  if (g >= d.group_count) return false;
  sim_group& grp = d.groups[g];
  if (!grp.ops->get_reg) return false;
  uint32_t v[4] = {0, 0, 0, 0};
  if (!grp.ops->get_reg(d, grp, r, v)) return false;
  *out = v[0];
  return true;
}

inline bool relation(int code, int64_t a, int64_t b) { return sim_break_relation(code, a, b); }

// 1 hit, 0 none, -1 the program cannot run (a register read failed).
// (the walk runs with d current: its flags are the evaluator's)
int run_parsed(sim_device& d, const parsed_expr& pe) {
  int64_t stack[PROG_MAX];
  int sp = 0;
  for (int i = 0; i < pe.count; i++) {
    const op& o = pe.ops[i];
    switch (o.code) {
      case OP_CONST: stack[sp++] = o.value; break;
      case OP_REG: {
        uint32_t v;
        if (!read_reg(d, o.group, int(o.value), &v) || expr_reg_reads_fraction(o.group, int(o.value))) return -1;
        stack[sp++] = v;
        break;
      }
      case OP_CMP: sp--; stack[sp - 1] = relation(o.rel, stack[sp - 1], stack[sp]); break;
      case OP_AND: sp--; stack[sp - 1] = stack[sp - 1] && stack[sp]; break;
      case OP_OR: sp--; stack[sp - 1] = stack[sp - 1] || stack[sp]; break;
      case OP_ADD: sp--; stack[sp - 1] += stack[sp]; break;
      case OP_SUB: sp--; stack[sp - 1] -= stack[sp]; break;
    }
  }
  return sp == 1 && stack[0] != 0;
}

bool expression_hit(sim_device& d, break_rec* b) {
  parsed_expr* pe = parse_expression(d, b);
  if (pe && pe->usable) {
    int r = run_parsed(d, *pe);
    if (r >= 0) return r == 1;
  }
  expr_cursor = b->condition;
  dsp_value* v = expr_parse(d.core_flags);
  if (!v) return false;
  if (v->flags & DV_FLOAT) expr_to_word(d.core_flags, v);
  bool hit = (v->flags & DV_INT) || !(v->flags & DV_FLOAT) ? v->lo != 0 : (v->lo | v->mid) != 0;
  expr_free(v);
  return hit;
}

bool c_expression_hit(sim_device& d, break_rec* b) {
  if (!b->c_condition) return false;
  uint32_t pc = d.core[CS_PC];
  if (!cdb_is_line_start(pc) || !cdb_pc_in_scope(b->scope_function, b->scope_block)) return false;
  cdb_set_quiet(1);
  int r = cdb_eval(b->c_condition);
  cdb_set_quiet(0);
  if (r != 1) return false;
  cdb_node* v = cdb_stack_pop();
  return v && !cdb_value_is_zero(v);
}

// ---------------------------------------------------------------- the check

// The device is still the one that was clocked (an x command may have
// freed or redefined it).
bool still_there(int n, uint64_t serial) {
  sim_device* now = sim_dev(n);
  return now && now->serial == serial;
}

// Hits of a memory kind in one ring: every entry since the last boundary,
// newest first, at most the ring's entries. false when the device is gone.
bool ring_hits(sim_device& d, break_rec* b, const access_ring& ring, bool dma, int* stop,
               int* show) {
  const dsp_value& o = b->condition_token;
  const uint32_t recent = access_ring_recent(ring);
  uint32_t n = recent < uint32_t(ACCESS_RING) ? recent : uint32_t(ACCESS_RING);
  uint32_t pos = access_ring_pos(ring);
  for (uint32_t i = 0; i < n; i++) {
    uint32_t a = ring.entry[(pos + ACCESS_RING - i) % ACCESS_RING].address;
    // Every built-in model records its accesses with attribute 0.
    uint32_t attr = 0;
    if (a < o.lo || a > o.mid || (dma && attr != ATTR_DMA)) continue;
    bool x = b->action == BRK_ACT_X;
    sim_break_hit(d, b, stop, show);
    if (x) return false;  // its command may have changed anything: on with the next breakpoint
  }
  return true;
}

// Out of the clock's line: the summary spares most clocks the walk.
__attribute__((noinline)) void walk(sim_device& d, bool boundary, int* stop, int* show) {
  dbg_state* st = d.st;
  int n = d.number;
  uint64_t serial = d.serial;
  bool pc_written = (d.inst->flags & SIM_ST_PC) != 0;
  brk_walk_begin();
  break_rec* b = st->break_head;
  while (b) {
    int32_t number = b->number;
    if (b->enabled && (boundary || (b->flags & SBK_EVERY_CLOCK) ||
                       ((b->flags & SBK_ON_PC_WRITE) && pc_written))) {
      uint32_t k = b->type;
      bool hit = false;
      bool rings = false;
      switch (k) {
        case SBK_MEM_R: case SBK_MEM_RW: case SBK_MEM_W:
        case SBK_DMA_R: case SBK_DMA_RW: case SBK_DMA_W: {
          int blk = b->condition_token.blk;
          if (!st->block_marks || blk >= d.type->block_count) break;
          rings = true;
          bool dma = k >= SBK_DMA_R;
          const block_display& bd = st->block_marks[blk];
          bool reads = k == SBK_MEM_R || k == SBK_MEM_RW || k == SBK_DMA_R || k == SBK_DMA_RW;
          bool writes = k != SBK_MEM_R && k != SBK_DMA_R;
          if (reads && !ring_hits(d, b, bd.reads, dma, stop, show)) writes = false;
          if (writes && still_there(n, serial)) ring_hits(d, b, bd.writes, dma, stop, show);
          break;
        }
        case SBK_REG_R: case SBK_REG_RW: case SBK_REG_W: {
          int g = b->condition_token.blk, r = b->condition_token.row;
          if (g >= d.group_count || r >= sim_rows(d.groups[g])) break;
          uint32_t a = d.groups[g].attr[r];
          uint32_t want = k == SBK_REG_R ? ATTR_READ : k == SBK_REG_W ? ATTR_WRITTEN : ATTR_READ | ATTR_WRITTEN;
          hit = (a & want) != 0;
          break;
        }
        case SBK_EXPR: hit = expression_hit(d, b); break;
        case SBK_REG_CMP: {
          uint32_t v;
          const dsp_value& o = b->condition_token;
          hit = read_reg(d, o.blk, o.row, &v) && relation(o.op, int64_t(v), int64_t(o.lo));
          break;
        }
        case SBK_PC: hit = d.core[CS_PC] == b->condition_token.lo; break;
        case SBK_C: hit = c_expression_hit(d, b); break;
        default: break;
      }
      bool command = (hit || rings) && b->action == BRK_ACT_X;
      if (hit && !rings) sim_break_hit(d, b, stop, show);
      if ((hit || (rings && command)) && !still_there(n, serial)) break;
      if (command) {
        // The successor by number: the command may have changed the list.
        break_rec* next = st->break_head;
        while (next && next->number <= number) next = next->next;
        b = next;
        continue;
      }
    }
    b = b->next;
  }
  brk_walk_end();
}

// At a boundary: the marks and rings that the breakpoints read start anew.
// Only the rings that memory breakpoints read matter: the others start anew
// when a breakpoint comes to read them (set, modify, enable).
void boundary_reset(sim_device& d) {
  dbg_state* st = d.st;
  for (const break_rec* b = st->break_head; b; b = b->next) {
    int g = b->condition_token.blk, r = b->condition_token.row;
    if (b->type >= SBK_REG_R && b->type <= SBK_REG_W) {
      if (g < d.group_count && r < sim_rows(d.groups[g])) d.groups[g].attr[r] &= ~(ATTR_READ | ATTR_WRITTEN);
    } else if ((b->type <= SBK_MEM_W || (b->type >= SBK_DMA_R && b->type <= SBK_DMA_W)) &&
               st->block_marks && g < d.type->block_count) {
      access_ring_restart(st->block_marks[g].reads);
      access_ring_restart(st->block_marks[g].writes);
    }
  }
}

// ------------------------------------------------------- the summary

// What the check of a clock needs of a device's list, worked out once per
// change of the list: whether a clock off the boundary evaluates anything,
// whether a boundary needs the whole walk anyway (expressions, comparisons,
// program addresses), and else what the memory and register kinds watch,
// so that a boundary at which none of them can hit costs a few tests.
// Skipping the walk then changes nothing: a walk without hits has no effect.
constexpr int PLAN_BLOCKS = 16, PLAN_REGS = 32, PLAN_TESTS = 8;
// A breakpoint that every boundary evaluates (an expression of registers
// and numbers, a register comparison, a program address) as a quiet batch
// tests it: a little program whose core registers are resolved to their
// words. Operands are the words as they are (sign false), as the
// evaluator reads them.
// A comparison of two sums of words and numbers (its operands and the
// relation in one op, T_WORDS: the words of both sides, at most two, each
// added or subtracted, and the numbers in one) is the usual form; a
// disjunction of conjunctions of them only (terms) is tested term by term,
// each ending at the first comparison that fails. The device's marks test
// such terms in the wide form of a boundary's (sim_break_cmp), made from
// these when a batch prepares them: a plan keeps the compact one.
enum test_code : uint8_t { T_CONST, T_WORD, T_STACK, T_REG, T_CMP, T_AND, T_OR, T_WORDS, T_ADD, T_SUB };
struct test_op {
  test_code code;
  uint8_t rel;      // T_CMP, T_WORDS: relation code
  bool sign;
  bool soft;        // T_REG: a failed read makes the test false (else the walk decides)
  uint8_t minus;    // T_WORDS: bit k, word k is subtracted
  uint16_t group;
  union {
    uint32_t value;   // T_CONST: the number; T_REG: the row; T_STACK: CS_SSH or CS_SSL
    int64_t number;   // T_WORDS: the numbers of both sides, the right one's taken from the left's
  };
  const uint32_t* word;   // T_WORD; T_WORDS: the first word
  const uint32_t* right = nullptr;  // T_WORDS: the second word
};
static_assert(sizeof(test_op) == 32);
struct plan_test {
  int count;
  // A disjunction of conjunctions of T_WORDS (0: not such a program):
  // term k holds ops [k ? term_end[k - 1] : 0, term_end[k]), its
  // comparisons at the first op and then every other one (each further
  // followed by its &&, each term after the first by its ||).
  int terms;
  uint8_t term_end[PROG_MAX];
  test_op ops[PROG_MAX];
};
struct plan_block {
  int32_t blk;
  uint32_t read_lo, read_hi;    // union of the enabled read-watching ranges (lo > hi: none)
  uint32_t write_lo, write_hi;
};
struct break_plan {
  uint64_t serial;              // the device, list and edit the plan was made for
  const break_rec* head;
  block_display* marks;
  uint64_t epoch;
  bool exact;                   // false: too much to summarise, every clock walks
  bool marked;                  // the device's marks hold the list (sim_break_marks)
  bool walk_at_boundary;        // an enabled kind that every boundary evaluates
  bool every_clock;             // an enabled breakpoint over cyc
  bool on_pc_write;             // an enabled breakpoint over pc
  int blocks;                   // blocks of every memory kind, enabled or not
  plan_block block[PLAN_BLOCKS];
  int regs;                     // registers of every register kind
  bool regs_marked;             // every one an enabled core row the marks test
  uint32_t* reg_attr[PLAN_REGS];
  uint32_t reg_want[PLAN_REGS]; // marks that are a hit (0: only cleared)
  // The tests of a quiet batch (sim_break_prepare): made for its radix and
  // symbols, which only a command changes, and with it the batch.
  bool prepared;
  // What the tests were made with beyond the list, kept while they stand
  // (prepared_stands): the next batch takes them as they are. The C
  // conditions are evaluated where each batch begins, as the memory they
  // read may have changed in between.
  int32_t radix;
  int32_t symbols;
  uint32_t core_flags;
  const expr_env_ops* env;
  bool room_short;              // the marks found no room for their tests
  int fraction_regs;            // the registers the expressions read
  uint16_t fraction_group[PLAN_TESTS * PROG_MAX];
  uint16_t fraction_row[PLAN_TESTS * PROG_MAX];
  int tests;
  plan_test test[PLAN_TESTS];
  bool inline_test[PLAN_TESTS];  // tested from the device's marks, not here
  // The C conditions of a quiet batch that read only memory words, each
  // false where the batch began: the words it read (the device's marks
  // watch them), whose value stands while no store reaches them and the
  // map stands (omr: a test of the batch's).
  int c_tests;
  struct memory_test {
    break_rec* rec;
    int words;
    const uint32_t* cell[tgt_access_log::WORDS];
    const void* image[tgt_access_log::WORDS];
    uint32_t address[tgt_access_log::WORDS];
  } c_test[PLAN_TESTS];
};
break_plan plans[DEV_LIMIT];
uint64_t list_epoch = 1;

bool is_memory_kind(uint32_t k) { return k <= SBK_MEM_W || (k >= SBK_DMA_R && k <= SBK_DMA_W); }
bool is_register_kind(uint32_t k) { return k >= SBK_REG_R && k <= SBK_REG_W; }

plan_block* plan_block_of(break_plan& p, int32_t blk) {
  for (int i = 0; i < p.blocks; i++)
    if (p.block[i].blk == blk) return &p.block[i];
  if (p.blocks == PLAN_BLOCKS) return nullptr;
  plan_block& b = p.block[p.blocks++];
  b = {blk, 1, 0, 1, 0};
  return &b;
}

void widen(uint32_t* lo, uint32_t* hi, uint32_t from, uint32_t to) {
  if (*lo > *hi) {
    *lo = from;
    *hi = to;
    return;
  }
  if (from < *lo) *lo = from;
  if (to > *hi) *hi = to;
}

// The device's marks become m; where what they watch of memory changed, the
// map's pages are made again with it (SIM_PAGE_WATCH). A watched access
// since the boundary still asks for the full evaluation there: a
// breakpoint that stays may hit by it (one set since took the rings'
// accesses till then out of its sight).
void marks_set(sim_device& d, const sim_break_marks& m) {
  sim_break_marks& now = d.brk;
  const bool watch_same = now.watches == m.watches &&
                          memcmp(now.watch, m.watch, sizeof(sim_break_watch) * size_t(m.watches)) == 0;
  const bool hit = now.hit;
  now = m;
  now.hit = hit;
  if (!watch_same) d.map_omr = ~0u;
}

// What a boundary's test of m leaves to sim_break_passes_more.
void marks_more(sim_break_marks& m) {
  uint8_t more = (m.pc_count > 1 ? SIM_BREAK_MORE_PCS : 0) | (m.regs ? SIM_BREAK_MORE_REGS : 0) |
                 (m.tests ? SIM_BREAK_MORE_TESTS : 0) | (m.ask ? SIM_BREAK_MORE_ASK : 0);
  if (m.rings > 1 || (m.rings && more)) more |= SIM_BREAK_MORE_RINGS;
  m.more = more;
  m.ring0 = m.rings == 1 && !more ? m.ring[0] : nullptr;
}

// A range of block k in a direction that m watches; where the marks hold
// no more, the union with one of the same block and direction (which may
// ask for a full evaluation in vain, never miss one). False when there is
// none.
bool watch_add(sim_break_marks& m, int k, int write, uint32_t lo, uint32_t hi) {
  if (k < 0 || k >= 64) return false;
  m.watched |= uint64_t(1) << k;
  if (m.watches < SIM_BREAK_WATCHES) {
    m.watch[m.watches++] = {lo, hi, uint8_t(k), uint8_t(write)};
    return true;
  }
  for (int i = 0; i < m.watches; i++) {
    sim_break_watch& w = m.watch[i];
    if (w.blk != k || w.write != write) continue;
    if (lo < w.lo) w.lo = lo;
    if (hi > w.hi) w.hi = hi;
    return true;
  }
  return false;
}

// What a quiet boundary tests of the plan by itself: its program addresses,
// the ranges its memory kinds watch, the rings whose counts start anew.
// False where they cannot hold it (a watched block beyond the mask).
bool marks_of(const break_plan& p, const sim_device& d, sim_break_marks& m) {
  m = sim_break_marks{};
  const dbg_state* st = d.st;
  for (const break_rec* b = st->break_head; b; b = b->next) {
    if (!b->enabled) continue;
    const uint32_t k = b->type;
    const dsp_value& o = b->condition_token;
    if (k == SBK_PC) {
      const uint32_t pc = o.lo;
      m.pc_pages[(pc >> 14) & 3] |= uint64_t(1) << ((pc >> 8) & 63);
      if (m.pc_count < SIM_BREAK_PCS) m.pc[m.pc_count] = pc;
      m.pc_count++;
    } else if (is_register_kind(k) && p.regs_marked) {
      const uint64_t bit = uint64_t(1) << o.row;
      if (k != SBK_REG_W) m.reg_reads |= bit;
      if (k != SBK_REG_R) m.reg_writes |= bit;
    } else if (!is_memory_kind(k)) {
      m.ask = true;
    } else if (k < SBK_DMA_R && st->block_marks && o.blk < d.type->block_count && o.lo <= o.mid) {
      // (the DMA kinds never match an access: every model notes attribute 0)
      if ((k != SBK_MEM_W && !watch_add(m, o.blk, 0, o.lo, o.mid)) ||
          (k != SBK_MEM_R && !watch_add(m, o.blk, 1, o.lo, o.mid)))
        return false;
    }
  }
  if (p.regs_marked) {
    m.regs = p.regs;
    for (int i = 0; i < p.regs; i++) {
      m.reg_attr[i] = p.reg_attr[i];
      m.reg_want[i] = p.reg_want[i];
    }
  } else if (p.regs) {
    m.ask = true;
  }
  for (int i = 0; i < p.blocks; i++) m.ring[m.rings++] = &p.marks[p.block[i].blk];
  marks_more(m);
  return true;
}

// Made again only when the list may have changed.
__attribute__((noinline)) void plan_build(break_plan& p, sim_device& d) {
  dbg_state* st = d.st;
  p = break_plan{};
  p.serial = d.serial;
  p.head = st->break_head;
  p.marks = st->block_marks;
  p.epoch = list_epoch;
  p.exact = true;
  p.regs_marked = true;
  for (const break_rec* b = st->break_head; b; b = b->next) {
    uint32_t k = b->type;
    if (b->enabled) {
      if (b->flags & SBK_EVERY_CLOCK) p.every_clock = true;
      if (b->flags & SBK_ON_PC_WRITE) p.on_pc_write = true;
    }
    int g = b->condition_token.blk, r = b->condition_token.row;
    if (is_memory_kind(k)) {
      if (!st->block_marks || g >= d.type->block_count) continue;
      plan_block* pb = plan_block_of(p, g);
      if (!pb) {
        p.exact = false;
        break;
      }
      // DMA kinds never match a ring entry: every model records attribute 0.
      if (!b->enabled || k >= SBK_DMA_R) continue;
      const dsp_value& o = b->condition_token;
      if (o.lo > o.mid) continue;
      if (k != SBK_MEM_W) widen(&pb->read_lo, &pb->read_hi, o.lo, o.mid);
      if (k != SBK_MEM_R) widen(&pb->write_lo, &pb->write_hi, o.lo, o.mid);
    } else if (is_register_kind(k)) {
      if (g >= d.group_count || r >= sim_rows(d.groups[g])) {
        p.regs_marked = false;
        continue;
      }
      if (p.regs == PLAN_REGS) {
        p.exact = false;
        break;
      }
      // The marks test an enabled row of the core that the batch's gathered
      // marks hold (a disabled one's marks are cleared at every boundary).
      if (!b->enabled || &d.groups[g] != d.core_group || r >= 64 || p.regs == SIM_BREAK_REGS)
        p.regs_marked = false;
      p.reg_attr[p.regs] = &d.groups[g].attr[r];
      p.reg_want[p.regs++] = !b->enabled ? 0
                             : k == SBK_REG_R ? ATTR_READ
                             : k == SBK_REG_W ? ATTR_WRITTEN
                                              : ATTR_READ | ATTR_WRITTEN;
    } else if (b->enabled) {
      p.walk_at_boundary = true;
    }
  }
  sim_break_marks m;
  p.marked = p.exact && marks_of(p, d, m);
  if (!p.marked) m = sim_break_marks{};
  marks_set(d, m);
}

// An entry of the ring since the boundary within lo..hi.
bool ring_touches(const access_ring& ring, uint32_t lo, uint32_t hi) {
  if (lo > hi) return false;
  const uint32_t recent = access_ring_recent(ring);
  uint32_t n = recent < uint32_t(ACCESS_RING) ? recent : uint32_t(ACCESS_RING);
  for (uint32_t i = 0; i < n; i++) {
    uint32_t a = ring.entry[(access_ring_pos(ring) + ACCESS_RING - i) % ACCESS_RING].address;
    if (a >= lo && a <= hi) return true;
  }
  return false;
}

// An access since the boundary within what the memory kinds watch.
bool plan_rings_touched(const break_plan& p) {
  for (int i = 0; i < p.blocks; i++) {
    const plan_block& b = p.block[i];
    const block_display& bd = p.marks[b.blk];
    if (ring_touches(bd.reads, b.read_lo, b.read_hi) || ring_touches(bd.writes, b.write_lo, b.write_hi))
      return true;
  }
  return false;
}

// false when no breakpoint can hit in this clock (the plan is exact).
bool plan_needs_walk(const break_plan& p, const sim_device& d, bool boundary) {
  if (p.every_clock) return true;
  if (!boundary) return p.on_pc_write && (d.inst->flags & SIM_ST_PC);
  if (p.walk_at_boundary) return true;
  for (int i = 0; i < p.regs; i++)
    if (*p.reg_attr[i] & p.reg_want[i]) return true;
  return plan_rings_touched(p);
}

// boundary_reset by the plan: the register marks, then the rings.
void plan_registers_reset(const break_plan& p) {
  for (int i = 0; i < p.regs; i++)
    if (*p.reg_attr[i] & (ATTR_READ | ATTR_WRITTEN)) *p.reg_attr[i] &= ~(ATTR_READ | ATTR_WRITTEN);
}
void plan_boundary_reset(const break_plan& p) {
  plan_registers_reset(p);
  for (int i = 0; i < p.blocks; i++) {
    block_display& bd = p.marks[p.block[i].blk];
    access_ring_restart(bd.reads);
    access_ring_restart(bd.writes);
  }
}

// The device's plan, made anew when its list may have changed; null when
// the walk is to run as it is (no plan, or the plan could not summarise).
const break_plan* plan_of(sim_device& d) {
  if (!sim_break_fast || d.number < 0 || d.number >= DEV_LIMIT) return nullptr;
  break_plan& p = plans[d.number];
  if (p.serial != d.serial || p.head != d.st->break_head || p.epoch != list_epoch ||
      p.marks != d.st->block_marks)
    plan_build(p, d);
  return p.exact ? &p : nullptr;
}

// A register operand (x.group, x.value) of a test: the core's get reads a
// one-word row as its word, the system stack's by the stack pointer; any
// other goes through its group's get.
void resolve_register(sim_device& d, test_op& x) {
  int g = x.group, r = int(x.value);
  x.code = T_REG;
  if (g < d.group_count && &d.groups[g] == d.core_group && d.core_group->ops->get_reg == core_get_reg &&
      r >= 0 && r < sim_words(*d.core_group)) {
    if (r == CS_SSH || r == CS_SSL) x.code = T_STACK;
    else x.code = T_WORD, x.word = &d.core[r];
  }
}

// The program of an expression, its registers resolved on the device.
bool compile_expression(sim_device& d, const parsed_expr& pe, plan_test& t) {
  t.count = 0;
  for (int i = 0; i < pe.count; i++) {
    const op& o = pe.ops[i];
    test_op& x = t.ops[t.count++];
    x = test_op{T_CONST, o.rel, false, false, 0, o.group, {o.value}, nullptr};
    switch (o.code) {
      case OP_CONST: break;
      case OP_REG:
        // (a display format given since the parse may make it a fraction)
        if (o.group >= d.group_count || expr_reg_reads_fraction(o.group, int(o.value))) return false;
        resolve_register(d, x);
        break;
      case OP_CMP: x.code = T_CMP; break;
      case OP_AND: x.code = T_AND; break;
      case OP_OR: x.code = T_OR; break;
      case OP_ADD: x.code = T_ADD; break;
      case OP_SUB: x.code = T_SUB; break;
    }
  }
  return true;
}

// One register of a comparison (a failed read is no hit).
void compile_operand(sim_device& d, int g, int r, test_op& x) {
  x = test_op{T_REG, 0, false, true, 0, uint16_t(g), {uint32_t(r)}, nullptr};
  resolve_register(d, x);
}

// A sum of words and numbers, one side of a comparison (words -1: the
// value is something else).
struct linear_sum {
  int words;
  const uint32_t* word[SIM_BREAK_CMP_WORDS];
  bool minus[SIM_BREAK_CMP_WORDS];
  int64_t number;
};

// a becomes a + b (a - b: minus); false where the words do not fit.
bool sum_add(linear_sum& a, const linear_sum& b, bool minus) {
  if (a.words < 0 || b.words < 0 || a.words + b.words > SIM_BREAK_CMP_WORDS) return false;
  for (int i = 0; i < b.words; i++) {
    a.word[a.words] = b.word[i];
    a.minus[a.words++] = b.minus[i] != minus;
  }
  a.number += minus ? -b.number : b.number;
  return true;
}

// The comparison of left - right (s) with 0 by relation rel, as one op.
test_op words_op(const linear_sum& s, int rel) {
  test_op o{T_WORDS, uint8_t(rel >= 0 && rel <= 5 ? rel : 5), false, false, 0, 0, {0}, nullptr};
  o.number = s.number;
  const uint32_t** word[SIM_BREAK_CMP_WORDS] = {&o.word, &o.right};
  for (int k = 0; k < SIM_BREAK_CMP_WORDS; k++) {
    *word[k] = k < s.words ? s.word[k] : &sim_break_zero_word;
    if (k < s.words && s.minus[k]) o.minus |= uint8_t(1 << k);
  }
  return o;
}

// Whether the comparison of a T_WORDS op holds, as the evaluator reads
// it: in plain arithmetic, which the sums of a few words and numbers never
// leave.
bool words_hold(const test_op& o) {
  const int64_t a = *o.word, b = *o.right;
  const int64_t s = o.number + (o.minus & 1 ? -a : a) + (o.minus & 2 ? -b : b);
  return relation(o.rel, s, 0);
}

// A comparison of one word (the other slot the zero word) as the interval
// of the word's values where it holds (sim_break_cmp::one), where those are
// one interval of 32-bit words: base + (w ^ flip) lies in 0..span, in
// 64-bit arithmetic that wraps, for w from offset s = (w - a) on, with a
// where that sum is 0.
void one_word(sim_break_cmp& c) {
  c.one = false;
  int k = c.word[0] != &sim_break_zero_word ? 0 : 1;
  if (c.word[1 - k] != &sim_break_zero_word) return;
  // (the zero word adds its flip: 0 or ~0)
  const uint64_t base = c.base + c.flip[1 - k];
  // base + w <= span from w = -base; base + ~w = base - 1 - w <= span from
  // w = base - 1 - span on: the word's values form a run of span + 1
  // values from a on, wrapping at 2^64.
  const uint64_t a = c.flip[k] ? base - 1 - c.span : uint64_t(0) - base;
  constexpr uint64_t M = 0xffffffffu;
  const uint64_t s = uint64_t(0) - a;  // the run's offset of the word 0
  uint64_t lo, hi;
  if (s <= c.span) {
    // 0 lies in the run; a run that comes round again below 2^32 is two
    if (s > ~uint64_t(0) - M) return;
    lo = 0;
    hi = c.span - s >= M ? M : c.span - s;
  } else {
    // the run begins at 2^64 - s, when that lies below 2^32
    if (s <= ~uint64_t(0) - M) return;  // none: left to the sum
    lo = ~s + 1;
    hi = c.span >= M - lo ? M : lo + c.span;
  }
  // (a run of the flipped word counts down, but holds the same values)
  c.one = true;
  c.word[0] = c.word[k];
  c.lo = uint32_t(lo);
  c.width = uint32_t(hi - lo);
}

// The boundary's form of a T_WORDS op: the interval of left - right where
// its relation holds, from lo and span wide (sim_break_cmp).
sim_break_cmp comparison_of(const test_op& o) {
  constexpr uint64_t MIN = uint64_t(1) << 63;
  static const struct {
    uint64_t lo, span;
  } bound[6] = {
      {1, ~uint64_t(1)},  // != : all but 0
      {MIN, MIN},         // <= : MIN..0
      {MIN, MIN - 1},     // <  : MIN..-1
      {0, MIN - 1},       // >= : 0..MAX
      {1, MIN - 2},       // >  : 1..MAX
      {0, 0},             // ==
  };
  const auto& b = bound[o.rel];
  sim_break_cmp c{};
  c.base = uint64_t(o.number) - b.lo;
  c.span = b.span;
  c.word[0] = o.word;
  c.word[1] = o.right;
  for (int k = 0; k < SIM_BREAK_CMP_WORDS; k++) {
    // (~w is -w - 1: the 1 goes to base)
    c.flip[k] = (o.minus >> k) & 1 ? ~uint64_t(0) : 0;
    if (c.flip[k]) c.base++;
  }
  one_word(c);
  return c;
}

// A comparison of two sums of plain operands (core words, numbers) becomes
// one op; a program that is such comparisons, && and || outside every &&,
// a disjunction of terms.
void fuse_comparisons(plan_test& t) {
  // The values the program stacks: the op where each begins, and the sum
  // it is, where it is one. The operands of a comparison made one op are
  // sums, which hold no comparison: the ops they take never overlap.
  struct stacked {
    int from;
    linear_sum sum;
  };
  stacked stack[PROG_MAX];
  int sp = 0;
  t.terms = 0;
  int from[PROG_MAX];
  bool made[PROG_MAX] = {};
  for (int i = 0; i < t.count; i++) {
    // (a copy: a comparison made one op takes its place)
    const test_op o = t.ops[i];
    linear_sum sum{-1, {}, {}, 0};
    if (o.code == T_CONST && !o.sign) sum = {0, {}, {}, int64_t(o.value)};
    if (o.code == T_WORD && !o.sign) sum = {1, {o.word}, {false}, 0};
    if (o.code == T_CONST || o.code == T_WORD || o.code == T_STACK || o.code == T_REG) {
      if (sp == PROG_MAX) return;
      stack[sp++] = {i, sum};
      continue;
    }
    if (sp < 2) return;  // (not the parser's program: left as it is)
    stacked& a = stack[sp - 2];
    const stacked& b = stack[--sp];
    const bool sums = o.code == T_ADD || o.code == T_SUB || o.code == T_CMP;
    const bool both = sums && sum_add(a.sum, b.sum, o.code != T_ADD);
    if (o.code == T_CMP && both) {
      made[i] = true;
      from[i] = a.from;
      t.ops[i] = words_op(a.sum, o.rel);
    }
    if (!both || o.code == T_CMP) a.sum.words = -1;
  }
  bool taken[PROG_MAX] = {};
  for (int i = 0; i < t.count; i++)
    for (int j = made[i] ? from[i] : i; j < i; j++) taken[j] = true;
  int n = 0;
  for (int i = 0; i < t.count; i++)
    if (!taken[i]) t.ops[n++] = t.ops[i];
  t.count = n;
  // The terms: W (W &&)* for the first, W (W &&)* || for each further one.
  t.terms = 0;
  for (int i = 0; i < n;) {
    if (t.ops[i].code != T_WORDS) {
      t.terms = 0;
      return;
    }
    i++;
    while (i + 1 < n && t.ops[i].code == T_WORDS && t.ops[i + 1].code == T_AND) i += 2;
    if (t.terms > 0) {
      if (i == n || t.ops[i].code != T_OR) {
        t.terms = 0;
        return;
      }
      i++;
    }
    t.term_end[t.terms++] = uint8_t(i);
  }
}

// The room of each device's marks for the comparisons they test
// (sim_break_marks::cmp): as many as its list's tests hold, a cache line
// each, made when a batch prepares them and kept while they fit.
struct marks_room {
  void* block;
  sim_break_cmp* cmp;
  int size;
};
marks_room rooms[DEV_LIMIT];

void room_free(marks_room& r) {
  dsp_free(r.block);
  r = {};
}

// Room for n comparisons of the device's marks (n > 0); null where there
// is no memory for it.
sim_break_cmp* room_for(const sim_device& d, int n) {
  marks_room& r = rooms[d.number];
  if (n <= r.size) return r.cmp;
  room_free(r);
  // (quiet: without it the boundary asks the service, to the same effect)
  const dsp_alloc_watch quiet(true);
  constexpr size_t line = alignof(sim_break_cmp);
  void* block = dsp_alloc(sizeof(sim_break_cmp) * size_t(n) + line - 1, 0);
  if (!block) return nullptr;
  r.block = block;
  r.cmp = reinterpret_cast<sim_break_cmp*>((reinterpret_cast<uintptr_t>(block) + line - 1) & ~uintptr_t(line - 1));
  r.size = n;
  return r.cmp;
}

// The tests of a prepared plan that are disjunctions of conjunctions of
// comparisons go to the device's marks, for the boundary to test by itself;
// the service is asked for the others and the registers, and for all of
// them where the marks find no room.
void prepare_marks(sim_device& d, break_plan& p) {
  sim_break_marks& m = d.brk;
  int tests = 0, cmps = 0;
  for (int i = 0; i < p.tests; i++) {
    const plan_test& t = p.test[i];
    // (the comparisons: one more than the && and || between them)
    const int n = (t.count + 1) / 2;
    p.inline_test[i] = t.terms && tests + t.terms <= SIM_BREAK_TESTS && cmps + n <= SIM_BREAK_CMPS;
    if (p.inline_test[i]) tests += t.terms, cmps += n;
  }
  sim_break_cmp* cmp = nullptr;
  p.room_short = false;
  if (cmps == 0) {
    room_free(rooms[d.number]);
  } else if (!(cmp = room_for(d, cmps))) {
    memset(p.inline_test, 0, sizeof p.inline_test);
    p.room_short = true;
  }
  m.tests = 0;
  cmps = 0;
  bool left = p.regs > 0 && !p.regs_marked;
  for (int i = 0; i < p.tests; i++) {
    const plan_test& t = p.test[i];
    if (!p.inline_test[i]) {
      left = true;
      continue;
    }
    for (int k = 0, from = 0; k < t.terms; from = t.term_end[k++]) {
      const int first = cmps;
      uint64_t reads = 0;
      int guard = -1, guard_row = 0xFF;
      for (int j = from; j < t.term_end[k]; j++)
        if (t.ops[j].code == T_WORDS) {
          const sim_break_cmp& c = cmp[cmps] = comparison_of(t.ops[j]);
          for (const uint32_t* word : c.word) {
            // (by address: the zero word lies outside the core)
            const uintptr_t row =
                (reinterpret_cast<uintptr_t>(word) - reinterpret_cast<uintptr_t>(d.core)) / sizeof *word;
            if (word != &sim_break_zero_word) reads |= row < 64 ? uint64_t(1) << row : ~uint64_t(0);
          }
          const uintptr_t row =
              (reinterpret_cast<uintptr_t>(c.word[0]) - reinterpret_cast<uintptr_t>(d.core)) / sizeof *c.word[0];
          const bool xy = row >= CS_X0 && row <= CS_Y1, acc = row >= CS_A0 && row <= CS_B2 && row != CS_B;
          if (c.one && c.word[0] != &sim_break_zero_word && (xy || (acc && guard < 0))) {
            if (guard < 0 || !(guard_row >= CS_X0 && guard_row <= CS_Y1)) guard = cmps, guard_row = int(row);
          }
          cmps++;
        }
      for (int j = first; j < cmps; j++) {
        cmp[j].fail = uint16_t(cmps * sizeof(sim_break_cmp));
        cmp[j].last = j == cmps - 1;
      }
      m.test_first[m.tests] = uint8_t(first);
      m.test_guard[m.tests] = uint8_t(guard < 0 ? first : guard);
      m.test_guard_row[m.tests] = uint8_t(guard_row);
      m.test_reads[m.tests] = reads;
      m.tests++;
    }
  }
  m.cmp = cmp;
  m.cmps = cmps;
  m.test_rows = 0;
  for (int i = 0; i < m.tests; i++) m.test_rows |= m.test_reads[i];
  m.ask = left;
  marks_more(m);
}

// 1 hit, 0 none, -1 the walk decides (a register read failed).
int run_test(sim_device& d, const plan_test& t) {
  if (t.terms) {
    for (int k = 0, from = 0; k < t.terms; from = t.term_end[k++]) {
      int j = from;
      while (j < t.term_end[k] && (t.ops[j].code != T_WORDS || words_hold(t.ops[j]))) j++;
      if (j == t.term_end[k]) return 1;
    }
    return 0;
  }
  int64_t stack[PROG_MAX];
  int sp = 0;
  const uint32_t* w = d.core;
  for (int i = 0; i < t.count; i++) {
    const test_op& o = t.ops[i];
    uint32_t v = 0;  // every code sets it or continues; the optimiser cannot tell
    switch (o.code) {
      case T_WORDS: stack[sp++] = words_hold(o); continue;
      case T_CONST: v = o.value; break;
      case T_WORD: v = *o.word; break;
      case T_STACK: v = w[(o.value == CS_SSH ? CS_STACK_HI : CS_STACK_LO) + (w[CS_SP] & 15)]; break;
      case T_REG:
        if (!read_reg(d, o.group, int(o.value), &v)) return o.soft ? 0 : -1;
        break;
      case T_CMP: sp--; stack[sp - 1] = relation(o.rel, stack[sp - 1], stack[sp]); continue;
      case T_AND: sp--; stack[sp - 1] = stack[sp - 1] && stack[sp]; continue;
      case T_OR: sp--; stack[sp - 1] = stack[sp - 1] || stack[sp]; continue;
      case T_ADD: sp--; stack[sp - 1] += stack[sp]; continue;
      case T_SUB: sp--; stack[sp - 1] -= stack[sp]; continue;
    }
    stack[sp++] = o.sign ? int64_t(int32_t(v)) : int64_t(v);
  }
  return sp == 1 && stack[0] != 0;
}

// A trace step shows only its own accesses and changes.
void trace_step_reset(sim_device& d) {
  dbg_state* st = d.st;
  if (st->block_marks)
    for (int k = 0; k < d.type->block_count; k++) {
      access_ring_restart_shown(st->block_marks[k].reads);
      access_ring_restart_shown(st->block_marks[k].writes);
    }
  for (int g = 0; g < d.group_count; g++) {
    sim_group& grp = d.groups[g];
    for (int r = 0; r < sim_rows(grp); r++) grp.attr[r] &= ~(ATTR_SHOWN_READ | ATTR_SHOWN_CHANGED);
  }
}

// A stop or a step shown: where the devices stand now, not where their
// frames were built.
__attribute__((noinline)) void show_stop(sim_device& d, bool stop) {
  cdb_frames_free_all();
  run_show_stop(d.number, 0);
  if (!stop) trace_step_reset(d);
}

// The step decision of the line-stepping modes: a call of its own, so that
// the clock's check stays small.
__attribute__((noinline)) void decide_step(int* show, int* stop) { run_step_decide(show, stop); }

void report(sim_device& d, const break_rec* b) {
  char text[700];
  snprintf(text, sizeof text, "Break #%d %s%s %s %s;dev:%d pc:%04lx cyc:%ld", int(b->number),
           sim_break_kind_text(b->type), b->condition, sim_break_action_text(b->action), b->command, d.number,
           static_cast<unsigned long>(d.core[CS_PC]), static_cast<long>(d.inst->cyc));
  fe_print_raw(text, 1);
}

}  // namespace

bool sim_break_fast = true;
uint64_t sim_break_asks = 0;

void sim_break_list_changed() { list_epoch++; }

bool sim_break_boundary_only(sim_device& d) {
  if (!d.st->break_head) {
    // (what the last list marked goes: its pages too, its tests' room)
    if (d.brk.watched | d.brk.rings | d.brk.pc_count | d.brk.ask | d.brk.tests | d.brk.words) {
      if (d.brk.words) d.map_omr = ~0u;
      marks_set(d, sim_break_marks{});
    }
    if (d.number >= 0 && d.number < DEV_LIMIT && rooms[d.number].block) room_free(rooms[d.number]);
    return true;
  }
  const break_plan* p = plan_of(d);
  return p && !p->every_clock && !p->on_pc_write;
}

namespace {

// A breakpoint's C condition (no scope) evaluated where a quiet batch
// begins, or where a store reached a word it read, under a log of what it
// reads: where it read memory words alone (each a block's cell or a word
// of a paged image, where the map puts it now) and was false, it stays
// false until a store reaches one of those words or the map changes, and t
// keeps them; false where it cannot be tested so. It changes nothing: a
// tree that could is left alone, and the log refuses writes.
bool c_test_of(sim_device& d, break_rec* b, break_plan::memory_test& t) {
  if (b->scope_function != -1 || b->scope_block != -1 || cdb_tree_has_effects(b->c_condition)) return false;
  tgt_access_log log;
  log.device = d.number;
  tgt_logging = &log;
  cdb_set_quiet(1);
  bool zero = false;
  if (cdb_eval(b->c_condition) == 1) {
    // (the zero test may fetch the value's words)
    cdb_node* v = cdb_stack_pop();
    zero = v && cdb_value_is_zero(v);
  }
  cdb_set_quiet(0);
  tgt_logging = nullptr;
  if (!zero || log.other) return false;
  t.rec = b;
  t.words = log.count;
  for (int i = 0; i < log.count; i++)
    if (!sim_mem_word_place(d, log.word[i].space, log.word[i].address, &t.cell[i], &t.image[i], &t.address[i]))
      return false;
  return true;
}

// The device's marks watch the words of the plan's C conditions (false:
// more than they hold). Where the cells change, the map's pages are made
// again: a page that holds one takes no writes in place.
bool c_words_mark(sim_device& d, const break_plan& p) {
  sim_break_marks& m = d.brk;
  sim_break_marks now;
  for (int i = 0; i < p.c_tests; i++) {
    const break_plan::memory_test& t = p.c_test[i];
    for (int k = 0; k < t.words; k++) {
      if (now.words == SIM_BREAK_WORDS) return false;
      now.word_cell[now.words] = t.cell[k];
      now.word_image[now.words] = t.image[k];
      now.word_address[now.words++] = t.address[k];
    }
  }
  const size_t cells = sizeof *m.word_cell * size_t(now.words);
  if (m.words != now.words || memcmp(m.word_cell, now.word_cell, cells) != 0) d.map_omr = ~0u;
  m.words = now.words;
  memcpy(m.word_cell, now.word_cell, cells);
  memcpy(m.word_image, now.word_image, sizeof *m.word_image * size_t(now.words));
  memcpy(m.word_address, now.word_address, sizeof *m.word_address * size_t(now.words));
  return true;
}

// The marks watch no words.
void c_words_clear(sim_device& d) {
  if (d.brk.words) {
    d.brk.words = 0;
    d.map_omr = ~0u;
  }
}

// The test of a batch with C conditions over words: that omr, which the
// map follows, is no longer what it was where the batch began (omr is
// applied where the batch begins, and nothing applies it later without
// changing it first).
void omr_test(sim_device& d, plan_test& t) {
  const linear_sum s{1, {&d.core[CS_OMR]}, {false}, -int64_t(d.core[CS_OMR])};
  t.count = 1;
  t.ops[0] = words_op(s, 0);
  t.terms = 1;
  t.term_end[0] = 1;
}

// After a boundary's full evaluation where a store reached a word of a C
// condition of the quiet batch: whether one of them may hold now (so that
// the next boundary evaluates in full again); else the marks watch the
// words they read now.
bool c_words_due(sim_device& d) {
  if (!d.brk.words) return false;
  break_plan& p = plans[d.number];
  if (!p.prepared) return false;
  const dbg_state* st = d.st;
  if (p.serial != d.serial || p.head != st->break_head || p.epoch != list_epoch ||
      p.marks != st->block_marks)
    return true;
  current_for current(d);
  for (int i = 0; i < p.c_tests; i++)
    if (!c_test_of(d, p.c_test[i].rec, p.c_test[i])) return true;
  return !c_words_mark(d, p);
}

// Whether the tests prepared for an earlier batch serve this one as they
// are: the list stands (plan_of), and nothing the parse and the compiling
// read has changed since (the default radix, the symbols, the evaluator's
// environment, a register's display as a fraction). C conditions are
// evaluated anew, and tests the marks found no room for are tried again
// there. (d is the current device)
bool prepared_stands(const sim_device& d, const break_plan& p) {
  if (p.c_tests || p.room_short || p.radix != d.st->default_radix || p.core_flags != d.core_flags ||
      p.env != expr_env || p.symbols != expr_env->symbol_count())
    return false;
  for (int i = 0; i < p.fraction_regs; i++)
    if (expr_reg_reads_fraction(p.fraction_group[i], p.fraction_row[i])) return false;
  return true;
}

}  // namespace

bool sim_break_prepare(sim_device& d) {
  if (!(sim_fast & SIM_FAST_BREAK_PLAN)) return false;
  const break_plan* plan = plan_of(d);
  if (!plan || !plan->marked || plan->every_clock || plan->on_pc_write) return false;
  break_plan& p = plans[d.number];
  // (the evaluator's symbols and display flags are the current device's)
  current_for current(d);
  // (a plan made again since starts unprepared)
  if (p.prepared && prepared_stands(d, p)) return true;
  p.prepared = false;
  p.tests = 0;
  p.c_tests = 0;
  p.fraction_regs = 0;
  p.radix = d.st->default_radix;
  p.symbols = expr_env->symbol_count();
  p.core_flags = d.core_flags;
  p.env = expr_env;
  for (break_rec* b = d.st->break_head; b; b = b->next) {
    uint32_t k = b->type;
    // The memory and register kinds are the plan's own, the program
    // addresses the marks'.
    if (!b->enabled || is_memory_kind(k) || is_register_kind(k) || k == SBK_PC) continue;
    if (p.tests == PLAN_TESTS) return false;
    plan_test& t = p.test[p.tests];
    const dsp_value& o = b->condition_token;
    switch (k) {
      case SBK_EXPR: {
        const parsed_expr* pe = parse_expression(d, b);
        // An expression for the evaluator is evaluated by the walk.
        if (!pe || !pe->usable || !compile_expression(d, *pe, t)) return false;
        for (int i = 0; i < pe->count; i++)
          if (pe->ops[i].code == OP_REG) {
            p.fraction_group[p.fraction_regs] = pe->ops[i].group;
            p.fraction_row[p.fraction_regs++] = uint16_t(pe->ops[i].value);
          }
        break;
      }
      case SBK_REG_CMP:
        t.count = 3;
        compile_operand(d, o.blk, o.row, t.ops[0]);
        t.ops[1] = test_op{T_CONST, 0, false, false, 0, 0, {o.lo}, nullptr};
        t.ops[2] = test_op{T_CMP, uint8_t(o.op <= 5 ? o.op : 5), false, false, 0, 0, {0}, nullptr};
        break;
      case SBK_C:
        // (a condition that cannot hold needs no test: c_expression_hit)
        if (b->c_condition && (p.c_tests == PLAN_TESTS || !c_test_of(d, b, p.c_test[p.c_tests++])))
          return c_words_clear(d), false;
        continue;
      default: return false;
    }
    fuse_comparisons(t);
    p.tests++;
  }
  if (p.c_tests) {
    // (an omr still to apply would move the words without a store)
    if (p.tests == PLAN_TESTS || d.core[CS_OMR] != d.core[CS_PIPE_OMR_APPLIED] || !c_words_mark(d, p))
      return c_words_clear(d), false;
    omr_test(d, p.test[p.tests++]);
  } else {
    c_words_clear(d);
  }
  prepare_marks(d, p);
  p.prepared = true;
  return true;
}

bool sim_break_boundary(sim_device& d) {
  sim_break_asks++;
  break_plan& p = plans[d.number];
  const dbg_state* st = d.st;
  if (!p.prepared || p.serial != d.serial || p.head != st->break_head || p.epoch != list_epoch ||
      p.marks != st->block_marks)
    return false;
  if (p.regs && !p.regs_marked) {
    // The marks the walk would read: the core's gathered ones, the
    // counter group's of the fused instructions.
    sim_device_sync(d);
    for (int i = 0; i < p.regs; i++)
      if (*p.reg_attr[i] & p.reg_want[i]) return false;
  }
  for (int i = 0; i < p.tests; i++)
    if (!p.inline_test[i] && run_test(d, p.test[i])) return false;
  // (the rings are the engine's: sim_break_passes)
  plan_registers_reset(p);
  return true;
}

namespace {

// Whether b may hit at this boundary, by a test that changes nothing the
// full evaluation would not (true where no such test can tell).
bool may_hit(sim_device& d, break_rec* b) {
  const dbg_state* st = d.st;
  const dsp_value& o = b->condition_token;
  const uint32_t k = b->type;
  switch (k) {
    case SBK_MEM_R: case SBK_MEM_RW: case SBK_MEM_W: {
      if (!st->block_marks || o.blk >= d.type->block_count) return false;
      const block_display& bd = st->block_marks[o.blk];
      return (k != SBK_MEM_W && ring_touches(bd.reads, o.lo, o.mid)) ||
             (k != SBK_MEM_R && ring_touches(bd.writes, o.lo, o.mid));
    }
    case SBK_DMA_R: case SBK_DMA_RW: case SBK_DMA_W: return false;  // every model notes attribute 0
    case SBK_REG_R: case SBK_REG_RW: case SBK_REG_W: {
      if (o.blk >= d.group_count || o.row >= sim_rows(d.groups[o.blk])) return false;
      // (the marks as the full evaluation reads them)
      sim_device_sync(d);
      const uint32_t want = k == SBK_REG_R ? ATTR_READ : k == SBK_REG_W ? ATTR_WRITTEN : ATTR_READ | ATTR_WRITTEN;
      return (d.groups[o.blk].attr[o.row] & want) != 0;
    }
    case SBK_REG_CMP: {
      uint32_t v;
      return read_reg(d, o.blk, o.row, &v) && relation(o.op, int64_t(v), int64_t(o.lo));
    }
    case SBK_PC: return d.core[CS_PC] == o.lo;
    case SBK_EXPR: {
      const parsed_expr* pe = parse_expression(d, b);
      return !pe || !pe->usable || run_parsed(d, *pe) != 0;
    }
    default: return true;  // a C expression may call the target
  }
}

}  // namespace

bool sim_break_only_counts(sim_device& d) {
  const dbg_state* st = d.st;
  for (break_rec* b = st->break_head; b; b = b->next) {
    if (!b->enabled) continue;
    if (b->action >= BRK_ACT_I1 && b->action <= BRK_ACT_I4 && b->number != st->run_stop_break) continue;
    if (may_hit(d, b)) return false;
  }
  return true;
}

void sim_break_hit(sim_device& d, break_rec* b, int* stop, int* show) {
  dbg_state* st = d.st;
  bool awaited = b->number == st->run_stop_break || (b->action == BRK_ACT_H && st->run_stop_break == 0);
  bool tell = false;
  switch (b->action) {
    case BRK_ACT_H: break;
    case BRK_ACT_N: tell = true; break;
    case BRK_ACT_S: *show = 1; tell = true; break;
    case BRK_ACT_X: {
      int n = d.number;
      uint64_t serial = d.serial;
      // The command runs as typed on a stopped device; it may change any
      // list, and it sees every device as the clock-by-clock engine leaves
      // it (the run driver works its batch out again after it).
      sim_batch_end();
      st->running = 0;
      stream_flush_outputs();
      // A stop like any other: the frames are those of where it stands.
      cdb_frames_free_all();
      cmd_run_nested(n, b->command);
      sim_world_epoch++;
      sim_break_list_changed();
      // The command may have opened or closed streams of any device.
      for (int k = 0; k < DEV_LIMIT; k++)
        if (sim_device* e = sim_dev(k)) stream_refresh_marks(*e);
      if (!still_there(n, serial)) return;
      dev_make_current(n);
      st->running = 1;
      awaited = true;
      break;
    }
    default:
      if (b->action >= BRK_ACT_I1 && b->action <= BRK_ACT_I4) st->cnt[b->action - BRK_ACT_I1]++;
      break;
  }
  if (st->run_mode == RUN_GO && awaited && st->run_count != 0) {
    if (st->run_count-- == 1) {
      *stop = 1;
      tell = true;
    }
  }
  if (awaited && st->h_option) {
    *stop = 1;
    tell = true;
  }
  if (tell) report(d, b);
}

namespace {

// The run status line of a front end that shows one; out of the clock's way.
__attribute__((noinline, cold)) void show_status_line() { prof_hooks.status_line(); }

// The C I/O service answers only at its send and receive addresses: the test
// it would make first, without the call, on the device it serves.
inline bool cio_at_address() {
  const dbg_state* s = cur_state;
  if (!s || !cur_inst) return false;
  uint32_t pc = cur_inst->pc;
  return (s->cio_send_address != 0 && pc == s->cio_send_address) ||
         (s->cio_receive_address != 0 && pc == s->cio_receive_address);
}

}  // namespace

int sim_break_clock_check(sim_device& d) {
  device_inst* inst = d.inst;
  dbg_state* st = d.st;
  // A clock inside an instruction of a free run with no breakpoint, no
  // status line and no Ctrl-C has nothing to evaluate.
  if (!(inst->flags & SIM_ST_BOUNDARY) && !st->break_head && st->run_mode == RUN_GO &&
      !prof_hooks.status_line && !ses_interrupt_request.load(std::memory_order_relaxed)) {
    inst->flags &= ~SIM_ST_PC;
    return 0;
  }
  // An instruction's end in such a run that asks for no stop: what the
  // evaluation below comes to, without its tests.
  if ((inst->flags & SIM_ST_BOUNDARY) && !(inst->flags & (SIM_ST_ILLEGAL | SIM_ST_STOP)) &&
      !inst->abort && !st->break_head &&
      st->run_mode == RUN_GO && st->run_count != 0 && !prof_hooks.status_line &&
      !ses_interrupt_request.load(std::memory_order_relaxed)) {
    st->jump_taken = 0;
    st->input_eof = 0;
    inst->flags &= ~SIM_ST_PC;
    if (st->cio_enabled && cio_at_address()) cio_service();
    return 0;
  }
  // The request of Ctrl-C becomes the abort of the device in its clock.
  if (ses_interrupt_request.load(std::memory_order_relaxed)) fe_check_interrupt();
  uint32_t status = inst->flags;
  bool boundary = (status & SIM_ST_BOUNDARY) != 0;
  int stop = 0, show = 0;
  if (boundary) {
    if (inst->abort) {
      inst->abort = 0;
      fe_print("{SIMULATION ABORTED}", 1);
      stop = show = 1;
    }
    if (status & SIM_ST_ILLEGAL) {
      fe_print("{Illegal Op-Code Encountered}", 1);
      stop = show = 1;
    }
    if (status & SIM_ST_STOP) stop = show = 1;
  }
  // A front end's run status line (the test folds away where there is none).
  if (prof_hooks.status_line && inst->cyc % 1000 == 0 &&
      (st->run_mode == RUN_GO || st->run_mode > RUN_STEP_CYCLES))
    show_status_line();
  if (st->break_head) {
    sim_break_asks++;
    const break_plan* plan = plan_of(d);
    if (!plan || plan_needs_walk(*plan, d, boundary)) {
      int n = d.number;
      uint64_t serial = d.serial;
      walk(d, boundary, &stop, &show);
      if (!still_there(n, serial)) return 0;
      // What the walk may have changed is read again.
      if (boundary && st->break_head) boundary_reset(d);
    } else if (boundary) {
      plan_boundary_reset(*plan);
    }
  }
  if (boundary) {
    st->jump_taken = 0;
    st->input_eof = 0;
    // (a store that reached a word of a C condition asks again while it may hold)
    d.brk.hit = d.brk.hit && c_words_due(d);
  }
  inst->flags &= ~SIM_ST_PC;
  switch (st->run_mode) {
    case RUN_GO:
      if (boundary && st->run_count == 0) stop = show = 1;
      break;
    case RUN_TRACE:
      if (!boundary) break;
      show = 1;
      if (--st->run_count <= 0) stop = 1;
      break;
    case RUN_TRACE_CYCLES: {
      show = 1;
      if (st->run_count > 0) st->run_count--;
      if (boundary && st->run_count == 0) stop = 1;
      char text[48];
      snprintf(text, sizeof text, "{Trace cycle count=%lu}", static_cast<unsigned long>(st->run_count));
      fe_print(text, 1);
      break;
    }
    case RUN_STEP:
      if (boundary && --st->run_count <= 0) stop = show = 1;
      break;
    case RUN_STEP_CYCLES:
      if (st->run_count > 0) st->run_count--;
      if (boundary && st->run_count == 0) stop = show = 1;
      break;
    default:
      if (boundary && st->run_mode > RUN_STEP_CYCLES) {
        int s = 0, h = 0;
        decide_step(&s, &h);
        show |= s;
        stop |= h;
      }
      break;
  }
  if (show) show_stop(d, stop);
  if (boundary && st->cio_enabled && cio_at_address()) cio_service();
  return stop;
}

}  // namespace DSP_NS
