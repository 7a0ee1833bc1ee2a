// The outputs of a run (trace, dump) through the engine's one rule: no file
// the run reads is ever written, and every failure is told, at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "board_choice/board_choice.h"
#include "engine/run.h"
#include "support/case_names.h"
#include "support/data_files.h"

namespace tavrenk {
namespace {

using namespace testing;
namespace fs = std::filesystem;

struct OutputCase {
  const char* name;
  std::string data;   // the data file's name, in the scratch folder
  std::string trace;  // "" for none; names are relative to the scratch folder unless absolute
  std::string dump;
  std::function<void(const fs::path&)> prepare;
  int status;
  // Compared only as a prefix, so a row with "" accepts any message and is judged by its status.
  std::string message;  // the start of the message
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OutputCase; without it a failing case would be printed as raw bytes.
void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }

const auto kNothing = [](const fs::path&) {};
// The target is stored as given and read relative to the folder of the link, so it need not exist:
// that is how the dangling links are made.
auto Symlink(const char* from, const char* to) {
  return [=](const fs::path& dir) { fs::create_symlink(to, dir / from); };
}
auto HardLink(const char* from, const char* to) {
  return [=](const fs::path& dir) { fs::create_hard_link(dir / to, dir / from); };
}
// Nobody opens the reading end, so an ordinary blocking open for writing would wait for ever. The
// case expects status 73 instead.
const auto kFifo = [](const fs::path& dir) { ::mkfifo((dir / "fifo").c_str(), 0600); };

// Status 64 marks a name that clashes with an input or with the other output, 73 an output that
// can't be opened or written, 0 a run that succeeds. When trace and dump clash with each other,
// the message names --dump.
const OutputCase kCases[] = {
    {"trace is the data file", "v.mcs", "v.mcs", "", kNothing, 64, "--trace "},
    {"trace is a data file not written yet", "new.mcs", "new.mcs", "", kNothing, 64, "--trace "},
    {"dump is the configuration file", "v.mcs", "", "tavrenk.cfg", kNothing, 64, "--dump "},
    {"trace is a configuration file not written yet", "v.mcs", "tavrenk.cfg", "",
     [](const fs::path& dir) { fs::remove(dir / "tavrenk.cfg"); }, 64, "--trace "},
    {"trace is the data file through this folder, ./", "v.mcs", "./v.mcs", "", kNothing, 64, "--trace "},
    {"trace is the data file through a parent folder, ..", "v.mcs", "sub/../v.mcs", "",
     [](const fs::path& dir) { fs::create_directory(dir / "sub"); }, 64, "--trace "},
    {"dump is a symbolic link to the data file", "v.mcs", "", "sym.bin", Symlink("sym.bin", "v.mcs"), 64, "--dump "},
    {"trace is a hard link to the data file", "v.mcs", "hard.txt", "", HardLink("hard.txt", "v.mcs"), 64, "--trace "},
    {"trace is a dangling link to the data file not written yet", "new.mcs", "sym.txt", "",
     Symlink("sym.txt", "new.mcs"), 64, "--trace "},
    {"trace and dump one file not written yet", "v.mcs", "one.out", "./one.out", kNothing, 64, "--dump "},
    {"a dangling link is written through", "v.mcs", "sym.txt", "", Symlink("sym.txt", "made.txt"), 0, ""},
    {"a FIFO without a reader", "v.mcs", "fifo", "", kFifo, 73, "Can't create trace file "},
    {"a full device", "v.mcs", "", "/dev/full", kNothing, 73, "Can't write dump file /dev/full: No space left"},
    {"an unrelated new file", "v.mcs", "t.trace", "d.bin", kNothing, 0, ""},
};

class RunOutputsTest : public ::testing::TestWithParam<OutputCase> {
 protected:
  void SetUp() override {
    dir_.Write("v.mcs", McsFile(PatternBytes(300)));
    // The rows that name this file as an output must be refused, even when prepare has removed it.
    dir_.Write("tavrenk.cfg", "[Setting]\r\nAddress=378\r\n");
    // The names are taken where the program starts: here.
    previous_ = fs::current_path();
    fs::current_path(dir_.Path());
  }
  // Leaves the scratch folder before dir_ is destroyed, and gives the next test the working folder
  // it expects.
  void TearDown() override { fs::current_path(previous_); }

