// tavrenk-cli as a script sees it: the real binary, its exit status and output.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/download.h"
#include "ftdi/ftdi_adapters.h"
#include "link/download_result.h"
#include "link/simulator_link.h"
#include "support/cli_run.h"
#include "support/data_files.h"
#include "support/port_address_cases.h"
#include "support/recording_port.h"

namespace tavrenk {
namespace {

using namespace testing;

// Runs tavrenk-cli as a separate program in a scratch directory and compares its exit status, its
// two output streams and the files it leaves. Downloads mostly go to the emulator, so they need no
// hardware. A text trace is checked against the accesses SimulatorLink makes on a RecordingPort,
// and a VCD trace against the text trace of the same download. Tests whose result depends on the
// machine's ports, adapters or installed tools skip themselves where the conditions do not fit.
const std::string kExamples = TAVRENK_EXAMPLES_DIR;

TEST(Cli, WriteOnTheEmulatorSucceedsSilently) {
  ScratchDir dir;
  for (const char* file : {"blinky.mcs", "blinky.rbt", "blinky.bit"}) {
    const CliRun run = RunCli({"write", kExamples + "/" + file, "--board", "emulator", "--port", "378"}, dir.Path());
    EXPECT_EQ(run.status, 0) << file << ": " << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
  }
}

TEST(Cli, ExitStatusAndMessageForEachOutcome) {
  ScratchDir dir;
  const std::string mcs = kExamples + "/blinky.mcs";
  const std::string rbt = kExamples + "/blinky.rbt";
  dir.Write("notes.txt", "hello");
  dir.Write("notes.bit", "hello");
  // The rows separate two kinds of bad address. "37880" has five characters and is refused as a
  // usage error, 64. "3FD" fits the field but leaves a remainder of 1 when divided by 4, so the
  // address check refuses it with 22.
  const struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // the start of standard error
  } cases[] = {
      {{"write", "missing.mcs", "--board", "emulator", "--port", "378"},
       20,
       "Can't open data file missing.mcs: No such file or directory\n"},
      {{"write", "notes.txt", "--board", "emulator", "--port", "378"},
       21,
       "Can't open this file - unexpected format\n"},
      {{"write", mcs, "--board", "emulator"},
       22,
       "The range of port address must be 100..FFFC and the address must be dividable by 4\n"},
      {{"write", mcs, "--board", "emulator", "--port", "3FD"}, 22, "The range of port address"},
      {{"write", mcs, "--board=emulator:absent", "--port=378"}, 110, "Error in communication with Simulator\n"},
      {{"write", mcs, "--board", "emulator:badecho", "--port", "378"}, 110, "Error in communication with Simulator\n"},
      {{"write", rbt, "--board", "emulator:miscount", "--port", "378"}, 203, "Error in communication with Simulator\n"},
      {{"write", "notes.bit", "--board", "emulator", "--port", "378"}, 151, "Error in file: Not a bitstream file\n"},
      {{"write", mcs, "--board", "emulator", "--port", "378", "--memory", "XC1718D"}, 0, ""},
      {{"write", mcs, "--board", "emulator", "--port", "378", "--memory", "0", "--reset", "high"}, 0, ""},
      {{"write", mcs, "--board", "emulator", "--port", "37880"}, 64, "tavrenk-cli: --port takes at most four"},
      {{"write", mcs, "--memory", "XC9"}, 64, "tavrenk-cli: unknown memory type"},
      {{"write", mcs, "--reset", "up"}, 64, "tavrenk-cli: --reset takes low or high"},
      {{"write", mcs, "--frobnicate"}, 64, "tavrenk-cli: unknown option"},
      {{"write", mcs, "-x"}, 64, "tavrenk-cli: unknown option \"-x\" (see"},
      {{"write", mcs, mcs}, 64, "tavrenk-cli: more than one data file"},
      {{"write", mcs, "--port"}, 64, "tavrenk-cli: --port needs a value"},
      {{"write", mcs, "--board", "serial"}, 64, "tavrenk-cli: unknown board"},
      {{"write", mcs, "--dump", "x.bin"}, 64, "tavrenk-cli: --dump works only with --board emulator"},
      {{"flash"}, 64, "tavrenk-cli: unknown command"},
      {{"ports", "--all"}, 64, "tavrenk-cli: ports takes no arguments"},
      {{}, 64, "tavrenk-cli: no command given"},
  };
  for (const Case& c : cases) {
    const CliRun run = RunCli(c.args, dir.Path());
    std::string joined;
    // The joined arguments serve as the row's name in a failure message, since the rows have none
    // of their own.
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(run.status, c.status) << joined << "\n" << run.err;
    // Compares just as many characters as the row gives, so a row can stop before the part of the
    // message it does not care about, as "unknown memory type" does.
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << joined;
    // A usage error must be exactly one line, so that a script can log it whole. Messages of other
    // statuses may be longer.
    if (c.status == 64) {
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << joined;
    }
  }
}

// The entry-point rows of the address table at both of tavrenk-cli's ways
// to an address, --port and Address= of tavrenk.cfg: a download at that
// address, or the address message (with the hint while no address was ever
// set); a --port too long for the field is a usage error, an Address= too
// long leaves the defaults' blanks.
class CliPortTable : public ::testing::TestWithParam<PortAddressCase> {
 protected:
  // Judges a run by the row of the address table. A row with a port must download there; any other
  // must fail with the address message, plus the hint line when unsetHint is true. For a row with
  // a port the argument is not looked at.
  void ExpectRunMeans(const CliRun& run, bool unsetHint) {
    const PortAddressCase& c = GetParam();
    if (c.port) {
      EXPECT_EQ(run.status, 0) << run.err;
      char first[16];
      // The first access of a download shows which address was used. For 0x378 the line is "OUT
      // 0378 01" and a line break, 12 characters, which is the length cut from the trace below.
      std::snprintf(first, sizeof first, "OUT %04X 01\n", *c.port);
      EXPECT_EQ(ReadWholeFile(dir_.Path() / "run.trace").substr(0, 12), first);
      return;
    }
    EXPECT_EQ(run.status, 22) << run.err;
    EXPECT_EQ(run.err, "The range of port address must be 100..FFFC and the address must be dividable by 4\n" +
                           (unsetHint ? std::string(kNoPortAddressHint) + "\n" : std::string()));
    // A refused address must end the run before the trace file is created. This relies on the
    // scratch directory being new for each test.
    EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "run.trace")) << "no port was opened";
  }
  // The common command line for both tests, with the extra arguments at its end. The trace has a
  // relative name, so it lands in the directory the program is run in.
  std::vector<std::string> Write(std::vector<std::string> more) const {
    std::vector<std::string> args{"write", kExamples + "/blinky.mcs", "--board", "emulator", "--trace", "run.trace"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  // GoogleTest makes a new fixture object for each test, so no run.trace or tavrenk.cfg is left
  // over from the row before.
  ScratchDir dir_;
};

TEST_P(CliPortTable, PortOptionMeansWhatTheCheckSays) {
  const PortAddressCase& c = GetParam();
  const CliRun run = RunCli(Write({"--port", c.text}), dir_.Path());
  // Too long a text never reaches the address check: the command line refuses it and quotes it
  // back in full.
  if (!FitsAddressField(c)) {
    EXPECT_EQ(run.status, 64) << run.err;
    EXPECT_EQ(run.err,
              "tavrenk-cli: --port takes at most four characters, not \"" + c.text + "\" (see tavrenk-cli --help)\n");
    return;
  }
  ExpectRunMeans(run, c.unsetHint);
}

TEST_P(CliPortTable, AddressLineMeansWhatTheCheckSays) {
  const PortAddressCase& c = GetParam();
  dir_.Write("tavrenk.cfg", "[Setting]\r\nAddress=" + c.text + "\r\n");
  // An Address= that does not fit is dropped, so the run behaves as if none had been set. The hint
  // is therefore expected whatever the row says about it.
  ExpectRunMeans(RunCli(Write({}), dir_.Path()), FitsAddressField(c) ? c.unsetHint : true);
}

// The row's name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Addresses, CliPortTable, ::testing::ValuesIn(EntryPointAddressCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Cli, CardAddressWithoutAPortFailsNamingTheAddress) {
  // A listed port could really stand at this address, and the test would then write to it.
  if (std::filesystem::exists("/proc/sys/dev/parport")) GTEST_SKIP() << "this machine lists parallel ports";
  ScratchDir dir;
  // No --board is given, so the default kind, parport, is used. The address is well formed, which
  // takes the run past the address check to the search for a port: status 30 and not 22.
  const CliRun run = RunCli({"write", kExamples + "/blinky.mcs", "--port", "D010"}, dir.Path());
  EXPECT_EQ(run.status, 30);
  EXPECT_NE(run.err.find("No parallel port at 0xD010"), std::string::npos) << run.err;
}

