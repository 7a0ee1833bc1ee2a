#include "engine/progress_lines.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace tavrenk {

namespace {

constexpr std::string_view kProgressWord = "progress";
constexpr std::string_view kPlaceWord = "place";
constexpr std::string_view kResultWord = "result";
constexpr std::string_view kUnknownTotal = "-";
constexpr std::string_view kLineWord = "line";
constexpr std::string_view kByteWord = "byte";
constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// The next word of a line, up to a space; the line moves past it.
std::string_view NextWord(std::string_view& line) {
  const std::size_t space = line.find(' ');
  const std::string_view word = line.substr(0, space);
  line = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
  return word;
}

template <typename Number>
std::optional<Number> NumberOf(std::string_view word) {
  Number value{};
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (word.empty() || error != std::errc{} || end != word.data() + word.size()) return std::nullopt;
  return value;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An integer as std::to_string writes one, of any length: "0", "-7", "256".
bool IsWrittenInteger(std::string_view word) {
  const bool negative = word.starts_with('-');
  if (negative) word.remove_prefix(1);
  const bool digits = !word.empty() && std::all_of(word.begin(), word.end(), IsDigit);
  return digits && (word.front() != '0' || (word.size() == 1 && !negative));
}

bool IsPlain(char c) { return c >= 0x20 && c < 0x7F && c != '\\'; }

std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (IsPlain(c)) {
      out += c;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    out.append("\\x").append(1, kHexDigits[byte >> 4]).append(1, kHexDigits[byte & 0xF]);
  }
  return out;
}

std::optional<std::string> Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (text.size() - i < 4) return std::nullopt;
    const std::size_t high = kHexDigits.find(text[i + 2]);
    const std::size_t low = kHexDigits.find(text[i + 3]);
    if (text[i + 1] != 'x' || high == std::string_view::npos || low == std::string_view::npos) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 3;
  }
  return out;
}

std::string_view UnitWord(FilePlace::Unit unit) { return unit == FilePlace::Unit::kByte ? kByteWord : kLineWord; }

std::optional<FilePlace::Unit> UnitNamed(std::string_view word) {
  if (word == kLineWord) return FilePlace::Unit::kLine;
  if (word == kByteWord) return FilePlace::Unit::kByte;
  return std::nullopt;
}

ProgressLineRead ReadProgress(std::string_view line, std::string_view rest, std::optional<std::uint64_t> knownTotal) {
  const std::optional<DownloadStage> stage = StageOfKeyword(NextWord(rest));
  const std::optional<std::uint64_t> bytes = NumberOf<std::uint64_t>(NextWord(rest));
  if (!stage || !bytes) return {};
  ProgressLineRead read{ProgressLineRead::Kind::kProgress, DownloadProgress{*stage, *bytes, std::nullopt}};
  if (rest != kUnknownTotal) {
    read.progress.totalBytes = NumberOf<std::uint64_t>(rest);
    if (!read.progress.totalBytes) return {};
  }
  if (ProgressLine(read.progress) != line) return {};
  if (!read.progress.totalBytes) read.progress.totalBytes = knownTotal;
  return read;
}

ProgressLineRead ReadPlace(std::string_view line, std::string_view rest) {
  const std::optional<FilePlace::Unit> unit = UnitNamed(NextWord(rest));
  const std::optional<std::uint64_t> number = NumberOf<std::uint64_t>(NextWord(rest));
  std::optional<std::string> record = Unescaped(rest);
  if (!unit || !number || !record) return {};
  ProgressLineRead read{ProgressLineRead::Kind::kPlace};
  read.place = FilePlace{*unit, *number, std::move(*record)};
  if (PlaceLine(read.place) != line) return {};
  return read;
}

ProgressLineRead ReadResult(std::string_view rest) {
  if (!IsWrittenInteger(rest)) return {};
  ProgressLineRead read{ProgressLineRead::Kind::kResult};
  read.code = std::string(rest);
  return read;
}

}  // namespace

std::string ProgressLine(const DownloadProgress& progress) {
  const std::string total = progress.totalBytes ? std::to_string(*progress.totalBytes) : std::string(kUnknownTotal);
  return std::string(kProgressWord) + ' ' + std::string(StageKeyword(progress.stage)) + ' ' +
         std::to_string(progress.bytesRead) + ' ' + total;
}

std::string PlaceLine(const FilePlace& place) {
  std::string line =
      std::string(kPlaceWord) + ' ' + std::string(UnitWord(place.unit)) + ' ' + std::to_string(place.number);
  if (!place.record.empty()) line += ' ' + Escaped(place.record);
  return line;
}

std::string ResultLine(int code) { return std::string(kResultWord) + ' ' + std::to_string(code); }

ProgressLineRead ReadProgressLine(std::string_view line, std::optional<std::uint64_t> knownTotal) {
  std::string_view rest = line;
  const std::string_view word = NextWord(rest);
  if (word == kProgressWord) return ReadProgress(line, rest, knownTotal);
  if (word == kPlaceWord) return ReadPlace(line, rest);
  if (word == kResultWord) return ReadResult(rest);
  return {};
}

ProgressLineReader::ProgressLineReader(ProgressCallback progress, std::optional<std::uint64_t> knownTotal)
    : progress_(std::move(progress)), knownTotal_(knownTotal) {}

void ProgressLineReader::Take(std::string_view bytes) {
  // Only the new bytes are searched for a line end.
  while (!bytes.empty()) {
    const std::size_t lineEnd = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, lineEnd);
    const std::size_t room = kLongestLine - line_.size();
    line_.append(piece.substr(0, room));
    lineCut_ += piece.size() - std::min(room, piece.size());
    if (lineEnd == std::string_view::npos) return;
    TakeLine();
    bytes.remove_prefix(lineEnd + 1);
  }
}

void ProgressLineReader::End() {
  if (!line_.empty() || lineCut_ > 0) TakeLine();
}

void ProgressLineReader::TakeLine() {
  std::string line = std::move(line_);
  line_.clear();
  const std::uint64_t cut = lineCut_;
  lineCut_ = 0;
  if (cut > 0) {
    placeWordsNext_ = false;
    Keep(line + "... (" + std::to_string(cut) + " more bytes not shown)");
    return;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty()) return;
  ProgressLineRead read = ReadProgressLine(line, knownTotal_);
  const bool placeWords = std::exchange(placeWordsNext_, false);
  switch (read.kind) {
    case ProgressLineRead::Kind::kProgress:
      if (progress_) progress_(read.progress);
      return;
    case ProgressLineRead::Kind::kPlace:
      place_ = std::move(read.place);
      placeWordsNext_ = true;
      return;
    case ProgressLineRead::Kind::kResult: result_ = std::move(read.code); return;
    case ProgressLineRead::Kind::kMessage:
      if (!placeWords) Keep(std::move(line));
      return;
  }
}

void ProgressLineReader::Keep(std::string line) {
  if (messageBytes_ + line.size() > kLongestMessage || message_.size() == kMostMessageLines) {
    ++droppedLines_;
    droppedBytes_ += line.size();
    return;
  }
  messageBytes_ += line.size();
  message_.push_back(std::move(line));
}

std::vector<std::string> ProgressLineReader::MessageLines() const {
  std::vector<std::string> lines = message_;
  if (droppedLines_ > 0) {
    lines.push_back("... " + std::to_string(droppedLines_) + (droppedLines_ == 1 ? " more line (" : " more lines (") +
                    std::to_string(droppedBytes_) + " bytes) not shown");
  }
  return lines;
}

}  // namespace tavrenk
