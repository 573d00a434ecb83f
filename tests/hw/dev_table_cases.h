// Table tests of the built-in models, compiled once per configuration: the
// configuration's table is compared with the independent transcription in
// dev_models_expect.h.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include <strings.h>

#include "hw/dev_models_expect.h"
#include "model/device.h"
#include "model/models.h"
#include "model/regs.h"
#include "core/dev_life.h"

namespace DSP_NS {

inline const std::vector<dev_expect::model>& dev_expected_models() {
  static const std::vector<dev_expect::model> m =
      DSP_SIM ? dev_expect::sim_models() : dev_expect::hw_models();
  return m;
}

TEST(DevTable, SlotsHoldTheModelsInOrderThenNull) {
  const auto& exp = dev_expected_models();
  ASSERT_EQ(int(exp.size()), DSP_SIM ? DEV_MODELS_SIM : DEV_MODELS_HW);
  for (size_t i = 0; i < exp.size(); i++) {
    ASSERT_NE(device_type_table[i], nullptr) << i;
    EXPECT_EQ(device_type_table[i]->name, exp[i].name);
    EXPECT_NE(device_type_ext_table[i], nullptr);
  }
  for (int i = int(exp.size()); i <= DEV_TYPE_SLOTS; i++) EXPECT_EQ(device_type_table[i], nullptr);
  EXPECT_EQ(DEV_TYPE_SLOTS, DSP_SIM ? 13 : 11);
  EXPECT_EQ(DEV_LIMIT, DSP_SIM ? 32 : 8);
  EXPECT_STREQ(device_type_table[0]->name, DSP_SIM ? "81000" : "81022");
}

TEST(DevTable, EveryModelMatchesItsDescription) {
  dev_init_types();
  const auto& exp = dev_expected_models();
  for (size_t i = 0; i < exp.size(); i++) {
    const device_type* t = device_type_table[i];
    const auto& e = exp[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(t->family, 709u);
    EXPECT_EQ(t->model_bits, e.bits);
    EXPECT_EQ(t->core_flags, 0x04000008u);
    EXPECT_EQ(dev_core_flags(t), 0x04000008u);
    EXPECT_EQ(t->reserved5, e.reserved);
    EXPECT_EQ(t->space_codes, 29);
    EXPECT_STREQ(t->image_name, "DSPMEM");
    EXPECT_EQ(t->more_magics, nullptr);
    EXPECT_EQ(t->ext_data, nullptr);
    EXPECT_EQ(t->core_flags_get, nullptr);

    ASSERT_EQ(t->group_count, int(e.groups.size()));
    for (int g = 0; g < t->group_count; g++) {
      const reg_group& grp = t->groups[g];
      EXPECT_EQ(grp.name, e.groups[g].name) << g;
      EXPECT_EQ(grp.desc->row_count, e.groups[g].rows) << grp.name;
      EXPECT_EQ(grp.desc->value_slots, e.groups[g].slots) << grp.name;
      EXPECT_GE(grp.desc->value_slots, grp.desc->row_count);
      EXPECT_LT(grp.port_index, t->pin_group_count) << grp.name;
    }

    // Blocks compared as sets of (name, space, range, contents size); the
    // order within the array is free but for the rules checked below.
    using key = std::tuple<std::string, int, uint32_t, uint32_t, uint32_t>;
    std::vector<key> want, have;
    for (const auto& b : e.blocks) want.emplace_back(b.name, b.space, b.low, b.high, b.size);
    for (int b = 0; b < t->block_count; b++) {
      const mem_block& mb = t->blocks[b];
      have.emplace_back(mb.name, mb.space, mb.low, mb.high, mb.contents_size);
    }
    std::sort(want.begin(), want.end());
    std::sort(have.begin(), have.end());
    EXPECT_EQ(have, want);

    // Blocks of one space lie together; the first of several carries 0x20000.
    std::set<int> seen;
    for (int b = 0; b < t->block_count; b++) {
      int sp = t->blocks[b].space;
      bool starts = b == 0 || t->blocks[b - 1].space != sp;
      if (!starts) continue;
      EXPECT_TRUE(seen.insert(sp).second) << "space " << sp << " is split";
      bool several = b + 1 < t->block_count && t->blocks[b + 1].space == sp;
      if (several) {
        EXPECT_TRUE(t->blocks[b].attributes & MB_MORE) << "space " << sp;
      }
    }

    // The space map gives the first block of each space, or none.
    for (int sp = 0; sp < DEV_SPACE_MAP_SIZE; sp++) {
      int first = -1;
      for (int b = 0; b < t->block_count && first < 0; b++)
        if (t->blocks[b].space == sp) first = b;
      EXPECT_EQ(t->space_map[sp], first) << "space " << sp;
    }

    // External memory is kept in the paged image; on-chip images are not.
    for (int b = 0; b < t->block_count; b++) {
      const mem_block& mb = t->blocks[b];
      bool external = mb.space == SP_PE || mb.space == SP_XE || mb.space == SP_YE ||
                      mb.space == SP_LE || mb.space == SP_DM || mb.space == SP_EM;
      EXPECT_EQ((mb.attributes & MB_PAGED) != 0, external) << mb.name << " " << mb.low;
      EXPECT_EQ(mb.units >= 1, true);
    }

    EXPECT_EQ(t->pin_count, e.pins);
    EXPECT_EQ(t->port_count, e.ports);
    EXPECT_EQ(t->pin_group_count, e.pin_groups);
    for (int p = 0; p < t->pin_count; p++) {
      const pin_row& pr = t->pins[p];
      EXPECT_LT(pr.group, t->pin_group_count) << pr.names[0];
      EXPECT_EQ(pr.mask & (pr.mask - 1), 0u) << pr.names[0];
      EXPECT_TRUE(pr.models & t->model_bits) << pr.names[0];
    }
    for (int p = 0; p < t->port_count; p++) EXPECT_LT(t->ports[p].group, t->pin_group_count);
  }
}

// Every name of a peripheral's pin reaches the pin-state group and bit that
// the peripheral's model drives or reads under that name; the port names
// stay with their bits (pcN is bit N).
TEST(DevTable, PinNamesReachThePinsOfTheirModels) {
  dev_init_types();
  struct pin {
    const char* name;
    int group;
    uint32_t mask;
  };
  const std::vector<pin> sai = {
      {"wsr", 3, 0x1},   {"pc0", 3, 0x1},    {"sckr", 3, 0x2},   {"pc1", 3, 0x2},   {"sdi0", 3, 0x4},
      {"pc2", 3, 0x4},   {"sdi1", 3, 0x8},   {"pc3", 3, 0x8},    {"wst", 3, 0x10},  {"pc4", 3, 0x10},
      {"sckt", 3, 0x20}, {"pc5", 3, 0x20},   {"sdo0", 3, 0x40},  {"pc6", 3, 0x40},  {"sdo1", 3, 0x80},
      {"pc7", 3, 0x80},  {"sdo2", 3, 0x100}, {"pc8", 3, 0x100}};
  std::vector<pin> with_shi_b = sai;  // the SHI on port B
  for (pin p : std::vector<pin>{{"mosi", 2, 0x1}, {"pb0", 2, 0x1}, {"ss", 2, 0x2}, {"pb1", 2, 0x2},
                                {"miso", 2, 0x4}, {"pb2", 2, 0x4}, {"sck", 2, 0x8}, {"pb3", 2, 0x8},
                                {"hreq", 2, 0x10}, {"pb4", 2, 0x10}})
    with_shi_b.push_back(p);
  std::vector<pin> with_dax = sai;  // the SHI on group 5 and the DAX
  for (pin p : std::vector<pin>{{"mosi", 5, 0x1}, {"ha0", 5, 0x1}, {"ss", 5, 0x2}, {"ha2", 5, 0x2},
                                {"miso", 5, 0x4}, {"sda", 5, 0x4}, {"sck", 5, 0x8}, {"scl", 5, 0x8},
                                {"hreq", 5, 0x10}, {"aci", 3, 0x200}, {"pc9", 3, 0x200},
                                {"ado", 3, 0x400}, {"pc10", 3, 0x400}, {"pb8", 2, 0x100}})
    with_dax.push_back(p);
  const std::vector<pin> pwm = {
      {"pwaclk", 5, 0x2},   {"pwac0", 5, 0x4},  {"pwac1", 5, 0x8},  {"pwac2", 5, 0x10},
      {"pwap0", 5, 0x20},   {"pwap1", 5, 0x40}, {"pwap2", 5, 0x80}, {"pwan0", 5, 0x100},
      {"pwan1", 5, 0x200},  {"pwan2", 5, 0x400}, {"pwbclk", 5, 0x800}, {"pwbc", 5, 0x1000},
      {"pwb0", 5, 0x2000},  {"pwb1", 5, 0x4000}, {"pe0", 5, 0x1}};
  const std::vector<std::pair<std::string, const std::vector<pin>*>> models = {
      {"81044", &with_shi_b}, {"81044rom", &with_shi_b}, {"81077", &with_shi_b}, {"81099", &with_shi_b},
      {"81111", &with_dax},   {"81122", &with_dax},      {"81055", &pwm}};
  for (const auto& [name, pins] : models) {
    const device_type* t = nullptr;
    for (int i = 0; device_type_table[i]; i++)
      if (name == device_type_table[i]->name) t = device_type_table[i];
    ASSERT_NE(t, nullptr) << name;
    for (const pin& p : *pins) {
      // The first row of the model that carries the name, as the commands find it.
      const pin_row* found = nullptr;
      for (int r = 0; r < t->pin_count && !found; r++) {
        if (!(t->pins[r].models & t->model_bits)) continue;
        for (const char* n : t->pins[r].names)
          if (n && strcasecmp(n, p.name) == 0) found = &t->pins[r];
      }
      ASSERT_NE(found, nullptr) << name << " " << p.name;
      EXPECT_EQ(found->group, p.group) << name << " " << p.name;
      EXPECT_EQ(found->mask, p.mask) << name << " " << p.name;
    }
  }
}

// Group flags words by group kind: the stream-target bit 4, the model
// taking its own untimed ($20) and timed ($2) values, ports active from the
// start, and the SSI's word $2e; the simulator's SCI of 81000 and 81011 takes
// no untimed values itself.
TEST(DevTable, GroupFlagsWordsByKind) {
  static const std::pair<std::string, uint32_t> by_kind[] = {
      {"core", 0},     {"count", 0},    {"host", 0x24}, {"sai", 0x24},  {"shi", 0x24},
      {"emi", 0x24},   {"gpio", 0x24},  {"dax", 0x24},  {"portb", 0x25}, {"portc", 0x25},
      {"sci", 0x26},   {"timer", 0x26}, {"wdg", 0x26},  {"pwm", 0x26},  {"ssi", 0x2e},
      {"tesk", 0x2e}};
  for (int i = 0; device_type_table[i]; i++) {
    const device_type* t = device_type_table[i];
    std::string model = t->name;
    for (int g = 0; g < t->group_count; g++) {
      std::string kind = t->groups[g].name;
      while (!kind.empty() && isdigit(static_cast<unsigned char>(kind.back()))) kind.pop_back();
      const auto* k = std::find_if(std::begin(by_kind), std::end(by_kind),
                                   [&](const auto& e) { return e.first == kind; });
      ASSERT_NE(k, std::end(by_kind)) << model << " " << kind;
      uint32_t want = k->second;
      if (DSP_SIM && kind == "sci" && (model == "81000" || model == "81011")) want = 6;
      EXPECT_EQ(t->groups[g].desc->flags, want) << model << " " << t->groups[g].name;
    }
  }
}

TEST(DevTable, CoreRowsKeepTheirHardwareIndexes) {
  for (int i = 0; device_type_table[i]; i++) {
    const reg_group_desc* d = device_type_table[i]->groups[0].desc;
    SCOPED_TRACE(device_type_table[i]->name);
    for (int r = 0; r < d->row_count; r++) {
      int want = r == 48 ? 49 : r == 49 ? 48 : r;
      EXPECT_EQ(d->rows[r].index, want) << d->rows[r].name;
    }
    EXPECT_STREQ(d->rows[0].name, "a");
    EXPECT_STREQ(d->rows[29].name, "pc");
    EXPECT_STREQ(d->rows[39].name, "sr");
    if (d->row_count >= 50) {
      EXPECT_STREQ(d->rows[48].name, "gdb");
      EXPECT_STREQ(d->rows[49].name, "pctl");
    }
  }
}

// Row masks and formats that differ by model.
TEST(DevTable, CoreRowDifferencesByModel) {
  auto row = [](const char* model, const char* name) -> const reg_row* {
    int slot = dev_type_find(model);
    if (slot < 0) return nullptr;
    const reg_group_desc* d = device_type_table[slot]->groups[0].desc;
    for (int r = 0; r < d->row_count; r++)
      if (!strcmp(d->rows[r].name, name)) return &d->rows[r];
    return nullptr;
  };
  struct {
    const char* model;
    const char* reg;
    uint32_t mask;
    uint32_t width;
  } cases[] = {
      {"81022", "ipr", 0x3fc3f, 0},          {"81044", "ipr", 0xfc3f, VF_W16},
      {"81044", "omr", 0x57, VF_W8},         {"81077", "omr", 0x57, VF_W8},
      {"81099", "omr", 0x5f, VF_W8},         {"81111", "ipr", 0x3fc3f, VF_W24},
      {"81055", "ipr", 0xfffff, VF_W24},     {"81055", "pctl", 0x7fffff, VF_W24},
      {"74711", "ipr", 0xfc3f, VF_W16},      {"81300", "ipr", 0xffc3f, 0},
      {"81077", "la", 0xffff, VF_W16 | VF_W24}, {"81022", "sr", 0xefff, VF_W16},
      {"81022", "sp", 0x3f, VF_W8},          {"74711", "dspacr", 0xffff, VF_W16},
  };
  for (const auto& c : cases) {
    if (dev_type_find(c.model) < 0) continue;
    const reg_row* r = row(c.model, c.reg);
    ASSERT_NE(r, nullptr) << c.model << " " << c.reg;
    EXPECT_EQ(r->mask, c.mask) << c.model << " " << c.reg;
    EXPECT_EQ(r->format & VF_WIDTH_MASK, c.width) << c.model << " " << c.reg;
  }
  // The bus-control word lies at x:$fffe on every model.
  for (const char* model : {"81022", "81044", "81044rom", "81077", "81099", "81111", "81122"}) {
    if (dev_type_find(model) < 0) continue;
    const reg_row* bcr = row(model, "bcr");
    ASSERT_NE(bcr, nullptr) << model;
    EXPECT_EQ(bcr->address, 0xfffeu) << model;
    EXPECT_EQ(bcr->format & VF_RW, uint32_t(VF_RW)) << model;
  }
  EXPECT_EQ(row("81022", "omr")->display_flags, 0x205010u);
  EXPECT_EQ(row("81022", "gdb")->display_flags, 0x204000u);
  EXPECT_EQ(row("81044", "omr")->display_flags, 0x204010u);
}

// Display grids: one per group, naming rows of that group at most once;
// a peripheral grid shows every row of its group.
TEST(DevTable, RegisterLayoutsMatchTheirGroups) {
  for (int i = 0; device_type_table[i]; i++) {
    const device_type* t = device_type_table[i];
    const device_type_ext* x = device_type_ext_table[i];
    SCOPED_TRACE(t->name);
    ASSERT_NE(x->layouts, nullptr);
    for (int g = 0; g < t->group_count; g++) {
      const group_layout& l = x->layouts[g];
      int rows = t->groups[g].desc->row_count;
      std::vector<int> seen(size_t(rows), 0);
      for (int c = 0; c < l.count; c++) {
        int r = l.cells[c].row;
        if (r == -1 || r == -2) continue;
        ASSERT_GE(r, 0) << t->groups[g].name;
        ASSERT_LT(r, rows) << t->groups[g].name;
        seen[size_t(r)]++;
      }
      for (int r = 0; r < rows; r++) {
        EXPECT_LE(seen[size_t(r)], 1) << t->groups[g].name << " row " << r;
        if (g > 0) {
          EXPECT_EQ(seen[size_t(r)], 1) << t->groups[g].name << " row " << r;
        }
      }
      if (g == 0) {
        // Everything but bcr, ipr and the memory-mapped extras.
        for (int r = 0; r < 48; r++) {
          if (r == 8 || r == 9) continue;
          EXPECT_EQ(seen[size_t(r)], 1) << "core row " << r;
        }
      }
    }
  }
}

// Every register of every model is found by its own name (with the group
// suffix where the group has one), in any letter case, at its own place.
TEST(DevTable, EveryRegisterIsFoundByName) {
  for (int i = 0; device_type_table[i]; i++) {
    const device_type* t = device_type_table[i];
    SCOPED_TRACE(t->name);
    ASSERT_EQ(dev_define(0, t->name), 1);
    for (int g = 0; g < t->group_count; g++) {
      const reg_group_desc* d = t->groups[g].desc;
      for (int r = 0; r < d->row_count; r++) {
        std::string name = std::string(d->rows[r].name) + t->groups[g].suffix;
        std::string upper = name;
        for (auto& c : upper) c = char(toupper(static_cast<unsigned char>(c)));
        int fg = -1, fr = -1;
        ASSERT_EQ(dev_reg_find(0, upper.c_str(), &fg, &fr), 1) << name;
        EXPECT_EQ(fg, g) << name;
        EXPECT_EQ(fr, r) << name;
      }
    }
    dev_free(0);
  }
}

}  // namespace DSP_NS
