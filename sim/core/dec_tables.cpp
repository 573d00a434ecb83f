#include "sim/core/dec_tables.h"

#include "sim/core/dec_legal.h"

namespace DSP_NS {

// ---- control records ---------------------------------------------------------
// Bus usage: 01 P write, 02 P read, 04 Y write, 08 Y read, 10 X write, 20 X
// read. Immediate: 01 present, format 02 ori/andi byte, 04 12-bit count, 08
// extension word, 10 byte to bits 16-23, 20 low byte. Register codes of the
// fixed selectors: 02-0F x0..b (Y bus), 28/29 the lower/upper absolute-address
// latch, 39 sr, 3A omr, 3F lc. Where the fields leave meaning open: the
// ori/andi byte is placed by the register field and filled with ones for andi
// (sim_dec_immediate); an X destination of 80 without a selector bit names
// r0-r7 from opcode bits 0-2 only when the X source selects an address
// register (tcc with address registers, the one record that has it).
const sim_ctl_record sim_dec_ctl_records[SIM_DEC_CTL_RECORDS] = {
    //x_src x_dst y_src y_dst  bus   imm  next clr
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0, 0},  //  0 nothing
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0, 0},  //  1 nothing: one-cycle classes
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0, 1},  //  2 idle, bit 13 cleared (modes 5-7)
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 1, 0},  //  3 idle, kind 1 next
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 3, 0},  //  4 kind 3: nothing more
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 2, 0},  //  5 #>xx of movep, base core
    {0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 3, 0},  //  6 P write
    {0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 1, 0},  //  7 P read
    {0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 3, 0},  //  8 Y write
    {0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 1, 0},  //  9 Y read
    {0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 1, 1},  // 10 Y read, mode 4
    {0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 3, 0},  // 11 Y read
    {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 3, 0},  // 12 X write
    {0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 1, 0},  // 13 X read
    {0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 1, 1},  // 14 X read, mode 4
    {0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 3, 0},  // 15 X read
    {0x00, 0x00, 0x00, 0x14, 0x08, 0x00, 3, 0},  // 16 y: to register of bits 16-18 (+8)
    {0x00, 0x00, 0x14, 0x00, 0x04, 0x00, 3, 0},  // 17 that register to y:
    {0x00, 0x02, 0x00, 0x02, 0x28, 0x00, 3, 0},  // 18 l: to a (pair code: as a move to a)
    {0x00, 0x03, 0x00, 0x03, 0x28, 0x00, 3, 0},  // 19 l: to b
    {0x00, 0x05, 0x00, 0x04, 0x28, 0x00, 3, 0},  // 20 l: to x
    {0x00, 0x07, 0x00, 0x06, 0x28, 0x00, 3, 0},  // 21 l: to y
    {0x00, 0x0C, 0x00, 0x08, 0x28, 0x00, 3, 0},  // 22 l: to a10 (a1, a0 as they are)
    {0x00, 0x0D, 0x00, 0x09, 0x28, 0x00, 3, 0},  // 23 l: to b10
    {0x00, 0x0E, 0x00, 0x0F, 0x28, 0x00, 3, 0},  // 24 l: to ab
    {0x00, 0x0F, 0x00, 0x0E, 0x28, 0x00, 3, 0},  // 25 l: to ba
    {0x00, 0x39, 0x00, 0x00, 0x00, 0x03, 3, 0},  // 26 ori, andi: sr
    {0x00, 0x3A, 0x00, 0x00, 0x00, 0x03, 3, 0},  // 27 ori, andi: omr
    {0x00, 0x3F, 0x00, 0x00, 0x00, 0x05, 3, 0},  // 28 12-bit count to lc
    {0x00, 0x3F, 0x00, 0x00, 0x08, 0x00, 3, 0},  // 29 y: to lc
    {0x00, 0x3F, 0x00, 0x00, 0x20, 0x00, 3, 0},  // 30 x: to lc
    {0x00, 0x81, 0x00, 0x11, 0x28, 0x00, 3, 0},  // 31 XY: both read
    {0x00, 0x81, 0x11, 0x00, 0x24, 0x00, 3, 0},  // 32 XY: x read, y write
    {0x00, 0x81, 0x12, 0x12, 0x00, 0x09, 3, 0},  // 33 #>xx,D1 S2,D2
    {0x00, 0x81, 0x12, 0x12, 0x20, 0x00, 3, 0},  // 34 x:ea,D1 S2,D2
    {0x00, 0x84, 0x00, 0x00, 0x00, 0x09, 3, 0},  // 35 #>xx to register of bits 16-21
    {0x00, 0x84, 0x00, 0x00, 0x08, 0x00, 3, 0},  // 36 y: to that register
    {0x00, 0x84, 0x00, 0x00, 0x20, 0x00, 3, 0},  // 37 x: to that register
    {0x00, 0x88, 0x00, 0x00, 0x00, 0x11, 3, 0},  // 38 #xx as bits 16-23 to register of bits 16-20
    {0x00, 0x88, 0x00, 0x00, 0x00, 0x21, 3, 0},  // 39 #xx as the low byte
    {0x00, 0xA0, 0x00, 0x00, 0x00, 0x00, 3, 0},  // 40 to register of bits 8-13
    {0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 3, 0},  // 41 to register of bits 0-5
    {0x00, 0xC0, 0x00, 0x00, 0x00, 0x09, 3, 0},  // 42 #>xx to it
    {0x00, 0xC0, 0x00, 0x00, 0x00, 0x21, 3, 0},  // 43 #xx to it
    {0x00, 0xC0, 0x00, 0x00, 0x08, 0x00, 3, 0},  // 44 y: to it
    {0x00, 0xC0, 0x00, 0x00, 0x20, 0x00, 3, 0},  // 45 x: to it
    {0x02, 0x00, 0x02, 0x00, 0x14, 0x00, 3, 0},  // 46 a to l: (pair code: limited)
    {0x03, 0x00, 0x03, 0x00, 0x14, 0x00, 3, 0},  // 47 b to l:
    {0x05, 0x00, 0x04, 0x00, 0x14, 0x00, 3, 0},  // 48 x to l:
    {0x07, 0x00, 0x06, 0x00, 0x14, 0x00, 3, 0},  // 49 y to l:
    {0x0C, 0x00, 0x08, 0x00, 0x14, 0x00, 3, 0},  // 50 a10 to l: (a1, a0 as they are)
    {0x0D, 0x00, 0x09, 0x00, 0x14, 0x00, 3, 0},  // 51 b10 to l:
    {0x0E, 0x00, 0x0F, 0x00, 0x14, 0x00, 3, 0},  // 52 ab to l:
    {0x0F, 0x00, 0x0E, 0x00, 0x14, 0x00, 3, 0},  // 53 ba to l:
    {0x28, 0xC0, 0x00, 0x00, 0x00, 0x00, 3, 0},  // 54 lua: lower latch to register
    {0x81, 0x00, 0x00, 0x11, 0x18, 0x00, 3, 0},  // 55 XY: x write, y read
    {0x81, 0x00, 0x11, 0x00, 0x14, 0x00, 3, 0},  // 56 XY: both write
    {0x81, 0x00, 0x12, 0x12, 0x10, 0x00, 3, 0},  // 57 S1,x:ea S2,D2
    {0x82, 0x82, 0x00, 0x11, 0x00, 0x09, 3, 0},  // 58 S1,D1 #>xx,D2
    {0x82, 0x82, 0x00, 0x11, 0x08, 0x00, 3, 0},  // 59 S1,D1 y:ea,D2
    {0x82, 0x82, 0x11, 0x00, 0x04, 0x00, 3, 0},  // 60 S1,D1 S2,y:ea
    {0x84, 0x00, 0x00, 0x00, 0x04, 0x00, 3, 0},  // 61 register of bits 16-21 to y:
    {0x84, 0x00, 0x00, 0x00, 0x10, 0x00, 3, 0},  // 62 to x:
    {0x88, 0x90, 0x00, 0x00, 0x00, 0x00, 3, 0},  // 63 register to register
    {0x90, 0x00, 0x00, 0x00, 0x00, 0x00, 1, 0},  // 64 read register of bits 8-13
    {0x90, 0x3F, 0x00, 0x00, 0x00, 0x00, 3, 0},  // 65 it to lc
    {0x90, 0xC0, 0x00, 0x00, 0x00, 0x00, 3, 0},  // 66 it to register of bits 0-5
    {0xA0, 0x00, 0x00, 0x00, 0x00, 0x00, 1, 0},  // 67 read register of bits 0-5
    {0xA0, 0x00, 0x00, 0x00, 0x04, 0x00, 3, 0},  // 68 it to y:
    {0xA0, 0x00, 0x00, 0x00, 0x10, 0x00, 3, 0},  // 69 it to x:
    {0xA0, 0xA0, 0x00, 0x00, 0x00, 0x00, 3, 0},  // 70 it to register of bits 8-13
    {0xC0, 0x80, 0x00, 0x00, 0x00, 0x00, 3, 0},  // 71 address register to address register
    {0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 1, 1},  // 72 P read, mode 4
    {0xA0, 0x00, 0x00, 0x00, 0x00, 0x00, 1, 1},  // 73 read register of bits 0-5, mode 4
    {0x29, 0xC0, 0x00, 0x00, 0x00, 0x00, 3, 0},  // 74 lua: upper latch to register
    {0x90, 0x00, 0x00, 0x00, 0x00, 0x00, 3, 0},  // 75 btst register
    {0x90, 0x00, 0x00, 0x00, 0x04, 0x00, 3, 0},  // 76 movep register to y:
    {0x90, 0x00, 0x00, 0x00, 0x10, 0x00, 3, 0},  // 77 to x:
    {0x00, 0xA0, 0x00, 0x00, 0x08, 0x00, 3, 0},  // 78 movep y: to register
    {0x00, 0xA0, 0x00, 0x00, 0x20, 0x00, 3, 0},  // 79 x: to register
    {0x06, 0x0F, 0x0F, 0x00, 0x04, 0x00, 3, 0},  // 80 y0,b b,y:ea
    {0x06, 0x0E, 0x0E, 0x00, 0x04, 0x00, 3, 0},  // 81 y0,a a,y:ea
    {0x0F, 0x00, 0x04, 0x0F, 0x10, 0x00, 3, 0},  // 82 b,x:ea x0,b
    {0x0E, 0x00, 0x04, 0x0E, 0x10, 0x00, 3, 0},  // 83 a,x:ea x0,a
    {0x00, 0x00, 0x00, 0x00, 0x04, 0x09, 3, 0},  // 84 movep #>xx to y:
    {0x00, 0x00, 0x00, 0x00, 0x10, 0x09, 3, 0},  // 85 to x:
};

