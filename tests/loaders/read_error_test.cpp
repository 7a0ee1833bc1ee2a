#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "support/board_run.h"
#include "support/data_files.h"

namespace tavrenk {
namespace {

using namespace testing;

// Serves a prefix of the file, then the device fails.
class FailingAfter final : public ByteSource {
 public:
  FailingAfter(std::string data, std::size_t good) : data_(std::move(data)), good_(good) {}
  ReadChunk Read(std::span<char> buffer) override {
    const std::size_t n = std::min(buffer.size(), good_ - position_);
    if (n == 0) return ReadChunk{0, EIO};
    std::memcpy(buffer.data(), data_.data() + position_, n);
    position_ += n;
    return ReadChunk{n, 0};
  }

 private:
  std::string data_;
  std::size_t good_;
  std::size_t position_ = 0;
};

TEST(ReadError, NeverPassesAsACompleteLoad) {
  const auto data = PatternBytes(3000);
  const struct {
    Format format;
    std::string text;
  } files[] = {{Format::kMcs, McsFile(data)}, {Format::kRbt, RbtFile(data, 64)}};
  for (const auto& file : files) {
    // Cut anywhere, including right at a line end and after the whole file
    // (a truncated RBT file would otherwise look complete).
    for (std::size_t good : {std::size_t{0}, std::size_t{100}, file.text.size() / 2, file.text.find('\n', 2000) + 1,
                             file.text.size()}) {
      FailingAfter source(file.text, good);
      const BoardRun run = LoadOnBoard(file.format, source);
      EXPECT_EQ(run.result, DownloadResult::kReadError) << int(file.format) << " at " << good;
      EXPECT_FALSE(run.board->TargetReleased());
    }
  }
}

}  // namespace
}  // namespace tavrenk
