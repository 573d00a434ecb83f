// C scopes and symbol queries over the unchanged symbol table of the current
// device: which C symbol a name means at the program counter, functions,
// blocks, arguments, statics per file, tags and members.
#pragma once
#include <cstdint>

#include "base/config.h"
#include "cdb/cdb.h"

namespace DSP_NS {

// A C value: type, value words, where it lives and how to reach it.
struct cdb_value {
  double dval;          // host double (710 doubles)
  float fval;           // host float
  uint32_t words[3];    // target words; a pointer's address and space
  uint32_t address;     // address, frame offset, register number or row
  uint32_t space;       // memory space, or register group
  uint32_t type;        // cdb_type
  uint32_t location;    // kind of location (a storage class, 0 a temporary)
  uint32_t tag;         // tag, member or flag bits
  uint32_t dims[4];     // array dimensions; a bit field's width in dims[0]
  uint32_t lvalue;
};

// Optional C-debugging hooks of a device type; slot 0 runs after every
// symbol load.
struct cdb_hooks {
  void (*after_load)();
  uint32_t (*caller_pc)(uint32_t pc, uint32_t fp, uint32_t sp, uint32_t hw_sp);
  uint32_t (*caller_sp)(uint32_t pc, uint32_t sp, uint32_t caller_pc);
  uint32_t (*caller_fp)(uint32_t pc, uint32_t fp, uint32_t sp, uint32_t caller_pc);
  uint32_t (*inner_sp)();
  uint32_t (*inner_fp)();
};

int cdb_lookup_scoped(const char* name);
int cdb_lookup_symbol(const char* name, int sclass);
int cdb_lookup_file_level(const char* name);
int cdb_block_at(uint32_t address);
int cdb_parent_block(int block);
int cdb_lookup_in_block(int block, const char* name);
int cdb_lookup_in_block_class(int block, const char* name, int sclass);
int cdb_lookup_argument(int bf, const char* name);
int cdb_function_at(uint32_t address);
int cdb_function_bf(int function);
int cdb_function_body_at(uint32_t address);
int cdb_function_end(int function);
int cdb_function_ef(int function);
int cdb_find_function_in_file(const char* name, int file_entry);
int coff_find_file_symbol(const char* text);
void cdb_symbol_value(cdb_value* value, int symbol);
uint32_t cdb_struct_size(int tag);
int cdb_first_member(int tag);
int cdb_find_member(int tag, const char* name);
int cdb_enum_of_member(int member);
int cdb_enum_member_by_value(int tag, uint32_t value);
int cdb_types_compatible(uint32_t type_a, int tag_a, uint32_t type_b, int tag_b);
const char* cdb_c_symbol_name(int symbol);
int cdb_is_named(int symbol, const char* name);
const char* cdb_symbol_name(int symbol);
int cdb_first_argument_at(uint32_t address);
int cdb_next_argument(int argument);
int32_t cdb_argument_type(int argument);
int cdb_default_space();
// The storage class of a symbol; 0 when the index is outside the table.
int32_t cdb_symbol_class(int symbol);
// The member after a member of a structure, union or enumeration; -1 at
// the end-of-structure entry.
int cdb_next_member(int member);

}  // namespace DSP_NS
