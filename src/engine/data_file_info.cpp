#include "engine/data_file_info.h"

#include <memory>

#include "board/emulated_board.h"
#include "common/byte_source.h"
#include "common/memory_type.h"
#include "common/text_reader.h"
#include "link/simulator_link.h"
#include "loaders/bit_loader.h"

namespace tavrenk {

namespace {

// Any address the emulated board answers on; no port is opened.
constexpr std::uint16_t kDryRunPort = 0x378;
constexpr auto kLargestType = static_cast<std::uint8_t>(kMemoryTypeCount - 1);

struct DryRun {
  DownloadResult result = DownloadResult::kSuccess;
  std::string reason;
  std::uint32_t bytesStored = 0;
};

// The download after the port checks, on a board made afresh.
DryRun RunOnEmulatedBoard(const std::string& fileName, std::uint8_t memoryIndex, const BoardOptions& options = {}) {
  EmulatedBoard board(kDryRunPort, options);
  SimulatorLink link(board);
  link.LinkStartBoard(kDryRunPort);
  DryRun run;
  run.result = link.LinkConfigure(kDryRunPort, memoryIndex, 0);
  if (run.result == DownloadResult::kSuccess) {
    run.result = SendDataFile(link, kDryRunPort, fileName, memoryIndex, {}, &run.reason);
  }
  run.bytesStored = board.ByteCounter();
  return run;
}

DesignFacts ReadDesignFacts(const std::string& fileName, DataFormat format) {
  FileOpenError openError;
  const std::unique_ptr<FileSource> source = FileSource::Open(fileName, openError);
  if (!source) return {};
  TextReader file(*source);
  if (format == DataFormat::kRbt) return ReadRbtDesignFacts(file);
  BitHeader header;
  if (format == DataFormat::kBit) {
    file.ReadAsBinary();
    ReadBitHeader(file, header);
  }
  return header.design;
}

}  // namespace

DataFileInfo InspectDataFile(const std::string& fileName) {
  DataFileInfo info;
  info.format = FormatOf(fileName);
  if (info.format == DataFormat::kUnknown) {
    info.status = kStatusUnexpectedFormat;
    info.message = kUnexpectedFormatMessage;
    return info;
  }
  info.design = ReadDesignFacts(fileName, info.format);
  DryRun largest;
  for (std::uint8_t index = 0; index < kMemoryTypeCount; ++index) {
    const DryRun run = RunOnEmulatedBoard(fileName, index);
    if (run.result == DownloadResult::kSuccess) {
      info.promTypes.push_back(index);
      info.bytesSent = run.bytesStored;
    }
    if (index == kLargestType) largest = run;
  }
  if (info.promTypes.empty()) {
    info.status = CodeOf(largest.result);
    info.message = DownloadMessage(largest.result, fileName, largest.reason);
    return info;
  }
  info.on256kBoard = RunOnEmulatedBoard(fileName, kLargestType, {.is256k = true}).result;
  return info;
}

}  // namespace tavrenk
