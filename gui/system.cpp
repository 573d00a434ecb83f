// The system command in the GUI: the command runs as a child process while
// the event loop goes on, and what it writes comes into the session line by
// line. A command file waits for a command of the waiting form to end.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/fe.h"
#include "gui/gui.h"
#include "model/device.h"
#include "platform/proc.h"
#include "cmd/macro.h"

namespace DSP_NS {

namespace {

// The longest command text the command runs; a longer one is refused, not
// cut (a cut command is another command).
constexpr size_t SYSTEM_TEXT_MAX = 254;

struct child {
  int pid;
  int fd;
  int dev;
  bool holds_wait;
  std::string partial;
};
std::vector<child*> children;

void print_for(child* c, const std::string& line) {
  dev_scope keep;
  if (dev_defined(c->dev)) dev_make_current(c->dev);
  fe_print_raw(line.c_str(), 1);
}

int poll_event(kit::event* e) {
  auto* c = static_cast<child*>(e->data);
  char buf[4096];
  long n;
  bool eof = false;
  bool printed = false;
  while ((n = plat::proc_read(c->fd, buf, sizeof buf)) != 0) {
    if (n < 0) break;
    c->partial.append(buf, size_t(n));
    size_t at;
    while ((at = c->partial.find('\n')) != std::string::npos) {
      print_for(c, c->partial.substr(0, at));
      c->partial.erase(0, at + 1);
      printed = true;
    }
  }
  if (n == 0) eof = true;
  if (printed) fe_refresh();
  if (!eof || !plat::proc_ended(c->pid)) {
    if (!gui_quitting) kit::event_post(e, 0, 1);
    return 1;
  }
  if (!c->partial.empty()) {
    print_for(c, c->partial);
    fe_refresh();
  }
  plat::proc_close(c->fd);
  if (c->holds_wait) gui_wait_flag = 0;
  for (size_t i = 0; i < children.size(); i++)
    if (children[i] == c) children.erase(children.begin() + long(i));
  delete c;
  return 1;
}

}  // namespace

void fe_system(const char* text, int wait) {
  if (!text) {
    fe_report_error("No shell without a terminal: name the command to run");
    return;
  }
  if (strlen(text) > SYSTEM_TEXT_MAX) {
    fe_report_error("System command too long: at most 254 characters");
    return;
  }
  int pid, fd;
  int err = plat::proc_spawn_shell(text, &pid, &fd);
  if (err) {
    fe_report_error(strerror(err));
    return;
  }
  auto* c = new child{pid, fd, cur_device, wait && macro_running, {}};
  if (c->holds_wait) gui_wait_flag = 1;
  children.push_back(c);
  kit::event_post(kit::event_new(poll_event, c));
}

int gui_system_running() { return int(children.size()); }

void gui_system_reset() {
  for (child* c : children) {
    plat::proc_close(c->fd);
    delete c;
  }
  children.clear();
}

}  // namespace DSP_NS
