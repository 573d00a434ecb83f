// The execution history ring of a device: the core's decode stage notes
// every instruction it decodes, and the history command and the history
// streams print its entries as lines.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/dbg_state.h"
#include "isa/dis.h"
#include "model/device.h"
#include "model/devtype.h"
#include "sim/debug/streams.h"

namespace DSP_NS {

int sim_history_line(sim_device& d, const uint32_t* entry, char* text, size_t size) {
  uint32_t words[HIST_ENTRY_WORDS - 1];
  memcpy(words, entry + 1, sizeof words);
  char dis[160] = "";
  dis_snapshot snap{};
  int used = d.ext && d.ext->dis_line ? d.ext->dis_line(words, dis, d.core[CS_SR], d.core[CS_OMR], &snap) : 1;
  if (used < 1) used = 1;
  if (used > HIST_ENTRY_WORDS - 1) used = HIST_ENTRY_WORDS - 1;
  int n = snprintf(text, size, "P:$%04lx %06lx ", static_cast<unsigned long>(entry[0]),
                   static_cast<unsigned long>(words[0]));
  for (int k = 1; k < used && n > 0 && size_t(n) < size; k++)
    n += snprintf(text + n, size - size_t(n), "%06lx ", static_cast<unsigned long>(words[k]));
  if (n > 0 && size_t(n) < size) snprintf(text + n, size - size_t(n), "= %s", dis);
  return used;
}

}  // namespace DSP_NS
