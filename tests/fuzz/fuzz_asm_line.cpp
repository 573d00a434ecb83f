// The one-line assembler.
//   A line that assembles gives words that disassemble to an instruction of
//   as many words, and that text assembles again to words printing the same
//   text (two encodings of one text are allowed: the text is compared).
//   Assembling changes nothing on the target: its expressions only read.
//
// Input: the line.
#include <cstring>
#include <memory>

#include "cmd/cmd.h"
#include "fuzz/fuzz_env.h"
#include "core/asm.h"
#include "isa/dis.h"
#include "model/device.h"

namespace {

using fuzz::check;

fuzz::target_state before, after;

std::string disassemble(const uint32_t* words, int* len) {
  char text[hw::DIS_TEXT_SIZE];
  uint32_t w[2] = {words[0], words[1]};
  *len = hw::dis_line_v8(w, text, 0, 0, nullptr);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the line, so that a read past its end is seen.
  std::unique_ptr<char[]> line(new char[size + 1]);
  memcpy(line.get(), data, size);
  line[size] = 0;
  hw::dev_make_current(0);
  fuzz::snapshot(&before);
  hw::asm_line(line.get());
  int n = hw::asm_count();
  fuzz::snapshot(&after);
  fuzz::check_same(before, after, "assembling changed the target");
  check(n >= -1 && n <= 2, "a word count out of range");
  if (n <= 0) return 0;
  uint32_t words[2] = {hw::asm_result.words[0], n == 2 ? hw::asm_result.words[1] : 0};
  check(words[0] <= 0xffffff && words[1] <= 0xffffff, "a word wider than 24 bits");
  int len = 0;
  std::string text = disassemble(words, &len);
  if (len != n)
    fuzz::fail("the words disassemble to another length", text + " from " + std::string(line.get()));
  hw::asm_line(text.c_str());
  if (hw::asm_count() != n)
    fuzz::fail("the disassembly does not assemble again", text + ": " + hw::cmd_error_text);
  uint32_t again[2] = {hw::asm_result.words[0], n == 2 ? hw::asm_result.words[1] : 0};
  int len2 = 0;
  if (disassemble(again, &len2) != text || len2 != n)
    fuzz::fail("the disassembly assembles to words of another text", text);
  return 0;
}
