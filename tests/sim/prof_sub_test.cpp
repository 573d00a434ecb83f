// The subroutine tracker on instruction streams written by hand: each step
// is an instruction record (address, call and return flags as the decoder
// and the ";##" directives give them) with its start cycle; routines, calls,
// cycles and edges are worked out from the stream.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sim/prof/prof.h"
#include "sim/prof/prof_report.h"
#include "process_reset.h"
#include "tests/sim/prof_fixture.h"

namespace DSP_NS {
namespace {

struct SubStream : ::testing::Test {
  prof_area area{};
  prof_area* keep_area = prof_cur_area;
  prof_state* keep_st = prof_st;
  prof_data* keep_cur = prof_cur;
  uint32_t clock = 0;

  void SetUp() override {
    process_reset();
    prof_cur_area = &area;
    prof_st = &area.st;
    prof_cur = &area.data;
    prof_pool_init(&area.data.pool, PROF_CHUNK_SIZE);
    prof_data& p = area.data;
    p.session = PSS_STARTED;
    p.memrefs = prof_coll_new<prof_memref>(PK_MEMREF);
    p.instrs = prof_coll_new<prof_instr>(PK_INSTR);
    p.names = prof_coll_new<prof_name>(PK_NAME);
    p.routines = prof_coll_new<prof_routine>(PK_ROUTINE);
  }
  void TearDown() override {
    prof_pool_free(&area.data.pool);
    prof_cur_area = keep_area;
    prof_st = keep_st;
    prof_cur = keep_cur;
  }
  // A record of the object file at the address, with its subroutine flags.
  prof_instr* rec(uint32_t address, uint32_t flags = 0, int32_t line = 0) {
    auto r = static_cast<prof_instr*>(prof_new(sizeof(prof_instr)));
    r->dec.address = address;
    r->dec.condition = 16;
    r->sub_flags = flags;
    r->file = "prog.asm";
    r->line = line ? line : int32_t(address);
    prof_coll_insert(prof_cur->instrs, r, 1);
    return r;
  }
  // One executed instruction of the given cycles, as the collection hands
  // it over (session 1 becomes 2 at the first, 3 after it).
  void exec(prof_instr* r, uint32_t cycles, int conditional = 0, int taken = 1) {
    prof_data& p = *prof_cur;
    if (p.session == PSS_STARTED) p.session = PSS_FIRST;
    p.start_cycle = clock;
    prof_track_sub(r, conditional, taken, clock);
    clock += cycles;
    r->passes++;
    r->cycles += cycles;
    p.session = PSS_COUNTING;
  }
  prof_routine* named(const char* name) {
    prof_name* n = prof_name_find(name, PN_ROUTINE);
    return n ? n->routine : nullptr;
  }
};

TEST_F(SubStream, ProgramThatNeverCalls) {
  prof_instr* a = rec(0x40);
  prof_instr* b = rec(0x41);
  exec(a, 4);
  exec(b, 2);
  exec(a, 4);
  EXPECT_EQ(prof_sub_finish(clock), 0u);
  prof_routine* m = prof_cur->first_routine;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(prof_coll_count(prof_cur->routines), 1);
  EXPECT_EQ(m->calls, 0u);
  EXPECT_EQ(m->self_cycles, 10u);
  EXPECT_STREQ(prof_routine_label(m), "_???_p:$40(M)");
}

TEST_F(SubStream, CallsReturnsAndAConditionalCallNotTaken) {
  prof_instr* m0 = rec(0x40);
  prof_instr* call = rec(0x41, PS_CALL);
  prof_instr* ccall = rec(0x42, PS_CALL);
  prof_instr* m3 = rec(0x43);
  prof_instr* s0 = rec(0x50);
  prof_instr* ret = rec(0x51, PS_RETURN);
  // main: 2, call 4 -> sub: 2, rts 4 -> main: conditional call not taken 4,
  // then 2; the call runs twice.
  exec(m0, 2);
  exec(call, 4);
  exec(s0, 2);
  exec(ret, 4);
  exec(ccall, 4, 1, 0);  // not taken: no routine starts at the next one
  exec(m3, 2);
  exec(call, 4);
  exec(s0, 2);
  exec(ret, 4);
  exec(m3, 2);
  EXPECT_EQ(prof_sub_finish(clock), 2u);
  prof_routine* m = prof_cur->first_routine;
  prof_routine* s = s0->entered_routine;
  ASSERT_NE(s, nullptr);
  EXPECT_NE(m, s);
  EXPECT_EQ(m3->entered_routine, nullptr);
  EXPECT_EQ(prof_coll_count(prof_cur->routines), 2);
  EXPECT_EQ(s->calls, 2u);
  EXPECT_EQ(s->self_cycles, 12u);
  EXPECT_EQ(m->self_cycles, clock - 12u);
  EXPECT_EQ(m->callee_cycles, 12u);
  EXPECT_EQ(prof_coll_count(s->call_points), 1);  // the one call instruction
  prof_edge* down = prof_edge_find(m->callees, s);
  prof_edge* up = prof_edge_find(s->callers, m);
  ASSERT_NE(down, nullptr);
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(down->calls, 2u);
  EXPECT_EQ(down->cycles, 12u);
  EXPECT_EQ(up->cycles, 12u);
  EXPECT_EQ(prof_cur->counters[PC_CALLS], 2u);
  // Nothing is left on the stack.
  EXPECT_EQ(prof_cur->depth, 0);
}

TEST_F(SubStream, DirectiveNamesAndMergesAnIndirectCall) {
  // ";## call filter" on an indirect call; the routine entered at $60 has
  // no name of its own and takes the directive's.
  prof_routine* filter = prof_routine_new(nullptr, "filter", PN_ROUTINE);
  prof_instr* m0 = rec(0x40);
  prof_instr* jsr = rec(0x41, PS_CALL);
  jsr->call_routine = filter;
  prof_coll_insert(filter->call_points, jsr, 0);
  prof_instr* f0 = rec(0x60);
  prof_instr* fr = rec(0x61, PS_RETURN);
  prof_instr* m2 = rec(0x42);
  exec(m0, 2);
  exec(jsr, 4);
  exec(f0, 6);
  exec(fr, 4);
  exec(m2, 2);
  EXPECT_EQ(prof_sub_finish(clock), 1u);
  prof_routine* r = f0->entered_routine;
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->name, "filter");
  EXPECT_EQ(named("filter"), r);
  EXPECT_EQ(jsr->call_routine, r);
  EXPECT_EQ(r->calls, 1u);
  EXPECT_EQ(r->self_cycles, 10u);
  EXPECT_STREQ(prof_routine_label(r), "filter");
  EXPECT_EQ(prof_coll_count(prof_cur->routines), 2);
}

TEST_F(SubStream, JointReturnLeavesTwoLevels) {
  // main calls a (";## call a, joint_ret" is not needed for the first
  // level); a jumps into b through a call marked joint_ret, and b's return
  // leaves both.
  prof_instr* m0 = rec(0x40, PS_CALL);
  prof_instr* m1 = rec(0x41);
  prof_instr* a0 = rec(0x50, PS_CALL | PS_JOINT_RET);
  prof_instr* b0 = rec(0x60);
  prof_instr* br = rec(0x61, PS_RETURN);
  exec(m0, 4);
  exec(a0, 4);
  exec(b0, 2);
  exec(br, 4);
  exec(m1, 2);
  EXPECT_EQ(prof_cur->depth, 1);  // only main, after the one return
  EXPECT_EQ(prof_sub_finish(clock), 2u);
  prof_routine* a = a0->entered_routine;
  prof_routine* b = b0->entered_routine;
  EXPECT_EQ(a->self_cycles, 4u);
  EXPECT_EQ(b->self_cycles, 6u);
  EXPECT_EQ(a->callee_cycles, 6u);
  EXPECT_EQ(prof_cur->first_routine->callee_cycles, 10u);
}

TEST_F(SubStream, RecursionIsMarkedAndItsCyclesKeptApart) {
  prof_instr* m0 = rec(0x40, PS_CALL);
  prof_instr* m1 = rec(0x41);
  prof_instr* r0 = rec(0x50);
  prof_instr* rcall = rec(0x51, PS_CALL);  // conditional self call
  prof_instr* rret = rec(0x52, PS_RETURN);
  exec(m0, 4);
  exec(r0, 2);
  exec(rcall, 4, 1, 1);  // taken: r calls itself
  exec(r0, 2);
  exec(rcall, 4, 1, 0);  // not taken
  exec(rret, 4);
  exec(rret, 4);
  exec(m1, 2);
  EXPECT_EQ(prof_sub_finish(clock), 2u);
  prof_routine* r = r0->entered_routine;
  EXPECT_EQ(r->flags & PR_SELF_CALL, PR_SELF_CALL);
  EXPECT_EQ(r->calls, 2u);
  EXPECT_EQ(r->self_cycles, 20u);
  // The inner activation's own time is recursive time.
  EXPECT_EQ(r->rec_cycles, 10u);
  prof_edge* self = prof_edge_find(r->callees, r);
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self->calls, 1u);
  // The time of a call of a routine already on the stack is not callee time.
  EXPECT_EQ(r->callee_cycles, 0u);
}

