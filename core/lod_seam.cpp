// Stand-in until memory files are built: nothing loads, nothing is kept.
#include "core/lod.h"

namespace DSP_NS {

int lod_load_memory(int, const char*) { return 0; }
int lod_load_bytewide(int, uint32_t, const char*) { return 0; }
int lod_load_converter(int, const char*) { return 0; }
int lod_load_object(int, const char*) { return 0; }
int lod_load_object_sections(int, FILE*) { return -1; }
int lod_save_object(const char*, int) { return 0; }
int lod_keyword(const char*, const char* const*, int) { return -1; }
void lod_blocks_add(int, int, uint32_t, uint32_t, int, const uint32_t*) {}
void lod_blocks_clear() {}
int lod_blocks_find_word(int, int, uint32_t, uint32_t*) { return 0; }

}  // namespace DSP_NS
