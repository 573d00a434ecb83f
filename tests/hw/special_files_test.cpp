// What is not a regular file is not read where a file is read: a named pipe
// would hold the command until a writer comes, a device may never end.
// (The transcripts special_files and sim_special_files show the devices.)
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "cdb/coff.h"
#include "fifo_guard.h"
#include "hw/lod_fixture.h"
#include "tools/cld_writer.h"

namespace hw {
namespace {

using SpecialFiles = LodTest;

TEST_F(SpecialFiles, APipeWhereAFileIsReadIsRefusedUnopened) {
  struct {
    const char* file;
    const char* line;
  } cases[] = {
      {"p.lod", "load p"},
      {"p.lod", "load b $100 p"},
      {"q.cld", "load d q.cld"},
      {"p.io", "input x:0 p"},
      {"p.cio", "redirect stdin p"},
      {"pm.cmd", "pm"},
      {"p.borv", "load s p"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    fifo_guard pipe(path(c.file));
    ASSERT_TRUE(pipe.made());
    std::vector<std::string> out = run({c.line});
    ASSERT_FALSE(out.empty());
    // The session log keeps the error's highlight.
    EXPECT_EQ(out.back(), "{Not a regular file:" + path(c.file) + "}");
    EXPECT_EQ(pipe.readers, 0) << "opened to be read";
  }
}

// The names in the scratch folder, sorted.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> n;
  DIR* d = opendir(dir.c_str());
  if (!d) return n;
  while (dirent* e = readdir(d))
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) n.push_back(e->d_name);
  closedir(d);
  std::sort(n.begin(), n.end());
  return n;
}

// The save commands rewrite a file through a temporary file and a rename,
// which would put a regular file in place of a pipe or a device (or of a
// link's target): such a target is refused before anything is made beside
// it, and the re-read of an append does not open it.
TEST_F(SpecialFiles, ASaveRefusesPipesAndDevicesAndLinksToThem) {
  ASSERT_EQ(mkdir(path("links").c_str(), 0700), 0);
  fifo_guard pipe(path("p.lod"));
  ASSERT_TRUE(pipe.made());
  for (const char* ext : {"borv", "cld"})
    ASSERT_EQ(symlink("p.lod", path((std::string("p.") + ext).c_str()).c_str()), 0);
  ASSERT_EQ(symlink("../p.lod", path("links/lp.lod").c_str()), 0);
  // A device of the test's own, with the null device's numbers.
  bool device = mknod(path("n.lod").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  if (device) {
    ASSERT_EQ(symlink("../n.lod", path("links/ln.lod").c_str()), 0);
  } else {
    std::cout << "note: device nodes cannot be made here (" << strerror(errno)
              << "): the device cases are skipped\n";
  }
  struct {
    const char* line;
    const char* file;
    bool on_device;
  } cases[] = {
      {"save p:0..$10 p -o", "p.lod", false},
      {"save p:0..$10 p -a", "p.lod", false},
      {"save p:0..$10 p", "p.lod", false},
      {"save p:0..$10 p.cld -a", "p.cld", false},
      {"save s p -o", "p.borv", false},
      {"csave y:0..$10 p -o", "p.lod", false},
      {"save p:0..$10 links/lp -a", "links/lp.lod", false},
      {"save p:0..$10 n -o", "n.lod", true},
      {"save s n.lod -o", "n.lod", true},
      {"save p:0..$10 links/ln -a", "links/ln.lod", true},
  };
  std::vector<std::string> top = names_in(dir), links = names_in(path("links"));
  for (const auto& c : cases) {
    if (c.on_device && !device) continue;
    SCOPED_TRACE(c.line);
    std::vector<std::string> out = run({c.line});
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), "{Not a regular file:" + path(c.file) + "}");
    EXPECT_EQ(names_in(dir), top) << "a file made or replaced";
    EXPECT_EQ(names_in(path("links")), links) << "a file made or replaced";
  }
  struct stat st;
  ASSERT_EQ(lstat(path("p.lod").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  if (device) {
    ASSERT_EQ(lstat(path("n.lod").c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }
  ASSERT_EQ(lstat(path("links/lp.lod").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(pipe.readers, 0) << "opened to be read";
  // A folder is named as one.
  ASSERT_EQ(mkdir(path("f.lod").c_str(), 0700), 0);
  std::vector<std::string> out = run({"save p:0..$10 f -o"});
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), "{Is a folder, not a file:" + path("f.lod") + "}");
}

// A memory file that is there but cannot be read is named, with the
// reason, rather than the object file the search would fall back to.
TEST_F(SpecialFiles, ALoadNamesTheFileThatCannotBeRead) {
  ASSERT_EQ(symlink("nothing.lod", path("gone.lod").c_str()), 0);
  ASSERT_EQ(symlink("loop.lod", path("loop.lod").c_str()), 0);
  put_file("shut.lod", "_DATA P 0000\n1\n_END 0000\n");
  ASSERT_EQ(chmod(path("shut.lod").c_str(), 0), 0);
  struct {
    const char* line;
    const char* file;
    const char* loading;
    const char* reason;
  } cases[] = {
      {"load gone", "gone.lod", "Loading file:", "No such file or directory"},
      {"load m loop", "loop.lod", "Loading file:", "Too many levels of symbolic links"},
      {"load s gone.lod", "gone.lod", "Loading State file:", "No such file or directory"},
      {"load d loop.lod", "loop.lod", "Loading Debug info from file:", "Too many levels of symbolic links"},
      {"load b 0 gone", "gone.lod", "Loading bytewide with offset 0 file:", "No such file or directory"},
      {"load shut", "shut.lod", "Loading file:", "Permission denied"},
      {"cload gone", "gone.lod", "Loading file:", "No such file or directory"},
      {"cload loop.lod", "loop.lod", "Loading file:", "Too many levels of symbolic links"},
  };
  for (const auto& c : cases) {
    // The superuser reads a file without the read right.
    if (strcmp(c.file, "shut.lod") == 0 && geteuid() == 0) continue;
    SCOPED_TRACE(c.line);
    std::vector<std::string> out = run({c.line});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], c.loading + path(c.file));
    EXPECT_EQ(out[1], "{Error reading file:" + path(c.file) + ": " + c.reason + "}");
  }
}

// A file that is not there, under a name that makes its path longer than a
// line, is named whole: cut short it would be another file, and left out
// the message would name none.
TEST_F(SpecialFiles, ALoadOfAMissingFileNamesItsLongPathWhole) {
  const std::string name(std::max<int>(1, 260 - int(dir.size())), 'n');
  // (a load tries an object file last)
  const struct {
    const char* verb;
    const char* ext;
  } cases[] = {{"load ", ".cld"}, {"cload ", ".lod"}};
  for (const auto& c : cases) {
    const std::string line = c.verb + name;
    SCOPED_TRACE(c.verb);
    ASSERT_LT(line.size(), 255u);
    std::vector<std::string> out = run({line.c_str()});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], "Loading file:" + path((name + c.ext).c_str()));
    EXPECT_EQ(out[1], "{Error reading input file}");
  }
}

