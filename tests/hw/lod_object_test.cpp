// Object files: the writer's layout, loading back, merging into an existing
// file, the loader's sections and its block list.
#include "hw/lod_fixture.h"
#include "zelt/emu_board.h"

namespace hw {
namespace {

using zelt::EMU_SP_P;
using zelt::EMU_SP_X;
using zelt::EMU_SP_Y;

TEST_F(LodTest, SavedObjectHasItsLayoutAndLoadsBack) {
  for (uint32_t a = 0; a < 10; a++) set_mem(EMU_SP_P, a, 0x0a0000 + a);
  run({"save p:0..9 prog.cld -o"});
  std::string f = get_file("prog.cld");
  ASSERT_EQ(f.size(), 88u + 52 + 40 + 4);
  EXPECT_EQ(obj_be32(f, 0), 709u);    // family of the 24-bit models
  EXPECT_EQ(obj_be32(f, 4), 1u);      // sections
  EXPECT_EQ(obj_be32(f, 12), 180u);   // symbol table after the raw data
  EXPECT_EQ(obj_be32(f, 16), 0u);
  EXPECT_EQ(obj_be32(f, 20), 60u);
  EXPECT_EQ(obj_be32(f, 24), 15u);
  EXPECT_EQ(obj_opt(f, 2), 10u);      // program words
  EXPECT_EQ(obj_opt(f, 3), 0u);
  EXPECT_EQ(obj_opt(f, 5), 0u);       // entry and its space
  EXPECT_EQ(obj_opt(f, 6), 0u);
  EXPECT_EQ(obj_opt(f, 11), 9u);      // highest program address
  EXPECT_EQ(obj_sec_name(f, 0), std::string(".txt\0\0\0\0", 8));
  EXPECT_EQ(obj_sec(f, 0, 8), 0u);    // start
  EXPECT_EQ(obj_sec(f, 0, 12), 0u);   // space p
  EXPECT_EQ(obj_sec(f, 0, 24), 10u);  // size in words
  EXPECT_EQ(obj_sec(f, 0, 28), 140u); // raw data offset
  EXPECT_EQ(obj_sec(f, 0, 48), 0x20u);
  for (uint32_t a = 0; a < 10; a++) EXPECT_EQ(obj_be32(f, 140 + 4 * a), 0x0a0000 + a);
  EXPECT_EQ(obj_be32(f, 180), 0u);    // empty string table

  for (uint32_t a = 0; a < 10; a++) set_mem(EMU_SP_P, a, 0);
  set_pc(0x55);
  EXPECT_EQ(lod_load_memory(0, path("prog.cld").c_str()), 1);
  for (uint32_t a = 0; a < 10; a++) EXPECT_EQ(mem(EMU_SP_P, a), 0x0a0000 + a);
  EXPECT_EQ(pc(), 0u);
}

TEST_F(LodTest, ProgramAndDataBlocksTrackBoundsAndEntry) {
  for (uint32_t a = 0; a < 4; a++) set_mem(EMU_SP_P, 0x100 + a, 0x100 + a);
  set_mem(EMU_SP_X, 0x10, 0x11);
  set_mem(EMU_SP_X, 0x11, 0x12);
  set_mem(EMU_SP_X, 0x20, 0x21);
  set_mem(EMU_SP_Y, 0x20, 0x22);
  run({"save p:$100..$103 x:$10..$11 l:$20 mixed.cld -o"});
  std::string f = get_file("mixed.cld");
  ASSERT_EQ(obj_be32(f, 4), 3u);
  struct {
    int word;
    uint32_t value;
  } header[] = {{2, 4},     {3, 4},  {5, 0x100}, {6, 0},     {7, 0x100}, {8, 0},  {9, 0x10},
                {10, 1},    {11, 0x103}, {12, 0}, {13, 0x20}, {14, 3}};
  for (const auto& h : header) EXPECT_EQ(obj_opt(f, h.word), h.value) << "optional word " << h.word;
  EXPECT_EQ(obj_sec_name(f, 1), std::string(".dat\0\0\0\0", 8));
  EXPECT_EQ(obj_sec(f, 1, 48), 0x40u);
  EXPECT_EQ(obj_sec(f, 2, 12), 3u);   // long space
  EXPECT_EQ(obj_sec(f, 2, 24), 2u);   // two words for one address, Y part first
  uint32_t raw = obj_sec(f, 2, 28);
  EXPECT_EQ(obj_be32(f, raw), 0x22u);
  EXPECT_EQ(obj_be32(f, raw + 4), 0x21u);

  std::vector<uint32_t> saved = snapshot();
  for (int sp = 0; sp < zelt::EMU_SPACES; sp++)
    for (uint32_t a = 0; a < 0x200; a++) set_mem(sp, a, 0);
  ASSERT_EQ(lod_load_memory(0, path("mixed.cld").c_str()), 1);
  EXPECT_TRUE(snapshot() == saved);
  EXPECT_EQ(pc(), 0x100u);
}

TEST_F(LodTest, AppendMergesSectionsAndKeepsSymbols) {
  set_mem(EMU_SP_P, 0x20, 0x777);
  set_mem(EMU_SP_X, 0x40, 0x888);
  run({"save p:$20 old.cld -o"});
  // Give the old file one symbol and a string table, as a compiler's would.
  std::string old = get_file("old.cld");
  old.resize(old.size() - 4);
  std::string tail(32, 's');
  tail += std::string("\0\0\0\x08" "abc\0", 8);
  obj_set32(&old, 16, 1);
  put_file("old.cld", old + tail);

  run({"save x:$40 old.cld -a"});
  std::string f = get_file("old.cld");
  ASSERT_EQ(obj_be32(f, 4), 2u);
  EXPECT_EQ(obj_be32(f, 16), 1u);
  uint32_t raw_at = 88 + 2 * 52;
  EXPECT_EQ(obj_sec(f, 0, 28), raw_at);      // old data first
  EXPECT_EQ(obj_sec(f, 1, 28), raw_at + 4);  // then the new
  EXPECT_EQ(obj_be32(f, raw_at), 0x777u);
  EXPECT_EQ(obj_be32(f, raw_at + 4), 0x888u);
  EXPECT_EQ(obj_be32(f, 12), raw_at + 8);    // symbols follow the data
  EXPECT_EQ(f.substr(raw_at + 8), tail);
  EXPECT_EQ(obj_opt(f, 5), 0x20u);           // entry kept from the old file
  EXPECT_EQ(obj_opt(f, 2), 1u);
  EXPECT_EQ(obj_opt(f, 3), 1u);

  set_mem(EMU_SP_P, 0x20, 0);
  set_mem(EMU_SP_X, 0x40, 0);
  ASSERT_EQ(lod_load_memory(0, path("old.cld").c_str()), 1);
  EXPECT_EQ(mem(EMU_SP_P, 0x20), 0x777u);
  EXPECT_EQ(mem(EMU_SP_X, 0x40), 0x888u);

  // A file that is not ours, or is cut short, is left as it was.
  for (std::string bad : {obj_build(714, 0, {}), f.substr(0, 150)}) {
    put_file("old.cld", bad);
    std::vector<std::string> out = run({"save x:$40 old.cld -a"});
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().rfind("{Error writing file:" + path("old.cld") + ": ", 0), 0u) << out.back();
    EXPECT_EQ(get_file("old.cld"), bad);
  }
}

TEST_F(LodTest, LoaderTakesTextDataFillAndLongSections) {
  std::string f = obj_build(709, 0x40,
                               {{".txt", 0x40, 0, 0, 0x20, {0x0af080, 0x000040}},
                                {".dat", 0x100, 1, 5, 0x440, {0x00abcd}},
                                {".dat", 0x10, 3, 0, 0x40, {0x2, 0x1, 0x4, 0x3}},
                                {".bss", 0x200, 1, 0, 0x40, {0x99}}});
  put_file("obj.cld", f);
  ASSERT_EQ(lod_load_memory(0, path("obj.cld").c_str()), 1);
  EXPECT_EQ(mem(EMU_SP_P, 0x40), 0x0af080u);
  EXPECT_EQ(mem(EMU_SP_P, 0x41), 0x40u);
  for (uint32_t a = 0x100; a < 0x105; a++) EXPECT_EQ(mem(EMU_SP_X, a), 0xabcdu) << a;
  EXPECT_EQ(mem(EMU_SP_X, 0x105), 0u);
  EXPECT_EQ(mem(EMU_SP_Y, 0x10), 2u);
  EXPECT_EQ(mem(EMU_SP_X, 0x10), 1u);
  EXPECT_EQ(mem(EMU_SP_Y, 0x11), 4u);
  EXPECT_EQ(mem(EMU_SP_X, 0x200), 0u);   // not a loadable section
  EXPECT_EQ(pc(), 0x40u);

  // What the loader wrote is in its block list until the list is cleared.
  uint32_t w = 0;
  EXPECT_EQ(lod_blocks_find_word(0, 0, 0x41, &w), 1);
  EXPECT_EQ(w, 0x40u);
  EXPECT_EQ(lod_blocks_find_word(0, 1, 0x104, &w), 1);
  EXPECT_EQ(w, 0xabcdu);
  EXPECT_EQ(lod_blocks_find_word(0, 1, 0x105, &w), 0);
  lod_blocks_clear();
  EXPECT_EQ(lod_blocks_find_word(0, 0, 0x41, &w), 0);

  // Another family is left to the text reader, which refuses it.
  put_file("other.cld", obj_build(714, 0, {{".txt", 0, 0, 0, 0x20, {1}}}));
  std::vector<std::string> out = run({"load m other.cld"});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], "Loading file:" + dir + "other.cld");
  EXPECT_NE(out[1].find("Error reading input file"), std::string::npos);
}

