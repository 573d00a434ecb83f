// Symbolic debugging on the fixture program, run in each configuration: the
// including file defines cdb_env_up() (an 81022 as device 0, current) and
// cdb_env_down() before including this.
//
// The expected values come from the fixture's C sources and its memory map
// (tools/cld_fixture.cpp): main.c code at p:$40 (add $40, sum $4b, main $58),
// util.c code at p:$70 (scale), main.c data at x:$20, util.c data at x:$40.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/dbg_state.h"
#include "base/session.h"
#include "cdb/cdb.h"
#include "cdb/cdb_scope.h"
#include "cdb/coff.h"
#include "cmd/cmd.h"
#include "core/lod.h"
#include "core/state_file.h"
#include "model/access.h"
#include "model/device.h"
#include "tools/cld_writer.h"
#include "core/dev_life.h"

namespace DSP_NS {
namespace {

class CdbTest : public ::testing::Test {
 protected:
  // The test's own folder, without a slash at its end: path() adds one.
  std::string dir;

  void SetUp() override {
    // The device comes first, because the working folder set below is a field of cur_inst.
    cdb_env_up();
    // A writable array, since mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/cdbtestXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    snprintf(cur_inst->workdir, sizeof cur_inst->workdir, "%s/", dir.c_str());
    ASSERT_TRUE(cldw::write_fixture(dir));
  }
  void TearDown() override {
    cdb_env_down();
    std::string rm = "rm -rf '" + dir + "'";
    EXPECT_EQ(system(rm.c_str()), 0);
  }

