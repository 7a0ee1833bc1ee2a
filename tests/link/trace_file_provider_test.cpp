#include "link/trace_file_provider.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "support/data_files.h"
#include "support/recording_port.h"

namespace tavrenk {
namespace {

using namespace testing;

constexpr std::uint16_t kPort = 0x378;

// Opens a fresh recording port each time, or fails as a busy port does.
class RecordingPorts final : public PortProvider {
 public:
  PortOpening Open(std::uint16_t) override {
    if (busy) return {nullptr, "in use"};
    auto port = std::make_shared<RecordingPort>();
    last = port;
    return {port, {}};
  }
  bool busy = false;
  std::weak_ptr<RecordingPort> last;
};

struct Traced {
  explicit Traced(const std::filesystem::path& path)
      : inner(new RecordingPorts),
        provider(std::unique_ptr<PortProvider>(inner), path.string(),
                 [this](const std::string& problem) { reports.push_back(problem); }) {}
  RecordingPorts* inner;
  TraceFileProvider provider;
  std::vector<std::string> reports;
};

TEST(TraceFileProvider, EachDownloadWritesTheFileAnewWhenItLetsThePortGo) {
  ScratchDir dir;
  const auto path = dir.Path() / "run.trace";
  Traced traced(path);
  for (const std::uint8_t value : {0x01, 0x02}) {
    {
      PortOpening opening = traced.provider.Open(kPort);
      ASSERT_TRUE(opening.port) << opening.error;
      opening.port->Out(kPort, value);
      opening.port->Out(kPort, value);
      EXPECT_EQ(traced.inner->last.lock()->Writes(), (std::vector<std::uint8_t>{value, value}));
      if (value == 0x01) {
        EXPECT_FALSE(std::filesystem::exists(path)) << "in place before the download ended";
      }
    }
    char expected[32];
    std::snprintf(expected, sizeof expected, "OUT 0378 %02X *2\n", value);
    EXPECT_EQ(ReadWholeFile(path), expected);
  }
  EXPECT_TRUE(traced.reports.empty());
}

TEST(TraceFileProvider, ANameEndingInVcdGetsAWaveform) {
  ScratchDir dir;
  Traced traced(dir.Path() / "run.vcd");
  traced.provider.Open(kPort).port->Out(kPort, 0x01);
  EXPECT_TRUE(ReadWholeFile(dir.Path() / "run.vcd").starts_with("$version tavrenk"));
}

TEST(TraceFileProvider, ATraceThatCannotBeMadeFailsTheOpeningAndFreesThePort) {
  ScratchDir dir;
  const auto path = dir.Path() / "missing" / "run.trace";
  Traced traced(path);
  const PortOpening opening = traced.provider.Open(kPort);
  EXPECT_FALSE(opening.port);
  EXPECT_EQ(opening.error, "Can't create trace file " + path.string() + ": " + std::strerror(ENOENT));
  EXPECT_TRUE(traced.inner->last.expired());
}

TEST(TraceFileProvider, APortThatCannotBeOpenedLeavesTheTraceAsItWas) {
  ScratchDir dir;
  const std::string old = dir.Write("run.trace", "old trace\n");
  Traced traced(old);
  traced.inner->busy = true;
  EXPECT_EQ(traced.provider.Open(kPort).error, "in use");
  EXPECT_EQ(ReadWholeFile(old), "old trace\n");
}

TEST(TraceFileProvider, ATraceThatCannotBeWrittenIsReported) {
  Traced traced("/dev/full");
  traced.provider.Open(kPort).port->Out(kPort, 0x01);
  EXPECT_EQ(traced.reports,
            std::vector<std::string>{std::string("Can't write trace file /dev/full: ") + std::strerror(ENOSPC)});
}

}  // namespace
}  // namespace tavrenk
