#include "platform/term.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/rewrite.h"

namespace plat {

namespace {

int in_fd = 0;
int out_fd = 1;

// Terminal state found at open, given back at close.
struct termios saved_tio;
volatile sig_atomic_t term_opened = 0;

// Signals wake a waiting key read through this pipe.
int wake_pipe[2] = {-1, -1};
std::atomic<int>* interrupt_target = nullptr;
volatile sig_atomic_t resize_seen = 0;
int signals_installed = 0;

// Fatal signals: give the terminal back, then let the previous handler (the
// default, or a sanitizer's) see the signal.
const int fatal_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int FATAL_COUNT = sizeof fatal_signals / sizeof fatal_signals[0];
struct sigaction fatal_old[FATAL_COUNT];

// Keys not read yet.
unsigned char in_buf[256];
int in_len = 0;
int in_eof = 0;

// Collected output.
char out_buf[32768];
size_t out_len = 0;

const char leave_seq[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

void write_all(int fd, const char* s, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, s, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    s += w;
    n -= size_t(w);
  }
}

void wake() {
  if (wake_pipe[1] >= 0) {
    int saved = errno;
    ssize_t r = write(wake_pipe[1], "x", 1);
    (void)r;
    errno = saved;
  }
}

void on_interrupt(int) {
  if (interrupt_target) interrupt_target->store(1);
  wake();
}

void on_resize(int) {
  resize_seen = 1;
  wake();
}

// Caught rather than ignored, so that a program the system command starts
// gets the default action back. Caught, a write to a pipe nobody reads any
// more fails with EPIPE where the writer can end in order, instead of
// ending the process where it stands.
void on_pipe(int) {}

// Only async-signal-safe calls here.
void restore_now() {
  if (!term_opened) return;
  term_opened = 0;
  write_all(out_fd, leave_seq, sizeof leave_seq - 1);
  tcsetattr(in_fd, TCSAFLUSH, &saved_tio);
}

void on_fatal(int sig) {
  restore_now();
  // Ended on request in the middle of a save: the old file stays whole, and
  // no half-written temporary file stays beside it.
  if (sig == SIGTERM || sig == SIGHUP) rewrite_remove_pending();
  for (int i = 0; i < FATAL_COUNT; i++)
    if (fatal_signals[i] == sig) sigaction(sig, &fatal_old[i], nullptr);
  // Faults come back when the instruction runs again, now to the previous
  // handler; other signals are raised again.
  if (sig != SIGSEGV && sig != SIGBUS && sig != SIGFPE && sig != SIGILL) raise(sig);
}

void at_exit_restore() { term_close(); }

// Waits for input or a signal. 1: bytes read (or end of input seen),
// 0: time-out, -1: woken by a signal.
int fill(int timeout_ms) {
  struct pollfd p[2];
  p[0].fd = in_fd;
  p[0].events = POLLIN;
  p[1].fd = wake_pipe[0];
  p[1].events = POLLIN;
  int n = wake_pipe[0] >= 0 ? 2 : 1;
  p[0].revents = p[1].revents = 0;
  int r = poll(p, nfds_t(n), timeout_ms);
  if (r < 0) return errno == EINTR ? -1 : 0;
  if (r == 0) return 0;
  if (n == 2 && (p[1].revents & POLLIN)) {
    char drain[64];
    while (read(wake_pipe[0], drain, sizeof drain) > 0) {
    }
    return -1;
  }
  if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    ssize_t got = read(in_fd, in_buf + in_len, sizeof in_buf - size_t(in_len));
    if (got > 0) {
      in_len += int(got);
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      in_eof = 1;
    }
    return 1;
  }
  return 0;
}

// Escape sequences after the Escape character, and the key codes they give.
struct esc_key {
  const char* seq;
  int key;
};
const esc_key esc_table[] = {
    {"[A", TERM_KEY_PAGE_UP}, {"[B", TERM_KEY_PAGE_DOWN}, {"[C", TERM_KEY_RIGHT}, {"[D", TERM_KEY_LEFT},   // arrows
    {"OA", TERM_KEY_PAGE_UP}, {"OB", TERM_KEY_PAGE_DOWN}, {"OC", TERM_KEY_RIGHT}, {"OD", TERM_KEY_LEFT},   // arrows, application mode
    {"[5~", TERM_KEY_LINE_UP}, {"[6~", TERM_KEY_LINE_DOWN},                         // Page Up, Page Down
    {"[2~", TERM_KEY_OVERWRITE}, {"[3~", TERM_KEY_DEL_RIGHT},                         // Insert, Delete
    {"[E", TERM_KEY_DEL_EOL}, {"OE", TERM_KEY_DEL_EOL}, {"[G", TERM_KEY_DEL_EOL},                  // keypad 5 (Clear)
};

}  // namespace

int term_decode(const unsigned char* s, int n, int* used, int more_may_follow) {
  *used = 0;
  if (n <= 0) return TERM_KEY_NONE;
  int c = s[0];
  if (c != TERM_KEY_ESCAPE) {
    *used = 1;
    if (c == TERM_KEY_DEL) return TERM_KEY_DEL_LEFT;
    if (c == '\n' || c == '\r') return TERM_KEY_ENTER;
    return c;
  }
  if (n == 1) {
    if (more_may_follow) return TERM_KEY_MORE;
    *used = 1;
    return TERM_KEY_ESCAPE;
  }
  int len;
  if (s[1] == '[') {
    // Parameter bytes, intermediate bytes, one final byte.
    int i = 2;
    while (i < n && s[i] >= 0x30 && s[i] <= 0x3f) i++;
    while (i < n && s[i] >= 0x20 && s[i] <= 0x2f) i++;
    if (i >= n) {
      if (more_may_follow) return TERM_KEY_MORE;
      *used = n;
      return 0;
    }
    len = i + 1;
  } else if (s[1] == 'O') {
    if (n < 3) {
      if (more_may_follow) return TERM_KEY_MORE;
      *used = n;
      return 0;
    }
    len = 3;
  } else {
    // Escape followed by an ordinary key: the Escape key, then that key.
    *used = 1;
    return TERM_KEY_ESCAPE;
  }
  *used = len;
  for (const esc_key& e : esc_table) {
    int l = int(strlen(e.seq));
    if (l == len - 1 && memcmp(e.seq, s + 1, size_t(l)) == 0) return e.key;
  }
  return 0;  // a key without a code of ours (function keys, Home, End...)
}

