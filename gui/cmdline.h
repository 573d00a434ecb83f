// What the Command window and the menus read of the line editor's half in
// the command language (cmd/editor.h): the prompt text and the command
// history.
#pragma once
#include "cmd/editor.h"

namespace DSP_NS {

inline const char* gui_prompt_text() { return ses_prompt(); }
// History entries in use; entry 0 is the newest.
inline int gui_history_count() {
  int n = 0;
  while (n < CMD_HISTORY && cmd_history_entry(n)[0]) n++;
  return n;
}
inline const char* gui_history_entry(int i) { return cmd_history_entry(i); }

}  // namespace DSP_NS
