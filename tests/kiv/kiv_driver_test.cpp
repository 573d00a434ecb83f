// Driver pieces: option parsing, the option file, the temporary name, and
// the in-place rewrite when memory runs out or a write fails.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "kiv/kiv.h"
#include "kiv/kiv_driver.h"

using namespace kiv;

namespace {

std::vector<char*> argv_of(std::vector<std::string>& words) {
  std::vector<char*> v;
  for (std::string& w : words) v.push_back(w.data());
  v.push_back(nullptr);
  return v;
}

std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

int temp_files_in(const std::string& dir) {
  int n = 0;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name.rfind("kiv", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".tmp") ++n;
  }
  closedir(d);
  return n;
}

// The same name in a death test's child, which runs the test body again.
std::string fresh_dir(const char* name) {
  std::string dir = testing::TempDir() + "/" + name;
  mkdir(dir.c_str(), 0755);
  return dir;
}

const char kInput[] = "\tmove\tx:(r0)+,x0\n\tmove\ty:(r4)+,y0\n";

}  // namespace

TEST(KivOptions, GetoptRules) {
  std::vector<std::string> w = {"kiv", "-vdc", "-i", "f", "-ofile", "--", "-x"};
  std::vector<char*> v = argv_of(w);
  kiv_getopt_reset();
  int argc = static_cast<int>(w.size());
  EXPECT_EQ(kiv_getopt(argc, v.data(), "F:d:e:i:o:v"), 'v');
  EXPECT_EQ(kiv_getopt(argc, v.data(), "F:d:e:i:o:v"), 'd');
  EXPECT_STREQ(kiv_optarg, "c");
  EXPECT_EQ(kiv_getopt(argc, v.data(), "F:d:e:i:o:v"), 'i');
  EXPECT_STREQ(kiv_optarg, "f");
  EXPECT_EQ(kiv_getopt(argc, v.data(), "F:d:e:i:o:v"), 'o');
  EXPECT_STREQ(kiv_optarg, "file");
  EXPECT_EQ(kiv_getopt(argc, v.data(), "F:d:e:i:o:v"), -1);  // "--" ends the options
  EXPECT_EQ(kiv_optind, 6);
  EXPECT_EQ(kiv_optend_dashes, 1);
  // A word that is not an option ends them; ':' is never an option letter.
  std::vector<std::string> w2 = {"kiv", "file", "-v"};
  std::vector<char*> v2 = argv_of(w2);
  kiv_getopt_reset();
  EXPECT_EQ(kiv_getopt(3, v2.data(), "F:d:e:i:o:v"), -1);
  EXPECT_EQ(kiv_optend_dashes, 0);
  // "--" as an option's argument ends nothing.
  std::vector<std::string> w4 = {"kiv", "-o", "--", "file"};
  std::vector<char*> v4 = argv_of(w4);
  kiv_getopt_reset();
  EXPECT_EQ(kiv_getopt(4, v4.data(), "F:d:e:i:o:v"), 'o');
  EXPECT_STREQ(kiv_optarg, "--");
  EXPECT_EQ(kiv_getopt(4, v4.data(), "F:d:e:i:o:v"), -1);
  EXPECT_EQ(kiv_optind, 3);
  EXPECT_EQ(kiv_optend_dashes, 0);
  std::vector<std::string> w3 = {"kiv", "-:"};
  std::vector<char*> v3 = argv_of(w3);
  kiv_getopt_reset();
  testing::internal::CaptureStderr();
  EXPECT_EQ(kiv_getopt(2, v3.data(), "F:d:e:i:o:v"), '?');
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "kiv: unknown option -:\n");
}

TEST(KivOptions, DumpKeys) {
  EXPECT_EQ(kiv_set_dump_key('x'), 0);
  EXPECT_EQ(kiv_set_dump_key('c'), 1);
  EXPECT_EQ(kiv_set_dump_key('d'), 1);
  EXPECT_EQ(kiv_dump_chains, 1);
  EXPECT_EQ(kiv_dump_graph, 1);
  kiv_dump_chains = kiv_dump_graph = 0;
}

