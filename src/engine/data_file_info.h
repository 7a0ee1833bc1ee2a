#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/download.h"
#include "engine/failure_hint.h"
#include "loaders/design_facts.h"
#include "loaders/transfer.h"

namespace tavrenk {

// What a download of a data file would find, found without a port.
struct DataFileInfo {
  DataFormat format = DataFormat::kUnknown;
  DesignFacts design;                   // from a .bit header or an RBT's header lines
  int status = kStatusSuccess;          // 0 when some PROM type holds it, else the download's code
  std::string message;                  // that code's message
  std::uint32_t bytesSent = 0;          // when it loads: what the download sends, a closing byte included
  std::vector<std::uint8_t> promTypes;  // the MemoryType indices that hold it, smallest first
  DownloadResult on256kBoard = DownloadResult::kSuccess;  // when it loads: the result on a 256-kbit board
  FilePlace place;                                        // when it fails on a fault of the file: where
  std::optional<OversizeFacts> oversize;                  // when it fails as too big for every type
  std::string hint;                                       // the line write shows after the message

  bool Loads() const { return status == kStatusSuccess; }
};

// Runs the download's own steps on emulated boards: on the largest PROM
// type first, then, for a file that loads there, on each smaller type and
// on a 256-kbit board, so that the loaders themselves decide which types
// hold it; a file that fits none gets the code and message the largest type
// gives, where it failed, or, counted without a capacity, how big it is.
DataFileInfo InspectDataFile(const std::string& fileName);

}  // namespace tavrenk
