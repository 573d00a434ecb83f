// The simulated core's state: the 297 words of register group 0 ("core") of
// every simulated device, and the small context record the core's pieces
// (address unit, data ALU, pipeline, interrupts) work through.
//
// Words 0-54 are the register rows of the core group: the row number of the
// type's register table is the word number (81000 and 81011 have rows 0-47,
// 74711 rows 0-54, every other type rows 0-49). The words behind them are the
// model's working state: first what every instruction touches, then the
// rest, grouped by the piece that owns them. The whole array is what the
// state file saves and restores, in the fixed order of core_saved_word: add
// new words only by taking them from the spare block at the end.
//
// Words under a "reserved" note keep their place and go into the state file
// like the others, but nothing reads or writes them: they are the latches of
// a core that moves each instruction through its buses cycle by cycle, where
// this pipeline works an instruction out as it enters decode.
//
// Values are 32-bit words holding 24-bit (or 16-bit, 8-bit) quantities; the
// 56-bit accumulators are three words (low, middle, extension). Register
// codes, flags and counters are stored as plain unsigned words; a code that
// means "no register" is CS_NONE_CODE.
#pragma once
#include <cstdint>

#include "base/config.h"

#if !DSP_SIM
#error "the simulator engine is built into the simulator configuration only"
#endif

namespace DSP_NS {

constexpr int CORE_STATE_WORDS = 297;

enum core_word : int {
  // ---- register rows (row number = word number) --------------------------
  CS_A = 0,        // composite a: not stored, read and written as a0, a1, a2
  CS_A0 = 1,       // accumulator a: low 24 bits
  CS_A1 = 2,       //                middle 24 bits
  CS_A2 = 3,       //                extension, 8 bits
  CS_B = 4,        // composite b
  CS_B0 = 5,
  CS_B1 = 6,
  CS_B2 = 7,
  CS_BCR = 8,      // bus control register, X:$FFFE
  CS_IPR = 9,      // interrupt priority register, X:$FFFF
  CS_LA = 10,      // loop address
  CS_LC = 11,      // loop counter
  CS_M0 = 12,      // m0-m7: 12-19
  CS_N0 = 20,      // n0-n7: 20-27
  CS_OMR = 28,     // operating mode register
  CS_PC = 29,      // program counter
  CS_R0 = 30,      // r0-r7: 30-37
  CS_SP = 38,      // stack pointer: bits 0-3 pointer, 4 stack error, 5 underflow
  CS_SR = 39,      // status register
  CS_SSH = 40,     // not stored here: the stack slots at the pointer
  CS_SSL = 41,
  CS_X = 42,       // composite x1:x0
  CS_X0 = 43,
  CS_X1 = 44,
  CS_Y = 45,       // composite y1:y0
  CS_Y0 = 46,
  CS_Y1 = 47,
  CS_GDB = 48,     // debug-port data register (no model answers it: stays 0)
  CS_PCTL = 49,    // clock control register, X:$FFFD
  CS_DSPACR = 50,  // 74711 only: window control register, X:$FFE6
  CS_DSPBAR = 51,  // 74711 only: window base register, X:$FFE7
  CS_ICRL = 52,    // 74711 only
  CS_RTIME = 53,   // 74711 only
  CS_WTIME = 54,   // 74711 only
  CS_REG_ROWS = 55,

  // ---- what every instruction reads or writes (words 55-147) ----------------
  // Kept together behind the register rows, so that an instruction touches
  // few cache lines of the array: with many devices run in turn, each comes
  // back to its words after all the others. The state file keeps the words
  // in their own order (core_saved_word below), whatever their place here.

