// The sigrok decoder of contrib/sigrok, run by sigrok-cli over the VCD trace
// of a download, against what the emulated board made of the same run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>

#include "board/emulated_board.h"
#include "common/settings.h"
#include "engine/download.h"
#include "link/board_fpga_image.h"
#include "link/simulator_link.h"
#include "link/tracing_port.h"
#include "support/cli_run.h"
#include "support/data_files.h"
#include "support/faulty_port.h"

namespace tavrenk {
namespace {

using namespace testing;

// A fresh board for the download, seen through an optional fault on the
// cable, traced to a VCD file as the board sees it.
class TracedBoard final : public PortProvider {
 public:
  TracedBoard(BoardOptions options, PortFault fault, std::filesystem::path vcd)
      : options_(options), fault_(fault), vcd_(std::move(vcd)) {}

  PortOpening Open(std::uint16_t address) override {
    board_ = std::make_shared<EmulatedBoard>(address, options_);
    board_->SetFrameListener([this](const BoardFrame& frame) { frames_.push_back(frame); });
    tracer_ = std::make_shared<TracingPort>(board_,
                                            MakeTraceWriter(TraceFormat::kVcd, std::fopen(vcd_.c_str(), "w"), address));
    if (fault_.kind == PortFault::Kind::kNone) return {tracer_, {}};
    return {std::make_shared<FaultyPort>(tracer_, fault_), {}};
  }
  bool Finish() { return tracer_ && tracer_->Finish(); }
  const EmulatedBoard& Board() const { return *board_; }
  const std::vector<BoardFrame>& Frames() const { return frames_; }

