// The simulator's input streams while device 0 runs: a file served to a
// memory word (timed by the clock's phase-0 service, or untimed to the
// program's reads of it), to a peripheral (port B's data register as the
// program reads it, port B's pins by the clock, the SSI's values as its
// model asks for them), or to pins (levels, or an analog value).
//   Whatever the file holds, a run writes no word of X, Y or P memory but
//   the stream's own, and nothing crashes.
//   Closing the streams closes every descriptor they opened.
//
// Input: a byte that chooses the stream (low four bits) and its radix
// option (the rest), then the file.
#include <cstring>
#include <vector>

#include "base/dbg_state.h"
#include "cmd/cmd.h"
#include "cmd/entry.h"
#include "fuzz/fuzz_util.h"
#include "model/access.h"
#include "model/device.h"
#include "sim/debug/streams.h"
#include "sim/engine/engine.h"
#include "sim/periph/periph_port.h"
#include "core/dev_life.h"

namespace {

using fuzz::check;
using namespace sim;

constexpr uint32_t TARGET = 0x20;   // x:$20, the memory streams' word
constexpr uint32_t WORDS = 0x200;   // the memory compared, from $0 in each space
constexpr int CLOCKS = 4000;        // a run long enough for many records

// How the device meets the stream.
enum feed {
  BY_CLOCK,       // the clock's own service
  READ_X20,       // the program reads x:$20 again and again
  READ_PORT_B,    // the program reads port B's data register
  MODEL_ASKS,     // the SSI's model asks for a value every few clocks
  MODEL_TIMED,    // ... for a timed value
};

struct stream_case {
  const char* command;  // %s: the radix option
  feed how;
  bool radix;           // takes a radix option
  bool own_word;        // writes x:$20
};

const stream_case cases[] = {
  {"input t x:$20 in%s", BY_CLOCK, true, true},
  {"input x:$20 in%s", READ_X20, true, true},
  {"input portb in%s", READ_PORT_B, true, false},
  {"input t portb in%s", BY_CLOCK, true, false},
  {"input ssi in%s", MODEL_ASKS, true, false},
  {"input t ssi in%s", MODEL_TIMED, true, false},
  {"input pc0..pc3 in", BY_CLOCK, false, false},
  {"input t pc0..pc3 in", BY_CLOCK, false, false},
  {"input pc0 in -rf", BY_CLOCK, false, false},
  {"input t pc1 in -rf", BY_CLOCK, false, false},
};
constexpr int CASES = sizeof cases / sizeof cases[0];
const char* const radix_options[] = {"", " -rb", " -rd", " -rf", " -rh", " -ru"};

std::vector<uint32_t> before, after;

void snapshot(std::vector<uint32_t>* v) {
  v->assign(3 * WORDS, 0);
  const int spaces[3] = {SP_P, SP_X, SP_Y};
  for (int k = 0; k < 3; k++)
    check(tgt_read(0, spaces[k], 0, int(WORDS), v->data() + k * WORDS) != 0, "cannot read memory");
}

void command(const char* text) { ses_run_command(text, cmd_execute); }

int group_named(const sim_device& d, const char* name) {
  for (int g = 0; g < d.group_count; g++)
    if (strcmp(d.type->groups[g].name, name) == 0) return g;
  return -1;
}

// A program that reads one X word in a loop: move x:ADDRESS,x0 / jmp 0.
void reading_program(uint32_t address) {
  char line[80];
  snprintf(line, sizeof line, "asm p:0 move x:$%x,x0", unsigned(address));
  command(line);
  command("asm p:2 jmp $0");
}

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
  if (size < 1) return 0;
  const stream_case& c = cases[(data[0] & 15) % CASES];
  const char* radix = c.radix ? radix_options[(data[0] >> 4) % 6] : "";
  fuzz::in_scratch here;
  fuzz::put("in.io", data + 1, size - 1);
  fuzz::put("in.tio", data + 1, size - 1);
  sim_device& d = *device_inst_table[0]->engine;
  int ssi = group_named(d, "ssi"), portb = group_named(d, "portb");
  check(ssi >= 0 && portb >= 0, "the model has no SSI or no port B");
  if (c.how == READ_X20) reading_program(TARGET);
  if (c.how == READ_PORT_B)
    reading_program(d.type->groups[portb].reg_base + d.type->groups[portb].desc->rows[PORT_DATA].address);
  int fds = fuzz::open_fds();
  snapshot(&before);
  char line[80];
  snprintf(line, sizeof line, c.command, radix);
  command(line);
  check(dbg_state_table[0]->input_streams || dbg_state_table[0]->input_streams_timed,
        "the stream did not open");
  dbg_state* st = dbg_state_table[0];
  st->run_mode = RUN_GO;  // the program never stops by itself: the target clocks it
  st->run_count = 1;
  st->running = 1;
  for (int i = 0; i < CLOCKS && dev_defined(0) && dbg_state_table[0]->running; i++) {
    sim_clock_device(0);
    dsp_value v{};
    if (c.how == MODEL_ASKS && i % 8 == 0) stream_read_periph(d, ssi, &v);
    if (c.how == MODEL_TIMED) stream_read_periph_timed(d, ssi, &v);
  }
  check(dev_defined(0), "the run freed device 0");
  dbg_state_table[0]->running = 0;
  snapshot(&after);
  for (uint32_t k = 0; k < 3 * WORDS; k++)
    if (!(c.own_word && k == WORDS + TARGET) && before[k] != after[k])
      fuzz::fail("a stream wrote another word than its own",
                 "space " + std::to_string(k / WORDS) + " address " + std::to_string(k % WORDS));
  command("input off");
  if (fuzz::open_fds() != fds) fuzz::fail("closed streams left descriptors open", fuzz::open_fd_names());
  fresh_device();
  return 0;
}
