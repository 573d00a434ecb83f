// The host interface board's frame protocol, as both ends speak it: the
// command byte that begins a frame (the link sends it, the emulated
// converter's monitor parses it) and the converter-memory spaces of its
// memory frames.
#pragma once

namespace plat {

// Board command codes.
enum hib_cmd : int {
  HIB_GO = 16,
  HIB_READ_P = 18, HIB_FILL_P = 19, HIB_READ_X = 20, HIB_FILL_X = 21, HIB_READ_Y = 22,
  HIB_FILL_Y = 23,
  HIB_READ_CORE = 24, HIB_WRITE_CORE = 25,
  HIB_WRITE_P = 26, HIB_WRITE_X = 27, HIB_WRITE_Y = 28,
  HIB_READ_TESK = 29, HIB_WRITE_TESK = 30,
  HIB_RUN_SEQUENCE = 32,
  HIB_READ_CC = 34, HIB_WRITE_CC = 35,
  HIB_CC_SETTING = 37, HIB_RESET = 38, HIB_STOP = 39, HIB_JTAG_RESET = 41, HIB_STOP_B = 42,
};
// The converter setting that the second header byte of HIB_CC_SETTING
// selects when it is this one: the chip family, in the third byte (the
// others are acknowledged and change nothing here).
constexpr int HIB_SETTING_FAMILY = 7;
// Converter-memory spaces (the fourth header byte of HIB_READ_CC and
// HIB_WRITE_CC).
enum hib_cc_space : int { HIB_CC_Y = 0, HIB_CC_X = 1, HIB_CC_P = 2 };

}  // namespace plat
