#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "common/cancel_token.h"

namespace tavrenk {

struct WatchedRun {
  int status = 0;               // the exit status the run alone would have
  std::uint64_t bytesRead = 0;  // of the data file
};

// Loads the data file, then again after each finished change, until the
// token is cancelled; one line per load on standard output. Returns the
// exit status for the end of the watch.
int WatchAndLoad(const std::string& dataFile, std::chrono::milliseconds settle, const CancelToken& cancel,
                 int wakeDescriptor, const std::function<WatchedRun()>& load);

// The line printed for one load: local time, file, result, bytes, seconds.
std::string WatchLine(const std::string& dataFile, const WatchedRun& run, double seconds);

}  // namespace tavrenk
