// The FTDI backend on a full 1-Mbit download, through the stand-in libftdi
// of the tests: how many USB write transfers and bytes it makes, and the
// time the download takes on the wires at the default rate, worked out
// from them: each byte one period of the chip's clock, and each status
// read one USB round trip (the read-back of what was sent comes back
// before the link goes on).
#include <benchmark/benchmark.h>

#include "ftdi/ftdi_provider.h"
#include "one_mbit_download.h"
#include "standin/standin_control.h"

namespace tavrenk {
namespace {

// A status read waits for its read-back: the chip sends it once its
// latency timer (set to its least, 1 ms) runs out, in the next USB frame.
constexpr double kUsbRoundTripSeconds = 0.001;

// Counts the link's status reads on their way to the adapter.
class ReadCounter final : public PortIo {
 public:
  explicit ReadCounter(PortIo& inner) : inner_(inner) {}
  void Out(std::uint16_t address, std::uint8_t value) override { inner_.Out(address, value); }
  std::uint8_t In(std::uint16_t address) override {
    ++reads;
    return inner_.In(address);
  }
  void DisableInterrupts() override {}
  void EnableInterrupts() override {}
  std::string Flush() override { return inner_.Flush(); }

  std::uint64_t reads = 0;

 private:
  PortIo& inner_;
};

void BM_OneMbitDownload_FtdiTransfers(benchmark::State& state) {
  TavrenkStandinCounts counts{};
  std::uint64_t statusReads = 0;
  for (auto _ : state) {
    tavrenk_standin_reset();
    tavrenk_standin_plug(0x6001, 1, 5, "A1B2C3D4", 1);
    FtdiProvider provider(FtdiOptions{}, SystemFtdi());
    const PortOpening opening = provider.Open(bench::kBase);
    if (!opening.port) {
      state.SkipWithError(opening.error.c_str());
      return;
    }
    ReadCounter port(*opening.port);
    bench::RunOneMbitDownload(port);
    if (const std::string fault = port.Flush(); !fault.empty()) {
      state.SkipWithError(fault.c_str());
      return;
    }
    counts = tavrenk_standin_counts();
    statusReads = port.reads;
  }
  const double reads = static_cast<double>(statusReads);
  state.counters["write_transfers"] = static_cast<double>(counts.writeTransfers);
  state.counters["bytes"] = static_cast<double>(counts.bytesWritten);
  state.counters["status_reads"] = reads;
  state.counters["wire_seconds"] =
      static_cast<double>(counts.bytesWritten) / kFtdiDefaultRate + reads * kUsbRoundTripSeconds;
}
BENCHMARK(BM_OneMbitDownload_FtdiTransfers)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tavrenk

BENCHMARK_MAIN();
