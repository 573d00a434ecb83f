// Ports and GPIO. A port register write is offered to every peripheral that
// shares the port's pins, and the port keeps what they accept; the pins that
// no peripheral claims follow the data and direction registers. A read of
// the data register combines the pins the port drives with the levels of
// its input pins, taking an input stream's next value only for a program
// read.
#include "sim/periph/periph_port.h"

#include "sim/periph/periph_pins.h"

namespace DSP_NS {

namespace {

// The row of an X address of the group, or -1. (the data register, which
// programs reach most, is asked first)
int row_at(const sim_device& d, const sim_group& g, uint32_t address) {
  const uint32_t off = address - sim_group_info(d, g).reg_base;
  const reg_row* rows = g.desc->rows;
  const int n = sim_rows(g);
  if (n > PORT_DATA && off == rows[PORT_DATA].address) return PORT_DATA;
  for (int r = 0; r < n; r++)
    if (off == rows[r].address) return r;
  return -1;
}

void drive_pins(sim_device& d, sim_group& g, int index, uint32_t value) {
  const reg_group& info = sim_group_info(d, g);
  uint32_t* w = g.regs;
  w[index] = sim_port_write(d, info.port_index, info.reg_base + g.desc->rows[index].address, value);
  sim_note_change(d, g, index);
  uint32_t mask = g.desc->rows[PORT_DATA].mask;
  uint32_t general = mask & ~w[PORT_CONTROL];
  if (!general) return;
  uint32_t out = w[PORT_DIRECTION] & general;
  // The pin-state group is written only where a word changes (a data write
  // to input pins changes none): an unchanged group needs no copy at the
  // clock's end and wakes none of its watchers.
  const uint32_t* cur = sim_pins(d, info.port_index);
  if (((cur[PIN_ENABLE] & ~general) | out) != cur[PIN_ENABLE] ||
      ((cur[PIN_OUT] & ~general) | (w[PORT_DATA] & out)) != cur[PIN_OUT]) {
    uint32_t* pins = sim_pins_write(d, info.port_index);
    pins[PIN_ENABLE] = (pins[PIN_ENABLE] & ~general) | out;
    pins[PIN_OUT] = (pins[PIN_OUT] & ~general) | (w[PORT_DATA] & out);
  }
  if (out) sim_periph_output(d, g, w[PORT_DATA] & out, 0);
}

uint32_t read_pins(sim_device& d, sim_group& g, int index, int flag) {
  const reg_group& info = sim_group_info(d, g);
  const uint32_t* w = g.regs;
  if (index != PORT_DATA)
    return sim_port_read(d, info.port_index, info.reg_base + g.desc->rows[index].address);
  uint32_t mask = g.desc->rows[PORT_DATA].mask;
  uint32_t own = mask & (w[PORT_DIRECTION] | w[PORT_CONTROL]);
  if (own == mask) return w[PORT_DATA];
  uint32_t levels;
  if (flag == 1 && sim_periph_input(d, g, &levels)) {
    uint32_t* pins = sim_pins_write(d, info.port_index);
    pins[PIN_LEVEL] = levels;
    pins[PIN_DRIVEN] = ~0u;
  }
  return (own & w[PORT_DATA]) | (mask & ~own & sim_pins(d, info.port_index)[PIN_LEVEL]);
}

// gpior: GC in bits 23-16, GDD in 15-8, GD in 7-0, within the data field D.
inline uint32_t gpio_data_field(const sim_group& g) { return g.desc->rows[0].mask & 0xff; }

void gpio_write(sim_device& d, sim_group& g, uint32_t value) {
  g.regs[0] = value & g.desc->rows[0].mask;
  sim_note_change(d, g, 0);
  uint32_t D = gpio_data_field(g);
  uint32_t e = D & (g.regs[0] >> 8);
  uint32_t* pins = sim_pins_write(d, sim_group_info(d, g).port_index);
  pins[PIN_ENABLE] = (pins[PIN_ENABLE] & ~D) | e;
  pins[PIN_OUT] = (pins[PIN_OUT] & ~D) | (g.regs[0] & e);
  if (e) sim_periph_output(d, g, D & pins[PIN_OUT], 0);
}

uint32_t gpio_read(sim_device& d, sim_group& g, int flag) {
  uint32_t D = gpio_data_field(g);
  int p = sim_group_info(d, g).port_index;
  uint32_t levels;
  if (flag == 1 && sim_periph_input(d, g, &levels)) {
    uint32_t* pins = sim_pins_write(d, p);
    pins[PIN_DRIVEN] |= D;
    pins[PIN_LEVEL] = (pins[PIN_LEVEL] & ~D) | (levels & D);
  }
  uint32_t r = g.regs[0];
  uint32_t inputs = ~(r >> 8) | (r >> 16);
  return r | (inputs & sim_pins(d, p)[PIN_LEVEL] & D);
}

}  // namespace

int port_get_reg(sim_device& d, sim_group& g, int row, uint32_t* value) {
  if (row < 0 || row >= sim_rows(g) || !value) return 0;
  *value = read_pins(d, g, row, 0);
  return 1;
}

int port_set_reg(sim_device& d, sim_group& g, int row, uint32_t* value) {
  if (row < 0 || row >= sim_rows(g) || !value) return 0;
  drive_pins(d, g, row, value[0]);
  return 1;
}

void port_bus_read(sim_device& d, sim_group& g, uint32_t address, uint32_t* value, int flag) {
  int r = row_at(d, g, address);
  if (r < 0) return;
  *value = read_pins(d, g, r, flag);
  if (flag == 1) sim_note_read(d, g, r);
}

int port_bus_write(sim_device& d, sim_group& g, uint32_t address, uint32_t value, int) {
  int r = row_at(d, g, address);
  if (r >= 0) drive_pins(d, g, r, value);
  return 0;
}

bool port_nap_apart(const sim_device& d, const sim_group& g, uint32_t address) {
  return row_at(d, g, address) < 0;
}

void port_reset(sim_device& d, sim_group& g, int kind, int) {
  if (!kind) return;
  for (int r = 0; r < sim_rows(g); r++) {
    g.regs[r] = 0;
    sim_note_change(d, g, r);
  }
}

int gpio_get_reg(sim_device& d, sim_group& g, int row, uint32_t* value) {
  if (row != 0 || !value) return 0;
  *value = gpio_read(d, g, 0);
  return 1;
}

int gpio_set_reg(sim_device& d, sim_group& g, int row, uint32_t* value) {
  if (row != 0 || !value) return 0;
  gpio_write(d, g, value[0]);
  return 1;
}

void gpio_bus_read(sim_device& d, sim_group& g, uint32_t address, uint32_t* value, int flag) {
  if (address != sim_group_info(d, g).reg_base) return;
  *value = gpio_read(d, g, flag);
  if (flag == 1) sim_note_read(d, g, 0);
}

int gpio_bus_write(sim_device& d, sim_group& g, uint32_t address, uint32_t value, int) {
  if (address == sim_group_info(d, g).reg_base) gpio_write(d, g, value);
  return 0;
}

bool gpio_nap_apart(const sim_device& d, const sim_group& g, uint32_t address) {
  return address != sim_group_info(d, g).reg_base;
}

void gpio_reset(sim_device& d, sim_group& g, int kind, int) {
  if (!kind) return;
  g.regs[0] = 0;
  sim_note_change(d, g, 0);
}

}  // namespace DSP_NS
