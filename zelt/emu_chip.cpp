#include "zelt/emu_chip.h"

#include <cstring>

namespace zelt {

static const uint8_t tesk_writable[EMU_TESK_REGS] = {1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};

static chip_maker maker = nullptr;

void chip_set_maker(chip_maker make) { maker = make; }
chip* chip_make() { return maker ? maker() : nullptr; }

int emu_chip_init(emu_chip* c) {
  memset(c, 0, sizeof *c);
  c->impl = chip_make();
  if (!c->impl) return 0;
  emu_chip_reset(c, 1);
  return 1;
}

void emu_chip_free(emu_chip* c) {
  delete c->impl;
  memset(c, 0, sizeof *c);
}

void emu_chip_attach(emu_chip* c, const char* model, const emu_region* regions, int count) {
  c->impl->attach(model, regions, count);
}

void emu_chip_power_on(emu_chip* c) {
  c->impl->power_on();
  emu_chip_reset(c, 1);
}

void emu_chip_reset(emu_chip* c, int debug_mode) {
  c->impl->reset();
  memset(c->tesk, 0, sizeof c->tesk);
  c->exec_latched = 0;
  c->exec_before_debug = 0;
  c->debug_mode = debug_mode ? 1 : 0;
  c->service_request = 0;
}

uint32_t emu_chip_mem_read(const emu_chip* c, int space, uint32_t address) {
  return c->impl->mem_read(space, address);
}

void emu_chip_mem_write(emu_chip* c, int space, uint32_t address, uint32_t word) {
  c->impl->mem_write(space, address, word);
  // (the host wrote the debug instruction's word the chip stopped before)
  if (c->exec_before_debug && space == EMU_SP_P && address == c->exec_debug_pc)
    c->exec_debug_written = 1;
}

// sp after a push (+1) or a pop (-1), as the chip moves it: bits 0-3 the
// pointer, bit 4 the stack error, bit 5 the underflow. With the error set
// the pointer wraps inside its four bits and both marks stay, so that a pop
// and the host's write of sp back leave the error as it was (dropping it
// and setting it again would raise the stack-error interrupt anew).
static uint32_t sp_moved(uint32_t sp, int delta) {
  if (sp & 0x10) return (sp & 0x30) | ((sp + uint32_t(delta)) & 0x0f);
  return ((sp & 0x0f) + uint32_t(delta)) & 0x3f;
}

// The debug path pops the stack when it reads ssh and pushes it when it
// writes ssh.
uint32_t emu_chip_reg_read(emu_chip* c, int index) {
  if (index < 0 || index >= EMU_CORE_REGS) return 0;
  uint32_t v = c->impl->reg_read(index);
  if (index == EMU_REG_SSH)
    c->impl->reg_write(EMU_REG_SP, sp_moved(c->impl->reg_read(EMU_REG_SP), -1));
  return v;
}

void emu_chip_reg_read_block(emu_chip* c, int first, int count, uint32_t* words) {
  int i = 0;
  // (indexes below the chip's: 0, as one at a time)
  for (; i < count && first + i < 0; i++) words[i] = 0;
  while (i < count && first + i < EMU_CORE_REGS) {
    // A run up to ssh, whose read pops the stack before the rest is read.
    int at = first + i;
    int end = at <= EMU_REG_SSH ? EMU_REG_SSH + 1 : EMU_CORE_REGS;
    int n = end - at < count - i ? end - at : count - i;
    c->impl->reg_read_block(at, n, words + i);
    if (at + n - 1 == EMU_REG_SSH)
      c->impl->reg_write(EMU_REG_SP, sp_moved(c->impl->reg_read(EMU_REG_SP), -1));
    i += n;
  }
  for (; i < count; i++) words[i] = 0;
}

void emu_chip_reg_write(emu_chip* c, int index, uint32_t value) {
  if (index < 0 || index >= EMU_CORE_REGS) return;
  if (index == EMU_REG_SSH)
    c->impl->reg_write(EMU_REG_SP, sp_moved(c->impl->reg_read(EMU_REG_SP), 1));
  c->impl->reg_write(index, value);
}

uint32_t emu_chip_tesk_read(const emu_chip* c, int index) {
  if (index < 0 || index >= EMU_TESK_REGS) return 0;
  return c->tesk[index];
}

void emu_chip_tesk_write(emu_chip* c, int index, uint32_t value) {
  if (index < 0 || index >= EMU_TESK_REGS || !tesk_writable[index]) return;
  c->tesk[index] = value & (emu_tesk_is_16bit(index) ? 0xffff : 0xffffff);
}

void emu_chip_go(emu_chip* c, uint32_t opilr, uint32_t opdbr) {
  c->tesk[EMU_TESK_OPILR] = opilr & 0xffffff;
  c->tesk[EMU_TESK_OPDBR] = opdbr & 0xffffff;
  c->debug_mode = 0;
}

void emu_chip_stop(emu_chip* c) { c->debug_mode = 1; }

void emu_chip_raise_service(emu_chip* c) {
  c->debug_mode = 1;
  c->service_request = 1;
}

}  // namespace zelt
