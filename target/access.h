// Target memory access by device number. Each entry point makes the
// addressed device current for the call and puts the previous one back;
// the result is 0 when the device is not defined.
#pragma once
#include <cstdint>

#include "core/config.h"

namespace DSP_NS {

int tgt_read_word(int n, int space, uint32_t address, uint32_t* word);
int tgt_write_word(int n, int space, uint32_t address, const uint32_t* word);

// Control operations of the link (1 success, 0 failure).
int tgt_connect(int n);
int tgt_in_debug_mode(int n, int* flag);
int tgt_reset_debug(int n);

}  // namespace DSP_NS