// ---- move records ------------------------------------------------------------
// w1 and w2 as DEC_MV1_* and DEC_MV2_*; w3 the next move kind and (10) the
// bit-13 clear. Bits 1, 2 and 4 of w1 and bits 0, 1, 2, 4, 11, 12 and 15 of w2
// carry no meaning of their own here: they are kept as given for the fetch and
// interrupt sequencing of the pipeline to settle. Bit 5 of w1 (condition
// taken) is the initial value: set where the transfer is unconditional; the
// run time sets it for a condition that holds.
const sim_move_record sim_dec_move_records[SIM_DEC_MOVE_RECORDS] = {
    {0x0000, 0x0000, 0x00},  //  0 nothing
    {0x0000, 0x0001, 0x08},  //  1
    {0x0000, 0x0001, 0x10},  //  2 address cycle of modes 5 and 7
    {0x0000, 0x0002, 0x02},  //  3 stop, wait: kind 1
    {0x0000, 0x0002, 0x08},  //  4
    {0x0000, 0x0002, 0x0E},  //  5 on to STOP/WAIT (kind 14)
    {0x0000, 0x0002, 0x10},  //  6
    {0x0000, 0x0321, 0x06},  //  7
    {0x0000, 0x0322, 0x06},  //  8
    {0x0000, 0xC802, 0x04},  //  9 do: push la, lc
    {0x0160, 0x038E, 0x00},  // 10 tcc
    {0x0020, 0x230A, 0x08},  // 11 rts, rti: pop
    {0x0060, 0x038E, 0x00},  // 12
    {0x0062, 0x0389, 0x10},  // 13 extension word
    {0x0062, 0x038A, 0x10},  // 14
    {0x0068, 0x038D, 0x00},  // 15 data-ALU instruction
    {0x0068, 0x038E, 0x00},  // 16 norm, div, inc, dec
    {0x0800, 0x0002, 0x08},  // 17 bit operation (ea)
    {0x0200, 0x070A, 0x0F},  // 18 jcc ea
    {0x0280, 0x070A, 0x0F},  // 19 jmp, jsr
    {0x0300, 0x070A, 0x0F},  // 20 jcc short
    {0x0600, 0x070A, 0x0F},  // 21 bit-test jump
    {0x0800, 0x0002, 0x08},  // 22 bit operation
    {0x2000, 0x0002, 0x08},  // 23 reset
    {0x2000, 0x0002, 0x10},  // 24
    {0x2072, 0x03AA, 0x05},  // 25 rep
    {0x3000, 0x0302, 0x01},  // 26 stop, wait
    {0x3000, 0x0302, 0x0C},  // 27 swi
    {0x4062, 0x038A, 0x01},  // 28
    {0x4062, 0x038A, 0x10},  // 29
    {0x4062, 0x038A, 0x0F},  // 30 (no selector or kind reaches it)
    {0x0060, 0x038E, 0x00},  // 31
    {0x0021, 0x9B8A, 0x08},  // 32 do: push the loop start and sr
    {0x0060, 0x998E, 0x00},  // 33
    {0x1000, 0x0366, 0x00},  // 34 rep starts
    {0x0000, 0x0001, 0x0D},  // 35 STOP/WAIT (kind 14)
    {0x0000, 0x0001, 0x0C},  // 36
    {0x1000, 0x0001, 0x0B},  // 37 trace or interrupt entry (kind 12)
    {0x1020, 0x0009, 0x0A},  // 38
    {0x0064, 0x008D, 0x00},  // 39
    {0x0000, 0x0001, 0x07},  // 40
    {0x0060, 0x009D, 0x00},  // 41
    {0x4062, 0x038A, 0x11},  // 42
    {0x0020, 0x038E, 0x00},  // 43 enddo
    {0x3000, 0x0002, 0x0C},  // 44 illegal
    {0x0062, 0x0389, 0x08},  // 45 movep immediate, extended core
};

