// STAND-IN for calls of target functions typed in C expressions: a tree
// that holds a call compiles (when the program has its "dummy_call" entry)
// but is refused when evaluated, and nothing waits for a call to return.
// The call staging of the evaluator replaces this file.
#include "cdb/cdb.h"
#include "cdb/cdb_expr.h"

namespace DSP_NS {

int cdb_call_stage(cdb_node*) {
  cdb_error("calls of target functions are not available");
  return 0;
}
int cdb_eval_resume() { return 0; }
int cdb_call_begin(int) { return 1; }
int cdb_call_run() { return 0; }
void cdb_call_end(cdb_node*) {}

}  // namespace DSP_NS