TEST(LodBlocks, RunsExtendAndFillsStandAlone) {
  const uint32_t a[] = {1, 2}, b[] = {3}, v[] = {9};
  lod_blocks_add(0, 0, 10, 2, 0, a);
  lod_blocks_add(0, 0, 12, 1, 0, b);   // extends the run 10..11
  lod_blocks_add(0, 0, 20, 1, 1, v);   // a one-word fill ...
  lod_blocks_add(0, 0, 21, 1, 0, b);   // ... followed by a word becomes a run
  lod_blocks_add(0, 0, 30, 3, 1, v);   // a fill of several addresses stays alone
  lod_blocks_add(0, 0, 33, 1, 0, a);
  lod_blocks_add(1, 0, 12, 1, 0, a);   // another device
  struct {
    int dev;
    uint32_t address;
    int found;
    uint32_t word;
  } cases[] = {{0, 10, 1, 1}, {0, 12, 1, 3}, {0, 13, 0, 0}, {0, 20, 1, 9}, {0, 21, 1, 3},
               {0, 32, 1, 9}, {0, 33, 1, 1}, {1, 12, 1, 1}, {1, 10, 0, 0}};
  for (const auto& c : cases) {
    uint32_t w = 0;
    EXPECT_EQ(lod_blocks_find_word(c.dev, 0, c.address, &w), c.found) << c.address;
    if (c.found) {
      EXPECT_EQ(w, c.word) << c.address;
    }
  }
  lod_blocks_clear();
}

