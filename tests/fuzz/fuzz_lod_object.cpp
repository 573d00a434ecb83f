// Big-endian object files through the loader and the merger. The first
// byte picks the path, the rest is the file.
//   loader: a refused file changes no memory, register or descriptor; a
//     loaded file, saved back as an object file from the memory it changed
//     and loaded again onto the memory it started from, gives the same memory.
//   merger: a save merged into the file either leaves it as it was, or gives
//     a file that loads when the old one did, to what the old one gave and the
//     merged words, with the same program counter.
#include "core/lod.h"
#include "fuzz/fuzz_env.h"
#include "zelt/emu_chip.h"

namespace {

using fuzz::check;

fuzz::target_state before, after, again;

void loader(const std::string& path) {
  fuzz::snapshot(&before);
  int fds = fuzz::open_fds();
  int r = hw::lod_load_object(0, path.c_str());
  check(fuzz::open_fds() == fds, "the object loader left a descriptor open");
  fuzz::snapshot(&after);
  if (r == 0) {
    fuzz::check_same(before, after, "a refused object file changed the target");
    return;
  }
  if (r != 1) return;  // a write failed: reported, nothing promised
  std::string blocks = fuzz::changed_blocks(before, after);
  if (blocks.empty()) return;
  fuzz::run("save" + blocks + " back.cld -o");
  fuzz::restore_memory(before);
  if (hw::lod_load_object(0, (fuzz::dir() + "back.cld").c_str()) != 1)
    fuzz::fail("the saved memory does not load", blocks);
  fuzz::snapshot(&again);
  fuzz::check_same_memory(after, again, "the saved memory loads to other words");
}

void merger(const std::string& old_bytes) {
  std::string path = fuzz::put("m.cld", old_bytes);
  fuzz::snapshot(&before);
  int r_old = hw::lod_load_object(0, path.c_str());
  if (r_old < 0) return;
  fuzz::snapshot(&after);
  fuzz::restore_memory(before);
  int fds = fuzz::open_fds();
  fuzz::run("save y:$20 m.cld -a");
  check(fuzz::open_fds() == fds, "the merger left a descriptor open");
  if (fuzz::get("m.cld") == old_bytes) return;  // refused, the file kept
  int r_new = hw::lod_load_object(0, path.c_str());
  check(r_new == r_old, r_old ? "the merged file does not load" : "a merge made a bad file load");
  if (r_new != 1) return;
  size_t y20 = 2 * zelt::EMU_MEM_WORDS + 0x20;
  after.mem[y20] = before.mem[y20];
  fuzz::snapshot(&again);
  fuzz::check_same_memory(after, again, "the merged file loads to other words");
  check(after.regs[zelt::EMU_REG_PC] == again.regs[zelt::EMU_REG_PC],
        "the merged file sets another program counter");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (data[0] & 1)
    merger(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  else
    loader(fuzz::put("in.cld", data + 1, size - 1));
  fuzz::fresh_device();
  return 0;
}
