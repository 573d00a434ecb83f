// The engine's fast paths change nothing: programs run through the console
// with the fast paths off (the clock-by-clock engine) and on give the same
// session, the same status lines, the same files and the same state of every
// device after every batch of clocks and at every stop. Each program here
// stands at a place where a fast path must step aside (a hold, wait states,
// a timed input, a breakpoint over cyc, a status line at a thousandth
// cycle, ...); the simulator's transcripts run the same comparison on the
// rest (tests/transcripts/fast_diff).
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <random>

#include <string>
#include <vector>

#include "base/alloc.h"
#include "core/expr.h"
#include "sim/prof/prof_report.h"
#include "sim/svc_fixture.h"
#include "tools/cld_writer.h"
#include "tools/sim_digest.h"
#include "tests/sim/prof_program.h"

namespace sim {
namespace {

struct record {
  std::string session;
  std::vector<std::string> batches;
  std::vector<std::string> statuses;
  std::vector<std::string> files;
  uint64_t taken_back = 0;  // devices a stretch took back
  uint64_t mismatches = 0;  // take-backs that left a record unlike where its stretch began
};

record* recording = nullptr;

void observe(int stopped) {
  recording->batches.push_back((stopped ? "stopped\n" : "") + sim_digest_lines());
}

int abort_at = 0, abort_device = -1;
bool abort_by_request = false;

// A status line of the run; at the one asked for, the user stops the run
// (what the GUI simulator's Stop does): through the interrupt request, which
// the next stop evaluation gives its device, or on the device named.
void status(void* data, const char* text) {
  auto* r = static_cast<record*>(data);
  r->statuses.push_back(text);
  if (!abort_at || int(r->statuses.size()) != abort_at) return;
  if (abort_by_request) ses_interrupt_request = 1;
  else if (abort_device >= 0 && device_inst_table[abort_device]) device_inst_table[abort_device]->abort = 1;
  else if (cur_inst) cur_inst->abort = 1;
}

struct scenario {
  const char* name;
  const char* model;
  std::vector<const char*> lines;  // a run command's run goes on to its stop
  std::vector<std::pair<const char*, const char*>> files;  // written first
  bool fixture = false;   // the symbolic-debugging fixture programs too
  int abort_at = 0;       // the user stops the run at this status line
  bool core_streams = false;  // the core's rows take streams (rows marked for data files)
  void (*prepare)() = nullptr;  // writes more files, the device current
  std::vector<const char*> reaches = {};  // texts of the files written (or the session)
  int abort_device = -1;          // the device the user stops (-1: the current one)
  bool abort_by_request = false;  // the user stops it with Ctrl-C
  uint64_t takes_back = 0;        // with the fast paths on, stretches take back at least these devices
  bool no_status = false;         // no status lines: a batch's passes go uncut
  int clocks = 0;                 // a batch's clocks (0: the GUI's; the consoles' are longer)
};

// The core's rows as stream targets, as a model whose rows are marked for
// data files has them.
expr_env_ops core_stream_env;
uint32_t core_stream_flags(int g, int r) { return expr_env_default.reg_display_flags(g, r) | 0x1800u; }

// Where two texts first differ, their lines there: gtest's own diff of two
// long texts takes memory by the square of their line counts.
std::string first_difference(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  const size_t i = size_t(std::mismatch(a.begin(), a.begin() + long(n), b.begin()).first - a.begin());
  const size_t nl = i ? a.rfind('\n', i - 1) : std::string::npos;
  const size_t from = nl == std::string::npos ? 0 : nl + 1;
  const auto line = [from](const std::string& s) { return s.substr(from, s.find('\n', from) - from); };
  return "line " + std::to_string(std::count(a.begin(), a.begin() + long(from), '\n') + 1) + "\n  off: " +
         line(a) + "\n  on:  " + line(b);
}

class FastDiff : public SimService {
 protected:
  uint32_t keep_parts = SIM_KEEP_ALL;  // what a take-back puts back
  uint32_t keep_skip = 0;              // the store paths that keep nothing
  void TearDown() override {
    sim_fast = SIM_FAST_ALL;
    sim_keep_parts = SIM_KEEP_ALL;
    sim_keep_skip = 0;
    sim_keep_alloc_fail = nullptr;
    dsp_alloc_fail_hook = nullptr;
    sim_keep_check = false;
    ses_interrupt_request = 0;
    sim_batch_observer = nullptr;
    recording = nullptr;
    expr_env = &expr_env_default;
    SimService::TearDown();
  }

  // The scenario from a fresh start, in a folder of its own.
  record run_scenario(const scenario& sc, uint32_t fast, const char* sub) {
    process_reset();
    dev_init_types();
    cur_device = 0;
    EXPECT_EQ(dev_define(0, sc.model), 1);
    dev_select(0);
    ses_last_printing_device = 0;
    EXPECT_EQ(mkdir(sub, 0700), 0);
    EXPECT_EQ(chdir(sub), 0);
    for (auto& [path, text] : sc.files) write_file(path, text);
    if (sc.fixture) {
      EXPECT_TRUE(cldw::write_fixture("."));
    }
    if (sc.prepare) sc.prepare();
    abort_at = sc.abort_at;
    abort_device = sc.abort_device;
    abort_by_request = sc.abort_by_request;
    ses_interrupt_request = 0;
    // Every take-back is checked whole: the records as they were where the
    // stretch began.
    sim_keep_check = true;
    sim_keep_mismatches = 0;
    sim_keep_parts = keep_parts;
    sim_keep_skip = fast ? keep_skip : 0;
    const uint64_t taken_back = sim_keep_takebacks;
    core_stream_env = expr_env_default;
    core_stream_env.reg_display_flags = core_stream_flags;
    expr_env = sc.core_streams ? &core_stream_env : &expr_env_default;
    record r;
    recording = &r;
    sim_batch_observer = observe;
    sim_fast = fast;
    for (const char* line : sc.lines) {
      testing::internal::CaptureStdout();
      ses_run_command(line, cmd_execute);
      for (int guard = 0; guard < 3000 && cur_state && cur_state->running; guard++)
        if (!(sc.no_status ? sim_run_slice(nullptr, nullptr, sc.clocks) : sim_run_slice(::sim::status, &r, sc.clocks)))
          break;
      fflush(stdout);
      r.session += testing::internal::GetCapturedStdout();
    }
    stream_flush_outputs();
    sim_batch_observer = nullptr;
    sim_fast = SIM_FAST_ALL;
    r.taken_back = sim_keep_takebacks - taken_back;
    r.mismatches = sim_keep_mismatches;
    sim_keep_skip = 0;
    if (keep_parts == SIM_KEEP_ALL && keep_skip == 0) {
      EXPECT_EQ(sim_keep_mismatches, 0u) << sc.name << ": a take-back left a record unlike where its stretch began";
    }
    sim_keep_parts = SIM_KEEP_ALL;
    if (DIR* dir = opendir(".")) {
      std::vector<std::string> names;
      while (dirent* e = readdir(dir))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
      closedir(dir);
      std::sort(names.begin(), names.end());
      for (const std::string& n : names) r.files.push_back(n + ":\n" + file_as_is(n.c_str()));
    }
    EXPECT_EQ(chdir(".."), 0);
    return r;
  }

  // Where the runs with the fast paths off and on differ: the first
  // difference of each kind ("" where they do not).
  std::string differences(const record& off, const record& on) {
    std::string out;
    if (off.session != on.session) out += "the session differs at " + first_difference(off.session, on.session) + "\n";
    if (off.statuses != on.statuses) out += "the status lines differ\n";
    const auto names = [](const record& r) {
      std::vector<std::string> n;
      for (const std::string& f : r.files) n.push_back(f.substr(0, f.find(':')));
      return n;
    };
    if (names(off) != names(on)) {
      out += "the files written differ\n";
    } else {
      for (size_t i = 0; i < off.files.size(); i++)
        if (off.files[i] != on.files[i])
          out += names(off)[i] + " differs at " + first_difference(off.files[i], on.files[i]) + "\n";
    }
    if (off.batches.size() != on.batches.size()) {
      out += "the batches differ in number: " + std::to_string(off.batches.size()) + " and " +
             std::to_string(on.batches.size()) + "\n";
    } else {
      for (size_t i = 0; i < off.batches.size(); i++)
        if (off.batches[i] != on.batches[i]) {
          out += "batch " + std::to_string(i + 1) + " differs at " + first_difference(off.batches[i], on.batches[i]) +
                 "\n";
          break;
        }
    }
    return out;
  }

