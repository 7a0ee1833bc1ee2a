// tavrenk-cli reading its data from standard input, its progress lines,
// and a running download cancelled by a real signal.
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

#include "board/emulated_board.h"
#include "support/child_process.h"
#include "support/data_files.h"

namespace tavrenk {
namespace {

using namespace testing;

const std::string kExamples = TAVRENK_EXAMPLES_DIR;

std::vector<std::string> CliArgs(std::vector<std::string> args) {
  args.insert(args.begin(), TAVRENK_CLI_PATH);
  return args;
}

struct PipedRun {
  int status;
  std::string err;
};

// Runs tavrenk-cli with data written to its standard input through a pipe.
PipedRun RunWithInput(const std::vector<std::string>& args, const std::string& input, const ScratchDir& dir) {
  ChildProcess child(CliArgs(args), dir.Path());
  child.Write(input);
  child.CloseInput();
  std::string err = child.RestOfErr();
  return {child.Wait(), std::move(err)};
}

const std::vector<std::string> kEmulator = {"--board", "emulator", "--port", "378", "--no-config"};

std::vector<std::string> WriteArgs(const std::string& file, std::vector<std::string> more) {
  std::vector<std::string> args{"write", file};
  args.insert(args.end(), kEmulator.begin(), kEmulator.end());
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(CliStdin, EveryExampleGivesTheSameTraceAndBytesAsByName) {
  ScratchDir dir;
  int examples = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kExamples)) {
    const std::string name = entry.path().filename().string();
    const std::string format = entry.path().extension().string().substr(1);
    SCOPED_TRACE(name);
    ++examples;
    const PipedRun byName =
        RunWithInput(WriteArgs(entry.path().string(), {"--trace", "n.trace", "--dump", "n.bin"}), "", dir);
    const PipedRun piped = RunWithInput(WriteArgs("-", {"--format", format, "--trace", "p.trace", "--dump", "p.bin"}),
                                        ReadWholeFile(entry.path()), dir);
    ASSERT_EQ(byName.status, 0) << byName.err;
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(ReadWholeFile(dir.Path() / "p.trace"), ReadWholeFile(dir.Path() / "n.trace"));
    EXPECT_EQ(ReadWholeFile(dir.Path() / "p.bin"), ReadWholeFile(dir.Path() / "n.bin"));
    EXPECT_FALSE(ReadWholeFile(dir.Path() / "p.bin").empty());
  }
  EXPECT_GE(examples, 2);
}

TEST(CliStdin, FileErrorsKeepTheirCodesAndMessages) {
  ScratchDir dir;
  const struct Case {
    const char* name;
    std::string format;
    std::string input;
    int status;
    std::string message;
  } cases[] = {
      {"empty mcs", "mcs", "", 102, "Error in file: Error in line length\nline 1 of standard input\n"},
      {"bad character", "mcs", ":02000002000X\n", 101,
       "Error in file: Illegal character\nline 1 of standard input: \":02000002000X\"\n"},
      {"rbt header cut", "rbt", "one\ntwo\n", 202, "Error in file: Last line not found\nline 3 of standard input\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PipedRun run = RunWithInput(WriteArgs("-", {"--format", c.format}), c.input, dir);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.message);
  }
}

TEST(CliStdin, UsageErrors) {
  ScratchDir dir;
  const std::string mcs = kExamples + "/blinky.mcs";
  const struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"write", "-"}, "tavrenk-cli: data from standard input (-) needs --format mcs|rbt"},
      {{"write", "-", "--format", "hex"}, "tavrenk-cli: --format takes mcs|rbt|bit, not \"hex\""},
      {{"write", mcs, "--format", "mcs"}, "tavrenk-cli: --format is for data from standard input (-)"},
      {{"write", mcs, "--progress", "bar"}, "tavrenk-cli: --progress takes lines, not \"bar\""},
      {{"write", mcs, "--no-config=yes"}, "tavrenk-cli: --no-config takes no value"},
      {{"write", "-", "--format", "mcs", "--watch"}, "tavrenk-cli: --watch needs a data file, not standard input"},
      {{"write", mcs, "--watch", "--settle", "soon"}, "tavrenk-cli: --settle takes milliseconds"},
      {{"write", mcs, "--settle", "300"}, "tavrenk-cli: --settle requires --watch (see tavrenk-cli --help)\n"},
      {{"write", "--settle=0", mcs}, "tavrenk-cli: --settle requires --watch (see tavrenk-cli --help)\n"},
  };
  for (const Case& c : cases) {
    const PipedRun run = RunWithInput(c.args, "", dir);
    EXPECT_EQ(run.status, 64) << c.args.back();
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << c.args.back();
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

TEST(CliStdin, NoConfigIgnoresTheConfigurationFile) {
  ScratchDir dir;
  // The file names the port and the data file; without it neither is known.
  const std::string mcs = kExamples + "/blinky.mcs";
  dir.Write("tavrenk.cfg", "[Setting]\r\nMemory=5\r\nReset=0\r\nSimFile=" + mcs + "\r\nPort=LPTx\r\nAddress=278\r\n");
  const PipedRun withFile = RunWithInput({"write", "--board", "emulator"}, "", dir);
  EXPECT_EQ(withFile.status, 0) << withFile.err;
  EXPECT_EQ(RunWithInput({"write", mcs, "--board", "emulator", "--no-config"}, "", dir).status, 22);
  EXPECT_EQ(RunWithInput({"write", "--board", "emulator", "--no-config", "--port", "278"}, "", dir).status, 64);
  const PipedRun piped =
      RunWithInput({"write", "-", "--format", "mcs", "--board", "emulator", "--no-config", "--port", "278"},
                   ReadWholeFile(mcs), dir);
  EXPECT_EQ(piped.status, 0) << piped.err;
}

TEST(CliProgress, LinesNameEachStageWithBytesReadAndTotal) {
  ScratchDir dir;
  const std::string data = McsFile(PatternBytes(50000));
  const std::string file = dir.Write("p.mcs", data);
  const std::string size = std::to_string(data.size());
  const PipedRun named = RunWithInput(WriteArgs(file, {"--progress=lines"}), "", dir);
  const PipedRun piped = RunWithInput(WriteArgs("-", {"--format", "mcs", "--progress=lines"}), data, dir);
  for (const auto& [run, total] : {std::pair{named, size}, std::pair{piped, std::string("-")}}) {
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.err);
    std::vector<std::string> stages;
    std::string word, stage, bytes, shownTotal;
    std::uint64_t lastBytes = 0;
    while (lines >> word >> stage >> bytes >> shownTotal) {
      EXPECT_EQ(word, "progress");
      EXPECT_EQ(shownTotal, stage == "send" || stage == "check" ? total : "-");
      EXPECT_GE(std::stoull(bytes), lastBytes);
      lastBytes = std::stoull(bytes);
      if (stages.empty() || stages.back() != stage) stages.push_back(stage);
    }
    EXPECT_EQ(stages, (std::vector<std::string>{"start", "configure", "send", "check"}));
    EXPECT_EQ(lastBytes, data.size());
  }
}

