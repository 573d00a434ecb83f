// Truncated and corrupted text memory files and object files fed to the
// readers: no crash, no sanitizer report, and a refused file (result 0, the
// load command's "Error reading input file", or -1, refused with its reason
// said) leaves memory as it was.
#include "hw/lod_fixture.h"

namespace hw {
namespace {

const char* const lod_fixture =
    "_START T 0000 0000 0000\n_DATA P 0000\n0AF080 001234 0C0123\n_data x 0010\n"
    "000007 000008\n_DATA L 0020\n000001 000002\n_BLOCKDATA Y 0030 4 00ABCD\n"
    "_COMMENT words to skip\n_END 0002\n";

// Deterministic pseudo-random numbers: the same cases on every run.
struct lcg {
  uint32_t s;
  uint32_t next() {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  }
};

class LodFuzz : public LodTest {
 protected:
  std::vector<uint32_t> base[zelt::EMU_SPACES];
  int loaded = 0, refused = 0;

  void SetUp() override {
    LodTest::SetUp();
    for (int sp = 0; sp < zelt::EMU_SPACES; sp++) {
      for (uint32_t a = 0; a < 0x400; a++) set_mem(sp, a, 0x5000 + a);
      base[sp] = board_test::chip_words(chip(), sp);
    }
  }
  bool memory_as_before() {
    for (int sp = 0; sp < zelt::EMU_SPACES; sp++)
      if (board_test::chip_words(chip(), sp) != base[sp]) return false;
    return true;
  }
  void TearDown() override {
    EXPECT_TRUE(memory_as_before()) << "the loads wrote where their frames do not tell";
    LodTest::TearDown();
  }
  // The chip does not run here: its memory changes only through the board's
  // write and fill frames, which tell what a load wrote.
  static int written_space(int cmd) {
    switch (cmd) {
      case 19: case 26: return zelt::EMU_SP_P;
      case 21: case 27: return zelt::EMU_SP_X;
      case 23: case 28: return zelt::EMU_SP_Y;
      default: return -1;
    }
  }
  static bool wrote_memory() {
    for (int i = 0; i < zelt::emu_trace_count(); i++)
      if (written_space(zelt::emu_trace_at(i)->cmd) >= 0) return true;
    return false;
  }
  void restore() {
    for (int i = 0; i < zelt::emu_trace_count(); i++) {
      const zelt::emu_frame* f = zelt::emu_trace_at(i);
      int sp = written_space(f->cmd);
      for (uint32_t k = 0; sp >= 0 && k < f->count; k++) {
        uint32_t a = (f->address + k) & 0xffff;
        set_mem(sp, a, base[sp][a]);
      }
    }
  }
  // Loads the bytes; a refusal must leave memory untouched.
  void feed(const std::string& bytes, const char* name) {
    put_file(name, bytes);
    zelt::emu_trace_clear();
    int r = lod_load_memory(0, path(name).c_str());
    ASSERT_TRUE(r >= -1 && r <= 1) << "result " << r;
    ASSERT_LT(zelt::emu_trace_count(), 4096) << "frames of the load lost";  // the trace keeps 4096
    if (r <= 0) {
      refused++;
      ASSERT_FALSE(wrote_memory()) << "a refused file changed memory";
    } else {
      loaded++;
      restore();
    }
    lod_blocks_clear();
  }
  static std::string mutate(const std::string& in, lcg* g) {
    static const char bytes[] = {0, '\xff', '_', ' ', '\n', 'G', '9', 'f', '\x80', '#'};
    std::string s = in;
    int edits = 1 + int(g->next() % 3);
    for (int e = 0; e < edits && !s.empty(); e++) {
      size_t at = g->next() % s.size();
      switch (g->next() % 3) {
        case 0: s[at] = bytes[g->next() % sizeof bytes]; break;
        case 1: s.erase(at, 1 + g->next() % 8); break;
        default: s.insert(at, 1 + g->next() % 4, bytes[g->next() % sizeof bytes]); break;
      }
    }
    return s;
  }
};

TEST_F(LodFuzz, TextFilesTruncatedAndCorrupted) {
  std::string good = lod_fixture;
  for (size_t n = 0; n < good.size(); n++) feed(good.substr(0, n), "t.lod");
  lcg g{1};
  for (int i = 0; i < 600; i++) feed(mutate(good, &g), "t.lod");
  // Both outcomes were reached, so the loop tested what it claims.
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}

TEST_F(LodFuzz, ObjectFilesTruncatedAndCorrupted) {
  std::string good = obj_build(709, 0x40,
                               {{".cmt", 0x200, 1, 0, 0x40, {0x99}},
                                {".txt", 0x40, 0, 0, 0x20, {0x0af080, 0x000040, 1, 2}},
                                {".dat", 0x100, 1, 5, 0x440, {0x00abcd}},
                                {".dat", 0x10, 3, 0, 0x40, {0x2, 0x1, 0x4, 0x3}}});
  // Every cut short of the trailing string table loses loadable data or a header.
  for (size_t n = 0; n + 4 < good.size(); n++) {
    feed(good.substr(0, n), "o.cld");
    ASSERT_EQ(loaded, 0) << "a file cut at " << n << " loaded";
  }
  lcg g{7};
  // Header and section fields set to values that point outside the file or
  // ask for absurd sizes.
  static const uint32_t values[] = {0, 1, 0x7fffffff, 0x80000000u, 0xffffffffu, 0xfffffffcu, 0x10000, 0x3c};
  for (int i = 0; i < 400; i++) {
    std::string s = good;
    size_t field = (g.next() % ((OBJ_SEC_AT + 4 * 52) / 4)) * 4;
    obj_set32(&s, field, values[g.next() % (sizeof values / sizeof values[0])]);
    feed(s, "o.cld");
  }
  for (int i = 0; i < 300; i++) feed(mutate(good, &g), "o.cld");
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}

TEST_F(LodFuzz, MergingIntoACorruptedObjectFileKeepsIt) {
  run({"save p:0..3 x:$10 m.cld -o"});
  std::string good = get_file("m.cld");
  ASSERT_GT(good.size(), 100u);
  lcg g{3};
  int failures = 0;
  for (int i = 0; i < 120; i++) {
    std::string s = i < 60 ? good.substr(0, g.next() % good.size()) : mutate(good, &g);
    put_file("m.cld", s);
    std::vector<std::string> out = run({"save y:$20 m.cld -a"});
    bool failed = !out.empty() && (out.back().find("Error saving file.") != std::string::npos ||
                                   out.back().rfind("{Error writing file:", 0) == 0);
    if (failed) {
      failures++;
      ASSERT_EQ(get_file("m.cld"), s) << "a failed merge changed the file";
    }
  }
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace hw
