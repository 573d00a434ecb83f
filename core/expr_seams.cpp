// STAND-INS, to be removed piece by piece as the real entries land.
//
// The evaluator reaches the current device through expr_env (core/expr.h).
// Its default table is assembled here, because the entries it names are not
// all built yet: until the device model (target/devtype.h, target/regs.h),
// the target access layer, the command dispatch and the console land, this
// file answers for them as for a session without a defined device (24-bit
// core flags of the built-in types, no memory blocks, no registers).
// Every stand-in is weak, so a real definition elsewhere wins.
#include <cstdlib>
#include <cstring>

#include "cdb/cdb.h"
#include "core/cmd.h"
#include "core/expr.h"
#include "core/fe.h"
#include "core/session.h"
#include "target/device.h"

#define SEAM __attribute__((weak))

namespace DSP_NS {

// ---- command dispatch (core/cmd.cpp)
SEAM const char* cmd_error_text = nullptr;
SEAM cmd_parse_state cmd_ps;
SEAM void cmd_set_error(const char* text) {
  cmd_error_text = text;
  expr_status = -1;
}

// ---- console front end (core/console)
SEAM void fe_report_error(const char* text) {
  strncpy(ses_last_error, text, sizeof ses_last_error - 1);
  ses_last_error[sizeof ses_last_error - 1] = '\0';
}
SEAM void fe_print(const char*, int) {}
SEAM void fe_print_raw(const char*, int) {}
SEAM void* fe_alloc(size_t size, int zero) { return zero ? calloc(1, size ? size : 1) : malloc(size ? size : 1); }
SEAM void* fe_realloc(void* block, size_t size) { return realloc(block, size ? size : 1); }
SEAM void fe_free(void* block) { free(block); }

// ---- device instances (target/device.cpp)
SEAM int cur_device = 0;
SEAM dbg_state* cur_state = nullptr;

// ---- register access and target access (target/regs.h, target/tgt.h)
int dev_reg_find(int n, const char* name, int* group, int* row);
int dev_reg_read(int n, int group, int row, uint32_t* value);
int tgt_read_word(int n, int space, uint32_t address, uint32_t* out);
int dev_block_for(int space, uint32_t address);
int dev_address_tag(int block, uint32_t address);
SEAM int dev_reg_find(int, const char*, int*, int*) { return 0; }
SEAM int dev_reg_read(int, int, int, uint32_t*) { return 0; }
SEAM int tgt_read_word(int, int, uint32_t, uint32_t*) { return 0; }
SEAM int dev_block_for(int, uint32_t) { return -1; }
SEAM int dev_address_tag(int, uint32_t) { return 0; }

// ---- facts of the current device type (target/devtype.h)
namespace {
uint32_t seam_core_flags() { return 0x04000008; }
int seam_block_count() { return 0; }
int seam_block_get(int, expr_block_info*) { return 0; }
uint32_t seam_reg_word(int, int) { return 0; }
}  // namespace

const expr_env_ops expr_env_default = {
    seam_core_flags, seam_block_count, seam_block_get, dev_block_for, dev_address_tag,
    tgt_read_word,   dev_reg_find,     dev_reg_read,   seam_reg_word, seam_reg_word,
    seam_reg_word,   symbol_count,     coff_lookup_label, src_file_line_value,
};
const expr_env_ops* expr_env = &expr_env_default;

}  // namespace DSP_NS
