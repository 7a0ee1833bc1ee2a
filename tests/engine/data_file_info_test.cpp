#include "engine/data_file_info.h"

#include <gtest/gtest.h>

#include "support/data_files.h"

namespace tavrenk {
namespace {

using namespace testing;

std::string BitOf(std::size_t bytes) {
  const auto data = PatternBytes(bytes);
  return BitFile(std::string(data.begin(), data.end()));
}

struct InfoCase {
  const char* name;
  std::string fileName;
  std::string content;
  int status;
  std::uint32_t bytesSent;              // when it loads
  std::vector<std::uint8_t> promTypes;  // that hold it
  DownloadResult on256kBoard = DownloadResult::kSuccess;
};

TEST(DataFileInfo, TheLoadersDecideWhichPromTypesHoldAFile) {
  const std::vector<std::uint8_t> all{0, 1, 2, 3, 4, 5};
  const std::vector<std::uint8_t> fromSecond{1, 2, 3, 4, 5};
  const InfoCase cases[] = {
      {"MCS at the smallest type's limit", "a.mcs", McsFile(PatternBytes(2267)), 0, 2267, all},
      {"MCS one byte more", "a.mcs", McsFile(PatternBytes(2268)), 0, 2268, fromSecond},
      {"RBT at the smallest type's limit", "a.rbt", RbtFile(PatternBytes(2266)), 0, 2267, all},
      {"RBT whose closing byte reaches it", "a.rbt", RbtFile(PatternBytes(2267)), 0, 2268, fromSecond},
      {"BIT at the smallest type's limit", "a.bit", BitOf(2266), 0, 2267, all},
      {"BIT whose closing byte reaches it", "a.BIT", BitOf(2267), 0, 2268, fromSecond},
      {"MCS that fills a 256-kbit board", "a.mcs", McsFile(PatternBytes(32768)), 0, 32768, {5}},
      {"MCS too large for a 256-kbit board",
       "a.mcs",
       McsFile(PatternBytes(32769)),
       0,
       32769,
       {5},
       DownloadResult::kMcsOnly256k},
      {"BIT that fills a 256-kbit board", "a.bit", BitOf(32767), 0, 32768, {5}},
      {"BIT too large for a 256-kbit board", "a.bit", BitOf(32768), 0, 32769, {5}, DownloadResult::kRbtOnly256k},
      {"MCS too large for every type", "a.mcs", McsFile(PatternBytes(131072)), 111, 0, {}},
      {"RBT too large for every type", "a.rbt", RbtFile(PatternBytes(131071)), 204, 0, {}},
      {"a fault in the file", "a.mcs", McsFile(PatternBytes(10)) + ":00000001FE\r\n", 106, 0, {}},
      {"a bit file cut short", "a.bit", BitOf(100).substr(0, 90), 305, 0, {}},
      {"another extension", "a.hex", McsFile(PatternBytes(10)), 21, 0, {}},
  };
  ScratchDir dir;
  for (const InfoCase& c : cases) {
    const DataFileInfo info = InspectDataFile(dir.Write(c.fileName, c.content));
    EXPECT_EQ(info.status, c.status) << c.name << ": " << info.message;
    EXPECT_EQ(info.Loads(), c.status == 0) << c.name;
    EXPECT_EQ(info.bytesSent, c.bytesSent) << c.name;
    EXPECT_EQ(info.promTypes, c.promTypes) << c.name;
    EXPECT_EQ(info.on256kBoard, c.on256kBoard) << c.name;
    EXPECT_EQ(info.message.empty(), c.status == 0) << c.name;
  }
}

TEST(DataFileInfo, GivesTheDownloadsMessageAndTheHeadersFacts) {
  ScratchDir dir;
  const std::string missing = (dir.Path() / "missing.rbt").string();
  const DataFileInfo none = InspectDataFile(missing);
  EXPECT_EQ(none.format, DataFormat::kRbt);
  EXPECT_EQ(none.status, 20);
  EXPECT_EQ(none.message, "Can't open data file " + missing + ": No such file or directory");

  const DataFileInfo bit = InspectDataFile(dir.Write(
      "top.bit", BitFile("\x01\x02", {"top.ncd;UserID=0xFFFFFFFF", "xc3s50an-tqg144", "2026/12/23", "19:30"})));
  EXPECT_EQ(bit.format, DataFormat::kBit);
  EXPECT_EQ(bit.design.designName, "top.ncd;UserID=0xFFFFFFFF");
  EXPECT_EQ(bit.design.part, "xc3s50an-tqg144");
  EXPECT_EQ(bit.design.date, "2026/12/23");
  EXPECT_EQ(bit.design.time, "19:30");

  const std::string header =
      "Xilinx ASCII Bitstream\nCreated by Bitstream E.33\nDesign name: \ttop.ncd \nArchitecture:\tspartan2\n"
      "Part:        \t2s30vq100\nDate:        \tSat Mar 12 18:19:05 2005\nBits:        \t8\n11111111\n";
  const DataFileInfo rbt = InspectDataFile(dir.Write("top.rbt", header));
  EXPECT_EQ(rbt.status, 0) << rbt.message;
  EXPECT_EQ(rbt.design.designName, "top.ncd");
  EXPECT_EQ(rbt.design.part, "2s30vq100");
  EXPECT_EQ(rbt.design.date, "Sat Mar 12 18:19:05 2005");
  EXPECT_EQ(rbt.design.time, "");

  const DataFileInfo older = InspectDataFile(
      dir.Write("old.rbt", "Xilinx LCA TEST1.LCA 2064LPC68\nFile TEST1.rbt\n3\n4\n5\n6\n7\n11111111\n"));
  EXPECT_EQ(older.design.designName, "TEST1.LCA");
  EXPECT_EQ(older.design.part, "2064LPC68");

  const DataFileInfo mcs = InspectDataFile(dir.Write("a.mcs", McsFile(PatternBytes(10))));
  EXPECT_EQ(mcs.format, DataFormat::kMcs);
  EXPECT_EQ(mcs.design.designName, "");
}

}  // namespace
}  // namespace tavrenk
