// Streams on whole peripherals, bus ports, analog pins and pin links to
// another device, driven through the commands and the models' own calls.
#include <fcntl.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/term.h"
#include "sim/debug/streams.h"
#include "sim/periph/periph_port.h"
#include "sim/svc_fixture.h"
#include "core/dev_life.h"

namespace sim {
namespace {

using SimPeriphStreams = SimService;

int group_named(const sim_device& d, const char* name) {
  for (int g = 0; g < d.group_count; g++)
    if (strcmp(d.type->groups[g].name, name) == 0) return g;
  return -1;
}
int pin_named(const sim_device& d, const char* name) {
  for (int p = 0; p < d.type->pin_count; p++)
    for (const char* n : d.type->pins[p].names)
      if (n && strcmp(n, name) == 0) return p;
  return -1;
}
uint32_t port_address(const sim_device& d, int g, int row) {
  return d.type->groups[g].reg_base + d.type->groups[g].desc->rows[row].address;
}
// The pin's word of the current half (0 input level, 1 driven, 2 output
// level, 3 output enable) as a bit.
bool pin_bit(const sim_device& d, int pin, int word) {
  const pin_row& p = d.type->pins[pin];
  return (sim_pins(d, p.group)[word] & p.mask) != 0;
}
float pin_analog(const sim_device& d, int pin) {
  const pin_row& p = d.type->pins[pin];
  int bit = 0;
  while (!(p.mask & (1u << bit))) bit++;
  float f;
  memcpy(&f, sim_pins(d, p.group) + 5 + bit, sizeof f);
  return f;
}

TEST_F(SimPeriphStreams, PortGroupTakesUntimedValuesAndWritesOutputs) {
  sim_device& d = dev();
  int g = group_named(d, "portb");
  ASSERT_GE(g, 0);
  EXPECT_EQ(d.periph_streams, 0u);
  write_file("pb.io", "$12 $345#2 ; a comment\n7\n");
  EXPECT_EQ(run("input portb pb"), "");
  EXPECT_EQ(run("output portb pbo"), "");
  EXPECT_EQ(run("output t portb pbt -rd"), "");
  EXPECT_EQ(d.periph_streams, (1u << g) | (1u << (g + 16)));
  EXPECT_EQ(run("input"), "1. Untimed reads of portb from ./pb.io\n");
  EXPECT_EQ(run("output"),
            "1. Untimed writes of portb to   ./pbo.io\n"
            "2. Timed   writes of portb to   ./pbt.tio\n");
  // Every pin an input: each program read of the data register takes the
  // stream's next value as the pin levels.
  std::vector<uint32_t> got;
  for (int k = 0; k < 5; k++) {
    uint32_t v = 0;
    sim_bus_read(d, port_address(d, g, PORT_DATA), &v, 1);
    got.push_back(v);
  }
  EXPECT_EQ(got, (std::vector<uint32_t>{0x12, 0x345, 0x345, 7, 7}));
  EXPECT_EQ(st()->input_eof, 1);
  // Outputs: the general-purpose pins the program drives.
  d.inst->cyc = 3;
  sim_bus_write(d, port_address(d, g, PORT_DIRECTION), 0xff, 1);
  sim_bus_write(d, port_address(d, g, PORT_DATA), 0x5a, 1);
  d.inst->cyc = 9;
  sim_bus_write(d, port_address(d, g, PORT_DATA), 0x1ff, 1);
  EXPECT_EQ(file("pbo.io"), "\n0\n5a\nff");
  EXPECT_EQ(file("pbt.tio"), "3 0\n3 90\n9 255\n");
  // Closing takes the group's marks away.
  EXPECT_EQ(run("output off"), "");
  EXPECT_EQ(run("input off"), "");
  EXPECT_EQ(d.periph_streams, 0u);
  sim_bus_write(d, port_address(d, g, PORT_DATA), 0x11, 1);
  EXPECT_EQ(file("pbo.io"), "\n0\n5a\nff");
}

TEST_F(SimPeriphStreams, ParserAndPrinterOfTheGroup) {
  sim_device& d = dev();
  int ssi = group_named(d, "ssi");
  ASSERT_GE(ssi, 0);
  write_file("s.io", "idle 5 IDLE\n");
  EXPECT_EQ(run("input ssi s"), "");
  dsp_value v{};
  ASSERT_EQ(stream_read_periph(d, ssi, &v), 1);
  EXPECT_EQ(int32_t(v.lo), -2);
  EXPECT_TRUE(v.flags & DV_KEYWORD);
  ASSERT_EQ(stream_read_periph(d, ssi, &v), 1);
  EXPECT_EQ(v.lo, 5u);
  EXPECT_FALSE(v.flags & DV_KEYWORD);
  // The keyword is compared exactly: "IDLE" is a malformed number.
  EXPECT_EQ(stream_read_periph(d, ssi, &v), 1);
  EXPECT_EQ(v.lo, 5u);
  EXPECT_EQ(st()->input_streams->repeat, -1);
  // No stream on the group: nothing comes, the caller's value stays.
  dsp_value keep{};
  keep.lo = 99;
  EXPECT_EQ(stream_read_periph(d, group_named(d, "sci"), &keep), 0);
  EXPECT_EQ(keep.lo, 99u);

  EXPECT_EQ(run("output ssi so -rb"), "");
  EXPECT_EQ(run("output ssi term"), "");
  dsp_value idle{};
  idle.lo = uint32_t(-2);
  dsp_value word{};
  word.lo = 0x800001;
  word.flags = DV_W1 | DV_INT;
  d.inst->cyc = 4;
  testing::internal::CaptureStdout();
  stream_output_periph(d, ssi, &idle, 0);
  d.inst->cyc = 7;
  stream_output_periph(d, ssi, &word, -1);
  std::string out = testing::internal::GetCapturedStdout();
  // The repeat count -1: the cycles the previous value lasted, in the file
  // only.
  EXPECT_EQ(file("so.io"), "\nIDLE#3\n100000000000000000000001");
  EXPECT_EQ(out, "ssi cyc=4: IDLE\nssi cyc=7: 800001\n");
}

TEST_F(SimPeriphStreams, TimedValuesForModelsAndPins) {
  sim_device& d = dev();
  int sci = group_named(d, "sci"), pb = group_named(d, "portb");
  // SCI takes its timed values itself: the service only says one is due,
  // and only while the model is active.
  write_file("sci.tio", "2 break 5 $41\n");
  EXPECT_EQ(run("input t sci sci"), "");
  uint32_t& flags = st()->group_marks_[sci].attr;
  flags &= ~1u;
  d.inst->cyc = 3;
  stream_service_inputs(d);
  EXPECT_EQ(flags & 0x18, 0u);
  flags |= 1;
  stream_service_inputs(d);
  EXPECT_EQ(flags & 0x18, 0x18u);
  EXPECT_EQ(int32_t(d.groups[sci].regs[12]), -3);  // the parser kept it
  // Not again while the model has not taken it.
  d.inst->cyc = 6;
  stream_service_inputs(d);
  EXPECT_EQ(int32_t(d.groups[sci].regs[12]), -3);
  flags &= ~0x18u;
  stream_service_inputs(d);
  EXPECT_EQ(d.groups[sci].regs[12], 0x41u);

  // A port group without timed values of its own gets them on its pins in
  // every clock from the cycle on.
  write_file("pb.tio", "+1 $5 +2 $3\n");
  EXPECT_EQ(run("input t portb pb"), "");
  int p = d.type->groups[pb].port_index;
  stream_service_inputs(d);
  EXPECT_EQ(sim_pins(d, p)[0] & 0x7fff, 5u);
  EXPECT_EQ(sim_pins(d, p)[1] & 0x7fff, 0x7fffu);
  stream_service_inputs(d);
  EXPECT_EQ(sim_pins(d, p)[0] & 0x7fff, 5u);
  stream_service_inputs(d);
  EXPECT_EQ(sim_pins(d, p)[0] & 0x7fff, 3u);
}

TEST_F(SimPeriphStreams, TargetErrors) {
  write_file("x.io", "1\n");
  // Only groups marked for data files are peripheral targets.
  EXPECT_EQ(run("input count x"), "refused: Invalid parameter\n");
  EXPECT_EQ(run("input nosuch x"), "refused: Invalid parameter\n");
  EXPECT_EQ(run("input portb nosuch"), "Error opening:./nosuch.io: No such file or directory\n");
  EXPECT_EQ(run("output portb nofolder/x"), "Error opening file:./nofolder/x.io: No such file or directory\n");
  // Links and analog values belong to one pin.
  EXPECT_EQ(run("input pc0..pc1 x -rf"), "Invalid parameter\n");
  EXPECT_EQ(run("input pc0..pc1 pc3"), "Invalid parameter\n");
  EXPECT_EQ(st()->input_streams, nullptr);
  EXPECT_EQ(dev().periph_streams, 0u);
}

TEST_F(SimPeriphStreams, PinLinksFollowAnotherDevice) {
  ASSERT_EQ(dev_define(1, "81022"), 1);
  dev_select(0);
  sim_device& d = dev();
  sim_device& o = *device_inst_table[1]->engine;
  int pc0 = pin_named(d, "pc0"), pc1 = pin_named(d, "pc1");
  ASSERT_GE(pc0, 0);
  EXPECT_EQ(run("input pc0 dv1:pc0"), "");
  EXPECT_EQ(run("input pc1 dv1:pc1 pullup"), "");
  EXPECT_EQ(run("input"),
            "1. Untimed reads of pc0 from dv1\n"
            "2. Untimed reads of pc1 from dv1\n");
  const pin_row& p0 = o.type->pins[pc0];
  const pin_row& p1 = o.type->pins[pc1];
  // Nobody drives: the plain link releases its pin, the pull-up pulls high.
  stream_service_inputs(d);
  EXPECT_FALSE(pin_bit(d, pc0, 1));
  EXPECT_TRUE(pin_bit(d, pc1, 1));
  EXPECT_TRUE(pin_bit(d, pc1, 0));
  // The other device drives both low, then high.
  for (bool high : {false, true}) {
    uint32_t* w = sim_pins_write(o, p0.group);
    w[3] |= p0.mask | p1.mask;
    w[2] = high ? w[2] | p0.mask | p1.mask : w[2] & ~(p0.mask | p1.mask);
    stream_service_inputs(d);
    EXPECT_TRUE(pin_bit(d, pc0, 1));
    EXPECT_EQ(pin_bit(d, pc0, 0), high);
    EXPECT_EQ(pin_bit(d, pc1, 0), high);
  }
  // The own device driving the pulled-up pin low keeps its input level.
  uint32_t* own = sim_pins_write(d, p1.group);
  own[3] |= p1.mask;
  own[2] &= ~p1.mask;
  own[0] &= ~p1.mask;
  stream_service_inputs(d);
  EXPECT_FALSE(pin_bit(d, pc1, 0));
  // An analog link (-rf) takes the other pin's analog value.
  int pc3 = pin_named(d, "pc3");
  EXPECT_EQ(run("input pc3 dv1:pc3 -rf"), "");
  const pin_row& p3 = o.type->pins[pc3];
  float f = 2.5f;
  int bit = 0;
  while (!(p3.mask & (1u << bit))) bit++;
  memcpy(sim_pins_write(o, p3.group) + 5 + bit, &f, sizeof f);
  stream_service_inputs(d);
  EXPECT_EQ(pin_analog(d, pc3), 2.5f);
  // The other device gone: the links do nothing.
  dev_free(1);
  dev_select(0);
  stream_service_inputs(d);
  EXPECT_TRUE(pin_bit(d, pc0, 0));
  EXPECT_EQ(run("input off"), "");
}

TEST_F(SimPeriphStreams, AnalogPins) {
  sim_device& d = dev();
  int pc0 = pin_named(d, "pc0");
  write_file("a.io", "0.5 -1.25#2 3\n");
  EXPECT_EQ(run("input pc0 a -rf"), "");
  EXPECT_EQ(run("output pc0 ao -rf"), "");
  EXPECT_EQ(run("output t pc0 at -rf"), "");
  std::vector<float> got;
  for (int k = 0; k < 4; k++) {
    d.inst->cyc = uint32_t(k);
    stream_service_inputs(d);
    got.push_back(pin_analog(d, pc0));
    stream_output_pins(d);
    const pin_row& p = d.type->pins[pc0];
    memcpy(d.pins + p.group * PIN_STATE_WORDS + PIN_HALF_WORDS, d.pins + p.group * PIN_STATE_WORDS,
           PIN_HALF_WORDS * sizeof(uint32_t));
  }
  EXPECT_EQ(got, (std::vector<float>{0.5f, -1.25f, -1.25f, 3.0f}));
  EXPECT_EQ(file("ao.io"), "\n0.500000\n-1.250000#2\n3.000000");
  // A timed analog stream writes every clock.
  EXPECT_EQ(file("at.tio"), "0 0.500000\n1 -1.250000\n2 -1.250000\n3 3.000000\n");
}

}  // namespace
}  // namespace sim