TEST(KivOptions, OptionFileIsSplicedInPlace) {
  std::string dir = fresh_dir("kivopt");
  std::string file = dir + "/words";
  // A line far longer than any buffer stays whole: words are never split.
  std::string long_word(2000, 'w');
  std::ofstream(file) << "-d c\n\t-i " << long_word << "\n";
  std::vector<std::string> w = {"kiv", "-v", "-F", file, "-o", "out"};
  int argc = static_cast<int>(w.size());
  char** v = static_cast<char**>(kiv_malloc(sizeof(char*) * (argc + 1)));
  for (int i = 0; i < argc; ++i) v[i] = kiv_strdup(w[i].c_str());
  v[argc] = nullptr;
  kiv_expand_option_file(&argc, &v);
  std::vector<std::string> got;
  for (int i = 0; i < argc; ++i) got.push_back(v[i]);
  EXPECT_EQ(got, (std::vector<std::string>{"kiv", "-v", "-d", "c", "-i", long_word, "-o", "out"}));
  EXPECT_EQ(v[argc], nullptr);
}

TEST(KivOptions, TemporaryNameLivesBesideTheInput) {
  std::string a = kiv_temp_name("dir/sub/p.asm");
  EXPECT_EQ(a.rfind("dir/sub/kiv", 0), 0u);
  EXPECT_EQ(a.size(), std::string("dir/sub/kivXXXXX.tmp").size());
  EXPECT_EQ(a.substr(a.size() - 4), ".tmp");
  std::string b = kiv_temp_name("a\\b\\p.asm");  // only '/' separates
  EXPECT_EQ(b.rfind("kiv", 0), 0u);
  EXPECT_NE(kiv_temp_name("p.asm"), kiv_temp_name("p.asm"));
}

namespace {

size_t failing_write(const void*, size_t, FILE*) {
  errno = ENOSPC;
  return 0;
}

// Runs "kiv -i path" in this process; the caller is a death test.
[[noreturn]] void run_in_place(const std::string& path) {
  std::vector<std::string> w = {"kiv", "-i", path};
  std::vector<char*> v = argv_of(w);
  kiv_main(3, v.data());
  exit(42);  // kiv_main never returns
}

}  // namespace

TEST(KivInPlaceDeathTest, WriteFailureLeavesTheInput) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string dir = fresh_dir("kivwf");
  std::string path = dir + "/p.asm";
  std::ofstream(path) << kInput;
  EXPECT_EXIT(
      {
        kiv_write_hook = failing_write;
        run_in_place(path);
      },
      testing::ExitedWithCode(1),
      "kiv: error writing output file: .*/p\\.asm\nthe system error message is: No space left on device");
  EXPECT_EQ(slurp(path), kInput);
  EXPECT_EQ(temp_files_in(dir), 0);
}

TEST(KivInPlaceDeathTest, ExhaustedMemoryLeavesTheInput) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string dir = fresh_dir("kivmem");
  std::string path = dir + "/p.asm";
  std::string big;
  for (int i = 0; i < 200; ++i) big += kInput;
  std::ofstream(path) << big;
  EXPECT_EXIT(
      {
        kiv_alloc_fail_after = 100;
        run_in_place(path);
      },
      testing::ExitedWithCode(1), "^kiv: out of memory\n$");
  EXPECT_EQ(slurp(path), big);
  EXPECT_EQ(temp_files_in(dir), 0);
}

TEST(KivInPlaceDeathTest, CompleteRunReplacesTheInput) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string dir = fresh_dir("kivok");
  std::string path = dir + "/p.asm";
  std::ofstream(path) << kInput;
  EXPECT_EXIT(run_in_place(path), testing::ExitedWithCode(0), "");
  EXPECT_EQ(slurp(path), "\tmove\tx:(r0)+,x0\ty:(r4)+,y0\n");
  EXPECT_EQ(temp_files_in(dir), 0);
}

