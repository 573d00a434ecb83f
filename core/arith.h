// Arithmetic on dsp_value records in the value model of a device type: one,
// two or three data words of 16, 24 or 32 bits with a 4- or 8-bit extension
// word, read as integers or signed fractions, and the IEEE variants of a
// floating-point core (mode bit 0x80). Integer arithmetic wraps within the
// words; conversions from doubles round or truncate and saturate.
//
// Operators take (left, right), leave the result in left and return 1, or
// leave the error in the status (base/status.h) and return 0. They read
// expr_mode, the mode word of the evaluation in progress.
#pragma once
#include <cstdint>

#include "base/config.h"
#include "base/dsp_value.h"
#include "model/devtype.h"

namespace DSP_NS {

// Mode word bits read here and by the evaluator.
constexpr uint32_t MODE_W16 = CF_W16;
constexpr uint32_t MODE_W24 = CF_W24;
constexpr uint32_t MODE_CLASS32 = CF_CLASS32;
constexpr uint32_t MODE_EXT4 = CF_EXT4;
constexpr uint32_t MODE_SPLIT16 = CF_SPLIT16;
constexpr uint32_t MODE_ADDR16 = CF_ADDR16;
constexpr uint32_t MODE_FORCE20 = CF_FORCE20;
constexpr uint32_t MODE_FORCE24 = CF_FORCE24;
constexpr uint32_t MODE_FORCE16 = CF_FORCE16;
constexpr uint32_t MODE_FLOAT_CORE = CF_FLOAT;
constexpr uint32_t MODE_NO_REGS = CF_NO_REGS;

// Width classes of a value's flags (copied from a value_format).
constexpr uint32_t VF_CLASS4 = 0x80000000u;
constexpr uint32_t VF_CLASS8 = 0x40000000u;
constexpr uint32_t VF_CLASS12 = 0x20000000u;
constexpr uint32_t VF_CLASS16 = 0x10000000u;
constexpr uint32_t VF_CLASS20 = 0x08000000u;
constexpr uint32_t VF_CLASS24 = 0x04000000u;
constexpr uint32_t VF_CLASS32 = 0x02000000u;
constexpr uint32_t VF_CLASSES = 0xFE000000u;  // every width class bit
constexpr uint32_t VF_MARK48 = 0x00800000u;
constexpr uint32_t VF_MARK56 = 0x00100000u;

extern uint32_t expr_mode;

// Comparison operator codes of expr_compare.
enum expr_cmp_op { EXPR_LT, EXPR_GT, EXPR_LE, EXPR_GE, EXPR_EQ, EXPR_NE };

// Word geometry of a mode word.
struct arith_geom {
  int w;         // data word width
  uint32_t m;    // word mask
  uint32_t s;    // word sign bit
  int e;         // extension width
  uint32_t em;   // extension mask
  uint32_t es;   // extension sign bit
};
arith_geom arith_geometry(uint32_t mode);

// Word count of a value: 1, 2 or 3.
int expr_word_count(const dsp_value* v);
// Fraction width of a one-word value.
int expr_frac_width(uint32_t mode, uint32_t flags);
inline bool expr_is_float(const dsp_value* v) { return (v->flags & DV_FLOAT) != 0; }

// Binary operators, fixed mode and floating core.
int expr_add(dsp_value* l, dsp_value* r);
int expr_sub(dsp_value* l, dsp_value* r);
int expr_mul(dsp_value* l, dsp_value* r);
int expr_div(dsp_value* l, dsp_value* r);
int expr_mod(dsp_value* l, dsp_value* r);
int expr_or(dsp_value* l, dsp_value* r);
int expr_and(dsp_value* l, dsp_value* r);
int expr_xor(dsp_value* l, dsp_value* r);
int expr_shl(dsp_value* l, dsp_value* r);
int expr_shr(dsp_value* l, dsp_value* r);
int expr_land(dsp_value* l, dsp_value* r);
int expr_lor(dsp_value* l, dsp_value* r);
int expr_compare(dsp_value* l, dsp_value* r, int op);
int expr_add_fc(dsp_value* l, dsp_value* r);
int expr_sub_fc(dsp_value* l, dsp_value* r);
int expr_mul_fc(dsp_value* l, dsp_value* r);
int expr_div_fc(dsp_value* l, dsp_value* r);
int expr_mod_fc(dsp_value* l, dsp_value* r);
int expr_or_fc(dsp_value* l, dsp_value* r);
int expr_and_fc(dsp_value* l, dsp_value* r);
int expr_xor_fc(dsp_value* l, dsp_value* r);
int expr_shl_fc(dsp_value* l, dsp_value* r);
int expr_shr_fc(dsp_value* l, dsp_value* r);
int expr_land_fc(dsp_value* l, dsp_value* r);
int expr_lor_fc(dsp_value* l, dsp_value* r);
int expr_compare_fc(dsp_value* l, dsp_value* r, int op);

// Unary operations.
int expr_negate(dsp_value* v);
int expr_negate_fc(dsp_value* v);
int expr_complement(dsp_value* v);
int expr_complement_fc(dsp_value* v);
int expr_not(dsp_value* v);
int expr_not_fc(dsp_value* v);
int expr_truth(const dsp_value* v);     // 1 non-zero, 0 zero, -1 negative
int expr_truth_fc(const dsp_value* v);
void expr_normalize(dsp_value* v);

// Conversions, fixed mode.
double expr_frac_to_double(uint32_t mode, const dsp_value* v);
double expr_long_frac_to_double(uint32_t mode, const dsp_value* v);
double expr_acc_to_double(uint32_t mode, const dsp_value* v);
void expr_double_to_frac(uint32_t mode, double d, dsp_value* v);
void expr_double_to_long_frac(uint32_t mode, double d, dsp_value* v);
void expr_double_to_acc(uint32_t mode, double d, dsp_value* v);
// Conversions, floating core.
double expr_single_to_double(uint32_t bits);
uint32_t expr_double_to_single(double d);
double expr_ext_float_to_double(const dsp_value* v);
void expr_double_to_ext_float(double d, dsp_value* v);

// Long decimal printing: remainder (last nine digits) in out[0], quotient in
// out[1]. value_flags tells a two-word value of 32-bit class apart.
void expr_split_decimal3(uint32_t mode, const uint32_t* words, uint32_t out[2]);
void expr_split_decimal2(uint32_t mode, const uint32_t* words, uint32_t out[2],
                         uint32_t value_flags = 0);
// The same for a DSP value of two or three words. Its words are data words
// whatever its width class: a 32-bit register read into an expression is
// already split into data words, so it is not split again.
void expr_split_value_decimal(uint32_t mode, const dsp_value& v, uint32_t out[2]);

}  // namespace DSP_NS
