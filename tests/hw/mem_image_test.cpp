// The paged memory image: page runs, page-in and page-out through the swap
// file under an injected heap failure, and the text form.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "base/alloc.h"
#include "base/mem_page.h"
#include "base/session.h"
#include "process_reset.h"

namespace hw {
namespace {

struct page_desc {
  uint32_t start;
  int state;
  bool operator==(const page_desc& o) const { return start == o.start && state == o.state; }
};

std::vector<page_desc> pages_of(const mem_image& im) {
  std::vector<page_desc> out;
  const mem_page* first = im.last;
  while (mem_page_read(first).start != 0) first = mem_page_read(first).prev;
  const mem_page* p = first;
  int buffers = 0;
  do {
    mem_page_view v = mem_page_read(p);
    out.push_back({v.start, v.state});
    EXPECT_EQ(mem_page_read(v.next).prev, p);
    buffers += v.state == MP_BUFFER;
    p = v.next;
  } while (p != first && out.size() < 100000);
  // (the count page-out looks at before it walks the list)
  EXPECT_EQ(im.buffers, buffers);
  return out;
}

const mem_page* page_at(const mem_image& im, uint32_t start) {
  const mem_page* p = im.last;
  for (int i = 0; i < 100000; i++, p = mem_page_read(p).next)
    if (mem_page_read(p).start == start) return p;
  return nullptr;
}

int state_of(const mem_page* p) { return mem_page_read(p).state; }

// Heap failures: the next `fail_next` requests fail; `fail_all` fails every
// request; `calls` counts the requests seen.
int fail_next = 0;
bool fail_all = false;
int calls = 0;
int fail_hook(size_t) {
  calls++;
  if (fail_all) return 1;
  if (fail_next > 0) {
    fail_next--;
    return 1;
  }
  return 0;
}

std::vector<mem_image*> source_images;
mem_image* source_at(int i) {
  return i < (int)source_images.size() ? source_images[i] : nullptr;
}

std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> out;
  DIR* d = opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') out.push_back(e->d_name);
  closedir(d);
  return out;
}

long file_size(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 ? (long)st.st_size : -1;
}

class MemImage : public ::testing::Test {
 protected:
  char dir[64] = "/tmp/memimgXXXXXX";
  mem_swap sw{};
  mem_image im{};

