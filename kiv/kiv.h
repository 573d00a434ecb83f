// kiv: post-optimizer of DSP assembly text. It cuts the text into blocks of
// straight-line instructions, repacks each block's operations into as few
// instruction words as the parallel-move rules allow, and writes it back.
// kiv shares nothing with the debuggers and simulators.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kiv {

// Where the rules leave a choice open, kiv decides as follows (one list,
// tested in tests/kiv):
// - successor lists keep their entries in the order the edges are found,
//   each new edge appended, duplicates included (kiv_dep.cpp);
// - the graph dump writes a blank line after the operations of each word;
//   the chain dump has no blank lines between resources (kiv_dep.cpp);
// - every resource 0-44 is live at a block's end (the accumulator parts,
//   x0-y1, the address unit, sr, and 34-43, which name nothing but get
//   their USE node all the same), the three memories, and ccr unless the
//   block ends in a barrier that reads ccr itself;
// - "class" in the heuristic is the priority class of kiv_op_priority;
// - the decision "last used" at the end of a complete exhaustive run is the
//   one whose choice picked the last group placed; stepping back at a
//   decision forgets every decision after it (kiv_sched.cpp);
// - a run that cannot place anything even in an empty word with no address
//   register pending, or ends with operations left over, fails.
// Where following the rules to the letter would change what a program
// computes, or write a word that does not assemble:
// - a conditional transfer (tcc) also reads its destinations, and norm
//   reads the flags its step depends on (kiv_parse.cpp);
// - every flag-setting data-ALU operation, norm and every move of an
//   accumulator read mr (the scaling mode); operations that leave some
//   condition bits unchanged (abs, neg, clr, tst, rnd, the multiplies, the
//   logic operations and shifts, div, the bit operations) read ccr; lua
//   writes no ccr; moves of accumulators use the sticky-bit resource that
//   andi/ori on ccr and tlc/tls define; a10 and b10 name all three parts;
//   an immediate beside a register move is written with the long-form
//   prefix and no short immediate joins a register move (kiv_parse.cpp,
//   kiv_sched.cpp);
// - no word holds two operations that write one register or a part of one,
//   whatever the pairing rules say (kiv_move_fits); an input word that does
//   is kept as written, like a line kiv cannot read, and so is a move whose
//   source is an expression without '#', which the assembler takes for an
//   address (kiv_parse.cpp);
// - a word holding a register-to-register move and an immediate move
//   prints the immediate move first, where the assembler reads it; such a
//   word is read only when the register move's source is a data register,
//   the only register move the grammar takes after another move.

// ---------------------------------------------------------------- records

enum kiv_opcode {
  OP_LOWER_BOUND, OP_ABS, OP_ADC, OP_ADD, OP_ADDL, OP_ADDR, OP_AND, OP_ANDI, OP_ASL, OP_ASR,
  OP_BCHG, OP_BCLR, OP_BSET, OP_BTST, OP_CLR, OP_CMP, OP_CMPM, OP_DEBUG, OP_DEC, OP_DIV,
  OP_DO, OP_ENDDO, OP_EOR, OP_ILLEGAL, OP_INC, OP_J, OP_JCLR, OP_JMP, OP_JS, OP_JSCLR,
  OP_JSET, OP_JSR, OP_JSSET, OP_LSL, OP_LSR, OP_LUA, OP_UPDATE, OP_MOVE, OP_MAC, OP_MACR,
  OP_MPY, OP_MPYR, OP_NEG, OP_NOP, OP_NORM, OP_NOT, OP_OR, OP_ORI, OP_REP, OP_RESET,
  OP_RND, OP_ROL, OP_ROR, OP_RTI, OP_RTS, OP_SBC, OP_STOP, OP_SUB, OP_SUBL, OP_SUBR,
  OP_SWI, OP_T, OP_TFR, OP_TST, OP_WAIT, OP_UPPER_BOUND
};
extern const char* const kiv_opcode_names[OP_UPPER_BOUND + 1];

enum kiv_sub_op {
  SUB_LOWER_BOUND, NO_SUB_OPR,
  CC_CC, CC_GE, CC_NE, CC_PL, CC_NN, CC_EC, CC_LC, CC_GT, CC_CS, CC_LT, CC_EQ, CC_MI,
  CC_NR, CC_ES, CC_LS, CC_LE,
  NO_PREC_PRINT, CC_AS_INPUT, NO_CC_UPDATE, CC_UPDATE, ROTATE, LOGIC_SHIFT, NEGATE_MULT,
  SUB_UPPER_BOUND
};
extern const char* const kiv_sub_op_names[SUB_UPPER_BOUND + 1];
inline bool kiv_is_condition(int sub) { return sub >= CC_CC && sub <= CC_LE; }

