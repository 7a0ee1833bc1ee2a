// tavrenk-cli info: what a download would find in each file, without a port.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "support/cli_run.h"
#include "support/data_files.h"

namespace tavrenk {
namespace {

using namespace testing;

// Runs the info command on the examples, on files built here and on damaged or oversized ones, and
// compares its report as text and as JSON. InfoFiles prepares a set shared by the first two tests,
// which check the same facts in both forms. The JSON helpers build a complete expected object per
// file from shared defaults, and Merged then puts in the facts that differ. Because whole objects
// are compared, a missing or additional key fails as well as a wrong value.
const std::string kExamples = TAVRENK_EXAMPLES_DIR;

// The examples, a .bit file of the RBT example's bitstream, and one that
// fails, in the scratch directory.
struct InfoFiles {
  ScratchDir dir;
  std::string mcs = kExamples + "/blinky.mcs";
  std::string rbt = kExamples + "/blinky.rbt";
  std::string bit = "blinky.bit";
  std::string cut = "cut.bit";

  // The BIT file carries the bitstream of the RBT example under a header with its own design,
  // part, date and time. The members named in the body are declared above it and so are already
  // set.
  InfoFiles() {
    const std::string bitFile = BitFile(RbtBitstream(ReadWholeFile(rbt)),
                                        {"blinky.ncd;UserID=0xFFFFFFFF", "3s50evq100", "2026/12/23", "19:30:00"});
    dir.Write(bit, bitFile);
    // Cutting 10 bytes off the end leaves the header whole, so info can still name the design
    // before it reports that the bitstream is cut short.
    dir.Write(cut, bitFile.substr(0, bitFile.size() - 10));
  }
};

TEST(CliInfo, TellsForPeopleWhatEachFileHoldsAndNeeds) {
  const InfoFiles files;
  const CliRun run = RunCli({"info", files.mcs, files.rbt, files.bit, files.cut}, files.dir.Path());
  EXPECT_EQ(run.status, 155) << "305, as exit statuses hold up to 255";
  EXPECT_EQ(run.err, "");
  // Even the 1025 bytes of the RBT and BIT files fit the smallest type, so all three files that
  // load list all six types.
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
                         "  fails       305 Error in file: Bitstream cut short\n"
                         "  hint        byte " +
                         std::to_string(ReadWholeFile(files.dir.Path() / files.cut).size() + 1) + " of cut.bit\n");
}

using Json = nlohmann::json;

Json TypeList(std::initializer_list<std::pair<int, const char*>> types) {
  // Starting from an explicit array makes an empty list come out as [] and not as null.
  Json list = Json::array();
  for (const auto& [index, label] : types) list.push_back({{"index", index}, {"label", label}});
  return list;
}

const Json kEveryType =
    TypeList({{0, "XC1718D"}, {1, "XC1736D"}, {2, "XC1765D"}, {3, "XC17128D"}, {4, "XC17256D"}, {5, "1 MBit"}});
// Used for the download as such and for the 256k board, which are reported in the same shape. A
// null has to be present under its key; a report that leaves the key out is not equal.
const Json kLoads = {{"loads", true}, {"status", 0}, {"message", nullptr}};
const Json kNoDesign = {{"name", nullptr}, {"part", nullptr}, {"date", nullptr}, {"time", nullptr}};
// What a file that loads, or one that fails for no fault of its content, has
// for none of the failure facts.
const Json kNoFailureFacts = {
    {"line", nullptr}, {"byte", nullptr}, {"record", nullptr}, {"oversize", nullptr}, {"hint", nullptr}};

// Takes the object by value, so shared constants stay as they are. Keys of the second object
// replace equal keys of the first: a null "byte" from kNoFailureFacts becomes a number this way.
Json Merged(Json object, const Json& more) {
  object.update(more);
  return object;
}

// Suits only files that fit every PROM type and the 256k board, as it fills in the full type list
// and entry 0 as the smallest.
Json LoadingFile(const std::string& file, const char* format, const Json& design, int bytes) {
  return Merged({{"file", file},
                 {"format", format},
                 {"download", kLoads},
                 {"design", design},
                 {"bytes", bytes},
                 {"promTypes", kEveryType},
                 {"smallestPromType", kEveryType[0]},
                 {"on256kBoard", kLoads}},
                kNoFailureFacts);
}

// The format is a Json so that it can also be null, for a file whose format is not known. A failed
// file has no byte count, no types and no verdict on the 256k board.
Json FailingFile(const std::string& file, const Json& format, int status, const char* message, const Json& design) {
  return Merged({{"file", file},
                 {"format", format},
                 {"download", {{"loads", false}, {"status", status}, {"message", message}}},
                 {"design", design},
                 {"bytes", nullptr},
                 {"promTypes", Json::array()},
                 {"smallestPromType", nullptr},
                 {"on256kBoard", nullptr}},
                kNoFailureFacts);
}

Json ParsedFiles(const CliRun& run) {
  EXPECT_TRUE(Json::accept(run.out)) << run.out;
  return Json::parse(run.out, nullptr, false)["files"];
}

TEST(CliInfo, GivesTheSameFactsAsJson) {
  const InfoFiles files;
  const CliRun run =
      RunCli({"info", "--format", "json", files.mcs, files.rbt, files.bit, files.cut, "notes.txt"}, files.dir.Path());
  // Two files fail, cut.bit with 305 and after it notes.txt with 21; the exit status is that of
  // the first.
  EXPECT_EQ(run.status, 155);
  EXPECT_EQ(run.err, "");
  const Json bitDesign = {
      {"name", "blinky.ncd;UserID=0xFFFFFFFF"}, {"part", "3s50evq100"}, {"date", "2026/12/23"}, {"time", "19:30:00"}};
  // Bytes are counted from 1, so the size plus one is the first byte that the cut took away.
  const std::uint64_t cutAt = ReadWholeFile(files.dir.Path() / files.cut).size() + 1;
  // The objects follow the order of the command line. InfoFiles does not create notes.txt, yet it
  // fails with 21 and not as a missing file: its name alone rules it out.
  const Json expected = {
      LoadingFile(files.mcs, "MCS", kNoDesign, 1024),
      LoadingFile(files.rbt, "RBT",
                  {{"name", "blinky"}, {"part", "3020pc68"}, {"date", "2026-12-22"}, {"time", nullptr}}, 1025),
      LoadingFile("blinky.bit", "BIT", bitDesign, 1025),
      Merged(FailingFile("cut.bit", "BIT", 305, "Error in file: Bitstream cut short", bitDesign),
             {{"byte", cutAt}, {"hint", "byte " + std::to_string(cutAt) + " of cut.bit"}}),
      FailingFile("notes.txt", nullptr, 21, "Can't open this file - unexpected format", kNoDesign),
  };
  EXPECT_EQ(ParsedFiles(run), expected);
}

TEST(CliInfo, EscapesWhatAFileSaysOfItself) {
  ScratchDir dir;
  // The header fields hold a quote, a backslash, an escape character and a tab, then valid UTF-8,
  // then a byte that is not UTF-8. In JSON the first two fields come back unchanged after parsing,
  // and the bad byte becomes U+FFFD, written EF BF BD.
  dir.Write("odd.bit", BitFile("\x01", {"a\"b\\c\x1b[2J\tend", "caf\xc3\xa9", "bad\xff", ""}));
  const CliRun json = RunCli({"info", "odd.bit", "--format=json"}, dir.Path());
  EXPECT_EQ(json.status, 0);
  const Json files = ParsedFiles(json);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(
      files[0]["design"],
      Json({{"name", "a\"b\\c\x1b[2J\tend"}, {"part", "caf\xc3\xa9"}, {"date", "bad\xef\xbf\xbd"}, {"time", nullptr}}));
  // Control characters reach a terminal escaped, not as themselves.
  EXPECT_EQ(json.out.find('\x1b'), std::string::npos);
  // Text output has no escapes to offer, so the escape character and the tab each become a
  // question mark, while the valid UTF-8 passes through.
  const CliRun text = RunCli({"info", "odd.bit"}, dir.Path());
  EXPECT_NE(text.out.find("  design      a\"b\\c?[2J?end\n  part        caf\xc3\xa9\n"), std::string::npos) << text.out;
}

// A fault of the file: where; too big for every type: how big, and for an
// FF-padded file how to cut the padding off.
TEST(CliInfo, SaysWhereAFileFailsAndHowBigOneIsThatNoTypeHolds) {
  ScratchDir dir;
  dir.Write("bad.mcs", ":020000020000FC\r\n:0400000001020304F1\r\n:00000001FF\r\n");
  dir.Write("big.mcs", McsFile(PatternBytes(140000)));
  std::vector<std::uint8_t> padded = PatternBytes(72000);
  // 1 << 20 is 1048576 bytes, which leaves 1048576 - 72000 = 976576 bytes of padding after the
  // design.
  padded.resize(1u << 20, 0xFF);
  dir.Write("padded.mcs", McsFile(padded));
  const auto bits = PatternBytes(30000);
  std::vector<std::uint8_t> paddedBits(bits);
  // Here the padding is 200000 - 30000 = 170000 bytes. The closing FF byte makes 200001 sent but
  // counts neither as design nor as padding.
  paddedBits.resize(200000, 0xFF);
  dir.Write("padded.rbt", RbtFile(paddedBits));

  const char* bigHint = "The file sends 140000 bytes; 1 MBit takes 131071 at most; no PROM type holds it";
  // The end of a crop range is exclusive, so 0 72000 keeps addresses 0 to 71999, the whole design.
  // The same text is expected in the hint and in the JSON, and is run at the end of the test.
  const std::string cut = "srec_cat padded.mcs -intel -crop 0 72000 -o padded-cut.mcs -intel";
  const std::string paddedHint =
      "The file sends 1048576 bytes; 1 MBit takes 131071 at most; it is a design of 72000 "
      "bytes followed by 976576 bytes of FF padding, which " +
      cut + " cuts off";
  const std::string rbtHint =
      "The file sends 200001 bytes, the closing FF byte included; 1 MBit takes 131071 at most; it is a design of "
      "30000 bytes followed by 170000 bytes of FF padding, which no common tool cuts off: make the file again "
      "without it";
  const std::vector<std::string> names{"bad.mcs", "big.mcs", "padded.mcs", "padded.rbt"};
  std::vector<std::string> args{"info"};
  args.insert(args.end(), names.begin(), names.end());
  const CliRun text = RunCli(args, dir.Path());
  // The first file fails with 106 and the others with 111; the first failure sets the status.
  EXPECT_EQ(text.status, 106);
  EXPECT_EQ(text.out,
            "bad.mcs\n"
            "  format      MCS\n"
            "  fails       106 Error in file: Error in checksum\n"
            "  hint        line 2 of bad.mcs: \":0400000001020304F1\"\n"
            "\n"
            "big.mcs\n"
            "  format      MCS\n"
            "  fails       111 Selected memory type is to small\n"
            "  sends       140000 bytes\n"
            "  hint        " +
                std::string(bigHint) +
                "\n\n"
                "padded.mcs\n"
                "  format      MCS\n"
                "  fails       111 Selected memory type is to small\n"
                "  sends       1048576 bytes\n"
                "  hint        " +
                paddedHint +
                "\n\n"
                "padded.rbt\n"
                "  format      RBT\n"
                "  fails       111 Selected memory type is to small\n"
                "  sends       200001 bytes, the closing FF byte included\n"
                "  hint        " +
                rbtHint + "\n");

  // Goes in right after "info", so the same files are asked for in the same order and the indexes
  // below match the names.
  args.insert(args.begin() + 1, "--format=json");
  const Json files = ParsedFiles(RunCli(args, dir.Path()));
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[0]["line"], 2);
  EXPECT_EQ(files[0]["record"], ":0400000001020304F1");
  EXPECT_EQ(files[0]["hint"], "line 2 of bad.mcs: \":0400000001020304F1\"");
  EXPECT_EQ(files[1]["bytes"], 140000);
  // The capacity is the full size of the memory, 131072, while the hint allows 131071: a load that
  // fills the memory already ends with 111. A file without padding has nothing to cut, so "cut" is
  // null.
  EXPECT_EQ(files[1]["oversize"],
            Json({{"capacity", 131072}, {"designBytes", 140000}, {"paddingBytes", 0}, {"cut", nullptr}}));
  EXPECT_EQ(files[1]["hint"], bigHint);
  EXPECT_EQ(files[2]["bytes"], 1048576);
  EXPECT_EQ(files[2]["oversize"],
            Json({{"capacity", 131072}, {"designBytes", 72000}, {"paddingBytes", 976576}, {"cut", cut}}));
  EXPECT_EQ(files[2]["hint"], paddedHint);
  EXPECT_EQ(files[3]["oversize"],
            Json({{"capacity", 131072}, {"designBytes", 30000}, {"paddingBytes", 170000}, {"cut", nullptr}}));
  // Both sides are false for the first file and true for the others: only the checksum error has a
  // line to name.
  for (const Json& file : files) EXPECT_EQ(file["line"].is_null(), file != files[0]) << file["file"];

