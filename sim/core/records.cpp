// The core's pre-decoded instruction records and the moves they run with
// their marks gathered: what the decode stage works out for a program word,
// made at its first execution, and the handlers of the XY and single moves
// that take their operands and marks from the record in a batch that
// gathers the marks. Each does what the class's own handler in
// pipeline.cpp does, in fewer steps, and only where nothing could tell the
// difference (the fast-path flags of sim/engine/engine.h).
#include <array>
#include <utility>

#include "base/alloc.h"
#include "sim/core/alu_mul.h"
#include "sim/core/exec.h"

namespace DSP_NS {
namespace core_exec {

namespace {

// Whether the record's multiply of x0-y1 into a or b takes its marks with
// the move's: no stream on a row it reads or writes.
inline bool mul_gathers(const core_ctx& c, const xy_form& f) {
  return f.mul_acc != NO_MUL && (sim_fast & SIM_FAST_ALU_MARKS) &&
         !((f.mul_in & c.lazy_in) | (f.mul_change & c.lazy_out));
}

// The marks of a gathered multiply: what those of the accumulator's parts
// and of sr do to the words, and the rows or-ed in.
[[gnu::always_inline]] inline void mul_marks(uint32_t* w, const core_mark_row* mk, const xy_form& f,
                                             core_lazy_marks* lazy) {
  const int p0 = mk[f.mul_acc].first;
  w[p0] &= mk[p0].mask;
  w[p0 + 1] &= mk[p0 + 1].mask;
  w[p0 + 2] &= mk[p0 + 2].mask;
  w[CS_SR] &= mk[CS_SR].mask;
  lazy->read |= f.mul_read;
  lazy->change |= f.mul_change;
}

// A read or write of X or Y memory (space, a within it) where the page is
// lean: the word in place and the rings noted, inline; the full path else,
// which clears lean (the instruction is not pure).
[[gnu::always_inline]] inline uint32_t mem_read_lean(exec_ctx& x, int space, uint32_t a, bool& lean) {
  uint32_t v;
  if (__builtin_expect(core_mem_read_lean(x.d, space, a, &v), 1)) return v;
  lean = false;
  return mem_read(x, space, a);
}
[[gnu::always_inline]] inline void mem_write_lean(exec_ctx& x, int space, uint32_t a, uint32_t v, bool& lean) {
  if (__builtin_expect(core_mem_write_lean(x.d, space, a, v), 1)) return;
  lean = false;
  mem_write(x, space, a, v);
}

// An XY move of x0-y1 from a record, in a batch that gathers the marks and
// with no stream on a row it reads or writes: the moves and the address
// unit take no mark of their own, and the record's marks are or-ed in once.
template <bool XR, bool YR>
__attribute__((noinline)) void xy_gathered(exec_ctx& x) {
  core_ctx& c = x.d.cc;
  core_lazy_marks* lazy = c.lazy;
  const xy_form& f = *x.xy;
  const core_mark_row* mk = c.marks;
  uint32_t* w = x.w;
  const bool gathered = mul_gathers(c, f);
  bool alu = false;
  const bool one_step = gathered && (sim_fast & SIM_FAST_MUL_ONE);
  // (the operation's marks gathered too, or none)
  bool pure = true;
  // (one step: the whole multiply after the moves, which write no register before it)
  if (gathered && !one_step) {
    memcpy(w + CS_ALU_OP, x.alu_desc, sizeof(uint32_t) * SIM_ALU_DESC_WORDS);
    sim_alu_execute_gathered(c);
  } else if (!gathered && isa_field<IC_XY, 'o'>(x.op)) {
    // The moves here write only memory and r between the operation's two
    // phases, which read and write neither: where its rows take their
    // marks gathered, both phases run at once.
    if ((sim_fast & SIM_FAST_XY_ALU) && alu_gathers(x)) {
      alu_joined_gathered(x);
    } else {
      // the whole word: the field alone would read as inc or dec
      alu = alu_fetch(x, x.op);
      pure = false;
    }
  }
  uint32_t xa = ea_xy<false>(x, f.xmm, f.xreg);
  uint32_t ya = ea_xy<false>(x, f.ymm, f.yreg);
  uint32_t xv = 0, yv = 0;
  if (XR) xv = mem_read_lean(x, SP_X, xa, pure); else mem_write_lean(x, SP_X, xa, w[f.xrow], pure);
  if (YR) yv = mem_read_lean(x, SP_Y, ya, pure); else mem_write_lean(x, SP_Y, ya, w[f.yrow], pure);
  x.pure = pure;
  if (gathered) {
    if (one_step) sim_alu_mul_gathered(c, x.alu_desc);
    else sim_alu_execute_gathered(c);
    mul_marks(w, mk, f, lazy);
  } else if (alu) {
    sim_alu_execute(c);
  }
  if (XR) w[f.xrow] = xv & mk[f.xrow].mask & WORD24_MASK;
  if (YR) w[f.yrow] = yv & mk[f.yrow].mask & WORD24_MASK;
  lazy->read |= f.read;
  lazy->change |= f.change;
}

// Whether a record's move takes its gathered path: its fast path's bit on,
// in a batch that gathers the marks, no stream on a row it reads or writes.
inline bool move_gathers(const exec_ctx& x, uint32_t fast_bit) {
  const core_ctx& c = x.d.cc;
  const xy_form& f = *x.xy;
  return (sim_fast & fast_bit) && c.lazy && !((f.in & c.lazy_in) | (f.out & c.lazy_out));
}

// The handler of those records: the general path outside such a batch, or
// with SIM_FAST_XY off. (Apart, so that the general path pays no more than
// this test.)
template <bool XR, bool YR>
void ex_xy_plain(exec_ctx& x) {
  if (!move_gathers(x, SIM_FAST_XY)) return xy_general(x);
  xy_gathered<XR, YR>(x);
}

// The two words an XY move reads: in place where both pages are lean
// under the applied map, told by one look at the map; else each read its
// own way. Either way 24-bit words.
[[gnu::always_inline]] inline void xy_read_pair(exec_ctx& x, uint32_t xa, uint32_t ya, uint32_t& xv, uint32_t& yv) {
  bool pure = true;
  const sim_mem_page* xp = &x.d.map[SP_X][xa >> SIM_MAP_PAGE_BITS];
  const sim_mem_page* yp = &x.d.map[SP_Y][ya >> SIM_MAP_PAGE_BITS];
  constexpr uint32_t lean = SIM_PAGE_LEAN_READ | SIM_PAGE_HOOKS;
  if (__builtin_expect(x.d.map_omr == x.w[CS_PIPE_OMR_APPLIED] && (xp->flags & lean) == SIM_PAGE_LEAN_READ &&
                           (yp->flags & lean) == SIM_PAGE_LEAN_READ,
                       1)) {
    xv = page_read_in_place(xp, xa) & WORD24_MASK;
    yv = page_read_in_place(yp, ya) & WORD24_MASK;
  } else {
    xv = mem_read_lean(x, SP_X, xa, pure);
    yv = mem_read_lean(x, SP_Y, ya, pure);
  }
  x.pure = pure;
}

// An XY move reading x0-y1 from both memories beside a multiply of x0-y1
// into a or b, both gathered: what xy_gathered<true, true> does in one step,
// the operation known here.
// POST_INC: both address registers step up by one, the usual way through
// a filter's taps and samples.
// owe: a pass of a REP but its last, which owes its work words (the next
// pass writes them all over again). LATE: sr's flags are owed with them
// (exec_ctx::late_flags).
template <bool ACCUMULATE, bool ROUNDING, int ACC, bool POST_INC, bool LATE = false>
[[gnu::always_inline]] inline void xy_mul_gathered(exec_ctx& x, bool owe) {
  core_ctx& c = x.d.cc;
  core_lazy_marks* lazy = c.lazy;
  const xy_form& f = *x.xy;
  const core_mark_row* mk = c.marks;
  uint32_t* w = x.w;
  const uint32_t xa = POST_INC ? ea_rn<AGU_POST_INC, false>(x, f.xreg) : ea_xy<false>(x, f.xmm, f.xreg);
  const uint32_t ya = POST_INC ? ea_rn<AGU_POST_INC, false>(x, f.yreg) : ea_xy<false>(x, f.ymm, f.yreg);
  uint32_t xv, yv;
  xy_read_pair(x, xa, ya, xv, yv);
  // (the accumulator's marks masks applied as it writes: its parts are ACC
  // on)
  alu_arith::mul_one_step_in<ACCUMULATE, ROUNDING, ACC, LATE>(c, w, x.alu_desc, mk, x.owed_mul, owe);
  w[f.xrow] = xv & mk[f.xrow].mask;
  w[f.yrow] = yv & mk[f.yrow].mask;
  lazy->read |= f.all_read;
  lazy->change |= f.all_change;
}

// An XY move reading x0-y1 from both memories beside a data-ALU operation
// other than such a multiply: xy_gathered<true, true>'s way where its
// operation's rows take their marks gathered (both phases at once before
// the moves, which read none of what it writes), with the modes known
// (POST_INC: both registers step up by one) and both pages looked at once
// as xy_mul_gathered looks at them; xy_gathered's own way else.
template <bool POST_INC>
void ex_xy_alu(exec_ctx& x) {
  if (!move_gathers(x, SIM_FAST_XY) || !(sim_fast & SIM_FAST_XY_ALU) || !alu_gathers(x))
    return ex_xy_plain<true, true>(x);
  core_lazy_marks* lazy = x.d.cc.lazy;
  const xy_form& f = *x.xy;
  const core_mark_row* mk = x.d.cc.marks;
  uint32_t* w = x.w;
  alu_joined_gathered(x);
  const uint32_t xa = POST_INC ? ea_rn<AGU_POST_INC, false>(x, f.xreg) : ea_xy<false>(x, f.xmm, f.xreg);
  const uint32_t ya = POST_INC ? ea_rn<AGU_POST_INC, false>(x, f.yreg) : ea_xy<false>(x, f.ymm, f.yreg);
  uint32_t xv, yv;
  xy_read_pair(x, xa, ya, xv, yv);
  w[f.xrow] = xv & mk[f.xrow].mask & WORD24_MASK;
  w[f.yrow] = yv & mk[f.yrow].mask & WORD24_MASK;
  lazy->read |= f.read;
  lazy->change |= f.change;
}

// Whether the handler of those records takes xy_mul_gathered's way: the
// paths it folds in on, no stream on a row of the move or the multiply.
inline bool xy_mul_gathers(const exec_ctx& x) {
  constexpr uint32_t need = SIM_FAST_XY_MUL | SIM_FAST_XY | SIM_FAST_ALU_MARKS | SIM_FAST_MUL_ONE;
  const core_ctx& c = x.d.cc;
  const xy_form& f = *x.xy;
  return (sim_fast & need) == need && c.lazy && !((f.all_in & c.lazy_in) | (f.all_out & c.lazy_out));
}

// The update of an address register in a row of passes, worked out once for
// all of them: (Rn)+ and (Rn)- under a linear or modulo modifier fold to one
// comparison, as core_agu_calc_mode folds them; the rest take the plan.
struct row_step {
  agu_plan plan;
  uint32_t mm, block;  // the modifier and its block's mask (the folds)
  uint8_t fold;        // 0: the plan; 1: (Rn)+; 2: (Rn)-
};
[[gnu::always_inline]] inline row_step row_step_of(uint32_t n, uint32_t m, uint32_t mode, bool v1) {
  row_step s;
  s.mm = m & 0xFFFF;
  if ((mode == AGU_POST_INC || mode == AGU_POST_DEC) && (s.mm - 1 < 0x7FFF || s.mm >= 0xC000)) {
    s.plan = {};
    s.block = (2u << (std::bit_width(s.mm) - 1)) - 1;
    s.fold = mode == AGU_POST_INC ? 1 : 2;
  } else {
    s.plan = core_agu_plan(n, m, mode, v1);
    s.block = 0;
    s.fold = 0;
  }
  return s;
}
[[gnu::always_inline]] inline uint32_t row_step_next(const row_step& s, uint32_t r) {
  if (s.fold == 1) return ((r & s.block) >= s.mm ? r - s.mm : r + 1) & 0xFFFF;
  if (s.fold == 2) return ((r & s.block) != 0 ? r - 1 : r + s.mm) & 0xFFFF;
  return core_agu_step(s.plan, r);
}

// The page that every address of up to k passes lies in, where one does,
// from register value r under s in mode: the address stands, or steps by
// one through a modulo buffer that r lies in or linearly without wrapping
// round; -1 otherwise (each pass looks at its own page).
[[gnu::always_inline]] inline int row_page(const row_step& s, uint32_t mode, uint32_t r, int k) {
  r &= 0xFFFF;
  uint32_t lo, hi;
  if (mode == AGU_NO_UPDATE) {
    lo = hi = r;
  } else if (!s.fold) {
    return -1;
  } else if (s.mm == 0xFFFF) {
    const uint32_t span = uint32_t(k) - 1;
    if (s.fold == 1) {
      if (r + span > 0xFFFF) return -1;
      lo = r, hi = r + span;
    } else {
      if (r < span) return -1;
      lo = r - span, hi = r;
    }
  } else if (s.mm < 0x8000 && (r & s.block) <= s.mm) {
    lo = r & ~s.block & 0xFFFF;
    hi = lo + s.mm;
  } else {
    return -1;
  }
  return lo >> SIM_MAP_PAGE_BITS == hi >> SIM_MAP_PAGE_BITS ? int(lo >> SIM_MAP_PAGE_BITS) : -1;
}

// Up to k passes of a REP's instruction in a row (the record's batch,
// xy_form::passes), from its first pass on: where the handler's test holds
// each pass goes xy_mul_gathered's way, and what that way tests stands for
// all of them, since only these passes run, which write no mode, map,
// stream, m or n. Each pass does what xy_mul_gathered does, with what stands over
// them worked out once: the updates' arithmetic, the marks' masks, the
// address unit's and the multiply's work words (each pass writes them all
// over again: the last one's are written, or owed, at the end), and the
// registers carried from pass to pass in the loop's own variables. It
// stops before a pass whose reads leave the lean pages or that would
// multiply in double precision (the handler then sees to it). last: the
// k-th pass is the REP's last (its work words are owed as the others').
// How many ran.
// Of sr's flags a pass works out V (and L) alone: the next pass writes Z,
// N, U and E over again, and reads none of them (nor does the owed
// computation of the last pass's work words). Those of the last pass are
// worked out at the end. Where both address registers keep to one lean
// page each, the pages are looked at once.
// TESTED: after each pass, its registers written where the breakpoints'
// tests of the device's marks read them, and those tests that read one of
// the words the passes write tested as the pass's boundary would
// (sim_break_tests_hold): the others, which the boundary before the row
// found false, stay so. It ends with a pass whose test holds, whose
// boundary is the caller's to make.
template <bool ACCUMULATE, bool ROUNDING, int ACC, bool TESTED = false>
int xy_mul_passes(exec_ctx& x, int k, [[maybe_unused]] bool last) {
  sim_device& d = x.d;
  core_ctx& c = d.cc;
  const xy_form& f = *x.xy;
  uint32_t* w = x.w;
  alu_arith::mul_owed* const owed = x.owed_mul;
  const uint32_t* const desc = x.alu_desc;
  // (double precision works on the work words, which the passes owe)
  if (!xy_mul_gathers(x) || d.map_omr != w[CS_PIPE_OMR_APPLIED] || !owed || (!c.v1 && (w[CS_SR] & SR_DP)))
    return 0;
  // The accumulator and sr are carried from pass to pass here, and the
  // registers, which only the moves write, in the rows between: those rows
  // must be none of the accumulator's.
  const auto in_rows = [](uint32_t row) { return row >= CS_X0 && row <= CS_Y1; };
  if (!in_rows(f.xrow) || !in_rows(f.yrow) || !in_rows(desc[alu_arith::D_SRC1]) || !in_rows(desc[alu_arith::D_SRC2]))
    return 0;
  const core_mark_row* mk = c.marks;
  const uint32_t src1 = desc[alu_arith::D_SRC1] - CS_X0, src2 = desc[alu_arith::D_SRC2] - CS_X0;
  const uint32_t xr = CS_R0 + f.xreg, yr = CS_R0 + f.yreg, xrow = f.xrow - CS_X0, yrow = f.yrow - CS_X0;
  const uint32_t xmode = xy_mode[f.xmm & 3], ymode = xy_mode[f.ymm & 3];
  const row_step sx = row_step_of(w[CS_N0 + f.xreg], w[CS_M0 + f.xreg], xmode, c.v1);
  const row_step sy = row_step_of(w[CS_N0 + f.yreg], w[CS_M0 + f.yreg], ymode, c.v1);
  const uint32_t xr_mask = xmode != AGU_NO_UPDATE ? mk[xr].mask : 0, yr_mask = ymode != AGU_NO_UPDATE ? mk[yr].mask : 0;
  const uint32_t xrow_mask = mk[f.xrow].mask & WORD24_MASK, yrow_mask = mk[f.yrow].mask & WORD24_MASK;
  // What the marks' masks leave of a result as the next pass reads it back.
  const uint32_t m_sr = mk[CS_SR].mask;
  const uint64_t m_acc = uint64_t(mk[ACC + 2].mask & 0xFF) << 48 | uint64_t(mk[ACC + 1].mask & WORD24_MASK) << 24 |
                         (mk[ACC].mask & WORD24_MASK);
  const int64_t neg = int64_t(desc[alu_arith::D_PSIGN]) - 1;
  const sim_mem_page* const xmap = d.map[SP_X];
  const sim_mem_page* const ymap = d.map[SP_Y];
  // The four registers x0-y1 as the rows hold them (a move writes one).
  uint32_t rows[CS_Y1 - CS_X0 + 1];
  memcpy(rows, w + CS_X0, sizeof rows);
  // sr as the passes leave it but Z, N, U and E; the result and u of the
  // last pass (its flags).
  uint32_t sr = w[CS_SR];
  uint64_t acc = uint64_t(w[ACC + 2] & 0xFF) << 48 | uint64_t(w[ACC + 1] & WORD24_MASK) << 24 | (w[ACC] & WORD24_MASK);
  uint32_t rx = w[xr], ry = w[yr], lx = 0, ly = 0, hrx = 0, hry = 0;
  uint32_t in_sr = 0, s1 = 0, s2 = 0;
  uint64_t in_acc = 0, lr = 0;
  int lu = 0;
  // TESTED: the tests that read a word the passes write (sr, the
  // accumulator, the moves' registers, the updated address registers): the
  // others read what stands over the row and fail in every pass, as at the
  // boundary before it. Their first comparisons, and the words they read of
  // those the passes write (the others stand as the row found them), looked
  // up once (the stores into the words could be their counts, by type).
  // Of each, a comparison of one word of x0-y1 or the accumulator, where it
  // has one (its guard): while that fails on the pass's value as the loop
  // holds it, so does the test, and the words need not be written for it.
  struct row_guard {
    uint8_t kind;   // 0 none, 1 rows[at], 2 the accumulator's part at shift
    uint8_t at;
    uint32_t mask, lo, width;
  };
  uint8_t t_first[SIM_BREAK_TESTS];
  row_guard t_guard[SIM_BREAK_TESTS];
  int t_tests = 0;
  uint64_t tr = 0;
  if constexpr (TESTED) {
    const auto bit = [](uint32_t row) { return uint64_t(1) << row; };
    const uint64_t written = bit(CS_SR) | bit(ACC) | bit(ACC + 1) | bit(ACC + 2) | bit(f.xrow) | bit(f.yrow) |
                             (xmode != AGU_NO_UPDATE ? bit(xr) : 0) | (ymode != AGU_NO_UPDATE ? bit(yr) : 0);
    const sim_break_marks& m = d.brk;
    for (int t = 0; t < m.tests; t++)
      if (m.test_reads[t] & written) {
        // (x0-y1 as the row holds them, or its accumulator's parts)
        row_guard g{0, 0, 0, 0, 0};
        const uint32_t row = m.test_guard_row[t];
        const sim_break_cmp& c = m.cmp[m.test_guard[t]];
        if (row - CS_X0 <= CS_Y1 - CS_X0) g = {1, uint8_t(row - CS_X0), 0, c.lo, c.width};
        else if (row - ACC <= 2)
          g = {2, uint8_t(24 * (row - ACC)), row == uint32_t(ACC + 2) ? ~0u : WORD24_MASK, c.lo, c.width};
        t_guard[t_tests] = g;
        t_first[t_tests++] = m.test_first[t];
        tr |= m.test_reads[t];
      }
  }
  // The guard of the one test there is, where it has one (its kind).
  const uint8_t t_one = t_tests == 1 ? t_guard[0].kind : 0;
  const uint32_t t_at = t_one ? t_guard[0].at : 0, t_mask = t_one ? t_guard[0].mask : 0;
  const uint32_t t_lo = t_one ? t_guard[0].lo : 0, t_width = t_one ? t_guard[0].width : 0;
  const auto tested = [tr](uint32_t row) { return (tr >> row) & 1; };
  const bool t_sr = tested(CS_SR), t_acc = tested(ACC) || tested(ACC + 1) || tested(ACC + 2);
  const bool t_rows = (tr >> CS_X0) & ((uint64_t(1) << (CS_Y1 - CS_X0 + 1)) - 1);
  const bool t_rx = tested(xr), t_ry = tested(yr);
  const sim_break_cmp* const t_cmp = d.brk.cmp;
  // Whether one of those tests holds: each ends at its first comparison
  // that fails.
  const auto t_hold = [&]() {
    for (int t = 0; t < t_tests; t++)
      for (const sim_break_cmp* c = t_cmp + t_first[t]; sim_break_holds(*c); c++)
        if (c->last) return true;
    return false;
  };
  // The one lean page of each register's addresses, where each has one.
  constexpr uint32_t lean = SIM_PAGE_LEAN_READ | SIM_PAGE_HOOKS;
  const int xpage = row_page(sx, xmode, rx, k), ypage = row_page(sy, ymode, ry, k);
  const sim_mem_page* const fxp = xpage >= 0 ? &xmap[xpage] : nullptr;
  const sim_mem_page* const fyp = ypage >= 0 ? &ymap[ypage] : nullptr;
  const bool fixed = fxp && fyp && (fxp->flags & lean) == SIM_PAGE_LEAN_READ &&
                     (fyp->flags & lean) == SIM_PAGE_LEAN_READ;
  int i = 0;
  const auto passes = [&]<bool FIXED>() {
    for (; i < k; i++) {
      // (both addresses are the registers as they stand: post-update modes)
      const uint32_t xa = rx & 0xFFFF, ya = ry & 0xFFFF;
      const sim_mem_page* xp = FIXED ? fxp : &xmap[xa >> SIM_MAP_PAGE_BITS];
      const sim_mem_page* yp = FIXED ? fyp : &ymap[ya >> SIM_MAP_PAGE_BITS];
      if (!FIXED && ((xp->flags & lean) != SIM_PAGE_LEAN_READ || (yp->flags & lean) != SIM_PAGE_LEAN_READ)) break;
      uint32_t xv = page_read_in_place(xp, xa);
      uint32_t yv = page_read_in_place(yp, ya);
      xv &= xrow_mask;
      yv &= yrow_mask;
      hrx = rx, hry = ry;
      lx = row_step_next(sx, rx);
      ly = row_step_next(sy, ry);
      in_sr = sr, in_acc = acc;
      s1 = rows[src1] & WORD24_MASK, s2 = rows[src2] & WORD24_MASK;
      const int u = alu_arith::u_at(sr);
      const alu_arith::mul_sum_result m = alu_arith::mul_sum<ACCUMULATE, ROUNDING>(neg, s1, s2, acc, u);
      sr = ((sr & ~alu_arith::FLAGS_VZNUE) | m.v * (SR_V | SR_L)) & m_sr;
      lr = m.r, lu = u;
      acc = m.r & m_acc;
      if (xmode != AGU_NO_UPDATE) rx = lx & xr_mask;
      if (ymode != AGU_NO_UPDATE) ry = ly & yr_mask;
      rows[xrow] = xv;
      rows[yrow] = yv;
      if constexpr (TESTED) {
        // (one test, the usual, without the loop)
        if (t_one) {
          if ((t_one == 1 ? rows[t_at] : uint32_t(acc >> t_at) & t_mask) - t_lo > t_width) continue;
        } else {
          int t = 0;
          for (; t < t_tests; t++) {
            const row_guard& g = t_guard[t];
            if (!g.kind) break;
            const uint32_t v = g.kind == 1 ? rows[g.at] : uint32_t(acc >> g.at) & g.mask;
            if (v - g.lo <= g.width) break;
          }
          if (t == t_tests) continue;
        }
        if (t_sr) w[CS_SR] = sr | (alu_arith::flags_at(m.r, u) & m_sr);
        if (t_acc) {
          w[ACC] = uint32_t(acc) & WORD24_MASK;
          w[ACC + 1] = uint32_t(acc >> 24) & WORD24_MASK;
          w[ACC + 2] = uint32_t(acc >> 48);
        }
        if (t_rows) memcpy(w + CS_X0, rows, sizeof rows);
        if (t_rx) w[xr] = rx;
        if (t_ry) w[yr] = ry;
        if (t_hold()) {
          i++;
          break;
        }
      }
    }
  };
  if (fixed) passes.template operator()<true>();
  else passes.template operator()<false>();
  if (!i) return 0;
  // The flags of the last pass (those of the pass before it, in the owed
  // words' sr, are written over by the owed computation's own).
  sr |= alu_arith::flags_at(lr, lu) & m_sr;
  // The last pass's work words are owed, as each pass's were, the REP's
  // last one's too: the lean loop pays them before an instruction that may
  // write some of them (core_record::owes_mul).
  *owed = {alu_arith::mul_pay<ACCUMULATE, ROUNDING>,
           desc,
           in_sr,
           s1,
           s2,
           uint32_t(in_acc) & WORD24_MASK,
           uint32_t(in_acc >> 24) & WORD24_MASK,
           uint32_t(in_acc >> 48),
           0};
  w[CS_SR] = sr;
  w[ACC] = uint32_t(acc) & WORD24_MASK;
  w[ACC + 1] = uint32_t(acc >> 24) & WORD24_MASK;
  w[ACC + 2] = uint32_t(acc >> 48);
  memcpy(w + CS_X0, rows, sizeof rows);
  uint32_t* hx = w + core_agu_word(f.xreg, 0);
  hx[CS_AGU_R] = hrx;
  hx[CS_AGU_M] = w[CS_M0 + f.xreg];
  hx[CS_AGU_N] = w[CS_N0 + f.xreg];
  hx[CS_AGU_LATCH] = lx;
  uint32_t* hy = w + core_agu_word(f.yreg, 0);
  hy[CS_AGU_R] = hry;
  hy[CS_AGU_M] = w[CS_M0 + f.yreg];
  hy[CS_AGU_N] = w[CS_N0 + f.yreg];
  hy[CS_AGU_LATCH] = ly;
  w[xr] = rx;
  w[yr] = ry;
  c.lazy->read |= f.all_read;
  c.lazy->change |= f.all_change;
  x.pure = true;
  return i;
}

// The work words a multiply before owes, written (the general paths write
// some of them).
inline void pay_owed_mul(exec_ctx& x) {
  if (alu_arith::mul_owed* o = x.owed_mul; o && o->pay) {
    o->pay(x.w, *o);
    o->pay = nullptr;
  }
}

// (in the lean loop that owes the words of the instruction in flight its
// work words are owed too: the next multiply of this kind writes them all
// over again, and whatever else comes first pays them: core_record::owes_mul)
// Its way where the handler takes xy_mul_gathered's way, with its flags
// owed too or not (LATE).
template <bool ACCUMULATE, bool ROUNDING, int ACC, bool POST_INC, bool LATE>
[[gnu::always_inline]] inline void xy_mul_owing(exec_ctx& x) {
  if (!xy_mul_gathers(x)) {
    pay_owed_mul(x);
    return ex_xy_plain<true, true>(x);
  }
  xy_mul_gathered<ACCUMULATE, ROUNDING, ACC, POST_INC, LATE>(x, true);
}
// (with its flags owed, a way of its own, taken before anything else, so
// that the loops that test sr at their boundaries pay no more than that
// test; both ways out of line, so that the choice saves no registers of
// theirs: it is a test and a jump)
template <bool ACCUMULATE, bool ROUNDING, int ACC, bool POST_INC, bool LATE>
__attribute__((noinline)) void xy_mul_way(exec_ctx& x) {
  xy_mul_owing<ACCUMULATE, ROUNDING, ACC, POST_INC, LATE>(x);
}
template <bool ACCUMULATE, bool ROUNDING, int ACC, bool POST_INC>
void ex_xy_mul(exec_ctx& x) {
  if (x.late_flags) return xy_mul_way<ACCUMULATE, ROUNDING, ACC, POST_INC, true>(x);
  return xy_mul_way<ACCUMULATE, ROUNDING, ACC, POST_INC, false>(x);
}

// The address of a single move's operand as its record keeps it, its
// register's marks gathered by the caller.
[[gnu::always_inline]] inline uint32_t mv_address(exec_ctx& x, const xy_form& f) {
  switch (f.xmm) {
    case AGU_POST_DEC_N: return ea_rn<AGU_POST_DEC_N, false>(x, f.xreg);
    case AGU_POST_INC_N: return ea_rn<AGU_POST_INC_N, false>(x, f.xreg);
    case AGU_POST_DEC: return ea_rn<AGU_POST_DEC, false>(x, f.xreg);
    case AGU_POST_INC: return ea_rn<AGU_POST_INC, false>(x, f.xreg);
    case AGU_NO_UPDATE: return ea_rn<AGU_NO_UPDATE, false>(x, f.xreg);
    case AGU_INDEXED: return ea_rn<AGU_INDEXED, false>(x, f.xreg);
    case AGU_PRE_DEC: return ea_rn<AGU_PRE_DEC, false>(x, f.xreg);
    case MV_ABSOLUTE: return f.addr;
    default: return x.ext & 0xFFFF;  // MV_EXT_ADDRESS (MV_IMMEDIATE reads no memory)
  }
}

// A single move (or address update) from its record, in a batch that
// gathers the marks, with no stream on a row of x0-y1 or the address
// register it reaches: in the general path's order (the data ALU's operands,
// the move's source, its address, the operation, the destination), the
// marks of x0-y1 and the address unit or-ed in once; an accumulator takes
// its own. A multiply of x0-y1 into a or b beside it runs in one step after
// the move, which writes no register before it.
__attribute__((noinline)) void mv_gathered(exec_ctx& x) {
  core_ctx& c = x.d.cc;
  core_lazy_marks* lazy = c.lazy;
  const xy_form& f = *x.xy;
  const core_mark_row* mk = c.marks;
  uint32_t* w = x.w;
  const bool mul = mul_gathers(c, f) && (sim_fast & SIM_FAST_MUL_ONE);
  // An operation beside a move that reads no accumulator: the move reads
  // memory or one of x0-y1 and writes r between the operation's two phases,
  // which read and write none of it, so where its rows take their marks
  // gathered both phases run at once (an accumulator read onto the bus may
  // set L or S in sr between them: that one keeps the two phases).
  // Beside a move of a or b to memory, whose read onto the bus may set L or
  // S, the two phases run at once after the move: it writes none of what
  // the fetch reads (memory, r and sr only, and the fetch reads no sr),
  // and the computation reads sr after it, as its second phase does.
  const bool joined_any = !mul && f.alu_field && (sim_fast & SIM_FAST_XY_ALU) && alu_gathers(x);
  const bool after = joined_any && f.acc && !f.x_to_reg;
  const bool joined = joined_any && !after;
  if (joined) alu_joined_gathered(x);
  // the whole word: the field alone would read as inc or dec
  const bool alu = !mul && !joined_any && f.alu_field && alu_fetch(x, x.op);
  // (an operation or an accumulator that takes its marks one by one: not pure)
  bool pure = !alu && !(f.acc && !f.x_to_reg && !f.acc_gathered);
  uint32_t v = 0;
  if (f.space == MV_UPDATE_ONLY) {
    mv_address(x, f);
  } else if (f.x_to_reg) {
    v = f.xmm == MV_IMMEDIATE ? x.ext & WORD24_MASK : mem_read_lean(x, f.space, mv_address(x, f), pure);
  } else {
    const uint32_t s = !f.acc ? w[f.xrow] : f.acc_gathered ? acc_read_gathered(x.d, f.acc) : acc_read(x.d, f.acc, true);
    mem_write_lean(x, f.space, mv_address(x, f), s, pure);
  }
  if (mul) {
    sim_alu_mul_gathered(c, x.alu_desc);
    mul_marks(w, mk, f, lazy);
  } else if (alu) {
    sim_alu_execute(c);
  } else if (after) {
    alu_joined_gathered(x);
  }
  if (f.x_to_reg) {
    if (f.acc) {
      // (acc_write's words; its marks gathered where the accumulator's are
      // plain, else one by one, and then the move is not pure)
      w[f.acc] = 0;
      w[f.acc + 1] = v & WORD24_MASK;
      w[f.acc + 2] = (v & 0x800000) ? 0xFF : 0;
      const int row = f.acc == CS_A0 ? CS_A : CS_B;
      if (!core_mark_changed_fast(c, row)) {
        core_mark_changed_slow(x.d, row, true);
        pure = false;
      }
    } else {
      w[f.xrow] = v & mk[f.xrow].mask & WORD24_MASK;
    }
  }
  x.pure = pure;
  lazy->read |= f.read;
  lazy->change |= f.change;
}

// The handler of single-move records: the class's own outside such a batch.
void ex_mv_plain(exec_ctx& x) {
  if (!move_gathers(x, SIM_FAST_MOVE_REC)) return x.xy->general(x);
  mv_gathered(x);
}

// The same for an address update beside a multiply of x0-y1 into a or b
// (the last tap of a filter, rounded): mv_gathered's path for it, the
// operation known here.
template <bool ACCUMULATE, bool ROUNDING, int ACC>
void ex_mv_mul(exec_ctx& x) {
  core_ctx& c = x.d.cc;
  const xy_form& f = *x.xy;
  if (!move_gathers(x, SIM_FAST_MOVE_REC) || !mul_gathers(c, f) || !(sim_fast & SIM_FAST_MUL_ONE)) {
    pay_owed_mul(x);
    return ex_mv_plain(x);
  }
  mv_address(x, f);
  // (its work words written: a rounding multiply ends a filter's taps, and
  // what comes next would pay them; what an earlier one owes is dropped)
  alu_arith::mul_one_step_in<ACCUMULATE, ROUNDING, ACC>(c, x.w, x.alu_desc, c.marks, x.owed_mul, false);
  core_lazy_marks* lazy = c.lazy;
  lazy->read |= f.read | f.mul_read;
  lazy->change |= f.change | f.mul_change;
  x.pure = true;
}

// The same for a move of x0-y1 with X or Y memory through an address
// register in a mode known here, with no data-ALU operation beside it (most
// moves of a loop): mv_gathered's path for it, its mode's in line.
template <bool TO_REG, uint32_t MODE>
void ex_mv_rn(exec_ctx& x) {
  if (!move_gathers(x, SIM_FAST_MOVE_REC)) return x.xy->general(x);
  const xy_form& f = *x.xy;
  uint32_t* w = x.w;
  bool pure = true;
  if (TO_REG) {
    const uint32_t v = mem_read_lean(x, f.space, ea_rn<MODE, false>(x, f.xreg), pure);
    w[f.xrow] = v & x.d.cc.marks[f.xrow].mask & WORD24_MASK;
  } else {
    const uint32_t v = w[f.xrow];
    mem_write_lean(x, f.space, ea_rn<MODE, false>(x, f.xreg), v, pure);
  }
  core_lazy_marks* lazy = x.d.cc.lazy;
  lazy->read |= f.read;
  lazy->change |= f.change;
  x.pure = pure;
}

// The handler of a record whose word is a data-ALU operation OP with no
// move, its rows plain (xy_form::alu_plain): in a batch that gathers their
// marks both phases run at once, the operation known here, as the class's
// own handler runs them through the dispatch; that handler (general) else.
template <uint32_t OP>
void ex_alu_alone(exec_ctx& x) {
  if (!(sim_fast & SIM_FAST_ALU_JOINED) || !alu_gathers(x)) return x.xy->general(x);
  memcpy(x.w + CS_ALU_OP, x.alu_desc, sizeof(uint32_t) * SIM_ALU_DESC_WORDS);
  sim_alu_joined_gathered_ops[OP](x.d.cc);
  // (it stayed within the core's registers, its marks gathered)
  x.pure = true;
}
template <uint32_t... I>
constexpr std::array<ex_handler, SIM_ALU_OPS> alu_alone_table(std::integer_sequence<uint32_t, I...>) {
  return {(I == SIM_ALU_NONE || I == SIM_ALU_NORM ? nullptr : ex_alu_alone<I>)...};
}
constexpr std::array<ex_handler, SIM_ALU_OPS> alu_alone =
    alu_alone_table(std::make_integer_sequence<uint32_t, uint32_t(SIM_ALU_OPS)>());

}  // namespace

// By mpy, mpyr, mac, macr, each into a then b (make_xy's kind and
// accumulator).
extern const ex_passes xy_passes_by_kind[9] = {
    nullptr,
    xy_mul_passes<false, false, CS_A0>, xy_mul_passes<false, false, CS_B0>,
    xy_mul_passes<false, true, CS_A0>,  xy_mul_passes<false, true, CS_B0>,
    xy_mul_passes<true, false, CS_A0>,  xy_mul_passes<true, false, CS_B0>,
    xy_mul_passes<true, true, CS_A0>,   xy_mul_passes<true, true, CS_B0>};
extern const ex_passes xy_tested_passes_by_kind[9] = {
    nullptr,
    xy_mul_passes<false, false, CS_A0, true>, xy_mul_passes<false, false, CS_B0, true>,
    xy_mul_passes<false, true, CS_A0, true>,  xy_mul_passes<false, true, CS_B0, true>,
    xy_mul_passes<true, false, CS_A0, true>,  xy_mul_passes<true, false, CS_B0, true>,
    xy_mul_passes<true, true, CS_A0, true>,   xy_mul_passes<true, true, CS_B0, true>};

}  // namespace core_exec

using namespace core_exec;

void core_records_forget(sim_device& d) {
  if (core_records* rs = d.records.get())
    for (core_record* page : rs->page)
      if (page)
        for (uint32_t i = 0; i < REC_PAGE_WORDS; i++) page[i].e.key = 0;
  if (core_records* rs = d.records.get()) rs->kept.e.key = 0;
}

void core_records_free::operator()(core_records* r) const {
  for (core_record* p : r->page) dsp_free(p);
  dsp_free(r);
}

namespace core_exec {

namespace {

void make_mul(xy_form& f, const uint32_t* a, const core_mark_row* mk);

// An XY record of x0-y1 (register fields 0 and 1) takes ex_xy_plain, with
// its marks worked out; the multiply's where its rows are plain ones.
void make_xy(core_record& r, uint32_t op, const core_mark_row* mk) {
  const uint32_t e = isa_field<IC_XY, 'e'>(op), g = isa_field<IC_XY, 'f'>(op);
  if (e >= 2 || g >= 2) return;
  xy_form& f = r.xy;
  const uint32_t xreg = isa_field<IC_XY, 'R'>(op);
  f.xreg = uint8_t(xreg);
  f.yreg = uint8_t(isa_field<IC_XY, 'r'>(op) | ((xreg >> 2) ^ 1) << 2);
  f.xmm = uint8_t(isa_field<IC_XY, 'M'>(op));
  f.ymm = uint8_t(isa_field<IC_XY, 'm'>(op));
  f.xrow = uint8_t(code_row[xx_code[e]]);
  f.yrow = uint8_t(code_row[yy_code[g]]);
  f.x_to_reg = uint8_t(isa_field<IC_XY, 'W'>(op));
  f.y_to_reg = uint8_t(isa_field<IC_XY, 'w'>(op));
  const core_mark_row &mx = mk[f.xrow], &my = mk[f.yrow];
  if (mx.slow || my.slow) return;
  const uint64_t one = 1;
  // The address unit reads r, m and n of both and may write r (the
  // general path takes a stream on r as one an update reaches).
  const uint64_t regs = (one << (CS_R0 + f.xreg)) | (one << (CS_R0 + f.yreg));
  const uint64_t agu = regs | (one << (CS_M0 + f.xreg)) | (one << (CS_M0 + f.yreg)) |
                       (one << (CS_N0 + f.xreg)) | (one << (CS_N0 + f.yreg));
  f.read = agu | (f.x_to_reg ? 0 : mx.bits) | (f.y_to_reg ? 0 : my.bits);
  f.in = agu | (f.x_to_reg ? 0 : mx.in_bits) | (f.y_to_reg ? 0 : my.in_bits);
  f.out = regs | (f.x_to_reg ? mx.bits : 0) | (f.y_to_reg ? my.bits : 0);
  f.change = (f.x_to_reg ? mx.bits : 0) | (f.y_to_reg ? my.bits : 0) |
             (f.xmm ? one << (CS_R0 + f.xreg) : 0) | (f.ymm ? one << (CS_R0 + f.yreg) : 0);
  make_mul(f, r.alu, mk);
  static constexpr ex_handler by_direction[4] = {ex_xy_plain<false, false>, ex_xy_plain<false, true>,
                                                 ex_xy_plain<true, false>, ex_xy_plain<true, true>};
  r.fn = by_direction[f.x_to_reg * 2 + f.y_to_reg];
  const bool post_inc = xy_mode[f.xmm & 3] == AGU_POST_INC && xy_mode[f.ymm & 3] == AGU_POST_INC;
  // (an operation beside it: its rows are looked at as it runs, alu_gathers)
  if (f.x_to_reg && f.y_to_reg && f.mul_acc == NO_MUL && isa_field<IC_XY, 'o'>(op))
    r.fn = post_inc ? ex_xy_alu<true> : ex_xy_alu<false>;
  if (f.x_to_reg && f.y_to_reg && f.mul_acc != NO_MUL) {
    // by both registers stepping up, operation (mpy, mpyr, mac, macr) and
    // accumulator
    static constexpr ex_handler by_mul[2][8] = {
        {ex_xy_mul<false, false, CS_A0, false>, ex_xy_mul<false, false, CS_B0, false>,
         ex_xy_mul<false, true, CS_A0, false>, ex_xy_mul<false, true, CS_B0, false>,
         ex_xy_mul<true, false, CS_A0, false>, ex_xy_mul<true, false, CS_B0, false>,
         ex_xy_mul<true, true, CS_A0, false>, ex_xy_mul<true, true, CS_B0, false>},
        {ex_xy_mul<false, false, CS_A0, true>, ex_xy_mul<false, false, CS_B0, true>,
         ex_xy_mul<false, true, CS_A0, true>, ex_xy_mul<false, true, CS_B0, true>,
         ex_xy_mul<true, false, CS_A0, true>, ex_xy_mul<true, false, CS_B0, true>,
         ex_xy_mul<true, true, CS_A0, true>, ex_xy_mul<true, true, CS_B0, true>}};
    const uint32_t op = r.alu[0];
    const int kind = op == SIM_ALU_MPY ? 0 : op == SIM_ALU_MPYR ? 1 : op == SIM_ALU_MAC ? 2 : 3;
    f.all_in = f.in | f.mul_in;
    f.all_out = f.out | f.mul_change;
    f.all_read = f.read | f.mul_read;
    f.all_change = f.change | f.mul_change;
    r.fn = by_mul[post_inc][kind * 2 + (f.mul_acc == CS_B)];
    r.owes_mul = true;
    f.passes = uint8_t(1 + kind * 2 + (f.mul_acc == CS_B));
  }
}

// The multiply of x0-y1 into a or b beside a move of the record, with its
// marks, where its rows are plain ones (else NO_MUL).
void make_mul(xy_form& f, const uint32_t* a, const core_mark_row* mk) {
  // the descriptor in the order of the CS_ALU_* words
  const uint32_t alu_op = a[0], s1 = a[CS_ALU_SRC1 - CS_ALU_OP], s2 = a[CS_ALU_SRC2 - CS_ALU_OP],
                 dst = a[CS_ALU_DST - CS_ALU_OP];
  const bool mul = alu_op == SIM_ALU_MPY || alu_op == SIM_ALU_MPYR || alu_op == SIM_ALU_MAC ||
                   alu_op == SIM_ALU_MACR;
  const auto xy_row = [](uint32_t v) { return v == CS_X0 || v == CS_X1 || v == CS_Y0 || v == CS_Y1; };
  f.mul_acc = NO_MUL;
  if (mul && xy_row(s1) && xy_row(s2) && (dst == CS_CODE_A || dst == CS_CODE_B)) {
    const int acc = dst == CS_CODE_A ? CS_A : CS_B;
    const core_mark_row &ma = mk[acc], &m1 = mk[s1], &m2 = mk[s2], &ms = mk[CS_SR];
    // (the parts in the order of the one-step multiply's words)
    if (!(ma.slow | m1.slow | m2.slow | ms.slow) && ma.parts == 3 &&
        ma.first == (acc == CS_A ? CS_A0 : CS_B0)) {
      f.mul_acc = uint8_t(acc);
      f.mul_read = ma.bits | m1.bits | m2.bits;
      f.mul_in = ma.in_bits | m1.in_bits | m2.in_bits;
      f.mul_change = ma.bits | ms.bits;
    }
  }
}

// The rows of the record's data-ALU operation (but norm) with the streams
// that could reach them, where all are plain (else alu_plain stays 0).
void make_alu(xy_form& f, const uint32_t* a, const core_mark_row* mk) {
  const uint32_t op = a[0], s1 = a[CS_ALU_SRC1 - CS_ALU_OP], s2 = a[CS_ALU_SRC2 - CS_ALU_OP],
                 dst = a[CS_ALU_DST - CS_ALU_OP];
  f.alu_plain = 0;
  if (op == SIM_ALU_NONE || op >= SIM_ALU_OPS || op == SIM_ALU_NORM) return;
  // a composite code's row, -1 for none (an immediate)
  const auto row_of = [](uint32_t code) {
    switch (code) {
      case CS_X0: case CS_X1: case CS_Y0: case CS_Y1: case CS_A1: case CS_B1: return int(code);
      case CS_CODE_X: return int(CS_X);
      case CS_CODE_Y: return int(CS_Y);
      case CS_CODE_A: return int(CS_A);
      case CS_CODE_B: return int(CS_B);
      default: return -1;
    }
  };
  int reads[3] = {-1, row_of(s1), s2 < uint32_t(CS_REG_ROWS) ? int(s2) : -1};
  if (dst == CS_CODE_A || dst == CS_A1) reads[0] = CS_A;
  else if (dst == CS_CODE_B || dst == CS_B1) reads[0] = CS_B;
  const int changes[2] = {row_of(dst), CS_SR};
  uint64_t in = 0, out = 0;
  for (int row : reads) {
    if (row < 0) continue;
    if (row >= CS_REG_ROWS || mk[row].slow) return;
    in |= mk[row].in_bits;
  }
  for (int row : changes) {
    if (row < 0) continue;
    if (row >= CS_REG_ROWS || mk[row].slow) return;
    out |= mk[row].bits;
  }
  f.alu_in = in;
  f.alu_out = out;
  f.alu_plain = 1;
}

// A single move of x0-y1, a or b with X or Y memory, or an address update,
// takes ex_mv_plain with its marks worked out (those of a and b are their
// own); the multiply's where its rows are plain ones.
template <isa_class C>
void make_mv(core_record& r, uint32_t op, const core_mark_row* mk) {
  xy_form& f = r.xy;
  uint32_t ea;
  if constexpr (C == IC_UPDATE) {
    ea = isa_field<C, 'M', 'R'>(op);
    f.space = MV_UPDATE_ONLY;
    f.x_to_reg = 0;
    f.acc = 0;
    f.xrow = 0;
  } else {
    const uint32_t code = isa_register_base(C) + isa_field<C, 'd'>(op);
    if (code == D6_A || code == D6_B) {
      f.acc = uint8_t(code == D6_A ? CS_A0 : CS_B0);
      f.xrow = 0;
    } else if (code >= D6_X0 && code <= D6_Y1) {
      f.acc = 0;
      f.xrow = uint8_t(code_row[code]);
      if (mk[f.xrow].slow) return;
    } else {
      return;
    }
    f.space = uint8_t(space_of(isa_field<C, 's'>(op)));
    f.x_to_reg = uint8_t(isa_field<C, 'W'>(op));
    if constexpr (isa_has_field<C, 'M'>) ea = isa_field<C, 'M', 'R'>(op);
    else ea = 0x100 | isa_field<C, 'a'>(op);  // a short address
  }
  f.alu_field = isa_field<C, 'o'>(op) != 0;
  const uint64_t one = 1;
  uint64_t agu = 0, rbit = 0;
  bool write_back = false;
  if (ea >= 0x100) {
    f.xmm = MV_ABSOLUTE;
    f.addr = uint16_t(ea & 0xFF);
  } else if (ea >> 3 == AGU_ABSOLUTE) {
    f.xmm = ea == 0x34 ? MV_IMMEDIATE : MV_EXT_ADDRESS;
  } else {
    f.xmm = uint8_t(ea >> 3);
    f.xreg = uint8_t(ea & 7);
    rbit = one << (CS_R0 + f.xreg);
    agu = rbit | one << (CS_M0 + f.xreg) | one << (CS_N0 + f.xreg);
    write_back = f.xmm != AGU_NO_UPDATE && f.xmm != AGU_INDEXED;
  }
  uint64_t bits = f.xrow ? mk[f.xrow].bits : 0, in_bits = f.xrow ? mk[f.xrow].in_bits : 0;
  f.acc_gathered = 0;
  if (f.acc && !f.x_to_reg && !mk[f.acc == CS_A0 ? CS_A : CS_B].slow) {
    const core_mark_row& ma = mk[f.acc == CS_A0 ? CS_A : CS_B];
    bits = ma.bits;
    in_bits = ma.in_bits;
    f.acc_gathered = 1;
  }
  f.read = agu | (f.x_to_reg ? 0 : bits);
  f.in = agu | (f.x_to_reg ? 0 : in_bits);
  f.out = rbit | (f.x_to_reg ? bits : 0);
  f.change = (f.x_to_reg ? bits : 0) | (write_back ? rbit : 0);
  make_mul(f, r.alu, mk);
  f.general = r.fn;
  r.fn = ex_mv_plain;
  // (by direction and mode)
  static constexpr ex_handler by_mode[2][8] = {
      {ex_mv_rn<false, 0>, ex_mv_rn<false, 1>, ex_mv_rn<false, 2>, ex_mv_rn<false, 3>, ex_mv_rn<false, 4>,
       ex_mv_rn<false, 5>, nullptr, ex_mv_rn<false, 7>},
      {ex_mv_rn<true, 0>, ex_mv_rn<true, 1>, ex_mv_rn<true, 2>, ex_mv_rn<true, 3>, ex_mv_rn<true, 4>,
       ex_mv_rn<true, 5>, nullptr, ex_mv_rn<true, 7>}};
  if (!f.acc && f.space != MV_UPDATE_ONLY && f.xmm < 8 && f.xmm != AGU_ABSOLUTE && !f.alu_field &&
      f.mul_acc == NO_MUL)
    r.fn = by_mode[f.x_to_reg ? 1 : 0][f.xmm];
  // (by operation (mpy, mpyr, mac, macr) and accumulator)
  static constexpr ex_handler by_mul[8] = {ex_mv_mul<false, false, CS_A0>, ex_mv_mul<false, false, CS_B0>,
                                           ex_mv_mul<false, true, CS_A0>,  ex_mv_mul<false, true, CS_B0>,
                                           ex_mv_mul<true, false, CS_A0>,  ex_mv_mul<true, false, CS_B0>,
                                           ex_mv_mul<true, true, CS_A0>,   ex_mv_mul<true, true, CS_B0>};
  if (f.space == MV_UPDATE_ONLY && f.mul_acc != NO_MUL) {
    const uint32_t op = r.alu[0];
    const int kind = op == SIM_ALU_MPY ? 0 : op == SIM_ALU_MPYR ? 1 : op == SIM_ALU_MAC ? 2 : 3;
    r.fn = by_mul[kind * 2 + (f.mul_acc == CS_B)];
    r.owes_mul = true;
  }
}
}  // namespace

namespace {
// Each device's record of a word when there was no memory for its records.
core_record spare[DEV_LIMIT];
}  // namespace

const core_record& record_make(sim_device& d, uint32_t pc, uint32_t op) {
  if (!d.records) {
    d.records.reset(static_cast<core_records*>(dsp_alloc(sizeof(core_records), 1)));
    if (d.records) d.records->core_bits = sim_dec_key(0, d.model);
  }
  core_record** page = d.records ? &d.records->page[pc >> REC_PAGE_BITS] : nullptr;
  if (page && !*page) *page = static_cast<core_record*>(dsp_alloc(sizeof(core_record) * REC_PAGE_WORDS, 1));
  if (!page || !*page) sim_short_of_memory(d);
  core_record& r = page && *page ? (*page)[pc & (REC_PAGE_WORDS - 1)] : spare[d.number];
  if (page && *page) {
    // (the word's record kept from before, by its key as record_of tests
    // it; the one it replaces is kept in its place)
    core_record& kept = d.records->kept;
    if (kept.e.key == (op | d.records->core_bits)) {
      std::swap(r, kept);
      return r;
    }
    if (r.e.key) kept = r;
  }
  r.e = sim_dec_lookup(dec_memo, op, d.model);
  r.fn = r.e.cls < IC_COUNT ? ex_handlers[r.e.cls] : nullptr;
  sim_alu_decode_parallel(op, r.alu, d.cc.v1);
  // (a record made again over another word keeps no batch of that one)
  r.xy.passes = 0;
  r.owes_mul = false;
  if (!r.e.legal && r.fn && d.cc.marks && d.cc.agu_plain) {
    switch (r.e.cls) {
      case IC_XY: make_xy(r, op, d.cc.marks); break;
      case IC_MEM_X0Y1: make_mv<IC_MEM_X0Y1>(r, op, d.cc.marks); break;
      case IC_MEM_X0Y1_SHORT: make_mv<IC_MEM_X0Y1_SHORT>(r, op, d.cc.marks); break;
      case IC_MEM_ACC: make_mv<IC_MEM_ACC>(r, op, d.cc.marks); break;
      case IC_MEM_ACC_SHORT: make_mv<IC_MEM_ACC_SHORT>(r, op, d.cc.marks); break;
      case IC_UPDATE: make_mv<IC_UPDATE>(r, op, d.cc.marks); break;
      default: break;
    }
  }
  if (d.cc.marks) make_alu(r.xy, r.alu, d.cc.marks);
  // (an operation without a move, its rows plain: by operation)
  if (r.e.cls == IC_NO_MOVE && !r.e.legal && r.fn && r.xy.alu_plain && r.alu[0] < SIM_ALU_OPS &&
      alu_alone[r.alu[0]]) {
    r.xy.general = r.fn;
    r.fn = alu_alone[r.alu[0]];
  }
  const uint32_t c = r.e.cls;
  r.rep_start = c == IC_REP_REG || c == IC_REP_EA || c == IC_REP_IMM || c == IC_REP_SHORT;
  r.lean = r.fn && !r.e.legal && r.e.cycles > 0 &&
           !(r.e.attr[0] & (DEC_A_RESET | DEC_A_SWI | DEC_A_WAIT | DEC_A_STOP | DEC_A_ILLEGAL)) &&
           c != IC_STOP && c != IC_WAIT && c != IC_RESET && c != IC_SWI && c != IC_ILLEGAL &&
           c != IC_NO_FORM && c != IC_DEBUG && c != IC_DEBUGCC;
  r.lean_clocks = r.lean ? 2 * r.e.cycles : ~0u;
  return r;
}

}  // namespace core_exec
}  // namespace DSP_NS
