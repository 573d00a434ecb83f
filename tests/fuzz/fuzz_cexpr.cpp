// C expressions on the fixture program (tools/cld_fixture.cpp), stopped in
// add as the C expression tests have it.
//   A text that does not compile gives an error text of one line and changes
//   nothing on the target.
//   A compiled tree flattens as the state file keeps it, builds back from its
//   nodes, and flattens again to the same nodes.
//   A tree without calls evaluates to a value or a C error (calls would run
//   the program: they are left out).
//
// Input: the text between the braces.
#include <cstring>

#include "cdb/cdb.h"
#include "cdb/cdb_expr.h"
#include "cmd/cmd.h"
#include "core/lod.h"
#include "fuzz/fuzz_env.h"
#include "model/access.h"
#include "model/device.h"
#include "model/regs.h"
#include "tools/cld_writer.h"

namespace {

using fuzz::check;
using namespace hw;

fuzz::target_state before, after;

void set_reg(const char* name, uint32_t v) {
  int g, r;
  uint32_t w[3] = {v, 0, 0};
  check(dev_reg_find(0, name, &g, &r) && dev_reg_write(0, g, r, w), "cannot set a register");
}

// The fixture loaded, stopped in add with its frame pointer at x:$10.
void fixture() {
  std::string path = fuzz::dir() + "fx.cld";
  check(lod_load_memory(0, path.c_str()) == 1 && coff_load_debug_info(0, path.c_str()) == 0,
        "the fixture does not load");
  dev_make_current(0);
  cur_inst->pc = 0x41;
  set_reg("r0", 0x10);
  uint32_t a[2] = {10, 0}, b[2] = {20, 0};
  check(tgt_write_word(0, SP_X, 0xe, a) && tgt_write_word(0, SP_X, 0xd, b), "cannot set the arguments");
  fuzz::snapshot(&before);
}

bool same_nodes(const std::vector<cdb_saved_node>& a, const std::vector<cdb_saved_node>& b) {
  return a.size() == b.size() && (a.empty() || memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init();
  if (!cldw::write_fixture(fuzz::dir())) fuzz::fail("cannot write the fixture");
  fixture();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text = "{" + std::string(reinterpret_cast<const char*>(data), size) + "}";
  if (strlen(text.c_str()) != text.size()) return 0;  // the text ends at a NUL
  dev_make_current(0);
  cmd_set_error("");
  cdb_node* tree = cdb_parse_expression(text.c_str());
  if (!tree) {
    size_t len = strlen(cmd_error_text);
    check(len > 0 && len < size_t(LINE_MAX_CHARS) && !strchr(cmd_error_text, '\n'),
          "a refused text without a one-line error text");
    fuzz::snapshot(&after);
    fuzz::check_same(before, after, "a refused C expression changed the target");
    return 0;
  }
  std::vector<cdb_saved_node> nodes, again;
  if (cdb_tree_flatten(tree, &nodes)) {
    cdb_node* built = cdb_tree_build(nodes);
    check(built != nullptr, "the saved nodes of a tree do not build one");
    check(cdb_tree_flatten(built, &again) && same_nodes(nodes, again),
          "a tree built from its saved nodes saves other nodes");
    cdb_free_tree(built);
  }
  if (!cdb_tree_has_call(tree) && cdb_eval(tree) == 1) {
    cdb_node* v = cdb_stack_pop();
    if (v && cdb_node_value(v)) check(cdb_value_text(cdb_node_value(v), -1) != nullptr, "no value text");
  }
  cdb_free_tree(tree);
  // An assignment may have changed the program's memory or registers: the
  // next input starts from the fixture again.
  fuzz::snapshot(&after);
  if (after != before) {
    fuzz::fresh_device();
    fixture();
  }
  return 0;
}
