#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/byte_source.h"
#include "watch/file_watch.h"

namespace tavrenk {

// How long a changed file must stay quiet before it is loaded.
inline constexpr std::chrono::milliseconds kDefaultSettle{300};

// The message when the data file cannot be watched: from the start, or no
// longer (its folder went away).
std::string CantWatchMessage(const std::string& path, const std::string& error, bool anyMore = false);

// What a load on change waits for: the data file changed, stayed quiet for
// the settle time, is there, is another version than the one loaded last
// (not just touched), and is whole. Both programs' load on change use it.
class DataFileWatch {
 public:
  static std::unique_ptr<DataFileWatch> Open(const std::string& path, std::string& error);

  // Notes the version of the file as it is now: the one about to be loaded.
  void NoteLoaded();
  // kChanged once a finished change is there; onIncomplete is told about a
  // quiet file that is not whole yet.
  FileWatch::Wake WaitForFinishedChange(std::chrono::milliseconds settle, int wakeDescriptor, std::string& error,
                                        const std::function<void()>& onIncomplete = {});

 private:
  static std::optional<FileVersion> VersionOf(const std::string& path);

  DataFileWatch(std::unique_ptr<FileWatch> watch, std::string path)
      : watch_(std::move(watch)), path_(std::move(path)) {}
  std::unique_ptr<FileWatch> watch_;
  std::string path_;
  std::optional<FileVersion> loaded_;
};

}  // namespace tavrenk