TEST(Cli, FirstRunNamesTheUnsetAddressOnASecondLine) {
  const std::string mcs = kExamples + "/blinky.mcs";
  const std::string message = std::string(kPortAddressMessage) + "\n";
  // Written out in full instead of using kNoPortAddressHint, so that a change in the wording shows
  // here.
  const std::string hint = "No port address is set: use --port 378, or Address= in tavrenk.cfg\n";
  // The hint depends on whether an address was set, not on whether it was good. 3FD from the
  // command line or from tavrenk.cfg gets the message alone; a tavrenk.cfg without Address= still
  // gets the hint.
  const struct Case {
    const char* name;
    const char* config;  // tavrenk.cfg, or none
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"no tavrenk.cfg", nullptr, {"write", mcs, "--board", "emulator"}, message + hint},
      {"typed on the command line", nullptr, {"write", mcs, "--board", "emulator", "--port", "3FD"}, message},
      {"set in tavrenk.cfg", "Address=3FD\r\n", {"write", mcs, "--board", "emulator"}, message},
      {"tavrenk.cfg without an address", "Memory=5\r\n", {"write", mcs, "--board", "emulator"}, message + hint},
  };
  for (const Case& c : cases) {
    // A new directory for each case keeps the tavrenk.cfg of one case away from the next.
    ScratchDir dir;
    if (c.config) dir.Write("tavrenk.cfg", c.config);
    const CliRun run = RunCli(c.args, dir.Path());
    EXPECT_EQ(run.status, 22) << c.name;
    EXPECT_EQ(run.err, c.err) << c.name;
  }
}

