// The session state file in the simulator configuration (load s), with the
// simulator's own sections: pins, four range lists, history, external
// memory pages, no converter line and no stack.
//   A refused file changes no device: which slots are defined and with
//   which model, every register array, memory block and paged image, the
//   signal and pin words, the counters; and it leaves no descriptor open.
//   A loaded file saves back to a file that loads to the same devices;
//   loading again opens no descriptor more than the first load left open,
//   and freeing the devices closes every one of them.
//
// Input: a state file in which a line "@N" stands for N lines of eight zero
// words (fuzz_util.h), names outside the scratch folder left out.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/mem_image.h"
#include "core/state_file.h"
#include "fuzz/fuzz_util.h"
#include "model/device.h"
#include "core/dev_life.h"

namespace {

using fuzz::check;
using namespace sim;

// Everything a state file sets that the simulator keeps of its devices, as
// words; the paged images as they save.
struct sim_state {
  std::vector<uint32_t> words;
  std::string images;
  bool operator==(const sim_state& o) const { return words == o.words && images == o.images; }
};

sim_state before, after, again;

void add(std::vector<uint32_t>* v, const uint32_t* from, size_t n) {
  if (from) v->insert(v->end(), from, from + n);
}

void snapshot(sim_state* s) {
  s->words.clear();
  s->images.clear();
  for (int n = 0; n < DEV_LIMIT; n++) {
    s->words.push_back(uint32_t(dev_defined(n)));
    if (!dev_defined(n)) continue;
    const device_inst* inst = device_inst_table[n];
    const dbg_state* st = dbg_state_table[n];
    const device_type* t = device_type_table[inst->type_index];
    s->words.push_back(uint32_t(inst->type_index));
    for (int g = 0; g < t->group_count; g++) add(&s->words, inst->reg_cache[g], t->groups[g].desc->value_slots);
    for (int b = 0; b < t->block_count; b++)
      if (inst->blocks) add(&s->words, inst->blocks[b].contents, t->blocks[b].contents_size);
    add(&s->words, inst->signals, DEV_GLOBAL_SIGNALS);
    add(&s->words, inst->pins, size_t(PIN_STATE_WORDS) * t->pin_group_count);
    for (uint32_t w : {inst->pc, inst->cyc, inst->ictr, inst->flags}) s->words.push_back(w);
    add(&s->words, st->cnt, 4);
    char* text = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&text, &len);
    if (!f) fuzz::fail("no memory stream");
    mem_image_save_device(n, f);
    fclose(f);
    s->images.append(text, len);
    free(text);
  }
}

void check_same(const sim_state& a, const sim_state& b, const char* what) {
  if (a == b) return;
  size_t i = 0;
  while (i < a.words.size() && i < b.words.size() && a.words[i] == b.words[i]) i++;
  fuzz::fail(what, i < a.words.size() || i < b.words.size()
                       ? "word " + std::to_string(i) + " of the devices"
                       : std::string("the paged images"));
}

// Device 0 of the simulator's start-up model, alone: as every input finds it.
void fresh_devices() {
  for (int n = 0; n < DEV_LIMIT; n++) dev_free(n);
  cur_device = 0;
  if (dev_define(0, "81022") != 1) fuzz::fail("cannot define device 0");
  dev_select(0);
  snprintf(cur_inst->workdir, sizeof cur_inst->workdir, "%s", fuzz::dir().c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init_scratch();
  dev_init_types();
  fresh_devices();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string text;
  if (!fuzz::state_text(data, size, &text)) return 0;
  fuzz::in_scratch here;
  std::string path = fuzz::put("in.sim", text);
  int fds = fuzz::open_fds();
  snapshot(&before);
  if (state_read(path.c_str()) != 0) {
    if (fuzz::open_fds() != fds) fuzz::fail("a refused state file left a descriptor open", fuzz::open_fd_names());
    snapshot(&after);
    check_same(before, after, "a refused state file changed the devices");
    fresh_devices();
    return 0;
  }
  snapshot(&after);
  int loaded_fds = fuzz::open_fds();
  std::string back = fuzz::dir() + "back.sim";
  check(state_save(back.c_str()) == 0, "a loaded state does not save");
  check(state_read(back.c_str()) == 0, "a saved state does not load");
  if (fuzz::open_fds() != loaded_fds) fuzz::fail("loading the state again left descriptors open", fuzz::open_fd_names());
  snapshot(&again);
  check_same(after, again, "the saved state loads to other devices");
  fresh_devices();
  if (fuzz::open_fds() != fds)
    fuzz::fail("freed devices left descriptors open",
               std::to_string(fds) + " -> " + std::to_string(fuzz::open_fds()) + ":" + fuzz::open_fd_names());
  return 0;
}
