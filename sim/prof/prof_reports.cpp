// The profile written when a session ends: basic statistics, data and
// symbol memory references, instruction occurrences and DO-loop nesting,
// parallel moves and addressing modes; then the subroutine reports and the
// code coverage listing.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sim/core/isa_desc.h"
#include "sim/prof/prof.h"
#include "sim/prof/prof_report.h"

namespace DSP_NS {

void prof_report_coverage();
std::string prof_label_text(const prof_name* n, size_t max);

namespace {

uint32_t ctr(int k) { return prof_cur->counters[k]; }
// Whether the session has execution counts to show. When false, the tables leave out their dynamic
// columns and rules.
bool dynamic_part() { return prof_cur->session == PSS_COUNTING; }

// ---- Basic Profile ----

void words_line(const char* label, const uint32_t* words) {
  uint32_t sum = words[0] + words[1] + words[2];
  prof_printf("%-25s: %8u words", label, sum);
  if (sum) prof_printf(" (X=%u, Y=%u, P=%u)", words[0], words[1], words[2]);
  prof_printf("\n");
}

void report_basic() {
  prof_title("Basic Profile");
  prof_printf("\nStatic\n");
  words_line("Initialized data size", prof_cur->init_words);
  words_line("Uninitialized data size", prof_cur->uninit_words);
  prof_printf("%-25s: %8u words\n", "Code size", ctr(PC_STATIC_WORDS));
  prof_printf("%-25s: %8u\n", "Instructions", ctr(PC_STATIC_INSTRS));
  prof_printf("%-25s: %8u levels\n", "Max loop nesting", ctr(PC_STATIC_NESTING));
  // The counts below come from execution, so a static report ends here.
  if (!dynamic_part()) return;
  prof_printf("\nDynamic\n");
  prof_printf("%-25s: %8lu cycles\n", "Total cycle count", (unsigned long)ctr(PC_TOTAL_CYCLES));
  prof_printf("%-25s: %8lu cycles\n", "Stall cycle count", (unsigned long)ctr(PC_STALLS));
  prof_printf("%-25s: %8u words\n", "Code size", ctr(PC_EXEC_WORDS));
  prof_printf("%-25s: %8u\n", "Instructions", ctr(PC_EXEC_INSTRS));
  prof_printf("%-25s: %8u\n", "Function calls", ctr(PC_CALLS));
  prof_printf("%-25s: %8u levels\n", "Max loop nesting", uint32_t(prof_st->max_nesting));
}

// ---- Data memory references ----

const char* const region_names[] = {"Internal", "External", "Internal ROM", "External ROM"};

// The counters lie in two runs of four regions, reads (direction 0) before writes (direction 1):
// the writes of region 2 are at offset 4 * 1 + 2 = 6.
uint32_t data_refs(int direction, int region) {
  return ctr(PC_DATA_REFS + 4 * direction + region);
}

void report_data_mem() {
  prof_title("Data memory references");
  prof_pad(10);
  prof_printf("%-15s%10s%10s\n", "Memory", "Read", "Write");
  prof_pad(10);
  prof_rule(35);
  prof_printf("\n");
  for (int r = 0; r < 4; ++r) {
    prof_pad(10);
    prof_printf("%-15s%10u", region_names[r], data_refs(0, r));
    // The two ROM regions show a short dash in place of a write count. Eight blanks and two dashes
    // fill the same ten columns as the number would.
    if (r >= 2) {
      prof_printf("%8s", "");
      prof_rule(2);
    } else {
      prof_printf("%10u", data_refs(1, r));
    }
    prof_printf("\n");
  }
  // The three counters that follow the base index are for X, Y and P; the note appears only when
  // one of them is set.
  uint32_t x = ctr(PC_UNDEF_WRITE + 1), y = ctr(PC_UNDEF_WRITE + 2), p = ctr(PC_UNDEF_WRITE + 3);
  if (x + y + p)
    prof_printf("\n%lu locations were written without being defined in the object file "
                "(X=%u, Y=%u, P=%u)\n",
                (unsigned long)(x + y + p), x, y, p);
}

// ---- Symbol memory references ----

constexpr int SYMBOL_ROW = 5;
// Words of a symbol beyond this many get no cell, so their references stay in the totals and are
// reported as unnamed.
constexpr uint32_t SYMBOL_WORDS_MAX = 99;

// Starts with all reads and writes of the session; each printed or collapsed cell takes its own
// off, and what remains belongs to no listed symbol. The flag delays the title until the first
// data label is found.
struct symbol_totals {
  long reads, writes;
  bool started;
};

// A label in memory class 3 counts as data only when no instruction record is found for its
// address; labels of the other classes always do.
bool is_data_label(const prof_name* n) {
  if (n->kind != PN_LABEL) return false;
  if (n->mem_class != 3) return true;
  return prof_instr_find(n->address, nullptr, 2) == nullptr;
}

}  // namespace

// The text of a label: the section's name and ':' for a section-local one,
// then the name, cut to max characters.
std::string prof_label_text(const prof_name* n, size_t max) {
  std::string t;
  if (n->storage == 213 && n->section > 0 && n->section <= prof_cur->section_count &&
      prof_cur->section_names && prof_cur->section_names[n->section]) {
    t = prof_cur->section_names[n->section];
    t += ':';
  }
  t += n->text ? n->text : "";
  if (t.size() > max) t.resize(max);
  return t;
}

namespace {

// One cell: the reads and writes of a word, taken off the totals.
std::string symbol_cell(const prof_name* n, uint32_t address, bool first, symbol_totals* tot) {
  const prof_memref* m = prof_memref_find(int32_t(n->mem_class), address);
  unsigned long reads = m ? m->reads : 0, writes = m ? m->writes : 0;
  tot->reads -= long(reads);
  tot->writes -= long(writes);
  char cell[96];
  snprintf(cell, sizeof cell, "%c" PROF_FIELD "N4%4lu" PROF_FIELD " " PROF_FIELD "N4%4lu" PROF_FIELD
           "|", first ? '|' : ' ', reads, writes);
  return cell;
}

// Prints one symbol, five words to a row. A run of rows equal to the one before is replaced by a
// single '*' line, but the last row is always printed to show where the symbol ends. Thirty words
// with equal counts give the row at offset 0, a '*' and the row at offset 25.
void symbol_rows(const prof_name* n, symbol_totals* tot) {
  if (!tot->started) {
    tot->started = true;
    prof_title("Symbol memory references");
    prof_font(PF_PUSH_FONT, PF_COURIER_BOLD);
    prof_printf("%*s", 22, "symbol+offset");
    prof_pad(7);
    for (int i = 0; i < SYMBOL_ROW; ++i) prof_printf("%5s%5s ", "r", "w");
    prof_font(PF_POP);
    prof_printf("\n");
    // The width of a full row: 23 for the name, 6 for the offset and its blank, and five cells of
    // 11.
    prof_rule(84);
    prof_printf("\n");
  }
  // The end address is exclusive; a symbol whose end does not lie above its start has no words and
  // no rows.
  uint32_t count = n->end > n->address ? n->end - n->address : 0;
  if (count >= SYMBOL_WORDS_MAX + 1) count = SYMBOL_WORDS_MAX;
  std::string text = prof_label_text(n, 23);
  std::string previous;
  bool collapsed = false;
  for (uint32_t off = 0; off < count; off += SYMBOL_ROW) {
    // The cells are built before the comparison, because building them takes the references off
    // the totals; a collapsed row has to be counted as well.
    std::string cells;
    for (uint32_t k = off; k < count && k < off + SYMBOL_ROW; ++k)
      cells += symbol_cell(n, n->address + k, k == off, tot);
    bool last = off + SYMBOL_ROW >= count;
    if (off > 0 && !last && cells == previous) {
      // The name is right-justified in 23 columns, so this many blanks put the '*' under its first
      // letter. prof_label_text cut the name to 23, so the width cannot be negative.
      if (!collapsed) prof_printf("%*s*\n", int(23 - text.size()), "");
      collapsed = true;
      continue;
    }
    collapsed = false;
    previous = cells;
    prof_printf("%*s+%-4lu %s\n", 23, text.c_str(), (unsigned long)off, cells.c_str());
  }
}

// Adds up the references of all four regions, lets symbol_rows subtract what the data labels
// account for, and prints the rest. Without a data label the section is left out altogether, the
// line of unnamed references included.
void report_symbols() {
  symbol_totals tot = {0, 0, false};
  for (int r = 0; r < 4; ++r) {
    tot.reads += data_refs(0, r);
    tot.writes += data_refs(1, r);
  }
  prof_iter<prof_name> it;
  if (prof_iter_begin(&it, prof_cur->names, nullptr, nullptr)) {
    while (auto* n = prof_iter_step(&it))
      if (is_data_label(n)) symbol_rows(n, &tot);
  }
  if (!tot.started) return;
  // Labels that cover the same words subtract them more than once, which can take the totals below
  // zero.
  long reads = std::max(0L, tot.reads), writes = std::max(0L, tot.writes);
  if (reads > 0 || writes > 0)
    prof_printf("unnamed memory references - %ld reads, %ld writes\n", reads, writes);
}

// ---- Occurrences ----

const char* class_name(int c) {
  const char* n = isa_mnemonic_name(c);
  return n ? n : "";
}

// Sorts by name or, for the percentage order, by dynamic occurrences with the largest first.
// Classes with equal counts fall back to the name, so with no dynamic occurrences both orders are
// the same. The second loop limit keeps the class index within the counter blocks.
std::vector<int> classes_sorted(bool by_percentage) {
  std::vector<int> order;
  for (int c = 0; c < isa_family.mnemonic_count && c < PROF_CLASSES; ++c) order.push_back(c);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    if (by_percentage && ctr(PC_DYN_OCC + a) != ctr(PC_DYN_OCC + b))
      return ctr(PC_DYN_OCC + a) > ctr(PC_DYN_OCC + b);
    return strcmp(class_name(a), class_name(b)) < 0;
  });
  return order;
}