namespace {

// Runs kiv with the words in this process; the caller is a death test.
[[noreturn]] void run_kiv(std::vector<std::string> w) {
  w.insert(w.begin(), "kiv");
  std::vector<char*> v = argv_of(w);
  kiv_main(int(w.size()), v.data());
  exit(42);  // kiv_main never returns
}

}  // namespace

// -o onto a file that is there: a write that fails (a full disk) leaves the
// old file as it was and no temporary file; a run that completes replaces
// it, with its permission bits, and a new file gets the usual ones.
TEST(KivOutputDeathTest, FailedWriteKeepsTheOldOutput) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string dir = fresh_dir("kivout");
  std::string in = dir + "/p.asm", out = dir + "/out.s", fresh = dir + "/new.s";
  std::ofstream(in) << kInput;
  std::ofstream(out) << "old output\n";
  chmod(out.c_str(), 0640);
  unlink(fresh.c_str());
  EXPECT_EXIT(
      {
        kiv_write_hook = failing_write;
        run_kiv({"-i", in, "-o", out});
      },
      testing::ExitedWithCode(1),
      "kiv: error writing output file: .*/out\\.s\nthe system error message is: No space left on device");
  EXPECT_EQ(slurp(out), "old output\n");
  EXPECT_EQ(temp_files_in(dir), 0);
  EXPECT_EQ(slurp(in), kInput);

  EXPECT_EXIT(run_kiv({"-i", in, "-o", out}), testing::ExitedWithCode(0), "");
  EXPECT_EQ(slurp(out), "\tmove\tx:(r0)+,x0\ty:(r4)+,y0\n");
  struct stat st;
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(temp_files_in(dir), 0);

  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EXIT(run_kiv({"-i", in, "-o", fresh}), testing::ExitedWithCode(0), "");
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

// An error stream that cannot be written (a full disk) fails the run: the
// dump it was to carry is lost, and the output is not put in place.
TEST(KivOutputDeathTest, LostErrorStreamFailsTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string dir = fresh_dir("kiverr");
  std::string in = dir + "/p.asm", out = dir + "/out.s";
  std::ofstream(in) << kInput;
  std::ofstream(out) << "old output\n";
  EXPECT_EXIT(run_kiv({"-e", "/dev/full", "-d", "d", "-i", in, "-o", out}), testing::ExitedWithCode(1), "");
  EXPECT_EQ(slurp(out), "old output\n");
  EXPECT_EQ(temp_files_in(dir), 0);
  // Without a dump nothing goes to the error stream: the run succeeds.
  EXPECT_EXIT(run_kiv({"-e", "/dev/full", "-i", in, "-o", out}), testing::ExitedWithCode(0), "");
  EXPECT_EQ(slurp(out), "\tmove\tx:(r0)+,x0\ty:(r4)+,y0\n");
}

// A run of lines without an instruction goes out in pieces of bounded
// size, as code does, instead of being held whole: the output is the input.
TEST(KivReader, LinesWithoutInstructionsAreNotHeldWhole) {
  std::string text;
  for (int i = 0; i < 40000; ++i) text += i % 2 ? "; a comment line\n" : "\n";
  text += kInput;
  FILE* f = fmemopen(text.data(), text.size(), "r");
  ASSERT_NE(f, nullptr);
  kiv_reader r;
  kiv_reader_init(&r, f);
  std::string out;
  size_t largest = 0;
  int blocks = 0;
  while (kiv_block* b = kiv_read_block(&r)) {
    largest = std::max(largest, b->text.size());
    ++blocks;
    kiv_format_block(b, out, false);
    kiv_block_free(b);
  }
  fclose(f);
  EXPECT_LE(largest, KIV_TEXT_HELD + 32);
  EXPECT_GT(blocks, 5);
  EXPECT_EQ(out, text);
}
