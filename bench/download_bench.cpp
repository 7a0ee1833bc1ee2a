// What a port write costs, bare and inside a full download, on the emulated
// board and on a port that only counts.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "board/emulated_board.h"
#include "engine/download.h"
#include "link/simulator_link.h"

namespace tavrenk {
namespace {

constexpr std::uint16_t kPort = 0x378;

class CountingPort final : public PortIo {
 public:
  void Out(std::uint16_t, std::uint8_t value) override {
    ++writes;
    last = value;
  }
  std::uint8_t In(std::uint16_t) override { return 0x20; }
  void DisableInterrupts() override {}
  void EnableInterrupts() override {}
  std::uint64_t writes = 0;
  std::uint8_t last = 0;
};

// Keeps every write, to replay them as a bare loop.
class WriteRecorder final : public PortIo {
 public:
  explicit WriteRecorder(PortIo& inner) : inner_(inner) {}
  void Out(std::uint16_t address, std::uint8_t value) override {
    writes.push_back(value);
    inner_.Out(address, value);
  }
  std::uint8_t In(std::uint16_t address) override { return inner_.In(address); }
  void DisableInterrupts() override {}
  void EnableInterrupts() override {}
  std::vector<std::uint8_t> writes;

 private:
  PortIo& inner_;
};

std::string BenchFile(const std::string& name, const std::string& content) {
  const auto path = std::filesystem::temp_directory_path() / ("tavrenk-bench-" + name);
  std::ofstream(path, std::ios::binary) << content;
  return path.string();
}

std::vector<std::uint8_t> Pattern(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  std::uint32_t seed = 7;
  for (auto& b : bytes) b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
  return bytes;
}

const std::string& RbtPath() {
  static const std::string path = [] {
    std::string text;
    for (int i = 0; i < 7; ++i) text += "header\r\n";
    const auto data = Pattern(131070);
    std::string row;
    for (std::uint8_t b : data) {
      for (int i = 0; i < 8; ++i) row += ((b >> i) & 1) ? '1' : '0';
      if (row.size() == 64) {
        text += row + "\r\n";
        row.clear();
      }
    }
    return BenchFile("1mbit.rbt", text + row + "\r\n");
  }();
  return path;
}

const std::string& McsPath() {
  static const std::string path = [] {
    const auto data = Pattern(65536);
    std::string text = ":020000020000FC\r\n";
    char line[64];
    for (std::size_t at = 0; at < data.size(); at += 16) {
      unsigned sum = 16 + (at >> 8) + (at & 0xFF);
      int n = std::snprintf(line, sizeof line, ":10%04X00", static_cast<unsigned>(at));
      for (std::size_t i = 0; i < 16; ++i) {
        n += std::snprintf(line + n, sizeof line - n, "%02X", data[at + i]);
        sum += data[at + i];
      }
      std::snprintf(line + n, sizeof line - n, "%02X\r\n", (-sum) & 0xFF);
      text += line;
    }
    return BenchFile("64k.mcs", text + ":00000001FF\r\n");
  }();
  return path;
}

// One download, piece by piece, so that a port that cannot answer the
// configuration echo still carries the whole transfer.
void RunDownload(PortIo& port, const std::string& file) {
  SimulatorLink link(port);
  link.LinkStartBoard(kPort);
  link.LinkConfigure(kPort, 5, 0);
  benchmark::DoNotOptimize(SendDataFile(link, kPort, file, 5));
}

template <typename Port>
std::unique_ptr<Port> MakePort();
template <>
std::unique_ptr<EmulatedBoard> MakePort() {
  return std::make_unique<EmulatedBoard>(kPort);
}
template <>
std::unique_ptr<CountingPort> MakePort() {
  return std::make_unique<CountingPort>();
}

// Runs `run` on a fresh port each iteration (the port's making is not
// timed) and reports the nanoseconds per port write.
template <typename Port, typename Run>
void MeasureWrites(benchmark::State& state, std::uint64_t writesPerRun, const Run& run) {
  double ns = 0;
  std::uint64_t total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto port = MakePort<Port>();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    run(*port);
    ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    total += writesPerRun;
    benchmark::DoNotOptimize(port.get());
  }
  state.counters["ns_per_write"] = ns / static_cast<double>(total);
}

template <typename Port>
void BM_RawWrites(benchmark::State& state) {
  // The writes of a real 1-Mbit RBT download, replayed as bare Out calls.
  CountingPort sink;
  WriteRecorder recorder(sink);
  RunDownload(recorder, RbtPath());
  const std::vector<std::uint8_t>& writes = recorder.writes;
  MeasureWrites<Port>(state, writes.size(), [&](PortIo& port) {
    PortIo* io = &port;
    benchmark::DoNotOptimize(io);  // a call through the interface, as the link makes it
    for (std::uint8_t v : writes) io->Out(kPort, v);
  });
}

template <typename Port>
void BM_Download(benchmark::State& state, const std::string& (*file)()) {
  CountingPort counter;
  RunDownload(counter, file());
  MeasureWrites<Port>(state, counter.writes, [&](PortIo& port) { RunDownload(port, file()); });
}

const bool kRegistered = [] {
  benchmark::RegisterBenchmark("BM_RawWrites/emulator", BM_RawWrites<EmulatedBoard>);
  benchmark::RegisterBenchmark("BM_RawWrites/counting", BM_RawWrites<CountingPort>);
  benchmark::RegisterBenchmark("BM_Download/rbt_1mbit/emulator", BM_Download<EmulatedBoard>, RbtPath);
  benchmark::RegisterBenchmark("BM_Download/rbt_1mbit/counting", BM_Download<CountingPort>, RbtPath);
  benchmark::RegisterBenchmark("BM_Download/mcs_64k/emulator", BM_Download<EmulatedBoard>, McsPath);
  benchmark::RegisterBenchmark("BM_Download/mcs_64k/counting", BM_Download<CountingPort>, McsPath);
  return true;
}();

}  // namespace
}  // namespace tavrenk

BENCHMARK_MAIN();
