// What both loaders check of the board's answer after the data.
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
  };
  for (const Case& c : cases) {
    const auto data = PatternBytes(c.dataBytes);
    const std::string file = c.format == Format::kMcs ? McsFile(data, 64) : RbtFile(data, 64);
    const BoardRun run = LoadOnBoard(c.format, file, 5, c.board);
    EXPECT_EQ(run.result, c.expected) << c.name;
    EXPECT_EQ(run.board->TargetReleased(), c.expected == DownloadResult::kSuccess) << c.name;
  }
}

}  // namespace
}  // namespace tavrenk