 private:
  BoardOptions options_;
  PortFault fault_;
  std::filesystem::path vcd_;
  std::shared_ptr<EmulatedBoard> board_;
  std::shared_ptr<TracingPort> tracer_;
  std::vector<BoardFrame> frames_;
};

// One line of the decoder's frames and errors rows, reduced to its kind
// and number.
struct Decoded {
  std::string kind;
  std::uint32_t value = 0;
  bool operator==(const Decoded&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Decoded& d) {
  char value[16];
  std::snprintf(value, sizeof value, "0x%X", d.value);
  return out << d.kind << ' ' << value;
}

std::vector<Decoded> Parse(const std::string& output) {
  const struct {
    const char* kind;
    std::regex pattern;
    int base;
  } kLines[] = {
      {"reset", std::regex(R"(^tavrenk-1: Reset pulse: (\d+) us$)"), 10},
      {"image", std::regex(R"(^tavrenk-1: Board image: (\d+) bits, length count 14822, complete$)"), 10},
      {"data", std::regex(R"(^tavrenk-1: Data byte 0x([0-9A-F]{2}) \(#\d+\)$)"), 16},
      {"control", std::regex(R"(^tavrenk-1: Control code (\d+): .*$)"), 10},
      {"configuration", std::regex(R"(^tavrenk-1: Configuration: PROM type (\d) \(.*\), RESET polarity (Low|High)$)"),
       10},
      {"status read", std::regex(R"(^tavrenk-1: Status read()$)"), 10},
      {"status word", std::regex(R"(^tavrenk-1: Status word 0x([0-9A-F]{6}): .*$)"), 16},
      {"rejected", std::regex(R"(^tavrenk-1: Protocol error: frame of (\d+) bits$)"), 10},
  };
  std::vector<Decoded> decoded;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    std::smatch match;
    Decoded d{"unknown line: " + line};
    for (const auto& kind : kLines) {
      if (!std::regex_match(line, match, kind.pattern)) continue;
      d.kind = kind.kind;
      d.value = match[1].length() ? static_cast<std::uint32_t>(std::stoul(match[1], nullptr, kind.base)) : 0;
      if (d.kind == "configuration") d.value = d.value << 1 | (match[2] == "High" ? 1 : 0);
      break;
    }
    decoded.push_back(d);
  }
  return decoded;
}

// What the board decoded, as the decoder words it.
std::vector<Decoded> AsDecoded(const std::vector<BoardFrame>& frames) {
  std::vector<Decoded> decoded;
  for (const BoardFrame& f : frames) {
    switch (f.kind) {
      case BoardFrame::Kind::kData: decoded.push_back({"data", f.value}); break;
      case BoardFrame::Kind::kControl: decoded.push_back({"control", f.value}); break;
      case BoardFrame::Kind::kConfiguration: decoded.push_back({"configuration", f.value}); break;
      case BoardFrame::Kind::kStatusRead:
        decoded.push_back({"status read", 0});
        decoded.push_back({"status word", f.value});
        break;
      case BoardFrame::Kind::kRejected: decoded.push_back({"rejected", f.value}); break;
    }
  }
  return decoded;
}

std::vector<Decoded> DecodeVcd(const std::filesystem::path& vcd) {
  setenv("SIGROKDECODE_DIR", TAVRENK_DECODERS_DIR, 1);
  setenv("PYTHONDONTWRITEBYTECODE", "1", 1);  // nothing written into the source tree
  const CliRun run = RunProgram(TAVRENK_SIGROK_CLI,
                                {"-I", "vcd", "-i", vcd.string(), "-P",
                                 "tavrenk:clock=clock:data=data:frame=frame:reset=reset:return=return:clock2=clock2",
                                 "-A", "tavrenk=frames:errors"},
                                vcd.parent_path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  return Parse(run.out);
}

// Every download begins so, board or not: the link sends them blindly.
const std::vector<Decoded> kStartUp{{"reset", kResetPulseWrites},
                                    {"image", static_cast<std::uint32_t>(kBoardFpgaImageBits)}};

// Writes before the first data byte: board start-up (the reset pulse and
// the image), the configuration frame, a status read (its frame and 24
// clocks), two control codes.
constexpr std::uint64_t kWritesBeforeData = 101005 + 1854 * 8 * 3 + 30 + (30 + 24 * 3) + 2 * 30;

struct Case {
  const char* name;
  const char* example;
  BoardOptions options;
  PortFault fault;
  int status;
  std::uint32_t protocolErrors = 0;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class DecoderTest : public ::testing::TestWithParam<Case> {};

TEST_P(DecoderTest, ReportsTheFramesTheBoardDecoded) {
  if (std::string(TAVRENK_SIGROK_CLI).empty()) GTEST_SKIP() << "sigrok-cli is not installed (scripts/install-deps)";
  const Case& c = GetParam();
  ScratchDir dir;
  TracedBoard ports(c.options, c.fault, dir.Path() / "run.vcd");
  Settings settings;
  SetDefaultSettings(settings);
  settings.portAddress = "378";
  settings.dataFileName = std::string(TAVRENK_EXAMPLES_DIR) + "/" + c.example;
  EXPECT_EQ(Download(settings, ports).status, c.status);
  ASSERT_TRUE(ports.Finish());
  EXPECT_EQ(ports.Board().ProtocolErrors(), c.protocolErrors);

  std::vector<Decoded> expected = kStartUp;
  const std::vector<Decoded> board = AsDecoded(ports.Frames());
  expected.insert(expected.end(), board.begin(), board.end());
  EXPECT_EQ(DecodeVcd(dir.Path() / "run.vcd"), expected);

  // The data bytes are the bytes stored, in order.
  std::vector<std::uint8_t> bytes;
  for (const BoardFrame& f : ports.Frames()) {
    if (f.kind == BoardFrame::Kind::kData) bytes.push_back(static_cast<std::uint8_t>(f.value));
  }
  const auto memory = ports.Board().Memory();
  EXPECT_EQ(bytes, std::vector<std::uint8_t>(memory.begin(), memory.begin() + std::min(bytes.size(), memory.size())));
}

INSTANTIATE_TEST_SUITE_P(Runs, DecoderTest,
                         ::testing::Values(Case{"Mcs", "blinky.mcs", {}, {}, 0}, Case{"Rbt", "blinky.rbt", {}, {}, 0},
                                           Case{"BadEcho", "blinky.mcs", {.badEcho = true}, {}, 110},
                                           // The clock of the fourth data bit of the first byte never rises.
                                           Case{"ClockEdgeRemoved",
                                                "blinky.rbt",
                                                {},
                                                {PortFault::Kind::kFlipWriteBits, kWritesBeforeData + 4 * 3 + 1, 0x28},
                                                203,
                                                1}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Decoder, AnAbsentBoardShowsTheLinkAloneAndAStatusWordOfZeros) {
  if (std::string(TAVRENK_SIGROK_CLI).empty()) GTEST_SKIP() << "sigrok-cli is not installed (scripts/install-deps)";
  ScratchDir dir;
  TracedBoard ports({.absent = true}, {}, dir.Path() / "run.vcd");
  Settings settings;
  SetDefaultSettings(settings);
  settings.portAddress = "378";
  settings.dataFileName = std::string(TAVRENK_EXAMPLES_DIR) + "/blinky.mcs";
  EXPECT_EQ(Download(settings, ports).status, 110);
  ASSERT_TRUE(ports.Finish());
  EXPECT_TRUE(ports.Frames().empty());
  std::vector<Decoded> expected = kStartUp;
  expected.insert(expected.end(), {{"configuration", 5 << 1 | 0}, {"status read", 0}, {"status word", 0}});
  EXPECT_EQ(DecodeVcd(dir.Path() / "run.vcd"), expected);
}

}  // namespace
}  // namespace tavrenk
