// Memory files: .lod text files and big-endian object files, read into a
// device or the command converter and written from address blocks.
#pragma once
#include <cstdint>
#include <cstdio>

#include "core/config.h"

namespace DSP_NS {

// 1 loaded, 0 not loaded, -1 write failure or interrupt (reported).
int lod_load_memory(int dev, const char* path);
int lod_load_bytewide(int dev, uint32_t offset, const char* path);
int lod_load_converter(int dev, const char* path);
// 1 when the file was an object file of the device's family and was loaded.
int lod_load_object(int dev, const char* path);
int lod_load_object_sections(int dev, FILE* file);
// 1 written, 0 failed.
int lod_save_object(const char* path, int append);
// Index of the word in a sorted keyword table, -1 when absent.
int lod_keyword(const char* word, const char* const* table, int count);

// What the object loader wrote, in load order.
void lod_blocks_add(int dev, int space, uint32_t start, uint32_t count, int fill,
                    const uint32_t* words);
void lod_blocks_clear();
int lod_blocks_find_word(int dev, int space, uint32_t address, uint32_t* word);

}  // namespace DSP_NS