  std::map<fs::path, std::string> Contents() const {
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.Path())) {
      // is_regular_file follows links, so the second check is needed to keep links out; a FIFO
      // fails the first, and reading one here could block.
      if (entry.is_regular_file() && !entry.is_symlink()) files[entry.path()] = ReadWholeFile(entry.path());
    }
    return files;
  }

  ScratchDir dir_;
  fs::path previous_;
};

TEST_P(RunOutputsTest, NoInputIsWrittenAndEveryFailureIsTold) {
  const OutputCase& c = GetParam();
  // Must come before the snapshot, so that what it adds or removes belongs to the starting state:
  // hard.txt is compared afterwards, the removed tavrenk.cfg is not.
  c.prepare(dir_.Path());
  const std::map<fs::path, std::string> before = Contents();
  RunOutputs outputs;
  // An empty name stands for no output here and must not reach TakeOutputName, which refuses it
  // with status 64.
  if (!c.trace.empty()) {
    ASSERT_TRUE(TakeOutputName("--trace", c.trace, outputs.trace).Succeeded());
  }
  if (!c.dump.empty()) {
    ASSERT_TRUE(TakeOutputName("--dump", c.dump, outputs.dump).Succeeded());
  }
  Settings settings;
  SetDefaultSettings(settings);
  settings.dataFileName = c.data;
  settings.portAddress = "378";
  BoardChoice board = ChooseBoard("emulator");
  const auto started = std::chrono::steady_clock::now();
  const DownloadOutcome outcome = RunOnBoard(*board.board, settings, outputs, {});
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "nothing waits";
  EXPECT_EQ(outcome.status, c.status) << outcome.message;
  EXPECT_EQ(outcome.message.rfind(c.message, 0), 0u) << outcome.message;
  // Every file that was there is as it was; a success adds its outputs.
  std::map<fs::path, std::string> after = Contents();
  // operator[] yields an empty string for a path that has gone, so a deleted input fails the
  // comparison too; this is why the second snapshot is not const.
  for (const auto& [path, content] : before) {
    EXPECT_EQ(after[path], content) << path;
  }
  if (c.status == 0 && outputs.trace) {
    // For sym.txt the link leads to made.txt, so the content is read through ResolvedTarget, while
    // symlink_status asks about the name itself without following it.
    EXPECT_FALSE(ReadWholeFile(ResolvedTarget(*outputs.trace)).empty());
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir_.Path() / c.trace)));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RunOutputsTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return TestNameOf(info.param.name); });

// A port the system refuses for the checked address, as direct I/O refuses
// a user without the right to it.
class RefusingProvider final : public PortProvider {
 public:
  PortOpening Open(std::optional<std::uint16_t>) override { return {nullptr, "No permission for the port"}; }
};

