// tavrenk-cli probe as a user and a script see it, and the board as a
// setting of tavrenk.cfg (Board=) for every command that uses a board.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/cli_run.h"
#include "support/data_files.h"

namespace tavrenk {
namespace {

using namespace testing;

// Runs the probe command against emulated boards and checks its exit status, text, JSON and trace,
// then checks that Board= in the configuration file chooses the board for probe, write and
// settings. Each test has its own scratch directory and starts the program anew for every check,
// so the tests share no state. Within the last test the order counts, because it rewrites the
// configuration file halfway.
const std::string kExamples = TAVRENK_EXAMPLES_DIR;

// Text without a line break comes back whole, since find then gives npos and substr takes
// everything.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Each verdict on the emulated board, in text and in JSON.
TEST(CliProbe, EachEmulatedFaultGivesItsVerdictAndStatus) {
  // Each board is probed twice, once for text and once for JSON, and both runs must end with the
  // same status.
  const struct Case {
    const char* board;
    int status;
    const char* firstLine;  // of standard output on success, of standard error on a failure
    const char* diagnosis;
    // A JSON value rather than a string, so that nullptr can stand for the null expected when the
    // board gives no valid answer.
    nlohmann::json memory;
  } cases[] = {
      {"emulator", 0, "The board answers: 1 Mbit of memory, on the emulated board at 0x378.", "answers", "1 Mbit"},
      {"emulator:256k", 0, "The board answers: 256 kbit of memory, on the emulated board at 0x378.", "answers",
       "256 kbit"},
      {"emulator:absent", 110, "Error in communication with Simulator", "no-answer", nullptr},
      {"emulator:stuck-low", 110, "Error in communication with Simulator", "stuck-low", nullptr},
      {"emulator:badecho", 110, "Error in communication with Simulator", "no-echo", nullptr},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    const CliRun text = RunCli({"probe", "--board", c.board, "--port", "378", "--no-config"}, dir.Path());
    EXPECT_EQ(text.status, c.status) << text.err;
    EXPECT_EQ(FirstLine(c.status == 0 ? text.out : text.err), c.firstLine);
    EXPECT_NE(text.out.find("The board's reset holds the target now, until the next download.\n"), std::string::npos)
        << text.out;
    if (c.status != 0) {
      // The message, then the one line that says what the words mean.
      EXPECT_EQ(std::count(text.err.begin(), text.err.end(), '\n'), 2) << text.err;
      // On a failure the verdict goes to standard error, and standard output still says which
      // board was probed.
      EXPECT_EQ(FirstLine(text.out), "Probed the emulated board at 0x378.");
    }

    const CliRun json =
        RunCli({"probe", "--board", c.board, "--port", "378", "--no-config", "--format", "json"}, dir.Path());
    EXPECT_EQ(json.status, c.status);
    // parse throws on anything besides one JSON value, so this also proves that no other text is
    // mixed into standard output, on a failed probe as well.
    const nlohmann::json value = nlohmann::json::parse(json.out);
    EXPECT_EQ(value["answers"], c.status == 0);
    EXPECT_EQ(value["diagnosis"], c.diagnosis);
    EXPECT_EQ(value["status"], c.status);
    EXPECT_EQ(value["memory"], c.memory);
    EXPECT_EQ(value["board"], "the emulated board at 0x378");
    // Must stop the test on a mismatch: indexing a constant array past its end, as the next lines
    // would, is undefined.
    ASSERT_EQ(value["statusWords"].size(), 2u);
    // The library reads a braced list of pairs that begin with strings as an object, here
    // {"memoryType": 5, "reset": 1}.
    EXPECT_EQ(value["statusWords"][0]["sent"], nlohmann::json({{"memoryType", 5}, {"reset", 1}}));
    EXPECT_EQ(value["statusWords"][1]["sent"], nlohmann::json({{"memoryType", 2}, {"reset", 0}}));
    EXPECT_EQ(value["statusWords"][0]["bits"].get<std::string>().size(), 24u);
  }
}

// Covers a missing or bad address (22), a missing device (30) and wrong usage (64). The test
// writes no tavrenk.cfg, so the last row shows that the name is refused for a trace even when the
// file does not exist.
TEST(CliProbe, RefusesWhatItCannotProbeAsWriteDoes) {
  // Made before the table, because two of its texts contain a path in this directory.
  ScratchDir dir;
  const struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // the start of standard error
  } cases[] = {
      {{"probe", "--board", "emulator", "--no-config"},
       22,
       "The range of port address must be 100..FFFC and the address must be dividable by 4\n"
       "No port address is set: use --port 378, or Address= in tavrenk.cfg\n"},
      {{"probe", "--board", "emulator", "--port", "3FD", "--no-config"}, 22, "The range of port address"},
      {{"probe", "--board", "parport:" + dir.PathOf("no-such-node"), "--port", "378", "--no-config"},
       30,
       dir.PathOf("no-such-node") + " does not exist."},
      {{"probe", "--board", "serial"}, 64, "tavrenk-cli: unknown board \"serial\""},
      {{"probe", "--format", "xml"}, 64, "tavrenk-cli: probe --format takes text or json, not \"xml\""},
      {{"probe", "design.mcs"}, 64, "tavrenk-cli: probe takes no data file"},
      {{"probe", "--dump", "x.bin"}, 64, "tavrenk-cli: unknown option \"--dump\""},
      {{"probe", "--port", "12345"}, 64, "tavrenk-cli: --port takes at most four characters"},
      {{"probe", "--board", "emulator", "--port", "378", "--trace", "tavrenk.cfg"}, 64, "tavrenk-cli: --trace"},
  };
  for (const Case& c : cases) {
    const CliRun run = RunCli(c.args, dir.Path());
    EXPECT_EQ(run.status, c.status) << c.args.back() << "\n" << run.err;
    // Compares only as many characters as the row gives, so a row may stop after the part that
    // matters; a shorter message fails.
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << c.args.back();
  }
}

// The probe's trace is the download's start, then two configurations: the
// board's reset is released once and nothing is loaded.
TEST(CliProbe, WritesItsTrace) {
  ScratchDir dir;
  const CliRun run =
      RunCli({"probe", "--board", "emulator", "--port", "378", "--no-config", "--trace", "probe.trace"}, dir.Path());
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string trace = ReadWholeFile(dir.Path() / "probe.trace");
  // The 36 characters are 12 for the first line, 20 for the second and 4 for the "OUT " that opens
  // the third.
  EXPECT_EQ(trace.substr(0, 36), "OUT 0378 01\nOUT 0378 00 *100002\nOUT ");
  std::size_t reads = 0;
  // Goes on one character past each match and so counts every read of port 0379, one above the
  // base address 0378. Two words of 24 bits make 48.
  for (std::size_t at = trace.find("IN 0379"); at != std::string::npos; at = trace.find("IN 0379", at + 1)) ++reads;
  EXPECT_EQ(reads, 2u * 24) << "one IN line per bit of two status words";
}

// Board= in tavrenk.cfg: the key in any case, the value as written;
// --board overrides it, --no-config ignores it, an unknown text is refused.
TEST(CliBoardSetting, ChoosesTheBoardOfEveryCommandThatUsesOne) {
  ScratchDir dir;
  // The 256 kbit board is chosen because plain "emulator" reports 1 Mbit, so the answer shows that
  // the file's value was used.
  dir.Write("tavrenk.cfg", "[Setting]\r\nAddress=378\r\nBOARD=emulator:256k\r\n");
  const CliRun fromFile = RunCli({"probe"}, dir.Path());
  EXPECT_EQ(fromFile.status, 0) << fromFile.err;
  EXPECT_EQ(FirstLine(fromFile.out), "The board answers: 256 kbit of memory, on the emulated board at 0x378.");

  // The file's board would give 0, so 110 proves that the option wins, while the address still
  // comes from the file.
  const CliRun overridden = RunCli({"probe", "--board", "emulator:absent"}, dir.Path());
  EXPECT_EQ(overridden.status, 110);

  // Without the file its Address=378 is gone too, so the run ends with 22 although the board is
  // named.
  const CliRun ignored = RunCli({"probe", "--no-config", "--board", "emulator"}, dir.Path());
  EXPECT_EQ(ignored.status, 22) << "no Address= either";

  const CliRun write = RunCli({"write", kExamples + "/blinky.mcs", "--dump", "stored.bin"}, dir.Path());
  EXPECT_EQ(write.status, 0) << write.err << " (a dump needs the emulated board Board= names)";

  const CliRun settings = RunCli({"settings"}, dir.Path());
  EXPECT_EQ(settings.status, 0);
  // Keys absent from the file are printed with their values as well, and BOARD comes out as Board
  // with its value unchanged.
  EXPECT_EQ(settings.out,
            "[Setting]\r\nMemory=5\r\nReset=0\r\nSimFile=NO\r\nPort=LPTx\r\nAddress=378\r\nBoard=emulator:256k\r\n");

  // Device names are case-sensitive: the text is kept, and judged as it is.
  dir.Write("tavrenk.cfg", "[Setting]\r\nAddress=378\r\nboard=Emulator\r\n");
  // The first list spells out its type so that the braced lists after it are taken as the same
  // type.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"probe"}, {"write", kExamples + "/blinky.mcs"}, {"settings"}}) {
    const CliRun unknown = RunCli(args, dir.Path());
    EXPECT_EQ(unknown.status, 64) << args.front();
    EXPECT_EQ(unknown.err.rfind("tavrenk-cli: Board=Emulator in tavrenk.cfg: unknown board \"Emulator\"", 0), 0u)
        << unknown.err;
  }
  // The file still holds the unknown name here, so success shows that its text is not judged when
  // the option is given.
  const CliRun named = RunCli({"probe", "--board", "emulator"}, dir.Path());
  EXPECT_EQ(named.status, 0) << "--board stands in for the file's text: " << named.err;
}

}  // namespace
}  // namespace tavrenk