  // The cut file loads and stores the design.
  ASSERT_EQ(std::system(("cd " + dir.Path().string() + " && " + cut + " 2>&1").c_str()), 0);
  const CliRun fits = RunCli({"info", "padded-cut.mcs"}, dir.Path());
  EXPECT_EQ(fits.status, 0);
  EXPECT_NE(fits.out.find("  sends       72000 bytes\n"), std::string::npos) << fits.out;
}

TEST(CliInfo, SaysWhatTheLargestFilesNeed) {
  ScratchDir dir;
  // 40000 bytes and the closing one make 40001. That is more than the 32768 bytes of 256 kBit, so
  // only the 1 MBit type is left and the 256k board is reported as failing with 205. The status is
  // still 0, as the file loads on the larger board.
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
  // Only the closing FF byte is left to send, and the text has to say "1 byte" in the singular.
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
  // Besides the status and the start of the message, standard output must be empty: a refused
  // command line gives no part of a report.
  for (const auto& c : cases) {
    const CliRun run = RunCli(c.args, dir.Path());
    EXPECT_EQ(run.status, 64) << c.err;
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
    EXPECT_EQ(run.out, "");
  }
  // After "--" a name that looks like an option is a file.
  const CliRun run = RunCli({"info", "--", "--format"}, dir.Path());
  // "--format" is taken as a file name whose format is unknown, hence 21 and not the usage error
  // 64. The report opens with that name and a newline, 9 characters.
  EXPECT_EQ(run.status, 21);
  EXPECT_EQ(run.out.substr(0, 9), "--format\n");
}

}  // namespace
}  // namespace tavrenk
