// Chain settings of the target operations, the same in every configuration:
// one device per converter, so the setters have no effect and the queries
// give the one-device answers.
#include "model/target.h"

namespace DSP_NS {

void tgt_set_chain_position(int, int, int, int) {}

void tgt_chain_position(int n, int* converter, int* chain, int* position) {
  if (converter) *converter = n;
  if (chain) *chain = 0;
  if (position) *position = 0;
}

int tgt_converter_of(int n) { return n; }
int tgt_chain_length(int, int) { return 1; }

}  // namespace DSP_NS
