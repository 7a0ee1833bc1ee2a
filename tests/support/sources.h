#pragma once

// Byte sources that behave as devices do, and a memory gauge, for tests.
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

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

// Streams head, then body repeated, then tail, made as they are read: an
// input of any size that the test itself never holds.
class RepeatedSource final : public ByteSource {
 public:
  RepeatedSource(std::string head, std::string body, std::uint64_t repeats, std::string tail)
      : head_(std::move(head)),
        body_(std::move(body)),
        tail_(std::move(tail)),
        bodyEnd_(head_.size() + body_.size() * repeats) {}
  ReadChunk Read(std::span<char> buffer) override {
    std::size_t n = 0;
    while (n < buffer.size() && position_ < bodyEnd_ + tail_.size()) {
      const std::string_view piece = Piece();
      const std::size_t take = std::min(buffer.size() - n, piece.size());
      std::memcpy(buffer.data() + n, piece.data(), take);
      n += take;
      position_ += take;
    }
    return ReadChunk{n, 0};
  }
  std::optional<std::uint64_t> Size() const override { return bodyEnd_ + tail_.size(); }
  // The bytes handed out so far.
  std::uint64_t Served() const { return position_; }

 private:
  // The rest of the part that position_ is in.
  std::string_view Piece() const {
    if (position_ < head_.size()) return std::string_view(head_).substr(position_);
    if (position_ < bodyEnd_) return std::string_view(body_).substr((position_ - head_.size()) % body_.size());
    return std::string_view(tail_).substr(position_ - bodyEnd_);
  }

  std::string head_;
  std::string body_;
  std::string tail_;
  std::uint64_t bodyEnd_;
  std::uint64_t position_ = 0;
};

// The process's peak resident memory so far.
inline long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace tavrenk::testing
