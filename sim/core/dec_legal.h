// The simulator's opcode legality: the class of an opcode for the device's
// core and the class's legality predicate (the disassembler's tables).
#pragma once
#include <cstdint>

#include "base/config.h"

namespace DSP_NS {

// Class of an opcode on a device with these model bits: the extended-core
// rows count on every type but 81000 and 81011.
uint32_t sim_class_of(uint32_t opcode, uint32_t model_bits);

// 0 legal; 1 illegal, executed as a no-operation; 2 illegal but kept (an
// opcode that matches no row: class 108, the illegal-instruction interrupt).
int sim_dec_check_legal(uint32_t opcode, uint32_t model_bits);

}  // namespace DSP_NS