const uint8_t sim_dec_move_of_kind[16] = {
    0,  // kind 0: the class's selector
    0,  // kind 1: 3 or 21 by opcode bits 16-19
    5, 15, 32, 34, 40, 41, 31, 0, 39, 38, 37, 36, 35, 33,
};

// ---- selectors -----------------------------------------------------------------
namespace {

constexpr uint32_t b(uint32_t op, int n) { return (op >> n) & 1; }
constexpr uint32_t mode(uint32_t op) { return (op >> 11) & 7; }
constexpr bool mode57(uint32_t op) { return mode(op) == 5 || mode(op) == 7; }
// "model below 4": 81000 and 81011, the base core.
constexpr bool base_core(uint32_t model) { return core_model_is_v1(model); }

// Control: the X or Y memory access of a register-memory move.
constexpr uint32_t c_mem(uint32_t op, uint32_t p, uint32_t q) {
  return b(op, 15) ? (b(op, 19) ? p : 37) : (b(op, 19) ? q : 62);
}
// Control of modes 5, 6 and 7: an address cycle, or the extension word.
constexpr uint32_t c_ea(uint32_t op, uint32_t s) {
  return mode(op) == 6 ? (s ? 0 : 2 + b(op, 10)) : 2;
}
constexpr uint8_t c6_t[16] = {50, 51, 48, 49, 46, 47, 52, 53, 22, 23, 20, 21, 18, 19, 24, 25};
constexpr uint32_t c6_i(uint32_t op) { return b(op, 15) * 8 + b(op, 19) * 4 + ((op >> 16) & 3); }

uint32_t c1(uint32_t op, uint32_t, uint32_t, uint32_t) {
  return b(op, 22) ? (b(op, 15) ? 31 : 55) : (b(op, 15) ? 32 : 56);
}
uint32_t c2(uint32_t op, uint32_t, uint32_t s, uint32_t k) {
  return k ? 35 : mode(op) <= 4 ? c_mem(op, 36, 61) : c_ea(op, s);
}
uint32_t c3(uint32_t op, uint32_t, uint32_t, uint32_t) { return c_mem(op, 36, 61); }
uint32_t c4(uint32_t op, uint32_t, uint32_t s, uint32_t k) {
  return k ? 35 : mode(op) <= 4 ? c_mem(op, 16, 17) : c_ea(op, s);
}
uint32_t c5(uint32_t op, uint32_t, uint32_t, uint32_t) { return c_mem(op, 16, 17); }
uint32_t c6(uint32_t op, uint32_t, uint32_t s, uint32_t k) {
  return k ? 35 : mode(op) <= 4 ? c6_t[c6_i(op)] : c_ea(op, s);
}
uint32_t c7(uint32_t op, uint32_t, uint32_t, uint32_t) { return c6_t[c6_i(op)]; }
uint32_t c8(uint32_t, uint32_t, uint32_t, uint32_t) { return 39; }
uint32_t c9(uint32_t op, uint32_t, uint32_t, uint32_t) { return 38 + (((op >> 16) & 7) < 6); }
uint32_t c10(uint32_t, uint32_t, uint32_t, uint32_t) { return 38; }
uint32_t c11(uint32_t, uint32_t, uint32_t, uint32_t) { return 63; }
uint32_t c12(uint32_t, uint32_t, uint32_t, uint32_t) { return 1; }
uint32_t c13(uint32_t op, uint32_t, uint32_t s, uint32_t k) {
  return k ? 58 : mode(op) <= 4 ? (b(op, 15) ? 59 : 60) : c_ea(op, s);
}
uint32_t c14(uint32_t op, uint32_t, uint32_t s, uint32_t k) {
  return k ? 33 : mode(op) <= 4 ? (b(op, 15) ? 34 : 57) : c_ea(op, s);
}
uint32_t c15(uint32_t op, uint32_t, uint32_t, uint32_t k) {
  return (op & 0xFC0E0) == 0xBC060 ? 75 : k ? 40 : 64;
}
uint32_t c16(uint32_t, uint32_t, uint32_t s, uint32_t) { return s ? 0 : 75; }
uint32_t c17(uint32_t op, uint32_t, uint32_t s, uint32_t) { return s ? 0 : b(op, 6) ? 11 : 15; }
uint32_t c18(uint32_t op, uint32_t, uint32_t, uint32_t k) {
  return k ? (b(op, 6) ? 8 : 12) : (b(op, 6) ? 9 : 13);
}
uint32_t c19(uint32_t op, uint32_t, uint32_t s, uint32_t) {
  return s ? 0 : mode57(op) ? 2 : b(op, 6) ? 11 : 15;
}
uint32_t c20(uint32_t op, uint32_t, uint32_t s, uint32_t k) {
  if (k) return b(op, 6) ? 8 : 12;
  if (s && mode(op) == 6) return 0;
  if (mode(op) == 4) return b(op, 6) ? 10 : 14;
  return b(op, 13) ? 2 : (b(op, 6) ? 9 : 13);
}
uint32_t c21(uint32_t op, uint32_t, uint32_t, uint32_t) {
  if (b(op, 13) && b(op, 11)) return 2;
  return b(op, 15) ? (b(op, 16) ? 80 : 81) : (b(op, 16) ? 82 : 83);
}
uint32_t c22(uint32_t op, uint32_t model, uint32_t s, uint32_t k) {
  const uint32_t c = b(op, 16), d = !b(op, 15);
  if (k == 2) return c ? 8 : 12;
  if (k) {
    if (mode(op) == 6) return base_core(model) ? 5 : 84 + !c;
    return d ? (b(op, 6) ? 8 : 12) : (c ? 8 : 12);
  }
  if (!b(op, 13)) return d ? (c ? 9 : 13) : (b(op, 6) ? 9 : 13);
  if (mode(op) == 4) return d ? (c ? 10 : 14) : (b(op, 6) ? 10 : 14);
  return c_ea(op, s);
}
uint32_t c23(uint32_t op, uint32_t, uint32_t s, uint32_t k) {
  const uint32_t a = !b(op, 15), c = b(op, 16);
  if (k) return a ? 6 : c ? 8 : 12;
  if (!b(op, 13)) return a ? (c ? 9 : 13) : 7;
  if (mode(op) == 4) return a ? (c ? 10 : 14) : 72;
  return mode(op) == 6 ? (s ? 0 : 2) : 2;
}
uint32_t c24(uint32_t op, uint32_t model, uint32_t, uint32_t k) {
  const bool f = !base_core(model) && ((op >> 12) & 3) == 0;
  const uint32_t a = !b(op, 15), c = b(op, 16);
  if (k) return a ? 40 : c ? 8 : 12;
  if (f) return a ? 78 + !c : 76 + !c;
  return a ? (c ? 9 : 13) : 64;
}
uint32_t c25(uint32_t op, uint32_t, uint32_t s, uint32_t k) {
  if (k) return b(op, 15) ? 41 : 6;
  if (!b(op, 13)) return b(op, 15) ? 7 : 67;
  if (mode(op) == 4) return 72 + !b(op, 15);
  return mode(op) == 6 ? (s ? 0 : 2) : 2;
}
uint32_t c26(uint32_t op, uint32_t, uint32_t, uint32_t k) {
  return k ? (b(op, 15) ? 41 : 6) : (b(op, 15) ? 7 : 67);
}
uint32_t c27(uint32_t, uint32_t, uint32_t s, uint32_t) { return s ? 0 : 65; }
uint32_t c28(uint32_t op, uint32_t, uint32_t s, uint32_t) {
  return s ? 0 : mode57(op) ? 2 : b(op, 6) ? 29 : 30;
}
uint32_t c29(uint32_t, uint32_t, uint32_t s, uint32_t) { return s ? 0 : 28; }
uint32_t c30(uint32_t op, uint32_t, uint32_t s, uint32_t) { return s ? 0 : b(op, 6) ? 29 : 30; }
constexpr uint32_t c33_of(uint32_t op) {
  return b(op, 15) ? (b(op, 6) ? 44 : 45) : (b(op, 6) ? 68 : 69);
}
uint32_t c31(uint32_t op, uint32_t, uint32_t s, uint32_t k) {
  return k ? 42 : mode(op) <= 4 ? c33_of(op) : c_ea(op, s);
}
uint32_t c32(uint32_t, uint32_t, uint32_t, uint32_t) { return 43; }
uint32_t c33(uint32_t op, uint32_t, uint32_t, uint32_t) { return c33_of(op); }
uint32_t c34(uint32_t op, uint32_t, uint32_t, uint32_t) { return b(op, 15) ? 66 : 70; }
uint32_t c35(uint32_t op, uint32_t, uint32_t, uint32_t k) {
  return k == 1 ? (b(op, 10) ? 74 : 54) : 3;
}
uint32_t c36(uint32_t, uint32_t, uint32_t, uint32_t) { return 71; }
uint32_t c37(uint32_t op, uint32_t, uint32_t, uint32_t) { return 26 + ((op & 3) == 2); }

// Move selectors: t is the effective-address mode.
uint32_t m1(uint32_t, uint32_t, uint32_t, uint32_t) { return 15; }
uint32_t m2(uint32_t, uint32_t, uint32_t t, uint32_t s) {
  return (t == 5 || t == 7) ? 2 : t == 6 ? (s ? 0 : 13) : 15;
}
uint32_t m3(uint32_t, uint32_t, uint32_t, uint32_t s) { return s ? 0 : 20; }
uint32_t m4(uint32_t, uint32_t, uint32_t, uint32_t s) { return s ? 0 : 19; }
uint32_t m5(uint32_t, uint32_t, uint32_t t, uint32_t s) {
  return s ? 0 : (t == 5 || t == 7) ? 6 : t == 6 ? 29 : 18;
}
uint32_t m6(uint32_t, uint32_t, uint32_t t, uint32_t s) {
  return s ? 0 : (t == 5 || t == 7) ? 6 : t == 6 ? 29 : 19;
}
uint32_t m7(uint32_t, uint32_t, uint32_t, uint32_t) { return 22; }
uint32_t m8(uint32_t, uint32_t, uint32_t, uint32_t s) { return s ? 0 : 28; }
uint32_t m9(uint32_t, uint32_t, uint32_t t, uint32_t s) {
  return s ? 0 : t == 4 ? 42 : (t == 5 || t == 7) ? 6 : 28;
}
uint32_t m10(uint32_t, uint32_t, uint32_t t, uint32_t s) {
  return (t == 5 || t == 7) ? 6 : t == 6 ? (s ? 0 : 14) : 17;
}
uint32_t m11(uint32_t, uint32_t, uint32_t t, uint32_t) { return (t == 5 || t == 7) ? 2 : 15; }
uint32_t m12(uint32_t op, uint32_t model, uint32_t t, uint32_t s) {
  if (t == 5 || t == 7) return 2;
  if (t == 6) return s ? 0 : (b(op, 10) && !base_core(model)) ? 45 : 13;
  return 1;
}
uint32_t m13(uint32_t, uint32_t, uint32_t t, uint32_t s) {
  return (t == 5 || t == 7) ? 2 : t == 6 ? (s ? 0 : 13) : 7;
}
uint32_t m14(uint32_t op, uint32_t model, uint32_t, uint32_t) {
  return (base_core(model) || ((op >> 12) & 3) != 0) ? 1 : 12;
}
uint32_t m15(uint32_t, uint32_t, uint32_t, uint32_t) { return 8; }
uint32_t m16(uint32_t, uint32_t, uint32_t, uint32_t s) { return s ? 0 : 25; }
uint32_t m17(uint32_t, uint32_t, uint32_t, uint32_t s) { return s ? 0 : 9; }
uint32_t m18(uint32_t, uint32_t, uint32_t t, uint32_t s) {
  return s ? 0 : (t == 5 || t == 7) ? 24 : 25;
}
uint32_t m19(uint32_t, uint32_t, uint32_t t, uint32_t s) {
  return s ? 0 : (t == 5 || t == 7) ? 6 : 9;
}
uint32_t m20(uint32_t, uint32_t, uint32_t t, uint32_t s) {
  return (t == 5 || t == 7) ? 6 : t == 6 ? (s ? 0 : 14) : 12;
}
uint32_t m21(uint32_t, uint32_t, uint32_t, uint32_t) { return 12; }
uint32_t m22(uint32_t, uint32_t, uint32_t, uint32_t) { return 4; }
uint32_t m23(uint32_t, uint32_t, uint32_t, uint32_t) { return 10; }
uint32_t m24(uint32_t, uint32_t, uint32_t, uint32_t) { return 16; }
uint32_t m25(uint32_t, uint32_t, uint32_t, uint32_t) { return 43; }
uint32_t m26(uint32_t, uint32_t, uint32_t, uint32_t s) { return s ? 0 : 26; }
uint32_t m27(uint32_t, uint32_t, uint32_t, uint32_t s) { return s ? 0 : 23; }
uint32_t m28(uint32_t, uint32_t, uint32_t, uint32_t s) { return s ? 0 : 11; }
uint32_t m29(uint32_t, uint32_t, uint32_t, uint32_t) { return 27; }
uint32_t m30(uint32_t, uint32_t, uint32_t, uint32_t) { return 44; }

// Value selectors. The routing of an effective-address operand: modes 0-4 the
// given value, mode 6 (the extension word into the lower latch) $19, modes 5
// and 7 (an address cycle through the output latch) $49 or $89.
constexpr uint32_t v_ea(uint32_t op, uint32_t s, uint32_t in_range) {
  return mode(op) <= 4 ? in_range : mode(op) == 6 ? (s ? 0 : 0x19) : (b(op, 10) ? 0x89 : 0x49);
}

uint32_t v1(uint32_t op, uint32_t, uint32_t, uint32_t) { return b(op, 10) ? 0x220E : 0x140E; }
uint32_t v2(uint32_t op, uint32_t, uint32_t s, uint32_t) {
  const uint32_t r = b(op, 19) ? (b(op, 10) ? 0x100E : 0x20E) : (b(op, 10) ? 0x200E : 0x40E);
  return v_ea(op, s, r);
}
uint32_t v3(uint32_t op, uint32_t, uint32_t, uint32_t) {
  return b(op, 19) ? (b(op, 10) ? 0x206 : 0x1006) : (b(op, 10) ? 0x406 : 0x2006);
}
uint32_t v4(uint32_t op, uint32_t, uint32_t s, uint32_t) {
  return v_ea(op, s, b(op, 10) ? 0x300E : 0x60E);
}
uint32_t v5(uint32_t op, uint32_t, uint32_t, uint32_t) { return b(op, 10) ? 0x606 : 0x3006; }
uint32_t v6(uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }
uint32_t v7(uint32_t, uint32_t, uint32_t, uint32_t) { return 0xE; }
uint32_t v8(uint32_t op, uint32_t, uint32_t s, uint32_t) {
  return v_ea(op, s, b(op, 10) ? 0x100E : 0x20E);
}
uint32_t v9(uint32_t op, uint32_t, uint32_t s, uint32_t) {
  return v_ea(op, s, b(op, 10) ? 0x200E : 0x40E);
}
uint32_t v10(uint32_t op, uint32_t, uint32_t s, uint32_t) {
  return s ? 0 : b(op, 10) ? 0x106 : 0x806;
}
uint32_t v11(uint32_t op, uint32_t, uint32_t s, uint32_t) {
  return s ? 0 : v_ea(op, 0, b(op, 10) ? 0x80E : 0x10E);
}
uint32_t v12(uint32_t op, uint32_t, uint32_t s, uint32_t k) {
  if (k) return b(op, 10) ? 0x106 : 0x806;
  return s ? 0 : b(op, 10) ? 0x12 : 0x22;
}
uint32_t v13(uint32_t op, uint32_t, uint32_t s, uint32_t k) {
  if (k) return b(op, 10) ? 0x106 : 0x806;
  if (s) return 0;
  return !b(op, 10) ? (b(op, 6) ? 0x1022 : 0x2022) : (b(op, 6) ? 0x212 : 0x412);
}
uint32_t v14(uint32_t op, uint32_t, uint32_t, uint32_t) {
  return b(op, 10) ? (b(op, 6) ? 0x206 : 0x406) : (b(op, 6) ? 0x1006 : 0x2006);
}
uint32_t v15(uint32_t op, uint32_t, uint32_t s, uint32_t k) {
  const uint32_t nb = !b(op, 10), d = b(op, 6);
  if (k) return nb ? 0x806 : 0x106;
  if (s) return 0;
  if (mode(op) == 4) return nb ? (d ? 0x22B : 0x42B) : (d ? 0x101B : 0x201B);
  if (mode57(op)) return nb ? 0x49 : 0x89;
  return nb ? (d ? 0x22A : 0x42A) : (d ? 0x101A : 0x201A);
}
uint32_t v16(uint32_t op, uint32_t, uint32_t s, uint32_t) {
  const uint32_t d = b(op, 6);
  return v_ea(op, s, b(op, 10) ? (d ? 0x100E : 0x200E) : (d ? 0x20E : 0x40E));
}
uint32_t v17(uint32_t op, uint32_t, uint32_t, uint32_t k) {
  if (k) return 0;
  if (b(op, 13) && b(op, 11)) return b(op, 10) ? 0x89 : 0x49;
  return b(op, 10) ? 0x100E : 0x20E;
}
uint32_t v18(uint32_t op, uint32_t, uint32_t, uint32_t k) {
  if (k) return 0;
  if (b(op, 13) && b(op, 11)) return b(op, 10) ? 0x89 : 0x49;
  return b(op, 10) ? 0x200E : 0x40E;
}
// movep x:ea <-> x:<<pp. "A on 81000 and 81011, B on the other types" for an
// immediate operand is read as the class values $A and $B: the extended core
// clears bit 13 at once and so takes one cycle less, matching control
// records 84/85 against 5 and move record 45 against 13.
uint32_t v19(uint32_t op, uint32_t model, uint32_t s, uint32_t k) {
  const uint32_t f3 = !b(op, 15), f4 = !b(op, 10), c = b(op, 16), d = b(op, 6);
  if (k) {
    if (mode(op) == 6) return 3;
    return f3 ? (f4 ? (d ? 0x206 : 0x406) : (d ? 0x1006 : 0x2006))
              : (f4 ? (c ? 0x1006 : 0x2006) : (c ? 0x206 : 0x406));
  }
  const uint32_t a = f3 ? (f4 ? (c ? 0x100A : 0x200A) : (c ? 0x20A : 0x40A))
                        : (f4 ? (d ? 0x20A : 0x40A) : (d ? 0x100A : 0x200A));
  if (!b(op, 13)) return a;
  if (mode(op) == 4) return a | 1;
  if (mode(op) == 6) return s ? 0 : f4 ? 0x19 : base_core(model) ? 0xA : 0xB;
  return b(op, 10) ? 0x89 : 0x49;
}
// movep p:ea <-> x:<<pp; "b ? A : 19" for mode 6 is the class value $A.
uint32_t v20(uint32_t op, uint32_t, uint32_t s, uint32_t k) {
  const uint32_t a = !b(op, 15), bb = b(op, 10), c = b(op, 16);
  if (k) return a ? (bb ? 0x80E : 0x10E) : bb ? (c ? 0x20E : 0x40E) : (c ? 0x100E : 0x200E);
  const uint32_t r = a ? (bb ? (c ? 0x20A : 0x40A) : (c ? 0x100A : 0x200A)) : (bb ? 0x80A : 0x10A);
  if (!b(op, 13)) return r;
  if (mode(op) == 4) return r | 1;
  if (mode(op) == 6) return s ? 0 : bb ? 0xA : 0x19;
  return bb ? 0x89 : 0x49;
}
uint32_t v21(uint32_t op, uint32_t, uint32_t, uint32_t) {
  return b(op, 16) ? (b(op, 10) ? 0x206 : 0x1006) : (b(op, 10) ? 0x406 : 0x2006);
}
uint32_t v22(uint32_t op, uint32_t, uint32_t s, uint32_t) {
  return v_ea(op, s, b(op, 10) ? 0x80E : 0x10E);
}
uint32_t v23(uint32_t op, uint32_t, uint32_t, uint32_t) { return b(op, 10) ? 0x106 : 0x806; }
uint32_t v24(uint32_t op, uint32_t, uint32_t s, uint32_t) {
  if (s) return 0;
  if (mode57(op)) return b(op, 10) ? 0x89 : 0x49;
  return !b(op, 10) ? (b(op, 6) ? 0x20E : 0x40E) : (b(op, 6) ? 0x100E : 0x200E);
}
uint32_t v25(uint32_t op, uint32_t, uint32_t, uint32_t) { return b(op, 10) ? 0x86 : 0x46; }

}  // namespace

