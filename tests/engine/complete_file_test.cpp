#include "engine/complete_file.h"

#include <gtest/gtest.h>

#include "support/data_files.h"

namespace tavrenk {
namespace {

using namespace testing;

// Whether a load on change may send the file now: the loaders' own reading
// of each format decides.
TEST(CompleteFile, EachFormatIsWholeByItsLoadersOwnRule) {
  const std::string mcs = McsFile(PatternBytes(100));
  const std::string header =
      "Xilinx ASCII Bitstream\nCreated by hand\nDesign name: top\nArchitecture: spartan\n"
      "Part: 3s50\nDate: today\n";
  const std::string bits = "0101010101010101\n0000000011111111\n";
  const auto data = PatternBytes(20000);
  const std::string bit = BitFile(std::string(data.begin(), data.end()));
  const struct {
    const char* name;
    const char* fileName;
    std::string content;
    bool whole;
  } cases[] = {
      {"MCS: whole", "d.mcs", mcs, true},
      {"MCS: blank lines and a Ctrl-Z after the end record", "d.mcs", mcs + "\r\n  \r\n\x1A", true},
      {"MCS: empty", "d.mcs", "", false},
      {"MCS: cut before the end record", "d.mcs", mcs.substr(0, mcs.size() - 13), false},
      {"MCS: cut within the end record", "d.mcs", mcs.substr(0, mcs.size() - 4), false},
      {"MCS: a record of 128 bytes, then the end record", "d.mcs",
       ":020000020000FC\n" + McsRecord(0, 0, PatternBytes(128)) + "\n:00000001FF\n", true},
      {"MCS: a record of 128 bytes cut short", "d.mcs", ":020000020000FC\n" + McsRecord(0, 0, PatternBytes(128)),
       false},
      {"MCS: an end record in the middle only", "d.mcs", ":020000020000FC\n:00000001FF\n:0100000055AA\n", false},
      {"MCS: a fault no writing mends: the download tells it", "d.mcs", mcs + ":00000001ff\n", true},
      {"MCS: a record with a wrong checksum, then the end record", "d.mcs",
       ":020000020000FC\n:0100000055AB\n:00000001FF\n", true},
      {"RBT: a Bits: line and that many bits", "d.rbt", header + "Bits: 32\n" + bits, true},
      {"RBT: fewer bits than the Bits: line gives", "d.rbt", header + "Bits: 33\n" + bits, false},
      {"RBT: Bits: with blanks after the number", "d.rbt", header + "Bits:\t 40 \n" + bits, false},
      {"RBT: a line that only contains Bits: somewhere is no Bits: line", "d.rbt",
       header + "Total Bits: 99999\n" + bits, true},
      {"RBT: a Bits: line longer than such a line can be", "d.rbt",
       header + "Bits: 99999" + std::string(60, ' ') + "\n" + bits, true},
      {"RBT: no Bits: line", "d.rbt", header + "seventh\n" + bits, true},
      {"BIT: whole", "d.bit", bit, true},
      {"BIT: with bytes after it", "d.bit", bit + "xyz", true},
      {"BIT: empty", "d.bit", "", false},
      {"BIT: cut in the header", "d.bit", bit.substr(0, 30), false},
      {"BIT: cut in the bitstream", "d.bit", bit.substr(0, bit.size() - 1), false},
      {"BIT: not a bitstream file: the download tells why", "d.bit", "hello, world", true},
  };
  ScratchDir dir;
  for (const auto& c : cases) EXPECT_EQ(DataFileLooksComplete(dir.Write(c.fileName, c.content)), c.whole) << c.name;
}

}  // namespace
}  // namespace tavrenk
