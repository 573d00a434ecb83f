#include "platform/port_io.h"

#include "platform/clock.h"

namespace plat {

static port_backend* backend = nullptr;

void port_install(port_backend* b) { backend = b; }

port_path port_open(uint32_t base) { return backend ? backend->open(base) : PORT_PATH_NONE; }

uint8_t port_inb(uint32_t port) { return backend ? backend->inb(port) : 0xff; }

void port_outb(uint32_t port, uint8_t value) {
  if (backend) backend->outb(port, value);
}

uint64_t port_clock_ms() { return backend ? backend->clock_ms() : clock_ms(); }

void port_sleep_ms(unsigned ms) {
  if (backend) backend->sleep_ms(ms);
  else clock_sleep_ms(ms);
}

int kdrv_open(const char* name) { return backend ? backend->driver_open(name) : -1; }

void kdrv_close(int handle) {
  if (backend) backend->driver_close(handle);
}

int kdrv_control(int handle, uint32_t code, const uint8_t* in, uint32_t in_len, uint8_t* out,
                 uint32_t out_len, uint32_t* returned) {
  if (backend) return backend->driver_control(handle, code, in, in_len, out, out_len, returned);
  if (returned) *returned = 0;
  return 0;
}

void port_attach_chip(int dev, const char* model, const port_block* blocks, int count) {
  if (backend) backend->attach_chip(dev, model, blocks, count);
}

}  // namespace plat