// ---- classes -------------------------------------------------------------------
// Selectors and attribute words A and B of every class (the class numbers of
// the instruction-set table). Bits 2, 3 and 10 of the attribute words are
// named by the classes that carry them (DEC_A_JUMP_EA, DEC_A_TCC_ADDR,
// DEC_A_TEST_ONLY); nothing beyond that is read into them.
const sim_dec_class sim_dec_classes[SIM_DEC_CLASSES] = {
    {c1, m1, v1, 0, 0},              //   0 XY memory
    {c2, m2, v2, 0, 0},              //   1 X/Y memory, n register
    {c3, m1, v3, 0, 0},              //   2 the same, short address
    {c2, m2, v2, 0, 0},              //   3 X/Y memory, r register
    {c3, m1, v3, 0, 0},              //   4 the same, short address
    {c4, m2, v2, 0, 0},              //   5 X/Y memory, accumulator part
    {c5, m1, v3, 0, 0},              //   6 the same, short address
    {c4, m2, v2, 0, 0},              //   7 X/Y memory, x0-y1
    {c5, m1, v3, 0, 0},              //   8 the same, short address
    {c6, m2, v4, 0, 0},              //   9 L memory
    {c7, m1, v5, 0, 0},              //  10 L memory, short address
    {c8, m1, v6, 0, 0},              //  11 immediate short, n register
    {c8, m1, v6, 0, 0},              //  12 immediate short, r register
    {c9, m1, v6, 0, 0},              //  13 immediate short, accumulator part
    {c10, m1, v6, 0, 0},             //  14 immediate short, x0-y1
    {c11, m1, v6, 0, 0},             //  15 register to register
    {c11, m1, v6, 0, 0},             //  16
    {c11, m1, v6, 0, 0},             //  17
    {c12, m1, v7, 0, 0},             //  18 address register update
    {c12, m1, v6, 0, 0},             //  19 no move
    {c13, m2, v8, 0, 0},             //  20 register and Y memory
    {c14, m2, v9, 0, 0},             //  21 X memory and register
    {c12, m3, v10, 0x2000, 0},       //  22 jscc short
    {c12, m3, v10, 0x2000, 0},       //  23 jcc short
    {c12, m4, v10, 0x2000, 0},       //  24 jsr short
    {c12, m4, v10, 0x2000, 0},       //  25 jmp short
    {c12, m5, v11, 0x0004, 0x0004},  //  26 jscc ea
    {c12, m6, v11, 0x0004, 0x0004},  //  27 jsr ea
    {c15, m7, v6, 0, 0},             //  28 btst register
    {c15, m7, v6, 0, 0},             //  29 bchg register
    {c16, m8, v12, 0, 0},            //  30 jsset register
    {c16, m8, v12, 0, 0},            //  31 jsclr register
    {c17, m8, v13, 0x4000, 0x4000},  //  32 jsset I/O short
    {c17, m8, v13, 0x4000, 0x4000},  //  33 jsclr I/O short
    {c18, m7, v14, 0x4400, 0x4400},  //  34 btst I/O short
    {c18, m7, v14, 0x4000, 0x4000},  //  35 bchg I/O short
    {c19, m9, v15, 0, 0},            //  36 jsset ea
    {c19, m9, v15, 0, 0},            //  37 jsclr ea
    {c20, m10, v16, 0x0400, 0x0400}, //  38 btst ea
    {c20, m10, v16, 0, 0},           //  39 bchg ea
    {c17, m8, v13, 0, 0},            //  40 jsset short
    {c17, m8, v13, 0, 0},            //  41 jsclr short
    {c18, m7, v14, 0x0400, 0x0400},  //  42 btst short
    {c18, m7, v14, 0, 0},            //  43 bchg short
    {c12, m5, v11, 0x0004, 0x0004},  //  44 jcc ea
    {c12, m6, v11, 0x0004, 0x0004},  //  45 jmp ea
    {c15, m7, v6, 0, 0},             //  46 bset register
    {c15, m7, v6, 0, 0},             //  47 bclr register
    {c16, m8, v12, 0, 0},            //  48 jset register
    {c16, m8, v12, 0, 0},            //  49 jclr register
    {c17, m8, v13, 0x4000, 0x4000},  //  50 jset I/O short
    {c17, m8, v13, 0x4000, 0x4000},  //  51 jclr I/O short
    {c18, m7, v14, 0x4000, 0x4000},  //  52 bset I/O short
    {c18, m7, v14, 0x4000, 0x4000},  //  53 bclr I/O short
    {c19, m9, v15, 0, 0},            //  54 jset ea
    {c19, m9, v15, 0, 0},            //  55 jclr ea
    {c20, m10, v16, 0, 0},           //  56 bset ea
    {c20, m10, v16, 0, 0},           //  57 bclr ea
    {c17, m8, v13, 0, 0},            //  58 jset short
    {c17, m8, v13, 0, 0},            //  59 jclr short
    {c18, m7, v14, 0, 0},            //  60 bset short
    {c18, m7, v14, 0, 0},            //  61 bclr short
    {c21, m11, v17, 0, 0},           //  62 Y-side exchange, b
    {c21, m11, v18, 0, 0},           //  63 X-side exchange, b
    {c21, m11, v17, 0, 0},           //  64 Y-side exchange, a
    {c22, m12, v19, 0x1000, 0x1000}, //  65 movep x/y memory
    {c23, m13, v20, 0x1000, 0x1000}, //  66 movep p memory
    {c24, m14, v21, 0x1000, 0x1000}, //  67 movep register
    {c21, m11, v18, 0, 0},           //  68 X-side exchange, a
    {c25, m13, v22, 0, 0},           //  69 move p memory
    {c26, m15, v23, 0, 0},           //  70 move p memory, short
    {c27, m16, v6, 0, 0},            //  71 rep register
    {c27, m17, v12, 0, 0},           //  72 do register
    {c28, m18, v24, 0, 0},           //  73 rep ea
    {c28, m19, v15, 0, 0},           //  74 do ea
    {c29, m16, v6, 0, 0},            //  75 rep immediate
    {c29, m17, v12, 0, 0},           //  76 do immediate
    {c30, m16, v14, 0, 0},           //  77 rep short
    {c30, m17, v13, 0, 0},           //  78 do short
    {c31, m20, v16, 0, 0},           //  79 move control ea
    {c31, m20, v16, 0, 0},           //  80 move m register ea
    {c32, m21, v6, 0, 0},            //  81 move immediate to control
    {c32, m21, v6, 0, 0},            //  82 move immediate to m register
    {c33, m21, v14, 0, 0},           //  83 move control short
    {c33, m21, v14, 0, 0},           //  84 move m register short
    {c34, m21, v6, 0, 0},            //  85 move register and control
    {c34, m21, v6, 0, 0},            //  86 move register and m register
    {c35, m22, v25, 0, 0},           //  87 lua to n register
    {c35, m22, v25, 0, 0},           //  88 lua to r register
    {c36, m23, v6, 0x0208, 0x0208},  //  89 tcc with address registers
    {c12, m23, v6, 0x0200, 0x0200},  //  90 tcc
    {c12, m24, v7, 0x0800, 0x0800},  //  91 norm
    {c12, m24, v6, 0, 0},            //  92 div
    {c12, m21, v6, 0, 0},            //  93 debugcc
    {c12, m21, v6, 0, 0},            //  94 debug
    {c37, m21, v6, 0x0020, 0x0020},  //  95 ori
    {c37, m21, v6, 0x0040, 0x0040},  //  96 andi
    {c12, m25, v6, 0x0100, 0x0100},  //  97 enddo
    {c12, m26, v6, 0x0001, 0},       //  98 stop
    {c12, m26, v6, 0x0002, 0},       //  99 wait
    {c12, m27, v6, 0x0010, 0},       // 100 reset
    {c12, m28, v6, 0, 0},            // 101 rts
    {c12, m24, v6, 0, 0},            // 102 dec
    {c12, m24, v6, 0, 0},            // 103 inc
    {c12, m29, v6, 0x0080, 0x0080},  // 104 swi
    {c12, m30, v6, 0x8080, 0x8080},  // 105 illegal
    {c12, m28, v6, 0, 0},            // 106 rti
    {c12, m21, v6, 0, 0},            // 107 nop
    {c12, m30, v6, 0x8080, 0x8080},  // 108 no form
    {c12, m24, v6, 0, 0},            // 109 multiply with a shift count
};

