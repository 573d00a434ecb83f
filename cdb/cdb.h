// Services of symbolic and C source-level debugging that the command core
// calls. Object files, symbols, lines and C scopes are read and answered by
// coff_*.cpp and cdb_scope.cpp, C expressions by cdb_parse, cdb_ops,
// cdb_eval, cdb_node, cdb_location, cdb_family, cdb_error, cdb_arith and
// cdb_text, calls of target functions by cdb_call, the call stack by cdb_bt,
// source views by src_view and the C library service by cio_*.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/config.h"
#include "base/dsp_value.h"

namespace DSP_NS {

struct cdb_node;
struct cdb_value;
struct dbg_state;

// A register that a frame's function saved on entry, and the data-memory
// slot that holds it (space 1 x, 2 y, 3 l: both halves at the address).
struct cdb_saved_register {
  char name[9];
  uint32_t slot;
  uint32_t space;
  cdb_saved_register* next;
};

// One frame of a device's C call stack; the list hangs from the device's
// state (frames, frames_last, frame_selected).
struct cdb_frame {
  char* text;         // the frame's line
  uint32_t pc, fp, sp;
  cdb_saved_register* saved;  // latest save first
  cdb_frame* next;    // the caller (outer)
  cdb_frame* prev;    // the callee (inner)
};

int coff_load_debug_info(int dev, const char* path);
// Frees the object-file tables a device state owns (the device is released).
void coff_state_free(dbg_state* st);
int symbol_count();
int coff_lookup_label(const char* name, dsp_value* out);
int src_file_line_value(const char* text, dsp_value* out, int* code);
// The operand value of file@line (or @line): 1 with the address of the
// line's code; 0 when the text names no file the object file knows; -1 with
// the error in the status when the line has no code.
int src_file_line_operand(const char* text, dsp_value* out);
// 1 when the text is file@line (or @line) naming a loaded source file and a
// decimal line, whether or not the line has code.
int src_is_file_line(const char* text);
const char* coff_address_text(int space, uint32_t address);
// " ;"-less text of the labels of the operand addresses the disassembler
// flagged, each address text cut to cut characters (0: whole); its length.
struct dis_snapshot;
size_t src_operand_labels(const dis_snapshot* snap, uint32_t flags, char* out, size_t size, size_t cut);
int coff_line_number_at(uint32_t address, int space);
int coff_source_file_at(uint32_t address, int space);
int src_label_line(int pos, char* out, int out_size);
// The view moved by offset lines, or with SRC_VIEW_FOLLOW put where the
// program counter stands.
constexpr int SRC_VIEW_FOLLOW = 0x7fff;
void src_refresh_view(int offset);
cdb_node* cdb_parse_expression(const char* text);
int cdb_expr_error_column();
void cdb_user_error(const char* text);
int cdb_tree_has_call(const cdb_node* tree);
// One node of a compiled tree as the state file keeps it: its index (the
// root 0, the children of node i 3i+1 to 3i+3), token and value record.
struct cdb_saved_node {
  int32_t index, token;
  uint32_t dval_high, dval_low, fval_high, fval_low, word0, word1;
  int32_t space;
  uint32_t address, unread, type;
  int32_t location, tag;
  uint32_t dims[4];
};
// The nodes of a tree in pre-order; false when the numbering cannot hold it
// (an index past 2^31 - 1, or the argument list of a call).
bool cdb_tree_flatten(const cdb_node* root, std::vector<cdb_saved_node>* out);
// The tree of saved nodes, each after its parent; null when they do not
// make one.
cdb_node* cdb_tree_build(const std::vector<cdb_saved_node>& nodes);
void cdb_free_tree(cdb_node* tree);
void cdb_set_quiet(int flag);
int cdb_eval(cdb_node* tree);
// Whether evaluating the tree may change anything: a call, an assignment,
// an increment or a decrement anywhere in it.
bool cdb_tree_has_effects(const cdb_node* tree);
int cdb_eval_resume();
cdb_node* cdb_stack_pop();
// The value record of an evaluation-stack node; null when it has none.
const cdb_value* cdb_node_value(const cdb_node* node);
int cdb_value_is_zero(cdb_node* node);
const char* cdb_value_text(const cdb_value* value, int radix);
void cdb_print_value(int radix, const cdb_value* value);
int cdb_call_begin(int radix);
int cdb_call_run();
// At the stop of a returned call: the counters written back, the returned
// value taken into the call node, the suspended walk back on the stack; the
// radix of the evaluate command into *radix. 1, or 0 when the call failed.
int cdb_call_end(int* radix);
// After the evaluation that carried a call ended: its tree is freed.
void cdb_call_finish();
// 1 while a call of a target function on the device waits for its return.
int cdb_call_pending(int dev);
// Gives up the device's pending call (with a message unless quiet), writing
// its counters back.
void cdb_call_abandon(int dev, int quiet);
int cdb_pc_in_scope(int function, int block);
int cdb_is_line_start(uint32_t address);
uint32_t cdb_function_body_address(uint32_t address);
void cdb_build_backtrace();
cdb_frame* cdb_frame_first();
cdb_frame* cdb_frame_last();
cdb_frame* cdb_frame_selected();
void cdb_frame_refresh_args(cdb_frame* frame);
void cdb_frames_free();
// The frames of every defined device: each may have moved.
void cdb_frames_free_all();
void cdb_frame_select(cdb_frame* frame);
// Frees what the C layer hangs from a device state that is released: its
// frames and a pending call.
void cdb_state_release(dbg_state* st);
// Prints text split at its line breaks and at the screen width: the first
// line after first_prefix, the others after cont_prefix padded with blanks to
// column indent.
void cdb_print_lines(const char* text, const char* first_prefix, const char* cont_prefix,
                     int indent, int flag);
void cdb_set_default_space();
void cdb_set_family();
int cio_service();
void cio_buffer_free(uint32_t* buffer);
// After a load with symbols: finds the C library's send and receive entries.
void cio_find_entries();
// The program counter names resolve at: the selected frame's, else the device's.
uint32_t cdb_current_pc();
// The frame pointer locals and arguments are found from: the selected
// frame's, else the innermost frame's from the registers.
uint32_t cdb_frame_pointer();

// The scope in which the last parsed C expression resolved its names.
extern int cdb_last_scope_function;
extern int cdb_last_scope_block;

}  // namespace DSP_NS
