#pragma once

#include <cstdint>
#include <functional>

#include "common/memory_type.h"
#include "common/text_reader.h"
#include "link/download_result.h"
#include "link/simulator_link.h"

namespace tavrenk {

// Called once, just before a loader reads the board's status.
using CheckingHook = std::function<void()>;

// What both loaders share: the link to the board, where it sits, and the
// capacity of the selected PROM type.
struct TransferTarget {
  SimulatorLink& link;
  std::uint16_t port;
  std::uint8_t memoryIndex;

  std::uint32_t Capacity() const { return kMemoryTypes[memoryIndex].capacity; }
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

// A failed read ends the file early, so whatever a loader made of it, the
// read error is the cause.
inline DownloadResult ReadErrorOr(const TextReader& file, DownloadResult result) {
  return file.Failed() ? DownloadResult::kReadError : result;
}

}  // namespace tavrenk
