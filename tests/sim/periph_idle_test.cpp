// The steps of an idle SHI, SAI and EMI are skipped: the same session with the
// skip and with every step in full leaves every word, mark and pin alike.
#include <cstring>
#include <functional>
#include <vector>

#include "sim/engine_fixture.h"
#include "sim/periph/periph_emi.h"
#include "sim/periph/periph_sai.h"
#include "sim/periph/periph_shi.h"
#include "core/dev_life.h"

namespace DSP_NS {
namespace {

using SimIdle = SimEngine;

// What a session is judged by: its end state alone, so a difference that heals before the last
// clock goes unseen. Equality is memberwise, and a mismatch in any one vector fails the
// comparison.
struct snapshot {
  std::vector<uint32_t> words, attrs, pins;
  bool operator==(const snapshot&) const = default;
};

// Runs the session on a new device: each clock, then the action due at it.
snapshot session(const char* model, const char* group,
                 const std::function<void(sim_device&, sim_group&, int)>& action, int clocks) {
  dev_define(0, model);
  cur_device = 0;
  dev_make_current(0);
  sim_device& d = *device_inst_table[0]->engine;
  // The name must match a group of the model: with no match g stays null and the first clock
  // dereferences it.
  sim_group* g = nullptr;
  for (int i = 0; i < d.group_count; i++)
    if (strcmp(d.type->groups[i].name, group) == 0) g = &d.groups[i];
  for (int c = 0; c < clocks; c++) {
    // The group's step is called directly, not through sim_clock_device, so the skip under test is
    // the one behind the group's own flag. The action comes after the step: what is changed at
    // clock 40 is first seen by the step of clock 41.
    g->ops->clock_step(d, *g);
    action(d, *g, c);
  }
  snapshot s;
  s.words.assign(g->regs, g->regs + sim_words(*g));
  s.attrs.assign(g->attr, g->attr + sim_rows(*g));
  s.pins.assign(d.pins, d.pins + PIN_STATE_WORDS * d.pin_groups);
  // The group's own mark travels at the end of words. All copies must be taken before dev_free,
  // which also clears slot 0 for the next session.
  s.words.push_back(d.st->group_marks_[sim_index(d, *g)].attr);
  dev_free(0);
  return s;
}

void write(sim_device& d, sim_group& g, uint32_t a, uint32_t v) { g.ops->bus_write(d, g, a, v, 1); }

TEST_F(SimIdle, SaiSkipChangesNothing) {
  auto action = [](sim_device& d, sim_group& g, int c) {
    // These pins are changed in place, without sim_pins_write, so the step has to notice the new
    // levels by itself.
    uint32_t* p = d.pins + 3 * PIN_STATE_WORDS;
    switch (c) {
      case 40: p[0] |= 1 | 16; p[1] |= 1 | 16; break;  // word selects driven high
      case 60: write(d, g, 0xffe1, SAI_LRS | SAI_DWT); break;
      // A running stretch of 80 clocks between idle ones; the write at 160 clears the enable
      // again.
      case 80: write(d, g, 0xffe0, 0x100); write(d, g, 0xffe1, SAI_MST | SAI_EN0); break;
      case 160: write(d, g, 0xffe1, 0); break;
      case 200: write(d, g, 0xffe4, SAI_EN1); break;
      case 260: write(d, g, 0xffe4, SAI_LRS); break;
      case 300: { uint32_t v = 5; g.ops->set_reg(d, g, SAI_RX_COUNT, &v); break; }
      // Only p[0] changes; the action leaves the bit set in p[1] at clock 40 alone.
      case 340: p[0] &= ~1u; break;
      case 380: write(d, g, 0xffe4, SAI_MST); break;
      case 420: write(d, g, 0xffe4, 0); break;
      default: break;
    }
  };
  for (const char* model : {"81044", "81111"}) {
    sai_skip_idle = true;
    snapshot skipped = session(model, "sai", action, 500);
    sai_skip_idle = false;
    snapshot full = session(model, "sai", action, 500);
    // The flag is global, so it is put back before the check, for the next model and later tests.
    sai_skip_idle = true;
    EXPECT_TRUE(skipped == full) << model;
  }
}

TEST_F(SimIdle, EmiSkipChangesNothing) {
  auto action = [](sim_device& d, sim_group& g, int c) {
    switch (c) {
      case 30: write(d, g, 0xffef, EMI_EOSR); break;           // one refresh, interface off
      case 60: write(d, g, 0xffeb, 0x20); break;               // DRAM mode, still off
      // EMI_EME is still clear here, so refresh is set up for 60 clocks with the interface off.
      case 90: write(d, g, 0xffef, EMI_EREF | (2u << 18) | 5); break;
      case 150: write(d, g, 0xffef, 0); break;
      // Enable and data arrive between the same two steps. With ESTM 0 the word takes 3 lanes x 4
      // = 12 clocks, so it is long over when the read starts at 260.
      case 200: write(d, g, 0xffeb, EMI_EME | 0x08 | 5); write(d, g, 0xffea, 0x123456); break;
      case 260: write(d, g, 0xffe9, 0); break;
      case 300: write(d, g, 0xffeb, (1u << 9) | 0x18); break;  // off, EIS 1, four chips
      case 340: write(d, g, 0xffeb, 0x10); break;
      default: break;
    }
  };
  for (const char* model : {"81044", "81077"}) {
    emi_skip_idle = true;
    snapshot skipped = session(model, "emi", action, 400);
    emi_skip_idle = false;
    snapshot full = session(model, "emi", action, 400);
    emi_skip_idle = true;
    EXPECT_TRUE(skipped == full) << model;
  }
}

TEST_F(SimIdle, ShiSkipChangesNothing) {
  auto action = [](sim_device& d, sim_group& g, int c) {
    uint32_t* p = d.pins + 2 * PIN_STATE_WORDS;
    switch (c) {
      case 20: p[0] |= 8; p[1] |= 8; break;  // sck driven high
      case 40: write(d, g, 0xfff1, SHI_HTIE | SHI_HRQE0); break;
      case 60: p[0] &= ~8u; break;
      case 80: write(d, g, 0xfff1, SHI_HEN); break;
      case 120: write(d, g, 0xfff1, 0); break;
      case 140: write(d, g, 0xfff1, SHI_HMST); break;
      case 180: write(d, g, 0xfff1, SHI_HRIE0); break;
      // The state word is forced while SHI_HEN is clear, and 60 more clocks follow in which the
      // two runs could part.
      case 200: { uint32_t v = 3; g.ops->set_reg(d, g, SHI_STATE, &v); break; }
      default: break;
    }
  };
  for (const char* model : {"81044", "81122"}) {
    shi_skip_idle = true;
    snapshot skipped = session(model, "shi", action, 260);
    shi_skip_idle = false;
    snapshot full = session(model, "shi", action, 260);
    shi_skip_idle = true;
    // A failure names the model but not the word that differs.
    EXPECT_TRUE(skipped == full) << model;
  }
}

}  // namespace
}  // namespace DSP_NS