// A run that ended before a port was opened (no port, no adapter, no chip,
// a refused address) leaves the trace name as it was: an old file whole, no
// file where there was none. One that reached the wires replaces it.
TEST(RunOutputs, ARunThatOpenedNoPortLeavesTheTraceNameAsItWas) {
  ScratchDir dir;
  Settings settings;
  SetDefaultSettings(settings);
  settings.dataFileName = dir.Write("v.mcs", McsFile(PatternBytes(300)));
  settings.portAddress = "378";
  // Never created, so the device paths built on it cannot exist on whatever machine runs the test.
  const std::string missing = (dir.Path() / "missing").string();
  const struct {
    const char* name;
    std::function<std::unique_ptr<Board>()> board;
  } cases[] = {
      {"no port", [&] { return std::move(ChooseBoard("parport:" + missing + "/parport0").board); }},
      {"no chip", [&] { return std::move(ChooseBoard("gpio:" + missing + "/gpiochip0").board); }},
      {"no adapter", [] { return std::move(ChooseBoard("ftdi:s:0x0403:0x6001:TAVRENKNONE").board); }},
      {"a refused address", [] { return MakeLocalBoard(std::make_unique<RefusingProvider>()); }},
  };
  for (const auto& c : cases) {
    for (const char* name : {"keep.txt", "keep.vcd", "new.trace"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + name);
      const fs::path trace = dir.Path() / name;
      const bool existed = std::string_view(name).starts_with("keep");
      if (existed) WriteFile(trace, "keep me");
      const std::unique_ptr<Board> board = c.board();
      ASSERT_NE(board, nullptr);
      const DownloadOutcome outcome = RunOnBoard(*board, settings, RunOutputs{trace.string(), std::nullopt}, {});
      EXPECT_EQ(outcome.status, kStatusPortUnavailable) << outcome.message;
      if (existed) {
        EXPECT_EQ(ReadWholeFile(trace), "keep me");
      } else {
        EXPECT_FALSE(fs::exists(fs::symlink_status(trace)));
      }
      // v.mcs is always there, and a kept trace makes two; a leftover temporary file would raise
      // the count.
      EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), existed ? 2 : 1)
          << "no temporary stays";
      // Restores the folder to v.mcs alone for the next round; removing a name that does not exist
      // is no error.
      fs::remove(trace);
    }
  }
  const fs::path trace = dir.Path() / "keep.txt";
  WriteFile(trace, "keep me");
  BoardChoice emulator = ChooseBoard("emulator");
  ASSERT_EQ(RunOnBoard(*emulator.board, settings, RunOutputs{trace.string(), std::nullopt}, {}).status, 0);
  EXPECT_EQ(ReadWholeFile(trace).rfind("OUT 0378 01\nOUT 0378 00 *100002\n", 0), 0u);
}

TEST(RunOutputs, AnEmptyNameIsAUsageError) {
  // Must stay unset after the refusal, so that a refused name can't be taken for a chosen output.
  std::optional<std::string> name;
  const DownloadOutcome taken = TakeOutputName("--trace", "", name);
  EXPECT_EQ(taken.status, 64);
  EXPECT_EQ(taken.message, "--trace needs a FILE");
  EXPECT_FALSE(name);
}

TEST(RunOutputs, AReaderThatGoesAwayFailsTheRunWithoutEndingTheProgram) {
  ScratchDir dir;
  const std::string data = dir.Write("v.mcs", McsFile(PatternBytes(3000)));
  const std::string fifo = (dir.Path() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Non-blocking, because a plain open for reading would wait for a writer that this same thread
  // starts only later. With a reader present, the run can open the FIFO.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  Settings settings;
  SetDefaultSettings(settings);
  settings.dataFileName = data;
  settings.portAddress = "378";
  BoardChoice board = ChooseBoard("emulator");
  // The reader goes once the board is being started: the trace is open then.
  const DownloadOptions options{[&reader](const DownloadProgress&) {
    // The callback may run more than once; exchange leaves -1 behind, so the descriptor is closed
    // once and a reused number is not closed by mistake.
    if (reader >= 0) ::close(std::exchange(reader, -1));
  }};
  const DownloadOutcome outcome = RunOnBoard(*board.board, settings, RunOutputs{fifo, std::nullopt}, options);
  // Writing to a pipe without readers raises SIGPIPE, which by default ends the process, so
  // getting here at all is part of the test; the error is then told as status 73.
  EXPECT_EQ(outcome.status, 73);
  EXPECT_EQ(outcome.message, "Can't write trace file " + fifo + ": Broken pipe");
}

// Asks CheckOutputs directly, so no download is started, and v.mcs is never created.
TEST(RunOutputs, ABoardThatCannotWriteAnOutputRefusesIt) {
  Settings settings;
  SetDefaultSettings(settings);
  settings.dataFileName = "v.mcs";
  BoardChoice ssh = ChooseBoard("ssh:lab:emulator");
  EXPECT_EQ(CheckOutputs(*ssh.board, RunOutputs{"/tmp/t.trace", std::nullopt}, settings).message,
            "--trace works only with a board on this computer");
  BoardChoice parport = ChooseBoard("parport");
  EXPECT_EQ(CheckOutputs(*parport.board, RunOutputs{std::nullopt, "/tmp/d.bin"}, settings).message,
            "--dump works only with --board emulator");
}

}  // namespace
}  // namespace tavrenk
