// Child processes that run a shell command while the program goes on: the
// command's standard output and error come back through one pipe that is
// read without blocking.
#pragma once
#include <cstddef>

namespace plat {

// Runs "/bin/sh -c text" with standard input from /dev/null and standard
// output and error into a pipe; 0 with the child's id and the pipe's read
// end (non-blocking), else the error number.
int proc_spawn_shell(const char* text, int* pid, int* out_fd);
// Reads what the pipe holds: the count read, 0 at its end, -1 when nothing
// is there yet.
long proc_read(int fd, char* buf, size_t size);
// 1 when the child has ended (and is reaped), else 0.
int proc_ended(int pid);
void proc_close(int fd);

}  // namespace plat
