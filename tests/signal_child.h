// Forked children of the tests: one with the console's signal handlers,
// ended by a signal at a point of its own choosing (for what TERM and HUP
// leave behind), and a wait for any child that gives up on a stuck one.
#pragma once
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include "platform/term.h"

namespace signal_child {

// Far longer than any child of the tests takes on a busy machine: a child
// still there after it is stuck (waiting for a signal it ignores), and the
// test fails rather than waits for ever.
constexpr int limit_ms = 120000;

// Waits for the child to end, at most limit milliseconds; a child that
// outlives it is killed and reaped. True with its wait status in *status.
inline bool wait_child(pid_t pid, int* status, int limit = limit_ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
  for (;;) {
    pid_t r = waitpid(pid, status, WNOHANG);
    if (r == pid) return true;
    if (r < 0 && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  kill(pid, SIGKILL);
  int ignored;
  while (waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
  }
  return false;
}

inline int ready_fd = -1;

// In the child: tells the parent it is where the signal is to come, and
// waits for it.
[[noreturn]] inline void hold_here() {
  if (write(ready_fd, "h", 1) != 1) _exit(2);
  for (;;) pause();
}

// Forks; the child runs body, which calls hold_here(); the parent then
// sends sig. The child's wait status, or -1 when it never got there or did
// not end within the limit. The child keeps the handlers the process has
// (end_with installs the console's first), but not an ignored or blocked
// sig: a test program started in the background or under nohup ignores
// INT or HUP, and the program rightly leaves a signal ignored that it was
// started ignoring, so the child would never end.
template <class F>
int end_with_own_handlers(int sig, F body) {
  int p[2];
  if (pipe(p) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    close(p[0]);
    ready_fd = p[1];
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    body();
    _exit(3);
  }
  close(p[1]);
  // The child gets there, or ends (the pipe's end closes), within the limit.
  pollfd ready{p[0], POLLIN, 0};
  char c;
  bool held = false;
  int r;
  while ((r = poll(&ready, 1, limit_ms)) < 0 && errno == EINTR) {
  }
  if (r == 1) held = read(p[0], &c, 1) == 1;
  close(p[0]);
  if (held)
    kill(pid, sig);
  else if (r != 1)
    kill(pid, SIGKILL);  // stuck on its way there
  int status = 0;
  bool ended = wait_child(pid, &status);
  return held && ended ? status : -1;
}

template <class F>
int end_with(int sig, F body) {
  return end_with_own_handlers(sig, [&] {
    static std::atomic<int> interrupt{0};
    plat::term_install_signals(&interrupt);
    body();
  });
}

}  // namespace signal_child