TEST_F(SubStream, EnterFromAnywhereAndStackErrors) {
  prof_instr* m0 = rec(0x40);
  prof_instr* irq = rec(0x10, PS_ENTER_ANY);
  prof_instr* rti = rec(0x11, PS_RETURN);
  prof_instr* m1 = rec(0x41);
  exec(m0, 2);
  exec(irq, 2);  // an interrupt handler entered without a call
  exec(rti, 4);
  exec(m1, 2);
  EXPECT_EQ(prof_cur->depth, 1);
  EXPECT_EQ(irq->entered_routine->calls, 1u);
  // A return with nothing above the root: underflow, with its file and line.
  prof_instr* stray = rec(0x42, PS_RETURN, 77);
  exec(stray, 4);
  exec(m1, 2);
  exec(stray, 4);
  exec(m1, 2);
  EXPECT_EQ(prof_cur->flags & PF_DIRECTIVE, PF_UNDERFLOW);
  EXPECT_STREQ(prof_cur->error_file, "prog.asm");
  EXPECT_EQ(prof_cur->error_line, 77);
}

TEST_F(SubStream, OverflowStopsTracking) {
  prof_instr* m0 = rec(0x40, PS_CALL);
  exec(m0, 2);
  // Nested calls, each entering a routine of its own.
  for (uint32_t k = 0; k < 25; k++) exec(rec(0x100 + k, PS_CALL, int32_t(500 + k)), 2);
  EXPECT_EQ(prof_cur->flags & PF_DIRECTIVE, PF_OVERFLOW);
  EXPECT_EQ(prof_cur->depth, PROF_STACK_SIZE + 1);
  EXPECT_EQ(prof_cur->error_line, 500 + PROF_STACK_SIZE);  // the call that found the stack full
  EXPECT_EQ(prof_sub_finish(clock), 0u);
}

