// The host interface board link: port handshakes, command frames, converter
// start-up with the bootstrap and monitor download, and the kernel driver's
// control requests. Functions return 0 on success and -1 on failure unless
// stated.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "base/config.h"
#include "platform/board_frames.h"

namespace DSP_NS {

// Board settings.
extern uint32_t hib_base;        // io base, 0x100 by default
extern int hib_timeout_s;        // whole seconds, 1 by default
extern int hib_core_scale;       // register-block address scale factors:
extern int hib_tesk_scale;       //   6 and 3, 2 and 1 after a monitor download
extern int hib_nt;               // the ports are reached through the kernel driver
extern int hib_driver;           // its handle, -1 when not open

// Board command codes and converter-memory spaces: the protocol both ends
// of the link speak.
using enum plat::hib_cmd;
using enum plat::hib_cc_space;
// Board memory spaces of hib_read_mem and friends.
enum : int { HIB_P = 0, HIB_X = 1, HIB_Y = 2 };
// Core register numbers the stack guard knows.
enum : int { HIB_REG_SP = 38, HIB_REG_SSH = 40, HIB_REG_SSL = 41, HIB_CORE_BLOCK = 64 };
// Memory frames carry 16-bit addresses and counts.
constexpr uint32_t HIB_ADDRESS_MAX = 0xffff;
constexpr int HIB_TESK_REGS = 15;
constexpr int HIB_BOOT_WORDS = 59;
constexpr uint32_t HIB_BOOT_ADDRESS = 0x7fc0;
constexpr int HIB_MONITOR_WORDS = 3929;
constexpr uint32_t HIB_MONITOR_IMAGE_WORDS = 32768;

// Built-in converter images (board_images.cpp).
extern const std::array<uint32_t, HIB_BOOT_WORDS> hib_bootstrap_image;
extern const std::array<uint32_t, HIB_MONITOR_WORDS> hib_monitor_image;

// Port level.
uint8_t hib_in(int offset);
int hib_out(int offset, uint8_t value);
void hib_select(int dev);
void hib_deselect();
int hib_wait_status(int want_set, uint8_t mask);
void hib_wait_timeout();  // one full board time-out
int hib_send_byte(int dev, uint8_t byte);
int hib_send_words(int dev, uint32_t count, const uint32_t* words);
int hib_recv_words(int dev, uint32_t count, uint32_t* words);
int hib_wait_ack(int dev);

// Frame level.
int hib_frame_read(int dev, int cmd, uint32_t address, uint32_t count, uint32_t* words);
int hib_frame_write(int dev, int cmd, uint32_t address, uint32_t count, const uint32_t* words);

// Commands.
int hib_go(int dev, uint32_t opilr, uint32_t opdbr);
int hib_read_mem(int dev, int space, uint32_t address, uint32_t count, uint32_t* words);
int hib_write_mem(int dev, int space, uint32_t address, uint32_t count, const uint32_t* words);
int hib_fill_mem(int dev, int space, uint32_t address, uint32_t count, uint32_t word);
// words[i] is register first + i; the stack guard keeps sp, ssh and ssl safe.
int hib_read_core_regs(int dev, int first, int count, uint32_t* words);
int hib_write_core_regs(int dev, int first, int count, const uint32_t* words);
int hib_read_tesk_regs(int dev, int first, int count, uint32_t* words);
int hib_write_tesk_regs(int dev, int first, int count, const uint32_t* words);
int hib_run_sequence(int dev);
int hib_read_cc_mem(int dev, int space, uint32_t address, uint32_t count, uint32_t* words);
int hib_write_cc_mem(int dev, int space, uint32_t address, uint32_t count, const uint32_t* words);
int hib_command37(int dev, int a, int b);
int hib_reset_device(int dev, int mode);
int hib_command_byte(int dev, int byte);
int hib_reset_jtag(int dev, int b);
// 1 a service request was pending and is acknowledged, 0 none, -1 failure.
int hib_poll_service(int dev);
int hib_set_family(int dev, int family);
int hib_reset_converter(int dev);
int hib_service_interrupt(int dev);

// Converter start-up.
int hib_init_converter(int dev);
void hib_shift_bit(int bit);
void hib_shift_byte(uint8_t byte);
void hib_bootstrap_shift(int dev, uint32_t address, uint32_t count, const uint32_t* words);
// 1 success / 0 failure.
int hib_download(int dev, uint32_t first, uint32_t count, uint32_t start, const uint32_t* image);
int hib_load_monitor_file(int dev, const char* path);
int hib_keyword_index(const char* word);

// Settings and texts.
int hib_set_timeout(int seconds);
int hib_set_base(uint32_t base);
int hib_monitor_revision(int dev, char* text, size_t size);
void hib_chain_position(int dev, int* converter, int* chain, int* position);
int hib_converter_of(int dev);
int hib_chain_length();
void hib_ignore();

// The board's side of the link opening (1 opened, 0 failed), its close, and
// its connect and debug-mode query (1 success, 0 failure); the target
// operations of link/tgt_control.h choose between them and the converter.
int hib_open_link(const char* address);
void hib_close_link();
int hib_connect(int n);
int hib_in_debug_mode(int n, int* flag);

// Kernel driver: 1 opened with the right version, 0 no driver, -1 a driver
// of another version (closed again).
int hib_driver_open();
void hib_driver_close();

}  // namespace DSP_NS
