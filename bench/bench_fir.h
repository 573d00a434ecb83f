// The 8-tap FIR kernel that the simulator benchmarks run: a new sample from
// a ring of 32 in x:$80, the delay line (modulo 8) in x:0, the coefficients
// (modulo 8) in y:0, the outputs to a ring of 32 in y:$80; forever. Beside
// it, kernels of other shapes over the same data.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/asm.h"
#include "model/access.h"
#include "model/device.h"
#include "model/regs.h"

namespace bench {

// Loads the kernel at p:$40 of device n and points pc at it. inner: the
// count of the repeated multiply-accumulate (7 for the 8 taps).
inline void fir_load(int n, int inner = 7) {
  using namespace sim;
  static const char* const kernel[] = {
      "move #0,r0", "move #7,m0", "move #0,r4", "move #7,m4", "move #$80,r1", "move #$1f,m1",
      "move #$80,r5", "move #$1f,m5",
      "move x:(r1)+,x0",  // $48: the loop
      "move x0,x:(r0)", "clr a x:(r0)+,x0 y:(r4)+,y0", "rep #7",
      "mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0", "macr x0,y0,a (r0)-", "move a,y:(r5)+", "jmp $48",
  };
  dev_make_current(n);
  uint32_t a = 0x40;
  char rep[16];
  snprintf(rep, sizeof rep, "rep #%d", inner);
  for (const char* text : kernel) {
    const char* line = strcmp(text, "rep #7") == 0 ? rep : text;
    asm_line(line);
    int count = asm_count();
    if (count < 1) {
      fprintf(stderr, "cannot assemble %s\n", line);
      abort();
    }
    for (int i = 0; i < count; i++) tgt_write_word(n, SP_P, a++, &asm_result.words[i]);
  }
  for (uint32_t i = 0; i < 8; i++) {
    uint32_t c = 0x100000 * (i + 1);
    tgt_write_word(n, SP_Y, i, &c);
  }
  for (uint32_t i = 0; i < 32; i++) {
    uint32_t x = (i * 0x123457) & 0xFFFFFF;
    tgt_write_word(n, SP_X, 0x80 + i, &x);
  }
  int g = -1, r = -1;
  dev_reg_find(n, "pc", &g, &r);
  uint32_t v[4] = {0x40, 0, 0, 0};
  dev_reg_write(n, g, r, v);
}

// Assembles lines from p:at on of device n; the address after them.
inline uint32_t assemble_lines(int n, uint32_t at, std::initializer_list<const char*> lines) {
  using namespace sim;
  dev_make_current(n);
  for (const char* line : lines) {
    asm_line(line);
    int count = asm_count();
    if (count < 1) {
      fprintf(stderr, "cannot assemble %s\n", line);
      abort();
    }
    for (int i = 0; i < count; i++) tgt_write_word(n, SP_P, at++, &asm_result.words[i]);
  }
  return at;
}

// x0, x1, y0 and y1 of device n set to words that are not zero.
inline void set_xy(int n) {
  using namespace sim;
  static const char* const names[] = {"x0", "x1", "y0", "y1"};
  static const uint32_t words[] = {0x123456, 0x2468ac, 0x35791b, 0x481216};
  for (int i = 0; i < 4; i++) {
    int g = -1, r = -1;
    dev_reg_find(n, names[i], &g, &r);
    uint32_t v[4] = {words[i], 0, 0, 0};
    dev_reg_write(n, g, r, v);
  }
}

// The same filter with its seven multiply-accumulates written out instead
// of repeated (the FIR's data and set-up, the loop $48-$57), forever.
inline void mac_fir_load(int n) {
  fir_load(n);
  uint32_t at = assemble_lines(n, 0x48, {"move x:(r1)+,x0", "move x0,x:(r0)", "clr a x:(r0)+,x0 y:(r4)+,y0"});
  for (int i = 0; i < 7; i++) at = assemble_lines(n, at, {"mac x0,y0,a x:(r0)+,x0 y:(r4)+,y0"});
  assemble_lines(n, at, {"macr x0,y0,a (r0)-", "move a,y:(r5)+", "jmp $48"});
  set_xy(n);
}

// Moves and data-ALU operations of most kinds, one of each, over the FIR's
// samples at x:$80 (the loop $44-$55), forever.
inline void alu_load(int n) {
  fir_load(n);
  assemble_lines(n, 0x40,
                 {"move #$80,r1", "move #$1f,m1", "move #$0,r2", "move #$3f,m2", "move x:(r1)+,a",
                  "add x0,a x:(r1)+,b", "sub y0,b a,x:(r2)+", "asl a", "asr b", "and x1,a", "or y1,b", "eor x0,a",
                  "cmp a,b", "neg a", "abs b", "rnd a", "addl a,b", "tfr a,b y:(r2)+,y1", "lua (r1)+,r3",
                  "move a,y:(r2)+", "move b,x:(r2)+", "jmp $44"});
  set_xy(n);
}

}  // namespace bench
