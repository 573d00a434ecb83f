// Random blocks of assembly in the spelling kiv reads and the one-line
// assembler takes, for the simulation check (kivsim_check.h). Every block
// runs from the start state the checker makes, so the generator keeps to
// what that state makes safe:
// - data addresses through r0-r7 (linear, modulo or reverse carry, offsets
//   of at most 2), short absolute addresses below $40 and long ones below
//   $100, all inside the filled X, Y and P data;
// - blocks of at most 24 instructions, loop and repeat counts of 1 to 4, so
//   no address register walks out of the data;
// - address registers written only with addresses (immediates, lua, norm,
//   conditional transfers between r registers), modifiers only with the
//   linear or a modulo value, and never used for an address by the
//   instruction right after the one that wrote them (the pipeline reads the
//   old value there; the assembler warns of such code);
// - jumps and loops end at the address after the block, named END_LABEL.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "kivsim_check.h"
#include "sim/core_words_fixture.h"

namespace kivsim {

struct gen_rng : sim::test_rng {
  using test_rng::test_rng;
  unsigned operator()(unsigned n) { return below(n); }
};

// The kinds of block, for the mix the tests count.
enum block_kind { BK_STRAIGHT, BK_LOOP, BK_REP, BK_COUNT };

class block_gen {
 public:
  explicit block_gen(uint64_t seed) : r_(seed) {}

  // One block: its lines (loop markers included) and its kind.
  std::vector<std::string> make(block_kind* kind = nullptr) {
    std::vector<std::string> out;
    prev_wrote_areg_ = false;
    block_kind k = r_(5) == 0 ? BK_LOOP : r_(4) == 0 ? BK_REP : BK_STRAIGHT;
    if (kind) *kind = k;
    if (k == BK_LOOP) {
      out.push_back("\tdo\t#" + std::to_string(1 + r_(4)) + "," + END_LABEL);
      out.push_back(";;;;kiv:loop_beg");
      int n = 2 + int(r_(6));
      for (int i = 0; i < n; ++i) out.push_back(instruction(i == n - 1));
      out.push_back(";;;;kiv:loop_end");
      return out;
    }
    int n = 2 + int(r_(k == BK_REP ? 8 : 22));
    int rep_at = k == BK_REP ? int(r_(unsigned(n))) : -1;
    for (int i = 0; i < n; ++i) {
      if (i == rep_at) {
        out.push_back("\trep\t#" + std::to_string(1 + r_(4)));
        out.push_back(repeatable());
        continue;
      }
      out.push_back(instruction(false));
    }
    if (r_(3) == 0) {
      std::string b = barrier();
      out.push_back(prev_wrote_areg_ && uses_areg(b) ? "\tnop" : b);
    }
    return out;
  }

 private:
  gen_rng r_;
  bool prev_wrote_areg_ = false;  // the last instruction wrote an address register

  std::string num(unsigned n) { return std::to_string(r_(n)); }
  std::string pick(std::initializer_list<const char*> l) {
    return *(l.begin() + r_(unsigned(l.size())));
  }
  std::string acc() { return pick({"a", "b"}); }
  std::string xr() { return pick({"x0", "x1", "y0", "y1"}); }
  std::string dreg() { return pick({"a", "b", "x0", "x1", "y0", "y1"}); }
  std::string any_data() {
    return pick({"a", "b", "x0", "x1", "y0", "y1", "a0", "a1", "a2", "b0", "b1", "b2"});
  }
  std::string k_of(int half) { return std::to_string(half < 0 ? r_(8) : unsigned(half) * 4 + r_(4)); }