// Multiplying by 100.0 makes the calculation floating point, so a large count cannot overflow: 50
// of 200 gives 25.0. An empty whole gives 0 and avoids the division.
double share(uint32_t part, uint32_t whole) { return whole ? part * 100.0 / whole : 0.0; }

void plus_note(bool any) {
  if (any) prof_printf("\ninstructions marked with '+' allow parallel moves\n");
}

// The classes of a table: those with static or dynamic occurrences, in the
// table's order; plus tells whether one of them allows parallel moves.
std::vector<int> listed_classes(const std::vector<int>& order, bool* plus) {
  std::vector<int> out;
  *plus = false;
  if (!ctr(PC_STATIC_INSTRS) && !ctr(PC_EXEC_INSTRS)) return out;
  for (int c : order) {
    if (!ctr(PC_STATIC_OCC + c) && !ctr(PC_DYN_OCC + c)) continue;
    *plus |= ctr(PC_ALLOWS_MOVES + c) != 0;
    out.push_back(c);
  }
  return out;
}

char plus_mark(int c) { return ctr(PC_ALLOWS_MOVES + c) ? '+' : ' '; }

// A table's page, title, headings in Courier-Bold and rules.
void table_head(const char* title, const char* label, int rule, int dyn_rule,
                std::initializer_list<const char*> head_lines) {
  prof_printf("\f");
  prof_title("%s (%s)", title, label);
  prof_font(PF_PUSH_FONT, PF_COURIER_BOLD);
  for (const char* l : head_lines) prof_printf("%s", l);
  prof_font(PF_POP);
  prof_rule(rule);
  if (dynamic_part()) prof_rule(dyn_rule);
  prof_printf("\n");
}

