// Data shared by the hardware and the simulator model sets (link/models_hw.cpp,
// sim/models_sim.cpp): register rows, pins, ports, ROM images, display layouts,
// and the memory maps as macros parameterised by what differs.
#pragma once
#include "model/devtype.h"

namespace DSP_NS {

// Register rows. Core rows by model variant (see the variant notes in
// models_hw.cpp), then the peripheral rows by group kind.
extern const reg_row core_rows_22[50], core_rows_44[50], core_rows_77[50], core_rows_99[50],
    core_rows_111[50], core_rows_55[50], core_rows_300[50], core_rows_747[55],
    core_rows_sim0[48];
// The bounds are part of the declared type, so adding or dropping a row in a definition means
// changing the number here too, or the two declarations conflict.
extern const reg_row host_rows[4], host_rows_111[4], ssi_rows[6], sci_rows[6], sci_rows_sim0[6], portb_rows[3],
    portc_rows[3], portb_rows_111[3], timer_rows[2], wdg_rows[2], pwm_rows[9], sai_rows_44[8],
    sai_rows_77[8], shi_rows[5], emi_rows_44[11], emi_rows_77[11], gpio_rows_44[1],
    gpio_rows_111[1], dax_rows[4], tesk_rows[15], count_rows[4];
// The load rules of the groups whose registers need them, by row position
// in the rows above (devtype.h).
extern const reg_load_rule host_load_rules[], ssi_load_rules[], sci_load_rules[], timer_load_rules[],
    shi_load_rules[], emi_load_rules[], dax_load_rules[];

// Pins, ports and initial pin states.
extern const pin_row pins_22[88], pins_44[51], pins_55[103], pins_111[43], pins_747[81],
    pins_300[101], pins_sim0[88];
extern const port_row ports_abcd[8], ports_44[2], ports_111[2];
extern const pin_group_row pin_init_22[6], pin_init_44[7], pin_init_111[7], pin_init_55[6],
    pin_init_747[6], pin_init_300[7];

// ROM images (program words of bootstrap code and tables).
extern const uint32_t rom_boot_a[32], rom_boot_b[32];
// Tables by rule, computed at start-up.
extern uint32_t rom_sine256[256], rom_g711[256], rom_log_antilog[256];
// Not const, because start-up code fills these tables; nothing may read their words before that
// has run.
extern uint32_t rom_cos512[512], rom_sin512[512];

// Display layouts of the groups of each model, and the extension records'
// space texts and column widths.
extern const reg_layout_cell core_layout_cells[];
// The cell array is declared without a bound, so sizeof can't be applied to it here and its length
// has to travel in this separate variable.
extern const int core_layout_count;
// One table serves groups of different sizes, each taking a prefix, so it must hold at least
// periph_layout_count cells for the largest group that uses it.
extern const reg_layout_cell periph_layout_cells[];
// A prefix of the four-to-a-line grid: whole lines with their end marks, then
// the rows of a last partial line.
constexpr int periph_layout_count(int rows) { return rows + rows / 4; }
#define CORE_LAYOUT {core_layout_count, core_layout_cells, nullptr, nullptr, nullptr, nullptr}
// Pass the group's own row count, not a cell count. For 9 rows the macro gives 9 + 9 / 4 = 11
// cells: two whole lines of four cells and an end mark each, then one cell of a partial line.
#define PERIPH_LAYOUT(rows) \
  {periph_layout_count(rows), periph_layout_cells, nullptr, nullptr, nullptr, nullptr}
extern const reg_layout_cell periph_wide_layout_cells[];
// The count comes from the same formula, so the wide table must also keep an end mark after each
// fourth row; another line length would cut the prefix in the wrong place.
#define PERIPH_WIDE_LAYOUT(rows) \
  {periph_layout_count(rows), periph_wide_layout_cells, nullptr, nullptr, nullptr, nullptr}

extern const mem_ops dev_mem_ops_hw[4];


// Block records: name, space, class, low, high, contents size, attributes,
// initial contents, address mask, value format, units.
#define VF_1W (VF_W24 | 1)
#define VF_2W (VF_W48 | 2)
// The address mask is fixed at 0xffff, so this suits 16-bit spaces only. Where a map below gives a
// non-zero size, it equals hi - lo + 1: 0x400 to 0xdff gives 2560. Change the three together.
// External and peripheral blocks, and some on-chip ones, pass 0.
#define BLK(name, sp, cls, lo, hi, size, attr, init) \
  { name, sp, cls, lo, hi, size, attr, init, 0xffff, VF_1W, 1 }
// Long blocks have size 0 and no initial contents, since a long word is the X word and the Y word
// at the same address rather than storage of its own.
#define BLK_L(name, sp, cls, lo, hi, attr) \
  { name, sp, cls, lo, hi, 0, attr, nullptr, 0xffff, VF_2W, 1 }

// The class of a whole space is the OR of the classes of its parts. For program memory, CL_PE |
// CL_PI | CL_PR is 0x0c200000 | 0x80200000 | 0x80100000 = 0x8c300000. X and Y follow the same
// rule, so a changed part class must be carried into its whole.
#define CL_P 0x8c300000u
#define CL_X 0x43300000u
#define CL_Y 0x20f00000u
// Equal to CL_LE, whose bits already include those of CL_LI. The class alone therefore can't tell
// "l" from "le"; the space code does.
#define CL_L 0x13e00000u
#define CL_PE 0x0c200000u
#define CL_PI 0x80200000u
#define CL_PR 0x80100000u
#define CL_XE 0x03200000u
#define CL_XI 0x40200000u
#define CL_XR 0x40100000u
#define CL_YE 0x00e00000u
#define CL_YI 0x20200000u
#define CL_YR 0x20100000u
#define CL_LE 0x13e00000u
#define CL_LI 0x10200000u

// Attribute words of the blocks (m: 0x4 on models whose external blocks are marked).
#define A_PI 0x607000u
// A_PI plus bit 0x20000. The maps give it to on-chip program RAM blocks that have another "pi"
// block after them.
#define A_PI_MORE 0x627000u
#define A_PI_LARGE 0x627008u
#define A_PR 0x62f008u
// A_PR without bit 0x20000.
#define A_PR_LAST 0x60f008u
#define A_PR_FIRST77 0xe2f008u
// Has the same value as A_YI_MORE: in the maps an X RAM block always has a further "xi" block
// after it, at the latest the peripheral one, so B_XI needs no attribute argument.
#define A_XI 0x626000u
#define A_YI 0x606000u
// Differs from A_YI in bit 0x20000 alone. Every Y RAM block that another one follows takes this
// word, and the last takes A_YI, so appending a block means changing the one before it as well.
#define A_YI_MORE 0x626000u
#define A_LI 0x602000u
#define A_ROM 0x60e008u
#define A_PERIPH 0x616000u
#define A_PERIPH_SIM0 0x636000u

#define B_P BLK("p", SP_P, CL_P, 0, 0xffff, 0, 0x201000u, nullptr)
#define B_X BLK("x", SP_X, CL_X, 0, 0xffff, 0, 0x200000u, nullptr)
#define B_Y BLK("y", SP_Y, CL_Y, 0, 0xffff, 0, 0x200000u, nullptr)
#define B_L BLK_L("l", SP_L, CL_L, 0, 0xffff, 0x200000u)
#define B_PE(m) BLK("pe", SP_PE, CL_PE, 0, 0xffff, 0, 0x1607000u | (m), nullptr)
#define B_XE(m) BLK("xe", SP_XE, CL_XE, 0, 0xffff, 0, 0x1606000u | (m), nullptr)
// For external X memory in two ranges. A non-zero "more" adds MB_MORE and belongs on the first
// range, with 0 on the second. The upper range ends at 0xffbf in the maps because the peripheral
// block starts at 0xffc0.
#define B_XE_R(m, lo, hi, more) \
  BLK("xe", SP_XE, CL_XE, lo, hi, 0, 0x1606000u | (m) | ((more) ? uint32_t(MB_MORE) : 0u), nullptr)
#define B_YE(m) BLK("ye", SP_YE, CL_YE, 0, 0xffff, 0, 0x1606000u | (m), nullptr)
#define B_LE(m) BLK_L("le", SP_LE, CL_LE, 0, 0xffff, 0x1602000u | (m))
#define B_LI(hi) BLK_L("li", SP_LI, CL_LI, 0, hi, A_LI)
#define B_PI(lo, hi, size, attr) BLK("pi", SP_PI, CL_PI, lo, hi, size, attr, nullptr)
#define B_PR(lo, hi, size, attr, init) BLK("pr", SP_PR, CL_PR, lo, hi, size, attr, init)
#define B_XI(lo, hi, size) BLK("xi", SP_XI, CL_XI, lo, hi, size, A_XI, nullptr)
// The top 64 words of X, where the peripheral registers sit. The block has no contents of its own;
// the register code reads and writes these addresses on the target.
#define B_XI_PERIPH(attr) BLK("xi", SP_XI, CL_XI, 0xffc0, 0xffff, 0, attr, nullptr)
#define B_XR(lo, hi, size, init) BLK("xr", SP_XR, CL_XR, lo, hi, size, A_ROM, init)
#define B_YI(lo, hi, size, attr) BLK("yi", SP_YI, CL_YI, lo, hi, size, attr, nullptr)
#define B_YR(lo, hi, size, init) BLK("yr", SP_YR, CL_YR, lo, hi, size, A_ROM, init)
// Written out in full because BLK would fix the address mask at 0xffff, while this space has
// 24-bit addresses. It shares its class with "xe", so only the space code and name set it apart.
#define B_DM \
  { "dm", SP_DM, CL_XE, 0, 0xffffff, 0, 0x1606000u, nullptr, 0xffffff, VF_1W, 1 }

// Memory maps. PR0/PR1: contents of the pr blocks at $0 and $100; XR/YR:
// contents of the X and Y ROM at $100.
#define MAP_PROGRAM_22(PR0, PR1)                                                 \
  B_P, B_PE(0), B_PI(0, 0x1ff, 512, A_PI), B_PR(0, 0x1f, 32, A_PR, PR0),         \
      B_PR(0x100, 0x11f, 32, A_PR, PR1)
#define MAP_DATA_22(m, XR, YR) MAP_DATA_22P(m, XR, YR, A_PERIPH)
// The mark m reaches only the external blocks xe, ye and le. PERIPH is separate so that a map can
// choose another attribute word for the peripheral block without copying the rest.
#define MAP_DATA_22P(m, XR, YR, PERIPH)                                          \
  B_X, B_XE(m), B_XI(0, 0xff, 256), B_XI_PERIPH(PERIPH), B_XR(0x100, 0x1ff, 256, XR), \
      B_Y, B_YE(m), B_YI(0, 0xff, 256, A_YI), B_YR(0x100, 0x1ff, 256, YR), B_L, B_LE(m), \
      B_LI(0xff)

// The maps expand to bare comma-separated records without a final comma, so they can be nested and
// placed inside a braced initialiser. Blocks of different spaces may overlap, as pi and pr do at 0
// to 0x1f: address and omr decide which one is meant.
#define MAP_81022(PR0, PR1, XR, YR) MAP_PROGRAM_22(PR0, PR1), MAP_DATA_22(0, XR, YR)
// The program blocks are repeated here because MAP_PROGRAM_22 fixes the mark of "pe" at 0.
#define MAP_81044(PR0, PR1, XR, YR)                                              \
  B_P, B_PE(MB_EXT_MARK), B_PI(0, 0x1ff, 512, A_PI), B_PR(0, 0x1f, 32, A_PR, PR0), \
      B_PR(0x100, 0x11f, 32, A_PR, PR1), MAP_DATA_22(MB_EXT_MARK, XR, YR)
// Takes no PR1, as there is no bootstrap block at $100. On-chip program memory has a gap from
// 0x100 to 0x3ff.
#define MAP_81044ROM(PR0, XR, YR)                                                 \
  B_P, B_PE(MB_EXT_MARK), B_PI(0, 0xff, 256, A_PI_MORE),                          \
      B_PI(0x400, 0xdff, 2560, A_PI_LARGE), B_PR(0, 0x1f, 32, A_PR_LAST, PR0),    \
      MAP_DATA_22(MB_EXT_MARK, XR, YR)
// The same as MAP_81022 except for the program RAM, which has 4608 words (0 to 0x11ff) instead of
// 512.
#define MAP_81055(PR0, PR1, XR, YR)                                              \
  B_P, B_PE(0), B_PI(0, 0x11ff, 4608, A_PI), B_PR(0, 0x1f, 32, A_PR, PR0),       \
      B_PR(0x100, 0x11f, 32, A_PR, PR1), MAP_DATA_22(0, XR, YR)
// The five pr blocks adjoin: 2 + 1022 + 256 + 5024 + 88 + 8 = 6400 words, 0 to 0x18ff. Only the
// first has initial contents, so PR0 covers just two words.
#define MAP_PROGRAM_77(PR0)                                                       \
  B_P, B_PE(MB_EXT_MARK), B_PI(0, 0x3ff, 0, A_PI), B_PR(0, 0x1, 2, A_PR_FIRST77, PR0), \
      B_PR(0x2, 0x3ff, 1022, A_PR, nullptr), B_PR(0x400, 0x4ff, 256, A_PR, nullptr),   \
      B_PR(0x500, 0x189f, 5024, A_PR, nullptr), B_PR(0x18a0, 0x18f7, 88, A_PR, nullptr), \
      B_PR(0x18f8, 0x18ff, 8, A_PR, nullptr)
#define MAP_X_77                                                                  \
  B_X, B_XE_R(MB_EXT_MARK, 0x400, 0x8ff, 1), B_XE_R(MB_EXT_MARK, 0xb00, 0xffbf, 0),  \
      B_XI(0, 0x3ff, 1024), B_XI_PERIPH(A_PERIPH)
// Three adjoining blocks form one Y RAM of 1024 + 1024 + 128 = 2176 words, 0 to 0x87f.
#define MAP_Y_77                                                                  \
  B_Y, B_YE(MB_EXT_MARK), B_YI(0, 0x3ff, 1024, A_YI_MORE),                        \
      B_YI(0x400, 0x7ff, 1024, A_YI_MORE), B_YI(0x800, 0x87f, 128, A_YI)
#define MAP_81077(PR0) MAP_PROGRAM_77(PR0), MAP_X_77, MAP_Y_77, B_L, B_LE(MB_EXT_MARK), B_LI(0xff)
#define MAP_81099(PR0)                                                            \
  B_P, B_PE(MB_EXT_MARK), B_PI(0, 0x1ff, 512, A_PI_MORE), B_PI(0x200, 0x4ff, 0, A_PI_MORE), \
      B_PI(0x500, 0x7ff, 0, A_PI_MORE), B_PI(0x800, 0xaff, 0, A_PI),             \
      B_PR(0, 0x1f, 32, A_PR, PR0), B_PR(0x2000, 0x47ff, 10240, A_PR_LAST, nullptr), B_X, \
      B_XE_R(MB_EXT_MARK, 0x400, 0x8ff, 1), B_XE_R(MB_EXT_MARK, 0xb00, 0xffbf, 0),   \
      B_XI(0, 0xbff, 3072), B_XI(0xc00, 0xeff, 768), B_XI(0xf00, 0x11ff, 768),    \
      B_XI_PERIPH(A_PERIPH), B_XR(0x2000, 0x2bff, 3072, nullptr), B_Y, B_YE(MB_EXT_MARK), \
      B_YI(0, 0xdff, 3584, A_YI_MORE), B_YI(0xe00, 0x10ff, 768, A_YI),            \
      B_YR(0x2000, 0x26ff, 1792, nullptr), B_L, B_LE(MB_EXT_MARK), B_LI(0x10ff)
// Shared by MAP_81111 and MAP_81122, so a change here alters both. The external range 0xa00 to
// 0xfff lies over two on-chip X RAM blocks, and omr settles which is reached.
#define MAP_DATA_111                                                              \
  B_X, B_XE_R(MB_EXT_MARK, 0xa00, 0xfff, 1), B_XE_R(MB_EXT_MARK, 0x1000, 0xffbf, 0), \
      B_XI(0, 0x9ff, 2560), B_XI(0xa00, 0xcff, 768), B_XI(0xd00, 0xfff, 768),     \
      B_XI_PERIPH(A_PERIPH), B_XR(0x2000, 0x2dff, 3584, nullptr), B_Y, B_YE(MB_EXT_MARK), \
      B_YI(0, 0xdff, 3584, A_YI_MORE), B_YI(0xe00, 0x10ff, 768, A_YI),            \
      B_YR(0x2000, 0x27ff, 2048, nullptr), B_L, B_LE(MB_EXT_MARK), B_LI(0x10ff)
// Program RAM is 512 words and three blocks of 768, which ends at 0xaff; the large pr block must
// start right behind it, at 0xb00.
#define MAP_81111(PR0, PR1)                                                       \
  B_P, B_PE(MB_EXT_MARK), B_PI(0, 0x1ff, 512, A_PI_MORE), B_PI(0x200, 0x4ff, 0, A_PI_MORE), \
      B_PI(0x500, 0x7ff, 0, A_PI_MORE), B_PI(0x800, 0xaff, 0, A_PI),             \
      B_PR(0, 0x1f, 32, A_PR, PR0), B_PR(0x100, 0x11f, 32, A_PR, PR1),           \
      B_PR(0xb00, 0x3cff, 12800, A_PR_LAST, nullptr), MAP_DATA_111
// The first RAM block has 256 words here, so the three blocks of 768 end at 0x9ff and the large pr
// block starts at 0xa00.
#define MAP_81122(PR0)                                                            \
  B_P, B_PE(MB_EXT_MARK), B_PI(0, 0xff, 256, A_PI_MORE), B_PI(0x100, 0x3ff, 0, A_PI_MORE), \
      B_PI(0x400, 0x6ff, 0, A_PI_MORE), B_PI(0x700, 0x9ff, 0, A_PI),             \
      B_PR(0, 0x1f, 32, A_PR, PR0), B_PR(0xa00, 0x45ff, 15360, A_PR_LAST, nullptr), \
      MAP_DATA_111
#define MAP_PROGRAM_747(PR0, PR1)                                                 \
  B_P, B_PE(0), B_PI(0, 0x1ff, 512, A_PI_MORE), B_PI(0x200, 0x97ff, 38400, A_PI_LARGE), \
      B_PR(0, 0x1f, 32, A_PR, PR0), B_PR(0x100, 0x11f, 32, A_PR, PR1)
#define MAP_74711(PR0, PR1)                                                       \
  MAP_PROGRAM_747(PR0, PR1), B_X, B_XE(0), B_XI(0, 0x9ff, 2560), B_XI_PERIPH(A_PERIPH), \
      B_XR(0xa00, 0x27ff, 7680, nullptr), B_Y, B_YE(0), B_YI(0, 0x9ff, 2560, A_YI), \
      B_YR(0xa00, 0x27ff, 7680, nullptr), B_L, B_LE(0), B_LI(0x9ff), B_DM
// Differs from MAP_74711 only in the X and Y ROM, which run to 0x29ff (8192 words) instead of
// 0x27ff (7680).
#define MAP_81300(PR0, PR1)                                                       \
  MAP_PROGRAM_747(PR0, PR1), B_X, B_XE(0), B_XI(0, 0x9ff, 2560), B_XI_PERIPH(A_PERIPH), \
      B_XR(0xa00, 0x29ff, 8192, nullptr), B_Y, B_YE(0), B_YI(0, 0x9ff, 2560, A_YI), \
      B_YR(0xa00, 0x29ff, 8192, nullptr), B_L, B_LE(0), B_LI(0x9ff), B_DM

// Register groups: name, port index, port mask, port-control address and
// bits, register base, vector base, priority-field mask, descriptor, suffix.
#define GRP(name, pi, pm, pca, pcb, base, vec, prio, desc, sfx) \
  { name, pi, pm, 0, 0, pca, pcb, base, vec, 0, prio, &desc, sfx, 0, 0, 0, 0, 0 }

// Memory-display column widths and space texts of the extension records.
#define EXT_WIDTHS \
  {15, 15, 15, 19, 15, 19, 19, 19, 19, 19, 19, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, \
   15, 15, 15, 15, 15, 15}
// Entries are found by position, so the nullptr places must stay: removing one would shift all
// later texts to other spaces. Counting from 0, text14 lands at index 14 and text28 at index 28,
// the last.
#define SPACE_TEXTS(text14, text28)                                                \
  {"pe, pi or pr depending upon address and omr value.",                           \
   "xi, xe or xr depending upon address and omr values",                           \
   "yi, ye or yr depending upon address and omr values",                           \
   "li or le depending upon address and omr values",                               \
   nullptr, nullptr, nullptr, nullptr, nullptr,                                    \
   "external long data memory",                                                    \
   "on-chip long data ram",                                                        \
   nullptr, nullptr,                                                               \
   "external program memory",                                                      \
   text14,                                                                         \
   "internal bootstrap rom",                                                       \
   nullptr, nullptr,                                                               \
   "external x data memory",                                                       \
   "on-chip x data ram",                                                           \
   "on-chip x data rom",                                                           \
   nullptr, nullptr,                                                               \
   "external y data memory",                                                       \
   "internal y data ram",                                                          \
   "internal y data rom",                                                          \
   nullptr, nullptr,                                                               \
   text28}
#define TEXT14_STD "internal program ram or program rom"
#define TEXT14_747 "internal program memory"
#define TEXT28_EMI "emi peripheral memory - byte wide or nibble wide"

}  // namespace DSP_NS
