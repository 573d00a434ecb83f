// Data-file streams: files attached to program addresses of a device and
// served when the program stops on a debug instruction with a request.
#pragma once
#include <cstdint>
#include <cstdio>

#include "base/config.h"
#include "base/dbg_state.h"
#include "base/dsp_value.h"

namespace DSP_NS {

// An open repeat group of an input file.
struct iof_group {
  long position;       // file position just after its "("
  int32_t count_read;  // its closing ")#n" has been read
  int32_t remaining;   // repetitions left; -1 for ever
  iof_group* next;     // the enclosing group
  int32_t depth;       // the groups open with it, itself and those around it
};
// Groups nested deeper than this are bad data (a state file keeps as many).
constexpr int32_t IOF_GROUPS_MAX = 10000;

struct io_file {
  char path[256];      // full path, or "term"
  char name[80];       // target text (simulator streams)
  FILE* file;
  int32_t key_kind;
  int32_t block;
  int32_t key_index;
  int32_t sim_words[6];
  int32_t file_position;
  dsp_value value;     // last value read; its low word goes to the target
  dsp_value value2;
  int32_t enabled;
  int32_t radix;       // 0 b, 1 d, 2 f, 3 h (default), 4 u
  int32_t repeat;      // remaining repetitions; -1 after the end of the file
  iof_group* groups;
  io_file* next;
  int32_t number;      // 1 or more; 0 for a list head
  uint32_t address;    // program address of the request point
  int32_t spare;
  // The system's reason when a write or flush of an output stream failed:
  // nothing more is written to it. Reported once (write_error_told).
  int32_t write_error;
  int32_t write_error_told;
};

// Requests at a debug-instruction stop of the device: 0 done, -1 failure.
// *serviced is set to 1 when a file matched and is left alone otherwise.
int iof_service_input(int dev, int* serviced);
int iof_service_output(int dev, int* serviced);
// The two requests themselves; the service calls them.
int iof_input_request(int dev, int* serviced);
int iof_output_request(int dev, int* serviced);
// Moves count values between one file and the buffer named by r0 and r1.
int iof_read_values(int dev, io_file* rec, int count);
int iof_output_values(int dev, io_file* rec, int count);
// Reads one value token in the radix (0 b, 1 d, 2 f, 3 h, 4 u) for a memory
// block of the value format; 1, or 0 for a malformed token.
int iof_parse_value(const char* token, int radix, uint32_t format, dsp_value* v);
// The next token of a simulator stream: groups and comments passed, then
// the value parsed into rec->value (raw null; "t" asks at the terminal) or
// its text copied into raw; when counted, a following "#n" leaves n - 1
// repeats in rec->repeat. 1 a value, 0 the end of the file (repeat -1),
// -1 a malformed token, told to the user, which ends the file as well.
int iof_stream_next(io_file* rec, uint32_t format, char* raw, size_t raw_size, int counted);
// The token that iof_stream_next gave last is no value for the stream: the
// user is told once (the file, its line, the token) and the input ends there
// as at the end of the file. iof_stream_next tells its own malformed tokens
// before it answers -1.
void iof_bad_token(io_file* rec);
// A token of the letter t alone ("t", "tt", ...) asks the user.
int iof_token_is_prompt(const char* token);
// Asks for one value text at the terminal after the prompt (Enter takes a
// nonempty line, Ctrl-N and Ctrl-U scroll); 1 with the trimmed text, 0 when
// the user ended the input with Esc (the record is then no longer enabled).
int iof_ask_text(io_file* rec, const char* prompt, char* text, size_t size);
// Lines typed at the terminal into a new "termNNNN.io" of the working
// directory; 1 with its path, 0 after the error is reported.
int iof_term_input_file(char* path);
// key 0: records named `name`; 1: all; n + 2: file number n.
void iof_remove(io_file* list, const char* name, int key);
// Frees every stream list of the state, closing the files.
void iof_free_lists(dbg_state* st);

}  // namespace DSP_NS
