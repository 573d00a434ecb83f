// A forked child with the console's signal handlers, ended by a signal at a
// point of its own choosing: for what TERM and HUP leave behind.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

#include "platform/term.h"

namespace signal_child {

inline int ready_fd = -1;

// In the child: tells the parent it is where the signal is to come, and
// waits for it.
[[noreturn]] inline void hold_here() {
  if (write(ready_fd, "h", 1) != 1) _exit(2);
  for (;;) pause();
}

// Forks; the child runs body, which calls hold_here(); the parent then
// sends sig. The child's wait status, or -1 when it never got there. The
// child keeps the handlers the process has: end_with installs the
// console's first.
template <class F>
int end_with_own_handlers(int sig, F body) {
  int p[2];
  if (pipe(p) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    close(p[0]);
    ready_fd = p[1];
    body();
    _exit(3);
  }
  close(p[1]);
  char c;
  bool held = read(p[0], &c, 1) == 1;
  close(p[0]);
  if (held) kill(pid, sig);
  int status = 0;
  waitpid(pid, &status, 0);
  return held ? status : -1;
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
