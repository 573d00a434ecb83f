// Text memory files (.lod) through the three loaders and the append path.
// The first byte picks the path, the rest is the file.
//   memory loader: a refused file changes no memory, register or descriptor;
//     a loaded file, saved back from the memory it changed and loaded again
//     onto the memory it started from, gives the same memory.
//   byte-wide loader: a refused file changes nothing.
//   converter loader: a refused file sends the converter nothing.
//   append: a save appended to a file that loads gives a file that loads to
//     what the old file gave, the appended words and the same program counter.
#include <cstdio>

#include "core/lod.h"
#include "fuzz/fuzz_env.h"
#include "zelt/emu_board.h"
#include "zelt/emu_chip.h"

namespace {

using fuzz::check;

// States kept for the whole run, so that no input allocates them anew.
fuzz::target_state before, after, again;

void memory_loader(const std::string& path) {
  fuzz::snapshot(&before);
  int fds = fuzz::open_fds();
  int r = hw::lod_load_memory(0, path.c_str());
  check(fuzz::open_fds() == fds, "the memory loader left a descriptor open");
  fuzz::snapshot(&after);
  if (r == 0) {
    fuzz::check_same(before, after, "a refused file changed the target");
    return;
  }
  if (r != 1) return;  // a write failed: reported, nothing promised
  std::string blocks = fuzz::changed_blocks(before, after);
  if (blocks.empty()) return;
  fuzz::run("save" + blocks + " back.lod -o");
  fuzz::restore_memory(before);
  if (hw::lod_load_memory(0, (fuzz::dir() + "back.lod").c_str()) != 1)
    fuzz::fail("the saved memory does not load", blocks);
  fuzz::snapshot(&again);
  fuzz::check_same_memory(after, again, "the saved memory loads to other words");
}

void bytewide_loader(const std::string& path, uint32_t offset) {
  fuzz::snapshot(&before);
  int fds = fuzz::open_fds();
  int r = hw::lod_load_bytewide(0, offset, path.c_str());
  check(fuzz::open_fds() == fds, "the byte-wide loader left a descriptor open");
  if (r != 0) return;
  fuzz::snapshot(&after);
  fuzz::check_same(before, after, "a refused byte-wide file changed the target");
}

// The board records every frame it is sent: a refused file sends none.
void converter_loader(const std::string& path) {
  zelt::emu_trace_clear();
  int r = hw::lod_load_converter(0, path.c_str());
  if (r == 0) check(zelt::emu_trace_count() == 0, "a refused file reached the converter");
}

void append(const std::string& old_bytes) {
  std::string path = fuzz::put("old.lod", old_bytes);
  // A file the object loader takes is not a text file to append to.
  if (hw::lod_load_object(0, path.c_str()) != 0) return;
  fuzz::snapshot(&before);
  if (hw::lod_load_memory(0, path.c_str()) != 1) return;
  fuzz::snapshot(&after);
  fuzz::restore_memory(before);
  fuzz::run("save x:$100 old.lod -a");
  // What the old file gave, and the word the save found at x:$100.
  size_t x100 = zelt::EMU_MEM_WORDS + 0x100;
  uint32_t pc_old = after.regs[zelt::EMU_REG_PC];
  after.mem[x100] = before.mem[x100];
  check(hw::lod_load_memory(0, path.c_str()) == 1, "the appended file does not load");
  fuzz::snapshot(&again);
  fuzz::check_same_memory(after, again, "the appended file loads to other words");
  uint32_t pc_new = again.regs[zelt::EMU_REG_PC];
  if (pc_old != pc_new)
    fuzz::fail("the appended file sets another program counter",
               std::to_string(pc_old) + " -> " + std::to_string(pc_new));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  int how = data[0] & 3;
  uint32_t offset = data[0] >> 2;
  std::string path = fuzz::put("in.lod", data + 1, size - 1);
  switch (how) {
    case 0: memory_loader(path); break;
    case 1: bytewide_loader(path, offset); break;
    case 2: converter_loader(path); break;
    default: append(std::string(reinterpret_cast<const char*>(data + 1), size - 1)); break;
  }
  fuzz::fresh_device();
  return 0;
}
