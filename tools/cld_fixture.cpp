// The fixture program the symbolic-debugging tests run against, as a C
// compiler and linker for the 24-bit family would leave it: two C source
// files, their code and data sections inside the section blocks MAIN and
// UTIL, a reset vector, C symbols with their frames, blocks, tags and line
// numbers, and a few assembler labels.
//
// Memory map (internal memory of the 81022): p:$0000 reset vector; y:$0000
// stack (block fill); p:$0040 main.c code (add, sum, main); p:$0070 util.c
// code (scale); x:$0020 main.c data; x:$0040 util.c data (calls, then the
// objects the C expression tests look at: origin $41, msg $43, fl $44,
// guard $46, hue $47, big $48, gain $4a, the string "ab\n" $4b, uw $4f).
//
// A second program, fxrun.cld with run.c, is made only of instructions the
// emulated chip executes (moves, calls, returns, debug), so that it runs
// there whole: p:$0000 start (calls main, then a debug stop); y:$0000 stack
// (block fill); p:$0040 run.c code (set, both, main); p:$0060 the C
// library's send and receive entries and two call sites of them, each
// followed by a debug stop; p:$0080 pick (gives its second argument) and
// deep (recursive); p:$0098 dummy_call, the start-up code's entry for calls
// typed at the debugger; x:$0020 run.c data.
#include <cstdio>
#include <string>

#include "tools/cld_writer.h"

