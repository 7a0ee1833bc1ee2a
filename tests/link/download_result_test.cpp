// The one table of result codes and their messages.
#include "link/download_result.h"

#include <gtest/gtest.h>

#include <cerrno>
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

}  // namespace
}  // namespace tavrenk