// Replays the OUT lines of a trace on a fresh board.
std::shared_ptr<EmulatedBoard> Replay(const std::string& trace) {
  auto board = std::make_shared<EmulatedBoard>(0x378);
  std::istringstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    unsigned address = 0, value = 0, repeat = 1;
    if (std::sscanf(line.c_str(), "OUT %4x %2x *%u", &address, &value, &repeat) < 2) continue;
    for (unsigned i = 0; i < repeat; ++i) {
      board->Out(static_cast<std::uint16_t>(address), static_cast<std::uint8_t>(value));
    }
  }
  return board;
}

TEST(CliCancel, ASignalStopsTheDownloadWritesTraceAndDumpAndSetsTheStatus) {
  ScratchDir dir;
  const auto data = PatternBytes(20000);
  const std::string mcs = McsFile(data);
  const std::string firstPart = mcs.substr(0, mcs.size() / 2);
  for (const auto& [signalNumber, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
    SCOPED_TRACE(status);
    ChildProcess child(
        CliArgs(WriteArgs("-", {"--format", "mcs", "--progress=lines", "--trace", "c.trace", "--dump", "c.bin"})),
        dir.Path());
    // The fixed point: the loader has read data and waits for more.
    ASSERT_TRUE(child.Write(firstPart));
    ASSERT_TRUE(child.ErrLineStartingWith("progress send " + std::to_string(firstPart.size())));
    child.Signal(signalNumber);
    EXPECT_EQ(child.RestOfErr(), "Download cancelled: the target stays in reset\nresult 40\n");
    EXPECT_EQ(child.Wait(), status);

    const std::string dump = ReadWholeFile(dir.Path() / "c.bin");
    EXPECT_GT(dump.size(), 1000u);
    EXPECT_LT(dump.size(), data.size());
    EXPECT_EQ(dump, std::string(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(dump.size())));
    // The trace holds every access up to the end: replayed, it leaves the
    // board with what the dump holds and the target in reset.
    const auto replayed = Replay(ReadWholeFile(dir.Path() / "c.trace"));
    EXPECT_TRUE(replayed->Configured());
    EXPECT_FALSE(replayed->TargetReleased());
    EXPECT_EQ(replayed->ByteCounter(), dump.size());
  }
}

}  // namespace
}  // namespace tavrenk