  // The scenario with the fast paths off and on (the run with them on
  // counted out under `sub`); the record of the run with them on. spans:
  // the runs should span batches.
  record compare(const scenario& sc, const std::string& sub = "", bool spans = true) {
    record off = run_scenario(sc, 0, ("off" + sub).c_str());
    record on = run_scenario(sc, SIM_FAST_ALL, ("on" + sub).c_str());
    EXPECT_EQ(differences(off, on), "") << sc.name;
    if (spans) {
      EXPECT_GT(off.batches.size(), 1u) << sc.name << ": the run should span batches";
    }
    EXPECT_GE(on.taken_back, sc.takes_back) << sc.name << ": the stretches should have been taken back";
    return on;
  }
};

// A loop of 400 passes (hexadecimal) over the one-word instructions at $42
// and $43 (do names the address after the loop) with
// r0 stepping through x:0-$ff, then a debug instruction.
#define LOOP_400(first, second)                                                        \
  "asm p:$40 do #400,$44", "asm p:$42 " first, "asm p:$43 " second, "asm p:$44 debug", \
      "change m0 $ff", "change pc $40"

// The 8-tap filter loop of the benchmarks for good ($48-$4f): a sample from
// x:$80-$9f into the delay line x:0-7, the multiply-accumulate at $4c
// repeated `inner` times, the output to y:$80-$9f.
std::vector<std::string> filter(int inner) {
  return {"asm p:$40 move #0,r0",
          "asm p:$41 move #7,m0",
          "asm p:$42 move #0,r4",
          "asm p:$43 move #7,m4",
          "asm p:$44 move #$80,r1",
          "asm p:$45 move #$1f,m1",
          "asm p:$46 move #$80,r5",
          "asm p:$47 move #$1f,m5",
          "asm p:$48 move x:(r1)+,x0",
          "asm p:$49 move x0,x:(r0)",
          "asm p:$4a clr a x:(r0)+,x0 y:(r4)+,y0",
          "asm p:$4b rep #" + std::to_string(inner),
          "asm p:$4c mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0",
          "asm p:$4d macr x0,y0,a (r0)-",
          "asm p:$4e move a,y:(r5)+",
          "asm p:$4f jmp $48",
          "change y:0 $100000 y:3 $300000 y:7 $7fffff x:$80 $123457 x:$85 $abcdef x:$9f $400000",
          "change pc $40"};
}

// Values enough for an untimed input on a register the loop reads at every
// pass.
const std::string counting = [] {
  std::string s;
  for (int i = 1; i <= 2000; i++) s += std::to_string(i) + "\n";
  return s;
}();

// Lines kept for the scenarios' lists.
std::vector<const char*> keep(const std::vector<std::string>& lines) {
  static std::vector<std::unique_ptr<std::string>> store;
  std::vector<const char*> out;
  for (const std::string& l : lines) {
    store.push_back(std::make_unique<std::string>(l));
    out.push_back(store.back()->c_str());
  }
  return out;
}

// Devices of the models given (dv0 the scenario's), each given its program
// by lines(k); every device left behind by the next selection runs on, and
// the last lines are those of dv0, the current device of the run.
std::vector<const char*> devices_of(const std::vector<const char*>& models, std::vector<std::string> (*lines)(int),
                                    std::vector<std::string> last) {
  std::vector<std::string> all;
  for (int k = int(models.size()) - 1; k >= 0; k--) {
    if (k) all.push_back("device dv" + std::to_string(k) + " " + models[size_t(k)]);
    all.push_back("device dv" + std::to_string(k));
    for (std::string& l : lines(k)) all.push_back(l);
  }
  for (std::string& l : last) all.push_back(l);
  return keep(all);
}

// Devices dv0 to dv(count-1), dv1 on of 81022.
std::vector<const char*> devices(int count, std::vector<std::string> (*lines)(int),
                                 std::vector<std::string> last) {
  return devices_of(std::vector<const char*>(size_t(count), "81022"), lines, std::move(last));
}

std::string hex(int v) {
  char text[16];
  snprintf(text, sizeof text, "$%x", v);
  return text;
}

// A loop whose pass count differs by device, with an instruction of two
// words (two cycles) in it, to its debug instruction: dv17's ends first.
// Up to three no-operations first put the devices' instructions out of step
// with each other, and dv0's cycle count out of step with the batches.
std::vector<std::string> staggered(int k) {
  int passes = k == 17 ? 0xd3 : 0x100 + (k * 37) % 64;
  return {"asm p:$3d nop", "asm p:$3e nop", "asm p:$3f nop",
          "asm p:$40 do #" + hex(passes) + ",$45", "asm p:$42 add x0,a x:(r0)+,x1",
          "asm p:$43 move #$123456,y1", "asm p:$45 debug", "change m0 $ff",
          "change x0 " + hex(k + 1), "change pc " + hex(0x40 - k % 4), "change cyc " + hex(k + 7)};
}

// The 8-tap FIR kernel, a pass count of its own on each device: dv20's run
// ends first.
std::vector<std::string> fir(int k) {
  int passes = k == 20 ? 0x58 : 0x60 + (k * 5) % 16;
  return {"asm p:$40 do #" + hex(passes) + ",$49", "asm p:$42 move x:(r1)+,x0",
          "asm p:$43 move x0,x:(r0)", "asm p:$44 clr a x:(r0)+,x0 y:(r4)+,y0", "asm p:$45 rep #7",
          "asm p:$46 mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0", "asm p:$47 macr x0,y0,a (r0)-",
          "asm p:$48 move a,y:(r5)+", "asm p:$49 debug",
          "change r0 0 m0 7 r4 0 m4 7 r1 $80 m1 $1f r5 $80 m5 $1f",
          "change y:0 $100000 y:1 $200000 y:2 $300000 y:3 $400000 y:4 $500000 y:5 $600000",
          "change x:$80 " + hex(k * 0x1111 + 1) + " x:$81 $234567 x:$82 " + hex(k * 0x30303),
          "asm p:$3e nop", "asm p:$3f nop", "change pc " + hex(0x40 - k % 3),
          "change cyc " + hex(k * 3 + 5)};
}

// dv0 counts in x:$30; dv1 adds what its y:$5 shows, which is dv0's x:$30
// as it stands in each clock.
std::vector<std::string> linked(int k) {
  if (k == 0)
    return {LOOP_400("add x0,a", "move a1,x:$30"), "change x0 $10000"};
  return {"input y:$5 dv0:x:$30", LOOP_400("move y:$5,x1", "add x1,b")};
}

// A breakpoint on dv1 stops every device; its command changes what dv1's
// loop adds while dv0 and dv2 run quiet around it.
std::vector<std::string> break_one(int k) {
  std::vector<std::string> l = {LOOP_400("add x0,a x:(r0)+,x1", "move a1,x:$30"),
                                "change x0 " + hex(0x100 * (k + 1))};
  if (k == 1) l.push_back("break a1==$600 x change x0 $10");
  return l;
}

// A breakpoint's command deletes a device in the middle of the devices'
// pass: dv0's deletes dv2, which the pass reaches after it; dv1's, later,
// deletes dv1 itself.
std::vector<std::string> delete_in_pass(int k) {
  std::vector<std::string> l = {LOOP_400("add x0,a x:(r0)+,x1", "move a1,x:$30"),
                                "change x0 " + hex(0x100 * (k + 1))};
  if (k == 0) l.push_back("break a1==$600 x device dv2 x");
  if (k == 1) l.push_back("break a1==$2000 x device dv1 x");
  return l;
}

// dv0's commands delete dv1, then define it again, between dv0 and dv2 in
// the pass, which the clock-by-clock engine clocks in that pass (each
// breakpoint holds at two boundaries: the second definition is one of a
// device defined already).
std::vector<std::string> define_in_pass(int k) {
  std::vector<std::string> l = {LOOP_400("add x0,a x:(r0)+,x1", "move a1,x:$30"),
                                "change x0 " + hex(0x100 * (k + 1))};
  if (k == 0) {
    l.push_back("break a1==$600 x device dv1 x");
    l.push_back("break a1==$c00 x device dv1 81022");
  }
  return l;
}

// The SSI sends words from x:$20-$23 at its transmit interrupt, whose
// vector ($10) holds a movep and a nop; the set-up at $30 goes on at $40.
#define SSI_SENDING                                                                                \
  "asm p:$10 movep x:(r2)+,x:$ffef", "asm p:$11 nop", "change r2 $20", "change m2 $f",             \
      "change x:$20 $5a5a5a x:$21 $123456 x:$22 $abcdef x:$23 $1", "asm p:$30 move #$e100,x0",     \
      "asm p:$32 movep x0,x:$ffec", "asm p:$33 move #$1f8,x0", "asm p:$35 movep x0,x:$ffe1",       \
      "asm p:$36 move #$5a30,x0", "asm p:$38 movep x0,x:$ffed", "asm p:$39 move #$1000,x0",        \
      "asm p:$3b movep x0,x:$ffff", "asm p:$3c andi #$fc,mr", "asm p:$3d jmp $40"

// Each device of three notes when its a1 passes $c00 (at a pass of its
// own) while they run apart; dv2 stops them all at its pass $30.
std::vector<std::string> note_each(int k) {
  std::vector<std::string> l = {LOOP_400("add x0,a x:(r0)+,x1", "move a1,x:$30"),
                                "change x0 " + hex(0x100 * (k + 1)), "break a1==$c00 n"};
  if (k == 2) l.push_back("break r0==$30&&x0==$300");
  return l;
}

// A loop of data-ALU operations beside moves that read nothing.
#define ALU_OPERATIONS                                                                                \
  "asm p:$40 do #400,$52", "asm p:$42 add x0,a #$12,x1", "asm p:$43 sub y1,b #$fe,y0",               \
      "asm p:$44 addl b,a", "asm p:$45 and x1,a #$3,y1", "asm p:$46 tfr a,b #$80,x0", "asm p:$47 cmp y0,b",  \
      "asm p:$48 add y,a", "asm p:$49 subr b,a #$7f,y0", "asm p:$4a eor x0,a", "asm p:$4b asl a #$1,x1",   \
      "asm p:$4c rnd b", "asm p:$4d lsr a", "asm p:$4e tst b #$40,y1", "asm p:$4f sub x,b", "asm p:$50 neg a", \
      "asm p:$51 cmpm x1,b #$c0,x0", "asm p:$52 debug", "change x0 $123456 x1 $fedcba y0 $800000 y1 $7fffff", \
      "change pc $40"

// A loop of single moves beside data-ALU operations (see "single moves
// beside operations").
#define SINGLE_MOVES_OPERATIONS                                                                             \
  "asm p:$40 do #400,$4d", "asm p:$42 add x0,a x:(r0)+,x1", "asm p:$43 sub y0,b x1,y:(r1)+",             \
      "asm p:$44 and x1,a x:(r0)+,b", "asm p:$45 tfr a,b a,x:(r0)+", "asm p:$46 sub a,b b,y:(r1)+",         \
      "asm p:$47 neg b (r2)+", "asm p:$48 move x:(r0)+,a", "asm p:$49 asr b", "asm p:$4a rnd a x:$5,y0",   \
      "asm p:$4b cmp y0,b y:(r1)-,x0", "asm p:$4c eor y1,a y1,x:(r0)+", "asm p:$4d abs b", "asm p:$4e debug", \
      "change m0 $ff m1 $ff m2 $1f r1 $80 x0 $123456 x1 $fedcba y0 $800000 y1 $7fffff",                      \
      "change x:$0..$ff $345678 x:$7 $7fffff y:$80..$1ff $876543", "change pc $40"

// A loop of data-ALU operations with no move, one of each kind (see
// "operations alone").
#define OPERATIONS_ALONE                                                                                  \
  "asm p:$40 do #100,$5f", "asm p:$42 abs a", "asm p:$43 adc y,b", "asm p:$44 add x1,a",                 \
      "asm p:$45 addl b,a", "asm p:$46 addr a,b", "asm p:$47 and y0,a", "asm p:$48 asl b",                 \
      "asm p:$49 asr a", "asm p:$4a clr b", "asm p:$4b add y,b", "asm p:$4c cmp x0,a",                     \
      "asm p:$4d cmpm y1,b", "asm p:$4e eor x1,b", "asm p:$4f lsl a", "asm p:$50 lsr b",                   \
      "asm p:$51 neg a", "asm p:$52 not b", "asm p:$53 or y1,a", "asm p:$54 rnd b", "asm p:$55 rol a",     \
      "asm p:$56 ror b", "asm p:$57 sbc x,a", "asm p:$58 sub y0,b", "asm p:$59 subl b,a",                  \
      "asm p:$5a subr a,b", "asm p:$5b tfr y1,a", "asm p:$5c tst b", "asm p:$5d mpy x0,y1,b",              \
      "asm p:$5e macr -x1,y0,a", "asm p:$5f mac y0,y0,b", "asm p:$60 debug",                               \
      "change x0 $123456 x1 $fedcba y0 $800000 y1 $7fffff a $ff812345000000", "change pc $40"

// The same operations on the other accumulator (and mpyr), from values
// whose extensions are in use (see "operations alone other accumulator").
#define OPERATIONS_ALONE_OTHER                                                                            \
  "asm p:$40 do #100,$61", "asm p:$42 abs b", "asm p:$43 adc x,a", "asm p:$44 add x1,b",                   \
      "asm p:$45 addl a,b", "asm p:$46 addr b,a", "asm p:$47 and y0,b", "asm p:$48 asl a",                   \
      "asm p:$49 asr b", "asm p:$4a clr a", "asm p:$4b add y,a", "asm p:$4c cmp x0,b",                       \
      "asm p:$4d cmpm y1,a", "asm p:$4e eor x1,a", "asm p:$4f lsl b", "asm p:$50 lsr a",                     \
      "asm p:$51 neg b", "asm p:$52 not a", "asm p:$53 or y1,b", "asm p:$54 rnd a", "asm p:$55 rol b",       \
      "asm p:$56 ror a", "asm p:$57 sbc y,b", "asm p:$58 sub y0,a", "asm p:$59 subl a,b",                    \
      "asm p:$5a subr b,a", "asm p:$5b tfr x0,b", "asm p:$5c tst a", "asm p:$5d mpyr x0,y1,a",               \
      "asm p:$5e mpy -x1,y0,b", "asm p:$5f macr y1,x1,b", "asm p:$60 add a,b", "asm p:$61 tst b",            \
      "asm p:$62 debug", "change x0 $123456 x1 $fedcba y0 $800000 y1 $7fffff",                               \
      "change a $7f812345000000 b $80123456abcdef pc $40"

// A loop of moves of a and b to X and Y memory beside operations that
// grow and shrink them, sr's S cleared in every pass (see "accumulator
// moves to memory"); then its runs under each scaling mode.
#define ACC_MOVES                                                                                      \
  "asm p:$40 do #40,$49", "asm p:$42 move a,x:(r0)+", "asm p:$43 add x0,a", "asm p:$44 move b,y:(r1)+", \
      "asm p:$45 asl b", "asm p:$46 tfr a,b a,x:(r0)+", "asm p:$47 sub y0,a b,y:(r1)+",                 \
      "asm p:$48 andi #$7f,ccr", "asm p:$49 move a,y:(r1)+", "asm p:$4a debug",                          \
      "change a $00400000000000 b $ff9fffff000000 x0 $123456 y0 $300000 r0 $10 r1 $100",                \
      "change pc $40", "go", "change pc $40 sr $400 a $00400000000000 b $ff9fffff000000",              \
      "step $1b cy", "go", "change pc $40 sr $800 a $00400000000000 b $00200000000000", "go",           \
      "change pc $40 sr $c00 a $00400000000000 b $00200000000000", "go"

// Multiplies with XY moves in a row (see "multiplies one after the other").
#define MULTIPLIES_IN_A_ROW                                                                                  \
  "asm p:$40 do #300,$4d", "asm p:$42 clr a x:(r0)+,x0 y:(r4)+,y0",                                       \
      "asm p:$43 mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0", "asm p:$44 mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0",       \
      "asm p:$45 mpy x0,y0,b x:(r0)+,x0 y:(r4)+,y0", "asm p:$46 macr x0,y0,a x:(r0)+,x0 y:(r4)+,y0",      \
      "asm p:$47 add x1,b", "asm p:$48 mac -x0,y0,b x:(r0)+,x0 y:(r4)+,y0", "asm p:$49 rep #3",            \
      "asm p:$4a mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0", "asm p:$4b mpyr x0,y0,b x:(r0)+,x0 y:(r4)+,y0",      \
      "asm p:$4c macr x0,y0,a (r0)-", "asm p:$4d move a,y:(r5)+", "asm p:$4e debug",                      \
      "change r0 $80 m0 $1f r4 0 m4 7 r5 $40 m5 $f x1 $123",                                              \
      "change x:$80..$9f $345678 x:$85 $7fffff y:$0..$7 $876543 y:$3 $400000", "change pc $40"

// A loop of XY moves beside multiplies (see "xy multiplies").
#define XY_MULTIPLIES                                                                                  \
  "asm p:$40 do #400,$4a", "asm p:$42 mpy x0,y0,a x:(r0)+,x0 y:(r4)-,y0",                            \
      "asm p:$43 mpyr -x1,y1,b x:(r1)+n1,x1 y:(r5)+n5,y1", "asm p:$44 mac x0,y1,b x:(r2),x0 y:(r6)+,y0", \
      "asm p:$45 macr -y0,x1,a x:(r3)+,x1 y:(r7)-,y1", "asm p:$46 mpy -x0,y1,b x:(r0)-,x1 y:(r4)+,y1", \
      "asm p:$47 mpyr x1,y0,a x:(r1)-,x0 y0,y:(r5)-", "asm p:$48 mac -x1,x0,a x1,x:(r2)+ y:(r6)-,y1",  \
      "asm p:$49 macr y1,x1,b x:(r3)+n3,x1 y:(r7)+n7,y0", "asm p:$4a debug",                             \
      "change r0 5 m0 7 r4 2 m4 7 r1 $20 m1 0 n1 $40 r5 $30 m5 $1f n5 3",                           \
      "change r2 $44 r6 $60 m6 $8003 r3 $1e00 n3 7 r7 $100 n7 5",                                       \
      "change x:$0..$ff $345678 x:$100..$1ff $800000 y:$0..$ff $876543 y:$100..$1ff $7fffff",           \
      "change pc $40", "go"
#define XY_MULTIPLIES_AGAIN "change pc $40", "go"

// The loop of "xy multiplies map change" at p:$H0 (H one hex digit).
#define XY_MAP_CHANGE_LOOP(H)                                                                        \
  "asm p:$" H "0 do #400,$" H "6", "asm p:$" H "2 mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0",                \
      "asm p:$" H "3 bchg #3,omr", "asm p:$" H "4 mac x0,y0,b x:(r0)+,x0 y:(r4)+,y0",                \
      "asm p:$" H "5 bchg #2,omr", "asm p:$" H "6 debug"

// The moves of "moves writing streams and rom", their words and the output
// stream; then their three runs: over RAM, with the data ROM mapped in, out
// again.
#define MOVES_WRITING_SETUP                                                                          \
  "asm p:$40 do #300,$45", "asm p:$42 mac x0,y0,a x0,x:(r0)+ y:(r4)+,y0",                            \
      "asm p:$43 mpyr x1,y1,b x:(r1)+,x1 y1,y:(r5)+", "asm p:$44 move b,y:(r6)+", "asm p:$45 debug", \
      "change r0 $20 m0 $1f r1 $40 r5 $f0 r6 $1f8", "change x:$0..$ff $345678 y:$0..$ff $876543",   \
      "output x:$28..$2f xout -o"
#define MOVES_WRITING_RUNS \
  "change pc $40", "go", "change omr 4 r5 $f0 r6 $1f8 pc $40", "go", "change omr 0 pc $40", "go"

// The runs of the one-word comparisons' scenario.
std::vector<const char*> one_word_comparisons() {
  std::vector<std::string> l = {
      "asm p:$40 do #$400,$43", "asm p:$42 move x:(r0)+,x0", "asm p:$43 nop", "asm p:$44 debug",
      "change x:0 0 x:1 1 x:2 2 x:3 3 x:4 4 x:5 5 x:6 $7fffff x:7 $800000 x:8 $800001 x:9 $fffffe",
      "change x:$a $ffffff x:$b $10 x:$c $f x:$d $11 x:$e $2 x:$f $3"};
  for (const char* c : {"x0<=2", "x0<1", "x0>=$fffffe", "x0>$800000", "x0==$ffffff", "x0>$fffffd&&x0!=$fffffe",
                        "$10-x0>=$c", "x0+$fffffff0>$fffffff2&&x0<5", "x0-5<0&&x0>3", "$ffffffff-x0==$ff000000",
                        "x0-$1000000<0&&x0==$f", "x0+$ff000000>=$ff800000&&x0<$800001", "$800000-x0>1",
                        "x0-$800000>=$7ffffe"}) {
    l.push_back("change r0 0 m0 $f pc $40");
    l.push_back(std::string("break ") + c + " n");
    l.push_back("go");
    l.push_back("break off");
  }
  return keep(l);
}

// A loop of three instructions, one of them of two words (see "history
// read inside a run"), to its debug instruction.
std::vector<std::string> history_loop(int k) {
  return {"asm p:$40 do #" + hex(0x200 + k) + ",$46", "asm p:$42 add x0,a x:(r0)+,x1", "asm p:$43 mac x1,y0,b",
          "asm p:$44 move #$123456,y1", "asm p:$46 debug", "change m0 $ff x0 1 y0 $123 pc $40"};
}

const scenario scenarios[] = {
    // The FIR to its debug instruction and by cycles, from an odd cycle on,
    // so that batches end inside instructions.
    {"fir", "81022",
     {"load " DSP_TEST_DATA "/transcripts/sim_fir.dir/fir", "change pc $40", "step 7 cy", "go",
      "change pc $40", "step $2a5 cy", "step 3", "go"},
     {}},
    // A status line at every thousandth cycle of a go: it falls inside an
    // instruction of two cycles.
    {"status", "81022",
     {"asm p:$40 do #400,$45", "asm p:$42 add x0,a x:(r0)+,x1", "asm p:$43 move #$123456,y1",
      "asm p:$45 debug", "change m0 $ff", "change pc $40", "change x0 $123", "step 7 cy", "go"},
     {}},
    // WAIT and STOP hold the core in their second clock.
    {"wait", "81022", {"asm p:$40 wait", "asm p:$41 debug", "change pc $40", "step $923 cy"}, {}},
    {"stop", "81022", {"asm p:$40 stop", "asm p:$41 debug", "change pc $40", "step $923 cy"}, {}},
    // An external X operand with wait states, on a model with no external
    // bus whose pins it would write.
    {"wait states", "81044",
     {LOOP_400("move x:(r1),x0", "add x0,a"), "change r1 $4000", "change bcr $ffff", "go"}, {}},
    // A timed input to the memory the loop reads, due at odd cycles.
    {"timed input", "81022",
     {"input t x:$20 tin", LOOP_400("move x:(r1),x0", "add x0,a"), "change r1 $20", "go"},
     {{"tin.tio", "+3 1\n+5 2\n+7 3\n+101 4\n+33 5\n+1 6\n+2 7\n"}}},
    // A pin output stream, which writes its first clock.
    {"pin output", "81022", {"output pc3 pout", LOOP_400("add x0,a", "nop"), "go"}, {}},
    // Breakpoints over cyc (every clock) and pc (every clock that writes it).
    {"break cyc", "81022",
     {"load " DSP_TEST_DATA "/transcripts/sim_fir.dir/fir", "change pc $40", "break cyc>=$123 n",
      "break cyc==$2e3", "go", "go"},
     {}},
    {"break pc", "81022",
     {LOOP_400("add x0,a", "jmp $43"), "change x0 $5678", "break pc==$43&&a1>=$5000", "go", "go"},
     {}},
    // A breakpoint's command attaches a timed input in the middle of a run.
    {"command", "81022",
     {LOOP_400("add x0,a x:(r0)+,x1", "move x:(r1),x0"), "change r1 $20",
      "break #5 r x:$30 x input t x:$20 tin", "go :3"},
     {{"tin.tio", "+3 1\n+5 2\n+7 3\n+101 4\n+33 5\n+1 6\n+2 7\n"}}},
    // Breakpoints that only boundaries evaluate, tested from their prepared
    // form: a conjunction over x1, which an XY move writes in the middle of
    // its instruction; a register comparison that counts; the system stack
    // through sp; a disjunction over the counter group's ictr and y1; y1
    // against a number that reads as -1; a memory write; a register's read
    // marks; a disabled one; then a program address that halts the third
    // time.
    {"break plan", "81022",
     {"asm p:$40 do #400,$45", "asm p:$42 add x0,a x:(r0)+,x1", "asm p:$43 move #$123456,y1",
      "asm p:$44 move a1,y:(r4)+", "asm p:$45 debug", "change m0 $ff m4 $ff x0 $100 n3 1",
      "change x:$10 $123456 x:$90 $123456", "change pc $40", "break x1==$123456&&n3==1 n",
      "break a1==$3000 i2", "break ssh==$42&&lc==$3f0 n", "break ictr==$123||y1<0 n",
      "break y1>$ffffffff&&r0==$20 n", "break w y:$17 n",
      "break r x0 i3", "break #9 n3==1 n", "break #9 d", "go", "display cnt2 cnt3", "change pc $40",
      "break p:$42", "go :3", "break off", "change pc $40", "go"},
     {}},
    {"break plan devices", "81022", devices(3, note_each, {"go", "go"}), {}},
    // Breakpoints a boundary tests from the device's marks: a program
    // address (the repeated word, at every pass of its REP), words watched
    // on lean pages that the loop reads and writes, ones it never reaches,
    // a disabled one (whose rings start anew at every boundary all the
    // same); then the list changes between goes.
    {"break marks", "81022",
     [] {
       std::vector<std::string> l = filter(7);
       for (const char* b : {"break p:$4c i2", "break w y:$83 n", "break r x:$1f0 n", "break p:$70",
                             "break rw y:$90 i3", "break #5 d", "break w y:$9f", "go", "display cnt2 cnt3",
                             "break #2 d", "break #5 e", "break r x:$85 i1", "go", "break off", "break p:$4e",
                             "go :3", "display cnt1 cnt2 cnt3"})
         l.push_back(b);
       return keep(l);
     }(),
     {}},
    // Breakpoints the filter's REP passes cannot change between its
    // boundary and theirs: the passes run in a row from the first one on,
    // a test of a register they write after each of them (a count where x0
    // comes to hold the sample, in the middle of a row); batches and a step
    // by cycles end inside the rows. Then a halt where x0 holds it, and a
    // program address at the repeated word beside one it never reaches,
    // which keep the first pass to itself.
    {"break rows from the first pass", "81022",
     [] {
       std::vector<std::string> l = filter(7);
       for (const char* b : {"break p:$70", "break w y:$200 n", "break r x:$1f0", "break x0==$abcdef i1",
                             "step $2a5 cy", "break p:$4e", "go :40", "display cnt1 a x0 r0 lc",
                             "break #4 d", "break x0==$abcdef&&lc<4", "go", "display lc",
                             "break off", "break p:$4c i2", "break p:$71", "break p:$4d", "go :9",
                             "display cnt1 cnt2 lc"})
         l.push_back(b);
       return keep(l);
     }(),
     {}, false, 0, false, nullptr, {"Break #5"}},
    // With symbols loaded: a C expression, and an expression for the
    // evaluator (a label may shadow a register), which the boundary tests
    // leave to the full evaluation.
    {"break c", "81022",
     {"load fxrun", "break {1==1} n", "change pc 0", "go", "break off", "break sp>=1&&x0==0 n", "change pc 0",
      "go"},
     {}, true},
    // C conditions over memory words alone, false where each batch begins,
    // are tested at the boundaries by the words they read: the loop counts
    // into x:$10 and y:$10, so that the first comes to hold in the middle
    // of a batch for a pass of the loop (a note at each of its boundaries);
    // the second reads a word the loop never writes, until the debugger
    // writes it between runs; the third reads a register beside the word
    // and goes the full way. Then a word of paged external memory beside
    // the C fixture's symbols and line starts.
    {"break c memory", "81022",
     {"asm p:$40 do #$300,$47", "asm p:$42 add x0,a x:(r0)+,x1", "asm p:$43 move a1,x:$10",
      "asm p:$45 move a1,y:$10", "asm p:$47 nop", "asm p:$48 debug", "change x0 1 m0 $ff", "change pc $40",
      "break {*(int *)0x10==0x1a3} n", "break {*(int *)0x30==5}", "go", "change x:$30 5 y:$30 5",
      "change a 0 pc $40", "go", "break off", "break {*(int *)0x10==0x40&&$x0==1} n", "change a 0 pc $40",
      "go", "display cnt1 a"},
     {}, false, 0, false, nullptr, {"pc:0046 cyc:4198", "pc:0045 cyc:4206", "cyc:10", "pc:0045 cyc:656"}},
    // The same over words of paged external memory: the loop's write comes
    // to make the first hold in the middle of a batch; the debugger's write
    // between runs makes the second hold where the next go begins; the
    // loop's words fed by a port's input stream (a store of the port read,
    // not of the core's write) make the third hold.
    {"break c external memory", "81022",
     {"asm p:$40 do #$300,$47", "asm p:$42 add x0,a x:(r0)+,x1", "asm p:$43 move a1,x:$200",
      "asm p:$45 move a1,y:$200", "asm p:$47 nop", "asm p:$48 debug", "change x0 1 m0 $ff", "change pc $40",
      "break {*(int *)0x200==0x1a3} n", "break {*(int *)0x300==5}", "go", "change y:$300 5",
      "change a 0 pc $40", "go", "break off", "display cnt1 a y:$200"},
     {}, false, 0, false, nullptr, {"pc:0043 cyc:16772", "Break #2"}},
    {"break c port-fed external memory", "81022",
     {"asm p:$40 do #$200,$43", "asm p:$42 move y:(r4)+,a", "asm p:$43 add x0,b", "asm p:$44 debug",
      "change r4 $4000 m4 7 x0 1", "input portd pd", "break {*(int *)0x4005==0x333333&&*(int *)0x4006==0} n",
      "change pc $40", "go", "display b y:$4000..$4007"},
     {{"pd.io", "111111\n222222\n333333\n444444\n555555\n333333\n"}}, false, 0, false, nullptr,
     {"Break #1"}},
    {"break c memory symbols", "81022",
     {"load fxrun", "break {*(int *)0x200==0x1a3} n", "change pc 0", "go", "change x:$200 $1a3 y:$200 $1a3",
      "change pc 0", "go"},
     {}, true},
    // The user stops a go.
    {"abort", "81022",
     {"asm p:$40 do #400,$45", "asm p:$42 add x0,a x:(r0)+,x1", "asm p:$43 move #$123456,y1",
      "asm p:$45 debug", "change m0 $ff", "change pc $40", "go"},
     {}, false, 3},
    // A register breakpoint over a counter row, whose marks the stop
    // evaluation reads at every boundary.
    {"counter marks", "81022", {LOOP_400("add x0,a", "nop"), "break w ictr i1", "go"}, {}},
    // The C library's requests (open, write, close), served at the stop
    // words of the fixture program.
    {"c io", "81022",
     {"load fxrun", "change r6 $200", "change x:$100 0 x:$101 $19 x:$102 7",
      "change x:$1ff $100 x:$1fe 3", "change pc send_call", "go",
      "change x:$110 $6f x:$111 $75 x:$112 $74 x:$113 $2e", "change x:$114 $74 x:$115 $78 x:$116 $74",
      "change x:$1ff $110 x:$1fe 7", "change pc send_call", "go", "change x:$1ff $180",
      "change pc receive_call", "go", "display x:$180..$181", "change x:$100 3 x:$101 3 x:$102 2",
      "change x:$1ff $100 x:$1fe 3", "change pc send_call", "go", "change x:$110 $68 x:$111 $69",
      "change x:$1ff $110 x:$1fe 2", "change pc send_call", "go", "change x:$100 1 x:$101 3",
      "change x:$1ff $100 x:$1fe 2", "change pc send_call", "go"},
     {}, true},
    // The same request with the send entry an ordinary word: the request is
    // served where the run reaches the entry's address.
    {"c io plain entry", "81022",
     {"load fxrun", "asm p:$60 nop", "change r6 $200", "change x:$100 0 x:$101 $19 x:$102 7",
      "change x:$1ff $100 x:$1fe 3", "change pc send_call", "go", "change pc send_call", "go",
      "display x:$180..$181"},
     {}, true},
    // Streams on registers the loop reads (x0 by the ALU, n1 by the address
    // unit: untimed inputs) and writes (x1 by a move, a and its part a1 by
    // the ALU, r0 by the address unit): their marks keep the streams' path in
    // a quiet batch.
    {"register streams", "81022",
     {"input x0 xin", "input n1 nin", "output x1 x1out", "output a aout", "output a1 a1out",
      "output r0 r0out", LOOP_400("add x0,a x:(r0)+,x1", "move x:(r1)+,y1"), "go"},
     {{"xin.io", counting.c_str()}, {"nin.io", counting.c_str()}}, false, 0, true},
    // Several devices that cannot see each other: 32 whose runs end at
    // different cycles, the one that stops first in the middle of them; the
    // FIR on 32, over several status lines.
    {"32 devices", "81022", devices(32, staggered, {"go"}), {}},
    {"32 firs", "81022", devices(32, fir, {"go", "evaluate cyc"}), {}},
    // Devices that see each other: dv1 reads dv0's memory clock by clock.
    {"linked devices", "81022", devices(2, linked, {"go", "device dv1", "evaluate b"}), {}},
    // A breakpoint on one device of three stops them all; its command runs
    // in the middle of the devices' pass.
    {"break one of three", "81022", devices(3, break_one, {"go", "go", "go"}), {}},
    // A trace by cycles shows every clock.
    {"trace cycles", "81022", {LOOP_400("add x0,a", "mac x1,y0,b"), "trace 9 cy", "trace 4 cy"}, {}},
    // The program writes the words it then runs: in its own page ($46) and
    // in the next ($100), alternately inc a and inc b from p:$60-$61.
    {"self-modifying code", "81022",
     {"asm p:$60 inc a", "asm p:$61 inc b", "asm p:$40 do #$100,$48", "asm p:$42 move p:(r1)+,x0",
      "asm p:$43 move x0,p:(r2)", "asm p:$44 move x0,p:(r3)", "asm p:$45 jsr $100",
      "asm p:$46 nop", "asm p:$47 nop", "asm p:$48 debug", "asm p:$101 rts", "change r1 $60",
      "change m1 1", "change r2 $46", "change r3 $100", "change pc $40", "go"},
     {}},
    // The debugger writes program words between runs, in the loop that runs.
    {"debugger writes p", "81022",
     {LOOP_400("inc a", "nop"), "step $101 cy", "change p:$43 9", "step $101 cy",
      "asm p:$42 dec b", "step 3", "change p:$42 $a p:$43 0", "go"},
     {}},
    // A second program loaded over the first.
    {"load over", "81022",
     {"asm p:$40 do #$100,$44", "asm p:$44 debug", "load one", "go", "load two", "go"},
     {{"one.lod", "\n_DATA p 42\n 8 0\n\n_END 40 \n"},
      {"two.lod", "\n_DATA p 42\n 9 a\n\n_END 40 \n"}}},
    // An omr write makes program memory external: the loop's addresses then
    // hold another loop.
    {"omr map change", "81022",
     {"asm p:$40 do #$100,$44", "asm p:$42 inc a", "asm p:$43 nop", "asm p:$44 ori #3,omr",
      "asm pe:$45 jmp $40", "asm pe:$40 do #$100,$44", "asm pe:$42 dec a", "asm pe:$43 inc b",
      "asm pe:$44 debug", "change pc $40", "go"},
     {}},
    // Illegal words written into a running loop: one that stops the run,
    // one that takes the illegal-instruction interrupt, then a legal one.
    {"illegal words", "81022",
     {LOOP_400("inc a", "nop"), "step $81 cy", "change p:$43 $f09804", "go", "go",
      "change p:$43 5", "step $41 cy", "change p:$43 9", "go"},
     {}},
    // A loop over the page ends at $100 and $200: a REP at $ff whose word
    // is at $100, a two-word instruction at $1ff-$200; both words changed
    // between runs.
    // XY moves both ways, every address mode of theirs, with the multiplies
    // beside them: of x0-y1 (x1 and y1 read by the moves alone), and of a
    // and b, which the limiter reads onto the buses.
    {"xy moves", "81022",
     {"asm p:$40 do #400,$47", "asm p:$42 mac x0,y0,a x:(r0)+,x0 y:(r4)+n4,y0",
      "asm p:$43 macr -x0,y0,b x1,x:(r1)- y1,y:(r5)", "asm p:$44 mpy x0,y0,b x:(r3)+,x0 y:(r7)+,y0",
      "asm p:$45 mpyr -x0,y0,a x:(r3)-,x0 y:(r7)-,y0", "asm p:$46 mac x0,y0,a a,x:(r2)+ b,y:(r6)-",
      "asm p:$47 debug", "change pc $40", "change m0 $ff", "change x1 $123456 y1 $fedcba",
      "change r4 $10 n4 3 r1 $80 r5 $90 r2 $100 r6 $180 r3 $40 r7 $1c0",
      "change x:$0..$1ff $345678 y:$0..$1ff $876543", "go"},
     {}},
    // Multiplies of every kind into a and b beside XY moves that read both
    // memories (two write one of them), through every address update of
    // theirs: modulo wrapping up and down, reverse carry, multiple wrap, no
    // update, n steps and a linear register walking out of internal memory;
    // then again under each scaling mode and in double precision.
    {"xy multiplies", "81022", {XY_MULTIPLIES, "change sr $400", XY_MULTIPLIES_AGAIN,
                                "change sr $800", XY_MULTIPLIES_AGAIN, "change sr $4000", XY_MULTIPLIES_AGAIN},
     {}},
    // The same on a core without multiple wrap and double precision.
    {"xy multiplies first core", "81000", {XY_MULTIPLIES, "change sr $4400", XY_MULTIPLIES_AGAIN}, {}},
    // The XY reads of a multiply's move where the map changes under them:
    // omr writes make Y memory external and map the data ROMs in and out
    // between passes, the addresses walking over RAM, ROM and beyond.
    {"xy multiplies map change", "81022",
     {XY_MAP_CHANGE_LOOP("4"), "change r4 $f0 r0 $f0", "change x:$0..$1ff $345678 y:$0..$1ff $876543", "change pc $40", "go"},
     {}},
    // Data-ALU operations beside an immediate short or no move, of every
    // kind of operand and destination (x0-y1, x and y, a and b, a1 and b1,
    // none): first without streams, then with streams on rows they read
    // (x1, y) and write (b, a1), and on the move's destination (y0).
    {"alu operations", "81022", {ALU_OPERATIONS, "go"}, {}},
    {"alu operation streams", "81022",
     {"input x1 xin", "input y1 yin", "output b bout", "output a1 a1out", "output y0 y0out", ALU_OPERATIONS,
      "go"},
     {{"xin.io", counting.c_str()}, {"yin.io", counting.c_str()}}, false, 0, true},
    // A repeated multiply with its XY moves: nothing else reads x0 and y0 or
    // changes sr.
    {"xy repeat", "81022",
     {"asm p:$40 rep #400", "asm p:$41 mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0", "asm p:$42 debug",
      "change pc $40", "change x:$0..$1ff $345678 y:$0..$1ff $876543", "go"},
     {}},
    // REPs of multiplies whose passes run in a row: operands that step
    // over the end of the internal RAM in the middle of the passes; each
    // modifier kind (linear, reverse carry, multiple wrap, modulo with a
    // negative offset) and a register left as it is; a scaling mode set;
    // stops by cycles in the middle of the passes.
    {"xy repeat batches", "81022",
     {"asm p:$40 do #$20,$4a", "asm p:$42 rep #8", "asm p:$43 mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0", "asm p:$44 rep #9",
      "asm p:$45 mpyr x1,y1,b x:(r1)-n1,x1 y:(r5)+n5,y1", "asm p:$46 rep #5",
      "asm p:$47 macr x0,y0,a x:(r2),x0 y:(r6)-,y0", "asm p:$48 rep #6",
      "asm p:$49 mac x1,y0,b x:(r3)+n3,x1 y:(r7)+,y0", "asm p:$4a nop", "asm p:$4b debug",
      "change r0 $fc r4 $f0 r1 $10 n1 4 m1 0 r5 $20 n5 3 m5 $8007 r2 $30 r6 $40 m6 $1f",
      "change r3 $50 n3 $fffe m3 $3f r7 $f8", "change x:$0..$1ff $345678 y:$0..$1ff $876543",
      "change x:$40..$7f $812345 y:$f0..$ff $7fffff", "change pc $40", "step $77 cy", "step $101 cy", "go",
      "change pc $40 sr $800 a 0 b $ff800000000000", "step $35 cy", "go"},
     {}},
    // A REP's multiply made again over a word whose X move writes memory:
    // its passes must not run as the reading one's did.
    {"xy repeat batch remade", "81022",
     {"asm p:$40 rep #9", "asm p:$41 mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0", "asm p:$42 debug",
      "change x:$0..$3f $345678 y:$0..$3f $876543", "change pc $40", "go",
      "asm p:$41 mac x0,y0,a x0,x:(r0)+ y:(r4)+,y0", "change pc $40 r0 0 r4 0", "go"},
     {}},
    // REP passes of multiplies in a row from the first pass through the
    // last: one pass, two, one pass short of a batch's limit and over it; an
    // operation after the last pass that writes some of the multiply's work
    // words; a REP's multiply as the last word of a DO loop; stops by cycles
    // in the first, a middle and the last pass.
    {"xy repeat rows whole", "81022",
     {"asm p:$40 do #$18,$4d", "asm p:$42 rep #1", "asm p:$43 mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0",
      "asm p:$44 rep #2", "asm p:$45 mpy -y1,x1,b x:(r1)+n1,x1 y:(r5)+,y1", "asm p:$46 add x0,b",
      "asm p:$47 rep #$101", "asm p:$48 macr x0,y0,a x:(r0)-,x0 y:(r4)+n4,y0", "asm p:$49 tfr a,b",
      "asm p:$4a move a,x:(r2)+", "asm p:$4b rep #5", "asm p:$4c mac x1,y0,b x:(r1)+,x1 y:(r5)-,y0",
      "asm p:$4d debug", "change m0 7 m4 $1f n4 3 r1 $20 n1 2 r5 $40 m5 $8007 r2 $100",
      "change x:$0..$1ff $345678 y:$0..$1ff $876543 x:$20..$3f $812345", "change pc $40", "step 9 cy",
      "step 2 cy", "step $207 cy", "step $1b cy", "go", "change pc $40 sr $400", "step $31 cy", "go"},
     {}},
    // XY moves with streams on the rows they read (y1 onto the bus, n4 by
    // the address unit), in a word that writes none with a stream, and on
    // those they write (x0 by the move, r5 by the address unit), in a word
    // that reads none with a stream; then multiplies beside moves without
    // streams, one that reads a row with a stream (y1), one that writes one
    // (b).
    {"xy register streams", "81022",
     {"input y1 yin", "input n4 nin", "output x0 x0out", "output r5 r5out", "output b bout",
      "asm p:$40 do #400,$46", "asm p:$42 mac x0,y0,a x:(r0)+,x1 y1,y:(r4)+n4",
      "asm p:$43 macr x0,y0,b x:(r1)-,x0 y:(r5)-,y0", "asm p:$44 mac x1,y1,a x:(r2)+,x1 y:(r6)+,y0",
      "asm p:$45 mpy x1,y0,b x:(r3)+,x1 y:(r7)+,y0", "asm p:$46 nop", "asm p:$47 debug",
      "change pc $40", "change x1 $123456 r4 $10 r1 $80 r5 $90 r2 $100 r6 $180 r3 $40 r7 $1c0",
      "change x:$0..$1ff $345678 y:$0..$1ff $876543", "go"},
     {{"yin.io", counting.c_str()}, {"nin.io", counting.c_str()}}, false, 0, true},
    // Interrupts taken in the middle of a run of plain instructions: the
    // SSI's transmit interrupt (a model woken by the program's accesses, a
    // request that becomes pending at a boundary, inside a REP and a DO
    // loop, beside a call), and a trace interrupt that a program write of
    // sr asks for (its vector clears T again).
    {"interrupts", "81022",
     {SSI_SENDING, "asm p:$40 do #$200,$48", "asm p:$42 rep #3", "asm p:$43 asl b", "asm p:$44 jsr $60",
      "asm p:$45 mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0", "asm p:$46 move #$12,x1", "asm p:$48 debug",
      "asm p:$60 move x0,x:(r0)+ y0,y:(r4)+", "asm p:$61 rts", "change m0 $ff", "change r4 $c0",
      "change m4 $ff", "change pc $30", "go"},
     {}},
    {"trace by sr", "81022",
     {"asm p:$4 andi #$df,mr", "asm p:$5 inc b", LOOP_400("inc a", "ori #$20,mr"), "go"}, {}},
    // Nested DO loops whose ends fall on the last words of their bodies
    // (the outer one's on a word of two), and an ENDDO that leaves the inner
    // one early where bit 2 of r1 is set.
    {"nested loops", "81022",
     {"asm p:$40 do #$40,$4d", "asm p:$42 do #5,$49", "asm p:$44 inc a", "asm p:$45 jclr #2,r1,$48",
      "asm p:$47 enddo", "asm p:$48 move (r1)+", "asm p:$49 add x0,b", "asm p:$4a move x:(r0)+,x0",
      "asm p:$4b move #$123456,y1", "asm p:$4d debug", "change m0 $ff", "change pc $40", "go"},
     {}},
    // T set by the debugger before a go that starts at a restart: the
    // first instruction's begin takes the trace bit in.
    {"trace from a restart", "81022",
     {"asm p:$4 andi #$df,mr", "asm p:$5 inc b", LOOP_400("inc a", "nop"), "change sr $2300", "go"}, {}},
    // A jump on the last word of a loop body to the word after it does not
    // end the pass; falling through there does.
    {"jump at a loop end", "81022",
     {"asm p:$40 do #$100,$45", "asm p:$42 inc a", "asm p:$43 jset #0,a0,$45", "asm p:$45 move a,x:(r0)+",
      "asm p:$46 jclr #8,a0,$42", "asm p:$48 debug", "change m0 $ff", "change pc $40", "go"},
     {}},
    // Single moves of x0-y1, a and b in every address mode (modulo, reverse
    // carry and multiple wrap among the modifiers), absolute, short and
    // immediate, to I/O and external addresses, beside data-ALU operations
    // and multiplies; a memory output stream on what the moves write, an
    // input stream on a short address they read, an accumulator beyond 48
    // bits that the limiter cuts, each scaling mode, then a read breakpoint.
    {"single moves", "81022",
     {"asm p:$40 do #200,$5e", "asm p:$42 move x:(r0)+n0,x0", "asm p:$43 move x1,y:(r1)-n1",
      "asm p:$44 move y:(r2)-,y0", "asm p:$45 move x:(r3)+,y1", "asm p:$46 move y1,x:(r4)",
      "asm p:$47 move x:(r5+n5),x1", "asm p:$48 move y0,y:-(r6)", "asm p:$49 move x:$1234,x0",
      "asm p:$4b move y:$30,y1", "asm p:$4c move #>$123456,x1", "asm p:$4e move a,x:(r7)+",
      "asm p:$4f move b,y:$21", "asm p:$50 add x0,a x:(r0)+,b", "asm p:$51 mac x0,y0,b y:(r2)+,y1",
      "asm p:$52 macr -x1,y1,a x1,x:(r3)+", "asm p:$53 mpy x0,y0,a a,x:(r0)-",
      "asm p:$54 mpyr y1,x1,b (r4)+n4", "asm p:$55 tfr a,b (r5)-", "asm p:$56 move x:$ffff,y0",
      "asm p:$58 move x:(r6)+,x0", "asm p:$59 mac x1,y1,a y:$5,y0", "asm p:$5a move x0,x:$ffe0",
      "asm p:$5c move y:$4000,y1", "asm p:$5e debug",
      "change r0 $10 n0 3 m0 $ff r1 $80 n1 5 m1 0 r2 $100 r3 $20 m3 $1f r4 $40 n4 7",
      "change r5 $60 n5 2 r6 $4000 r7 $c0 m7 $8007",
      "change x:$0..$1ff $345678 y:$0..$1ff $876543 x:$c0..$cf $800000", "output x:$20..$2f mout -o",
      "input y:$5 yin", "change a $3f000000000000 pc $40", "go", "change sr $400 a $c1000000000000 pc $40",
      "go", "break r y:$30 n", "change sr $800 a $3f000000000000 pc $40", "go", "display sr a b"},
     {{"yin.io", counting.c_str()}}},
    // Single moves with streams on the rows their moves read (n4 by the
    // address unit, y0 onto the bus) and write (x1, r5 by the address unit),
    // then multiplies beside moves without streams, one that reads a row
    // with a stream (y0), one that writes one (b).
    {"single move streams", "81022",
     {"input y0 yin", "input n4 nin", "output x1 x1out", "output r5 r5out", "output b bout",
      "asm p:$40 do #400,$48", "asm p:$42 move x:(r4)+n4,x0", "asm p:$43 move y0,x:(r1)+",
      "asm p:$44 move x:(r2)+,x1", "asm p:$45 move y:(r5)+,y1", "asm p:$46 mpy y0,x0,a x:(r3)+,x0",
      "asm p:$47 mac x1,x0,b y:(r6)+,y1", "asm p:$48 debug", "change pc $40",
      "change r4 $10 r1 $80 r2 $100 r5 $90 r3 $40 r6 $1c0",
      "change x:$0..$1ff $345678 y:$0..$1ff $876543", "go"},
     {{"yin.io", counting.c_str()}, {"nin.io", counting.c_str()}}, false, 0, true},
    // Single moves whose marks nothing else sets: x1 read onto the bus
    // alone, r5 (which no command changed) read but not updated by (r5+n5).
    {"move marks", "81022", {LOOP_400("move x1,x:(r0)+", "move x:(r5+n5),y1"), "change n5 3", "go"}, {}},
    // Data-ALU operations beside immediate shorts and beside no move, with
    // an input stream on a row they read (x0) and an output stream on one
    // they write (b), each scaling mode; first a repeated one whose change
    // of sr nothing else marks.
    {"immediate moves", "81022",
     {"input x0 xin", "output b bout", "asm p:$30 rep #400", "asm p:$31 add x0,a #$12,x1",
      "asm p:$32 do #400,$3a", "asm p:$34 add x0,a #$12,x1", "asm p:$35 mac x1,y0,b #$80,y1",
      "asm p:$36 asl a #$7f,b", "asm p:$37 tst b", "asm p:$38 subl b,a #$ff,x0",
      "asm p:$39 macr -y1,x1,a", "asm p:$3a debug", "change y0 $654321 pc $30", "go",
      "change sr $400 pc $32", "go", "change sr $800 pc $32", "go"},
     {{"xin.io", counting.c_str()}}, false, 0, true},
    // Memory streams attached and closed between runs, on the words a loop
    // reads and writes: an untimed input, then an output, then the input
    // closed while the output goes on.
    {"memory streams between runs", "81022",
     {LOOP_400("move x:(r1),x0", "move x0,y:(r2)"), "change r1 $20 r2 $30", "step $101 cy",
      "input x:$20 xin", "step $101 cy", "output y:$30 yout -o", "step $101 cy", "input #1 off", "go"},
     {{"xin.io", counting.c_str()}}},
    // The state file written where runs by cycles end inside a stretch of
    // plain instructions (a multiply with its moves, a REP of one, a loop
    // end, a jump), after a run by instructions and at the debug
    // instruction: every word of the core as the clock-by-clock engine
    // leaves it.
    {"state at stops", "81022",
     {"asm p:$40 do #$60,$48", "asm p:$42 mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0", "asm p:$43 rep #3",
      "asm p:$44 macr x1,y1,b x:(r1)+,x1 y:(r5)+,y1", "asm p:$45 move a,x:(r2)+", "asm p:$46 jmp $48",
      "asm p:$48 add x0,b", "asm p:$49 debug", "change m0 $ff m1 $ff m2 $ff m4 $ff m5 $ff",
      "change x:$0..$1ff $345678 y:$0..$1ff $876543", "change pc $40", "step $123 cy", "save s st1 -o",
      "step $2a5 cy", "save s st2 -o", "step 5", "save s st3 -o", "go", "save s st4 -o"},
     {}},
    // REPs of a multiply with its moves: 65536 passes (a count of 0), one
    // pass, stops by cycles in the middle, a breakpoint on the repeated
    // instruction, passes with the trace interrupt pending (taken only
    // after the REP).
    {"rep passes", "81022",
     {"asm p:$4 inc b", "asm p:$5 nop", "asm p:$40 rep x1", "asm p:$41 mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0",
      "asm p:$42 rep #1", "asm p:$43 mac x0,y0,b x:(r1)+,x0 y:(r5)+,y0", "asm p:$44 rep #$30", "asm p:$45 asl a",
      "asm p:$46 debug", "change m0 $ff m1 $ff m4 $ff m5 $ff", "change x:$0..$1ff $345678 y:$0..$1ff $876543",
      "change x1 0 pc $40", "step $123 cy", "step $4001 cy", "go", "change x1 3 pc $40", "break p:$41", "go",
      "go", "break off", "change x1 $20 pc $40 sr $2000", "step $45 cy", "go"},
     {}},
    // Single moves of x0-y1 with X and Y memory in every mode of an address
    // register, both ways; REPs of each multiply with its XY moves, both
    // registers stepping up or not; address updates beside each multiply;
    // stops by cycles and steps in the middle of the passes.
    {"moves and multiplies", "81022",
     {"asm p:$40 do #$100,$57", "asm p:$42 move x:(r0)-n0,x1", "asm p:$43 move x1,y:(r1)+n1",
      "asm p:$44 move y:(r2)-,y0", "asm p:$45 move y0,x:(r3)+", "asm p:$46 move x:(r4),y1",
      "asm p:$47 move y1,y:(r5+n5)", "asm p:$48 move x:-(r6),x0", "asm p:$49 move x0,x:(r7)+n7",
      "asm p:$4a move y:(r0)+,y1", "asm p:$4b rep #5", "asm p:$4c mpy x0,y0,b x:(r0)+,x0 y:(r4)+,y0",
      "asm p:$4d rep #4", "asm p:$4e mpyr x1,y1,a x:(r1)+,x1 y:(r5)+,y1", "asm p:$4f rep #3",
      "asm p:$50 macr x0,y1,b x:(r2)+n2,x0 y:(r6)-,y1", "asm p:$51 mac x1,y0,b (r3)+n3",
      "asm p:$52 mpy x0,y0,a (r4)-", "asm p:$53 mpyr x1,y1,b (r7)+", "asm p:$54 macr x0,y1,a (r1)-n1",
      "asm p:$55 move a,y:(r5)+", "asm p:$56 move b,x:(r2)+", "asm p:$57 debug",
      "change m0 $ff m1 $ff m2 $ff m3 $ff m4 $ff m5 $ff m6 $ff m7 $ff",
      "change r0 $10 r1 $30 r2 $50 r3 $70 r4 $90 r5 $b0 r6 $d0 r7 $f0 n0 2 n1 3 n2 5 n3 7 n5 4 n7 6",
      "change x:$0..$7f $345678 x:$80..$1ff $c00001 y:$0..$ff $876543 y:$100..$1ff $123456",
      "change pc $40", "step $7b cy", "step $2a5 cy", "step 9", "step $1c3 cy", "go"},
     {}},
    {"page ends", "81022",
     {"asm p:$fb do #$100,$203", "asm p:$fd add x0,a", "asm p:$fe nop", "asm p:$ff rep #3",
      "asm p:$100 inc b", "asm p:$101 jmp $1ff", "asm p:$1ff move #$000123,x0", "asm p:$201 nop",
      "asm p:$202 nop", "asm p:$203 debug", "change pc $fb", "step $301 cy", "change p:$100 $a",
      "change p:$200 $321", "step $203 cy", "asm p:$1ff move x:$1234,x0", "go"},
     {}},
    // XY moves beside data-ALU operations other than multiplies, then the
    // same with streams on rows the operations read (x1 in, y1 out of the
    // move's writes) and write (b, a1), and on the accumulator a single
    // move reads (a in).
    {"xy operations", "81022",
     {"asm p:$40 do #300,$48", "asm p:$42 add x1,a x:(r0)+,x0 y:(r4)+,y0",
      "asm p:$43 clr b x0,x:(r1)+ y:(r5)+,y1", "asm p:$44 tfr y1,a x:(r2)-,x1 y0,y:(r6)+",
      "asm p:$45 sub y0,b x:(r3)+n3,x1 y:(r7)-,y0", "asm p:$46 asl a x:(r0)+,x0 y1,y:(r4)+",
      "asm p:$47 move a,y:(r5)+", "asm p:$48 debug",
      "change m0 $ff m1 $ff m2 $ff m4 $ff m5 $ff m6 $ff r1 $80 r2 $40 r3 $100 n3 3 r5 $c0 r6 $140 r7 $1c0",
      "change x:$0..$1ff $345678 y:$0..$1ff $876543", "change pc $40", "go", "input x1 xin",
      "output y1 y1out", "output b bout", "output a1 a1out", "change pc $40", "go", "input a ain",
      "change pc $40", "go"},
     {{"xin.io", counting.c_str()}, {"ain.io", counting.c_str()}}, false, 0, true},
    // XY and single moves writing words where a page takes them in place
    // and where it does not: a memory output stream on X words the XY move
    // writes, then Y writes walking from RAM into the data ROM, which the
    // omr maps in (the writes dropped) and out between runs.
    {"moves writing streams and rom", "81022",
     {MOVES_WRITING_SETUP, MOVES_WRITING_RUNS},
     {}},
    {"break deletes devices", "81022", devices(3, delete_in_pass, {"go", "go", "go", "device"}), {}},
    {"break defines a device", "81022",
     devices(3, define_in_pass, {"go", "go", "go", "device", "go", "go", "device"}), {}},
    // Single moves of a and b onto the bus with input streams on parts of
    // theirs (a1, named as a register: a plain a1 is the address pin; b2):
    // each read takes the parts' next values first, and b2's send the
    // limiter to work.
    {"accumulator part streams", "81022",
     {"input reg:a1 ain", "input b2 bin", LOOP_400("move a,x:(r0)+", "move b,y:$21"), "step 9",
      "display x:$0..$3", "go"},
     {{"ain.io", counting.c_str()}, {"bin.io", counting.c_str()}}, false, 0, true, nullptr,
     {"x:$0000=        $000001        $000002        $000003        $000004"}},
    // The user stops a REP of writes to internal Y RAM, makes Y memory
    // external and goes on: the passes after write through the new map,
    // though no word was fetched since.
    {"map changed inside a rep", "81022",
     {"asm p:$40 rep #$400", "asm p:$41 move a,y:(r6)+", "asm p:$42 debug", "change r6 0 m6 $ff a1 $123456",
      "change pc $40", "go", "change omr 8 a1 $654321", "go", "display y:$70..$77", "change omr 0",
      "display y:$70..$77"},
     {}, false, 1, false, nullptr, {"y:$0070=        $654321", "y:$0070=        $123456"}},
    // REPs of multiplies whose passes run in a row beside breakpoints of
    // each kind, in turn: ones that hit in the middle of the passes, on
    // registers the passes write (x0, x1 and b by expression, lc, x0 by
    // its mark) or on words they read, ones they cannot reach, and memory
    // kinds on pages the passes leave alone, whose access rings the passes
    // enter.
    // Comparisons of one register with numbers, which a boundary tests as
    // an interval of the register's words, at the ends of their intervals:
    // each relation, the register added or taken away, sums that wrap
    // below 0 or above 2^32, ones that hold for every word (beside one
    // that does not), and != (two intervals, tested as a sum); words read
    // from a table at every pass.
    {"one-word comparisons", "81022", one_word_comparisons(), {}},
    // Tests of each word a REP's passes in a row carry (sr, the
    // accumulator's parts, x0-y1, both address registers), one at a time,
    // hitting in the middle of the passes; then all at once.
    {"rep rows tested word by word", "81022",
     {"asm p:$40 do #$40,$44", "asm p:$42 rep #9", "asm p:$43 mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0",
      "asm p:$44 debug", "change x:$0..$ff $345678 y:$0..$ff $176543", "change x:$45 $123456 y:$4c $7fffff",
      "change r0 0 m0 $ff r4 0 m4 $ff pc $40", "break x0==$123456 i1", "go", "change pc $40 r0 0 r4 0",
      "break off", "break y0==$7fffff i2", "go", "change pc $40 r0 0 r4 0", "break off",
      "break r0==$85 i3", "go", "change pc $40 r0 0 r4 0", "break off", "break r4==$17 n", "go",
      "change pc $40 r0 0 r4 0 a 0", "break off", "break a2==$ff n", "break a1>=$7fff00 i4", "go",
      "change pc $40 r0 0 r4 0 a 0", "break off", "break sr>=$340 n", "go", "change pc $40 r0 0 r4 0 a 0",
      "break off", "break a0==$d1b6b8 n", "break x1==$1 n", "break y1==$1 n", "break x0==$123456 n",
      "break r4==$3 n", "go", "display cnt1 cnt2 cnt3 cnt4"},
     {}},
    {"xy repeat batches beside breakpoints", "81022",
     {"asm p:$40 do #$80,$46", "asm p:$42 rep #9", "asm p:$43 mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0",
      "asm p:$44 rep #6", "asm p:$45 mpyr x1,y1,b x:(r1)-,x1 y:(r5)+n5,y1", "asm p:$46 nop", "asm p:$47 debug",
      "change x:$0..$1ff $345678 y:$0..$1ff $876543", "change x:$45 $123456 x:$e3 $654321 y:$26 $7fffff",
      "change r0 0 m0 $7f r4 $10 m4 $ff r1 $f0 m1 $3f r5 $20 n5 3 m5 $ff pc $40",
      "break x0==$123456 n", "break x1+b1==$654321 i1", "break r1+r5==$1000 n", "break w n3 n",
      "break r x:$180 n", "go", "display cnt1", "break off", "break rw y:$1c0 i3", "break w x:$1a0 n",
      "break r1-r5==$1234 n", "change r0 0 r4 $10 r1 $f0 r5 $20 pc $40", "go", "display cnt3", "break off",
      "break lc==4 i2", "break w x0 i1", "break p:$45 i4", "change r0 0 r4 $10 r1 $f0 r5 $20 pc $40", "go",
      "display cnt1 cnt2 cnt4"},
     {}},
    // Single moves beside data-ALU operations of each kind: from memory into
    // x0-y1 and into an accumulator, from x0-y1 to memory, an address update,
    // a short address; beside them moves of an accumulator that the
    // operation reads or writes, its value limited (L and S in sr between
    // the operation's phases), and operations with no move. Run free, by
    // cycles and instructions from odd places, with breakpoints that hit
    // inside the loop, and with streams on the rows.
    {"single moves beside operations", "81022",
     {SINGLE_MOVES_OPERATIONS, "go", "change pc $40 a2 $7f a1 $123456", "step 13 cy", "step 7", "step 5 cy",
      "break r0==$23 i1", "break b1==$654321 n", "go", "go", "break off", "change pc $40", "go"},
     {}},
    {"single moves beside operation streams", "81022",
     {"input x1 xin", "output b bout", "output a1 a1out", "output y0 y0out", SINGLE_MOVES_OPERATIONS, "go"},
     {{"xin.io", counting.c_str()}}, false, 0, true},
    // Multiplies with XY moves one after the other, each writing the work
    // words of the one before over again, between instructions that write
    // some of them (an addition, a REP of multiplies), a rounding multiply
    // beside an address update, double precision: free, with steps by
    // cycles and instructions that end inside the run of multiplies, and
    // breakpoints there (by address, by a register the multiplies write,
    // by a word they read), each go from the loop's start. The words the
    // multiply before the addition leaves undone must be written before the
    // addition writes its own, not over them at the next stop: a step and a
    // halting breakpoint (at the first pass and at a later one) stop right
    // after the addition, where the state compared holds the addition's.
    {"multiplies one after the other", "81022",
     {MULTIPLIES_IN_A_ROW, "go", "change pc $40", "step 7", "step 9 cy", "step 3", "step 17 cy", "step 2",
      "break p:$48 i3", "go", "break off", "change pc $40", "break p:$48", "go", "go :4", "break off",
      "break a1==$0 i2", "break r x:$85 i1", "change pc $40", "go", "break off", "display cnt1 cnt2 cnt3",
      "change pc $40", "go", "change pc $40 sr $4000", "step 11 cy", "go"},
     {}, false, 0, false, nullptr,
     // (a1 is 0 after the clear of each of the $300 passes; the passes read
     // ten words of x:$80-$9f from one nine past the last, 240 times each)
     {"cnt1=$000000f0   cnt2=$00000300"}},
    // C conditions over memory words that the boundaries leave alone until
    // a store reaches one of them. With the C fixture's line starts: a
    // pointer the program moves to another word (the words watched are
    // those the condition reads now), then the program's store into that
    // word, off the line starts, which makes the condition hold: the next
    // line start ($80) stops, the boundaries between it and the store
    // evaluating in full.
    {"break c words stored off the line starts", "81022",
     {"load fxrun", "asm p:$68 do #$200,$6b", "asm p:$6a nop", "asm p:$6b nop", "asm p:$6c move #$34,r1",
      "asm p:$6d move r1,x:$10", "asm p:$6e nop", "asm p:$6f move #5,r2", "asm p:$70 move r2,x:$34",
      "asm p:$71 nop", "asm p:$72 jmp $80", "asm p:$80 nop", "asm p:$81 debug", "change x:$10 $30 x:$30 0 x:$34 0",
      "break {*(int *)*(int *)0x10==5}", "change pc $68", "go", "display x:$10 x:$34"},
     {}, true, 0, false, nullptr, {"0x10==5} h ;dev:0 pc:0080"}},
    // A word a memory stream stores where the loop reads it; and a word
    // that moves with omr (the data ROM mapped in over external memory)
    // with no store at all.
    {"break c words by a stream and by omr", "81022",
     {"asm p:$40 do #6,$43", "asm p:$42 move y:$30,a", "asm p:$43 add x0,b", "asm p:$44 debug",
      "input y:$30 yin", "change x0 1", "break {*(int *)0x30==0x333333} n", "change pc $40", "go",
      "display b y:$30", "input #1 off", "break off", "asm p:$50 nop", "asm p:$51 ori #4,omr", "asm p:$52 nop",
      "asm p:$53 nop", "asm p:$54 nop", "asm p:$55 nop", "asm p:$56 debug", "change y:$140 $123456",
      "break {*(int *)0x140!=0x123456}", "change pc $50", "go", "display omr"},
     {{"yin.io", "111111\n222222\n333333\n444444\n555555\n333333\n"}}, false, 0, false, nullptr,
     {"0x333333} n ;dev:0 pc:0043", "0x140!=0x123456} h ;dev:0 pc:0053"}},
    // A stack error that a plain instruction raises (a call that fills the
    // system stack) under ipr 0: its request is taken at the boundary after
    // it, where the handler at $2 stops the run.
    {"stack error in a run", "81022",
     {"asm p:$2 debug", "asm p:$40 do #400,$43", "asm p:$42 inc a", "asm p:$43 nop", "asm p:$44 jsr $44",
      "change pc $40", "go", "display pc sp ssh"},
     {}, false, 0, false, nullptr, {"pc=  $0003"}},
    // REP passes of multiplies in a row whose address registers keep to
    // one page, or leave it: linear steps up and down within a page and
    // over a page's end (internal RAM into external memory, and back), a
    // register left as it is, a modulo register outside its buffer, a
    // modulo buffer in external memory; results that overflow (L) and a
    // scaling mode; stops by cycles in the middle of the passes, a test of
    // sr after each pass, and sr as the last pass of a row leaves it.
    {"xy repeat rows on one page", "81022",
     {"asm p:$40 do #$12,$4a", "asm p:$42 rep #9", "asm p:$43 mac x0,y0,a x:(r0)+,x0 y:(r4)-,y0",
      "asm p:$44 rep #9", "asm p:$45 mpyr x1,y1,b x:(r1)+,x1 y:(r5)-,y1", "asm p:$46 rep #6",
      "asm p:$47 macr x0,y0,a x:(r2),x0 y:(r6)+,y0", "asm p:$48 rep #5",
      "asm p:$49 mac x1,y0,b x:(r3)+,x1 y:(r7)+,y0", "asm p:$4a nop", "asm p:$4b debug",
      "change r0 $10 r4 $28 r1 $f9 r5 $103 r2 $30 r6 $37 m6 5 r3 $120 m3 7 r7 $60 m7 $f",
      "change x:$0..$1ff $345678 y:$0..$1ff $876543 x:$18..$1f $7fffff y:$20..$27 $7fffff",
      "change x:$fc..$104 $812345 y:$f8..$103 $654321", "change pc $40", "step $3b cy", "step $11 cy", "go",
      "change pc $40 sr $800 a $7f123456000000 r0 $10 r4 $28 r1 $f9 r5 $103", "step $2c cy", "go",
      "change pc $40 sr $400 r0 $10 r4 $28 r1 $f9 r5 $103", "break sr==$428 i1", "go", "display cnt1",
      "break off", "asm p:$50 rep #9", "asm p:$51 mac x0,y0,a x:(r0)+,x0 y:(r4)-,y0", "asm p:$52 debug",
      "change pc $50 r0 $10 r4 $28", "go", "display sr a"},
     {}},
    // Data-ALU operations with no move, each record knowing its operation:
    // every kind, under three scaling modes, with steps by cycles and
    // instructions that end inside the loop, breakpoints on an accumulator
    // and on sr that count inside it and one that halts there; then with
    // streams on rows the operations read (x1, y) and write (b, a1).
    {"operations alone", "81022",
     {OPERATIONS_ALONE, "go", "change pc $40 sr $400", "step $35 cy", "step 9", "step $b cy",
      "break b1==$923455 i1", "break sr==$0401 i2", "break a1==$7edcb8", "go", "break #3 d", "go",
      "display cnt1 cnt2", "break off", "change pc $40 sr $800", "go"},
     {}, false, 0, false, nullptr, {"cnt1=$000002fc   cnt2=$00000002"}},
    {"operations alone streams", "81022",
     {"input x1 xin", "input y1 yin", "output b bout", "output a1 a1out", OPERATIONS_ALONE, "go"},
     {{"xin.io", counting.c_str()}, {"yin.io", counting.c_str()}}, false, 0, true},
    // Moves of a and b to memory whose value the limiter leaves (S set
    // and clear by bits 22 and 21, and S already set) or limits, read
    // without scaling, scaled down, scaled up and under the unused mode;
    // on the first core, which sets no S.
    {"accumulator moves to memory", "81022", {ACC_MOVES}, {}},
    {"accumulator moves to memory first core", "81000", {ACC_MOVES}, {}},
    // The same rows at their edges: a linear (Rn)- that runs below 0 into
    // the I/O page under a modifier of $fffe (modulo $ffff: 0 steps to
    // $fffe, not $ffff), a modulo $c001 buffer in external memory whose
    // end a row passes, a row that enters a page a read breakpoint
    // watches (its passes from there on the usual way) and a row inside
    // that page (the hit on one of its passes), a modulo (Rn)- that wraps
    // at its buffer's start inside a
    // row, (Rn)+Nn and reverse carry, a register's test holding on a pass
    // inside a row, and stops by cycles on a row's first and last pass.
    {"xy repeat rows at their edges", "81022",
     {"asm p:$40 do #6,$4c", "asm p:$42 rep #9", "asm p:$43 mac x0,y0,a x:(r0)-,x0 y:(r4)+,y0", "asm p:$44 rep #$c",
      "asm p:$45 macr x1,y1,b x:(r1)+,x1 y:(r5)-,y1", "asm p:$46 rep #7",
      "asm p:$47 mpy x0,y1,a x:(r2)+n2,x0 y:(r6)+n6,y1", "asm p:$48 rep #5",
      "asm p:$49 mac x1,y0,b x:(r3)+,x1 y:(r7)-,y0", "asm p:$4a nop", "asm p:$4c debug",
      "change r0 $3 m0 $fffe r4 $bffd m4 $c000 r1 $f9 r5 $40 m5 7 r2 $20 n2 3 m2 7 r6 $70 n6 $ffff",
      "change r3 $10 m3 0 r7 $30 x:$fffe 0", "change x:$0..$1ff $345678 y:$0..$1ff $876543 x:$100..$10f $7fffff",
      "change y:$bff0..$c00f $7fffff y:$0 $800000 y:$44..$47 $123456", "break r x:$10a i1", "change pc $40",
      "step $f cy", "step $3 cy", "step $13 cy", "display r0 r4 r1 r5 a b", "break r5==$45 i2", "go",
      "display cnt1 cnt2 sr a b", "break off", "change pc $40 r1 $f9 r5 $40 r4 $bffd", "break r5==$43", "go",
      "display r1 r4 r5 lc a b sr"},
     {}},
    // Rows under breakpoints that an action of another sets and clears in
    // the middle of the run (a go that goes on after it): a test of a
    // register the rows write, set where a row has begun, then all of them
    // taken away by the next action.
    {"xy repeat rows beside an action's breakpoints", "81022",
     {"asm p:$40 do #$12,$46", "asm p:$42 rep #9", "asm p:$43 mac x0,y0,a x:(r0)+,x0 y:(r4)-,y0", "asm p:$44 rep #9",
      "asm p:$45 mpyr x1,y1,b x:(r1)+,x1 y:(r5)+,y1", "asm p:$46 debug",
      "change r0 $10 r4 $28 r1 $f0 m1 $3f r5 $60 m5 $f", "change x:$0..$1ff $345678 y:$0..$1ff $876543",
      "change x:$c0..$cf $7fffff y:$68 $800000", "break r0==$2e x break r1==$c5 i1", "change pc $40", "go :4",
      "display cnt1 r0 r1 b", "break", "break r1==$e3 x break off", "change pc $40 r0 $10 r4 $28", "go :3", "break",
      "display cnt1 r0 r1 a b sr"},
     {}},
    // The instruction a REP repeats in rows rewritten by a breakpoint's
    // action where a pass inside a row holds its test (the REP goes on with
    // the instruction it fetched), and the other REP's instruction beside
    // it; the run goes on past the action.
    {"xy repeat rows rewritten by an action", "81022",
     {"asm p:$40 do #$8,$46", "asm p:$42 rep #9", "asm p:$43 mac x0,y0,a x:(r0)+,x0 y:(r4)-,y0", "asm p:$44 rep #9",
      "asm p:$45 mpyr x1,y1,b x:(r1)+,x1 y:(r5)+,y1", "asm p:$46 debug",
      "change r0 $10 r4 $28 r1 $f0 m1 $3f r5 $60 m5 $f", "change x:$0..$1ff $345678 y:$0..$1ff $876543",
      "change x:$c0..$cf $7fffff y:$68 $800000",
      "break r0==$1c x asm p:$43 macr -x0,y0,b x:(r0)+,x0 y:(r4)+,y0", "break r0==$2b x asm p:$45 mac x1,y1,a x:(r1)+,x1",
      "change pc $40", "go :3", "display p:$43..$45 cnt1 r0 r1 r4 r5 a b", "break off", "change pc $40 r0 $10 r4 $28",
      "go", "display r0 r1 r4 r5 a b sr"},
     {}},
    // Tests over REP rows of multiplies that change at a pass in the middle
    // of a row, at its first and at its last pass: of registers the passes
    // write (x0, y0, a2) beside ones they leave alone, which the loop steps
    // between the rows (r5), so that a test can hold in some rows and not
    // in others; one of r5 alone, which the rows leave as it is. A number of
    // an expression read in the default radix (r5==10) is read again after
    // the radix changes between two runs.
    {"rep rows guard their tests", "81022",
     {"asm p:$40 do #$10,$46", "asm p:$42 rep #9", "asm p:$43 mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0",
      "asm p:$44 lua (r5)+,r5", "asm p:$45 nop", "asm p:$46 nop", "asm p:$47 debug",
      "change x:$0..$ff $345678 y:$0..$ff $176543",
      "change x:$d $123456 x:$12 $123456 x:$23 $123456 y:$b $7fffff",
      "change r0 0 m0 $ff r4 0 m4 $ff r5 0 m5 $ffff a 0 pc $40", "break x0==$123456 i1",
      "break x0==$123456&&r5==2 n", "break y0==$7fffff&&r5==1||x0==$123456&&r5==3 n", "break r5==3 i2",
      "break a2==$1&&r5==1 i3", "break r5==10&&x1!=$abcdef n", "go", "display cnt1 cnt2 cnt3", "radix d",
      "change r0 0 r4 0 r5 0 a 0 pc $40", "go", "display cnt1 cnt2 cnt3"},
     {}},
    // The operations with no move on the accumulator the first loop leaves
    // alone, from extended values: E and U under every scaling mode (the
    // unused one too), steps by cycles and instructions inside the loop
    // and a breakpoint on sr that counts the passes leaving E set.
    {"operations alone other accumulator", "81022",
     {OPERATIONS_ALONE_OTHER, "go", "change pc $40 sr $400 a $7f812345000000 b $80123456abcdef", "step $47 cy",
      "step 5", "break sr&$20 i1", "go", "display cnt1", "break off",
      "change pc $40 sr $800 a $ff812345000000 b $00923456abcdef", "step $2b cy", "go",
      "change pc $40 sr $c00 a $7f812345000000 b $80123456abcdef", "go", "display a b sr"},
     {}},
    // NMI edges under ipr 0 in a loop the fast paths run: 81055's watchdog
    // runs out every 32 clocks and raises the NMI, whose request alone
    // stands for it at the boundary (no other word the boundary looks at),
    // and the fast handler at $1e counts the edges in r3; a stop by cycles
    // between.
    {"nmi edges in a run", "81055",
     {"asm p:$1e move (r3)+", "asm p:$1f nop", "asm p:$40 move #>3,x0", "asm p:$42 movep x0,x:$ffe7",
      "asm p:$43 move #>$31,x0", "asm p:$45 movep x0,x:$ffe6", "asm p:$46 do #$100,$4a", "asm p:$48 add x0,a",
      "asm p:$49 mac x0,y0,b", "asm p:$4a debug", "change y0 $123 pc $40", "step $1a3 cy", "display r3", "go",
      "display a b r3 cyc"},
     {}, false, 0, false, nullptr, {"r3=$0024"}},
    // The history read while instructions are owed to it: by a breakpoint's
    // action in the middle of a run that goes on, after steps by cycles and
    // by instructions (fewer and more than the history holds) that end
    // inside a loop of three instructions (one of two words), after a
    // switch to another device and back, and after the run's end.
    {"history read inside a run", "81022",
     devices(2, history_loop, {"break r0==$37 x history", "go :3", "break off", "change pc $40", "step 7", "history",
                               "step $53 cy", "history", "step $29", "history", "device dv1", "history",
                               "device dv0", "history", "go", "history"}),
     {}},
    // Multiplies written out one after the other, whose flags a free run
    // works out only when something reads them: a conditional jump and a
    // move of sr right after one, a multiply of another kind or into the
    // other accumulator, a rounding one that ends the taps, the loop's end,
    // batches and cycle stops between them; then tests of sr at every
    // boundary (a register kind, which reads the flags between two
    // multiplies) and a step by instructions.
    {"multiplies written out owe their flags", "81022",
     {"asm p:$40 do #$30,$4e", "asm p:$42 clr a x:(r0)+,x0 y:(r4)+,y0", "asm p:$43 mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0",
      "asm p:$44 mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0", "asm p:$45 jeq $47", "asm p:$46 mac x1,y1,b x:(r0)+,x1 y:(r4)+,y1",
      "asm p:$47 mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0", "asm p:$48 mac -x0,y0,a x:(r0)+,x0 y:(r4)+,y0",
      "asm p:$49 move sr,y:(r5)+", "asm p:$4a mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0",
      "asm p:$4b mpy x0,y0,b x:(r0)+,x0 y:(r4)+,y0", "asm p:$4c mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0",
      "asm p:$4d macr x0,y0,a (r0)-", "asm p:$4e debug",
      "change x:$0..$ff $345678 y:$0..$ff $876543 x:$10..$2f 0 x:$40..$5f $7fffff y:$50..$6f $800000",
      "change r0 0 m0 $ff r4 0 m4 $ff r5 $100 m5 $ffff pc $40", "go", "display sr a b y:$100..$12f",
      "change r0 0 r5 $100 pc $40", "step $1c3 cy", "step 5", "go", "display sr a b",
      "change r0 0 r4 0 r5 $100 pc $40", "break sr==$8338 n", "break sr==$8314&&r0==$26 n", "go",
      "display cnt1 cnt2 sr a b", "break off", "change r0 0 r4 0 r5 $100 pc $40", "step $37", "display sr a b"},
     {}},
    // XY moves reading x0-y1 beside operations of other kinds, stepping up
    // and down, linearly over a page boundary of both memories into a page
    // whose reads a breakpoint watches; batches and cycle stops between
    // them.
    {"xy reads beside operations", "81022",
     {"asm p:$40 do #$40,$47", "asm p:$42 clr a x:(r0)+,x0 y:(r4)+,y0", "asm p:$43 add x0,a x:(r0)+,x1 y:(r4)+,y1",
      "asm p:$44 tfr x1,b x:(r0)-,x0 y:(r4)+,y0", "asm p:$45 sub y1,a x:(r0)+,x1 y:(r4)-,y1",
      "asm p:$46 addl b,a x:(r0)+,x0 y:(r4)+,y0", "asm p:$47 debug",
      "change x:$0..$1ff $345678 y:$0..$1ff $876543 x:$120..$14f $7fffff y:$100..$11f $800000 x:$131 $123",
      "change r0 $f0 m0 $ffff r4 $e0 m4 $ffff pc $40", "go", "display a b x0 x1 y0 y1 r0 r4",
      "change r0 $f0 r4 $e0 pc $40", "break r x:$130 n", "step $b5 cy", "step 3", "go",
      "display cnt1 a b x0 x1 y0 y1 r0 r4"},
     {}},
    // Tests of several terms over two REP rows of multiplies, a's and b's,
    // each row testing only the terms over words its passes write: x1 (a
    // move's) holding at the last pass of a row, at the first of another
    // and in the middle of a third, in a term after one over registers no
    // row writes (r2, n2); windows of a1, a2 beside a1, a0 and b1 beside
    // b2, the accumulators' parts, crossed inside the rows; r2 alone. Then
    // a halting one stops inside a row, a cycle step ends inside the other
    // and the run goes on to the next stop.
    {"rep rows test the terms they write", "81022",
     {"asm p:$40 do #$6,$47", "asm p:$42 rep #9", "asm p:$43 mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0", "asm p:$44 rep #5",
      "asm p:$45 mac x1,y1,b x:(r1)+,x1 y:(r5)+,y1", "asm p:$46 lua (r2)+,r2", "asm p:$47 nop", "asm p:$48 debug",
      "change x:$0..$ff $345678 y:$0..$ff $176543 y:$a0..$bf $876543",
      "change x:$84 $111111 x:$8a $111111 x:$96 $111111",
      "change r0 0 m0 $ffff r4 0 m4 $ffff r1 $80 m1 $ffff r5 $a0 m5 $ffff r2 0 n2 0 m2 $ffff a 0 b 0 pc $40",
      "break r2==5&&n2==0||x1==$111111 n", "break a1>$400000&&a1<$480000 n", "break a2==$1&&a1<$100000 n",
      "break a0>$f00000 i1", "break b1>$900000&&b1<$a00000&&b2==$ff n", "break r2==4 i2", "go",
      "display cnt1 cnt2 a b r0 r1 r2", "break off", "change r0 0 r4 0 r1 $80 r5 $a0 r2 0 a 0 b 0 pc $40",
      "break x1==$111111||a2==$1&&a1<$100000", "go :3", "display a b x1 r0 r1 cyc", "step 13 cy",
      "display a b x1 r0 r1 cyc", "go", "display a b x1 r0 r1 cyc", "break off",
      "change r0 0 r4 0 r1 $80 r5 $a0 r2 0 a 0 b 0 cnt3 0 pc $40", "break x1==$111111||a2==$1&&a1<$100000 i3",
      "go", "display cnt3 a b"},
     {}},
    // Timed output streams on the words a boundary writes, each line with
    // the clock of its instruction's last cycle: lc at every pass of a REP,
    // alone and in a row, and where a loop goes round; sp and ssh where the
    // loop goes round and where it ends.
    {"timed streams of a boundary's words", "81022",
     {"output t lc lcout", "output t sp spout", "output t ssh sshout", "asm p:$40 do #$30,$47",
      "asm p:$42 rep #3", "asm p:$43 asl a", "asm p:$44 rep #6", "asm p:$45 mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0",
      "asm p:$46 add x0,a", "asm p:$47 debug",
      "change x:$0..$ff $123456 y:$0..$ff $234567 r0 0 m0 $ff r4 0 m4 $ff a 0 pc $40", "go",
      "display lc sp pc cyc"},
     {}, false, 0, true, nullptr, {"lcout.tio:\n", "spout.tio:\n", "sshout.tio:\n"}},
    // Multiplies written out owing their flags under breakpoints whose
    // tests read no sr: a hit right after a multiply shows sr paid; then
    // tests of sr beside them, which keep the flags from being owed.
    {"multiplies owe their flags under tests of other words", "81022",
     {"asm p:$40 do #$30,$4c", "asm p:$42 clr a x:(r0)+,x0 y:(r4)+,y0", "asm p:$43 mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0",
      "asm p:$44 mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0", "asm p:$45 jeq $47", "asm p:$46 mac x1,y1,b x:(r0)+,x1 y:(r4)+,y1",
      "asm p:$47 mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0", "asm p:$48 mac -x0,y0,a x:(r0)+,x0 y:(r4)+,y0",
      "asm p:$49 mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0", "asm p:$4a mpy x0,y0,b x:(r0)+,x0 y:(r4)+,y0",
      "asm p:$4b mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0", "asm p:$4c move sr,y:(r5)+", "asm p:$4d debug",
      "change x:$0..$ff $345678 y:$0..$ff $876543 x:$10..$2f 0 x:$40..$5f $7fffff y:$50..$6f $800000",
      "change r0 0 m0 $ff r4 0 m4 $ff r5 $100 m5 $ffff pc $40", "break a1>$300000&&a1<$380000 n",
      "break r0==$25 n", "break x0==$7fffff", "go", "display cnt1 cnt2 sr a b r0 x0", "go",
      "display cnt1 cnt2 sr a b r0", "break off", "change r0 0 r4 0 r5 $100 pc $40", "break r y:$52 n",
      "break sr==$8314&&r0==$26 n", "break b2==$ff&&r4==$4b", "go", "display cnt1 cnt2 sr a b r4", "break off",
      "go", "display sr a b y:$100..$12f"},
     {}},
};

// The SSI of 81022 sending words from x:$20-$2f on its own bit clock and
// frame sync (24-bit words, two a frame, a word every 768 clocks) with the
// control words cra and crb, its transmit interrupt (when crb asks for it)
// a fast one at $10 that writes tx; then the loop at $40 of `passes` passes
// over the words at $42 up to `end` (the address after it, which holds a
// debug instruction).
std::vector<std::string> ssi_lines(const char* cra, const char* crb, const char* passes, const char* end,
                                   std::vector<std::string> body, std::vector<std::string> after) {
  std::vector<std::string> l = {
      "asm p:$10 movep x:(r2)+,x:$ffef", "asm p:$11 nop", "change r2 $20 m2 $f",
      "change x:$20..$2f $5a5a5a", "change x:$21 $123456 x:$22 $abcdef x:$23 $1 x:$27 $800000",
      std::string("asm p:$30 move #") + cra + ",x0", "asm p:$32 movep x0,x:$ffec",
      "asm p:$33 move #$1f8,x0", "asm p:$35 movep x0,x:$ffe1",
      std::string("asm p:$36 move #") + crb + ",x0", "asm p:$38 movep x0,x:$ffed",
      "asm p:$39 move #$1000,x0", "asm p:$3b movep x0,x:$ffff", "asm p:$3c andi #$fc,mr",
      "asm p:$3d jmp $40", std::string("asm p:$40 do #") + passes + "," + end};
  for (std::string& b : body) l.push_back("asm " + b);
  l.push_back(std::string("asm p:") + end + " debug");
  l.push_back("change m0 $ff pc $30");
  for (std::string& a : after) l.push_back(a);
  return l;
}

std::vector<const char*> ssi_program(const char* cra, const char* crb, const char* passes,
                                     const char* end, std::vector<std::string> body,
                                     std::vector<std::string> after) {
  return keep(ssi_lines(cra, crb, passes, end, std::move(body), std::move(after)));
}

// What a sending SSI's naps from one word event to the next must leave as
// the clock by clock steps do.
// A loop body of plain instructions that leave the SSI alone.
const std::vector<std::string> plain_loop = {"p:$42 add x0,a x:(r0)+,x1", "p:$43 mac x1,y0,b",
                                             "p:$44 nop"};

// The loop and the stops of the "ssi pairs" scenarios, with the SSI's
// control words cra and crb.
#define SSI_PAIRS(cra, crb)                                                                             \
  ssi_program(cra, crb, "$10", "$47",                                                                    \
              {"p:$42 rep #$95", "p:$43 nop", "p:$44 movep x:$ffee,x1", "p:$45 movep x:$ffef,y1",     \
               "p:$46 add y1,a"},                                                                      \
              {"break r x:$ffef i1", "step $d cy", "display ssi cnt1", "step $3f cy", "display ssi",  \
               "step $107 cy", "display ssi", "step $2a1 cy", "display ssi cnt1", "break off", "go",   \
               "display ssi a x1 y1"})

const scenario ssi_scenarios[] = {
    // Network and normal mode, words written by the transmit interrupt and
    // sent to output streams.
    {"ssi network", "81022",
     ssi_program("$e100", "$5a30", "$c00", "$45",
                 plain_loop,
                 {"output ssi txw", "output t ssi txt", "go"}),
     {}},
    // Who watches the pins clock by clock: a pin output stream of std, the
    // history stream, the program writing port C's other pins.
    {"ssi pin output", "81022",
     ssi_program("$e100", "$5a30", "$c00", "$45",
                 plain_loop,
                 {"output pc8 pout", "go"}),
     {}},
    {"ssi history", "81022",
     ssi_program("$e100", "$5a30", "$300", "$45",
                 plain_loop,
                 {"output history h", "go"}),
     {}},
    {"ssi port written", "81022",
     ssi_program("$e100", "$5a30", "$c00", "$45",
                 {"p:$42 movep x1,x:$ffe3", "p:$43 movep a1,x:$ffe5", "p:$44 inc a"},
                 {"change x1 7", "go"}),
     {}},
    {"ssi normal", "81022",
     ssi_program("$e100", "$5230", "$c00", "$45",
                 plain_loop, {"go"}),
     {}},
    // No interrupt: the program reads the status inside every word and
    // writes tx when it is empty.
    {"ssi status polled", "81022",
     ssi_program("$e100", "$1a30", "$800", "$46",
                 {"p:$42 jclr #6,x:$ffee,$45", "p:$44 movep x:(r2)+,x:$ffef", "p:$45 inc a"},
                 {"go"}),
     {}},
    // Words written late: the transmitter underruns and sends the last word
    // again.
    {"ssi underrun", "81022",
     ssi_program("$e100", "$1a30", "$10", "$46",
                 {"p:$42 rep #$300", "p:$43 nop", "p:$44 movep x:(r2)+,x:$ffef", "p:$45 nop"},
                 {"go"}),
     {}},
    // The bit clock from the sck pin, which nothing drives.
    {"ssi external clock", "81022",
     ssi_program("$e100", "$5a10", "$800", "$45",
                 plain_loop, {"go"}),
     {}},
    // The receiver on as well: words arrive from srd, the program never
    // reads rx (overrun).
    {"ssi receiving", "81022",
     ssi_program("$e100", "$7a30", "$c00", "$45",
                 plain_loop, {"go"}),
     {}},
    // The program writes the control registers in the middle of words: the
    // word length goes to 16 bits, crb is written with what it holds.
    {"ssi written mid-word", "81022",
     ssi_program("$e100", "$5a30", "$c00", "$45",
                 {"p:$42 movep y1,x:$ffec", "p:$43 movep x1,x:$ffed", "p:$44 inc a"},
                 {"change y1 $c100 x1 $5a30", "go"}),
     {}},
    // A breakpoint stops the run in the middle of a word; the state is
    // saved and the SSI's registers shown there and after some cycles.
    {"ssi stop save display", "81022",
     ssi_program("$e100", "$5a30", "$c00", "$45",
                 plain_loop,
                 {"break p:$43", "go :$1a3", "save s st", "display ssi", "step $2e5 cy",
                  "display ssi", "save s st2", "break off", "go"}),
     {}},
    // The transmit request raised under the interrupt mask (a REP as long
    // as a word, which takes no interrupt) and taken once the mask drops.
    {"ssi masked then unmasked", "81022",
     ssi_program("$e100", "$5a30", "$40", "$47",
                 {"p:$42 ori #$3,mr", "p:$43 rep #$180", "p:$44 inc b", "p:$45 andi #$fc,mr",
                  "p:$46 nop"},
                 {"go"}),
     {}},
    // The user writes the status and crb between runs: tx full, tx empty
    // again, the transmit interrupt off for a while and back on.
    {"ssi status written between runs", "81022",
     ssi_program("$e100", "$5a30", "$c00", "$45",
                 plain_loop,
                 {"break p:$43", "go :$1a3", "break off", "change ssisr $0", "step $300 cy",
                  "change ssisr $40", "step $500 cy", "change crb $1a30", "step $700 cy",
                  "change crb $5a30", "go"}),
     {}},
    // A state saved in the middle of a word is loaded later in the run,
    // then one saved with the mask up and a request waiting.
    {"ssi state loaded", "81022",
     ssi_program("$e100", "$5a30", "$c00", "$45",
                 plain_loop,
                 {"break p:$43", "go :$1a3", "save s st1", "break off", "step $1234 cy",
                  "change sr $300", "step $400 cy", "save s st2", "change sr $0", "step $333 cy",
                  "load s st1", "step $900 cy", "load s st2", "step $200 cy", "change sr $0",
                  "go"}),
     {}},
    // The core's own source beside the sleeping SSI: the trace interrupt
    // (a fast one at $4) between the instructions the loop runs traced.
    {"ssi beside the trace", "81022",
     ssi_program("$e100", "$5a30", "$200", "$45",
                 {"p:$42 ori #$20,mr", "p:$43 add x0,a x:(r0)+,x1", "p:$44 andi #$df,mr"},
                 {"asm p:$4 move (r7)+", "asm p:$5 nop", "change r7 0", "go", "display r7"}),
     {}},
    // A breakpoint's command saves the state in the middle of a run that
    // goes on.
    {"ssi saved by a breakpoint", "81022",
     ssi_program("$e100", "$5a30", "$c00", "$45",
                 {"p:$42 add x0,a x:(r0)+,x1", "p:$43 inc b", "p:$44 nop"},
                 {"break b0==$1a3 x save s mid -o", "go"}),
     {}},
    // The program polls the status and writes and reads port B between the
    // words (the kernel of the benchmarks): the napping SSI answers the
    // status from its nap, at every clock a read comes; stops by cycles
    // land inside the words, and a state is saved and loaded there.
    {"ssi status read napping", "81022",
     ssi_program("$e100", "$5a30", "$600", "$49",
                 {"p:$42 movep x:$ffee,x1", "p:$43 move x:(r1)+,x0", "p:$44 movep x0,x:$ffe4",
                  "p:$45 movep x:$ffe4,y0", "p:$46 add y0,a x1,y1", "p:$47 movep y1,x:$ffe4",
                  "p:$48 move a,y:(r5)+"},
                 {"change r1 $80 m1 $1f r5 $80 m5 $1f", "step $1a3 cy", "display ssi a", "step $2e5 cy",
                  "display ssisr x1", "save s st", "step $301 cy", "step 7", "step $77 cy", "load s st",
                  "step $500 cy", "display a x1", "go", "display a x1 ssisr"}),
     {}},
    // The same without the interrupt: the transmitter underruns, and the
    // status read with TUE set (which the read notes) and the reads of a
    // receiver's rx go the usual way, beside the answered ones.
    {"ssi status read underrun and rx", "81022",
     ssi_program("$e100", "$3a30", "$400", "$49",
                 {"p:$42 movep x:$ffee,x1", "p:$43 movep x:$ffef,b", "p:$44 movep x0,x:$ffe4",
                  "p:$45 movep x:$ffed,y0", "p:$46 add y0,a x1,y1", "p:$47 movep y1,x:$ffe4",
                  "p:$48 move a,y:(r5)+"},
                 {"change r5 $80 m5 $1f", "step $3c1 cy", "display ssi", "step $2ff cy", "go",
                  "display a b x1 ssisr"}),
     {}},
    // Accesses that wake the model land at every phase of a word: a pass
    // of the loop lasts about 310 clocks (a word 768), reading the status,
    // rx and writing port C's data; breakpoints count the reads of rx and
    // the writes of port C, and stops by cycles fall inside the words, each
    // followed by the SSI's registers. Network mode sending the most
    // significant bit first, and normal mode the least significant first.
    {"ssi woken at every phase", "81022",
     ssi_program("$e100", "$5a30", "$40", "$47",
                 {"p:$42 rep #$95", "p:$43 nop", "p:$44 movep x:$ffee,x1", "p:$45 movep x:$ffef,y1",
                  "p:$46 movep x1,x:$ffe5"},
                 {"break r x:$ffef i1", "break w x:$ffe5 i2", "step $d cy", "display ssi cnt1 cnt2",
                  "step $1f cy", "display ssi", "step $35 cy", "display ssi", "step $61 cy", "display ssi",
                  "step $10b cy", "display ssi", "step $2b cy", "display ssi cnt1 cnt2", "break off", "go",
                  "display ssi a x1 y1"}),
     {}},
    {"ssi woken at every phase lsb first", "81022",
     ssi_program("$e100", "$5270", "$40", "$47",
                 {"p:$42 rep #$95", "p:$43 nop", "p:$44 movep x:$ffee,x1", "p:$45 movep x:$ffef,y1",
                  "p:$46 movep x1,x:$ffe5"},
                 {"break r x:$ffee i1", "step $1d cy", "display ssi", "step $3f cy", "display ssi",
                  "step $95 cy", "display ssi", "step $c1 cy", "display ssi cnt1", "break off", "go",
                  "display ssi a x1 y1"}),
     {}},
    // The transmit interrupt requested while a REP's multiplies run in
    // rows (taken after the REP's last pass), beside the SSI's status
    // polled; breakpoints counting the polls and stops by cycles in the
    // rows.
    {"ssi interrupt beside repeat rows", "81022",
     ssi_program("$e100", "$5a30", "$100", "$46",
                 {"p:$42 rep #$40", "p:$43 mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0", "p:$44 movep x:$ffee,x1",
                  "p:$45 add x1,b"},
                 {"change r4 0 m4 $3f x0 $400000 y:$0..$3f $123456", "step $2c5 cy", "display ssi a",
                  "break r x:$ffee i1", "step $501 cy", "display cnt1 a b", "break off", "go", "display a b x1 ssi"}),
     {}},
    // Pairs of bits worked out at once under other word lengths, frame
    // syncs a bit or a word long, both modes and bit orders, a frame of
    // four words, a gated clock, the receiver on (the 8-bit words without
    // the interrupt, the transmitter underrunning): the loop reads the
    // status and rx at every phase of the words (a pass of about 310
    // clocks), a breakpoint counts the reads of rx, stops by cycles land
    // inside words.
    {"ssi pairs 12 bits network msb", "81022", SSI_PAIRS("$a100", "$7a30"), {}},
    {"ssi pairs 16 bits normal lsb word sync", "81022", SSI_PAIRS("$c100", "$72f0"), {}},
    {"ssi pairs 8 bits network lsb", "81022", SSI_PAIRS("$8100", "$3b70"), {}},
    {"ssi pairs 24 bits four a frame", "81022", SSI_PAIRS("$e300", "$7ab0"), {}},
    {"ssi pairs 16 bits gated", "81022", SSI_PAIRS("$c100", "$7630"), {}},
};

class FastDiffSsi : public FastDiff, public testing::WithParamInterface<int> {};

TEST_P(FastDiffSsi, SameWithTheFastPathsOffAndOn) { compare(ssi_scenarios[GetParam()]); }

INSTANTIATE_TEST_SUITE_P(Programs, FastDiffSsi, testing::Range(0, int(std::size(ssi_scenarios))));

// The top page of each memory, where the I/O registers lie and blocks end
// inside the page, decoded by the device's table: reads and writes of the
// registers of every kind of peripheral, sleeping or not, beside addresses
// of the page outside them; memory breakpoints on registers (which see the
// accesses and the notes a register's change makes of itself); the map
// changed by omr in the middle of the run; stops inside the words.
const scenario io_scenarios[] = {
    {"io status polls", "81022",
     ssi_program("$e100", "$5a30", "$500", "$4b",
                 {"p:$42 movep x:$fff1,x1", "p:$43 movep x:$ffee,b", "p:$44 movep x0,x:$ffe4",
                  "p:$45 movep x:$ffe4,y0", "p:$46 add y0,a x1,y1", "p:$47 movep y1,x:$ffe4",
                  "p:$48 move x:$ff80,x0", "p:$49 move y:$ffc2,y1", "p:$4a move a,y:(r5)+"},
                 {"change r5 $80 m5 $1f", "break r x:$fff1 i1", "break w x:$ffe4 i2", "break rw x:$ffee i3",
                  "break r x:$ffe0..$ffe7 i4", "step $1a3 cy", "display cnt1 cnt2 cnt3 cnt4", "step $2e5 cy",
                  "change omr 4", "step $400 cy", "change omr 0", "step $321 cy", "display ssisr x1 y0",
                  "break off", "go", "display a x1 y1 ssisr"}),
     {}},
    // The SCI's own registers written and read (its interrupt off), the
    // timer's status read, port C's data register, a write to an address
    // of the page nothing answers.
    {"io other peripherals", "81022",
     {"asm p:$40 do #$300,$48", "asm p:$42 movep x0,x:$fff2", "asm p:$43 movep x:$fff1,x1",
      "asm p:$44 movep x:$fff0,y1", "asm p:$45 movep x:$ffe5,y0", "asm p:$46 movep a1,x:$ffe8",
      "asm p:$47 add x1,a", "asm p:$48 debug", "change x0 $302 a1 5", "break w x:$fff2 i1", "change pc $40",
      "step $155 cy", "display sci", "go", "display a x1 y0 y1 cnt1"},
     {}},
    // Every X register of the page read and written back, and the Y words
    // of the page read, beside the sending SSI: each bus cycle goes only to
    // the groups its address reaches, a port's to the groups that share its
    // pins, and each access enters the history of the blocks beside its
    // decoded word; memory breakpoints over the registers count them, then
    // memory streams take port B's reads and the host's writes.
    {"io every register routed", "81022",
     ssi_program("$e100", "$5a30", "$300", "$47",
                 {"p:$42 move x:(r3),x1", "p:$43 move x1,x:(r3)+", "p:$44 movep x:$ffee,y1",
                  "p:$45 move y:(r4)+,y0", "p:$46 add y0,a"},
                 {"change r3 $ffc0 m3 $3f r4 $ff00 m4 $ff", "break r x:$ffe4 i1", "break w x:$ffc0..$ffff i2",
                  "break r y:$ffc0..$ffff i3", "step $1a3 cy", "display cnt1 cnt2 cnt3 ssi", "step $2e5 cy",
                  "display portb portc host", "input x:$ffe4 xin", "output x:$ffe8..$ffeb xout -o",
                  "step $3c1 cy", "break off", "go", "display a x1 y1 r3"}),
     {{"xin.io", counting.c_str()}}},
    // The SCI's status polled with its pins off, asleep between its
    // register writes: its transmit interrupt switched on (taken at once,
    // the handler switches it off) and its timer interrupt on for every
    // other pass (the model steps then), reads right after each write.
    {"io sci status asleep", "81022",
     {"asm p:$18 bclr #$c,x:$fff0", "asm p:$19 move (r7)+", "asm p:$1c move (r6)+", "asm p:$1d nop",
      "asm p:$30 move #$c000,x0", "asm p:$32 movep x0,x:$ffff", "asm p:$33 move #$2,x0",
      "asm p:$35 movep x0,x:$fff2", "asm p:$36 andi #$fc,mr", "asm p:$37 do #$180,$3f",
      "asm p:$39 movep x:$fff1,x1", "asm p:$3a add x1,a", "asm p:$3b bset #$c,x:$fff0",
      "asm p:$3c movep x:$fff1,b", "asm p:$3d bchg #$d,x:$fff0", "asm p:$3e movep x:$fff1,y1",
      "asm p:$3f add y1,b", "asm p:$40 debug", "change r6 0 r7 0 pc $30", "step $97 cy", "display sci r6 r7",
      "step $155 cy", "display sci", "go", "display a b r6 r7 sci"},
     {}},
    // The status of the sending SSI read in every pass (answered from its
    // nap) beside port B written, read back and written again, with omr
    // toggled in every pass (the map and the top page's table made anew,
    // so that the model's own changes of its status come before the next
    // read decodes it), breakpoints counting the status reads and port B's
    // writes, and port B's data changed by the user between runs: every
    // change of a register enters the history of its blocks as the decoded
    // access does.
    {"io status polled beside port writes", "81022",
     ssi_program("$e100", "$5a30", "$100", "$48",
                 {"p:$42 movep x:$ffee,x1", "p:$43 movep a1,x:$ffe4", "p:$44 movep x:$ffe4,y0",
                  "p:$45 add y0,a x1,y1", "p:$46 movep y1,x:$ffe4", "p:$47 bchg #2,omr"},
                 {"change a1 $3 pbddr $ff", "break r x:$ffee i1", "break w x:$ffe4 i2", "step $1a3 cy",
                  "display cnt1 cnt2 ssi portb", "change pbd $5a", "step $2e5 cy", "display x:$ffe4 ssi",
                  "break off", "go", "display a x1 y0 y1 omr"}),
     {}},
};

class FastDiffIo : public FastDiff, public testing::WithParamInterface<int> {};

TEST_P(FastDiffIo, SameWithTheFastPathsOffAndOn) { compare(io_scenarios[GetParam()]); }

INSTANTIATE_TEST_SUITE_P(Programs, FastDiffIo, testing::Range(0, int(std::size(io_scenarios))));

// Steps of every count of a sample, by cycles (unit " cy") or by
// instructions (""), one after the other from the FIR's start at $40: each
// ends somewhere else (inside an instruction, in the REP, at the loop's
// end), and its state and display there are compared.
std::vector<const char*> steps_of_a_sample(const char* unit) {
  static const int counts[] = {1,    2,    3,    4,    5,     6,     7,     8,     9,     10,   11,
                               12,   13,   15,   16,   17,    31,    32,    33,    64,    99,   100,
                               255,  256,  677,  999,  1000,  1001,  4097};
  std::vector<std::string> l = {"load " DSP_TEST_DATA "/transcripts/sim_fir.dir/fir", "change pc $40"};
  for (int n : counts) l.push_back("step " + hex(n) + unit);
  l.push_back("display pc cyc ictr lc");
  return keep(l);
}

// A subroutine at $60 of $100 passes of a multiply with its moves, called
// at $40 and $43 ($46 stops).
#define LONG_SUBROUTINE                                                                              \
  "asm p:$40 jsr $60", "asm p:$42 add x0,b", "asm p:$43 jsr $60", "asm p:$45 add x0,b", "asm p:$46 debug", \
      "asm p:$60 do #$100,$63", "asm p:$62 mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0", "asm p:$63 rts",       \
      "change m0 $ff m4 $ff", "change x:$0..$ff $345678 y:$0..$ff $876543"

// Long steps, and runs that wait for an address, pass their clocks untold
// where nothing needs them, and end where the clock-by-clock engine ends
// them.
const scenario step_scenarios[] = {
    {"steps by cycles", "81022", steps_of_a_sample(" cy"), {}},
    {"steps by instructions", "81022", steps_of_a_sample(""), {}},
    // next over the calls, until an address behind them, a finish from
    // inside the subroutine, a step into it and back.
    {"next and until", "81022",
     {LONG_SUBROUTINE, "change pc $40", "next", "next", "next", "change pc $40", "until p:$45",
      "change pc $40", "step 3", "finish", "change pc $40", "next 3", "change pc $40", "step $123",
      "step $155 cy", "until p:$46", "display pc cyc ictr a b"},
     {}},
    // The same with a breakpoint that notes, one that counts (tested at the
    // boundaries), and one whose h the step takes as a stop.
    {"steps beside breakpoints", "81022",
     {LONG_SUBROUTINE, "change pc $40", "break p:$45 n", "break a1>=$100000 i1", "step $156",
      "step $133 cy", "next", "break off", "break w b", "change pc $40", "step $155 h", "next 3 h",
      "display pc cyc ictr cnt1"},
     {}},
    // Line steps into functions (their way to a body) and over calls, a
    // finish, traces by lines, and calls of target functions, in the C
    // fixture.
    {"line steps and calls", "81022",
     {"load fxrun", "display off", "change pc 0", "step", "step li", "step li", "next li", "finish",
      "change pc $4e", "next 2 li", "change pc $4e", "trace 3 li", "change pc $4e r0 $200 r6 $200",
      "evaluate {pick(1, 3)}", "until p:$4e", "evaluate {pick(7, 8) + pick(1, 2)}", "display pc r0 r6 a"},
     {}, true},
    // Steps of the filter whose counts end inside the passes of its REP, at
    // their last and beyond, by instructions and by cycles, where the passes
    // run in rows within each step's count; an until whose address is the
    // repeated word.
    {"steps through rep rows", "81022",
     [] {
       std::vector<std::string> l = filter(7);
       for (const char* c : {"step 5", "step 3", "step 2", "step 9", "step 1", "step 7", "step 13", "step 4 cy",
                             "step 17 cy", "step 9 cy", "step 2 cy", "step 31 cy", "step 6", "step $123",
                             "step $1e5 cy", "until p:$4c", "step 3", "until p:$4d", "step $2b", "step $fff cy",
                             "display pc cyc ictr lc a"})
         l.push_back(c);
       return keep(l);
     }(),
     {}},
    // A step of dv0 while dv1 runs its own FIR beside it.
    {"steps beside a device", "81022", devices(2, fir, {"step $2a5 cy", "step $123", "next", "go"}), {}},
    // Short steps one after the other through a loop of a REP's row, a
    // two-word move, a software interrupt (its two words at the vector) and
    // the loop's last instruction: steps by cycles of one to five clocks,
    // each ending at the first boundary its count reaches (inside an
    // instruction where it runs out there), so that the steps end on every
    // pass of the row, on the interrupt's first instruction and on the
    // loop's last one; then steps by instructions of one to three, and the
    // rest of the run.
    {"short steps everywhere", "81022",
     [] {
       std::vector<std::string> l = {"asm p:$6 add x0,b", "asm p:$7 nop", "asm p:$40 do #2,$48",
                                     "asm p:$42 rep #5", "asm p:$43 mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0",
                                     "asm p:$44 move x:$123,x1", "asm p:$46 swi", "asm p:$47 add x1,a",
                                     "asm p:$48 asl a", "asm p:$49 debug", "change m0 $ff m4 $ff",
                                     "change x:$0..$1ff $345678 y:$0..$ff $876543", "change pc $40"};
       for (int i = 0; i < 18; i++) l.push_back("step " + hex(1 + i * 3 % 5) + " cy");
       l.push_back("change pc $40");
       for (int i = 0; i < 10; i++) l.push_back("step " + hex(1 + i % 3));
       l.push_back("go");
       l.push_back("display pc cyc ictr lc a b");
       return keep(l);
     }(),
     {}},
};

class FastDiffSteps : public FastDiff, public testing::WithParamInterface<int> {};

TEST_P(FastDiffSteps, EndWhereTheClockByClockEngineEndsThem) {
  const scenario& sc = step_scenarios[GetParam()];
  compare(sc, "", !sc.fixture);
}

INSTANTIATE_TEST_SUITE_P(Programs, FastDiffSteps, testing::Range(0, int(std::size(step_scenarios))));

class FastDiffScenario : public FastDiff, public testing::WithParamInterface<int> {};

TEST_P(FastDiffScenario, SameWithTheFastPathsOffAndOn) {
  const scenario& sc = scenarios[GetParam()];
  compare(sc);
  if (sc.reaches.empty()) return;
  // What the program is there to reach shows in its session or files.
  record r = run_scenario(sc, SIM_FAST_ALL, "again");
  std::string shown = r.session;
  for (const std::string& f : r.files) shown += f;
  for (const char* text : sc.reaches) EXPECT_NE(shown.find(text), std::string::npos) << sc.name << ": " << text;
}

INSTANTIATE_TEST_SUITE_P(Programs, FastDiffScenario,
                         testing::Range(0, int(std::size(scenarios))));

// REPs of XY multiplies of random shape in a DO loop, whose passes run in
// rows from the first pass: the operation and its operands, the registers
// and their update modes and modifiers (linear, modulo, reverse carry,
// multiple wrap), the counts (a REP of one pass among them), the words
// after the REP (an operation writing some of the multiply's work words, a
// move of the accumulator), the scaling mode; stops by cycles of random
// length all through the run before its go.
TEST_F(FastDiff, RepeatedMultipliesOfRandomShape) {
  std::mt19937 rng(97);
  const auto pick = [&rng](const auto& table) { return table[rng() % std::size(table)]; };
  static const char* const ops[] = {"mpy", "mpyr", "mac", "macr"};
  static const char* const pairs[] = {"x0,x0", "y0,y0", "x1,x0", "y1,y0", "x0,y1", "y0,x0", "x1,y0", "y1,x1"};
  static const char* const modes[] = {"(%s)+", "(%s)-", "(%s)+n%c", "(%s)"};
  static const char* const after[] = {"add x0,b", "tfr a,b", "asl a", "addr b,a", "move a,x:(r2)+", "nop"};
  static const char* const modifiers[] = {"$ffff", "7", "$1f", "0", "$8003"};
  static const char* const offsets[] = {"0", "1", "2", "3", "$fffe", "$ffff"};
  static const int counts[] = {1, 2, 3, 7, 9, 64, 300};
  for (int program = 0; program < 12; program++) {
    std::vector<std::string> text;
    char b[96];
    uint32_t at = 0x42;
    const int reps = 1 + int(rng() % 3);
    for (int i = 0; i < reps; i++) {
      const int xr = int(rng() % 4), yr = 4 + int(rng() % 4);
      char xr_name[4], yr_name[4], xm[16], ym[16];
      snprintf(xr_name, sizeof xr_name, "r%d", xr);
      snprintf(yr_name, sizeof yr_name, "r%d", yr);
      snprintf(xm, sizeof xm, pick(modes), xr_name, '0' + xr);
      snprintf(ym, sizeof ym, pick(modes), yr_name, '0' + yr);
      snprintf(b, sizeof b, "asm p:$%x rep #%d", at++, pick(counts));
      text.push_back(b);
      snprintf(b, sizeof b, "asm p:$%x %s %s%s,%c x:%s,x%d y:%s,y%d", at++, pick(ops), rng() % 2 ? "-" : "",
               pick(pairs), rng() % 2 ? 'a' : 'b', xm, int(rng() % 2), ym, int(rng() % 2));
      text.push_back(b);
      // (the DO loop's last word a REP's multiply, now and then)
      if (i + 1 < reps || rng() % 2) {
        snprintf(b, sizeof b, "asm p:$%x %s", at++, pick(after));
        text.push_back(b);
      }
    }
    snprintf(b, sizeof b, "asm p:$40 do #%d,$%x", 2 + int(rng() % 6), at);
    text.push_back(b);
    snprintf(b, sizeof b, "asm p:$%x debug", at);
    text.push_back(b);
    for (int r = 0; r < 8; r++) {
      snprintf(b, sizeof b, "change r%d $%x n%d %s m%d %s", r, unsigned(rng() % 0x200), r, pick(offsets), r,
               pick(modifiers));
      text.push_back(b);
    }
    snprintf(b, sizeof b, "change x0 $%06x x1 $%06x y0 $%06x y1 $%06x sr $%x", unsigned(rng() & 0xffffff),
             unsigned(rng() & 0xffffff), unsigned(rng() & 0xffffff), unsigned(rng() & 0xffffff),
             unsigned(rng() % 3) << 10);
    text.push_back(b);
    text.push_back("change x:$0..$1ff $345678 y:$0..$1ff $876543 x:$80..$ff $9abcde y:$40..$bf $7fffff");
    text.push_back("change pc $40");
    for (int i = 0, n = 1 + int(rng() % 4); i < n; i++) {
      snprintf(b, sizeof b, "step %d cy", 1 + int(rng() % 40));
      text.push_back(b);
    }
    text.push_back("go");
    const std::string name = "random repeated multiplies " + std::to_string(program);
    scenario sc{name.c_str(), "81022", {}, {}};
    for (const std::string& line : text) sc.lines.push_back(line.c_str());
    compare(sc, std::to_string(program), false);
    if (HasFailure()) {
      for (const std::string& line : text) ADD_FAILURE() << line;
      break;
    }
  }
}

// ---- stretches and their take-backs ----

// The stops of "stops at every position", one a go: the position that stops
// at the j-th, each after about a slice more than the one before.
int stop_position(int j) { return (j * 13 + 7) % 32; }

// Device k writes X and Y memory in a loop whose pass count puts its debug
// instruction at its place among the stops, then goes on writing for good.
std::vector<std::string> stop_at_position(int k) {
  int j = 0;
  while (stop_position(j) != k) j++;
  const int passes = 40 + j * 50 + (j * 7) % 13;
  return {"asm p:$40 do #" + hex(passes) + ",$46", "asm p:$42 move a,x:(r0)+", "asm p:$43 rep #5",
          "asm p:$44 add x0,a", "asm p:$45 move a1,y:(r4)+", "asm p:$46 debug",
          "asm p:$47 move a,x:(r0)+", "asm p:$48 add x0,a", "asm p:$49 jmp $47",
          "change m0 $ff m4 $ff r4 " + hex(k * 3) + " x0 " + hex(k + 1), "change pc $40"};
}

// Devices that write X, Y and external Y memory for good: r6 walks through
// the external pages a word a pass, r5 a page every 8 passes, cutting the
// runs of the paged image; b1 counts the passes.
std::vector<std::string> writing(int k) {
  return {"asm p:$40 move a,x:(r0)+", "asm p:$41 add x0,a a1,y:(r4)+", "asm p:$42 move b,y:(r6)+",
          "asm p:$43 add y1,b b,y:(r5)+n5", "asm p:$44 jmp $40",
          "change m0 $ff m4 $ff r0 " + hex(k) + " r6 " + hex(0x4000 + k * 0x40) + " x0 " + hex(0x10 * (k + 1)),
          "change r5 " + hex(0x8000 + k * 0x10) + " n5 $20 y1 1 pc $40"};
}

// dv1 of three: a REP of r1 no-operations, its debug instruction, r1 one
// more each time round: each go ends two clocks later in its batch than the
// go before. dv0 and dv2 write their internal memories for good.
std::vector<std::string> rep_growing(int k) {
  if (k != 1)
    return {"asm p:$40 move a,x:(r0)+", "asm p:$41 add x0,a a1,y:(r4)+", "asm p:$42 jmp $40",
            "change m0 $ff m4 $ff r4 " + hex(k) + " x0 " + hex(0x10 * (k + 1)), "change pc $40"};
  return {"asm p:$40 rep r1", "asm p:$41 nop",     "asm p:$42 move (r1)+", "asm p:$43 nop",
          "asm p:$44 debug",  "asm p:$45 jmp $40", "change r1 0 pc $40"};
}

// The goes of "stops at every clock", each a batch of its own: 515 from r1
// 0, then 515 more from r1 0 again with a read of external X memory of one
// wait state in each time round (a clock more). dv1's debug instruction
// then asks for the stop evaluation in full (where its stretch pauses) at
// every clock of a batch from 1 to 1000 but the second, which no go of
// this program reaches.
std::vector<std::string> every_clock_goes() {
  std::vector<std::string> l;
  for (int j = 0; j < 1030; j++) {
    if (j == 515) {
      for (const char* line : {"change r1 0 bcr $1000", "asm p:$45 jmp $47", "asm p:$47 move x:$4000,x0",
                               "asm p:$49 jmp $40"})
        l.push_back(line);
    }
    l.push_back("go");
  }
  return l;
}

// Breakpoints that halt while every device writes its memories: writes of
// internal Y memory on dv1 and, two passes later, on dv0 (each every 256
// passes), writes of external Y memory on dv2 and dv3.
std::vector<std::string> break_writing(int k) {
  std::vector<std::string> l = writing(k);
  if (k == 0) l.push_back("break w y:$79");
  if (k == 1) l.push_back("break w y:$77");
  if (k == 2) l.push_back("break w y:$41a6");
  if (k == 3) l.push_back("break w y:$4321");
  return l;
}

// dv1 of two stops in the middle of a slice that dv0 ran whole; dv1 goes,
// and dv0's state file shows its image as it was taken back: its runs of
// pages whole again where the slice cut them after the stop.
std::vector<std::string> one_break_writing(int k) {
  std::vector<std::string> l = writing(k);
  if (k == 1) l.push_back("break w y:$77");
  return l;
}

// Hits that do not stop the run: dv0's breakpoint halts only at its third
// hit (go :3), dv1's counts its hits in cnt1.
std::vector<std::string> counting_hits(int k) {
  std::vector<std::string> l = writing(k);
  if (k == 0) l.push_back("break w y:$77");
  if (k == 1) l.push_back("break w y:$78 i1");
  return l;
}

// dv0 sends on its SSI from the transmit interrupt and reads the status
// in its loop; dv1's loop stops at its debug instruction at another time
// each go, so that stretches cut at dv0's thousandth cycles are taken back
// while dv0's SSI sleeps through a word.
std::vector<std::string> ssi_beside_stops(int k) {
  if (k == 0)
    return ssi_lines("$e100", "$5a30", "$c00", "$45",
                     {"p:$42 add x0,a x:(r0)+,x1", "p:$43 mac x1,y0,b", "p:$44 movep x:$ffee,y:(r4)+"},
                     {"change m4 $ff"});
  return {"asm p:$40 do #$1a3,$46", "asm p:$42 add x0,a x:(r0)+,x1", "asm p:$43 rep #3",
          "asm p:$44 mac x1,y0,b",  "asm p:$45 nop",                  "asm p:$46 debug",
          "asm p:$47 jmp $40",      "change m0 $ff x0 $123 pc $40"};
}

// dv0 (an 81099) switches its memory blocks through omr in every pass,
// beside dv1's loop; a breakpoint that notes keeps the stretches off, so
// the devices run apart in pass order.
std::vector<std::string> omr_blocks(int k) {
  if (k == 0)
    return {"asm p:$40 ori #$8,omr",    "asm p:$41 move a,x:(r0)+", "asm p:$42 move x:$d05,x1",
            "asm p:$43 add x1,a",       "asm p:$44 andi #$f7,omr",  "asm p:$45 move a,y:(r4)+",
            "asm p:$46 ori #$4,omr",    "asm p:$47 move x:$a10,x0", "asm p:$48 andi #$fb,omr",
            "asm p:$49 move a1,x:$d05", "asm p:$4a jmp $40",
            "change r0 $d00 m0 $ff r4 $e00 m4 $1ff x:$d05 $1 pc $40"};
  return {"asm p:$40 do #$2bc,$46", "asm p:$42 add x0,a x:(r0)+,x1", "asm p:$43 rep #$10",
          "asm p:$44 mac x1,y0,b",  "asm p:$45 nop",                  "asm p:$46 debug",
          "change m0 $ff x0 $123 pc $40", "break p:$7f00 n"};
}

// Breakpoints that only count, on every device but dv3, each in a counter
// of its own and at passes of its own; dv3's halts the run.
std::vector<std::string> counting_everywhere(int k) {
  std::vector<std::string> l = writing(k);
  if (k < 3) l.push_back("break w y:$" + std::to_string(77 + k) + " i" + std::to_string(k + 1));
  else l.push_back("break w y:$4321");
  return l;
}
const std::vector<const char*> counting_everywhere_lines =
    devices(4, counting_everywhere, {"go", "device dv0", "display cnt1", "device dv1", "display cnt2", "device dv2", "display cnt3"});

// Hits that only count at a word of the loop of each device, beside a halt
// that is never reached; dv2 halts at a write of its last output, and then
// dv1 also at a value of x0.
std::vector<std::string> tally(int k) {
  std::vector<std::string> l = filter(7 - k % 4);
  l.push_back("break p:$4a i1");
  l.push_back("break p:$70");
  if (k == 2) l.push_back("break w y:$9f");
  return l;
}

// The FIR kernel of fir(k) for over 20,000 clocks, dv0's the shortest.
std::vector<std::string> long_fir(int k) {
  std::vector<std::string> l = fir(k);
  l[0] = "asm p:$40 do #" + hex(0x500 + k * 0x37) + ",$49";
  return l;
}

const scenario stretch_scenarios[] = {
    // Batches cut at the current device's thousandth cycles (the GUI
    // simulator's status bar): dv0's SSI word naps across a take-back.
    {"ssi word nap taken back", "81022",
     devices(2, ssi_beside_stops, {"go", "go", "go", "go", "go", "go", "go", "go", "go", "go", "go", "go", "display r2 ictr"}), {}, false, 0, false, nullptr,
     {}, -1, false, 1},
    // The apart runner with an omr write that switches blocks on dv0.
    {"omr blocks beside a device", "81099", devices(2, omr_blocks, {"go", "evaluate h cyc", "display pc"}), {}},
    // Each of 32 devices stops once, in an order that reaches every
    // position: the devices before it ran the slice whole and are taken
    // back with it.
    {"stops at every position", "81022", devices(32, stop_at_position, std::vector<std::string>(32, "go")), {},
     false, 0, false, nullptr, {}, -1, false, 32},
    // dv1 stops at every clock of a slice, between devices writing memory.
    {"stops at every clock", "81022", devices(3, rep_growing, every_clock_goes()), {}, false, 0, false, nullptr,
     {}, -1, false, 1030, true},
    {"break while others write", "81022",
     devices(4, break_writing, {"go", "go", "go", "go", "go", "display y:$4000..$4004"}), {}, false, 0, false,
     nullptr, {}, -1, false, 5},
    {"taken back and saved", "81022",
     devices(2, one_break_writing, {"go", "device dv1 x", "device dv0", "save s st -o", "display y:$8000..$8004"}),
     {}, false, 0, false, nullptr, {}, -1, false, 2},
    {"hits that do not stop", "81022", devices(3, counting_hits, {"go :3", "device dv1", "display cnt1"}), {},
     false, 0, false, nullptr, {}, -1, false, 2},
    {"hits that only count", "81022", counting_everywhere_lines, {}, false, 0, false, nullptr, {}, -1, false, 4},
    {"counting beside a halt", "81022",
     devices(3, tally,
             {"go", "device dv1", "break x0==$abcdef", "device dv2", "go", "go", "device dv0", "display cnt1", "device dv1",
              "display cnt1", "device dv2", "display cnt1"}),
     {}, false, 0, false, nullptr, {}, -1, false, 2},
    // The user's stop: Ctrl-C (the interrupt request), and the stop reaching
    // a device in the middle of the others.
    {"ctrl-c", "81022", devices(8, writing, {"go", "device"}), {}, false, 3, false, nullptr, {}, -1, true, 1},
    {"user stops dv5", "81022", devices(8, writing, {"go", "device"}), {}, false, 2, false, nullptr, {}, 5, false,
     6},
    // The consoles' batches, whose stretches are longer: devices writing
    // more pages than a long stretch keeps, beside halts (the stretches
    // made short from the first), and filters that write one page for
    // several batches, until dv0's ends in the middle of a stretch.
    {"long stretches beside writers", "81022",
     devices(4, break_writing, {"go", "go", "go", "go", "go", "display y:$4000..$4004"}), {}, false, 0, false,
     nullptr, {}, -1, false, 5, true, SIM_CONSOLE_SLICE_CLOCKS},
    {"long stretches of filters", "81022",
     devices(4, long_fir, {"go", "evaluate h cyc", "display a", "device dv3", "display a r5 lc"}), {}, false, 0,
     false, nullptr, {}, -1, false, 1, true, SIM_CONSOLE_SLICE_CLOCKS},
};

class FastDiffStretch : public FastDiff, public testing::WithParamInterface<int> {};

TEST_P(FastDiffStretch, SameWithTheFastPathsOffAndOn) { compare(stretch_scenarios[GetParam()]); }

INSTANTIATE_TEST_SUITE_P(Programs, FastDiffStretch, testing::Range(0, int(std::size(stretch_scenarios))));

// Hits that only count are served inside the stretches: the one stop of
// the run is all that takes the devices back (the four of them, once), and
// every counter counted.
TEST_F(FastDiff, HitsThatOnlyCountStayInTheStretch) {
  const scenario& sc = *std::find_if(std::begin(stretch_scenarios), std::end(stretch_scenarios),
                                     [](const scenario& c) { return std::string(c.name) == "hits that only count"; });
  record on = run_scenario(sc, SIM_FAST_ALL, "on");
  EXPECT_EQ(on.taken_back, 4u);
  for (const char* counted : {"cnt1=$00000000", "cnt2=$00000000", "cnt3=$00000000"})
    EXPECT_EQ(on.session.find(counted), std::string::npos) << counted << "\n" << on.session;
  for (const char* shown : {"cnt1=$", "cnt2=$", "cnt3=$"}) EXPECT_NE(on.session.find(shown), std::string::npos) << shown;
}

// In the consoles' batches, devices that write a page every few passes
// store into more pages than a long stretch keeps: the first long stretch
// is taken back and the run's stretches are short ones after it, none
// taken back for it again; filters that write one page keep their long
// stretches, taken back only at the run's stop.
TEST_F(FastDiff, LongStretchesKeepFewPages) {
  const auto named = [](const char* name) {
    return *std::find_if(std::begin(stretch_scenarios), std::end(stretch_scenarios),
                         [name](const scenario& c) { return std::string(c.name) == name; });
  };
  const uint64_t refused = sim_keep_long_refused;
  record writers = run_scenario(named("long stretches beside writers"), SIM_FAST_ALL, "writers");
  // (once a run at most: five gos)
  EXPECT_GE(sim_keep_long_refused - refused, 1u);
  EXPECT_LE(sim_keep_long_refused - refused, 5u);
  const uint64_t before = sim_keep_long_refused;
  record filters = run_scenario(named("long stretches of filters"), SIM_FAST_ALL, "filters");
  EXPECT_EQ(sim_keep_long_refused, before);
  // (the one stop alone takes devices back, and the batches before it ran
  // whole: a run of over 20,000 clocks)
  EXPECT_LE(filters.taken_back, 4u);
  EXPECT_GE(filters.batches.size(), 3u);
}

// The stops of the user and of a breakpoint come where they come whatever
// the batch: in the consoles' batches, eight of the GUI's long, Ctrl-C and
// a stop that reaches one device among others in the middle of a batch,
// and a breakpoint's hit in the middle of a long stretch, leave the
// session and every device at each stop as the GUI's batches do (and as
// the clock-by-clock engine does in the consoles' batches).
TEST_F(FastDiff, StopsInALongBatchComeWhereTheyComeInShortOnes) {
  const auto named = [](const char* name) {
    return *std::find_if(std::begin(stretch_scenarios), std::end(stretch_scenarios),
                         [name](const scenario& c) { return std::string(c.name) == name; });
  };
  const auto stops = [](const record& r) {
    std::vector<std::string> at;
    for (const std::string& b : r.batches)
      if (b.rfind("stopped\n", 0) == 0) at.push_back(b);
    return at;
  };
  for (const char* name : {"ctrl-c", "user stops dv5", "break while others write"}) {
    SCOPED_TRACE(name);
    scenario sc = named(name);
    const record gui = run_scenario(sc, SIM_FAST_ALL, (std::string("gui ") + name).c_str());
    sc.clocks = SIM_CONSOLE_SLICE_CLOCKS;
    // (status lines cut the stretches at thousandths: where the stop is
    // the user's, the status line is where it comes)
    sc.no_status = sc.abort_at == 0;
    sc.takes_back = 0;
    // (the user's stops come inside the first long batch)
    const record console = compare(sc, std::string(" console ") + name, sc.abort_at == 0);
    EXPECT_LT(console.batches.size(), gui.batches.size());
    if (console.session != gui.session) ADD_FAILURE() << "the session differs at " << first_difference(gui.session, console.session);
    const std::vector<std::string> a = stops(gui), b = stops(console);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (size_t i = 0; i < a.size(); i++)
      if (a[i] != b[i]) ADD_FAILURE() << "stop " << i + 1 << " differs at " << first_difference(a[i], b[i]);
  }
}

// A take-back that leaves out one part of what it keeps: the comparison
// with the clock-by-clock engine finds it, and the check of the records
// where the part lies in them. (The run state shows only in the records
// here: the interleaved passes set the running flag again.)
TEST_F(FastDiff, TakeBackLeavingAPartOutDiffers) {
  const scenario& sc = *std::find_if(std::begin(stretch_scenarios), std::end(stretch_scenarios),
                                     [](const scenario& c) { return std::string(c.name) == "taken back and saved"; });
  record off = run_scenario(sc, 0, "off");
  const struct {
    const char* name;
    uint32_t part;
    bool shows;       // in the comparison
    bool in_records;  // in the check of the records
  } parts[] = {{"core", SIM_KEEP_CORE, true, true},       {"memory", SIM_KEEP_MEMORY, true, true},
               {"counts", SIM_KEEP_COUNTS, true, true},    {"history", SIM_KEEP_HISTORY, true, true},
               {"rings", SIM_KEEP_RINGS, true, true},      {"engine", SIM_KEEP_ENGINE, true, true},
               {"run", SIM_KEEP_RUN, false, true}};
  for (const auto& p : parts) {
    SCOPED_TRACE(p.name);
    keep_parts = SIM_KEEP_ALL & ~p.part;
    record on = run_scenario(sc, SIM_FAST_ALL, (std::string("on-") + p.name).c_str());
    keep_parts = SIM_KEEP_ALL;
    EXPECT_GT(on.taken_back, 0u);
    if (p.shows) {
      EXPECT_NE(differences(off, on), "");
    }
    if (p.in_records) {
      EXPECT_GT(on.mismatches, 0u);
    }
  }
}

// ---- memory whose internal blocks end inside a page ----

// A page of the map that two kinds of memory share, so that it is not lean
// and the core's stores to it take its bus cycle: where an internal RAM
// begins or ends inside a page, and external memory up to the I/O
// registers. dv0 stores into its words (those below `wrap`) again and
// again; dv1 (an 81022) stops at its debug instruction after a REP, each go.
struct split_page {
  std::string model;
  char space;       // 'x' or 'y'
  int page, wrap;   // the page's first address; the words stored: m4
};
split_page split;

std::vector<std::string> split_page_writing(int k) {
  if (k == 1)
    return {"asm p:$40 rep #$2a7", "asm p:$41 nop", "asm p:$42 debug", "asm p:$43 jmp $40", "change pc $40"};
  return {std::string("asm p:$40 move a,") + split.space + ":(r4)+", "asm p:$41 add x0,a", "asm p:$42 jmp $40",
          "change m4 " + hex(split.wrap) + " r4 " + hex(split.page) + " x0 $10 a $b5 pc $40"};
}

// Every model's internal X and Y RAM that begins or ends inside a page
// (81077's Y memory, y:$800..$87f), and the external X memory below the I/O
// registers of two models.
std::vector<split_page> split_pages() {
  std::vector<split_page> out;
  for (const char* model : {"81000", "81011", "81022", "81044", "81044rom", "81055", "81077", "81099", "81111",
                            "81122", "74711", "81300"}) {
    const int t = dev_type_find(model);
    if (t < 0) continue;
    const device_type* type = device_type_table[t];
    for (int b = 0; b < type->block_count; b++) {
      const mem_block& mb = type->blocks[b];
      const bool splits = (mb.high & 0xff) != 0xff || (mb.low & 0xff) != 0;
      if ((mb.space == SP_XI || mb.space == SP_YI) && mb.contents_size && mb.high <= 0xffff && splits &&
          !(mb.attributes & (0x8 | 0x10000 | 0x800000)))
        out.push_back({model, mb.space == SP_XI ? 'x' : 'y',
                       int(((mb.high & 0xff) != 0xff ? mb.high : mb.low) & ~0xffu), 0xff});
    }
  }
  out.push_back({"81022", 'x', 0xff00, 0xbf});
  out.push_back({"81077", 'x', 0xff00, 0xbf});
  return out;
}

scenario split_scenario() {
  const std::string at = std::string(1, split.space) + ":" + hex(split.page);
  return {keep({split.model + " " + at})[0],
          keep({split.model})[0],
          devices(2, split_page_writing, {"go", "go", "go", "device dv0", "display " + at + ".." + hex(split.page + 0xbf)}),
          {},
          false, 0, false, nullptr, {}, -1, false, 2};
}

TEST_F(FastDiff, StretchesOnPagesOfTwoKindsOfMemory) {
  dev_init_types();
  const std::vector<split_page> pages = split_pages();
  EXPECT_TRUE(std::any_of(pages.begin(), pages.end(),
                          [](const split_page& p) { return p.model == "81077" && p.space == 'y' && p.page == 0x800; }));
  int n = 0;
  for (const split_page& p : pages) {
    SCOPED_TRACE(p.model + " " + p.space + ":" + hex(p.page));
    split = p;
    compare(split_scenario(), "-" + std::to_string(n++));
  }
}

// ---- memory pressure ----

// No memory for the take-back's pages: each stretch that cannot keep a
// store gives way to the interleaved passes, which end where the
// clock-by-clock engine ends.
TEST_F(FastDiff, TakeBackShortOfMemoryFallsBackToTheInterleavedPasses) {
  const struct {
    const char* name;
    bool (*fail)();
  } shortages[] = {{"every page", [] { return true; }},
                   {"every third page", [] {
                      static int n = 0;
                      return ++n % 3 == 0;
                    }}};
  int n = 0;
  for (const auto& s : shortages) {
    SCOPED_TRACE(s.name);
    sim_keep_alloc_fail = s.fail;
    const uint64_t short_before = sim_keep_short;
    compare(stretch_scenarios[2], "-" + std::to_string(n++));
    EXPECT_GT(sim_keep_short, short_before);
    sim_keep_alloc_fail = nullptr;
  }
}

// A page-out that fails (here: the swap folder is gone) stops the run with
// its message on the error stream; the page stays in memory and the
// session goes on.
int buffers_allowed = 0;
int fail_buffers(size_t size) { return size == size_t(MEM_PAGE_BYTES) && --buffers_allowed < 0; }

TEST_F(FastDiff, FailedPageOutStopsTheRunAndKeepsTheSession) {
  const scenario sc = {"page-out fails",
                       "81022",
                       keep({"asm p:$40 move a,y:(r4)+n4", "asm p:$41 add x0,a", "asm p:$42 jmp $40",
                             "change r4 $4000 n4 $100 m4 $ffff x0 $1 pc $40", "go", "evaluate h cyc",
                             "display y:$4000..$4001", "display y:$4300"}),
                       {},
                       false,
                       0,
                       false,
                       [] {
                         snprintf(cur_inst->workdir, sizeof cur_inst->workdir, "%s", "./gone/");
                         buffers_allowed = 8;
                         dsp_alloc_fail_hook = fail_buffers;
                       }};
  ses_interrupt_request = 0;
  testing::internal::CaptureStderr();
  record r = run_scenario(sc, SIM_FAST_ALL, "on");
  const std::string err = testing::internal::GetCapturedStderr();
  dsp_alloc_fail_hook = nullptr;
  EXPECT_NE(err.find("Error opening in m_pdisk\n"), std::string::npos) << err;
  EXPECT_NE(r.session.find("Insufficient memory: dsp_alloc"), std::string::npos) << r.session;
  EXPECT_NE(r.session.find("Insufficient memory: dsp_alloc\nSIMULATION ABORTED\n"), std::string::npos)
      << r.session;
  // The words stored before stand, and the commands after the run ran.
  EXPECT_NE(r.session.find("y:$4300=        $000003\n"), std::string::npos) << r.session;
}

}  // namespace
}  // namespace sim

