// Stand-ins for the profiler's pieces still to come: the object-file and
// source reader, the report writer and the reports replace these lines as
// they land; the subroutine tracker and the side file of a saved state
// replace theirs the same way.
#include "sim/prof.h"

namespace DSP_NS {

void prof_load_object() {}
void prof_apply_directives(prof_instr* r, const prof_source_line*) {
  if (isa_is_call(&r->dec)) r->sub_flags |= PS_CALL;
  if (isa_is_return(&r->dec)) r->sub_flags |= PS_RETURN;
}
void prof_generate(uint32_t) {}
void prof_report_close() {}
void prof_report_line(const char*) {}
void prof_report_printf(const char*, ...) {}
void prof_report_new_page() {}
void prof_report_title(const char*) {}
void prof_report_font(const char*, int) {}
void prof_report_rule(int) {}
void prof_report_trees() {}
const char* prof_symbol_text(const prof_instr*, int) { return nullptr; }


}  // namespace DSP_NS
