// The session state file reader (load s).
//   The state saved from the fresh chip loads back to the same chip (checked
//   once, at the start): a register write's side effects (the host's
//   transmit register empties the status register's HTDE) do not stay.
//   A refused file changes no memory, register, device or descriptor.
//   A loaded file saves back to a file that loads to the same memory and
//   registers (the caches as a read of every register leaves them);
//   loading again opens no descriptor more than the first load left open,
//   and freeing the devices closes every one of them.
//
// Input: a state file in which a line "@N" stands for N lines of eight zero
// words, names outside the scratch folder left out (fuzz_util.h).
#include <cstring>

#include "base/session.h"
#include "core/state_file.h"
#include "fuzz/fuzz_env.h"
#include "model/device.h"
#include "model/regs.h"

namespace {

using fuzz::check;

fuzz::target_state before, after, again;

std::vector<int> defined_devices() {
  std::vector<int> d;
  for (int n = 0; n < hw::DEV_LIMIT; n++) d.push_back(hw::dev_defined(n));
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init();
  fuzz::in_scratch here;
  std::string path = fuzz::dir() + "fresh.borv";
  // The core registers as the chip has them (a fresh device puts some back
  // behind the debugger's cache).
  check(hw::dev_read_core_regs(0, 0) == 0, "the core registers cannot be read");
  fuzz::read_registers();
  fuzz::snapshot(&before);
  check(hw::state_save(path.c_str()) == 0, "the fresh chip's state does not save");
  check(hw::state_read(path.c_str()) == 0, "the fresh chip's state does not load");
  fuzz::read_registers();
  fuzz::snapshot(&after);
  fuzz::check_same(before, after, "the fresh chip's state loads to another chip");
  fuzz::fresh_device();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string text;
  if (!fuzz::state_text(data, size, &text)) return 0;
  // Relative host-file names are opened where the process works.
  fuzz::in_scratch here;
  std::string path = fuzz::put("in.borv", text);
  int fds = fuzz::open_fds();
  fuzz::snapshot(&before);
  std::vector<int> devices = defined_devices();
  if (hw::state_read(path.c_str()) != 0) {
    check(fuzz::open_fds() == fds, "a refused state file left a descriptor open");
    check(defined_devices() == devices, "a refused state file changed the devices");
    fuzz::snapshot(&after);
    fuzz::check_same(before, after, "a refused state file changed the target");
    fuzz::fresh_device();
    return 0;
  }
  // A register the file sets and its word of the peripheral area both come
  // from the file; when they disagree, the register's is the one written
  // (the peripheral area of memory is left to the registers).
  fuzz::read_registers();
  fuzz::snapshot(&after);
  int loaded_fds = fuzz::open_fds();
  std::string back = fuzz::dir() + "back.borv";
  check(hw::state_save(back.c_str()) == 0, "a loaded state does not save");
  check(hw::state_read(back.c_str()) == 0, "a saved state does not load");
  check(fuzz::open_fds() == loaded_fds, "loading the state again left descriptors open");
  fuzz::read_registers();
  fuzz::snapshot(&again);
  fuzz::check_same(after, again, "the saved state loads to another target");
  // A fresh device for the next input frees every slot: nothing stays open.
  fuzz::fresh_device();
  if (fuzz::open_fds() != fds)
    fuzz::fail("freed devices left descriptors open",
               std::to_string(fds) + " -> " + std::to_string(fuzz::open_fds()));
  return 0;
}
