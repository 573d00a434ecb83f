// What only the hardware debuggers' models have: memory-operation tables,
// ROM buffers read from the chip, the bootstrap programs of 74711 and 81300,
// and the link questions of a first selection.
#include <gtest/gtest.h>

#include "base/session.h"
#include "model/device.h"
#include "model/models.h"
#include "core/dev_life.h"

namespace hw {
namespace {

TEST(DevHwModels, MemoryOperationTables) {
  struct {
    const char* model;
    int table;
  } cases[] = {{"81022", 0}, {"81044", 0}, {"81044rom", 0}, {"81055", 0}, {"81077", 0},
               {"81099", 1}, {"81111", 2}, {"81122", 3},    {"74711", 0}, {"81300", 0}};
  for (const auto& c : cases) {
    int slot = dev_type_find(c.model);
    ASSERT_GE(slot, 0) << c.model;
    EXPECT_EQ(device_type_table[slot]->ops, &dev_mem_ops_hw[c.table]) << c.model;
  }
}

TEST(DevHwModels, RomBuffersStartZeroButTheBootstrapOf74711And81300) {
  dev_init_types();
  ses_shared_ring = ses_ring_create();
  for (const char* model : {"81022", "81055", "81099", "74711", "81300"}) {
    SCOPED_TRACE(model);
    ASSERT_EQ(dev_define(0, model), 1);
    dev_make_current(0);
    bool boot = model[0] == '7' || !strcmp(model, "81300");
    int b = dev_block_for(SP_PR, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(cur_inst->blocks[b].contents[0], boot ? 0x0af080u : 0u);
    int yr = dev_block_for(SP_YR, cur_type->blocks[cur_type->space_map[SP_YR]].low);
    for (uint32_t i = 0; i < cur_type->blocks[yr].contents_size; i++)
      ASSERT_EQ(cur_inst->blocks[yr].contents[i], 0u);
    dev_free(0);
  }
  ses_ring_destroy(ses_shared_ring);
  ses_shared_ring = nullptr;
}

}  // namespace
}  // namespace hw
