// The source and assembly views beyond what the command core calls
// (src_refresh_view, cdb/cdb.h): showing them at an address, their rows, and
// the list command's file@line operand.
#pragma once
#include <cstdint>

#include "core/config.h"
#include "core/fe.h"

namespace DSP_NS {

// The view of the current mode following an address instead of the program
// counter; always shown.
void src_show_at(uint32_t address, int space);
// The rows last formatted: the status line, then the view lines.
const fe_view_row* src_view_rows();
// Operand recogniser of file[@line]: the token becomes kind 'S' with the
// line (lo), the file's first source-file entry (mid) and its number (hi).
int src_parse_list_file(int pos);

}  // namespace DSP_NS
