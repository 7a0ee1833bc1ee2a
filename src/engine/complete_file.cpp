#include "engine/complete_file.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "common/byte_source.h"
#include "common/text_reader.h"
#include "engine/download.h"
#include "loaders/bit_loader.h"
#include "loaders/rbt_loader.h"

namespace tavrenk {

namespace {

constexpr std::string_view kBitsLabel = "Bits:";
constexpr std::size_t kLineKept = 255;

bool IsEndRecord(std::string_view line) {
  constexpr std::size_t kTypeAt = 7;
  return line.size() >= kTypeAt + 2 && line[0] == ':' && line.substr(kTypeAt, 2) == "01";
}

std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.remove_suffix(1);
  return line;
}

bool McsLooksComplete(TextReader& file) {
  std::string line, last;
  while (!file.AtEnd()) {
    file.ReadLine(line, kLineKept);
    if (!Trimmed(line).empty()) last = line;
  }
  return IsEndRecord(Trimmed(last));
}

bool RbtLooksComplete(TextReader& file) {
  std::uint64_t expected = 0;
  std::string line;
  for (int i = 0; i < kRbtHeaderLines && !file.AtEnd(); ++i) {
    file.ReadLine(line, kLineKept);
    if (const auto at = line.find(kBitsLabel); at != std::string::npos) {
      expected = std::strtoull(line.c_str() + at + kBitsLabel.size(), nullptr, 10);
    }
  }
  std::uint64_t bits = 0;
  for (std::string_view chunk = file.Buffered(); !chunk.empty(); chunk = file.Buffered()) {
    for (const char c : chunk) bits += (c == '0' || c == '1') ? 1 : 0;
    file.Consume(chunk.size());
  }
  return bits >= expected;
}

// A .bit file is whole once it holds the bitstream its header announces;
// a header that is no bitstream's is for the download to report.
bool BitLooksComplete(TextReader& file) {
  file.ReadAsBinary();
  BitHeader header;
  const DownloadResult result = ReadBitHeader(file, header);
  if (result != DownloadResult::kSuccess) return result != DownloadResult::kBitHeaderCut;
  std::uint64_t bytes = 0;
  for (std::string_view chunk = file.Buffered(); !chunk.empty(); chunk = file.Buffered()) {
    bytes += chunk.size();
    file.Consume(chunk.size());
  }
  return bytes >= header.bitstreamLength;
}

}  // namespace

bool DataFileLooksComplete(const std::string& path, const std::function<bool()>& stop) {
  FileOpenError openError;
  const std::unique_ptr<FileSource> source = FileSource::Open(path, openError);
  if (!source) return true;
  TextReader file(*source);
  if (stop) file.SetCancelCheck(stop);
  switch (FormatOf(path)) {
    case DataFormat::kMcs: return McsLooksComplete(file);
    case DataFormat::kRbt: return RbtLooksComplete(file);
    case DataFormat::kBit: return BitLooksComplete(file);
    default: return true;
  }
}

}  // namespace tavrenk
