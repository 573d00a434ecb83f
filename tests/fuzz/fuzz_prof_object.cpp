// The profiler's own reading of an object file (symbols, sections, line
// numbers, the sources they name) and the reports written over what it read.
//   A profiling session started over the file ends, and leaves no file open.
//   The same file profiled twice gives the same report, byte for byte.
//
// Input: the object file.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/dbg_state.h"
#include "fuzz/fuzz_util.h"
#include "model/device.h"
#include "sim/prof/prof.h"
#include "sim/prof/prof_report.h"
#include "core/dev_life.h"

namespace {

using fuzz::check;
using namespace sim;

// One session over the object file, from "log p" to "log off p" with
// nothing run: the reports' text.
std::string profile_once(const std::string& object) {
  fuzz::in_scratch here;
  remove("prof.log");
  remove("prof.ps");
  snprintf(cur_state->object_path, sizeof cur_state->object_path, "%s", object.c_str());
  cmd_log_profile_on("prof", 3);
  cmd_log_profile_off();
  check(!prof_select(false) || prof_cur->session == PSS_NONE, "the session did not end");
  return fuzz::get("prof.log") + fuzz::get("prof.ps");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init_scratch();
  dev_init_types();
  cur_device = 0;
  if (dev_define(0, "81022") != 1) fuzz::fail("cannot define device 0");
  dev_select(0);
  prof_report_fix_time(true, 0, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fds = fuzz::open_fds();
  std::string object = fuzz::put("prog.cld", data, size);
  std::string first = profile_once(object);
  check(fuzz::open_fds() == fds, "a file stayed open");
  std::string second = profile_once(object);
  check(first == second, "the same object file gave another report");
  return 0;
}
