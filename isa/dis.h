// Disassembler of the DSP81000 family: one instruction (opcode word and the
// word after it) to text, its length, and the memory addresses it will use.
// The class lookup and the legality predicates serve the simulator's decoder.
#pragma once
#include <cstdint>

#include "base/config.h"
#include "isa/isa_classes.h"

namespace DSP_NS {

// The caller's address snapshot: words 0-4 are the caller's, 5-28 hold
// r0-r7, n0-n7 and m0-m7 in, 29-33 are written by the disassembler.
struct dis_snapshot {
  uint32_t w[34];
};
enum : int {
  DIS_SNAP_R = 5,
  DIS_SNAP_N = 13,
  DIS_SNAP_M = 21,
  DIS_SNAP_LEN = 29,
  DIS_SNAP_FLAGS = 30,
  DIS_SNAP_P = 31,
  DIS_SNAP_X = 32,
  DIS_SNAP_Y = 33,
};
// Operand flags (word 30).
enum : uint32_t {
  DIS_OP_P = 0x01,
  DIS_OP_X = 0x02,
  DIS_OP_Y = 0x04,
  DIS_OP_L = 0x08,
  DIS_OP_Y_IN_X = 0x10,   // a Y address written to the X word
  DIS_OP_X_IN_Y = 0x20,   // an X address written to the Y word
  DIS_OP_P_SECOND = 0x40, // a P address in the X word
  DIS_OP_P_THIRD = 0x80,  // a P address in the Y word
};

// The caller's text buffer must hold this many characters; no text is longer.
constexpr int DIS_TEXT_SIZE = 80;

// Entries of the device types' extension records. words[0] is the opcode,
// words[1] the word after it. Result: 1 or 2 words, 0 for an undefined word
// (printed "dc $word"). sr and omr are accepted and not used.
int dis_line_v1(const uint32_t* words, char* text, uint32_t sr, uint32_t omr, dis_snapshot* snap);
int dis_line_v4(const uint32_t* words, char* text, uint32_t sr, uint32_t omr, dis_snapshot* snap);
int dis_line_v8(const uint32_t* words, char* text, uint32_t sr, uint32_t omr, dis_snapshot* snap);
// The same for the core variant of the last entry call.
int dis_decode(const uint32_t* words, char* text, dis_snapshot* snap);
extern uint32_t dis_variant;

// Class lookup: for variants 1-3 (extended-core rows skipped) and above 3.
uint32_t dis_class_of(uint32_t word);
uint32_t dis_class_of_ext(uint32_t word);

// Legality predicates by class: 1 legal, 0 illegal, 2 for the class of no form.
typedef int (*dis_legal_fn)(uint32_t word);
extern const dis_legal_fn dis_legal_table[IC_COUNT];

// Fills words 30-33 of the snapshot from the operands of the last instruction.
void dis_predict_addresses(dis_snapshot* snap, uint32_t ext);
// The address arithmetic of an address register update (16-bit values).
uint32_t dis_modifier_add(uint32_t r, uint32_t offset, int subtract, uint32_t m, uint32_t variant);

}  // namespace DSP_NS