namespace sim {
namespace {

// The profiler's reports with its fast path off and on: programs at the
// places where counting an instruction from what was worked out of its
// words before must come to what decoding them again gives.
// A program whose routines are entered and left by ";##" directives as
// well as by jsr and rts: a routine entered from anywhere (reached by a
// plain jump), a jump that calls by directive and one that returns, and
// code in a section of a macro's text (an inline routine per line) that is
// jumped into and out of.
void write_directives_program() {
  using prof_test::program_line;
  std::vector<program_line> prog = {
      {"main", "move #$10,r0", ";## enter main", 0x40},
      {"", "do #$300,$4a", "", 0x41},
      {"", "jsr $4b", "", 0x43},
      {"", "jmp $4d", "", 0x44},
      {"", "move (r0)+", "", 0x45},
      {"", "jmp $4f", ";## call subc", 0x46},
      {"", "jmp $51", "", 0x47},
      {"", "nop", "", 0x48},
      {"", "nop", "", 0x49},
      {"", "debug", "", 0x4a},
      {"suba", "move x:(r0),a", "", 0x4b},
      {"", "rts", "", 0x4c},
      {"subb", "nop", ";## enter subb, any", 0x4d},
      {"", "jmp $45", ";## return", 0x4e},
      {"subc", "nop", "", 0x4f},
      {"", "jmp $47", ";## return", 0x50},
      {"subm", "move (r1)+", "", 0x51},
      {"", "nop", "", 0x52},
      {"", "jmp $48", "", 0x53},
  };
  prof_test::program_data data;
  data.labels = {{"main", 0x40, 0}, {"suba", 0x4b, 0}, {"subb", 0x4d, 0}, {"subc", 0x4f, 0},
                 {"subm", 0x51, 0}, {"coef", 0x10, 1}};
  data.macro_from = 0x51;
  std::string why;
  EXPECT_TRUE(prof_test::write_program("dirs", prog, &why, "", data)) << why;
}

// The profiler's side file of state NAME, whose name is made afresh at
// every save, under a name of the state's own.
#define SIDE_FILE(name) "system -c mv pf* " name ".pf; sed -i 's/^^pf.*/^" name ".pf/' " name ".sim"

const scenario prof_scenarios[] = {
    {"prof fir", "81022",
     {"load " DSP_TEST_DATA "/transcripts/sim_fir.dir/fir", "change pc $40", "log p prof -o", "step 7 cy",
      "go", "change pc $40", "go", "log off p"},
     {}},
    // The SSI's transmit interrupt runs its vector's words in place of the
    // loop's; a REP in a DO loop, a call and return, a bit jump taken and
    // not taken, instructions the loop rewrites every pass from tables of
    // three words (two records at an address; the bit jump's target word),
    // and X and Y writes at once to addresses $c0 apart.
    {"prof interrupts loops calls", "81022",
     {SSI_SENDING, "asm p:$40 do #$60,$4d", "asm p:$42 rep #3", "asm p:$43 asl b", "asm p:$44 jsr $60",
      "asm p:$45 jclr #0,r3,$48", "asm p:$47 nop", "asm p:$48 movem p:(r5)+,x1", "asm p:$49 movem x1,p:(r6)",
      "asm p:$4a movem p:(r7)+,y1", "asm p:$4b movem y1,p:(r1)", "asm p:$4c move (r3)+", "asm p:$4d debug",
      "asm p:$50 nop", "asm p:$51 asl a", "asm p:$52 nop", "change p:$54 $48 p:$55 $47 p:$56 $48",
      "asm p:$60 move x0,x:(r0)+ y0,y:(r4)+", "asm p:$61 rts", "change r5 $50", "change m5 2", "change r6 $47",
      "change r7 $54", "change m7 2", "change r1 $46", "change m0 $ff", "change r4 $c0", "change m4 $ff",
      "change pc $30", "log p prof -o", "go", "log off p"},
     {}},
    // Illegal words written into the profiled loop: the boundary decodes
    // the word in full where it cannot be counted from what it knows.
    {"prof illegal words", "81022",
     {LOOP_400("inc a", "move x:(r0)+,x1 y:(r4)+,y1"), "log p prof -o", "step $81 cy", "change p:$43 $f09804",
      "go", "go", "change p:$43 5", "step $41 cy", "change p:$43 9", "go", "log off p"},
     {}},
    // Wait states of an external access, and a clock of bus contention
    // (a stall) between two.
    {"prof wait states stalls", "81022",
     {"change bcr $3300", "change r1 $2000", "change r4 $2000", "asm p:$40 do #300,$45",
      "asm p:$42 move x:$2000,a", "asm p:$44 move x:(r1),x0 y:(r4),y0", "asm p:$45 debug", "change pc $40",
      "log p prof -o", "go", "log off p"},
     {}},
    // The profiler switched on and off between runs of a loop whose
    // accesses it counts.
    {"prof between runs", "81022",
     {LOOP_400("move x:(r1)+,x0", "move x0,y:(r2)+"), "change m1 $ff m2 $ff", "step $101 cy", "log p prof -o",
      "step $101 cy", "log off p", "step $101 cy", "log p prof2 -o", "go", "log off p"},
     {}},
    // States saved while the loop is profiled, one after each of its two
    // instructions (the one with two data references and the one with
    // none), and one of them loaded to go on with.
    {"prof saved states", "81022",
     {LOOP_400("move x:(r0)+,x1 y:(r4)+,y1", "nop"), "change m4 $ff", "log p prof -o", "step $85 cy",
      "save s st1 -o", SIDE_FILE("st1"), "step 1", "save s st2 -o", SIDE_FILE("st2"), "step 1", "save s st3 -o",
      SIDE_FILE("st3"), "step $40 cy", "load s st2", "go", "log off p"},
     {}},
    {"prof directives", "81022",
     {"load dirs.cld", "change pc $40", "log p prof -o", "go", "log off p"},
     {}, false, 0, false, write_directives_program,
     // the routines entered by directives, and inline ones of the macro's lines
     {"\nsubb                                    768", "\nsubc                                    768",
      "\nmove                         inline     768"}},
    // The profiler switched on in the middle of a run of multiplies and a
    // REP, by cycles, then off again.
    {"prof on between runs", "81022",
     {"load " DSP_TEST_DATA "/transcripts/sim_fir.dir/fir", "change pc $40", "step $1234 cy", "log p prof -o",
      "step $2a5 cy", "step 3", "log off p", "step $123 cy", "log p prof2 -o", "go", "log off p"},
     {}},
    // The profiler's notes of lean pages: Y writes walking into the data
    // ROM that the omr maps in (the writes dropped) and out, X writes under
    // a memory output stream; then XY reads of a loop that maps the ROMs in
    // and out and makes Y memory external as it runs, with a memory input
    // stream on the X words it reads.
    {"prof memory streams rom map", "81022",
     {MOVES_WRITING_SETUP, "log p prof -o", MOVES_WRITING_RUNS, "log off p", XY_MAP_CHANGE_LOOP("5"),
      "change r4 $f0 r0 $f0 m0 $ffff", "input x:$f0..$f7 xin", "log p prof2 -o", "change pc $50", "go",
      "log off p"},
     {{"xin.io", counting.c_str()}}},
    // An illegal word is counted from its full decoding, which leaves the
    // references to be looked at whole; the next instruction reads external
    // X memory (the full path's note) before internal Y memory (a lean
    // page's), and the one after the next illegal word in the other order.
    {"prof full boundary beside external", "81022",
     {"asm p:$40 do #300,$49", "asm p:$42 move x:(r0)+,x0 y:(r4)+,y0", "change p:$43 $f09804",
      "asm p:$44 move x:(r1),x0 y:(r4),y0", "asm p:$45 move x:(r0)+,x0 y:(r4)+,y0", "change p:$46 $f09804",
      "asm p:$47 move x:(r2),x1 y:(r5),y1", "asm p:$48 nop", "asm p:$49 debug",
      "change r1 $2000 r4 $10 r2 $10 r5 $2000 m0 $ff m4 $ff", "change pc $40", "log p prof -o", "step $100 cy",
      "go", "go", "go", "go", "go", "log off p"},
     {}},
    // Two devices profiled at once, each with its own records.
    {"prof devices", "81022",
     {"load " DSP_TEST_DATA "/transcripts/sim_fir.dir/fir", "change pc $40", "log p prof0 -o", "device dv1 81022",
      "device dv1", "asm p:$40 do #$200,$44", "asm p:$42 move x:(r0)+,a", "asm p:$43 jsr $50", "asm p:$44 debug",
      "asm p:$50 rts", "change pc $40", "log p prof1 -o", "device dv0", "go", "change pc $40", "go", "log off p",
      "device dv1", "log off p"},
     {}},
    // The user stops a profiled REP of writes to internal Y RAM, makes Y
    // memory external and goes on.
    {"prof map changed inside a rep", "81022",
     {"asm p:$40 rep #$400", "asm p:$41 move a,y:(r6)+", "asm p:$42 debug", "change r6 0 m6 $ff a1 $123456",
      "change pc $40", "log p prof -o", "go", "change omr 8 a1 $654321", "go", "log off p", "display y:$70..$77",
      "change omr 0", "display y:$70..$77"},
     {}, false, 1, false, nullptr, {"y:$0070=        $654321", "y:$0070=        $123456"}},
};

// The interrupt arbitration: the SSI's transmit interrupt (fast, at $10) and
// the SCI's (long: its vectors call $70, which turns the request off) under
// ipr values the loop cycles through (SSI alone, each above the other, both
// at one level) and interrupt masks from none to all three levels, so that a
// request waits under the mask and is taken when the mask drops; a SWI of
// the core's own at the top level between them.
#define ARB_SETUP                                                                                   \
  SSI_SENDING, "asm p:$14 jsr $70", "asm p:$16 jsr $70", "asm p:$18 jsr $70", "asm p:$1a jsr $70",   \
      "asm p:$1c jsr $70", "asm p:$70 movep x1,x:$fff0", "asm p:$71 move (r3)+", "asm p:$72 rti",    \
      "asm p:$6 move (r7)+", "asm p:$7 nop", "change x1 $200 y1 $1200", "change r5 $50 m5 3",         \
      "change x:$50 $1000 x:$51 $d000 x:$52 $7000 x:$53 $5000", "change r6 $58 m6 4",                \
      "change x:$58 $8000 x:$59 $8100 x:$5a $8200 x:$5b $8300 x:$5c $8200"

const scenario arb_scenarios[] = {
    {"arbitration levels masks", "81022",
     {ARB_SETUP, "asm p:$40 do #$400,$4c", "asm p:$42 movep y1,x:$fff0", "asm p:$43 movep x:(r5)+,x:$ffff",
      "asm p:$44 move x:(r6)+,sr", "asm p:$45 jclr #0,r3,$48", "asm p:$47 swi", "asm p:$48 andi #$fe,mr",
      "asm p:$49 nop", "asm p:$4a nop", "asm p:$4b nop", "asm p:$4c debug", "change pc $30", "step $3000 cy",
      "step $3000 cy", "display r2 r3 r7"},
     {}},
};

class FastDiffArb : public FastDiff, public testing::WithParamInterface<int> {};

TEST_P(FastDiffArb, SameWithTheFastPathsOffAndOn) {
  const scenario& sc = arb_scenarios[GetParam()];
  compare(sc);
  // Every source was taken: the SSI's (r2 from $20), the SCI's (r3) and
  // the SWI's (r7).
  record r = run_scenario(sc, SIM_FAST_ALL, "again");
  for (const char* start : {"r2=$0020", "r3=$0000", "r7=$0000"})
    EXPECT_EQ(r.session.find(start), std::string::npos) << start << "\n" << r.session;
  for (const char* reg : {"r2=$", "r3=$", "r7=$"})
    EXPECT_NE(r.session.find(reg), std::string::npos) << reg;
}

INSTANTIATE_TEST_SUITE_P(Programs, FastDiffArb, testing::Range(0, int(std::size(arb_scenarios))));

// The reports' date and page layout stay the same from run to run.
class FastDiffProf : public FastDiff, public testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    FastDiff::SetUp();
    prof_report_fix_time(true, 1700000000, 7);
  }
  void TearDown() override {
    prof_report_fix_time(false, 0, 0);
    FastDiff::TearDown();
  }
};

