// What every fuzz target stands on, whichever configuration it links: a
// scratch folder for the files an input becomes, the open descriptors, and
// the failure that makes libFuzzer keep the input.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Once per process: the scratch folder (removed at exit), and a system
// command that can start no program.
void init_scratch();
// The scratch folder, with a trailing '/'.
const std::string& dir();
// The process's working directory is the scratch folder while one lives,
// for readers that open names as given (libFuzzer's own paths are taken
// relative to where it was started).
struct in_scratch {
  std::string back;
  in_scratch();
  ~in_scratch();
  in_scratch(const in_scratch&) = delete;
  in_scratch& operator=(const in_scratch&) = delete;
};
// Empties the scratch folder: an input finds none of the files an input
// before it made.
void clear_scratch();
// Writes the bytes to a file of the scratch folder; its full path.
std::string put(const char* name, const uint8_t* data, size_t size);
std::string put(const char* name, const std::string& bytes);
// The file's bytes, or "(missing)".
std::string get(const char* name);

// The state file an input of a state-file target stands for: a line "@N"
// stands for N lines of eight zero words, so that the fuzzer works on the
// small sections rather than on the megabytes of memory words every device
// carries. False for an input that names a file outside the scratch folder
// (host files, redirections and logs are opened, and created, as the file
// names them), or one that grows past a few megabytes.
bool state_text(const uint8_t* data, size_t size, std::string* out);

// Descriptors the process holds open.
int open_fds();
// What they are, for a failure message.
std::string open_fd_names();

// A broken promise: the message goes to the error stream and the process
// aborts, so that libFuzzer keeps the input.
[[noreturn]] void fail(const char* what, const std::string& detail = "");
inline void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

}  // namespace fuzz
