// The peripheral model interface: the shared slots and their bookkeeping,
// port sharing, the reset of the groups and of a whole device.
#include <cstring>

#include "sim/engine_fixture.h"

namespace DSP_NS {
namespace {

using SimPeriph = SimEngine;

// A sharing peripheral as the interface describes one: a write of its
// port-control address takes its bits as its pins and answers them; a write
// of the port's data register keeps a copy within its pins.
uint32_t& pins_of(sim_group& g) { return g.regs[sim_words(g) - 1]; }
uint32_t mask_of(sim_device& d, sim_group& g) { return d.type->groups[sim_index(d, g)].port_mask; }
int sharing_write(sim_device& d, sim_group& g, uint32_t a, uint32_t v, int) {
  const reg_group& grp = d.type->groups[sim_index(d, g)];
  if (a == grp.port_ctl_address) return int(pins_of(g) = v & grp.port_ctl_bits);
  if (a == 0xffe5) return int(v & mask_of(d, g));
  return 0;
}
void sharing_read(sim_device& d, sim_group& g, uint32_t a, uint32_t* v, int) {
  if (a == d.type->groups[sim_index(d, g)].port_ctl_address) *v = pins_of(g);
}
const sim_group_ops sharing_ops = {per_get_reg, per_set_reg, sharing_read, sharing_write,
                                   nullptr,     nullptr,     nullptr,      nullptr};

TEST_F(SimPeriph, PortSharing) {
  sim_device& d = define(0, "81022");
  // Pin-state group 3: SSI ($1F8), SCI ($7) and port C (no bits of its own).
  for (const char* name : {"ssi", "sci", "portc", "host"})
    for (int g = 0; g < d.group_count; g++)
      if (strcmp(d.type->groups[g].name, name) == 0) d.groups[g].ops = &sharing_ops;
  EXPECT_EQ(sim_port_write(d, 3, 0xffe1, 0x1ff), 0x1ffu);
  EXPECT_EQ(sim_port_write(d, 3, 0xffe1, 0x0f), 0x0fu);
  EXPECT_EQ(sim_port_read(d, 3, 0xffe1), 0x0fu);
  EXPECT_EQ(sim_port_write(d, 3, 0xffe5, 0xffff), 0x1ffu);
  // Pin-state group 2: the host interface alone ($3); port B shares nothing.
  EXPECT_EQ(sim_port_write(d, 2, 0xffe0, 0xff), 0x3u);
  EXPECT_EQ(sim_port_read(d, 2, 0xffe0), 0x3u);
}

TEST_F(SimPeriph, SharedSlotsKeepTheirBookkeeping) {
  sim_device& d = define(0, "81022");
  int g, hcr = row(0, "hcr", &g);
  sim_group& host = d.groups[g];
  int area = dev_block_in(d.type, SP_XI, 0xffe8);
  uint32_t recorded = d.st->block_marks[area].reads.count;
  ASSERT_EQ(set(0, "hcr", 0xfff), 1);
  EXPECT_EQ(reg(0, "hcr"), 0x1fu);  // the row's mask
  EXPECT_EQ(host.attr[hcr] & ATTR_CHANGE, ATTR_CHANGE);
  // A memory-mapped row's change shows in the access history of its address.
  EXPECT_EQ(d.st->block_marks[area].reads.count, recorded + 1);
  EXPECT_EQ(d.st->block_marks[area].reads.entry[access_ring_pos(d.st->block_marks[area].reads)].address, 0xffe8u);
  // The model's own words behind the rows: kept as given; beyond: refused.
  uint32_t v[4] = {0xabcdef, 0, 0, 0};
  EXPECT_EQ(host.ops->set_reg(d, host, 20, v), 1);
  EXPECT_EQ(host.regs[20], 0xabcdefu);
  EXPECT_EQ(host.ops->set_reg(d, host, sim_words(host), v), 0);
  EXPECT_EQ(host.ops->get_reg(d, host, sim_words(host), v), 0);
  // The counter group owns no bus address and survives a reset.
  int cg = d.group_count - 1;
  EXPECT_EQ(d.groups[cg].ops->bus_write(d, d.groups[cg], 0xffff, 1, 1), 0);
  d.st->cnt[1] = 5;
  sim_reset_periphs(RESET_HARDWARE, 0);
  EXPECT_EQ(reg(0, "cnt2"), 5u);
}

// RESET s: everything of the device back to its start; a given mode waits in
// the mode pins for the next hardware reset.
TEST_F(SimPeriph, ResetOfAWholeDevice) {
  sim_device& d = define(0, "81022");
  ASSERT_EQ(poke(0, SP_PI, 0x10, 0x123), 1);
  ASSERT_EQ(poke(0, SP_PR, 0x0, 0x456), 1);
  ASSERT_EQ(poke(0, SP_XE, 0x4000, 0x789), 1);
  uint32_t boot = d.type->blocks[dev_block_in(d.type, SP_PR, 0)].init[0];
  ASSERT_EQ(set(0, "r3", 0x77), 1);
  ASSERT_EQ(set(0, "pc", 0x100), 1);
  d.inst->cyc = 9;
  d.inst->flags |= SIM_ST_HELD;
  d.st->cnt[0] = 3;
  d.st->default_radix = 1;
  sim_reset_device(0, 2);
  EXPECT_EQ(mem(0, SP_PI, 0x10), 0u);
  EXPECT_EQ(mem(0, SP_PR, 0x0), boot);
  EXPECT_EQ(mem(0, SP_XE, 0x4000), 0u);
  EXPECT_EQ(reg(0, "r3"), 0u);
  EXPECT_EQ(reg(0, "pc"), 0u);  // the reset itself in the type's mode
  EXPECT_EQ(reg(0, "m0"), 0xffffu);
  EXPECT_EQ(d.inst->cyc, 0u);
  EXPECT_EQ(d.inst->flags, 0u);
  EXPECT_EQ(d.st->cnt[0], 0u);
  EXPECT_EQ(d.st->default_radix, 3);
  EXPECT_EQ(d.groups[0].attr[CS_PC] & ATTR_CHANGE, 0u);
  EXPECT_EQ(d.sig[SIG_MODE], 2u);
  // The next hardware reset takes the mode.
  sim_reset_periphs(RESET_HARDWARE, -1);
  EXPECT_EQ(reg(0, "pc"), 0xe000u);
}

}  // namespace
}  // namespace DSP_NS
