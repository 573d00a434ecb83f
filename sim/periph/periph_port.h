// Ports B and C ("portb", "portc") and the GPIO register ("gpio"): pins
// for the program, computed at each register access; no clock, no
// interrupts.
#pragma once
#include "sim/engine/engine.h"

namespace DSP_NS {

enum : int { PORT_CONTROL = 0, PORT_DIRECTION = 1, PORT_DATA = 2, PORT_WORDS = 3 };
// The GPIO group keeps its one register.
constexpr int GPIO_WORDS = 1;

int port_get_reg(sim_device& d, sim_group& g, int row, uint32_t* value);
int port_set_reg(sim_device& d, sim_group& g, int row, uint32_t* value);
void port_bus_read(sim_device& d, sim_group& g, uint32_t address, uint32_t* value, int flag);
int port_bus_write(sim_device& d, sim_group& g, uint32_t address, uint32_t value, int flag);
void port_reset(sim_device& d, sim_group& g, int kind, int mode);
// The bus operations act only on the group's own rows.
bool port_nap_apart(const sim_device& d, const sim_group& g, uint32_t address);

int gpio_get_reg(sim_device& d, sim_group& g, int row, uint32_t* value);
int gpio_set_reg(sim_device& d, sim_group& g, int row, uint32_t* value);
void gpio_bus_read(sim_device& d, sim_group& g, uint32_t address, uint32_t* value, int flag);
int gpio_bus_write(sim_device& d, sim_group& g, uint32_t address, uint32_t value, int flag);
void gpio_reset(sim_device& d, sim_group& g, int kind, int mode);
bool gpio_nap_apart(const sim_device& d, const sim_group& g, uint32_t address);

// Neither has a step: nothing of theirs changes between accesses.
inline constexpr sim_group_ops port_ops = {port_get_reg,   port_set_reg, port_bus_read,
                                           port_bus_write, nullptr,      port_reset,
                                           nullptr,        nullptr,      nullptr,
                                           nullptr,        port_nap_apart};
inline constexpr sim_group_ops gpio_ops = {gpio_get_reg,   gpio_set_reg, gpio_bus_read,
                                           gpio_bus_write, nullptr,      gpio_reset,
                                           nullptr,        nullptr,      nullptr,
                                           nullptr,        gpio_nap_apart};

}  // namespace DSP_NS
