/*
 * Classifies an opcode by core type, then recodes the answer of that class's predicate as a
 * legality code.
 */
#include "sim/core/dec_legal.h"

#include "base/dsp_value.h"
#include "isa/dis.h"
#include "sim/device/core_state.h"

namespace DSP_NS {

uint32_t sim_class_of(uint32_t opcode, uint32_t model_bits) {
  return core_model_is_v1(model_bits) ? dis_class_of(opcode) : dis_class_of_ext(opcode);
}

// The predicate's sense is inverted: 0 becomes 1, 2 stays 2, anything else becomes 0.
int sim_dec_check_legal(uint32_t opcode, uint32_t model_bits) {
  opcode &= WORD24_MASK;
  int answer = dis_legal_table[sim_class_of(opcode, model_bits)](opcode);
  return answer == 2 ? 2 : answer == 0 ? 1 : 0;
}

}  // namespace DSP_NS