// An adapter needs no port address: with none set, the run goes on to
// look for the adapter, and a computer without one says what it looked for.
TEST(Cli, FtdiBoardWithoutAnAdapterNamesWhatWasLookedFor) {
  // Asks the real USB bus, as the program will, because an adapter that is plugged in would be
  // found and used.
  if (!SurveyFtdi(*SystemFtdi()).adapters.empty()) GTEST_SKIP() << "this computer has an FTDI adapter";
  ScratchDir dir;
  const CliRun run = RunCli({"write", kExamples + "/blinky.mcs", "--board", "ftdi"}, dir.Path());
  // Status 30 shows that the run got as far as looking for the board; a demand for an address
  // would have ended it with 22.
  EXPECT_EQ(run.status, 30);
  EXPECT_EQ(run.err,
            "No FTDI adapter found: looked for FT232R (0403:6001), FT2232 (0403:6010), FT232H (0403:6014) and FT231X "
            "(0403:6015) on USB.\nPlug the adapter in (lsusb lists it), or name it with --board ftdi:DEVICE.\n");
  const CliRun ports = RunCli({"ports"}, dir.Path());
  // The status of ports is not checked here, since the computer may have a board of another kind.
  EXPECT_NE(ports.out.find("No FTDI USB adapter is plugged in (looked for FT232R (0403:6001)"), std::string::npos)
      << ports.out;
}

