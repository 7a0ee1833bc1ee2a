#include "common/text_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tavrenk {

TextReader::TextReader(ByteSource& source, std::size_t bufferSize)
    : source_(source), buffer_(bufferSize == 0 ? 1 : bufferSize) {}

bool TextReader::Refill() {
  if (ended_) return false;
  if (cancelled_ && cancelled_()) {
    ended_ = true;
    errorNumber_ = ECANCELED;
    return false;
  }
  const ReadChunk chunk = source_.Read(buffer_);
  if (chunk.count == 0) {
    ended_ = true;
    errorNumber_ = chunk.errorNumber;
    return false;
  }
  position_ = 0;
  filled_ = chunk.count;
  const void* ctrlZ = binary_ ? nullptr : std::memchr(buffer_.data(), kCtrlZ, filled_);
  contentEnd_ = ctrlZ ? static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - buffer_.data()) : filled_;
  bytesRead_ += chunk.count;
  if (observer_) observer_(bytesRead_);
  return true;
}

void TextReader::SkipLineEnd() {
  const int c = Peek();
  if (!IsLineEndByte(c)) return;
  Advance();
  if (c == kCr && Peek() == kLf) Advance();
  ++lineEnds_;
}

void TextReader::ReadLine(std::string& line, std::size_t maxKeep) {
  line.clear();
  for (std::string_view chunk = Buffered(); !chunk.empty(); chunk = Buffered()) {
    std::size_t n = 0;
    while (n < chunk.size() && !IsLineEndByte(chunk[n])) ++n;
    line.append(chunk.substr(0, std::min(n, maxKeep - std::min(maxKeep, line.size()))));
    Consume(n);
    if (n < chunk.size()) break;
  }
  SkipLineEnd();
}

void TextReader::SkipLine() {
  for (std::string_view chunk = Buffered(); !chunk.empty(); chunk = Buffered()) {
    std::size_t n = 0;
    while (n < chunk.size() && !IsLineEndByte(chunk[n])) ++n;
    Consume(n);
    if (n < chunk.size()) break;
  }
  SkipLineEnd();
}

bool TextReader::SkipWhiteThenAtEnd(std::uint64_t* lineEnds) {
  for (int c = Peek(); c != kEnd; c = Peek()) {
    if (c > ' ') return false;
    if (IsLineEndByte(c)) {
      SkipLineEnd();
      if (lineEnds) ++*lineEnds;
      continue;
    }
    Advance();
  }
  return true;
}

}  // namespace tavrenk
