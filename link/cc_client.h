// Command-converter client: small request packets to a converter reached
// through its transport library (local interfaces) or over TCP (networked
// converter, server). Functions return result codes and never print, except
// the connect messages of cc_tcp_connect.
#pragma once
#include <cstdint>

#include "base/config.h"

namespace DSP_NS {

// Result codes; any other value is the converter's own.
enum : int {
  CC_OK = 0,
  CC_SOCKET = 1,        // connect, send or receive failed
  CC_NO_CONVERTER = 6,  // no interface, transport library or entry missing, empty chain
  CC_NOT_SUPPORTED = 10,
  CC_BAD_ARG = 20,      // bad argument, code out of range, bad reply, unknown keyword
  CC_TIMEOUT = 30,
};

// Interface codes.
enum : int {
  CC_IF_PARALLEL = 0,
  CC_IF_DUNRO = 2,
  CC_IF_ETHERNET = 4,
  CC_IF_ISA = 5,
  CC_IF_PCI = 6,
  CC_IF_USB = 7,
  CC_IF_SERVER = 8,
  CC_IF_NONE = 255,
};

// Command codes (byte 1 of a packet).
enum : uint8_t {
  CC_CMD_STATE = 0x00,
  CC_CMD_VERSION = 0x01,
  CC_CMD_SPEED = 0x11,
  CC_CMD_CHAIN = 0x1A,
  CC_CMD_GO = 0x20,
  CC_CMD_GO_FROM = 0x21,
  CC_CMD_STOP = 0x22,
  CC_CMD_RESET_RUN = 0x23,
  CC_CMD_RESET_DEBUG = 0x24,
  CC_CMD_25 = 0x25,
  CC_CMD_READ_WORDS = 0x30,
  CC_CMD_WRITE_WORDS = 0x31,
  CC_CMD_3C = 0x3C,
  CC_CMD_WRITE_BYTES = 0x40,
  CC_CMD_READ_BYTES = 0x41,
  CC_CMD_42 = 0x42,
  CC_CMD_STEP = 0x48,
  CC_CMD_PASS = 0xE0,
  CC_CMD_INTERFACE = 0xF0,
  CC_CMD_CHAIN_ENTRY = 0xF3,
};

// Device states in reply byte 2.
constexpr int CC_STATE_STOPPED = 2;  // stop or wait mode
constexpr int CC_STATE_DEBUG = 4;

constexpr int CC_BUF_SIZE = 8192;    // request, reply and TCP reassembly buffers
constexpr int CC_TEXT_MAX = 50;      // host and address texts
constexpr int CC_WORDS_PER_PACKET = 64;
constexpr int CC_BYTES_PER_PACKET = 7680;
constexpr int CC_STEPS_PER_PACKET = 0xffff;
constexpr int CC_SERVER_PORT = 41475;
constexpr int CC_ETHERNET_PORT = 1000;

// The transport library beside the program, and its one export:
// int do_command(unsigned char* request, unsigned char* reply) fills the
// reply (at most CC_BUF_SIZE bytes) and returns its length in the low 16 bits.
extern const char* const cc_transport_library;
typedef int (*cc_do_command_fn)(unsigned char* request, unsigned char* reply);

struct cc_chain_entry {
  uint8_t code;     // device-type code; 255 ends the list, 0 a foreign device
  uint16_t count;   // instruction-register length
  uint32_t mask;
  uint16_t flag;
  uint8_t spare;
};

// Link state.
extern int cc_interface;
extern int cc_clock_code;                 // 1-7 from the speed table, initially 8
extern int cc_chain_length;               // codes in the last chain list sent
extern cc_chain_entry cc_chain_table[256];
extern uint8_t cc_stop_pending[256];      // per converter device address
extern uint8_t cc_request[CC_BUF_SIZE];   // shared by all commands
extern uint8_t cc_reply[CC_BUF_SIZE];
extern int cc_request_length;             // length of the last packet sent
extern const uint16_t cc_speed_table[8][8];

// Interface selection and the link.
int cc_select_interface(const char* text);
int cc_link_info(int* code, const char** name, const char** address);
int cc_tcp_connect(const char* host, int port);
int cc_close_link();
int cc_disconnect();
bool cc_library_loaded();

// Transport.
uint8_t cc_checksum(const uint8_t* packet, int n);
int cc_transact(uint8_t* request, uint8_t* reply, int n);
int cc_tcp_transact(uint8_t* request, uint8_t* reply, int n);
int cc_reply_result(const uint8_t* reply);

// Operations on the converter at a device address.
int cc_status(int address, int* state);
int cc_poll_stopped(int address, int* stopped);
int cc_version(int address, int* major, int* minor);
int cc_go(int address);
int cc_go_from(int address, uint32_t start);
int cc_stop(int address);
int cc_reset_user(int address);
int cc_reset_debug(int address);
int cc_step(int address, long count);
int cc_read_block(int address, uint32_t first, int count, uint32_t* words);
int cc_write_block(int address, uint32_t first, int count, const uint32_t* words);
int cc_read_bytes(int address, uint32_t target, int a, int b, long count, uint8_t* bytes);
int cc_write_bytes(int address, uint32_t target, int a, int b, long count, const uint8_t* bytes);

// Clock speed.
int cc_set_speed(long value, int address, long server_value);
int cc_send_speed(int code);
int cc_server_speed(int address, uint32_t value);

// JTAG chain.
void cc_chain_clear();
int cc_chain_set(int index, int count, uint32_t mask, int flag);
int cc_chain_set_type(int index, int code);
int cc_chain_commit();
int cc_send_chain(int count, const uint8_t* codes);
int cc_send_chain_entry(int index, int count, uint32_t mask, int flag);

}  // namespace DSP_NS