TEST(Cli, PortsSaysPlainlyThatThereIsNone) {
  if (std::filesystem::exists("/proc/sys/dev/parport")) GTEST_SKIP() << "this machine lists parallel ports";
  ScratchDir dir;
  const CliRun run = RunCli({"ports"}, dir.Path());
  EXPECT_EQ(run.status, 30);
  // rfind with position 0 tests whether the output begins with this text, without searching the
  // rest.
  EXPECT_EQ(run.out.rfind("This computer has no parallel port", 0), 0u) << run.out;
  EXPECT_EQ(run.err, "");
}

TEST(Cli, DumpHoldsTheStoredBytes) {
  ScratchDir dir;
  const auto data = PatternBytes(3000);
  const std::string file = dir.Write("d.mcs", McsFile(data));
  const CliRun run = RunCli({"write", file, "--board", "emulator", "--port", "278", "--dump", "out.bin"}, dir.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  // The dump must equal the data byte for byte and in length, with no header or padding.
  EXPECT_EQ(ReadWholeFile(dir.Path() / "out.bin"), std::string(data.begin(), data.end()));
}

TEST(Cli, DumpIsWhatTheBoardStoredSinceTheLoadStart) {
  ScratchDir dir;
  // 131072 is 2 to the 17th, so a 17-bit count of the bytes comes back to 0. The run then ends
  // with 111, yet the dump must still hold all the bytes.
  const auto full = PatternBytes(131072);
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string dump;
  } cases[] = {
      // The 17-bit counter has wrapped to 0 here; the memory holds every byte.
      {"a full 1-Mbit load",
       {"write", dir.Write("full.mcs", McsFile(full))},
       111,
       std::string(full.begin(), full.end())},
      {"a run that ended before any data", {"write", "missing.mcs"}, 20, ""},
  };
  for (const auto& c : cases) {
    // An older dump is put in place first. The run that stops before any data must leave the file
    // empty, which shows that the old content was replaced and not kept.
    dir.Write("out.bin", "the dump of an earlier run");
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--board", "emulator", "--port", "378", "--dump", "out.bin"});
    const CliRun run = RunCli(args, dir.Path());
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
    EXPECT_EQ(ReadWholeFile(dir.Path() / "out.bin"), c.dump) << c.name;
  }
}

