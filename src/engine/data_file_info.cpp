#include "engine/data_file_info.h"

#include <memory>

#include "common/byte_source.h"
#include "common/memory_type.h"
#include "common/text_reader.h"
#include "engine/dry_run.h"

namespace tavrenk {

namespace {

constexpr auto kLargestType = static_cast<std::uint8_t>(kMemoryTypeCount - 1);

DesignFacts ReadDesignFacts(const std::string& fileName, const DataFormatRow& format) {
  FileOpenError openError;
  const std::unique_ptr<FileSource> source = FileSource::Open(fileName, openError);
  if (!source) return {};
  TextReader file(*source);
  return format.designFacts(file);
}

}  // namespace

DataFileInfo InspectDataFile(const std::string& fileName) {
  DataFileInfo info;
  info.format = FormatOf(fileName);
  const DataFormatRow* format = FindFormat(info.format);
  if (!format) {
    info.status = kStatusUnexpectedFormat;
    info.message = kUnexpectedFormatMessage;
    return info;
  }
  info.design = ReadDesignFacts(fileName, *format);
  // What the largest type refuses, every type refuses: one run tells.
  const DryRun largest = RunOnEmulatedBoard(fileName, kLargestType);
  if (largest.result == DownloadResult::kSuccess) {
    for (std::uint8_t index = 0; index < kLargestType; ++index) {
      if (RunOnEmulatedBoard(fileName, index).result == DownloadResult::kSuccess) info.promTypes.push_back(index);
    }
    info.promTypes.push_back(kLargestType);
    info.bytesSent = largest.bytesStored;
  }
  if (info.promTypes.empty()) {
    info.status = CodeOf(largest.result);
    info.message = DownloadMessage(largest.result, fileName, largest.reason);
    if (IsFileFault(largest.result)) {
      info.place = largest.report.place;
      info.hint = PlaceHint(info.place, fileName);
    } else if (TooSmall(largest.result)) {
      info.oversize = CountOversize(fileName, kLargestType);
      info.hint = OversizeHint(*info.oversize, fileName);
    }
    return info;
  }
  info.on256kBoard = RunOnEmulatedBoard(fileName, kLargestType, {.is256k = true}).result;
  return info;
}

}  // namespace tavrenk
