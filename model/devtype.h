// Device models: the static, read-only description of one DSP chip model
// (register groups and rows, memory map, memory operations, pins, ports).
// Only the space map changes, once, at start-up (dev_init_types).
#pragma once
#include <cstdint>

#include "base/config.h"

namespace DSP_NS {

// Memory-space codes.
enum : int {
  SP_P = 0, SP_X = 1, SP_Y = 2, SP_L = 3,
  SP_LE = 9, SP_LI = 10,
  SP_PE = 13, SP_PI = 14, SP_PR = 15,
  SP_XE = 18, SP_XI = 19, SP_XR = 20,
  SP_YE = 23, SP_YI = 24, SP_YR = 25,
  SP_EM = 28,      // memory behind the external memory interface (simulator)
  SP_E0 = 29,      // first layout space of that interface: e<n> is 29 + n
  SP_DM = 285,
};
constexpr int DEV_SPACE_CODES = 29;     // per-space arrays: codes 0..28
constexpr int DEV_SPACE_MAP_SIZE = 292; // space codes 0..291

// value_format words of rows and blocks.
enum : uint32_t {
  VF_W4 = 0x80000000u,
  VF_W8 = 0x40000000u,
  VF_W12 = 0x20000000u,
  VF_W16 = 0x10000000u,
  VF_W20 = 0x08000000u,
  VF_W24 = 0x04000000u,
  VF_W32 = 0x02000000u,
  VF_W48 = 0x00800000u,
  VF_W56 = 0x00100000u,
  VF_WIDTH_MASK = 0xfe900000u,
  VF_READ = 0x20,
  VF_WRITE = 0x40,
  VF_RW = 0x60,
  VF_WORDS_MASK = 0x7,   // 1, 2 (x, y, long spaces) or 4 (a, b: three parts)
};

// Width in bits of a value format's class: its narrowest class bit of 4..32;
// none (the 48 and 56 bits mark a longer value, not a class) when it has none.
inline int vf_width_bits(uint32_t format, int none = 32) {
  static constexpr struct {
    uint32_t bit;
    int width;
  } classes[] = {{VF_W4, 4},   {VF_W8, 8},   {VF_W12, 12}, {VF_W16, 16},
                 {VF_W20, 20}, {VF_W24, 24}, {VF_W32, 32}};
  for (const auto& c : classes)
    if (format & c.bit) return c.width;
  return none;
}

// mem_block class flags.
enum : uint32_t {
  MB_PI_CLASS = 0x80000000u,
  MB_PE_CLASS = 0x0c000000u,
  MB_XI_CLASS = 0x40000000u,
  MB_XE_CLASS = 0x03000000u,
  MB_YI_CLASS = 0x20000000u,
  MB_YE_CLASS = 0x00c00000u,
  MB_LONG = 0x10000000u,
  MB_RAM = 0x00200000u,
  MB_ROM = 0x00100000u,
};
// mem_block attributes read here; the others belong to the displays.
enum : uint32_t {
  MB_MORE = 0x20000u,     // further blocks of the same space follow
  MB_PAGED = 0x1000000u,  // contents kept in the paged memory image
  MB_EXT_MARK = 0x4u,
};

// Register row display flags (change marks live in bits 16-19).
enum : uint32_t {
  RF_ON = 0x10,
  RF_CHANGE_MARKS = 0xf0000u,
  RF_WRITTEN = 0x20000u,
  RF_CHANGED = 0x80000u,
  RF_STREAM = 0x1800000u,
};

// Bits of a register group's flags word. The descriptor's word is the
// initial value of the group's word in the debugger state, which the models
// and the stream service then change.
enum : uint32_t {
  GRPF_ACTIVE = 0x01,       // the model is active: streams on it are served
  GRPF_OWN_TIMED = 0x02,    // the model takes timed input values itself
  GRPF_STREAMS = 0x04,      // a peripheral the input and output commands may name
  GRPF_TIMED_DUE = 0x08,    // a timed input value is due (set by the stream service)
  GRPF_TIMED_START = 0x10,  // set with it: take that value now (the model clears it)
  GRPF_OWN_UNTIMED = 0x20,  // the model takes untimed input values itself
  // The descriptors' words.
  GRPF_PERIPH = GRPF_STREAMS | GRPF_OWN_UNTIMED,
  GRPF_PORT = GRPF_PERIPH | GRPF_ACTIVE,
  GRPF_PERIPH_TIMED = GRPF_PERIPH | GRPF_OWN_TIMED,
  GRPF_SSI = GRPF_PERIPH_TIMED | GRPF_TIMED_DUE,
};

// Core flags. 0x8 and 0x200 have two readings: the address width of the
// memory texts (CF_ADDR4, CF_ADDR6) and the evaluator's forced widths
// (CF_FORCE16, CF_FORCE24); 0x10000 is also the assembly window's
// six-digit addresses (CF_ASM_ADDR6).
enum : uint32_t {
  CF_ADDR4 = 0x8,
  CF_FORCE16 = CF_ADDR4,
  CF_ADDR8 = 0x10,
  CF_FLOAT = 0x80,
  CF_ADDR6 = 0x200,
  CF_FORCE24 = CF_ADDR6,
  CF_FORCE20 = 0x400,
  CF_ADDR16 = 0x800,
  CF_SPLIT16 = 0x1000,
  CF_NO_REGS = 0x10000,
  CF_ASM_ADDR6 = CF_NO_REGS,
  CF_EXT4 = 0x01000000u,
  CF_CLASS32 = 0x02000000u,
  CF_W24 = 0x04000000u,
  CF_W16 = 0x10000000u,
  CF_BUILTIN = 0x04000008u,
};

typedef int (*reg_get_fn)(int group, int row, uint32_t* value);
typedef int (*reg_set_fn)(int group, int row, uint32_t* value);
typedef int (*bus_read_fn)(int group, uint32_t address, uint32_t* value, int flag);
typedef int (*bus_write_fn)(int group, uint32_t address, uint32_t value, int flag);
typedef void (*clock_step_fn)(int group);
typedef void (*group_reset_fn)(int group, int reset_kind, int mode);
typedef int (*pending_vector_fn)(int group);
typedef void (*ack_vector_fn)(int group, int vector);

struct reg_row {
  const char* name;        // lower case
  uint32_t mask;
  uint32_t address;        // offset from the group base; absolute X address on core rows
  uint32_t display_flags;  // initial flag word of the register
  uint32_t format;         // value_format
  const char* help;        // bit-field descriptor of the help command
  int32_t index;           // number of the register as the target hardware knows it
};

// What a load of a saved state must know of a group's registers beyond
// their rows, where it gives them back through the registers' own writes
// (the hardware): the device model keeps these beside the rows they name,
// by row position. A list ends with a rule of kind 0.
enum : uint8_t {
  // A transmit register: its write empties the status bit `bit` of row
  // `other`, which no write sets again. It is written once everything else
  // is back, and only when the saved status says a word waits; `alias` is a
  // second row that writes the same register (-1: none).
  REG_LOAD_TRANSMIT = 1,
  // The same for a word that the interface queues behind an access in
  // flight: it cannot be queued again without starting an access, so it is
  // never written.
  REG_LOAD_QUEUED = 2,
  // A count that the enabling write of its control row `other` replaces by
  // its complement when that word has the enable `bit` and `value` under
  // `mask`: a count restored before such a control word is written
  // complemented, unless the chip's control word has the enable already.
  REG_LOAD_COMPLEMENT = 3,
  // A status register the core can write (its status bits are stored as
  // written): written once everything else is back, since the other rows'
  // writes change it.
  REG_LOAD_STATUS = 4,
};
struct reg_load_rule {
  uint8_t kind;
  int8_t row;
  int8_t alias;
  int8_t other;
  uint32_t bit;
  uint32_t mask;
  uint32_t value;
};

struct reg_group_desc {
  reg_get_fn get_reg;
  reg_set_fn set_reg;
  bus_read_fn bus_read;
  bus_write_fn bus_write;
  clock_step_fn clock_step;
  group_reset_fn group_reset;
  pending_vector_fn pending_vector;
  ack_vector_fn ack_vector;
  uint32_t flags;          // group flags word, GRPF_* above
  int32_t value_slots;     // words of the register cache (at least row_count)
  int32_t row_count;
  const reg_row* rows;
  int32_t reserved13;
  // Simulator: the model's operations on a device and group instance
  // (sim_group_ops, sim/engine/engine.h), which the eight slots above wrap for the
  // current device; null on the hardware.
  const void* engine_ops;
  void* reserved15;
  int32_t ext_flag;        // with the extension enabled: a reset keeps the cache
  // The cache word at each place of the state file's list of the group's
  // words (value_slots of them; the rows' words keep their places); null:
  // the list is the cache in order.
  const uint16_t* saved_order = nullptr;
  // The group's load rules (above), or null.
  const reg_load_rule* load_rules = nullptr;
};

struct reg_group {
  const char* name;
  int32_t port_index;      // pin-state group holding the group's pins
  uint32_t port_mask;
  int32_t reserved4, reserved5;
  uint32_t port_ctl_address;
  uint32_t port_ctl_bits;
  uint32_t reg_base;       // X address of row address 0
  uint32_t vector_base;
  int32_t reserved10;
  uint32_t priority_mask;
  const reg_group_desc* desc;
  const char* suffix;      // "" or the character that names this group's registers
  int32_t reserved14, reserved15, reserved16, reserved17, reserved18;
};

struct mem_block {
  const char* name;        // space name
  int32_t space;
  uint32_t class_flags;
  uint32_t low, high;      // inclusive
  uint32_t contents_size;  // words the debugger keeps itself; 0: read from the target
  uint32_t attributes;
  const uint32_t* init;    // contents after a reset, or null
  uint32_t address_mask;
  uint32_t format;         // value_format of the block's words
  int32_t units;
};

struct mem_ops {
  int (*read)(int space, uint32_t address, int count, uint32_t* words);
  int (*write)(int space, uint32_t address, int count, const uint32_t* words);
  int (*fill)(int space, uint32_t address, int count, const uint32_t* value);
  int (*space_of_address)(int space, uint32_t address);
  void (*omr_hook)(uint32_t omr);
  int (*read_bytewide)(int space, uint32_t address, uint32_t* word, int flag);
  int (*write_bytewide)(int space, uint32_t address, const uint32_t* word, int flag);
  void* empty[13];
};

struct pin_row {
  const char* names[3];    // later names may be null
  int32_t group;           // pin-state group
  uint32_t mask;
  uint32_t models;         // model bits of the models that have the pin
};

struct port_row {
  const char* name;
  int32_t group;
  uint32_t mask;
  int32_t reserved[2];
};

// Initial pin states of one pin-state group: input values, input-known mask,
// output values, output-known mask, a spare word, then 32 pin (analog) words.
constexpr int PIN_HALF_WORDS = 37;
constexpr int PIN_STATE_WORDS = 2 * PIN_HALF_WORDS;  // current and previous half
// Global signal words of a simulated device (mode pins, clock line, reset
// pin, stop and phase state of the core, ...): as many as every model has.
constexpr int DEV_GLOBAL_SIGNALS = 29;
struct pin_group_row {
  uint32_t words[PIN_HALF_WORDS];
};

struct dev_ext_ops {
  void (*attach)(int dev);
  void (*phase[4])(int dev);
  void (*detach)(int dev);
  void (*notify)(int dev, int phase);
};

// The built-in models by their model bits (81055's bits include 81022's
// bit, 81044rom's 81044's: compare whole words).
enum : uint32_t {
  MODEL_81000 = 0x1, MODEL_81011 = 0x2, MODEL_81022 = 0x4, MODEL_81044 = 0x8,
  MODEL_81044ROM = 0x108, MODEL_81055 = 0x44, MODEL_81077 = 0x200, MODEL_81099 = 0x400,
  MODEL_81111 = 0x1000, MODEL_81122 = 0x2000, MODEL_74711 = 0x80, MODEL_81300 = 0x800,
};
// The models of the first core, 81000 and 81011.
constexpr bool dev_model_first_core(uint32_t model_bits) {
  return (model_bits & ~(MODEL_81000 | MODEL_81011)) == 0;
}

struct device_type {
  const char* name;
  uint32_t family;
  uint32_t model_bits;
  uint32_t core_flags;
  int32_t reserved5;
  int32_t group_count;
  const reg_group* groups;
  int32_t block_count;
  const mem_block* blocks;
  const char* image_name;
  const mem_ops* ops;
  int32_t space_codes;
  int32_t pin_group_count;
  const pin_group_row* pin_groups;
  int32_t pin_count;
  const pin_row* pins;
  int32_t port_count;
  const port_row* ports;
  const uint32_t* more_magics;
  int32_t* space_map;      // DEV_SPACE_MAP_SIZE entries, filled by dev_init_types
  int32_t reserved21;
  const uint32_t* ext_data;  // [0] enables the extension, [2] words per device
  const dev_ext_ops* ext_ops;
  uint32_t (*core_flags_get)(const device_type* type);
  int32_t reserved25;
};

// One cell of a register display grid: row -1 an empty cell, -2 ends a line.
struct reg_layout_cell {
  int16_t row;
  int16_t width;
  int16_t name_width;
};
struct group_layout {
  int32_t count;
  const reg_layout_cell* cells;
  // Simulator: the group's data-file services (parser, printer, extra loader, help).
  void* value_parser;
  void* value_printer;
  void* extra_loader;
  const char* const* io_help;
};

struct help_topic;
struct dis_snapshot;
struct isa_desc;
struct cdb_hooks;
typedef void (*asm_line_fn)(const char* text);
typedef int (*dis_line_fn)(const uint32_t* words, char* text, uint32_t sr, uint32_t omr,
                           dis_snapshot* snap);

struct device_type_ext {
  int32_t display_widths[DEV_SPACE_CODES];
  const char* space_texts[DEV_SPACE_CODES];
  const group_layout* layouts;   // one per register group
  asm_line_fn asm_line;
  dis_line_fn dis_line;
  int32_t help_count;
  const help_topic* help_rows;
  const isa_desc* isa;
  const cdb_hooks* cdb;
  int32_t reserved9, reserved10;
};

// Table of models: built-in ones from slot 0, then null slots; one more null
// slot ends it. The first slot is the model of a device selected without one.
// Each configuration defines its own table with its model set
// (link/models_hw.cpp, sim/models_sim.cpp), DEV_TYPE_SLOTS long.
constexpr int DEV_MODELS_HW = 10;
constexpr int DEV_MODELS_SIM = 12;
// The model set of each configuration, defined by that configuration only.
extern const device_type* const dev_models_hw[DEV_TYPE_SLOTS_HW + 1];
extern const device_type_ext* const dev_models_hw_ext[DEV_TYPE_SLOTS_HW + 1];
extern const device_type* const dev_models_sim[DEV_TYPE_SLOTS_SIM + 1];
extern const device_type_ext* const dev_models_sim_ext[DEV_TYPE_SLOTS_SIM + 1];

// The configuration's table (DEV_TYPE_SLOTS + 1 entries) and its parallel
// table of extensions.
extern const device_type* const* const device_type_table;
// The program's session banner, kept beside the type table.
extern const char* const dev_banner;
// The model of device 0 at start-up.
extern const char* const dev_startup_model;
extern const device_type_ext* const* const device_type_ext_table;

// Fills the space map of every model: each space code gives the first block
// of that space, -1 when the model has none.
void dev_init_types();
// Slot of a model by name (case-blind), -1 when none.
int dev_type_find(const char* name);
// Core flags of a model (through its getter when it has one).
uint32_t dev_core_flags(const device_type* type);

}  // namespace DSP_NS
