// Writes a GUI program's help document (debugger-gui's or simulator-gui's,
// by the configuration it is built in): help-doc OUT. The build runs it and
// puts the document beside the program, where the Help menu finds it.
#include <cstdio>

#include "gui/menu.h"
#include "gui/view_window.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: help-doc OUT\n");
    return 2;
  }
  // The table the program runs with: the window commands included.
  DSP_NS::gui_install_command_table();
  if (!DSP_NS::gui_help_write(argv[1])) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