namespace sim {
namespace {

TEST_F(SimPeriphStreams, DataBusPortAndRegisterTargets) {
  sim_device& d = dev();
  write_file("db.io", "$123456 $77\n");
  EXPECT_EQ(run("input dbus db"), "");
  EXPECT_EQ(run("output portd dbo"), "");
  // An external read takes the stream's value and keeps it in memory; an
  // external write goes to the stream.
  EXPECT_EQ(core_mem_read(d, SP_XE, 0x8000), 0x123456u);
  EXPECT_EQ(core_mem_read(d, SP_XE, 0x8001), 0x77u);
  run("input off");
  EXPECT_EQ(core_mem_read(d, SP_XE, 0x8000), 0x123456u);
  core_mem_write(d, SP_XE, 0x8002, 0xabc);
  EXPECT_EQ(file("dbo.io"), "\nabc");
  // Internal memory is no bus access.
  core_mem_write(d, SP_XI, 0x10, 0x1);
  EXPECT_EQ(file("dbo.io"), "\nabc");
  // Of the registers, only omr of this model is marked for output data
  // files, and none for input.
  EXPECT_EQ(run("output omr o"), "");
  EXPECT_EQ(run("input omr i"), "refused: Invalid parameter\n");
  EXPECT_TRUE(d.core_group->attr[CS_OMR] & ATTR_OUT_UNTIMED);
}

// A "t" token of a pin or peripheral stream is asked at the terminal; Esc
// ends the stream.
TEST_F(SimPeriphStreams, PinAndValueTokensTypedAtTheTerminal) {
  sim_device& d = dev();
  int pc0 = pin_named(d, "pc0"), pc1 = pin_named(d, "pc1");
  write_file("p.io", "t t\n");
  write_file("v.io", "tt\n");
  EXPECT_EQ(run("input pc0..pc1 p"), "");
  EXPECT_EQ(run("input portb v -rd"), "");
  int typed_keys[2];
  ASSERT_EQ(pipe(typed_keys), 0);
  const char typed[] = "10\r`12\r\x1b";
  ASSERT_EQ(write(typed_keys[1], typed, sizeof typed - 1), ssize_t(sizeof typed - 1));
  close(typed_keys[1]);
  FILE* screen = tmpfile();
  ASSERT_NE(screen, nullptr);
  con_test_terminal(typed_keys[0], fileno(screen), 24, 80);
  // One clock: the pins' token and then the port's.
  stream_service_inputs(d);
  bool high0 = pin_bit(d, pc0, 0), high1 = pin_bit(d, pc1, 0);
  uint32_t v = 0;
  sim_bus_read(d, port_address(d, group_named(d, "portb"), PORT_DATA), &v, 1);
  // The next clock: Esc ends the pin stream, its pattern stays.
  stream_service_inputs(d);
  plat::term_flush();
  static int quiet = open("/dev/null", O_WRONLY);
  plat::term_set_fds(0, quiet);
  close(typed_keys[0]);
  std::string sent;
  rewind(screen);
  for (int c; (c = getc(screen)) != EOF;) sent += char(c);
  fclose(screen);
  EXPECT_TRUE(high0);
  EXPECT_FALSE(high1);
  EXPECT_EQ(v, 12u);
  EXPECT_NE(sent.find("Enter pin data for pc0..pc1:"), std::string::npos);
  EXPECT_NE(sent.find("Enter decimal value for portb:"), std::string::npos);
  EXPECT_EQ(st()->input_streams->repeat, -1);
  EXPECT_TRUE(pin_bit(d, pc0, 0));
}

}  // namespace
}  // namespace sim
