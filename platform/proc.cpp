/*
 * Starts a shell command whose output the caller polls through a pipe, and reaps the child when
 * proc_ended finds it finished.
 */
#include "platform/proc.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace plat {

int proc_spawn_shell(const char* text, int* pid, int* out_fd) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return errno;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  // The copies on 1 and 2 lose O_CLOEXEC and so survive the exec.
  posix_spawn_file_actions_adddup2(&fa, p[1], 1);
  posix_spawn_file_actions_adddup2(&fa, p[1], 2);
  char sh[] = "/bin/sh", c[] = "-c";
  char* argv[] = {sh, c, const_cast<char*>(text), nullptr};
  pid_t child;
  int err = posix_spawn(&child, "/bin/sh", &fa, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  // While the parent held its own write end, the pipe would never report its end.
  close(p[1]);
  if (err != 0) {
    close(p[0]);
    return err;
  }
  fcntl(p[0], F_SETFL, fcntl(p[0], F_GETFL) | O_NONBLOCK);
  *pid = child;
  *out_fd = p[0];
  return 0;
}

long proc_read(int fd, char* buf, size_t size) {
  ssize_t n = read(fd, buf, size);
  if (n >= 0) return long(n);
  return -1;
}

int proc_ended(int pid) {
  int status;
  pid_t r = waitpid(pid, &status, WNOHANG);
  // ECHILD means no such child is left to reap, so a repeated call still gives 1.
  return r == pid || (r < 0 && errno == ECHILD) ? 1 : 0;
}

void proc_close(int fd) {
  if (fd >= 0) close(fd);
}

}  // namespace plat
