// What every loader checks of the board's answer after the data.
#include <gtest/gtest.h>

#include "support/board_run.h"
#include "support/data_files.h"

namespace tavrenk {
namespace {

using namespace testing;

TEST(BoardChecks, CountAndSizeOfTheBoard) {
  struct Case {
    const char* name;
    Format format;
    std::size_t dataBytes;
    BoardOptions board;
    DownloadResult expected;
  } cases[] = {
      // An MCS file may fill a 256-kbit board; an RBT file's closing byte counts too.
      {"MCS, 256k board, 32768 bytes", Format::kMcs, 32768, {.is256k = true}, DownloadResult::kSuccess},
      {"MCS, 256k board, 32769 bytes", Format::kMcs, 32769, {.is256k = true}, DownloadResult::kMcsOnly256k},
      {"RBT, 256k board, 32767 bytes", Format::kRbt, 32767, {.is256k = true}, DownloadResult::kSuccess},
      {"RBT, 256k board, 32768 bytes", Format::kRbt, 32768, {.is256k = true}, DownloadResult::kRbtOnly256k},
      {"MCS, miscounting board", Format::kMcs, 100, {.miscount = true}, DownloadResult::kCommunication},
      {"RBT, miscounting board", Format::kRbt, 100, {.miscount = true}, DownloadResult::kRbtCommunication},
      {"MCS, miscount wins over size",
       Format::kMcs,
       40000,
       {.is256k = true, .miscount = true},
       DownloadResult::kCommunication},
      {"RBT, miscount wins over size",
       Format::kRbt,
       40000,
       {.is256k = true, .miscount = true},
       DownloadResult::kRbtCommunication},
      {"MCS, absent board", Format::kMcs, 100, {.absent = true}, DownloadResult::kCommunication},
      {"RBT, absent board", Format::kRbt, 100, {.absent = true}, DownloadResult::kRbtCommunication},
      // A .bit file's bitstream goes as an RBT file's bits do, closing byte included.
      {"BIT, 256k board, 32767 bytes", Format::kBit, 32767, {.is256k = true}, DownloadResult::kSuccess},
      {"BIT, 256k board, 32768 bytes", Format::kBit, 32768, {.is256k = true}, DownloadResult::kRbtOnly256k},
      {"BIT, miscounting board", Format::kBit, 100, {.miscount = true}, DownloadResult::kRbtCommunication},
      {"BIT, absent board", Format::kBit, 100, {.absent = true}, DownloadResult::kRbtCommunication},
  };
  const auto fileOf = [](Format format, const std::vector<std::uint8_t>& data) {
    switch (format) {
      case Format::kMcs: return McsFile(data, 64);
      case Format::kRbt: return RbtFile(data, 64);
      case Format::kBit: return BitFile(std::string(data.begin(), data.end()));
    }
    return std::string();
  };
  for (const Case& c : cases) {
    const auto data = PatternBytes(c.dataBytes);
    const std::string file = fileOf(c.format, data);
    const BoardRun run = LoadOnBoard(c.format, file, 5, c.board);
    EXPECT_EQ(run.result, c.expected) << c.name;
    EXPECT_EQ(run.board->TargetReleased(), c.expected == DownloadResult::kSuccess) << c.name;
  }
}

}  // namespace
}  // namespace tavrenk