namespace cldw {

namespace {

constexpr uint32_t P = 0, X = 1, Y = 2;
constexpr uint32_t T_CHAR = 2, T_INT = 4, T_LONG = 5, T_STRUCT = 8, T_UNION = 9, T_ENUM = 10, T_UINT = 14,
                   T_FRAC = 0x10000;
constexpr uint32_t PTR = 1 << 4, FCN = 2 << 4, ARY = 3 << 4;
constexpr int32_t DEBUG = -2;

const char* const main_c =
    "/* Fixture program: a structure, an array, a string and a loop. */\n"
    "struct pair { int lo; int hi; };\n"
    "struct pair span = { 1, 9 };\n"
    "int table[4] = { 5, 6, 7, 8 };\n"
    "char *name = \"fixture\";\n"
    "static int calls;\n"
    "int scale(int v);\n"
    "int add(int a, int b) {\n"
    "    calls = calls + 1;\n"
    "    return a + b;\n"
    "}\n"
    "\n"
    "int sum(int n) {\n"
    "    int i, total = 0;\n"
    "    for (i = 0; i < n; i++)\n"
    "        total = add(total, table[i]);\n"
    "    return total;\n"
    "}\n"
    "\n"
    "int main(void) {\n"
    "    span.hi = sum(4);\n"
    "    return scale(span.hi);\n"
    "}\n";

const char* const util_c =
    "/* Second file: a static of the same name as main.c's. */\n"
    "static int calls;\n"
    "\n"
    "int scale(int v) {\n"
    "    calls = calls + 1;\n"
    "    return v * 2;\n"
    "}\n"
    "\n"
    "/* Objects of every kind of C type, for inspection. */\n"
    "struct point { int x; int y; };\n"
    "struct point origin = { 3, -4 };\n"
    "char *msg = \"ab\\n\";\n"
    "struct flags { unsigned mode : 4; int level : 12; int span : 20; };\n"
    "struct flags fl = { 5, -3, 0x12345 };\n"
    "int guard = 7;\n"
    "enum color { red, green = 5, blue };\n"
    "enum color hue = green;\n"
    "long big = 0x1000000;\n"
    "frac gain = 0.5;\n"
    "typedef struct point point_t;\n"
    "union word { int i; unsigned u; } uw = { -1 };\n";

// Instruction words.
constexpr uint32_t PUSH_R0 = 0x605e00, POP_R0 = 0x60d600, RTS = 0x00000c, CLR_A = 0x200013, ADD_X0 = 0x200040,
                   ADD_X1 = 0x200060, CMP_X0 = 0x200045, ASL_A = 0x200032, A_TO_X0 = 0x21c400,
                   ONE_TO_X0 = 0x240100, LOAD_FRAME = 0x56ee00, LOAD_ABS = 0x56f000, STORE_ABS = 0x567000,
                   JSR = 0x0bf080, JMP = 0x0af080, JLT = 0x0af0a9, IMM_X0 = 0x44f400;

symbol sym(const std::string& name, uint32_t value, uint32_t space, int32_t section, uint32_t type,
           int32_t sclass, int aux_entries = 0) {
  symbol s;
  s.name = name;
  s.value = value;
  s.space = int32_t(space);
  s.section = section;
  s.type = type;
  s.sclass = sclass;
  s.aux.resize(size_t(aux_entries));
  return s;
}

aux_entry words(std::initializer_list<std::pair<int, uint32_t>> set) {
  aux_entry a;
  for (auto& p : set) a.w[p.first] = p.second;
  return a;
}

// One C function: its symbol, ".bf" with its arguments, an optional block
// of locals, the end marker and the end-of-function entry.
struct c_function {
  std::string name;
  uint32_t address, size, body, open_line;
  int section, line0;                     // the function's line-0 entry in its section's slice
  std::vector<std::pair<std::string, uint32_t>> args, locals;  // name and frame offset
  uint32_t block_first = 0, block_last = 0;
  uint32_t last_relative_line;
  // Frame kind: where the return address and the caller's frame pointer
  // are (4: hardware stack, fp - 1; 7: fp - 1, fp - 2).
  uint32_t kind = 0;
};

int add_function(writer& w, const c_function& f) {
  int fn = w.add_symbol([&] {
    symbol s = sym("F" + f.name, f.address, P, f.section, T_INT | FCN, 2);
    s.aux.push_back(words({{1, f.size}}));
    return s;
  }());
  w.line_pointer(fn, 3, f.section, f.line0);
  symbol bf = sym(".bf", f.body, P, f.section, 0, 101);
  bf.aux.push_back(words({{1, f.open_line}, {5, f.kind}}));
  w.add_symbol(bf);
  for (auto& a : f.args) w.add_symbol(sym("F" + a.first, a.second, X, -1, T_INT, 9));
  if (!f.locals.empty()) {
    w.add_symbol(sym(".bb", f.block_first, P, f.section, 0, 100));
    for (auto& l : f.locals) w.add_symbol(sym("F" + l.first, l.second, X, -1, T_INT, 1));
    w.add_symbol(sym(".eb", f.block_last, P, f.section, 0, 100));
  }
  symbol ef = sym(".ef", f.address + f.size - 2, P, f.section, 0, 101);
  ef.aux.push_back(words({{1, f.last_relative_line}}));
  w.add_symbol(ef);
  w.add_symbol(sym(".efcn", f.address + f.size - 1, P, f.section, 0, -1));
  return fn;
}

// The entries that put sections into a section block.
void section_entry(writer& w, const char* name, int section, bool lines) {
  symbol s = sym(name, 0, 0, section, 0, 202);
  if (lines) s.aux.push_back(words({{2, 1}}));
  w.add_symbol(s);
}

std::vector<uint32_t> chars(const char* text) {
  std::vector<uint32_t> v;
  for (const char* p = text;; p++) {
    v.push_back(uint8_t(*p));
    if (!*p) break;
  }
  return v;
}

}  // namespace

image fixture_image() {
  writer w(709);
  w.set_entry(0x0000, P);

  // Sections. The first carries the line table; main.c's and util.c's code
  // sections own the slices.
  w.add_section({".txt", 0x0000, P, 0, 0x20, {JMP, 0x58}, {}});
  w.add_section({".dat", 0x0000, Y, 16, 0x40 | 0x400, {0}, {}});
  section main_code{".txt", 0x0040, P, 0, 0x20, {}, {}};
  main_code.raw = {
      // add: $40
      PUSH_R0, LOAD_ABS, 0x27, ONE_TO_X0, ADD_X0, STORE_ABS, 0x27, LOAD_FRAME, ADD_X1, POP_R0, RTS,
      // sum: $4b
      PUSH_R0, CLR_A, A_TO_X0, LOAD_ABS, 0x22, JSR, 0x40, CMP_X0, JLT, 0x4e, LOAD_FRAME, POP_R0, RTS,
      // main: $58
      PUSH_R0, IMM_X0, 0x4, JSR, 0x4b, STORE_ABS, 0x21, JSR, 0x70, POP_R0, RTS};
  // Line numbers relative to each function, as the compiler leaves them; the
  // loop line 15 (relative 3) has two entries, before and after the body.
  main_code.lines = {{0x40, P, 0}, {0x40, P, 1}, {0x41, P, 2}, {0x47, P, 3}, {0x49, P, 4},
                     {0x4b, P, 0}, {0x4b, P, 1}, {0x4c, P, 2}, {0x4d, P, 3}, {0x4e, P, 4},
                     {0x52, P, 3}, {0x55, P, 5}, {0x56, P, 6},
                     {0x58, P, 0}, {0x58, P, 1}, {0x59, P, 2}, {0x5f, P, 3}, {0x61, P, 4}};
  int sec_main_code = w.add_section(main_code);
  section util_code{".txt", 0x0070, P, 0, 0x20, {}, {}};
  util_code.raw = {PUSH_R0, LOAD_ABS, 0x40, ONE_TO_X0, ADD_X0, STORE_ABS, 0x40, LOAD_FRAME, ASL_A, POP_R0, RTS};
  util_code.lines = {{0x70, P, 0}, {0x70, P, 1}, {0x71, P, 2}, {0x77, P, 3}, {0x79, P, 4}};
  int sec_util_code = w.add_section(util_code);
  section main_data{".dat", 0x0020, X, 0, 0x40, {1, 9, 5, 6, 7, 8, 0x28, 0}, {}};
  for (uint32_t c : chars("fixture")) main_data.raw.push_back(c);
  int sec_main_data = w.add_section(main_data);
  // calls; origin {3, -4}; msg; fl (mode 5, level -3, span 0x12345 across
  // two words); guard; hue; big (low, high); gain 0.5; "ab\n"; uw.i -1.
  int sec_util_data = w.add_section({".dat", 0x0040, X, 0, 0x40,
                                     {0, 3, 0xfffffc, 0x4b, 0x45ffd5, 0x123, 7, 5, 0, 1, 0x400000, 'a', 'b',
                                      '\n', 0, 0xffffff},
                                     {}});

  // main.c
  int main_file = w.add_symbol([&] {
    symbol s = sym(".file", 0, 0, DEBUG, 0, 103);
    s.aux.push_back(w.file_aux("main.c", 2));
    return s;
  }());
  w.add_symbol(sym("start", 0x0000, P, 1, 0, 210));
  w.add_symbol(sym("stack", 0x0000, Y, 2, 0, 210));
  symbol bs = sym(".bs", w.add_string("MAIN"), 0, DEBUG, 0, 201);
  w.add_symbol(bs);
  section_entry(w, ".txt", sec_main_code, true);
  section_entry(w, ".dat", sec_main_data, false);
  symbol tag = sym("Fpair", 0, 0, DEBUG, T_STRUCT, 10);
  tag.aux.push_back(words({{2, 2}}));
  int pair = w.add_symbol(tag);
  w.add_symbol(sym("Flo", 0, 0, DEBUG, T_INT, 8));
  w.add_symbol(sym("Fhi", 1, 0, DEBUG, T_INT, 8));
  symbol eos = sym(".eos", 2, 0, DEBUG, 0, 102);
  eos.aux.push_back(words({{0, uint32_t(pair)}, {2, 2}}));
  w.add_symbol(eos);
  symbol span = sym("Fspan", 0x20, X, sec_main_data, T_STRUCT, 2);
  span.aux.push_back(words({{0, uint32_t(pair)}, {2, 2}}));
  w.add_symbol(span);
  symbol table = sym("Ftable", 0x22, X, sec_main_data, T_INT | ARY, 2);
  table.aux.push_back(words({{2, 4}, {3, 4}}));
  w.add_symbol(table);
  w.add_symbol(sym("Fname", 0x26, X, sec_main_data, T_CHAR | PTR, 2));
  w.add_symbol(sym("Fcalls", 0x27, X, sec_main_data, T_INT, 3));
  w.add_symbol(sym("Lstr", 0x28, X, sec_main_data, 0, 213));
  // add, a leaf, keeps its return address on the hardware stack and the
  // caller's frame pointer at fp - 1; sum and main push both, the return
  // address at fp - 1 and the caller's frame pointer at fp - 2.
  int f_add = add_function(w, {"add", 0x40, 11, 0x41, 8, sec_main_code, 0, {{"a", uint32_t(-2)}, {"b", uint32_t(-3)}},
                               {}, 0, 0, 4, 4});
  int f_sum = add_function(w, {"sum", 0x4b, 13, 0x4c, 13, sec_main_code, 5, {{"n", uint32_t(-3)}},
                               {{"i", 1}, {"total", 2}}, 0x4c, 0x55, 6, 7});
  w.add_symbol(sym("Lloop", 0x4e, P, sec_main_code, 0, 213));
  w.add_symbol(sym("next", 0x52, P, sec_main_code, 0, 214));
  int f_main = add_function(w, {"main", 0x58, 11, 0x59, 20, sec_main_code, 13, {}, {}, 0, 0, 4, 7});
  w.add_symbol(sym("Lcall", 0x5f, P, sec_main_code, 0, 213));
  w.add_symbol(sym("next", 0x61, P, sec_main_code, 0, 214));
  w.add_symbol(sym(".es", 0, 0, DEBUG, 0, 201));

  // util.c
  int util_file = w.add_symbol([&] {
    symbol s = sym(".file", 0, 0, DEBUG, 0, 103);
    s.aux.push_back(w.file_aux("util.c", 2));
    return s;
  }());
  w.add_symbol(sym(".bs", w.add_string("UTIL"), 0, DEBUG, 0, 201));
  section_entry(w, ".txt", sec_util_code, true);
  section_entry(w, ".dat", sec_util_data, false);
  w.add_symbol(sym("Fcalls", 0x40, X, sec_util_data, T_INT, 3));
  int f_scale = add_function(w, {"scale", 0x70, 11, 0x71, 4, sec_util_code, 0, {{"v", uint32_t(-2)}}, {}, 0, 0, 4, 4});
  // A tag with its members (value: offset, or bit offset with the width in
  // auxiliary word 2 for bit fields) and the end-of-structure entry.
  struct member {
    const char* name;
    uint32_t type, value;
    int32_t sclass;
    uint32_t width;
  };
  auto add_tag = [&](const char* name, uint32_t type, int32_t sclass, uint32_t size,
                     std::initializer_list<member> members) {
    symbol t = sym(name, 0, 0, DEBUG, type, sclass);
    t.aux.push_back(words({{2, size}}));
    int tag = w.add_symbol(t);
    for (const member& m : members) {
      symbol e = sym(m.name, m.value, 0, DEBUG, m.type, m.sclass);
      if (m.width) e.aux.push_back(words({{2, m.width}}));
      w.add_symbol(e);
    }
    symbol eos = sym(".eos", size, 0, DEBUG, 0, 102);
    eos.aux.push_back(words({{0, uint32_t(tag)}, {2, size}}));
    w.add_symbol(eos);
    return uint32_t(tag);
  };
  auto add_object = [&](const char* name, uint32_t address, uint32_t type, uint32_t tag) {
    symbol o = sym(name, address, X, sec_util_data, type, 2);
    if (tag) o.aux.push_back(words({{0, tag}, {2, 2}}));
    w.add_symbol(o);
  };
  uint32_t point = add_tag("Fpoint", T_STRUCT, 10, 2, {{"Fx", T_INT, 0, 8, 0}, {"Fy", T_INT, 1, 8, 0}});
  add_object("Forigin", 0x41, T_STRUCT, point);
  add_object("Fmsg", 0x43, T_CHAR | PTR, 0);
  uint32_t flags = add_tag("Fflags", T_STRUCT, 10, 2,
                           {{"Fmode", T_UINT, 0, 18, 4}, {"Flevel", T_INT, 4, 18, 12}, {"Fspan", T_INT, 16, 18, 20}});
  add_object("Ffl", 0x44, T_STRUCT, flags);
  add_object("Fguard", 0x46, T_INT, 0);
  uint32_t color = add_tag("Fcolor", T_ENUM, 15, 1,
                           {{"Fred", T_INT, 0, 16, 0}, {"Fgreen", T_INT, 5, 16, 0}, {"Fblue", T_INT, 6, 16, 0}});
  add_object("Fhue", 0x47, T_ENUM, color);
  add_object("Fbig", 0x48, T_LONG, 0);
  add_object("Fgain", 0x4a, T_FRAC, 0);
  symbol point_t = sym("Fpoint_t", 0, 0, DEBUG, T_STRUCT, 13);
  point_t.aux.push_back(words({{0, point}, {2, 2}}));
  w.add_symbol(point_t);
  uint32_t word = add_tag("Fword", T_UNION, 12, 1, {{"Fi", T_INT, 0, 11, 0}, {"Fu", T_UINT, 0, 11, 0}});
  add_object("Fuw", 0x4f, T_UNION, word);
  w.add_symbol(sym(".es", 0, 0, DEBUG, 0, 201));

  // The file chain and the next-function links.
  w.sym(main_file).value = uint32_t(util_file);
  w.sym(util_file).value = uint32_t(w.entry_count());
  w.sym(f_add).aux[0].w[4] = uint32_t(f_sum);
  w.sym(f_sum).aux[0].w[4] = uint32_t(f_main);
  w.sym(f_main).aux[0].w[4] = uint32_t(f_scale);
  return w.build();
}

namespace {

const char* const run_c =
    "/* Fixture for running: moves, calls and returns only. */\n"
    "int a, b;\n"
    "\n"
    "void set(void) {\n"
    "    a = 1;\n"
    "    b = 2;\n"
    "}\n"
    "\n"
    "void both(void) {\n"
    "    set();\n"
    "    a = b;\n"
    "}\n"
    "\n"
    "int main(void) {\n"
    "    both();\n"
    "    set();\n"
    "    return a;\n"
    "}\n"
    "\n"
    "int pick(int first, int second) {\n"
    "    return second;\n"
    "}\n"
    "\n"
    "/* One call deeper for each clear flag (the cursor in r1). */\n"
    "void deep(void) {\n"
    "    if (!*cursor++)\n"
    "        deep();\n"
    "    __debug();\n"
    "}\n";

// Short forms: a jsr to a 12-bit address, moves of r1 to and from x:$00-$3f.
constexpr uint32_t JSR_SHORT = 0x0d0000, DEBUG_WORD = 0x000200, ONE_TO_R1 = 0x310100, TWO_TO_R1 = 0x310200,
                   R1_TO_A = 0x612000, R1_TO_B = 0x612100, B_TO_R1 = 0x61a100, A_TO_R1 = 0x61a000;
// Frames and calls: fp = r0, sp = r6, the stack in x.
constexpr uint32_t SP_TO_FP = 0x22d000, POP_FP = 0x60fe00, PUSH_RET = 0x055e3c, POP_RET = 0x05fe3c,
                   IMM_N0 = 0x70f400, ARG_TO_A = 0x56e800, JSET_R1 = 0x0a59a0, JSR_LONG = 0x0bf080,
                   FRAME_RET = 0x05f83c, FP_DOWN = 0x205000, FP_TO_SP = 0x221600, FRAME_FP = 0x60e000;

}  // namespace

image run_fixture_image() {
  writer w(709);
  w.set_entry(0x0000, P);
  // The linker's first two sections (never looked at for an address): the
  // start code and the stack.
  w.add_section({".txt", 0x0000, P, 0, 0x20, {JSR_SHORT | 0x4d, DEBUG_WORD}, {}});
  w.add_section({".dat", 0x0000, Y, 16, 0x40 | 0x400, {0}, {}});
  section code{".txt", 0x0040, P, 0, 0x20, {}, {}};
  code.raw = {
      // set: $40
      PUSH_R0, ONE_TO_R1, R1_TO_A, TWO_TO_R1, R1_TO_B, POP_R0, RTS,
      // both: $47
      PUSH_R0, JSR_SHORT | 0x40, B_TO_R1, R1_TO_A, POP_R0, RTS,
      // main: $4d
      PUSH_R0, JSR_SHORT | 0x47, JSR_SHORT | 0x40, A_TO_R1, POP_R0, RTS};
  code.lines = {{0x40, P, 0}, {0x40, P, 1}, {0x41, P, 2}, {0x43, P, 3}, {0x45, P, 4},
                {0x47, P, 0}, {0x47, P, 1}, {0x48, P, 2}, {0x49, P, 3}, {0x4b, P, 4},
                {0x4d, P, 0}, {0x4d, P, 1}, {0x4e, P, 2}, {0x4f, P, 3}, {0x50, P, 4}, {0x51, P, 5}};
  int sec_code = w.add_section(code);
  // The library's entries do nothing but return; the debugger stops there.
  int sec_lib = w.add_section({".txt", 0x0060, P, 0, 0x20,
                               {RTS, RTS, JSR_SHORT | 0x60, DEBUG_WORD, JSR_SHORT | 0x61, DEBUG_WORD}, {}});
  int sec_data = w.add_section({".dat", 0x0020, X, 0, 0x40, {0, 0}, {}});
  section more{".txt", 0x0080, P, 0, 0x20, {}, {}};
  more.raw = {
      // pick: $80, its arguments at fp - 2 and fp - 3; the result in a.
      PUSH_R0, SP_TO_FP, IMM_N0, 0xfffffd, ARG_TO_A, POP_FP, RTS,
      // deep: $87; its flags through r1; the deepest call stops at $8d.
      PUSH_R0, PUSH_RET, SP_TO_FP, JSET_R1, 0x8d, JSR_SHORT | 0x87, DEBUG_WORD, POP_RET, POP_FP, RTS};
  more.lines = {{0x80, P, 0}, {0x80, P, 1}, {0x82, P, 2}, {0x85, P, 3},
                {0x87, P, 0}, {0x87, P, 1}, {0x8a, P, 2}, {0x8c, P, 3}, {0x8d, P, 4}, {0x8e, P, 5}};
  int sec_more = w.add_section(more);
  // The start-up code's entry for calls typed at the debugger: a call whose
  // address the debugger patches, then the return to where the program
  // stood (its pc below the arguments, the caller's r0 below that).
  int sec_crt = w.add_section({".txt", 0x0098, P, 0, 0x20,
                               {JSR_LONG, 0, FRAME_RET, FP_DOWN, FP_TO_SP, FRAME_FP, RTS}, {}});

  int file = w.add_symbol([&] {
    symbol s = sym(".file", 0, 0, DEBUG, 0, 103);
    s.aux.push_back(w.file_aux("run.c", 2));
    return s;
  }());
  w.add_symbol(sym("start", 0x0000, P, 1, 0, 210));
  // No section block: the code's entry only says that it has line entries.
  section_entry(w, ".txt", sec_code, true);
  w.add_symbol(sym("Fa", 0x20, X, sec_data, T_INT, 2));
  w.add_symbol(sym("Fb", 0x21, X, sec_data, T_INT, 2));
  int f_set = add_function(w, {"set", 0x40, 7, 0x41, 4, sec_code, 0, {}, {}, 0, 0, 4});
  int f_both = add_function(w, {"both", 0x47, 6, 0x48, 9, sec_code, 5, {}, {}, 0, 0, 4});
  int f_main = add_function(w, {"main", 0x4d, 6, 0x4e, 14, sec_code, 10, {}, {}, 0, 0, 5});
  int f_pick = add_function(w, {"pick", 0x80, 7, 0x82, 20, sec_more, 0, {{"first", uint32_t(-2)},
                                {"second", uint32_t(-3)}}, {}, 0, 0, 3, 4});
  int f_deep = add_function(w, {"deep", 0x87, 10, 0x8a, 25, sec_more, 4, {}, {}, 0, 0, 5, 7});
  w.add_symbol(sym("dummy_call", 0x98, P, sec_crt, 0, 210));
  for (auto& e : {std::pair<const char*, uint32_t>{"F__send", 0x60}, {"F__receive", 0x61}}) {
    symbol s = sym(e.first, e.second, P, sec_lib, T_INT | FCN, 2);
    s.aux.push_back(words({{1, 1}}));
    w.add_symbol(s);
  }
  w.add_symbol(sym("send_call", 0x62, P, sec_lib, 0, 210));
  w.add_symbol(sym("receive_call", 0x64, P, sec_lib, 0, 210));
  w.sym(file).value = uint32_t(w.entry_count());
  w.sym(f_set).aux[0].w[4] = uint32_t(f_both);
  w.sym(f_both).aux[0].w[4] = uint32_t(f_main);
  w.sym(f_main).aux[0].w[4] = uint32_t(f_pick);
  w.sym(f_pick).aux[0].w[4] = uint32_t(f_deep);
  return w.build();
}

namespace {

const char* const call_c =
    "/* Fixture for calls: a function that only takes time. */\n"
    "int add(int a, int b) {\n"
    "    return 0;\n"
    "}\n";

constexpr uint32_t NOP = 0x000000;

}  // namespace

image call_fixture_image() {
  writer w(709);
  w.set_entry(0x0000, P);
  int sec_code = w.add_section({".txt", 0x0040, P, 0, 0x20, {NOP, NOP, NOP, NOP, RTS}, {}});
  // The usual start-up code: the planted call, then the program's own debug
  // stop one word behind the word the call returns to.
  int sec_crt = w.add_section({".txt", 0x0090, P, 0, 0x20, {JSR_LONG, 0, NOP, DEBUG_WORD}, {}});
  int file = w.add_symbol([&] {
    symbol s = sym(".file", 0, 0, DEBUG, 0, 103);
    s.aux.push_back(w.file_aux("call.c", 2));
    return s;
  }());
  symbol add = sym("Fadd", 0x40, P, sec_code, T_INT | FCN, 2);
  add.aux.push_back(words({{1, 5}}));
  w.add_symbol(add);
  w.add_symbol(sym("dummy_call", 0x90, P, sec_crt, 0, 210));
  w.sym(file).value = uint32_t(w.entry_count());
  return w.build();
}

bool write_fixture(const std::string& dir) {
  auto put = [&](const char* name, const std::string& bytes) {
    std::string path = dir + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
  };
  return put("fx.cld", fixture_image().bytes) && put("main.c", main_c) && put("util.c", util_c) &&
         put("fxrun.cld", run_fixture_image().bytes) && put("run.c", run_c) &&
         put("fxcall.cld", call_fixture_image().bytes) && put("call.c", call_c);
}

}  // namespace cldw