TEST_P(FastDiffProf, SameReportsWithTheFastPathsOffAndOn) {
  const scenario& sc = prof_scenarios[GetParam()];
  compare(sc);
  // The reports are there to compare.
  record r = run_scenario(sc, SIM_FAST_ALL, "again");
  bool report = false;
  for (const std::string& f : r.files) report |= f.rfind("prof", 0) == 0 && f.find(".log:") != std::string::npos;
  EXPECT_TRUE(report) << sc.name;
  // What the program is there to reach shows in its report (or session).
  std::string files = r.session;
  for (const std::string& f : r.files) files += f;
  for (const char* text : sc.reaches) EXPECT_NE(files.find(text), std::string::npos) << sc.name << ": " << text;
}

INSTANTIATE_TEST_SUITE_P(Programs, FastDiffProf, testing::Range(0, int(std::size(prof_scenarios))));

// ---- the store gate: each place's keep ----

// dv1 of those below, each go: stops at its debug instruction after a REP.
std::vector<std::string> stopping(int) {
  return {"asm p:$40 rep #$2a7", "asm p:$41 nop", "asm p:$42 debug", "asm p:$43 jmp $40", "change pc $40"};
}

// dv0 (an 81099) switches its X memory at $d00 out and in through omr in
// every pass, storing into external X there while it is out and into the
// internal X block while it is in, beside dv1, which stops: the stores of
// the core's bus cycle into internal X in stretches.
std::vector<std::string> omr_storing(int k) {
  if (k) return stopping(k);
  return {"asm p:$40 ori #$8,omr", "asm p:$41 move a,x:(r0)+", "asm p:$42 andi #$f7,omr",
          "asm p:$43 move b,x:(r4)+", "asm p:$44 add x0,a", "asm p:$45 add x1,b", "asm p:$46 jmp $40",
          "change r0 $d00 m0 $ff r4 $d00 m4 $ff x0 $10101 x1 $20202 a $123456 b $654321 pc $40"};
}

