// The one table of statuses: codes, exit statuses, messages, file faults, help.
#include "link/download_result.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>

namespace tavrenk {
namespace {

TEST(DownloadResultTable, SharesTextsAndNamesEveryCode) {
  const std::pair<DownloadResult, DownloadResult> twins[] = {
      {DownloadResult::kMcsIllegalCharacter, DownloadResult::kRbtIllegalCharacter},
      {DownloadResult::kMcsLastLine, DownloadResult::kRbtLastLine},
      {DownloadResult::kCommunication, DownloadResult::kRbtCommunication},
      {DownloadResult::kMemoryTooSmall, DownloadResult::kRbtMemoryTooSmall},
      {DownloadResult::kMcsOnly256k, DownloadResult::kRbtOnly256k}};
  for (const auto& [a, b] : twins) EXPECT_EQ(DownloadMessage(a), DownloadMessage(b)) << CodeOf(a);
  EXPECT_EQ(DownloadMessage(DownloadResult::kMemoryTooSmall), "Selected memory type is to small");
  EXPECT_EQ(DownloadMessage(DownloadResult::kUnexpectedFormat), "Can't open this file - unexpected format");
  EXPECT_EQ(DownloadMessage(DownloadResult::kReadError, "a.rbt", EIO),
            "Error reading data file a.rbt: Input/output error");
  EXPECT_EQ(DownloadMessage(static_cast<DownloadResult>(57)), "Download failed with error code 57");
}

TEST(DownloadResultTable, BitstreamFileCodesAreFileErrors) {
  for (const DownloadResult code :
       {DownloadResult::kBitNotABitstream, DownloadResult::kBitHeaderCut, DownloadResult::kBitNoBitstream,
        DownloadResult::kBitUnknownField, DownloadResult::kBitDataCut}) {
    EXPECT_EQ(DownloadMessage(code).rfind("Error in file: ", 0), 0u) << CodeOf(code);
  }
}

// Every code whose message is one of the file's faults is one in the table,
// and no other: the place of a fault is shown for exactly these.
TEST(DownloadResultTable, FileFaultsAreTheErrorInFileMessages) {
  for (int code = 0; code < 400; ++code) {
    const std::string message = DownloadMessage(static_cast<DownloadResult>(code));
    EXPECT_EQ(IsFileFault(code), message.starts_with("Error in file: ")) << code << " " << message;
  }
  EXPECT_FALSE(IsFileFault(kStatusPortAddress));
}

TEST(DownloadResultTable, ExitStatusesFitEightBits) {
  const std::pair<int, int> cases[] = {{0, 0},     {20, 20},   {21, 21},   {22, 22},           {24, 24},   {30, 30},
                                       {44, 44},   {64, 64},   {66, 66},   {69, 69},           {73, 73},   {101, 101},
                                       {112, 112}, {206, 206}, {301, 151}, {302, 152},         {303, 153}, {304, 154},
                                       {305, 155}, {57, 57},   {306, 306}, {40, kExitBySignal}};
  for (const auto& [status, exit] : cases) EXPECT_EQ(ExitStatusOf(status), exit) << status;
}

// What a far side's result line may carry: a run's outcome, never a
// program's own status nor a code no run gives.
TEST(DownloadResultTable, RunOutcomesAreTheResultCodesAndTheRunsStatuses) {
  for (const int status : {0, 20, 21, 22, 23, 24, 30, 40, 41, 44, 64, 73, 101, 112, 201, 206, 301, 305}) {
    EXPECT_TRUE(IsRunOutcome(status)) << status;
  }
  for (const int status : {-1, 1, 25, 57, 66, 69, 113, 151, 207, 256, 306})
    EXPECT_FALSE(IsRunOutcome(status)) << status;
}

// tavrenk-cli --help's section, made from the table.
TEST(DownloadResultTable, TheHelpTellsEveryExitStatus) {
  EXPECT_EQ(ExitStatusHelp(),
            "Exit status: 0 success; 20 data file cannot be opened (or is not a regular file);\n"
            "  21 not an MCS, RBT or BIT file; 22 port address rejected; 23 data file read error;\n"
            "  24 data file changed while it was read; 30 port cannot be opened;\n"
            "  101-112, 201-206 the download's result code (110, 203: no answer from the board);\n"
            "  151-155 a .bit file's result code 301-305;\n"
            "  41-44 ssh board: no ssh, login refused, connection failed or dropped, no tavrenk-cli there;\n"
            "  64 usage error; 66 --watch cannot watch the folder;\n"
            "  73 trace, dump or standard output cannot be written;\n"
            "  130 cancelled by SIGINT, 143 by SIGTERM, 129 by a hang-up.\n");
}

}  // namespace
}  // namespace tavrenk
