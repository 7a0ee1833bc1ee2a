#include "engine/download.h"

#include <memory>

#include "common/byte_source.h"
#include "common/parse_number.h"
#include "common/text.h"
#include "common/text_reader.h"
#include "link/simulator_link.h"
#include "loaders/mcs_loader.h"
#include "loaders/rbt_loader.h"

namespace tavrenk {

namespace {

constexpr std::int32_t kLowestPort = 0x100;
constexpr std::int32_t kHighestPort = 0xFFFC;

enum class DataFormat { kMcs, kRbt, kUnknown };

DataFormat FormatOf(std::string_view fileName) {
  const std::string key = ExtensionKey(fileName);
  if (key == "MCS") return DataFormat::kMcs;
  if (key == "RBT") return DataFormat::kRbt;
  return DataFormat::kUnknown;
}

void Report(const ProgressCallback& progress, DownloadStage stage, std::uint64_t bytesRead = 0,
            std::optional<std::uint64_t> totalBytes = std::nullopt) {
  if (progress) progress(DownloadProgress{stage, bytesRead, totalBytes});
}

}  // namespace

std::string_view StageName(DownloadStage stage) {
  switch (stage) {
    case DownloadStage::kStartingBoard: return "Starting the board";
    case DownloadStage::kConfiguring: return "Configuring";
    case DownloadStage::kSending: return "Sending";
    case DownloadStage::kChecking: return "Checking";
  }
  return "";
}

std::optional<std::uint16_t> CheckPortAddress(std::string_view text) {
  if (text.size() > kPortAddressLength) return std::nullopt;
  std::string hexadecimal(1, '$');
  hexadecimal.append(text);
  const ParsedNumber parsed = ParseNumber(hexadecimal);
  // Four digits never reach the sign bit of the 32-bit value, so the whole
  // range up to FFFC compares unsigned.
  const std::int32_t value = parsed.value;
  if (!parsed.ok() || value < kLowestPort || value > kHighestPort || value % 4 != 0) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::string_view PortAddressHint(std::string_view addressText) {
  return IsPortAddressUnset(addressText) ? kNoPortAddressHint : std::string_view{};
}

std::string_view DownloadHint(const Settings& settings, const DownloadOutcome& outcome) {
  if (outcome.status != kStatusPortAddress) return {};
  return PortAddressHint(settings.portAddress);
}

bool IsDataFileName(std::string_view name) { return FormatOf(name) != DataFormat::kUnknown; }

DownloadResult SendDataFile(SimulatorLink& link, std::uint16_t port, const std::string& fileName,
                            std::uint8_t memoryIndex, const ProgressCallback& progress, int* errorNumber) {
  int openError = 0;
  const std::unique_ptr<FileSource> source = FileSource::Open(fileName, openError);
  if (!source) {
    if (errorNumber) *errorNumber = openError;
    return DownloadResult::kCannotOpenFile;
  }
  TextReader file(*source);
  const std::optional<std::uint64_t> total = source->Size();
  Report(progress, DownloadStage::kSending, 0, total);
  if (progress) {
    file.SetProgressObserver(
        [&](std::uint64_t bytesRead) { Report(progress, DownloadStage::kSending, bytesRead, total); });
  }
  const CheckingHook onChecking = [&] { Report(progress, DownloadStage::kChecking, file.BytesRead(), total); };

  DownloadResult result = DownloadResult::kUnexpectedFormat;
  switch (FormatOf(fileName)) {
    case DataFormat::kMcs: result = McsTransfer(link, port, memoryIndex, file, onChecking); break;
    case DataFormat::kRbt: result = RbtTransfer(link, port, memoryIndex, file, onChecking); break;
    case DataFormat::kUnknown: break;
  }
  if (result == DownloadResult::kReadError && errorNumber) *errorNumber = file.ErrorNumber();
  return result;
}

DownloadOutcome CheckBeforePort(const Settings& settings) {
  if (!IsDataFileName(settings.dataFileName)) {
    return {kStatusUnexpectedFormat, std::string(kUnexpectedFormatMessage)};
  }
  if (!CheckPortAddress(settings.portAddress)) return {kStatusPortAddress, std::string(kPortAddressMessage)};
  return {};
}

DownloadOutcome Download(const Settings& settings, PortProvider& ports, const ProgressCallback& progress) {
  const std::uint8_t memoryIndex = MemoryIndexOf(settings);
  const std::uint8_t resetIndex = ResetIndexOf(settings);
  if (DownloadOutcome checked = CheckBeforePort(settings); !checked.Succeeded()) return checked;
  const std::optional<std::uint16_t> port = CheckPortAddress(settings.portAddress);

  const PortOpening opening = ports.Open(*port);
  if (!opening.port) return {kStatusPortUnavailable, opening.error};

  SimulatorLink link(*opening.port);
  Report(progress, DownloadStage::kStartingBoard);
  link.LinkStartBoard(*port);
  Report(progress, DownloadStage::kConfiguring);
  // A board that does not echo its configuration gets no data.
  if (const DownloadResult configured = link.LinkConfigure(*port, memoryIndex, resetIndex);
      configured != DownloadResult::kSuccess) {
    return {CodeOf(configured), DownloadMessage(configured)};
  }
  int errorNumber = 0;
  const DownloadResult result = SendDataFile(link, *port, settings.dataFileName, memoryIndex, progress, &errorNumber);
  if (result == DownloadResult::kSuccess) return {};
  return {CodeOf(result), DownloadMessage(result, settings.dataFileName, errorNumber)};
}

}  // namespace tavrenk
