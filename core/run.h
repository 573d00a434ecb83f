// The run service: polls a running device once and services a stop.
#pragma once
#include "core/config.h"

namespace DSP_NS {
// 0: still running, or stopped and serviced; -1: error, already reported.
int run_service_device(int dev);
}  // namespace DSP_NS