// Operand kinds.
enum { KIND_EXPR = 1, KIND_EA = 2, KIND_REG = 3, KIND_XMEM = 4, KIND_YMEM = 5,
       KIND_LMEM = 6, KIND_PMEM = 7 };
// Register size classes.
enum { RC_SINGLE = 3, RC_PAIR = 4, RC_ACC = 5, RC_AB = 6, RC_BA = 7 };
// Addressing modes.
enum { AM_IND = 8, AM_POSTINC = 9, AM_POSTDEC = 10, AM_PREDEC = 11, AM_POSTINC_N = 12,
       AM_POSTDEC_N = 13, AM_INDEX_N = 14, AM_ABS = 15 };
// Register numbers.
enum { REG_A0 = 0, REG_A1, REG_A2, REG_B0, REG_B1, REG_B2, REG_X0, REG_X1, REG_Y0, REG_Y1,
       REG_R0 = 10, REG_M7 = 33,
       REG_SR = 44, REG_OMR, REG_SP, REG_SSH, REG_SSL, REG_LA, REG_LC, REG_CCR, REG_ER,
       REG_IER, REG_MR,
       // Not a register of the text: the sticky scaling and limit bits of
       // ccr, which moves of accumulators set (never printed).
       REG_STICKY };
inline int kiv_reg_r(int k) { return 10 + 3 * k; }
inline int kiv_reg_n(int k) { return 11 + 3 * k; }
inline int kiv_reg_m(int k) { return 12 + 3 * k; }
inline bool kiv_is_areg(int n) { return n >= 10 && n <= 33; }
inline bool kiv_is_rreg(int n) { return kiv_is_areg(n) && (n - 10) % 3 == 0; }
inline bool kiv_is_nreg(int n) { return kiv_is_areg(n) && (n - 10) % 3 == 1; }
inline bool kiv_is_mreg(int n) { return kiv_is_areg(n) && (n - 10) % 3 == 2; }
inline bool kiv_is_ctrl(int n) { return n >= REG_SR && n <= REG_MR; }

// Expression node types.
enum { EX_REG = 1, EX_SYM = 2, EX_INT = 3, EX_AND = 7, EX_OR = 8, EX_XOR = 9, EX_LT = 12,
       EX_GT = 14, EX_ADD = 18, EX_SUB = 19, EX_MUL = 20, EX_DIV = 21, EX_MOD = 22,
       EX_NEG = 24, EX_NOT = 25, EX_LNOT = 26, EX_PFX_GT = 27, EX_PFX_LT = 28,
       EX_PFX_LTLT = 29 };

// Operation class bits.
enum : uint32_t { CL_WHOLE = 1, CL_ALU = 2, CL_UPDATE = 4, CL_X = 8, CL_Y = 16, CL_L = 32,
                  CL_R = 64, CL_BARRIER = 0x40000000u };
constexpr uint32_t CL_KINDS = 127;
constexpr uint32_t CL_DATA_MOVES = CL_X | CL_Y | CL_L | CL_R;

// Operand flag: the output copy of an address register that an addressing
// mode modifies.
constexpr int OPF_MODIFIED = 1;

struct kiv_operand;

struct kiv_expr {
  int shared;
  int type;
  kiv_operand* reg;     // EX_REG
  const char* sym;      // EX_SYM (interned, never freed)
  int32_t value;        // EX_INT
  kiv_expr* left;       // binary, unary and prefix nodes
  kiv_expr* right;      // binary nodes
};

struct kiv_operand {
  int shared;
  int kind;
  int cls;              // register size class, addressing mode, or 1 for an expression
  int regno;            // KIND_REG
  kiv_expr* expr;       // every other kind
  int flags;
};

constexpr int KIV_MAX_OPERANDS = 8;
constexpr int KIV_MAX_OPS = 5;
constexpr int KIV_MAX_WORDS = 50;

struct kiv_operation {
  int shared;
  int opcode;
  int subop;
  uint8_t n_out;
  uint8_t n_in;
  kiv_operand* out[KIV_MAX_OPERANDS];
  kiv_operand* in[KIV_MAX_OPERANDS];
  uint32_t cls;
};

struct kiv_instruction {
  int shared;
  uint8_t n_ops;
  kiv_operation* ops[KIV_MAX_OPS];
};

struct kiv_block {
  int shared;
  int loop;             // inside a marked loop
  int count;
  kiv_instruction* ins[KIV_MAX_WORDS];
  std::string text;     // pass-through text, each line ending in '\n'
  bool has_stop;
  std::string stop;     // the line that failed to parse, verbatim with its line end
  bool flags_live;      // the code after the block may test the flags
};

