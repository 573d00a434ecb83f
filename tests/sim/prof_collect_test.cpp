// Per-instruction collection and subroutine tracking on programs that run on
// the engine, driven through the simulator's commands; the counts are worked
// out by hand from the programs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/dbg_state.h"
#include "base/session.h"
#include "cmd/cmd.h"
#include "cmd/console/console.h"
#include "model/device.h"
#include "sim/engine/engine.h"
#include "sim/prof/prof.h"
#include "tests/sim/prof_program.h"

using namespace sim;

namespace {

// The simulator's commands on device 0 in a fresh folder (tests/sim/prof_program.h).
struct ProfRun : sim::prof_test::ProfSession {
  void lines(const std::vector<const char*>& text) {
    for (const char* l : text) run(l);
  }
  prof_data& data() {
    EXPECT_TRUE(prof_select(false));
    return *prof_cur;
  }
  prof_instr* at(uint32_t address) { return prof_instr_find(address, nullptr, 0); }
  uint32_t counter(int k) { return data().counters[k]; }
};

TEST_F(ProfRun, SessionLinesAndStateAroundARun) {
  EXPECT_EQ(run("log p prof -o"),
            "log p prof -o\nOutput profile:./prof.log\nInitializing profiler. Please wait...\nDone.\n");
  EXPECT_EQ(prof_live, 1);
  EXPECT_EQ(data().session, PSS_STARTED);
  EXPECT_STREQ(data().report_name, "./prof.log");
  std::string shown = run("log");
  EXPECT_NE(shown.find("\nProfiling to:./prof.log\n"), std::string::npos) << shown;
  EXPECT_EQ(run("log off p"),
            "log off p\nGenerating profile. Please wait...\nWarning: No object file loaded\nDone.\n");
  EXPECT_EQ(prof_live, 0);
  EXPECT_EQ(run("log").find("Profiling"), std::string::npos);
  // Not profiling: nothing at all.
  EXPECT_EQ(run("log off p"), "log off p\n");
}

TEST_F(ProfRun, CallsReferencesAndCycles) {
  lines({"asm p:$40 move #$10,r0", "asm p:$41 move x:(r0)+,a", "asm p:$42 jsr $50",
         "asm p:$43 move a,x:$20", "asm p:$44 move a,x:$20", "asm p:$45 move #$123456,x1", "asm p:$47 debug",
         "asm p:$50 nop", "asm p:$51 rts", "change pc $40", "change x:$10 $123456"});
  run("log p prof -o");
  uint32_t cyc0 = cur_inst->cyc;
  run("go");
  uint32_t cycles = cur_inst->cyc - cyc0;
  prof_data& p = data();
  EXPECT_EQ(p.session, PSS_COUNTING);
  EXPECT_EQ(p.first_address, 0x40u);
  // Each instruction ran once; the debug instruction completes when the
  // run stops, so it is counted too.
  for (uint32_t a : {0x40u, 0x41u, 0x42u, 0x43u, 0x44u, 0x45u, 0x50u, 0x51u}) {
    ASSERT_NE(at(a), nullptr) << a;
    EXPECT_EQ(at(a)->passes, 1u) << a;
    EXPECT_STREQ(at(a)->file, "{new}");
    EXPECT_EQ(at(a)->line, -2);
  }
  EXPECT_EQ(at(0x46), nullptr);  // the second word of the move
  EXPECT_EQ(at(0x45)->dec.flags & PI_TWO_WORDS, PI_TWO_WORDS);
  // Instructions and words executed.
  uint32_t n = counter(PC_EXEC_INSTRS);
  EXPECT_GE(n, 8u);
  EXPECT_EQ(counter(PC_EXEC_WORDS), n + 1);  // one two-word instruction
  // Every cycle of the run belongs to exactly one instruction.
  uint32_t sum = 0;
  prof_iter<prof_instr> it;
  ASSERT_TRUE(prof_iter_begin(&it, p.instrs, nullptr, nullptr));
  while (auto r = prof_iter_step(&it)) sum += r->cycles;
  EXPECT_EQ(sum, prof_st->clock);
  EXPECT_LE(prof_st->clock, cycles);
  // X:$10 read once; X:$20 written twice, once counted as written without
  // a definition; internal X memory.
  prof_memref* x10 = prof_memref_find(1, 0x10);
  prof_memref* x20 = prof_memref_find(1, 0x20);
  ASSERT_NE(x10, nullptr);
  ASSERT_NE(x20, nullptr);
  EXPECT_EQ(x10->reads, 1u);
  EXPECT_EQ(x10->writes, 0u);
  EXPECT_EQ(x20->writes, 2u);
  EXPECT_EQ(counter(PC_UNDEF_WRITE + 1), 1u);
  EXPECT_EQ(counter(PC_DATA_REFS + 0 * 4 + 0), 1u);  // reads, internal
  EXPECT_EQ(counter(PC_DATA_REFS + 1 * 4 + 0), 2u);  // writes, internal
  EXPECT_EQ(prof_coll_count(p.memrefs), 2);           // no code fetch is a data reference

  // One call: the routine entered at $50, called from $42.
  prof_routine* sub = at(0x50)->entered_routine;
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->calls, 1u);
  EXPECT_EQ(prof_coll_count(sub->call_points), 1);
  EXPECT_EQ(prof_sub_finish(prof_st->clock), 0u + 1u);
  prof_routine* main_r = p.first_routine;
  ASSERT_NE(main_r, nullptr);
  EXPECT_EQ(main_r->calls, 0u);
  EXPECT_EQ(at(0x40)->entered_routine, main_r);
  // The subroutine's own cycles are those of its two instructions; the
  // main routine has everything else, and the call edge carries the time
  // of the call.
  EXPECT_EQ(sub->self_cycles, at(0x50)->cycles + at(0x51)->cycles);
  EXPECT_EQ(main_r->self_cycles + sub->self_cycles, prof_st->clock);
  EXPECT_EQ(main_r->callee_cycles, sub->self_cycles);
  prof_edge* e = prof_edge_find(main_r->callees, sub);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->calls, 1u);
  EXPECT_EQ(e->cycles, sub->self_cycles);
  EXPECT_STREQ(prof_routine_label(main_r), "_???_p:$40(M)");
  EXPECT_STREQ(prof_routine_label(sub), "_???_p:$50");
  EXPECT_EQ(prof_coll_count(p.routines), 2);
}