  void SetUp() override {
    process_reset();
    ASSERT_NE(mkdtemp(dir), nullptr);
    sw.dev = 3;
    sw.dir = dir;
    sw.name = "DSPMEM";
    ASSERT_EQ(mem_image_create(&im, &sw), 1);
    fail_next = 0;
    fail_all = false;
    calls = 0;
    dsp_alloc_fail_hook = fail_hook;
    source_images = {&im};
    mem_page_out_source = source_at;
  }
  void TearDown() override {
    dsp_alloc_fail_hook = nullptr;
    mem_page_out_source = nullptr;
    mem_image_destroy(&im);
    mem_swap_close(&sw);
    EXPECT_TRUE(files_in(dir).empty()) << "swap file left behind";
    rmdir(dir);
  }
  uint32_t get(uint32_t a) {
    uint32_t v = 0xdeadbeef;
    EXPECT_EQ(mem_image_get(&im, a, &v), 1);
    return v;
  }
};

TEST_F(MemImage, FreshImageReadsZeroWithOneNode) {
  for (uint32_t a : {0u, 0x1234u, 0xffu, 0xffffffffu}) EXPECT_EQ(get(a), 0u);
  EXPECT_EQ(im.last, im.prev);
  EXPECT_EQ(mem_page_read(im.last).next, im.last);
  EXPECT_EQ(mem_page_read(im.last).prev, im.last);
  EXPECT_EQ(pages_of(im), (std::vector<page_desc>{{0, MP_UNIFORM}}));
}

// Writes into a fresh block and the page runs they leave.
TEST_F(MemImage, WritesSplitRunsIntoPages) {
  struct wr {
    uint32_t a, v;
  };
  struct kase {
    const char* name;
    std::vector<wr> writes;
    std::vector<page_desc> pages;
  } cases[] = {
      {"middle", {{0x1234, 5}}, {{0, MP_UNIFORM}, {0x1200, MP_BUFFER}, {0x1300, MP_UNIFORM}}},
      {"address 0", {{0, 5}}, {{0, MP_BUFFER}, {0x100, MP_UNIFORM}}},
      {"last page of the space", {{0xffffffff, 5}}, {{0, MP_UNIFORM}, {0xffffff00, MP_BUFFER}}},
      {"page after a page", {{0x1234, 5}, {0x1334, 6}},
       {{0, MP_UNIFORM}, {0x1200, MP_BUFFER}, {0x1300, MP_BUFFER}, {0x1400, MP_UNIFORM}}},
      {"page before a page", {{0x1234, 5}, {0x11ff, 7}},
       {{0, MP_UNIFORM}, {0x1100, MP_BUFFER}, {0x1200, MP_BUFFER}, {0x1300, MP_UNIFORM}}},
      {"same page twice", {{0x1234, 5}, {0x12ff, 8}},
       {{0, MP_UNIFORM}, {0x1200, MP_BUFFER}, {0x1300, MP_UNIFORM}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    mem_image_reset(&im);
    for (auto& w : c.writes) mem_image_put(&im, w.a, w.v);
    EXPECT_EQ(pages_of(im), c.pages);
    for (auto& w : c.writes) EXPECT_EQ(get(w.a), w.v);
    // Neighbours of the written words keep the run's value.
    for (auto& w : c.writes) {
      if (w.a > 0 && w.a - 1 != c.writes[0].a) {
        EXPECT_EQ(get(w.a - 1), 0u);
      }
      if (w.a < 0xffffffff && w.a + 1 != c.writes.back().a) {
        EXPECT_EQ(get(w.a + 1), 0u);
      }
    }
  }
}

TEST_F(MemImage, RunKeepsItsOldValueAroundTheNewPage) {
  mem_image_put(&im, 0x1234, 5);
  mem_image_put(&im, 0x2000, 9);  // splits the run from $1300 holding 0
  mem_image_put(&im, 0x1300, 0);  // the run's own value: no new page
  EXPECT_EQ(pages_of(im), (std::vector<page_desc>{{0, MP_UNIFORM},
                                                  {0x1200, MP_BUFFER},
                                                  {0x1300, MP_UNIFORM},
                                                  {0x2000, MP_BUFFER},
                                                  {0x2100, MP_UNIFORM}}));
  EXPECT_EQ(get(0x1fff), 0u);
  EXPECT_EQ(get(0x2000), 9u);
  EXPECT_EQ(get(0x2001), 0u);
}

TEST_F(MemImage, WritingTheRunsOwnValueAllocatesNothing) {
  mem_image_put(&im, 0x1234, 0);
  mem_image_put(&im, 0, 0);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(pages_of(im).size(), 1u);
  mem_image_put(&im, 0x1234, 5);
  int after_first = calls;
  mem_image_put(&im, 0x1235, 6);  // inside an existing buffer
  mem_image_put(&im, 0x9000, 0);  // the trailing run's own value
  EXPECT_EQ(calls, after_first);
}

TEST_F(MemImage, FailedAllocationLeavesTheImageUnchanged) {
  source_images.clear();  // nothing to page out
  mem_image_put(&im, 0x1234, 5);
  auto before = pages_of(im);
  // Fail the buffer, then only the node after it: neither may leave a trace.
  for (int skip = 0; skip < 3; skip++) {
    SCOPED_TRACE(skip);
    fail_next = 0;
    calls = 0;
    dsp_alloc_fail_hook = [](size_t) -> int { return ++calls > 0 && calls - 1 == fail_next; };
    fail_next = skip;
    mem_image_put(&im, 0x8834, 7);
    dsp_alloc_fail_hook = fail_hook;
    EXPECT_EQ(pages_of(im), before);
    EXPECT_EQ(get(0x8834), 0u);
  }
  EXPECT_EQ(get(0x1234), 5u);
}

// Page-out under an exhausted heap: the older buffer page goes first and
// the last-used page stays in memory while another can go.
TEST_F(MemImage, PageOutWritesTheOlderPageFirst) {
  mem_image_put(&im, 0x1234, 5);  // older
  mem_image_put(&im, 0x5678, 6);  // last used
  const mem_page* older = page_at(im, 0x1200);
  const mem_page* newer = page_at(im, 0x5600);

  fail_next = 1;
  void* p = dsp_alloc(64, 0);
  ASSERT_NE(p, nullptr);
  dsp_free(p);
  EXPECT_EQ(state_of(older), MP_DISK);
  EXPECT_EQ(state_of(newer), MP_BUFFER);
  ASSERT_GE(sw.fd, 0);
  EXPECT_EQ(file_size(sw.path), MEM_PAGE_BYTES);
  // A unique file in the working directory, named by image name and device.
  auto files = files_in(dir);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].rfind("DSPMEM3", 0), 0u) << files[0];
  EXPECT_EQ(files[0].substr(files[0].size() - 4), ".MEM");

  // Heap exhausted for good: the last-used page goes too, then nothing is left.
  fail_all = true;
  EXPECT_EQ(dsp_alloc(64, 0), nullptr);
  fail_all = false;
  EXPECT_EQ(state_of(newer), MP_DISK);
  EXPECT_EQ(file_size(sw.path), 2 * MEM_PAGE_BYTES);

  EXPECT_EQ(get(0x5678), 6u);
  EXPECT_EQ(get(0x1234), 5u);
  EXPECT_EQ(get(0x1235), 0u);
  EXPECT_EQ(state_of(older), MP_BUFFER);
  EXPECT_EQ(im.last, older);
  EXPECT_EQ(im.prev, newer);
}

TEST_F(MemImage, PageOutSparesBothRecentPages) {
  mem_image_put(&im, 0x1234, 5);
  mem_image_put(&im, 0x3456, 6);
  mem_image_put(&im, 0x5678, 7);
  fail_next = 1;
  dsp_free(dsp_alloc(16, 1));
  EXPECT_EQ(state_of(page_at(im, 0x1200)), MP_DISK);
  EXPECT_EQ(state_of(page_at(im, 0x3400)), MP_BUFFER);  // used before the last
  EXPECT_EQ(state_of(page_at(im, 0x5600)), MP_BUFFER);  // used last
}

TEST_F(MemImage, PageOutWalksImagesInOrder) {
  mem_image other{};
  ASSERT_EQ(mem_image_create(&other, &sw), 1);
  source_images = {&im, &other};
  mem_image_put(&other, 0x100, 1);
  mem_image_put(&other, 0x200, 2);
  mem_image_put(&other, 0x300, 3);
  mem_image_put(&im, 0x100, 4);
  fail_next = 1;
  dsp_free(dsp_alloc(16, 0));
  // The first image has only recently used pages; the second gives its old one.
  EXPECT_EQ(state_of(page_at(im, 0x100)), MP_BUFFER);
  EXPECT_EQ(state_of(page_at(other, 0x100)), MP_DISK);
  fail_next = 1;
  dsp_free(dsp_alloc(16, 0));
  // Second pass: the first image's recent page goes before the second's.
  EXPECT_EQ(state_of(page_at(im, 0x100)), MP_DISK);
  EXPECT_EQ(state_of(page_at(other, 0x200)), MP_BUFFER);
  uint32_t v;
  ASSERT_EQ(mem_image_get(&other, 0x100, &v), 1);
  EXPECT_EQ(v, 1u);
  mem_image_destroy(&other);
}

// Another thread's request (the toolkit's, the TCP face's) must not walk
// the page lists the session's thread works on: page-out writes nothing
// there, and the standard library's handler gives up at once.
TEST_F(MemImage, OnlyTheImagesThreadPagesOut) {
  mem_image_put(&im, 0x1234, 5);
  mem_image_put(&im, 0x5678, 6);
  mem_image_put(&im, 0x9abc, 7);
  int paged = -1;
  bool threw = false;
  std::thread([&] {
    paged = mem_page_out();
    try {
      std::get_new_handler()();
    } catch (const std::bad_alloc&) {
      threw = true;
    }
  }).join();
  EXPECT_EQ(paged, 0);
  EXPECT_TRUE(threw);
  for (const page_desc& p : pages_of(im)) EXPECT_NE(p.state, MP_DISK);
  EXPECT_EQ(sw.fd, -1) << "a swap file was made";
  // The session's own thread pages out, by the same handler.
  std::get_new_handler()();
  EXPECT_EQ(state_of(page_at(im, 0x1200)), MP_DISK);
  EXPECT_EQ(get(0x1234), 5u);
}

TEST_F(MemImage, FreedSwapSlotIsReusedBeforeTheFileGrows) {
  mem_image_put(&im, 0x1234, 5);
  mem_image_put(&im, 0x5678, 6);
  fail_all = true;
  EXPECT_EQ(dsp_alloc(8, 0), nullptr);  // both pages out
  fail_all = false;
  EXPECT_EQ(file_size(sw.path), 2 * MEM_PAGE_BYTES);
  long first_offset = mem_page_read(page_at(im, 0x1200)).offset;
  EXPECT_EQ(get(0x1234), 5u);  // back in: its slot is free
  ASSERT_NE(sw.free, nullptr);
  EXPECT_EQ(sw.free->offset, first_offset);
  mem_image_put(&im, 0x1234, 9);
  fail_next = 1;
  dsp_free(dsp_alloc(8, 0));
  EXPECT_EQ(state_of(page_at(im, 0x1200)), MP_DISK);
  EXPECT_EQ(mem_page_read(page_at(im, 0x1200)).offset, first_offset);
  EXPECT_EQ(sw.free, nullptr);
  EXPECT_EQ(file_size(sw.path), 2 * MEM_PAGE_BYTES);
  EXPECT_EQ(get(0x1234), 9u);
  EXPECT_EQ(get(0x5678), 6u);
}

TEST_F(MemImage, ReallocPagesOutToo) {
  mem_image_put(&im, 0x1234, 5);
  mem_image_put(&im, 0x5678, 6);
  void* p = dsp_alloc(8, 1);
  fail_next = 1;
  p = dsp_realloc(p, 4096);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(state_of(page_at(im, 0x1200)), MP_DISK);
  dsp_free(p);
}

TEST_F(MemImage, SwapFileIsRemovedOnClose) {
  mem_image_put(&im, 0x1234, 5);
  mem_image_put(&im, 0x5678, 6);
  fail_next = 1;
  dsp_free(dsp_alloc(8, 0));
  ASSERT_EQ(files_in(dir).size(), 1u);
  mem_image_reset(&im);
  mem_swap_close(&sw);
  EXPECT_TRUE(files_in(dir).empty());
  EXPECT_EQ(sw.fd, -1);
}

// A page-out that fails leaves its page in memory: the report goes to the
// error stream, the run is asked to stop (as Ctrl-C asks), and the
// allocation fails as with nothing to page out. No swap file can be made,
// or the disk fills (a file size limit in a child).
TEST_F(MemImage, FailedPageOutKeepsThePageAndStopsTheRun) {
  mem_image_put(&im, 0x1234, 5);
  mem_image_put(&im, 0x5678, 6);
  mem_image_put(&im, 0x9abc, 7);
  static std::string missing;
  missing = std::string(dir) + "/no_such_dir";
  sw.dir = missing.c_str();
  ses_interrupt_request = 0;
  testing::internal::CaptureStderr();
  fail_next = 1;
  EXPECT_EQ(dsp_alloc(8, 0), nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Error opening in m_pdisk\n"), std::string::npos) << err;
  EXPECT_EQ(ses_interrupt_request.exchange(0), 1);
  for (const page_desc& p : pages_of(im)) EXPECT_NE(p.state, MP_DISK);
  EXPECT_EQ(get(0x1234), 5u);
  EXPECT_EQ(get(0x5678), 6u);
  EXPECT_EQ(get(0x9abc), 7u);
  sw.dir = dir;
}

TEST_F(MemImage, PageOutOnAFullDiskKeepsThePage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (uint32_t a = 0; a < 4; a++) mem_image_put(&im, a * 0x1000, a + 1);
  EXPECT_EXIT(
      {
        // Room for one page in the swap file.
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim{};
        lim.rlim_cur = lim.rlim_max = MEM_PAGE_BYTES;
        setrlimit(RLIMIT_FSIZE, &lim);
        ses_interrupt_request = 0;
        bool ok = mem_page_out() == 1 && ses_interrupt_request == 0;
        ok = ok && mem_page_out() == 0 && ses_interrupt_request == 1;
        int on_disk = 0;
        for (const page_desc& p : pages_of(im)) on_disk += p.state == MP_DISK;
        for (uint32_t a = 0; a < 4; a++) {
          uint32_t v = 0;
          ok = ok && mem_image_get(&im, a * 0x1000, &v) == 1 && v == a + 1;
        }
        mem_swap_close(&sw);
        exit(ok && on_disk == 1 ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "Error writing block in m_pdisk.");
}

std::string saved_text(mem_image* image) {
  FILE* f = tmpfile();
  EXPECT_EQ(mem_image_save(image, f), 1);
  rewind(f);
  std::string s;
  for (int c; (c = fgetc(f)) != EOF;) s += (char)c;
  fclose(f);
  return s;
}

int load_text(mem_image* image, const std::string& text) {
  FILE* f = tmpfile();
  fputs(text.c_str(), f);
  rewind(f);
  int r = mem_image_load(image, f);
  fclose(f);
  return r;
}

TEST_F(MemImage, TextFormOfRunsAndBuffers) {
  EXPECT_EQ(saved_text(&im), "\n1\n0\n2\n0 \n");
  mem_image_put(&im, 0xffffffff, 0xabc);
  std::string buffer = "\n2\n0\n2\n0 \nffffff00\n4\n";
  for (int i = 0; i < 256; i++) {
    if (i && i % 8 == 0) buffer += "\n";
    buffer += i == 255 ? "abc " : "0 ";
  }
  EXPECT_EQ(saved_text(&im), buffer + "\n");
}

TEST_F(MemImage, SaveAndLoadRoundTrip) {
  mem_image_put(&im, 0x1234, 0x123456);
  mem_image_put(&im, 0x1300, 0xffffff);
  mem_image_put(&im, 0x8000, 7);
  mem_image_put(&im, 0xffff, 0xfedcba);
  fail_next = 1;
  dsp_free(dsp_alloc(8, 0));  // one page on disk: saved from the swap file
  std::string text = saved_text(&im);

  mem_swap sw2{};
  mem_image copy{};
  ASSERT_EQ(mem_image_create(&copy, &sw2), 1);
  mem_image_put(&copy, 0x4444, 4);  // replaced by the load
  ASSERT_EQ(load_text(&copy, text), 1);
  EXPECT_EQ(pages_of(copy).size(), pages_of(im).size());
  for (auto& pd : pages_of(copy)) EXPECT_NE(pd.state, MP_DISK);
  for (uint32_t a : {0x1234u, 0x1300u, 0x1301u, 0x8000u, 0xffffu, 0x4444u, 0u, 0x10000u}) {
    uint32_t v;
    ASSERT_EQ(mem_image_get(&copy, a, &v), 1);
    EXPECT_EQ(v, get(a)) << std::hex << a;
  }
  EXPECT_EQ(saved_text(&copy), text);
  mem_image_destroy(&copy);
  mem_swap_close(&sw2);
}

TEST_F(MemImage, BadTextLeavesTheImageUntouched) {
  mem_image_put(&im, 0x1234, 5);
  std::string words;
  for (int i = 0; i < 256; i++) words += "1 ";
  const char* bad[] = {
      "",                                    // no count
      "0 ",                                  // no pages
      "1 10 2 0 ",                           // first page not at 0
      "1 0 3 0 ",                            // unknown state
      "1 0 1 0 ",                            // disk pages are never saved
      "2 0 2 0 ",                            // truncated
      "2 0 2 0 0 2 0 ",                      // starts not increasing
      "1 0 2 100000000 ",                    // value beyond 32 bits
      "1 0 2 -1 ",                           // negative value
  };
  for (const char* t : bad) {
    SCOPED_TRACE(t);
    EXPECT_EQ(load_text(&im, t), 0);
    EXPECT_EQ(get(0x1234), 5u);
    EXPECT_EQ(pages_of(im).size(), 3u);
  }
  // A buffer page must cover exactly 256 words.
  EXPECT_EQ(load_text(&im, "2 0 2 0 100 4 " + words), 0);
  EXPECT_EQ(load_text(&im, "3 0 2 0 100 4 " + words + "300 2 0 "), 0);
  EXPECT_EQ(load_text(&im, "3 0 2 0 100 4 " + words + "200 2 0 "), 1);
  EXPECT_EQ(get(0x1ff), 1u);
  EXPECT_EQ(get(0x1234), 0u);
}

}  // namespace
}  // namespace hw

namespace hw {
namespace {

// A page kept before its first write and put back afterwards, newest first:
// the image shows the runs and words it had before, in its text form too.
TEST_F(MemImage, KeptPagesGoBackAsTheyWere) {
  struct wr {
    uint32_t a, v;
  };
  struct kase {
    const char* name;
    std::vector<wr> before;  // the image's writes before the kept ones
    std::vector<wr> kept;
    bool disk;               // the oldest buffer page on disk when the writes come
  } cases[] = {
      {"inside a run", {}, {{0x1234, 5}}, false},
      {"first page of a run", {}, {{0x0, 5}}, false},
      {"last page of the space", {}, {{0xffffffff, 5}}, false},
      {"a run of one page", {{0x1234, 1}, {0x1434, 2}}, {{0x1300, 5}}, false},
      {"a run between pages", {{0x1234, 1}}, {{0x1300, 5}, {0x2000, 6}}, false},
      {"a buffer page", {{0x1234, 1}}, {{0x1235, 5}, {0x1200, 6}}, false},
      {"a buffer page on disk", {{0x1234, 1}, {0x5678, 2}}, {{0x1235, 5}}, true},
      {"pages after each other", {}, {{0x1234, 5}, {0x1334, 6}, {0x1134, 7}, {0x1240, 8}}, false},
      {"a run of another value", {{0x1234, 1}}, {{0x1234, 0}, {0x9999, 3}}, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    mem_image_reset(&im);
    for (auto& w : c.before) mem_image_put(&im, w.a, w.v);
    if (c.disk) {
      fail_next = 1;
      dsp_free(dsp_alloc(8, 0));
      ASSERT_EQ(state_of(page_at(im, 0x1200)), MP_DISK);
    }
    const std::string text = saved_text(&im);
    const auto pages = pages_of(im);
    std::vector<mem_page_undo> undos;
    for (auto& w : c.kept) {
      bool kept = false;
      for (auto& u : undos) kept = kept || u.base == (w.a & ~0xffu);
      if (!kept) {
        undos.emplace_back();
        ASSERT_EQ(mem_image_keep(&im, w.a, &undos.back()), 1);
      }
      mem_image_put(&im, w.a, w.v);
    }
    for (size_t i = undos.size(); i-- > 0;) mem_image_undo(&im, undos[i]);
    EXPECT_EQ(pages_of(im), pages);
    EXPECT_EQ(saved_text(&im), text);
  }
}

// A write the heap refused left the run whole: putting it back changes
// nothing.
TEST_F(MemImage, KeptPageOfAFailedWrite) {
  source_images.clear();
  const std::string text = saved_text(&im);
  mem_page_undo u;
  ASSERT_EQ(mem_image_keep(&im, 0x4321, &u), 1);
  fail_all = true;
  EXPECT_EQ(mem_image_put(&im, 0x4321, 9), 0);
  fail_all = false;
  mem_image_undo(&im, u);
  EXPECT_EQ(saved_text(&im), text);
  EXPECT_EQ(pages_of(im).size(), 1u);
}

}  // namespace
}  // namespace hw
