// Program control of the simulated core: system stack, loops, interrupt
// requests, arbitration and acknowledge, the IRQ pins.
#include "sim/core/flow.h"

#include "sim/core/core_regs.h"

namespace DSP_NS {

namespace {

constexpr uint32_t SP_PTR = 0x0F;
constexpr uint32_t SP_SE = 0x10;
constexpr uint32_t SR_LF = 0x8000;

// sp after an advance or a step back: with SE set the pointer wraps inside
// its four bits and SE and UF stay; else it simply counts (15 + 1 gives
// $10: SE; 0 - 1 gives $3F: SE, UF, pointer 15).
uint32_t sp_step(uint32_t sp, int delta) {
  if (sp & SP_SE) return (sp & 0x30) | ((sp + uint32_t(delta)) & SP_PTR);
  return ((sp & SP_PTR) + uint32_t(delta)) & 0x3F;
}

void note_stack(sim_device& d) {
  core_mark_changed(d, CS_SP);
  core_mark_changed(d, CS_SSH);
  core_mark_changed(d, CS_SSL);
}

// An undriven interrupt line reads high (inactive).
inline uint32_t pin_level(uint32_t levels, uint32_t driven, int bit) {
  return ((driven >> bit) & 1) ? (levels >> bit) & 1 : 1;
}

// Level of a peripheral group from its priority field in ipr.
inline uint32_t field_level(uint32_t ipr, uint32_t mask) {
  return (ipr & mask) / (mask & (0u - mask));
}

}  // namespace

void core_stack_push(sim_device& d, uint32_t high, uint32_t low) {
  uint32_t* w = d.core;
  w[CS_SP] = sp_step(w[CS_SP], 1);
  uint32_t p = w[CS_SP] & SP_PTR;
  if (p) {
    w[CS_STACK_HI + p] = high & 0xFFFF;
    w[CS_STACK_LO + p] = low & 0xFFFF;
  }
  note_stack(d);
}

void core_stack_push_high(sim_device& d, uint32_t high) {
  uint32_t* w = d.core;
  w[CS_SP] = sp_step(w[CS_SP], 1);
  uint32_t p = w[CS_SP] & SP_PTR;
  if (p) w[CS_STACK_HI + p] = high & 0xFFFF;
  note_stack(d);
}

void core_stack_pop(sim_device& d, uint32_t* high, uint32_t* low) {
  const uint32_t* w = d.core;
  uint32_t p = w[CS_SP] & SP_PTR;
  *high = p ? w[CS_STACK_HI + p] : 0;
  *low = p ? w[CS_STACK_LO + p] : 0;
  core_mark_read(d, CS_SSH);
  core_mark_read(d, CS_SSL);
}

void core_sp_dec(sim_device& d) {
  d.core[CS_SP] = sp_step(d.core[CS_SP], -1);
  note_stack(d);
}

void core_loop_exit(sim_device& d) {
  uint32_t* w = d.core;
  uint32_t hi, lo;
  core_stack_pop(d, &hi, &lo);
  core_sp_dec(d);
  w[CS_SR] = (w[CS_SR] & ~SR_LF) | (lo & SR_LF);
  core_mark_changed(d, CS_SR);
  core_stack_pop(d, &hi, &lo);
  core_sp_dec(d);
  w[CS_LA] = hi;
  w[CS_LC] = lo;
  core_mark_changed(d, CS_LA);
  core_mark_changed(d, CS_LC);
}

uint32_t core_next_in_sequence(const sim_device& d, uint32_t pc) {
  const uint32_t* w = d.core;
  if (w[CS_SVC_ACTIVE] && w[CS_SVC_STATE] != 1) return w[CS_SVC_RETURN] & 0xFFFF;
  if ((w[CS_SR] & SR_LF) && pc == w[CS_LA] && w[CS_LC] != 1) {
    uint32_t p = w[CS_SP] & SP_PTR;
    if (p) return w[CS_STACK_HI + p] & 0xFFFF;
  }
  return (pc + 1) & 0xFFFF;
}

int core_irq_sources(sim_device& d) {
  uint32_t* w = d.core;
  d.attention = 1;
  uint32_t ipr = w[CS_IPR];
  if (w[CS_TRACE_REQUEST]) {
    w[CS_TRACE_REQUEST] = 0;
    w[CS_IRQ_TRACE] = 4;
  }
  // IRQA and IRQB: edge mode keeps a latched request at the current level,
  // level mode follows the pin.
  w[CS_IRQ_LEVEL_A] = ipr & 3;
  w[CS_IRQ_LEVEL_B] = (ipr >> 3) & 3;
  if (ipr & 0x4) {
    if (w[CS_IRQ_A] || w[CS_EDGE_A]) w[CS_IRQ_A] = w[CS_IRQ_LEVEL_A];
  } else {
    w[CS_IRQ_A] = w[CS_PIN_IRQ_A] ? 0 : w[CS_IRQ_LEVEL_A];
  }
  if (ipr & 0x20) {
    if (w[CS_IRQ_B] || w[CS_EDGE_B]) w[CS_IRQ_B] = w[CS_IRQ_LEVEL_B];
  } else {
    w[CS_IRQ_B] = w[CS_PIN_IRQ_B] ? 0 : w[CS_IRQ_LEVEL_B];
  }
  bool four = d.model == MODEL_81055;
  if (four) {
    w[CS_IRQ_LEVEL_C] = (ipr >> 6) & 3;
    w[CS_IRQ_LEVEL_D] = (ipr >> 8) & 3;
    if (w[CS_IRQ_C] || w[CS_EDGE_C]) w[CS_IRQ_C] = w[CS_IRQ_LEVEL_C];
    if (w[CS_IRQ_D] || w[CS_EDGE_D]) w[CS_IRQ_D] = w[CS_IRQ_LEVEL_D];
  }
  if (w[CS_IRQ_ILLEGAL]) return VEC_ILLEGAL;
  if (w[CS_IRQ_NMI]) return VEC_NMI;
  if (w[CS_IRQ_STACK]) return VEC_STACK;
  if (w[CS_IRQ_TRACE]) return VEC_TRACE;
  if (w[CS_IRQ_SWI]) return VEC_SWI;
  uint32_t a = w[CS_IRQ_A], b = w[CS_IRQ_B];
  uint32_t c = four ? w[CS_IRQ_C] : 0, dd = four ? w[CS_IRQ_D] : 0;
  if (a && a >= b && a >= c && a >= dd) return VEC_IRQA;
  if (b && b >= c && b >= dd) return VEC_IRQB;
  if (c && c >= dd) return VEC_IRQC;
  if (dd) return VEC_IRQD;
  return -1;
}

namespace {

uint32_t core_source_level(const uint32_t* w, int vector) {
  switch (vector) {
    case VEC_IRQA: return w[CS_IRQ_A];
    case VEC_IRQB: return w[CS_IRQ_B];
    case VEC_IRQC: return w[CS_IRQ_C];
    case VEC_IRQD: return w[CS_IRQ_D];
    case -1: return 0;
    default: return 4;
  }
}

}  // namespace

namespace {

// The ordered list of the groups with a priority field set in ipr.
void arb_plan(sim_device& d, uint32_t ipr) {
  const reg_group* groups = d.type->groups;
  int n = 0;
  uint32_t bits = 0;
  for (uint32_t level = 3; level >= 1; level--)
    for (int g = 1; g < d.group_count; g++) {
      uint32_t mask = groups[g].priority_mask;
      if (!mask || !d.groups[g].ops->pending_vector || field_level(ipr, mask) != level) continue;
      d.arb_group[n] = uint8_t(g);
      d.arb_level[n] = uint8_t(level);
      bits |= 1u << g;
      n++;
    }
  d.arb_count = n;
  d.arb_mask = bits;
  d.arb_ipr = ipr;
  d.arb_type = d.type;
}

}  // namespace

int core_irq_arbitrate(sim_device& d) {
  uint32_t* w = d.core;
  uint32_t ipr = w[CS_IPR];
  if (core_irq_quiet(w)) return 0;
  // With none of the core's own sources able to request, the groups are
  // asked from the plan; otherwise every source is asked as below.
  const bool plan = (sim_fast & SIM_FAST_ARB_PLAN) && core_irq_core_quiet(w);
  int vector = plan ? -1 : core_irq_sources(d);
  uint32_t best = core_source_level(w, vector);
  uint32_t mask = (w[CS_SR] >> 8) & 3;
  int group = 0;
  if (plan) {
    // A group at or below the mask cannot be taken: only the ones above it
    // are asked, and the first with a request wins.
    if (d.arb_ipr != ipr || d.arb_type != d.type) arb_plan(d, ipr);
    for (int i = 0; i < d.arb_count && d.arb_level[i] > mask; i++) {
      int g = d.arb_group[i];
      int v = d.groups[g].ops->pending_vector(d, d.groups[g]);
      if (v < 0) continue;
      best = d.arb_level[i];
      vector = v;
      group = g;
      break;
    }
  } else if (ipr) {
    // Peripherals at level 0 can never win: with no priority field set in
    // ipr their pending slots are not asked.
    const reg_group* groups = d.type->groups;
    for (int g = 1; g < d.group_count; g++) {
      uint32_t gmask = groups[g].priority_mask;
      if (!gmask || !(ipr & gmask) || !d.groups[g].ops->pending_vector) continue;
      int v = d.groups[g].ops->pending_vector(d, d.groups[g]);
      if (v < 0) continue;
      uint32_t level = field_level(ipr, gmask);
      if (level > best) {
        best = level;
        vector = v;
        group = g;
      }
    }
  }
  if (best == 0 || mask >= best) return 0;
  w[CS_ARB_PENDING] = 1;
  w[CS_ARB_VECTOR] = uint32_t(vector);
  w[CS_ARB_GROUP] = uint32_t(group);
  w[CS_ARB_LEVEL] = best;
  return 1;
}

void core_irq_ack_periph(sim_device& d) {
  uint32_t* w = d.core;
  uint32_t g = w[CS_ARB_GROUP];
  int vector = int(w[CS_ARB_VECTOR] & ~1u);
  if (g == 0) {
    core_ack_vector(d, *d.core_group, vector);
  } else if (int(g) < d.group_count && d.groups[g].ops->ack_vector) {
    d.groups[g].ops->ack_vector(d, d.groups[g], vector);
  }
  w[CS_ARB_PENDING] = 0;
}

void core_ack_vector(sim_device& d, sim_group&, int vector) {
  uint32_t* w = d.core;
  switch (vector) {
    case VEC_STACK: w[CS_IRQ_STACK] = 0; break;
    case VEC_TRACE: w[CS_IRQ_TRACE] = 0; break;
    case VEC_SWI: w[CS_IRQ_SWI] = 0; break;
    case VEC_IRQA: w[CS_IRQ_A] = w[CS_EDGE_A] = 0; break;
    case VEC_IRQB: w[CS_IRQ_B] = w[CS_EDGE_B] = 0; break;
    case 12:
    case VEC_NMI:
      if (d.model == MODEL_81055 && d.group_count > 7 && d.groups[7].ops->pending_vector &&
          d.groups[7].ops->pending_vector(d, d.groups[7]) >= 0 && d.groups[7].ops->ack_vector)
        d.groups[7].ops->ack_vector(d, d.groups[7], 0);
      w[CS_IRQ_NMI] = 0;
      break;
    case 14:
    case VEC_ILLEGAL: w[CS_IRQ_ILLEGAL] = 0; break;
    case VEC_IRQC: w[CS_IRQ_C] = w[CS_EDGE_C] = 0; break;
    case VEC_IRQD: w[CS_IRQ_D] = w[CS_EDGE_D] = 0; break;
    default: break;
  }
}

void core_end_cycle_pins_changed(sim_device& d) {
  uint32_t* w = d.core;
  const uint32_t* p = sim_pins(d, 0);
  uint32_t levels = p[0], driven = p[1];
  w[CS_PIN_LAST_LEVELS] = levels;
  w[CS_PIN_LAST_DRIVEN] = driven;
  w[CS_PIN_SEEN] = 1;
  uint32_t ipr = w[CS_IPR];
  uint32_t a = pin_level(levels, driven, 0), b = pin_level(levels, driven, 1);
  if ((ipr & 0x4) && w[CS_PIN_IRQ_A] && !a) w[CS_EDGE_A] = 1;
  if ((ipr & 0x20) && w[CS_PIN_IRQ_B] && !b) w[CS_EDGE_B] = 1;
  w[CS_PIN_IRQ_A] = a;
  w[CS_PIN_IRQ_B] = b;
  if (d.model == MODEL_81055) {
    uint32_t c = pin_level(levels, driven, 20), dd = pin_level(levels, driven, 21);
    if (w[CS_PIN_IRQ_C] && !c) w[CS_EDGE_C] = 1;
    if (w[CS_PIN_IRQ_D] && !dd) w[CS_EDGE_D] = 1;
    w[CS_PIN_IRQ_C] = c;
    w[CS_PIN_IRQ_D] = dd;
  }
  // Group 0 holds moda/irqa (bit 0), modb/irqb (bit 1), modc/nmi (bit 2)
  // and reset (bit 3), as the model's pin rows name them.
  if (!d.cc.v1) {
    uint32_t nmi = pin_level(levels, driven, 2);
    if (d.model == MODEL_81055 && d.group_count > 7 && d.groups[7].ops->pending_vector &&
        d.groups[7].ops->pending_vector(d, d.groups[7]) >= 0)
      nmi = 0;
    if (w[CS_PREV_NMI] && !nmi) w[CS_IRQ_NMI] = 4, d.attention = 1;
    w[CS_PREV_NMI] = nmi;
  }
  // The reset pin is the pins' only while something drives it.
  if (driven & 8) {
    uint32_t reset = (levels & 8) ? 0 : 1;
    w[CS_RESET_PIN] = reset;
    d.sig[SIG_RESET] = reset;
  }
}

}  // namespace DSP_NS
