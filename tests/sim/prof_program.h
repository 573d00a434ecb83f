// A small program for the profiler's tests, driven through the simulator's
// own commands: its assembly source (with ";##" directives) and an object
// file made with the project's writer, the program's words assembled by the
// one-line assembler.
//
//   main  $40 move #$10,r0      sub1 $47 move #3,r1      sub2 $4d move x:(r0),a
//         $41 do #2,$45              $48 do #3,$4b             $4e rts
//         $43 jsr sub1               $4a move (r1)+
//         $44 move (r0)+             $4b jsr sub2
//         $45 jsr sub2               $4c rts
//         $46 debug
//
// Counted by hand: main runs its loop twice, each pass calls sub1, whose
// loop runs three times and which calls sub2; main calls sub2 once more.
// Executions: $40 1, $41 1, $43 2, $44 2, $45 1, $47 2, $48 2, $4a 6,
// $4b 2, $4c 2, $4d 3, $4e 3: 27 instructions, 30 words; 5 calls; sub2
// reads x:$10, x:$11, x:$12 (coef+0..2) once each; loops nest 2 deep at
// run time (sub1's loop inside main's), 1 deep in the text.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/dbg_state.h"
#include "base/session.h"
#include "cmd/cmd.h"
#include "cmd/console/console.h"
#include "cmd/entry.h"
#include "core/asm.h"
#include "model/device.h"
#include "sim/engine/engine.h"
#include "sim/prof/prof.h"
#include "tests/sim/engine_fixture.h"
#include "tests/sim/prof_fixture.h"
#include "tools/cld_writer.h"
#include "core/dev_life.h"

