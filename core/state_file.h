// The session state file: every device slot with its registers, memory,
// breakpoints, watches, streams and session lines.
#pragma once
#include "base/config.h"

namespace DSP_NS {

// Writes every device slot. 0 success, 1 failure.
int state_save(const char* path);
// Slots first..last. 0 success, 1 failure (the file keeps its incomplete mark).
int state_write(const char* path, int first, int last);
// 0 success, 1 failure; the caller reports "Error reading file:%s".
int state_read(const char* path);

}  // namespace DSP_NS
