// The engine against the instruction-set reference: random legal programs
// (isa_gen.h) from the same start state on both, compared register by
// register and on every memory word the reference touched, after every
// instruction boundary.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/dbg_state.h"
#include "isa/dis.h"
#include "sim/engine_fixture.h"
#include "sim/isa_gen.h"

namespace DSP_NS {
namespace {

// The start image of data memory both sides share: random words in the
// programs' X and Y data and in their P data.
void fill_image(ref::isa_state& s, uint64_t seed) {
  test_rng rng(seed);
  for (uint32_t a = 0; a < GEN_DATA_END; a++) {
    s.mem[ref::MX][a] = uint32_t(rng.next()) & 0xFFFFFF;
    s.mem[ref::MY][a] = uint32_t(rng.next()) & 0xFFFFFF;
  }
  for (uint32_t a = GEN_PDATA; a < GEN_PDATA_END; a++) s.mem[ref::MP][a] = uint32_t(rng.next()) & 0xFFFFFF;
}

// Every generated word assembles, is legal, and reads back through the
// disassembler as text that assembles to the same words; the programs use
// every kind of unit. This runs now; the comparison below waits for the
// pipeline.
TEST(IsaGen, ProgramsAreLegalAndRoundTrip) {
  for (bool base : {false, true}) {
    ref::isa_state scratch;
    fill_image(scratch, 7);
    isa_gen gen(base ? 11 : 12, base ? ref::CFG_81011 : ref::CFG_81022, scratch);
    std::vector<uint32_t> image[3] = {scratch.mem[0], scratch.mem[1], scratch.mem[2]};
    long steps = 0, lines = 0;
    std::vector<int> classes(110);
    for (int i = 0; i < 1500; i++) {
      gen_program p;
      ASSERT_TRUE(gen.make(p));
      steps += p.steps;
      for (const gen_line& l : p.lines) {
        lines++;
        classes[base ? dis_class_of(l.words[0]) : dis_class_of_ext(l.words[0])]++;
        char text[DIS_TEXT_SIZE];
        uint32_t w[2] = {l.words[0], l.words[1]};
        int n = base ? dis_line_v1(w, text, 0, 0, nullptr) : dis_line_v8(w, text, 0, 0, nullptr);
        ASSERT_EQ(n, l.count) << l.text << " -> " << text;
        asm_line(text);
        ASSERT_EQ(asm_count(), l.count) << l.text << " -> " << text;
        EXPECT_EQ(asm_result.words[0], l.words[0]) << l.text << " -> " << text;
        if (n == 2) {
          EXPECT_EQ(asm_result.words[1], l.words[1]) << l.text << " -> " << text;
        }
      }
    }
    // The generator leaves the start image as it found it.
    for (int sp = 0; sp < 3; sp++) EXPECT_TRUE(scratch.mem[sp] == image[sp]) << sp;
    EXPECT_GT(steps, lines);
    // Every parallel-move form, short and long jumps, bit operations of each
    // operand kind, loops and control moves.
    for (int c : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
                  48, 49, 29, 47, 46, 28, 60, 61, 43, 42, 56, 57, 39, 38, 62, 63, 64, 68, 69, 75, 76,
                  79, 81, 82, 83, 85, 87, 88, 89, 90, 91, 92, 95, 96, 101})
      EXPECT_GT(classes[size_t(c)], 0) << "class " << c;  // loops and REP run their bodies more than once
    for (auto& [name, kept] : gen.mix()) {
      if (base && (std::string(name) == "mpy #n" || std::string(name) == "inc/dec")) continue;
      EXPECT_GT(kept, 20) << name;
    }
  }
}

// The engine's registers the comparison reads, found once.
struct engine_regs {
  static constexpr int COUNT = 42;
  int group[COUNT], row[COUNT];
  const char* name[COUNT];
};

class IsaDiff : public SimEngine {
 protected:
  static constexpr int DEV = 0;
  engine_regs er_;
  int printed_ = 0;

