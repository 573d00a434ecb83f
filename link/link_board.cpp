// Opening the link on the host interface board and the board's side of the
// control operations the start-up needs. The ports and the driver are the
// machine's (platform/port_io.h): on Linux the program installs the emulated
// Zelt board behind them.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/session.h"
#include "link/board.h"
#include "model/access.h"
#include "model/device.h"
#include "model/target.h"
#include "platform/port_io.h"

namespace DSP_NS {

// The base address text: hexadecimal, not 0, at most 16 bits. Anything else
// fails like a missing board rather than driving ports at address 0.
static bool board_address(const char* text, uint32_t* base) {
  if (!text) {
    *base = 0x100;
    return true;
  }
  if (!*text) return false;
  uint32_t v = 0;
  for (const char* p = text; *p; p++) {
    if (!isxdigit(static_cast<unsigned char>(*p))) return false;
    v = v * 16 + uint32_t(isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : tolower(*p) - 'a' + 10);
    if (v > 0xffff) return false;
  }
  *base = v;
  return v != 0;
}

int hib_open_link(const char* address) {
  uint32_t base;
  if (!board_address(address, &base)) return 0;
  hib_base = base;
  plat::port_path path = plat::port_open(base);
  if (path == plat::PORT_PATH_NONE) return 0;
  hib_nt = path == plat::PORT_PATH_DRIVER;
  if (hib_nt) {
    int d = hib_driver_open();
    if (d == 0) return 0;
    if (d < 0) {
      hib_nt = 0;
      fputs("Incorrect driver version\n", stdout);
      return 0;
    }
  } else if (hib_in(0) == 0xff) {
    return 0;  // nothing answers
  }
  if (!ses_shared_ring) ses_shared_ring = ses_ring_create();
  if (!ses_shared_ring) return 0;
  hib_set_timeout(1);
  hib_ignore();  // chain position and length: no effect on the board
  return 1;
}

void hib_close_link() {
  ses_ring_destroy(ses_shared_ring);
  ses_shared_ring = nullptr;
  hib_driver_close();
  hib_nt = 0;
  // The next link learns its converter's transfer scales anew.
  hib_core_scale = 6;
  hib_tesk_scale = 3;
}

// The chip behind converter n becomes one of the device's model, with every
// block of the model by the board transfer its class selects.
static void attach_chip(int n) {
  const device_type* t = device_type_table[device_inst_table[n]->type_index];
  std::vector<plat::port_block> map;
  for (int b = 0; b < t->block_count; b++) {
    const mem_block& mb = t->blocks[b];
    if (mb.low > 0xffff) continue;
    uint32_t hi = mb.high > 0xffff ? 0xffff : mb.high, cls = mb.class_flags;
    if (cls & 0x8c000000u) {
      map.push_back({plat::PORT_SP_P, mb.low, hi});
    } else if (cls & MB_LONG) {
      map.push_back({plat::PORT_SP_X, mb.low, hi});
      map.push_back({plat::PORT_SP_Y, mb.low, hi});
    } else if (cls & 0x43000000u) {
      map.push_back({plat::PORT_SP_X, mb.low, hi});
    } else if (cls & 0x20c00000u) {
      map.push_back({plat::PORT_SP_Y, mb.low, hi});
    }
  }
  plat::port_attach_chip(n, t->name, map.data(), int(map.size()));
}

// Family codes to the converter's family selection.
static int family_selection(const device_type* t) {
  static const struct {
    uint32_t code;
    int sel;
  } rows[] = {{709, 1}, {710, 0}, {712, 3}, {713, 5}, {714, 8}};
  if (t->family == 711) return strcmp(t->name, "81qm44") == 0 ? 4 : 2;
  for (const auto& r : rows)
    if (r.code == t->family) return r.sel;
  return -1;
}

int hib_connect(int n) {
  if (!dev_defined(n)) return 0;
  attach_chip(n);
  if (hib_init_converter(n) < 0) return 0;
  int sel = family_selection(device_type_table[device_inst_table[n]->type_index]);
  if (sel < 0) return 0;
  return hib_set_family(n, sel) == 0;
}

int hib_in_debug_mode(int n, int* flag) {
  uint32_t w;
  if (hib_read_cc_mem(n, HIB_CC_X, 1, 1, &w) < 0) return 0;
  uint32_t cf = dev_defined(n) ? dev_core_flags(device_type_table[device_inst_table[n]->type_index])
                               : CF_BUILTIN;
  uint32_t bit = w & 1;
  bool bit_answers = ((cf & CF_W16) && !(cf & CF_W24) && !(cf & CF_EXT4)) ||
                     (cf & CF_FLOAT) || ((cf & CF_W24) && (cf & CF_ADDR4) && !(cf & CF_W16));
  *flag = bit_answers ? int(bit) : (bit == 3);
  return 1;
}

}  // namespace DSP_NS
