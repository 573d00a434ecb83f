// The transfers of the target operations in the hardware configuration:
// memory and registers always travel as board frames, on either link, and
// only to a chip in debug mode: a chip the link knows to run is refused
// here, whatever asked (tgt_device_runs).
#include "link/board.h"
#include "model/access.h"
#include "model/target.h"

namespace DSP_NS {

namespace {
constexpr uint32_t CHUNK = 0x8000;  // well inside a frame's 16-bit count
}  // namespace

int tgt_mem_read(int n, int kind, uint32_t address, uint32_t count, uint32_t* words) {
  if (tgt_device_runs(n)) return 0;
  for (uint32_t done = 0; done < count;) {
    uint32_t c = count - done < CHUNK ? count - done : CHUNK;
    if (hib_read_mem(n, kind, address + done, c, words + done) < 0) return 0;
    done += c;
  }
  return 1;
}

int tgt_mem_write(int n, int kind, uint32_t address, uint32_t count, const uint32_t* words) {
  if (tgt_device_runs(n)) return 0;
  for (uint32_t done = 0; done < count;) {
    uint32_t c = count - done < CHUNK ? count - done : CHUNK;
    if (hib_write_mem(n, kind, address + done, c, words + done) < 0) return 0;
    done += c;
  }
  return 1;
}

int tgt_mem_fill(int n, int kind, uint32_t address, uint32_t count, uint32_t word) {
  if (tgt_device_runs(n)) return 0;
  for (uint32_t done = 0; done < count;) {
    uint32_t c = count - done < CHUNK ? count - done : CHUNK;
    if (hib_fill_mem(n, kind, address + done, c, word) < 0) return 0;
    done += c;
  }
  return 1;
}

uint32_t tgt_address_reach() { return HIB_ADDRESS_MAX; }

int tgt_core_read(int n, int first, int count, uint32_t* words) {
  return !tgt_device_runs(n) && hib_read_core_regs(n, first, count, words) == 0;
}
int tgt_core_write(int n, int first, int count, const uint32_t* words) {
  return !tgt_device_runs(n) && hib_write_core_regs(n, first, count, words) == 0;
}
int tgt_tesk_read(int n, int first, int count, uint32_t* words) {
  return !tgt_device_runs(n) && hib_read_tesk_regs(n, first, count, words) == 0;
}
int tgt_tesk_write(int n, int first, int count, const uint32_t* words) {
  return !tgt_device_runs(n) && hib_write_tesk_regs(n, first, count, words) == 0;
}

static_assert(int(TGT_P) == int(HIB_P) && int(TGT_X) == int(HIB_X) && int(TGT_Y) == int(HIB_Y) &&
                  TGT_TESK_REGS == HIB_TESK_REGS,
              "the target kinds are the board's");

}  // namespace DSP_NS
