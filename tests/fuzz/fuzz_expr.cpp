// The DSP expression evaluator, through each of its entries.
//   The evaluator stops inside the text, gives a value or an error text, and
//   changes nothing on the target (registers and memory are only read).
//   The same text evaluates to the same value twice.
//
// Input: the entry (and the mask of the masked entry), then the text.
#include <cstring>
#include <memory>

#include "cmd/cmd.h"
#include "core/expr.h"
#include "fuzz/fuzz_env.h"
#include "model/device.h"

namespace {

using fuzz::check;

fuzz::target_state before, after;

struct outcome {
  bool ok;
  hw::dsp_value v;
  long used;
};

outcome evaluate(const char* text, int entry, uint32_t mask) {
  uint32_t mode = hw::dev_core_flags(hw::cur_type);
  hw::expr_cursor = text;
  hw::expr_status = 0;
  hw::dsp_value* v = nullptr;
  switch (entry) {
    case 0: v = hw::expr_parse(mode); break;
    case 1: v = hw::expr_parse_forced_int(mode); break;
    case 2: v = hw::expr_parse_forced_value(mode); break;
    default: v = hw::expr_parse_masked(mode, mask); break;
  }
  outcome o{v != nullptr, {}, hw::expr_cursor - text};
  if (v) {
    o.v = *v;
    hw::expr_free(v);
  }
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  int entry = data[0] & 3;
  uint32_t mask = 0xffffffu >> (data[0] >> 2 & 31);
  std::unique_ptr<char[]> text(new char[size]);
  memcpy(text.get(), data + 1, size - 1);
  text[size - 1] = 0;
  long len = long(strlen(text.get()));
  hw::dev_make_current(0);
  fuzz::snapshot(&before);
  hw::cmd_error_text = "";
  outcome a = evaluate(text.get(), entry, mask);
  fuzz::snapshot(&after);
  fuzz::check_same(before, after, "evaluating changed the target");
  check(a.used >= 0 && a.used <= len, "the evaluator stopped outside the text");
  outcome b = evaluate(text.get(), entry, mask);
  check(a.ok == b.ok && a.used == b.used, "the same text evaluates differently");
  if (a.ok) check(memcmp(&a.v, &b.v, sizeof a.v) == 0, "the same text gives another value");
  return 0;
}
