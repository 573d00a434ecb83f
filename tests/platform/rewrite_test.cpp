#include "platform/rewrite.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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
  errno = 0;
  EXPECT_EQ(plat::rewrite_commit(&w), 0);
  EXPECT_EQ(errno, EINVAL);
  struct stat st;
  ASSERT_EQ(lstat(f.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(entries(), 3);
}

// A dangling link stays a link: its file is made where it points; a link
// into a folder that is not there, and a loop of links, are refused, and
// every link is left as it was.
TEST_F(Rewrite, DanglingLinksAndLoopsStayLinks) {
  std::string link = dir + "/dl.lod", far = dir + "/far.lod", loop_a = dir + "/a", loop_b = dir + "/b";
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
  ASSERT_EQ(symlink("sub/new.lod", link.c_str()), 0);
  ASSERT_EQ(symlink("none/new.lod", far.c_str()), 0);
  ASSERT_EQ(symlink("b", loop_a.c_str()), 0);
  ASSERT_EQ(symlink("a", loop_b.c_str()), 0);
  auto is_link_to = [](const std::string& l, const char* to) {
    char buf[256] = {};
    ssize_t n = readlink(l.c_str(), buf, sizeof buf - 1);
    return n > 0 && std::string(buf, size_t(n)) == to;
  };
  plat::rewrite w;
  ASSERT_EQ(plat::rewrite_open(&w, link.c_str()), 1);
  fputs("new\n", w.file);
  ASSERT_EQ(plat::rewrite_commit(&w), 1);
  EXPECT_TRUE(is_link_to(link, "sub/new.lod"));
  EXPECT_EQ(slurp(dir + "/sub/new.lod"), "new\n");
  // Again through the link, now that its file is there.
  ASSERT_EQ(plat::rewrite_open(&w, link.c_str()), 1);
  fputs("newer\n", w.file);
  ASSERT_EQ(plat::rewrite_commit(&w), 1);
  EXPECT_TRUE(is_link_to(link, "sub/new.lod"));
  EXPECT_EQ(slurp(dir + "/sub/new.lod"), "newer\n");

  errno = 0;
  EXPECT_EQ(plat::rewrite_open(&w, far.c_str()), 0);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(is_link_to(far, "none/new.lod"));
  errno = 0;
  EXPECT_EQ(plat::rewrite_open(&w, loop_a.c_str()), 0);
  EXPECT_EQ(errno, ELOOP);
  EXPECT_TRUE(is_link_to(loop_a, "b"));
  EXPECT_TRUE(is_link_to(loop_b, "a"));
  EXPECT_EQ(entries(), 5);  // sub and the four links: no temporary file
}

// A file its owner made read-only, in a folder the owner may write, is
// refused (EACCES) before a temporary file is made. Root may write any
// file, so the case runs as nobody in a child.
TEST_F(Rewrite, AReadOnlyFileIsRefused) {
  std::string f = dir + "/ro.lod";
  std::ofstream(f) << "old\n";
  ASSERT_EQ(chmod(f.c_str(), 0444), 0);
  bool root = getuid() == 0;
  if (root) {
    ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(f.c_str(), 65534, 65534), 0);
  }
  fflush(stdout);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (root && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
    if (access(f.c_str(), W_OK) == 0) _exit(77);  // the system lets this user write it all the same
    plat::rewrite w;
    errno = 0;
    int r = plat::rewrite_open(&w, f.c_str());
    _exit(r == 0 && errno == EACCES && w.file == nullptr ? 0 : 1);
  }
  int status = 0;
  ASSERT_TRUE(signal_child::wait_child(pid, &status));
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot run as a user without the right to write the file";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a read-only file was not refused with EACCES";
  EXPECT_EQ(slurp(f), "old\n");
  struct stat st;
  ASSERT_EQ(stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  EXPECT_EQ(entries(), 1);
}

TEST_F(Rewrite, MissingFolderFailsCleanly) {
  plat::rewrite w;
  EXPECT_EQ(plat::rewrite_open(&w, (dir + "/none/x.txt").c_str()), 0);
  EXPECT_EQ(w.file, nullptr);
  EXPECT_EQ(plat::rewrite_commit(&w), 0);
}

// A process ended by TERM or HUP in the middle of a save, with the signal
// handlers the console installs: the file being replaced stays as it was,
// its temporary file goes, and a file replaced before is left alone. The
// handlers are in the test process already, as an earlier test of it may
// have installed them: the child, which puts the signal back to its default
// first, must still get them.
TEST_F(Rewrite, EndingSignalsRemoveTheTemporaryFile) {
  static std::atomic<int> interrupt{0};
  plat::term_install_signals(&interrupt);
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
  ASSERT_TRUE(signal_child::wait_child(pid, &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << status;
}

// A test program started in the background or under nohup ignores INT or
// HUP: the children that test them end by them all the same, and a child
// that never ends fails the wait instead of holding the test.
TEST_F(Rewrite, ChildrenEndBySignalsTheTestProgramWasStartedIgnoring) {
  const int sigs[] = {SIGHUP, SIGINT};
  struct sigaction ignore, was[2];
  memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  for (int i = 0; i < 2; i++) sigaction(sigs[i], &ignore, &was[i]);
  for (int sig : sigs) {
    SCOPED_TRACE(strsignal(sig));
    int status = signal_child::end_with_own_handlers(sig, [] {
      plat::rewrite_clean_up_on_signals();
      signal_child::hold_here();
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
  }
  for (int i = 0; i < 2; i++) sigaction(sigs[i], &was[i], nullptr);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0)
    for (;;) pause();
  int status = 0;
  EXPECT_FALSE(signal_child::wait_child(pid, &status, 50));
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), -1);  // killed and reaped
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