// ---- lookups -------------------------------------------------------------------
namespace {
uint32_t ctl_of_class(uint32_t cls, uint32_t op, uint32_t model, uint32_t kind, uint32_t s) {
  if (kind == 0) return sim_dec_classes[cls].ctl(op, model, s, 0);
  if (kind <= 2) return sim_dec_classes[cls].ctl(op, model, 0, kind);
  return kind == 3 ? 4 : 0;
}
uint32_t move_of_class(uint32_t cls, uint32_t op, uint32_t model, uint32_t kind, uint32_t s) {
  if (kind == 0) return sim_dec_classes[cls].move(op, model, mode(op), s);
  if (kind == 1) return ((op >> 16) & 0xF) == 0 ? 3 : 21;
  return sim_dec_move_of_kind[kind & 15];
}
uint32_t value_of_class(uint32_t cls, uint32_t op, uint32_t model, uint32_t kind, uint32_t s) {
  if (kind == 0) return sim_dec_classes[cls].value(op, model, s, 0);
  if (kind == 1) return sim_dec_classes[cls].value(op, model, 0, 1);
  return kind == 3 ? 6 : 0;
}
}  // namespace

uint32_t sim_dec_ctl_index(uint32_t op, uint32_t model, uint32_t kind, uint32_t s) {
  op &= 0xFFFFFF;
  return ctl_of_class(sim_class_of(op, model), op, model, kind, s);
}
uint32_t sim_dec_move_index(uint32_t op, uint32_t model, uint32_t kind, uint32_t s) {
  op &= 0xFFFFFF;
  return move_of_class(sim_class_of(op, model), op, model, kind, s);
}
const sim_ctl_record& sim_dec_ctl_record(uint32_t op, uint32_t model, uint32_t kind, uint32_t s) {
  return sim_dec_ctl_records[sim_dec_ctl_index(op, model, kind, s)];
}
const sim_move_record& sim_dec_move_record(uint32_t op, uint32_t model, uint32_t kind, uint32_t s) {
  return sim_dec_move_records[sim_dec_move_index(op, model, kind, s)];
}
uint32_t sim_dec_class_value(uint32_t op, uint32_t model, uint32_t kind, uint32_t s) {
  op &= 0xFFFFFF;
  return value_of_class(sim_class_of(op, model), op, model, kind, s);
}
uint32_t sim_dec_class_pair(uint32_t op, uint32_t model, uint32_t s) {
  const sim_dec_class& c = sim_dec_classes[sim_class_of(op & 0xFFFFFF, model)];
  return s ? c.attr_b : c.attr_a;
}

