#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/download.h"

namespace tavrenk {

// The lines "tavrenk-cli write --progress=lines" writes on standard error
// for a program that reads them (the ssh board reads them back):
//   progress STAGE BYTES TOTAL   (TOTAL "-" when the size is unknown)
//   result CODE                  (the run's whole result code, last)
// Any other line is part of the run's message.
std::string ProgressLine(const DownloadProgress& progress);
std::string ResultLine(int code);

struct ProgressLineRead {
  std::optional<DownloadProgress> progress;  // a progress line
  std::optional<int> result;                 // a result line
};

// What a line is; neither member is set for a line of the message.
// knownTotal stands in for a TOTAL of "-".
ProgressLineRead ReadProgressLine(std::string_view line, std::optional<std::uint64_t> knownTotal = std::nullopt);

}  // namespace tavrenk
