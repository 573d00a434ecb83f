// The GUI tests run headless unless a platform is asked for.
#include <gtest/gtest.h>

#include <QString>
#include <cstdlib>
#include <cstring>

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
  char rt[] = "/tmp/kit_rt.XXXXXX";  // the platform wants a private one
  if (!getenv("XDG_RUNTIME_DIR") && mkdtemp(rt)) setenv("XDG_RUNTIME_DIR", rt, 0);
  qInstallMessageHandler(quiet);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