void sim_dec_fill(sim_dec_entry& e, uint32_t op, uint32_t model) {
  op &= 0xFFFFFF;
  const uint32_t cls = sim_class_of(op, model);
  e.key = sim_dec_key(op, model);
  e.cls = uint8_t(cls);
  e.legal = uint8_t(sim_dec_check_legal(op, model));
  e.move_k1 = uint8_t(move_of_class(cls, op, model, 1, 0));
  e.pad = 0;
  e.words = uint8_t(sim_dec_words(op, cls));
  e.attr[0] = sim_dec_classes[cls].attr_a;
  e.attr[1] = sim_dec_classes[cls].attr_b;
  e.short_addr[0] = uint16_t(sim_dec_short_address(op, e.attr[0]));
  e.short_addr[1] = uint16_t(sim_dec_short_address(op, e.attr[1]));
  // Without bit 13 the cleared copy is the opcode itself.
  const uint32_t copies = (op & 0x2000) ? 2 : 1;
  for (uint32_t c = 0; c < copies; ++c) {
    const uint32_t o = c ? op & ~0x2000u : op;
    for (uint32_t s = 0; s < 2; ++s) {
      e.ctl[c][s] = uint8_t(ctl_of_class(cls, o, model, 0, s));
      e.move[c][s] = uint8_t(move_of_class(cls, o, model, 0, s));
      e.value[c][s] = uint16_t(value_of_class(cls, o, model, 0, s));
    }
    e.ctl[c][2] = uint8_t(ctl_of_class(cls, o, model, 1, 0));
    e.ctl[c][3] = uint8_t(ctl_of_class(cls, o, model, 2, 0));
    e.value[c][2] = uint16_t(value_of_class(cls, o, model, 1, 0));
  }
  if (copies == 1) {
    for (int i = 0; i < 4; ++i) e.ctl[1][i] = e.ctl[0][i];
    for (int i = 0; i < 2; ++i) e.move[1][i] = e.move[0][i];
    for (int i = 0; i < 3; ++i) e.value[1][i] = e.value[0][i];
  }
  // The instruction's cycles follow its move kinds from kind 0 until the
  // chain returns to kind 0 without a cleared bit 13 (a new instruction), or
  // reaches the kinds of an exception entry (12, 13): those cycles belong to
  // the interrupt sequence that the vector's own words make.
  uint32_t kind = 0, b13 = 0, n = 0, fetches = 0;
  while (n < 8) {
    const sim_move_record& m = sim_dec_move_records[sim_dec_entry_move(e, b13, kind, 0)];
    if (m.w2 & DEC_MV2_FETCH) fetches |= 1u << n;
    ++n;
    kind = m.w3 & DEC_MV3_KIND;
    if (m.w3 & DEC_MV3_CLEAR_B13) {
      if (b13 || !(op & 0x2000)) break;
      b13 = 1;
    } else if (kind == 0) {
      break;
    }
    if (kind == 12 || kind == 13) break;
  }
  e.cycles = uint8_t(n);
  e.fetches = uint8_t(fetches);
}

