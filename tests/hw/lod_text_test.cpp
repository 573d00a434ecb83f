// Text memory files read into a device, byte-wide, and into the command
// converter: the records, their limits, and refused files changing nothing.
#include <sys/resource.h>

#include <fstream>

#include "core/lod_internal.h"
#include "hw/lod_fixture.h"
#include "link/tgt_control.h"

namespace hw {
namespace {

using zelt::EMU_SP_P;
using zelt::EMU_SP_X;
using zelt::EMU_SP_Y;

TEST(LodKeyword, SortedTableLookupIgnoresCase) {
  static const char* const table[] = {"blockdata", "comment", "data", "end", "start", "symbol"};
  struct {
    const char* word;
    int index;
  } cases[] = {{"blockdata", 0}, {"DATA", 2}, {"Data", 2}, {"end", 3}, {"symbol", 5},
               {"dat", -1},      {"datax", -1}, {"aaa", -1}, {"zzz", -1}, {"", -1}};
  for (const auto& c : cases) EXPECT_EQ(lod_keyword(c.word, table, 6), c.index) << c.word;
}

struct word_at {
  int space;
  uint32_t address, value;
};

TEST_F(LodTest, RecordsOfEveryKindLoad) {
  struct {
    const char* name;
    const char* text;
    std::vector<word_at> words;
    uint32_t pc;
  } cases[] = {
      {"lower-case keywords, skipped records, CRLF",
       "_comment any words 12 x_\r\n_data x 0010\r\n7 8\r\n_symbol p foo 1\r\n_start a b\r\n_end 3\r\n",
       {{EMU_SP_X, 0x10, 7}, {EMU_SP_X, 0x11, 8}}, 3},
      {"long data: high part to X, low part to Y",
       "_DATA L 0010\n000001 000002 000003 000004\n_END 0000\n",
       {{EMU_SP_X, 0x10, 1}, {EMU_SP_Y, 0x10, 2}, {EMU_SP_X, 0x11, 3}, {EMU_SP_Y, 0x11, 4}}, 0},
      {"block data fills and skips what follows",
       "_BLOCKDATA Y 0100 3 00ABCD 1 2 3\n_BLOCKDATA L 0200 2 5 6\n_END 0040 0041\n",
       {{EMU_SP_Y, 0x100, 0xabcd}, {EMU_SP_Y, 0x102, 0xabcd}, {EMU_SP_Y, 0x103, 0},
        {EMU_SP_X, 0x200, 5}, {EMU_SP_Y, 0x201, 6}}, 0x41},
      {"end record without an address keeps pc",
       "_DATA P FFFE 11 22\n_END \n", {{EMU_SP_P, 0xfffe, 0x11}, {EMU_SP_P, 0xffff, 0x22}}, 0x77},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_pc(0x77);
    put_file("f.lod", c.text);
    EXPECT_EQ(lod_load_memory(0, path("f.lod").c_str()), 1);
    for (const auto& w : c.words) EXPECT_EQ(mem(w.space, w.address), w.value) << std::hex << w.address;
    EXPECT_EQ(pc(), c.pc);
  }
}

TEST_F(LodTest, LongRecordCrossesTheTransferChunk) {
  std::string text = "_DATA X 0000\n";
  for (int i = 0; i < 300; i++) {
    char w[16];
    snprintf(w, sizeof w, " %06x", 0x100000 + i);
    text += w;
  }
  put_file("big.lod", text);
  ASSERT_EQ(lod_load_memory(0, path("big.lod").c_str()), 1);
  for (uint32_t a : {0u, 255u, 256u, 299u}) EXPECT_EQ(mem(EMU_SP_X, a), 0x100000u + a) << a;
  EXPECT_EQ(mem(EMU_SP_X, 300), 0u);

  // An interrupt stops after the first chunk.
  for (uint32_t a = 0; a < 300; a++) set_mem(EMU_SP_X, a, 0);
  cur_inst->abort = 1;
  EXPECT_EQ(lod_load_memory(0, path("big.lod").c_str()), -1);
  cur_inst->abort = 0;
  EXPECT_NE(mem(EMU_SP_X, 255), 0u);
  EXPECT_EQ(mem(EMU_SP_X, 256), 0u);
}

TEST_F(LodTest, RefusedFilesChangeNothing) {
  const char* cases[] = {
      "",                                          // empty
      "hello\n",                                   // not a memory file
      "  \r\n",                                    // blanks only
      "DATA X 0 1\n",                              // first word without '_'
      "_DATA X 0010 1 2\n_FOO 1\n",                // unknown keyword after a good record
      "_DATA X 0010 1 2\n_DAT X 0 1\n",            // a prefix of a keyword
      "_DATA Q 0 1\n",                             // unknown space
      "_DATA X\n",                                 // no address
      "_DATA X 0010 1 2G\n",                       // not hexadecimal
      "_DATA X 0010 100000000\n",                  // beyond 32 bits
      "_DATA L 0010 1 2 3\n",                      // long value without its low part
      "_BLOCKDATA X 0 5\n",                        // fill without a value
      "_BLOCKDATA L 0 5 1\n",                      // long fill with half a value
      "_DATA X 0 1\n_END 12Z\n",                   // bad end address
  };
  set_mem(EMU_SP_X, 0x10, 0x55);
  set_pc(0x33);
  std::vector<uint32_t> before = snapshot();
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    put_file("bad.lod", text);
    EXPECT_EQ(lod_load_memory(0, path("bad.lod").c_str()), 0);
    EXPECT_TRUE(snapshot() == before);
    EXPECT_EQ(pc(), 0x33u);
  }
  EXPECT_EQ(lod_load_memory(0, path("nosuch.lod").c_str()), 0);
  EXPECT_EQ(lod_load_memory(5, path("bad.lod").c_str()), 0);  // no such device

