// Subroutine profile: routines found while the program runs (an instruction
// after a taken call starts one, the instruction after a return ends it,
// the ";##" directives name and steer them), their subroutine stack and
// call edges, the finish at the end of the run and the two tabular reports.
#include <cstring>
#include <string>
#include <vector>

#include "sim/prof/prof.h"

namespace DSP_NS {

namespace {

// Turns the stream of executed instructions into routines with call counts, cycles, and edges to
// their callers and callees. prof_track_sub takes one instruction at a time and pushes or pops
// frames, where slot 0 holds an artificial root below the program's own routines. Two records
// found to be the same routine are folded together by prof_sub_merge. After the run
// prof_sub_finish closes the open frames, removes the root and makes the labels, which the reports
// then print. The first stack or directive error is kept in the session flags; from then on pushes
// and pops do nothing and the tables are not printed.
bool no_error() { return (prof_cur->flags & PF_DIRECTIVE) == 0; }

bool same_line(const prof_instr* a, const prof_instr* b) {
  if (a->line != b->line) return false;
  // Without a file on one side, the two match only if both have none; otherwise the names are
  // compared as text, as equal names may be stored twice.
  if (!a->file || !b->file) return a->file == b->file;
  return strcmp(a->file, b->file) == 0;
}

void note_error(uint32_t kind, const prof_instr* i) {
  if (prof_cur->flags & PF_DIRECTIVE) return;
  prof_cur->flags |= kind;
  prof_cur->error_file = i ? i->file : nullptr;
  prof_cur->error_line = i ? i->line : 0;
}

// Finds before it creates, so a collection holds a single edge per routine and repeated calls add
// to it.
prof_edge* edge_of(prof_coll<prof_edge>* edges, prof_routine* r) {
  prof_edge* e = prof_edge_find(edges, r);
  return e ? e : prof_edge_new(edges, r);
}

void add_edge(prof_coll<prof_edge>* edges, prof_routine* r, uint32_t calls, uint32_t cycles) {
  prof_edge* e = edge_of(edges, r);
  e->calls += calls;
  e->cycles += cycles;
}

// Copies the pointers out first, so a loop may insert into or remove from the collection it walks,
// as prof_sub_merge does.
template <typename T>
std::vector<T*> items(const prof_coll<T>* c) {
  std::vector<T*> out;
  prof_iter<T> it;
  if (prof_iter_begin(&it, c, nullptr, nullptr))
    while (T* p = prof_iter_step(&it)) out.push_back(p);
  return out;
}

// Depth-first over callee edges, each routine visited once per search.
uint32_t search_mark = 0;
bool reaches(prof_routine* from, const prof_routine* to) {
  if (from == to) return true;
  if (from->search_mark == search_mark) return false;
  // Marked before descending, so a cycle of calls ends the search. The caller must raise
  // search_mark before each search, or marks left by the last one would hide routines.
  from->search_mark = search_mark;
  for (prof_edge* e : items<prof_edge>(from->callees))
    if (reaches(e->routine, to)) return true;
  return false;
}

}  // namespace

// Looks only below the top frame. With root, A, B, A on the stack and depth 3 it checks slots 0 to
// 2 and finds A, so a hit for the top routine means recursion.
int prof_sub_on_stack(const prof_routine* r) {
  for (int i = 0; i < prof_cur->depth; i++)
    if (prof_cur->stack[i].routine == r) return 1;
  return 0;
}

void prof_sub_push(prof_routine* r, prof_instr* i, uint32_t cycle, int joint, prof_instr* inline_instr) {
  prof_data* p = prof_cur;
  if (!no_error()) return;
  if (p->depth > PROF_STACK_SIZE) {
    note_error(PF_OVERFLOW, i);
    return;
  }
  prof_frame& top = p->stack[p->depth];
  // The cycles since the caller last got control are its own. They also count as recursive when
  // the caller is already further down the stack.
  uint32_t own = cycle - top.mark;
  top.routine->self_cycles += own;
  if (prof_sub_on_stack(top.routine)) top.routine->rec_cycles += own;
  // From here on the caller's mark is the moment of the call, from which prof_sub_pop works out
  // the time spent in the callee.
  top.mark = cycle;
  r->calls++;
  p->depth++;
  prof_frame& f = p->stack[p->depth];
  // The frame keeps the inline instruction that was current before, for prof_sub_pop to put back.
  f = prof_frame{r, i->dec.address, cycle, nullptr, nullptr, p->last_inline, joint};
  p->last_inline = inline_instr;
  prof_routine* caller = top.routine;
  // Each call is counted on two edges, in the callee's list of callers and in the caller's list of
  // callees, and the frames remember both so that the pop can add the cycles.
  f.caller_edge = edge_of(r->callers, caller);
  f.caller_edge->calls++;
  top.callee_edge = edge_of(caller->callees, r);
  top.callee_edge->calls++;
}

// Ends the top routine and charges its time to the caller. If A starts at 100 and calls B at 130,
// the push gives A 30 own cycles; a return at 180 gives B 50 own cycles, adds 180 - 130 = 50 to
// A's callee cycles, and restarts A's mark at 180.
void prof_sub_pop(prof_instr* i, uint32_t cycle) {
  prof_data* p = prof_cur;
  if (!no_error()) return;
  // Slot 0 is the root and is not popped; a return with nothing else on the stack is an underflow.
  if (p->depth <= 0) {
    note_error(PF_UNDERFLOW, i);
    return;
  }
  prof_frame& top = p->stack[p->depth];
  uint32_t own = cycle - top.mark;
  top.routine->self_cycles += own;
  if (prof_sub_on_stack(top.routine)) top.routine->rec_cycles += own;
  for (;;) {
    prof_frame& f = p->stack[p->depth];
    prof_frame& caller = p->stack[p->depth - 1];
    uint32_t spent = cycle - caller.mark;
    // When the same routine is still active further down, its outer frame will charge the whole
    // span later; charging the inner one too would count those cycles twice.
    if (!prof_sub_on_stack(f.routine)) {
      caller.routine->callee_cycles += spent;
      if (caller.callee_edge) caller.callee_edge->cycles += spent;
      if (f.caller_edge) f.caller_edge->cycles += spent;
    }
    p->last_inline = f.saved_inline;
    p->depth--;
    // A joint frame was entered straight from a joint return, so its end also ends the frame
    // below, and the loop goes on until a frame that is not joint has gone.
    if (!f.joint || p->depth == 0) break;
  }
  p->stack[p->depth].mark = cycle;
}

// Folds b into a and returns the survivor; if either is null the other is returned unchanged.
// Callers must go on with the result, as b leaves the collection of routines.
prof_routine* prof_sub_merge(prof_routine* a, prof_routine* b) {
  prof_data* p = prof_cur;
  if (!a || !b || a == b) return a ? a : b;
  // Asked before any edge moves: if one routine already reaches the other through calls, joining
  // them closes a loop, and the figures are flagged as recursive. Each search needs a fresh mark.
  search_mark++;
  bool ab = reaches(a, b);
  search_mark++;
  if (ab || reaches(b, a)) a->flags |= PR_RECURSION;
  // Callers of b call a.
  for (prof_edge* e : items<prof_edge>(b->callers)) {
    prof_routine* c = e->routine;
    if (c == b) continue;  // b's call of itself comes with its callees
    if (prof_edge* eb = prof_edge_find(c->callees, b)) {
      // The counts are read before the edge is removed, then added to the caller's edge to a,
      // which may exist already.
      uint32_t calls = eb->calls, cycles = eb->cycles;
      prof_edge_remove(c->callees, b);
      add_edge(c->callees, a, calls, cycles);
    }
    add_edge(a->callers, c, e->calls, e->cycles);
  }
  // Callees of b are called by a.
  for (prof_edge* e : items<prof_edge>(b->callees)) {
    prof_routine* d = e->routine;
    if (d == b) {
      // A call of b by itself becomes a call of a by itself, in both directions.
      add_edge(a->callees, a, e->calls, e->cycles);
      if (prof_edge* back = prof_edge_find(b->callers, b)) add_edge(a->callers, a, back->calls, back->cycles);
      continue;
    }
    if (prof_edge* eb = prof_edge_find(d->callers, b)) {
      uint32_t calls = eb->calls, cycles = eb->cycles;
      prof_edge_remove(d->callers, b);
      add_edge(d->callers, a, calls, cycles);
    }
    add_edge(a->callees, d, e->calls, e->cycles);
  }
  for (prof_instr* i : items<prof_instr>(b->entries)) {
    // Redirected so that the next arrival at this instruction finds a, not the removed record.
    i->entered_routine = a;
    prof_coll_insert(a->entries, i, 0);
  }
  for (prof_instr* i : items<prof_instr>(b->call_points)) {
    if (i->call_routine == b) i->call_routine = a;
    prof_coll_insert(a->call_points, i, 0);
  }
  a->calls += b->calls;
  a->self_cycles += b->self_cycles;
  a->rec_cycles += b->rec_cycles;
  a->callee_cycles += b->callee_cycles;
  a->flags |= b->flags;
  // b's name is used only when a has none; the name entries that led to b are then turned to a.
  if (!a->name && b->name) {
    a->name = b->name;
    for (int32_t kind : {PN_ROUTINE, PN_INLINE})
      if (prof_name* n = prof_name_find(b->name, kind))
        if (n->routine == b) n->routine = a;
  }
  if (p->first_routine == b) p->first_routine = a;
  // Frames still open on b must point at a, or later pops would charge a routine that is no longer
  // listed.
  for (int i = 0; i <= p->depth && i < PROF_FRAMES; i++)
    if (p->stack[i].routine == b) p->stack[i].routine = a;
  prof_coll_remove(p->routines, b, 2);
  return a;
}

void prof_sub_root() {
  prof_data* p = prof_cur;
  // Ties each named routine to the instruction that carries its label. If that instruction already
  // starts another routine, the two are merged and the one found at the instruction survives.
  for (prof_routine* r : items<prof_routine>(p->routines)) {
    if (!r->name) continue;
    prof_name* label = prof_name_find(r->name, PN_LABEL);
    if (!label || !label->instr) continue;
    prof_instr* i = label->instr;
    if (i->entered_routine && i->entered_routine != r) {
      prof_sub_merge(i->entered_routine, r);
    } else if (!i->entered_routine) {
      i->entered_routine = r;
      prof_coll_insert(r->entries, i, 0);
    }
  }
  // The root gives the first real routine a caller, so push and pop need no special case at the
  // bottom of the stack.
  prof_routine* root = prof_routine_new(nullptr, "__MOTHER__", PN_ROUTINE);
  p->stack[0] = prof_frame{root, 0, p->start_cycle, nullptr, nullptr, nullptr, 0};
  p->depth = 0;
}

// Acts one instruction late: a call or return by the previous instruction takes effect when the
// next one arrives, as only then is the place control went to known. Ends are handled before
// entries, so a return that leads straight into another routine leaves the old frame first.
void prof_track_sub(prof_instr* r, int conditional, int taken, uint32_t t) {
  prof_data* p = prof_cur;
  if ((p->flags & PF_DIRECTIVE) == PF_OVERFLOW) return;
  prof_instr* prev = p->prev_instr;
  bool first = p->session == PSS_FIRST;
  bool entry = first || p->pending_entry || (r->sub_flags & PS_ENTER_ANY);
  // Inline code ends when execution reaches another source line. An entry is excepted: a call made
  // from inline code leaves the inline frame open beneath the callee.
  if (!entry && p->last_inline && !same_line(p->last_inline, r)) prof_sub_pop(prev, t);
  if (prev && (prev->sub_flags & PS_RETURN)) prof_sub_pop(prev, t);
  if (entry) {
    int joint = prev && (prev->sub_flags & PS_JOINT_RET) ? 1 : 0;
    prof_routine* named = nullptr;
    if (first) {
      p->first_address = r->dec.address;
      prof_sub_root();
    } else if (p->pending_entry && prev) {
      // The call instruction may already be tied to a routine, while the target instruction has
      // its own record; both are the same routine and are merged below.
      named = prev->call_routine;
    }
    if (!r->entered_routine) prof_routine_new(r, nullptr, PN_ROUTINE);
    prof_routine* rt = r->entered_routine;
    if (named && named != rt) rt = prof_sub_merge(rt, named);
    if (first) {
      p->first_routine = rt;
    } else if (prev) {
      prof_coll_insert(rt->call_points, prev, 0);
    }
    prof_sub_push(rt, r, t, joint, nullptr);
  }
  // Several instructions can belong to one source line, so only the first of them opens the inline
  // routine.
  if (r->stmt_label && (!p->last_inline || !same_line(p->last_inline, r))) {
    prof_name* n = prof_name_find(r->stmt_label, PN_INLINE);
    prof_routine* rt = n ? n->routine : prof_routine_new(nullptr, r->stmt_label, PN_INLINE);
    prof_coll_insert(rt->call_points, r, 0);
    prof_sub_push(rt, r, t, 0, r);
  }
  // A conditional call that was not taken enters nothing, so the next instruction is treated as
  // ordinary flow.
  p->pending_entry = (r->sub_flags & PS_CALL) && (!conditional || taken);
  p->prev_instr = r;
}

void prof_sub_set_total(uint32_t total);

// Returns the number of calls counted, or 0 when nothing ran, memory ran out, the stack overflowed
// or the work was aborted. The total is stored before these tests, so the report has it in each
// case.
uint32_t prof_sub_finish(uint32_t total) {
  prof_data* p = prof_cur;
  prof_sub_set_total(total);
  if (p->session != PSS_COUNTING || (p->flags & PF_NO_MEMORY) || (p->flags & PF_DIRECTIVE) == PF_OVERFLOW)
    return 0;
  try {
    if (p->last_inline) prof_sub_pop(p->prev_instr, total);
    // If the last instruction was a return, no later instruction came to trigger its pop, so it is
    // made here.
    if (p->prev_instr && (p->prev_instr->sub_flags & PS_RETURN)) prof_sub_pop(p->prev_instr, total);
    // When only the first routine is left, the program is taken as ended, and the report shows an
    // empty stack.
    if (p->depth == 1 && p->stack[1].routine == p->first_routine) prof_sub_pop(nullptr, total);
    // Everything still running is charged up to the end; the frames stay
    // for the report of the stack at termination.
    int32_t depth = p->depth;
    prof_frame saved[PROF_FRAMES];
    // The pops below also change marks and so need undoing, hence the copy of the whole stack and
    // not just of the depth.
    memcpy(saved, p->stack, sizeof saved);
    while (p->depth > 0 && no_error()) prof_sub_pop(nullptr, total);
    memcpy(p->stack, saved, sizeof saved);
    p->depth = depth;
    prof_routine* first = p->first_routine;
    prof_routine* root = p->stack[0].routine;
    // The push from the root counted one call that no instruction of the program made.
    if (first && first->calls) first->calls--;
    if (root && first && root != first) {
      // The edges between the two go first, or the merge would turn them into a call of the first
      // routine by itself. The root's callee cycles and name are cleared so that neither passes to
      // the survivor.
      prof_edge_remove(root->callees, first);
      prof_edge_remove(first->callers, root);
      root->callee_cycles = 0;
      root->name = nullptr;
      prof_sub_merge(first, root);
    }
    uint32_t calls = 0;
    for (prof_routine* r : items<prof_routine>(p->routines)) {
      calls += r->calls;
      prof_routine_label(r);
      if (prof_edge_find(r->callees, r)) r->flags |= PR_SELF_CALL;
    }
    p->counters[PC_CALLS] = calls;
    return calls;
  } catch (const prof_abort&) {
    return 0;
  }
}

// Builds the display name once and keeps it in the arena. It depends on first_routine and on the
// entries, so it should be asked for only after merging is done.
const char* prof_routine_label(prof_routine* r) {
  if (r->label) return r->label;
  char text[96];
  if (r->name) {
    // One character more than the limit of 22 is let through, which is enough for the test further
    // down to see that the name was too long: 30 characters become the first 22 and "...".
    snprintf(text, sizeof text, "%.23s", r->name);
    if ((r->flags & PR_INLINE) && prof_name_find(r->name, PN_ROUTINE)) strcat(text, "(i)");
  } else {
    const char* sym = nullptr;
    prof_instr* from_object = nullptr;
    prof_instr* created = nullptr;
    for (prof_instr* e : items<prof_instr>(r->entries)) {
      if (const char* s = prof_symbol_text(e, 22)) sym = s;
      if (!(e->dec.flags & PI_CREATED)) {
        // Instructions that came with the object are preferred to ones created while running, and
        // among them one with a known load address replaces the earlier choice.
        if (!from_object || e->load_class) from_object = e;
      } else {
        created = e;
      }
    }
    prof_instr* at = from_object ? from_object : created;
    if (sym) {
      snprintf(text, sizeof text, "%s", sym);
    } else if (at && at->load_class) {
      // Indexed by load class, 1 to 4 giving x, y, p and l; a larger class shows as a question
      // mark.
      static const char letters[] = "?xypl";
      snprintf(text, sizeof text, "_???_p:$%lx(<-%c:$%lx)", static_cast<unsigned long>(at->dec.address),
               letters[at->load_class <= 4 ? at->load_class : 0], static_cast<unsigned long>(at->load_address));
    } else {
      snprintf(text, sizeof text, "_???_p:$%lx", static_cast<unsigned long>(at ? at->dec.address : 0));
    }
  }
  if (strlen(text) > 22) strcpy(text + 22, "...");
  // Added after the cut, so a long name cannot push the mark out.
  if (r == prof_cur->first_routine) strcat(text, "(M)");
  r->label = prof_strdup(text);
  r->flags |= PR_LABELLED;
  return r->label;
}

}  // namespace DSP_NS

