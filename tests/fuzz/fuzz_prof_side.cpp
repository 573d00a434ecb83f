// The profiler's side file of a saved session state: the checked reader and
// the rebuilding of a device's profiler from it.
//   A refused file changes nothing: device 0 keeps no profiling session.
//   An accepted file rebuilds records that write back to words which read
//   and rebuild again to the very same words.
//
// Input: the side file.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "model/device.h"
#include "sim/prof/prof.h"
#include "sim/prof/prof_side.h"
#include "core/dev_life.h"

namespace {

using fuzz::check;
using namespace sim;

// Device 0 without a profiling session.
void no_session() {
  if (!prof_select(false)) return;
  if (prof_cur->session != PSS_NONE) {
    prof_cur->session = PSS_RESTORED;
    prof_end();
  }
  memset(prof_cur_area, 0, sizeof *prof_cur_area);
}

std::vector<uint8_t> bytes_of(const std::vector<uint32_t>& w) {
  std::vector<uint8_t> b;
  for (uint32_t v : w)
    for (int k = 0; k < 4; k++) b.push_back(uint8_t(v >> (24 - 8 * k)));
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init_scratch();
  dev_init_types();
  cur_device = 0;
  if (dev_define(0, "81022") != 1) fuzz::fail("cannot define device 0");
  dev_select(0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  no_session();
  prof_side_file* f = prof_side_parse(data, size);
  if (!f) {
    check(!prof_select(false) || prof_cur_area->st.active == 0, "a refused file left a session");
    return 0;
  }
  prof_side_apply(f, 0);
  prof_side_free(f);
  std::vector<uint32_t> once = prof_side_words({0});
  std::vector<uint8_t> b = bytes_of(once);
  no_session();
  prof_side_file* again = prof_side_parse(b.data(), b.size());
  check(again != nullptr, "the words written back do not read");
  prof_side_apply(again, 0);
  prof_side_free(again);
  check(prof_side_words({0}) == once, "reading the words written back gives other words");
  no_session();
  return 0;
}
