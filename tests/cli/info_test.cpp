// tavrenk-cli info: what a download would find in each file, without a port.
#include <gtest/gtest.h>

#include "support/cli_run.h"
#include "support/data_files.h"

namespace tavrenk {
namespace {

using namespace testing;

const std::string kExamples = TAVRENK_EXAMPLES_DIR;

// The examples, a .bit file of the RBT example's bitstream, and one that
// fails, in the scratch directory.
struct InfoFiles {
  ScratchDir dir;
  std::string mcs = kExamples + "/blinky.mcs";
  std::string rbt = kExamples + "/blinky.rbt";
  std::string bit = "blinky.bit";
  std::string cut = "cut.bit";

  InfoFiles() {
    const std::string bitFile = BitFile(RbtBitstream(ReadWholeFile(rbt)),
                                        {"blinky.ncd;UserID=0xFFFFFFFF", "3s50evq100", "2026/12/23", "19:30:00"});
    dir.Write(bit, bitFile);
    dir.Write(cut, bitFile.substr(0, bitFile.size() - 10));
  }
};

TEST(CliInfo, TellsForPeopleWhatEachFileHoldsAndNeeds) {
  const InfoFiles files;
  const CliRun run = RunCli({"info", files.mcs, files.rbt, files.bit, files.cut}, files.dir.Path());
  EXPECT_EQ(run.status, 155) << "305, as exit statuses hold up to 255";
  EXPECT_EQ(run.err, "");
  const std::string allTypes = "XC1718D (the smallest), XC1736D, XC1765D, XC17128D, XC17256D, 1 MBit\n";
  EXPECT_EQ(run.out, files.mcs +
                         "\n"
                         "  format      MCS\n"
                         "  sends       1024 bytes\n"
                         "  PROM types  " +
                         allTypes + "\n" + files.rbt +
                         "\n"
                         "  format      RBT\n"
                         "  design      blinky\n"
                         "  part        3020pc68\n"
                         "  date        2026-12-22\n"
                         "  sends       1025 bytes, the closing FF byte included\n"
                         "  PROM types  " +
                         allTypes +
                         "\n"
                         "blinky.bit\n"
                         "  format      BIT\n"
                         "  design      blinky.ncd;UserID=0xFFFFFFFF\n"
                         "  part        3s50evq100\n"
                         "  date        2026/12/23\n"
                         "  time        19:30:00\n"
                         "  sends       1025 bytes, the closing FF byte included\n"
                         "  PROM types  " +
                         allTypes +
                         "\n"
                         "cut.bit\n"
                         "  format      BIT\n"
                         "  design      blinky.ncd;UserID=0xFFFFFFFF\n"
                         "  part        3s50evq100\n"
                         "  date        2026/12/23\n"
                         "  time        19:30:00\n"
                         "  fails       305 Error in file: Bitstream cut short\n");
}

// The JSON object of a file that every PROM type holds.
std::string JsonOfAFileForEveryType(const std::string& file, const std::string& format, const std::string& design,
                                    int bytes) {
  return "    {\"file\": \"" + file + "\",\n     \"format\": \"" + format +
         "\",\n"
         "     \"download\": {\"loads\": true, \"status\": 0, \"message\": null},\n"
         "     \"design\": {" +
         design + "},\n     \"bytes\": " + std::to_string(bytes) +
         ",\n"
         "     \"promTypes\": [{\"index\": 0, \"label\": \"XC1718D\"}, {\"index\": 1, \"label\": \"XC1736D\"}, "
         "{\"index\": 2, \"label\": \"XC1765D\"}, {\"index\": 3, \"label\": \"XC17128D\"}, "
         "{\"index\": 4, \"label\": \"XC17256D\"}, {\"index\": 5, \"label\": \"1 MBit\"}],\n"
         "     \"smallestPromType\": {\"index\": 0, \"label\": \"XC1718D\"},\n"
         "     \"on256kBoard\": {\"loads\": true, \"status\": 0, \"message\": null}}";
}

TEST(CliInfo, GivesTheSameFactsAsJson) {
  const InfoFiles files;
  const CliRun run =
      RunCli({"info", "--format", "json", files.mcs, files.rbt, files.bit, files.cut, "notes.txt"}, files.dir.Path());
  EXPECT_EQ(run.status, 155);
  EXPECT_EQ(run.err, "");
  const std::string bitDesign =
      "\"name\": \"blinky.ncd;UserID=0xFFFFFFFF\", \"part\": \"3s50evq100\", \"date\": \"2026/12/23\", "
      "\"time\": \"19:30:00\"";
  const std::string noDesign = "\"name\": null, \"part\": null, \"date\": null, \"time\": null";
  EXPECT_EQ(run.out,
            "{\"files\": [\n" + JsonOfAFileForEveryType(files.mcs, "MCS", noDesign, 1024) + ",\n" +
                JsonOfAFileForEveryType(files.rbt, "RBT",
                                        "\"name\": \"blinky\", \"part\": \"3020pc68\", \"date\": \"2026-12-22\", "
                                        "\"time\": null",
                                        1025) +
                ",\n" + JsonOfAFileForEveryType("blinky.bit", "BIT", bitDesign, 1025) +
                ",\n"
                "    {\"file\": \"cut.bit\",\n"
                "     \"format\": \"BIT\",\n"
                "     \"download\": {\"loads\": false, \"status\": 305, \"message\": "
                "\"Error in file: Bitstream cut short\"},\n"
                "     \"design\": {" +
                bitDesign +
                "},\n"
                "     \"bytes\": null,\n"
                "     \"promTypes\": [],\n"
                "     \"smallestPromType\": null,\n"
                "     \"on256kBoard\": null},\n"
                "    {\"file\": \"notes.txt\",\n"
                "     \"format\": null,\n"
                "     \"download\": {\"loads\": false, \"status\": 21, \"message\": "
                "\"Can't open this file - unexpected format\"},\n"
                "     \"design\": {" +
                noDesign +
                "},\n"
                "     \"bytes\": null,\n"
                "     \"promTypes\": [],\n"
                "     \"smallestPromType\": null,\n"
                "     \"on256kBoard\": null}\n"
                "]}\n");
}

TEST(CliInfo, EscapesWhatAFileSaysOfItself) {
  ScratchDir dir;
  dir.Write("odd.bit", BitFile("\x01", {"a\"b\\c\x1b[2J\tend", "caf\xc3\xa9", "bad\xff", ""}));
  const CliRun json = RunCli({"info", "odd.bit", "--format=json"}, dir.Path());
  EXPECT_EQ(json.status, 0);
  EXPECT_NE(json.out.find("\"name\": \"a\\\"b\\\\c\\u001b[2J\\u0009end\", \"part\": \"caf\xc3\xa9\", "
                          "\"date\": \"bad\\ufffd\", \"time\": null}"),
            std::string::npos)
      << json.out;
  const CliRun text = RunCli({"info", "odd.bit"}, dir.Path());
  EXPECT_NE(text.out.find("  design      a\"b\\c?[2J?end\n  part        caf\xc3\xa9\n"), std::string::npos) << text.out;
}

TEST(CliInfo, SaysWhatTheLargestFilesNeed) {
  ScratchDir dir;
  const auto data = PatternBytes(40000);
  dir.Write("big.bit", BitFile(std::string(data.begin(), data.end())));
  const CliRun run = RunCli({"info", "big.bit"}, dir.Path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "big.bit\n"
            "  format      BIT\n"
            "  design      blinky.ncd;UserID=0xFFFFFFFF\n"
            "  part        3s50evq100\n"
            "  date        2026/12/23\n"
            "  time        19:30:00\n"
            "  sends       40001 bytes, the closing FF byte included\n"
            "  PROM types  1 MBit (the smallest)\n"
            "  256k board  fails: 205 Size of memory of the simulator hardware is only 256kBit\n");
}

TEST(CliInfo, AnEmptyBitstreamSendsOneByte) {
  ScratchDir dir;
  dir.Write("empty.bit", BitFile(""));
  const CliRun run = RunCli({"info", "empty.bit"}, dir.Path());
  EXPECT_NE(run.out.find("  sends       1 byte, the closing FF byte included\n"), std::string::npos) << run.out;
}

TEST(CliInfo, UsageErrors) {
  ScratchDir dir;
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"info"}, "tavrenk-cli: info needs at least one data file"},
      {{"info", "a.mcs", "--format", "xml"}, "tavrenk-cli: info --format takes text or json, not \"xml\""},
      {{"info", "a.mcs", "--format"}, "tavrenk-cli: --format needs a value"},
      {{"info", "a.mcs", "--memory", "5"}, "tavrenk-cli: unknown option \"--memory\""},
  };
  for (const auto& c : cases) {
    const CliRun run = RunCli(c.args, dir.Path());
    EXPECT_EQ(run.status, 64) << c.err;
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
    EXPECT_EQ(run.out, "");
  }
  // After "--" a name that looks like an option is a file.
  const CliRun run = RunCli({"info", "--", "--format"}, dir.Path());
  EXPECT_EQ(run.status, 21);
  EXPECT_EQ(run.out.substr(0, 9), "--format\n");
}

}  // namespace
}  // namespace tavrenk
