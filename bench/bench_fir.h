// The 8-tap FIR kernel that the simulator benchmarks run: a new sample from
// a ring of 32 in x:$80, the delay line (modulo 8) in x:0, the coefficients
// (modulo 8) in y:0, the outputs to a ring of 32 in y:$80; forever.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

}  // namespace bench
