// What one port access costs through each backend that runs on any machine,
// and how many accesses a full 1-Mbit download makes. Real ports stand in:
// ppdev's and GPIO's paths run up to the real ioctl system call on /dev/null
// (which the kernel refuses at once, ENOTTY, before any driver work), direct access
// writes a variable in place of the I/O instruction. What the port itself costs on the bus is not here.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/gpio.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/emulated_board.h"
#include "gpio/gpio_port.h"
#include "ioport/ioport_port.h"
#include "link/simulator_link.h"
#include "link/tracing_port.h"
#include "one_mbit_download.h"
#include "parport/parport_port.h"

namespace tavrenk {
namespace {

using bench::kBase;
using bench::RunOneMbitDownload;

// Counts the accesses and keeps the first writes, to replay them.
class AccessCounter final : public PortIo {
 public:
  void Out(std::uint16_t, std::uint8_t value) override {
    if (writes.size() < kKept) writes.push_back(value);
    ++outs;
  }
  std::uint8_t In(std::uint16_t) override {
    ++ins;
    return lines::kReturnLine;
  }
  void DisableInterrupts() override { ++interruptCalls; }
  void EnableInterrupts() override { ++interruptCalls; }

  static constexpr std::size_t kKept = 1 << 16;
  std::vector<std::uint8_t> writes;
  std::uint64_t outs = 0, ins = 0, interruptCalls = 0;
};

// The data-register writes of the data phase: what the port sees most.
const std::vector<std::uint8_t>& DataWrites() {
  static const std::vector<std::uint8_t> writes = [] {
    AccessCounter counter;
    SimulatorLink link(counter);
    for (std::uint32_t i = 0; i < 4096; ++i) link.LinkWriteByte(kBase, static_cast<std::uint8_t>(i * 7));
    return counter.writes;
  }();
  return writes;
}

// One Out an iteration, the writes replayed in a circle.
void MeasureOut(benchmark::State& state, PortIo& port) {
  const std::vector<std::uint8_t>& writes = DataWrites();
  PortIo* io = &port;
  benchmark::DoNotOptimize(io);  // a call through the interface, as the link makes it
  std::size_t at = 0;
  for (auto _ : state) {
    io->Out(kBase, writes[at]);
    if (++at == writes.size()) at = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

// One In of the status register an iteration.
void MeasureIn(benchmark::State& state, PortIo& port) {
  PortIo* io = &port;
  benchmark::DoNotOptimize(io);
  for (auto _ : state) benchmark::DoNotOptimize(io->In(kBase + 1));
  state.SetItemsProcessed(state.iterations());
}

class NullPort final : public PortIo {
 public:
  void Out(std::uint16_t, std::uint8_t) override {}
  std::uint8_t In(std::uint16_t) override { return 0; }
  void DisableInterrupts() override {}
  void EnableInterrupts() override {}
};

std::FILE* DevNull() {
  std::FILE* stream = std::fopen("/dev/null", "w");
  if (!stream) throw std::runtime_error("cannot open /dev/null");
  return stream;
}

// A descriptor that takes every ioctl and refuses it, as a stand-in device.
int OpenDevNull(int& fd) {
  fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  return fd < 0 ? errno : 0;
}

// ppdev up to the system call: the claim succeeds without a kernel, every
// register access is a real ioctl on /dev/null, whose refusal is taken as
// success, as a real port answers.
class StandInPpdev final : public ParportSystem {
 public:
  // The node passes for a ppdev device (major 99).
  DeviceNode NodeAt(const std::string&) override { return {DeviceNode::Kind::kCharacterDevice, 0, 99, 0}; }
  DeviceNode NodeOf(int) override { return NodeAt({}); }
  int Open(const std::string&, int& fd) override { return OpenDevNull(fd); }
  int Ioctl(int fd, unsigned long request, std::uint8_t* byte) override {
    if (request == PPWDATA || request == PPRSTATUS) benchmark::DoNotOptimize(::ioctl(fd, request, byte));
    return 0;
  }
  void Close(int fd) override { ::close(fd); }
  int Access(const std::string&) override { return 0; }
  std::optional<FileGroup> GroupOf(const std::string&) override { return std::nullopt; }
  std::optional<std::vector<std::string>> ListFolder(const std::string&) override { return std::nullopt; }
  std::optional<std::string> ReadFile(const std::string&) override { return std::nullopt; }
};

// The I/O instructions replaced by a variable the compiler must keep.
class StandInProcessor final : public IoportSystem {
 public:
  int Ioperm(std::uint16_t, unsigned, bool) override { return 0; }
  void Outb(std::uint16_t, std::uint8_t value) override { register_ = value; }
  std::uint8_t Inb(std::uint16_t) override { return register_; }

 private:
  volatile std::uint8_t register_ = 0;
};

// The GPIO line request up to the system call: the request is granted
// without a kernel, every set and get is a real ioctl on /dev/null, whose
// refusal is taken as success, as a real chip answers.
class StandInGpio final : public GpioSystem {
 public:
  // The node passes for a GPIO chip.
  DeviceNode NodeAt(const std::string&) override { return {DeviceNode::Kind::kCharacterDevice, 0, 254, 0, "gpio"}; }
  DeviceNode NodeOf(int) override { return NodeAt({}); }
  int Open(const std::string&, int& fd) override { return OpenDevNull(fd); }
  int Ioctl(int fd, unsigned long request, void* argument) override {
    if (request == GPIO_V2_GET_LINE_IOCTL) return OpenDevNull(static_cast<gpio_v2_line_request*>(argument)->fd);
    benchmark::DoNotOptimize(::ioctl(fd, request, argument));
    return 0;
  }
  void Close(int fd) override { ::close(fd); }
  std::optional<std::vector<std::string>> ListFolder(const std::string&) override { return std::nullopt; }
  std::optional<FileGroup> GroupOf(const std::string&) override { return std::nullopt; }
};

std::unique_ptr<GpioPort> StandInGpioPort() {
  const GpioChip chip{"/dev/null", "gpiochip0", "pinctrl-bcm2711", 58, 0, {}};
  GpioClaim claim = GpioPort::Claim(std::make_shared<StandInGpio>(), chip, DefaultGpioOffsets());
  if (!claim.port) throw std::runtime_error("the stand-in line request failed");
  return std::move(claim.port);
}

std::unique_ptr<ParportPort> StandInParport() {
  ParportClaim claim = ParportPort::Claim(std::make_shared<StandInPpdev>(), "/dev/null", kBase);
  if (!claim.port) throw std::runtime_error("the stand-in claim failed");
  return std::move(claim.port);
}

std::unique_ptr<IoportPort> StandInIoport() {
  int error = 0;
  std::unique_ptr<IoportPort> port = IoportPort::Claim(std::make_shared<StandInProcessor>(), kBase, error);
  if (!port) throw std::runtime_error("the stand-in grant failed");
  return port;
}

void BM_Out_Emulator(benchmark::State& state) {
  EmulatedBoard board(kBase);
  MeasureOut(state, board);
}

void BM_Out_TracingText(benchmark::State& state) {
  TracingPort port(std::make_shared<NullPort>(), DevNull());
  MeasureOut(state, port);
}

void BM_Out_TracingVcd(benchmark::State& state) {
  TracingPort port(std::make_shared<NullPort>(), MakeTraceWriter(TraceFormat::kVcd, DevNull(), kBase));
  MeasureOut(state, port);
}

void BM_Out_PpdevToTheSystemCall(benchmark::State& state) {
  const std::unique_ptr<ParportPort> port = StandInParport();
  MeasureOut(state, *port);
}

void BM_In_PpdevToTheSystemCall(benchmark::State& state) {
  const std::unique_ptr<ParportPort> port = StandInParport();
  MeasureIn(state, *port);
}

void BM_Out_GpioToTheSystemCall(benchmark::State& state) {
  const std::unique_ptr<GpioPort> port = StandInGpioPort();
  MeasureOut(state, *port);
}

void BM_In_GpioToTheSystemCall(benchmark::State& state) {
  const std::unique_ptr<GpioPort> port = StandInGpioPort();
  MeasureIn(state, *port);
}

void BM_Out_IoportStandIn(benchmark::State& state) {
  const std::unique_ptr<IoportPort> port = StandInIoport();
  MeasureOut(state, *port);
}

void BM_In_IoportStandIn(benchmark::State& state) {
  const std::unique_ptr<IoportPort> port = StandInIoport();
  MeasureIn(state, *port);
}

// The bare system call the ppdev path ends in, for comparison.
void BM_SystemCall_Ioctl(benchmark::State& state) {
  const int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  std::uint8_t value = 0;
  for (auto _ : state) benchmark::DoNotOptimize(::ioctl(fd, PPWDATA, &value));
  ::close(fd);
}

// The accesses of a full 1-Mbit download, counted; the time is the link's
// own work on a port that costs nothing.
void BM_OneMbitDownload_Accesses(benchmark::State& state) {
  AccessCounter counter;
  for (auto _ : state) {
    counter = AccessCounter();
    RunOneMbitDownload(counter);
  }
  state.counters["writes"] = static_cast<double>(counter.outs);
  state.counters["reads"] = static_cast<double>(counter.ins);
  state.counters["interrupt_calls"] = static_cast<double>(counter.interruptCalls);
}

BENCHMARK(BM_Out_Emulator);
BENCHMARK(BM_Out_TracingText);
BENCHMARK(BM_Out_TracingVcd);
BENCHMARK(BM_Out_PpdevToTheSystemCall);
BENCHMARK(BM_In_PpdevToTheSystemCall);
BENCHMARK(BM_Out_GpioToTheSystemCall);
BENCHMARK(BM_In_GpioToTheSystemCall);
BENCHMARK(BM_Out_IoportStandIn);
BENCHMARK(BM_In_IoportStandIn);
BENCHMARK(BM_SystemCall_Ioctl);
BENCHMARK(BM_OneMbitDownload_Accesses)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavrenk
