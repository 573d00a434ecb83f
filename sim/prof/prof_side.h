// The profiler's side file: the words of the devices' profilers, and the
// checked reader that rebuilds them (the fuzz target drives the reader).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/config.h"

namespace DSP_NS {

struct prof_side_file;

// The file's words (host order; written big-endian) for the devices listed.
std::vector<uint32_t> prof_side_words(const std::vector<int>& devices);
// The whole file, checked: null when anything is out of place.
prof_side_file* prof_side_parse(const uint8_t* bytes, size_t n);
void prof_side_free(prof_side_file* f);
// Rebuilds device dev's profiler (the current device) from the file; false
// when the file holds none for it.
bool prof_side_apply(const prof_side_file* f, int dev);

}  // namespace DSP_NS