TEST_F(ProfRun, NestedLoopsAndNesting) {
  // Outer DO of 3 around an inner DO of 4, then a DO of 1 (the address of
  // a DO is the one after its loop's last instruction).
  lines({"asm p:$40 move #0,r1", "asm p:$41 move #0,r2", "asm p:$44 do #3,$4a",
         "asm p:$46 do #4,$49", "asm p:$48 move (r1)+", "asm p:$49 move (r2)+",
         "asm p:$4a move #0,r3", "asm p:$4b do #1,$4e", "asm p:$4d move (r3)+", "asm p:$4e debug",
         "asm p:$42 nop", "asm p:$43 nop", "change pc $40"});
  run("log p prof -o");
  run("go");
  struct row {
    uint32_t address, passes, in_loop;
  } rows[] = {
      {0x40, 1, 0}, {0x44, 1, 0}, {0x46, 3, 3}, {0x48, 12, 12},
      {0x49, 3, 3}, {0x4a, 1, 0}, {0x4b, 1, 0}, {0x4d, 1, 1},
  };
  for (const row& r : rows) {
    ASSERT_NE(at(r.address), nullptr) << r.address;
    EXPECT_EQ(at(r.address)->passes, r.passes) << std::hex << r.address;
    EXPECT_EQ(at(r.address)->in_loop, r.in_loop) << std::hex << r.address;
  }
  EXPECT_EQ(prof_st->max_nesting, 2);
  EXPECT_EQ(prof_st->nesting, 0);
  EXPECT_EQ(prof_memref_find(1, 0), nullptr);
}

TEST_F(ProfRun, RepeatedInstructionCarriesItsRepetitions) {
  lines({"asm p:$40 rep #5", "asm p:$41 move (r1)+", "asm p:$42 nop", "asm p:$43 debug",
         "change r1 0", "change pc $40"});
  run("log p prof -o");
  run("go");
  prof_instr* rep = at(0x40);
  prof_instr* body = at(0x41);
  ASSERT_NE(rep, nullptr);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(rep->passes, 1u);
  EXPECT_GT(body->rep_cycles, 0u);
  EXPECT_EQ(prof_st->repeat.state, 0);
}

}  // namespace

