#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/download.h"
#include "loaders/design_facts.h"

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

  bool Loads() const { return status == kStatusSuccess; }
};

// Runs the download's own steps on emulated boards, once for each PROM
// type and once more on a 256-kbit board: the loaders themselves decide
// which types hold the file, and a file that fits none gets the code and
// message the largest type gives.
DataFileInfo InspectDataFile(const std::string& fileName);

}  // namespace tavrenk
