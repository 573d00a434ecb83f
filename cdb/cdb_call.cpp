// Calls of target functions typed in C expressions. When the walk applies a
// call, the call is staged on the target by the family's calling
// convention (stack image, argument registers, the callee patched into the
// start-up code's "dummy_call") and the device runs to the word after the
// planted call. The suspended walk waits in the device's call record, away
// from the evaluation stack that watches and breakpoint conditions use at
// other stops; the run engine completes the call at its own stop, or the
// call is abandoned.
#include <cstdio>
#include <cstring>

#include "base/dbg_state.h"
#include "base/fe.h"
#include "cdb/cdb.h"
#include "cdb/cdb_expr.h"
#include "cdb/cdb_scope.h"
#include "base/alloc.h"
#include "model/access.h"
#include "model/device.h"
#include "model/regs.h"
#include "model/target.h"

namespace DSP_NS {

namespace {

// The counters a call must not disturb.
const char* const counter_names[2] = {"ictr", "cyc"};

// What the evaluate command keeps before it evaluates: its radix and the
// counters where the device has them.
struct call_save {
  int radix;
  int have[2];
  uint32_t words[2][3];
};

call_save begin_save;

}  // namespace

struct cdb_call_record {
  cdb_node* root;       // the evaluation's tree, owned here until it ends
  int pending;          // the call runs on the target
  call_save save;
  int depth;            // the suspended walk
  cdb_node* stack[CDB_STACK_SLOTS];
};

namespace {

cdb_call_record* record_of(dbg_state* st, bool create) {
  if (!st) return nullptr;
  if (!st->call && create) st->call = static_cast<cdb_call_record*>(dsp_alloc(sizeof(cdb_call_record), 1));
  return st->call;
}

void record_clear(cdb_call_record* rec) {
  cdb_free_tree(rec->root);
  rec->root = nullptr;
  rec->pending = 0;
  rec->depth = 0;
}

// Writes the counters back; 0 after a failed write.
int restore_counters(call_save& save) {
  int ok = 1;
  for (int k = 0; k < 2; k++) {
    int g, r;
    if (!save.have[k] || !dev_reg_find(cur_device, counter_names[k], &g, &r)) continue;
    if (!dev_reg_write(cur_device, g, r, save.words[k])) {
      cdb_error("unable to write register");
      ok = 0;
    }
  }
  return ok;
}

// ------------------------------------------------------------- staging

// Registers the staging wrote, with their words before, so that a failed
// staging leaves the device as it was.
struct register_undo {
  int group, row;
  uint32_t words[3];
};
constexpr int MAX_UNDO = 16;

struct stager {
  uint32_t r = 0;              // the stack pointer: the next free word
  int space = SP_X;            // the stack's space (l taken as y)
  register_undo undo[MAX_UNDO];
  int undo_count = 0;