  // The instruction in flight (the pipeline's own sequencing).
  CS_PIPE_CYCLES = 55,        // instruction cycles of the instruction in flight
  CS_PIPE_CYCLE = 56,         // the cycle it is in
  CS_PIPE_FETCHES = 57,       // bit i: cycle i fetches a program word
  CS_PIPE_DATA_EXT = 58,      // its data accesses on an external bus: bits 0 P, 1 X, 2 Y,
                              // 3 the Y one in the I/O range $FFC0-$FFFF
  CS_PIPE_PC_EXT = 59,        // its program words lie in external memory
  CS_PIPE_HOLD = 60,          // 1 WAIT, 2 STOP: the second clock holds
  CS_PIPE_INSTR_PC = 61,      // its address
  CS_PIPE_REPEAT = 62,        // REP runs it again: decode keeps the opcode
  CS_PIPE_SEQUENTIAL = 63,    // no change of flow: the loop-end test applies
  CS_PIPE_WORDS = 64,         // its word count
  CS_PIN_LAST_LEVELS = 65,    // the interrupt lines as last seen: levels,
  CS_PIN_LAST_DRIVEN = 66,    // driven mask,
  CS_PIN_SEEN = 67,           // and whether they were seen since the reset
  CS_PIPE_ARBITRATED = 68,    // the boundary made the interrupt decision for the
                              // next instruction: 1, or 2 when the run stopped there

  // The decode stage.
  CS_PIPE_OPCODE = 69,        // opcode word in decode
  // reserved: copies of the opcode for per-cycle table lookups
  CS_PIPE_CTL_OP = 70,
  CS_PIPE_MOVE_OP = 71,
  CS_PIPE_VALUE_OP = 72,
  CS_PIPE_VECTOR = 73,        // vector-fetch flag: words of an interrupt vector
  CS_PIPE_CLASS = 74,         // class of the opcode
  CS_PIPE_EXT = 75,           // the word after the opcode (extension word)
  CS_PIPE_ALU_WORD = 76,      // ALU field word (the opcode as the data ALU sees it)
  CS_PIPE_CLASS_FLAGS = 77,   // class attribute flags
  CS_PIPE_FETCH = 78,         // fetch latch (address of the next fetch)
  CS_PIPE_NEXT_PC = 79,       // next-pc latch
  CS_PIPE_ALT_NEXT = 80,      // reserved: alternate next-address latch
  CS_PIPE_OMR_PENDING = 81,   // memory-map omr: pending and applied
  CS_PIPE_OMR_APPLIED = 82,
  CS_PIPE_EXT_PEND_P = 83,    // an external access is pending on P, X, Y
  CS_PIPE_EXT_PEND_X = 84,
  CS_PIPE_EXT_PEND_Y = 85,
  CS_PIPE_EXT_NOW = 86,       // the external access made in this cycle
  CS_PIPE_EXT_DIR = 87,       // reserved: its direction (1 write)
  CS_PIPE_CONTENTION = 88,
  CS_PIPE_CONT_HOLD = 89,
  CS_PIPE_BUS_UNAVAIL = 90,   // reserved
  CS_PIPE_WAIT_COUNT = 91,    // wait states left
  CS_PIPE_EXT_FLAG = 92,      // external-access flag of the core (cleared by reset)
  CS_PIPE_NEW_INSTR = 93,     // a new instruction entered decode
  CS_PIPE_SWALLOW = 94,       // completions to ignore after a restart
  CS_PIPE_WIN_DELAY0 = 95,    // 74711: the two window delay counters,
  CS_PIPE_WIN_DELAY1 = 96,    // read (0) and write (1)
  CS_PIPE_BIT_PENDING = 97,   // a bit operation runs on the data read

  // Interrupt requests, each 0 (none) or the request's level, and the
  // current level fields of IRQA-IRQD from ipr: asked at every boundary.
  CS_IRQ_NMI = 98,
  CS_IRQ_ILLEGAL = 99,
  CS_IRQ_STACK = 100,
  CS_IRQ_TRACE = 101,
  CS_IRQ_SWI = 102,
  CS_IRQ_A = 103,
  CS_IRQ_B = 104,
  CS_IRQ_C = 105,             // 81055 only
  CS_IRQ_D = 106,             // 81055 only
  CS_IRQ_LEVEL_A = 107,
  CS_IRQ_LEVEL_B = 108,
  CS_IRQ_LEVEL_C = 109,
  CS_IRQ_LEVEL_D = 110,
  CS_SVC_ACTIVE = 111,        // service sequence: in service
  CS_REP_ACTIVE = 112,
  CS_TRACE_T_PREV = 113,      // reserved: sr bit 13 in the previous cycle
  CS_TRACE_REQUEST = 114,
  CS_TRACE_T = 115,           // reserved: sr bit 13 now

