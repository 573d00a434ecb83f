// The copy command: a block of memory to another address of the device, in
// chunks, overlapping copies keeping their data.
#include <cstring>

#include "base/fe.h"
#include "cmd/cmd.h"
#include "cmd/cmd_args.h"
#include "cmd/cmd_recognisers.h"
#include "model/access.h"
#include "model/device.h"

namespace DSP_NS {

namespace {

constexpr int COPY_CHUNK = 256;

bool space_is_long(int space) {
  int b = (space >= 0 && space < DEV_SPACE_MAP_SIZE) ? cur_type->space_map[space] : -1;
  return b >= 0 && (cur_type->blocks[b].class_flags & MB_LONG);
}

uint32_t block_mask(int b) {
  uint32_t k = cur_type->blocks[b].address_mask;
  if (dev_core_flags(cur_type) & CF_ADDR16) k &= 0xffff;
  return k;
}

// One chunk of count addresses from source offset s to destination offset d.
bool copy_chunk(int n, int from_space, uint32_t s, int to_space, uint32_t d, int count, int mode) {
  uint32_t buf[2 * COPY_CHUNK];
  static const uint32_t zeros[2] = {0, 0};
  if (mode == 1) {
    // long to normal: the Y halves
    return tgt_read(n, SP_Y, s, count, buf) && tgt_write(n, to_space, d, count, buf);
  }
  if (mode == 2) {
    // normal to long: X halves cleared, the words into the Y halves
    return tgt_read(n, from_space, s, count, buf) && tgt_fill(n, SP_X, d, count, zeros) &&
           tgt_write(n, SP_Y, d, count, buf);
  }
  return tgt_read(n, from_space, s, count, buf) && tgt_write(n, to_space, d, count, buf);
}

void copy_run(char*) {
  const dsp_value& src = cmd_ps.val[2];
  const dsp_value& dst = cmd_ps.val[3];
  int sb = src.blk, db = dst.blk;
  uint32_t mask = block_mask(sb), dmask = block_mask(db);
  uint32_t first = src.lo & mask;
  uint32_t last = (cmd_ps.kind[2] == TOK_ADDRESS ? src.lo : src.mid) & mask;
  uint32_t to = dst.lo & dmask;
  // A whole block moves every word: the count is taken before the mask.
  uint64_t count = uint64_t((last - first) & mask) + 1;
  int units = cur_type->blocks[sb].units;
  if (units > 1) count = (count + uint64_t(units) - 1) / uint64_t(units);
  int from_space = cur_type->blocks[sb].space, to_space = cur_type->blocks[db].space;
  bool from_long = space_is_long(from_space), to_long = space_is_long(to_space);
  int mode = from_long && !to_long ? 1 : !from_long && to_long ? 2 : 0;
  int n = cur_inst->number;
  bool down = first < to;
  uint64_t done = 0;
  while (done < count) {
    uint64_t chunk = count - done;
    if (chunk > COPY_CHUNK) chunk = COPY_CHUNK;
    uint64_t off = down ? count - done - chunk : done;
    uint32_t s = uint32_t((first + off) & mask), d = uint32_t((to + off) & dmask);
    // Never across the top of either space: a chunk ends where one wraps.
    if (down) {
      uint32_t s_end = uint32_t((first + off + chunk - 1) & mask), d_end = uint32_t((to + off + chunk - 1) & dmask);
      if (s_end < s) chunk = uint64_t(s_end) + 1;
      if (d_end < d && uint64_t(d_end) + 1 < chunk) chunk = uint64_t(d_end) + 1;
      off = count - done - chunk;
      s = uint32_t((first + off) & mask);
      d = uint32_t((to + off) & dmask);
    } else {
      if (chunk > uint64_t(mask - s) + 1) chunk = uint64_t(mask - s) + 1;
      if (chunk > uint64_t(dmask - d) + 1) chunk = uint64_t(dmask - d) + 1;
    }
    if (!copy_chunk(n, from_space, s, to_space, d, int(chunk), mode)) {
      fe_report_error("Error reading memory");
      return;
    }
    done += chunk;
    if (done < count && fe_check_interrupt()) return;
  }
}

const cmd_action act_copy = {copy_run, 0};

}  // namespace

const cmd_action* cmd_copy_recognise() {
  if (!cmd_arg_address_block(2)) return nullptr;
  if (!cmd_arg_address(3)) return nullptr;
  return cmd_arg_end(4) ? &act_copy : nullptr;
}

}  // namespace DSP_NS
