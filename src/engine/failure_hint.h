#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/data_format.h"
#include "link/download_result.h"
#include "loaders/transfer.h"

namespace tavrenk {

// How much a file sends that a PROM type is too small for, counted to the
// file's end as the loaders count, without a capacity.
struct OversizeFacts {
  DataFormat format = DataFormat::kUnknown;
  std::uint64_t bytes = 0;         // what the download would send, a closing byte included
  std::uint64_t paddingBytes = 0;  // the FF data bytes at its end (the closing byte not counted)
  std::uint8_t memoryIndex = 0;    // the type it was too big for
  // A fault of the file found past the capacity, and where: the file would
  // not load on a larger type either.
  DownloadResult laterFault = DownloadResult::kSuccess;
  FilePlace laterPlace;

  std::uint64_t DesignBytes() const;  // the data bytes before the padding
  std::uint64_t BytesWithoutPadding() const { return bytes - paddingBytes; }
};

// "1025 bytes, the closing FF byte included": what a download sends.
std::string BytesSentText(std::uint64_t bytes, DataFormat format);

// Counts what the file sends, on a board without a capacity.
OversizeFacts CountOversize(const std::string& fileName, std::uint8_t memoryIndex);

// "line 12 of design.mcs: :1000...", "byte 40 of top.bit": where a fault
// of the file was found, names and records in printable form.
std::string PlaceHint(const FilePlace& place, std::string_view fileName);

// How big the file is against its PROM type, and, when cutting its FF
// padding would make it fit, how to cut it.
std::string OversizeHint(const OversizeFacts& facts, std::string_view fileName);

// The command that cuts the padding off, or empty where no common tool does.
std::string CutCommand(const OversizeFacts& facts, std::string_view fileName);

// Whether the result is the PROM type's capacity reached.
bool TooSmall(DownloadResult result);

// The line after a failed download's message: the place of a fault of the
// file, or for a file too big for its type (when the file can be read
// again, that is memoryIndex is given) its size; empty otherwise.
std::string FailureHint(DownloadResult result, const FilePlace& place, const std::string& fileName,
                        std::optional<std::uint8_t> memoryIndex);

}  // namespace tavrenk
