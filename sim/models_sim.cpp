// The built-in device models of the simulator: the hardware models with the
// simulator's register-group descriptors (no debug-port group), its two
// models of its own (81000, 81011), ROM contents, and the memory behind the
// external memory interface.
#include <array>
#include <iterator>

#include "cmd/help.h"
#include "core/asm.h"
#include "isa/dis.h"
#include "model/models.h"
#include "model/regs.h"
#include "sim/core/core_regs.h"
#include "sim/engine/count.h"
#include "sim/core/isa_desc.h"
#include "sim/core/memory.h"
#include "sim/periph/periph_dax.h"
#include "sim/periph/periph_emi.h"
#include "sim/periph/periph_host.h"
#include "sim/periph/periph_port.h"
#include "sim/periph/periph_pwm.h"
#include "sim/periph/periph_sai.h"
#include "sim/periph/periph_sci.h"
#include "sim/periph/periph_shi.h"
#include "sim/periph/periph_ssi.h"
#include "sim/periph/periph_timer.h"
#include "sim/periph/periph_wdg.h"

namespace DSP_NS {

// Register-group descriptors: value slots as the simulator's models keep
// them, and the operations of each model on a device and group instance.
static constexpr sim_group_ops core_ops = {core_get_reg, core_set_reg, core_bus_read,
                                           core_bus_write, core_step, core_reset, nullptr,
                                           nullptr, nullptr, nullptr, core_bus_apart};
// The initializer goes by position, in the order of core_ops above. The tenth slot, null for the
// core, holds count_state_words here, and the eleventh, core_bus_apart for the core, is left out
// and so becomes null.
static constexpr sim_group_ops count_ops = {count_get_reg, count_set_reg, per_nop_bus_read,
                                            sim_attr_zero, count_step, per_nop_reset, nullptr,
                                            nullptr, nullptr, count_state_words};

// The counter group's rows: its counters and flags.
constexpr int COUNT_WORDS = 9;  // one word per row
// The last argument is the row's word index among the group's COUNT_WORDS words, so it must stay
// below 9 and differ from row to row. The mask has to agree with the width in fmt: 0xffffffff goes
// with VF_W32, 0xffff with VF_W16.
#define COUNT_ROW(name, mask, fmt, help, idx) {name, mask, 0, 0x204000u, fmt, help, idx}
// One array, so that the four cnt rows point to the same text.
static const char count_help_cnt[] = "Counter used by the break command";
// The fixed bound makes a tenth row a compile error, but a missing row would only leave a zeroed
// one at the end. The word indexes 0 to 8 follow the order of the rows, so a row put in the middle
// means renumbering those after it, and raising COUNT_WORDS.
static const reg_row count_rows_sim[COUNT_WORDS] = {
    COUNT_ROW("cnt1", 0xffffffffu, VF_W32 | 1, count_help_cnt, 0),
    COUNT_ROW("cnt2", 0xffffffffu, VF_W32 | 1, count_help_cnt, 1),
    COUNT_ROW("cnt3", 0xffffffffu, VF_W32 | 1, count_help_cnt, 2),
    COUNT_ROW("cnt4", 0xffffffffu, VF_W32 | 1, count_help_cnt, 3),
    COUNT_ROW("cyc", 0xffffffffu, VF_W32 | 1, "Counter for the number of device clock cycles", 4),
    COUNT_ROW("eof", 0xffffu, VF_W16 | 1, "Internal flag that indicates end of input file", 5),
    COUNT_ROW("ictr", 0xffffffffu, VF_W32 | 1, "Counter for the number of instructions executed", 6),
    COUNT_ROW("jump", 0xffffu, VF_W16 | 1,
              "Internal flag that indicates if a branch or jump is actually executed", 7),
    COUNT_ROW("stop", 0xffffu, VF_W16 | 1, "Internal flag that device is executing stop instruction",
              8)};

// The row count comes from std::size, so rows must be a real array; a pointer does not compile.
// The slots argument is separate: it counts the words of state, which need not equal the number of
// register rows.
#define SDESC_OPS(ops, flags, slots, rows) sim_desc(ops, flags, slots, int32_t(std::size(rows)), rows)
// The core's words go into the state file in their fixed order.
constexpr reg_group_desc with_saved_order(reg_group_desc d, const uint16_t* order) {
  // The descriptor came in by value, so this changes a copy and the caller's stays as it was. Only
  // the pointer is stored, so the order table must live as long as the descriptor does.
  d.saved_order = order;
  return d;
}
// Every core shares the operations, the state size and the saved order; only the register rows
// differ. A register added for one core therefore needs its word within CORE_STATE_WORDS and a
// place in core_saved_word, which all the others use too.
#define SDESC_CORE(rows) \
  with_saved_order(SDESC_OPS(core_ops, 0, CORE_STATE_WORDS, rows), core_saved_word.word)

static const reg_group_desc sd_core_sim0 = SDESC_CORE(core_rows_sim0);
static const reg_group_desc sd_core_22 = SDESC_CORE(core_rows_22);
static const reg_group_desc sd_core_44 = SDESC_CORE(core_rows_44);
static const reg_group_desc sd_core_77 = SDESC_CORE(core_rows_77);
static const reg_group_desc sd_core_99 = SDESC_CORE(core_rows_99);
static const reg_group_desc sd_core_111 = SDESC_CORE(core_rows_111);
static const reg_group_desc sd_core_55 = SDESC_CORE(core_rows_55);
static const reg_group_desc sd_core_747 = SDESC_CORE(core_rows_747);
static const reg_group_desc sd_core_300 = SDESC_CORE(core_rows_300);
// Shares its rows with sd_host_300 below, which differs from it only in the operations, host_b_ops
// in place of host_ops. A change to host_rows_bf thus reaches the 81022, the 74711 and the 81300.
static const reg_group_desc sd_host = SDESC_OPS(host_ops, GRPF_PERIPH, HOST_WORDS, host_rows_bf);
static const reg_group_desc sd_host_111 =
    SDESC_OPS(host_ops, GRPF_PERIPH, HOST_WORDS, host_rows_111_sim);
static const reg_group_desc sd_host_9f = SDESC_OPS(host_ops, GRPF_PERIPH, HOST_WORDS, host_rows_9f);
static const reg_group_desc sd_host_300 =
    SDESC_OPS(host_b_ops, GRPF_PERIPH, HOST_WORDS, host_rows_bf);
static const reg_group_desc sd_ssi = SDESC_OPS(ssi_ops, GRPF_SSI, SSI_WORDS, ssi_rows);
static const reg_group_desc sd_sci = SDESC_OPS(sci_ops, GRPF_PERIPH_TIMED, SCI_WORDS, sci_rows);
// The 81000 and 81011 alone use this one. It runs on the same operations and words as sd_sci but
// carries other flags and its own rows.
static const reg_group_desc sd_sci_sim0 =
    SDESC_OPS(sci_ops, GRPF_STREAMS | GRPF_OWN_TIMED, SCI_WORDS, sci_rows_sim0);
static const reg_group_desc sd_portb = SDESC_OPS(port_ops, GRPF_PORT, PORT_WORDS, portb_rows);
static const reg_group_desc sd_portc = SDESC_OPS(port_ops, GRPF_PORT, PORT_WORDS, portc_rows);
static const reg_group_desc sd_portb_111 =
    SDESC_OPS(port_ops, GRPF_PORT, PORT_WORDS, portb_rows_111);
static const reg_group_desc sd_timer =
    SDESC_OPS(timer_ops, GRPF_PERIPH_TIMED, TIMER_WORDS, timer_rows);
static const reg_group_desc sd_wdg = SDESC_OPS(wdg_ops, GRPF_PERIPH_TIMED, WDG_WORDS, wdg_rows);
static const reg_group_desc sd_pwm = SDESC_OPS(pwm_ops, GRPF_PERIPH_TIMED, PWM_WORDS, pwm_rows);
static const reg_group_desc sd_sai_44 = SDESC_OPS(sai_ops, GRPF_PERIPH, SAI_WORDS, sai_rows_44);
static const reg_group_desc sd_sai_77 = SDESC_OPS(sai_ops, GRPF_PERIPH, SAI_WORDS, sai_rows_77);
static const reg_group_desc sd_shi = SDESC_OPS(shi_ops, GRPF_PERIPH, SHI_WORDS, shi_rows);
// Unlike the two sai descriptors, which share sai_ops, the emi variants have both their own
// operations and their own state size, so the ops, the word count and the rows must be exchanged
// together.
static const reg_group_desc sd_emi_44 = SDESC_OPS(emia_ops, GRPF_PERIPH, EMIA_WORDS, emi_rows_44);
static const reg_group_desc sd_emi_77 = SDESC_OPS(emib_ops, GRPF_PERIPH, EMIB_WORDS, emi_rows_77);
static const reg_group_desc sd_gpio_44 = SDESC_OPS(gpio_ops, GRPF_PERIPH, GPIO_WORDS, gpio_rows_44);
static const reg_group_desc sd_gpio_111 =
    SDESC_OPS(gpio_ops, GRPF_PERIPH, GPIO_WORDS, gpio_rows_111);
static const reg_group_desc sd_dax = SDESC_OPS(dax_ops, GRPF_PERIPH, DAX_WORDS, dax_rows);
// Its flags are 0, as the core's are, so none of the GRPF flags given to the peripherals applies
// to the counters.
static const reg_group_desc sd_count = SDESC_OPS(count_ops, 0, COUNT_WORDS, count_rows_sim);

// These macros keep in one place the arguments a group has on every device that uses them; what
// varies between devices is a parameter. A device whose group differs in more than that writes out
// GRP in its own table, as the 81111 does for its host and portb.
#define S_CORE(d) GRP("core", 0, 0, 0, 0, 0, 0, 0, d, "")
// The pm argument is 0x7fff except on the 81300, which passes 0xffff, and pcb is 0x1 on the 81000
// and 0x3 on the others that use the macro.
#define S_HOST(d, pm, pcb) GRP("host", 2, pm, 0xffe0, pcb, 0xffe8, 0x20, 0xc00, d, "")
#define S_SSI GRP("ssi", 3, 0x1f8, 0xffe1, 0x1f8, 0xffec, 0xc, 0x3000, sd_ssi, "")
// The 74711 and 81300 pass 0x207 for pm where the others pass 0x7, so bits 0 to 2 are common to
// all and bit 9 is extra.
#define S_SCI(d, pm) GRP("sci", 3, pm, 0xffe1, 0x7, 0xfff0, 0x14, 0xc000, d, "")
#define S_PORTB GRP("portb", 2, 0x7fff, 0xffe0, 0, 0xffe0, 0, 0, sd_portb, "")
#define S_PORTC GRP("portc", 3, 0x1ff, 0xffe1, 0, 0xffe1, 0, 0, sd_portc, "")
#define S_TIMER GRP("timer", 5, 0x1, 0xffde, 0, 0xffde, 0x3c, 0x30000, sd_timer, "")
#define S_COUNT GRP("count", 0, 0, 0, 0, 0, 0, 0, sd_count, "")
#define S_SAI(d) GRP("sai", 3, 0x1ff, 0, 0, 0xffe0, 0x10, 0xc00, d, "")
// The second value is 2 beside an emi group, which has 5; on the 81111, where host has 2 and there
// is no emi, it is 5.
#define S_SHI(pi) GRP("shi", pi, 0x1f, 0, 0, 0xfff0, 0x20, 0x3000, sd_shi, "")
#define S_EMI(d) GRP("emi", 5, 0x1fffffff, 0, 0, 0xffe8, 0x30, 0xc000, d, "")
#define S_GPIO(d, pm) GRP("gpio", 6, pm, 0xfff7, 0, 0xfff7, 0, 0, d, "")

// The order of the groups matters: the layout table of the same device, here sl_81000, lists one
// entry for each group in the same order. A group added, removed or moved must change at the same
// place in both. The 81011 uses this table as well.
static const reg_group sg_81000[] = {S_CORE(sd_core_sim0), S_HOST(sd_host_9f, 0x7fff, 0x1), S_SSI,
                                     S_SCI(sd_sci_sim0, 0x7), S_PORTB, S_PORTC, S_COUNT};
static const reg_group sg_81022[] = {S_CORE(sd_core_22), S_HOST(sd_host, 0x7fff, 0x3), S_SSI,
                                     S_SCI(sd_sci, 0x7), S_PORTB, S_PORTC, S_TIMER, S_COUNT};
static const reg_group sg_81044[] = {S_CORE(sd_core_44), S_SAI(sd_sai_44), S_SHI(2),
                                     S_EMI(sd_emi_44), S_GPIO(sd_gpio_44, 0xf), S_COUNT};
// The counter group is not last here: wdg, pwm and timer follow it, and sl_81055 keeps the same
// order.
static const reg_group sg_81055[] = {
    S_CORE(sd_core_55), S_HOST(sd_host_9f, 0x7fff, 0x3), S_SSI, S_SCI(sd_sci, 0x7), S_PORTB, S_PORTC,
    S_COUNT, GRP("wdg", 0, 0, 0, 0, 0xffe6, 0, 0, sd_wdg, ""),
    GRP("pwm", 5, 0, 0, 0, 0xffd4, 0x30, 0xc0000, sd_pwm, ""), S_TIMER};
static const reg_group sg_81077[] = {S_CORE(sd_core_77), S_SAI(sd_sai_77), S_SHI(2),
                                     S_EMI(sd_emi_77), S_GPIO(sd_gpio_44, 0xf), S_COUNT};
static const reg_group sg_81099[] = {S_CORE(sd_core_99), S_SAI(sd_sai_77), S_SHI(2),
                                     S_EMI(sd_emi_77), S_GPIO(sd_gpio_44, 0xf), S_COUNT};
// Also the groups of the 81122, so a change here alters both devices.
static const reg_group sg_81111[] = {
    S_CORE(sd_core_111), S_SAI(sd_sai_77), S_SHI(5),
    GRP("host", 2, 0x7fff, 0xffec, 0x3, 0xffe8, 0x30, 0xc000, sd_host_111, ""),
    S_GPIO(sd_gpio_111, 0xff), GRP("dax", 3, 0x600, 0, 0, 0xffdc, 0x50, 0x30000, sd_dax, ""),
    GRP("portb", 2, 0x7fff, 0xffec, 0, 0xffec, 0, 0, sd_portb_111, ""), S_COUNT};
static const reg_group sg_74711[] = {S_CORE(sd_core_747), S_HOST(sd_host, 0x7fff, 0x3), S_SSI,
                                     S_SCI(sd_sci, 0x207), S_PORTB, S_PORTC, S_COUNT};
// The two timers share sd_timer and so its rows and operations; their GRP arguments and the
// closing "0" and "1" tell them apart.
static const reg_group sg_81300[] = {
    S_CORE(sd_core_300), S_HOST(sd_host_300, 0xffff, 0x3), S_SSI, S_SCI(sd_sci, 0x207), S_PORTB,
    S_PORTC, GRP("timer0", 5, 0x1, 0xffde, 0, 0xffde, 0x3c, 0x30000, sd_timer, "0"),
    GRP("timer1", 5, 0x2, 0xffdc, 0, 0xffdc, 0x3a, 0xc0000, sd_timer, "1"), S_COUNT};

// ---------------------------------------------------------------------------
// Memory maps

// The memory behind the external memory interface: em holds one byte or
// nibble per address; the layout space e<n> (space 29 + n, n the access-mode
// code) shows it as DSP words of as many lanes as mode n takes.
struct emi_names {
  // Five characters hold the longest name, the letter and three digits with the ending zero, as in
  // "e255".
  char s[256][5];
};
// Writes the number without leading zeros: 7 gives "e7", 42 gives "e42" and 107 gives "e107", its
// middle zero kept because the tens digit is written from 10 up. The array starts out zeroed,
// which ends each name.
static constexpr emi_names emi_make_names() {
  emi_names n{};
  for (int i = 0; i < 256; i++) {
    int k = 0;
    n.s[i][k++] = 'e';
    if (i >= 100) n.s[i][k++] = char('0' + i / 100);
    if (i >= 10) n.s[i][k++] = char('0' + i / 10 % 10);
    n.s[i][k++] = char('0' + i % 10);
  }
  return n;
}
// A static constant, because the layout blocks keep pointers into it as their names.
static constexpr emi_names emi_name = emi_make_names();

// Only the low three bits choose the lanes, from the second table once the mode reaches 128: mode
// 98 has low bits 2 and takes 4 lanes, mode 133 has low bits 5 and takes 3. The zeros in the
// second table stand at 0, 1, 6 and 7, which emi_modes_b never produces.
static constexpr int emi_lanes(int mode) {
  constexpr int plain[8] = {2, 1, 4, 2, 6, 3, 4, 2};
  constexpr int wide[8] = {0, 0, 3, 2, 5, 3, 0, 0};  // with the third word-length bit
  return mode >= 128 ? wide[mode & 7] : plain[mode & 7];
}

// The last field is the lane count, 1 here because an address of em is a single unit and not a
// word put together from several.
static constexpr mem_block emi_em_block = {
    "em", SP_EM, CL_XE, 0, 0x3fffff, 0, 0x1606000u, nullptr, 0xffffff, VF_W8 | 1, 1};
// The mode sets three things at once: the name, the space number and the lanes. Mode 2 gives "e2",
// SP_E0 + 2 and 4 lanes. It must stay below 256, the number of names.
static constexpr mem_block emi_layout_block(int mode) {
  return {emi_name.s[mode], SP_E0 + mode, CL_XE, 0, 0xffffff, 0, 0x606000u, nullptr, 0xffffff,
          VF_1W, emi_lanes(mode)};
}

// Layout spaces of the A variant (81044, 81044rom) and the B variant (81077, 81099).
static constexpr std::array<int, 64> emi_modes_a() {
  // Modes 0 to 63, each at its own index.
  std::array<int, 64> m{};
  for (int i = 0; i < 64; i++) m[i] = i;
  return m;
}
// The bound has to match what the loops write: 64 modes from 0, 32 from 96, and 12 values of j
// with 4 modes each, 144 in all. A larger total fails to compile, since the tables are built as
// constants, but a smaller one would pass and leave zeros at the end, repeating mode 0.
static constexpr std::array<int, 144> emi_modes_b() {
  std::array<int, 144> m{};
  int k = 0;
  for (int i = 0; i < 64; i++) m[k++] = i;
  for (int i = 96; i < 128; i++) m[k++] = i;
  for (int j = 16; j < 32; j++) {
    // Leaves out j from 24 to 27, so the modes run from 130 to 189 and from 226 to 253, with only
    // the low bits 2 to 5 in each group of eight.
    if (j > 23 && j < 28) continue;
    for (int i = 2; i <= 5; i++) m[k++] = 8 * j + i;
  }
  return m;
}

// Puts the device's own blocks first, then em at index B, then one layout block for each mode, so
// the base blocks keep their indexes. Both sizes are deduced: with the A modes the result has B +
// 65 blocks, with the B modes B + 145.
template <size_t B, size_t L>
static constexpr std::array<mem_block, B + 1 + L> emi_join(const mem_block (&base)[B],
                                                           const std::array<int, L>& modes) {
  std::array<mem_block, B + 1 + L> all{};
  for (size_t i = 0; i < B; i++) all[i] = base[i];
  all[B] = emi_em_block;
  for (size_t i = 0; i < L; i++) all[B + 1 + i] = emi_layout_block(modes[i]);
  return all;
}

// The 81000 has a program block of 3840 words at 0 to 0xeff and no boot table; the 81011 below has
// 512 words and a 32-word block filled from rom_boot_a. The count given to such a block is its
// last address less its first plus one, so the three numbers must be changed together.
static const mem_block sb_81000[] = {
    B_P, B_PE(0), B_PI(0, 0xeff, 3840, 0x607008u),
    MAP_DATA_22P(0, rom_g711, rom_sine256, A_PERIPH_SIM0)};
static const mem_block sb_81011[] = {
    B_P, B_PE(0), B_PI(0, 0x1ff, 512, A_PI), B_PR(0, 0x1f, 32, A_PR_LAST, rom_boot_a),
    MAP_DATA_22P(0, rom_g711, rom_sine256, A_PERIPH_SIM0)};
static const mem_block sb_81022[] = {MAP_81022(rom_boot_a, rom_boot_b, rom_g711, rom_sine256)};
// The base tables joined with layout blocks are constexpr, not just const, because emi_join reads
// them while the result is built at compile time.
static constexpr mem_block sb_81044_base[] = {
    MAP_81044(rom_boot_a, rom_boot_b, rom_log_antilog, rom_sine256)};
static constexpr auto sb_81044 = emi_join(sb_81044_base, emi_modes_a());
static constexpr mem_block sb_81044rom_base[] = {
    MAP_81044ROM(rom_boot_a, rom_log_antilog, rom_sine256)};
static constexpr auto sb_81044rom = emi_join(sb_81044rom_base, emi_modes_a());
static const mem_block sb_81055[] = {MAP_81055(rom_boot_a, rom_boot_b, rom_g711, rom_sine256)};
// Put together from single pieces where the other devices use one map macro. The X and Y tables
// lie at the same addresses, 0x900 to 0xaff, one with cosines and one with sines, 512 words each.
static constexpr mem_block sb_81077_base[] = {
    MAP_PROGRAM_77(nullptr), MAP_X_77, B_XR(0x900, 0xaff, 512, rom_cos512), MAP_Y_77,
    B_YR(0x900, 0xaff, 512, rom_sin512), B_L, B_LE(MB_EXT_MARK), B_LI(0xff)};
static constexpr auto sb_81077 = emi_join(sb_81077_base, emi_modes_b());
static constexpr mem_block sb_81099_base[] = {MAP_81099(rom_boot_a)};
static constexpr auto sb_81099 = emi_join(sb_81099_base, emi_modes_b());
static const mem_block sb_81111[] = {MAP_81111(rom_boot_a, rom_boot_b)};
static const mem_block sb_81122[] = {MAP_81122(rom_boot_a)};
static const mem_block sb_74711[] = {MAP_74711(rom_boot_a, rom_boot_b)};
static const mem_block sb_81300[] = {MAP_81300(rom_boot_a, rom_boot_b)};

// ---------------------------------------------------------------------------
// The models

static int32_t smap[DEV_MODELS_SIM][DEV_SPACE_MAP_SIZE];

// Works on plain arrays and on std::array alike, which SMODEL needs because the joined block
// tables are of the second kind.
#define N(a) int32_t(std::size(a))
// The record is constant, but map points to a writable row of smap, so each model must get a row
// of its own or two would share one space map. std::data gives the block pointer for both kinds of
// table, and ops must name an object, since its address is taken.
#define SMODEL(name, bits, res5, groups, blocks, ops, pinit, pins, ports, map)                 \
  {name, 709, bits, CF_BUILTIN, res5, N(groups), groups, N(blocks), std::data(blocks),       \
   "DSPMEM", &ops, DEV_SPACE_CODES, N(pinit), pinit, N(pins), pins, N(ports), ports, nullptr, \
   map, 0, nullptr, nullptr, nullptr, 0}

// The pin-state groups of 81000 and 81011: those of 81022 but the timer's.
static const pin_group_row pin_init_sim0[5] = {{{0x1040f, 0x1040f, 0x60200, 0x60200}}};

// The simulator's memory operations; 81099, 81111 and 81122 with the
// operating-mode hooks that switch their blocks.
#define SIM_OPS sim_mem_ops[0]

static const device_type st_81000 = SMODEL("81000", 0x1, 2, sg_81000, sb_81000, SIM_OPS,
                                           pin_init_sim0, pins_sim0, ports_abcd, smap[0]);
// Differs from the 81000 only in its name, its bit, its blocks and its map row; groups, pins and
// ports are common to both.
static const device_type st_81011 = SMODEL("81011", 0x2, 2, sg_81000, sb_81011, SIM_OPS,
                                           pin_init_sim0, pins_sim0, ports_abcd, smap[1]);
static const device_type st_81022 = SMODEL("81022", 0x4, 2, sg_81022, sb_81022, SIM_OPS,
                                           pin_init_22, pins_22, ports_abcd, smap[2]);
static const device_type st_81044 = SMODEL("81044", 0x8, 0, sg_81044, sb_81044, SIM_OPS,
                                           pin_init_44, pins_44, ports_44, smap[3]);
// The bits are 0x8 of the 81044 with 0x100 added, so a test for 0x8 matches both and one for 0x100
// only this model.
static const device_type st_81044rom = SMODEL("81044rom", 0x108, 0, sg_81044, sb_81044rom,
                                              SIM_OPS, pin_init_44, pins_44, ports_44, smap[4]);
// Holds 0x4, the bit of the 81022, beside its own 0x40, so whatever tests for 0x4 takes in this
// model too.
static const device_type st_81055 = SMODEL("81055", 0x44, 2, sg_81055, sb_81055, SIM_OPS,
                                           pin_init_55, pins_55, ports_abcd, smap[5]);
static const device_type st_81077 = SMODEL("81077", 0x200, 0, sg_81077, sb_81077, SIM_OPS,
                                           pin_init_44, pins_44, ports_44, smap[6]);
static const device_type st_81099 = SMODEL("81099", 0x400, 0, sg_81099, sb_81099, sim_mem_ops[1],
                                           pin_init_44, pins_44, ports_44, smap[7]);
static const device_type st_81111 = SMODEL("81111", 0x1000, 0, sg_81111, sb_81111, sim_mem_ops[2],
                                           pin_init_111, pins_111, ports_111, smap[8]);
// Takes groups, pins and ports from the 81111 but has its own blocks, and with them its own entry
// of sim_mem_ops; the two belong together.
static const device_type st_81122 = SMODEL("81122", 0x2000, 0, sg_81111, sb_81122, sim_mem_ops[3],
                                           pin_init_111, pins_111, ports_111, smap[9]);
static const device_type st_74711 = SMODEL("74711", 0x80, 2, sg_74711, sb_74711, SIM_OPS,
                                           pin_init_747, pins_747, ports_abcd, smap[10]);
static const device_type st_81300 = SMODEL("81300", 0x800, 2, sg_81300, sb_81300, SIM_OPS,
                                           pin_init_300, pins_300, ports_abcd, smap[11]);

// Extension records: display layouts, space texts, the assembler and the
// model's disassembler, the analysis descriptor.
// The serial groups lend their keyword parsers and printers to their data files.
#define SERIAL_LAYOUT(rows, parse, print, help)                                        \
  {periph_layout_count(rows), periph_layout_cells, reinterpret_cast<void*>(&parse),      \
   reinterpret_cast<void*>(&print), nullptr, help}
// Both serial layouts have 6 rows and leave the loader null; they differ in the parser, the
// printer and the help.
#define SSI_LAYOUT SERIAL_LAYOUT(6, ssi_io_parse, ssi_io_print, ssi_io_help)
#define SCI_LAYOUT SERIAL_LAYOUT(6, sci_io_parse, sci_io_print, sci_io_help)
// Has a help text but no parser, printer or loader, so code that uses those pointers has to allow
// for null.
#define DAX_LAYOUT {periph_layout_count(4), periph_layout_cells, nullptr, nullptr, nullptr, dax_io_help}
static const group_layout sl_81000[] = {CORE_LAYOUT,      PERIPH_LAYOUT(14), SSI_LAYOUT,
                                        SCI_LAYOUT, PERIPH_LAYOUT(3), PERIPH_LAYOUT(3),
                                        PERIPH_LAYOUT(9)};
static const group_layout sl_81022[] = {CORE_LAYOUT,      PERIPH_LAYOUT(14), SSI_LAYOUT,
                                        SCI_LAYOUT, PERIPH_LAYOUT(3), PERIPH_LAYOUT(3),
                                        PERIPH_LAYOUT(2), PERIPH_LAYOUT(9)};
// Groups with data-file services of their own: parser, printer, loader, help.
#define PERIPH_LAYOUT_HELP(rows, help) \
  {periph_layout_count(rows), periph_layout_cells, nullptr, nullptr, nullptr, help}
// The only layout here with a loader. The casts drop the function types, so the compiler no longer
// checks the signatures: the code that calls through these pointers must cast back to exactly the
// type each function has.
#define SAI_LAYOUT                                                                    \
  {periph_layout_count(8), periph_layout_cells, reinterpret_cast<void*>(sai_io_parse), \
   reinterpret_cast<void*>(sai_io_print), reinterpret_cast<void*>(sai_load_input_pair),  \
   sai_io_help}
#define SHI_LAYOUT PERIPH_LAYOUT_HELP(5, shi_io_help)
#define EMI_LAYOUT PERIPH_LAYOUT_HELP(11, emi_io_help)
// Serves the 81044, 81044rom, 81077 and 81099, whose group tables name the same six groups in the
// same order.
static const group_layout sl_81044[] = {CORE_LAYOUT, SAI_LAYOUT,       SHI_LAYOUT,
                                        EMI_LAYOUT,  PERIPH_LAYOUT(1), PERIPH_LAYOUT(9)};
// Ten entries in the order of sg_81055: the 9 rows after the two ports are the counters', then
// come wdg, the wide layout for pwm, and timer.
static const group_layout sl_81055[] = {
    CORE_LAYOUT,      PERIPH_LAYOUT(14), SSI_LAYOUT, SCI_LAYOUT, PERIPH_LAYOUT(3),
    PERIPH_LAYOUT(3), PERIPH_LAYOUT(9), PERIPH_LAYOUT(2), PERIPH_WIDE_LAYOUT(9), PERIPH_LAYOUT(2)};
static const group_layout sl_81111[] = {CORE_LAYOUT,      SAI_LAYOUT,       SHI_LAYOUT,
                                        PERIPH_LAYOUT(14), PERIPH_LAYOUT(1), DAX_LAYOUT,
                                        PERIPH_LAYOUT(3), PERIPH_LAYOUT(9)};
static const group_layout sl_81300[] = {CORE_LAYOUT,      PERIPH_LAYOUT(14), SSI_LAYOUT,
                                        SCI_LAYOUT, PERIPH_LAYOUT(3), PERIPH_LAYOUT(3),
                                        PERIPH_LAYOUT(2), PERIPH_LAYOUT(2), PERIPH_LAYOUT(9)};

// Only the layouts, the two space texts and the disassembler vary; assembler, help topics and the
// analysis descriptor are the same for every model.
#define SEXT(layouts, text14, text28, dis)                                                  \
  {EXT_WIDTHS, SPACE_TEXTS(text14, text28), layouts, asm_line, dis,                          \
   HELP_DEV_TOPIC_COUNT, help_dev_topics, &isa_family, nullptr, 0, 0}
// 81000 and 81011, the base core, disassemble as the base core.
static const device_type_ext sx_81000 = SEXT(sl_81000, TEXT14_STD, nullptr, dis_line_v1);
static const device_type_ext sx_81022 = SEXT(sl_81022, TEXT14_STD, nullptr, dis_line_v4);
// The one record with a second space text. It goes to the four models that have em and the layout
// spaces; the others pass null.
static const device_type_ext sx_81044 = SEXT(sl_81044, TEXT14_STD, TEXT28_EMI, dis_line_v8);
static const device_type_ext sx_81055 = SEXT(sl_81055, TEXT14_STD, nullptr, dis_line_v4);
static const device_type_ext sx_81111 = SEXT(sl_81111, TEXT14_STD, nullptr, dis_line_v8);
// Borrows the layouts of the 81000, since its seven groups come in the same order, but has its own
// space texts and disassembler. A group added to only one of the two devices would need a layout
// table of its own.
static const device_type_ext sx_74711 = SEXT(sl_81000, TEXT14_747, nullptr, dis_line_v4);
static const device_type_ext sx_81300 = SEXT(sl_81300, TEXT14_747, nullptr, dis_line_v4);

// A model's position here is also its row in smap: 81000 is 0, 81300 is 11. Entries of the array
// past the twelve named ones are null.
const device_type* const dev_models_sim[DEV_TYPE_SLOTS_SIM + 1] = {
    &st_81000, &st_81011, &st_81022, &st_81044, &st_81044rom, &st_81055,
    &st_81077, &st_81099, &st_81111, &st_81122, &st_74711,    &st_81300};
// Runs parallel to dev_models_sim, index by index, so a model inserted there needs its record at
// the same place here. Records repeat where models share groups and disassembler: index 9, the
// 81122, has the record of the 81111.
const device_type_ext* const dev_models_sim_ext[DEV_TYPE_SLOTS_SIM + 1] = {
    &sx_81000, &sx_81000, &sx_81022, &sx_81044, &sx_81044, &sx_81055,
    &sx_81044, &sx_81044, &sx_81111, &sx_81111, &sx_74711, &sx_81300};

// Binds the general table names to the simulator's tables, so code that uses these names need not
// know which set of models is built in. Both must come from the same set, as their indexes go
// together.
const device_type* const* const device_type_table = dev_models_sim;
const device_type_ext* const* const device_type_ext_table = dev_models_sim_ext;
const char* const dev_banner = "TAVRIK DSP81000 SIMULATOR:  VERSION 6.3.0 01-15-1999";
// Chosen by name, not by index, so it must match the name of a model in the table; here that is
// the entry at index 1.
const char* const dev_startup_model = "81011";

}  // namespace DSP_NS
