// The devices' paged images, on the blocks that the device type marks as
// paged.
#pragma once
#include <cstdint>
#include <cstdio>

#include "base/config.h"

namespace DSP_NS {

// Memory pressure for the program that calls it, once at its start, on the
// thread that runs its session: a request the heap refuses pages the
// devices' images out (operator new's too), and a refusal is reported in
// the current device's session.
void mem_pressure_install();

int mem_image_init();  // the current device; 1, or 0 when out of memory
void mem_image_free(int dev);
void mem_image_close(int dev);
int mem_image_read(int dev, int space, uint32_t address, uint32_t* out);
int mem_image_save_device(int dev, FILE* f);
int mem_image_load_device(int dev, FILE* f);

}  // namespace DSP_NS
