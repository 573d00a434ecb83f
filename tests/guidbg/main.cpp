// The GUI debugger's tests: headless, on the emulated hardware of this
// process, with the program's virtual clock.
#include <gtest/gtest.h>

#include <QString>
#include <cstdlib>
#include <cstring>

#include "sim/chip/emu_setup.h"

#include "gui/headless_screen.h"

namespace {
// The headless platform says so for every window it cannot raise or size:
// noise in the test output.
void quiet(QtMsgType t, const QMessageLogContext&, const QString& msg) {
  if (msg.startsWith("This plugin does not support")) return;
  std::fprintf(stderr, "%s\n", msg.toLocal8Bit().constData());
  if (t == QtFatalMsg) std::abort();
}
}  // namespace

int main(int argc, char** argv) {
  headless_screen();
  setenv("ZELT_CLOCK", "virtual", 1);
  unsetenv("CCDEV");
  unsetenv("BORVADDR");
  char rt[] = "/tmp/guidbg_rt.XXXXXX";
  if (!getenv("XDG_RUNTIME_DIR") && mkdtemp(rt)) setenv("XDG_RUNTIME_DIR", rt, 0);
  qInstallMessageHandler(quiet);
  sim::sim_emulated_hardware_setup();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
