#include "engine/download.h"

#include <array>
#include <cstring>
#include <memory>

#include "common/byte_source.h"
#include "common/parse_number.h"
#include "common/text.h"
#include "common/text_reader.h"
#include "engine/failure_hint.h"
#include "link/simulator_link.h"

namespace tavrenk {

namespace {

constexpr std::int32_t kLowestPort = 0x100;
constexpr std::int32_t kHighestPort = 0xFFFC;

struct StageText {
  DownloadStage stage;
  std::string_view name;
  std::string_view keyword;
};

constexpr std::array kStages{
    StageText{DownloadStage::kStartingBoard, "Starting the board", "start"},
    StageText{DownloadStage::kConfiguring, "Configuring", "configure"},
    StageText{DownloadStage::kSending, "Sending", "send"},
    StageText{DownloadStage::kChecking, "Checking", "check"},
};

const StageText* FindStage(DownloadStage stage) {
  for (const StageText& entry : kStages) {
    if (entry.stage == stage) return &entry;
  }
  return nullptr;
}

void Report(const ProgressCallback& progress, DownloadStage stage, std::uint64_t bytesRead = 0,
            std::optional<std::uint64_t> totalBytes = std::nullopt) {
  if (progress) progress(DownloadProgress{stage, bytesRead, totalBytes});
}

}  // namespace

DownloadOutcome WithPortFault(DownloadOutcome outcome, PortIo& port) {
  const std::string fault = port.Flush();
  if (fault.empty() || outcome.status == CodeOf(DownloadResult::kCancelled)) return outcome;
  if (outcome.Succeeded()) {
    outcome = {CodeOf(DownloadResult::kCommunication), DownloadMessage(DownloadResult::kCommunication)};
  }
  AddHintLine(outcome, fault);
  return outcome;
}

std::uint16_t LinkAddress(const Settings& settings) {
  constexpr std::uint16_t kWithoutAddress = 0x378;
  return CheckPortAddress(settings.portAddress).value_or(kWithoutAddress);
}

PortOpening OpenPort(const Settings& settings, PortProvider& ports) {
  return ports.Open(ports.UsesIoAddress() ? std::optional(LinkAddress(settings)) : std::nullopt);
}

std::string_view StageName(DownloadStage stage) {
  const StageText* entry = FindStage(stage);
  return entry ? entry->name : "";
}

std::string_view StageKeyword(DownloadStage stage) {
  const StageText* entry = FindStage(stage);
  return entry ? entry->keyword : "";
}

std::optional<DownloadStage> StageOfKeyword(std::string_view keyword) {
  for (const StageText& entry : kStages) {
    if (entry.keyword == keyword) return entry.stage;
  }
  return std::nullopt;
}

DownloadOutcome CancelledOutcome() {
  return {CodeOf(DownloadResult::kCancelled), DownloadMessage(DownloadResult::kCancelled)};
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

std::string_view PortAddressHint(std::string_view addressText, HintSteps steps) {
  if (!IsPortAddressUnset(addressText)) return {};
  return steps == HintSteps::kDesktop ? kNoPortAddressDesktopHint : kNoPortAddressHint;
}

std::string_view DownloadHint(const Settings& settings, const DownloadOutcome& outcome, HintSteps steps) {
  if (!outcome.hint.empty()) return outcome.hint;
  if (outcome.status != kStatusPortAddress) return {};
  return PortAddressHint(settings.portAddress, steps);
}

std::string MessageWithHint(std::string_view message, std::string_view hint) {
  std::string text(message);
  if (!hint.empty()) text.append(1, '\n').append(hint);
  return text;
}

void AddHintLine(DownloadOutcome& outcome, std::string_view line) {
  outcome.hint = outcome.hint.empty() ? std::string(line) : MessageWithHint(outcome.hint, line);
}

DownloadResult SendDataFile(SimulatorLink& link, std::uint16_t port, const std::string& fileName,
                            std::uint8_t memoryIndex, const ProgressCallback& progress, std::string* reason,
                            TransferReport* report) {
  FileOpenError openError;
  const std::unique_ptr<FileSource> source = FileSource::Open(fileName, openError);
  if (!source) {
    if (reason) *reason = openError.Reason();
    return DownloadResult::kCannotOpenFile;
  }
  return SendFromSource(link, port, *source, FormatOf(fileName), memoryIndex, progress, reason, report);
}

DownloadResult SendFromSource(SimulatorLink& link, std::uint16_t port, ByteSource& source, DataFormat format,
                              std::uint8_t memoryIndex, const ProgressCallback& progress, std::string* reason,
                              TransferReport* report) {
  TextReader file(source);
  file.SetCancelCheck([&link] { return link.Cancelled(); });
  const std::optional<std::uint64_t> total = source.Size();
  Report(progress, DownloadStage::kSending, 0, total);
  if (progress) {
    file.SetProgressObserver(
        [&](std::uint64_t bytesRead) { Report(progress, DownloadStage::kSending, bytesRead, total); });
  }
  const CheckingHook onChecking = [&] { Report(progress, DownloadStage::kChecking, file.BytesRead(), total); };

  const TransferTarget target{link, port, memoryIndex, report};
  const DataFormatRow* row = FindFormat(format);
  DownloadResult result = row ? row->load(target, file, onChecking) : DownloadResult::kUnexpectedFormat;
  if (result == DownloadResult::kReadError && reason) *reason = std::strerror(file.ErrorNumber());
  // Whatever a loader made of a file that changed under it, the change is
  // the cause; a read error is told as such.
  if (result != DownloadResult::kSuccess && result != DownloadResult::kReadError && source.ChangedSinceOpen()) {
    return DownloadResult::kDataFileChanged;
  }
  return result;
}

DownloadOutcome CheckBeforePort(const Settings& settings, DataFormat givenFormat, bool usesIoAddress) {
  if (givenFormat == DataFormat::kUnknown && !IsDataFileName(settings.dataFileName)) {
    return {kStatusUnexpectedFormat, std::string(kUnexpectedFormatMessage)};
  }
  return CheckAddressOf(settings, usesIoAddress);
}

DownloadOutcome CheckAddressOf(const Settings& settings, bool usesIoAddress) {
  if (usesIoAddress && !CheckPortAddress(settings.portAddress))
    return {kStatusPortAddress, std::string(kPortAddressMessage)};
  return {};
}

namespace {

// Start-up, configuration and transfer on an open port.
DownloadOutcome RunOnPort(const Settings& settings, PortIo& io, std::uint16_t port, const DownloadOptions& options) {
  const ProgressCallback& progress = options.progress;
  const std::uint8_t memoryIndex = MemoryIndexOf(settings);
  const std::uint8_t resetIndex = ResetIndexOf(settings);
  const bool fromSource = options.dataSource != nullptr;
  SimulatorLink link(io, options.cancel);
  Report(progress, DownloadStage::kStartingBoard);
  if (link.LinkStartBoard(port) != DownloadResult::kSuccess) return CancelledOutcome();
  Report(progress, DownloadStage::kConfiguring);
  // A board that does not echo its configuration gets no data.
  if (const DownloadResult configured = link.LinkConfigure(port, memoryIndex, resetIndex);
      configured != DownloadResult::kSuccess) {
    if (link.Cancelled()) return CancelledOutcome();
    return {CodeOf(configured), DownloadMessage(configured)};
  }
  if (link.Cancelled()) return CancelledOutcome();
  std::string reason;
  TransferReport report;
  const DownloadResult result =
      fromSource
          ? SendFromSource(link, port, *options.dataSource, options.dataFormat, memoryIndex, progress, &reason, &report)
          : SendDataFile(link, port, settings.dataFileName, memoryIndex, progress, &reason, &report);
  if (result == DownloadResult::kSuccess) return {};
  // Whatever stopped a cancelled run (an interrupted read too), no code 2
  // was sent: the cancel is what the user asked and sees.
  if (link.Cancelled()) return CancelledOutcome();
  return {CodeOf(result), DownloadMessage(result, settings.dataFileName, reason),
          FailureHint(result, report.place, settings.dataFileName,
                      fromSource ? std::nullopt : std::optional<std::uint8_t>(memoryIndex)),
          report.place};
}

}  // namespace

DownloadOutcome Download(const Settings& settings, PortProvider& ports, const DownloadOptions& options) {
  const bool fromSource = options.dataSource != nullptr;
  if (fromSource && options.dataFormat == DataFormat::kUnknown) {
    return {kStatusUnexpectedFormat, std::string(kUnexpectedFormatMessage)};
  }
  if (DownloadOutcome checked =
          CheckBeforePort(settings, fromSource ? options.dataFormat : DataFormat::kUnknown, ports.UsesIoAddress());
      !checked.Succeeded()) {
    return checked;
  }
  const std::uint16_t port = LinkAddress(settings);
  const PortOpening opening = OpenPort(settings, ports);
  if (!opening.port) return {kStatusPortUnavailable, opening.error};
  return WithPortFault(RunOnPort(settings, *opening.port, port, options), *opening.port);
}

}  // namespace tavrenk
