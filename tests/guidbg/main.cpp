// The GUI debugger's tests: headless, on the emulated hardware of this
// process, with the program's virtual clock.
#include <gtest/gtest.h>

#include <QString>
#include <cstdlib>
#include <cstring>

#include "sim/chip/sim_chip.h"
#include "zelt/debug_port.h"
#include "zelt/port.h"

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
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("ZELT_CLOCK", "virtual", 1);
  unsetenv("CCDEV");
  unsetenv("BORVADDR");
  char rt[] = "/tmp/guidbg_rt.XXXXXX";
  if (!getenv("XDG_RUNTIME_DIR") && mkdtemp(rt)) setenv("XDG_RUNTIME_DIR", rt, 0);
  qInstallMessageHandler(quiet);
  zelt::emu_exec_time_from_env();
  // The board link's ports and driver requests reach the emulated board.
  zelt::port_install_emulated();
  sim::sim_chip_install();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
