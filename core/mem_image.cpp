// The devices' paged images: they hang from the instance's block records of
// every block that the device type marks as paged; each device has one swap
// file.
#include "core/mem_image.h"

#include "base/alloc.h"
#include "base/fe.h"
#include "model/device.h"
#include "model/devtype.h"

namespace DSP_NS {

static mem_swap dev_swap[DEV_LIMIT];

static const device_type* type_of(const device_inst* inst) {
  return device_type_table[inst->type_index];
}

static bool block_paged(const device_type* t, int b) {
  return (t->blocks[b].attributes & MB_PAGED) != 0;
}

// The paged images of all devices in device and block order (page-out's
// walk). A walk asks for them one after the other from index 0: each goes
// on from where the one before it stopped, so that a walk is not of the
// square of their number (page-out walks them at every allocation the heap
// refuses).
static mem_image* mem_device_image_at(int index) {
  static int last_index = -1, last_dev = 0, last_block = -1;
  int d = 0, b = 0;
  if (index > 0 && index == last_index + 1) {
    d = last_dev;
    b = last_block + 1;
  } else {
    last_index = -1;
  }
  for (; d < DEV_LIMIT; d++, b = 0) {
    device_inst* inst = device_inst_table[d];
    if (!inst || !inst->blocks) continue;
    const device_type* t = type_of(inst);
    for (; b < t->block_count; b++) {
      if (!block_paged(t, b)) continue;
      if (index == ++last_index) {
        last_dev = d;
        last_block = b;
        return &inst->blocks[b].image;
      }
    }
  }
  last_index = -1;
  return nullptr;
}

// The report belongs in the session of the device the user is working on,
// whichever device's work ran out of memory. Before any device has a
// session (the start-up's device 0) it goes to the error stream.
static void mem_report_out_of_memory(const char* text) {
  dev_scope keep;
  if (!dev_defined(cur_device)) {
    fprintf(stderr, "%s\n", text);
    fflush(stderr);
    return;
  }
  dev_make_current(cur_device);
  fe_print(text, 1);
}

void mem_pressure_install() { dsp_alloc_install(mem_device_image_at, mem_report_out_of_memory); }

int mem_image_init() {
  device_inst* inst = cur_inst;
  const device_type* t = cur_type;
  if (!inst || !t || inst->number < 0 || inst->number >= DEV_LIMIT) return 0;
  mem_swap* sw = &dev_swap[inst->number];
  mem_swap_close(sw);
  sw->dev = inst->number;
  sw->dir = inst->workdir;
  sw->name = t->image_name ? t->image_name : "DSPMEM";
  for (int b = 0; b < t->block_count; b++)
    if (block_paged(t, b) && !mem_image_create(&inst->blocks[b].image, sw)) return 0;
  return 1;
}

// A freed device's pages are gone, so its swap file goes with them.
void mem_image_free(int dev) {
  if (!dev_defined(dev)) return;
  device_inst* inst = device_inst_table[dev];
  const device_type* t = type_of(inst);
  if (inst->blocks)
    for (int b = 0; b < t->block_count; b++)
      if (block_paged(t, b)) mem_image_destroy(&inst->blocks[b].image);
  mem_swap_close(&dev_swap[dev]);
}

void mem_image_close(int dev) {
  if (!dev_defined(dev)) return;
  device_inst* inst = device_inst_table[dev];
  const device_type* t = type_of(inst);
  if (inst->blocks)
    for (int b = 0; b < t->block_count; b++)
      if (block_paged(t, b)) mem_image_reset(&inst->blocks[b].image);
  mem_swap_close(&dev_swap[dev]);
}

// The image of the paged block holding the address, or null.
static mem_image* image_for(int dev, int space, uint32_t address) {
  if (!dev_defined(dev)) return nullptr;
  device_inst* inst = device_inst_table[dev];
  if (!inst->blocks) return nullptr;
  dev_scope keep;
  dev_make_current(dev);
  int b = dev_block_for(space, address);
  if (b < 0 || !block_paged(cur_type, b)) return nullptr;
  return &inst->blocks[b].image;
}

int mem_image_read(int dev, int space, uint32_t address, uint32_t* out) {
  mem_image* im = image_for(dev, space, address);
  return im ? mem_image_get(im, address, out) : 0;
}

static int each_paged_block(int dev, FILE* f, int (*fn)(mem_image*, FILE*)) {
  if (!dev_defined(dev)) return 0;
  device_inst* inst = device_inst_table[dev];
  const device_type* t = type_of(inst);
  if (!inst->blocks) return 0;
  for (int b = 0; b < t->block_count; b++)
    if (block_paged(t, b) && !fn(&inst->blocks[b].image, f)) return 0;
  return 1;
}

int mem_image_save_device(int dev, FILE* f) { return each_paged_block(dev, f, mem_image_save); }
int mem_image_load_device(int dev, FILE* f) { return each_paged_block(dev, f, mem_image_load); }

}  // namespace DSP_NS