// ---------------------------------------------------------------- memory

void* kiv_malloc(size_t size);
char* kiv_strdup(const char* s);
void kiv_free(void* p);
const char* kiv_intern(const char* s, size_t len);

// Test hook: the allocation routine fails after this many more allocations
// (-1: never).
extern long kiv_alloc_fail_after;

kiv_operand* kiv_operand_alloc();
void kiv_operand_release(kiv_operand* o);
kiv_operation* kiv_operation_alloc();
void kiv_operation_release(kiv_operation* o);
kiv_instruction* kiv_instruction_alloc();
void kiv_instruction_release(kiv_instruction* i);

kiv_expr* kiv_expr_copy(const kiv_expr* e);
kiv_operand* kiv_operand_copy(kiv_operand* o);
kiv_operation* kiv_operation_copy(kiv_operation* o);
kiv_instruction* kiv_instruction_copy(kiv_instruction* i);
void kiv_expr_free(kiv_expr* e);
void kiv_operand_free(kiv_operand* o);
void kiv_operation_free(kiv_operation* o);
void kiv_instruction_free(kiv_instruction* i);
kiv_block* kiv_block_new();
void kiv_block_free(kiv_block* b);

extern kiv_operand kiv_ccr_operand;           // the implicit condition-code register
extern kiv_operand kiv_sticky_operand;        // the implicit sticky bits of ccr
kiv_operand* kiv_ctrl_operand(int regno);     // static operand of a named control register
kiv_operand* kiv_reg_operand(int regno, int cls);
kiv_expr* kiv_expr_new(int type);

// ---------------------------------------------------------------- errors

// Cleanup run before an error ends the process (removes the temporary file).
void kiv_set_cleanup(void (*fn)());
[[noreturn]] void kiv_die(int status);
[[noreturn]] void kiv_fatal(const char* fmt, const char* arg);
// What an error line quotes of a text: a long one (a word of an option file
// may run to 64 KB) by its first and last characters, 80 in all.
void kiv_put_quoted(const char* s, FILE* f);
[[noreturn]] void kiv_internal_error(const char* what);

// ---------------------------------------------------------------- scanner

// Token classes; single characters are their own code.
enum {
  T_END = -1, T_EOL = 256, T_DIRECTIVE, T_COMMENT, T_NUMBER, T_XMEM, T_YMEM, T_LMEM, T_PMEM,
  T_ACC, T_ACC_PART, T_XY_PAIR, T_XY_REG, T_R_REG, T_N_REG, T_M_REG, T_CTRL_REG, T_MOVE,
  T_ADD_OP, T_ADC_OP, T_UNARY_OP, T_TST_OP, T_CMP_OP, T_DIV_OP, T_NOT_OP, T_LOGIC_OP,
  T_MULT_OP, T_ADDL_OP, T_TFR_OP, T_TCC_OP, T_BITJUMP_OP, T_BTST_OP, T_BITOP_OP, T_DO_OP,
  T_JUMP_OP, T_LUA_OP, T_IMMLOGIC_OP, T_NORM_OP, T_REP_OP, T_NOOPERAND_OP, T_IDENT
};

struct kiv_token {
  int cls;
  int regno, rcls;        // registers
  int opcode, subop;      // mnemonics
  int32_t num;            // numbers
  bool hash;              // a '#' stood before it
  const char* ident;      // identifiers (interned)
  std::string text;       // comments and directives, with '\n' appended
};

extern int kiv_loop_flag;
// Scans one line (without its line end) into tokens ending with T_END.
// Returns false when the line cannot be scanned into the grammar's tokens
// (a number that does not fit 32 bits, a lone h skipped as a blank).
bool kiv_scan_line(const char* line, size_t len, std::vector<kiv_token>& toks, int* n);
// Looks a word up in the keyword table; returns its token class or 0.
int kiv_scan_keyword(const char* w, size_t len, kiv_token* t);

// ---------------------------------------------------------------- parser

enum { LINE_TEXT = 0, LINE_DIRECTIVE = 1, LINE_INSTR = 2 };
struct kiv_line {
  int ok;
  int kind;
  std::string text;            // comment, directive or "\n"
  kiv_instruction* instr;      // LINE_INSTR
};
// Parses one line (without its line end).
void kiv_parse_line(const char* line, size_t len, kiv_line* out);

void kiv_classify_moves(kiv_instruction* ins);
void kiv_add_ea_registers(kiv_operation* op, bool modifying);
void kiv_add_ea_register(kiv_operation* op, kiv_operand* o, bool modifying);

// ---------------------------------------------------------------- blocks and text

