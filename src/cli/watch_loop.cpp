#include "cli/watch_loop.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <tuple>

#include "engine/complete_file.h"
#include "watch/file_watch.h"

namespace tavrenk {

namespace {

constexpr int kExitCantWatch = 66;

// What tells one version of the file from the next.
using Version = std::tuple<dev_t, ino_t, off_t, std::int64_t, long>;

std::optional<Version> VersionOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return Version{info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

std::string LocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

std::string WatchLine(const std::string& dataFile, const WatchedRun& run, double seconds) {
  const std::string result = run.status == 0 ? "ok" : "failed(" + std::to_string(run.status) + ")";
  char tail[64];
  std::snprintf(tail, sizeof tail, " %llu bytes %.2f s", static_cast<unsigned long long>(run.bytesRead), seconds);
  return LocalTime() + " " + dataFile + " " + result + tail;
}

int WatchAndLoad(const std::string& dataFile, std::chrono::milliseconds settle, const CancelToken& cancel,
                 int wakeDescriptor, const std::function<WatchedRun()>& load) {
  std::string error;
  const std::unique_ptr<FileWatch> watch = FileWatch::Open(dataFile, error);
  if (!watch) {
    std::cerr << "Can't watch " << dataFile << ": " << error << '\n';
    return kExitCantWatch;
  }
  int status = 0;
  std::optional<Version> loaded;
  bool first = true;
  while (!cancel.Cancelled()) {
    if (!first) {
      const FileWatch::Wake wake = watch->WaitForChange(settle, wakeDescriptor, error);
      if (wake == FileWatch::Wake::kCancelled) break;
      if (wake == FileWatch::Wake::kFailed) {
        std::cerr << "Can't watch " << dataFile << " any more: " << error << '\n';
        return kExitCantWatch;
      }
      if (VersionOf(dataFile) == loaded) continue;  // touched, not changed
      if (!DataFileLooksComplete(dataFile)) {
        std::cerr << dataFile << " is not complete yet; waiting for it to change\n";
        continue;
      }
    }
    first = false;
    const std::optional<Version> version = VersionOf(dataFile);
    const auto start = std::chrono::steady_clock::now();
    const WatchedRun run = load();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    status = run.status;
    loaded = version;
    std::cout << WatchLine(dataFile, run, took.count()) << std::endl;
  }
  return status;
}

}  // namespace tavrenk