  // A record that runs past the end of its space is refused with the
  // file's name and the reason (-1: said).
  const struct {
    const char* text;
    const char* why;
  } past_end[] = {
      {"_DATA X FFFF 1 2\n", "a _DATA record runs past the end of x memory"},
      {"_BLOCKDATA X 0 10001 5\n", "a _BLOCKDATA record runs past the end of x memory"},
      {"_BLOCKDATA X 0 7fffffff 5\n_END 0\n", "a _BLOCKDATA record runs past the end of x memory"},
  };
  for (const auto& c : past_end) {
    SCOPED_TRACE(c.text);
    put_file("bad.lod", c.text);
    ses_last_error[0] = 0;
    EXPECT_EQ(lod_load_memory(0, path("bad.lod").c_str()), -1);
    EXPECT_EQ(std::string(ses_last_error), "Error reading input file:" + path("bad.lod") + ": " + c.why);
    EXPECT_TRUE(snapshot() == before);
    EXPECT_EQ(pc(), 0x33u);
  }
}

TEST_F(LodTest, ByteWideSpreadsEachWordOverItsBytes) {
  put_file("b.lod", "_DATA P 0010\n123456 ABCDEF\n_BLOCKDATA P 0020 2 010203\n_END 0004\n");
  ASSERT_EQ(lod_load_bytewide(0, 0x100, path("b.lod").c_str()), 1);
  uint32_t expect[] = {0x56, 0x34, 0x12, 0xef, 0xcd, 0xab};
  for (uint32_t k = 0; k < 6; k++) EXPECT_EQ(mem(EMU_SP_P, 0x110 + k), expect[k]) << k;
  uint32_t fill[] = {3, 2, 1, 3, 2, 1};
  for (uint32_t k = 0; k < 6; k++) EXPECT_EQ(mem(EMU_SP_P, 0x120 + k), fill[k]) << k;
  EXPECT_EQ(mem(EMU_SP_P, 0x126), 0u);
  EXPECT_EQ(pc(), 4u);

  // Long spaces are not read byte-wide; a record that would run past the
  // space with the offset is refused before anything is written.
  std::vector<uint32_t> before = snapshot();
  const struct {
    const char* text;
    int result;  // -1: refused with the reason said
  } refused[] = {{"_DATA P 0 1\n_DATA L 0 1 2\n", 0}, {"_DATA P 0 1 2\n", -1}};
  for (const auto& c : refused) {
    put_file("b.lod", c.text);
    EXPECT_EQ(lod_load_bytewide(0, 0xfffb, path("b.lod").c_str()), c.result) << c.text;
    EXPECT_TRUE(snapshot() == before);
  }
}

TEST_F(LodTest, ConverterMemoryTakesSpacesYXP) {
  put_file("c.lod", "_DATA p 0010\n000111 000222\n_BLOCKDATA x 0040 3 00ABCD\n_END 0000\n");
  ASSERT_EQ(lod_load_converter(0, path("c.lod").c_str()), 1);
  uint32_t w = 0;
  ASSERT_EQ(tgt_cc_read_word(0, 2, 0x10, &w), 1);
  EXPECT_EQ(w, 0x111u);
  ASSERT_EQ(tgt_cc_read_word(0, 2, 0x11, &w), 1);
  EXPECT_EQ(w, 0x222u);
  ASSERT_EQ(tgt_cc_read_word(0, 1, 0x42, &w), 1);
  EXPECT_EQ(w, 0xabcdu);

  for (const char* text : {"_DATA P 0 1\n", "_DATA l 0 1 2\n", "_FOO\n"}) {
    put_file("c.lod", text);
    EXPECT_EQ(lod_load_converter(0, path("c.lod").c_str()), 0) << text;
  }
  // (past the end of its space: refused with the reason)
  put_file("c.lod", "_DATA y 10000 1\n");
  EXPECT_EQ(lod_load_converter(0, path("c.lod").c_str()), -1);
}

// Bytes this process has read so far, and its peak memory in KB: what a
// reader costs, counted the same on any machine.
long long bytes_read() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long v = -1;
  while (io >> key >> v)
    if (key == "rchar:") return v;
  return -1;
}
long peak_kb() {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// A file with far more words than the device holds (as one another program
// keeps appending to) is refused once the words pass what the device holds,
// in whatever record they stand, by every reader: it is neither read to its
// end nor held in memory. The device has some hundred thousand words, so
// the refusal comes within a few megabytes; the tails are 10 and 16 MB (one
// record kept per address of an end record took near 1 GB for this one).
TEST_F(LodTest, EndlessWordsAreRefusedAfterTheDevicesWords) {
  ASSERT_GE(bytes_read(), 0) << "no /proc/self/io";
  std::string tail;
  for (int k = 0; k < (8 << 20); k++) tail += " 0";
  std::string bare;
  for (int k = 0; k < (2 << 20); k++) bare += "_END\n";
  struct {
    const char* what;
    std::string text;
    int reader;  // 0 memory, 1 byte-wide, 2 command converter
  } cases[] = {
      {"after an end record", "\n_DATA p 0\n 123456 0\n_END 0 \n" + tail, 0},
      {"after an end record, byte-wide", "_DATA P 0 1\n_END 0" + tail, 1},
      {"after an end record, converter", "_DATA p 0 1\n_END 0" + tail, 2},
      {"after a fill's value", "_BLOCKDATA P 0 2 5" + tail, 0},
      {"after a fill's value, byte-wide", "_BLOCKDATA P 0 2 5" + tail, 1},
      {"after a fill's value, converter", "_BLOCKDATA y 0 2 5" + tail, 2},
      {"in a data record", "_DATA X 0" + tail, 0},
      {"records without words", bare, 0},
      {"records without words, converter", bare, 2},
  };
  set_mem(EMU_SP_P, 0, 5);
  set_pc(0x33);
  std::vector<uint32_t> before = snapshot();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put_file("e.lod", c.text);
    std::string p = path("e.lod");
    ses_last_error[0] = 0;
    long long read0 = bytes_read();
    long peak0 = peak_kb();
    int r = c.reader == 0 ? lod_load_memory(0, p.c_str())
            : c.reader == 1 ? lod_load_bytewide(0, 0x100, p.c_str())
                            : lod_load_converter(0, p.c_str());
    EXPECT_EQ(r, -1);
    EXPECT_EQ(std::string(ses_last_error), "Error reading input file:" + p + ": more words than the device has");
    EXPECT_LT(bytes_read() - read0, 4LL << 20);
    EXPECT_LT(peak_kb() - peak0, 64L << 10);
    EXPECT_TRUE(snapshot() == before);
    EXPECT_EQ(pc(), 0x33u);
  }
}

