#include "cli/watch_loop.h"

#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>

#include "common/output_file.h"
#include "common/text.h"
#include "engine/data_file_watch.h"
#include "link/download_result.h"

namespace tavrenk {

namespace {

constexpr int kExitCantWatch = kStatusCantWatch;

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
  return LocalTime() + " " + Printable(dataFile) + " " + result + tail;
}

int WatchAndLoad(const std::string& dataFile, std::chrono::milliseconds settle, const CancelToken& cancel,
                 int wakeDescriptor, const std::function<WatchedRun()>& load) {
  std::string error;
  const std::unique_ptr<DataFileWatch> watch = DataFileWatch::Open(dataFile, error);
  if (!watch) {
    std::cerr << Printable(CantWatchMessage(dataFile, error)) << '\n';
    return kExitCantWatch;
  }
  const auto incomplete = [&] {
    std::cerr << Printable(dataFile) << " is not complete yet; waiting for it to change\n";
  };
  int status = 0;
  bool first = true;
  while (!cancel.Cancelled()) {
    if (!first) {
      const FileWatch::Wake wake = watch->WaitForFinishedChange(settle, wakeDescriptor, error, incomplete);
      if (wake == FileWatch::Wake::kCancelled) break;
      if (wake == FileWatch::Wake::kFailed) {
        std::cerr << Printable(CantWatchMessage(dataFile, error, true)) << '\n';
        return kExitCantWatch;
      }
    }
    first = false;
    watch->NoteLoaded();
    const auto start = std::chrono::steady_clock::now();
    const WatchedRun run = load();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    status = run.status;
    // A watch whose lines reach nobody (a full disk, a reader gone) stops.
    if (const std::string lost = WriteStandardOutput(WatchLine(dataFile, run, took.count()) + "\n"); !lost.empty()) {
      std::cerr << "tavrenk-cli: standard output cannot be written: " << lost << "; the watch stops\n";
      return kStatusOutputNotWritten;
    }
  }
  return status;
}

}  // namespace tavrenk
