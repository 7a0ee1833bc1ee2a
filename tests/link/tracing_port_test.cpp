#include "link/tracing_port.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "link/simulator_link.h"
#include "support/recording_port.h"

namespace tavrenk {
namespace {

std::string TraceOf(const std::function<void(PortIo&)>& run) {
  std::FILE* file = std::tmpfile();
  auto inner = std::make_shared<testing::RecordingPort>();
  inner->QueueReceivedBits({1, 0});
  {
    TracingPort port(inner, file == nullptr ? nullptr : fdopen(dup(fileno(file)), "w+"));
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

}  // namespace
}  // namespace tavrenk
