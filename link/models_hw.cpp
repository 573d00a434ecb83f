// The built-in device models of the hardware debuggers: register groups whose
// operations reach the chip over the link, the memory maps, and the model
// table of the hardware configuration.
#include <iterator>

#include "cmd/help.h"
#include "core/asm.h"
#include "isa/dis.h"
#include "model/models.h"
#include "model/regs.h"

namespace DSP_NS {

// ---------------------------------------------------------------------------
// Register group descriptors of the hardware debuggers

// Each descriptor names the group operations of its kind: the core group,
// the debug port, the breakpoint counters, and the memory-mapped peripherals.
#define DESC(get, set, flags, slots, rows)                                               \
  {get, set, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, flags, slots,            \
   int32_t(std::size(rows)), rows, 0, nullptr, nullptr, 0}
// The kind is pasted into the operation names: DESC_KIND(core, ...) takes reg_core_get and
// reg_core_set. The slot count is set equal to the row count, and std::size turns a pointer given
// in place of a row array into a compile error.
#define DESC_KIND(kind, flags, rows) \
  DESC(reg_##kind##_get, reg_##kind##_set, flags, int32_t(std::size(rows)), rows)
// Peripheral groups without load rules: the initializer ends before the rules field that
// DESC_HW_RULES fills, so that field keeps its default.
#define DESC_HW(flags, rows) DESC_KIND(periph, flags, rows)
// A memory-mapped group whose registers a state file's load gives back by
// the rules of its model (model/models.cpp).
#define DESC_HW_RULES(flags, rows, rules)                                                    \
  {reg_periph_get, reg_periph_set, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, flags, \
   int32_t(std::size(rows)), int32_t(std::size(rows)), rows, 0, nullptr, nullptr, 0, nullptr, rules}

// The core descriptors differ in their row tables alone; flags are 0 and access goes through the
// core operations, not the peripheral ones.
static const reg_group_desc hd_core_22 = DESC_KIND(core, 0, core_rows_22);
static const reg_group_desc hd_core_44 = DESC_KIND(core, 0, core_rows_44);
static const reg_group_desc hd_core_77 = DESC_KIND(core, 0, core_rows_77);
static const reg_group_desc hd_core_99 = DESC_KIND(core, 0, core_rows_99);
static const reg_group_desc hd_core_111 = DESC_KIND(core, 0, core_rows_111);
static const reg_group_desc hd_core_55 = DESC_KIND(core, 0, core_rows_55);
static const reg_group_desc hd_core_747 = DESC_KIND(core, 0, core_rows_747);
static const reg_group_desc hd_core_300 = DESC_KIND(core, 0, core_rows_300);
// One descriptor can serve several models: 81022, 81055, 74711 and 81300 all use hd_host, so a
// change to host_rows or its rules reaches all four.
static const reg_group_desc hd_host = DESC_HW_RULES(GRPF_PERIPH, host_rows, host_load_rules);
static const reg_group_desc hd_host_111 = DESC_HW_RULES(GRPF_PERIPH, host_rows_111, host_load_rules);
static const reg_group_desc hd_ssi = DESC_HW_RULES(GRPF_SSI, ssi_rows, ssi_load_rules);
static const reg_group_desc hd_sci = DESC_HW_RULES(GRPF_PERIPH_TIMED, sci_rows, sci_load_rules);
static const reg_group_desc hd_portb = DESC_HW(GRPF_PORT, portb_rows);
static const reg_group_desc hd_portc = DESC_HW(GRPF_PORT, portc_rows);
static const reg_group_desc hd_portb_111 = DESC_HW(GRPF_PORT, portb_rows_111);
// 81300 uses this one descriptor for both timer0 and timer1, so what tells the two apart has to
// stand in their group entries, not here.
static const reg_group_desc hd_timer = DESC_HW_RULES(GRPF_PERIPH_TIMED, timer_rows, timer_load_rules);
static const reg_group_desc hd_wdg = DESC_HW(GRPF_PERIPH_TIMED, wdg_rows);
static const reg_group_desc hd_pwm = DESC_HW(GRPF_PERIPH_TIMED, pwm_rows);
static const reg_group_desc hd_sai_44 = DESC_HW(GRPF_PERIPH, sai_rows_44);
// DESC is used directly because the slot count, 112, is given by hand instead of being taken from
// the rows. Adding a row to sai_rows_77 changes the row count but not this number.
static const reg_group_desc hd_sai_77 =
    DESC(reg_periph_get, reg_periph_set, GRPF_PERIPH, 112, sai_rows_77);
static const reg_group_desc hd_shi = DESC_HW_RULES(GRPF_PERIPH, shi_rows, shi_load_rules);
static const reg_group_desc hd_emi_44 = DESC_HW_RULES(GRPF_PERIPH, emi_rows_44, emi_load_rules);
static const reg_group_desc hd_emi_77 = DESC_HW_RULES(GRPF_PERIPH, emi_rows_77, emi_load_rules);
static const reg_group_desc hd_gpio_44 = DESC_HW(GRPF_PERIPH, gpio_rows_44);
static const reg_group_desc hd_gpio_111 = DESC_HW(GRPF_PERIPH, gpio_rows_111);
static const reg_group_desc hd_dax = DESC_HW_RULES(GRPF_PERIPH, dax_rows, dax_load_rules);
// The debug port has its own pair of operations but carries the same flags as the ssi group, so a
// change to what GRPF_SSI means touches both.
static const reg_group_desc hd_tesk = DESC_KIND(tesk, GRPF_SSI, tesk_rows);
static const reg_group_desc hd_count = DESC_KIND(count, 0, count_rows);

// ---------------------------------------------------------------------------
// Register groups of the hardware models

#define G_CORE(d) GRP("core", 0, 0, 0, 0, 0, 0, 0, d, "")
// The host and portb entries both name 0xffe0, and with pm 0x7fff they carry the same value there
// too. 81300 passes 0xffff, which adds bit 0x8000.
#define G_HOST(d, pm) GRP("host", 2, pm, 0xffe0, 0x3, 0xffe8, 0x20, 0xc00, d, "")
// The ssi value 0x1f8 and the sci value 0x7 share no bits and together make portc's 0x1ff, and all
// three entries name 0xffe1. A model that passes 0x207 for sci adds bit 0x200, which lies outside
// portc's value.
#define G_SSI(d) GRP("ssi", 3, 0x1f8, 0xffe1, 0x1f8, 0xffec, 0xc, 0x3000, d, "")
#define G_SCI(d, pm) GRP("sci", 3, pm, 0xffe1, 0x7, 0xfff0, 0x14, 0xc000, d, "")
#define G_PORTB(d) GRP("portb", 2, 0x7fff, 0xffe0, 0, 0xffe0, 0, 0, d, "")
#define G_PORTC(d) GRP("portc", 3, 0x1ff, 0xffe1, 0, 0xffe1, 0, 0, d, "")
#define G_TIMER(d) GRP("timer", 5, 0x1, 0xffde, 0, 0xffde, 0x3c, 0x30000, d, "")
// Takes no descriptor argument, since each model that has this group uses hd_tesk.
#define G_TESK GRP("tesk", 0, 0, 0, 0, 0, 0, 0, hd_tesk, "")
#define G_COUNT(d) GRP("count", 0, 0, 0, 0, 0, 0, 0, d, "")
#define G_SAI(d) GRP("sai", 3, 0x1ff, 0, 0, 0xffe0, 0x10, 0xc00, d, "")
// Besides the descriptor, pi is what varies by model: 2 on 81044, 81077 and 81099, 5 on 81111 and
// 81122.
#define G_SHI(d, pi) GRP("shi", pi, 0x1f, 0, 0, 0xfff0, 0x20, 0x3000, d, "")
#define G_EMI(d) GRP("emi", 5, 0x1fffffff, 0, 0, 0xffe8, 0x30, 0xc000, d, "")
#define G_GPIO(d, pm) GRP("gpio", 6, pm, 0xfff7, 0, 0xfff7, 0, 0, d, "")
#define G_WDG(d) GRP("wdg", 0, 0, 0, 0, 0xffe6, 0, 0, d, "")
#define G_PWM(d) GRP("pwm", 5, 0, 0, 0, 0xffd4, 0x30, 0xc0000, d, "")
// The group is still named host, but it goes with the portb entry at 0xffec instead of the one at
// 0xffe0.
#define G_HOST_111(d) GRP("host", 2, 0x7fff, 0xffec, 0x3, 0xffe8, 0x30, 0xc000, d, "")
#define G_DAX(d) GRP("dax", 3, 0x600, 0, 0, 0xffdc, 0x50, 0x30000, d, "")
#define G_PORTB_111(d) GRP("portb", 2, 0x7fff, 0xffec, 0, 0xffec, 0, 0, d, "")
// Repeats the numbers of G_TIMER under another name and with a closing text of its own, so a
// change to the one usually concerns the other.
#define G_TIMER0(d) GRP("timer0", 5, 0x1, 0xffde, 0, 0xffde, 0x3c, 0x30000, d, "0")
#define G_TIMER1(d) GRP("timer1", 5, 0x2, 0xffdc, 0, 0xffdc, 0x3a, 0xc0000, d, "1")

// The layout tables further down follow the order of these arrays, so inserting, removing or
// moving a group here needs the same change in hl_81022. The group count needs no care, as MODEL
// takes it from the array.
static const reg_group hg_81022[] = {G_CORE(hd_core_22), G_HOST(hd_host, 0x7fff), G_SSI(hd_ssi),
                                     G_SCI(hd_sci, 0x7), G_PORTB(hd_portb), G_PORTC(hd_portc),
                                     G_TIMER(hd_timer), G_TESK, G_COUNT(hd_count)};
// Shared by 81044 and 81044rom, which differ in memory map and model bits but not in registers.
static const reg_group hg_81044[] = {G_CORE(hd_core_44), G_SAI(hd_sai_44), G_SHI(hd_shi, 2),
                                     G_EMI(hd_emi_44), G_GPIO(hd_gpio_44, 0xf), G_TESK,
                                     G_COUNT(hd_count)};
// The timer comes last here, after wdg and pwm, and not behind portc as in 81022; hl_81055 keeps
// to this order.
static const reg_group hg_81055[] = {G_CORE(hd_core_55), G_HOST(hd_host, 0x7fff), G_SSI(hd_ssi),
                                     G_SCI(hd_sci, 0x7), G_PORTB(hd_portb), G_PORTC(hd_portc),
                                     G_TESK, G_COUNT(hd_count), G_WDG(hd_wdg), G_PWM(hd_pwm),
                                     G_TIMER(hd_timer)};
// 81077 and 81099 have group arrays of their own but take their layouts from hl_81044, so their
// order must stay that of hg_81044: core, sai, shi, emi, gpio, tesk, count.
static const reg_group hg_81077[] = {G_CORE(hd_core_77), G_SAI(hd_sai_77), G_SHI(hd_shi, 2),
                                     G_EMI(hd_emi_77), G_GPIO(hd_gpio_44, 0xf), G_TESK,
                                     G_COUNT(hd_count)};
static const reg_group hg_81099[] = {G_CORE(hd_core_99), G_SAI(hd_sai_77), G_SHI(hd_shi, 2),
                                     G_EMI(hd_emi_77), G_GPIO(hd_gpio_44, 0xf), G_TESK,
                                     G_COUNT(hd_count)};
// Also the group list of 81122, so a register change made here for 81111 shows in both models.
static const reg_group hg_81111[] = {G_CORE(hd_core_111), G_SAI(hd_sai_77), G_SHI(hd_shi, 5),
                                     G_HOST_111(hd_host_111), G_GPIO(hd_gpio_111, 0xff),
                                     G_DAX(hd_dax), G_PORTB_111(hd_portb_111), G_TESK,
                                     G_COUNT(hd_count)};
// The one model here with no tesk group; it has no timer either, which leaves seven entries
// against the nine of 81022.
static const reg_group hg_74711[] = {G_CORE(hd_core_747), G_HOST(hd_host, 0x7fff), G_SSI(hd_ssi),
                                     G_SCI(hd_sci, 0x207), G_PORTB(hd_portb), G_PORTC(hd_portc),
                                     G_COUNT(hd_count)};
// Two timer entries stand where 81022 has one, which moves tesk and count to positions 8 and 9,
// counted from 0.
static const reg_group hg_81300[] = {G_CORE(hd_core_300), G_HOST(hd_host, 0xffff), G_SSI(hd_ssi),
                                     G_SCI(hd_sci, 0x207), G_PORTB(hd_portb), G_PORTC(hd_portc),
                                     G_TIMER0(hd_timer), G_TIMER1(hd_timer), G_TESK,
                                     G_COUNT(hd_count)};

// ---------------------------------------------------------------------------
// Memory maps of the hardware models: ROM contents start zero-filled but for
// the bootstrap programs of 74711 and 81300.

static const mem_block hb_81022[] = {MAP_81022(nullptr, nullptr, nullptr, nullptr)};
static const mem_block hb_81044[] = {MAP_81044(nullptr, nullptr, nullptr, nullptr)};
static const mem_block hb_81044rom[] = {MAP_81044ROM(nullptr, nullptr, nullptr)};
static const mem_block hb_81055[] = {MAP_81055(nullptr, nullptr, nullptr, nullptr)};
static const mem_block hb_81077[] = {MAP_81077(nullptr)};
static const mem_block hb_81099[] = {MAP_81099(nullptr)};
static const mem_block hb_81111[] = {MAP_81111(nullptr, nullptr)};
static const mem_block hb_81122[] = {MAP_81122(nullptr)};
// 74711 and 81300 are given the same two images, so an edit to either image changes both models.
static const mem_block hb_74711[] = {MAP_74711(rom_boot_a, rom_boot_b)};
static const mem_block hb_81300[] = {MAP_81300(rom_boot_a, rom_boot_b)};

// ---------------------------------------------------------------------------
// The models

static int32_t hmap[DEV_MODELS_HW][DEV_SPACE_MAP_SIZE];

// Counts come from the arrays themselves, so the group, block, pin and port counts of a model
// follow an edit of its tables.
#define N(a) int32_t(std::size(a))
// The address of ops is taken here, so the argument must be an object such as dev_mem_ops_hw[0],
// not a pointer. The map argument is a row of hmap that decays to a pointer to its first element;
// the row's length is not carried along.
#define MODEL(name, bits, res5, groups, blocks, ops, pinit, pins, ports, map)                  \
  {name, 709, bits, CF_BUILTIN, res5, N(groups), groups, N(blocks), blocks, "DSPMEM", &ops, \
   DEV_SPACE_CODES, N(pinit), pinit, N(pins), pins, N(ports), ports, nullptr, map, 0,       \
   nullptr, nullptr, nullptr, 0}

// Each model takes an hmap row for itself, 0 to 9 in the order of dev_models_hw. Two models given
// the same row would share one writable map.
static const device_type ht_81022 = MODEL("81022", 0x4, 2, hg_81022, hb_81022, dev_mem_ops_hw[0],
                                          pin_init_22, pins_22, ports_abcd, hmap[0]);
static const device_type ht_81044 = MODEL("81044", 0x8, 0, hg_81044, hb_81044, dev_mem_ops_hw[0],
                                          pin_init_44, pins_44, ports_44, hmap[1]);
// 0x108 is the 0x8 of 81044 with 0x100 added, so a test for the 0x8 bit holds for both, while
// 0x100 picks out the rom variant.
static const device_type ht_81044rom =
    MODEL("81044rom", 0x108, 0, hg_81044, hb_81044rom, dev_mem_ops_hw[0], pin_init_44, pins_44,
          ports_44, hmap[2]);
// 0x44 likewise contains the 0x4 of 81022 and adds 0x40.
static const device_type ht_81055 = MODEL("81055", 0x44, 2, hg_81055, hb_81055, dev_mem_ops_hw[0],
                                          pin_init_55, pins_55, ports_abcd, hmap[3]);
static const device_type ht_81077 = MODEL("81077", 0x200, 0, hg_81077, hb_81077,
                                          dev_mem_ops_hw[0], pin_init_44, pins_44, ports_44, hmap[4]);
// 81099, 81111 and 81122 take entries 1, 2 and 3 of the memory operations; the other models share
// entry 0.
static const device_type ht_81099 = MODEL("81099", 0x400, 0, hg_81099, hb_81099,
                                          dev_mem_ops_hw[1], pin_init_44, pins_44, ports_44, hmap[5]);
static const device_type ht_81111 = MODEL("81111", 0x1000, 0, hg_81111, hb_81111,
                                          dev_mem_ops_hw[2], pin_init_111, pins_111, ports_111,
                                          hmap[6]);
// Registers, pins and ports are those of 81111; the name, bits, memory map, memory operations and
// hmap row are its own.
static const device_type ht_81122 = MODEL("81122", 0x2000, 0, hg_81111, hb_81122,
                                          dev_mem_ops_hw[3], pin_init_111, pins_111, ports_111,
                                          hmap[7]);
static const device_type ht_74711 = MODEL("74711", 0x80, 2, hg_74711, hb_74711, dev_mem_ops_hw[0],
                                          pin_init_747, pins_747, ports_abcd, hmap[8]);
static const device_type ht_81300 = MODEL("81300", 0x800, 2, hg_81300, hb_81300,
                                          dev_mem_ops_hw[0], pin_init_300, pins_300, ports_abcd,
                                          hmap[9]);

// Extension records: layouts per group, space texts, assembler and
// disassembler entries.
static const group_layout hl_81022[] = {CORE_LAYOUT,      PERIPH_LAYOUT(4), PERIPH_LAYOUT(6),
                                        PERIPH_LAYOUT(6), PERIPH_LAYOUT(3), PERIPH_LAYOUT(3),
                                        PERIPH_LAYOUT(2), PERIPH_LAYOUT(15), PERIPH_LAYOUT(4)};
static const group_layout hl_81044[] = {CORE_LAYOUT,       PERIPH_LAYOUT(8),  PERIPH_LAYOUT(5),
                                        PERIPH_LAYOUT(11), PERIPH_LAYOUT(1),  PERIPH_LAYOUT(15),
                                        PERIPH_LAYOUT(4)};
// Entry by entry this follows hg_81055: the closing three are wdg, pwm and timer, and pwm is the
// group that takes the wide layout.
static const group_layout hl_81055[] = {
    CORE_LAYOUT,      PERIPH_LAYOUT(4),  PERIPH_LAYOUT(6), PERIPH_LAYOUT(6),
    PERIPH_LAYOUT(3), PERIPH_LAYOUT(3),  PERIPH_LAYOUT(15), PERIPH_LAYOUT(4),
    PERIPH_LAYOUT(2), PERIPH_WIDE_LAYOUT(9), PERIPH_LAYOUT(2)};
static const group_layout hl_81111[] = {CORE_LAYOUT,      PERIPH_LAYOUT(8), PERIPH_LAYOUT(5),
                                        PERIPH_LAYOUT(4), PERIPH_LAYOUT(1), PERIPH_LAYOUT(4),
                                        PERIPH_LAYOUT(3), PERIPH_LAYOUT(15), PERIPH_LAYOUT(4)};
static const group_layout hl_74711[] = {CORE_LAYOUT,      PERIPH_LAYOUT(4), PERIPH_LAYOUT(6),
                                        PERIPH_LAYOUT(6), PERIPH_LAYOUT(3), PERIPH_LAYOUT(3),
                                        PERIPH_LAYOUT(4)};
static const group_layout hl_81300[] = {CORE_LAYOUT,      PERIPH_LAYOUT(4), PERIPH_LAYOUT(6),
                                        PERIPH_LAYOUT(6), PERIPH_LAYOUT(3), PERIPH_LAYOUT(3),
                                        PERIPH_LAYOUT(2), PERIPH_LAYOUT(2), PERIPH_LAYOUT(15),
                                        PERIPH_LAYOUT(4)};

// The layouts go in as a bare pointer with no count, so the array must have an entry for each
// group of every model that uses the record, nine for 81022.
#define EXT(layouts, text14, dis) \
  {EXT_WIDTHS, SPACE_TEXTS(text14, nullptr), layouts, asm_line, dis, HELP_DEV_TOPIC_COUNT, help_dev_topics, nullptr, nullptr, 0, 0}
static const device_type_ext hx_81022 = EXT(hl_81022, TEXT14_STD, dis_line_v4);
static const device_type_ext hx_81044 = EXT(hl_81044, TEXT14_STD, dis_line_v8);
static const device_type_ext hx_81055 = EXT(hl_81055, TEXT14_STD, dis_line_v4);
static const device_type_ext hx_81111 = EXT(hl_81111, TEXT14_STD, dis_line_v8);
static const device_type_ext hx_74711 = EXT(hl_74711, TEXT14_747, dis_line_v4);
static const device_type_ext hx_81300 = EXT(hl_81300, TEXT14_747, dis_line_v4);

// Ten models are listed; any slots left over after them are null, as unlisted elements of a
// pointer array are.
const device_type* const dev_models_hw[DEV_TYPE_SLOTS_HW + 1] = {
    &ht_81022, &ht_81044, &ht_81044rom, &ht_81055, &ht_81077,
    &ht_81099, &ht_81111, &ht_81122,    &ht_74711, &ht_81300};
// Parallel to dev_models_hw by index, so both tables must be edited together. Slot 4, for example,
// is 81077 there and hx_81044 here, because 81077 shares the layouts and the disassembler entry of
// 81044.
const device_type_ext* const dev_models_hw_ext[DEV_TYPE_SLOTS_HW + 1] = {
    &hx_81022, &hx_81044, &hx_81044, &hx_81055, &hx_81044,
    &hx_81044, &hx_81111, &hx_81111, &hx_74711, &hx_81300};

// A const object at namespace scope is private to its file unless an extern declaration comes
// first, so the included headers must declare these names for other files to link to them.
const device_type* const* const device_type_table = dev_models_hw;
const device_type_ext* const* const device_type_ext_table = dev_models_hw_ext;
const char* const dev_banner = "TAVRIK DSP81000 ZELT:  VERSION 6.3.0  07-21-1999";
// Spelled exactly as the name of the first model, ht_81022; the two texts have to be changed
// together.
const char* const dev_startup_model = "81022";

}  // namespace DSP_NS
