#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_source.h"

namespace tavrenk {

inline constexpr char kCtrlZ = 26;
inline constexpr char kCr = 13;
inline constexpr char kLf = 10;

// Reads a text file by the rules every reader of this program shares:
// a line ends at CR, CR LF or a lone LF; a Ctrl-Z ends the readable content
// exactly as the physical end does; a failed read ends it too, and is kept
// for the caller to report. Only a small buffer is held, never the file.
class TextReader {
 public:
  static constexpr int kEnd = -1;

  explicit TextReader(ByteSource& source, std::size_t bufferSize = 16384);

  // For binary files: a Ctrl-Z is a byte like any other. Call before the
  // first read.
  void ReadAsBinary() { binary_ = true; }

  // Called after each refill with the number of bytes read from the source
  // so far: a cheap, rare progress tick.
  void SetProgressObserver(std::function<void(std::uint64_t)> observer) { observer_ = std::move(observer); }
  // Asked before each refill: true ends the content as a failed read
  // (ECANCELED) does, so that a long stretch the readers skip without
  // sending (blanks, an endless input) still stops on a cancel.
  void SetCancelCheck(std::function<bool()> cancelled) { cancelled_ = std::move(cancelled); }

  // The next byte (0..255), or kEnd.
  int Peek() {
    if (position_ == filled_ && !Refill()) return kEnd;
    const char c = buffer_[position_];
    if (c == kCtrlZ && !binary_) {
      ended_ = true;
      return kEnd;
    }
    return static_cast<unsigned char>(c);
  }
  void Advance() { ++position_; }
  int Get() {
    const int c = Peek();
    if (c != kEnd) Advance();
    return c;
  }
  bool AtEnd() { return Peek() == kEnd; }

  // The bytes already buffered from the next one on, up to a Ctrl-Z: for
  // readers that scan many bytes at once. Empty at the end.
  std::string_view Buffered() {
    if (position_ == filled_ && !Refill()) return {};
    if (position_ == contentEnd_ && contentEnd_ < filled_) ended_ = true;  // at a Ctrl-Z
    return std::string_view(buffer_.data() + position_, contentEnd_ - position_);
  }
  // Passes over n bytes of what Buffered() showed.
  void Consume(std::size_t n) { position_ += n; }

  static bool IsLineEndByte(int c) { return c == kCr || c == kLf; }

  // Passes over one line end (CR, CR LF or LF) if one comes next.
  void SkipLineEnd();
  // Reads up to the line end, keeps at most maxKeep bytes of the line and
  // passes over the rest and the line end. At the end it yields "".
  void ReadLine(std::string& line, std::size_t maxKeep);
  // Passes over one line, its line end included.
  void SkipLine();
  // Skips every byte from 0 to 32 other than Ctrl-Z, then tells whether
  // the content has ended. lineEnds, if given, grows by the line ends passed.
  bool SkipWhiteThenAtEnd(std::uint64_t* lineEnds = nullptr);

  // The 1-based number of the line the next byte stands in: every line end
  // passed so far counts.
  std::uint64_t LineNumber() const { return lineEnds_ + 1; }
  // The number of bytes passed so far.
  std::uint64_t Offset() const { return bytesRead_ - (filled_ - position_); }

  bool Failed() const { return errorNumber_ != 0; }
  int ErrorNumber() const { return errorNumber_; }
  std::uint64_t BytesRead() const { return bytesRead_; }
  bool SourceChanged() const { return source_.ChangedSinceOpen(); }

 private:
  bool Refill();

  ByteSource& source_;
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  std::size_t contentEnd_ = 0;  // the first Ctrl-Z in the buffer, or filled_
  std::uint64_t bytesRead_ = 0;
  std::uint64_t lineEnds_ = 0;
  bool ended_ = false;
  bool binary_ = false;
  int errorNumber_ = 0;
  std::function<void(std::uint64_t)> observer_;
  std::function<bool()> cancelled_;
};

}  // namespace tavrenk