// dv0 (an 81044) and dv1 (an 81077) write words through their external
// memory interfaces in a loop (one SRAM chip, three byte lanes, the next
// address each word), beside dv2, an 81022 that stops.
std::vector<std::string> emi_writing(int k) {
  if (k == 2) return stopping(k);
  return {"asm p:$40 movep y1,x:$ffeb", "asm p:$41 movep r1,x:$ffe8", "asm p:$42 movep x1,x:$ffea",
          "asm p:$43 jset #$f,x:$ffeb,$43", "asm p:$45 move (r1)+", "asm p:$46 add x0,a", "asm p:$47 move a1,x1",
          "asm p:$48 jmp $41", "change y1 $80000d r1 " + hex(0x100 + 0x40 * k) + " x0 $10101 x1 $123456 pc $40"};
}

const scenario omr_storing_sc = {"omr storing beside a stop", "81099",
                                 devices(2, omr_storing, {"go", "go", "go", "go", "device dv0", "display x:$d00..$dff"}),
                                 {}, false, 0, false, nullptr, {}, -1, false, 2};
const scenario emi_writing_sc = {
    "emi writing beside a stop", "81044",
    devices_of({"81044", "81077", "81022"}, emi_writing,
               {"go", "go", "go", "go", "device dv0", "display e13:$100..$1ff", "device dv1", "display e13:$140..$23f"}),
    {}, false, 0, false, nullptr, {}, -1, false, 3};

