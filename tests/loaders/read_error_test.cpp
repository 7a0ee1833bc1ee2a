#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "support/board_run.h"
#include "support/data_files.h"
#include "support/sources.h"

namespace tavrenk {
namespace {

using namespace testing;

TEST(ReadError, NeverPassesAsACompleteLoad) {
  const auto data = PatternBytes(3000);
  const struct {
    Format format;
    std::string text;
  } files[] = {{Format::kMcs, McsFile(data)}, {Format::kRbt, RbtFile(data, 64)}};
  for (const auto& file : files) {
    // Cut anywhere, including right at a line end and after the whole file
    // (a truncated RBT file would otherwise look complete).
    for (std::size_t good :
         {std::size_t{0}, std::size_t{100}, file.text.size() / 2, file.text.find('\n', 2000) + 1, file.text.size()}) {
      FailingAfter source(file.text, good);
      const BoardRun run = LoadOnBoard(file.format, source);
      EXPECT_EQ(run.result, DownloadResult::kReadError) << int(file.format) << " at " << good;
      EXPECT_FALSE(run.board->TargetReleased());
    }
  }
}

}  // namespace
}  // namespace tavrenk