namespace DSP_NS {

namespace {

uint32_t report_total = 0;

// The display name without an inline mark, for the tables.
std::string plain_label(prof_routine* r) {
  std::string s = prof_routine_label(r);
  size_t at = s.find("(i)");
  if (at != std::string::npos) s.erase(at, 3);
  return s;
}

const char* or_empty(const char* s) { return s ? s : ""; }

}  // namespace

void prof_sub_set_total(uint32_t total) { report_total = total; }

void prof_report_subs() {
  prof_data* p = prof_cur;
  uint32_t err = p->flags & PF_DIRECTIVE;
  if (p->session == PSS_STARTED) {
    prof_report_line("No instructions executed - No Subroutine report");
    return;
  }
  std::string where = "(File " + std::string(or_empty(p->error_file)) + ", line " + std::to_string(p->error_line);
  if (err == PF_OVERFLOW) {
    prof_report_note("Note : Subroutine stack overflow occured during simulation " + where + ", stack size is " +
                     std::to_string(PROF_STACK_SIZE) + ")");
  } else if (err == PF_UNDERFLOW) {
    prof_report_note("Note : Subroutine stack underflow occured during simulation " + where + ")");
  }
  // With an error the stack went out of step with the program, so no table is printed, only the
  // note and this line.
  if (err) {
    prof_report_line("Subroutine Coverage Error(s) - No Subroutine report");
    return;
  }
  // The collection is sorted anew for each report: by own cycles for the profile, by name for the
  // call graph, by callee cycles for the trees. The printing functions rely on that order.
  prof_coll_resort(p->routines, PK_ROUTINE_SELF, 1);
  prof_report_sub_profile(report_total);
  prof_coll_resort(p->routines, PK_ROUTINE_NAME, 1);
  prof_report_call_graph();
  prof_coll_resort(p->routines, PK_ROUTINE_CALLEE, 1);
  prof_report_trees();
}

void prof_report_sub_profile(uint32_t total) {
  prof_data* p = prof_cur;
  prof_report_new_page();
  prof_report_title("Basic Subroutine Profile");
  prof_report_font("Courier-Bold", 10);
  prof_report_printf("Routine                      Type    #calls   #call      #entry  Cycles  %%Cycles  Cumulative\n");
  prof_report_printf("                                              points     points                   Cycles\n");
  prof_report_rule(92);
  uint32_t sum = 0;
  for (prof_routine* r : items<prof_routine>(p->routines)) {
    // The cumulative column adds up own cycles in row order. With a total of 1000, rows of 250 and
    // 100 show 25.0 and 10.0 percent, and 250 and 350 cumulative.
    sum += r->self_cycles;
    double pct = total ? double(r->self_cycles) * 100.0 / double(total) : 0.0;
    prof_report_printf("%-28.28s %-9s%5d    %5d      %5d  %6ld   %6.1f      %6ld\n", plain_label(r).c_str(),
                       (r->flags & PR_INLINE) ? "inline" : "", int(r->calls), prof_coll_count(r->call_points),
                       prof_coll_count(r->entries), long(r->self_cycles), pct, long(sum));
  }
  prof_report_rule(92);
  prof_report_title("Subroutine Stack at program termination:");
  if (p->depth == 0) {
    prof_report_line("*** EMPTY ***");
  } else {
    // Prints the innermost routine first and stops at slot 1, since slot 0 held the root.
    for (int i = p->depth; i >= 1; i--) {
      prof_routine* r = p->stack[i].routine;
      prof_report_printf("%-28.28s pc=$%06lx\n", r ? prof_routine_label(r) : "",
                         static_cast<unsigned long>(p->stack[i].address));
    }
  }
  prof_report_printf("\n\n");
}

void prof_report_call_graph() {
  prof_data* p = prof_cur;
  prof_report_new_page();
  prof_report_title("Subroutine Call Graph report");
  prof_report_font("Courier-Bold", 11);
  prof_report_rule(86);
  for (prof_routine* r : items<prof_routine>(p->routines)) {
    prof_report_font("Courier-Bold", 9);
    prof_coll_resort(r->callees, PK_EDGE_NAME, 1);
    for (prof_edge* e : items<prof_edge>(r->callers)) {
      // A routine's calls of itself are left out of both lists and shown in its own line as the
      // "rec" part.
      if (e->routine == r) continue;
      // Reads as a share: "calls - 3/10" says that 3 of the 10 calls of this routine came from
      // this caller. In the callee list below, the second number is the callee's own total.
      prof_report_printf("%26s%-28.28s calls - %ld/%-ld, cycles - %ld\n", "", prof_routine_label(e->routine),
                         long(e->calls), long(r->calls), long(e->cycles));
    }
    prof_report_font("Courier-Bold", 11);
    std::string line;
    char part[160];
    snprintf(part, sizeof part, "%-28.28s calls - %ld, cycles - %ld/%ld", prof_routine_label(r), long(r->calls),
             long(r->self_cycles), long(r->callee_cycles));
    line = part;
    // The question mark warns that merging joined routines that already called one another, so the
    // cycle split is doubtful.
    if (r->flags & PR_RECURSION) line += "?";
    if (r->rec_cycles) {
      prof_edge* self = prof_edge_find(r->callees, r);
      snprintf(part, sizeof part, ", rec - %d/%ld", self ? int(self->calls) : 0, long(r->rec_cycles));
      line += part;
      if (r->flags & PR_RECURSION) line += "?";
    }
    prof_report_line(line.c_str());
    prof_report_font("Courier-Bold", 9);
    for (prof_edge* e : items<prof_edge>(r->callees)) {
      if (e->routine == r) continue;
      prof_report_printf("%26s%-28.28s calls - %ld/%-ld, cycles - %ld\n", "", prof_routine_label(e->routine),
                         long(e->calls), long(e->routine->calls), long(e->cycles));
    }
    prof_report_font("Courier-Bold", 11);
    prof_report_rule(86);
  }
}

}  // namespace DSP_NS
