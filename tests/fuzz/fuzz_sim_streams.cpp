// The simulator's timed input streams: a .tio file served to a memory word
// by the clock's phase-0 service while device 0 runs.
//   Whatever the file holds, a run writes no word of X, Y or P memory but
//   the stream's own, and nothing crashes.
//   Closing the streams closes every descriptor they opened.
//
// Input: the file.
#include <cstring>
#include <vector>

#include "core/cmd.h"
#include "core/dbg_state.h"
#include "core/entry.h"
#include "fuzz/fuzz_util.h"
#include "model/access.h"
#include "model/device.h"
#include "sim/engine.h"

namespace {

using fuzz::check;
using namespace sim;

constexpr uint32_t TARGET = 0x20;   // x:$20, the stream's word
constexpr uint32_t WORDS = 0x200;   // the memory compared, from $0 in each space
constexpr int CLOCKS = 4000;        // a run long enough for many records

std::vector<uint32_t> before, after;

void snapshot(std::vector<uint32_t>* v) {
  v->assign(3 * WORDS, 0);
  const int spaces[3] = {SP_P, SP_X, SP_Y};
  for (int k = 0; k < 3; k++)
    check(tgt_read(0, spaces[k], 0, int(WORDS), v->data() + k * WORDS) != 0, "cannot read memory");
}

void command(const char* text) { ses_run_command(text, cmd_execute); }

void fresh_device() {
  for (int n = 0; n < DEV_LIMIT; n++) dev_free(n);
  cur_device = 0;
  if (dev_define(0, "81022") != 1) fuzz::fail("cannot define device 0");
  dev_select(0);
  snprintf(cur_inst->workdir, sizeof cur_inst->workdir, "%s", fuzz::dir().c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init_scratch();
  dev_init_types();
  fresh_device();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::in_scratch here;
  fuzz::put("in.tio", data, size);
  int fds = fuzz::open_fds();
  snapshot(&before);
  command("input t x:$20 in");
  dbg_state* st = dbg_state_table[0];
  st->run_mode = RUN_GO;  // the program of nops never stops by itself: the target clocks it
  st->run_count = 1;
  st->running = 1;
  for (int i = 0; i < CLOCKS && dev_defined(0) && dbg_state_table[0]->running; i++) sim_clock_device(0);
  check(dev_defined(0), "the run freed device 0");
  dbg_state_table[0]->running = 0;
  snapshot(&after);
  for (uint32_t k = 0; k < 3 * WORDS; k++)
    if (k != WORDS + TARGET && before[k] != after[k])
      fuzz::fail("a stream wrote another word than its own",
                 "space " + std::to_string(k / WORDS) + " address " + std::to_string(k % WORDS));
  command("input off");
  if (fuzz::open_fds() != fds) fuzz::fail("closed streams left descriptors open", fuzz::open_fd_names());
  fresh_device();
  return 0;
}
