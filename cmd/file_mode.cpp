#include "cmd/file_mode.h"

#include <unistd.h>

#include "base/fe.h"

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
  return answer == 'a' ? 1 : answer == 'o' ? 0 : -1;
}

}  // namespace DSP_NS