  // An effective address through an address register of the half (-1 any);
  // pair: only the modes of the two-move forms.
  std::string ea(int half, bool pair) {
    std::string k = k_of(half);
    switch (r_(pair ? 4 : 7)) {
      case 0: return "(r" + k + ")";
      case 1: return "(r" + k + ")+";
      case 2: return "(r" + k + ")-";
      case 3: return "(r" + k + ")+n" + k;
      case 4: return "(r" + k + ")-n" + k;
      case 5: return "-(r" + k + ")";
      default: return "(r" + k + "+n" + k + ")";
    }
  }
  // A memory operand of one space: mostly through a register, sometimes
  // short or long absolute.
  std::string mem(const char* space, bool may_absolute) {
    if (may_absolute && r_(6) == 0) {
      if (r_(2)) return std::string(space) + ":<" + num(64);
      return std::string(space) + ":" + std::to_string(64 + r_(192));
    }
    return std::string(space) + ":" + ea(-1, false);
  }

  // The source pairs of the multiplications.
  std::string mult_pair() { return pick({"x0,x0", "y0,y0", "x1,x0", "y1,y0", "x0,y1", "y0,x0", "x1,y0", "y1,x1"}); }
  std::string tcc_acc() { return r_(2) ? "a,b" : "b,a"; }

  std::string alu() {
    switch (r_(30)) {
      case 0: return "add " + pick({"x0", "x1", "y0", "y1", "x", "y"}) + "," + acc();
      case 1: return "sub " + pick({"x0", "x1", "y0", "y1", "x", "y"}) + "," + acc();
      case 2: return "add a,b";
      case 3: return "sub b,a";
      case 4: return pick({"adc", "sbc"}) + " " + pick({"x", "y"}) + "," + acc();
      case 5: return pick({"addl", "addr", "subl", "subr"}) + " " + pick({"a,b", "b,a"});
      case 6: return pick({"mac", "macr", "mpy", "mpyr"}) + " " + pick({"", "-"}) + mult_pair() + "," + acc();
      case 7: return pick({"mac", "mpy"}) + " " + mult_pair() + "," + acc();
      case 8: return pick({"abs", "neg", "rnd", "clr", "tst"}) + " " + acc();
      case 9: return pick({"asl", "asr", "lsl", "lsr", "rol", "ror"}) + " " + acc();
      case 10: return pick({"and", "or", "eor"}) + " " + xr() + "," + acc();
      case 11: return "not " + acc();
      case 12: return pick({"cmp", "cmpm"}) + " " + xr() + "," + acc();
      case 13: return pick({"cmp", "cmpm"}) + " " + pick({"a,b", "b,a"});
      case 14: return "tfr " + xr() + "," + acc();
      case 15: return "tfr " + pick({"a,b", "b,a"});
      case 16: return "asl " + acc();
      case 17: return "add " + xr() + "," + acc();
      case 18: return "mac " + mult_pair() + "," + acc();
      case 19: return "tst " + acc();
      default: return "";  // no data-ALU operation: a move alone
    }
  }

  // Whether a parallel move writing register w clashes with the ALU
  // operation's destination (the assembler refuses two writes of one
  // register in a word).
  static bool clashes(const std::string& op, const std::vector<std::string>& ws) {
    if (op.empty()) return false;
    std::string m = op.substr(0, op.find(' '));
    if (m == "tst" || m == "cmp" || m == "cmpm") return false;
    char d = op.back();
    for (const std::string& w : ws)
      if (w[0] == d || w == "ab" || w == "ba") return true;
    return false;
  }

