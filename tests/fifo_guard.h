// A named pipe that nobody writes to, watched, for the readers that must
// not open one: a reader that opens it waits for a writer. A thread keeps
// trying to open its writing end, which succeeds only while a reader has it
// open; it closes it again at once, which lets such a reader go on to an
// empty file, and counts it. So a reader that would wait forever shows up
// as a count instead of a hung test.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

struct fifo_guard {
  std::string path;
  std::atomic<bool> stop{false};
  std::atomic<int> readers{0};
  std::thread watch;

  explicit fifo_guard(std::string at) : path(std::move(at)) {
    if (mkfifo(path.c_str(), 0600) != 0) return;
    watch = std::thread([this] {
      while (!stop) {
        int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
          readers++;
          close(fd);
        } else {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
    });
  }
  ~fifo_guard() {
    stop = true;
    if (watch.joinable()) watch.join();
    unlink(path.c_str());
  }
  bool made() const { return watch.joinable(); }
};