// Places that store only where no stretch runs, each reached by a run of
// its own, dv0's, beside dv1 (an 81022 that stops): the stores show in
// what the session displays of dv0 afterwards.
std::vector<const char*> beside_a_stop(std::vector<std::string> lines) {
  std::vector<std::string> all = {"device dv1 81022", "device dv1"};
  for (std::string& l : stopping(1)) all.push_back(l);
  all.push_back("device dv0");
  for (std::string& l : lines) all.push_back(l);
  return keep(all);
}
const std::string lane_values = "11\n22\n33\n44\n55\n66\n77\n88\n99\naa\nbb\ncc\n";
const scenario debugger_cells_sc = {
    "memory stream of internal X", "81022",
    beside_a_stop({"change x:$20 $123456", "asm p:$40 move x:(r1)+,a", "asm p:$41 move a,y:(r4)+",
                   "asm p:$42 jmp $40", "change r1 $10 m1 1 r4 $30 m4 $f pc $40", "input x:$10..$11 xin", "go",
                   "device dv0", "display x:$10..$11 x:$20"}),
    {{"xin.io", "abcdef\nfedcba\n"}}, false, 0, false, nullptr, {"x:$0010=        $fedcba        $fedcba", "$123456"}};
const scenario debugger_image_sc = {
    "memory stream of external X", "81022",
    beside_a_stop({"change x:$4020 $123456", "asm p:$40 move x:(r1)+,a", "asm p:$41 move a,y:(r4)+",
                   "asm p:$42 jmp $40", "change r1 $4010 m1 1 r4 $30 m4 $f pc $40", "input x:$4010..$4011 xin",
                   "go", "device dv0", "display x:$4010..$4011 x:$4020"}),
    {{"xin.io", "abcdef\nfedcba\n"}}, false, 0, false, nullptr, {"x:$4010=        $fedcba        $fedcba", "$123456"}};
