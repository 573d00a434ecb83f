// Random legal straight-line programs for the differential test of the
// engine against the instruction-set reference: assembly text, assembled
// by the one-line assembler, with a random start state. Every candidate
// instruction is run on the reference first and kept only when it stays
// inside the programs' rules:
// - data in internal X and Y memory ($0000-$00FF), P data in $0180-$01FF,
//   the program from $0040 on, nothing in the peripheral space;
// - address arithmetic where it is defined (modulo buffers stepped by less
//   than their length, the register inside its buffer);
// - no address register, offset or modifier written by a move and used for
//   an address by the next instruction (the pipeline reads it before the
//   move lands), and none written by a move and updated by the same one;
// - the stack empty between instructions outside loops and calls, no
//   trace, no double-precision mode, no loop flag outside a DO.
// Jumps and calls go forward over one instruction; subroutines, DO loops
// and REP are modelled whole.
#pragma once
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/asm.h"
#include "isa/dis.h"
#include "sim/core_words_fixture.h"
#include "sim/ref_isa.h"

namespace DSP_NS {

constexpr uint32_t GEN_ORG = 0x40, GEN_END = 0x170;       // program area
constexpr uint32_t GEN_SUB = 0x170, GEN_SUB_END = 0x180;  // one subroutine
constexpr uint32_t GEN_PDATA = 0x180, GEN_PDATA_END = 0x200;
constexpr uint32_t GEN_DATA_END = 0x100;                  // X and Y data

struct gen_line {
  uint32_t addr;
  std::string text;
  uint32_t words[2];
  int count;
};

struct gen_program {
  std::vector<gen_line> lines;  // in address order (the subroutine last)
  ref::isa_regs start;
  int steps = 0;                // instruction boundaries the reference passes
  std::string listing() const {
    std::string t;
    char b[32];
    std::vector<gen_line> sorted = lines;
    std::sort(sorted.begin(), sorted.end(), [](const gen_line& x, const gen_line& y) { return x.addr < y.addr; });
    for (const gen_line& l : sorted) {
      snprintf(b, sizeof b, "  %04x  ", l.addr);
      t += b + l.text + "\n";
    }
    return t;
  }
};

class isa_gen {
 public:
  // The generator runs its candidates on `scratch`, whose memory is the
  // programs' start image, and leaves that memory as it found it.
  isa_gen(uint64_t seed, const ref::isa_cfg& cfg, ref::isa_state& scratch) : rng_(seed), cfg_(cfg), s_(scratch) {}

  // Instructions the programs leave out (known disagreements of the engine).
  std::function<bool(const gen_line&)> skip;

  bool make(gen_program& p) {
    p = gen_program();
    journal_.clear();
    random_start();
    p.start = s_;
    at_ = GEN_ORG;
    prev_written_ = 0;
    int want = 6 + int(rng_.below(10));
    int made = 0, tries = 0;
    sub_used_ = false;
    while (made < want && tries < 400 && at_ < GEN_END - 8) {
      tries++;
      if (unit(p)) made++;
    }
    undo_all();
    return made > 0;
  }

  // How often each kind of unit was kept, by name.
  std::vector<std::pair<const char*, long>> mix() const {
    std::vector<std::pair<const char*, long>> m;
    for (int i = 0; i < K_COUNT; i++) m.push_back({kind_name[i], kept_[i]});
    return m;
  }

 private:
  enum kind : int { K_ALU, K_BIT, K_JUMP, K_CALL, K_CTRL, K_PMEM, K_LUA, K_TCC, K_NORM, K_DIV, K_MPYI,
                    K_INCDEC, K_CCR, K_REP, K_DO, K_COUNT };
  static constexpr const char* kind_name[K_COUNT] = {
      "alu+moves", "bit ops", "jumps", "calls", "control moves", "p moves", "lua", "tcc", "norm", "div",
      "mpy #n", "inc/dec", "and/or ccr mr", "rep", "do"};

  test_rng rng_;
  ref::isa_cfg cfg_;
  ref::isa_state& s_;
  uint32_t at_ = GEN_ORG;
  uint32_t prev_written_ = 0;
  bool sub_used_ = false;
  long kept_[K_COUNT] = {};
  std::vector<ref::mem_access> journal_;  // every write of the program, for the undo