// The overflow's note is one line of the text report; the PostScript page
// (612 points wide, letter) holds all of it, wrapped at its blanks.
TEST_F(SubStream, OverflowNoteStaysInsideThePostScriptPage) {
  using namespace prof_test;
  exec(rec(0x40, PS_CALL), 2);
  for (uint32_t k = 0; k < 25; k++) exec(rec(0x100 + k, PS_CALL, int32_t(500 + k)), 2);
  ASSERT_EQ(prof_cur->flags & PF_DIRECTIVE, PF_OVERFLOW);
  const std::string note =
      "Note : Subroutine stack overflow occured during simulation (File prog.asm, line 520, stack size is 20)";
  // On one line of Courier 10 it would end past the page's right edge.
  ASSERT_GT(25 + 6 * note.size(), 612u);
  report_files r;
  prof_report_subs();
  r.close();
  EXPECT_NE(r.text.find("\n" + note + "\nSubroutine Coverage Error(s) - No Subroutine report\n"), std::string::npos)
      << r.text;
  // Its words, in order, in strings of at most 93 characters.
  size_t at = r.ps.find("(Note : ");
  ASSERT_NE(at, std::string::npos) << r.ps;
  std::string shown;
  for (size_t p = r.ps.find('(', at); p != std::string::npos && r.ps.compare(p, 8, "(Subrout") != 0;
       p = r.ps.find('(', p)) {
    size_t end = r.ps.find(") sh ", p);
    ASSERT_NE(end, std::string::npos);
    std::string piece;
    for (size_t i = p + 1; i < end; i++) piece += r.ps[i] == '\\' ? r.ps[++i] : r.ps[i];
    EXPECT_LE(piece.size(), 93u) << piece;
    shown += (shown.empty() ? "" : " ") + piece;
    p = end;
  }
  EXPECT_EQ(shown, note);
  std::vector<double> edges = gs_right_edges(r.dir + "/r.ps");
  if (edges.empty()) {
    if (gs_required()) FAIL() << "Ghostscript (gs) is missing: scripts/install-deps installs it";
    GTEST_SKIP() << "Ghostscript is not installed";
  }
  for (double x : edges) EXPECT_LE(x, 612.0 - 25.0);
}

TEST_F(SubStream, InlineRoutineOfAMacroLine) {
  prof_instr* m0 = rec(0x40);
  prof_instr* i0 = rec(0x41, 0, 20);
  prof_instr* i1 = rec(0x42, 0, 20);
  prof_instr* m3 = rec(0x43, 0, 21);
  i0->stmt_label = "fmac";
  i1->stmt_label = "fmac";
  exec(m0, 2);
  exec(i0, 2);
  exec(i1, 2);
  exec(m3, 2);
  EXPECT_EQ(prof_cur->depth, 1);
  EXPECT_EQ(prof_sub_finish(clock), 1u);
  prof_routine* f = prof_name_find("fmac", PN_INLINE)->routine;
  EXPECT_EQ(f->flags & PR_INLINE, PR_INLINE);
  EXPECT_EQ(f->self_cycles, 4u);
  EXPECT_EQ(f->calls, 1u);
  EXPECT_STREQ(prof_routine_label(f), "fmac");
}

TEST_F(SubStream, DisplayNames) {
  prof_instr* m0 = rec(0x40);
  exec(m0, 2);
  prof_routine* longer = prof_routine_new(nullptr, "a_routine_name_of_thirty_chars", PN_ROUTINE);
  EXPECT_STREQ(prof_routine_label(longer), "a_routine_name_of_thir...");
  prof_routine* overlay = prof_routine_new(nullptr, nullptr, PN_ROUTINE);
  prof_instr* o = rec(0x200);
  o->load_class = 2;
  o->load_address = 0x1000;
  prof_coll_insert(overlay->entries, o, 0);
  EXPECT_STREQ(prof_routine_label(overlay), "_???_p:$200(<-y:$1000)");
}

}  // namespace
}  // namespace DSP_NS
