// The stops of the target C library service: the send and receive entries
// are looked up after each load, and a stop at one of them moves the
// request words from target memory into the request buffer, or the answer
// words from the answer buffer into target memory, then runs the protocol
// step. Where a call keeps its buffer address and word count depends on the
// device family.
#include <cerrno>
#include <cstring>

#include "base/dbg_state.h"
#include "base/fe.h"
#include "cdb/cdb.h"
#include "cdb/cdb_scope.h"
#include "cdb/cio.h"
#include "cdb/coff.h"
#include "base/alloc.h"
#include "model/access.h"
#include "model/device.h"
#include "model/regs.h"

namespace DSP_NS {

namespace {

// Where family 713's receive entry stores the character it fetched.
constexpr uint32_t CIO_713_CHAR_ADDRESS = 0xF001;

bool read_register(const char* name, uint32_t* value) {
  int g, r;
  uint32_t w[4] = {0, 0, 0, 0};
  *value = 0;
  if (!dev_reg_find(cur_inst->number, name, &g, &r) || !dev_reg_read(cur_inst->number, g, r, w)) return false;
  *value = w[0];
  return true;
}

// The space of the call's words: the C default data space, l taken as y.
int data_space() {
  int s = cdb_default_space();
  return s == SP_L ? SP_Y : s;
}

// The buffer address and word count of a send or receive call; false after
// reporting a failed read.
bool call_arguments(int family, uint32_t* address, uint32_t* count) {
  *address = *count = 0;
  const char* areg = nullptr;
  const char* creg = nullptr;
  const char* stack = nullptr;
  switch (family) {
    case 709: stack = "r6"; break;
    case 711: stack = "r2"; break;
    case 712: case 714: areg = "a1"; creg = "b1"; break;
    case 710: areg = "d0.l"; creg = "d1.l"; break;
    case 715: areg = "r0"; creg = "d1.l"; break;
    default: return true;
  }
  if (stack) {
    // Pushed on the C stack: the address below the stack pointer, then the count.
    uint32_t sp = 0;
    if (!read_register(stack, &sp)) {
      fe_report_error("Error reading register");
      return false;
    }
    int dev = cur_inst->number, space = data_space();
    if (!tgt_read_word(dev, space, sp - 1, address) || !tgt_read_word(dev, space, sp - 2, count)) {
      *address = *count = 0;
      fe_report_error("Error reading memory");
      return false;
    }
    return true;
  }
  if (!read_register(areg, address) || !read_register(creg, count)) {
    *address = *count = 0;
    fe_report_error("Error reading register");
    return false;
  }
  return true;
}

// Family 715 lays the first part of a request out at every second address.
uint32_t stride(int family, const dbg_state* st) { return family == 715 && st->cio_state == CIO_IDLE ? 2 : 1; }

// A send: the request words into the request buffer. A word count the
// service cannot take is answered with an error and ends the request.
int at_send(int family, dbg_state* st) {
  uint32_t address, count;
  if (!call_arguments(family, &address, &count)) return -1;
  cio_words* req = &st->cio_send_buffer;
  if (count > uint32_t(CIO_MAX_WORDS)) {
    req->ready = 0;
    st->cio_state = CIO_IDLE;
    cio_words* r = &st->cio_receive_buffer;
    if (!cio_buffer_reserve(r, 2)) return -1;
    r->words[0] = 0xffffffffu;
    r->words[1] = uint32_t(cio_errno_to_target(EINVAL));
    r->count = 2;
    r->ready = 1;
    return 0;
  }
  if (!cio_buffer_reserve(req, int32_t(count))) return -1;
  int dev = cur_inst->number, space = data_space();
  uint32_t step = stride(family, st);
  bool ok = true;
  if (step == 1)
    ok = count == 0 || tgt_read(dev, space, address, int(count), req->words);
  else
    for (uint32_t i = 0; ok && i < count; i++) ok = tgt_read_word(dev, space, address + i * step, &req->words[i]);
  if (!ok) {
    fe_report_error("Error reading memory");
    return -1;
  }
  req->count = int32_t(count);
  req->ready = 1;
  return 1;
}

// A receive: the answer words into target memory.
int at_receive(int family, dbg_state* st) {
  uint32_t address, count;
  if (!call_arguments(family, &address, &count)) return -1;
  cio_words* r = &st->cio_receive_buffer;
  int dev = cur_inst->number, space = data_space();
  uint32_t step = stride(family, st);
  bool ok = true;
  if (step == 1)
    ok = r->count <= 0 || tgt_write(dev, space, address, r->count, r->words);
  else
    for (int32_t i = 0; ok && i < r->count; i++)
      ok = tgt_write_word(dev, space, address + uint32_t(i) * step, &r->words[i]);
  if (!ok) {
    fe_report_error("Error writing memory");
    return -1;
  }
  r->ready = 0;
  return 1;
}

// Family 713's console entries: one character each way.
int console_put(dbg_state* st) {
  uint32_t c = 0;
  if (!read_register("y0", &c)) {
    fe_report_error("Error reading register");
    return -1;
  }
  cio_console_put(st, static_cast<unsigned char>(c & 0xff));
  return 1;
}

int console_get(dbg_state* st) {
  uint32_t c = uint32_t(cio_console_get(st));
  if (!tgt_write_word(cur_inst->number, SP_X, CIO_713_CHAR_ADDRESS, &c)) {
    fe_report_error("Error writing memory");
    return -1;
  }
  return 1;
}

// The value of a C symbol of the class (-1 when none) into address and space.
bool c_entry(const char* name, int sclass, uint32_t* address, uint32_t* space) {
  int i = cdb_lookup_symbol(name, sclass);
  if (i < 0) return false;
  const coff_symbol& s = coff_current()->sym_pristine[i];
  *address = s.value;
  *space = uint32_t(s.space);
  return true;
}

bool label_entry(const char* name, uint32_t* address, uint32_t* space) {
  int i = coff_lookup_global_label(name);
  if (i <= 0) return false;
  const coff_symbol& s = coff_current()->sym_table[i];
  *address = s.value;
  *space = uint32_t(s.space);
  return true;
}

}  // namespace

void cio_find_entries() {
  dbg_state* st = cur_state;
  if (!st || !cur_type) return;
  st->cio_send_address = st->cio_send_space = 0;
  st->cio_receive_address = st->cio_receive_space = 0;
  bool send = false, receive = false;
  if (coff_current() && coff_current()->sym_count > 0) {
    switch (cur_type->family) {
      case 713:
        send = c_entry("putchar", C_GLOBAL, &st->cio_send_address, &st->cio_send_space);
        receive = c_entry("_ARTREAD", C_GLOBAL, &st->cio_receive_address, &st->cio_receive_space);
        if (receive) st->cio_receive_address += 3;
        break;
      case 715:
        send = label_entry("F__send", &st->cio_send_address, &st->cio_send_space);
        receive = label_entry("F__receive", &st->cio_receive_address, &st->cio_receive_space);
        break;
      case 716:
        // No argument registers: the family has no service.
        break;
      default:
        send = c_entry("__send", C_EXT, &st->cio_send_address, &st->cio_send_space);
        receive = c_entry("__receive", C_EXT, &st->cio_receive_address, &st->cio_receive_space);
        break;
    }
  }
  if (!send || !receive) st->cio_enabled = 0;
}

int cio_service() {
  dbg_state* st = cur_state;
  if (!st || !cur_inst || !cur_type || !st->cio_enabled || cio_bytes_per_word() == 0) return 0;
  // The run service leaves the pc where the program stands: at a stop of
  // its planted debug word, that word's address.
  uint32_t pc = cur_inst->pc;
  // Taken once: the register reads below make the device current anew.
  int family = int(cur_type->family);
  bool console = family == 713;
  int r;
  if (st->cio_send_address != 0 && pc == st->cio_send_address)
    r = console ? console_put(st) : at_send(family, st);
  else if (st->cio_receive_address != 0 && pc == st->cio_receive_address)
    r = console ? console_get(st) : at_receive(family, st);
  else
    return 0;
  if (r < 0) return -1;
  if (console || r == 0) return 1;
  return cio_service_request(st) ? 1 : -1;
}

void cio_buffer_free(uint32_t* buffer) { dsp_free(buffer); }

}  // namespace DSP_NS
