// The simulation check of kiv's rewrites (kivsim_check.h).
#include "kivsim_check.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/dbg_state.h"
#include "cmd/cmd.h"
#include "core/asm.h"
#include "kiv/kiv.h"
#include "kiv/kiv_symbolic.h"
#include "model/device.h"
#include "model/devtype.h"
#include "model/regs.h"
#include "sim/core/memory.h"
#include "sim/core_words_fixture.h"
#include "sim/engine/engine.h"
#include "core/dev_life.h"

namespace kivsim {

namespace {

using rng = sim::test_rng;

constexpr int DEV = 0;
constexpr int NREGS = 40;
// What is compared: every register a block's successor can read (pc aside:
// the two programs end at different addresses).
const char* const reg_names[NREGS] = {
    "a0", "a1", "a2", "b0", "b1", "b2", "x0", "x1", "y0", "y1", "r0", "r1", "r2", "r3",
    "r4", "r5", "r6", "r7", "n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7", "m0", "m1",
    "m2", "m3", "m4", "m5", "m6", "m7", "sr", "omr", "la", "lc", "sp", "ssh"};

// The core's memory writes during a run, from the engine's access hook
// (the one the chips behind the emulated hardware use); the checker
// installs it only while it clocks.
struct write_log {
  uint32_t space[4096], addr[4096];
  int n = 0;
  bool overflow = false;
} writes;
void note_access(sim::sim_device&, int space, uint32_t address, int write) {
  if (!write) return;
  if (writes.n == 4096) {
    writes.overflow = true;
    return;
  }
  writes.space[writes.n] = uint32_t(space);
  writes.addr[writes.n++] = address;
}

// The data image's index of a space code, or -1.
int data_index(uint32_t space) {
  switch (int(space)) {
    case sim::SP_X: case sim::SP_XI: return 0;
    case sim::SP_Y: case sim::SP_YI: return 1;
    case sim::SP_P: case sim::SP_PI: return 2;
    default: return -1;
  }
}

uint32_t word24(rng& r) {
  switch (r.below(6)) {
    case 0: return 0;
    case 1: return 0x800000;
    case 2: return 0x7FFFFF;
    case 3: return r.below(2) ? 0xFFFFFF : 1;
    default: return uint32_t(r.next()) & 0xFFFFFF;
  }
}

void acc56(rng& r, uint32_t* p) {
  p[0] = word24(r);
  p[1] = word24(r);
  switch (r.below(4)) {
    case 0: p[2] = p[1] & 0x800000 ? 0xFF : 0; break;   // fits in 48 bits
    case 1: p[2] = r.below(2) ? 1 : 0xFE; break;         // needs the extension
    case 2: p[2] = uint32_t(r.next()) & 0xFF; break;
    default: p[0] = r.below(2) ? 0 : p[0], p[2] = p[1] & 0x800000 ? 0xFF : 0; break;
  }
}

bool is_ident_char(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// The line with END_LABEL replaced by the address (decimal, as kiv writes
// numbers and the assembler reads them here).
std::string with_end(const std::string& l, uint32_t end) {
  size_t at = l.find(END_LABEL);
  if (at == std::string::npos) return l;
  size_t n = strlen(END_LABEL);
  if ((at > 0 && is_ident_char(l[at - 1])) || (at + n < l.size() && is_ident_char(l[at + n]))) return l;
  return l.substr(0, at) + std::to_string(end) + l.substr(at + n);
}

bool is_text(const std::string& l) {
  size_t i = l.find_first_not_of(" \t\r");
  return i == std::string::npos || l[i] == ';';
}

std::string listing(const std::vector<std::string>& lines) {
  std::string t;
  for (const std::string& l : lines)
    if (!is_text(l)) t += "    " + l + "\n";
  return t;
}

}  // namespace

void start_state::make(uint64_t seed) {
  rng g{seed};
  acc56(g, a);
  acc56(g, b);
  x0 = word24(g), x1 = word24(g), y0 = word24(g), y1 = word24(g);
  for (int i = 0; i < 8; ++i) {
    switch (g.below(8)) {
      case 0: case 1: {  // modulo, the register inside its buffer
        static const uint32_t ms[] = {3, 4, 7, 9, 15, 20, 31};
        uint32_t mm = ms[g.below(7)], size = 1;
        while (size <= mm) size <<= 1;
        uint32_t base = (0x40 + g.below(0x80)) & ~(size - 1);
        m[i] = mm;
        r[i] = base + g.below(mm + 1);
        n[i] = g.below(3);
        break;
      }
      case 2:  // reverse carry (small steps: a later linear modifier keeps them)
        m[i] = 0;
        r[i] = 0x40 + g.below(0x60);
        n[i] = 1u << g.below(2);
        break;
      default:  // linear
        m[i] = 0xFFFF;
        r[i] = 0x60 + g.below(0x40);
        n[i] = (g.below(5) - 2) & 0xFFFF;
        break;
    }
  }
  static const uint32_t scale[3] = {0, 0x400, 0x800};
  sr = 0x300 | scale[g.below(3)] | g.below(0x80);
  la = g.below(0x10000);
  lc = g.below(0x10000);
  for (auto& space : mem)
    for (uint32_t& w : space) w = word24(g);
}

checker::checker() {
  sim::dev_init_types();
  // One image of the data for every check; each run starts from it.
  start_state img;
  img.make(1022);
  memcpy(image_, img.mem, sizeof image_);
  define();
}

void checker::define() {
  using namespace sim;
  dev_free(DEV);
  cur_device = 0;
  if (dev_define(DEV, "81022") != 1) abort();
  cur_device = DEV;
  dev_make_current(DEV);
  dbg_state* st = dbg_state_table[DEV];
  st->run_mode = RUN_GO;  // never stops by itself: the checker clocks it
  st->run_count = 1;
  st->default_radix = 1;  // kiv writes its numbers in decimal
  for (int i = 0; i < NREGS; ++i)
    if (dev_reg_find(DEV, reg_names[i], &group_[i], &row_[i]) != 1) abort();
  if (dev_reg_find(DEV, "pc", &pc_group_, &pc_row_) != 1) abort();
  static const int spaces[3] = {SP_X, SP_Y, SP_P};
  for (int sp = 0; sp < 3; ++sp) sim_mem_write(spaces[sp], 0, int(DATA_END), image_[sp]);
  loaded_ = 0;
  writes.n = 0;
  writes.overflow = false;
}

checker::~checker() {
  using namespace sim;
  dev_free(DEV);
  cur_inst = nullptr;
  cur_state = nullptr;
  cur_type = nullptr;
  cur_ext = nullptr;
  cur_device = 0;
}

std::string checker::assemble(const std::vector<std::string>& lines, program& p) {
  // A second pass when a line names the end: the first takes the program's
  // start for it (jump forms do not change size within the area).
  bool names_end = false;
  for (const std::string& l : lines) names_end |= l.find(END_LABEL) != std::string::npos;
  uint32_t end = PROG;
  for (int pass = 0; pass < (names_end ? 2 : 1); ++pass) {
    p.words.clear();
    p.addr_of_line.clear();
    for (const std::string& l : lines) {
      p.addr_of_line.push_back(PROG + uint32_t(p.words.size()));
      if (is_text(l)) continue;
      std::string text = names_end ? with_end(l, end) : l;
      sim::asm_line(text.c_str());
      int n = sim::asm_count();
      if (n < 1 || n > 2) {
        return "the assembler refuses [" + l + "]: " +
               (n < 0 && sim::cmd_error_text ? sim::cmd_error_text : "no instruction");
      }
      for (int i = 0; i < n; ++i) p.words.push_back(sim::asm_result.words[i]);
    }
    if (PROG + p.words.size() + 2 > PROG_END) return "the block does not fit the program area";
    end = PROG + uint32_t(p.words.size());
  }
  p.end = end;
  return "";
}

std::string checker::run(const program& p, const start_state& s, snapshot& out) {
  using namespace sim;
  // A run that wrote outside the data (or too much) left the device in a
  // state the checker cannot put back: a fresh one.
  if (writes.overflow || polluted_) {
    define();
    polluted_ = false;
  }
  // The program, then nops (zero words) over whatever the last one left.
  std::vector<uint32_t> image(p.words);
  image.resize(std::max<size_t>(image.size() + 2, loaded_), 0);
  sim_mem_write(SP_P, PROG, int(image.size()), image.data());
  loaded_ = uint32_t(p.words.size()) + 2;
  // The data back to the image where the last run wrote.
  static const int spaces[3] = {SP_X, SP_Y, SP_P};
  for (int i = 0; i < writes.n; ++i) {
    int sp = data_index(writes.space[i]);
    uint32_t a = writes.addr[i];
    if (sp >= 0 && a < DATA_END) sim_mem_write(spaces[sp], a, 1, &image_[sp][a]);
  }
  writes.n = 0;
  writes.overflow = false;
  auto set = [&](int i, uint32_t v0, uint32_t v1 = 0, uint32_t v2 = 0) {
    uint32_t v[4] = {v0, v1, v2, 0};
    dev_reg_write(DEV, group_[i], row_[i], v);
  };
  for (int i = 0; i < 3; ++i) set(i, s.a[i]), set(3 + i, s.b[i]);
  set(6, s.x0), set(7, s.x1), set(8, s.y0), set(9, s.y1);
  for (int i = 0; i < 8; ++i) set(26 + i, s.m[i]), set(18 + i, s.n[i]), set(10 + i, s.r[i]);
  set(35, 0), set(38, 0), set(36, s.la), set(37, s.lc), set(34, s.sr);
  uint32_t pc[4] = {PROG, 0, 0, 0};
  dev_reg_write(DEV, pc_group_, pc_row_, pc);  // restarts the pipeline at the program
  // The run ends with the nop at the end address: its boundary comes after
  // every repetition and loop pass of the block.
  device_inst* inst = device_inst_table[DEV];
  uint32_t last = inst->ictr;
  long budget = 200 + 64 * long(p.words.size()) * 20;
  sim_chip_mem_ref = note_access;
  dev_mem_note_changed();
  struct unhook {
    ~unhook() {
      sim_chip_mem_ref = nullptr;
      dev_mem_note_changed();
    }
  } unhook_at_return;
  for (long c = 0;; ++c) {
    if (c > budget) return "the run does not reach the end of the block";
    sim_clock_device(DEV);
    if (inst->ictr == last) continue;
    last = inst->ictr;
    uint32_t v[4] = {};
    dev_reg_read(DEV, pc_group_, pc_row_, v);
    if (v[0] == p.end + 1) break;
    if (v[0] < PROG || v[0] > p.end + 1) return "the run leaves the block";
  }
  for (int i = 0; i < NREGS; ++i) {
    uint32_t v[4] = {};
    dev_reg_read(DEV, group_[i], row_[i], v);
    out.regs[i] = v[0];
  }
  // The data: the image, and what the run wrote. A write outside the data
  // could not be put back: the generator and the filter of kiv's own
  // blocks keep every address inside.
  memcpy(out.mem, image_, sizeof out.mem);
  if (writes.overflow) return "the run writes too many words";
  for (int i = 0; i < writes.n; ++i) {
    int sp = data_index(writes.space[i]);
    uint32_t a = writes.addr[i];
    if (sp < 0 || a >= DATA_END) {
      char b[64];
      snprintf(b, sizeof b, "the run writes outside the data (space %u, $%04x)", writes.space[i], a);
      polluted_ = true;
      return b;
    }
    sim_mem_read(spaces[sp], a, 1, &out.mem[sp][a]);
  }
  return "";
}

std::string checker::check(const std::vector<std::string>& original, const std::vector<std::string>& rewritten,
                           uint64_t seed) {
  program po, pr;
  std::string e = assemble(original, po);
  if (e.empty()) {
    e = assemble(rewritten, pr);
    if (!e.empty()) e = "kiv's rewrite: " + e;
  } else {
    e = "the original: " + e;
  }
  auto both = [&] { return "original:\n" + listing(original) + "kiv:\n" + listing(rewritten); };
  if (!e.empty()) return e + "\n" + both();
  if (po.words == pr.words) {
    ++same_words;
    return "";
  }
  ++runs;
  start_state s;
  s.make(seed);
  static snapshot so, sr;
  e = run(po, s, so);
  if (!e.empty()) return "the original: " + e + "\n" + both();
  e = run(pr, s, sr);
  if (!e.empty()) return "kiv's rewrite: " + e + "\n" + both();
  char b[160];
  for (int i = 0; i < NREGS; ++i)
    if (so.regs[i] != sr.regs[i]) {
      snprintf(b, sizeof b, "register %s: $%06x after the original, $%06x after kiv's rewrite (seed %llu)\n",
               reg_names[i], so.regs[i], sr.regs[i], static_cast<unsigned long long>(seed));
      return b + both();
    }
  for (int sp = 0; sp < 3; ++sp)
    for (uint32_t a = 0; a < DATA_END; ++a)
      if (so.mem[sp][a] != sr.mem[sp][a]) {
        snprintf(b, sizeof b, "memory %c:$%02x: $%06x after the original, $%06x after kiv's rewrite (seed %llu)\n",
                 "xyp"[sp], a, so.mem[sp][a], sr.mem[sp][a], static_cast<unsigned long long>(seed));
        return b + both();
      }
  return "";
}

// ---------------------------------------------------------------- kiv's side

namespace {

std::string join(const std::vector<std::string>& lines) {
  std::string t;
  for (const std::string& l : lines) t += l + "\n";
  return t;
}

// kiv's block loop over a text, in process, from a clean start (no loop
// flag, no address register written before).
template <typename F>
void each_block(const std::string& text, F f) {
  using namespace kiv;
  kiv_loop_flag = 0;
  for (bool& w : kiv_written_aregs) w = false;
  FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (!in) abort();
  // A buffer of its own: the stream's allocated one would cost a page per
  // block under the sanitizers.
  static char buffer[512];
  setvbuf(in, buffer, _IOFBF, sizeof buffer);
  kiv_reader r;
  kiv_reader_init(&r, in);
  while (kiv_block* b = kiv_read_block(&r)) {
    f(b);
    kiv_block_free(b);
  }
  fclose(in);
}

}  // namespace

std::vector<std::string> kiv_rewrite(const std::vector<std::string>& lines) {
  using namespace kiv;
  std::string text = join(lines), out;
  if (text.empty()) return {};
  each_block(text, [&](kiv_block* b) {
    kiv_block* o = kiv_optimize_block(b);
    kiv_format_block(o, out, false);
    if (o != b) kiv_block_free(o);
  });
  return kivsym::lines_of(out);
}

std::vector<std::vector<std::string>> kiv_rewrite_batch(const std::string& kiv_program,
                                                        const std::vector<std::vector<std::string>>& blocks,
                                                        const std::string& scratch_dir) {
  std::string in = scratch_dir + "/kivsim_batch.asm", out = scratch_dir + "/kivsim_batch.out";
  {
    std::ofstream f(in);
    for (size_t i = 0; i < blocks.size(); ++i) f << "kivsim_" << i << "\n" << join(blocks[i]);
    f << "kivsim_" << blocks.size() << "\n";
  }
  std::string cmd = "'" + kiv_program + "' -i '" + in + "' -o '" + out + "'";
  int rc = system(cmd.c_str());
  if (rc != 0) return {};
  std::ifstream f(out);
  std::stringstream ss;
  ss << f.rdbuf();
  std::vector<std::vector<std::string>> result;
  size_t next = 0;
  for (const std::string& l : kivsym::lines_of(ss.str())) {
    if (l == "kivsim_" + std::to_string(next)) {
      if (next > 0 && next > result.size()) return {};
      ++next;
      if (next <= blocks.size()) result.emplace_back();
      continue;
    }
    if (result.empty()) return {};
    result.back().push_back(l);
  }
  if (next != blocks.size() + 1) return {};
  return result;
}

// ---------------------------------------------------------------- kiv's own blocks of a text

namespace {

using namespace kiv;

bool is_jump_like(int opc) {
  return opc == OP_J || opc == OP_JMP || opc == OP_JS || opc == OP_JSR || opc == OP_JCLR || opc == OP_JSET ||
         opc == OP_JSCLR || opc == OP_JSSET || opc == OP_DO;
}

// Symbols stand for a data address, or for the end in a jump's or loop's
// target.
void replace_symbols(kiv_expr* e, bool target) {
  if (!e) return;
  if (e->type == EX_SYM) {
    if (target) {
      e->sym = kiv_intern(END_LABEL, strlen(END_LABEL));
    } else {
      e->type = EX_INT;
      e->value = 0x80;
    }
    return;
  }
  if (e->type == EX_REG) return;
  replace_symbols(e->left, target);
  if (e->type >= EX_AND && e->type <= EX_MOD) replace_symbols(e->right, target);
}

// Whether the checker's start state makes the operation safe to run: no
// address register, offset or modifier loaded from data (it would point
// anywhere), no control register or program memory written.
bool safe(const kiv_operation* op) {
  for (int i = 0; i < op->n_out; ++i) {
    const kiv_operand* o = op->out[i];
    if (o->kind == KIND_PMEM) return false;
    if (o->kind != KIND_REG) continue;
    if (kiv_is_ctrl(o->regno) && o->regno != REG_CCR && o->regno != REG_MR) return false;
    if (!kiv_is_areg(o->regno) || (o->flags & OPF_MODIFIED)) continue;
    if (op->opcode == OP_LUA || op->opcode == OP_NORM || op->opcode == OP_T) continue;
    if (op->opcode == OP_MOVE && op->in[0]->kind == KIND_EXPR && !kiv_is_mreg(o->regno)) continue;
    if (op->opcode == OP_MOVE && op->in[0]->kind == KIND_REG && kiv_is_areg(op->in[0]->regno) &&
        kiv_is_mreg(op->in[0]->regno) == kiv_is_mreg(o->regno))
      continue;
    return false;
  }
  return true;
}

// The address-unit registers an instruction writes (not by an addressing
// mode's update) and those it reads.
uint32_t aregs(const kiv_instruction* ins, bool written) {
  uint32_t set = 0;
  for (int k = 0; k < ins->n_ops; ++k) {
    const kiv_operation* op = ins->ops[k];
    int n = written ? op->n_out : op->n_in;
    for (int i = 0; i < n; ++i) {
      const kiv_operand* o = written ? op->out[i] : op->in[i];
      if (o->kind == KIND_REG && kiv_is_areg(o->regno) && !(written && (o->flags & OPF_MODIFIED)))
        set |= 1u << (o->regno - 10);
    }
  }
  return set;
}

// The block's lines. With spaced, a nop goes between an instruction that
// writes an address register and the next one that reads it: the pipeline
// would read the old value there, which no programmer means (the assembler
// warns of it) and kiv never writes.
void instruction_lines(const kiv_block* b, int count, std::vector<std::string>& out, bool spaced) {
  for (int i = 0; i < count; ++i) {
    if (spaced && i > 0 && (aregs(b->ins[i - 1], true) & aregs(b->ins[i], false))) out.push_back("\tnop");
    std::string s;
    kiv_print_instruction(b->ins[i], s);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    out.push_back(s);
  }
}

}  // namespace

std::vector<block_pair> kiv_text_blocks(const std::string& text, int* skipped) {
  std::vector<block_pair> out;
  *skipped = 0;
  each_block(text, [&](kiv_block* b) {
    if (b->count == 0) return;
    bool ok = true;
    for (int i = 0; i < b->count; ++i)
      for (int k = 0; k < b->ins[i]->n_ops; ++k) {
        kiv_operation* op = b->ins[i]->ops[k];
        ok &= safe(op);
        for (int j = 0; j < op->n_in; ++j)
          if (op->in[j]->kind != KIND_REG) replace_symbols(op->in[j]->expr, is_jump_like(op->opcode));
        for (int j = 0; j < op->n_out; ++j)
          if (op->out[j]->kind != KIND_REG) replace_symbols(op->out[j]->expr, false);
      }
    if (!ok) {
      ++*skipped;
      return;
    }
    const kiv_instruction* last = b->ins[b->count - 1];
    bool barrier = (last->ops[0]->cls & CL_BARRIER) != 0;
    block_pair p;
    instruction_lines(b, b->count - (barrier ? 1 : 0), p.original, true);
    kiv_block* o = kiv_optimize_block(b);
    std::vector<std::string> all;
    instruction_lines(o, o->count, all, false);
    if (o != b) kiv_block_free(o);
    // The barrier comes last in both.
    if (barrier) {
      if (all.empty()) return;
      all.pop_back();
    }
    p.rewritten = all;
    out.push_back(p);
  });
  return out;
}

}  // namespace kivsim