void occurrence_table(const std::vector<int>& order, const char* label) {
  bool dyn = dynamic_part();
  char h1[64], h2[96];
  snprintf(h1, sizeof h1, "%32s%s\n", "s t a t i c", dyn ? "       d y n a m i c" : "");
  snprintf(h2, sizeof h2, "%2s%-12s%10s%10s%s\n", "", "mnemonic", "# occur", "% of 100",
           dyn ? "   # occur  % of 100" : "");
  table_head("Instruction Occurrence Breakdown", label, 37, 20, {h1, h2});
  uint32_t st = ctr(PC_STATIC_INSTRS), dn = ctr(PC_EXEC_INSTRS);
  bool plus;
  // listed_classes runs once, before the first pass of the loop, and sets the flag in every case,
  // so it is valid for the note after the table even if no class is listed.
  for (int c : listed_classes(order, &plus)) {
    uint32_t s = ctr(PC_STATIC_OCC + c), d = ctr(PC_DYN_OCC + c);
    prof_printf("%c %-12s%10u%10.2f", plus_mark(c), class_name(c), s, share(s, st));
    if (dyn) prof_printf("%10u%10.2f", d, share(d, dn));
    prof_printf("\n");
  }
  // The totals are the instruction counters themselves and the 100.00 is fixed; neither is added
  // up from the rows.
  prof_printf("\n%2s%-12s%10u%10.2f", "", "TOTAL", st, 100.0);
  if (dyn) prof_printf("%10u%10.2f", dn, 100.0);
  prof_printf("\n");
  plus_note(plus);
}

