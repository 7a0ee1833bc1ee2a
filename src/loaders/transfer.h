#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/memory_type.h"
#include "common/text_reader.h"
#include "link/download_result.h"
#include "link/simulator_link.h"

namespace tavrenk {

// Called once, just before a loader reads the board's status.
using CheckingHook = std::function<void()>;

// Where in the data file a loader stopped: the line of a text file (and,
// for MCS, the record as read), the byte of a binary one.
struct FilePlace {
  enum class Unit : std::uint8_t { kNone, kLine, kByte };
  Unit unit = Unit::kNone;
  std::uint64_t number = 0;  // 1-based
  std::string record;
};

// What a loader tells besides its result. A dry run sets countPastCapacity
// to learn how much a file holds that no PROM type takes: nothing then
// stops at a capacity.
struct TransferReport {
  bool countPastCapacity = false;
  FilePlace place;              // where a failed load stopped
  std::uint64_t bytesSent = 0;  // a closing byte included
  // The bytes sent up to the last one that is not FF: what is left once
  // trailing FF padding is cut off.
  std::uint64_t designBytes = 0;
};

// What the loaders share: the link to the board, where it sits, the
// capacity of the selected PROM type, and the report to fill, if any.
struct TransferTarget {
  SimulatorLink& link;
  std::uint16_t port;
  std::uint8_t memoryIndex;
  TransferReport* report = nullptr;

  std::uint64_t Capacity() const;
};

// Two control codes 1 open every load, before the file is read.
void BeginTransfer(const TransferTarget& target);

// One data byte to the board, counted in bytesSent: kCancelled, before the
// byte, once a cancel came; kMemoryTooSmall once the count reaches the PROM
// type's capacity.
DownloadResult SendCountedByte(const TransferTarget& target, std::uint8_t value, std::uint32_t& bytesSent);

// The closing steps both loaders share once the data is sent: report a
// failed read of the file, read the board's status, compare its count and
// its 256-kbit flag, and release the target only when all of it passed.
DownloadResult FinishTransfer(const TransferTarget& target, const TextReader& file, std::uint32_t bytesSent,
                              DownloadResult miscount, DownloadResult only256k, const CheckingHook& onChecking);

// The end of a bitstream's load (RBT, BIT), once its closing byte was sent
// with the result closingByte: that byte reaching the capacity is 204, then
// the closing steps with the bitstream codes 203 and 205.
DownloadResult FinishBitstream(const TransferTarget& target, const TextReader& file, DownloadResult closingByte,
                               std::uint32_t bytesSent, const CheckingHook& onChecking);

// The place of a fault of the file goes into the target's report.
void ReportPlace(const TransferTarget& target, DownloadResult result, FilePlace place);

// A failed read ends the file early, so whatever a loader made of it, the
// read error is the cause.
inline DownloadResult ReadErrorOr(const TextReader& file, DownloadResult result) {
  return file.Failed() ? DownloadResult::kReadError : result;
}

}  // namespace tavrenk
