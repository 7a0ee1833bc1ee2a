#pragma once

#include <cstdint>
#include <string>

#include "board/emulated_board.h"
#include "link/download_result.h"
#include "loaders/transfer.h"

namespace tavrenk {

// What the download of a data file does on an emulated board made for it;
// no port is opened.
struct DryRun {
  DownloadResult result = DownloadResult::kSuccess;
  std::string reason;
  std::uint32_t bytesStored = 0;
  TransferReport report;
};

// The download after the port checks, on a board made afresh; with
// countPastCapacity nothing stops at the PROM type's capacity.
DryRun RunOnEmulatedBoard(const std::string& fileName, std::uint8_t memoryIndex, const BoardOptions& options = {},
                          bool countPastCapacity = false);

}  // namespace tavrenk
