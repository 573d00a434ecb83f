#include "platform/rewrite.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "signal_child.h"

namespace {

std::string slurp(const std::string& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class Rewrite : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    char tmpl[] = "/tmp/rewrite_testXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0); }
  int entries() {
    std::string cmd = "test $(ls -A '" + dir + "' | wc -l) -eq ";
    for (int n = 0; n < 10; n++)
      if (system((cmd + std::to_string(n)).c_str()) == 0) return n;
    return -1;
  }
};

TEST_F(Rewrite, CommitReplacesKeepingModeAbandonLeavesTheOldFile) {
  std::string f = dir + "/a.txt";
  std::ofstream(f) << "old\n";
  ASSERT_EQ(chmod(f.c_str(), 0640), 0);

  plat::rewrite w;
  ASSERT_EQ(plat::rewrite_open(&w, f.c_str()), 1);
  fputs("half", w.file);
  plat::rewrite_abandon(&w);
  EXPECT_EQ(slurp(f), "old\n");
  EXPECT_EQ(entries(), 1);  // no temporary file left

  ASSERT_EQ(plat::rewrite_open(&w, f.c_str()), 1);
  fputs("new\n", w.file);
  EXPECT_EQ(slurp(f), "old\n");  // untouched until the commit
  ASSERT_EQ(plat::rewrite_commit(&w), 1);
  EXPECT_EQ(slurp(f), "new\n");
  struct stat st;
  ASSERT_EQ(stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(entries(), 1);
}

TEST_F(Rewrite, SymbolicLinkStaysALink) {
  std::string real = dir + "/real.txt", link = dir + "/link.txt";
  std::ofstream(real) << "old\n";
  ASSERT_EQ(symlink("real.txt", link.c_str()), 0);
  plat::rewrite w;
  ASSERT_EQ(plat::rewrite_open(&w, link.c_str()), 1);
  fputs("new\n", w.file);
  ASSERT_EQ(plat::rewrite_commit(&w), 1);
  struct stat ls;
  ASSERT_EQ(lstat(link.c_str(), &ls), 0);
  EXPECT_TRUE(S_ISLNK(ls.st_mode));
  EXPECT_EQ(slurp(real), "new\n");
}

// Only a regular file is rewritten: a pipe (or a link to one) is refused
// before a temporary file is made, and a file that became one before the
// commit is not replaced.
TEST_F(Rewrite, APipeIsNeitherRewrittenNorReplaced) {
  std::string pipe = dir + "/p", link = dir + "/l", f = dir + "/f";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(symlink("p", link.c_str()), 0);
  plat::rewrite w;
  for (const std::string& t : {pipe, link}) {
    EXPECT_EQ(plat::rewrite_refusal(t.c_str()), plat::REWRITE_NOT_FILE);
    EXPECT_EQ(plat::rewrite_open(&w, t.c_str()), 0);
    EXPECT_EQ(w.file, nullptr);
  }
  EXPECT_EQ(plat::rewrite_refusal(dir.c_str()), plat::REWRITE_FOLDER);
  EXPECT_EQ(plat::rewrite_open(&w, dir.c_str()), 0);
  EXPECT_EQ(entries(), 2);
  ASSERT_EQ(plat::rewrite_open(&w, f.c_str()), 1);
  ASSERT_EQ(mkfifo(f.c_str(), 0600), 0);
  EXPECT_EQ(plat::rewrite_commit(&w), 0);
  struct stat st;
  ASSERT_EQ(lstat(f.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(entries(), 3);
}

TEST_F(Rewrite, MissingFolderFailsCleanly) {
  plat::rewrite w;
  EXPECT_EQ(plat::rewrite_open(&w, (dir + "/none/x.txt").c_str()), 0);
  EXPECT_EQ(w.file, nullptr);
  EXPECT_EQ(plat::rewrite_commit(&w), 0);
}

// A process ended by TERM or HUP in the middle of a save, with the signal
// handlers the console installs: the file being replaced stays as it was,
// its temporary file goes, and a file replaced before is left alone.
TEST_F(Rewrite, EndingSignalsRemoveTheTemporaryFile) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    std::string done = dir + "/done.txt", open = dir + "/open.txt";
    std::ofstream(done) << "old\n";
    std::ofstream(open) << "old\n";
    int status = signal_child::end_with(sig, [&] {
      plat::rewrite a, b;
      if (!plat::rewrite_open(&a, done.c_str())) return;
      fputs("new\n", a.file);
      if (!plat::rewrite_commit(&a) || !plat::rewrite_open(&b, open.c_str())) return;
      fputs("half", b.file);
      fflush(b.file);
      signal_child::hold_here();
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_EQ(slurp(open), "old\n");
    EXPECT_EQ(slurp(done), "new\n");
    EXPECT_EQ(entries(), 2);
    ASSERT_EQ(system(("rm -f '" + dir + "'/*").c_str()), 0);
  }
}

// The GUI programs' handlers: TERM, HUP and INT remove the temporary file
// and end the process by the same signal; a signal the process was started
// ignoring stays ignored.
TEST_F(Rewrite, GuiProgramsEndingSignalsRemoveTheTemporaryFile) {
  std::string open = dir + "/open.txt";
  std::ofstream(open) << "old\n";
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    int status = signal_child::end_with_own_handlers(sig, [&] {
      plat::rewrite_clean_up_on_signals();
      plat::rewrite w;
      if (!plat::rewrite_open(&w, open.c_str())) return;
      fputs("half", w.file);
      fflush(w.file);
      signal_child::hold_here();
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_EQ(slurp(open), "old\n");
    EXPECT_EQ(entries(), 1);
  }
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGINT, SIG_IGN);  // as in a background job
    plat::rewrite_clean_up_on_signals();
    raise(SIGINT);
    _exit(5);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << status;
}

}  // namespace