// Line source of the block reader.
struct kiv_reader {
  FILE* in;
  bool prev_rep;          // the last instruction read was a rep
  bool crlf;              // the text uses CR LF line ends
  bool crlf_known;
  bool read_error;
  bool too_long;          // reading stopped at a line longer than KIV_LINE_MAX
  long line;              // lines read (the long one included)
};
// An assembly line is short: a longer one (a device that never ends, a
// file of NULs) ends the run instead of taking all memory.
constexpr size_t KIV_LINE_MAX = 65536;
// The pass-through text a block holds before it ends.
constexpr size_t KIV_TEXT_HELD = 65536;
void kiv_reader_init(kiv_reader* r, FILE* in);
kiv_block* kiv_read_block(kiv_reader* r);

// Canonical text of one instruction (with '\n').
void kiv_print_instruction(const kiv_instruction* ins, std::string& out);
void kiv_print_operand(const kiv_operand* o, std::string& out);
void kiv_format_block(const kiv_block* b, std::string& out, bool crlf);

// ---------------------------------------------------------------- dependence analysis

constexpr int KIV_NODES = KIV_MAX_WORDS * KIV_MAX_OPS + 1;
constexpr int KIV_END_NODE = KIV_MAX_WORDS * KIV_MAX_OPS;
constexpr int KIV_RESOURCES = 90;
constexpr int RES_PMEM = 87, RES_XMEM = 88, RES_YMEM = 89;

struct kiv_node {
  uint8_t word;
  uint8_t op;
  int kind;               // 1 USE, 2 DEF; 0 in successor lists
  kiv_node* next;
};

extern int kiv_dump_chains;
extern int kiv_dump_graph;

struct kiv_graph {
  int pred[KIV_NODES];
  kiv_node* use_succ[KIV_NODES];
  kiv_node* def_succ[KIV_NODES];
  uint8_t pclass[KIV_NODES];
  kiv_node* ties[KIV_MAX_WORDS];
  kiv_node* pending[KIV_MAX_WORDS];
  kiv_node* chains[KIV_RESOURCES];
};
extern kiv_graph kiv_dd;

// Number of register resources a register operand names: a data register
// stands for its parts (a for a0 a1 a2, x for x0 x1, ab for all six
// accumulator parts), any other register for itself.
inline int kiv_reg_parts(const kiv_operand* o) {
  if (o->regno < REG_A0 || o->regno > REG_Y1) return 1;
  // a10 and b10 stand for the whole accumulator too: a load fills the
  // extension with the sign, a store goes through the limiter, which reads it.
  if (o->cls == RC_PAIR) return o->regno < REG_X0 ? 3 : 2;
  return o->cls == RC_ACC ? 3 : (o->cls == RC_AB || o->cls == RC_BA) ? 6 : 1;
}

// Registers an operation writes, one bit per register resource (the parts
// of accumulators and pairs, as the chains count them); memory writes do
// not count.
uint64_t kiv_written_registers(const kiv_operation* op);

kiv_node* kiv_node_new(int word, int op, int kind);
void kiv_node_chunks_recycle();
int kiv_operand_resource(const kiv_operand* o, int n, bool* memory);
int kiv_op_priority(const kiv_operation* op);
void kiv_build_chains(const kiv_block* b, FILE* dump);

// ---------------------------------------------------------------- scheduling

extern bool kiv_written_aregs[24];
// Search budget of one block, in group choices; the best schedule found
// within it stands.
extern long kiv_search_budget;
// Test hook: with pruning off the search walks every alternative.
extern bool kiv_search_prune;
// The heuristic compares priorities on their low 8 bits, taken as signed.
int kiv_priority_key(int16_t priority);
struct kiv_search_stats {
  long runs, steps, pruned;
  bool exhaustive;
  bool budget_hit;
};
extern kiv_search_stats kiv_last_search;

kiv_block* kiv_optimize_block(kiv_block* b);
bool kiv_move_fits(kiv_operation* const* word, int n, const kiv_operation* op);
bool kiv_alu_move_compatible(const kiv_operation* alu, const kiv_operation* move);
bool kiv_xr_pair_legal(const kiv_operation* rmove, const kiv_operation* m);
bool kiv_xy_pair_legal(const kiv_operation* xmove, const kiv_operation* ymove);
bool kiv_reads_updated_areg(const kiv_operation* op);
void kiv_mark_written_aregs(kiv_operation* const* word, int n);

// ---------------------------------------------------------------- driver

int kiv_main(int argc, char** argv);
// Output writer: every byte of the output goes through it so write errors
// are caught where they happen. Tests replace it to inject failures.
extern size_t (*kiv_write_hook)(const void* p, size_t n, FILE* f);

}  // namespace kiv
