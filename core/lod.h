// Memory files: .lod text files and big-endian object files, read into a
// device or the command converter and written from address blocks.
#pragma once
#include <cstdint>
#include <cstdio>

#include "base/config.h"
#include "platform/rewrite.h"

namespace DSP_NS {

// 1 loaded, 0 not loaded, -1 write failure or interrupt (reported).
int lod_load_memory(int dev, const char* path);
int lod_load_bytewide(int dev, uint32_t offset, const char* path);
int lod_load_converter(int dev, const char* path);
// 1 when the file was an object file of the device's family and was loaded,
// -1 after a write failure (reported), 0 otherwise (nothing written).
int lod_load_object(int dev, const char* path);
// An address range of one block of the current device, first to last
// (wrapping at the end of the block).
struct lod_range {
  int blk;
  uint32_t first, last;
};
// The ranges on the current device, one section per contiguous run; 1
// written, 0 failed, -1 failed and reported with the file's name and the
// reason (an existing file is left as it was).
int lod_save_object(const char* path, int append, const lod_range* ranges, int count);
// Where records appended to an existing text memory file go: before its
// last record when that is an end record, else after the whole file. The
// entry is the program counter the old file's end records leave, when they
// give one.
struct lod_append_point {
  int has_entry;
  uint32_t entry;
};
// Copies what stays of the old file to out; 1, or 0 when it cannot be read
// (a failed write is left in out's error flag).
int lod_copy_for_append(const char* path, FILE* out, lod_append_point* p);
// The rewrite of a text memory file: its temporary file opened and, when
// appending, what stays of the old file copied into it. 1, or 0 after the
// failure is reported (an interrupted copy says that nothing changed).
int lod_rewrite_open(plat::rewrite* w, const char* path, int append, lod_append_point* old);
// Puts the complete file in place; 1, or 0 after the failure is reported
// with the system's reason.
int lod_rewrite_commit(plat::rewrite* w, const char* path);
// Index of the word in a sorted keyword table, -1 when absent.
int lod_keyword(const char* word, const char* const* table, int count);

// What the object loader wrote, in load order.
void lod_blocks_add(int dev, int space, uint32_t start, uint32_t count, int fill,
                    const uint32_t* words);
void lod_blocks_clear();
int lod_blocks_find_word(int dev, int space, uint32_t address, uint32_t* word);
// Blocks the adds have looked at, for the tests of the list's cost.
extern long lod_blocks_looked_at;

}  // namespace DSP_NS
