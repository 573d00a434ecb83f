// The source and assembly views beyond what the command core calls
// (src_refresh_view, cdb/cdb.h): showing them at an address, their rows, and
// the list command's file@line operand; and the pieces of their rows that
// the GUI's Source and Assembly windows draw in their own way.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/config.h"
#include "base/fe.h"
#include "isa/dis.h"

namespace DSP_NS {

struct src_file;

// The view of the current mode following an address instead of the program
// counter; always shown.
void src_show_at(uint32_t address, int space);
// The rows last formatted: the status line, then the view lines.
const fe_view_row* src_view_rows();
// Operand recogniser of file[@line]: the token becomes kind TOK_LIST_FILE with the
// line (lo), the file's first source-file entry (mid) and its number (hi).
int src_parse_list_file(int pos);

// The status line of the current device: the assembly view's start
// (asm_view), else the shown source file (-1: none) at its first line,
// then where the selected frame's program counter stands.
void src_status_text(bool asm_view, int file, int first_line, char* out, size_t size);
// Appends line l of an open source file to out: at most 160 characters up
// to its end, each tab filled with blanks to the next multiple of 8 columns
// of what the line shows. Nothing for a line the file does not have.
void src_line_text(FILE* f, const src_file* sf, int l, std::string* out);
// The label column of an assembly row: the label at or below the address,
// "%8.8s+%04lu" with the distance, "%8.8s     " on the label, 13 blanks
// without one.
void src_label_column(uint32_t address, int space, char* out, size_t size);

// Words handed to the disassembler for one instruction.
constexpr int SRC_ASM_WORDS = 10;
// Room for the annotation of one instruction's operand labels.
constexpr size_t SRC_ASM_NOTE_SIZE = 8 * 48 + 8;
// What the disassembler reads of the registers, once per screen of rows.
struct src_asm_regs {
  uint32_t sr, omr;
  dis_snapshot snap;
};
// Reads them on the current device; 0 when one cannot be read.
int src_asm_registers(src_asm_regs* r);
// One instruction from SRC_ASM_WORDS words of a block of that value format:
// its text, the labels of the addresses it uses (" ;" and each label's
// text, empty when none has one) and its length in words (at least 1).
int src_asm_instruction(const src_asm_regs& r, uint32_t format, const uint32_t* words, char* text,
                        size_t text_size, char* note, size_t note_size);

}  // namespace DSP_NS