TEST_F(LodTest, LoadTriesTheTextFileBeforeTheObjectFile) {
  put_file("prog.cld", obj_build(709, 0, {{".txt", 0, 0, 0, 0x20, {0x222}}}));
  std::vector<std::string> out = run({"load m prog"});
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0], "Loading file:" + dir + "prog.cld");
  EXPECT_EQ(mem(zelt::EMU_SP_P, 0), 0x222u);

  put_file("prog.lod", "_DATA P 0000 111\n");
  out = run({"load m prog"});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], "Loading file:" + dir + "prog.lod");
  EXPECT_EQ(mem(zelt::EMU_SP_P, 0), 0x111u);
}

// An object file of n sections of two words, all at x:$100 (the last
// section's words win).
std::string sections_at_one_address(int n) {
  std::vector<obj_sec_spec> secs;
  for (int i = 0; i < n; i++) secs.push_back({".dat", 0x100, 1, 0, 0x40, {uint32_t(i), uint32_t(i) + 1}});
  return obj_build(709, 0x40, secs);
}

// Sections at one address cost the loader's block list a look at one block
// each, as sections in a row do: twice the sections, twice the looks (it
// looked at every block before each section's, a quadratic load).
TEST_F(LodTest, SectionsAtOneAddressLoadInLinearTime) {
  long looks[2];
  for (int k = 0; k < 2; k++) {
    int n = 500 << k;
    put_file("many.cld", sections_at_one_address(n));
    lod_blocks_clear();
    long before = lod_blocks_looked_at;
    ASSERT_EQ(lod_load_memory(0, path("many.cld").c_str()), 1);
    looks[k] = lod_blocks_looked_at - before;
    EXPECT_EQ(mem(EMU_SP_X, 0x100), uint32_t(n - 1));
    EXPECT_EQ(mem(EMU_SP_X, 0x101), uint32_t(n));
    uint32_t w = 0;
    EXPECT_EQ(lod_blocks_find_word(0, 1, 0x101, &w), 1);
    EXPECT_EQ(w, uint32_t(n));  // the last section's word
  }
  EXPECT_LE(looks[0], 500);
  EXPECT_LE(looks[1], 2 * looks[0] + 2);
}

