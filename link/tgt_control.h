// Target control operations: run control, state queries, the stop poll,
// connection, converter memory and the chain settings. Every operation looks
// at the link chosen at start-up on each call and uses that link's means;
// memory and register transfers are not here (they always travel as board
// frames). Device operations work on the current instance: callers make
// device n current first. Results: 1 success, 0 failure unless said.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/config.h"

namespace DSP_NS {

// 1 when the link was opened as a command-converter client, 0 the board.
extern int tgt_link_cc;

// Converter device address of every client packet.
int tgt_stub_zero(int n);

int tgt_go(int n);
int tgt_go_from(int n, uint32_t address);
int tgt_step(int n, long count);
int tgt_stop(int n);
int tgt_reset_user(int n);
int tgt_reset_debug(int n);
int tgt_in_debug_mode(int n, int* flag);
int tgt_device_state(int n, int* code);
// 1 stopped, 0 running, -1 error.
int tgt_poll_stopped(int n);
int tgt_connect(int n);

// The converter's own memory (space 0 Y, 1 X, 2 P).
int tgt_cc_read_word(int n, int space, uint32_t address, uint32_t* word);
int tgt_cc_write_word(int n, int space, uint32_t address, const uint32_t* word);
int tgt_cc_fill(int n, int space, uint32_t address, int count, const uint32_t* word);
int tgt_cc_read(int n, int space, uint32_t address, int count, uint32_t* words);
int tgt_cc_write(int n, int space, uint32_t address, int count, const uint32_t* words);
int tgt_cc_run_sequence(int n);
int tgt_cc_reset(int n);
int tgt_cc_service(int n);

// "Command Converter monitor revision {..}" or the converter's software line.
int tgt_version_text(int n, char* text, size_t cap);

// Board settings; no effect on the client link, where the getters give 1.
void tgt_set_timeout(int seconds);
void tgt_set_io_address(uint32_t base);
int tgt_get_timeout();
uint32_t tgt_get_io_address();

// Chain settings: the setters have no effect and the queries give the
// one-device answers on either link.
void tgt_set_chain_position(int n, int converter, int chain, int position);
void tgt_set_chain_length(int converter, int chain, int length);
void tgt_chain_position(int n, int* converter, int* chain, int* position);
int tgt_converter_of(int n);
int tgt_chain_length(int converter, int chain);
int tgt_set_jtag_ir_length(int converter, int chain, int position, int length);

// Repeat count of a REP instruction at pc, added to *count; 1 / 0.
int tgt_add_rep_count(int n, long* count);

}  // namespace DSP_NS
