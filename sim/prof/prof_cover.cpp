// The code coverage report: the assembly sources line by line with what
// each line's instructions cost, sources that cannot be used rebuilt from
// the instructions' listing text, and the instructions made during the run.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "sim/core/isa_desc.h"
#include "sim/prof/prof.h"
#include "sim/prof/prof_report.h"
#include "sim/prof/prof_source.h"

namespace DSP_NS {

namespace {

// Sums for one report line. Nothing resets them, so each group of records needs a fresh object and
// one add per record.
struct counts {
  unsigned long passes = 0, taken = 0, stalls = 0, cycles = 0, rep = 0;
  void add(const prof_instr* r) {
    passes += r->passes;
    taken += r->taken;
    stalls += r->stalls;
    cycles += r->cycles;
    rep += r->rep_cycles;
  }
};

bool created(const prof_instr* r) { return (r->dec.flags & PI_CREATED) != 0; }

// The listing text of an instruction, without its line end.
std::string listing(const prof_instr* r) {
  std::string t = isa_listing_line(&r->dec);
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
  return t;
}

// "/" and a left-justified count, or blanks for none.
void second_count(unsigned long v) {
  // Five blanks stand in for the slash and the field of 4, so a zero count doesn't shift what
  // follows.
  if (!v) {
    prof_printf("     ");
    return;
  }
  prof_printf("/");
  prof_num_u(4, true, v);
}

// With c null the line shows source text only, and address and single are ignored. With single
// false the counts cover several instructions, so "<join>" replaces the address. A reconstructed
// line has no line number.
void cov_line(uint32_t address, bool single, const counts* c, bool reconstructed, int line,
              const std::string& text) {
  prof_column(20);
  if (reconstructed)
    prof_printf("%8s", "");
  else
    prof_printf("[%04u]%2s", unsigned(line), "");
  if (c) {
    prof_column(62);
    if (single)
      prof_printf("%06lX  ", (unsigned long)address);
    else
      prof_printf("<join>  ");
    prof_column(102);
    if (c->rep)
      prof_num_u(4, false, c->rep);
    else
      prof_printf(PROF_TEXT_ONLY "    ");
    prof_printf(PROF_TEXT_ONLY "  ");
    prof_column(138);
    prof_num_u(4, false, c->cycles);
    second_count(c->stalls);
    prof_printf("   ");
    prof_column(200);
    prof_num_u(4, false, c->passes);
    second_count(c->taken);
    prof_printf("  ");
  } else {
    prof_printf(PROF_TEXT_ONLY "%38s", "");
  }
  prof_column(260);
  // The "//" takes the place of the first two characters, so the rest of the listing keeps its
  // position; text of two characters or fewer prints just "//".
  if (reconstructed)
    prof_printf("//%s\n", text.size() > 2 ? text.c_str() + 2 : "");
  else
    prof_printf("%s\n", text.c_str());
}

bool is_c_source(const char* name) {
  size_t n = strlen(name);
  return n >= 2 && name[n - 2] == '.' && (name[n - 1] == 'c' || name[n - 1] == 'C');
}

// The file an include line names, or empty.
std::string include_of(const std::string& line) {
  // A word starting in the first column is skipped as a label. In "lab  include 'a.asm'" p stops
  // at 5, the quote is found at 13, and a.asm is returned. p never passes the end of the line, so
  // compare stays in range even for an empty line.
  size_t p = 0;
  if (!line.empty() && isalpha((unsigned char)line[0]))
    while (p < line.size() && line[p] != ' ' && line[p] != '\t') ++p;
  while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
  if (line.compare(p, 7, "include") != 0) return std::string();
  size_t q = line.find_first_of("'\"", p + 7);
  if (q == std::string::npos) return std::string();
  // The closing quote must be the same character as the opening one.
  size_t e = line.find(line[q], q + 1);
  if (e == std::string::npos) return std::string();
  return line.substr(q + 1, e - q - 1);
}

// The source being copied into the report.
struct copier {
  prof_source_reader src;
  std::string file;      // empty when none is being copied
  bool active = false;
  // While set, nothing is read from src and the caller prints listing text instead. It can also
  // become true midway, when a read fails.
  bool reconstruct = false;
  bool follow_includes = false;

