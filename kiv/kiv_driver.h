// Command-line pieces of the driver, exposed for tests.
#pragma once
#include <string>

namespace kiv {

extern int kiv_optind;
extern const char* kiv_optarg;
// 1 when the options ended at "--" (the words after it are not kiv's).
extern int kiv_optend_dashes;
void kiv_getopt_reset();
int kiv_getopt(int argc, char** argv, const char* opts);
int kiv_set_dump_key(char c);
void kiv_expand_option_file(int* argc, char*** argv);
// A command line kiv cannot follow: the fatal line, then the usage, status
// 1; nothing is read or written.
[[noreturn]] void kiv_command_line_error(const char* fmt, const char* arg);
std::string kiv_temp_name(const char* path);

}  // namespace kiv