  // A parallel move (without "move"); *w gets the registers it writes,
  // *areg whether it writes an address register.
  std::string pmove(bool* areg, std::vector<std::string>* w) {
    *areg = false;
    w->clear();
    auto into = [&](std::string reg) {
      w->push_back(reg);
      return reg;
    };
    switch (r_(13)) {
      case 0: return mem("x", true) + "," + into(any_data());
      case 1: return any_data() + "," + mem("x", true);
      case 2: return mem("y", true) + "," + into(any_data());
      case 3: return any_data() + "," + mem("y", true);
      case 4: {  // XY
        int h = int(r_(2));
        std::string xm = "x:" + ea(h, true), ym = "y:" + ea(1 - h, true);
        std::string a = r_(2) ? xm + "," + into(pick({"x0", "x1", "a", "b"})) : pick({"x0", "x1", "a", "b"}) + "," + xm;
        std::string b = r_(2) ? ym + "," + into(pick({"y0", "y1", "a", "b"})) : pick({"y0", "y1", "a", "b"}) + "," + ym;
        if (w->size() == 2 && (*w)[0] == (*w)[1]) {  // one register twice: the X half alone
          w->pop_back();
          return a;
        }
        return a + " " + b;
      }
      case 5: return dreg() + "," + into(dreg());
      case 6: return acc() + "," + into(pick({"x0", "x1"})) + " " +
                     (r_(2) ? "y:" + ea(-1, false) + "," + pick({"y0", "y1"}) : pick({"y0", "y1", "a", "b"}) + ",y:" + ea(-1, false));
      case 7: {  // X memory or an immediate (a whole word here), and a register move
        std::string x;
        switch (r_(3)) {
          case 0: x = "x:" + ea(-1, false) + "," + into(pick({"x0", "x1"})); break;
          case 1: x = pick({"x0", "x1", "a", "b"}) + ",x:" + ea(-1, false); break;
          default: x = "#" + num(300) + "," + into(pick({"x0", "x1"})); break;
        }
        return x + " " + acc() + "," + into(pick({"y0", "y1"}));
      }
      case 8: return "l:" + ea(-1, false) + "," + into(pick({"a10", "b10", "x", "y", "a", "b", "ab", "ba"}));
      case 9: return pick({"a10", "b10", "x", "y", "a", "b", "ab", "ba"}) + ",l:" + ea(-1, false);
      case 10: {  // an address update alone
        std::string k = k_of(-1);
        switch (r_(4)) {
          case 0: return "(r" + k + ")+";
          case 1: return "(r" + k + ")-";
          case 2: return "(r" + k + ")+n" + k;
          default: return "(r" + k + ")-n" + k;
        }
      }
      case 11: return std::string(r_(4) ? "#" : "#>") + num(256) + "," + into(pick({"x0", "x1", "y0", "y1", "a", "b", "a1", "b1"}));
      default: {  // an address register load (never right after another)
        if (prev_wrote_areg_) return dreg() + "," + into(dreg());
        *areg = true;
        if (r_(3) == 0) return "#" + std::to_string(r_(5)) + ",n" + k_of(-1);
        return "#" + std::to_string(0x60 + r_(0x40)) + ",r" + k_of(-1);
      }
    }
  }

  std::string alu_with_move(bool* areg) {
    for (;;) {
      std::string op = alu();
      std::vector<std::string> w;
      bool a = false;
      std::string mv = r_(3) || op.empty() ? pmove(&a, &w) : "";
      if (clashes(op, w)) continue;
      if (op.empty() && mv.empty()) continue;
      // An address update pairs with nothing but an ALU operation.
      *areg = a;
      if (op.empty()) return "\tmove\t" + mv;
      return "\t" + op + (mv.empty() ? "" : "\t" + mv);
    }
  }

