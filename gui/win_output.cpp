// The Output window of a device and its window command woutput. The window's
// frame opens and closes here and takes part in the layout; its contents
// (the list, its callbacks busy/update/close) belong in this file.
#include <cstdio>

#include "core/cmd.h"
#include "gui/gui.h"
#include "gui/view_window.h"
#include "model/device.h"

namespace DSP_NS {

namespace {

void cmd_woutput_open(char*) {
  char title[32];
  snprintf(title, sizeof title, "Dv%02d Output", cur_device);
  win_frame_open(WIN_OUTPUT, cur_device, 0, "Output", title);
}

void cmd_woutput_off(char*) { win_close_matching(WIN_OUTPUT, cur_device, -1); }

}  // namespace

const cmd_action cmd_woutput_actions[2] = {{cmd_woutput_open, 0}, {cmd_woutput_off, 0}};

const cmd_action* cmd_woutput_recognise() { return win_recognise_open_off(cmd_woutput_actions); }

}  // namespace DSP_NS