namespace {

// What a profiling session holds, to compare a restored one with.
std::string profile_text() {
  std::string out;
  if (!prof_select(false)) return "none";
  char line[200];
  snprintf(line, sizeof line, "active %d session %d clock %u depth %d calls/exec %u %u\n", prof_st->active,
           prof_cur->session, prof_st->clock, prof_cur->depth, prof_cur->counters[PC_EXEC_INSTRS],
           prof_cur->counters[PC_DATA_REFS]);
  out += line;
  prof_iter<prof_instr> it;
  if (prof_iter_begin(&it, prof_cur->instrs, nullptr, nullptr))
    while (auto r = prof_iter_step(&it)) {
      snprintf(line, sizeof line, "%x %s %u %u %u r%d\n", r->dec.address, r->file, r->passes, r->cycles, r->seq,
               r->entered_routine ? r->entered_routine->number : 0);
      out += line;
    }
  prof_iter<prof_memref> mt;
  if (prof_iter_begin(&mt, prof_cur->memrefs, nullptr, nullptr))
    while (auto m = prof_iter_step(&mt)) {
      snprintf(line, sizeof line, "%d:%x %u %u %x\n", m->mem_class, m->address, m->reads, m->writes, m->flags);
      out += line;
    }
  prof_iter<prof_routine> rt;
  if (prof_iter_begin(&rt, prof_cur->routines, nullptr, nullptr))
    while (auto r = prof_iter_step(&rt)) {
      snprintf(line, sizeof line, "routine %d %s calls %u self %u callees %d callers %d\n", r->number,
               r->name ? r->name : "-", r->calls, r->self_cycles, prof_coll_count(r->callees),
               prof_coll_count(r->callers));
      out += line;
    }
  for (int i = 0; i <= prof_cur->depth; i++) {
    const prof_frame& f = prof_cur->stack[i];
    snprintf(line, sizeof line, "frame %d r%d %x %u %d %d\n", i, f.routine ? f.routine->number : 0, f.address,
             f.mark, f.callee_edge ? f.callee_edge->routine->number : 0,
             f.caller_edge ? f.caller_edge->routine->number : 0);
    out += line;
  }
  return out;
}

std::string side_file_name() {
  FILE* f = fopen("st.sim", "r");
  if (!f) f = fopen("st", "r");
  std::string name;
  if (!f) return name;
  char line[300];
  bool next = false;
  while (fgets(line, sizeof line, f)) {
    if (next) {
      name = line;
      break;
    }
    next = strncmp(line, "[profiler]", 10) == 0;
  }
  fclose(f);
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  // The text field's markers.
  if (!name.empty() && name[0] == '^') name.erase(0, 1);
  return name;
}

}  // namespace

TEST_F(ProfRun, SavedStateCarriesTheSessionOn) {
  lines({"asm p:$40 move #$10,r0", "asm p:$41 jsr $50", "asm p:$42 move a,x:(r0)+", "asm p:$43 debug",
         "asm p:$50 move x:$30,a", "asm p:$51 rts", "change pc $40"});
  run("log p prof -o");
  run("break p:$51");
  run("go");  // stops inside the subroutine: two frames on the stack
  std::string before = profile_text();
  EXPECT_NE(before.find("frame 1 r"), std::string::npos) << before;
  run("save s st -o");
  std::string side = side_file_name();
  ASSERT_EQ(side.substr(0, 2), "pf") << side;
  EXPECT_EQ(access(side.c_str(), F_OK), 0);
  // Going on changes the session; loading the state brings the saved one back.
  run("go");
  EXPECT_NE(profile_text(), before);
  std::string out = run("load s st");
  EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
  EXPECT_EQ(profile_text(), before);
  EXPECT_EQ(prof_live, 1);
  // The restored session counts on from where it stood.
  run("go");
  prof_instr* r = prof_instr_find(0x51, nullptr, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->passes, 1u);
  EXPECT_EQ(prof_sub_finish(prof_st->clock), 1u);
  EXPECT_EQ(run("log off p"),
            "log off p\nGenerating profile. Please wait...\nWarning: No object file loaded\nDone.\n");
}

