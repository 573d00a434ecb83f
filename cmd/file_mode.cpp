/*
 * Settles where a command's output goes: cmd_output_path builds and checks the path, and
 * cmd_ask_file_mode decides whether a file already there is extended, replaced or left alone.
 */
#include "cmd/file_mode.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/fe.h"
#include "base/paths.h"
#include "model/device.h"

namespace DSP_NS {

// An output file that exists already: the command's own choice, or the
// front end's question.
int cmd_ask_file_mode(const char* path, int mode) {
  fe_refresh();
  if (access(path, F_OK) != 0) return 0;
  if (mode == 1) return 1;
  if (mode == 2) return -1;
  if (mode == 3) return 0;
  int answer = fe_ask_overwrite();
  // An answer other than 'a' or 'o' counts as a cancel, so an unexpected key does not overwrite
  // the file.
  return answer == 'a' ? 1 : answer == 'o' ? 0 : -1;
}

int cmd_output_path(const char* name, const char* ext, char* path) {
  const char* dir = cur_inst ? cur_inst->workdir : DEV_DEFAULT_WORKDIR;
  std::string whole = path_join(dir, name, ext);
  fe_printf_raw(1, "Output file:%s", whole.c_str());
  fe_refresh();
  if (!path_make(dir, name, ext, path)) {
    path_report_unwritable(whole.c_str(), ENAMETOOLONG);
    return 0;
  }
  return !path_refuse_rewrite(path);
}

}  // namespace DSP_NS