void loop_table(const std::vector<int>& order, const char* label) {
  bool dyn = dynamic_part();
  char h1[80], h2[96], h3[80];
  snprintf(h1, sizeof h1, "%35s%s\n", "s t a t i c", dyn ? "                 d y n a m i c" : "");
  snprintf(h2, sizeof h2, "%2s%-12s%10s%10s%10s%s\n", "", "mnemonic", "# occur", "nesting",
           "# occur", dyn ? "   # occur   nesting   # occur" : "");
  snprintf(h3, sizeof h3, "%14s%10s%10s%10s%s\n", "", "no loop", "max", "",
           dyn ? "   no loop       max" : "");
  table_head("Do-Loops Instruction Occurrence Breakdown", label, 47, 30, {h1, h2, h3});
  uint32_t st_out = 0, dn_out = 0;
  bool plus;
  for (int c : listed_classes(order, &plus)) {
    st_out += ctr(PC_STATIC_OUTSIDE + c);
    dn_out += ctr(PC_DYN_OUTSIDE + c);
    prof_printf("%c %-12s%10u%10u%10u", plus_mark(c), class_name(c), ctr(PC_STATIC_OUTSIDE + c),
                ctr(PC_STATIC_MAX_NEST + c), ctr(PC_STATIC_AT_MAX + c));
    if (dyn)
      prof_printf("%10u%10u%10u", ctr(PC_DYN_OUTSIDE + c), ctr(PC_DYN_MAX_NEST + c),
                  ctr(PC_DYN_AT_MAX + c));
    prof_printf("\n");
  }
  // Only the occurrences outside loops are added up. The next columns hold a maximum depth and the
  // count at that depth, which differ in meaning from class to class, so the total leaves them
  // blank.
  prof_printf("\n%2s%-12s%10u%20s", "", "TOTAL", st_out, "");
  if (dyn) prof_printf("%10u", dn_out);
  prof_printf("\n");
  plus_note(plus);
}

