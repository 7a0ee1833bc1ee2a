#include "engine/data_file_watch.h"

#include <poll.h>
#include <sys/stat.h>

#include "common/text.h"
#include "engine/complete_file.h"

namespace tavrenk {

std::unique_ptr<DataFileWatch> DataFileWatch::Open(const std::string& path, std::string& error) {
  std::unique_ptr<FileWatch> watch = FileWatch::Open(path, error);
  if (!watch) return nullptr;
  return std::unique_ptr<DataFileWatch>(new DataFileWatch(std::move(watch), path));
}

std::optional<FileVersion> DataFileWatch::VersionOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileVersion::Of(info);
}

void DataFileWatch::NoteLoaded() { loaded_ = VersionOf(path_); }

FileWatch::Wake DataFileWatch::WaitForFinishedChange(std::chrono::milliseconds settle, int wakeDescriptor,
                                                     std::string& error, const std::function<void()>& onIncomplete) {
  for (;;) {
    const FileWatch::Wake wake = watch_->WaitForChange(settle, wakeDescriptor, error);
    if (wake != FileWatch::Wake::kChanged) return wake;
    if (VersionOf(path_) == loaded_) continue;  // touched, not changed
    // A huge file takes long to look through: a wake-up must not wait for it.
    const auto woken = [wakeDescriptor] {
      pollfd wake{wakeDescriptor, POLLIN, 0};
      return wakeDescriptor >= 0 && ::poll(&wake, 1, 0) > 0;
    };
    const bool whole = DataFileLooksComplete(path_, woken);
    if (woken()) return FileWatch::Wake::kCancelled;
    if (whole) return wake;
    if (onIncomplete) onIncomplete();
  }
}

std::string CantWatchMessage(const std::string& path, const std::string& error, bool anyMore) {
  return "Can't watch " + Printable(path) + (anyMore ? " any more: " : ": ") + Printable(error);
}

}  // namespace tavrenk
