// Data-file streams: a .io file served to a program's input requests.
//   A request that fails changes nothing: no memory, no register.
//   A request writes only its buffer.
//   Freeing the streams closes every descriptor they opened.
//   One request of n values and n requests of one value each, on two
//   streams of the same file, leave the same values and meet the end of the
//   file at the same value: the reader's place (repeat counts, open groups)
//   carries over from one request to the next.
//
// Input: the radix option, the count, the buffer's space, then the file.
#include <cstring>

#include "core/io_file.h"
#include "fuzz/fuzz_env.h"
#include "model/device.h"
#include "model/regs.h"
#include "zelt/emu_board.h"
#include "zelt/emu_chip.h"

namespace {

using fuzz::check;

constexpr uint32_t BUF_ONE = 0x200, BUF_EACH = 0x400;  // the two requests' buffers
constexpr uint32_t UNTOUCHED = 0xa5a5a5;
const char* const radix_options[] = {"", " -rb", " -rd", " -rf", " -rh", " -ru"};

fuzz::target_state before, after;

void set_reg(const char* name, uint32_t v) {
  int g, r;
  uint32_t w[3] = {v, 0, 0};
  check(hw::dev_reg_find(0, name, &g, &r) && hw::dev_reg_write(0, g, r, w), "cannot set a register");
}

uint32_t carry() {
  int g, r;
  uint32_t w[3] = {0, 0, 0};
  check(hw::dev_reg_find(0, "sr", &g, &r) && hw::dev_reg_read(0, g, r, w), "cannot read sr");
  return w[0] & 1;
}

// What a program's debug instruction at `at` leaves for the service.
void prepare(uint32_t at, int file, int count, uint32_t buffer, int space) {
  set_reg("x0", uint32_t(file) << 16 | uint32_t(count));
  set_reg("r0", buffer);
  set_reg("r1", uint32_t(space));
  set_reg("sr", 0x300);
  zelt::emu_board_chip_state(0)->tesk[zelt::EMU_TESK_OPABF0] = at;
  check(hw::dev_read_tesk_regs(0, 0) == 0, "cannot read the debug port");
  hw::cur_state->input_eof = 0;
}

int serve() {
  int served = 0;
  return hw::iof_service_input(0, &served);
}

// Words outside [lo, lo + n) of every space are as before.
void check_only_buffer(uint32_t lo, int n) {
  for (int sp = 0; sp < zelt::EMU_SPACES; sp++)
    for (uint32_t a = 0; a < zelt::EMU_MEM_WORDS; a++) {
      if (a >= lo && a < lo + uint32_t(n)) continue;
      size_t k = size_t(sp) * zelt::EMU_MEM_WORDS + a;
      if (before.mem[k] != after.mem[k])
        fuzz::fail("a request wrote outside its buffer", fuzz::describe_difference(before, after));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const char* radix = radix_options[data[0] % 6];
  int count = 1 + data[1] % 32;
  int space = data[2] % 4;  // p, x, y, l
  fuzz::put("one.io", data + 3, size - 3);
  fuzz::put("each.io", data + 3, size - 3);
  int fds = fuzz::open_fds();
  fuzz::run(std::string("input #1 p:$40 one") + radix);
  fuzz::run(std::string("input #2 p:$41 each") + radix);
  check(hw::cur_state->input_streams && hw::cur_state->input_streams->next &&
            hw::cur_state->input_streams->next->next,
        "the streams are not attached");
  for (int sp = 0; sp < zelt::EMU_SPACES; sp++)
    for (int i = 0; i < count; i++) {
      fuzz::set_chip_word(sp, BUF_ONE + i, UNTOUCHED);
      fuzz::set_chip_word(sp, BUF_EACH + i, UNTOUCHED);
    }

  prepare(0x40, 1, count, BUF_ONE, space);
  fuzz::snapshot(&before);
  int one = serve();
  bool one_eof = hw::cur_state->input_eof;
  fuzz::snapshot(&after);
  if (one != 0) {
    fuzz::check_same(before, after, "a failed request changed the target");
  } else {
    check(carry() == (one_eof ? 1u : 0u), "the carry does not tell the end of the file");
    check_only_buffer(BUF_ONE, count);
  }

  bool each_eof = false, each_failed = false;
  for (int i = 0; i < count && !each_failed; i++) {
    prepare(0x41, 2, 1, BUF_EACH + uint32_t(i), space);
    each_failed = serve() != 0;
    each_eof |= hw::cur_state->input_eof != 0;
  }
  if (one == 0) {
    check(!each_failed, "one value at a time fails where the whole request did not");
    check(each_eof == one_eof, "one value at a time meets the end of the file elsewhere");
    for (int sp = 0; sp < zelt::EMU_SPACES; sp++)
      for (int i = 0; i < count; i++)
        check(fuzz::chip_word(sp, BUF_ONE + i) == fuzz::chip_word(sp, BUF_EACH + i),
              "one value at a time reads other values");
  } else {
    check(each_failed, "one value at a time reads what the whole request refused");
  }
  fuzz::fresh_device();
  if (fuzz::open_fds() != fds) fuzz::fail("freed streams left descriptors open", fuzz::open_fd_names());
  return 0;
}
