// The C expression layer inside the symbolic subsystem: type words and their
// classes, the family parameters of the current device, expression-tree
// nodes, the evaluation stack, the shared text buffer, C error reporting,
// and the entries that the scanner, parser, operator typing, evaluator and
// value text share. cdb/cdb.h holds what the command core calls.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>

#include "base/config.h"
#include "cdb/cdb.h"
#include "cdb/cdb_scope.h"

namespace DSP_NS {

// ---------------------------------------------------------------- types

// Base types (bits 0-3, with bit 16 for the fixed-point kinds).
enum : uint32_t {
  T_VOID = 1, T_CHAR = 2, T_SHORT = 3, T_INT = 4, T_LONG = 5, T_FLOAT = 6, T_DOUBLE = 7,
  T_STRUCT = 8, T_UNION = 9, T_ENUM = 10, T_MOE = 11, T_UCHAR = 12, T_USHORT = 13, T_UINT = 14,
  T_ULONG = 15,
  T_FRAC = 0x10000, T_UFRAC = 0x10001, T_LFRAC = 0x10002, T_ULFRAC = 0x10003, T_ACCUM = 0x10004,
  T_LACCUM = 0x10005,
};
// Derivations in bits 4-5 of a type word.
enum : int { D_NONE = 0, D_PTR = 1, D_FCN = 2, D_ARY = 3 };

constexpr uint32_t cdb_base(uint32_t t) { return t & 0x1000Fu; }
constexpr int cdb_deriv(uint32_t t) { return int((t >> 4) & 3); }
constexpr bool cdb_is_ptr(uint32_t t) { return cdb_deriv(t) == D_PTR; }
constexpr bool cdb_is_fcn(uint32_t t) { return cdb_deriv(t) == D_FCN; }
constexpr bool cdb_is_ary(uint32_t t) { return cdb_deriv(t) == D_ARY; }
constexpr uint32_t cdb_decref(uint32_t t) { return ((t >> 2) & 0xFFFEBFF0u) | (t & 0x1000Fu); }
constexpr uint32_t cdb_incref(uint32_t t) { return ((t & ~0x1000Fu) << 2) | 0x10u | (t & 0x1000Fu); }
// A type with all six derivation slots used takes no further one.
constexpr bool cdb_derivations_full(uint32_t t) { return (t & 0xC000u) != 0; }

constexpr bool cdb_is_integral(uint32_t t) {
  return (t & ~0xFu) == 0 && ((t >= 2 && t <= 5) || (t >= 10 && t <= 15));
}
constexpr bool cdb_is_fixed(uint32_t t) { return t >= T_FRAC && t <= T_LACCUM; }
constexpr bool cdb_is_floating(uint32_t t) { return t == T_FLOAT || t == T_DOUBLE; }
constexpr bool cdb_is_arith(uint32_t t) { return cdb_is_integral(t) || cdb_is_fixed(t) || cdb_is_floating(t); }
constexpr bool cdb_is_scalar(uint32_t t) { return cdb_is_arith(t) || cdb_is_ptr(t); }
constexpr bool cdb_is_aggregate(uint32_t t) { return t == T_STRUCT || t == T_UNION; }
// Signed integral kinds (char, short, int, long, enum, enumeration member).
constexpr bool cdb_is_signed_int(uint32_t t) { return (t >= 2 && t <= 5) || t == 10 || t == 11; }
constexpr bool cdb_is_long_kind(uint32_t t) { return t == T_LONG || t == T_ULONG; }

// Location kinds of a value record.
enum : uint32_t {
  L_TEMP = 0, L_AUTO = 1, L_EXT = 2, L_STAT = 3, L_REG = 4, L_ARG = 9, L_REGPARM = 17, L_FIELD = 18,
  L_ARG_BLOCK = 19, L_HWREG = 0x80000000u,
};

// ------------------------------------------------------- family params

struct cdb_family_params {
  uint32_t family;
  uint32_t data_mask, ext_mask, addr_mask;
  int word_bits, ext_bits;
  uint32_t sign_bit, ext_sign_bit;
};
extern cdb_family_params cdb_fam;
inline bool cdb_fam_is(uint32_t a) { return cdb_fam.family == a; }
// 709 and 712: two-word floating format.
inline bool cdb_fam_dspfloat() { return cdb_fam.family == 709 || cdb_fam.family == 712; }
// The 16-bit families whose floating values live in fval.
inline bool cdb_fam_16() { return cdb_fam.family == 711 || (cdb_fam.family >= 713 && cdb_fam.family <= 716); }

// -------------------------------------------------------------- nodes

struct cdb_arg;

// One node of an expression tree.
struct cdb_node {
  cdb_node* child[3];  // left / middle / right operand
  int32_t token;       // operator token, 0 for a leaf
  cdb_value* value;    // the node's value record (zeroed when made)
  cdb_arg* args;       // on the callee of a call: its arguments, last first
  int32_t evaluated;
  int32_t depth;       // height of the subtree, for the nesting limit
};

struct cdb_arg {
  cdb_node* expr;
  cdb_arg* next;
};

// Token numbers of the scanner and of operator nodes.
enum : int32_t {
  TK_AUTO = 257, TK_REGISTER, TK_STATIC, TK_EXTERN, TK_TYPEDEF, TK_VOID, TK_CHAR, TK_SHORT, TK_INT,
  TK_LONG, TK_FLOAT, TK_DOUBLE, TK_SIGNED, TK_UNSIGNED, TK_TYPENAME, TK_CONST, TK_VOLATILE,
  TK_IDENT, TK_STRUCT, TK_UNION, TK_ENUM, TK_ELLIPSIS,
  TK_CASE = 279, TK_DEFAULT, TK_IF, TK_ELSE, TK_SWITCH, TK_WHILE, TK_DO, TK_FOR, TK_GOTO,
  TK_CONTINUE, TK_BREAK, TK_RETURN,
  TK_COND = 291, TK_MULEQ, TK_DIVEQ, TK_MODEQ, TK_ADDEQ, TK_SUBEQ, TK_SHLEQ, TK_SHREQ, TK_ANDEQ,
  TK_XOREQ, TK_OREQ, TK_OROR, TK_ANDAND, TK_EQ, TK_NE, TK_LE, TK_GE, TK_SHL, TK_SHR, TK_INC,
  TK_DEC, TK_SIZEOF, TK_ARROW,
  TK_ICON = 315, TK_CCON, TK_FCON, TK_ENUMCON, TK_CAST, TK_POSTINC, TK_PREINC, TK_POSTDEC,
  TK_PREDEC, TK_INDEX, TK_CALL, TK_COMMA, TK_REG, TK_ARY2PTR, TK_FCN2PTR,
  TK_FRAC = 332, TK_ACCUM = 333,
};

// Deepest expression tree a parse builds: the walk's stack holds a path
// from the root, and printing, copying and freeing recurse over it.
constexpr int CDB_MAX_DEPTH = 256;

cdb_node* cdb_new_node();
cdb_node* cdb_leaf_node(uint32_t type);
cdb_node* cdb_binary_node(cdb_node* left, int32_t token, cdb_node* right);
cdb_node* cdb_unary_node(int32_t token, cdb_node* operand);
cdb_node* cdb_conditional_node(cdb_node* cond, cdb_node* second, cdb_node* third);
cdb_node* cdb_call_node(cdb_node* callee, cdb_arg* args);
cdb_arg* cdb_arg_list_new(cdb_node* expr);
cdb_arg* cdb_arg_list_add(cdb_arg* list, cdb_node* expr);
cdb_node* cdb_member_access(cdb_node* structure, const char* member);
cdb_node* cdb_member_access_pointer(cdb_node* pointer, const char* member);
void cdb_node_discard(cdb_node* node);
cdb_node* cdb_identifier_node(const char* name);
cdb_node* cdb_register_operand(const char* name);
// A deep copy of a tree built by this parse (its nodes join the pool).
cdb_node* cdb_copy_tree(const cdb_node* node);
// Recomputes a node's height from its children; 0 past the nesting limit.
int cdb_node_fix_depth(cdb_node* node);

void cdb_pool_keep();
void cdb_pool_free_all();

// Scanner and parser (one parse at a time).
int cdb_check_expression_text(const char* text);
int cdb_parse();
cdb_node* cdb_parse_root();
int cdb_lex();

// ------------------------------------------------------ operator typing

// The routines of the operators: evaluate 0 types the node while the tree
// is built, 1 computes its value during the walk.
int cdb_apply_unary(cdb_node** operand, int32_t token, cdb_node* node, int evaluate);
int cdb_apply_binary(cdb_node** left, int32_t token, cdb_node** right, cdb_node* node, int evaluate);
int cdb_op_conditional(cdb_node** cond, cdb_node** second, cdb_node** third, cdb_node* node,
                       int evaluate);
// The type of a value record copied into a temporary result.
void cdb_copy_type(cdb_value* to, const cdb_value* from);

// ------------------------------------------------ values and the target

void cdb_set_family_code(uint32_t family);
int cdb_fetch_value(cdb_value* v);
int cdb_store_value(cdb_value* v);
int cdb_frame_address(uint32_t offset, uint32_t space, uint32_t* space_out, uint32_t* address_out);
const char* cdb_register_name(uint32_t type, uint32_t number);
const char* cdb_space_name(int space, uint32_t address);
int cdb_sizeof(const cdb_value* v, cdb_value* result);
// Size in target words of a type with its tag and dimensions; 0 when it has none.
int cdb_type_size(uint32_t type, int tag, const uint32_t* dims, uint32_t* size);
// 1 when a value is no array, structure or union, or one that its memory
// space can hold; else 0 after a C error.
int cdb_aggregate_fits(const cdb_value* v);
int cdb_value_zero(cdb_value* v);
// The number an integral or pointer value's words stand for.
int64_t cdb_integral_value(const cdb_value* v);

// Target arithmetic used by this layer: negation, casts and the two-word
// floating format of families 709 and 712.
int cdb_negate(const cdb_value* v, cdb_value* result);
int cdb_convert(const cdb_value* from, cdb_value* to, uint32_t type);
double cdb_dspfloat_to_double(const cdb_value* v);
void cdb_double_to_dspfloat(double d, cdb_value* v);
float cdb_halves_to_float(uint32_t low, uint32_t high);
void cdb_float_to_halves(float f, uint32_t* low, uint32_t* high);
// A floating value from a register's words (low first): the two words of
// 709 and 712, 710's single or double, the halves of an IEEE single.
void cdb_floating_from_register(cdb_value* v, uint32_t type, const uint32_t* u);
// A floating value of any family as a host double.
double cdb_floating_value(const cdb_value* v);
// A binary operator (+ - * / % << >> & ^ |) of operands of the result's type
// (r's type is set; the pointer forms of + and - included); 1 or 0 after an
// error.
int cdb_arith_binary(int32_t token, const cdb_value* a, const cdb_value* b, cdb_value* r);
// A comparison of two values of one arithmetic type or two pointers: 1 true,
// 0 false, -1 failed.
int cdb_compare_values(int32_t token, const cdb_value* a, const cdb_value* b);
// v plus (or minus, when down) one unit of its type into r: one element for
// a pointer, 1.0 for a floating value, one unit of the first word otherwise.
int cdb_step_value(const cdb_value* v, int down, cdb_value* r);

// --------------------------------------------------- errors and quiet

extern int cdb_quiet;
// Counts every C error, reported or silenced, so that a failure can tell
// whether it has been explained.
extern int cdb_error_count;
void cdb_error(const char* text);
void cdb_errorf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void cdb_user_errorf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void cdb_internal_error(const char* file, int line);
#define CDB_INTERNAL() cdb_internal_error(__FILE__, __LINE__)

// ------------------------------------------------ evaluation stack

constexpr int CDB_STACK_SLOTS = 1024;
int cdb_stack_push(cdb_node* node);
void cdb_stack_reset();
int cdb_stack_depth();
// The stack's slots copied out (the depth answered) and put back.
int cdb_stack_save(cdb_node** out);
void cdb_stack_restore(cdb_node* const* in, int depth);

// -------------------------------------------------------- text buffer

void cdb_out_reset();
void cdb_out_append(const char* text);
void cdb_out_appendf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
const char* cdb_out_text();
void cdb_format_type(const cdb_value* v);
// The name of a base type that has no tag ("int", "long frac", "void"), or
// null (enums, structures and unions).
const char* cdb_arith_type_name(uint32_t base);
const char* cdb_type_text(const cdb_value* v);

// Call staging of the evaluator (target function calls): 1 the call runs
// on the target, 0 failed (the registers it wrote are as they were).
int cdb_call_stage(cdb_node* call);
// The evaluation of `root` started a call: the call keeps the tree and the
// suspended walk.
void cdb_call_suspend(cdb_node* root);

// ---------------------------------------------------------- call stack

// The return address of a frame, 0 when unknown. hw_sp is the level of the
// frame's top entry on the hardware stack; *caller_hw_sp gets the caller's,
// below the entry that held the return address.
uint32_t cdb_caller_pc(uint32_t pc, uint32_t fp, uint32_t sp, uint32_t hw_sp, uint32_t* caller_hw_sp = nullptr);
// The registers the function at pc saved, their slots below sp.
cdb_saved_register* cdb_frame_saved_registers(uint32_t pc, uint32_t sp);
// "name=value" of each argument of the function with frame pointer fp,
// joined by ", " (valid until the next call).
const char* cdb_frame_args_text(int function, uint32_t fp);
// Walks prologue words by the current family's rules: the count of words
// they save; with a list, the saved registers (slots counted from 0, the
// latest save first).
uint32_t cdb_prologue_scan(const uint32_t* words, int n, cdb_saved_register** list);
// Frees a state's frame list.
void cdb_frames_release(dbg_state* st);
// Where a callee of the selected frame saved a register (the first five
// characters of the name compared); 0 when none did or the innermost frame
// is selected.
int cdb_saved_register_slot(const char* name, uint32_t* slot, uint32_t* space);

}  // namespace DSP_NS