  // Data ALU: the operand descriptor (sim_alu_decode_parallel fills it,
  // phase 1 fetches, phase 2 computes; it survives between the two clocks
  // of the cycle), in this order.
  CS_ALU_OP = 116,      // operation index 1-39 (0: none)
  CS_ALU_PHASE = 117,   // 1 operands to fetch, 2 compute
  CS_ALU_SRC1 = 118,    // first source code (or the opcode of an immediate multiply)
  CS_ALU_SRC2 = 119,    // second source code (multiplies)
  CS_ALU_DST = 120,     // destination code
  CS_ALU_PSIGN = 121,   // product sign flag: 1 positive, 0 negated
  CS_ALU_S2 = 122,      // the second multiply source as fetched (24 bits)
  CS_ALU_SR = 123,      // working sr of the operation
  CS_ALU_SR_WB = 124,   // 1: the working sr goes back to sr after the operation
  // Operands and intermediate values of the operation in flight, each part
  // in its own word. The order of the parts differs per value, as listed.
  CS_ALU_S_MID = 125,   // source S: middle, low, extension
  CS_ALU_S_LOW = 126,
  CS_ALU_S_EXT = 127,
  CS_ALU_D_LOW = 128,   // destination D as fetched: low, middle, extension
  CS_ALU_D_MID = 129,
  CS_ALU_D_EXT = 130,
  CS_ALU_DM_LOW = 131,  // modified destination D' (shifted D of addl, subl,
  CS_ALU_DM_MID = 132,  // addr, subr, div; complement of abs)
  CS_ALU_DM_EXT = 133,
  CS_ALU_R_LOW = 134,   // result R of the last computation (before the
  CS_ALU_R_MID = 135,   // write-back cuts the extension to 8 bits)
  CS_ALU_R_EXT = 136,
  CS_ALU_A_MID = 137,   // addend A: the second operand as added
  CS_ALU_A_LOW = 138,
  CS_ALU_A_EXT = 139,

  // Address generation unit: two halves. Half 0 serves r0-r3 (with n0-n3,
  // m0-m3), half 1 r4-r7. Each has three work words (the r, m and n of the
  // register in use) and the output latch (the updated address, written
  // back by core_agu_operand or set by a debugger write of one of its r
  // registers).
  CS_AGU_BASE = 140,    // half h: CS_AGU_BASE + CS_AGU_STRIDE * h + CS_AGU_*
  CS_AGU_STRIDE = 4,
  CS_AGU_R = 0,
  CS_AGU_M = 1,
  CS_AGU_N = 2,
  CS_AGU_LATCH = 3,     // words 143 (lower half) and 147 (upper half)

  // ---- the rest (words 148-296) ----------------------------------------------

  // System stack: 16 slots of two 16-bit halves. Slot 0 is never written by
  // a push (a push advances the pointer first).
  CS_STACK_HI = 148,    // ssh slots 0-15: 148-163
  CS_STACK_LO = 164,    // ssl slots 0-15: 164-179

  // reserved: absolute-address latches of the address unit's lower and
  // upper half
  CS_ABS_LATCH_LO = 180,
  CS_ABS_LATCH_HI = 181,

  // reserved: a bit operation's number and kind, the control record of the
  // cycle (8 words, 184-191), its move record (3 words, 192-194) and class
  // value; the kinds of the next cycle, the register codes of the X and Y
  // buses, bus use, the cycle's immediate and condition, the effective-address
  // fields, the X, Y and P addresses of this cycle and the next, data words,
  // transfer latch, space codes, external and internal accesses
  CS_PIPE_BIT_NUM = 182,
  CS_PIPE_BIT_KIND = 183,
  CS_PIPE_CTL_REC = 184,
  CS_PIPE_MOVE_REC = 192,
  CS_PIPE_CLASS_VALUE = 195,
  CS_PIPE_VALUE_KIND = 196,
  CS_PIPE_CTL_KIND = 197,
  CS_PIPE_MOVE_KIND = 198,
  CS_PIPE_XDST = 199,
  CS_PIPE_XSRC = 200,
  CS_PIPE_YDST = 201,
  CS_PIPE_YSRC = 202,
  CS_PIPE_BUS_USE = 203,
  CS_PIPE_IMM = 204,
  CS_PIPE_COND = 205,
  CS_PIPE_EA1 = 206,
  CS_PIPE_EA2 = 207,
  CS_PIPE_XADDR = 208,
  CS_PIPE_YADDR = 209,
  CS_PIPE_PADDR = 210,
  CS_PIPE_XADDR_NEXT = 211,
  CS_PIPE_YADDR_NEXT = 212,
  CS_PIPE_PADDR_NEXT = 213,
  CS_PIPE_XDATA = 214,
  CS_PIPE_YDATA = 215,
  CS_PIPE_PDATA = 216,
  CS_PIPE_LATCH = 217,
  CS_PIPE_XSPACE = 218,
  CS_PIPE_YSPACE = 219,
  CS_PIPE_PSPACE = 220,
  CS_PIPE_EXTERNAL = 221,
  CS_PIPE_INTERNAL = 222,