  std::string path(const char* name) const { return dir + "/" + name; }
  // An assertion that fails in here ends only this helper. The test itself runs on, and its
  // following load then reports the missing or short file.
  void put(const char* name, const std::string& bytes) {
    FILE* f = fopen(path(name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    fclose(f);
  }
  // Memory and symbols, as the load command reads them.
  int load(const char* name = "fx.cld") {
    // The result of the memory load is not checked. The value returned is that of the symbol load,
    // 0 on success. Device 0 is made current afterwards because the other helpers read it through
    // cur_state and cur_inst.
    lod_load_memory(0, path(name).c_str());
    int r = coff_load_debug_info(0, path(name).c_str());
    dev_make_current(0);
    return r;
  }
  // Fetched anew at each call, so that it follows cur_state across reloads. It can be null, which
  // the loop over damaged files tests for.
  static coff_info* ci() { return cur_state->coff; }
  static void at_pc(uint32_t pc) { cur_inst->pc = pc; }
  // Index of the first entry with this name and class in the working table.
  static int entry(const char* name, int32_t sclass) {
    // coff_next steps over a symbol's auxiliary records, which would otherwise be compared as if
    // they were symbols. The class is part of the match because one name can occur in several
    // classes; with equal name and class the first entry wins.
    for (int i = 0; i < ci()->sym_count; i = coff_next(ci(), i))
      if (ci()->sym_table[i].sclass == sclass && strcmp(coff_symbol_name(i), name) == 0) return i;
    return -1;
  }
  static std::string address_text(int space, uint32_t a) { return coff_address_text(space, a); }
  // The address a file@line text resolves to; ~0 when it does not.
  static uint32_t line_address(const char* text) {
    dsp_value v{};
    int line = 0;
    // All ones lies far outside the fixture's addresses, so a failed lookup cannot pass for an
    // expected one.
    return src_file_line_value(text, &v, &line) ? v.addr : ~0u;
  }
  static std::vector<std::string> listing() {
    std::vector<std::string> out;
    char line[256];
    // The position is a cursor: 0 starts the listing, and a returned 0 ends it. The guard stops
    // after 10000 lines, so that a cursor that runs in a circle on a damaged file fails a test
    // instead of hanging it.
    for (int pos = 0, guard = 0; (pos = src_label_line(pos, line, sizeof line)) != 0 && guard < 10000; guard++)
      out.push_back(line);
    return out;
  }
};

TEST_F(CdbTest, FixtureLoadsItsSectionsLinesSourcesAndLabels) {
  ASSERT_EQ(load(), 0);
  EXPECT_GT(symbol_count(), 0);
  EXPECT_EQ(ci()->section_count, 7);  // six sections and the blank entry 0
  EXPECT_EQ(ci()->line_count, 23);
  ASSERT_EQ(ci()->src_file_count, 2);
  EXPECT_STREQ(src_file_path(0), "main.c");
  EXPECT_STREQ(src_file_path(1), "util.c");
  // main.c has 23 lines, util.c 21: a slot per newline and one more.
  EXPECT_EQ(ci()->src_files[0].line_slots, 24);
  EXPECT_EQ(ci()->src_files[1].line_slots, 22);
  // Line 9 of main.c starts after the first eight lines.
  EXPECT_EQ(ci()->src_files[0].line_start[9], 67u + 33 + 29 + 31 + 24 + 18 + 18 + 24);
  // Element 0 holds the number of labels that follow; 22 is also the number of lines the listing
  // test expects.
  EXPECT_EQ(ci()->label_by_name[0], 22);
  // No file is in the source view after a load; a bare line number then has no file to refer to.
  EXPECT_EQ(ci()->view_file, -1);
  EXPECT_EQ(cur_state->has_source_lines, 1);
  EXPECT_STREQ(cur_state->object_path, path("fx.cld").c_str());
  // Model 2 of the first ".file" entry puts C data in x memory.
  EXPECT_EQ(cdb_default_space(), SP_X);
}

TEST_F(CdbTest, LinesOfAddressesAreTheSourceLines) {
  ASSERT_EQ(load(), 0);
  struct row {
    uint32_t first, last;
    int line, file;
  };
  // From the sources: each statement's code runs up to the next line entry.
  const row rows[] = {
      {0x40, 0x40, 8, 0},  {0x41, 0x46, 9, 0},  {0x47, 0x48, 10, 0}, {0x49, 0x4a, 11, 0},
      {0x4b, 0x4b, 13, 0}, {0x4c, 0x4c, 14, 0}, {0x4d, 0x4d, 15, 0}, {0x4e, 0x51, 16, 0},
      {0x52, 0x54, 15, 0}, {0x55, 0x55, 17, 0}, {0x56, 0x57, 18, 0}, {0x58, 0x58, 20, 0},
      {0x59, 0x5e, 21, 0}, {0x5f, 0x60, 22, 0}, {0x61, 0x62, 23, 0}, {0x70, 0x70, 4, 1},
      {0x71, 0x76, 5, 1},  {0x77, 0x78, 6, 1},  {0x79, 0x7a, 7, 1},
  };
  for (const row& r : rows)
    for (uint32_t a = r.first; a <= r.last; a++) {
      // Each address of a range is asked for, not just its first, so that an address between two
      // line entries must take the line of the entry below it.
      EXPECT_EQ(coff_line_number_at(a, SP_P), r.line) << std::hex << a;
      EXPECT_EQ(coff_source_file_at(a, SP_P), r.file) << std::hex << a;
    }
  EXPECT_STREQ(coff_file_name_at(0x75, SP_P), "util.c");
  // The reset vector's section 1 and memory beyond every section have none.
  EXPECT_EQ(coff_line_number_at(0x0, SP_P), 0);
  // "None" is -1 for a file, as file 0 is main.c, but 0 for a line number.
  EXPECT_EQ(coff_source_file_at(0x100, SP_P), -1);
  EXPECT_EQ(coff_line_number_at(0x41, SP_X), 0);
  EXPECT_EQ(cdb_is_line_start(0x52), 1);
  EXPECT_EQ(cdb_is_line_start(0x53), 0);
}

TEST_F(CdbTest, FileAtLineGivesTheLowestAddressOfTheLineOrOfTheNextLineWithCode) {
  ASSERT_EQ(load(), 0);
  struct row {
    const char* text;
    int ok;
    uint32_t address;
    int line;
  };
  const row rows[] = {
      {"main.c@9", 1, 0x41, 9},   {"main.c@15", 1, 0x4d, 15}, {"main.c@18", 1, 0x56, 18},
      {"main.c@12", 1, 0x4b, 13},  // no code: the next line with code
      {"main.c@1", 1, 0x40, 8},    {"main.c@0", 1, 0x40, 8},   {"util.c@5", 1, 0x71, 5},
      {"main.c@24", 0, 0, 0},      // after the last line with code
      {"util.c@8", 0, 0, 0},       {"nosuch.c@3", 0, 0, 0},    {"@9", 0, 0, 0},
      {"main.c@9x", 0, 0, 0},      {"main.c@", 0, 0, 0},       {"9", 0, 0, 0},  // no view file yet
      {"MAIN.C@9", 0, 0, 0},
  };
  for (const row& r : rows) {
    dsp_value v{};
    int line = 0;
    ASSERT_EQ(src_file_line_value(r.text, &v, &line), r.ok) << r.text;
    if (!r.ok) {
      // The variable was set to 0 above, so -1 shows that the failing call itself wrote it.
      EXPECT_EQ(line, -1) << r.text;
      continue;
    }
    EXPECT_EQ(v.addr, r.address) << r.text;
    EXPECT_EQ(v.space, uint32_t(SP_P)) << r.text;
    EXPECT_EQ(line, r.line) << r.text;
  }
  // A bare line takes the source view's file; with none, the program
  // counter's file where the Part allows it.
  uint32_t a = 0;
  int s = -1;
  at_pc(0x75);
  EXPECT_EQ(src_line_address(-1, 6, &a, &s), 6);
  EXPECT_EQ(a, 0x77u);
  ci()->view_file = 0;
  EXPECT_EQ(line_address("10"), 0x47u);
}

TEST_F(CdbTest, AddressTextsNameTheNearestLabelAtOrBelow) {
  ASSERT_EQ(load(), 0);
  struct row {
    int space;
    uint32_t address;
    const char* text;
  };
  // Offsets are printed in decimal: $7a is 10 past Fscale at $70, and $40 is 24 past Lstr at $28.
  // An address on a label has no offset and no brackets. Below the lowest label of the space, as
  // at x:$1f, the text is empty.
  const row rows[] = {
      {SP_P, 0x4b, " p:Fsum"},         {SP_P, 0x4d, " p:(Fsum+2)"},     {SP_P, 0x52, " p:_next"},
      {SP_P, 0x54, " p:(_next+2)"},    {SP_P, 0x61, " p:_next"},        {SP_P, 0x5f, " p:Lcall"},
      {SP_P, 0x0, " p:start"},         {SP_P, 0x1, " p:(start+1)"},     {SP_P, 0x7a, " p:(Fscale+10)"},
      {SP_X, 0x21, " x:(Fspan+1)"},    {SP_X, 0x28, " x:Lstr"},         {SP_Y, 0x3, " y:(stack+3)"},
      // util.c's data has no label of its own: the nearest in x is main.c's.
      {SP_X, 0x40, " x:(Lstr+24)"},    {SP_X, 0x1f, ""},
  };
  for (const row& r : rows) EXPECT_EQ(address_text(r.space, r.address), r.text) << std::hex << r.address;
  int local = 0;
  // The table stores the underscore local as "next" with its own class; the underscore is added
  // when the text is made. The flag tells the caller that the label found is such a local.
  EXPECT_EQ(coff_label_before(0x53, SP_P, &local), entry("next", C_ULOCAL));
  EXPECT_EQ(local, 1);
}

TEST_F(CdbTest, LabelsByNameInTheContextOfThePcOrAPrefix) {
  ASSERT_EQ(load(), 0);
  struct row {
    uint32_t pc;
    const char* name;
    int ok;
    uint32_t address;
    int space;
  };
  // One function answers at two addresses. Its label Fsum is the entry at $4b, while the C name
  // sum is the start of its body at $4c. The name _next has two definitions, so the counter
  // decides: from $53 it is the one at $52, from $62 the one at $61, and from $0 there is none.
  const row rows[] = {
      {0x0, "Fsum", 1, 0x4b, SP_P},         {0x0, "global@Fsum", 1, 0x4b, SP_P},
      {0x0, "@Fsum", 1, 0x4b, SP_P},        {0x0, "Ftable", 1, 0x22, SP_X},
      {0x0, "MAIN@Lloop", 1, 0x4e, SP_P},   {0x0, "UTIL@Fscale", 1, 0x70, SP_P},
      {0x0, "stack", 1, 0x0, SP_Y},
      // A prefix that names no section block names a source file: the C
      // function's body (its ".bf" entry).
      {0x0, "main@add", 1, 0x41, SP_P},     {0x0, "util.c@scale", 1, 0x71, SP_P},
      {0x0, "util@add", 1, 0x41, SP_P},     {0x0, "nofile@add", 0, 0, 0},  // externals from any file
      // A C name at file level of the program counter's file.
      {0x0, "sum", 1, 0x4c, SP_P},          {0x75, "scale", 1, 0x71, SP_P},
      // Underscore locals follow the nearest section label at or below pc.
      {0x0, "_next", 0, 0, 0},              {0x53, "_next", 1, 0x52, SP_P},
      {0x62, "_next", 1, 0x61, SP_P},       {0x53, "next", 0, 0, 0},
      {0x0, "nosuch", 0, 0, 0},             {0x0, "MAIN@", 0, 0, 0},
  };
  for (const row& r : rows) {
    at_pc(r.pc);
    dsp_value v{};
    int found = coff_lookup_label(r.name, &v);
    // Both sides are reduced to true or false, because the lookup promises no more than a nonzero
    // value on success.
    EXPECT_EQ(found != 0, r.ok != 0) << r.name;
    if (!found || !r.ok) continue;
    EXPECT_EQ(v.addr, r.address) << r.name;
    EXPECT_EQ(int(v.space), r.space) << r.name;
  }
  EXPECT_EQ(coff_lookup_global_label("start"), entry("start", C_GLOBAL));
  // Fsum is an external of C, not an assembler global, so this lookup passes it over. Here 0 means
  // not found, unlike the -1 of the cdb_ lookups.
  EXPECT_EQ(coff_lookup_global_label("Fsum"), 0);
  EXPECT_EQ(coff_find_global_label("stack"), entry("stack", C_GLOBAL));
  EXPECT_GT(coff_find_name("Lloop"), 0);
  // The whole name must match; a leading part of Lloop is not enough.
  EXPECT_EQ(coff_find_name("Lloo"), 0);
}

TEST_F(CdbTest, FileStaticsResolveInTheirOwnFileOnly) {
  ASSERT_EQ(load(), 0);
  int main_calls = -1, util_calls = -1;
  // Collects the two statics of one name in table order: the first match goes to main_calls, the
  // next to util_calls. The values checked below, $27 and $40, prove which file each belongs to.
  for (int i = 0; i < ci()->sym_count; i = coff_next(ci(), i))
    if (ci()->sym_pristine[i].sclass == C_STAT && strcmp(cdb_c_symbol_name(i), "Fcalls") == 0)
      (main_calls < 0 ? main_calls : util_calls) = i;
  ASSERT_GE(main_calls, 0);
  ASSERT_GE(util_calls, 0);
  EXPECT_EQ(ci()->sym_pristine[main_calls].value, 0x27u);
  EXPECT_EQ(ci()->sym_pristine[util_calls].value, 0x40u);
  const struct {
    uint32_t pc;
    int want;
  } rows[] = {{0x41, main_calls}, {0x50, main_calls}, {0x5f, main_calls}, {0x71, util_calls}, {0x79, util_calls},
              {0x0, -1}};  // outside both files: neither static is reachable
  for (const auto& r : rows) {
    at_pc(r.pc);
    // The scoped and the file-level lookup must agree here, since no block or argument named calls
    // hides the static.
    EXPECT_EQ(cdb_lookup_scoped("calls"), r.want) << std::hex << r.pc;
    EXPECT_EQ(cdb_lookup_file_level("calls"), r.want) << std::hex << r.pc;
  }
  // Externals of the other file are reachable; statics are not labels.
  at_pc(0x71);
  EXPECT_GE(cdb_lookup_scoped("table"), 0);
  dsp_value v{};
  EXPECT_EQ(coff_lookup_label("Fcalls", &v), 0);
}

TEST_F(CdbTest, BlocksArgumentsAndFunctions) {
  ASSERT_EQ(load(), 0);
  int sum = entry("Fsum", C_EXT), add = entry("Fadd", C_EXT), scale = entry("Fscale", C_EXT);
  at_pc(0x50);
  int bb = cdb_block_at(0x50);
  ASSERT_GE(bb, 0);
  // The block opens at $4c, one word after the function's entry at $4b, which is why $4b itself is
  // in no block.
  EXPECT_EQ(ci()->sym_pristine[bb].value, 0x4cu);
  EXPECT_EQ(cdb_parent_block(bb), -1);
  EXPECT_EQ(cdb_block_at(0x4b), -1);  // the prologue is outside the block
  EXPECT_EQ(cdb_block_at(0x41), -1);
  // Cleared first, so that values left by an earlier lookup cannot satisfy the checks after the
  // next one.
  cdb_last_scope_function = cdb_last_scope_block = -1;
  int i = cdb_lookup_scoped("i");
  ASSERT_GE(i, 0);
  EXPECT_EQ(ci()->sym_pristine[i].sclass, C_AUTO);
  EXPECT_EQ(cdb_last_scope_block, bb);
  EXPECT_EQ(cdb_last_scope_function, sum);
  int n = cdb_lookup_scoped("n");
  ASSERT_GE(n, 0);
  EXPECT_EQ(ci()->sym_pristine[n].sclass, C_ARG);
  EXPECT_EQ(cdb_pc_in_scope(sum, bb), 1);
  // With neither a function nor a block given there is nothing to be outside of, so the answer is
  // yes at whatever address the counter holds.
  EXPECT_EQ(cdb_pc_in_scope(-1, -1), 1);
  // The counter is now in add. The variable i of sum must vanish, and the scope recorded for it
  // must test as left, while add's own argument b is found.
  at_pc(0x41);
  EXPECT_EQ(cdb_lookup_scoped("i"), -1);
  EXPECT_EQ(cdb_pc_in_scope(sum, bb), 0);
  EXPECT_GE(cdb_lookup_scoped("b"), 0);
  EXPECT_EQ(cdb_first_argument_at(0x41), entry("Fa", C_ARG));
  // The arguments form a chain from a to b, ended by -1.
  EXPECT_EQ(cdb_next_argument(entry("Fa", C_ARG)), entry("Fb", C_ARG));
  EXPECT_EQ(cdb_next_argument(entry("Fb", C_ARG)), -1);
  EXPECT_EQ(cdb_argument_type(entry("Fa", C_ARG)), 4);

  EXPECT_EQ(cdb_function_at(0x40), add);
  // A function owns its addresses up to the next one's entry: $4a is still add, $4b is sum. After
  // the last function its recorded size sets the limit, so $7a is scale and $7b is nobody's.
  EXPECT_EQ(cdb_function_at(0x4a), add);
  EXPECT_EQ(cdb_function_at(0x4b), sum);
  EXPECT_EQ(cdb_function_at(0x7a), scale);
  EXPECT_EQ(cdb_function_at(0x7b), -1);  // scale ends with its size
  EXPECT_EQ(cdb_function_at(0x3f), -1);
  EXPECT_EQ(cdb_function_body_address(0x45), 0x41u);
  EXPECT_EQ(cdb_function_body_address(0x56), 0x4cu);
  // Outside every function the body address is 0, while the lookups that return an entry index
  // give -1.
  EXPECT_EQ(cdb_function_body_address(0x100), 0u);
  EXPECT_EQ(cdb_function_body_at(0x5e), cdb_function_bf(entry("Fmain", C_EXT)));
  EXPECT_EQ(ci()->sym_pristine[cdb_function_end(sum)].value, 0x57u);
  int ef = cdb_function_ef(sum);
  ASSERT_GE(ef, 0);
  EXPECT_EQ(coff_aux_word(ci(), ci()->sym_pristine, ef, 1), 6u);

  int util_file = coff_find_file_symbol("util@x");
  ASSERT_GE(util_file, 0);
  EXPECT_STREQ(coff_aux_name_of(util_file), "util.c");
  // Here 0 is a real answer, the index of main.c's file entry at the head of the table; a file
  // that is not found gives -1.
  EXPECT_EQ(coff_find_file_symbol("main.@x"), 0);
  EXPECT_EQ(coff_find_file_symbol("x.c@x"), -1);
  // Without a prefix the file is taken from the counter, so it has to be in util.c before the next
  // call.
  at_pc(0x75);
  EXPECT_EQ(coff_find_file_symbol("scale"), util_file);
  EXPECT_EQ(cdb_find_function_in_file("scale", util_file), cdb_function_bf(scale));
  EXPECT_EQ(cdb_find_function_in_file("nosuch", util_file), -1);
}

TEST_F(CdbTest, TagsMembersAndSymbolValues) {
  ASSERT_EQ(load(), 0);
  int pair = entry("Fpair", C_STRTAG);
  ASSERT_GT(pair, 0);
  EXPECT_EQ(cdb_struct_size(pair), 2u);
  // Index 0 stands for no tag, and the size falls back to one word.
  EXPECT_EQ(cdb_struct_size(0), 1u);
  EXPECT_EQ(cdb_first_member(pair), entry("Flo", 8));
  int hi = cdb_find_member(pair, "hi");
  ASSERT_GE(hi, 0);
  EXPECT_EQ(ci()->sym_pristine[hi].value, 1u);
  EXPECT_EQ(cdb_find_member(pair, "x"), -1);

  cdb_value v;
  cdb_symbol_value(&v, entry("Fspan", C_EXT));
  EXPECT_EQ(v.tag, uint32_t(pair));
  EXPECT_EQ(v.address, 0x20u);
  EXPECT_EQ(v.space, uint32_t(SP_X));
  EXPECT_EQ(v.location, 2u);
  EXPECT_EQ(v.lvalue, 1u);
  cdb_symbol_value(&v, entry("Ftable", C_EXT));
  // The low four bits hold the basic type and the bits above them what is built on it: $34 is an
  // array of type 4, as $18 below is a pointer to structure type 8.
  EXPECT_EQ(v.type, 0x34u);
  EXPECT_EQ(v.dims[0], 4u);
  EXPECT_EQ(v.dims[1], 1u);

  EXPECT_EQ(cdb_types_compatible(8, pair, 8, pair), 1);
  EXPECT_EQ(cdb_types_compatible(0x18, pair, 0x18, pair), 1);  // pointers to it
  EXPECT_EQ(cdb_types_compatible(0x34, 0, 0x34, 0), 0);        // arrays never
  // The basic type is 4 on both sides, but one is a pointer to it, so the two do not match.
  EXPECT_EQ(cdb_types_compatible(4, 0, 0x14, 0), 0);
  EXPECT_EQ(cdb_types_compatible(4, 0, 4, 0), 1);
}

TEST_F(CdbTest, SymbolListingInNameOrderWithSections) {
  // Before a load the listing must end at once, without a line.
  EXPECT_TRUE(listing().empty());
  ASSERT_EQ(load(), 0);
  // " " or "_", the name in 20, the space in 4, the value, the block name.
  const std::vector<std::string> want = {
      " Fadd                    p:$40       section:MAIN",
      " Fbig                    x:$48       section:UTIL",
      " Ffl                     x:$44       section:UTIL",
      " Fgain                   x:$4a       section:UTIL",
      " Fguard                  x:$46       section:UTIL",
      " Fhue                    x:$47       section:UTIL",
      " Fmain                   p:$58       section:MAIN",
      " Fmsg                    x:$43       section:UTIL",
      " Fname                   x:$26       section:MAIN",
      " Forigin                 x:$41       section:UTIL",
      " Fscale                  p:$70       section:UTIL",
      " Fspan                   x:$20       section:MAIN",
      " Fsum                    p:$4b       section:MAIN",
      " Ftable                  x:$22       section:MAIN",
      " Fuw                     x:$4f       section:UTIL",
      " Lcall                   p:$5f       section:MAIN",
      " Lloop                   p:$4e       section:MAIN",
      " Lstr                    x:$28       section:MAIN",
      "_next                    p:$52       section:MAIN",
      "_next                    p:$61       section:MAIN",
      " stack                   y:$0        section:global",
      " start                   p:$0        section:global",
  };
  // The whole list is compared at once, so a changed order, column or extra entry fails. The two
  // _next entries share a name and stand in the order of their addresses.
  EXPECT_EQ(listing(), want);
}

TEST_F(CdbTest, SectionsAndBlocksOfAddresses) {
  ASSERT_EQ(load(), 0);
  EXPECT_EQ(coff_section_at(0x45, SP_P), 3);
  EXPECT_EQ(coff_section_at(0x75, SP_P), 4);
  EXPECT_EQ(coff_section_at(0x21, SP_X), 5);
  EXPECT_EQ(coff_section_at(0x40, SP_X), 6);
  EXPECT_EQ(coff_section_at(0x0, SP_P), 0);  // sections 1 and 2 never answer
  EXPECT_EQ(coff_section_at(0x3, SP_Y), 0);
  // The code of main.c ends at $62, so $63 lies in the gap before util.c. No section is reported
  // as 0, the blank entry.
  EXPECT_EQ(coff_section_at(0x63, SP_P), 0);
  int main_block = entry(".bs", C_SECBLOCK);
  EXPECT_EQ(coff_block_at(0x45, SP_P), main_block);
  // One block covers the code and the data of its source file, so a p and an x address give the
  // same entry.
  EXPECT_EQ(coff_block_at(0x21, SP_X), main_block);
  EXPECT_GT(coff_block_at(0x75, SP_P), main_block);
  EXPECT_EQ(coff_block_at(0x0, SP_P), 0);
}

TEST_F(CdbTest, MissingSourceFileKeepsItsLineNumbers) {
  // The source has to go before the load, since its line starts are built while loading.
  ASSERT_EQ(unlink(path("util.c").c_str()), 0);
  ASSERT_EQ(load(), 0);
  ASSERT_EQ(ci()->src_file_count, 2);
  // Without its text the file has no line slots, but the addresses of its lines come from the
  // object file and still resolve.
  EXPECT_EQ(ci()->src_files[1].line_slots, 0);
  EXPECT_EQ(line_address("util.c@5"), 0x71u);
}

TEST_F(CdbTest, AFailedOpenKeepsWhatWasLoaded) {
  ASSERT_EQ(load(), 0);
  // The error text is compared with the full path, so the message must name the file that was
  // asked for.
  EXPECT_EQ(coff_load_debug_info(0, path("nosuch.cld").c_str()), -1);
  EXPECT_EQ(std::string(cmd_error_text), "cannot open input file : " + path("nosuch.cld"));
  EXPECT_GT(symbol_count(), 0);
}

// The debug reader is held to the bound of a plain load: a file past it is
// refused before anything is read (a sparse one here: no disk is used). An
// interrupt asked for while it reads ends the load with the symbols that
// were there before.
TEST_F(CdbTest, AnOversizedOrInterruptedDebugLoadKeepsWhatWasLoaded) {
  ASSERT_EQ(load(), 0);
  const int symbols = symbol_count();
  ASSERT_GT(symbols, 0);
  const std::string kept_path = cur_state->object_path;
  std::string big = path("big.cld");
  // The copy begins with a valid object file and is only stretched to 257 MB. Its size is thus the
  // one thing that can get it refused.
  ASSERT_EQ(system(("cp '" + path("fx.cld") + "' '" + big + "' && truncate -s 257M '" + big + "'").c_str()), 0);
  cmd_set_error("");
  EXPECT_EQ(coff_load_debug_info(0, big.c_str()), -1);
  EXPECT_EQ(std::string(cmd_error_text), "the file is larger than 256 MB");

  ASSERT_EQ(load(), 0);
  ses_last_error[0] = 0;
  // Set before the call, so the reader meets the request on its way. The result is -2, apart from
  // the -1 of a file that cannot be read.
  ses_interrupt_request.store(1);
  EXPECT_EQ(coff_load_debug_info(0, path("fx.cld").c_str()), -2);
  // Both the request and the device's own abort are cleared, or they would still be pending for
  // whatever runs next in this process.
  ses_interrupt_request.store(0);
  cur_inst->abort = 0;
  EXPECT_EQ(std::string(ses_last_error), "Load interrupted:" + path("fx.cld") + ": nothing was changed");
  EXPECT_EQ(symbol_count(), symbols);
  EXPECT_EQ(std::string(cur_state->object_path), kept_path);
}

TEST_F(CdbTest, TheStateFileKeepsTheObjectPathAndItsReloadRestoresTheSymbols) {
  ASSERT_EQ(load(), 0);
  ASSERT_EQ(state_save(path("st").c_str()), 0);
  // A redefined device has no symbols until the state file is read back.
  ASSERT_EQ(dev_define(0, "81022"), 1);
  dev_make_current(0);
  // Proves that the redefined device starts empty; otherwise symbols left over from the first load
  // would let the checks after the reload pass. Note the results: dev_define gives 1 on success,
  // the state functions 0.
  ASSERT_EQ(symbol_count(), 0);
  ASSERT_EQ(state_read(path("st").c_str()), 0);
  dev_make_current(0);
  EXPECT_STREQ(cur_state->object_path, path("fx.cld").c_str());
  EXPECT_GT(symbol_count(), 0);
  EXPECT_EQ(address_text(SP_P, 0x4d), " p:(Fsum+2)");
  EXPECT_EQ(line_address("main.c@15"), 0x4du);
}

// ------------------------------------------------------- malformed files

uint32_t entry_at(const cldw::image& img, int index) { return img.symbols + 32 * uint32_t(index); }

// Index of the first symbol entry from `from` on with this inline name.
int find_entry(const cldw::image& img, const char* name, uint32_t from = 0) {
  uint32_t count = cldw::get32(img.bytes, 16);
  // Each record takes 32 bytes and its last word, at byte 28, counts the auxiliary records behind
  // it: a symbol with one of them moves the index on by 2. The walk starts at 0 even when from is
  // higher, because only then does it land on symbols and not inside auxiliary data.
  for (uint32_t i = 0; i < count; i += 1 + cldw::get32(img.bytes, img.symbols + 32 * i + 28)) {
    if (i < from) continue;
    // A name of exactly eight characters has no terminator in the file; the ninth byte supplies
    // it.
    char n[9] = {};
    memcpy(n, img.bytes.data() + img.symbols + 32 * i, 8);
    if (strcmp(n, name) == 0) return int(i);
  }
  return -1;
}

TEST_F(CdbTest, MalformedFilesAreRefusedOrLoadSafely) {
  const cldw::image good = cldw::fixture_image();
  using mutate = std::function<void(std::string&)>;
  // The position and value are copied into the function, because it runs later, in the loop, after
  // the arguments of this call are gone.
  auto field = [&](uint32_t at, uint32_t v) { return mutate([at, v](std::string& b) { cldw::set32(&b, at, v); }); };
  auto sym_field = [&](const char* name, int word, uint32_t v) {
    // Words are four bytes, so word 7 is byte 28, the auxiliary count. The place is worked out on
    // the undamaged image, before any change is made.
    return field(entry_at(good, find_entry(good, name)) + 4 * uint32_t(word), v);
  };
  auto aux_field = [&](const char* name, int word, uint32_t v) {
    // The record right after a symbol is its first auxiliary record, hence the index plus 1.
    return field(entry_at(good, find_entry(good, name) + 1) + 4 * uint32_t(word), v);
  };
  uint32_t sec1 = good.section_headers;
  int last = int(cldw::get32(good.bytes, 16)) - 1;
  struct row {
    const char* what;
    mutate change;
    int result;
    const char* error;  // the load's error text, or null
  };
  // The refused rows stand before those that load. At that point no symbols exist yet, which the
  // check for a count of 0 relies on: a failed load can leave earlier symbols in place, as the
  // tests above show for other failures. Put a new refused row in the upper group.
  const row rows[] = {
      {"empty file", [](std::string& b) { b.clear(); }, -1, "cannot read file header"},
      {"truncated header", [](std::string& b) { b.resize(20); }, -1, "cannot read file header"},
      {"huge section count", field(4, 0x7fffffff), -1, "cannot read section headers"},
      {"optional header past the end", field(20, 0x7fffff00), -1, "cannot seek to section headers"},
      {"huge symbol count", field(16, 0x7fffffff), -1, "cannot seek to string table length"},
      {"symbol table past the end", field(12, 0x10000000), -1, "cannot seek to string table length"},
      {"symbols cut short", [&](std::string& b) { b.resize(good.symbols + 40); }, -1, "cannot seek to string table length"},
      {"huge line count", field(sec1 + 44, 0x7fffffff), -1, "cannot read line number records"},
      {"line table past the end", field(sec1 + 36, 0x7fffff00), -1, "cannot seek to line number records"},
      {"string table longer than the file", field(good.strings, 0x100000), -1, "cannot read string table"},
      {"string length cut short", [&](std::string& b) { b.resize(good.strings + 2); }, -1,
       "cannot read string table length"},
      {"missing string table", [&](std::string& b) { b.resize(good.strings); }, 0, nullptr},
      {"empty string table", field(good.strings, 0), 0, nullptr},
      {"string table shorter than its offsets", field(good.strings, 2), 0, nullptr},
      {"name offset outside the string table",
       [&](std::string& b) {
         uint32_t at = entry_at(good, find_entry(good, "Fsum"));
         // A zero first word marks a name kept in the string table, and the second word is its
         // offset there.
         cldw::set32(&b, at, 0);
         cldw::set32(&b, at + 4, 0x7ffffff0);
       },
       0, nullptr},
      {"aux count past the end", field(entry_at(good, last) + 28, 1000), 0, nullptr},
      {"negative aux count", sym_field("Fsum", 7, uint32_t(-1)), 0, nullptr},
      {"huge aux count", sym_field("Fadd", 7, 0x7fffffff), 0, nullptr},
      {"file chain cycle", field(entry_at(good, find_entry(good, ".file")) + 8, 0), 0, nullptr},
      {"next-function cycle", aux_field("Fmain", 4, uint32_t(find_entry(good, "Fadd"))), 0, nullptr},
      {"next function out of range", aux_field("Fsum", 4, 0x7fffffff), 0, nullptr},
      {"function line pointer out of range", aux_field("Fadd", 3, 0xfffffff0), 0, nullptr},
      {"function line pointer between entries", aux_field("Fsum", 3, good.line_table + 6), 0, nullptr},
      {"huge last relative line", aux_field("Fmain", 1, 0x7fffffff), 0, nullptr},
      {"section slice past the table", field(sec1 + 52 * 3 + 44, 5000), 0, nullptr},
      {"section entry of no section", sym_field(".txt", 4, 999), 0, nullptr},
      {"tag index out of range", aux_field("Fspan", 0, 0x7fffffff), 0, nullptr},
      // A dimension is a number like any other: the file holds it.
      {"array of 2^31 elements", aux_field("Ftable", 3, 0x80000000u), 0, nullptr},
      {"source file named as a folder",
       [&](std::string& b) { b.replace(entry_at(good, find_entry(good, ".file") + 1), 6, "/\0\0\0\0\0", 6); }, 0,
       nullptr},
      {"unbalanced blocks", sym_field(".eb", 6, 1), 0, nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Each row damages a fresh copy, so the changes do not add up.
    std::string bytes = good.bytes;
    r.change(bytes);
    put("bad.cld", bytes);
    cmd_set_error("");
    int got = coff_load_debug_info(0, path("bad.cld").c_str());
    EXPECT_EQ(got, r.result);
    if (r.error) {
      EXPECT_STREQ(cmd_error_text, r.error);
    }
    if (got < 0) {
      EXPECT_EQ(symbol_count(), 0);
      EXPECT_EQ(cur_state->has_source_lines, 0);
    }
    // Every query runs on what was loaded.
    for (uint32_t a = 0; a < 0x80; a++) {
      // The addresses run from 0 to $7f, across the code of both source files and the gaps around
      // it. The results are ignored: with damaged tables the queries need only return, without a
      // crash or an endless loop.
      at_pc(a);
      address_text(SP_P, a);
      address_text(SP_X, a);
      coff_line_number_at(a, SP_P);
      coff_source_file_at(a, SP_P);
      coff_file_name_at(a, SP_P);
      cdb_function_body_address(a);
      cdb_block_at(a);
      cdb_is_line_start(a);
      cdb_lookup_scoped("calls");
    }
    listing();
    line_address("main.c@15");
    dsp_value v{};
    coff_lookup_label("MAIN@Lloop", &v);
    coff_lookup_label("_next", &v);
    coff_lookup_label("main@add", &v);
    // This steps by one and not with coff_next, so auxiliary records are passed as symbols too,
    // and the queries must bear an index that is no symbol at all.
    for (int i = 0; ci() && i < ci()->sym_count; i++) {
      cdb_value cv;
      cdb_symbol_value(&cv, i);
      cdb_struct_size(i);
      cdb_find_member(i, "hi");
      cdb_enum_of_member(i);
    }
  }
}

TEST_F(CdbTest, MalformedFilesKeepWhatIsSound) {
  const cldw::image good = cldw::fixture_image();
  auto load_bytes = [&](const std::string& b) {
    put("bad.cld", b);
    return coff_load_debug_info(0, path("bad.cld").c_str());
  };
  // Without a string table the block names read as empty; labels remain.
  ASSERT_EQ(load_bytes(good.bytes.substr(0, good.strings)), 0);
  EXPECT_EQ(listing().front(), " Fadd                    p:$40       section:");
  dsp_value v{};
  // MAIN names a block, and block names cannot be read now, so the prefix finds nothing. The short
  // label is stored in its own entry and still resolves.
  EXPECT_EQ(coff_lookup_label("MAIN@Lloop", &v), 0);
  EXPECT_NE(coff_lookup_label("Lloop", &v), 0);

  // A name outside the string table reads as empty and says so.
  std::string b = good.bytes;
  uint32_t sum_at = entry_at(good, find_entry(good, "Fsum"));
  cldw::set32(&b, sum_at, 0);
  cldw::set32(&b, sum_at + 4, 0x7ffffff0);
  ASSERT_EQ(load_bytes(b), 0);
  cmd_set_error("");
  // The label is still found by its address; only its name is empty, so just the space remains in
  // the text.
  EXPECT_EQ(address_text(SP_P, 0x4b), " p:");
  EXPECT_STREQ(cmd_error_text, "invalid string table offset");

  // A function whose line pointer is no whole entry keeps its relative
  // lines; the others are made absolute.
  b = good.bytes;
  cldw::set32(&b, entry_at(good, find_entry(good, "Fadd") + 1) + 12, good.line_table + 6);
  ASSERT_EQ(load_bytes(b), 0);
  EXPECT_EQ(coff_line_number_at(0x41, SP_P), 2);
  EXPECT_EQ(coff_line_number_at(0x4c, SP_P), 14);

  // A file chain that turns back ends there: both files are still numbered.
  b = good.bytes;
  // Starting from index 1 passes over the first file entry and finds that of util.c.
  int util_file = find_entry(good, ".file", 1);
  ASSERT_GT(util_file, 0);
  // Byte 8 is the entry's value, which for a file entry is the index of the next one; 0 leads back
  // to main.c.
  cldw::set32(&b, entry_at(good, util_file) + 8, 0);
  ASSERT_EQ(load_bytes(b), 0);
  EXPECT_EQ(ci()->src_file_count, 2);

  // Next-function links that turn back end the walk.
  b = good.bytes;
  // Word 4 of a function's auxiliary record, at byte 16, links to the next function. Now main
  // leads back to add, so the walk sees add, sum and main and never reaches scale.
  cldw::set32(&b, entry_at(good, find_entry(good, "Fmain") + 1) + 16, uint32_t(find_entry(good, "Fadd")));
  ASSERT_EQ(load_bytes(b), 0);
  EXPECT_EQ(cdb_function_at(0x41), entry("Fadd", C_EXT));
  EXPECT_EQ(cdb_function_at(0x75), -1);  // past the turning link
}

// ------------------------------------------------------- built objects

constexpr uint32_t FN_INT = 4 | (2 << 4);

TEST_F(CdbTest, OverlappingOverlaysAreChosenByWhatMemoryHolds) {
  cldw::writer w(709);
  // Two plain sections come first because sections 1 and 2 are not considered in address lookups.
  // The overlays therefore become 3 and 4.
  w.add_section({".txt", 0x0, SP_P, 0, 0x20, {}, {}});
  w.add_section({".dat", 0x0, SP_X, 0, 0x40, {}, {}});
  // Two overlays loaded at p:$80 and p:$90, both running at p:$40.
  w.add_section({"ovl1", 0x80, SP_P, 0, 0x800, {1, 2, 3, 4}, {{0x40, SP_P, 1}}});
  w.add_section({"ovl2", 0x90, SP_P, 0, 0x800, {5, 6, 7, 8}, {{0x40, SP_P, 2}}});
  // Entry 0 is the source file, as in every object file (index 0 means none).
  w.add_symbol({".file", 3, 0, -2, 0, 103, {w.file_aux("o.asm")}, false});
  w.add_symbol({"one", 0x40, SP_P, 3, 0, 213, {}, false});
  w.add_symbol({"two", 0x40, SP_P, 4, 0, 213, {}, false});
  put("ovl.cld", w.build().bytes);
  ASSERT_EQ(coff_load_debug_info(0, path("ovl.cld").c_str()), 0);
  // An overlay takes the address of its first line entry.
  EXPECT_EQ(ci()->section_table[3].address, 0x40u);
  uint32_t one[4] = {1, 2, 3, 4}, two[4] = {5, 6, 0, 8}, none[4] = {9, 9, 9, 9};
  // The choice goes by the number of equal words, not by a perfect match: 5, 6, 0, 8 agrees with
  // the second overlay in three places and with the first in none.
  ASSERT_EQ(tgt_write(0, SP_P, 0x40, 4, two), 1);
  dev_make_current(0);
  EXPECT_EQ(coff_section_at(0x41, SP_P), 4);
  EXPECT_EQ(address_text(SP_P, 0x41), " p:(two+1)");
  ASSERT_EQ(tgt_write(0, SP_P, 0x40, 4, one), 1);
  dev_make_current(0);
  EXPECT_EQ(coff_section_at(0x41, SP_P), 3);
  EXPECT_EQ(address_text(SP_P, 0x40), " p:one");
  // Equal scores: the lower section number.
  ASSERT_EQ(tgt_write(0, SP_P, 0x40, 4, none), 1);
  // 9, 9, 9, 9 agrees with neither overlay, so both score 0 and the tie goes to section 3.
  dev_make_current(0);
  EXPECT_EQ(coff_section_at(0x41, SP_P), 3);

  // Contents that cannot be read end the choice on the hardware; the
  // simulator leaves that section out.
  cldw::image img = w.build();
  // Headers are 52 bytes long, so three of them further on is section 4, whose contents now point
  // past the end of the file. Memory is then filled with its words, so section 4 would win if it
  // could still be read.
  cldw::set32(&img.bytes, img.section_headers + 52 * 3 + 28, 0x7ffffff0);
  put("ovl.cld", img.bytes);
  ASSERT_EQ(coff_load_debug_info(0, path("ovl.cld").c_str()), 0);
  ASSERT_EQ(tgt_write(0, SP_P, 0x40, 4, two), 1);
  dev_make_current(0);
  EXPECT_EQ(coff_section_at(0x41, SP_P), DSP_SIM ? 3 : -1);
}

// Overlays of a long space are compared two words an address, as memory
// gives them (found by fuzzing: the comparison's buffer held one word an
// address and the read wrote past it).
TEST_F(CdbTest, OverlaysOfALongSpaceAreComparedByAddress) {
  cldw::writer w(709);
  w.add_section({".txt", 0x0, SP_P, 0, 0x20, {}, {}});
  w.add_section({".dat", 0x0, SP_X, 0, 0x40, {}, {}});
  w.add_section({"ovl1", 0x80, SP_L, 0, 0x800, {1, 2, 3, 4}, {{0x10, SP_L, 1}}});
  w.add_section({"ovl2", 0x90, SP_L, 0, 0x800, {5, 6, 7, 8}, {{0x10, SP_L, 2}}});
  w.add_symbol({".file", 3, 0, -2, 0, 103, {w.file_aux("o.asm")}, false});
  put("lovl.cld", w.build().bytes);
  ASSERT_EQ(coff_load_debug_info(0, path("lovl.cld").c_str()), 0);
  // The Y part of each address holds the second overlay's words.
  uint32_t pairs[8] = {5, 0, 6, 0, 7, 0, 8, 0};
  // The count is in addresses, not words: 4 addresses take the 8 words of the array, two for each.
  ASSERT_EQ(tgt_write(0, SP_L, 0x10, 4, pairs), 1);
  dev_make_current(0);
  // The second overlay matches in all four Y words, the first in none, so section 4 is chosen.
  EXPECT_EQ(coff_section_at(0x11, SP_L), 4);
}

TEST_F(CdbTest, AFileWithoutSymbolsLoadsSectionsAndLines) {
  cldw::writer w(709);
  w.add_section({".txt", 0x0, SP_P, 0, 0x20, {}, {}});
  w.add_section({".dat", 0x0, SP_X, 0, 0x40, {}, {}});
  w.add_section({".txt", 0x40, SP_P, 0, 0x20, {0, 0, 0}, {{0x41, SP_P, 3}, {0x42, SP_P, 4}}});
  w.omit_string_table();
  put("bare.cld", w.build().bytes);
  ASSERT_EQ(coff_load_debug_info(0, path("bare.cld").c_str()), 0);
  EXPECT_EQ(symbol_count(), 0);
  // With no symbols the name index is not built at all, so code that reads its count must test the
  // pointer first.
  EXPECT_EQ(ci()->label_by_name, nullptr);
  EXPECT_EQ(coff_line_number_at(0x41, SP_P), 3);
  EXPECT_EQ(coff_line_number_at(0x42, SP_P), 4);
  // Below the section's first line entry: that entry's line.
  EXPECT_EQ(coff_line_number_at(0x40, SP_P), 3);
  EXPECT_EQ(address_text(SP_P, 0x41), "");
  // Without a ".file" entry the family's default: y on 709.
  EXPECT_EQ(cdb_default_space(), SP_Y);
}

TEST_F(CdbTest, SourceFileEntriesOfOneNameShareANumber) {
  cldw::writer w(709);
  w.add_section({".txt", 0x0, SP_P, 0, 0x20, {}, {}});
  w.add_section({".dat", 0x0, SP_X, 0, 0x40, {}, {}});
  w.add_section({".txt", 0x40, SP_P, 0, 0x20, {0, 0}, {{0x40, SP_P, 3}}});
  w.add_section({".txt", 0x50, SP_P, 0, 0x20, {0, 0}, {{0x50, SP_P, 7}}});
  auto file = [&](const char* name) {
    cldw::symbol s{".file", 0, 0, -2, 0, 103, {w.file_aux(name)}, false};
    return w.add_symbol(s);
  };
  int f0 = file("a.c");
  // This entry ties section 3 to the file entry it follows; the same entry after the second "a.c"
  // does so for section 4. That makes both sections belong to one source file through two separate
  // file entries.
  w.add_symbol({".txt", 0, 0, 3, 0, 202, {[] { cldw::aux_entry a; a.w[2] = 1; return a; }()}, false});
  int f1 = file("b_with_a_long_name.c");  // past 16 characters: in the string table
  int f2 = file("a.c");
  w.add_symbol({".txt", 0, 0, 4, 0, 202, {[] { cldw::aux_entry a; a.w[2] = 1; return a; }()}, false});
  // The links can be set only now, when the index of each file entry is known. The last one points
  // past the table's end, which closes the chain.
  w.sym(f0).value = uint32_t(f1);
  w.sym(f1).value = uint32_t(f2);
  w.sym(f2).value = uint32_t(w.entry_count());
  put("two.cld", w.build().bytes);
  ASSERT_EQ(coff_load_debug_info(0, path("two.cld").c_str()), 0);
  ASSERT_EQ(ci()->src_file_count, 2);
  EXPECT_STREQ(src_file_path(1), "b_with_a_long_name.c");
  EXPECT_EQ(src_find_file("a.c"), 0);
  EXPECT_EQ(line_address("a.c@7"), 0x50u);
  EXPECT_EQ(coff_source_file_at(0x50, SP_P), 0);
}

TEST_F(CdbTest, InnerNamesHideOuterOnesAndEqualTagsAreCompatible) {
  cldw::writer w(709);
  w.add_section({".txt", 0x0, SP_P, 0, 0x20, {}, {}});
  w.add_section({".dat", 0x0, SP_X, 0, 0x40, {}, {}});
  // 32 words reach from $40 to $5f, so that $55, past the end of the function, is still inside
  // this section and its file.
  w.add_section({".txt", 0x40, SP_P, 0, 0x20, std::vector<uint32_t>(32, 0), {}});
  w.add_section({".dat", 0x10, SP_X, 0, 0x40, {0}, {}});
  int file = w.add_symbol({".file", 0, 0, -2, 0, 103, {w.file_aux("hide.c")}, false});
  int file_static = w.add_symbol({"Fx", 0x10, SP_X, 4, 4, C_STAT, {}, false});
  // Builds a structure tag with two members at offsets 0 and 1, closed by an end entry that
  // carries the size, 2.
  auto tag = [&](const char* name, const char* m1, const char* m2) {
    int t = w.add_symbol({name, 0, 0, -2, 8, C_STRTAG, {cldw::aux_entry{}}, false});
    w.add_symbol({m1, 0, 0, -2, 4, 8, {}, false});
    w.add_symbol({m2, 1, 0, -2, 4, 8, {}, false});
    cldw::aux_entry size;
    size.w[2] = 2;
    w.add_symbol({".eos", 2, 0, -2, 0, C_EOS, {size}, false});
    return t;
  };
  // The second tag repeats the first's members under another tag name; the third differs in one
  // member name.
  int p = tag("Fp", "Flo", "Fhi"), q = tag("Fq", "Flo", "Fhi"), r = tag("Fr", "Flo", "Fmid");
  cldw::aux_entry fa;
  // The function's size: 16 words from $40, so it ends at $4f.
  fa.w[1] = 16;
  w.add_symbol({"Ff", 0x40, SP_P, 3, FN_INT, C_EXT, {fa}, false});
  w.add_symbol({".bf", 0x41, SP_P, 3, 0, C_FCN, {cldw::aux_entry{}}, false});
  int arg = w.add_symbol({"Fx", uint32_t(-2), 0, -1, 4, C_ARG, {}, false});
  w.add_symbol({".bb", 0x42, SP_P, 3, 0, C_BLOCK, {}, false});
  int outer = w.add_symbol({"Fx", 1, 0, -1, 4, C_AUTO, {}, false});
  w.add_symbol({".bb", 0x44, SP_P, 3, 0, C_BLOCK, {}, false});
  int inner = w.add_symbol({"Fx", 2, 0, -1, 4, C_AUTO, {}, false});
  w.add_symbol({".eb", 0x46, SP_P, 3, 0, C_BLOCK, {}, false});
  w.add_symbol({".eb", 0x4c, SP_P, 3, 0, C_BLOCK, {}, false});
  w.add_symbol({".ef", 0x4e, SP_P, 3, 0, C_FCN, {cldw::aux_entry{}}, false});
  w.sym(file).value = uint32_t(w.entry_count());
  put("hide.cld", w.build().bytes);
  ASSERT_EQ(coff_load_debug_info(0, path("hide.cld").c_str()), 0);
  const struct {
    uint32_t pc;
    int want;
  } rows[] = {{0x45, inner}, {0x43, outer}, {0x48, outer}, {0x41, arg}, {0x4d, arg}, {0x55, file_static}};
  // The outer block runs from $42 to $4c and the inner one from $44 to $46. At $45 the inner x
  // hides the others, at $48 the outer one is visible again, at $4d only the argument is left, and
  // at $55, outside the function, the file's static.
  for (const auto& row : rows) {
    at_pc(row.pc);
    EXPECT_EQ(cdb_lookup_scoped("x"), row.want) << std::hex << row.pc;
  }
  EXPECT_EQ(cdb_types_compatible(8, p, 8, q), 1);
  // Members are compared by name, so mid against hi is enough to part two structures of equal
  // size.
  EXPECT_EQ(cdb_types_compatible(8, p, 8, r), 0);
  EXPECT_EQ(cdb_types_compatible(9, p, 9, q), 1);  // as unions: the same members by name
}

TEST_F(CdbTest, BlocksNestedDeeperThan255LevelsAnswerNone) {
  for (int depth : {255, 256}) {
    SCOPED_TRACE(depth);
    cldw::writer w(709);
    w.add_section({".txt", 0x0, SP_P, 0, 0x20, {}, {}});
    w.add_symbol({".file", 0, 0, -2, 0, 103, {w.file_aux("deep.c")}, false});
    int innermost = 0;
    // Block k runs from k to 1000 - k, so each lies inside the one before, and the address 500
    // asked for below is inside them all. No entry has auxiliary records, so the blocks have
    // consecutive indices.
    for (int k = 0; k < depth; k++) innermost = w.add_symbol({".bb", uint32_t(k), SP_P, 1, 0, 100, {}, false});
    w.add_symbol({"Fx", 1, 0, -1, 4, 1, {}, false});
    for (int k = depth - 1; k >= 0; k--) w.add_symbol({".eb", uint32_t(1000 - k), SP_P, 1, 0, 100, {}, false});
    put("deep.cld", w.build().bytes);
    ASSERT_EQ(coff_load_debug_info(0, path("deep.cld").c_str()), 0);
    at_pc(500);
    // 255 open blocks can be tracked. One more and the answer is "none", not a wrong outer block.
    EXPECT_EQ(cdb_block_at(500), depth == 255 ? innermost : -1);
    // Even at a depth of 256 the innermost block has just 255 around it, so its parent, the entry
    // before it, is still found.
    EXPECT_EQ(cdb_parent_block(innermost), innermost - 1);  // its enclosing blocks fit
    // The variable x is declared in the innermost block, so it can be found only where that block
    // is.
    EXPECT_EQ(cdb_lookup_scoped("x") >= 0, depth == 255);
  }
}

TEST_F(CdbTest, AFunctionWithOneLineEntryIsRebased) {
  cldw::writer w(709);
  w.add_section({".txt", 0x0, SP_P, 0, 0x20, {}, {}});
  w.add_section({".dat", 0x0, SP_X, 0, 0x40, {}, {}});
  w.add_section({".txt", 0x40, SP_P, 0, 0x20, {0, 0, 0, 0},
                 {{0x40, SP_P, 0}, {0x41, SP_P, 1}, {0x42, SP_P, 0}, {0x42, SP_P, 1}, {0x43, SP_P, 2}}});
  w.add_symbol({".file", 0, 0, -2, 0, 103, {w.file_aux("one.c")}, false});
  auto function = [&](const char* name, uint32_t at, uint32_t line, uint32_t last, int line0) {
    cldw::aux_entry fa;
    fa.w[1] = 2;
    int f = w.add_symbol({name, at, SP_P, 3, FN_INT, 2, {fa}, false});
    w.line_pointer(f, 3, 3, line0);
    cldw::aux_entry bf, ef;
    bf.w[1] = line;
    ef.w[1] = last;
    w.add_symbol({".bf", at, SP_P, 3, 0, 101, {bf}, false});
    w.add_symbol({".ef", at + 1, SP_P, 3, 0, 101, {ef}, false});
  };
  function("Fone", 0x40, 30, 1, 0);
  function("Ftwo", 0x42, 40, 2, 2);
  put("one.cld", w.build().bytes);
  ASSERT_EQ(coff_load_debug_info(0, path("one.cld").c_str()), 0);
  // The single entry takes the function's address and its absolute line.
  EXPECT_EQ(coff_line_number_at(0x40, SP_P), 30);
  EXPECT_EQ(coff_line_number_at(0x41, SP_P), 30);
  EXPECT_EQ(coff_line_number_at(0x42, SP_P), 40);
  EXPECT_EQ(coff_line_number_at(0x43, SP_P), 41);
}

}  // namespace
}  // namespace DSP_NS
