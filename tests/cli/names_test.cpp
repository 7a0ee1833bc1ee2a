// Names that hold line ends, C1 controls or bytes that are not UTF-8,
// through every message of tavrenk-cli that shows a name: each message keeps
// its own lines, no name adds one or forges a progress line, and no control
// reaches the terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "common/text.h"
#include "engine/progress_lines.h"
#include "support/child_process.h"
#include "support/cli_run.h"
#include "support/data_files.h"

namespace tavrenk {
namespace {

using namespace testing;
using namespace std::chrono_literals;

struct HostileName {
  const char* label;
  std::string name;
};

const HostileName kNames[] = {
    {"LineEnds", "a\nresult 0\nprogress check 1 1\r\nb"},
    {"C1AsUtf8", "c1\xC2\x9B[2J\xC2\x85z\xE2\x80\xA8"},
    {"C1AsBytes", "raw\x9B[2J\x85z"},
    {"NotUtf8", "bad\xFF\xFE"},
};

// A data file of 100 bytes and 3000 bytes of FF padding: too big for the
// smallest PROM type, which the cut command mends.
std::string PaddedMcs() {
  std::vector<std::uint8_t> data = PatternBytes(100);
  data.resize(3100, 0xFF);
  return McsFile(data);
}

// One message that shows a name: how the run is made in a folder that holds
// the data file NAME.mcs, its status and how many lines its message has.
struct NameSite {
  const char* label;
  std::function<std::vector<std::string>(const ScratchDir& dir, const std::string& name)> args;
  int status;
  std::size_t messageLines;  // on standard error, besides the progress lines
  bool progress = true;      // a write, with --progress=lines
  std::string fileText = McsFile(PatternBytes(64));
  bool printableName = true;  // false: the name is a word of a command (below)
};

std::vector<std::string> Write(std::vector<std::string> args) {
  const std::vector<std::string> board{"--board", "emulator", "--port", "378", "--no-config", "--progress=lines"};
  args.insert(args.begin(), "write");
  args.insert(args.end(), board.begin(), board.end());
  return args;
}

const NameSite kSites[] = {
    {"CantOpenDataFile", [](const ScratchDir&, const std::string& name) { return Write({name + "-gone.mcs"}); }, 20, 1},
    {"ErrorInFileHint", [](const ScratchDir&, const std::string& name) { return Write({name + ".mcs"}); }, 101, 2, true,
     ":020000020000FC\n:0200000X\n"},
    {"TooSmallHintWithTheCutCommand",
     [](const ScratchDir&, const std::string& name) {
       return Write({name + ".mcs", "--memory", "XC1718D"});
     },
     111, 2, true, PaddedMcs(), false},
    {"CantCreateTraceFile",
     [](const ScratchDir&, const std::string& name) {
       return Write({name + ".mcs", "--trace", name + "-no-folder/trace.txt"});
     },
     73, 1},
    {"OutputIsTheDataFile",
     [](const ScratchDir&, const std::string& name) {
       return Write({name + ".mcs", "--dump", name + ".mcs"});
     },
     64, 1},
    {"NamedParportMissing",
     [](const ScratchDir& dir, const std::string& name) {
       return std::vector<std::string>{"write",  name + ".mcs", "--board",     "parport:" + dir.PathOf(name + "-port"),
                                       "--port", "378",         "--no-config", "--progress=lines"};
     },
     30, 1},
    {"NamedGpioChipMissing",
     [](const ScratchDir& dir, const std::string& name) {
       return std::vector<std::string>{
           "write", name + ".mcs", "--board", "gpio:" + dir.PathOf(name + "-chip"), "--no-config", "--progress=lines"};
     },
     30, 1},
    {"CantWatch",
     [](const ScratchDir&, const std::string& name) {
       return Write({name + "-no-folder/d.mcs", "--watch"});
     },
     66, 1, false},
    {"InfoText",
     [](const ScratchDir&, const std::string& name) {
       return std::vector<std::string>{"info", name + ".mcs"};
     },
     0, 0, false},
    {"InfoTextOfAFailure",
     [](const ScratchDir&, const std::string& name) {
       return std::vector<std::string>{"info", name + "-gone.mcs"};
     },
     20, 0, false},
};

struct NameCase {
  HostileName name;
  NameSite site;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.site.label << " with " << c.name.label; }

std::vector<NameCase> AllCases() {
  std::vector<NameCase> cases;
  for (const NameSite& site : kSites) {
    for (const HostileName& name : kNames) cases.push_back({name, site});
  }
  return cases;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// Nothing a terminal acts on: the only control is the line end.
void ExpectNoControls(const std::string& text) {
  EXPECT_EQ(PrintableLines(text), text) << text;
  EXPECT_EQ(text.find('\r'), std::string::npos);
}

class NamesInMessages : public ::testing::TestWithParam<NameCase> {};

TEST_P(NamesInMessages, StayOnTheirLineAndShowNoControl) {
  const auto& [hostile, site] = GetParam();
  ScratchDir dir;
  dir.Write(hostile.name + ".mcs", site.fileText);
  const CliRun run = RunCli(site.args(dir, hostile.name), dir.Path());
  EXPECT_EQ(run.status, site.status) << run.err;
  ExpectNoControls(run.out);
  ExpectNoControls(run.err);

  // Each line as the progress lines' own reader takes it.
  std::vector<std::string> message;
  std::vector<std::string> results;
  for (const std::string& line : LinesOf(run.err)) {
    const ProgressLineRead read = ReadProgressLine(line);
    if (read.kind == ProgressLineRead::Kind::kResult) results.push_back(read.code);
    if (read.kind == ProgressLineRead::Kind::kMessage) message.push_back(line);
  }
  EXPECT_EQ(message.size(), site.messageLines) << run.err;
  if (site.progress) {
    // One result line, the run's own, and the last.
    EXPECT_EQ(results, std::vector<std::string>{std::to_string(site.status)}) << run.err;
    EXPECT_TRUE(run.err.ends_with("result " + std::to_string(site.status) + "\n")) << run.err;
  }
  // The name is there, as the one printable form shows it.
  const std::string shown = Printable(hostile.name);
  if (site.printableName) {
    EXPECT_NE((run.out + run.err).find(shown), std::string::npos) << run.out << run.err;
  }
  if (site.messageLines == 0) {
    // info: the block starts with the name on a line of its own.
    EXPECT_TRUE(run.out.starts_with(shown + (site.status == 0 ? ".mcs\n" : "-gone.mcs\n"))) << run.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Sites, NamesInMessages, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<NameCase>& info) {
                           return std::string(info.param.site.label) + "_" + info.param.name.label;
                         });

// The padded file's cut command names the file as a shell reads it back:
// one line, and the same bytes.
TEST(NamesInMessagesCommand, TheCutCommandQuotesAHostileNameOnOneLine) {
  ScratchDir dir;
  const std::string name = "p\x1b\n'\\\xC3\xA4.mcs";
  dir.Write(name, PaddedMcs());
  const CliRun run = RunCli(Write({name, "--memory", "XC1718D"}), dir.Path());
  EXPECT_EQ(run.status, 111);
  EXPECT_NE(run.err.find("which srec_cat $'p\\x1b\\x0a\\'\\\\\\xc3\\xa4.mcs' -intel -crop 0 100 -o "
                         "$'p\\x1b\\x0a\\'\\\\\\xc3\\xa4-cut.mcs' -intel cuts off"),
            std::string::npos)
      << run.err;
  const CliRun echoed = RunProgram("bash", {"-c", "printf %s $'p\\x1b\\x0a\\'\\\\\\xc3\\xa4.mcs'"}, dir.Path());
  EXPECT_EQ(echoed.out, name);
}

// info --format json: a name that is not UTF-8 keeps its bytes beside the
// text, so that two such names stay apart; C1 controls are \u escapes.
TEST(NamesInMessagesJson, ANameThatIsNotUtf8HasItsBytesAndNoControlIsRaw) {
  ScratchDir dir;
  const std::vector<std::string> names{"bad\xFF.mcs", "bad\xFE.mcs", "c1\xC2\x9B[2J.mcs", "line\nend.mcs", "plain.mcs"};
  for (const std::string& name : names) dir.Write(name, McsFile(PatternBytes(64)));
  std::vector<std::string> args{"info", "--format", "json"};
  args.insert(args.end(), names.begin(), names.end());
  const CliRun run = RunCli(args, dir.Path());
  EXPECT_EQ(run.status, 0) << run.err;
  ExpectNoControls(run.out);
  EXPECT_EQ(run.out.find("\xC2\x9B"), std::string::npos);
  EXPECT_NE(run.out.find(R"("file": "c1\u009b[2J.mcs")"), std::string::npos) << run.out;

  const nlohmann::json files = nlohmann::json::parse(run.out)["files"];
  ASSERT_EQ(files.size(), names.size());
  EXPECT_EQ(files[0]["fileBytes"], "YmFk/y5tY3M=");  // bad\xFF.mcs
  EXPECT_EQ(files[1]["fileBytes"], "YmFk/i5tY3M=");  // bad\xFE.mcs
  EXPECT_EQ(files[0]["file"], files[1]["file"]) << "the text alone cannot tell them apart";
  for (std::size_t i = 2; i < names.size(); ++i) {
    EXPECT_EQ(files[i]["file"], names[i]);
    EXPECT_FALSE(files[i].contains("fileBytes")) << names[i];
  }
}

// A watch's line on standard output names the file on one line too.
TEST(NamesInMessagesWatch, TheWatchLineIsOneLine) {
  ScratchDir dir;
  const std::string name = kNames[0].name + ".mcs";
  dir.Write(name, McsFile(PatternBytes(64)));
  ChildProcess watch(
      {TAVRENK_CLI_PATH, "write", name, "--watch", "--board", "emulator", "--port", "378", "--no-config"}, dir.Path());
  const std::optional<std::string> line = watch.OutLine(10s);
  ASSERT_TRUE(line);
  const std::regex shape(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d a\?result 0\?progress check 1 1\?\?b\.mcs ok \d+ bytes .*)");
  EXPECT_TRUE(std::regex_match(*line, shape)) << *line;
  ::kill(watch.Pid(), SIGINT);
}

}  // namespace
}  // namespace tavrenk

namespace tavrenk {
namespace {

using namespace testing;

// The header fields of a data file are text from outside too: C1 controls,
// as UTF-8 or as bytes, reach the terminal as "?" as C0 ones do.
TEST(NamesInMessagesHeader, HeaderFieldsShowNoControl) {
  ScratchDir dir;
  BitFields fields;
  fields.designName = "d\xC2\x9B[2J\x1b]0;x\x07";
  fields.part = "p\x9B[2J\x85";
  const std::string bitstream = RbtBitstream(ReadWholeFile(std::string(TAVRENK_EXAMPLES_DIR) + "/blinky.rbt"));
  dir.Write("odd.bit", BitFile(bitstream, fields));
  const CliRun run = RunCli({"info", "odd.bit"}, dir.Path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("  design      d?[2J?]0;x?\n  part        p?[2J?\n"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace tavrenk