  // Instructions of their own word (no parallel move).
  std::string whole(bool* areg) {
    *areg = false;
    switch (r_(14)) {
      case 0: {
        *areg = true;
        std::string k = k_of(-1);
        return "\tt" + pick({"cc", "ge", "ne", "pl", "nn", "ec", "lc", "gt", "cs", "lt", "eq", "mi", "nr", "es", "ls", "le"}) +
               "\t" + (r_(2) ? xr() + "," + acc() : tcc_acc()) + "\tr" + k_of(-1) + ",r" + k;
      }
      case 1: return "\tt" + pick({"cc", "ge", "ne", "pl", "nn", "ec", "lc", "gt", "cs", "lt", "eq", "mi", "nr", "es", "ls", "le"}) +
                     "\t" + xr() + "," + acc();
      case 2: return "\tt" + pick({"cs", "cc", "eq", "ne", "ls", "lc", "es", "ec"}) + "\t" + tcc_acc();
      case 3: *areg = true; return "\tnorm\tr" + k_of(-1) + "," + acc();
      case 4: return "\tdiv\t" + xr() + "," + acc();
      case 5: return "\t" + pick({"bset", "bclr", "bchg", "btst"}) + "\t#" + num(24) + "," + mem(pick({"x", "y"}).c_str(), true);
      case 6: return "\t" + pick({"bset", "bclr", "bchg", "btst"}) + "\t#" + num(24) + "," + pick({"x0", "x1", "y0", "y1", "a1", "b0"});
      case 7: return "\t" + pick({"inc", "dec"}) + "\t" + acc();
      case 8: return "\t" + pick({"mpy", "mpyr", "mac", "macr"}) + "\t" + pick({"", "-"}) + xr() + ",#" + std::to_string(1 + r_(23)) + "," + acc();
      case 9: {
        if (prev_wrote_areg_) return "\tinc\t" + acc();
        *areg = true;
        std::string k = k_of(-1);
        std::string mode = r_(2) ? (r_(2) ? "+" : "-") : (r_(2) ? "+n" : "-n") + k;
        return "\tlua\t(r" + k + ")" + mode + ",r" + k_of(-1);  // an address: no offset
      }
      case 10: return "\t" + pick({"andi", "ori"}) + "\t#" + num(256) + ",ccr";
      case 11: return "\t" + pick({"ori\t#4", "ori\t#8", "andi\t#243", "andi\t#251", "ori\t#1", "andi\t#254"}) + ",mr";
      case 12: {
        if (prev_wrote_areg_) return "\tdec\t" + acc();
        *areg = true;
        return "\tmove\t#" + pick({"65535", "7", "15", "31"}) + ",m" + k_of(-1);
      }
      default: return r_(2) ? "\tmove\tp:" + ea(-1, false) + "," + any_data() : "\tmove\t" + any_data() + ",p:" + ea(-1, false);
    }
  }

  // last: the last instruction of a loop body, which may write no address
  // register (the body's first instruction follows it).
  std::string instruction(bool last) {
    for (;;) {
      bool areg = false;
      std::string s = r_(5) == 0 ? whole(&areg) : alu_with_move(&areg);
      if (prev_wrote_areg_ && uses_areg(s)) continue;
      if (last && areg) continue;
      prev_wrote_areg_ = areg;
      return s;
    }
  }
  // The instruction after a rep: one word, no address register written.
  std::string repeatable() {
    for (;;) {
      bool areg = false;
      std::string s = alu_with_move(&areg);
      if (areg || s.find("#") != std::string::npos || s.find("l:") != std::string::npos ||
          (s.find(":") != std::string::npos && s.find(":(") == std::string::npos))
        continue;
      prev_wrote_areg_ = false;
      return s;
    }
  }
  // Whether an instruction reads an address register for an address.
  static bool uses_areg(const std::string& s) {
    for (size_t i = 0; i + 2 < s.size(); ++i)
      if ((s[i] == '(' || s[i] == ',' || s[i] == '\t' || s[i] == ' ') && (s[i + 1] == 'r' || s[i + 1] == 'n') &&
          s[i + 2] >= '0' && s[i + 2] <= '7')
        return true;
    return false;
  }

  std::string barrier() {
    switch (r_(7)) {
      case 0: return "\tj" + pick({"cc", "cs", "eq", "ne", "gt", "le", "ls", "lc", "es", "nr"}) + "\t" + END_LABEL;
      case 1: return std::string("\tjmp\t") + END_LABEL;
      case 2: return "\t" + pick({"jclr", "jset"}) + "\t#" + num(24) + "," + pick({"x", "y"}) + ":(r" + k_of(-1) + ")," + END_LABEL;
      case 3: return "\t" + pick({"jclr", "jset"}) + "\t#" + num(24) + "," + pick({"x0", "y1", "a1", "b0"}) + "," + END_LABEL;
      case 4: return "\tnop";
      case 5: return "\tmove\t" + pick({"sr", "omr", "la", "lc", "m1"}) + "," + pick({"x0", "y1"});
      default: return "\t" + pick({"jclr", "jset"}) + "\t#" + num(24) + "," + pick({"x", "y"}) + ":<" + num(64) + "," + END_LABEL;
    }
  }
};

}  // namespace kivsim