  // Finds a register the convention needs; the device must have it.
  bool find(const char* name, int* g, int* row) {
    if (dev_reg_find(cur_device, name, g, row)) return true;
    CDB_INTERNAL();
    return false;
  }
  bool read(const char* name, uint32_t* value) {
    int g, row;
    if (!find(name, &g, &row)) return false;
    uint32_t u[3] = {0, 0, 0};
    if (!dev_reg_read(cur_device, g, row, u)) {
      cdb_errorf("unable to read register %s", name);
      return false;
    }
    *value = u[0];
    return true;
  }
  // Keeps the register's words before the staging first changes it.
  bool keep(int g, int row) {
    for (int k = 0; k < undo_count; k++)
      if (undo[k].group == g && undo[k].row == row) return true;
    if (undo_count == MAX_UNDO) return false;
    register_undo& u = undo[undo_count];
    u = {g, row, {0, 0, 0}};
    if (!dev_reg_read(cur_device, g, row, u.words)) return false;
    undo_count++;
    return true;
  }
  bool write(const char* name, uint32_t value) {
    int g, row;
    if (!find(name, &g, &row)) return false;
    uint32_t u[3] = {value, 0, 0};
    if (!keep(g, row) || !dev_reg_write(cur_device, g, row, u)) {
      cdb_errorf("unable to write register %s", name);
      return false;
    }
    if (strcmp(name, "pc") == 0) cur_inst->pc = value;
    return true;
  }
  bool push(uint32_t word) {
    uint32_t w[2] = {word, 0};
    if (!tgt_write_word(cur_device, space, r & cdb_fam.addr_mask, w)) {
      cdb_error("unable to write memory");
      return false;
    }
    r++;
    return true;
  }
  void rollback() {
    for (int k = undo_count - 1; k >= 0; k--) {
      dev_reg_write(cur_device, undo[k].group, undo[k].row, undo[k].words);
      int g, row;
      if (dev_reg_find(cur_device, "pc", &g, &row) && g == undo[k].group && row == undo[k].row)
        cur_inst->pc = undo[k].words[0];
    }
    undo_count = 0;
  }
};

int write_program(uint32_t address, uint32_t word) {
  uint32_t w[2] = {word, 0};
  if (tgt_write_word(cur_device, SP_P, address, w)) return 1;
  cdb_error("unable to write memory");
  return 0;
}

// Where an object lives, for an array or function passed by address.
bool object_address(const cdb_value* v, uint32_t* address) {
  uint32_t space;
  if (v->location == L_AUTO || v->location == L_ARG) return cdb_frame_address(v->address, v->space, &space, address);
  *address = v->address;
  return true;
}

// The calling conventions by family: the frame and stack registers, the
// register of a structure result's address, the registers of the first two
// arguments, and the patch of the start-up code's words.
struct convention {
  const char* frame;         // pushed and set to the arguments' base; null: none
  const char* stack;
  const char* struct_reg;
  int arg_regs[2];           // register-variable numbers; -1: on the stack
  int size_patch;            // dummy_call + this gets -(result size); 0: none
};

bool convention_of(uint32_t family, convention* c) {
  switch (family) {
    case 709: *c = {"r0", "r6", "a1", {-1, -1}, 0}; return true;
    case 710: case 716: *c = {"r0", "r6", "r7", {0, 3}, 0}; return true;
    case 711: case 713: *c = {nullptr, "r2", "a1", {-1, -1}, 7}; return true;
    case 712: case 714: case 715: *c = {nullptr, "r6", "r7", {0, 1}, 6}; return true;
    default: return false;
  }
}

// One argument's value, fetched while the frames still stand.
struct argument {
  cdb_value v;
  bool in_register;
};
constexpr int MAX_ARGS = 64;

int stage(cdb_node* call, stager& s) {
  convention c;
  if (!convention_of(cdb_fam.family, &c)) {
    CDB_INTERNAL();
    return 0;
  }
  // The callee: a function's own address, or a pointer's value.
  cdb_node* callee = call->child[1];
  cdb_value* cv = callee->value;
  uint32_t target;
  if (cdb_is_fcn(cv->type)) {
    target = cv->address;
  } else {
    if (!cdb_fetch_value(cv)) return 0;
    target = cv->words[0];
  }
  // The arguments, last first as the list holds them; the first two of the
  // source that are not structures go to registers where the family says.
  argument args[MAX_ARGS];
  int count = 0;
  for (cdb_arg* a = callee->args; a; a = a->next) {
    if (count == MAX_ARGS) {
      cdb_error("too many arguments in a call of a target function");
      return 0;
    }
    cdb_value v = *a->expr->value;
    if (cdb_is_ary(v.type) || cdb_is_fcn(v.type)) {
      // Passed by address, as the compiler passes them.
      uint32_t address;
      if (!object_address(&v, &address)) return 0;
      v.type = cdb_is_ary(v.type) ? (v.type & ~0x30u) | 0x10u : cdb_incref(v.type);
      v.words[0] = address & cdb_fam.addr_mask;
      v.words[1] = uint32_t(cdb_default_space());
      v.lvalue = 0;
    } else if (!cdb_fetch_value(&v)) {
      return 0;
    }
    args[count++] = {v, false};
  }
  int in_regs = 0;
  for (int k = count - 1; k >= 0 && in_regs < 2; k--) {
    if (c.arg_regs[in_regs] < 0) break;
    if (cdb_is_aggregate(args[k].v.type)) continue;
    args[k].in_register = true;
    args[k].v.address = uint32_t(c.arg_regs[in_regs++]);
  }
  dsp_value label{};
  if (!coff_lookup_label("dummy_call", &label)) {
    cdb_user_error("command-line function calls aren't supported in your crt0 file");
    return 0;
  }
  uint32_t dummy = label.addr;
  // Registers name the selected frame's values no longer: the staging
  // writes the live ones.
  cdb_frames_free();
  int data = cdb_default_space();
  s.space = data == SP_L ? SP_Y : data;
  uint32_t old_frame = 0, pc = cur_inst->pc;
  if (c.frame && !s.read(c.frame, &old_frame)) return 0;
  if (!s.read(c.stack, &s.r)) return 0;
  uint32_t result_size = 0;
  cdb_value* result = call->value;
  auto place_result = [&]() {
    if (!cdb_is_aggregate(result->type)) return true;
    if (!cdb_type_size(result->type, int(result->tag), result->dims, &result_size)) return false;
    if (!s.write(c.struct_reg, s.r)) return false;
    result->location = L_EXT;
    result->lvalue = 1;
    result->address = s.r & cdb_fam.addr_mask;
    result->space = uint32_t(data);
    s.r += result_size;
    return true;
  };
  uint32_t base = 0;
  if (c.frame) {
    if (!s.push(old_frame) || !s.push(pc)) return 0;
    base = s.r;
    if (!place_result()) return 0;
  } else {
    if (!place_result() || !s.push(pc)) return 0;
  }
  uint32_t arg_words = 0;
  for (int k = 0; k < count; k++) {
    cdb_value slot = args[k].v;
    slot.lvalue = 1;
    if (args[k].in_register) {
      slot.location = L_REG;
      const char* name = cdb_register_name(cdb_base(slot.type), slot.address);
      int g, row;
      if (!name || !s.find(name, &g, &row)) return 0;
      if (!s.keep(g, row) || !cdb_store_value(&slot)) return 0;
      continue;
    }
    uint32_t size;
    if (!cdb_type_size(slot.type, int(slot.tag), slot.dims, &size)) return 0;
    slot.location = L_EXT;
    slot.address = s.r & cdb_fam.addr_mask;
    slot.space = uint32_t(data);
    if (!cdb_store_value(&slot)) return 0;
    s.r += size;
    arg_words += size;
  }
  // The start-up code calls the word after dummy_call and finds the sizes it
  // must pop where the family expects them.
  if (!s.write("pc", dummy) || !write_program(dummy + 1, target)) return 0;
  if (c.size_patch) {
    uint32_t m = cdb_fam.data_mask;
    if (!write_program(dummy + 3, (0u - (arg_words + 1)) & m)) return 0;
    if (!write_program(dummy + uint32_t(c.size_patch), (0u - result_size) & m)) return 0;
  }
  if (c.frame && !s.write(c.frame, base)) return 0;
  return s.write(c.stack, s.r) ? 1 : 0;
}

// The value the called function left, by the call's type.
int take_return_value(cdb_node* call) {
  cdb_value* v = call->value;
  uint32_t t = v->type, f = cdb_fam.family;
  if (cdb_is_aggregate(t) || t == T_VOID) return 1;
  uint32_t u[3] = {0, 0, 0};
  if (f != 715) {
    const char* name = "a";
    if (f == 710) name = t == T_FLOAT ? "d0.s" : t == T_DOUBLE ? "d0.d" : "d0.l";
    int g, r;
    if (!dev_reg_find(cur_device, name, &g, &r)) {
      CDB_INTERNAL();
      return 0;
    }
    if (!dev_reg_read(cur_device, g, r, u)) {
      cdb_error("unable to read register");
      return 0;
    }
    if (f == 710 && !cdb_is_floating(t)) u[1] = u[0];
  }
  v->words[0] = v->words[1] = v->words[2] = 0;
  if (cdb_is_ptr(t)) {
    v->words[0] = u[1];
    v->words[1] = uint32_t(cdb_default_space());
  } else if (cdb_is_long_kind(t)) {
    v->words[0] = u[0];
    v->words[1] = u[1];
  } else if (cdb_is_integral(t)) {
    v->words[0] = u[1];
  } else if (t == T_FLOAT || t == T_DOUBLE) {
    uint32_t m = cdb_fam_dspfloat() ? cdb_fam.data_mask : 0xffffffffu;
    uint32_t words[3] = {u[0] & m, u[1] & m, 0};
    cdb_floating_from_register(v, t, words);
  } else {
    CDB_INTERNAL();
    return 0;
  }
  return 1;
}

}  // namespace

int cdb_call_begin(int radix) {
  begin_save = {};
  begin_save.radix = radix;
  for (int k = 0; k < 2; k++) {
    int g, r;
    if (!dev_reg_find(cur_device, counter_names[k], &g, &r)) continue;
    if (!dev_reg_read(cur_device, g, r, begin_save.words[k])) {
      cdb_error("unable to read register");
      return 0;
    }
    begin_save.have[k] = 1;
  }
  return 1;
}

int cdb_call_stage(cdb_node* call) {
  if (!cur_state || !cur_inst) return 0;
  cdb_call_record* rec = record_of(cur_state, true);
  if (!rec) return 0;
  if (rec->pending) {
    cdb_error("a call of a target function is already pending");
    return 0;
  }
  // A later call of the same expression keeps the counters of the first.
  if (!rec->root) rec->save = begin_save;
  stager s;
  if (!stage(call, s)) {
    s.rollback();
    return 0;
  }
  if (!cdb_call_run()) {
    s.rollback();
    return 0;
  }
  rec->pending = 1;
  return 1;
}

int cdb_call_run() {
  dbg_state* st = cur_state;
  st->run_stop_break = 0;
  st->h_option = 0;
  st->run_mode = RUN_CALL_OVER;
  st->temp_stop_address = cur_inst->pc + 2;
  st->temp_stop_space = 0;
  cdb_frames_free();
  dev_clear_change_marks();
  // Inside the run service (a further call of the same expression) the
  // device runs on as it is; a command starts it with one instruction.
  bool started_here = !st->running;
  st->running = 1;
  // The rule of every run command: in a breakpoint's action (and where the
  // driver runs the request) the call only sets its request.
  if (!run_command_starts(cur_device) || !started_here) return 1;
  st->action_run = 0;
  if (!tgt_step(cur_device, 1)) {
    fe_report_error("Error nexting");
    st->running = 0;
    return 0;
  }
  return 1;
}

void cdb_call_suspend(cdb_node* root) {
  cdb_call_record* rec = record_of(cur_state, false);
  if (!rec) return;
  if (root) rec->root = root;
  rec->depth = cdb_stack_save(rec->stack);
}

int cdb_call_end(int* radix) {
  cdb_call_record* rec = record_of(cur_state, false);
  if (!rec || !rec->pending) {
    CDB_INTERNAL();
    return 0;
  }
  rec->pending = 0;
  if (radix) *radix = rec->save.radix;
  int ok = restore_counters(rec->save);
  cdb_stack_restore(rec->stack, rec->depth);
  cdb_node* call = cdb_stack_pop();
  if (!call || call->token != TK_CALL) {
    CDB_INTERNAL();
    return 0;
  }
  call->evaluated = 1;
  if (ok) ok = take_return_value(call);
  cdb_stack_push(call);
  return ok;
}

void cdb_call_finish() {
  cdb_call_record* rec = record_of(cur_state, false);
  if (rec) record_clear(rec);
}

int cdb_call_pending(int dev) {
  if (dev < 0 || dev >= DEV_LIMIT || !dbg_state_table[dev]) return 0;
  cdb_call_record* rec = dbg_state_table[dev]->call;
  return rec && rec->pending;
}

void cdb_call_abandon(int dev, int quiet) {
  if (dev < 0 || dev >= DEV_LIMIT || !dbg_state_table[dev]) return;
  cdb_call_record* rec = dbg_state_table[dev]->call;
  if (!rec || (!rec->pending && !rec->root)) return;
  if (!quiet) {
    restore_counters(rec->save);
    cdb_error("call of target function abandoned");
  }
  record_clear(rec);
}

void cdb_state_release(dbg_state* st) {
  if (!st) return;
  cdb_frames_release(st);
  if (st->call) {
    record_clear(st->call);
    dsp_free(st->call);
    st->call = nullptr;
  }
}

}  // namespace DSP_NS
