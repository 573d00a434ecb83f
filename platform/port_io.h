// The machine's I/O ports and the board's kernel driver, as the board link
// reaches them. Linux gives a program neither, so the program installs what
// stands behind them (the emulated Zelt hardware, zelt/port.h), as it
// installs the chips behind the emulated converters. With nothing installed
// no board answers: every port reads 0xff and no driver opens.
#pragma once
#include <cstdint>

namespace plat {

// How the machine lets a program reach the board's ports: not at all,
// directly, or through the kernel driver's control requests.
enum port_path : int { PORT_PATH_NONE = 0, PORT_PATH_DIRECT = 1, PORT_PATH_DRIVER = 2 };

// The kernel driver: its name, its control codes and the version it reports.
constexpr const char* KDRV_NAME = "\\\\.\\QdspDrv";
enum : uint32_t {
  KDRV_READ_PORT = 0x9c406400,
  KDRV_WRITE_PORT = 0x9c40a440,
  KDRV_READ_WORDS = 0x9c406480,
  KDRV_WRITE_BYTES = 0x9c40a4c0,
  KDRV_VERSION = 0x9c40a500,
  KDRV_TIMEOUT = 0x9c40a540,
  KDRV_ACK = 0x9c40a5c0,
  KDRV_IO_BASE = 0x9c40a600,
};
constexpr uint32_t KDRV_VERSION_WORD = 0x00010001;

// One memory block of a device's model, by the board frames' spaces.
enum : int { PORT_SP_P = 0, PORT_SP_X = 1, PORT_SP_Y = 2 };
struct port_block {
  int space;      // PORT_SP_*
  uint32_t low;   // inclusive
  uint32_t high;  // inclusive
};

// What stands behind the ports and the driver.
class port_backend {
 public:
  // The link looks for the board at base: how it is reached.
  virtual port_path open(uint32_t base) = 0;
  virtual uint8_t inb(uint32_t port) = 0;
  virtual void outb(uint32_t port, uint8_t value) = 0;
  // The clock of the board protocol's waits.
  virtual uint64_t clock_ms() = 0;
  virtual void sleep_ms(unsigned ms) = 0;
  // The driver by name: a handle, or -1.
  virtual int driver_open(const char* name) = 0;
  virtual void driver_close(int handle) = 0;
  // One control request: 1 success, 0 failure; *returned gets the bytes
  // written to out.
  virtual int driver_control(int handle, uint32_t code, const uint8_t* in, uint32_t in_len,
                             uint8_t* out, uint32_t out_len, uint32_t* returned) = 0;
  // The link connects a device of the named model on converter dev. Real
  // hardware has its chip already; an emulated board puts one behind the
  // converter.
  virtual void attach_chip(int dev, const char* model, const port_block* blocks, int count) = 0;

 protected:
  ~port_backend() = default;
};

// Installs the backend (null: nothing behind the ports); the program does it
// before it opens the link.
void port_install(port_backend* backend);

// The link's side: each call goes to the installed backend.
port_path port_open(uint32_t base);
uint8_t port_inb(uint32_t port);
void port_outb(uint32_t port, uint8_t value);
uint64_t port_clock_ms();
void port_sleep_ms(unsigned ms);
int kdrv_open(const char* name);
void kdrv_close(int handle);
int kdrv_control(int handle, uint32_t code, const uint8_t* in, uint32_t in_len, uint8_t* out,
                 uint32_t out_len, uint32_t* returned);
void port_attach_chip(int dev, const char* model, const port_block* blocks, int count);

}  // namespace plat
