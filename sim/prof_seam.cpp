// Stand-ins for the profiler's pieces still to come: the object-file and
// source reader, the report writer and the reports replace these lines as
// they land; the subroutine tracker and the side file of a saved state
// replace theirs the same way.
#include "sim/prof.h"

namespace DSP_NS {

void prof_report_printf(const char*, ...) {}
void prof_report_new_page() {}
void prof_report_title(const char*) {}
void prof_report_font(const char*, int) {}
void prof_report_rule(int) {}
void prof_report_trees() {}


}  // namespace DSP_NS