void report_occurrence() {
  std::vector<int> alpha = classes_sorted(false), pct = classes_sorted(true);
  occurrence_table(alpha, "sorted alphabetically");
  occurrence_table(pct, "sorted by percentage");
  loop_table(alpha, "sorted alphabetically");
  loop_table(pct, "sorted by percentage");
}

// ---- Parallel moves ----

uint32_t moves(bool dyn, int m, int c) {
  return ctr((dyn ? PC_DYN_MOVES0 : PC_STATIC_MOVES0) + PROF_CLASSES * m + c);
}

// The first table and its notes need execution counts and are skipped in a static report; the
// breakdown by mnemonic follows in both cases, with a second group of columns when there are
// dynamic counts.
void report_moves() {
  bool dyn = dynamic_part();
  prof_printf("\f");
  if (dyn) {
    prof_title("Parallel move instruction dynamic breakdown");
    prof_pad(10);
    prof_printf("%-20s%10s%10s%10s\n", "move type", "single", "double", "L space");
    prof_pad(10);
    prof_rule(50);
    prof_printf("\n");
    // The six move counters alternate between unpaired (even) and paired (odd), with one such pair
    // each for single, double and L space moves.
    prof_pad(10);
    prof_printf("%-20s%10u%10u%10u\n", "unpaired", ctr(PC_MOVES + 0), ctr(PC_MOVES + 2),
                ctr(PC_MOVES + 4));
    prof_pad(10);
    prof_printf("%-20s%10u%10u%10u\n", "paired", ctr(PC_MOVES + 1), ctr(PC_MOVES + 3),
                ctr(PC_MOVES + 5));
    prof_title("Notes:\r\n 1) 'paired' moves are those executed in parallel with a DALU "
               "instruction\r\n 2) moves that do not allow parallelism were omitted\r\n");
  }
  prof_title("Instruction moves breakdown");
  prof_printf("%-9s%27s", "", "s t a t i c");
  if (dyn) prof_printf("%34s", "d y n a m i c");
  prof_printf("\n%-9s%26s", "", "m o v e s");
  if (dyn) prof_printf("%34s", "m o v e s");
  prof_printf("\n%-12s%10s%8s%8s%8s", "mnemonic", "unpaired", "single", "double", "total");
  if (dyn) prof_printf("%10s%8s%8s%8s", "unpaired", "single", "double", "total");
  prof_printf("\n");
  prof_rule(50);
  if (dyn) prof_rule(30);
  prof_printf("\n");
  std::vector<int> order;
  for (int c = 0; c < isa_family.mnemonic_count && c < PROF_CLASSES; ++c)
    if (ctr(PC_ALLOWS_MOVES + c)) order.push_back(c);
  // Orders the classes by dynamic moves, largest first, with a double move weighing two. Equal
  // classes keep their class order because the sort is stable.
  std::stable_sort(order.begin(), order.end(), [](int a, int b) {
    return 2 * moves(true, 2, a) + moves(true, 1, a) > 2 * moves(true, 2, b) + moves(true, 1, b);
  });
  uint32_t sum[2][4] = {};
  for (int c : order) {
    prof_printf("%-9s", class_name(c));
    for (int d = 0; d <= (dyn ? 1 : 0); ++d) {
      uint32_t u = moves(d, 0, c), s = moves(d, 1, c), w2 = moves(d, 2, c);
      // The total leaves out the unpaired column and counts a double move twice: 3 single and 2
      // double moves give 7.
      uint32_t row[4] = {u, s, w2, s + 2 * w2};
      prof_printf("%10u%8u%8u%8u", row[0], row[1], row[2], row[3]);
      for (int k = 0; k < 4; ++k) sum[d][k] += row[k];
    }
    prof_printf("\n");
  }
  prof_printf("\n%-9s%10u%8u%8u%8u", "TOTAL", sum[0][0], sum[0][1], sum[0][2], sum[0][3]);
  if (dyn) prof_printf("%10u%8u%8u%8u", sum[1][0], sum[1][1], sum[1][2], sum[1][3]);
  prof_printf("\n");
}