  void find_regs() {
    static const char* names[engine_regs::COUNT] = {
        "a0", "a1", "a2", "b0", "b1", "b2", "x0", "x1", "y0", "y1", "r0", "r1", "r2", "r3", "r4",
        "r5", "r6", "r7", "n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7", "m0", "m1", "m2", "m3",
        "m4", "m5", "m6", "m7", "sr", "omr", "la", "lc", "sp", "ssh", "ssl", "pc"};
    for (int i = 0; i < engine_regs::COUNT; i++) {
      er_.name[i] = names[i];
      er_.row[i] = row(DEV, names[i], &er_.group[i]);
    }
  }
  uint32_t eng(int i) {
    uint32_t v[4] = {};
    dev_reg_read(DEV, er_.group[i], er_.row[i], v);
    return v[0];
  }
  void eng_set(const char* name, uint32_t v0, uint32_t v1 = 0, uint32_t v2 = 0) {
    int g, r = row(DEV, name, &g);
    uint32_t v[4] = {v0, v1, v2, 0};
    ASSERT_EQ(dev_reg_write(DEV, g, r, v), 1) << name;
  }
  // The reference's value of the engine's register i.
  static uint32_t refv(const ref::isa_state& s, int i) {
    const ref::state& a = s.alu;
    switch (i) {
      case 0: return ref::acc0(a.a);
      case 1: return ref::acc1(a.a);
      case 2: return ref::acc2(a.a);
      case 3: return ref::acc0(a.b);
      case 4: return ref::acc1(a.b);
      case 5: return ref::acc2(a.b);
      case 6: return a.x0;
      case 7: return a.x1;
      case 8: return a.y0;
      case 9: return a.y1;
      case 34: return a.sr;
      case 35: return s.omr;
      case 36: return s.la;
      case 37: return s.lc;
      case 38: return s.sp;
      case 39: return (s.sp & 15) ? s.ssh[s.sp & 15] : 0;
      case 40: return (s.sp & 15) ? s.ssl[s.sp & 15] : 0;
      case 41: return s.pc;
      default:
        if (i < 18) return s.r[i - 10];
        if (i < 26) return s.n[i - 18];
        return s.m[i - 26];
    }
  }
  static int space_of(int sp) { return sp == ref::MX ? SP_X : sp == ref::MY ? SP_Y : SP_P; }

  // The start state into the engine: the registers, then pc, which
  // restarts the pipeline at the program.
  void load(const ref::isa_regs& s) {
    eng_set("a", ref::acc0(s.alu.a), ref::acc1(s.alu.a), ref::acc2(s.alu.a));
    eng_set("b", ref::acc0(s.alu.b), ref::acc1(s.alu.b), ref::acc2(s.alu.b));
    eng_set("x0", s.alu.x0), eng_set("x1", s.alu.x1), eng_set("y0", s.alu.y0), eng_set("y1", s.alu.y1);
    char n[4];
    for (int i = 0; i < 8; i++) {
      snprintf(n, sizeof n, "m%d", i), eng_set(n, s.m[i]);
      snprintf(n, sizeof n, "n%d", i), eng_set(n, s.n[i]);
      snprintf(n, sizeof n, "r%d", i), eng_set(n, s.r[i]);
    }
    eng_set("omr", s.omr), eng_set("sp", s.sp), eng_set("la", s.la), eng_set("lc", s.lc);
    eng_set("sr", s.alu.sr);
    eng_set("pc", s.pc);
  }
  // Clocks the engine to its next instruction boundary; false when none
  // comes within a generous number of clocks. The boundary flags are
  // consumed inside the clock that sets them; ictr counts every boundary
  // (REP iterations included), so its change is the boundary. The test
  // clocks the device itself: the run driver would show every stop.
  static bool engine_step() {
    device_inst* inst = device_inst_table[DEV];
    uint32_t before = inst->ictr;
    for (int i = 0; i < 400; i++) {
      sim_clock_device(DEV);
      if (inst->ictr != before) return true;
    }
    return false;
  }

  std::string engine_text() {
    std::string t;
    char b[32];
    for (int i = 0; i < engine_regs::COUNT; i++) {
      snprintf(b, sizeof b, "%s=%06x%s", er_.name[i], eng(i), i % 10 == 9 ? "\n" : " ");
      t += b;
    }
    return t + "\n";
  }

