// The session state file reader (load s).
//   A refused file changes no memory, register, device or descriptor.
//   A loaded file saves back to a file that loads to the same memory and
//   registers; loading again opens no descriptor more than the first load
//   left open, and freeing the devices closes every one of them.
//
// Input: a state file in which a line "@N" stands for N lines of eight zero
// words, so that the fuzzer works on the small sections rather than on the
// megabytes of memory words every device carries. Texts that name a file
// outside the scratch folder are left out: host files, redirections and
// logs are opened, and created, as the file names them.
#include <cstring>

#include "core/editor.h"
#include "core/session.h"
#include "core/state_file.h"
#include "fuzz/fuzz_env.h"
#include "model/device.h"

namespace {

using fuzz::check;

constexpr size_t MAX_EXPANDED = 8u << 20;

fuzz::target_state before, after, again;

// The file the reader gets; false when the input is not one to try.
bool expand(const uint8_t* data, size_t size, std::string* out) {
  std::string in(reinterpret_cast<const char*>(data), size);
  if (in.find("^/") != std::string::npos || in.find("^\\") != std::string::npos ||
      in.find("..") != std::string::npos)
    return false;
  out->clear();
  size_t at = 0;
  while (at < in.size()) {
    size_t end = in.find('\n', at);
    if (end == std::string::npos) end = in.size();
    if (in[at] == '@' && end - at > 1 && end - at < 9) {
      size_t n = 0;
      bool digits = true;
      for (size_t i = at + 1; i < end; i++) {
        if (in[i] < '0' || in[i] > '9') digits = false;
        n = n * 10 + size_t(in[i] - '0');
      }
      if (digits) {
        if (out->size() + n * 16 > MAX_EXPANDED) return false;
        for (size_t k = 0; k < n; k++) out->append("0 0 0 0 0 0 0 0\n");
        at = end + 1;
        continue;
      }
    }
    out->append(in, at, end + 1 - at);
    if (out->size() > MAX_EXPANDED) return false;
    at = end + 1;
  }
  return true;
}

std::vector<int> defined_devices() {
  std::vector<int> d;
  for (int n = 0; n < hw::DEV_LIMIT; n++) d.push_back(hw::dev_defined(n));
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string text;
  if (!expand(data, size, &text)) return 0;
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
  fuzz::snapshot(&after);
  int loaded_fds = fuzz::open_fds();
  std::string back = fuzz::dir() + "back.borv";
  check(hw::state_save(back.c_str()) == 0, "a loaded state does not save");
  check(hw::state_read(back.c_str()) == 0, "a saved state does not load");
  check(fuzz::open_fds() == loaded_fds, "loading the state again left descriptors open");
  fuzz::snapshot(&again);
  fuzz::check_same(after, again, "the saved state loads to another target");
  // A fresh device for the next input frees every slot: nothing stays open.
  fuzz::fresh_device();
  if (fuzz::open_fds() != fds)
    fuzz::fail("freed devices left descriptors open",
               std::to_string(fds) + " -> " + std::to_string(fuzz::open_fds()));
  return 0;
}
