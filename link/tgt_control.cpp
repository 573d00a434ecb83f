// Link-independent parts of the target control operations and the
// dispatch to the link opened at start-up.
#include "link/tgt_control.h"

#include <cstdlib>

#include "model/device.h"
#include "model/devtype.h"
#include "isa/isa_tables.h"
#include "model/access.h"
#include "model/regs.h"
#include "core/run.h"
#include "link/tgt_control_link.h"
#include "link/cc_client.h"
#include "platform/port_io.h"
#include "core/dev_life.h"

namespace DSP_NS {

int tgt_link_cc = 0;

static const tgt_link_ops& ops() { return tgt_link_cc ? tgt_client_ops : tgt_board_ops; }

int tgt_stub_zero(int) { return 0; }

// Whether each device's chip runs, as far as the link knows: a run
// operation started it, or it was found out of debug mode, and no poll,
// stop or reset has seen it in debug mode since. A running chip's debug
// port is not for the host: reading its registers there pops its stack and
// moves what it has in flight, so every transfer refuses such a chip
// (target_board.cpp), whichever command asks.
static bool chip_runs[DEV_LIMIT];

static void note_runs(int n, bool runs) {
  if (n >= 0 && n < DEV_LIMIT) chip_runs[n] = runs;
}

static uint32_t memory_changes, port_changes;

void tgt_note_change() {
  memory_changes++;
  port_changes++;
}
void tgt_note_memory_change() { memory_changes++; }
void tgt_note_port_change() { port_changes++; }
uint32_t tgt_memory_changes() { return memory_changes; }
uint32_t tgt_port_changes() { return port_changes; }

int tgt_device_runs(int n) { return n >= 0 && n < DEV_LIMIT && chip_runs[n] ? 1 : 0; }

int tgt_go(int n) {
  int ok = ops().go(n);
  // (after the go: its own register writes may find the debug port as it was)
  tgt_note_change();
  if (ok) note_runs(n, true);
  return ok;
}
int tgt_step(int n, long count) {
  // A step of fewer than one instruction is refused rather than run away.
  if (count < 1) return 0;
  int ok = ops().step(n, count);
  tgt_note_change();
  if (ok) note_runs(n, true);
  return ok;
}
int tgt_stop(int n) {
  tgt_note_change();
  int ok = ops().stop(n);
  // (a chip that stopped by itself as the break came is in debug mode too)
  int in_debug = 0;
  if (ok || (ops().in_debug_mode(n, &in_debug) && in_debug)) note_runs(n, false);
  return ok;
}
int tgt_reset_user(int n) {
  tgt_note_change();
  int ok = ops().reset_user(n);
  if (ok) note_runs(n, true);
  return ok;
}
int tgt_reset_debug(int n) {
  tgt_note_change();
  int ok = ops().reset_debug(n);
  if (ok) note_runs(n, false);
  return ok;
}
int tgt_in_debug_mode(int n, int* flag) {
  tgt_note_change();
  if (!flag || !ops().in_debug_mode(n, flag)) return 0;
  note_runs(n, *flag == 0);
  return 1;
}
int tgt_poll_stopped(int n) {
  tgt_note_change();
  int r = ops().poll_stopped(n);
  if (r == 1) note_runs(n, false);
  return r;
}
void tgt_wait_pass(unsigned ms) {
  tgt_note_change();
  plat::port_idle_ms(ms);
}
int tgt_connect(int n) {
  tgt_note_change();
  return ops().connect(n);
}
// A chip keeps its own state: the host holds no record of its own for it
// beyond whether it runs, which a new device learns as it connects.
int tgt_device_attach(int n) {
  tgt_note_change();
  note_runs(n, false);
  return 1;
}
void tgt_device_detach(int n) {
  tgt_note_change();
  note_runs(n, false);
}
int tgt_device_renew(int) {
  tgt_note_change();
  return 1;
}
void tgt_state_words(int, int) {}
// The board or the converter runs the device once a run command started it:
// polling it is all there is.
const run_driver_options run_options = {
    /*command_starts=*/true,
    /*counts_cycles=*/false,
    /*serves_while_waiting=*/true,
    /*polls_stops=*/true,
};
// The board or the converter runs the device: polling it is all there is.
// The device is current while it is serviced, then the one before is again.
int run_drive_device(int dev) {
  int prev = cur_device;
  dev_select(dev);
  int r = run_service_poll(dev);
  dev_select(prev);
  return r;
}

int tgt_cc_read_word(int n, int space, uint32_t address, uint32_t* word) {
  return word ? ops().cc_read(n, space, address, 1, word) : 0;
}
int tgt_cc_write_word(int n, int space, uint32_t address, const uint32_t* word) {
  tgt_note_change();
  return word ? ops().cc_write(n, space, address, 1, word) : 0;
}
int tgt_cc_fill(int n, int space, uint32_t address, int count, const uint32_t* word) {
  tgt_note_change();
  return word && count >= 0 ? ops().cc_fill(n, space, address, count, word) : 0;
}
int tgt_cc_run_sequence(int n) {
  tgt_note_change();
  return ops().cc_run_sequence(n);
}
int tgt_cc_reset(int n) {
  tgt_note_change();
  return ops().cc_reset(n);
}
int tgt_cc_service(int n) {
  tgt_note_change();
  return ops().cc_service(n);
}

int tgt_version_text(int n, char* text, size_t cap) {
  if (!text || cap == 0) return 0;
  text[0] = 0;
  return ops().version_text(n, text, cap);
}

void tgt_set_timeout(int seconds) { ops().set_timeout(seconds); }
void tgt_set_io_address(uint32_t base) { ops().set_io_address(base); }
int tgt_get_timeout() { return ops().get_timeout(); }
uint32_t tgt_get_io_address() { return ops().get_io_address(); }

void tgt_set_chain_length(int, int, int) {}

void tgt_chain_clear() {
  if (tgt_link_cc) cc_chain_clear();
}

// JTAG instruction-register lengths of foreign devices in the chains, kept
// for the program's life, newest first.
struct tgt_jtag_ir {
  int converter, chain, position, length;
  tgt_jtag_ir* next;
};
static tgt_jtag_ir* tgt_jtag_list = nullptr;

int tgt_set_jtag_ir_length(int converter, int chain, int position, int length) {
  tgt_jtag_ir* e = tgt_jtag_list;
  while (e && !(e->converter == converter && e->chain == chain && e->position == position))
    e = e->next;
  if (e) {
    e->length = length;
  } else {
    e = static_cast<tgt_jtag_ir*>(malloc(sizeof *e));
    if (e) {
      *e = {converter, chain, position, length, tgt_jtag_list};
      tgt_jtag_list = e;
    }
  }
  return ops().jtag_ir(converter, chain, position, length);
}

bool tgt_core_counts_rep() {
  if (!cur_type) return false;
  uint32_t f = dev_core_flags(cur_type);
  return (f & CF_ADDR6) || ((f & CF_W16) && (f & CF_W24));
}

static int read_reg(int n, const char* name, uint32_t* value) {
  int group = 0, row = 0;
  if (!dev_reg_find(n, name, &group, &row)) return 0;
  return dev_reg_read(n, group, row, value);
}

// The count of a REP at pc: immediate, short absolute address, effective
// address or register operand.
int tgt_add_rep_count(int n, long* count) {
  uint32_t pc = 0, word = 0;
  if (!read_reg(n, "pc", &pc) || !tgt_read_word(n, SP_P, pc, &word)) return 0;
  if ((word & 0xff0030) != 0x060020) return 1;
  uint32_t reps = 0;
  int space = (word & 0x40) ? SP_Y : SP_X;
  if ((word & 0xa0) == 0xa0) {
    reps = (word & 0xf) << 8 | ((word >> 8) & 0xff);
  } else {
    switch ((word >> 14) & 3) {
      case 0:  // short absolute address
        if (!tgt_read_word(n, space, (word >> 8) & 0x3f, &reps)) return 0;
        break;
      case 1: {  // effective address
        int r = int((word >> 8) & 7);
        int mode = int((word >> 11) & 7);
        char name[4] = {'r', char('0' + r), 0, 0};
        uint32_t addr = 0;
        if (!read_reg(n, name, &addr)) return 0;
        if (mode == 5) {
          name[0] = 'n';
          uint32_t off = 0;
          if (!read_reg(n, name, &off)) return 0;
          addr += off;
        } else if (mode == 7) {
          addr -= 1;
        } else if (mode == 6) {
          return 0;
        }
        if (!tgt_read_word(n, space, addr & 0xffffff, &reps)) return 0;
        break;
      }
      case 3: {  // register
        const char* name = isa_d6_name[(word >> 8) & 0x3f];
        if (!name || !*name || !read_reg(n, name, &reps)) return 0;
        break;
      }
      default: return 0;
    }
  }
  *count += long(reps);
  return 1;
}

}  // namespace DSP_NS
