// Trace and dump files of tavrenk-cli: they never harm a file the run reads,
// and every one left at its name is whole and of one run.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "support/case_names.h"
#include "support/cli_run.h"
#include "support/data_files.h"

namespace tavrenk {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Runs the command-line program once or more for each row of a table, in a scratch directory, and
// checks the exit status and what is left in the files. A row gives the arguments, a step that
// makes links, a way to launch, the expected status and the state expected at one output name. The
// test body reads the old contents first, launches by that choice, then compares the inputs, the
// leftovers and the output name. A whole trace is judged against a reference run with the same
// arguments and another trace name, so the table holds no trace text.
constexpr const char* kConfig = "[Setting]\r\nAddress=378\r\n";
const std::vector<std::string> kEmulator{"--board", "emulator", "--port", "378"};

// kDataOnStandardInput: alone, with v.mcs on standard input.
enum class Launch { kAlone, kDataOnStandardInput, kTwoAtOnce, kStreamsClosed, kTerminatedMidRun, kCancelledMidRun };
// What the trace name holds afterwards.
enum class Left { kNothing, kAbsent, kOldContent, kWholeTrace, kTraceUpToTheCancel };

// One row of the table; the test body reads it and changes nothing in it.
struct OutputCase {
  const char* name;
  // The complete list as Write() builds it: "write" first, then these words, then the board
  // options.
  std::vector<std::string> args;  // after "write"
  // Runs after SetUp has made the files and before old contents are read, so a link can point to
  // any of those files.
  std::function<void(const fs::path&)> prepare;
  Launch launch;
  // The expected exit status. The SIGKILL branch checks the signal instead, so the -1 of its row
  // is compared with nothing.
  int status;
  // Empty only together with kNothing: the other checks join this name to the directory and need a
  // real file name.
  std::string output;  // the trace or dump name whose content is checked
  Left left;
};

// GoogleTest finds this overload by argument type and prints the row's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }

// A row that passes its own second list replaces the emulator and the port together, so it has to
// name a port again if its board needs one.
std::vector<std::string> Write(std::vector<std::string> args, const std::vector<std::string>& more = kEmulator) {
  args.insert(args.begin(), "write");
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Lists the entries whose name contains ".new-", in this directory only. The test uses it both to
// see that a run is underway and to prove that nothing is left behind.
std::vector<fs::path> Temporaries(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().find(".new-") != std::string::npos) found.push_back(entry.path());
  }
  return found;
}