// An object file whose line numbers name a pipe as a source loads without
// waiting for it: that source has no lines, the others have theirs.
TEST_F(SpecialFiles, ASourceThatIsAPipeIsNotRead) {
  ASSERT_TRUE(cldw::write_fixture(dir));
  ASSERT_EQ(unlink(path("main.c").c_str()), 0);
  fifo_guard pipe(path("main.c"));
  ASSERT_TRUE(pipe.made());
  run({"load fx.cld"});
  EXPECT_EQ(pipe.readers, 0) << "opened to be read";
  coff_info* ci = coff_current();
  ASSERT_NE(ci, nullptr);
  int lines[2] = {-1, -1};  // main.c, util.c
  for (int i = 0; i < ci->src_file_count; i++) {
    std::string name = ci->src_files[i].name;
    if (name == "main.c") lines[0] = ci->src_files[i].line_slots;
    if (name == "util.c") lines[1] = ci->src_files[i].line_slots;
  }
  EXPECT_EQ(lines[0], 0);
  EXPECT_GT(lines[1], 1);
  EXPECT_EQ(pipe.readers, 0) << "opened to be read";
}

// A source that has become a pipe since the load is not opened by the
// source view.
TEST_F(SpecialFiles, TheSourceViewDoesNotOpenASourceThatBecameAPipe) {
  ASSERT_TRUE(cldw::write_fixture(dir));
  run({"load fx.cld", "change pc $41"});
  ASSERT_EQ(unlink(path("main.c").c_str()), 0);
  fifo_guard pipe(path("main.c"));
  ASSERT_TRUE(pipe.made());
  run({"view s", "list main.c@12", "view"});
  EXPECT_EQ(pipe.readers, 0) << "opened to be read";
}

}  // namespace
}  // namespace hw