  // Runs the program on both; the number of mismatches (0 or 1: the first
  // ends the program).
  int compare(const gen_program& p, ref::isa_state& rs, const ref::isa_cfg& cfg, std::vector<ref::mem_access>& written) {
    static_cast<ref::isa_regs&>(rs) = p.start;
    for (const gen_line& l : p.lines)
      for (int i = 0; i < l.count; i++) {
        rs.mem[ref::MP][l.addr + uint32_t(i)] = l.words[i];
        EXPECT_EQ(poke(DEV, SP_P, l.addr + uint32_t(i), l.words[i]), 1);
      }
    load(p.start);
    for (int step = 0; step < p.steps; step++) {
      uint32_t pc = rs.pc;
      EXPECT_EQ(ref::isa_step(rs, cfg), ref::STEP_OK);
      for (const ref::mem_access& a : rs.log)
        if (a.write) written.push_back(a);
      std::string what;
      if (!engine_step()) what = "the engine reached no instruction boundary";
      for (int i = 0; i < engine_regs::COUNT && what.empty(); i++)
        if (eng(i) != refv(rs, i)) what = std::string("register ") + er_.name[i];
      for (const ref::mem_access& a : rs.log) {
        if (!what.empty()) break;
        uint32_t e = mem(DEV, space_of(a.space), a.addr);
        if (e != rs.mem[a.space][a.addr]) {
          char b[48];
          snprintf(b, sizeof b, "memory %c:$%04x ($%06x, reference $%06x)", "xyp"[a.space], a.addr, e,
                   rs.mem[a.space][a.addr]);
          what = b;
        }
      }
      if (what.empty()) continue;
      std::string instr = "?";
      for (const gen_line& l : p.lines)
        if (l.addr == pc) instr = l.text;
      ADD_FAILURE() << "after step " << step << " (" << instr << " at $" << std::hex << pc << "): " << what;
      if (printed_++ < 5)
        fprintf(stderr, "program:\n%sreference:\n%sengine:\n%s\n", p.listing().c_str(), ref::isa_state_text(rs).c_str(),
                engine_text().c_str());
      return 1;
    }
    return 0;
  }

  // The data both sides changed go back to the start image, the program
  // words to zero.
  void restore(const gen_program& p, ref::isa_state& rs, std::vector<ref::mem_access>& written) {
    for (auto it = written.rbegin(); it != written.rend(); ++it) {
      rs.mem[it->space][it->addr] = it->old;
      poke(DEV, space_of(it->space), it->addr, it->old);
    }
    written.clear();
    for (const gen_line& l : p.lines)
      for (int i = 0; i < l.count; i++) {
        rs.mem[ref::MP][l.addr + uint32_t(i)] = 0;
        poke(DEV, SP_P, l.addr + uint32_t(i), 0);
      }
  }

  void run_model(const char* model, const ref::isa_cfg& cfg, int programs, uint64_t seed) {
    define(DEV, model);
    find_regs();
    dbg_state* st = dbg_state_table[DEV];
    st->run_mode = RUN_GO;  // never stops by itself: the test clocks it
    st->run_count = 1;
    ref::isa_state image, rs;
    fill_image(image, seed);
    rs.mem[0] = image.mem[0], rs.mem[1] = image.mem[1], rs.mem[2] = image.mem[2];
    for (int sp = 0; sp < 3; sp++)
      for (uint32_t a = 0; a < 0x200; a++)
        if (image.mem[sp][a]) {
          ASSERT_EQ(poke(DEV, space_of(sp), a, image.mem[sp][a]), 1);
        }
    // A while over the empty program first: on 81000 and 81011 the undriven
    // IRQB pin requests NMI a single time, taken here and not in a program.
    for (int i = 0; i < 400; i++) sim_clock_device(DEV);
    isa_gen gen(seed, cfg, image);
    bool p_rom = std::string(model) == "81000";
    // 81000 keeps its program in ROM: a program's P writes are dropped.
    gen.skip = [p_rom](const gen_line& l) { return p_rom && l.text.find(",p:") != std::string::npos; };
    std::vector<ref::mem_access> written;
    int bad = 0;
    for (int i = 0; i < programs && bad < 20; i++) {
      gen_program p;
      ASSERT_TRUE(gen.make(p));
      bad += compare(p, rs, cfg, written);
      restore(p, rs, written);
    }
    EXPECT_EQ(bad, 0) << model;
  }
};

TEST_F(IsaDiff, RandomProgramsMatchTheReference81022) { run_model("81022", ref::CFG_81022, 10000, 1022); }
TEST_F(IsaDiff, RandomProgramsMatchTheReference81011) { run_model("81011", ref::CFG_81011, 2000, 1011); }
TEST_F(IsaDiff, RandomProgramsMatchTheReference81000) { run_model("81000", ref::CFG_81011, 1000, 1000); }

}  // namespace
}  // namespace DSP_NS
