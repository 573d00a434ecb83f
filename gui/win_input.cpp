// The Input window of a device and its window command winput: one row per
// open input stream, refreshed after every command and stop (the window is
// made with the Output window's, gui/win_output.cpp). A display only: it
// composes no lines.
#include "cmd/cmd.h"
#include "gui/view_window.h"
#include "gui/win_data.h"
#include "model/device.h"

namespace DSP_NS {

namespace {

void cmd_winput_open(char*) { win_stream_open(WIN_INPUT); }

void cmd_winput_off(char*) { win_close_matching(WIN_INPUT, cur_device, -1); }

}  // namespace

GUI_WINDOW_ACTIONS(winput);

const cmd_action* cmd_winput_recognise() { return win_recognise_open_off(cmd_winput_actions); }

}  // namespace DSP_NS
