#pragma once

// What the fuzz targets share: a failed property aborts with its reason, so
// that libFuzzer keeps the input that broke it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/byte_source.h"

namespace tavrenk::fuzz {

[[noreturn]] inline void Broken(const char* property, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, property);
  std::abort();
}

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::tavrenk::fuzz::Broken(#condition, __FILE__, __LINE__))

// Hands out the bytes at most `chunk` at a time, as a pipe or a slow device
// does: every buffer boundary of the readers falls somewhere else.
class ChunkedSource final : public ByteSource {
 public:
  ChunkedSource(std::string_view data, std::size_t chunk) : data_(data), chunk_(chunk) {}
  ReadChunk Read(std::span<char> buffer) override {
    const std::size_t n = std::min({buffer.size(), chunk_, data_.size() - position_});
    if (n == 0) return ReadChunk{};
    std::memcpy(buffer.data(), data_.data() + position_, n);
    position_ += n;
    return ReadChunk{n, 0};
  }

 private:
  std::string_view data_;
  std::size_t chunk_;
  std::size_t position_ = 0;
};

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace tavrenk::fuzz
