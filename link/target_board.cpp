// The transfers of the target operations in the hardware configuration:
// memory and registers always travel as board frames, on either link, and
// only to a chip in debug mode: a chip the link knows to run is refused
// here, whatever asked (tgt_device_runs).
#include "link/board.h"
#include "model/access.h"
#include "model/target.h"
#include "link/tgt_control.h"

namespace DSP_NS {

namespace {
constexpr uint32_t CHUNK = 0x8000;  // well inside a frame's 16-bit count

// The debug-port register last written alone and its value, with the
// debug-port count after the write: the same write again before anything
// but a memory transfer went to the target would change nothing.
struct tesk_write_seen {
  int n = -1;
  int index = 0;
  uint32_t value = 0;
  uint32_t port = 0;
} tesk_seen;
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
  tgt_note_memory_change();
  for (uint32_t done = 0; done < count;) {
    uint32_t c = count - done < CHUNK ? count - done : CHUNK;
    if (hib_write_mem(n, kind, address + done, c, words + done) < 0) return 0;
    done += c;
  }
  return 1;
}

int tgt_mem_fill(int n, int kind, uint32_t address, uint32_t count, uint32_t word) {
  if (tgt_device_runs(n)) return 0;
  tgt_note_memory_change();
  for (uint32_t done = 0; done < count;) {
    uint32_t c = count - done < CHUNK ? count - done : CHUNK;
    if (hib_fill_mem(n, kind, address + done, c, word) < 0) return 0;
    done += c;
  }
  return 1;
}

uint32_t tgt_address_reach() { return HIB_ADDRESS_MAX; }

int tgt_core_read(int n, int first, int count, uint32_t* words) {
  if (tgt_device_runs(n)) return 0;
  tgt_note_port_change();  // (a read of ssh pops the stack)
  return hib_read_core_regs(n, first, count, words) == 0;
}
int tgt_core_write(int n, int first, int count, const uint32_t* words) {
  if (tgt_device_runs(n)) return 0;
  tgt_note_change();
  return hib_write_core_regs(n, first, count, words) == 0;
}
int tgt_tesk_read(int n, int first, int count, uint32_t* words) {
  if (tgt_device_runs(n)) return 0;
  tgt_note_port_change();
  return hib_read_tesk_regs(n, first, count, words) == 0;
}
int tgt_tesk_write(int n, int first, int count, const uint32_t* words) {
  if (tgt_device_runs(n)) return 0;
  // (a register put back as it was written last, nothing having reached the
  // debug port since: a step over a planted word restores the control
  // register, and the go that follows writes it again)
  if (count == 1 && tesk_seen.n == n && tesk_seen.index == first && tesk_seen.value == words[0] &&
      tesk_seen.port == tgt_port_changes())
    return 1;
  tesk_seen.n = -1;
  tgt_note_change();
  if (hib_write_tesk_regs(n, first, count, words) != 0) return 0;
  if (count == 1) tesk_seen = {n, first, words[0], tgt_port_changes()};
  return 1;
}

static_assert(int(TGT_P) == int(HIB_P) && int(TGT_X) == int(HIB_X) && int(TGT_Y) == int(HIB_Y) &&
                  TGT_TESK_REGS == HIB_TESK_REGS,
              "the target kinds are the board's");

}  // namespace DSP_NS
