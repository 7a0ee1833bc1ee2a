#include "link/tracing_port.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "board/emulated_board.h"
#include "common/byte_source.h"
#include "common/text_reader.h"
#include "link/simulator_link.h"
#include "loaders/mcs_loader.h"
#include "support/data_files.h"
#include "support/memory_cap.h"
#include "support/recording_port.h"

namespace tavrenk {
namespace {

using namespace testing;

constexpr std::uint16_t kPort = 0x378;

std::string TraceOf(const std::function<void(PortIo&)>& run, TraceFormat format = TraceFormat::kText) {
  std::FILE* file = std::tmpfile();
  auto inner = std::make_shared<testing::RecordingPort>();
  inner->QueueReceivedBits({1, 0});
  {
    TracingPort port(inner,
                     MakeTraceWriter(format, file == nullptr ? nullptr : fdopen(dup(fileno(file)), "w+"), kPort));
    run(port);
    EXPECT_TRUE(port.Finish());
  }
  std::rewind(file);
  std::string text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, file)) text += buffer;
  std::fclose(file);
  return text;
}

TEST(TracingPort, WritesEachAccessAndFoldsRuns) {
  const std::string trace = TraceOf([](PortIo& port) {
    SimulatorLink link(port);
    link.LinkResetPulse(0x3BC, 0);
    link.LinkStrobeBit(0x3BC, 1, 0x05);
    port.In(0x3BD);
    port.In(0x3BD);
  });
  EXPECT_EQ(trace,
            "OUT 03BC 01\n"
            "OUT 03BC 00 *100002\n"
            "OUT 03BC 01 *1002\n"
            "DI\nOUT 03BC 05\nOUT 03BC 2D\nOUT 03BC 05\nEI\n"
            "IN 03BD 00\nIN 03BD 20\n");
}

TEST(TracingPort, PassesValuesThrough) {
  auto inner = std::make_shared<testing::RecordingPort>();
  inner->QueueReceivedBits({1});
  TracingPort port(inner, std::tmpfile());
  port.Out(0x278, 0xAB);
  EXPECT_EQ(port.In(0x279), 0x00);
  EXPECT_EQ(inner->Writes(), std::vector<std::uint8_t>{0xAB});
}

TEST(VcdTrace, HeaderThenOnlyTheChangesOfEachAccess) {
  const std::string vcd = TraceOf(
      [](PortIo& port) {
        SimulatorLink link(port);
        port.Out(kPort, 0x01);
        port.Out(kPort, 0x00);
        port.Out(kPort, 0x00);
        port.Out(kPort, 0x01);
        link.LinkStrobeBit(kPort, 0, 0x05);  // 07 2F 07 inside DI .. EI
        port.In(kPort + 1);                  // 0x00: return low
        port.Out(kPort + 2, 0xFF);           // not a line of the board
        port.In(kPort + 1);                  // 0x20: return high
      },
      TraceFormat::kVcd);
  const std::string header =
      "$version tavrenk " TAVRENK_VERSION
      " $end\n"
      "$comment The parallel port at 0378: the data-register lines the board reads (pins 2, 3, 4, 5 and 7)"
      " and the status line it answers on (return: pin 12, status register 0379 bit 5; low is a 1 bit)."
      " One time step is one port access at the nominal port speed of 1 us. $end\n"
      "$timescale 1us $end\n"
      "$scope module parport $end\n"
      "$var wire 1 a reset $end\n"
      "$var wire 1 b data $end\n"
      "$var wire 1 c frame $end\n"
      "$var wire 1 d clock $end\n"
      "$var wire 1 e clock2 $end\n"
      "$var wire 1 f return $end\n"
      "$upscope $end\n"
      "$enddefinitions $end\n";
  EXPECT_EQ(vcd, header +
                     "#0\n$dumpvars\n1a\n0b\n0c\n0d\n0e\nxf\n$end\n"
                     "#1\n0a\n"
                     "#3\n1a\n"
                     "#4\n1b\n1c\n"
                     "#5\n1d\n1e\n"
                     "#6\n0d\n0e\n"
                     "#7\n0f\n"
                     "#9\n1f\n"
                     "#10\n");
}

TEST(VcdTrace, EmptyRunIsAHeaderAlone) {
  const std::string vcd = TraceOf([](PortIo& port) { port.DisableInterrupts(); }, TraceFormat::kVcd);
  EXPECT_TRUE(vcd.ends_with("$upscope $end\n$enddefinitions $end\n")) << vcd;
}

TEST(VcdTrace, FormatFollowsTheFileName) {
  const struct {
    const char* name;
    TraceFormat format;
  } cases[] = {
      {"run.vcd", TraceFormat::kVcd},      {"/tmp/RUN.VCD", TraceFormat::kVcd},
      {".vcd", TraceFormat::kVcd},         {"run.trace", TraceFormat::kText},
      {"run.vcd.txt", TraceFormat::kText}, {"vcd", TraceFormat::kText},
      {"runvcd", TraceFormat::kText},      {"", TraceFormat::kText},
  };
  for (const auto& c : cases) EXPECT_EQ(TraceFormatOf(c.name), c.format) << '"' << c.name << '"';
}

TEST(VcdTrace, WriteErrorsReachTheCallerInEitherFormat) {
  for (const TraceFormat format : {TraceFormat::kText, TraceFormat::kVcd}) {
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    TracingPort port(std::make_shared<RecordingPort>(), MakeTraceWriter(format, full, kPort));
    SimulatorLink(port).LinkStartBoard(kPort);
    std::string error;
    EXPECT_FALSE(port.Finish(&error));
    EXPECT_EQ(error, std::strerror(ENOSPC));
  }
}

// Counts what is written and keeps nothing.
std::FILE* CountingStream(std::uint64_t& count) {
  cookie_io_functions_t functions{};
  functions.write = [](void* cookie, const char*, std::size_t size) -> ssize_t {
    *static_cast<std::uint64_t*>(cookie) += size;
    return static_cast<ssize_t>(size);
  };
  return fopencookie(&count, "w", functions);
}

TEST(VcdTrace, AFullMegabitDownloadInBoundedMemory) {
  // About 58 MB of changes, with room for 4 MB more memory: a writer that
  // held its output or the accesses would run out.
  constexpr std::size_t kHeadroom = std::size_t{4} << 20;
  // The largest file a 1-Mbit board takes: one byte less than its memory.
  const std::vector<std::uint8_t> data = PatternBytes(131071);
  const std::string file = McsFile(data);
  const std::string report = RunInBoundedMemory(kHeadroom, [&file, &data] {
    std::uint64_t written = 0;
    auto board = std::make_shared<EmulatedBoard>(kPort);
    DownloadResult result;
    {
      TracingPort port(board, MakeTraceWriter(TraceFormat::kVcd, CountingStream(written), kPort));
      SimulatorLink link(port);
      link.LinkStartBoard(kPort);
      link.LinkConfigure(kPort, 5, 0);
      MemorySource source(file);
      TextReader reader(source);
      result = McsTransfer(TransferTarget{link, kPort, 5}, reader);
      if (!port.Finish()) return std::string("write failed");
    }
    const auto memory = board->Memory();
    const bool held = std::equal(data.begin(), data.end(), memory.begin());
    return "result " + std::to_string(CodeOf(result)) + (held ? ", data held" : ", data lost") +
           (written > std::uint64_t{50} << 20 ? ", trace written" : ", trace short: " + std::to_string(written));
  });
  EXPECT_EQ(report, "result 0, data held, trace written");
}

}  // namespace
}  // namespace tavrenk
