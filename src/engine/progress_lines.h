#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/download.h"
#include "loaders/transfer.h"

namespace tavrenk {

// The lines "tavrenk-cli write --progress=lines" writes on standard error
// for a program that reads them (the ssh board reads them back):
//   progress STAGE BYTES TOTAL   (TOTAL "-" when the size is unknown)
//   place line N [RECORD]        where a fault of the file was found, just
//   place byte N                 before the line that says it in words
//   result CODE                  (the run's whole result code, last)
// Any other line is part of the run's message. In RECORD, a backslash and
// every byte that is not printable ASCII is written \xHH.
std::string ProgressLine(const DownloadProgress& progress);
std::string PlaceLine(const FilePlace& place);
std::string ResultLine(int code);

struct ProgressLineRead {
  enum class Kind : std::uint8_t { kMessage, kProgress, kPlace, kResult };
  Kind kind = Kind::kMessage;
  DownloadProgress progress = {};  // kProgress
  FilePlace place = {};            // kPlace
  std::string code = {};           // kResult: the code as written, for its reader to judge
};

// What a line is. Only a line exactly as the writers above write it is one
// of theirs; anything else is a line of the message. knownTotal stands in
// for a TOTAL of "-".
ProgressLineRead ReadProgressLine(std::string_view line, std::optional<std::uint64_t> knownTotal = std::nullopt);

// Reads the standard error of a far side's "write --progress=lines" as it
// comes, in pieces of any size: progress is passed on at once, the place
// and the result are kept, and the other lines are kept as the message,
// bounded: a line at most kLongestLine bytes (a longer one is kept cut,
// with the count of the rest), the message at most kLongestMessage bytes in
// kMostMessageLines lines (the lines past it counted, and said in a last
// line). The line the place
// stands for is not kept: its reader says the place in its own words.
class ProgressLineReader {
 public:
  static constexpr std::size_t kLongestLine = 64 * 1024;
  static constexpr std::size_t kLongestMessage = 4 * kLongestLine;
  static constexpr std::size_t kMostMessageLines = 256;

  explicit ProgressLineReader(ProgressCallback progress = {}, std::optional<std::uint64_t> knownTotal = std::nullopt);

  void Take(std::string_view bytes);
  // The stream has ended: a last line without its line end counts too.
  void End();

  const std::optional<std::string>& Result() const { return result_; }
  const std::optional<FilePlace>& Place() const { return place_; }
  // The message lines kept, and a last one saying what was dropped, if any.
  std::vector<std::string> MessageLines() const;
  // What is held now: the message kept and the line being read.
  std::size_t HeldBytes() const { return messageBytes_ + line_.size(); }

 private:
  void TakeLine();
  void Keep(std::string line);

  ProgressCallback progress_;
  std::optional<std::uint64_t> knownTotal_;
  std::string line_;           // the line being read, at most kLongestLine bytes
  std::uint64_t lineCut_ = 0;  // bytes of it past kLongestLine
  std::optional<std::string> result_;
  std::optional<FilePlace> place_;
  bool placeWordsNext_ = false;  // the next message line is the place in words
  std::vector<std::string> message_;
  std::size_t messageBytes_ = 0;
  std::uint64_t droppedLines_ = 0;  // past kLongestMessage
  std::uint64_t droppedBytes_ = 0;
};

}  // namespace tavrenk