namespace DSP_NS {
namespace prof_test {

struct program_line {
  const char* label;
  const char* text;      // as the source shows it
  const char* comment;   // ";..." or ""
  uint32_t address;      // of the instruction; 0: a line without one
  int as_line = 0;       // the line entry names this line instead (a macro's expansion)
};

// Source lines from line 1.
inline std::vector<program_line> small_program(const char* main_directive = ";## enter main") {
  return {
      {"", "", "; profiler test program: two levels of subroutines and nested loops", 0},
      {"", "org p:$40", "", 0},
      {"main", "move #$10,r0", main_directive, 0x40},
      {"", "do #2,$45", "", 0x41},
      {"", "jsr $47", "; sub1", 0x43},
      {"", "move (r0)+", "", 0x44},
      {"", "jsr $4d", "; sub2", 0x45},
      {"", "debug", "", 0x46},
      {"", "", "", 0},
      {"sub1", "move #3,r1", "", 0x47},
      {"", "do #3,$4b", "", 0x48},
      {"", "move (r1)+", "", 0x4a},
      {"", "jsr $4d", "", 0x4b},
      {"", "rts", "", 0x4c},
      {"", "", "", 0},
      {"sub2", "move x:(r0),a", "", 0x4d},
      {"", "rts", "", 0x4e},
  };
}

// The data section and the labels of a program: code labels (space 0) are
// typed as functions, data labels as integers.
struct program_label {
  const char* name;
  uint32_t value;
  int space;       // 0 P (the code section), 1 X (the data section)
};
struct program_data {
  uint32_t address = 0x10;          // x: words of the data section
  std::vector<uint32_t> words = {1, 2, 3};
  std::vector<program_label> labels = {
      {"main", 0x40, 0}, {"sub1", 0x47, 0}, {"sub2", 0x4d, 0}, {"coef", 0x10, 1}};
  // Code at and above this address (0: none) goes into a section of its
  // own marked as a macro's text: its lines name their statements.
  uint32_t macro_from = 0;
};

// Writes NAME.asm and NAME.cld into the current folder; the device must be
// current (its assembler makes the words). False when something fails.
inline bool write_program(const std::string& name, const std::vector<program_line>& prog,
                          std::string* why, const std::string& source_name = "",
                          const program_data& data = program_data()) {
  std::string src_name = source_name.empty() ? name + ".asm" : source_name;
  std::string src;
  cldw::section code{".txt", 0x40, 0, 0, 0x20, {}, {}};
  cldw::section macro{".txt", data.macro_from, 0, 0, 0x20, {}, {}};
  for (size_t i = 0; i < prog.size(); ++i) {
    const program_line& l = prog[i];
    std::string line = l.label;
    if (*l.text) line += std::string(8 - std::min<size_t>(7, line.size()), ' ') + l.text;
    if (*l.comment) line += std::string(line.empty() ? "" : "    ") + l.comment;
    src += line + "\n";
    if (!l.address) continue;
    cldw::section& sec = data.macro_from && l.address >= data.macro_from ? macro : code;
    if (sec.address + sec.raw.size() != l.address) {
      *why = std::string("address of ") + l.text;
      return false;
    }
    asm_line(l.text);
    int n = asm_count();
    if (n < 1) {
      *why = std::string("cannot assemble ") + l.text;
      return false;
    }
    for (int k = 0; k < n; ++k) sec.raw.push_back(asm_result.words[k]);
    sec.lines.push_back({l.address, 0, l.as_line ? l.as_line : int32_t(i + 1)});
  }
  FILE* f = fopen(src_name.c_str(), "w");
  if (!f) return false;
  fputs(src.c_str(), f);
  fclose(f);

  cldw::writer w(709);
  w.set_entry(0x40, 0);
  // The first section carries the line table: the reset vector jumps to main.
  w.add_section({".txt", 0x0000, 0, 0, 0x20, {0x0af080, 0x40}, {}});
  int sec_code = w.add_section(code);
  int sec_macro = data.macro_from ? w.add_section(macro) : 0;
  int sec_data = w.add_section({".dat", data.address, 1, 0, 0x40, data.words, {}});
  cldw::symbol file;
  file.name = ".file";
  file.section = -2;
  file.sclass = 200;
  file.aux.push_back(w.file_aux(src_name));
  w.add_symbol(file);
  if (sec_macro)
    for (const char* mark : {".bm", ".tx", ".em"}) {
      cldw::symbol m;
      m.name = mark;
      m.section = sec_macro;
      m.sclass = 101;
      w.add_symbol(m);
    }
  for (const program_label& l : data.labels) {
    cldw::symbol s;
    s.name = l.name;
    s.value = l.value;
    s.space = l.space;
    s.section = l.space ? sec_data : sec_macro && l.value >= data.macro_from ? sec_macro : sec_code;
    s.type = l.space ? 4 : 0x20;
    s.sclass = 2;
    w.add_symbol(s);
  }
  cldw::image img = w.build();
  f = fopen((name + ".cld").c_str(), "wb");
  if (!f) return false;
  fwrite(img.bytes.data(), 1, img.bytes.size(), f);
  fclose(f);
  return true;
}

// The simulator's commands on device 0 in a fresh folder, session text out.
struct ProfSession : SimEngine {
  int keys[2] = {-1, -1};
  std::string dir;
  char old_dir[1024] = "";

  void SetUp() override {
    SimEngine::SetUp();
    ASSERT_EQ(pipe(keys), 0);
    con_test_plain(keys[0]);
    dir = temp_dir();
    ASSERT_NE(getcwd(old_dir, sizeof old_dir), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    fix_clock();
    ASSERT_EQ(dev_define(0, "81022"), 1);
    dev_select(0);
    ses_last_printing_device = 0;
  }
  void TearDown() override {
    SimEngine::TearDown();
    con_plain = 0;
    close(keys[0]);
    close(keys[1]);
    EXPECT_EQ(chdir(old_dir), 0);
    std::string rm = "rm -rf '" + dir + "'";
    EXPECT_EQ(system(rm.c_str()), 0);
  }
  std::string run(const std::string& text) {
    testing::internal::CaptureStdout();
    if (ses_run_command(text.c_str(), cmd_execute)) {
      while (sim_run_slice()) {
      }
    } else {
      printf("refused: %s\n", cmd_error_text);
    }
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }
  std::string session(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += run(l);
    return out;
  }
  // Loads the small program and profiles one run of it into prof.log.
  std::string profile_small(const std::vector<program_line>& prog = small_program(),
                            const program_data& data = program_data()) {
    std::string why;
    EXPECT_TRUE(write_program("small", prog, &why, "", data)) << why;
    return session({"load small.cld", "change pc $40", "log p prof -o", "go", "log off p"});
  }
};

}  // namespace prof_test
}  // namespace DSP_NS