int term_is_interactive() { return isatty(in_fd) && isatty(out_fd); }

namespace {

// Installs handler for sig unless it is there already, keeping what it
// replaces in *old.
void install_once(int sig, void (*handler)(int), int flags, struct sigaction* old = nullptr) {
  struct sigaction now;
  if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler == handler) return;
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = handler;
  sa.sa_flags = flags;
  sigaction(sig, &sa, old);
}

}  // namespace

void term_install_signals(std::atomic<int>* interrupt) {
  interrupt_target = interrupt;
  if (!signals_installed) {
    signals_installed = 1;
    if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) wake_pipe[0] = wake_pipe[1] = -1;
    atexit(at_exit_restore);
  }
  // Each handler again where it is gone: a forked child that put a signal
  // back to its default before asking for the handlers gets them, and the
  // default as what its fatal handler hands on to.
  install_once(SIGINT, on_interrupt, 0);
  install_once(SIGWINCH, on_resize, 0);
  install_once(SIGPIPE, on_pipe, 0);
  for (int i = 0; i < FATAL_COUNT; i++) install_once(fatal_signals[i], on_fatal, SA_NODEFER, &fatal_old[i]);
}

int term_open() {
  if (term_opened) return 0;
  struct termios tio;
  if (tcgetattr(in_fd, &tio) != 0) return -1;
  saved_tio = tio;
  tio.c_iflag &= ~tcflag_t(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK);
  tio.c_oflag &= ~tcflag_t(OPOST);
  tio.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHONL | IEXTEN);
  tio.c_lflag |= ISIG;  // Ctrl-C stays a signal, so it interrupts long commands
  tio.c_cc[VQUIT] = _POSIX_VDISABLE;
  tio.c_cc[VSUSP] = _POSIX_VDISABLE;
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  if (tcsetattr(in_fd, TCSAFLUSH, &tio) != 0) return -1;
  term_opened = 1;
  in_len = 0;
  term_out_str("\x1b[?1049h\x1b[?7l\x1b[?25h\x1b[0m\x1b[H\x1b[2J");
  term_flush();
  return 0;
}

void term_close() {
  if (!term_opened) return;
  out_len = 0;  // unwritten screen output is of no use any more
  restore_now();
}

int term_get_size(int* rows, int* cols) {
  struct winsize ws;
  if (ioctl(out_fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return -1;
  *rows = ws.ws_row;
  *cols = ws.ws_col;
  return 0;
}

int term_take_resize() {
  if (!resize_seen) return 0;
  resize_seen = 0;
  return 1;
}

int term_read_key(int timeout_ms) {
  for (;;) {
    if (in_len > 0) {
      int used;
      int key = term_decode(in_buf, in_len, &used, !in_eof);
      if (key == TERM_KEY_MORE) {
        // The rest of an escape sequence follows at once or not at all.
        int r = fill(30);
        if (r == 1) continue;
        key = term_decode(in_buf, in_len, &used, 0);
      }
      memmove(in_buf, in_buf + used, size_t(in_len - used));
      in_len -= used;
      if (key == 0) continue;  // a key without a code is ignored
      return key;
    }
    if (in_eof) return TERM_KEY_EOF;
    int r = fill(timeout_ms);
    if (r <= 0) return TERM_KEY_NONE;
  }
}

int term_read_byte(int timeout_ms) {
  for (;;) {
    if (in_len > 0) {
      int b = in_buf[0];
      memmove(in_buf, in_buf + 1, size_t(in_len - 1));
      in_len--;
      return b;
    }
    if (in_eof) return TERM_KEY_EOF;
    if (fill(timeout_ms) <= 0) return TERM_KEY_NONE;
  }
}

void term_flush() {
  if (out_len) write_all(out_fd, out_buf, out_len);
  out_len = 0;
}

void term_out(const char* s, size_t n) {
  while (n > 0) {
    if (out_len == sizeof out_buf) term_flush();
    size_t k = sizeof out_buf - out_len;
    if (k > n) k = n;
    memcpy(out_buf + out_len, s, k);
    out_len += k;
    s += k;
    n -= k;
  }
}

void term_out_str(const char* s) { term_out(s, strlen(s)); }

void term_move(int row, int col) {
  char b[32];
  int n = snprintf(b, sizeof b, "\x1b[%d;%dH", row + 1, col + 1);
  term_out(b, size_t(n));
}

void term_attr(int highlight) { term_out_str(highlight ? "\x1b[0;7m" : "\x1b[0m"); }

void term_clear() { term_out_str("\x1b[0m\x1b[H\x1b[2J"); }

void term_title(const char* title) {
  term_out_str("\x1b]0;");
  // Control characters would end the title sequence early.
  for (const char* p = title; *p; p++)
    if (static_cast<unsigned char>(*p) >= 32 && *p != 127) term_out(p, 1);
  term_out_str("\x07");
}

void term_set_fds(int in, int out) {
  in_fd = in;
  out_fd = out;
  in_len = 0;
  in_eof = 0;
}

}  // namespace plat
