// Target memory access by device number. Each entry point makes the
// addressed device current for the call and puts the previous one back;
// the result is 0 when the device is not defined. Words are 32-bit, one per
// target word; a long space takes two words per address, Y part first.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/config.h"

namespace DSP_NS {

struct device_type;
struct device_inst;
struct dbg_state;

int tgt_read_word(int n, int space, uint32_t address, uint32_t* word);
int tgt_write_word(int n, int space, uint32_t address, const uint32_t* word);
int tgt_read(int n, int space, uint32_t address, int count, uint32_t* words);
int tgt_write(int n, int space, uint32_t address, int count, const uint32_t* words);
int tgt_fill(int n, int space, uint32_t address, int count, const uint32_t* value);

// What a look at the target reads while a log stands (tgt_logging): the
// words read through tgt_read of the log's device, and whether it did
// anything else (read a register, read another device, read more words
// than the log holds, or tried to write: writes are refused while a log
// stands). A breakpoint's C condition evaluated under a log that shows
// nothing else depends on those words alone.
struct tgt_access_log {
  static constexpr int WORDS = 8;
  struct word_read {
    int space;
    uint32_t address;
  };
  int device = -1;
  int count = 0;
  word_read word[WORDS];
  bool other = false;
};
extern tgt_access_log* tgt_logging;
// A read of something other than memory words (a register, the pc) while a
// log stands.
inline void tgt_log_other() {
  if (tgt_logging) tgt_logging->other = true;
}

// Highest address a memory transfer of the link can carry: the board's
// frames hold 16 bits, so the upper part of a 24-bit space is out of reach.
uint32_t tgt_address_reach();

// Memory operations of the hardware models (slots of mem_ops), on the
// current device.
int dev_mem_read(int space, uint32_t address, int count, uint32_t* words);
int dev_mem_write(int space, uint32_t address, int count, const uint32_t* words);
int dev_mem_fill(int space, uint32_t address, int count, const uint32_t* value);
int dev_space_of_address(int space, uint32_t address);
// The concrete space (internal, ROM or external) that an address of
// generic space g (p, x, y; any other space is its own) falls in on a
// device of type t under operating mode omr, by the type's blocks and those
// its instance inst has switched out: the rule of both configurations'
// memory operations.
int dev_space_at(const device_type* t, const device_inst* inst, uint32_t omr, int g, uint32_t a);
int dev_mem_read_bytewide(int space, uint32_t address, uint32_t* word, int flag);
int dev_mem_write_bytewide(int space, uint32_t address, const uint32_t* word, int flag);
// Operating-mode hooks: switch the blocks the mode maps in and out.
void dev_omr_blocks_a(uint32_t omr);
void dev_omr_blocks_b(uint32_t omr);
void dev_omr_blocks_c(uint32_t omr);

// Blocks, tags and texts (current device unless a number is given).
int tgt_space_by_name(int n, const char* name, int* space);
int dev_address_tag(int block, uint32_t address);
void dev_format_address(uint32_t address, char* text, size_t size);
// Reads the range first..last of a space of the current device in one
// transfer for the values formatted, and the reads of the hardware's memory
// operations inside it, until dev_read_ahead_end (or a write); a range that
// is too long, holds more than one word to an address or cannot be read
// whole is read value by value instead.
constexpr uint32_t DEV_READ_AHEAD_MAX = 0x10000;
void dev_read_ahead(int space, uint32_t first, uint32_t last);
void dev_read_ahead_end();
// Reads and formats one value; "Error reading memory" and 0 on failure.
int dev_format_memory_value(int space, uint32_t address, int radix, char* text, size_t size);
int dev_format_register_value(int space, uint32_t address, const uint32_t* words, int radix,
                              char* text, size_t size);
void dev_format_io_value(int block, uint32_t address, int radix, char* text, size_t size,
                         uint32_t value);
// Notes a simulated access in the access rings of every block of the
// model that holds the address, where the memory breakpoints look for it.
void dev_note_access_in(const device_type* type, dbg_state* st, int space, uint32_t address,
                        int write, uint32_t value);
void dev_groups_bus_read(uint32_t address, uint32_t* value, int flag);

}  // namespace DSP_NS