// An interrupt ends an object file's load with nothing changed: asked for
// while its sections are planned (before any is written), or while they
// are written (the words written so far are put back), and the pc stays.
TEST_F(LodTest, InterruptedObjectLoadChangesNothing) {
  struct {
    const char* what;
    int sections;
    int frame;  // the board frame at which the interrupt is asked for; 0 before the load
  } cases[] = {{"while planning", 5000, 0}, {"while writing", 40, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint32_t a = 0x100; a < 0x102; a++) set_mem(EMU_SP_X, a, 0x555000 + a);
    set_pc(0x55);
    put_file("many.cld", sections_at_one_address(c.sections));
    std::vector<uint32_t> before = snapshot();
    ses_last_error[0] = 0;
    if (c.frame) {
      zelt::emu_board_hold_frame(0, c.frame, [] { ses_interrupt_request.store(1); });
    } else {
      ses_interrupt_request.store(1);
    }
    EXPECT_EQ(lod_load_memory(0, path("many.cld").c_str()), -1);
    zelt::emu_board_hold_frame(0, 0, nullptr);
    ses_interrupt_request.store(0);
    cur_inst->abort = 0;
    EXPECT_STREQ(ses_last_error, ("Load interrupted:" + path("many.cld") + ": nothing was changed").c_str());
    EXPECT_TRUE(snapshot() == before);
    EXPECT_EQ(pc(), 0x55u);
  }
}

// The merge of a save into a file that is not an object file of the
// device's family says what is wrong, and leaves the file as it was.
TEST_F(LodTest, MergeIntoAFileNotOursSaysWhy) {
  put_file("junk.cld", "not an object file\n");
  std::vector<std::string> out = run({"save p:0..$10 junk.cld -a"});
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), "{Error writing file:" + path("junk.cld") + ": not an object file of the device's family}");
  EXPECT_EQ(get_file("junk.cld"), "not an object file\n");
}

}  // namespace
}  // namespace hw