  uint32_t pick(uint32_t n) { return rng_.below(n); }
  bool chance(uint32_t pct) { return rng_.below(100) < pct; }
  static std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2))) {
    char b[128];
    va_list ap;
    va_start(ap, f);
    vsnprintf(b, sizeof b, f, ap);
    va_end(ap);
    return b;
  }

  // ---- the start state ----

  uint32_t word24() {
    switch (pick(6)) {
      case 0: return 0;
      case 1: return 0x800000;
      case 2: return 0x7FFFFF;
      case 3: return pick(2) ? 0xFFFFFF : 1;
      default: return uint32_t(rng_.next()) & 0xFFFFFF;
    }
  }
  ref::i128 acc56() {
    uint32_t lo = word24(), mid = word24(), ext;
    switch (pick(4)) {
      case 0: ext = mid & 0x800000 ? 0xFF : 0; break;             // fits in 48 bits
      case 1: ext = pick(2) ? 1 : 0xFE; break;                    // needs the extension
      case 2: ext = uint32_t(rng_.next()) & 0xFF; break;
      default: return ref::from_parts(pick(2) ? 0 : lo, mid, mid & 0x800000 ? 0xFF : 0);
    }
    return ref::from_parts(lo, mid, ext);
  }
  void address_register(int i) {
    switch (pick(8)) {
      case 0: case 1: case 2: {  // modulo
        static const uint32_t ms[] = {1, 3, 4, 7, 9, 15, 20, 31};
        uint32_t m = ms[pick(8)], block = ref::agu_block(m);
        uint32_t base = (0x40 + pick(0x80)) & ~(block - 1);
        s_.m[i] = m;
        s_.r[i] = base + pick(m + 1);
        s_.n[i] = pick(m + 1) & 0xFFFF;
        if (pick(2)) s_.n[i] = (0x10000 - s_.n[i]) & 0xFFFF;
        return;
      }
      case 3:  // reverse carry over the first 256 words
        s_.m[i] = 0;
        s_.r[i] = pick(0x100);
        s_.n[i] = 1u << pick(8);
        return;
      case 4:
        if (!cfg_.base_core) {  // multiple wrap
          uint32_t mask = (1u << (1 + pick(5))) - 1;
          s_.m[i] = 0x8000 | mask;
          s_.r[i] = 0x40 + pick(0x80);
          s_.n[i] = pick(4);
          return;
        }
        [[fallthrough]];
      default:
        s_.m[i] = 0xFFFF;
        s_.r[i] = 0x50 + pick(0x60);
        s_.n[i] = (pick(9) - 4) & 0xFFFF;
        return;
    }
  }
  void random_start() {
    static_cast<ref::isa_regs&>(s_) = ref::isa_regs();
    s_.alu.a = acc56();
    s_.alu.b = acc56();
    s_.alu.x0 = word24(), s_.alu.x1 = word24(), s_.alu.y0 = word24(), s_.alu.y1 = word24();
    static const uint32_t scale[3] = {0, 0x400, 0x800};
    s_.alu.sr = (0x300 | scale[pick(3)] | pick(0x80)) & cfg_.sr_mask;
    for (int i = 0; i < 8; i++) address_register(i);
    s_.la = pick(0x10000);
    s_.lc = pick(0x10000);
    s_.pc = GEN_ORG;
  }

  // ---- text of operands ----

  static const char* acc(int b) { return b ? "b" : "a"; }
  std::string ea_text(int mode, int reg) {
    switch (mode) {
      case 0: return fmt("(r%d)-n%d", reg, reg);
      case 1: return fmt("(r%d)+n%d", reg, reg);
      case 2: return fmt("(r%d)-", reg);
      case 3: return fmt("(r%d)+", reg);
      case 4: return fmt("(r%d)", reg);
      case 5: return fmt("(r%d+n%d)", reg, reg);
      case 6: return fmt(">$%x", pick(GEN_DATA_END));
      default: return fmt("-(r%d)", reg);
    }
  }
  // An effective address for memory: every mode, the absolute one
  // sometimes; the immediate for a read when allowed.
  std::string mem_ea(bool read) {
    uint32_t k = pick(20);
    if (k == 0) return ea_text(6, 0);
    if (k == 1 && read) return fmt("#>$%x", word24());
    static const int modes[7] = {0, 1, 2, 3, 4, 5, 7};
    return ea_text(modes[pick(7)], int(pick(8)));
  }
  std::string short_addr() { return fmt("<$%x", pick(0x40)); }
  const char* reg24() {
    static const char* r[] = {"x0", "x1", "y0", "y1"};
    return r[pick(4)];
  }
  // A data register as a move's source or destination (no address registers:
  // random data there would leave the data area).
  const char* data_reg(int no_acc_part) {
    static const char* r[] = {"x0", "x1", "y0", "y1", "a", "b", "a0", "b0", "a1", "b1", "a2", "b2"};
    return r[no_acc_part ? pick(6) : pick(12)];
  }

  // ---- the data-ALU part ----

  struct alu_text {
    std::string text;
    int dst = -1;        // 0 a, 1 b, -1 none written
    bool logical = false;
  };
  alu_text alu_op() {
    alu_text t;
    int d = int(pick(2));
    const char* D = acc(d);
    const char* other = acc(!d);
    static const char* one[] = {"tst", "clr", "rnd", "not", "asr", "asl", "lsr", "lsl", "abs", "neg", "ror", "rol"};
    static const char* pairs[] = {"x0,x0", "y0,y0", "x1,x0", "y1,y0", "x0,y1", "y0,x0", "x1,y0", "y1,x1"};
    static const char* mul[] = {"mpy", "mpyr", "mac", "macr"};
    std::string mn;
    switch (pick(10)) {
      case 0: t.text = "move"; return t;
      case 1: case 2: {
        static const char* m[] = {"add", "sub"};
        static const char* s[] = {"x", "y", "x0", "y0", "x1", "y1"};
        mn = m[pick(2)];
        t.text = mn + " " + (pick(7) ? s[pick(6)] : other) + "," + D;
        break;
      }
      case 3: {
        static const char* m[] = {"tfr", "cmp", "cmpm"};
        mn = m[pick(3)];
        t.text = mn + " " + (pick(5) ? reg24() : other) + "," + D;
        break;
      }
      case 4: {
        static const char* m[] = {"adc", "sbc", "addl", "addr", "subl", "subr"};
        int k = int(pick(6));
        mn = m[k];
        t.text = mn + " " + (k < 2 ? (pick(2) ? "x" : "y") : other) + "," + D;
        break;
      }
      case 5: {
        static const char* m[] = {"and", "or", "eor"};
        mn = m[pick(3)];
        t.text = mn + " " + reg24() + "," + D;
        t.logical = true;
        break;
      }
      case 6: case 7: {
        mn = one[pick(12)];
        t.text = mn + " " + D;
        t.logical = mn == "not" || mn == "lsr" || mn == "lsl" || mn == "ror" || mn == "rol";
        break;
      }
      default:
        mn = mul[pick(4)];
        t.text = mn + " " + (pick(3) ? "" : "-") + pairs[pick(8)] + "," + D;
        break;
    }
    if (mn != "tst" && mn != "cmp" && mn != "cmpm") t.dst = d;
    return t;
  }
  // Whether a move into register `r` clashes with the operation's destination.
  static bool clashes(const alu_text& op, const std::string& r) {
    if (op.dst < 0) return false;
    const char* D = acc(op.dst);
    if (r == D || r == std::string(D) + "1") return true;
    if (r == std::string(D) + "10" || r == "ab" || r == "ba") return true;
    if (op.logical) return false;
    return r == std::string(D) + "0" || r == std::string(D) + "2";
  }

  // A parallel move for the operation, or "" for none; regs get the
  // registers it writes.
  std::string parallel_move(std::vector<std::string>& regs) {
    auto into = [&](const std::string& r) {
      regs.push_back(r);
      return r;
    };
    const char* xy = pick(2) ? "x" : "y";
    switch (pick(11)) {
      case 0: return "";
      case 1: {  // immediate short
        int k = int(pick(3));
        if (k == 0) return fmt("#$%x,", pick(0x100)) + into(data_reg(0));
        if (k == 1) return fmt("#$%x,", 0x40 + pick(0x80)) + into(fmt("r%d", pick(8)));
        return fmt("#$%x,", pick(5)) + into(fmt("n%d", pick(8)));
      }
      case 2: {  // register to register
        if (pick(4) == 0) {
          int a = int(pick(8)), b = int(pick(8));
          const char* k = pick(2) ? "r" : "n";
          return fmt("%s%d,", k, a) + into(fmt("%s%d", k, b));
        }
        return std::string(data_reg(0)) + "," + into(data_reg(0));
      }
      case 3: return ea_text(int(pick(4)), int(pick(8)));  // address update
      case 4: case 5: {  // X or Y memory
        bool read = pick(2);
        // Address registers are written to memory, never read from it.
        std::string src = pick(4) ? data_reg(0) : fmt("%s%d", pick(2) ? "r" : "n", pick(8));
        if (pick(4) == 0) {
          std::string a = short_addr();
          return read ? fmt("%s:%s,", xy, a.c_str()) + into(data_reg(0)) : src + "," + xy + ":" + a;
        }
        std::string e = mem_ea(read);
        return read ? std::string(xy) + ":" + e + "," + into(data_reg(0)) : src + "," + xy + ":" + e;
      }
      case 6: {  // L memory
        static const char* l[] = {"a10", "b10", "x", "y", "a", "b", "ab", "ba"};
        std::string r = l[pick(8)];
        bool read = pick(2);
        std::string e = pick(4) == 0 ? short_addr() : mem_ea(false);
        if (read) {
          regs.push_back(r);
          if (r == "x") regs.push_back("x0"), regs.push_back("x1");
          if (r == "y") regs.push_back("y0"), regs.push_back("y1");
          return "l:" + e + "," + r;
        }
        return r + ",l:" + e;
      }
      case 7: case 8: {  // XY memory
        static const char* xr[] = {"x0", "x1", "a", "b"};
        static const char* yr[] = {"y0", "y1", "a", "b"};
        static const int mm[] = {4, 1, 2, 3};
        int rx = int(pick(8)), ry = (rx < 4 ? 4 : 0) + int(pick(4));
        std::string ex = "x:" + ea_text(mm[pick(4)], rx), ey = "y:" + ea_text(mm[pick(4)], ry);
        std::string h1 = pick(2) ? ex + "," + into(xr[pick(4)]) : std::string(xr[pick(4)]) + "," + ex;
        std::string h2 = pick(2) ? ey + "," + into(yr[pick(4)]) : std::string(yr[pick(4)]) + "," + ey;
        return h1 + " " + h2;
      }
      case 9: {  // X memory and register, register and Y memory
        bool read = pick(2);
        std::string e = mem_ea(read);
        if (pick(2)) {
          static const char* xr[] = {"x0", "x1", "a", "b"};
          std::string m = read ? "x:" + e + "," + into(xr[pick(4)]) : std::string(xr[pick(4)]) + ",x:" + e;
          return m + " " + acc(int(pick(2))) + "," + into(pick(2) ? "y1" : "y0");
        }
        static const char* yr[] = {"y0", "y1", "a", "b"};
        std::string m = read ? "y:" + e + "," + into(yr[pick(4)]) : std::string(yr[pick(4)]) + ",y:" + e;
        return std::string(acc(int(pick(2)))) + "," + into(pick(2) ? "x1" : "x0") + " " + m;
      }
      default: {  // the exchange forms
        int d = int(pick(2));
        std::string e = ea_text(int("0123457"[pick(7)] - '0'), int(pick(8)));
        regs.push_back(acc(d));
        if (pick(2)) return fmt("%s,x:%s x0,%s", acc(d), e.c_str(), acc(d));
        return fmt("y0,%s %s,y:%s", acc(d), acc(d), e.c_str());
      }
    }
  }
  std::string alu_instruction() {
    for (;;) {
      alu_text op = alu_op();
      std::vector<std::string> regs;
      std::string mv = parallel_move(regs);
      bool bad = false;
      for (const std::string& r : regs) bad |= clashes(op, r);
      if (bad || (op.text == "move" && mv.empty())) continue;
      return mv.empty() ? op.text : op.text + " " + mv;
    }
  }

  // ---- the other instructions ----

  std::string cond() {
    static const char* c[] = {"cc", "ge", "ne", "pl", "nn", "ec", "lc", "gt", "cs", "lt", "eq", "mi", "nr", "es", "ls", "le"};
    return c[pick(16)];
  }
  std::string bit_operand() {
    const char* xy = pick(2) ? "x" : "y";
    switch (pick(4)) {
      case 0: return std::string(xy) + ":" + short_addr();
      case 1: return std::string(xy) + ":" + ea_text(int("0123457"[pick(7)] - '0'), int(pick(8)));
      case 2: return std::string(xy) + ":" + ea_text(6, 0);
      default: return data_reg(0);
    }
  }
  std::string bit_instruction() {
    static const char* m[] = {"bset", "bclr", "bchg", "btst"};
    return fmt("%s #$%x,", m[pick(4)], pick(24)) + bit_operand();
  }
  std::string control_move() {
    static const char* dc[] = {"la", "lc", "m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7", "sr", "omr", "sp"};
    int k = int(pick(13));
    std::string r = dc[k];
    bool readable_only = k >= 10;  // sr, omr and sp are read; sr only by an immediate
    switch (pick(4)) {
      case 0:
        if (k >= 2 && k <= 9) return fmt("move #$%x,%s", safe_modifier(k - 2), r.c_str());
        if (k == 10) return fmt("move #$%x,sr", pick(0x80));
        if (readable_only) break;
        return fmt("move #$%x,%s", pick(0x100), r.c_str());
      case 1:
        if (readable_only || (k >= 2 && k <= 9)) break;
        return fmt("move %s:%s,%s", pick(2) ? "x" : "y", (pick(3) ? mem_ea(true) : short_addr()).c_str(), r.c_str());
      case 2:
        if (readable_only || (k >= 2 && k <= 9)) break;
        return fmt("move %s,%s", data_reg(1), r.c_str());
      default: break;
    }
    if (pick(2)) {
      std::string e = pick(3) ? mem_ea(false) : short_addr();
      return fmt("move %s,%s:%s", r.c_str(), pick(2) ? "x" : "y", e.c_str());
    }
    return fmt("move %s,%s", r.c_str(), data_reg(1));
  }
  // A modifier under which register i's address and offset stay defined.
  uint32_t safe_modifier(int i) {
    for (int t = 0; t < 8; t++) {
      static const uint32_t ms[] = {0, 1, 3, 7, 9, 15, 31, 0x3F, 0xFF};
      uint32_t m = ms[pick(9)];
      bool ok = true;
      for (uint32_t mode : {0u, 1u, 2u, 3u, 5u, 7u}) ok &= ref::agu_in_domain(s_.r[i], s_.n[i], m, mode, cfg_.base_core);
      if (ok) return m;
    }
    return 0xFF;
  }
  std::string one(kind k) {
    switch (k) {
      case K_ALU: return alu_instruction();
      case K_BIT: return bit_instruction();
      case K_CTRL: return control_move();
      case K_PMEM: {
        std::string p = pick(2) ? fmt("p:$%x", GEN_PDATA + pick(0x80)) : "p:" + ea_text(int(pick(6)), int(pick(8)));
        return pick(2) ? "move " + p + "," + data_reg(1) : std::string("move ") + data_reg(1) + "," + p;
      }
      case K_LUA: return fmt("lua %s,%s%d", ea_text(int(pick(4)), int(pick(8))).c_str(), pick(4) ? "r" : "n", pick(8));
      case K_TCC: {
        std::string src = pick(3) ? reg24() : "", d = acc(int(pick(2)));
        if (src.empty()) src = d == "a" ? "b" : "a";
        std::string t = "t" + cond() + " " + src + "," + d;
        if (pick(2)) t += fmt(" r%d,r%d", pick(8), pick(8));
        return t;
      }
      case K_NORM: return fmt("norm r%d,%s", pick(8), acc(int(pick(2))));
      case K_DIV: return fmt("div %s,%s", reg24(), acc(int(pick(2))));
      case K_MPYI: {
        static const char* m[] = {"mpy", "mpyr", "mac", "macr"};
        return fmt("%s %s%s,#$%x,%s", m[pick(4)], pick(2) ? "-" : "", reg24(), 1 + pick(23), acc(int(pick(2))));
      }
      case K_INCDEC: return fmt("%s %s", pick(2) ? "inc" : "dec", acc(int(pick(2))));
      case K_CCR: {
        switch (pick(4)) {
          case 0: return fmt("and #$%x,ccr", pick(0x100));
          case 1: return fmt("or #$%x,ccr", pick(0x100));
          case 2: return fmt("and #$%x,mr", 0xF0 | pick(0x10));
          default: return fmt("or #$%x,mr", pick(4));
        }
      }
      default: return "nop";
    }
  }

  // ---- assembling and trying ----

  bool assemble(const std::string& text, uint32_t addr, gen_line& l) {
    asm_line(text.c_str());
    int n = asm_count();
    if (n < 1) return false;
    l = {addr, text, {asm_result.words[0], n == 2 ? asm_result.words[1] : 0}, n};
    uint32_t cls = cfg_.base_core ? dis_class_of(l.words[0]) : dis_class_of_ext(l.words[0]);
    return dis_legal_table[cls](l.words[0]) == 1 && !(skip && skip(l));
  }
  void place(const gen_line& l) {
    for (int i = 0; i < l.count; i++) {
      uint32_t a = l.addr + uint32_t(i);
      journal_.push_back({ref::MP, true, uint16_t(a), s_.mem[ref::MP][a]});
      s_.mem[ref::MP][a] = l.words[i];
    }
  }
  void undo_to(size_t mark) {
    while (journal_.size() > mark) {
      const ref::mem_access& j = journal_.back();
      s_.mem[j.space][j.addr] = j.old;
      journal_.pop_back();
    }
  }
  void undo_all() { undo_to(0); }

  // Runs the reference from the unit's start until pc reaches `end`;
  // false when a step breaks the programs' rules.
  bool run_unit(uint32_t end, int& steps, bool allow_stack) {
    for (int i = 0; i < 120; i++) {
      if (s_.pc == end && !s_.rep_active) return allow_stack || (s_.sp == 0 && !(s_.alu.sr & 0x8000));
      uint32_t pc = s_.pc;
      if (!((pc >= GEN_ORG && pc < GEN_END) || (pc >= GEN_SUB && pc < GEN_SUB_END))) return false;
      int res = ref::isa_step(s_, cfg_);
      for (const ref::mem_access& a : s_.log)
        if (a.write) journal_.push_back(a);
      if (res != ref::STEP_OK) return false;
      steps++;
      for (const ref::mem_access& a : s_.log) {
        bool ok = a.space == ref::MP ? a.addr >= GEN_PDATA && a.addr < GEN_PDATA_END : a.addr < GEN_DATA_END;
        if (!ok) return false;
      }
      if (s_.agu_outside) return false;
      if (s_.agu_used & prev_written_) return false;
      if (s_.agu_used & s_.addr_written) return false;
      prev_written_ = s_.addr_written;
      if (s_.sp & 0x30) return false;
      if (s_.alu.sr & 0x6000) return false;  // trace, double precision
      if (s_.omr != 0) return false;
      for (int r = 0; r < 8; r++)
        if (s_.m[r] != 0xFFFF && s_.m[r] != 0 && !(s_.m[r] & 0x8000) &&
            !ref::agu_in_domain(s_.r[r], s_.n[r], s_.m[r], 3, cfg_.base_core))
          return false;
    }
    return false;
  }

  kind pick_kind() {
    static const int w[K_COUNT] = {50, 6, 6, 3, 6, 3, 2, 3, 2, 2, 2, 2, 2, 3, 3};
    int total = 0;
    for (int x : w) total += x;
    int r = int(pick(uint32_t(total)));
    for (int k = 0; k < K_COUNT; k++) {
      if (r < w[k]) {
        if (cfg_.base_core && (k == K_MPYI || k == K_INCDEC)) return K_ALU;
        return kind(k);
      }
      r -= w[k];
    }
    return K_ALU;
  }

  // One unit: an instruction, or a jump with the instruction it may skip, a
  // call of the subroutine, a REP with its instruction, a DO with its body.
  bool unit(gen_program& p) {
    kind k = pick_kind();
    std::vector<gen_line> lines;
    uint32_t a = at_;
    auto add = [&](const std::string& text) {
      gen_line l;
      if (!assemble(text, a, l)) return false;
      lines.push_back(l);
      a += uint32_t(l.count);
      return true;
    };
    std::vector<gen_line> sub;
    switch (k) {
      case K_JUMP: case K_CALL: {
        // The jump is assembled with its target known: the skipped
        // instruction is made first, at the address after the jump.
        bool call = k == K_CALL;
        if (call && sub_used_) return false;
        std::string j;
        int form = int(pick(4));
        int jlen = form >= 2 ? 2 : 1;
        gen_line skipped;
        std::string st = one(K_ALU);
        if (!assemble(st, a + uint32_t(jlen), skipped)) return false;
        uint32_t target = a + uint32_t(jlen) + uint32_t(skipped.count);
        if (call) {
          // The subroutine: one instruction, then rts.
          gen_line l1, l2;
          if (!assemble(one(K_ALU), GEN_SUB, l1) || !assemble("rts", GEN_SUB + uint32_t(l1.count), l2)) return false;
          sub = {l1, l2};
          target = GEN_SUB;
        }
        const char* base = call ? (form == 1 ? "js" : "jsr") : (form == 1 ? "j" : "jmp");
        switch (form) {
          case 0: j = fmt("%s $%x", base, target); break;
          case 1: j = fmt("%s%s $%x", base, cond().c_str(), target); break;
          default: {
            static const char* m[] = {"jclr", "jset", "jsclr", "jsset"};
            const char* mn = m[pick(2) + (call ? 2 : 0)];
            std::string op = pick(2) ? std::string(data_reg(0)) : std::string(pick(2) ? "x:" : "y:") + short_addr();
            j = fmt("%s #$%x,%s,$%x", mn, pick(24), op.c_str(), target);
            break;
          }
        }
        if (!add(j) || lines[0].count != jlen) return false;
        lines.push_back(skipped);
        a += uint32_t(skipped.count);
        break;
      }
      case K_REP: {
        if (!add(fmt("rep #$%x", 1 + pick(4)))) return false;
        std::string t = alu_instruction();
        if (!add(t) || lines.back().count != 1) return false;
        break;
      }
      case K_DO: {
        // A body of one to three instructions; sometimes an inner loop
        // first, ending before the outer one.
        std::vector<gen_line> b;
        uint32_t ba = a + 2;
        auto body = [&](int count) {
          for (int i = 0; i < count; i++) {
            gen_line l;
            if (!assemble(alu_instruction(), ba, l)) return false;
            b.push_back(l);
            ba += uint32_t(l.count);
          }
          return true;
        };
        if (pick(4) == 0) {
          size_t at_inner = b.size();
          uint32_t inner_at = ba;
          ba += 2;
          if (!body(1 + int(pick(2)))) return false;
          gen_line d;
          if (!assemble(fmt("do #$%x,$%x", 1 + pick(3), ba), inner_at, d)) return false;
          b.insert(b.begin() + long(at_inner), d);
        }
        if (!body(1 + int(pick(3)))) return false;
        if (!add(fmt("do #$%x,$%x", 1 + pick(3), ba))) return false;
        for (const gen_line& l : b) lines.push_back(l);
        a = ba;
        break;
      }
      default:
        if (!add(one(k))) return false;
        break;
    }
    if (a > GEN_END) return false;
    ref::isa_regs saved = s_;
    uint32_t saved_written = prev_written_;
    size_t mark = journal_.size();
    for (const gen_line& l : lines) place(l);
    for (const gen_line& l : sub) place(l);
    int steps = 0;
    if (!run_unit(a, steps, false)) {
      static_cast<ref::isa_regs&>(s_) = saved;
      prev_written_ = saved_written;
      undo_to(mark);
      return false;
    }
    for (const gen_line& l : lines) p.lines.push_back(l);
    if (!sub.empty()) {
      sub_used_ = true;
      for (const gen_line& l : sub) p.lines.push_back(l);
    }
    p.steps += steps;
    at_ = a;
    kept_[k]++;
    return true;
  }
};

}  // namespace DSP_NS
