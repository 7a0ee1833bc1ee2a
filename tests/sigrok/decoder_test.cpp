// The sigrok decoder of contrib/sigrok, run by sigrok-cli over the VCD trace
// of a download with no channel names (its channels are in the trace's
// order): its Python packets against the frames the emulated board decoded
// in the same run, its binary output against what --dump writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>

#include "sigrok/sigrok_support.h"
#include "support/child_process.h"
#include "support/data_files.h"

namespace tavrenk {
namespace {

using namespace testing;

const std::string kExamples = TAVRENK_EXAMPLES_DIR;

const std::vector<std::string> kWholeTrace = {"-I", "vcd", "-i", "run.vcd"};

struct Case {
  const char* name;
  const char* example;  // or nullptr: an MCS file of generatedBytes
  std::size_t generatedBytes = 0;
  std::uint8_t memoryIndex = 5;
  RunSetup setup{};
  int status = 0;
  std::uint32_t protocolErrors = 0;
  // What the link sends that no board decodes (an absent board), and
  // whether the two clock lines disagreed before the first rejected frame.
  std::vector<std::string> unanswered{};
  bool clocksDisagree = false;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

std::string DataFile(const Case& c, const ScratchDir& dir) {
  if (c.example) return kExamples + "/" + c.example;
  return dir.Write("data.mcs", McsFile(PatternBytes(c.generatedBytes)));
}

class DecoderTest : public ::testing::TestWithParam<Case> {};

TEST_P(DecoderTest, ReportsWhatTheBoardDecodedAndStoredWithoutChannelNames) {
  TAVRENK_SKIP_WITHOUT_SIGROK_CLI();
  const Case& c = GetParam();
  ScratchDir dir;
  TracedBoard run(c.setup, dir.Path() / "run.vcd");
  EXPECT_EQ(TracedDownload(run, DownloadSettings(DataFile(c, dir), c.memoryIndex)), c.status);
  if (run.Writes() >= kResetEndWrite) {
    EXPECT_EQ(run.Board().ProtocolErrors(), c.protocolErrors);
  }

  std::vector<std::string> expected = ExpectedPackets(run);
  expected.insert(expected.end(), c.unanswered.begin(), c.unanswered.end());
  if (c.clocksDisagree) {
    expected.insert(std::find(expected.begin(), expected.end(), "ERROR FRAME LENGTH 8"), "ERROR CLOCK MISMATCH None");
  }
  EXPECT_EQ(Packets(PythonOutput(kWholeTrace, "tavrenk", dir.Path())), expected);
  EXPECT_EQ(StoredBytesOutput(kWholeTrace, "tavrenk", dir.Path()), run.Stored());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, DecoderTest,
    ::testing::Values(
        Case{"Mcs", "blinky.mcs"}, Case{"Rbt", "blinky.rbt"},
        // XC1718D holds 2268 bytes: the 2268th is sent and stored, then 111.
        Case{"TooBigForThePromType", nullptr, 2300, 0, {}, 111},
        // A 256-kbit board stores 32768 of the 32769 bytes.
        Case{"LargerThanASmallBoard", nullptr, 32769, 5, {.board = {.is256k = true}}, 112},
        Case{"BadEcho", "blinky.mcs", 0, 5, {.board = {.badEcho = true}}, 110},
        // The clock pulse never rises: the frame has eight bits.
        Case{"ClockEdgeRemoved", "blinky.rbt", 0, 5, {.fault = FourthBitFault(0x28)}, 203, 1},
        // Clock2 stays low: the board sees no edge either.
        Case{"Clock2Disagrees", "blinky.rbt", 0, 5, {.fault = FourthBitFault(0x20)}, 203, 2, {}, true},
        Case{"AbsentBoard", "blinky.mcs", 0, 5, {.board = {.absent = true}}, 110, 0, {"CONFIG 5 0", "STATUS 0"}},
        // The capture ends with the reset held, inside the image, between data bytes.
        Case{"CancelledInTheResetPulse", "blinky.mcs", 0, 5, {.cancelAt = 50000}, 40},
        Case{"CancelledInTheImage", "blinky.mcs", 0, 5, {.cancelAt = kImageStartWrite + 5000}, 40},
        Case{"CancelledInTheData", "blinky.mcs", 0, 5, {.cancelAt = kWritesBeforeData + 36 * 100}, 40}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// An analyzer with four inputs on reset, data, frame and clock: the
// channels map by name, the status words are not read, the bytes are.
TEST(Decoder, FourLinesNamedDecodeTheFramesAndTheStoredBytes) {
  TAVRENK_SKIP_WITHOUT_SIGROK_CLI();
  ScratchDir dir;
  TracedBoard run({}, dir.Path() / "run.vcd");
  ASSERT_EQ(TracedDownload(run, DownloadSettings(kExamples + "/blinky.mcs")), 0);
  std::vector<std::string> expected = ExpectedPackets(run);
  for (std::string& packet : expected) {
    if (packet.rfind("STATUS ", 0) == 0) packet = "STATUS None";
  }
  const std::string fourLines = "tavrenk:reset=reset:data=data:frame=frame:clock=clock";
  EXPECT_EQ(Packets(PythonOutput(kWholeTrace, fourLines, dir.Path())), expected);
  EXPECT_EQ(StoredBytesOutput(kWholeTrace, fourLines, dir.Path()), run.Stored());
}

// A capture cut anywhere: its first clock edge a rise, each pulse one
// sample long. Each rise is a bit, which ends where the clock fell.
TEST(Decoder, ACaptureWhoseFirstClockEdgeIsARiseGivesItsBits) {
  TAVRENK_SKIP_WITHOUT_SIGROK_CLI();
  ScratchDir dir;
  std::string vcd =
      "$timescale 1us $end\n$scope module parport $end\n$var wire 1 a reset $end\n$var wire 1 b data $end\n"
      "$var wire 1 c frame $end\n$var wire 1 d clock $end\n$upscope $end\n$enddefinitions $end\n"
      "#0\n$dumpvars\n1a\n1b\n0c\n0d\n$end\n";
  for (const int rise : {3, 6, 9, 12})
    vcd += "#" + std::to_string(rise) + "\n1d\n#" + std::to_string(rise + 1) + "\n0d\n";
  vcd += "#15\n";
  dir.Write("cut.vcd", vcd);
  const CliRun run =
      RunSigrokCli({"-I", "vcd", "-i", "cut.vcd", "-P", "tavrenk:reset=reset:data=data:frame=frame:clock=clock", "-A",
                    "tavrenk", "--protocol-decoder-samplenum"},
                   dir.Path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "3-4 tavrenk-1: 0\n6-7 tavrenk-1: 0\n9-10 tavrenk-1: 0\n12-13 tavrenk-1: 0\n");
}

// tavrenk-cli itself: its --dump and the decoder's binary output over its
// --trace agree for a complete load, a failed one and a cancelled one.
struct CliCase {
  const char* name;
  std::function<std::string(const ScratchDir&)> dataFile;
  std::vector<std::string> options;
  int status;
};

std::string Generated(const ScratchDir& dir, std::size_t bytes) {
  return dir.Write("data.mcs", McsFile(PatternBytes(bytes)));
}

TEST(DecoderAndCli, TheStoredBytesAreWhatDumpWrites) {
  TAVRENK_SKIP_WITHOUT_SIGROK_CLI();
  const CliCase cases[] = {
      {"blinky.mcs", [](const ScratchDir&) { return kExamples + "/blinky.mcs"; }, {}, 0},
      {"blinky.rbt", [](const ScratchDir&) { return kExamples + "/blinky.rbt"; }, {}, 0},
      {"too big for XC1718D", [](const ScratchDir& d) { return Generated(d, 2300); }, {"--memory", "0"}, 111},
      {"too big for a 256-kbit board",
       [](const ScratchDir& d) { return Generated(d, 32769); },
       {"--board", "emulator:256k"},
       112},
  };
  for (const CliCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    std::vector<std::string> args{"write", c.dataFile(dir), "--no-config", "--board", "emulator", "--port",
                                  "378",   "--trace",       "run.vcd",     "--dump",  "dump.bin"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliRun written = RunCli(args, dir.Path());
    ASSERT_EQ(written.status, c.status) << written.err;
    const std::string dump = ReadWholeFile(dir.Path() / "dump.bin");
    EXPECT_GT(dump.size(), 1000u);
    EXPECT_EQ(StoredBytesOutput(kWholeTrace, "tavrenk", dir.Path()), dump);
  }
}

TEST(DecoderAndCli, ACancelledLoadGivesTheBytesDumpWrites) {
  TAVRENK_SKIP_WITHOUT_SIGROK_CLI();
  ScratchDir dir;
  const std::string mcs = McsFile(PatternBytes(20000));
  const std::string firstPart = mcs.substr(0, mcs.size() / 2);
  ChildProcess child({TAVRENK_CLI_PATH, "write", "-", "--format", "mcs", "--no-config", "--board", "emulator", "--port",
                      "378", "--progress=lines", "--trace", "run.vcd", "--dump", "dump.bin"},
                     dir.Path());
  // The fixed point: the loader has sent what it read and waits for more.
  ASSERT_TRUE(child.Write(firstPart));
  ASSERT_TRUE(child.ErrLineStartingWith("progress send " + std::to_string(firstPart.size())));
  child.Signal(SIGINT);
  // The message, then the progress lines' closing result.
  EXPECT_EQ(child.RestOfErr(), "Download cancelled: the target stays in reset\nresult 40\n");
  ASSERT_EQ(child.Wait(), 130);
  const std::string dump = ReadWholeFile(dir.Path() / "dump.bin");
  EXPECT_GT(dump.size(), 1000u);
  EXPECT_EQ(StoredBytesOutput(kWholeTrace, "tavrenk", dir.Path()), dump);
}

}  // namespace
}  // namespace tavrenk
