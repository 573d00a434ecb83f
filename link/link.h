// Opening and closing the link to the hardware, and the target control
// operations the start-up needs.
#pragma once
#include "core/config.h"

namespace DSP_NS {

// Opens the board or converter link named by the address text; 1 on success.
// Also creates the session ring that all devices share.
int tgt_open_link(const char* address);
void tgt_close_link();
int tgt_connect(int dev);
int tgt_in_debug_mode(int dev, int* flag);

}  // namespace DSP_NS
