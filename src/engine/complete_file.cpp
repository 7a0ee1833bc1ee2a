#include "engine/complete_file.h"

#include <cstdint>
#include <memory>
#include <string_view>

#include "common/byte_source.h"
#include "common/text_reader.h"
#include "engine/data_format.h"
#include "loaders/bit_loader.h"
#include "loaders/mcs_loader.h"
#include "loaders/rbt_loader.h"

namespace tavrenk {

namespace {

// The faults no further writing can mend: a tool writing the file never
// leaves them in a line it is still writing.
bool CannotBeACutRecord(DownloadResult result) {
  return result == DownloadResult::kMcsIllegalCharacter || result == DownloadResult::kMcsLineHeader ||
         result == DownloadResult::kMcsKeyword;
}

}  // namespace

// Whole once its last record, read as the loader reads records, is the end
// record; a record that no more writing can mend is for the download to
// report.
bool McsLooksComplete(TextReader& file) {
  McsRecordReader records(file);
  bool endRecordLast = false;
  for (bool first = true; first || !file.SkipWhiteThenAtEnd(); first = false) {
    const DownloadResult result = records.McsReadRecord();
    if (CannotBeACutRecord(result)) return true;
    endRecordLast = result == DownloadResult::kSuccess && records.RecordType() == kMcsEndRecord;
  }
  return endRecordLast;
}

// Whole once it holds as many bits as its header's Bits: line gives, by the
// loader's own reading of the header.
bool RbtLooksComplete(TextReader& file) {
  const RbtHeader header = ReadRbtHeader(file);
  if (!header.bits) return true;
  std::uint64_t bits = 0;
  for (std::string_view chunk = file.Buffered(); !chunk.empty(); chunk = file.Buffered()) {
    for (const char c : chunk) bits += (c == '0' || c == '1') ? 1 : 0;
    file.Consume(chunk.size());
  }
  return bits >= *header.bits;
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

bool DataFileLooksComplete(const std::string& path, const std::function<bool()>& stop) {
  FileOpenError openError;
  const std::unique_ptr<FileSource> source = FileSource::Open(path, openError);
  if (!source) return true;
  TextReader file(*source);
  if (stop) file.SetCancelCheck(stop);
  const DataFormatRow* format = FindFormat(FormatOf(path));
  return !format || format->looksComplete(file);
}

}  // namespace tavrenk
