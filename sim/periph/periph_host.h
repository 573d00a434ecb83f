// The host interface ("host"): the DSP side of memory-mapped registers, the
// host side of eight byte registers reached by the change command or at
// pin level on port B's pins, host commands, DMA in both directions. 81300
// has a bus with separate strobes.
#pragma once
#include "sim/engine/engine.h"

namespace DSP_NS {

// Rows, then the model's words.
enum : int {
  HOST_CVR = 0, HOST_HCR = 1, HOST_HRX = 2, HOST_HSR = 3, HOST_HTX = 4, HOST_ICR = 5,
  HOST_ISR = 6, HOST_IVR = 7, HOST_RXH = 8, HOST_RXL = 9, HOST_RXM = 10, HOST_TXH = 11,
  HOST_TXL = 12, HOST_TXM = 13, HOST_ROWS = 14,
  HOST_DMA_BYTE = 14, HOST_CMD_REQ = 15, HOST_RX_REQ = 16, HOST_TX_REQ = 17,
  HOST_TX_WAITS = 18, HOST_SINK = 20, HOST_OWNS = 21, HOST_IPR = 22, HOST_PINSEL = 23,
  HOST_PORT_DATA = 24, HOST_PORT_DDR = 25, HOST_HACK_FREE = 26, HOST_SHIFT = 27,
  HOST_SHIFT_OK = 28, HOST_CMD_TAKEN = 29, HOST_TX_WORD = 30, HOST_WAS_IDLE = 31,
  HOST_WORDS = 32,
};
enum : uint32_t {
  HCR_HRIE = 0x1, HCR_HTIE = 0x2, HCR_HCIE = 0x4, HCR_HF2 = 0x8, HCR_HF3 = 0x10,
  HSR_HRDF = 0x1, HSR_HTDE = 0x2, HSR_HCP = 0x4, HSR_HF0 = 0x8, HSR_HF1 = 0x10, HSR_DMA = 0x80,
  ICR_RREQ = 0x1, ICR_TREQ = 0x2, ICR_HF0 = 0x8, ICR_HF1 = 0x10, ICR_HM = 0x60, ICR_INIT = 0x80,
  ISR_RXDF = 0x1, ISR_TXDE = 0x2, ISR_TRDY = 0x4, ISR_HF2 = 0x8, ISR_HF3 = 0x10, ISR_DMA = 0x40,
  ISR_HREQ = 0x80,
  CVR_HC = 0x80, CVR_HV = 0x3f,
};
// Host bus pins, relative to the group's lowest pin.
enum : uint32_t {
  HBUS_DATA = 0xff, HBUS_HA = 0x700, HBUS_HRW = 0x800, HBUS_HEN = 0x1000, HBUS_HREQ = 0x2000,
  HBUS_HACK = 0x4000,
  // 81300
  HBUS_HOE = 0x800, HBUS_HWE = 0x1000, HBUS_HCS = 0x8000,
};

// The simulator's rows: the DSP side and the host side.
extern const reg_row host_rows_9f[HOST_ROWS], host_rows_bf[HOST_ROWS], host_rows_111_sim[HOST_ROWS];

int host_set_reg(sim_device& d, sim_group& g, int row, uint32_t* value);
void host_bus_read(sim_device& d, sim_group& g, uint32_t address, uint32_t* value, int flag);
int host_bus_write(sim_device& d, sim_group& g, uint32_t address, uint32_t value, int flag);
void host_step(sim_device& d, sim_group& g);
void host_step_b(sim_device& d, sim_group& g);
void host_reset(sim_device& d, sim_group& g, int kind, int mode);
int host_pending_vector(sim_device& d, sim_group& g);
void host_ack_vector(sim_device& d, sim_group& g, int vector);
// The bus operations act on hcr, hsr, hrx/htx, the ipr and the port's
// control, direction and data registers.
bool host_nap_apart(const sim_device& d, const sim_group& g, uint32_t address);

inline constexpr sim_group_ops host_ops = {per_get_reg,         host_set_reg,   host_bus_read,
                                           host_bus_write,      host_step,      host_reset,
                                           host_pending_vector, host_ack_vector,
                                           nullptr,             nullptr,        host_nap_apart};
inline constexpr sim_group_ops host_b_ops = {per_get_reg,         host_set_reg,   host_bus_read,
                                             host_bus_write,      host_step_b,    host_reset,
                                             host_pending_vector, host_ack_vector,
                                           nullptr,             nullptr,        host_nap_apart};

}  // namespace DSP_NS