  void open(const std::string& name) {
    file = name;
    active = true;
    // Rebuilding is assumed until a file has been opened and passed the age check, so every other
    // path ends up reconstructing.
    reconstruct = true;
    FILE* f = nullptr;
    if (is_c_source(name.c_str())) {
      prof_message(3, "File %s, C sources not supported. suggesting", name.c_str());
    } else if ((f = prof_open_file(name.c_str(), "r", nullptr, 3))) {
      // The age check applies only when the object path is known; otherwise an opened source is
      // used whatever its time.
      if (prof_last_file_time > prof_cur->object_mtime && prof_cur->object_path) {
        prof_message(3, "Source file %s more recent than executable", name.c_str());
        fclose(f);
        f = nullptr;
      } else {
        reconstruct = false;
      }
    }
    src.start(f, name);
    prof_printf("****** %s file '%s'\n", reconstruct ? "RECONSTRUCT" : "START", name.c_str());
  }

  // Copies what follows the last requested line, so the tail of the file is listed too. Does
  // nothing when no file is active, so callers needn't check.
  void finish() {
    if (!active) return;
    if (!reconstruct) {
      std::string text;
      while (src.next_line(&text)) cov_line(0, true, nullptr, false, src.reached(), text);
    }
    prof_printf("****** END file '%s'\n", file.c_str());
    src.close();
    active = false;
    file.clear();
  }

  // Copies the lines before the requested one and returns it in text;
  // returns an included file met on the way (the caller lists it, then asks
  // again), else empty. A source that ends early is reconstructed from there.
  std::string upto(const std::string& name, int line, std::string* text) {
    text->clear();
    // A new name closes the current file, and coming back to it later would list it again from the
    // top. Plain listings therefore need records sorted by source.
    if (active && name != file) finish();
    if (!active) open(name);
    if (reconstruct) return std::string();
    if (src.reached() >= line) return std::string();
    std::string l;
    while (src.reached() < line - 1) {
      if (!src.next_line(&l)) {
        prof_message(3, "Failed to read from file %s", name.c_str());
        reconstruct = true;
        return std::string();
      }
      cov_line(0, true, nullptr, false, src.reached(), l);
      if (follow_includes) {
        std::string inc = include_of(l);
        // The include line is already printed and counted, so the next call resumes on the line
        // after it.
        if (!inc.empty()) return inc;
      }
    }
    if (!src.next_line(text)) {
      prof_message(3, "Failed to read from file %s", name.c_str());
      reconstruct = true;
    }
    return std::string();
  }
};

// The records of the report in the order asked for, and the records made
// during the run, which come last.
struct record_list {
  std::vector<prof_instr*> from_object, made;
};

// Keeps the order of the last sort within both lists, so the table must be sorted before this
// call.
record_list collect_records() {
  record_list out;
  prof_iter<prof_instr> it;
  if (!prof_iter_begin(&it, prof_cur->instrs, nullptr, nullptr)) return out;
  while (auto* r = prof_iter_step(&it))
    (created(r) ? out.made : out.from_object).push_back(r);
  return out;
}

// A missing file name counts as empty, so records without a file still group by line number.
bool same_line(const prof_instr* a, const prof_instr* b) {
  const char* fa = a->file ? a->file : "";
  const char* fb = b->file ? b->file : "";
  return strcmp(fa, fb) == 0 && a->line == b->line;
}

// Needs a non-empty group, and must run after upto, which may have just switched the copier to
// rebuilding. A rebuilt group shows only its first instruction's listing, but the counts of all.
void write_group(copier* cp, const std::vector<prof_instr*>& g, const std::string& text) {
  counts c;
  for (prof_instr* r : g) c.add(r);
  bool rebuilt = cp->reconstruct || !g[0]->file;
  cov_line(g[0]->dec.address, g.size() == 1, &c, rebuilt, g[0]->line,
           rebuilt ? listing(g[0]) : text);
}

void cov_walk(const std::vector<prof_instr*>& recs) {
  copier cp;
  for (size_t i = 0; i < recs.size();) {
    size_t j = i + 1;
    while (j < recs.size() && same_line(recs[i], recs[j])) ++j;
    std::vector<prof_instr*> g(recs.begin() + long(i), recs.begin() + long(j));
    std::string text;
    if (g[0]->file) cp.upto(g[0]->file, g[0]->line, &text);
    write_group(&cp, g, text);
    i = j;
  }
  cp.finish();
}

// Include files nest at most this deep: a file that includes itself ends there.
constexpr int INCLUDE_DEPTH = 16;

struct nested_walk {
  const std::vector<prof_instr*>& recs;
  // Shared by all levels of recursion: an included file consumes its records here and the
  // including file carries on behind them.
  size_t next = 0;
  // The most instructions listed under one source line; zero or less means no limit.
  int n;
  // The copier of the file being listed now; file() swaps it on entry and restores it on return.
  copier* cp;
  int depth = 0;