TEST_F(ProfRun, DamagedSideFileIsRefusedWhole) {
  lines({"asm p:$40 move #$10,r0", "asm p:$41 move x:(r0)+,a", "asm p:$42 debug", "change pc $40"});
  run("log p prof -o");
  run("go");
  run("save s st -o");
  std::string side = side_file_name();
  ASSERT_FALSE(side.empty());
  FILE* f = fopen(side.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> good;
  int c;
  while ((c = fgetc(f)) != EOF) good.push_back(uint8_t(c));
  fclose(f);
  ASSERT_GT(good.size(), 200u);
  auto word_at = [&](size_t at, uint32_t v) {
    std::vector<uint8_t> b = good;
    for (int k = 0; k < 4; k++) b[at + size_t(k)] = uint8_t(v >> (24 - 8 * k));
    return b;
  };
  std::vector<std::vector<uint8_t>> bad = {
      word_at(0, 0x12345678),                                // magic
      word_at(4, 2),                                         // version
      word_at(8 + 4, 99),                                    // device number
      word_at(8 + 8, 0),  // the record marked inactive, its state words active
      word_at(8 + 12 + 4 * 196, 0xffffffff),                 // count of the string table
      std::vector<uint8_t>(good.begin(), good.end() - 4),    // cut short
      std::vector<uint8_t>(good.begin(), good.begin() + 40),
  };
  // Each instruction record's file reference far beyond the string table.
  {
    std::vector<uint8_t> b = good;
    size_t strings_at = 8 + 12 + 4 * 196;
    uint32_t n = uint32_t(b[strings_at]) << 24 | uint32_t(b[strings_at + 1]) << 16 |
                 uint32_t(b[strings_at + 2]) << 8 | b[strings_at + 3];
    size_t at = strings_at + 4;
    for (uint32_t k = 0; k < n; k++) {
      uint32_t len = uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
      at += 4 + (len + 3) / 4 * 4;
    }
    at += 4;  // instruction count; the first record's word 41 is its file
    for (int k = 0; k < 4; k++) b[at + 41 * 4 + size_t(k)] = 0x7f;
    bad.push_back(b);
  }
  for (size_t i = 0; i < bad.size(); i++) {
    SCOPED_TRACE(i);
    f = fopen(side.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bad[i].data(), 1, bad[i].size(), f);
    fclose(f);
    std::string out = run("load s st");
    EXPECT_NE(out.find("Warning: Failed to read from file ./" + side), std::string::npos)
        << out;
    EXPECT_EQ(prof_live, 0);
    EXPECT_FALSE(prof_select(false) && prof_st->active);
  }
  // The good file again: the session is back.
  f = fopen(side.c_str(), "wb");
  fwrite(good.data(), 1, good.size(), f);
  fclose(f);
  run("load s st");
  EXPECT_EQ(prof_live, 1);
}

// A side file that is missing, or is not a regular file (a folder, a pipe
// that nobody writes, a device), is not read: the load says so and goes on
// without the saved sessions.
TEST_F(ProfRun, SideFileThatCannotBeOpened) {
  lines({"asm p:$40 move #$10,r0", "asm p:$41 debug", "change pc $40"});
  run("log p prof -o");
  run("go");
  run("save s st -o");
  std::string side = side_file_name();
  ASSERT_FALSE(side.empty());
  struct {
    const char* what;
    int (*make)(const char* path);
  } cases[] = {
      {"missing", [](const char*) { return 0; }},
      {"folder", [](const char* p) { return mkdir(p, 0700); }},
      {"pipe", [](const char* p) { return mkfifo(p, 0600); }},
      {"device", [](const char* p) { return symlink("/dev/zero", p); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    run("log p prof -o");
    ASSERT_EQ(prof_live, 1);
    ASSERT_EQ(system(("rm -rf '" + side + "'").c_str()), 0);
    ASSERT_EQ(c.make(side.c_str()), 0);
    std::string out = run("load s st");
    EXPECT_NE(out.find("Warning: Failed to open file ./" + side + "\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Failed to read"), std::string::npos) << out;
    EXPECT_EQ(prof_live, 0);
  }
}

TEST_F(ProfRun, NoSideFileWithoutProfiling) {
  run("save s st -o");
  EXPECT_EQ(side_file_name(), "(null)");
}

// The stall cycles are the pipeline's stall events, as the extended history
// stream writes them ("*** cont"); its wait states ("*** ws") are none.
TEST_F(ProfRun, StallsAreTheStallEventsNotTheWaitStates) {
  auto events = [](const char* name) { return prof_test::count_of(prof_test::read_file("eh.io"), name); };
  // An external X access with the bus's wait states, then an internal one:
  // wait states only.
  lines({"asm p:$40 move x:$8000,a", "asm p:$42 move x:$10,b", "asm p:$43 debug", "change bcr $ffff",
         "change pc $40", "output ehistory eh -o"});
  run("log p prof -o");
  run("go");
  run("output off");
  EXPECT_GT(events("*** ws"), 0);
  EXPECT_EQ(events("*** cont"), 0);
  EXPECT_EQ(counter(PC_STALLS), 0u);
  for (uint32_t a : {0x40u, 0x42u, 0x43u}) {
    ASSERT_NE(at(a), nullptr) << a;
    EXPECT_EQ(at(a)->stalls, 0u) << a;
  }
  prof_memref* x = prof_memref_find(1, 0x8000);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->reads, 1u);
  EXPECT_EQ(counter(PC_DATA_REFS + 0 * 4 + 1), 1u);  // a read of external memory
  run("log off p");

  // Two external accesses in one cycle contend for the bus, with wait
  // states around them.
  lines({"change bcr $3300", "change r0 $2000", "change r4 $2000", "asm p:$40 move x:$2000,a",
         "asm p:$42 move x:(r0),x0 y:(r4),y0", "asm p:$43 move x:$10,b", "asm p:$44 debug", "change pc $40",
         "output ehistory eh -o"});
  run("log p prof -o");
  run("go");
  run("output off");
  EXPECT_GT(events("*** ws"), 0);
  ASSERT_GT(events("*** cont"), 0);
  EXPECT_EQ(counter(PC_STALLS), uint32_t(events("*** cont")));
  ASSERT_NE(at(0x40), nullptr);
  ASSERT_NE(at(0x42), nullptr);
  EXPECT_EQ(at(0x40)->stalls, 0u);
  EXPECT_EQ(at(0x42)->stalls, uint32_t(events("*** cont")));
}

// An interrupt's vector words run in the program's flow: each is charged
// its own pass, and the interrupted instruction none more.
TEST_F(ProfRun, FastInterruptVectorWordsAreCharged) {
  lines({"asm p:$6 move (r1)+", "asm p:$7 move (r2)+", "asm p:$40 swi", "asm p:$41 move (r3)+",
         "asm p:$42 debug", "change pc $40"});
  run("log p prof -o");
  run("go");
  for (uint32_t a : {0x6u, 0x7u, 0x40u, 0x41u}) {
    ASSERT_NE(at(a), nullptr) << a;
    EXPECT_EQ(at(a)->passes, 1u) << a;
  }
  EXPECT_EQ(counter(PC_EXEC_INSTRS), 5u);  // swi, the two vector words, move, debug
  uint32_t sum = 0;
  prof_iter<prof_instr> it;
  ASSERT_TRUE(prof_iter_begin(&it, data().instrs, nullptr, nullptr));
  while (auto r = prof_iter_step(&it)) sum += r->cycles;
  EXPECT_EQ(sum, prof_st->clock);
}

// A call at the vector is the long interrupt: the handler is a routine
// called from the vector, and its rti returns into the interrupted one.
TEST_F(ProfRun, LongInterruptIsACallFromItsVector) {
  lines({"asm p:$6 jsr $80", "asm p:$80 move (r2)+", "asm p:$81 rti", "asm p:$40 jsr $50",
         "asm p:$41 jsr $50", "asm p:$42 debug", "asm p:$50 swi", "asm p:$51 rts", "change pc $40"});
  run("log p prof -o");
  run("go");
  ASSERT_NE(at(0x6), nullptr);
  EXPECT_EQ(at(0x6)->passes, 2u);
  EXPECT_EQ(at(0x51)->passes, 2u);
  EXPECT_EQ(at(0x42)->passes, 1u);
  EXPECT_EQ(data().flags & PF_DIRECTIVE, 0u);
  prof_routine* handler = at(0x80)->entered_routine;
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->calls, 2u);
  prof_iter<prof_instr> it;
  ASSERT_TRUE(prof_iter_begin(&it, handler->call_points, nullptr, nullptr));
  EXPECT_EQ(prof_iter_step(&it)->dec.address, 0x6u);
  uint32_t own = at(0x80)->cycles + at(0x81)->cycles;
  // The subroutine reports are written: the handler called twice from the
  // vector, with the cycles of its two instructions.
  run("log off p");
  std::string report = sim::prof_test::read_file("prof.log");
  EXPECT_EQ(report.find("underflow"), std::string::npos) << report;
  char line[120];
  snprintf(line, sizeof line, "_???_p:$80                   calls - 2, cycles - %u/0", own);
  EXPECT_NE(report.find(line), std::string::npos) << report;
}