// A saved range becomes one record per contiguous run of addresses.
TEST(LodSplitRange, WrappingRangesGiveTwoRuns) {
  struct {
    uint32_t first, last, mask;
    int n;
    lod_run runs[2];
  } cases[] = {
      {0x10, 0x20, 0xffff, 1, {{0x10, 0x11}, {}}},
      {0xfffe, 0x1, 0xffff, 2, {{0xfffe, 2}, {0, 2}}},
      {0, 0xffff, 0xffff, 1, {{0, 0x10000}, {}}},
      {5, 4, 0xffff, 2, {{5, 0xfffb}, {0, 5}}},
      {0xffff, 0xffff, 0xffff, 1, {{0xffff, 1}, {}}},
      {0xfffff0, 0xf, 0xffffff, 2, {{0xfffff0, 0x10}, {0, 0x10}}},
  };
  for (const auto& c : cases) {
    lod_run runs[2] = {};
    ASSERT_EQ(lod_split_range(c.first, c.last, c.mask, runs), c.n) << std::hex << c.first;
    for (int r = 0; r < c.n; r++) {
      EXPECT_EQ(runs[r].first, c.runs[r].first) << std::hex << c.first << " run " << r;
      EXPECT_EQ(runs[r].count, c.runs[r].count) << std::hex << c.first << " run " << r;
    }
  }
}

