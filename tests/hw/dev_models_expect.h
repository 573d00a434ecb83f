// The built-in models as the chips' descriptions give them, written out
// independently of the model tables so that the table tests compare two
// transcriptions. Shared by the hardware and the simulator tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dev_expect {

// Plain value records of what a model should contain. Fragments of block lists are joined with
// operator+ into one map per model, and hw_models() and sim_models() pair each map with its
// register groups and pin counts. Nothing here reads the model tables, so a wrong number in them
// cannot be copied into the expectation. Both ends of a block are inclusive, so where size is not
// 0 it equals high - low + 1: 0x100 to 0x1ff gives 256.
struct block {
  std::string name;
  int space;
  uint32_t low, high;
  uint32_t size;  // contents words, 0 when read from the target
};
// A register group can hold more value slots than rows, since one row may need several stored
// words, so the two counts are kept apart.
struct group {
  std::string name;
  int rows;
  int slots;
};
struct model {
  std::string name;
  // Models can share bits: 81044rom is 0x108, the 0x8 of 81044 plus 0x100, and 81055 is 0x44, the
  // 0x4 of 81022 plus 0x40. An equality test on one bit would therefore miss a variant.
  uint32_t bits;
  int reserved;
  std::vector<group> groups;
  std::vector<block> blocks;
  int pins, ports, pin_groups;
};

// 81055: the 88 pins of 81022, the watchdog output and the PWM's 14 pins by
// name (its clocks, channel inputs and every output, section B's too).
constexpr int PINS_55 = 88 + 1 + 14;