// What a command prints that does not reach its reader (a full disk) is no
// success: 73 and why; a watch stops at its first line that is lost.
TEST(Cli, WhatCannotBeWrittenToStandardOutputIs73) {
  ScratchDir dir;
  const std::string file = dir.Write("d.mcs", McsFile(PatternBytes(10)));
  const std::string lost = "tavrenk-cli: standard output cannot be written: No space left on device";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--help"}, lost + "\n"},
      {{"write", "--help"}, lost + "\n"},
      {{"--version"}, lost + "\n"},
      {{"settings"}, lost + "\n"},
      {{"ports"}, lost + "\n"},
      {{"info", file}, lost + "\n"},
      {{"info", "--format", "json", file}, lost + "\n"},
      {{"write", file, "--watch", "--board", "emulator", "--port", "378"}, lost + "; the watch stops\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    // The shell receives the program's path as $0 and the case's arguments as $@, and the quotes
    // keep each argument whole. Writes to /dev/full fail with "No space left on device". Through
    // exec the program takes the shell's place, so the status is its own.
    std::vector<std::string> args{"-c", "exec \"$0\" \"$@\" > /dev/full", TAVRENK_CLI_PATH};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = RunProgram("sh", args, dir.Path());
    EXPECT_EQ(run.status, 73);
    // The whole text is compared, so nothing may be printed besides the one line. A watch would
    // otherwise go on waiting; here it has to end by itself when its first line is lost.
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(Cli, AnOutputThatCannotBeCreatedStopsTheRunBeforeThePort) {
  ScratchDir dir;
  const std::string file = dir.Write("d.mcs", McsFile(PatternBytes(10)));
  // The directory "none" does not exist, so the dump cannot be created. The trace could be, which
  // makes it possible to see whether anything was left behind.
  const CliRun run =
      RunCli({"write", file, "--board", "emulator", "--port", "378", "--trace", "t.trace", "--dump", "none/out.bin"},
             dir.Path());
  EXPECT_EQ(run.status, 73);
  // The name was made absolute when it was taken.
  EXPECT_EQ(run.err,
            "Can't create dump file " + (dir.Path() / "none/out.bin").string() + ": No such file or directory\n");
  // Counts the directory's entries: the one allowed is d.mcs, written above.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1)
      << "no trace, no temporary";
}

// The stored bytes and the port trace of one download on the emulator.
std::pair<std::string, std::string> DumpAndTrace(const std::string& file, const ScratchDir& dir) {
  // Both files are read back before the function returns, so later calls can reuse the names in
  // the same directory. The status is checked with EXPECT because a fatal assertion cannot stand
  // in a function that returns a value.
  const CliRun run = RunCli(
      {"write", file, "--board", "emulator", "--port", "378", "--dump", "out.bin", "--trace", "out.trace"}, dir.Path());
  EXPECT_EQ(run.status, 0) << file << ": " << run.err;
  return {ReadWholeFile(dir.Path() / "out.bin"), ReadWholeFile(dir.Path() / "out.trace")};
}

TEST(Cli, FilesOfTodaysToolsStoreWhatTheExamplesStore) {
  ScratchDir dir;
  // Builds a .bit around the bitstream taken from the RBT, so the two files differ in their form
  // and not in their data.
  const std::string bit = dir.Write("blinky.bit", BitFile(RbtBitstream(ReadWholeFile(kExamples + "/blinky.rbt"))));
  const auto rbt = DumpAndTrace(kExamples + "/blinky.rbt", dir);
  // Compares the pairs, so the stored bytes and the sequence of port accesses both have to match.
  EXPECT_EQ(DumpAndTrace(bit, dir), rbt);
  EXPECT_EQ(DumpAndTrace(kExamples + "/blinky.bit", dir), rbt) << "the example .bit holds the RBT's bitstream";
  // Without this, two empty dumps would also count as equal.
  EXPECT_GT(rbt.first.size(), 1u);

  // The checks above need no outside tool and have run by this point; just the conversion below
  // depends on srec_cat.
  if (std::system("command -v srec_cat >/dev/null 2>&1") != 0) GTEST_SKIP() << "srec_cat is not installed";
  const std::string linear = (dir.Path() / "x.mcs").string();
  ASSERT_EQ(std::system(("srec_cat " + kExamples + "/blinky.mcs -intel -o " + linear + " -intel").c_str()), 0);
  // Makes sure the converted file really begins with an extended linear address record, the thing
  // this part is meant to try. Its checksum is FA because 02 and 04 add up to 06, and 06 and FA
  // make 100 in hex.
  ASSERT_EQ(ReadWholeFile(linear).substr(0, 15), ":020000040000FA");
  EXPECT_EQ(DumpAndTrace(linear, dir), DumpAndTrace(kExamples + "/blinky.mcs", dir));
}

// Expands "LINE *N" and returns the accesses in order.
std::vector<std::string> ExpandTrace(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // A line without a mark stands for one access. "OUT 0378 00 *3" becomes three lines "OUT 0378
    // 00".
    std::size_t repeat = 1;
    if (const auto star = line.find(" *"); star != std::string::npos) {
      repeat = std::stoul(line.substr(star + 2));
      // A repeat of one is written without a mark, so a smaller number would be an error in the
      // trace.
      EXPECT_GE(repeat, 2u);
      // Cuts the mark off after the number has been read from it; the other way round the number
      // would be lost.
      line.resize(star);
    }
    lines.insert(lines.end(), repeat, line);
  }
  return lines;
}

// Writes the recorded accesses in the form of the text trace, without folding repeats. Address and
// value are padded with zeros to four and two digits, because the lines are compared as text.
std::vector<std::string> TraceLinesOf(const RecordingPort& port) {
  std::vector<std::string> lines;
  char buffer[32];
  for (const auto& a : port.accesses) {
    switch (a.kind) {
      case RecordingPort::Access::kOut:
        std::snprintf(buffer, sizeof buffer, "OUT %04X %02X", a.address, a.value);
        break;
      case RecordingPort::Access::kIn: std::snprintf(buffer, sizeof buffer, "IN %04X %02X", a.address, a.value); break;
      case RecordingPort::Access::kDisable: std::snprintf(buffer, sizeof buffer, "DI"); break;
      case RecordingPort::Access::kEnable: std::snprintf(buffer, sizeof buffer, "EI"); break;
    }
    lines.push_back(buffer);
  }
  return lines;
}

TEST(Cli, TraceShowsTheWholeProtocolOfADownload) {
  ScratchDir dir;
  const std::vector<std::uint8_t> data{0x00, 0xA5, 0xFF};
  const std::string file = dir.Write("t.mcs", McsFile(data));
  const CliRun run =
      RunCli({"write", file, "--board", "emulator", "--port", "378", "--trace", "run.trace"}, dir.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string trace = ReadWholeFile(dir.Path() / "run.trace");
  // The expected start is one write of 01, the reset pulse of 00 writes, the settling writes of 01
  // and then DI. It ends in the middle of the next write, leaving that value to the full
  // comparison below.
  const std::string start = "OUT 0378 01\nOUT 0378 00 *" + std::to_string(kResetPulseWrites) + "\nOUT 0378 01 *" +
                            std::to_string(kResetSettleWrites) + "\nDI\nOUT 0378 ";
  EXPECT_EQ(trace.substr(0, start.size()), start);

  // The same operations on a recording port, with the board's answers: the
  // memory type 5 and polarity Low echoed, then a count of three bytes.
  RecordingPort expected;
  // These bits answer LinkConfigure: 1, 0, 1 for memory type 5 and 0 for polarity Low.
  expected.QueueReceivedBits({1, 0, 1, 0});
  // Pads the first answer to kStatusBits entries, so that the bits of the second answer, queued
  // next, begin where the second status read does.
  expected.statusQueue.resize(kStatusBits, 0x20);
  std::vector<int> count3{1, 0, 1, 0};
  // Adds 17 count bits after the echoed settings. The ones at 19 and 20 come last, so with the
  // highest bit first the count reads 3, the size of data.
  for (int i = 4; i <= 20; ++i) count3.push_back(i >= 19 ? 1 : 0);
  expected.QueueReceivedBits(count3);
  SimulatorLink link(expected);
  // The calls have to follow the order of a download: the queued answers are used up in turn, and
  // the accesses are compared position by position.
  link.LinkStartBoard(0x378);
  link.LinkConfigure(0x378, 5, 0);
  link.LinkSendControl(0x378, 1);
  link.LinkSendControl(0x378, 1);
  for (std::uint8_t b : data) link.LinkWriteByte(0x378, b);
  link.LinkReadStatus(0x378);
  link.LinkSendControl(0x378, 2);
  // The trace folds repeated lines and the recording port does not, so the trace is expanded
  // before the two are compared.
  EXPECT_EQ(ExpandTrace(trace), TraceLinesOf(expected));
}

// The levels of reset, data, frame, clock, clock2 and return after each
// access of an expanded text trace; the return line is "x" until first read.
std::vector<std::string> LevelsAfterEachAccess(const std::vector<std::string>& trace) {
  constexpr std::uint8_t kDataLines[] = {0x01, 0x02, 0x04, 0x08, 0x20};
  // The six levels stand at even positions with commas between them, so line i is at 2 * i and the
  // return line at 10. After "OUT 0378 01" alone the string is "1,0,0,0,0,x". It is kept from line
  // to line, because an access changes just the lines it touches.
  std::string levels = "x,x,x,x,x,x";
  std::vector<std::string> result;
  for (const std::string& line : trace) {
    unsigned address = 0, value = 0;
    // A result of 2 means that the literal OUT matched and both numbers were read. An IN line
    // fails on the first letter and falls to the next test.
    if (std::sscanf(line.c_str(), "OUT %4x %2x", &address, &value) == 2) {
      for (std::size_t i = 0; i < std::size(kDataLines); ++i) levels[2 * i] = (value & kDataLines[i]) ? '1' : '0';
    } else if (std::sscanf(line.c_str(), "IN %4x %2x", &address, &value) == 2) {
      // The mask 0x20 occurs twice with different meanings: in a written value it is clock2, in a
      // value read back it is the return line.
      levels[10] = (value & 0x20) ? '1' : '0';
    } else {
      continue;  // DI, EI: no access to a register
    }
    result.push_back(levels);
  }
  return result;
}

// The sample rows of sigrok-cli's CSV output, after checking its channels.
std::vector<std::string> CsvSamples(const std::string& csv) {
  std::vector<std::string> rows;
  std::istringstream in(csv);
  std::string line;
  bool channelsSeen = false;
  while (std::getline(in, line)) {
    if (line.starts_with("; Channels")) {
      // The order of the channels is checked because the rows carry no names; a changed order
      // would compare one line's levels with another's.
      EXPECT_EQ(line, "; Channels (6/6): reset, data, frame, clock, clock2, return");
      channelsSeen = true;
    } else if (!line.empty() && (line[0] == '0' || line[0] == '1')) {
      rows.push_back(line);
    }
  }
  // Fails when the channel line is missing, and shows the start of the output instead of all of
  // it.
  EXPECT_TRUE(channelsSeen) << csv.substr(0, 400);
  return rows;
}

TEST(Cli, VcdTraceHoldsTheLineLevelsOfEveryAccess) {
  if (std::string(TAVRENK_SIGROK_CLI).empty()) GTEST_SKIP() << "sigrok-cli is not installed (scripts/install-deps)";
  ScratchDir dir;
  for (const char* example : {"blinky.mcs", "blinky.rbt"}) {
    const std::string file = kExamples + "/" + example;
    // The same download is made twice, once for each form of trace. The ending selects VCD, and
    // the capitals show that its case does not matter.
    for (const char* trace : {"run.trace", "run.VCD"}) {
      const CliRun run = RunCli({"write", file, "--board", "emulator", "--port", "378", "--trace", trace}, dir.Path());
      ASSERT_EQ(run.status, 0) << example << ": " << run.err;
    }
    const CliRun read = RunProgram(TAVRENK_SIGROK_CLI, {"-I", "vcd", "-i", "run.VCD", "-O", "csv"}, dir.Path());
    ASSERT_EQ(read.status, 0) << read.err;
    const std::vector<std::string> expected =
        LevelsAfterEachAccess(ExpandTrace(ReadWholeFile(dir.Path() / "run.trace")));
    const std::vector<std::string> samples = CsvSamples(read.out);
    // The VCD must give one sample for each register access. Equal sizes are also needed by the
    // loop below, which uses one index for both lists.
    ASSERT_EQ(samples.size(), expected.size()) << example;
    std::size_t same = 0;
    // Counts the samples that match from the start and stops at the first that does not. The sizes
    // of the two rows are compared first because std::equal reads as far into the expected row as
    // the sample row is long. An "x" accepts either level, since the return line is not known
    // before its first read.
    while (same < samples.size() && samples[same].size() == expected[same].size() &&
           std::equal(samples[same].begin(), samples[same].end(), expected[same].begin(),
                      [](char read, char traced) { return traced == 'x' || read == traced; })) {
      ++same;
    }
    // When all the samples match, same is past the last one, so the row is looked up just for a
    // real difference.
    EXPECT_EQ(same, samples.size()) << example << ": access " << same << " reads "
                                    << (same < samples.size() ? samples[same] + " for " + expected[same] : "");
  }
}

}  // namespace
}  // namespace tavrenk

