// Geometry of the profiler's call graph drawing: packing the rectangles of
// a routine's callees around each other, and where an arrow between two
// nodes stops.
#pragma once
#include <string>
#include <vector>

#include "base/config.h"

namespace DSP_NS {

struct prof_rect {
  int w, h;  // grid units
  int x, y;  // offset of the lower-left corner, set by the packing
};

// Packs the rectangles (the first of the largest area at the origin, the
// others one at a time where the bounding box stays smallest and squarest),
// then shifts them so that the box starts at (0, 0). Returns the box size.
void prof_pack(std::vector<prof_rect>* rects, int* width, int* height);

// The PostScript "ar" command for an arrow from (x1, y1) to the node at
// (x2, y2), stopping on the node's circle; empty for an arrow of no length.
std::string prof_arrow_ends(int x1, int y1, int x2, int y2);

// The subroutine reports' trees, after the routines are sorted by callee
// cycles: the text dependency tree, the drawn call tree and call graph.
void prof_dep_tree_text();
void prof_ps_call_tree();
void prof_ps_call_graph();

}  // namespace DSP_NS