// ---- Addressing modes ----

int digits(uint32_t v) {
  int n = 1;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

// Lists the operand modes of each instruction group, most used first. The names and the counters
// share one layout, group times ISA_KIND_CLASSES plus mode, so a mode index works for both.
// Sorting happens on the indices, and mode 0 and modes without a name are passed over only when
// printing.
void report_modes() {
  prof_printf("\f");
  prof_title("Dynamic addressing mode breakdown");
  prof_font(PF_PUSH_FONT, PF_COURIER_BOLD);
  prof_pad(5);
  prof_printf("%-20s%-30s\n", "instruction group", "operand modes");
  prof_font(PF_POP);
  const char* names[ISA_CATEGORIES * ISA_KIND_CLASSES] = {};
  isa_mode_names(names);
  for (int g = 0; g < isa_family.category_count && g < ISA_CATEGORIES; ++g) {
    prof_pad(5);
    prof_printf("%s ", isa_family.category_names[g]);
    prof_font(PF_PUSH_FONT, PF_TIMES_ITALIC);
    prof_printf("%s\n", isa_family.category_members[g]);
    prof_font(PF_POP);
    int modes[ISA_KIND_CLASSES];
    for (int m = 0; m < ISA_KIND_CLASSES; ++m) modes[m] = m;
    auto count = [&](int m) { return ctr(PC_MODES + ISA_KIND_CLASSES * g + m); };
    std::stable_sort(modes, modes + ISA_KIND_CLASSES,
                     [&](int a, int b) { return count(a) > count(b); });
    for (int m : modes) {
      const char* name = names[g * ISA_KIND_CLASSES + m];
      if (m == 0 || !name) continue;
      prof_pad(25);
      prof_printf("%s", name);
      // Name, dots and count fill 30 columns together: a name of 12 letters with the count 345
      // gets 30 - 12 - 3 = 15 dots. When nothing is left for dots, prof_fill writes nothing and
      // the count follows the name directly.
      prof_fill('.', 30 - int(strlen(name)) - digits(count(m)));
      prof_printf("%u\n", count(m));
    }
    prof_printf("\n");
  }
}

}  // namespace

// Runs the whole report in its fixed order. The total cycles and the call count must be stored
// before report_basic, which prints both. A session that only started gets just the static parts,
// and a report that does not open is skipped. This function does not close the report itself;
// prof_report_close writes the last PostScript line and ejects the last page.
void prof_generate(uint32_t total_cycles) {
  try {
    prof_cur->counters[PC_TOTAL_CYCLES] = total_cycles;
    if (prof_report_open(prof_cur->object_path, prof_cur->report_name, prof_cur->open_mode) == 0) {
      prof_cur->counters[PC_CALLS] = prof_sub_finish(total_cycles);
      if (prof_cur->flags & PF_NO_MEMORY) {
        prof_message(2, "Profiler file not generated");
      } else if (prof_cur->session == PSS_STARTED) {
        prof_printf("\nNo instructions executed - Static report only\n");
        report_basic();
        report_occurrence();
        report_moves();
      } else {
        report_basic();
        report_data_mem();
        report_symbols();
        report_occurrence();
        report_moves();
        report_modes();
        prof_report_subs();
        prof_report_coverage();
      }
    }
  } catch (const prof_abort&) {
    // The rest of the generation is abandoned; the session still ends.
  }
}

const char* prof_symbol_text(const prof_instr* r, int max) {
  if (!r || !r->label || max <= 0) return nullptr;
  // The result lives in this one static string, so the pointer holds only until the next call; a
  // caller that needs two texts at once must copy the first. Calls from several threads would
  // overwrite each other.
  static std::string text;
  text = prof_label_text(r->label, size_t(max));
  return text.c_str();
}

}  // namespace DSP_NS
