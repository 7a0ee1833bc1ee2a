#include "loaders/transfer.h"

#include <limits>
#include <utility>

namespace tavrenk {

namespace {
constexpr std::uint8_t kControlLoadStart = 1;
constexpr std::uint8_t kControlLoadComplete = 2;
}  // namespace

std::uint64_t TransferTarget::Capacity() const {
  // Past every count a 32-bit counter reaches: a .bit file's 2^32 - 1
  // bitstream bytes and its closing byte are all counted.
  if (report && report->countPastCapacity) return std::numeric_limits<std::uint64_t>::max();
  return kMemoryTypes[memoryIndex].capacity;
}

void ReportPlace(const TransferTarget& target, DownloadResult result, FilePlace place) {
  // Only a fault of the content has a place; elsewhere a loader stops
  // wherever its reading stood.
  if (target.report && IsFileFault(result)) target.report->place = std::move(place);
}

void BeginTransfer(const TransferTarget& target) {
  target.link.LinkSendControl(target.port, kControlLoadStart);
  target.link.LinkSendControl(target.port, kControlLoadStart);
}

DownloadResult FinishTransfer(const TransferTarget& target, const TextReader& file, std::uint32_t bytesSent,
                              DownloadResult miscount, DownloadResult only256k, const CheckingHook& onChecking) {
  // A read error looks like the end of the file; it must never pass as a
  // complete load.
  if (file.Failed()) return DownloadResult::kReadError;
  // Bytes from two versions of the file are no load of either.
  if (file.SourceChanged()) return DownloadResult::kDataFileChanged;
  if (onChecking) onChecking();
  if (target.link.Cancelled()) return DownloadResult::kCancelled;
  const SimulatorStatus status = target.link.LinkReadStatus(target.port);
  if (static_cast<std::uint32_t>(status.byteCount) != bytesSent) return miscount;
  if (status.Is256kBoard() && bytesSent > k256kBoardCapacity) return only256k;
  // The last point of no return: after code 2 the target runs.
  if (target.link.Cancelled()) return DownloadResult::kCancelled;
  target.link.LinkSendControl(target.port, kControlLoadComplete);
  return DownloadResult::kSuccess;
}

DownloadResult SendCountedByte(const TransferTarget& target, std::uint8_t value, std::uint32_t& bytesSent) {
  if (target.link.Cancelled()) return DownloadResult::kCancelled;
  // A count past the capacity goes on without the board, which keeps no more.
  if (bytesSent < kMemoryTypes[target.memoryIndex].capacity) target.link.LinkWriteByte(target.port, value);
  if (TransferReport* report = target.report) {
    report->bytesSent = std::uint64_t{bytesSent} + 1;
    if (value != 0xFF) report->designBytes = report->bytesSent;
  }
  return ++bytesSent >= target.Capacity() ? DownloadResult::kMemoryTooSmall : DownloadResult::kSuccess;
}

DownloadResult FinishBitstream(const TransferTarget& target, const TextReader& file, DownloadResult closingByte,
                               std::uint32_t bytesSent, const CheckingHook& onChecking) {
  if (closingByte == DownloadResult::kMemoryTooSmall) return DownloadResult::kRbtMemoryTooSmall;
  if (closingByte != DownloadResult::kSuccess) return closingByte;
  return FinishTransfer(target, file, bytesSent, DownloadResult::kRbtCommunication, DownloadResult::kRbtOnly256k,
                        onChecking);
}

}  // namespace tavrenk
