// The emulated chip decodes with its own copy of some encoding rows: each
// must be a row of the instruction set's table, and must not be shadowed
// there by an earlier row (the chip would then run a different form).
#include <gtest/gtest.h>

#include <cstring>

#include "zelt/emu_exec.h"
#include "isa/dis.h"
#include "isa/isa_tables.h"

using namespace DSP_NS;

TEST(RunExecRows, EveryExecutedFormIsAnUnshadowedEncodingRow) {
  int n = 0;
  for (; plat::emu_exec_pattern(n); n++) {
    const char* p = plat::emu_exec_pattern(n);
    int found = -1;
    for (int r = 0; r < ISA_ROW_COUNT; r++)
      if (strcmp(isa_rows[r].pattern, p) == 0) found = r;
    ASSERT_GE(found, 0) << p;
    uint32_t value = isa_pattern_bits(p, 'V');
    EXPECT_EQ(dis_class_of_ext(value), isa_rows[found].cls) << p;
  }
  EXPECT_GT(n, 50);
}
