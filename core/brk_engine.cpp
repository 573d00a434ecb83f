// Planting and removing breakpoints in the target, and what a fired
// breakpoint does.
//
// Debug words planted by different owners (breakpoints, the temporary stop,
// the C library stops) may land on one address. Every planting is kept in
// one table per device, in planting order, with the word it covered, so the
// program word is never taken for a debug word and removals restore memory
// in reverse order, only where the planted word is still there.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/fe.h"
#include "cdb/cdb.h"
#include "core/brk.h"
#include "core/expr.h"
#include "core/run.h"
#include "model/access.h"
#include "model/device.h"
#include "model/regs.h"
#include "model/target.h"

namespace DSP_NS {

namespace {

struct plant_entry {
  const void* owner;
  uint32_t address;
  uint32_t before;  // the word in memory when this one was planted
  uint32_t word;    // the debug word planted
};

struct plant_table {
  plant_entry* e;
  int count;
  int cap;
};

plant_table plants[DEV_LIMIT];
break_rec temp_stops[DEV_LIMIT];
// Owners of the two C library stops.
const char cio_send_owner = 0, cio_receive_owner = 0;

dbg_state* state_of(int dev) {
  if (dev < 0 || dev >= DEV_LIMIT || !dev_defined(dev)) return nullptr;
  dbg_state* st = dbg_state_table[dev];
  // A state that was reset (or newly defined) has no temporary stop: what
  // the table knew of the old one is gone with the old target state.
  if (st && st->temp_stop != &temp_stops[dev]) {
    plants[dev].count = 0;
    memset(&temp_stops[dev], 0, sizeof temp_stops[dev]);
    st->temp_stop = &temp_stops[dev];
  }
  return st;
}

int plant_top(int dev, uint32_t address) {
  const plant_table& t = plants[dev];
  for (int i = t.count - 1; i >= 0; i--)
    if (t.e[i].address == address) return i;
  return -1;
}

int plant_bottom(int dev, uint32_t address) {
  const plant_table& t = plants[dev];
  for (int i = 0; i < t.count; i++)
    if (t.e[i].address == address) return i;
  return -1;
}

// Plants word at the address for owner; *original gets the program word
// under every planting there. 1 / 0.
int plant_push(int dev, const void* owner, uint32_t address, uint32_t word, uint32_t* original) {
  plant_table& t = plants[dev];
  uint32_t cur = 0, back = 0;
  if (!tgt_read_word(dev, SP_P, address, &cur)) return 0;
  if (t.count == t.cap) {
    int cap = t.cap ? t.cap * 2 : 16;
    void* p = realloc(t.e, size_t(cap) * sizeof *t.e);
    if (!p) return 0;
    t.e = static_cast<plant_entry*>(p);
    t.cap = cap;
  }
  int top = plant_top(dev, address);
  *original = cur;
  if (top >= 0 && t.e[top].word == cur) *original = t.e[plant_bottom(dev, address)].before;
  if (!tgt_write_word(dev, SP_P, address, &word) || !tgt_read_word(dev, SP_P, address, &back))
    return 0;
  if (back != word) {
    tgt_write_word(dev, SP_P, address, &cur);
    return 0;
  }
  t.e[t.count++] = {owner, address, cur, word};
  return 1;
}

// Takes planting i out: the next planting at its address inherits the word
// it covered; the top one writes it back when its debug word is still there.
int plant_pop_at(int dev, int i) {
  plant_table& t = plants[dev];
  plant_entry e = t.e[i];
  int ok = 1;
  int above = -1;
  for (int j = i + 1; j < t.count; j++)
    if (t.e[j].address == e.address) {
      above = j;
      break;
    }
  if (above >= 0) {
    if (t.e[above].before == e.word) t.e[above].before = e.before;
  } else {
    uint32_t cur = 0;
    if (!tgt_read_word(dev, SP_P, e.address, &cur)) ok = 0;
    else if (cur == e.word && !tgt_write_word(dev, SP_P, e.address, &e.before)) ok = 0;
  }
  memmove(t.e + i, t.e + i + 1, size_t(t.count - i - 1) * sizeof *t.e);
  t.count--;
  return ok;
}

int plant_pop_owner(int dev, const void* owner) {
  plant_table& t = plants[dev];
  for (int i = t.count - 1; i >= 0; i--)
    if (t.e[i].owner == owner) return plant_pop_at(dev, i);
  return 1;
}

// The program wrote word where debug words are planted: it is the word under
// them now, and the one each owner there keeps as its saved word.
void take_program_word(int dev, uint32_t address, uint32_t word) {
  dbg_state* st = dbg_state_table[dev];
  plant_table& t = plants[dev];
  t.e[plant_bottom(dev, address)].before = word;
  for (int i = 0; i < t.count; i++) {
    if (t.e[i].address != address) continue;
    const void* owner = t.e[i].owner;
    if (owner == &cio_send_owner) st->cio_saved_send = word;
    else if (owner == &cio_receive_owner) st->cio_saved_receive = word;
    else if (owner == &temp_stops[dev]) temp_stops[dev].saved_word = word;
    for (break_rec* b = st->break_head; b; b = b->next)
      if (b == owner) b->saved_word = word;
  }
}

int read_three(int dev, uint32_t address) {
  uint32_t w[3];
  return tgt_read(dev, SP_P, address, 3, w);
}

const char* const action_names[8] = {"h", "i1", "i2", "i3", "i4", "n", "s", "x "};

void print_hit(int dev, const break_rec* rec) {
  char text[700];
  int a = rec->action >= 0 && rec->action < 8 ? rec->action : 0;
  snprintf(text, sizeof text, "Break #%d %s %s %s;dev:%d", int(rec->number), rec->condition,
           action_names[a], rec->command, dev);
  fe_print_raw(text, 1);
}

// The device is still the one the service started on.
bool same_device(int dev, dbg_state* st) {
  return dev_defined(dev) && dbg_state_table[dev] == st && st->temp_stop == &temp_stops[dev];
}

}  // namespace

// ---- register access by name ----

int run_reg_read(int dev, const char* name, uint32_t* value) {
  int g = 0, r = 0;
  return dev_reg_find(dev, name, &g, &r) && dev_reg_read(dev, g, r, value);
}

int run_reg_write(int dev, const char* name, uint32_t value) {
  int g = 0, r = 0;
  return dev_reg_find(dev, name, &g, &r) && dev_reg_write(dev, g, r, &value);
}

break_rec* brk_temp_stop(int dev) {
  dbg_state* st = state_of(dev);
  return st ? st->temp_stop : nullptr;
}

int brk_original_word(int dev, uint32_t address, uint32_t* word) {
  if (!state_of(dev)) return 0;
  int top = plant_top(dev, address);
  uint32_t cur = 0;
  if (!tgt_read_word(dev, SP_P, address, &cur)) return 0;
  *word = top >= 0 && plants[dev].e[top].word == cur
              ? plants[dev].e[plant_bottom(dev, address)].before
              : cur;
  return 1;
}

int brk_planted_words(int dev, uint32_t address, uint32_t* planted, uint32_t* original) {
  if (!state_of(dev)) return 0;
  int top = plant_top(dev, address);
  if (top < 0) return 0;
  *planted = plants[dev].e[top].word;
  *original = plants[dev].e[plant_bottom(dev, address)].before;
  return 1;
}

// The program word last read at a planted address by brk_planted_at, with
// the target's change count after the read: a stop's service asks at the
// stop and again where the run goes on over the word, and nothing wrote the
// target between unless the count moved.
namespace {
struct p_word_seen {
  bool valid;
  uint32_t address;
  uint32_t changes;
  uint32_t word;
};
p_word_seen p_seen[DEV_LIMIT];
}  // namespace

int brk_planted_at(int dev, uint32_t address) {
  if (!state_of(dev)) return 0;
  int top = plant_top(dev, address);
  if (top < 0) return 0;
  uint32_t cur = 0;
  p_word_seen& seen = p_seen[dev];
  if (seen.valid && seen.address == address && seen.changes == tgt_memory_changes() && !tgt_logging) {
    cur = seen.word;
  } else {
    seen.valid = false;
    if (!tgt_read_word(dev, SP_P, address, &cur)) return 0;
    seen = {true, address, tgt_memory_changes(), cur};
  }
  return cur == plants[dev].e[top].word;
}

int brk_planted_count(int dev) { return state_of(dev) ? plants[dev].count : 0; }

int brk_step_over(int dev, uint32_t address, brk_step* what, int show, int no_display) {
  *what = {};
  if (!state_of(dev)) return -1;
  int top = plant_top(dev, address);
  if (top < 0) return -1;
  uint32_t planted = plants[dev].e[top].word;
  uint32_t original = plants[dev].e[plant_bottom(dev, address)].before;
  uint32_t now = 0, back = 0;
  if (!tgt_write_word(dev, SP_P, address, &original)) return -1;
  if (show) run_show_stop(dev, no_display);
  int own = run_single_step_wait(dev, &what->hw_hit);
  if (own < 0) return -1;
  what->own = own;
  // The word may have written its own address: what it wrote is the
  // program's word from now on, under the debug word planted again. A debug
  // word written there is the one planted, read back by the program (a read
  // of a planted address sees it, as on the chip): the word under it stays.
  if (!tgt_read_word(dev, SP_P, address, &now)) return -1;
  if (now != original && now != planted) take_program_word(dev, address, now);
  if (!tgt_write_word(dev, SP_P, address, &planted) || !tgt_read_word(dev, SP_P, address, &back) ||
      back != planted)
    return -1;
  return 0;
}

// ---- planting ----

// Every software breakpoint plants the unconditional debug word; its
// condition keyword is tested at the stop. A conditional debug word whose
// condition does not hold would run as a no-operation in place of the
// program's instruction under it.
int brk_plant_software(int dev, break_rec* rec) {
  if (!state_of(dev)) return 0;
  if (rec->reload == 0) rec->reload = rec->count;
  if (!read_three(dev, rec->start)) return 0;
  uint32_t original = 0;
  if (!plant_push(dev, rec, rec->start, RUN_DEBUG_WORD, &original)) return 0;
  rec->saved_word = original;
  return 1;
}

int brk_program_hardware(int dev, break_rec* rec) {
  uint32_t oscr = 0;
  if (!run_reg_read(dev, "oscr", &oscr)) return 0;
  // With a condition every hit comes to the host, which evaluates it and
  // counts; without one the comparator counts the hits to pass.
  uint32_t counter = 0;
  if (!rec->condition[0]) {
    counter = rec->count > 0 ? uint32_t(rec->count - 1) : 0;
    rec->reload = 0;
  } else if (rec->reload == 0) {
    rec->reload = rec->count;
  }
  uint32_t end = rec->end ? rec->end : rec->start;
  oscr = (oscr & ~0xffu) | ((rec->type >> 8) & 0xff);
  return run_reg_write(dev, "omllr", rec->start) && run_reg_write(dev, "omulr", end) &&
         run_reg_write(dev, "ombc", counter) && run_reg_write(dev, "oscr", oscr);
}

int brk_clear_hardware(int dev) { return run_reg_write(dev, "oscr", 0); }

int brk_plant_cio_stops(int dev) {
  dbg_state* st = state_of(dev);
  if (!st) return 0;
  struct {
    const void* owner;
    uint32_t address;
    uint32_t* saved;
  } stops[2] = {{&cio_send_owner, st->cio_send_address, &st->cio_saved_send},
                {&cio_receive_owner, st->cio_receive_address, &st->cio_saved_receive}};
  for (auto& s : stops) {
    if (!s.address) continue;
    if (!read_three(dev, s.address)) return 0;
    if (!plant_push(dev, s.owner, s.address, RUN_DEBUG_WORD, s.saved)) return 0;
  }
  st->cio_planted_opcode = RUN_DEBUG_WORD;
  st->cio_stops_planted = 1;
  return 1;
}

static int remove_cio_stops(int dev, dbg_state* st) {
  if (!st->cio_stops_planted) return 1;
  int ok = plant_pop_owner(dev, &cio_receive_owner);
  ok = plant_pop_owner(dev, &cio_send_owner) && ok;
  st->cio_stops_planted = 0;
  return ok;
}

int brk_install_temporary(int dev, uint32_t address) {
  dbg_state* st = state_of(dev);
  if (!st) return -1;
  break_rec* t = st->temp_stop;
  if (t->enabled) plant_pop_owner(dev, t);
  memset(t, 0, sizeof *t);
  t->type = BRK_TYPE_SW;
  t->action = BRK_ACT_H;
  t->reload = t->count = 1;
  t->start = t->end = address;
  t->debug_word = RUN_DEBUG_WORD;
  t->scope_function = t->scope_block = -1;
  uint32_t pc = 0;
  if (!run_reg_read(dev, "pc", &pc)) return -1;
  if (!brk_plant_software(dev, t)) {
    fe_report_error("Unable to install temporary breakpoint");
    return -1;
  }
  t->enabled = 1;
  if (st->cio_enabled && !st->cio_stops_planted && !brk_plant_cio_stops(dev)) {
    fe_report_error("Unable to initialize Host IO");
    brk_remove_all(dev);
    return -1;
  }
  // The run goes on from the pc: a word planted there is stepped over first.
  return run_go_on_from(dev, pc, 0, 0);
}

int brk_install_all(int dev) {
  dbg_state* st = state_of(dev);
  if (!st) return -1;
  uint32_t pc = 0;
  if (!run_reg_read(dev, "pc", &pc)) return -1;
  for (break_rec* b = st->break_head; b; b = b->next) {
    if (!b->enabled || brk_is_eof(b)) continue;
    int ok = brk_is_hw(b) ? brk_program_hardware(dev, b) : brk_plant_software(dev, b);
    if (!ok) {
      char msg[64];
      snprintf(msg, sizeof msg, "Unable to install breakpoint #%d", int(b->number));
      fe_report_error(msg);
      brk_remove_all(dev);
      return -1;
    }
  }
  if (st->cio_enabled && !st->cio_stops_planted && !brk_plant_cio_stops(dev)) {
    fe_report_error("Unable to initialize Host IO");
    brk_remove_all(dev);
    return -1;
  }
  // A go from a planted address runs the program's instruction there first.
  return run_go_on_from(dev, pc, 0, 0);
}

int brk_remove_temporary(int dev) {
  dbg_state* st = state_of(dev);
  if (!st) return -1;
  int ok = 1;
  if (st->temp_stop->enabled) ok = plant_pop_owner(dev, st->temp_stop);
  st->temp_stop->enabled = 0;
  ok = remove_cio_stops(dev, st) && ok;
  return ok ? 0 : -1;
}

int brk_remove_all(int dev) {
  dbg_state* st = state_of(dev);
  if (!st) return -1;
  int ok = 1;
  for (int i = plants[dev].count - 1; i >= 0; i--) ok = plant_pop_at(dev, i) && ok;
  st->cio_stops_planted = 0;
  st->temp_stop->enabled = 0;
  if (cfg_rules.hardware_breakpoints) ok = brk_clear_hardware(dev) && ok;
  return ok ? 0 : -1;
}

// ---- conditions ----

int brk_eval_condition(break_rec* rec) {
  // A C condition (in braces) is brk_eval_c_condition's.
  if (!rec->condition[0] || rec->c_condition || rec->condition[0] == '{') return 1;
  expr_cursor = rec->condition;
  dsp_value* v = expr_parse(dev_core_flags(cur_type));
  if (!v) return 1;
  if (v->flags & DV_FLOAT) expr_to_word(dev_core_flags(cur_type), v);
  int r = (v->lo | v->mid | v->hi) != 0;
  expr_free(v);
  return r;
}

int brk_eval_c_condition(break_rec* rec) {
  // A C condition without its tree is one that no longer compiled: the
  // breakpoint never fires.
  if (!rec->c_condition) return rec->condition[0] == '{' ? 0 : 1;
  uint32_t pc = cur_inst->pc;
  if (brk_is_sw(rec)) pc -= 1;
  if (!cdb_is_line_start(pc)) return 0;
  if (!cdb_pc_in_scope(rec->scope_function, rec->scope_block)) return 0;
  cdb_set_quiet(1);
  int r = cdb_eval(rec->c_condition);
  cdb_set_quiet(0);
  if (r != 1) return 1;
  cdb_node* v = cdb_stack_pop();
  return v ? !cdb_value_is_zero(v) : 1;
}

// ---- a fired breakpoint ----

void (*brk_command_runner)(int dev, const char* command) = nullptr;


int brk_hit(int dev, break_rec* rec, int* halt, int* show, int* no_display) {
  dbg_state* st = state_of(dev);
  if (!st) return -1;
  if (st->run_stop_break != 0) {
    if (rec->number != st->run_stop_break) return 0;
    if (st->run_count != 0 && --st->run_count == 0) {
      *halt = 1;
      print_hit(dev, rec);
      if (rec->action == BRK_ACT_H || rec->action == BRK_ACT_X) *show = 1;
    }
    return 0;
  }
  if (rec->reload != 0) rec->reload--;
  if (rec->reload != 0) return 0;
  int action = rec->action;
  switch (action) {
    case BRK_ACT_H:
      // In a run an action set (a step, a trace, a next...), a halting
      // breakpoint stops it only with the run's h, as in the simulator.
      if (st->run_mode != RUN_GO && !st->h_option) break;
      *halt = *show = 1;
      print_hit(dev, rec);
      break;
    case BRK_ACT_N:
      print_hit(dev, rec);
      *show = *no_display = 1;
      st->view_mode = VIEW_SESSION;
      break;
    case BRK_ACT_S:
      print_hit(dev, rec);
      *show = 1;
      st->view_mode = VIEW_SESSION;
      break;
    case BRK_ACT_X: {
      // The command may remove this record or the device: keep what is
      // printed afterwards.
      break_rec copy = *rec;
      st->running = 0;
      // The planted words come out now: what the command displays, saves or
      // copies is the program's own code. A run that goes on from here is
      // the action's, and sees its breakpoints at every boundary instead.
      brk_remove_all(dev);
      int outer_dev = brk_action_dev;
      brk_action_dev = dev;
      if (brk_command_runner) brk_command_runner(dev, rec->command);
      brk_action_dev = outer_dev;
      if (!same_device(dev, st)) return -1;
      dev_make_current(dev);
      print_hit(dev, &copy);
      for (break_rec* b = st->break_head; b; b = b->next)
        if (b == rec) b->reload = b->count;
      st->running = 1;
      // The stop is the boundary the run request now in force counts first,
      // as the simulator counts it: a go stops at its last occurrence (one
      // by default: the action halts the run here), any run stops with its
      // h; any other run (the action's step, trace, next, until, finish, or
      // one it set before and that goes on) goes on from here.
      if (st->h_option || (st->run_mode == RUN_GO && st->run_count <= 1)) {
        *halt = *show = 1;
        return 0;
      }
      if (st->run_mode == RUN_GO) st->run_count--;
      run_action_go_on(dev, 1);
      return 1;
    }
    default:
      if (action >= BRK_ACT_I1 && action <= BRK_ACT_I4) st->cnt[action - BRK_ACT_I1]++;
      break;
  }
  rec->reload = rec->count;
  return 0;
}

}  // namespace DSP_NS
