// The type command: the C type of an expression and, for an object, where
// it lives (register, bit field, memory, or a frame slot relative to the
// frame register).
#include <cstdio>
#include <string>

#include "base/dbg_state.h"
#include "base/fe.h"
#include "cdb/cdb.h"
#include "cdb/cdb_expr.h"
#include "cdb/cdb_scope.h"
#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "cmd/cmd_recognisers.h"
#include "model/device.h"

namespace DSP_NS {

namespace {

void cmd_type_show(char*);
const cmd_action type_action = {cmd_type_show, 0};

const char* frame_register_name() {
  switch (cdb_fam.family) {
    case 711: return "r2";
    case 712: case 714: return "r6";
    case 713: return "fp";
    default: return "r0";
  }
}

// Objects of these types in l memory are shown in y memory.
bool shown_in_y(uint32_t t) {
  while (cdb_is_ary(t)) t = cdb_decref(t);
  return cdb_is_ptr(t) || t == T_CHAR || t == T_UCHAR || t == T_SHORT || t == T_USHORT || t == T_INT ||
         t == T_UINT || t == T_ENUM || t == T_MOE || (cdb_fam_is(710) && t == T_FLOAT);
}

std::string location_text(const cdb_value* v) {
  char text[LINE_MAX_CHARS];
  text[0] = 0;
  uint32_t mask = cdb_fam.addr_mask;
  switch (v->location) {
    case L_REG: case L_REGPARM: {
      const char* name = cdb_register_name(cdb_base(v->type), v->address);
      snprintf(text, sizeof text, " in register %s", name ? name : "(unknown)");
      break;
    }
    case L_HWREG: break;
    case L_FIELD: {
      cdb_value m{};
      cdb_symbol_value(&m, int(v->tag));
      uint32_t bits = uint32_t(cdb_fam.word_bits), w = m.dims[0];
      int space = v->space == SP_L ? SP_Y : int(v->space);
      uint32_t address = (v->address + m.address / bits) & mask;
      snprintf(text, sizeof text, " starting at %s:0x%lx, bit %lu, with length %lu %s", cdb_space_name(space, address),
               static_cast<unsigned long>(address), static_cast<unsigned long>(m.address % bits),
               static_cast<unsigned long>(w), w < 2 ? "bit" : "bits");
      break;
    }
    default: {
      bool frame = v->location == L_AUTO || v->location == L_ARG;
      uint32_t space = v->space, address = v->address;
      if (frame) cdb_frame_address(v->address, v->space, &space, &address);
      address &= mask;
      if (space == SP_L && shown_in_y(v->type)) space = SP_Y;
      const char* name = cdb_space_name(int(space), address);
      if (frame) {
        uint32_t fp = cdb_frame_pointer() & mask;
        int64_t d = int64_t(address) - int64_t(fp);
        snprintf(text, sizeof text, " at %s:0x%lx (%s[=0x%lx]%c0x%lx)", name, static_cast<unsigned long>(address),
                 frame_register_name(), static_cast<unsigned long>(fp), d < 0 ? '-' : '+',
                 static_cast<unsigned long>(d < 0 ? -d : d));
      } else {
        snprintf(text, sizeof text, " at %s:0x%lx", name, static_cast<unsigned long>(address));
      }
      break;
    }
  }
  return text;
}

void cmd_type_show(char*) {
  if (cur_state) cur_state->view_mode = VIEW_SESSION;
  // Names resolve in the selected frame: the list is built when there is
  // none. Without a frame list the device's own program counter serves.
  if (!cdb_frame_selected()) cdb_build_backtrace();
  cdb_node* tree = cdb_parse_expression(cmd_tok_typed(2));
  if (!tree) return;
  if (cdb_eval(tree) == 1) {
    cdb_node* node = cdb_stack_pop();
    const cdb_value* v = cdb_node_value(node);
    if (v) {
      std::string line = cdb_type_text(v);
      if (v->lvalue == 1) line += location_text(v);
      fe_print_raw(line.substr(0, LINE_MAX_CHARS - 1).c_str(), 1);
    }
  }
  cdb_free_tree(tree);
}

}  // namespace

const cmd_action* cmd_type_recognise() {
  if (!cmd_arg_type_cexpr(2)) return nullptr;
  if (!cmd_arg_end(3)) return nullptr;
  return &type_action;
}

}  // namespace DSP_NS
