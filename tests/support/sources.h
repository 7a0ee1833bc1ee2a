#pragma once

// Byte sources that behave as devices do, and a memory gauge, for tests.
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "common/byte_source.h"

namespace tavrenk::testing {

// Serves the first `good` bytes of data, then fails as a broken disk does.
class FailingAfter final : public ByteSource {
 public:
  FailingAfter(std::string data, std::size_t good) : data_(std::move(data)), good_(std::min(good, data_.size())) {}
  explicit FailingAfter(std::string data) : FailingAfter(data, data.size()) {}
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

// The process's peak resident memory so far.
inline long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace tavrenk::testing