// Waits until the run has written part of its trace under the temporary name.
bool TraceUnderway(const fs::path& dir) {
  // Polls up to 20000 times with a pause of 1 ms, so a run that never writes is given at least 20
  // seconds.
  for (int i = 0; i < 20000; ++i) {
    for (const fs::path& temporary : Temporaries(dir)) {
      std::error_code ignored;
      if (fs::file_size(temporary, ignored) > 0) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Giving up lets the caller's ASSERT_TRUE fail the case instead of hanging it.
  return false;
}

const auto kNoPreparation = [](const fs::path&) {};
// Makes the new name "from" for the existing file "to"; the library takes the existing file first.
// The closure copies only the two pointers, so callers must pass strings that outlive the table,
// as literals do.
auto HardLink(const char* from, const char* to) {
  return [=](const fs::path& dir) { fs::create_hard_link(dir / to, dir / from); };
}
auto SymbolicLink(const char* from, const char* to) {
  // The target is stored as written, and a relative one is resolved from the link's own directory,
  // so the link stays inside the scratch directory.
  return [=](const fs::path& dir) { fs::create_symlink(to, dir / from); };
}

// Built during static initialization from kEmulator, which must stay above it: objects of one file
// are initialized in the order of their definition. Rows with status 64 expect a refusal because
// two names mean one file; rows with 21, 22 or 30 expect a later failure that leaves the output
// name as it was.
const OutputCase kOutputCases[] = {
    {"trace names the data file", Write({"v.mcs", "--trace", "v.mcs"}), kNoPreparation, Launch::kAlone, 64, "",
     Left::kNothing},
    {"dump names the data file", Write({"v.mcs", "--dump", "v.mcs"}), kNoPreparation, Launch::kAlone, 64, "",
     Left::kNothing},
    {"trace names a data file not written yet", Write({"new.mcs", "--watch", "--trace", "new.mcs"}), kNoPreparation,
     Launch::kAlone, 64, "", Left::kNothing},
    {"trace names the configuration file", Write({"v.mcs", "--trace", "tavrenk.cfg"}), kNoPreparation, Launch::kAlone,
     64, "", Left::kNothing},
    {"dump names the configuration file", Write({"v.mcs", "--dump=tavrenk.cfg"}), kNoPreparation, Launch::kAlone, 64,
     "", Left::kNothing},
    {"trace is a hard link to the data file", Write({"v.mcs", "--trace", "hard.txt"}), HardLink("hard.txt", "v.mcs"),
     Launch::kAlone, 64, "", Left::kNothing},
    {"dump is a symbolic link to the data file", Write({"v.mcs", "--dump", "sym.bin"}),
     SymbolicLink("sym.bin", "v.mcs"), Launch::kAlone, 64, "", Left::kNothing},
    {"trace is a hard link to the configuration file", Write({"v.mcs", "--trace", "cfg.txt"}),
     HardLink("cfg.txt", "tavrenk.cfg"), Launch::kAlone, 64, "", Left::kNothing},
    {"dump is a symbolic link to the configuration file", Write({"v.mcs", "--dump", "cfg.bin"}),
     SymbolicLink("cfg.bin", "tavrenk.cfg"), Launch::kAlone, 64, "", Left::kNothing},
    {"the data file named through a link is refused too", Write({"link.mcs", "--trace", "v.mcs"}),
     SymbolicLink("link.mcs", "v.mcs"), Launch::kAlone, 64, "", Left::kNothing},
    {"trace is the file on standard input", Write({"-", "--format", "mcs", "--trace", "v.mcs"}), kNoPreparation,
     Launch::kDataOnStandardInput, 64, "", Left::kNothing},
    {"dump is a link to the file on standard input", Write({"-", "--format", "mcs", "--dump", "sym.bin"}),
     SymbolicLink("sym.bin", "v.mcs"), Launch::kDataOnStandardInput, 64, "", Left::kNothing},
    {"trace and dump name one new file", Write({"v.mcs", "--trace", "one.out", "--dump", "./one.out"}), kNoPreparation,
     Launch::kAlone, 64, "", Left::kNothing},
    {"trace and dump name one file through a link", Write({"v.mcs", "--trace", "keep.txt", "--dump", "sym.bin"}),
     SymbolicLink("sym.bin", "keep.txt"), Launch::kAlone, 64, "keep.txt", Left::kOldContent},
    {"an unrelated file becomes the whole trace", Write({"v.mcs", "--trace", "keep.txt"}), kNoPreparation,
     Launch::kAlone, 0, "keep.txt", Left::kWholeTrace},
    {"an unrelated file stays when the extension check fails", Write({"notes.txt", "--trace", "keep.txt"}),
     kNoPreparation, Launch::kAlone, 21, "keep.txt", Left::kOldContent},
    {"an unrelated file stays when the address check fails",
     Write({"v.mcs", "--trace", "keep.txt", "--dump", "keep.bin"}, {"--board", "emulator", "--port", "3FD"}),
     kNoPreparation, Launch::kAlone, 22, "keep.bin", Left::kOldContent},
    {"an unrelated file stays when the run opens no port",
     Write({"v.mcs", "--trace", "keep.txt"}, {"--board", "parport:missing/parport0", "--port", "378"}), kNoPreparation,
     Launch::kAlone, 30, "keep.txt", Left::kOldContent},
    {"no trace is made when the run opens no port", Write({"v.mcs", "--trace", "t.trace"}, {"--board", "gpio:missing"}),
     kNoPreparation, Launch::kAlone, 30, "t.trace", Left::kAbsent},
    {"two runs at once with one trace name", Write({"v.mcs", "--trace", "t.trace"}), kNoPreparation, Launch::kTwoAtOnce,
     0, "t.trace", Left::kWholeTrace},
    {"standard error closed", Write({"v.mcs", "--trace", "t.trace"}, {"--board", "emulator:miscount", "--port", "378"}),
     kNoPreparation, Launch::kStreamsClosed, 110, "t.trace", Left::kWholeTrace},
    {"SIGKILL mid-run", Write({"big.rbt", "--trace", "keep.txt", "--dump", "keep.bin"}), kNoPreparation,
     Launch::kTerminatedMidRun, -1, "keep.txt", Left::kWholeTrace},
    {"SIGTERM mid-run", Write({"big.rbt", "--trace", "keep.txt", "--dump", "keep.bin"}), kNoPreparation,
     Launch::kCancelledMidRun, 143, "keep.txt", Left::kTraceUpToTheCancel},
};

class OutputFileTest : public ::testing::TestWithParam<OutputCase> {
 protected:
  // Every case starts from fresh files. The two data files differ in length, 300 and 200 bytes,
  // and serve the two runs at once; big.rbt is written only by the branches that need it.
  void SetUp() override {
    dir_.Write("v.mcs", McsFile(PatternBytes(300)));
    dir_.Write("w.rbt", RbtFile(PatternBytes(200, 7)));
    dir_.Write("tavrenk.cfg", kConfig);
    dir_.Write("notes.txt", "not a data file");
    dir_.Write("keep.txt", "keep me");
    dir_.Write("keep.bin", "keep me too");
  }

  // The trace a run with these arguments writes when it runs alone.
  std::string TraceOfRun(std::vector<std::string> args, const std::string& traceName) {
    // Only an argument equal to the whole name is replaced, so "--trace", "keep.txt" becomes
    // "--trace", "reference.trace", while the joined form "--trace=keep.txt" would not match. The
    // old content at the real name stays for the run under test.
    for (std::string& a : args) {
      if (a == traceName) a = "reference.trace";
    }
    // The status is not looked at, because a failing run can leave a whole trace too: the row with
    // closed streams expects 110.
    RunCli(args, dir_.Path());
    const std::string trace = ReadWholeFile(dir_.Path() / "reference.trace");
    fs::remove(dir_.Path() / "reference.trace");
    return trace;
  }

  ScratchDir dir_;
};

TEST_P(OutputFileTest, InputsStayWholeAndEveryTraceIsOneRun) {
  const OutputCase& c = GetParam();
  const fs::path& dir = dir_.Path();
  c.prepare(dir);
  const std::string data = ReadWholeFile(dir / "v.mcs");
  // Read before any launch, and through a link if the name is one, so that kOldContent compares
  // with what was there at the start.
  const std::string old = c.output.empty() ? "" : ReadWholeFile(dir / c.output);
  std::vector<std::string> expected;  // the whole traces the name may hold

  switch (c.launch) {
    case Launch::kAlone:
    case Launch::kDataOnStandardInput: {
      if (c.left == Left::kWholeTrace) expected.push_back(TraceOfRun(c.args, c.output));
      // The shell takes the word after the script as $0 and the rest as $@, so it runs the program
      // with the row's arguments and v.mcs on standard input. With exec the program replaces the
      // shell, and the status is its own.
      std::vector<std::string> shellArgs{"-c", "exec \"$0\" \"$@\" < v.mcs", TAVRENK_CLI_PATH};
      shellArgs.insert(shellArgs.end(), c.args.begin(), c.args.end());
      const CliRun run = c.launch == Launch::kAlone ? RunCli(c.args, dir) : RunProgram("/bin/sh", shellArgs, dir);
      EXPECT_EQ(run.status, c.status) << run.err;
      // The message must say which file the name is, so that a 64 for some other usage error does
      // not pass.
      if (c.status == 64) {
        EXPECT_NE(run.err.find(" is the "), std::string::npos) << run.err;
      }
      break;
    }
    case Launch::kTwoAtOnce: {
      std::vector<std::string> other = Write({"w.rbt", "--trace", c.output});
      // Either run may be the last to put its trace at the name, so both whole traces are
      // accepted, but no mixture of them.
      expected = {TraceOfRun(c.args, c.output), TraceOfRun(other, c.output)};
      const CliProcess first = StartCli(c.args, dir);
      // Started before the first is waited for, so that the two can overlap.
      const CliProcess second = StartCli(other, dir);
      EXPECT_EQ(WaitCli(first).status, c.status);
      EXPECT_EQ(WaitCli(second).status, c.status);
      break;
    }
    case Launch::kStreamsClosed: {
      expected.push_back(TraceOfRun(c.args, c.output));
      // A file opened while the standard streams are closed can get descriptor 2, and an error
      // message could then land in the trace. The reference run had its streams open, so the
      // comparison would show such text.
      EXPECT_EQ(RunCli(c.args, dir, Streams::kClosed).status, c.status);
      break;
    }
    case Launch::kTerminatedMidRun: {
      dir_.Write("big.rbt", RbtFile(PatternBytes(131000)));
      const CliProcess process = StartCli(c.args, dir);
      ASSERT_TRUE(TraceUnderway(dir));
      kill(process.pid, SIGKILL);
      // SIGKILL cannot be caught, so the run had no chance to tidy up. Waiting here also makes
      // sure it has ended before the files are read.
      ASSERT_EQ(WaitCli(process).signal, SIGKILL);
      // The killed run left its files under their temporary names only.
      EXPECT_EQ(ReadWholeFile(dir / c.output), old);
      EXPECT_EQ(ReadWholeFile(dir / "keep.bin"), "keep me too");
      EXPECT_FALSE(Temporaries(dir).empty());
      // The next run with those names clears them away.
      const std::vector<std::string> next = Write({"v.mcs", "--trace", c.output, "--dump", "keep.bin"});
      // Only the trace name is swapped for the reference run, so that run already writes its dump
      // to keep.bin.
      expected.push_back(TraceOfRun(next, c.output));
      EXPECT_EQ(RunCli(next, dir).status, 0);
      break;
    }
    case Launch::kCancelledMidRun: {
      const auto bytes = PatternBytes(131000);
      dir_.Write("big.rbt", RbtFile(bytes));
      const CliProcess process = StartCli(c.args, dir);
      ASSERT_TRUE(TraceUnderway(dir));
      kill(process.pid, SIGTERM);
      // A shell reports an end by signal 15 as 128 + 15 = 143, and the program gives the same
      // number.
      EXPECT_EQ(WaitCli(process).status, c.status);
      // The dump of this run replaces the old one: what the board got so far.
      const std::string dump = ReadWholeFile(dir / "keep.bin");
      // A dump shorter than the data shows that the cancel came before the load was complete; the
      // next check wants it to be an exact beginning of the data.
      EXPECT_LT(dump.size(), bytes.size());
      EXPECT_EQ(dump, std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(dump.size())));
      break;
    }
  }

  EXPECT_EQ(ReadWholeFile(dir / "v.mcs"), data);
  EXPECT_EQ(ReadWholeFile(dir / "tavrenk.cfg"), kConfig);
  // After SIGKILL this holds only because the following run has removed the leftovers.
  EXPECT_TRUE(Temporaries(dir).empty());
  switch (c.left) {
    case Left::kNothing: break;
    // symlink_status does not follow links, so even a link to nowhere would count as present.
    case Left::kAbsent: EXPECT_FALSE(fs::exists(fs::symlink_status(dir / c.output))); break;
    case Left::kOldContent: EXPECT_EQ(ReadWholeFile(dir / c.output), old); break;
    case Left::kTraceUpToTheCancel: {
      // Whole lines of one run from its start, not the old file.
      const std::string trace = ReadWholeFile(dir / c.output);
      // Searching backwards from position 0 can match only at the very start, so this means
      // "begins with".
      EXPECT_EQ(trace.rfind("OUT 0378 01\nOUT 0378 00 *100002\n", 0), 0u);
      EXPECT_EQ(trace.back(), '\n');
      break;
    }
    case Left::kWholeTrace: {
      const std::string trace = ReadWholeFile(dir / c.output);
      EXPECT_NE(std::find(expected.begin(), expected.end(), trace), expected.end())
          << "the trace is not that of one whole run (" << trace.size() << " bytes)";
      break;
    }
  }
}

// GoogleTest allows only letters, digits and underscores in these names and wants them unique, so
// each row's readable name is converted and no two rows may share one.
INSTANTIATE_TEST_SUITE_P(Cases, OutputFileTest, ::testing::ValuesIn(kOutputCases),
                         [](const auto& info) { return TestNameOf(info.param.name); });

}  // namespace
}  // namespace tavrenk