const scenario layout_sc = {
    "a layout word written between runs", "81044",
    beside_a_stop({"change e13:$200 $abcdef", "go", "device dv0", "display em:$800..$803"}),
    {}, false, 0, false, nullptr, {"em:$0800=          $0000          $00cd          $00ef          $00ab"}};
const scenario port_read_sc = {
    "port-fed external reads", "81022",
    beside_a_stop({"asm p:$40 move y:(r4)+,a", "asm p:$41 jmp $40", "change r4 $4000 m4 3 pc $40", "input portd pd",
                   "go", "device dv0", "display y:$4000..$4003"}),
    {{"pd.io", "111111\n222222\n333333\n444444\n"}}, false, 0, false, nullptr, {"$444444"}};
const scenario emi_input_sc = {
    "emi input words", "81044",
    beside_a_stop({"asm p:$40 movep y1,x:$ffeb", "asm p:$41 movep r1,x:$ffe8", "asm p:$42 movep y0,x:$ffe9",
                   "asm p:$43 jclr #$d,x:$ffeb,$43", "asm p:$45 movep x:$ffea,x1", "asm p:$46 move (r1)+",
                   "asm p:$47 jmp $41", "change y1 $80000d r1 $100 y0 0 pc $40", "input emi ein", "go",
                   "device dv0", "evaluate h e13:$100"}),
    {{"ein.io", lane_values.c_str()}}, false, 0, false, nullptr, {"Hex:332211"}};

