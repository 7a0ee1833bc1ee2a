#include "engine/progress_lines.h"

#include <charconv>

namespace tavrenk {

namespace {

constexpr std::string_view kProgressWord = "progress";
constexpr std::string_view kResultWord = "result";
constexpr std::string_view kUnknownTotal = "-";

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

}  // namespace

std::string ProgressLine(const DownloadProgress& progress) {
  const std::string total = progress.totalBytes ? std::to_string(*progress.totalBytes) : std::string(kUnknownTotal);
  return std::string(kProgressWord) + ' ' + std::string(StageKeyword(progress.stage)) + ' ' +
         std::to_string(progress.bytesRead) + ' ' + total;
}

std::string ResultLine(int code) { return std::string(kResultWord) + ' ' + std::to_string(code); }

ProgressLineRead ReadProgressLine(std::string_view line, std::optional<std::uint64_t> knownTotal) {
  const std::string_view word = NextWord(line);
  if (word == kResultWord) {
    if (const std::optional<int> code = NumberOf<int>(line)) return {std::nullopt, code};
    return {};
  }
  if (word != kProgressWord) return {};
  const std::optional<DownloadStage> stage = StageOfKeyword(NextWord(line));
  const std::optional<std::uint64_t> bytes = NumberOf<std::uint64_t>(NextWord(line));
  const std::string_view total = line;
  if (!stage || !bytes) return {};
  DownloadProgress progress{*stage, *bytes, knownTotal};
  if (total != kUnknownTotal) {
    progress.totalBytes = NumberOf<std::uint64_t>(total);
    if (!progress.totalBytes) return {};
  }
  return {progress, std::nullopt};
}

}  // namespace tavrenk
