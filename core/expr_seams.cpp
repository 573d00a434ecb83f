// STAND-INS, to be removed piece by piece as the real entries land.
//
// Entries the evaluate command calls that are not built yet: the value record
// of a C evaluation node (the C expression evaluator). Every stand-in is
// weak, so a real definition elsewhere wins.
#include "cdb/cdb.h"
#include "core/expr.h"

#define SEAM __attribute__((weak))

namespace DSP_NS {

// ---- C layer: the value record of an evaluation-stack node (cdb/)
SEAM const cdb_value* cdb_node_value(const cdb_node*) { return nullptr; }

}  // namespace DSP_NS
