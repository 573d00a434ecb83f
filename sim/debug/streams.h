// The simulator's data streams: the input and output commands attach them to
// memory, registers and the execution history of a device, untimed (one
// value per use) or timed (values applied at given cycles); the clock serves
// the inputs in its first phase and the core's accesses read and write them.
// The clock's entry points (stream_service_inputs, stream_read_mem, ...) are
// declared in sim/engine/engine.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/io_file.h"
#include "sim/engine/engine.h"

namespace DSP_NS {

// Target kinds (io_file::key_kind of a simulator stream).
enum : int32_t {
  STK_MEMORY = 0, STK_PERIPH = 1, STK_PORT = 2, STK_PIN = 3, STK_PIN_GROUP = 4, STK_PIN_LINK = 5,
  STK_HISTORY = 6, STK_OTHER_MEMORY = 7, STK_ANALOG = 8, STK_REGISTER = 9, STK_PIN_PULLUP = 11,
};

// What a simulator record keeps where (the record is shared with the
// hardware's data files; the state file saves every field).
inline int32_t& stream_kind(io_file* r) { return r->key_kind; }
inline int32_t& stream_unit(io_file* r) { return r->block; }       // block, group, port row
inline int32_t& stream_first(io_file* r) { return r->key_index; }  // first address, row
inline int32_t& stream_last(io_file* r) { return r->sim_words[0]; }  // last address; history variant
inline int32_t& stream_tag(io_file* r) { return r->sim_words[1]; }
inline int32_t& stream_flag(io_file* r) { return r->sim_words[2]; }
inline int32_t& stream_other_block(io_file* r) { return r->sim_words[3]; }
inline int32_t& stream_other_address(io_file* r) { return r->sim_words[4]; }
inline int32_t& stream_other_device(io_file* r) { return r->sim_words[5]; }
// Untimed input: repeats left; timed input: the pending time (-1 at the end);
// output: the cycle of the last value written.
inline int32_t& stream_count(io_file* r) { return r->repeat; }

// The four lists of a device: inputs or outputs, untimed or timed.
io_file** stream_list(dbg_state* st, bool output, bool timed);
// Whether an output stream is on the timed list (its lines carry the cycle).
bool stream_is_timed_output(const sim_device& d, const io_file* s);
// A token of all "t" of a stream read as text is asked at the terminal
// ("Enter pin data for NAME:" for pins) and replaces the token; 0 when the
// user ended the input with Esc, else 1.
int stream_ask_if_prompt(io_file* s, char* token, size_t size);

// Peripheral, bus-port, analog-pin and pin-link streams (streams_periph.cpp).
// Kinds whose tokens are read as text and converted by the stream itself.
bool stream_raw_kind(int32_t kind);
// The next token of a peripheral, port or analog stream into its value;
// 1 a value, 0 the end, -1 a malformed file.
int stream_take_value(sim_device& d, io_file* s, int counted);
// One clock of the service for a timed or untimed input of these kinds.
void stream_serve_timed_periph(sim_device& d, io_file* s);
void stream_serve_untimed_periph(sim_device& d, io_file* s);
// Writes the analog-pin output streams whose value changed.
void stream_output_analog(sim_device& d, io_file* s, bool timed);

// The next value of an untimed input stream (repeats, then the file).
void stream_next_untimed(sim_device& d, io_file* s);
// Whether a timed input's value is due in this clock; when it is, the value
// is read and then the next time. 1 due.
int stream_timed_due(sim_device& d, io_file* s);
// Applies one pin data token to the stream's pins (one character a pin).
void stream_apply_pin_data(sim_device& d, io_file* s, const char* text);
// Reads the time of a timed input: "+n" relative, "n" absolute.
void stream_read_time(sim_device& d, io_file* s);
// One piece of text to a stream: its file, else the session.
void stream_write_line(sim_device& d, io_file* s, const char* text);
// Flushes the files of every device's output streams that were written
// since the last flush: the run drivers call it between batches of clocks.
// A file that two open streams write to is written out at every line.
void stream_flush_outputs();
// Some device's stream lists changed (stream_refresh_marks says so).
void stream_outputs_changed();
// The history streams: the entry of the instruction that just went through.
void stream_output_history(sim_device& d, int index);
// A pipeline event ("cont", "ws") to the extended-history streams; with a
// null name only whether one exists. Nonzero when it wrote or would write.
int stream_output_event(sim_device& d, const char* name);
// The attribute bit that marks a register with a stream of this list.
inline uint32_t stream_register_bit(bool output, bool timed) {
  return output ? (timed ? ATTR_OUT_TIMED : ATTR_OUT_UNTIMED) : (timed ? ATTR_IN_TIMED : ATTR_IN_UNTIMED);
}
// Adds a new stream to the end of its list of the device, with what serves
// it (memory ranges, register marks, the first time of a timed input).
void stream_attach(sim_device& d, io_file* s, bool output, bool timed);
// Closes one stream of a list: its ranges, register marks and file go.
void stream_close(dbg_state* st, io_file** list, io_file* s);
// Closes every stream of the device (RESET s).
void stream_close_all(dbg_state* st);
// n when a stream numbered n exists in the list; else the next greater
// number, or 0; for n = 0 the largest number.
int stream_number_lookup(int n, const io_file* list);
int stream_next_output_number();
int stream_next_input_number();

// One history line of the entry (pc and words of one instruction): "P:$pc
// word [word...] = disassembly" into text; the words it used.
int sim_history_line(sim_device& d, const uint32_t* entry, char* text, size_t size);

// The engine's stream services (sim_services), which the engine and the
// models call through the names in sim/engine/engine.h.
void streams_service_inputs(sim_device& d);
void streams_output_pins(sim_device& d);
void streams_output_reg(sim_device& d, int group, int row);
int streams_read_reg(sim_device& d, int group, int row, uint32_t* value);
void streams_output_mem(sim_device& d, int space, uint32_t address, uint32_t value);
int streams_read_mem(sim_device& d, int space, uint32_t address, uint32_t* value);
void streams_output_port(sim_device& d, uint32_t value);
int streams_read_port(sim_device& d, uint32_t* value);
int streams_read_periph(sim_device& d, int group, dsp_value* value);
int streams_read_periph_timed(sim_device& d, int group, dsp_value* value);
void streams_output_periph(sim_device& d, int group, const dsp_value* value, int repeat);
void streams_refresh_marks(sim_device& d);

struct cmd_action;
// The simulator's input and output commands, named by its command table.
const cmd_action* sim_input_recognise();
const cmd_action* sim_output_recognise();

}  // namespace DSP_NS
