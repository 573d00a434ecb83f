// Target control of the hardware configuration: the target operations of
// model/target.h over the link chosen at start-up, and what only the
// converter and host commands use. Every operation looks at the link chosen
// at start-up on each call and uses that link's means; memory and register
// transfers always travel as board frames (target_board.cpp).
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/config.h"
#include "model/target.h"

namespace DSP_NS {

// 1 when the link was opened as a command-converter client, 0 the board.
extern int tgt_link_cc;

// Converter device address of every client packet.
int tgt_stub_zero(int n);

// Notes an operation on the target for tgt_memory_changes and the
// debug-port count (tgt_port_changes): an operation that may change the
// chip (a run, a stop, a reset, a poll, a register write) moves both, a
// memory write only the first (it leaves the debug port's registers as they
// are), a register read only the second (it may pop the chip's stack).
void tgt_note_change();
void tgt_note_memory_change();
void tgt_note_port_change();
uint32_t tgt_port_changes();

// The converter's own memory beyond what the core uses (space 0 Y, 1 X, 2 P).
int tgt_cc_read_word(int n, int space, uint32_t address, uint32_t* word);
int tgt_cc_run_sequence(int n);
int tgt_cc_reset(int n);
int tgt_cc_service(int n);

// Board settings; no effect on the client link, where the getters give 1.
void tgt_set_timeout(int seconds);
void tgt_set_io_address(uint32_t base);
int tgt_get_timeout();
uint32_t tgt_get_io_address();

void tgt_set_chain_length(int converter, int chain, int length);

}  // namespace DSP_NS