// Appending keeps every record the reader would load: only a last record
// that is an end record is replaced, found with the reader's own words (a
// word of more than 90 characters goes on as the next word).
TEST_F(LodTest, AppendKeepsWhatTheReaderLoads) {
  const std::string long_word(90, 'w');
  struct {
    const char* name;
    std::string text;
    size_t kept;     // bytes kept from the start of the file
    int has_entry;
    uint32_t entry;
  } cases[] = {
      {"end record last", "_DATA p 0 1\n_END 5\n", 12, 1, 5},
      {"records after the end record", "_END 5\n_DATA x 0 1\n", 19, 1, 5},
      {"_end in a comment is an empty end record", "_COMMENT a _end\n_DATA p 0 1\n_end 7 8\n", 28, 1, 8},
      {"an end record split off a long word", "_COMMENT " + long_word + "_END 3\n", 99, 1, 3},
      {"a comment after the end record", "_DATA p 0 1\n_END\n_COMMENT x\n", 28, 0, 0},
      {"CRLF and lower case", "_data p 0 1\r\n_end 2\r\n", 13, 1, 2},
      {"no end record", "_DATA p 0 1\n", 12, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put_file("a.lod", c.text);
    FILE* out = tmpfile();
    ASSERT_NE(out, nullptr);
    lod_append_point p{};
    EXPECT_EQ(lod_copy_for_append(path("a.lod").c_str(), out, &p), 1);
    std::string copied(c.text.size() + 1, '\0');
    rewind(out);
    copied.resize(fread(copied.data(), 1, copied.size(), out));
    fclose(out);
    EXPECT_EQ(copied, c.text.substr(0, c.kept));
    EXPECT_EQ(p.has_entry, c.has_entry);
    EXPECT_EQ(p.entry, c.entry);
  }
  lod_append_point p{};
  EXPECT_EQ(lod_copy_for_append(path("missing.lod").c_str(), stdout, &p), 0);
}

}  // namespace
}  // namespace hw
