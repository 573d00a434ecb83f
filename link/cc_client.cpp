/*
 * Talks to the command converter in packets built in cc_request and answered in cc_reply.
 * cc_select_interface drops the old link and sets cc_interface; cc_transact then routes each
 * packet by that value, either to the TCP socket or to do_command in a shared library loaded on
 * first use. Packet functions leave the last request byte for the checksum and find the result
 * code in reply byte 3. Both buffers are reused by the next packet, so calls must not overlap and
 * a reply must be read at once.
 */
#include "link/cc_client.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/dl.h"
#include "platform/net.h"

namespace DSP_NS {

const char* const cc_transport_library = "libnuvlink.so";

int cc_interface = CC_IF_NONE;
// Also scales the time-outs: at the initial 8, wait_debug allows 20000 * 8 = 160000 ms.
// cc_set_speed replaces it with a value from 1 to 7.
int cc_clock_code = 8;
int cc_chain_length = 0;
// Code 255 marks a free entry and ends the chain. Code 0 marks an entry whose count, mask and flag
// cc_chain_commit sends in a packet of its own.
cc_chain_entry cc_chain_table[256];
// One flag per address, set by the calls that let the chip run and cleared once cc_poll_stopped
// has reported the stop.
uint8_t cc_stop_pending[256];
uint8_t cc_request[CC_BUF_SIZE];
uint8_t cc_reply[CC_BUF_SIZE];
int cc_request_length = 0;

// Thresholds in kHz / 4 per interface code; the eighth value is never used.
const uint16_t cc_speed_table[8][8] = {
    {340, 170, 110, 80, 70, 55, 48, 8},                  // 0 parallel
    {5000, 4000, 2500, 1000, 500, 250, 15, 4},           // 1
    {5000, 4000, 2500, 1000, 500, 250, 15, 4},           // 2 DUNRO
    {5000, 4000, 2500, 1000, 500, 250, 15, 4},           // 3
    {6000, 6000, 6000, 5000, 1000, 250, 605, 8},         // 4 Ethernet
    {8333, 4167, 2083, 1042, 521, 261, 131, 66},         // 5 ISA
    {20000, 8000, 5000, 3000, 2000, 1000, 600, 6},       // 6 PCI
    {5000, 4000, 2500, 1000, 500, 250, 15, 4},           // 7 USB
};

static char cc_name[CC_TEXT_MAX + 1] = "No command converter";
static char cc_address[CC_TEXT_MAX + 1] = "";
static int cc_socket = -1;
static void* cc_library = nullptr;
static cc_do_command_fn cc_do_command = nullptr;
// Filled from the tail of a cc_server_speed reply; the byte for an address is sent back in the
// next such request.
static uint8_t cc_routing[256];
static uint8_t cc_routing_prev[256];
static uint8_t cc_frame[CC_BUF_SIZE];

// dst must hold CC_TEXT_MAX + 1 bytes. Longer text is cut to fit and still ends in a zero.
static void set_text(char* dst, const char* src) {
  snprintf(dst, CC_TEXT_MAX + 1, "%s", src);
}

// A reply that carries only a result code.
static int fail_reply(uint8_t* reply, int code) {
  // A local failure takes the shape of a converter reply, so callers need only look at byte 3.
  // Four bytes is also the shortest reply the two transports accept.
  reply[0] = reply[1] = reply[2] = 0;
  reply[3] = uint8_t(code);
  return 4;
}

// Packet numbers are big-endian. Only the low 16 bits are kept: 0x12345 is stored as 0x23, 0x45.
static void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
static void put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}
static uint32_t get32(const uint8_t* p) {
  // The casts come before the shifts because a byte of 0x80 or more moved up by 24 would not fit a
  // signed int.
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Address 0 gives 0x55, the same first byte the chain and speed packets use. The sum wraps in a
// byte, so address 171 gives 0.
static uint8_t head(int address) { return uint8_t(0x55 + address); }

// Sends the request of n bytes (checksum byte included) and gives the
// result code; *reply_len receives the reply length when asked for.
static int exchange(int n, int* reply_len = nullptr) {
  int len = cc_transact(cc_request, cc_reply, n);
  if (reply_len) *reply_len = len;
  return cc_reply_result(cc_reply);
}

// Valid addresses also index cc_stop_pending and cc_routing, which have 256 entries, so this test
// has to come before either is touched.
static bool bad_address(int address) { return address < 0 || address > 255; }

// Byte 0 and the checksum byte itself are left out. For the four bytes 0x55, 0x10, 0x20 and a last
// one of any value, the result is 0x30.
uint8_t cc_checksum(const uint8_t* packet, int n) {
  unsigned sum = 0;
  for (int i = 1; i <= n - 2; i++) sum += packet[i];
  return uint8_t(sum);
}

int cc_reply_result(const uint8_t* reply) { return reply[3]; }

bool cc_library_loaded() { return cc_library != nullptr; }

// n counts the checksum byte, which is written here over the last byte of the request; the
// shortest packet is therefore first byte, command and checksum. The return value is the reply
// length, and failures are told apart only by the code in reply byte 3.
int cc_transact(uint8_t* request, uint8_t* reply, int n) {
  if (n < 3 || n > CC_BUF_SIZE) return fail_reply(reply, CC_BAD_ARG);
  request[n - 1] = cc_checksum(request, n);
  cc_request_length = n;
  if (cc_interface == CC_IF_ETHERNET || cc_interface == CC_IF_SERVER)
    return cc_tcp_transact(request, reply, n);
  if (cc_interface == CC_IF_NONE) return fail_reply(reply, CC_NO_CONVERTER);
  if (!cc_library) {
    void* lib = plat::dl_open_beside_exe(cc_transport_library);
    void* entry = plat::dl_symbol(lib, "do_command");
    if (!lib || !entry) {
      plat::dl_close(lib);
      // Closing sets cc_interface back to none, so later packets fail at once instead of trying
      // the library again until an interface is selected.
      cc_close_link();
      return fail_reply(reply, CC_NO_CONVERTER);
    }
    cc_library = lib;
    cc_do_command = reinterpret_cast<cc_do_command_fn>(entry);
  }
  // Wipes the result code of the previous reply, so that it cannot be taken for an answer to this
  // packet.
  memset(reply, 0, 4);
  int len = cc_do_command(request, reply) & 0xffff;
  // The library's length is checked before anything reads the reply.
  if (len < 4 || len > CC_BUF_SIZE) return fail_reply(reply, CC_BAD_ARG);
  return len;
}

int cc_tcp_transact(uint8_t* request, uint8_t* reply, int n) {
  if (cc_socket < 0) return fail_reply(reply, CC_SOCKET);
  if (n + 3 > CC_BUF_SIZE) return fail_reply(reply, CC_BAD_ARG);
  uint64_t timeout = uint64_t(20000) * uint64_t(cc_clock_code);
  // Frame: packet byte 0, 0xFE, total length (big-endian), packet bytes 1..n-1.
  cc_frame[0] = request[0];
  cc_frame[1] = 0xFE;
  // The marker and the two length bytes add 3 to the packet: a 5-byte packet travels as 8 bytes,
  // and the length field counts all of them.
  put16(cc_frame + 2, uint32_t(n + 3));
  memcpy(cc_frame + 4, request + 1, size_t(n - 1));
  int w = plat::net_wait(cc_socket, true, timeout);
  if (w == 0) return fail_reply(reply, CC_TIMEOUT);
  if (w < 0 || plat::net_send_all(cc_socket, cc_frame, size_t(n + 3)) != 0)
    return fail_reply(reply, CC_SOCKET);
  // TCP may deliver the reply in pieces, so bytes are gathered until total is reached. total
  // stands at 4 until the header has arrived and then takes the length it carries. The time-out
  // applies to each wait, not to the whole reply.
  int have = 0;
  int total = 4;  // until the header is in
  while (have < total) {
    int r = plat::net_wait(cc_socket, false, timeout);
    if (r == 0) return fail_reply(reply, CC_TIMEOUT);
    if (r < 0) return fail_reply(reply, CC_SOCKET);
    long got = plat::net_recv(cc_socket, cc_frame + have, size_t(CC_BUF_SIZE - have));
    if (got <= 0) return fail_reply(reply, CC_SOCKET);
    have += int(got);
    if (total == 4 && have >= 4) {
      if (cc_frame[1] != 0xFE) return fail_reply(reply, CC_BAD_ARG);
      total = cc_frame[2] << 8 | cc_frame[3];
      // A reply shorter than 4 bytes or longer than the buffer is refused.
      if (total < 7 || total > CC_BUF_SIZE) return fail_reply(reply, CC_BAD_ARG);
    }
  }
  reply[0] = cc_frame[0];
  memcpy(reply + 1, cc_frame + 4, size_t(total - 4));
  // Takes the framing off again: a total of 7 gives a 4-byte packet, just long enough to hold a
  // result code.
  return total - 3;
}

void cc_chain_clear() {
  for (auto& e : cc_chain_table) e = {255, 4, 15, 1, 0};
}

// The interface code tells whether a socket is in use, so it is reset only after that test. If the
// library fails to close, the result is 1, but the state is cleared all the same.
int cc_close_link() {
  int result = CC_OK;
  cc_chain_clear();
  if (cc_interface == CC_IF_ETHERNET || cc_interface == CC_IF_SERVER) {
    plat::net_close(cc_socket);
    cc_socket = -1;
  }
  if (cc_library) {
    if (plat::dl_close(cc_library) != 0) result = 1;
    cc_library = nullptr;
    cc_do_command = nullptr;
  }
  cc_interface = CC_IF_NONE;
  set_text(cc_name, "No command converter");
  set_text(cc_address, "");
  return result;
}

int cc_disconnect() { return cc_close_link(); }

// The name and address pointers lead to static buffers, so their text changes with the next select
// or close. All three outputs are filled even when the result is CC_NO_CONVERTER.
int cc_link_info(int* code, const char** name, const char** address) {
  if (!code || !name || !address) return CC_BAD_ARG;
  *code = cc_interface;
  *name = cc_name;
  *address = cc_address;
  return cc_interface == CC_IF_NONE ? CC_NO_CONVERTER : CC_OK;
}

// On failure a message goes to stdout and the link state stays as it was. Only a connected socket
// sets the interface, name and address.
int cc_tcp_connect(const char* host, int port) {
  plat::net_error err;
  int fd = plat::net_tcp_connect(host, port, &err);
  if (fd < 0) {
    if (err == plat::NET_BAD_HOST)
      fputs("Bad hostname or DNS not configured gethostbyname() failed \n", stdout);
    else if (err == plat::NET_NO_SOCKET)
      fputs("Socket()\n", stdout);
    else
      fputs("Unable to Connect()\n", stdout);
    fflush(stdout);
    return CC_SOCKET;
  }
  cc_socket = fd;
  cc_interface = CC_IF_ETHERNET;
  set_text(cc_name, "Ethernet");
  set_text(cc_address, host);
  return CC_OK;
}

static bool starts_with(const char* text, const char* word) {
  size_t n = strlen(word);
  return strncasecmp(text, word, n) == 0;
}

// Decimal number of at most 5 digits; false when the text is not one.
static bool parse_decimal(const char* s, size_t len, long* out) {
  // Five digits reach 99999 at most, which fits a long. The caller still has to check the range,
  // and *out is left alone on failure.
  if (len == 0 || len > 5) return false;
  long v = 0;
  for (size_t i = 0; i < len; i++) {
    if (!isdigit(static_cast<unsigned char>(s[i]))) return false;
    v = v * 10 + (s[i] - '0');
  }
  *out = v;
  return true;
}

// "NAME:host[:port]" into host and port; 0 or a result code.
static int parse_host_port(const char* text, int default_port, char* host, int* port) {
  const char* c1 = strchr(text, ':');
  if (!c1) return CC_BAD_ARG;
  const char* h = c1 + 1;
  const char* c2 = strchr(h, ':');
  size_t hlen = c2 ? size_t(c2 - h) : strlen(h);
  // A long host name is refused rather than cut, since a shortened name could point to another
  // host.
  if (hlen > size_t(CC_TEXT_MAX)) return CC_BAD_ARG;
  memcpy(host, h, hlen);
  host[hlen] = 0;
  *port = default_port;
  // ETHERNET:box:4000 gives host box and port 4000. A missing, empty or zero port keeps the
  // default.
  if (c2) {
    long p = 0;
    const char* ps = c2 + 1;
    if (*ps) {
      if (!parse_decimal(ps, strlen(ps), &p) || p > 65535) return CC_BAD_ARG;
      if (p != 0) *port = int(p);
    }
  }
  return CC_OK;
}

static int send_interface(int sub) {
  cc_request[0] = 0x55;
  cc_request[1] = CC_CMD_INTERFACE;
  cc_request[2] = uint8_t(sub);
  return exchange(4);
}

static int select_local(int code, const char* name, int sub) {
  // Has to be set before send_interface, because cc_transact chooses the transport from it.
  cc_interface = code;
  if (name) set_text(cc_name, name);
  return send_interface(sub);
}

// The old link is closed before the text is looked at, so a bad text leaves no interface selected.
// Null selects parallel port 1. Words are matched as prefixes without regard to case.
int cc_select_interface(const char* text) {
  if (cc_close_link() != 0) return CC_SOCKET;
  if (!text) {
    cc_interface = CC_IF_PARALLEL;
    set_text(cc_name, "Parallel Port");
    set_text(cc_address, "LPT:1");
    return send_interface(1);
  }
  if (starts_with(text, "ISA")) return select_local(CC_IF_ISA, "ISA Plug and Play", 0x50);
  if (starts_with(text, "PARALLEL")) {
    long port = 1;
    const char* colon = strchr(text, ':');
    if (colon && colon[1] && !parse_decimal(colon + 1, strlen(colon + 1), &port))
      return CC_BAD_ARG;
    if (port < 1 || port > 7) return CC_BAD_ARG;
    cc_interface = CC_IF_PARALLEL;
    set_text(cc_name, "Parallel Port");
    char addr[16];
    snprintf(addr, sizeof addr, "LPT:%d", int(port));
    set_text(cc_address, addr);
    return send_interface(int(port) & 0xf);
  }
  char host[CC_TEXT_MAX + 1];
  int port = 0;
  // The first letter alone is enough, so E:box works like ETHERNET:box.
  if (starts_with(text, "ETHERNET") || toupper(static_cast<unsigned char>(text[0])) == 'E') {
    int r = parse_host_port(text, CC_ETHERNET_PORT, host, &port);
    if (r != CC_OK) return r;
    return cc_tcp_connect(host, port);
  }
  if (!starts_with(text, "SERVER")) {
    if (starts_with(text, "DUNRO")) return select_local(CC_IF_DUNRO, nullptr, 0x20);
    if (starts_with(text, "PCMCIA")) return CC_NOT_SUPPORTED;
    if (starts_with(text, "PCI")) return select_local(CC_IF_PCI, "PCI Plug and Play", 0x90);
    if (starts_with(text, "USB")) return select_local(CC_IF_USB, "USB", 0x30);
    return CC_BAD_ARG;
  }
  int r = parse_host_port(text, CC_SERVER_PORT, host, &port);
  if (r != CC_OK) return r;
  r = cc_tcp_connect(host, port);
  // The server link stays selected even when the connect failed; its
  // transactions then answer with the socket failure.
  cc_interface = CC_IF_SERVER;
  set_text(cc_name, "Server");
  set_text(cc_address, host);
  return r;
}

// A packet with only a command code and up to one byte of field.
static int simple(int address, uint8_t cmd, int field = -1) {
  if (bad_address(address)) return CC_BAD_ARG;
  cc_request[0] = head(address);
  cc_request[1] = cmd;
  // The length includes the checksum byte: 3 without a field, 4 with one. Only a negative field
  // means none, so 0 is sent as a real value.
  int n = 3;
  if (field >= 0) {
    cc_request[2] = uint8_t(field);
    n = 4;
  }
  return exchange(n);
}

int cc_status(int address, int* state) {
  if (!state || bad_address(address)) return CC_BAD_ARG;
  int r = simple(address, CC_CMD_STATE);
  if (r == CC_OK) *state = cc_reply[2];
  return r;
}

// Sends a packet only while a stop is pending for this address; otherwise it answers 0 from
// memory. If the status request fails, the flag stays set and the next poll asks again.
int cc_poll_stopped(int address, int* stopped) {
  if (!stopped || bad_address(address)) return CC_BAD_ARG;
  *stopped = 0;
  if (!cc_stop_pending[address]) return CC_OK;
  int state = 0;
  int r = cc_status(address, &state);
  if (r != CC_OK) return r;
  if (state == CC_STATE_DEBUG) {
    *stopped = 1;
    cc_stop_pending[address] = 0;  // each stop is reported once
  }
  return CC_OK;
}

int cc_version(int address, int* major, int* minor) {
  if (!major || !minor || bad_address(address)) return CC_BAD_ARG;
  int len = 0;
  cc_request[0] = head(address);
  cc_request[1] = CC_CMD_VERSION;
  int r = exchange(3, &len);
  if (r != CC_OK) return r;
  // The version sits in bytes 4 and 5, minor first, so the reply must be at least 6 bytes long.
  if (len < 6) return CC_BAD_ARG;
  *major = cc_reply[5];
  *minor = cc_reply[4];
  return CC_OK;
}

int cc_go(int address) {
  if (bad_address(address)) return CC_BAD_ARG;
  cc_stop_pending[address] = 1;
  return simple(address, CC_CMD_GO, 0xE0);
}

int cc_go_from(int address, uint32_t start) {
  if (bad_address(address)) return CC_BAD_ARG;
  cc_stop_pending[address] = 1;
  cc_request[0] = head(address);
  cc_request[1] = CC_CMD_GO_FROM;
  put32(cc_request + 2, start);
  return exchange(7);
}

int cc_stop(int address) { return simple(address, CC_CMD_STOP, 0xDF); }

int cc_reset_user(int address) {
  if (bad_address(address)) return CC_BAD_ARG;
  cc_stop_pending[address] = 1;
  return simple(address, CC_CMD_RESET_RUN);
}

int cc_reset_debug(int address) { return simple(address, CC_CMD_RESET_DEBUG, 0xDC); }

// Waits until the converter reports debug mode, so that the next packet of a
// split step starts from a stopped chip.
static int wait_debug(int address) {
  // Asks through cc_status rather than cc_poll_stopped, which would clear cc_stop_pending and hide
  // the stop from the caller's own polling.
  uint64_t start = plat::clock_ms();
  uint64_t timeout = uint64_t(20000) * uint64_t(cc_clock_code);
  for (;;) {
    int state = 0;
    int r = cc_status(address, &state);
    if (r != CC_OK) return r;
    if (state == CC_STATE_DEBUG) return CC_OK;
    if (plat::clock_ms() - start >= timeout) return CC_TIMEOUT;
    plat::clock_sleep_ms(1);
  }
}

// Large counts are split into packets. Between two packets the chip must be back in debug mode,
// but after the last one the function returns without waiting, and the caller learns of the stop
// through cc_poll_stopped.
int cc_step(int address, long count) {
  if (bad_address(address) || count < 1) return CC_BAD_ARG;
  while (count > 0) {
    long k = count > CC_STEPS_PER_PACKET ? CC_STEPS_PER_PACKET : count;
    cc_stop_pending[address] = 1;
    cc_request[0] = head(address);
    cc_request[1] = CC_CMD_STEP;
    put16(cc_request + 2, uint32_t(k));
    int r = exchange(5);
    if (r != CC_OK) return r;
    count -= k;
    if (count > 0) {
      r = wait_debug(address);
      if (r != CC_OK) return r;
    }
  }
  return CC_OK;
}

int cc_read_block(int address, uint32_t first, int count, uint32_t* words) {
  if (!words || bad_address(address) || count < 0) return CC_BAD_ARG;
  count %= 256;
  while (count > 0) {
    int k = count > CC_WORDS_PER_PACKET ? CC_WORDS_PER_PACKET : count;
    cc_request[0] = head(address);
    cc_request[1] = CC_CMD_READ_WORDS;
    put16(cc_request + 2, first);
    // The request names the last word, not a count: 4 words from 0x10 are asked for as 0x10 to
    // 0x13.
    put16(cc_request + 4, first + uint32_t(k) - 1);
    int len = 0;
    int r = exchange(7, &len);
    if (r != CC_OK) return r;
    // Words start at reply byte 5 and take 4 bytes each, so 2 words need 13 bytes. When a later
    // packet fails, the words already copied stay in the caller's buffer.
    if (len < 5 + 4 * k) return CC_BAD_ARG;
    for (int i = 0; i < k; i++) words[i] = get32(cc_reply + 5 + 4 * i);
    words += k;
    first += uint32_t(k);
    count -= k;
  }
  return CC_OK;
}

int cc_write_block(int address, uint32_t first, int count, const uint32_t* words) {
  if (!words || bad_address(address) || count < 0) return CC_BAD_ARG;
  count %= 256;
  while (count > 0) {
    int k = count > CC_WORDS_PER_PACKET ? CC_WORDS_PER_PACKET : count;
    cc_request[0] = head(address);
    cc_request[1] = CC_CMD_WRITE_WORDS;
    put16(cc_request + 2, first);
    cc_request[4] = uint8_t(4 * k);  // 64 words wrap to 0 in this byte
    for (int i = 0; i < k; i++) put32(cc_request + 5 + 4 * i, words[i]);
    // Five bytes of head, 4 per word and the checksum: 3 words make an 18-byte packet.
    int r = exchange(4 * k + 6);
    if (r != CC_OK) return r;
    words += k;
    first += uint32_t(k);
    count -= k;
  }
  return CC_OK;
}

// a and b are passed on unchanged in every packet, while target moves forward by the bytes already
// read. Data begins at reply byte 10, so a reply shorter than 10 + k is refused.
int cc_read_bytes(int address, uint32_t target, int a, int b, long count, uint8_t* bytes) {
  if (!bytes || bad_address(address) || count < 0 || count > 0xffff) return CC_BAD_ARG;
  while (count > 0) {
    int k = count > CC_BYTES_PER_PACKET ? CC_BYTES_PER_PACKET : int(count);
    cc_request[0] = head(address);
    cc_request[1] = CC_CMD_READ_BYTES;
    put32(cc_request + 2, target);
    cc_request[6] = uint8_t(a);
    cc_request[7] = uint8_t(b);
    put16(cc_request + 8, uint32_t(k));
    int len = 0;
    int r = exchange(11, &len);
    if (r != CC_OK) return r;
    if (len < 10 + k) return CC_BAD_ARG;
    memcpy(bytes, cc_reply + 10, size_t(k));
    bytes += k;
    target += uint32_t(k);
    count -= k;
  }
  return CC_OK;
}

int cc_write_bytes(int address, uint32_t target, int a, int b, long count, const uint8_t* bytes) {
  if (!bytes || bad_address(address) || count < 0 || count > 0xffff) return CC_BAD_ARG;
  while (count > 0) {
    int k = count > CC_BYTES_PER_PACKET ? CC_BYTES_PER_PACKET : int(count);
    cc_request[0] = head(address);
    cc_request[1] = CC_CMD_WRITE_BYTES;
    put32(cc_request + 2, target);
    cc_request[6] = uint8_t(a);
    // The layout differs from the read request: b moves to byte 8 behind a zero, the count to
    // bytes 9 and 10, and the data starts at 11. With the checksum that makes k + 12 bytes.
    cc_request[7] = 0;
    cc_request[8] = uint8_t(b);
    put16(cc_request + 9, uint32_t(k));
    memcpy(cc_request + 11, bytes, size_t(k));
    int r = exchange(k + 12);
    if (r != CC_OK) return r;
    bytes += k;
    target += uint32_t(k);
    count -= k;
  }
  return CC_OK;
}

int cc_send_speed(int code) {
  if (code < 1 || code > 8) return CC_BAD_ARG;
  cc_request[0] = 0x55;
  cc_request[1] = CC_CMD_SPEED;
  put16(cc_request + 2, uint32_t(code));
  return exchange(5);
}

int cc_server_speed(int address, uint32_t value) {
  if (bad_address(address)) return CC_BAD_ARG;
  cc_request[0] = head(address);
  cc_request[1] = CC_CMD_PASS;
  cc_request[2] = 3;
  cc_request[3] = cc_routing[address];
  put32(cc_request + 4, value);
  int len = 0;
  int r = exchange(9, &len);
  // The reply ends with the routing bytes of the chain, preceded by the
  // previous ones; both are taken only when the reply holds them.
  int l = cc_chain_length;
  // With a chain of 3 and a 12-byte reply, bytes 9 to 11 are the routing bytes and 6 to 8 the
  // previous ones. The test keeps both runs clear of the first four reply bytes.
  if (l > 0 && len >= 4 + 2 * l) {
    memcpy(cc_routing, cc_reply + len - l, size_t(l));
    memcpy(cc_routing_prev, cc_reply + len - 2 * l, size_t(l));
  }
  return r;
}

int cc_set_speed(long value, int address, long server_value) {
  if (value == 0) return cc_send_speed(8);
  if (cc_interface == CC_IF_SERVER) return cc_server_speed(address, uint32_t(server_value));
  if (cc_interface == CC_IF_NONE) return CC_NO_CONVERTER;
  if (cc_interface < 0 || cc_interface > 7) return CC_BAD_ARG;
  // The first threshold that value reaches wins, so lower codes mean faster clocks. On USB, 1000
  // misses 5000, 4000 and 2500, meets 1000 at index 3 and gives code 4.
  for (int i = 0; i < 7; i++) {
    if (value >= cc_speed_table[cc_interface][i]) {
      cc_clock_code = i + 1;
      break;
    }
  }
  return cc_send_speed(cc_clock_code);
}

int cc_chain_set(int index, int count, uint32_t mask, int flag) {
  if (index < 0 || index > 255) return CC_BAD_ARG;
  // Writes code 0 as well, so a cc_chain_set_type for the same entry has to come after this call
  // or its code is lost.
  cc_chain_table[index] = {0, uint16_t(count), mask, uint16_t(flag), 0};
  return CC_OK;
}

// Changes the code alone and keeps the entry's count, mask and flag. A code of 255 would end the
// chain at this entry.
int cc_chain_set_type(int index, int code) {
  if (index < 0 || index > 255) return CC_BAD_ARG;
  cc_chain_table[index].code = uint8_t(code);
  return CC_OK;
}

int cc_send_chain(int count, const uint8_t* codes) {
  if (count < 0 || count > 256 || (count > 0 && !codes)) return CC_BAD_ARG;
  cc_request[0] = 0x55;
  cc_request[1] = CC_CMD_CHAIN;
  put16(cc_request + 2, 8);
  put16(cc_request + 4, uint32_t(count));
  if (count > 0) memcpy(cc_request + 6, codes, size_t(count));
  // Stored before the entry packets go out, because cc_send_chain_entry puts the chain length in
  // each of them and cc_server_speed uses it to split its reply.
  cc_chain_length = count;
  return exchange(count + 7);
}

int cc_send_chain_entry(int index, int count, uint32_t mask, int flag) {
  if (index < 0 || index > 255) return CC_BAD_ARG;
  cc_request[0] = 0x55;
  cc_request[1] = CC_CMD_CHAIN_ENTRY;
  put16(cc_request + 2, 9);
  cc_request[4] = uint8_t(index);
  cc_request[5] = uint8_t(cc_chain_length);
  put16(cc_request + 6, uint32_t(count));
  put32(cc_request + 8, mask);
  put16(cc_request + 12, uint32_t(flag));
  return exchange(15);
}

// Sends the table up to the first entry with code 255, so entries must be filled from index 0
// without gaps. An empty table gives CC_NO_CONVERTER and sends nothing.
int cc_chain_commit() {
  if (cc_chain_table[0].code == 255) return CC_NO_CONVERTER;
  uint8_t codes[256];
  int count = 0;
  while (count < 256 && cc_chain_table[count].code != 255) {
    codes[count] = cc_chain_table[count].code;
    count++;
  }
  int r = cc_send_chain(count, codes);
  for (int i = 0; r == CC_OK && i < count; i++) {
    const cc_chain_entry& e = cc_chain_table[i];
    // Entries with another code are described by the code list alone. With codes 0, 3, 0 the list
    // is followed by packets for entries 0 and 2, and the first failure stops the loop.
    if (e.code == 0) r = cc_send_chain_entry(i, e.count, e.mask, e.flag);
  }
  return r;
}

// The chain table starts cleared.
static const bool cc_chain_ready = (cc_chain_clear(), true);

}  // namespace DSP_NS
