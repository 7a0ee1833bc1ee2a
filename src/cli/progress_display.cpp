#include "cli/progress_display.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "engine/progress_lines.h"

namespace tavrenk {

ProgressDisplay::ProgressDisplay(ProgressMode mode, std::function<void()> onLost)
    : mode_(mode), enabled_(mode == ProgressMode::kLines || ::isatty(STDERR_FILENO) == 1), onLost_(std::move(onLost)) {}

ProgressCallback ProgressDisplay::Callback() {
  if (!enabled_) return {};
  if (mode_ == ProgressMode::kLines) return [this](const DownloadProgress& p) { WriteLine(p); };
  return [this](const DownloadProgress& p) { ShowOnTerminal(p); };
}

void ProgressDisplay::Clear() {
  if (shown_) std::fprintf(stderr, "\r%*s\r", 60, "");
  shown_ = false;
}

void ProgressDisplay::ShowOnTerminal(const DownloadProgress& p) {
  const std::string stage(StageName(p.stage));
  const auto bytes = static_cast<unsigned long long>(p.bytesRead);
  if (p.stage == DownloadStage::kSending && p.totalBytes && *p.totalBytes > 0) {
    std::fprintf(stderr, "\r%-20s %3llu%% of %llu bytes   ", stage.c_str(), bytes * 100 / *p.totalBytes,
                 static_cast<unsigned long long>(*p.totalBytes));
  } else if (p.stage == DownloadStage::kSending) {
    std::fprintf(stderr, "\r%-20s %llu bytes read      ", stage.c_str(), bytes);
  } else {
    std::fprintf(stderr, "\r%-40s", (stage + "...").c_str());
  }
  std::fflush(stderr);
  shown_ = true;
}

void ProgressDisplay::WriteLine(const DownloadProgress& p) { PutLine(ProgressLine(p)); }

void ProgressDisplay::WritePlace(const FilePlace& place) {
  if (mode_ == ProgressMode::kLines && place.unit != FilePlace::Unit::kNone) PutLine(PlaceLine(place));
}

void ProgressDisplay::WriteResult(int code) {
  if (mode_ == ProgressMode::kLines) PutLine(ResultLine(code));
}

void ProgressDisplay::PutLine(const std::string& line) {
  const int written = std::fprintf(stderr, "%s\n", line.c_str());
  if (written < 0 && errno == EPIPE && onLost_) onLost_();
  std::clearerr(stderr);
}

}  // namespace tavrenk