uint32_t sim_dec_words(uint32_t op, uint32_t cls) {
  switch (cls) {
    // bit jumps (the target) and do (the loop end)
    case 30: case 31: case 32: case 33: case 36: case 37: case 40: case 41:
    case 48: case 49: case 50: case 51: case 54: case 55: case 58: case 59:
    case 72: case 74: case 76: case 78:
      return 2;
    // forms with an effective address in bits 8-13: mode 6 is the extension word
    case 1: case 3: case 5: case 7: case 9: case 20: case 21: case 26: case 27:
    case 38: case 39: case 44: case 45: case 56: case 57: case 62: case 63: case 64:
    case 65: case 66: case 68: case 69: case 73: case 79: case 80:
      return ((op >> 11) & 7) == 6 ? 2 : 1;
    default:
      return 1;
  }
}

// ---- operand selectors of the control records ---------------------------------------
namespace {
constexpr uint8_t xx_code[4] = {4, 5, 14, 15};  // x0 x1 a b
constexpr uint8_t yy_code[4] = {6, 7, 14, 15};  // y0 y1 a b
// A five-bit register code kept in bits 21-20 (high two) and 18-16 (low three).
constexpr uint32_t split_code(uint32_t op) { return ((op >> 17) & 0x18) | ((op >> 16) & 7); }
}  // namespace