// Which scenario reaches each place that stores into simulated memory,
// and how: a stretch stores there, and its keep left out is found; or no
// stretch ever stores there, and why. The lean places keep by their page's
// mark: theirs left out, the page takes their stores unkept.
struct store_site_row {
  uint32_t site;
  const scenario* sc;
  const char* no_stretch;        // null: found with its keep left out
  uint32_t fast = SIM_FAST_ALL;  // the fast paths on in its runs
};
const scenario& stretch_scenario(const char* name) {
  return *std::find_if(std::begin(stretch_scenarios), std::end(stretch_scenarios),
                       [&](const scenario& c) { return std::string(c.name) == name; });
}
const scenario& prof_scenario(const char* name) {
  return *std::find_if(std::begin(prof_scenarios), std::end(prof_scenarios),
                       [&](const scenario& c) { return std::string(c.name) == name; });
}
const scenario split_81077_sc = [] {
  split = {"81077", 'y', 0x800, 0xff};
  return split_scenario();
}();
// (a stream of any kind keeps its device's batches out of stretches:
// sim_device_apart)
const store_site_row store_site_rows[] = {
    {SIM_STORE_DEBUG_CELL, &debugger_cells_sc,
     "the debugger writes between runs; in a run a memory stream, a breakpoint's command (sim_stretch_fits) or "
     "the chip (sim_stretch_fits) writes"},
    {SIM_STORE_DEBUG_IMAGE, &debugger_image_sc, "as the debugger's writes of a block's word"},
    {SIM_STORE_LAYOUT, &layout_sc, "as the debugger's writes of a block's word"},
    {SIM_STORE_CORE_EXT, &stretch_scenario("break while others write"), nullptr},
    {SIM_STORE_CORE_XI, &omr_storing_sc, nullptr},
    {SIM_STORE_CORE_PY, &split_81077_sc, nullptr},
    {SIM_STORE_PORT_READ, &port_read_sc, "only a port's input stream feeds the read"},
    {SIM_STORE_MAPPED, &stretch_scenario("break while others write"), nullptr},
    {SIM_STORE_LEAN, &stretch_scenario("break while others write"), nullptr},
    // (the records' moves off: the general path makes the lean stores)
    {SIM_STORE_LEAN_MAPPED, &stretch_scenario("break while others write"), nullptr,
     SIM_FAST_ALL & ~(SIM_FAST_XY | SIM_FAST_MOVE_REC)},
    {SIM_STORE_HOOKED, &prof_scenario("prof map changed inside a rep"),
     "only the profiler (begin_batch) or the chip (sim_stretch_fits) watches a page"},
    {SIM_STORE_EMI_INPUT, &emi_input_sc, "only the interface's input stream gives the word"},
    {SIM_STORE_EMI_WRITE, &emi_writing_sc, nullptr},
};

class FastDiffStorePath : public FastDiff, public testing::WithParamInterface<int> {};

// Every place has its row: a new one with neither a scenario nor a reason
// fails here.
TEST_F(FastDiff, EveryStorePlaceHasItsRow) {
  for (uint32_t site = 0; site < SIM_STORE_SITES; site++) {
    ASSERT_NE(sim_store_site_names[site], nullptr) << site;
    EXPECT_EQ(std::count_if(std::begin(store_site_rows), std::end(store_site_rows),
                            [&](const store_site_row& r) { return r.site == site; }),
              1)
        << sim_store_site_names[site];
  }
}

// A place whose stores a stretch makes: with its keep left out, the
// take-back's check finds the memory unlike where the stretch began, and
// the comparison with the clock-by-clock engine finds the words. A place
// no stretch stores at: its stores show, and no stretch's keep saw it.
TEST_P(FastDiffStorePath, WithoutItsKeepIsFound) {
  const store_site_row& row = store_site_rows[GetParam()];
  const char* name = sim_store_site_names[row.site];
  SCOPED_TRACE(name);
  if (row.site == SIM_STORE_HOOKED) prof_report_fix_time(true, 1700000000, 7);
  record off = run_scenario(*row.sc, 0, "off");
  sim_keep_seen = 0;
  record whole = run_scenario(*row.sc, row.fast, "whole");
  const uint32_t seen = sim_keep_seen;
  EXPECT_EQ(differences(off, whole), "");
  EXPECT_EQ(whole.mismatches, 0u);
  if (row.no_stretch) {
    EXPECT_FALSE(seen & (1u << row.site)) << "a stretch stored there";
    std::string shown = whole.session;
    for (const std::string& f : whole.files) shown += f;
    EXPECT_FALSE(row.sc->reaches.empty());
    for (const char* text : row.sc->reaches) EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << shown;
  } else {
    if (sim_store_keeps(row.site)) {
      EXPECT_TRUE(seen & (1u << row.site)) << "no stretch stored there";
    }
    keep_skip = 1u << row.site;
    record on = run_scenario(*row.sc, row.fast, "on");
    keep_skip = 0;
    EXPECT_GT(on.taken_back, 0u);
    EXPECT_GT(on.mismatches, 0u);
    EXPECT_NE(differences(off, on), "");
  }
  prof_report_fix_time(false, 0, 0);
}

INSTANTIATE_TEST_SUITE_P(Places, FastDiffStorePath, testing::Range(0, int(std::size(store_site_rows))));

}  // namespace
}  // namespace sim
