// The console hardware debugger.
#include <csignal>

namespace hw {
[[noreturn]] void console_main(int argc, char** argv);
}

int main(int argc, char** argv) {
  // A write beyond the file-size limit then fails like any other write and
  // is reported, and the file being rewritten is cleaned up, instead of the
  // signal ending the session.
  signal(SIGXFSZ, SIG_IGN);
  hw::console_main(argc, argv);
}