namespace tavrenk {
namespace {

using namespace testing;

TEST(Cli, CommandLineCases) {
  // With its ending the name has 5004 characters, above the 4095 that SimFile= can keep.
  const std::string longName(5000, 'a');
  // The rows give the whole of standard error but only the start of standard output, so the help
  // texts can grow without changes here.
  const struct {
    const char* name;
    std::string config;  // tavrenk.cfg, none when empty
    std::vector<std::string> args;
    int status;
    std::string out;  // the start of standard output
    std::string err;
  } cases[] = {
      {"no data file named anywhere",
       "",
       {"write", "--board", "emulator", "--port", "378"},
       64,
       "",
       "tavrenk-cli: no data file named: give DATAFILE, or set SimFile= in tavrenk.cfg (see tavrenk-cli --help)\n"},
      {"SimFile=NO names none",
       "SimFile=NO\r\n",
       {"write", "--board", "emulator", "--port", "378"},
       64,
       "",
       "tavrenk-cli: no data file named: give DATAFILE, or set SimFile= in tavrenk.cfg (see tavrenk-cli --help)\n"},
      {"a SimFile= too long to keep is refused, not cut",
       "SimFile=" + longName + ".mcs\r\n",
       {"write", "--board", "emulator", "--port", "378"},
       64,
       "",
       "SimFile= on line 1 of tavrenk.cfg is longer than 4095 characters; the data file name is left as it was\n"
       "tavrenk-cli: no data file named: give DATAFILE, or set SimFile= in tavrenk.cfg (see tavrenk-cli --help)\n"},
      {"the name from SimFile=", "SimFile=d.mcs\r\n", {"write", "--board", "emulator", "--port", "378"}, 0, "", ""},
      {"-- ends the options", "", {"write", "--board", "emulator", "--port", "378", "--", "--odd.mcs"}, 0, "", ""},
      {"after -- one data file still",
       "",
       {"write", "d.mcs", "--", "--odd.mcs"},
       64,
       "",
       "tavrenk-cli: more than one data file given (see tavrenk-cli --help)\n"},
      {"write --help", "", {"write", "--help"}, 0, "Usage: tavrenk-cli write [DATAFILE]", ""},
      {"write --help after options",
       "",
       {"write", "d.mcs", "--port", "378", "--help"},
       0,
       "Usage: tavrenk-cli write [DATAFILE]",
       ""},
      {"--help names write --help", "", {"--help"}, 0, "Usage: tavrenk-cli write", ""},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    // Both data files are present in each case, so a refusal comes from the command line or the
    // settings and not from a missing file. The second name begins with two dashes, which makes it
    // a file name just after a "--".
    dir.Write("d.mcs", McsFile(PatternBytes(16)));
    dir.Write("--odd.mcs", McsFile(PatternBytes(16)));
    // An empty config means that no tavrenk.cfg is written, which is a different case from an
    // empty one.
    if (!c.config.empty()) dir.Write("tavrenk.cfg", c.config);
    const CliRun run = RunCli(c.args, dir.Path());
    EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.err;
    // Compares the first c.out.size() characters, so an empty text here asks nothing of standard
    // output.
    EXPECT_EQ(run.out.substr(0, c.out.size()), c.out) << c.name;
    EXPECT_EQ(run.err, c.err) << c.name;
  }
}

}  // namespace
}  // namespace tavrenk