  // Interrupt lines and the service sequence.
  CS_PIN_IRQ_A = 223,         // pin levels of the interrupt lines
  CS_PIN_IRQ_B = 224,
  CS_PIN_IRQ_C = 225,
  CS_PIN_IRQ_D = 226,
  CS_EDGE_A = 227,            // edge latches
  CS_EDGE_B = 228,
  CS_EDGE_C = 229,
  CS_EDGE_D = 230,
  CS_PREV_A = 231,            // reserved: previous levels of IRQA-IRQD
  CS_PREV_B = 232,
  CS_PREV_C = 233,
  CS_PREV_D = 234,
  CS_PREV_NMI = 235,
  CS_STACK_ERR_LATCH = 236,
  CS_RESET_PIN = 237,
  CS_ARB_PENDING = 238,       // arbitration result
  CS_ARB_VECTOR = 239,
  CS_ARB_GROUP = 240,
  CS_ARB_LEVEL = 241,
  CS_SVC_STATE = 242,         // 0, 1, 2, 4, 8, 12
  CS_SVC_PREV_STATE = 243,
  CS_SVC_BOUNDARIES = 244,    // instruction boundaries since the start
  CS_SVC_ACK_PENDING = 245,   // reserved
  CS_SVC_RETURN = 246,        // return-address words
  CS_SVC_CONTINUE = 247,      // reserved
  CS_NMI_ARMED = 248,         // reserved: 81000/81011: NMI from the undriven IRQB pin taken once

  // Loops and REP.
  CS_REP_SAVED_LC = 249,
  CS_REP_ENDED = 250,
  // reserved: P address equals la, lc equals 1, the loop goes on or exits,
  // the condition of this cycle held, next-pc source selector
  CS_LOOP_AT_LA = 251,
  CS_LOOP_LC_ONE = 252,
  CS_LOOP_CONTINUE = 253,
  CS_LOOP_EXIT = 254,
  CS_COND_TAKEN = 255,
  CS_NEXT_PC_SOURCE = 256,

  CS_TRACE_LATCH = 257,

  // Host-memory window of 74711.
  CS_WIN_LATCH = 258,         // the value the window answers the next read with