// Takes the left list by value and appends to that copy, so the operands stay unchanged. Order is
// kept and nothing is merged or sorted: blocks of the left list come first, and several blocks of
// one space stay separate entries. A bare braced list cannot be an operand, which is why callers
// spell out std::vector<block>.
inline std::vector<block> operator+(std::vector<block> a, const std::vector<block>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Generic blocks, the external blocks but xe, the peripheral area.
inline std::vector<block> common(bool xe = true) {
  std::vector<block> v = {{"p", 0, 0, 0xffff, 0},   {"x", 1, 0, 0xffff, 0},
                          {"y", 2, 0, 0xffff, 0},   {"l", 3, 0, 0xffff, 0},
                          {"pe", 13, 0, 0xffff, 0}, {"ye", 23, 0, 0xffff, 0},
                          {"le", 9, 0, 0xffff, 0},  {"xi", 19, 0xffc0, 0xffff, 0}};
  // Pass false when the model splits its external x memory. The caller must then add its own xe
  // blocks, otherwise the map has none; leaving the default would list the full range beside the
  // split ones.
  if (xe) v.push_back({"xe", 18, 0, 0xffff, 0});
  return v;
}
inline std::vector<block> data_22() {
  return {{"xi", 19, 0, 0xff, 256}, {"xr", 20, 0x100, 0x1ff, 256}, {"yi", 24, 0, 0xff, 256},
          {"yr", 25, 0x100, 0x1ff, 256}, {"li", 10, 0, 0xff, 0}};
}
// Two separate 32-word blocks, not one range: 0x20 to 0xff between them belongs to neither.
inline std::vector<block> pr_22() {
  return {{"pr", 15, 0, 0x1f, 32}, {"pr", 15, 0x100, 0x11f, 32}};
}
// The arguments are two inclusive ranges, a to b and c to d. The callers end the second at 0xffbf,
// one below the xi block at 0xffc0 that common() supplies.
inline std::vector<block> xe_split(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return {{"xe", 18, a, b, 0}, {"xe", 18, c, d, 0}};
}
inline std::vector<block> data_111() {
  // The two xe ranges touch at 0x1000 yet stay two blocks, so a lookup of 0xb00 must give the one
  // starting at 0xa00 and 0x2000 the one starting at 0x1000. The three low xi blocks also follow
  // each other without a gap: 2560 + 768 + 768 = 4096 words, up to 0xfff.
  return xe_split(0xa00, 0xfff, 0x1000, 0xffbf) +
         std::vector<block>{{"xi", 19, 0, 0x9ff, 2560},     {"xi", 19, 0xa00, 0xcff, 768},
                            {"xi", 19, 0xd00, 0xfff, 768},   {"xr", 20, 0x2000, 0x2dff, 3584},
                            {"yi", 24, 0, 0xdff, 3584},      {"yi", 24, 0xe00, 0x10ff, 768},
                            {"yr", 25, 0x2000, 0x27ff, 2048}, {"li", 10, 0, 0x10ff, 0}};
}

inline std::vector<block> map_81022() {
  return common() + std::vector<block>{{"pi", 14, 0, 0x1ff, 512}} + pr_22() + data_22();
}
inline std::vector<block> map_81044rom() {
  // Program memory has a hole here: pi stops at 0xff and resumes at 0x400, where 0xdff - 0x400 + 1
  // gives 2560 words. Only the first of the two pr blocks of pr_22() exists, so that helper cannot
  // be used.
  return common() +
         std::vector<block>{{"pi", 14, 0, 0xff, 256}, {"pi", 14, 0x400, 0xdff, 2560},
                            {"pr", 15, 0, 0x1f, 32}} +
         data_22();
}
inline std::vector<block> map_81055() {
  return common() + std::vector<block>{{"pi", 14, 0, 0x11ff, 4608}} + pr_22() + data_22();
}
inline std::vector<block> map_81077() {
  // The six pr blocks run on without a gap from 0 to 0x18ff: 2 + 1022 + 256 + 5024 + 88 + 8 = 6400
  // words, which is 0x1900. Moving one boundary means changing the neighbour's range and both
  // sizes.
  return common(false) + xe_split(0x400, 0x8ff, 0xb00, 0xffbf) +
         std::vector<block>{{"pi", 14, 0, 0x3ff, 0},          {"pr", 15, 0, 0x1, 2},
                            {"pr", 15, 0x2, 0x3ff, 1022},     {"pr", 15, 0x400, 0x4ff, 256},
                            {"pr", 15, 0x500, 0x189f, 5024},  {"pr", 15, 0x18a0, 0x18f7, 88},
                            {"pr", 15, 0x18f8, 0x18ff, 8},    {"xi", 19, 0, 0x3ff, 1024},
                            {"yi", 24, 0, 0x3ff, 1024},       {"yi", 24, 0x400, 0x7ff, 1024},
                            {"yi", 24, 0x800, 0x87f, 128},    {"li", 10, 0, 0xff, 0}};
}
inline std::vector<block> map_81099() {
  // Only the first pi block has a contents buffer. The three after it, 0x300 words each, have size
  // 0 and so are read from the target.
  return common(false) + xe_split(0x400, 0x8ff, 0xb00, 0xffbf) +
         std::vector<block>{{"pi", 14, 0, 0x1ff, 512},        {"pi", 14, 0x200, 0x4ff, 0},
                            {"pi", 14, 0x500, 0x7ff, 0},      {"pi", 14, 0x800, 0xaff, 0},
                            {"pr", 15, 0, 0x1f, 32},          {"pr", 15, 0x2000, 0x47ff, 10240},
                            {"xi", 19, 0, 0xbff, 3072},       {"xi", 19, 0xc00, 0xeff, 768},
                            {"xi", 19, 0xf00, 0x11ff, 768},   {"xr", 20, 0x2000, 0x2bff, 3072},
                            {"yi", 24, 0, 0xdff, 3584},       {"yi", 24, 0xe00, 0x10ff, 768},
                            {"yr", 25, 0x2000, 0x26ff, 1792}, {"li", 10, 0, 0x10ff, 0}};
}
inline std::vector<block> map_81111() {
  return common(false) +
         std::vector<block>{{"pi", 14, 0, 0x1ff, 512},   {"pi", 14, 0x200, 0x4ff, 0},
                            {"pi", 14, 0x500, 0x7ff, 0}, {"pi", 14, 0x800, 0xaff, 0},
                            {"pr", 15, 0, 0x1f, 32},     {"pr", 15, 0x100, 0x11f, 32},
                            {"pr", 15, 0xb00, 0x3cff, 12800}} +
         data_111();
}
inline std::vector<block> map_81122() {
  // From the second pi block on, the program blocks begin 0x100 lower than on 81111: pi ends at
  // 0x9ff and the large pr block starts at 0xa00, against 0xaff and 0xb00 there. This model also
  // lacks the pr block at 0x100.
  return common(false) +
         std::vector<block>{{"pi", 14, 0, 0xff, 256},    {"pi", 14, 0x100, 0x3ff, 0},
                            {"pi", 14, 0x400, 0x6ff, 0}, {"pi", 14, 0x700, 0x9ff, 0},
                            {"pr", 15, 0, 0x1f, 32},     {"pr", 15, 0xa00, 0x45ff, 15360}} +
         data_111();
}
// rom_size is not computed, so it must be passed to agree with rom_end: rom_end - 0xa00 + 1. For
// 0x27ff that is 0x1e00, or 7680 words; for 0x29ff it is 0x2000, or 8192. The same pair serves
// both xr and yr.
inline std::vector<block> map_747(uint32_t rom_end, uint32_t rom_size) {
  return common() +
         std::vector<block>{{"pi", 14, 0, 0x1ff, 512},      {"pi", 14, 0x200, 0x97ff, 38400},
                            {"xi", 19, 0, 0x9ff, 2560},     {"xr", 20, 0xa00, rom_end, rom_size},
                            {"yi", 24, 0, 0x9ff, 2560},     {"yr", 25, 0xa00, rom_end, rom_size},
                            {"li", 10, 0, 0x9ff, 0},        {"dm", 285, 0, 0xffffff, 0}} +
         pr_22();
}

// Register groups: name, rows and value slots (hardware: slots = rows but sai
// of 81077-81122).
inline group g(const char* n, int rows, int slots = -1) { return {n, rows, slots < 0 ? rows : slots}; }

inline std::vector<model> hw_models() {
  std::vector<group> g22 = {g("core", 50), g("host", 4), g("ssi", 6), g("sci", 6), g("portb", 3),
                            g("portc", 3), g("timer", 2), g("tesk", 15), g("count", 4)};
  // Here sai keeps the default of one slot per row, 8 in all, unlike the 112 given for the later
  // models, so g44 and g77 cannot share one list.
  std::vector<group> g44 = {g("core", 50), g("sai", 8), g("shi", 5), g("emi", 11), g("gpio", 1),
                            g("tesk", 15), g("count", 4)};
  std::vector<group> g77 = {g("core", 50), g("sai", 8, 112), g("shi", 5), g("emi", 11),
                            g("gpio", 1), g("tesk", 15), g("count", 4)};
  std::vector<group> g55 = {g("core", 50), g("host", 4), g("ssi", 6), g("sci", 6), g("portb", 3),
                            g("portc", 3), g("tesk", 15), g("count", 4), g("wdg", 2), g("pwm", 9),
                            g("timer", 2)};
  std::vector<group> g111 = {g("core", 50), g("sai", 8, 112), g("shi", 5), g("host", 4),
                             g("gpio", 1),  g("dax", 4),      g("portb", 3), g("tesk", 15),
                             g("count", 4)};
  std::vector<group> g747 = {g("core", 55), g("host", 4), g("ssi", 6), g("sci", 6), g("portb", 3),
                             g("portc", 3), g("count", 4)};
  std::vector<group> g300 = {g("core", 50),  g("host", 4),   g("ssi", 6),   g("sci", 6),
                             g("portb", 3),  g("portc", 3),  g("timer0", 2), g("timer1", 2),
                             g("tesk", 15),  g("count", 4)};
  // 81044 reuses the memory map of 81022 as it stands; the two differ in registers and pins, not
  // in blocks.
  return {
      {"81022", 0x4, 2, g22, map_81022(), 88, 8, 6},
      {"81044", 0x8, 0, g44, map_81022(), 51, 2, 7},
      {"81044rom", 0x108, 0, g44, map_81044rom(), 51, 2, 7},
      {"81055", 0x44, 2, g55, map_81055(), PINS_55, 8, 6},
      {"81077", 0x200, 0, g77, map_81077(), 51, 2, 7},
      {"81099", 0x400, 0, g77, map_81099(), 51, 2, 7},
      {"81111", 0x1000, 0, g111, map_81111(), 43, 2, 7},
      {"81122", 0x2000, 0, g111, map_81122(), 43, 2, 7},
      {"74711", 0x80, 2, g747, map_747(0x27ff, 7680), 81, 8, 6},
      {"81300", 0x800, 2, g300, map_747(0x29ff, 8192), 101, 8, 7},
  };
}

// The simulator's models: no tesk group, its own value slots, 81000 and 81011,
// more ROM in 81077 and the memory behind the external memory interface.
inline std::vector<block> emi_spaces(bool b_variant) {
  std::vector<block> v = {{"em", 28, 0, 0x3fffff, 0}};
  // Space eN has code 29 + N, directly after em at 28, so e0 is 29 and e63 is 92. The lambda
  // captures v by reference and appends to the list being returned.
  auto add = [&](int n) { v.push_back({"e" + std::to_string(n), 29 + n, 0, 0xffffff, 0}); };
  for (int n = 0; n < 64; n++) add(n);
  if (b_variant) {
    for (int n = 96; n < 128; n++) add(n);
    // Adds four spaces from each group of eight, offsets 2 to 5, and skips k = 24 to 27. For k =
    // 16 these are e130 to e133, codes 159 to 162; the last, for k = 31, is e253 with code 282,
    // still below the 285 used for dm. Twelve values of k give 48 spaces, so this variant has 1 +
    // 64 + 32 + 48 = 145 blocks against 65 without it.
    for (int k = 16; k <= 31; k++)
      if (k <= 23 || k >= 28)
        for (int n = 8 * k + 2; n <= 8 * k + 5; n++) add(n);
  }
  return v;
}

// Slot counts are written out for every group because here they seldom follow the rows: core has
// 297 slots whether it has 48, 50 or 55 rows. Even similar lists differ in detail, such as emi
// with 40 slots in g44 and 41 in g77.
inline std::vector<model> sim_models() {
  // The simulator's host interface has its host-side registers as rows too.
  std::vector<group> g0 = {g("core", 48, 297), g("host", 14, 32), g("ssi", 6, 84), g("sci", 6, 64),
                           g("portb", 3, 3),   g("portc", 3, 3), g("count", 9, 9)};
  std::vector<group> g22 = {g("core", 50, 297), g("host", 14, 32), g("ssi", 6, 84),
                            g("sci", 6, 64),    g("portb", 3, 3), g("portc", 3, 3),
                            g("timer", 2, 11),  g("count", 9, 9)};
  std::vector<group> g44 = {g("core", 50, 297), g("sai", 8, 112), g("shi", 5, 38),
                            g("emi", 11, 40),   g("gpio", 1, 1),  g("count", 9, 9)};
  std::vector<group> g77 = {g("core", 50, 297), g("sai", 8, 112), g("shi", 5, 38),
                            g("emi", 11, 41),   g("gpio", 1, 1),  g("count", 9, 9)};
  std::vector<group> g55 = {g("core", 50, 297), g("host", 14, 32),  g("ssi", 6, 84),
                            g("sci", 6, 64),    g("portb", 3, 3),  g("portc", 3, 3),
                            g("count", 9, 9),   g("wdg", 2, 10),   g("pwm", 9, 98),
                            g("timer", 2, 11)};
  std::vector<group> g111 = {g("core", 50, 297), g("sai", 8, 112), g("shi", 5, 38),
                             g("host", 14, 32),   g("gpio", 1, 1),  g("dax", 4, 36),
                             g("portb", 3, 3),   g("count", 9, 9)};
  std::vector<group> g747 = {g("core", 55, 297), g("host", 14, 32), g("ssi", 6, 84),
                             g("sci", 6, 64),    g("portb", 3, 3), g("portc", 3, 3),
                             g("count", 9, 9)};
  std::vector<group> g300 = {g("core", 50, 297), g("host", 14, 32),  g("ssi", 6, 84),
                             g("sci", 6, 64),    g("portb", 3, 3),  g("portc", 3, 3),
                             g("timer0", 2, 11), g("timer1", 2, 11), g("count", 9, 9)};
  // Puts a model's program blocks between the common and the data blocks, the same order
  // map_81022() uses.
  auto prog0 = [](std::vector<block> p) { return common() + p + data_22(); };
  // The extra xr and yr blocks fill 0x900 to 0xaff, exactly the gap that map_81077() leaves
  // between its two xe ranges. They are added only here, so the hardware expectation for 81077
  // stays without them.
  auto map_77 = map_81077() + std::vector<block>{{"xr", 20, 0x900, 0xaff, 512},
                                                 {"yr", 25, 0x900, 0xaff, 512}};
  // emi_spaces() is added to exactly the models whose group list has emi: the plain set for both
  // 81044 models, the larger one for 81077 and 81099.
  return {
      {"81000", 0x1, 2, g0, prog0({{"pi", 14, 0, 0xeff, 3840}}), 88, 8, 5},
      {"81011", 0x2, 2, g0, prog0({{"pi", 14, 0, 0x1ff, 512}, {"pr", 15, 0, 0x1f, 32}}), 88, 8, 5},
      {"81022", 0x4, 2, g22, map_81022(), 88, 8, 6},
      {"81044", 0x8, 0, g44, map_81022() + emi_spaces(false), 51, 2, 7},
      {"81044rom", 0x108, 0, g44, map_81044rom() + emi_spaces(false), 51, 2, 7},
      {"81055", 0x44, 2, g55, map_81055(), PINS_55, 8, 6},
      {"81077", 0x200, 0, g77, map_77 + emi_spaces(true), 51, 2, 7},
      {"81099", 0x400, 0, g77, map_81099() + emi_spaces(true), 51, 2, 7},
      {"81111", 0x1000, 0, g111, map_81111(), 43, 2, 7},
      {"81122", 0x2000, 0, g111, map_81122(), 43, 2, 7},
      {"74711", 0x80, 2, g747, map_747(0x27ff, 7680), 81, 8, 6},
      {"81300", 0x800, 2, g300, map_747(0x29ff, 8192), 101, 8, 7},
  };
}

}  // namespace dev_expect
