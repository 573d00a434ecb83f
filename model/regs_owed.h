// The core registers of a stop not read back yet. The run service's step
// over a planted word, which a go follows at once, leaves them to the next
// stop's read; dev_read_core_regs pays what is owed, and
// dev_pay_core_regs reads them now when they are owed: 0 / -1.
#pragma once

#include "base/config.h"

namespace DSP_NS {

void dev_owe_core_regs(int n);
int dev_core_regs_owed(int n);
int dev_pay_core_regs(int n);

}  // namespace DSP_NS
