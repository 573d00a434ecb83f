// Object files with debug information: symbols, sections, line numbers, the
// string table and the source files they name (the fixture's main.c and
// util.c are in the scratch folder).
//   A refused file leaves the device without tables, and changes no memory,
//   register or descriptor.
//   A loaded file opens no descriptor that stays open, and loading it again
//   gives the same answers: label lookups of every listed symbol, and the
//   address text, line and source file of every line entry.
//
// Input: the object file.
#include <cstdio>

#include "cdb/cdb.h"
#include "cdb/coff.h"
#include "fuzz/fuzz_env.h"
#include "model/device.h"
#include "tools/cld_writer.h"

namespace {

using fuzz::check;
using namespace hw;

fuzz::target_state before, after;

// What the tables answer, as one text.
std::string answers() {
  dev_make_current(0);
  coff_info* ci = coff_current();
  std::string out = std::to_string(symbol_count());
  if (!ci) return out;
  char text[96];
  for (int k = 0; k < ci->listing_count && k < 4096; k++) {
    const char* name = coff_symbol_name(ci->listing[k]);
    dsp_value v{};
    int found = coff_lookup_label(name, &v);
    snprintf(text, sizeof text, "|%d:%x:%x", found, unsigned(v.addr), unsigned(v.space));
    out += name;
    out += text;
  }
  for (int k = 0; k < ci->line_count && k < 4096; k++) {
    const coff_line_entry& e = ci->line_table[k];
    snprintf(text, sizeof text, "|%d:%d:", coff_line_number_at(e.address, e.space),
             coff_source_file_at(e.address, e.space));
    out += text;
    out += coff_address_text(e.space, e.address);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init();
  if (!cldw::write_fixture(fuzz::dir())) fuzz::fail("cannot write the fixture's sources");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzz::put("in.cld", data, size);
  int fds = fuzz::open_fds();
  fuzz::snapshot(&before);
  int r = coff_load_debug_info(0, path.c_str());
  check(fuzz::open_fds() == fds, "reading debug information left a descriptor open");
  if (r != 0) {
    check(symbol_count() == 0, "a refused file left symbols behind");
    fuzz::snapshot(&after);
    fuzz::check_same(before, after, "a refused file changed the target");
  } else {
    std::string first = answers();
    check(coff_load_debug_info(0, path.c_str()) == 0, "the same file does not load again");
    if (answers() != first) fuzz::fail("the same file loaded again answers otherwise");
  }
  fuzz::fresh_device();
  return 0;
}