  // ---- spare: free for later pieces, saved and restored like the rest ------
  CS_SPARE = 259,             // 259-296
};

// The order in which the state file keeps the words (fixed: files written
// before and after must read alike): runs of words that lie side by side
// both there and in the array, in the file's order.
struct core_word_run {
  int first, count;
};
constexpr core_word_run core_saved_runs[] = {
    {0, CS_REG_ROWS},
    {CS_STACK_HI, 32},          // ssh, then ssl slots
    {CS_AGU_BASE, 2 * CS_AGU_STRIDE},
    {CS_ABS_LATCH_LO, 2},
    {CS_ALU_S_MID, 15},         // S, D, D', R, A
    {CS_ALU_OP, 9},             // the operand descriptor
    {CS_PIPE_OPCODE, 8},        // opcode to ALU field word
    {CS_PIPE_BIT_NUM, 14},      // bit operation to class value
    {CS_PIPE_CLASS_FLAGS, 1},
    {CS_PIPE_VALUE_KIND, 27},
    {CS_PIPE_FETCH, 20},        // fetch latch to bit pending
    {CS_IRQ_NMI, 13},
    {CS_PIN_IRQ_A, 19},         // pins to arbitration level
    {CS_SVC_ACTIVE, 1},
    {CS_SVC_STATE, 7},
    {CS_REP_ACTIVE, 1},
    {CS_REP_SAVED_LC, 8},
    {CS_TRACE_T, 1},
    {CS_TRACE_T_PREV, 1},
    {CS_TRACE_LATCH, 1},
    {CS_TRACE_REQUEST, 1},
    {CS_WIN_LATCH, 1},
    {CS_PIPE_CYCLES, 14},       // the instruction in flight to the boundary's decision
    {CS_SPARE, CORE_STATE_WORDS - CS_SPARE},
};
struct core_saved_order {
  uint16_t word[CORE_STATE_WORDS];  // the array's word at each place of the file
  bool complete;                    // every word exactly once
};
constexpr core_saved_order core_make_saved_order() {
  core_saved_order o{};
  bool seen[CORE_STATE_WORDS] = {};
  int at = 0;
  o.complete = true;
  for (const core_word_run& r : core_saved_runs)
    for (int k = 0; k < r.count; k++) {
      const int w = r.first + k;
      if (at >= CORE_STATE_WORDS || w >= CORE_STATE_WORDS || seen[w]) {
        o.complete = false;
        return o;
      }
      seen[w] = true;
      o.word[at++] = uint16_t(w);
    }
  o.complete = at == CORE_STATE_WORDS;
  return o;
}
inline constexpr core_saved_order core_saved_word = core_make_saved_order();
static_assert(core_saved_word.complete);
static_assert(CS_STACK_LO == CS_STACK_HI + 16 && CS_PIPE_MOVE_REC == CS_PIPE_CTL_REC + 8 &&
              CS_PIPE_CLASS_VALUE == CS_PIPE_MOVE_REC + 3);
static_assert(CS_SPARE < CORE_STATE_WORDS);

// Register codes of the data ALU's operand descriptor beyond the word numbers
// of the register rows (1-3 a0-a2, 5-7 b0-b2, 43 x0, 44 x1, 46 y0, 47 y1;
// 2 and 6 as destinations mean a1 only and b1 only).
constexpr uint32_t CS_CODE_A = 300;
constexpr uint32_t CS_CODE_B = 301;
constexpr uint32_t CS_CODE_X = 304;
constexpr uint32_t CS_CODE_Y = 305;
constexpr uint32_t CS_NONE_CODE = 0xFFFFFFFEu;  // -2: no register

// Condition bits of sr.
constexpr uint32_t SR_C = 0x01;
constexpr uint32_t SR_V = 0x02;
constexpr uint32_t SR_Z = 0x04;
constexpr uint32_t SR_N = 0x08;
constexpr uint32_t SR_U = 0x10;
constexpr uint32_t SR_E = 0x20;
constexpr uint32_t SR_L = 0x40;
constexpr uint32_t SR_S = 0x80;
constexpr uint32_t SR_SCALE_DOWN = 0x400;  // scaling mode, bits 10-11
constexpr uint32_t SR_SCALE_UP = 0x800;
constexpr uint32_t SR_DP = 0x4000;         // double-precision multiply mode (not 81000/81011)

// What a piece of the core needs besides the words: the device's variant
// and the change and read bookkeeping of the register rows. The bookkeeping
// lives with the device (attribute words, streams, history); the hooks let
// the core's pieces report to it without knowing it. A null hook does
// nothing.
struct core_ctx;
// A change of a register row: for a part (a0, x1, ...) the bookkeeping
// includes its composite parent; for a composite row (CS_A, CS_B, CS_X, CS_Y)
// it covers every part and the composite once.
typedef void (*core_note_fn)(core_ctx& c, int row);

// reg_attr: the attribute word beside every simulated register.
enum : uint32_t {
  ATTR_READ = 0x10000,          // read since the last breakpoint check
  ATTR_WRITTEN = 0x20000,       // written since the last breakpoint check
  ATTR_SHOWN_READ = 0x40000,    // display marks
  ATTR_SHOWN_CHANGED = 0x80000,
  ATTR_IN_UNTIMED = 0x400000,   // streams attached to the register
  ATTR_IN_TIMED = 0x4000000,
  ATTR_OUT_UNTIMED = 0x800000,
  ATTR_OUT_TIMED = 0x1000000,
  ATTR_CHANGE = ATTR_WRITTEN | ATTR_SHOWN_CHANGED,
  ATTR_TAKEN = ATTR_READ | ATTR_SHOWN_READ,
  ATTR_OUT = ATTR_OUT_UNTIMED | ATTR_OUT_TIMED,
  ATTR_IN = ATTR_IN_UNTIMED | ATTR_IN_TIMED,
};

// What a mark of a register row reaches, worked out once per device: the
// row's width mask, its composite parent (the row itself when none), the
// parts of a composite, and whether the mark has more to do than set bits
// (a side effect, an access to record, a row the type does not have).
struct core_mark_row {
  uint32_t mask;
  uint8_t parent;
  uint8_t first;   // composite: the first part's row
  uint8_t parts;   // composite: the count of parts (two or three), else 0
  uint8_t slow;
  uint64_t bits;     // the rows a mark sets (bit r: row r)
  uint64_t in_bits;  // the rows whose input stream a read of the row takes
};

// The marks of plain rows gathered as masks of rows while a run driver's
// batch runs, set in the attribute words when someone looks at them
// (sim_device_sync): a mark is then an OR, whatever it reaches.
struct core_lazy_marks {
  uint64_t read, change;
};

// What an instruction reads of it comes first (the hooks, rarely called,
// last), so that it takes one cache line.
struct core_ctx {
  uint32_t* w = nullptr;        // CORE_STATE_WORDS words
  // The marks of a plain row are set here, without a call: the attribute
  // words of the rows and the table of what each mark reaches (null: every
  // mark goes to the hooks). A row with a stream attached takes the hooks.
  uint32_t* attr = nullptr;
  const core_mark_row* marks = nullptr;
  // In a batch: the marks gather here (null: set at once), but those of
  // rows with an input (lazy_in) or output stream (lazy_out), which take
  // the hooks.
  core_lazy_marks* lazy = nullptr;
  uint64_t lazy_in = 0, lazy_out = 0;
  uint32_t model_bits = 0;      // the device type's model bits
  bool v1 = false;              // 81000/81011 core: no multiple wrap, no
                                // extended-core forms, no double precision
  bool agu_plain = false;       // r0-r7, m0-m7 and n0-n7 are plain rows of the table
  void* owner = nullptr;        // the device instance, for the hooks
  core_note_fn note_changed = nullptr;
  // A row taken as an operand (a composite row: every part): marks it read,
  // and may first replace its words with the next value of an attached input
  // stream, so callers read the words after the call.
  core_note_fn note_read = nullptr;
};

// The 81000 and 81011 (model bits 1 and 2) carry the base core; every other
// model the extended one.
constexpr bool core_model_is_v1(uint32_t model_bits) { return (model_bits & ~3u) == 0; }

// The marks of a row in a batch that gathers them, where the caller found
// the row plain and without a stream: what the fast marks do there.
__attribute__((always_inline)) inline void core_mark_read_gathered(core_ctx& c, int row) {
  c.lazy->read |= c.marks[row].bits;
}
__attribute__((always_inline)) inline void core_mark_changed_gathered(core_ctx& c, int row) {
  const core_mark_row& m = c.marks[row];
  c.lazy->change |= m.bits;
  if (!m.parts) {
    c.w[row] &= m.mask;
  } else {
    const int p0 = m.first, p1 = p0 + 1, p2 = p0 + m.parts - 1;
    c.w[p0] &= c.marks[p0].mask;
    c.w[p1] &= c.marks[p1].mask;
    c.w[p2] &= c.marks[p2].mask;
  }
}

// The change marks of a row with nothing more to do; false leaves it to the
// hook. Always inline: where the row is a constant its tests fold away.
__attribute__((always_inline)) inline bool core_mark_changed_fast(core_ctx& c, int row) {
  if (!c.marks || unsigned(row) >= unsigned(CS_REG_ROWS)) return false;
  const core_mark_row& m = c.marks[row];
  if (m.slow) return false;
  uint32_t* at = c.attr;
  if (c.lazy) {
    if (m.bits & c.lazy_out) return false;
    core_mark_changed_gathered(c, row);
    return true;
  }
  if (!m.parts) {
    if ((at[row] | at[m.parent]) & ATTR_OUT) return false;
    at[row] |= ATTR_CHANGE;
    at[m.parent] |= ATTR_CHANGE;
    c.w[row] &= m.mask;
    return true;
  }
  // A composite has two or three parts: p2 is the second again for two, and
  // marking a part twice is marking it once.
  const int p0 = m.first, p1 = p0 + 1, p2 = p0 + m.parts - 1;
  if ((at[row] | at[p0] | at[p1] | at[p2]) & ATTR_OUT) return false;
  at[p0] |= ATTR_CHANGE;
  at[p1] |= ATTR_CHANGE;
  at[p2] |= ATTR_CHANGE;
  c.w[p0] &= c.marks[p0].mask;
  c.w[p1] &= c.marks[p1].mask;
  c.w[p2] &= c.marks[p2].mask;
  at[row] |= ATTR_CHANGE;
  return true;
}

// The read marks of a row without an input stream; false leaves it to the
// hook.
__attribute__((always_inline)) inline bool core_mark_read_fast(core_ctx& c, int row) {
  if (!c.marks || unsigned(row) >= unsigned(CS_REG_ROWS)) return false;
  const core_mark_row& m = c.marks[row];
  if (m.slow) return false;
  if (c.lazy) {
    if (m.in_bits & c.lazy_in) return false;
    core_mark_read_gathered(c, row);
    return true;
  }
  uint32_t* at = c.attr;
  if (!m.parts) {
    if (at[row] & ATTR_IN) return false;
    at[row] |= ATTR_TAKEN;
    at[m.parent] |= ATTR_TAKEN;
    return true;
  }
  const int p0 = m.first, p1 = p0 + 1, p2 = p0 + m.parts - 1;
  if ((at[p0] | at[p1] | at[p2]) & ATTR_IN) return false;
  at[p0] |= ATTR_TAKEN;
  at[p1] |= ATTR_TAKEN;
  at[p2] |= ATTR_TAKEN;
  at[row] |= ATTR_TAKEN;
  return true;
}

// The read marks of an address register's r, m and n (plain rows, agu_plain);
// false when one of them has an input stream, or r an output stream that
// its update reaches (write_back), which leaves them to the address unit's
// own calls.
__attribute__((always_inline)) inline bool core_mark_agu_read(core_ctx& c, uint32_t reg, bool write_back) {
  const uint32_t r_row = CS_R0 + reg, m_row = CS_M0 + reg, n_row = CS_N0 + reg;
  if (!c.agu_plain) return false;
  if (c.lazy) {
    const uint64_t rmn = uint64_t(1) << r_row | uint64_t(1) << m_row | uint64_t(1) << n_row;
    if ((rmn & c.lazy_in) || (write_back && ((uint64_t(1) << r_row) & c.lazy_out))) return false;
    c.lazy->read |= rmn;
    return true;
  }
  uint32_t* at = c.attr;
  if (((at[r_row] | at[m_row] | at[n_row]) & ATTR_IN) || (write_back && (at[r_row] & ATTR_OUT)))
    return false;
  at[r_row] |= ATTR_TAKEN;
  at[m_row] |= ATTR_TAKEN;
  at[n_row] |= ATTR_TAKEN;
  return true;
}

// The change marks of an address register r after its update (a plain row
// without an output stream, as core_mark_agu_read found).
__attribute__((always_inline)) inline void core_mark_agu_changed(core_ctx& c, uint32_t reg) {
  const uint32_t r_row = CS_R0 + reg;
  if (c.lazy) c.lazy->change |= uint64_t(1) << r_row;
  else c.attr[r_row] |= ATTR_CHANGE;
  c.w[r_row] &= c.marks[r_row].mask;
}

inline void core_note_changed(core_ctx& c, int row) {
  if (!core_mark_changed_fast(c, row) && c.note_changed) c.note_changed(c, row);
}
inline void core_note_read(core_ctx& c, int row) {
  if (!core_mark_read_fast(c, row) && c.note_read) c.note_read(c, row);
}

}  // namespace DSP_NS