  // A line with several instructions is printed without counts, then each instruction follows with
  // its own. With n at 2 and five records, two are listed and "<....>" stands for the rest.
  void group(std::vector<prof_instr*>& g, const std::string& text) {
    if (g.size() == 1 || cp->reconstruct) {
      write_group(cp, g, text);
      return;
    }
    cov_line(0, true, nullptr, false, g[0]->line, text);
    for (size_t k = 0; k < g.size(); ++k) {
      if (n > 0 && int(k) >= n) {
        prof_column(62);
        prof_printf(PROF_TEXT_ONLY "%8s", "");
        prof_printf("<....>  \n");
        break;
      }
      counts c;
      c.add(g[k]);
      cov_line(g[k]->dec.address, true, &c, true, g[k]->line, listing(g[k]));
    }
  }

  // Lists a file and, through its include lines, the files it includes.
  void file(const std::string& name) {
    copier here;
    here.follow_includes = ++depth < INCLUDE_DEPTH;
    copier* outer = cp;
    cp = &here;
    here.open(name);
    while (next < recs.size() && recs[next]->file && name == recs[next]->file) {
      prof_instr* r = recs[next];
      std::string text;
      std::string inc = here.upto(name, r->line, &text);
      // The record is not consumed yet. The included file may take it, so the loop tests
      // recs[next] afresh. An include without records of its own is still opened and copied by
      // finish.
      if (!inc.empty()) {
        file(inc);
        continue;
      }
      std::vector<prof_instr*> g;
      while (next < recs.size() && same_line(recs[next], r)) g.push_back(recs[next++]);
      group(g, text);
    }
    here.finish();
    cp = outer;
    --depth;
  }
};

void cov_nested(const std::vector<prof_instr*>& recs) {
  copier none;
  // Stands in as the copier outside any file; records without a file name are rebuilt from their
  // listing anyway.
  nested_walk w{recs, 0, prof_cur->cover_nesting, &none};
  while (w.next < recs.size()) {
    prof_instr* r = recs[w.next];
    if (!r->file) {
      std::vector<prof_instr*> g = {r};
      ++w.next;
      write_group(&none, g, std::string());
      continue;
    }
    w.file(r->file);
  }
}

}  // namespace

void prof_report_coverage() {
  prof_title("Code Coverage Report");
  prof_font(PF_PUSH, PF_HELVETICA_BOLD, 6);
  // The positions match the prof_column calls in cov_line and must change together with them.
  const struct {
    int x;
    const char* text;
  } heads[] = {{20, "line no."},     {62, "address"},         {102, "loop cycles"},
               {138, "cycles/stall"}, {200, "pass/cond_pass"}, {260, "assembly source"}};
  for (auto& h : heads) {
    prof_column(h.x);
    prof_printf(PROF_PS_ONLY "%s", h.text);
  }
  prof_printf(PROF_PS_ONLY "\n");
  prof_font(PF_POP);
  prof_printf(PROF_TEXT_ONLY "\n%-8s%-8s%-7s%-12s%-11s%13s\n", "line", "address", "loop",
              "cyc/stall", "passes:", "source");
  prof_printf(PROF_TEXT_ONLY "%-8s%-8s%-7s%-12s%-11s\n", "", "", "", "", "all/cond");
  prof_printf("\n");
  try {
    // A negative setting selects the plain listing in source order; zero and up follows the
    // instruction sequence through the include files.
    bool nested = prof_cur->cover_nesting >= 0;
    prof_coll_resort(prof_cur->instrs, nested ? PK_INSTR_SEQ : PK_INSTR_SOURCE, 1);
    record_list recs = collect_records();
    if (nested)
      cov_nested(recs.from_object);
    else
      cov_walk(recs.from_object);
    if (!recs.made.empty()) {
      prof_printf("Note : new instructions were created during the run\n");
      // These are printed singly from their listing; the line number 0 is never shown because the
      // line is marked as reconstructed.
      for (prof_instr* r : recs.made) {
        counts c;
        c.add(r);
        cov_line(r->dec.address, true, &c, true, 0, listing(r));
      }
    }
  } catch (const prof_abort&) {
    prof_printf("\nCode coverage report aborted\n");
  }
}

}  // namespace DSP_NS
