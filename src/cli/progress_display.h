#pragma once

#include <functional>

#include "engine/download.h"

namespace tavrenk {

enum class ProgressMode { kTerminal, kLines };

// Progress of a run on standard error: on a terminal a line that rewrites
// itself; with kLines the progress lines of engine/progress_lines.h,
// whatever standard error is. onLost is called when standard error has
// gone (the other end of a pipe closed).
class ProgressDisplay {
 public:
  ProgressDisplay(ProgressMode mode, std::function<void()> onLost = {});
  ~ProgressDisplay() { Clear(); }
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

  // Empty when nothing is to be shown.
  ProgressCallback Callback();
  // Takes a terminal line away before a message is printed.
  void Clear();
  // With kLines, the "place" line of a place in the data file, if any.
  void WritePlace(const FilePlace& place);
  // With kLines, the closing "result CODE" line, after the message.
  void WriteResult(int code);

 private:
  void ShowOnTerminal(const DownloadProgress& p);
  void WriteLine(const DownloadProgress& p);
  void PutLine(const std::string& line);

  ProgressMode mode_;
  bool enabled_;
  bool shown_ = false;
  std::function<void()> onLost_;
};

}  // namespace tavrenk