uint32_t sim_dec_x_src(uint32_t sel, uint32_t op) {
  if (!(sel & 0x80)) return sel & 0x3F;
  switch (sel & 0x7F) {
    case 1: return xx_code[(op >> 18) & 3];
    case 2: return 14 + b(op, 19);
    case 4: return split_code(op);
    case 8: return (op >> 13) & 0x1F;
    case 16: return (op >> 8) & 0x3F;
    case 32: return op & 0x3F;
    case 64: return 16 + ((op >> 8) & 7);
  }
  return 0;
}

uint32_t sim_dec_x_dst(uint32_t sel, uint32_t x_src_sel, uint32_t op) {
  if (!(sel & 0x80)) return sel & 0x3F;
  switch (sel & 0x7F) {
    case 1: return xx_code[(op >> 18) & 3];
    case 2: return 4 + b(op, 18);
    case 4: return split_code(op);
    case 8: return (op >> 16) & 0x1F;
    case 16: return (op >> 8) & 0x1F;
    case 32: return (op >> 8) & 0x3F;
    case 64: return op & 0x3F;
  }
  // The address register of a tcc with address registers.
  return (x_src_sel & 0x40) ? 16 + (op & 7) : 0;
}

uint32_t sim_dec_y_src(uint32_t sel, uint32_t op) {
  if (!(sel & 0x10)) return sel & 0xF;
  switch (sel & 7) {
    case 1: return yy_code[(op >> 16) & 3];
    case 2: return 14 + b(op, 17);
    case 4: return ((op >> 16) & 7) + 8 * b(op, 20);
  }
  return 0;
}

uint32_t sim_dec_y_dst(uint32_t sel, uint32_t op) {
  if (!(sel & 0x10)) return sel & 0xF;
  switch (sel & 7) {
    case 1: return yy_code[(op >> 16) & 3];
    case 2: return 6 + b(op, 16);
    case 4: return ((op >> 16) & 7) + 8 * b(op, 20);
  }
  return 0;
}

// ori and andi: the byte goes where the register field (bits 0-1) puts it:
// bits 8-15 for mr, the low byte for ccr and omr. andi (bit 6 clear) fills
// the other bits with ones so that the AND keeps them; ori leaves them 0.
uint32_t sim_dec_immediate(uint32_t imm, uint32_t op, uint32_t ext) {
  const uint32_t byte = (op >> 8) & 0xFF;
  switch (imm & 0x3E) {
    case DEC_IMM_BYTE_PLACED: {
      const bool mr = (op & 3) == 0;
      uint32_t v = mr ? byte << 8 : byte;
      if (!b(op, 6)) v |= mr ? 0xFF00FF : 0xFFFF00;
      return v;
    }
    case DEC_IMM_12: return ((op & 0xF) << 8) | byte;
    case DEC_IMM_EXT: return ext & 0xFFFFFF;
    case DEC_IMM_HIGH_BYTE: return byte << 16;
    case DEC_IMM_LOW_BYTE: return byte;
  }
  return 0;
}

}  // namespace DSP_NS
