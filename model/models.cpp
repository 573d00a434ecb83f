// The model data that the hardware's and the simulator's model sets share
// (link/models_hw.cpp, sim/models_sim.cpp): register rows, pins, ports, ROM
// images, display layouts.
//
// Data of our own, not fixed by the chips' published descriptions, is marked
// "supplied": the pin rows beyond the named ones, the help descriptors of the
// registers, the bootstrap ROM programs and the display grids.
#include <cmath>
#include <iterator>

#include "base/dsp_value.h"
#include "model/models.h"

namespace DSP_NS {

// ---------------------------------------------------------------------------
// Register rows

#define F_CORE 0x204010u
// Same value as F_PERIPH, so gdb starts out with the flags of a peripheral row. It lacks the 0x10
// bit that F_CORE gives the other core rows.
#define F_GDB 0x204000u
// F_CORE with bit 0x1000 added. It is passed as OMR_FLAGS for core_rows_22, while the other core
// sets pass plain F_CORE there.
#define F_OMR22 0x205010u
#define F_PERIPH 0x204000u  // supplied: peripheral rows start hidden, in hexadecimal
// The four W formats join a width flag to the number 1 in the low bits. Rows made of several
// registers carry another number there: x and y use VF_W48 | 2, a and b use VF_W56 | 4. A row that
// can be accessed by address ors VF_RW, RD or WR on top, so the low number and the access bits
// must not overlap.
#define W8 (VF_W8 | 1)
#define W16 (VF_W16 | 1)
#define W24 (VF_W24 | 1)
// Used where the format is wider than the 24-bit data word, as for rx and tx of the SSI or most
// data registers of the debug port. The mask of such a PW row is still WORD24_MASK, so format
// width and mask have to be read separately.
#define W32 (VF_W32 | 1)

// Supplied help descriptors: the bit fields, most significant first.
static const char help_sr[] =
    "lf dm - t - s1 s0 i1 i0 | s l e u n z v c";
static const char help_omr[] = "sd - ms - de - eb mb ma (operating mode in mb:ma)";
// One text serves each core set, although the number of fields differs with IPR_MASK. 0xfc3f holds
// bits 0-5 and 10-15, which makes six two-bit fields; 0xffc3f holds bits 0-5 and 10-19, which
// makes eight.
static const char help_ipr[] = "interrupt priority levels, two bits per source";

// Lists the members in the order of reg_row: mask comes before address. PR below takes its offset
// before the mask, so arguments cannot be copied from one macro to the other without swapping
// them; both are plain numbers and the compiler would accept the mistake.
#define CR(name, mask, addr, flags, fmt, help, idx) {name, mask, addr, flags, fmt, help, idx}
// A register inside the core: address 0 and no access bits in the format. The core rows that do
// have an address (bcr, ipr, gdb, pctl) are written with CR, because they need VF_RW as well.
#define CR24(name, idx) CR(name, WORD24_MASK, 0, F_CORE, W24, nullptr, idx)
// The 16-bit counterpart of CR24, for program counter, stack halves and, through CR16_8, the
// address registers. The mask cuts values to 0xffff.
#define CR16(name, idx) CR(name, 0xffffu, 0, F_CORE, W16, nullptr, idx)
// Eight numbered registers in a row. The names come from joining adjacent string literals, so p
// has to be a literal: CR16_8("m", 12) gives "m0" at index 12 up to "m7" at index 19. The display
// grid relies on this run of indices, since LC_RNM adds the register number to the base.
#define CR16_8(p, base) \
  CR16(p "0", base), CR16(p "1", base + 1), CR16(p "2", base + 2), CR16(p "3", base + 3), \
      CR16(p "4", base + 4), CR16(p "5", base + 5), CR16(p "6", base + 6), CR16(p "7", base + 7)

// The 48 core rows every model has, in name order (position = index).
#define CORE_ROWS(BCR_ADDR, BCR_ACC, IPR_MASK, IPR_FMT, LALC_FMT, OMR_MASK, OMR_FLAGS, SR_MASK) \
  CR("a", WORD24_MASK, 0, F_CORE, VF_W56 | 4, nullptr, 0), CR24("a0", 1), CR24("a1", 2),        \
      CR("a2", 0xffu, 0, F_CORE, W8, nullptr, 3),                                               \
      CR("b", WORD24_MASK, 0, F_CORE, VF_W56 | 4, nullptr, 4), CR24("b0", 5), CR24("b1", 6),    \
      CR("b2", 0xffu, 0, F_CORE, W8, nullptr, 7),                                               \
      CR("bcr", 0xffffu, BCR_ADDR, F_CORE, W16 | (BCR_ACC), nullptr, 8),                        \
      CR("ipr", IPR_MASK, 0xffff, F_CORE, (IPR_FMT) | VF_RW, help_ipr, 9),                      \
      CR("la", 0xffffu, 0, F_CORE, LALC_FMT, nullptr, 10),                                      \
      CR("lc", 0xffffu, 0, F_CORE, LALC_FMT, nullptr, 11), CR16_8("m", 12), CR16_8("n", 20),    \
      CR("omr", OMR_MASK, 0, OMR_FLAGS, W8, help_omr, 28), CR16("pc", 29), CR16_8("r", 30),     \
      CR("sp", 0x3fu, 0, F_CORE, W8, nullptr, 38),                                              \
      CR("sr", SR_MASK, 0, F_CORE, W16, help_sr, 39), CR16("ssh", 40), CR16("ssl", 41),         \
      CR("x", WORD24_MASK, 0, F_CORE, VF_W48 | 2, nullptr, 42), CR24("x0", 43), CR24("x1", 44), \
      CR("y", WORD24_MASK, 0, F_CORE, VF_W48 | 2, nullptr, 45), CR24("y0", 46), CR24("y1", 47)
// gdb (index 49) sorts before pctl (index 48).
#define GDB_PCTL(PCTL_MASK)                                        \
  CR("gdb", WORD24_MASK, 0xfffc, F_GDB, W24 | VF_RW, nullptr, 49), \
      CR("pctl", PCTL_MASK, 0xfffd, F_CORE, W24 | VF_RW, nullptr, 48)

// A format with the low number alone and no width flag; CORE_ROWS then ors VF_RW onto it. It is
// passed for the ipr of core_rows_22 and core_rows_300, whose masks 0x3fc3f and 0xffc3f reach past
// bit 15.
#define IPR_NO_WIDTH 1
// The la and lc format of the models with a single width flag. LALC_16_24 replaces it in three of
// the core sets.
#define LALC_16 W16
// Carries both width flags at once. The value itself does not grow, because CORE_ROWS fixes the
// mask of la and lc at 0xffff whatever format is passed.
#define LALC_16_24 (VF_W16 | VF_W24 | 1)

// The arguments of CORE_ROWS are, in order: address and access of bcr, mask and format of ipr,
// format of la and lc, mask and flags of omr, mask of sr. The 48 rows they yield and the two of
// GDB_PCTL fill the 50 elements. Rows 0 to 47 sit at their own index, but gdb at position 48 has
// index 49 and pctl at position 49 has index 48, so a lookup by index must not use the position
// for these two.
const reg_row core_rows_22[50] = {
    CORE_ROWS(0xfffe, VF_RW, 0x3fc3fu, IPR_NO_WIDTH, LALC_16, 0x5fu, F_OMR22, 0xefffu),
    GDB_PCTL(WORD24_MASK)};
// The ipr mask 0xfc3f fits in 16 bits, hence W16 as its format. The omr mask 0x57 leaves out bit
// 3, which the 0x5f of core_rows_22 includes.
const reg_row core_rows_44[50] = {
    CORE_ROWS(0xfffe, VF_RW, 0xfc3fu, W16, LALC_16, 0x57u, F_CORE, 0xefffu), GDB_PCTL(WORD24_MASK)};
// Differs from core_rows_44 in the format of la and lc alone; the masks are the same.
const reg_row core_rows_77[50] = {
    CORE_ROWS(0xfffe, VF_RW, 0xfc3fu, W16, LALC_16_24, 0x57u, F_CORE, 0xefffu), GDB_PCTL(WORD24_MASK)};
// As core_rows_77, but with bit 3 present in omr: mask 0x5f in place of 0x57.
const reg_row core_rows_99[50] = {
    CORE_ROWS(0xfffe, VF_RW, 0xfc3fu, W16, LALC_16_24, 0x5fu, F_CORE, 0xefffu), GDB_PCTL(WORD24_MASK)};
// The ipr has the mask of core_rows_22, 0x3fc3f, with an explicit 24-bit format, since bits 16 and
// 17 do not fit in W16.
const reg_row core_rows_111[50] = {
    CORE_ROWS(0xfffe, VF_RW, 0x3fc3fu, W24, LALC_16_24, 0x5fu, F_CORE, 0xefffu), GDB_PCTL(WORD24_MASK)};
// The widest ipr of the sets: 0xfffff leaves no gap at bits 6-9, giving ten two-bit fields. Its
// pctl mask 0x7fffff drops bit 23, which the other sets keep through WORD24_MASK.
const reg_row core_rows_55[50] = {
    CORE_ROWS(0xfffe, VF_RW, 0xfffffu, W24, LALC_16, 0x5fu, F_CORE, 0xefffu),
    GDB_PCTL(0x7fffffu)};
// The ipr mask 0xffc3f adds bits 18 and 19 to the one in core_rows_22 and keeps the gap at bits
// 6-9. The omr row takes the ordinary F_CORE flags.
const reg_row core_rows_300[50] = {
    CORE_ROWS(0xfffe, VF_RW, 0xffc3fu, IPR_NO_WIDTH, LALC_16, 0x5fu, F_CORE, 0xefffu),
    GDB_PCTL(WORD24_MASK)};
// Five rows follow the usual 50, and their indices 50 to 54 equal their positions again. dspacr
// and dspbar are memory-mapped at 0xffe6 and 0xffe7 and so carry VF_RW; icrl, rtime and wtime have
// address 0 and no access bits, like the internal core registers. Code that walks this set has to
// use its own length of 55.
const reg_row core_rows_747[55] = {
    CORE_ROWS(0xfffe, VF_RW, 0xfc3fu, W16, LALC_16, 0x5fu, F_CORE, 0xefffu), GDB_PCTL(WORD24_MASK),
    CR("dspacr", 0xffffu, 0xffe6, F_CORE, W16 | VF_RW, nullptr, 50),
    CR("dspbar", 0xffffu, 0xffe7, F_CORE, W16 | VF_RW, nullptr, 51),
    CR("icrl", 0xffu, 0, F_CORE, W8, nullptr, 52), CR16("rtime", 53), CR16("wtime", 54)};
// 81000 and 81011 (simulator only): no pctl and gdb.
const reg_row core_rows_sim0[48] = {
    CORE_ROWS(0xfffe, VF_RW, 0xfc3fu, W16, LALC_16, 0xc7u, F_CORE, 0xaf7fu)};

// Peripheral rows: name, offset from the group base, mask, value format.
#define PR(name, off, mask, fmt, idx) {name, mask, off, F_PERIPH, fmt, nullptr, idx}
// A row of a whole data word.
#define PW(name, off, fmt, idx) PR(name, off, WORD24_MASK, fmt, idx)
// Access in one direction lets two rows share an address. In host_rows, hrx with RD and htx with
// WR both have offset 3: a read of that address concerns the first, a write the second.
#define RD VF_READ
// Marks the transmit side of such a pair. The rows named as loading rows in the transmit rules
// (htx, hotx, tx, stx, stxa) have this format.
#define WR VF_WRITE

// Rows stand in name order, not in address order: the offsets run 0, 3, 1, 3. The last number of a
// row is its index, and host_load_rules refers to rows by it: 3 is htx, 2 is hsr, 0x2 the bit
// cleared in hsr. Moving or inserting a row means changing the rules with it.
const reg_row host_rows[4] = {PR("hcr", 0, 0x1f, W8 | VF_RW, 0), PW("hrx", 3, W24 | RD, 1),
                              PR("hsr", 1, 0x9f, W8 | RD, 2), PW("htx", 3, W24 | WR, 3)};
// Same offsets, masks and indices as host_rows, so host_load_rules fits both tables. The names
// horx and hotx keep the host's data registers apart from hrx and htx in shi_rows.
const reg_row host_rows_111[4] = {
    PR("hcr", 0, 0x1f, W8 | VF_RW, 0), PW("horx", 3, W24 | RD, 1),
    PR("hsr", 1, 0x9f, W8 | RD, 2), PW("hotx", 3, W24 | WR, 3)};
// Each host's htx (hotx) empties HTDE of hsr.
const reg_load_rule host_load_rules[] = {{REG_LOAD_TRANSMIT, 3, -1, 2, 0x2, 0, 0}, {}};
// Two offsets are shared by direction. Offset 3 reads rx and writes tx; offset 2 reads ssisr and
// writes tsr. The mask of tsr is 0, so no bit of a value written there is kept. ssi_load_rules
// names tx as 5 and ssisr as 3, the indices given here.
const reg_row ssi_rows[6] = {PR("cra", 0, 0xffff, W16 | VF_RW, 0), PR("crb", 1, 0xffff, W16 | VF_RW, 1),
                             PW("rx", 3, W32 | RD, 2), PR("ssisr", 2, 0xff, W8 | RD, 3),
                             PR("tsr", 2, 0, W8 | WR, 4), PW("tx", 3, W32 | WR, 5)};
// tx empties TDE of ssisr.
const reg_load_rule ssi_load_rules[] = {{REG_LOAD_TRANSMIT, 5, -1, 3, 0x40, 0, 0}, {}};
// Offset 4 reads srx and writes stx, both of one byte. stxa has an offset of its own, 3, and takes
// a whole word through its mask while its format stays 8 bits wide. It is the second loading row
// in sci_load_rules, which lists 4 (stx) and 5 (stxa) against status row 3 (ssr).
const reg_row sci_rows[6] = {PR("sccr", 2, 0xffff, W16 | VF_RW, 0), PR("scr", 0, 0xffff, W16 | VF_RW, 1),
                             PR("srx", 4, 0xff, W8 | RD, 2), PR("ssr", 1, 0xff, W8 | RD, 3),
                             PR("stx", 4, 0xff, W8 | WR, 4), PW("stxa", 3, W8 | WR, 5)};
// stx and its address-mode alias stxa empty TDRE of ssr.
const reg_load_rule sci_load_rules[] = {{REG_LOAD_TRANSMIT, 4, 5, 3, 0x2, 0, 0}, {}};
// 81000 and 81011 (simulator only): no timer-rate bit in scr.
const reg_row sci_rows_sim0[6] = {
    PR("sccr", 2, 0xffff, W16 | VF_RW, 0), PR("scr", 0, 0xbfff, W16 | VF_RW, 1),
    PR("srx", 4, 0xff, W8 | RD, 2),        PR("ssr", 1, 0xff, W8 | RD, 3),
    PR("stx", 4, 0xff, W8 | WR, 4),        PW("stxa", 3, W8 | WR, 5)};
// The offsets go up in twos, so the addresses at 1 and 3 from the base do not belong to this
// group. Unlike most groups the rows stand in address order, not name order. The masks let a whole
// 24-bit word through although the format is 16 bits.
const reg_row portb_rows[3] = {PW("pbc", 0, W16 | VF_RW, 0),
                               PW("pbddr", 2, W16 | VF_RW, 1),
                               PW("pbd", 4, W16 | VF_RW, 2)};
// The same pattern as portb_rows, with the same gaps between the offsets. The two tables differ in
// names alone, and the base address that tells the ports apart is not part of either.
const reg_row portc_rows[3] = {PW("pcc", 0, W16 | VF_RW, 0),
                               PW("pcddr", 2, W16 | VF_RW, 1),
                               PW("pcd", 4, W16 | VF_RW, 2)};
// Here the three registers are adjacent, at offsets 0, 1 and 2. This is the one difference from
// portb_rows, so using the wrong table would still find pbc but miss pbddr and pbd.
const reg_row portb_rows_111[3] = {PW("pbc", 0, W16 | VF_RW, 0),
                                   PW("pbddr", 1, W16 | VF_RW, 1),
                                   PW("pbd", 2, W16 | VF_RW, 2)};
// Name order puts tcr first although it lies behind tcsr in memory. timer_load_rules depends on
// the indices: 0 is the register being loaded, 1 the one holding the control bits. In that rule
// 0x1 is the enable bit, 0x38 selects bits 3-5 and 0x30 is mode 6 shifted up by three. The tcsr
// mask 0x7ff keeps bits 0 to 10, which include these.
const reg_row timer_rows[2] = {PW("tcr", 1, W24 | VF_RW, 0),
                               PR("tcsr", 0, 0x7ff, W24 | VF_RW, 1)};
// Enabling the timer in mode 6 (TE, TC = 6 in tcsr) loads the complement of
// tcr into the counter and into tcr.
const reg_load_rule timer_load_rules[] = {{REG_LOAD_COMPLEMENT, 0, -1, 1, 0x1, 0x38, 0x30}, {}};
// Both rows are shown in 16-bit format, but wcsr keeps just its low byte. Here name order and
// address order do not agree alphabetically either: wcsr at offset 0 comes first.
const reg_row wdg_rows[2] = {PR("wcsr", 0, 0xff, W16 | VF_RW, 0), PR("wcr", 1, 0xffff, W16 | VF_RW, 1)};
// The nine rows cover offsets 0 to 8 once each, in name order, so index and offset are unrelated:
// pwacr0 is index 0 at offset 6. The four control registers run downwards, with pwacsr1 at 4
// before pwacsr0 at 5, and pwbcsr1 at 0 before pwbcsr0 at 1. The mask 0xffff00 keeps 16 bits at
// the top of the word and drops the low byte. Names such as pwacsr0 have seven letters, which is
// why this group has the wide layout.
const reg_row pwm_rows[9] = {
    PR("pwacr0", 6, 0xffff00, W24 | VF_RW, 0), PR("pwacr1", 7, 0xffff00, W24 | VF_RW, 1),
    PR("pwacr2", 8, 0xffff00, W24 | VF_RW, 2), PR("pwacsr0", 5, 0xfc7f, W16 | VF_RW, 3),
    PR("pwacsr1", 4, 0x8fff, W16 | VF_RW, 4), PR("pwbcr0", 2, 0xffff00, W24 | VF_RW, 5),
    PR("pwbcr1", 3, 0xffff00, W24 | VF_RW, 6), PR("pwbcsr0", 1, 0xf07f, W16 | VF_RW, 7),
    PR("pwbcsr1", 0, 0xe00f, W16 | VF_RW, 8)};
// The rows that all SAI variants share; just the masks of rcs and tcs vary. Each register has its
// own offset, equal to its index, as receive and transmit data do not share addresses here. brc
// keeps nine bits.
#define SAI_ROWS(RCS, TCS)                                                \
  PR("brc", 0, 0x1ff, W16 | VF_RW, 0), PR("rcs", 1, RCS, W16 | VF_RW, 1), \
      PW("rx0", 2, W24 | RD, 2), PW("rx1", 3, W24 | RD, 3),               \
      PR("tcs", 4, TCS, W16 | VF_RW, 4), PW("tx0", 5, W24 | WR, 5),       \
      PW("tx1", 6, W24 | WR, 6), PW("tx2", 7, W24 | WR, 7)
// Bits 12 and 13 are absent from both control registers, and rcs also lacks bit 2: 0xcffb against
// 0xcfff.
const reg_row sai_rows_44[8] = {SAI_ROWS(0xcffb, 0xcfff)};
// Adds bit 12 to both masks, 0xcffb | 0x1000 = 0xdffb and 0xcfff | 0x1000 = 0xdfff. The remaining
// gaps are those of sai_rows_44.
const reg_row sai_rows_77[8] = {SAI_ROWS(0xdffb, 0xdfff)};
// hrx and htx share offset 3, separated by direction. hsar keeps the top five bits of the word
// (0xf80000), and the hcsr mask leaves out bits 4, 16 and 18. shi_load_rules points at htx by
// index 4 and at hcsr by index 1; its status bit 0x8000 lies inside the hcsr mask.
const reg_row shi_rows[5] = {PR("hckr", 0, 0x1ff, W24 | VF_RW, 0), PR("hcsr", 1, 0xfaffef, W24 | VF_RW, 1),
                             PR("hsar", 2, 0xf80000, W24 | VF_RW, 2), PW("hrx", 3, W24 | RD, 3),
                             PW("htx", 3, W24 | WR, 4)};
// htx empties HTDE of hcsr.
const reg_load_rule shi_load_rules[] = {{REG_LOAD_TRANSMIT, 4, -1, 1, 0x8000, 0, 0}, {}};
// The read registers edrr0 and edrr1 share offsets 2 and 6 with the write registers edwr0 and
// edwr1. Indices 0 to 7 equal the offsets; the write registers and ewor follow at 8 to 10, with
// ewor at offset 14. emi_load_rules uses 8 and 9 for the queued writes and 3 for ecsr, so new rows
// belong at the end.
#define EMI_ROWS(ECSR)                                                      \
  PW("ebar0", 0, W24 | VF_RW, 0), PW("eor0", 1, W24 | VF_RW, 1),            \
      PW("edrr0", 2, W24 | RD, 2), PR("ecsr", 3, ECSR, W24 | VF_RW, 3),     \
      PW("ebar1", 4, W24 | VF_RW, 4), PW("eor1", 5, W24 | VF_RW, 5),        \
      PW("edrr1", 6, W24 | RD, 6), PR("ercr", 7, 0xdc00ff, W24 | VF_RW, 7), \
      PW("edwr0", 2, W24 | WR, 8), PW("edwr1", 6, W24 | WR, 9),             \
      PW("ewor", 14, W24 | VF_RW, 10)
// This ecsr lacks bits 6, 11 and 16. Bit 12, the 0x1000 that emi_load_rules clears, is present, so
// the one rule table suits both EMI variants.
const reg_row emi_rows_44[11] = {EMI_ROWS(0xfef7bf)};
// All 24 bits of ecsr exist here; the other rows are the same as in emi_rows_44.
const reg_row emi_rows_77[11] = {EMI_ROWS(WORD24_MASK)};
// edwr0 and edwr1 queue their word behind an access in flight, clearing EDWE
// of ecsr.
const reg_load_rule emi_load_rules[] = {{REG_LOAD_QUEUED, 8, 9, 3, 0x1000, 0, 0}, {}};
// The mask 0xf0f0f is three fields of four bits, each starting on a byte boundary, which goes with
// the four pins gpio0 to gpio3 in pins_44.
const reg_row gpio_rows_44[1] = {PR("gpior", 0, 0xf0f0f, W24 | VF_RW, 0)};
// With the eight pins gpio0 to gpio7 of pins_111 the three fields grow to eight bits each and fill
// the word, 3 * 8 = 24, so no mask narrower than the data word is needed.
const reg_row gpio_rows_111[1] = {PW("gpior", 0, W24 | VF_RW, 0)};
// xstr is index 3, the row that dax_load_rules names. Its mask 0x1d keeps bits 0, 2, 3 and 4. The
// xctr mask 0xfc1f leaves a gap at bits 5-9.
const reg_row dax_rows[4] = {PW("xadra", 0, W24 | VF_RW, 0), PW("xadrb", 0, W24 | VF_RW, 1),
                             PR("xctr", 2, 0xfc1f, W16 | VF_RW, 2), PR("xstr", 3, 0x1d, W8 | RD, 3)};
// The core writes xstr as it stands; a write of xadrb clears its XADE and XBLK.
const reg_load_rule dax_load_rules[] = {{REG_LOAD_STATUS, 3, -1, -1, 0, 0, 0}, {}};
// Debug-port registers: not memory-mapped; the index is the position in the
// port's register block.
const reg_row tesk_rows[15] = {
    PR("oscr", 0, 0xffff, W16 | VF_RW, 0),  PW("ombc", 0, W32 | VF_RW, 1),
    PW("otc", 0, W32 | VF_RW, 2),           PR("omulr", 0, 0xffff, W16 | VF_RW, 3),
    PR("omllr", 0, 0xffff, W16 | VF_RW, 4), PW("ogdbr", 0, W32 | RD, 5),
    PW("opdbr", 0, W32 | VF_RW, 6),         PR("opabfr", 0, 0xffff, W16 | RD, 7),
    PW("opilr", 0, W32 | VF_RW, 8),         PR("opabf4", 0, 0xffff, W16 | RD, 9),
    PR("opabf3", 0, 0xffff, W16 | RD, 10),  PR("opabf2", 0, 0xffff, W16 | RD, 11),
    PR("opabf1", 0, 0xffff, W16 | RD, 12),  PR("opabf0", 0, 0xffff, W16 | RD, 13),
    PR("opabdr", 0, 0xffff, W16 | RD, 14)};
// Written out in full because the mask covers 32 bits, beyond the 24-bit data word that PW would
// give. Address 0 and a format without access bits mark the counters as not memory-mapped.
const reg_row count_rows[4] = {{"cnt1", 0xffffffffu, 0, F_PERIPH, W32, nullptr, 0},
                               {"cnt2", 0xffffffffu, 0, F_PERIPH, W32, nullptr, 1},
                               {"cnt3", 0xffffffffu, 0, F_PERIPH, W32, nullptr, 2},
                               {"cnt4", 0xffffffffu, 0, F_PERIPH, W32, nullptr, 3}};

// ---------------------------------------------------------------------------
// Pins (supplied rows beyond the named ones: pin-state group and bit of each pin)

// 81022.
const pin_row pins_22[88] = {
    {{"reset", nullptr, nullptr}, 0, 0x8, 0x4},
    {{"modc", "nmi", nullptr}, 0, 0x4, 0x4},
    {{"modb", "irqb", nullptr}, 0, 0x2, 0x4},
    {{"moda", "irqa", nullptr}, 0, 0x1, 0x4},
    {{"ps", nullptr, nullptr}, 0, 0x200, 0x4},
    {{"ds", nullptr, nullptr}, 0, 0x400, 0x4},
    {{"rd", nullptr, nullptr}, 0, 0x800, 0x4},
    {{"wr", nullptr, nullptr}, 0, 0x1000, 0x4},
    {{"xy", nullptr, nullptr}, 0, 0x2000, 0x4},
    {{"br", nullptr, nullptr}, 0, 0x4000, 0x4},
    {{"bg", nullptr, nullptr}, 0, 0x8000, 0x4},
    {{"bs", nullptr, nullptr}, 0, 0x800000, 0x4},
    {{"wt", nullptr, nullptr}, 0, 0x1000000, 0x4},
    {{"bn", nullptr, nullptr}, 0, 0x10000, 0x4},
    {{"pc8", "std", nullptr}, 3, 0x100, 0x4},
    {{"pc7", "srd", nullptr}, 3, 0x80, 0x4},
    {{"pc6", "sck", nullptr}, 3, 0x40, 0x4},
    {{"pc5", "sc2", nullptr}, 3, 0x20, 0x4},
    {{"pc4", "sc1", nullptr}, 3, 0x10, 0x4},
    {{"pc3", "sc0", nullptr}, 3, 0x8, 0x4},
    {{"pc2", "sclk", nullptr}, 3, 0x4, 0x4},
    {{"pc1", "txd", nullptr}, 3, 0x2, 0x4},
    {{"pc0", "rxd", nullptr}, 3, 0x1, 0x4},
    {{"pb14", "hack", nullptr}, 2, 0x4000, 0x4},
    {{"pb13", "hreq", nullptr}, 2, 0x2000, 0x4},
    {{"pb12", "hen", nullptr}, 2, 0x1000, 0x4},
    {{"pb11", "hr_w", nullptr}, 2, 0x800, 0x4},
    {{"pb10", "ha2", nullptr}, 2, 0x400, 0x4},
    {{"pb9", "ha1", nullptr}, 2, 0x200, 0x4},
    {{"pb8", "ha0", nullptr}, 2, 0x100, 0x4},
    {{"pb7", "h7", nullptr}, 2, 0x80, 0x4},
    {{"pb6", "h6", nullptr}, 2, 0x40, 0x4},
    {{"pb5", "h5", nullptr}, 2, 0x20, 0x4},
    {{"pb4", "h4", nullptr}, 2, 0x10, 0x4},
    {{"pb3", "h3", nullptr}, 2, 0x8, 0x4},
    {{"pb2", "h2", nullptr}, 2, 0x4, 0x4},
    {{"pb1", "h1", nullptr}, 2, 0x2, 0x4},
    {{"pb0", "h0", nullptr}, 2, 0x1, 0x4},
    {{"pa15", "a15", nullptr}, 1, 0x8000, 0x4},
    {{"pa14", "a14", nullptr}, 1, 0x4000, 0x4},
    {{"pa13", "a13", nullptr}, 1, 0x2000, 0x4},
    {{"pa12", "a12", nullptr}, 1, 0x1000, 0x4},
    {{"pa11", "a11", nullptr}, 1, 0x800, 0x4},
    {{"pa10", "a10", nullptr}, 1, 0x400, 0x4},
    {{"pa9", "a9", nullptr}, 1, 0x200, 0x4},
    {{"pa8", "a8", nullptr}, 1, 0x100, 0x4},
    {{"pa7", "a7", nullptr}, 1, 0x80, 0x4},
    {{"pa6", "a6", nullptr}, 1, 0x40, 0x4},
    {{"pa5", "a5", nullptr}, 1, 0x20, 0x4},
    {{"pa4", "a4", nullptr}, 1, 0x10, 0x4},
    {{"pa3", "a3", nullptr}, 1, 0x8, 0x4},
    {{"pa2", "a2", nullptr}, 1, 0x4, 0x4},
    {{"pa1", "a1", nullptr}, 1, 0x2, 0x4},
    {{"pa0", "a0", nullptr}, 1, 0x1, 0x4},
    {{"pd23", "d23", nullptr}, 4, 0x800000, 0x4},
    {{"pd22", "d22", nullptr}, 4, 0x400000, 0x4},
    {{"pd21", "d21", nullptr}, 4, 0x200000, 0x4},
    {{"pd20", "d20", nullptr}, 4, 0x100000, 0x4},
    {{"pd19", "d19", nullptr}, 4, 0x80000, 0x4},
    {{"pd18", "d18", nullptr}, 4, 0x40000, 0x4},
    {{"pd17", "d17", nullptr}, 4, 0x20000, 0x4},
    {{"pd16", "d16", nullptr}, 4, 0x10000, 0x4},
    {{"pd15", "d15", nullptr}, 4, 0x8000, 0x4},
    {{"pd14", "d14", nullptr}, 4, 0x4000, 0x4},
    {{"pd13", "d13", nullptr}, 4, 0x2000, 0x4},
    {{"pd12", "d12", nullptr}, 4, 0x1000, 0x4},
    {{"pd11", "d11", nullptr}, 4, 0x800, 0x4},
    {{"pd10", "d10", nullptr}, 4, 0x400, 0x4},
    {{"pd9", "d9", nullptr}, 4, 0x200, 0x4},
    {{"pd8", "d8", nullptr}, 4, 0x100, 0x4},
    {{"pd7", "d7", nullptr}, 4, 0x80, 0x4},
    {{"pd6", "d6", nullptr}, 4, 0x40, 0x4},
    {{"pd5", "d5", nullptr}, 4, 0x20, 0x4},
    {{"pd4", "d4", nullptr}, 4, 0x10, 0x4},
    {{"pd3", "d3", nullptr}, 4, 0x8, 0x4},
    {{"pd2", "d2", nullptr}, 4, 0x4, 0x4},
    {{"pd1", "d1", nullptr}, 4, 0x2, 0x4},
    {{"pd0", "d0", nullptr}, 4, 0x1, 0x4},
    {{"de", nullptr, nullptr}, 0, 0x20000, 0x4},
    {{"dso", nullptr, nullptr}, 0, 0x40000, 0x4},
    {{"dsck", "os1", nullptr}, 0, 0x80000, 0x4},
    {{"dsi", "os0", nullptr}, 0, 0x100000, 0x4},
    {{"clk", "ckout", nullptr}, 0, 0x200000, 0x4},
    {{"pe0", "tio", nullptr}, 5, 0x1, 0x4},
    {{"pinit", nullptr, nullptr}, 0, 0x400000, 0x4},
    {{"plock", nullptr, nullptr}, 0, 0x2000000, 0x4},
    {{"extal", nullptr, nullptr}, 0, 0x4000000, 0x4},
    {{"xtal", nullptr, nullptr}, 0, 0x8000000, 0x4},
};
// 81000, 81011: no timer; pe0 is a plain pin of the control group.
const pin_row pins_sim0[88] = {
    {{"reset", nullptr, nullptr}, 0, 0x8, 0x3},
    {{"modc", "nmi", nullptr}, 0, 0x4, 0x3},
    {{"modb", "irqb", nullptr}, 0, 0x2, 0x3},
    {{"moda", "irqa", nullptr}, 0, 0x1, 0x3},
    {{"ps", nullptr, nullptr}, 0, 0x200, 0x3},
    {{"ds", nullptr, nullptr}, 0, 0x400, 0x3},
    {{"rd", nullptr, nullptr}, 0, 0x800, 0x3},
    {{"wr", nullptr, nullptr}, 0, 0x1000, 0x3},
    {{"xy", nullptr, nullptr}, 0, 0x2000, 0x3},
    {{"br", nullptr, nullptr}, 0, 0x4000, 0x3},
    {{"bg", nullptr, nullptr}, 0, 0x8000, 0x3},
    {{"bs", nullptr, nullptr}, 0, 0x800000, 0x3},
    {{"wt", nullptr, nullptr}, 0, 0x1000000, 0x3},
    {{"bn", nullptr, nullptr}, 0, 0x10000, 0x3},
    {{"pc8", "std", nullptr}, 3, 0x100, 0x3},
    {{"pc7", "srd", nullptr}, 3, 0x80, 0x3},
    {{"pc6", "sck", nullptr}, 3, 0x40, 0x3},
    {{"pc5", "sc2", nullptr}, 3, 0x20, 0x3},
    {{"pc4", "sc1", nullptr}, 3, 0x10, 0x3},
    {{"pc3", "sc0", nullptr}, 3, 0x8, 0x3},
    {{"pc2", "sclk", nullptr}, 3, 0x4, 0x3},
    {{"pc1", "txd", nullptr}, 3, 0x2, 0x3},
    {{"pc0", "rxd", nullptr}, 3, 0x1, 0x3},
    {{"pb14", "hack", nullptr}, 2, 0x4000, 0x3},
    {{"pb13", "hreq", nullptr}, 2, 0x2000, 0x3},
    {{"pb12", "hen", nullptr}, 2, 0x1000, 0x3},
    {{"pb11", "hr_w", nullptr}, 2, 0x800, 0x3},
    {{"pb10", "ha2", nullptr}, 2, 0x400, 0x3},
    {{"pb9", "ha1", nullptr}, 2, 0x200, 0x3},
    {{"pb8", "ha0", nullptr}, 2, 0x100, 0x3},
    {{"pb7", "h7", nullptr}, 2, 0x80, 0x3},
    {{"pb6", "h6", nullptr}, 2, 0x40, 0x3},
    {{"pb5", "h5", nullptr}, 2, 0x20, 0x3},
    {{"pb4", "h4", nullptr}, 2, 0x10, 0x3},
    {{"pb3", "h3", nullptr}, 2, 0x8, 0x3},
    {{"pb2", "h2", nullptr}, 2, 0x4, 0x3},
    {{"pb1", "h1", nullptr}, 2, 0x2, 0x3},
    {{"pb0", "h0", nullptr}, 2, 0x1, 0x3},
    {{"pa15", "a15", nullptr}, 1, 0x8000, 0x3},
    {{"pa14", "a14", nullptr}, 1, 0x4000, 0x3},
    {{"pa13", "a13", nullptr}, 1, 0x2000, 0x3},
    {{"pa12", "a12", nullptr}, 1, 0x1000, 0x3},
    {{"pa11", "a11", nullptr}, 1, 0x800, 0x3},
    {{"pa10", "a10", nullptr}, 1, 0x400, 0x3},
    {{"pa9", "a9", nullptr}, 1, 0x200, 0x3},
    {{"pa8", "a8", nullptr}, 1, 0x100, 0x3},
    {{"pa7", "a7", nullptr}, 1, 0x80, 0x3},
    {{"pa6", "a6", nullptr}, 1, 0x40, 0x3},
    {{"pa5", "a5", nullptr}, 1, 0x20, 0x3},
    {{"pa4", "a4", nullptr}, 1, 0x10, 0x3},
    {{"pa3", "a3", nullptr}, 1, 0x8, 0x3},
    {{"pa2", "a2", nullptr}, 1, 0x4, 0x3},
    {{"pa1", "a1", nullptr}, 1, 0x2, 0x3},
    {{"pa0", "a0", nullptr}, 1, 0x1, 0x3},
    {{"pd23", "d23", nullptr}, 4, 0x800000, 0x3},
    {{"pd22", "d22", nullptr}, 4, 0x400000, 0x3},
    {{"pd21", "d21", nullptr}, 4, 0x200000, 0x3},
    {{"pd20", "d20", nullptr}, 4, 0x100000, 0x3},
    {{"pd19", "d19", nullptr}, 4, 0x80000, 0x3},
    {{"pd18", "d18", nullptr}, 4, 0x40000, 0x3},
    {{"pd17", "d17", nullptr}, 4, 0x20000, 0x3},
    {{"pd16", "d16", nullptr}, 4, 0x10000, 0x3},
    {{"pd15", "d15", nullptr}, 4, 0x8000, 0x3},
    {{"pd14", "d14", nullptr}, 4, 0x4000, 0x3},
    {{"pd13", "d13", nullptr}, 4, 0x2000, 0x3},
    {{"pd12", "d12", nullptr}, 4, 0x1000, 0x3},
    {{"pd11", "d11", nullptr}, 4, 0x800, 0x3},
    {{"pd10", "d10", nullptr}, 4, 0x400, 0x3},
    {{"pd9", "d9", nullptr}, 4, 0x200, 0x3},
    {{"pd8", "d8", nullptr}, 4, 0x100, 0x3},
    {{"pd7", "d7", nullptr}, 4, 0x80, 0x3},
    {{"pd6", "d6", nullptr}, 4, 0x40, 0x3},
    {{"pd5", "d5", nullptr}, 4, 0x20, 0x3},
    {{"pd4", "d4", nullptr}, 4, 0x10, 0x3},
    {{"pd3", "d3", nullptr}, 4, 0x8, 0x3},
    {{"pd2", "d2", nullptr}, 4, 0x4, 0x3},
    {{"pd1", "d1", nullptr}, 4, 0x2, 0x3},
    {{"pd0", "d0", nullptr}, 4, 0x1, 0x3},
    {{"de", nullptr, nullptr}, 0, 0x20000, 0x3},
    {{"dso", nullptr, nullptr}, 0, 0x40000, 0x3},
    {{"dsck", "os1", nullptr}, 0, 0x80000, 0x3},
    {{"dsi", "os0", nullptr}, 0, 0x100000, 0x3},
    {{"clk", "ckout", nullptr}, 0, 0x200000, 0x3},
    {{"pe0", nullptr, nullptr}, 0, 0x10000000, 0x3},
    {{"pinit", nullptr, nullptr}, 0, 0x400000, 0x3},
    {{"plock", nullptr, nullptr}, 0, 0x2000000, 0x3},
    {{"extal", nullptr, nullptr}, 0, 0x4000000, 0x3},
    {{"xtal", nullptr, nullptr}, 0, 0x8000000, 0x3},
};
// 81044, 81044rom, 81077, 81099.
const pin_row pins_44[51] = {
    {{"reset", nullptr, nullptr}, 0, 0x8, 0x708},
    {{"modc", "nmi", nullptr}, 0, 0x4, 0x708},
    {{"modb", "irqb", nullptr}, 0, 0x2, 0x708},
    {{"moda", "irqa", nullptr}, 0, 0x1, 0x708},
    {{"pc8", "sdo2", nullptr}, 3, 0x100, 0x708},
    {{"pc7", "sdo1", nullptr}, 3, 0x80, 0x708},
    {{"pc6", "sdo0", nullptr}, 3, 0x40, 0x708},
    {{"pc5", "sckt", nullptr}, 3, 0x20, 0x708},
    {{"pc4", "wst", nullptr}, 3, 0x10, 0x708},
    {{"pc3", "sdi1", nullptr}, 3, 0x8, 0x708},
    {{"pc2", "sdi0", nullptr}, 3, 0x4, 0x708},
    {{"pc1", "sckr", nullptr}, 3, 0x2, 0x708},
    {{"pc0", "wsr", nullptr}, 3, 0x1, 0x708},
    {{"pb4", "hreq", nullptr}, 2, 0x10, 0x708},
    {{"pb3", "sck", nullptr}, 2, 0x8, 0x708},
    {{"pb2", "miso", nullptr}, 2, 0x4, 0x708},
    {{"pb1", "ss", nullptr}, 2, 0x2, 0x708},
    {{"pb0", "mosi", nullptr}, 2, 0x1, 0x708},
    {{"pa28", "mrd", nullptr}, 5, 0x10000000, 0x708},
    {{"pa27", "mwr", nullptr}, 5, 0x8000000, 0x708},
    {{"pa26", "mcs0", nullptr}, 5, 0x4000000, 0x708},
    {{"pa25", "ma17", nullptr}, 5, 0x2000000, 0x708},
    {{"pa24", "ma16", nullptr}, 5, 0x1000000, 0x708},
    {{"pa23", "ma15", nullptr}, 5, 0x800000, 0x708},
    {{"pa22", "ma14", nullptr}, 5, 0x400000, 0x708},
    {{"pa21", "ma13", nullptr}, 5, 0x200000, 0x708},
    {{"pa20", "ma12", nullptr}, 5, 0x100000, 0x708},
    {{"pa19", "ma11", nullptr}, 5, 0x80000, 0x708},
    {{"pa18", "ma10", nullptr}, 5, 0x40000, 0x708},
    {{"pa17", "ma9", nullptr}, 5, 0x20000, 0x708},
    {{"pa16", "ma8", nullptr}, 5, 0x10000, 0x708},
    {{"pa15", "ma7", nullptr}, 5, 0x8000, 0x708},
    {{"pa14", "ma6", nullptr}, 5, 0x4000, 0x708},
    {{"pa13", "ma5", nullptr}, 5, 0x2000, 0x708},
    {{"pa12", "ma4", nullptr}, 5, 0x1000, 0x708},
    {{"pa11", "ma3", nullptr}, 5, 0x800, 0x708},
    {{"pa10", "ma2", nullptr}, 5, 0x400, 0x708},
    {{"pa9", "ma1", nullptr}, 5, 0x200, 0x708},
    {{"pa8", "ma0", nullptr}, 5, 0x100, 0x708},
    {{"pa7", "md7", nullptr}, 5, 0x80, 0x708},
    {{"pa6", "md6", nullptr}, 5, 0x40, 0x708},
    {{"pa5", "md5", nullptr}, 5, 0x20, 0x708},
    {{"pa4", "md4", nullptr}, 5, 0x10, 0x708},
    {{"pa3", "md3", nullptr}, 5, 0x8, 0x708},
    {{"pa2", "md2", nullptr}, 5, 0x4, 0x708},
    {{"pa1", "md1", nullptr}, 5, 0x2, 0x708},
    {{"pa0", "md0", nullptr}, 5, 0x1, 0x708},
    {{"pd3", "gpio3", nullptr}, 6, 0x8, 0x708},
    {{"pd2", "gpio2", nullptr}, 6, 0x4, 0x708},
    {{"pd1", "gpio1", nullptr}, 6, 0x2, 0x708},
    {{"pd0", "gpio0", nullptr}, 6, 0x1, 0x708},
};
// 81055: the pins of 81022, the PWM's clock, input and output pins and the
// watchdog output.
const pin_row pins_55[103] = {
    {{"reset", nullptr, nullptr}, 0, 0x8, 0x44},
    {{"modc", "nmi", nullptr}, 0, 0x4, 0x44},
    {{"modb", "irqb", nullptr}, 0, 0x2, 0x44},
    {{"moda", "irqa", nullptr}, 0, 0x1, 0x44},
    {{"ps", nullptr, nullptr}, 0, 0x200, 0x44},
    {{"ds", nullptr, nullptr}, 0, 0x400, 0x44},
    {{"rd", nullptr, nullptr}, 0, 0x800, 0x44},
    {{"wr", nullptr, nullptr}, 0, 0x1000, 0x44},
    {{"xy", nullptr, nullptr}, 0, 0x2000, 0x44},
    {{"br", nullptr, nullptr}, 0, 0x4000, 0x44},
    {{"bg", nullptr, nullptr}, 0, 0x8000, 0x44},
    {{"bs", nullptr, nullptr}, 0, 0x800000, 0x44},
    {{"wt", nullptr, nullptr}, 0, 0x1000000, 0x44},
    {{"bn", nullptr, nullptr}, 0, 0x10000, 0x44},
    {{"pc8", "std", nullptr}, 3, 0x100, 0x44},
    {{"pc7", "srd", nullptr}, 3, 0x80, 0x44},
    {{"pc6", "sck", nullptr}, 3, 0x40, 0x44},
    {{"pc5", "sc2", nullptr}, 3, 0x20, 0x44},
    {{"pc4", "sc1", nullptr}, 3, 0x10, 0x44},
    {{"pc3", "sc0", nullptr}, 3, 0x8, 0x44},
    {{"pc2", "sclk", nullptr}, 3, 0x4, 0x44},
    {{"pc1", "txd", nullptr}, 3, 0x2, 0x44},
    {{"pc0", "rxd", nullptr}, 3, 0x1, 0x44},
    {{"pb14", "hack", nullptr}, 2, 0x4000, 0x44},
    {{"pb13", "hreq", nullptr}, 2, 0x2000, 0x44},
    {{"pb12", "hen", nullptr}, 2, 0x1000, 0x44},
    {{"pb11", "hr_w", nullptr}, 2, 0x800, 0x44},
    {{"pb10", "ha2", nullptr}, 2, 0x400, 0x44},
    {{"pb9", "ha1", nullptr}, 2, 0x200, 0x44},
    {{"pb8", "ha0", nullptr}, 2, 0x100, 0x44},
    {{"pb7", "h7", nullptr}, 2, 0x80, 0x44},
    {{"pb6", "h6", nullptr}, 2, 0x40, 0x44},
    {{"pb5", "h5", nullptr}, 2, 0x20, 0x44},
    {{"pb4", "h4", nullptr}, 2, 0x10, 0x44},
    {{"pb3", "h3", nullptr}, 2, 0x8, 0x44},
    {{"pb2", "h2", nullptr}, 2, 0x4, 0x44},
    {{"pb1", "h1", nullptr}, 2, 0x2, 0x44},
    {{"pb0", "h0", nullptr}, 2, 0x1, 0x44},
    {{"pa15", "a15", nullptr}, 1, 0x8000, 0x44},
    {{"pa14", "a14", nullptr}, 1, 0x4000, 0x44},
    {{"pa13", "a13", nullptr}, 1, 0x2000, 0x44},
    {{"pa12", "a12", nullptr}, 1, 0x1000, 0x44},
    {{"pa11", "a11", nullptr}, 1, 0x800, 0x44},
    {{"pa10", "a10", nullptr}, 1, 0x400, 0x44},
    {{"pa9", "a9", nullptr}, 1, 0x200, 0x44},
    {{"pa8", "a8", nullptr}, 1, 0x100, 0x44},
    {{"pa7", "a7", nullptr}, 1, 0x80, 0x44},
    {{"pa6", "a6", nullptr}, 1, 0x40, 0x44},
    {{"pa5", "a5", nullptr}, 1, 0x20, 0x44},
    {{"pa4", "a4", nullptr}, 1, 0x10, 0x44},
    {{"pa3", "a3", nullptr}, 1, 0x8, 0x44},
    {{"pa2", "a2", nullptr}, 1, 0x4, 0x44},
    {{"pa1", "a1", nullptr}, 1, 0x2, 0x44},
    {{"pa0", "a0", nullptr}, 1, 0x1, 0x44},
    {{"pd23", "d23", nullptr}, 4, 0x800000, 0x44},
    {{"pd22", "d22", nullptr}, 4, 0x400000, 0x44},
    {{"pd21", "d21", nullptr}, 4, 0x200000, 0x44},
    {{"pd20", "d20", nullptr}, 4, 0x100000, 0x44},
    {{"pd19", "d19", nullptr}, 4, 0x80000, 0x44},
    {{"pd18", "d18", nullptr}, 4, 0x40000, 0x44},
    {{"pd17", "d17", nullptr}, 4, 0x20000, 0x44},
    {{"pd16", "d16", nullptr}, 4, 0x10000, 0x44},
    {{"pd15", "d15", nullptr}, 4, 0x8000, 0x44},
    {{"pd14", "d14", nullptr}, 4, 0x4000, 0x44},
    {{"pd13", "d13", nullptr}, 4, 0x2000, 0x44},
    {{"pd12", "d12", nullptr}, 4, 0x1000, 0x44},
    {{"pd11", "d11", nullptr}, 4, 0x800, 0x44},
    {{"pd10", "d10", nullptr}, 4, 0x400, 0x44},
    {{"pd9", "d9", nullptr}, 4, 0x200, 0x44},
    {{"pd8", "d8", nullptr}, 4, 0x100, 0x44},
    {{"pd7", "d7", nullptr}, 4, 0x80, 0x44},
    {{"pd6", "d6", nullptr}, 4, 0x40, 0x44},
    {{"pd5", "d5", nullptr}, 4, 0x20, 0x44},
    {{"pd4", "d4", nullptr}, 4, 0x10, 0x44},
    {{"pd3", "d3", nullptr}, 4, 0x8, 0x44},
    {{"pd2", "d2", nullptr}, 4, 0x4, 0x44},
    {{"pd1", "d1", nullptr}, 4, 0x2, 0x44},
    {{"pd0", "d0", nullptr}, 4, 0x1, 0x44},
    {{"de", nullptr, nullptr}, 0, 0x20000, 0x44},
    {{"dso", nullptr, nullptr}, 0, 0x40000, 0x44},
    {{"dsck", "os1", nullptr}, 0, 0x80000, 0x44},
    {{"dsi", "os0", nullptr}, 0, 0x100000, 0x44},
    {{"clk", "ckout", nullptr}, 0, 0x200000, 0x44},
    {{"pe0", "tio", nullptr}, 5, 0x1, 0x44},
    {{"pinit", nullptr, nullptr}, 0, 0x400000, 0x44},
    {{"plock", nullptr, nullptr}, 0, 0x2000000, 0x44},
    {{"extal", nullptr, nullptr}, 0, 0x4000000, 0x44},
    {{"xtal", nullptr, nullptr}, 0, 0x8000000, 0x44},
    {{"pwaclk", nullptr, nullptr}, 5, 0x2, 0x44},
    {{"pwac0", nullptr, nullptr}, 5, 0x4, 0x44},
    {{"pwac1", nullptr, nullptr}, 5, 0x8, 0x44},
    {{"pwac2", nullptr, nullptr}, 5, 0x10, 0x44},
    {{"pwap0", nullptr, nullptr}, 5, 0x20, 0x44},
    {{"pwap1", nullptr, nullptr}, 5, 0x40, 0x44},
    {{"pwap2", nullptr, nullptr}, 5, 0x80, 0x44},
    {{"pwan0", nullptr, nullptr}, 5, 0x100, 0x44},
    {{"pwan1", nullptr, nullptr}, 5, 0x200, 0x44},
    {{"pwan2", nullptr, nullptr}, 5, 0x400, 0x44},
    {{"pwbclk", nullptr, nullptr}, 5, 0x800, 0x44},
    {{"pwbc", nullptr, nullptr}, 5, 0x1000, 0x44},
    {{"pwb0", nullptr, nullptr}, 5, 0x2000, 0x44},
    {{"pwb1", nullptr, nullptr}, 5, 0x4000, 0x44},
    {{"wdt", nullptr, nullptr}, 0, 0x10000000, 0x44},
};
// 81111, 81122.
const pin_row pins_111[43] = {
    {{"reset", nullptr, nullptr}, 0, 0x8, 0x3000},
    {{"modc", "nmi", nullptr}, 0, 0x4, 0x3000},
    {{"modb", "irqb", nullptr}, 0, 0x2, 0x3000},
    {{"moda", "irqa", nullptr}, 0, 0x1, 0x3000},
    {{"pc8", "sdo2", nullptr}, 3, 0x100, 0x3000},
    {{"pc7", "sdo1", nullptr}, 3, 0x80, 0x3000},
    {{"pc6", "sdo0", nullptr}, 3, 0x40, 0x3000},
    {{"pc5", "sckt", nullptr}, 3, 0x20, 0x3000},
    {{"pc4", "wst", nullptr}, 3, 0x10, 0x3000},
    {{"pc3", "sdi1", nullptr}, 3, 0x8, 0x3000},
    {{"pc2", "sdi0", nullptr}, 3, 0x4, 0x3000},
    {{"pc1", "sckr", nullptr}, 3, 0x2, 0x3000},
    {{"pc0", "wsr", nullptr}, 3, 0x1, 0x3000},
    {{"pc9", "aci", nullptr}, 3, 0x200, 0x3000},
    {{"pc10", "ado", nullptr}, 3, 0x400, 0x3000},
    // The SHI's pins under their SPI and I2C names; they come before the
    // host's rows, so ha0, ha2 and hreq name the SHI's pins here.
    {{"hreq", nullptr, nullptr}, 5, 0x10, 0x3000},
    {{"sck", "scl", nullptr}, 5, 0x8, 0x3000},
    {{"miso", "sda", nullptr}, 5, 0x4, 0x3000},
    {{"ss", "ha2", nullptr}, 5, 0x2, 0x3000},
    {{"mosi", "ha0", nullptr}, 5, 0x1, 0x3000},
    {{"pb14", "hack", nullptr}, 2, 0x4000, 0x3000},
    {{"pb13", "hreq", nullptr}, 2, 0x2000, 0x3000},
    {{"pb12", "hen", nullptr}, 2, 0x1000, 0x3000},
    {{"pb11", "hr_w", nullptr}, 2, 0x800, 0x3000},
    {{"pb10", "ha2", nullptr}, 2, 0x400, 0x3000},
    {{"pb9", "ha1", nullptr}, 2, 0x200, 0x3000},
    {{"pb8", "ha0", nullptr}, 2, 0x100, 0x3000},
    {{"pb7", "h7", nullptr}, 2, 0x80, 0x3000},
    {{"pb6", "h6", nullptr}, 2, 0x40, 0x3000},
    {{"pb5", "h5", nullptr}, 2, 0x20, 0x3000},
    {{"pb4", "h4", nullptr}, 2, 0x10, 0x3000},
    {{"pb3", "h3", nullptr}, 2, 0x8, 0x3000},
    {{"pb2", "h2", nullptr}, 2, 0x4, 0x3000},
    {{"pb1", "h1", nullptr}, 2, 0x2, 0x3000},
    {{"pb0", "h0", nullptr}, 2, 0x1, 0x3000},
    {{"pd7", "gpio7", nullptr}, 6, 0x80, 0x3000},
    {{"pd6", "gpio6", nullptr}, 6, 0x40, 0x3000},
    {{"pd5", "gpio5", nullptr}, 6, 0x20, 0x3000},
    {{"pd4", "gpio4", nullptr}, 6, 0x10, 0x3000},
    {{"pd3", "gpio3", nullptr}, 6, 0x8, 0x3000},
    {{"pd2", "gpio2", nullptr}, 6, 0x4, 0x3000},
    {{"pd1", "gpio1", nullptr}, 6, 0x2, 0x3000},
    {{"pd0", "gpio0", nullptr}, 6, 0x1, 0x3000},
};
// 74711: the pins of 81022 without the debug port and the timer.
const pin_row pins_747[81] = {
    {{"reset", nullptr, nullptr}, 0, 0x8, 0x80},
    {{"modc", "nmi", nullptr}, 0, 0x4, 0x80},
    {{"modb", "irqb", nullptr}, 0, 0x2, 0x80},
    {{"moda", "irqa", nullptr}, 0, 0x1, 0x80},
    {{"ps", nullptr, nullptr}, 0, 0x200, 0x80},
    {{"ds", nullptr, nullptr}, 0, 0x400, 0x80},
    {{"rd", nullptr, nullptr}, 0, 0x800, 0x80},
    {{"wr", nullptr, nullptr}, 0, 0x1000, 0x80},
    {{"xy", nullptr, nullptr}, 0, 0x2000, 0x80},
    {{"br", nullptr, nullptr}, 0, 0x4000, 0x80},
    {{"bg", nullptr, nullptr}, 0, 0x8000, 0x80},
    {{"bs", nullptr, nullptr}, 0, 0x800000, 0x80},
    {{"wt", nullptr, nullptr}, 0, 0x1000000, 0x80},
    {{"bn", nullptr, nullptr}, 0, 0x10000, 0x80},
    {{"pc8", "std", nullptr}, 3, 0x100, 0x80},
    {{"pc7", "srd", nullptr}, 3, 0x80, 0x80},
    {{"pc6", "sck", nullptr}, 3, 0x40, 0x80},
    {{"pc5", "sc2", nullptr}, 3, 0x20, 0x80},
    {{"pc4", "sc1", nullptr}, 3, 0x10, 0x80},
    {{"pc3", "sc0", nullptr}, 3, 0x8, 0x80},
    {{"pc2", "sclk", nullptr}, 3, 0x4, 0x80},
    {{"pc1", "txd", nullptr}, 3, 0x2, 0x80},
    {{"pc0", "rxd", nullptr}, 3, 0x1, 0x80},
    {{"pb14", "hack", nullptr}, 2, 0x4000, 0x80},
    {{"pb13", "hreq", nullptr}, 2, 0x2000, 0x80},
    {{"pb12", "hen", nullptr}, 2, 0x1000, 0x80},
    {{"pb11", "hr_w", nullptr}, 2, 0x800, 0x80},
    {{"pb10", "ha2", nullptr}, 2, 0x400, 0x80},
    {{"pb9", "ha1", nullptr}, 2, 0x200, 0x80},
    {{"pb8", "ha0", nullptr}, 2, 0x100, 0x80},
    {{"pb7", "h7", nullptr}, 2, 0x80, 0x80},
    {{"pb6", "h6", nullptr}, 2, 0x40, 0x80},
    {{"pb5", "h5", nullptr}, 2, 0x20, 0x80},
    {{"pb4", "h4", nullptr}, 2, 0x10, 0x80},
    {{"pb3", "h3", nullptr}, 2, 0x8, 0x80},
    {{"pb2", "h2", nullptr}, 2, 0x4, 0x80},
    {{"pb1", "h1", nullptr}, 2, 0x2, 0x80},
    {{"pb0", "h0", nullptr}, 2, 0x1, 0x80},
    {{"pa15", "a15", nullptr}, 1, 0x8000, 0x80},
    {{"pa14", "a14", nullptr}, 1, 0x4000, 0x80},
    {{"pa13", "a13", nullptr}, 1, 0x2000, 0x80},
    {{"pa12", "a12", nullptr}, 1, 0x1000, 0x80},
    {{"pa11", "a11", nullptr}, 1, 0x800, 0x80},
    {{"pa10", "a10", nullptr}, 1, 0x400, 0x80},
    {{"pa9", "a9", nullptr}, 1, 0x200, 0x80},
    {{"pa8", "a8", nullptr}, 1, 0x100, 0x80},
    {{"pa7", "a7", nullptr}, 1, 0x80, 0x80},
    {{"pa6", "a6", nullptr}, 1, 0x40, 0x80},
    {{"pa5", "a5", nullptr}, 1, 0x20, 0x80},
    {{"pa4", "a4", nullptr}, 1, 0x10, 0x80},
    {{"pa3", "a3", nullptr}, 1, 0x8, 0x80},
    {{"pa2", "a2", nullptr}, 1, 0x4, 0x80},
    {{"pa1", "a1", nullptr}, 1, 0x2, 0x80},
    {{"pa0", "a0", nullptr}, 1, 0x1, 0x80},
    {{"pd23", "d23", nullptr}, 4, 0x800000, 0x80},
    {{"pd22", "d22", nullptr}, 4, 0x400000, 0x80},
    {{"pd21", "d21", nullptr}, 4, 0x200000, 0x80},
    {{"pd20", "d20", nullptr}, 4, 0x100000, 0x80},
    {{"pd19", "d19", nullptr}, 4, 0x80000, 0x80},
    {{"pd18", "d18", nullptr}, 4, 0x40000, 0x80},
    {{"pd17", "d17", nullptr}, 4, 0x20000, 0x80},
    {{"pd16", "d16", nullptr}, 4, 0x10000, 0x80},
    {{"pd15", "d15", nullptr}, 4, 0x8000, 0x80},
    {{"pd14", "d14", nullptr}, 4, 0x4000, 0x80},
    {{"pd13", "d13", nullptr}, 4, 0x2000, 0x80},
    {{"pd12", "d12", nullptr}, 4, 0x1000, 0x80},
    {{"pd11", "d11", nullptr}, 4, 0x800, 0x80},
    {{"pd10", "d10", nullptr}, 4, 0x400, 0x80},
    {{"pd9", "d9", nullptr}, 4, 0x200, 0x80},
    {{"pd8", "d8", nullptr}, 4, 0x100, 0x80},
    {{"pd7", "d7", nullptr}, 4, 0x80, 0x80},
    {{"pd6", "d6", nullptr}, 4, 0x40, 0x80},
    {{"pd5", "d5", nullptr}, 4, 0x20, 0x80},
    {{"pd4", "d4", nullptr}, 4, 0x10, 0x80},
    {{"pd3", "d3", nullptr}, 4, 0x8, 0x80},
    {{"pd2", "d2", nullptr}, 4, 0x4, 0x80},
    {{"pd1", "d1", nullptr}, 4, 0x2, 0x80},
    {{"pd0", "d0", nullptr}, 4, 0x1, 0x80},
    {{"clk", "ckout", nullptr}, 0, 0x200000, 0x80},
    {{"extal", nullptr, nullptr}, 0, 0x4000000, 0x80},
    {{"xtal", nullptr, nullptr}, 0, 0x8000000, 0x80},
};
// 81300: the pins of 81022, the second timer and port F.
const pin_row pins_300[101] = {
    {{"reset", nullptr, nullptr}, 0, 0x8, 0x800},
    {{"modc", "nmi", nullptr}, 0, 0x4, 0x800},
    {{"modb", "irqb", nullptr}, 0, 0x2, 0x800},
    {{"moda", "irqa", nullptr}, 0, 0x1, 0x800},
    {{"ps", nullptr, nullptr}, 0, 0x200, 0x800},
    {{"ds", nullptr, nullptr}, 0, 0x400, 0x800},
    {{"rd", nullptr, nullptr}, 0, 0x800, 0x800},
    {{"wr", nullptr, nullptr}, 0, 0x1000, 0x800},
    {{"xy", nullptr, nullptr}, 0, 0x2000, 0x800},
    {{"br", nullptr, nullptr}, 0, 0x4000, 0x800},
    {{"bg", nullptr, nullptr}, 0, 0x8000, 0x800},
    {{"bs", nullptr, nullptr}, 0, 0x800000, 0x800},
    {{"wt", nullptr, nullptr}, 0, 0x1000000, 0x800},
    {{"bn", nullptr, nullptr}, 0, 0x10000, 0x800},
    {{"pc8", "std", nullptr}, 3, 0x100, 0x800},
    {{"pc7", "srd", nullptr}, 3, 0x80, 0x800},
    {{"pc6", "sck", nullptr}, 3, 0x40, 0x800},
    {{"pc5", "sc2", nullptr}, 3, 0x20, 0x800},
    {{"pc4", "sc1", nullptr}, 3, 0x10, 0x800},
    {{"pc3", "sc0", nullptr}, 3, 0x8, 0x800},
    {{"pc2", "sclk", nullptr}, 3, 0x4, 0x800},
    {{"pc1", "txd", nullptr}, 3, 0x2, 0x800},
    {{"pc0", "rxd", nullptr}, 3, 0x1, 0x800},
    {{"pb14", "hack", nullptr}, 2, 0x4000, 0x800},
    {{"pb13", "hreq", nullptr}, 2, 0x2000, 0x800},
    {{"pb12", "hen", nullptr}, 2, 0x1000, 0x800},
    {{"pb11", "hr_w", nullptr}, 2, 0x800, 0x800},
    {{"pb10", "ha2", nullptr}, 2, 0x400, 0x800},
    {{"pb9", "ha1", nullptr}, 2, 0x200, 0x800},
    {{"pb8", "ha0", nullptr}, 2, 0x100, 0x800},
    {{"pb7", "h7", nullptr}, 2, 0x80, 0x800},
    {{"pb6", "h6", nullptr}, 2, 0x40, 0x800},
    {{"pb5", "h5", nullptr}, 2, 0x20, 0x800},
    {{"pb4", "h4", nullptr}, 2, 0x10, 0x800},
    {{"pb3", "h3", nullptr}, 2, 0x8, 0x800},
    {{"pb2", "h2", nullptr}, 2, 0x4, 0x800},
    {{"pb1", "h1", nullptr}, 2, 0x2, 0x800},
    {{"pb0", "h0", nullptr}, 2, 0x1, 0x800},
    {{"pa15", "a15", nullptr}, 1, 0x8000, 0x800},
    {{"pa14", "a14", nullptr}, 1, 0x4000, 0x800},
    {{"pa13", "a13", nullptr}, 1, 0x2000, 0x800},
    {{"pa12", "a12", nullptr}, 1, 0x1000, 0x800},
    {{"pa11", "a11", nullptr}, 1, 0x800, 0x800},
    {{"pa10", "a10", nullptr}, 1, 0x400, 0x800},
    {{"pa9", "a9", nullptr}, 1, 0x200, 0x800},
    {{"pa8", "a8", nullptr}, 1, 0x100, 0x800},
    {{"pa7", "a7", nullptr}, 1, 0x80, 0x800},
    {{"pa6", "a6", nullptr}, 1, 0x40, 0x800},
    {{"pa5", "a5", nullptr}, 1, 0x20, 0x800},
    {{"pa4", "a4", nullptr}, 1, 0x10, 0x800},
    {{"pa3", "a3", nullptr}, 1, 0x8, 0x800},
    {{"pa2", "a2", nullptr}, 1, 0x4, 0x800},
    {{"pa1", "a1", nullptr}, 1, 0x2, 0x800},
    {{"pa0", "a0", nullptr}, 1, 0x1, 0x800},
    {{"pd23", "d23", nullptr}, 4, 0x800000, 0x800},
    {{"pd22", "d22", nullptr}, 4, 0x400000, 0x800},
    {{"pd21", "d21", nullptr}, 4, 0x200000, 0x800},
    {{"pd20", "d20", nullptr}, 4, 0x100000, 0x800},
    {{"pd19", "d19", nullptr}, 4, 0x80000, 0x800},
    {{"pd18", "d18", nullptr}, 4, 0x40000, 0x800},
    {{"pd17", "d17", nullptr}, 4, 0x20000, 0x800},
    {{"pd16", "d16", nullptr}, 4, 0x10000, 0x800},
    {{"pd15", "d15", nullptr}, 4, 0x8000, 0x800},
    {{"pd14", "d14", nullptr}, 4, 0x4000, 0x800},
    {{"pd13", "d13", nullptr}, 4, 0x2000, 0x800},
    {{"pd12", "d12", nullptr}, 4, 0x1000, 0x800},
    {{"pd11", "d11", nullptr}, 4, 0x800, 0x800},
    {{"pd10", "d10", nullptr}, 4, 0x400, 0x800},
    {{"pd9", "d9", nullptr}, 4, 0x200, 0x800},
    {{"pd8", "d8", nullptr}, 4, 0x100, 0x800},
    {{"pd7", "d7", nullptr}, 4, 0x80, 0x800},
    {{"pd6", "d6", nullptr}, 4, 0x40, 0x800},
    {{"pd5", "d5", nullptr}, 4, 0x20, 0x800},
    {{"pd4", "d4", nullptr}, 4, 0x10, 0x800},
    {{"pd3", "d3", nullptr}, 4, 0x8, 0x800},
    {{"pd2", "d2", nullptr}, 4, 0x4, 0x800},
    {{"pd1", "d1", nullptr}, 4, 0x2, 0x800},
    {{"pd0", "d0", nullptr}, 4, 0x1, 0x800},
    {{"de", nullptr, nullptr}, 0, 0x20000, 0x800},
    {{"dso", nullptr, nullptr}, 0, 0x40000, 0x800},
    {{"dsck", "os1", nullptr}, 0, 0x80000, 0x800},
    {{"dsi", "os0", nullptr}, 0, 0x100000, 0x800},
    {{"clk", "ckout", nullptr}, 0, 0x200000, 0x800},
    {{"pe0", "tio0", nullptr}, 5, 0x1, 0x800},
    {{"pinit", nullptr, nullptr}, 0, 0x400000, 0x800},
    {{"plock", nullptr, nullptr}, 0, 0x2000000, 0x800},
    {{"extal", nullptr, nullptr}, 0, 0x4000000, 0x800},
    {{"xtal", nullptr, nullptr}, 0, 0x8000000, 0x800},
    {{"pe1", "tio1", nullptr}, 5, 0x2, 0x800},
    {{"pf0", nullptr, nullptr}, 6, 0x1, 0x800},
    {{"pf1", nullptr, nullptr}, 6, 0x2, 0x800},
    {{"pf2", nullptr, nullptr}, 6, 0x4, 0x800},
    {{"pf3", nullptr, nullptr}, 6, 0x8, 0x800},
    {{"pf4", nullptr, nullptr}, 6, 0x10, 0x800},
    {{"pf5", nullptr, nullptr}, 6, 0x20, 0x800},
    {{"pf6", nullptr, nullptr}, 6, 0x40, 0x800},
    {{"pf7", nullptr, nullptr}, 6, 0x80, 0x800},
    {{"pf8", nullptr, nullptr}, 6, 0x100, 0x800},
    {{"pf9", nullptr, nullptr}, 6, 0x200, 0x800},
    {{"pf10", nullptr, nullptr}, 6, 0x400, 0x800},
    {{"pf11", nullptr, nullptr}, 6, 0x800, 0x800},
};

// ---------------------------------------------------------------------------
// Ports and initial pin states

#define PORT(name, g, mask) {name, g, mask, {0, 0}}
// Several names stand for the same lines: porta, addr and abus are the 16 address pins of group 1,
// and portd, dbus and data the 24 data pins of group 4. The bits are those of the pin rows. For
// ctrl, 0xfe00 is ps, ds, rd, wr, xy, br and bg, and 0x1800000 adds bs and wt; bn at 0x10000 is
// not included. For imc, 0x7 is moda, modb and modc, without reset at 0x8.
const port_row ports_abcd[8] = {PORT("ctrl", 0, 0x180fe00), PORT("porta", 1, 0xffff),
                                PORT("addr", 1, 0xffff),    PORT("abus", 1, 0xffff),
                                PORT("portd", 4, 0xffffff), PORT("dbus", 4, 0xffffff),
                                PORT("data", 4, 0xffffff),  PORT("imc", 0, 0x7)};
// No address bus, data bus or ctrl port here. The portd mask 0xf is four lines wide, and imc is
// the same three mode pins as in ports_abcd.
const port_row ports_44[2] = {PORT("portd", 4, 0xf), PORT("imc", 0, 0x7)};
// As ports_44, with portd widened from four lines to eight.
const port_row ports_111[2] = {PORT("portd", 4, 0xff), PORT("imc", 0, 0x7)};

// One row per pin-state group, found by the group number used in the pin rows; six rows for groups
// 0 to 5. Rows not written out are zero. The bits are those of the pin rows too: in 0x1040f, 0xf
// is reset with the three mode pins, 0x400 is ds and 0x10000 is bn.
const pin_group_row pin_init_22[6] = {{{0x1040f, 0x1040f, 0x60200, 0x60200}}};
// Seven rows, because the gpio pins of pins_44 are in group 6. The empty braces hold places:
// without them the last row would slide from group 5 to group 1. Its 0x1fffff00 is bits 8 to 28,
// which are pa8 to pa28, the address and strobe lines; the data lines pa0 to pa7 stay clear.
const pin_group_row pin_init_44[7] = {{{0x1040f, 0x1040f, 0x40000, 0x40000}},
                                      {},
                                      {},
                                      {},
                                      {},
                                      {{0, 0, 0x1fffff00, 0x1fffff00}}};
// The first row equals that of pin_init_44. There is no row for group 5 to fill in, since that
// group holds the SHI's pins in this model, so groups 1 to 6 start at zero.
const pin_group_row pin_init_111[7] = {{{0x1040f, 0x1040f, 0x40000, 0x40000}}};
// In the rows of pins_55, 0x30000f is reset and the mode pins together with dsi (0x100000) and clk
// (0x200000), and 0x400000 is pinit.
const pin_group_row pin_init_55[6] = {{{0x30000f, 0x30000f, 0x400000, 0x400000}}};
// By the rows of pins_747, 0x81000f is reset and the mode pins with bn (0x10000) and bs
// (0x800000).
const pin_group_row pin_init_747[6] = {{{0x81000f, 0x81000f, 0x40000, 0x40000}}};
// Group 0 starts as in pin_init_22, and a seventh row is needed for port F in group 6. That row is
// the one place in these tables where the first two words differ: 0x44 is pf2 and pf6, 0x58 is
// pf3, pf4 and pf6. The five empty rows keep it at position 6.
const pin_group_row pin_init_300[7] = {
    {{0x1040f, 0x1040f, 0x60200, 0x60200}}, {}, {}, {}, {}, {}, {{0x44, 0x58, 0, 0}}};

// ---------------------------------------------------------------------------
// ROM images

// Supplied bootstrap programs: the ROM at $0 jumps to the program in external
// program memory at $c000, the ROM at $100 to internal program RAM at $0
// (jmp absolute: $0af080 and the target word; the rest is nop).
const uint32_t rom_boot_a[32] = {0x0af080, 0x00c000};
// The zero target is spelled out although the remaining elements would be zero anyway, because it
// is the operand of the jump and not one of the 30 nop words after it.
const uint32_t rom_boot_b[32] = {0x0af080, 0x000000};

// Tables by rule, filled before main (nothing reads them earlier).
uint32_t rom_sine256[256], rom_g711[256], rom_log_antilog[256];
// Both tables cover one full turn in 512 steps, so a quarter turn is 128 entries. Until
// rom_fill_tables has run they contain zeros, as static storage does.
uint32_t rom_cos512[512], rom_sin512[512];

// A value in [-1, 1] as a 24-bit fraction, +1 saturating.
static uint32_t rom_fraction(double v) {
  // 8388608 is 2^23, the weight of the sign bit in a 24-bit fraction: 0.5 becomes 4194304 =
  // 0x400000. In the default rounding mode nearbyint rounds to nearest, with ties to even, where a
  // plain cast would cut towards zero and bias the tables.
  double s = std::nearbyint(v * 8388608.0);
  // +1 would scale to 8388608 = 0x800000, which reads back as -1 in 24-bit two's complement. The
  // clamp turns it into 0x7fffff, the largest fraction.
  if (s > 8388607.0) s = 8388607.0;
  // -1 itself scales to exactly -8388608 and passes unchanged as 0x800000. The clamp matters just
  // for values below it.
  if (s < -8388608.0) s = -8388608.0;
  // The conversion goes through int32_t because turning a negative double straight into an
  // unsigned type is undefined. The mask then drops the sign extension: -0.5 gives -4194304 =
  // 0xffc00000, stored as 0xc00000.
  return uint32_t(int32_t(s)) & WORD24_MASK;
}

// G.711 expansion of a 7-bit magnitude code (segment in bits 4-6, step in
// bits 0-3), as a 16-bit linear value.
static int rom_ulaw_linear(int code) {
  // The caller passes 0 to 127, so seg is 0 to 7. The sign bit is not part of the code, and the
  // code is taken without the bit inversion that G.711 applies to transmitted bytes.
  int seg = code >> 4, step = code & 15;
  // 0x84 is the bias of 132 that makes each segment twice as steep as the one before; it is added
  // before the shift and removed after it. Code 0 gives exactly 0, code 0x10 gives (132 << 1) -
  // 132 = 132, and code 0x7f gives ((120 + 132) << 7) - 132 = 32124, which still fits in 16 bits.
  return (((step << 3) + 0x84) << seg) - 0x84;
}
// A-law counterpart of rom_ulaw_linear, for the same 7-bit codes and again without the bit
// inversion used in transmission. It has no code for zero: the smallest result is 8.
static int rom_alaw_linear(int code) {
  int seg = code >> 4, step = code & 15;
  // One step of the two lowest segments is 16 units on the 16-bit scale.
  int t = step << 4;
  // Segment 0 is linear and has no leading one to add; 8 is half a step, which places the result
  // in the middle of its interval. Codes 0 to 15 give 8 to 248. Returning here also keeps the
  // shift below from getting a count of -1, which would be undefined.
  if (seg == 0) return t + 8;
  // 0x108 is the leading one, 0x100, plus the half step. Segment 1 starts at 264, one step of 16
  // above the 248 that ends segment 0, and from segment 2 on the step doubles each time. Code 127
  // gives (240 + 264) << 6 = 32256.
  return (t + 0x108) << (seg - 1);
}

// Fills the five tables in one pass from their formulas. The return value exists so that the
// initialiser of rom_tables_ready can call it; a second call would simply write the same values
// again.
static int rom_fill_tables() {
  const double pi = 3.14159265358979323846;
  // One full turn in 256 steps. Entry 64 is sin = 1 and saturates to 0x7fffff, entry 192 is -1 and
  // becomes 0x800000.
  for (int k = 0; k < 256; k++) rom_sine256[k] = rom_fraction(std::sin(2 * pi * k / 256));
  // Linear values of full scale 32768 become fractions: shift to 24 bits.
  for (int k = 0; k < 128; k++) {
    // Entries 0 to 127 are mu-law, entries 128 to 255 A-law, both as positive magnitudes. The
    // shift by 8 is 24 - 16 bits. No mask is needed: the largest mu-law value, 32124, becomes
    // 0x7d7c00, below the sign bit.
    rom_g711[k] = uint32_t(rom_ulaw_linear(k)) << 8;
    // The largest A-law value, 32256 = 0x7e00, becomes 0x7e0000 and also stays positive.
    rom_g711[128 + k] = uint32_t(rom_alaw_linear(k)) << 8;
  }
  // The two halves are inverse in kind: the lower one takes a mantissa from 1 up to just under 2
  // to its logarithm, the upper one takes a fraction of an octave back to a mantissa.
  for (int k = 0; k < 128; k++) {
    // The logarithm of 1 + k/128 lies in 0 up to just under 1; subtracting 1 moves it to -1 up to
    // just under 0. Entry 0 is therefore 0x800000, and no entry of this half is positive.
    rom_log_antilog[k] = rom_fraction(std::log2(1.0 + k / 128.0) - 1.0);
    // The results run from 0.5 up to just under 1, so nothing saturates here. k = 0 gives
    // 0x400000, and k = 64 gives the square root of one half, 0x5a827a.
    rom_log_antilog[128 + k] = rom_fraction(std::exp2(k / 128.0 - 1.0));
  }
  // Twice the resolution of rom_sine256, with the same scaling.
  for (int k = 0; k < 512; k++) {
    // Entry 0 is +1 and saturates to 0x7fffff; entry 256, half a turn on, is 0x800000.
    rom_cos512[k] = rom_fraction(std::cos(2 * pi * k / 512));
    // The even entries repeat the smaller table: rom_sin512[2 * k] has the same angle as
    // rom_sine256[k]. The peak is at entry 128.
    rom_sin512[k] = rom_fraction(std::sin(2 * pi * k / 512));
  }
  return 1;
}
// Initialising this constant is what runs rom_fill_tables. The language sets no order between the
// dynamic initialisers of different source files, so a static object elsewhere that read a table
// in its constructor could still find zeros. Code that needs the tables has to run from main
// onwards.
static const int rom_tables_ready = rom_fill_tables();

// ---------------------------------------------------------------------------
// Register display layouts (supplied grids)

#define LC(row, width) {row, width, 4}
// Row -1 names no register: the cell is blank and just takes up its width, which keeps the columns
// to the right of it in line.
#define LC_EMPTY(width) {-1, width, 0}
// Row -2 ends a display line. Both markers are negative, so they cannot be mistaken for a register
// index, which starts at 0.
#define LC_END {-2, 0, 0}
// The right half of a line: r, n and m with the same number, then the end of the line. 30, 20 and
// 12 are the indices of r0, n0 and m0 in CORE_ROWS, so LC_RNM(7) shows rows 37, 27 and 19. If
// those indices move, this macro and the numbers in the grid below must move with them.
#define LC_RNM(i) LC(30 + (i), 10), LC(20 + (i), 10), LC(12 + (i), 10), LC_END
// x and y, a and b, then eight lines: the parts of x, y, a and b followed by
// pc, sr, omr, la, lc, ssh, ssl and sp in the first three columns, r, n and
// m from 7 down to 0 in the last three.
const reg_layout_cell core_layout_cells[] = {
    LC(42, 24), LC(45, 24), LC_END,  //
    LC(0, 24),  LC(4, 24),  LC_END,  //
    LC(44, 12), LC(43, 12), LC(47, 12), LC_RNM(7),
    LC(46, 12), LC(3, 12),  LC(2, 12),  LC_RNM(6),
    LC(1, 12),  LC(7, 12),  LC(6, 12),  LC_RNM(5),
    LC(5, 12),  LC(29, 12), LC(39, 12), LC_RNM(4),
    LC(28, 12), LC(10, 12), LC(11, 12), LC_RNM(3),
    LC(40, 12), LC(41, 12), LC(38, 12), LC_RNM(2),
    LC_EMPTY(12), LC_EMPTY(12), LC_EMPTY(12), LC_RNM(1),
    LC_EMPTY(12), LC_EMPTY(12), LC_EMPTY(12), LC_RNM(0)};
// Counts cells, not registers: blanks and line ends are included. The two upper lines have 3 cells
// each and the eight lower ones 7 each, 2 * 3 + 8 * 7 = 62.
const int core_layout_count = int(std::size(core_layout_cells));
// Peripheral groups: their rows in order, four to a line.
#define LP4(i) {i, 16, 7}, {i + 1, 16, 7}, {i + 2, 16, 7}, {i + 3, 16, 7}, LC_END
// Four lines of four cover the indices 0 to 15, enough for the 15 rows of tesk_rows, the largest
// group given in a table above. A group of more than 16 rows needs a further LP4 line. The cells
// are fixed, so for a smaller group the grid names indices that the group does not have, and
// whoever walks it must compare them with the row count.
const reg_layout_cell periph_layout_cells[] = {LP4(0), LP4(4), LP4(8), LP4(12)};
// The same one column wider, for groups with names of seven letters (pwm):
// a blank still parts a value from the next name.
#define LPW4(i) {i, 17, 8}, {i + 1, 17, 8}, {i + 2, 17, 8}, {i + 3, 17, 8}, LC_END
// Three lines reach index 11, which covers the nine rows of pwm_rows. Four cells of 17 make a line
// of 68 columns, against 64 in the narrower grid.
const reg_layout_cell periph_wide_layout_cells[] = {LPW4(0), LPW4(4), LPW4(8)};

}  // namespace DSP_NS
